/*
 * Two independent plug-ins turn command numbers into request texts and pass the reply texts to a
 * grid window. PanelRequest supplies the text and PanelReply fills the window, or drops the reply
 * when there is none. The article table is made by GetTableForm, the video pane by CreateGridForm.
 * The video list's own request does not go through PanelRequest, because PluginProc sends it and
 * then looks for a cached copy.
 */
#include "Jaspe.Plugin.h"

#include "Global.h"

#include <QTableView>
#include <cstring>

namespace {

TPluginBase* g_jaspe = nullptr;
TPluginBase* g_ngzd = nullptr;

// The stock code at AData: zero-terminated 8-bit text, of which no more than a code's worth is
// read.
QString CodeAt(const void* AData) {
    // A null pointer gives an empty code, which NGZDStockRequest turns down. At 16 bytes the scan
    // stops even without a zero byte; "600000" ends after 6.
    if (!AData) return {};
    const char* p = static_cast<const char*>(AData);
    return QString::fromLatin1(p, qsizetype(strnlen(p, 16)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPluginJaspe

TPluginJaspe::TPluginJaspe() = default;
TPluginJaspe::~TPluginJaspe() = default;

PPluginBase TPluginJaspe::Myself() {
    return &g_jaspe;
}

TColumnGridForm* TPluginJaspe::Table() const {
    return ColumnGridFormOf(FTableForm);
}

IPluginTable* TPluginJaspe::GetTableForm() {
    // The table is built on the first call and reused while FTableForm is set.
    if (!FTableForm) AdoptForm(FTableForm, NewJaspeTable());
    return TPluginBase::GetTableForm();
}

void TPluginJaspe::DoTimer(QObject*) {
    RunTimedCommand(0, 1);
}

bool TPluginJaspe::PanelRequest(int ACmd, const void*, TPanelRequest& ARequest) {
    if (ACmd != 0) return false;
    // The request carries the user's level, but the cache text is the same for all levels, so the
    // two can differ.
    ARequest.SQL = JaspeRequest(Global().G_UserLv.load());
    ARequest.CacheSQL = JaspeCacheText();
    return true;
}

void TPluginJaspe::PanelReply(int ACmd, const QString& AText) {
    if (ACmd != 0) return;
    if (TColumnGridForm* table = Table()) table->Source(0)->Fill(AText);
}

void TPluginJaspe::StyleChanged() {
    StyleWindow(FTableForm);
}

REGISTER_PLUGIN(TPluginJaspe)

// ---------------------------------------------------------------------------------------------
// TPluginNGZD

TPluginNGZD::TPluginNGZD() = default;
TPluginNGZD::~TPluginNGZD() = default;

PPluginBase TPluginNGZD::Myself() {
    return &g_ngzd;
}

// The cast gives null while no pane exists, and callers test for that.
TfmNGZDGrid* TPluginNGZD::Pane() const {
    return dynamic_cast<TfmNGZDGrid*>(FGridForm);
}

void TPluginNGZD::CreateGridForm() {
    CreateForm<TfmNGZDGrid>(FGridForm);
}

IPluginGrid* TPluginNGZD::GetGridForm() {
    IPluginGrid* result = TPanelPluginBase::GetGridForm();
    if (TfmNGZDGrid* pane = Pane()) {
        InitStyles(pane);
        InitStyles(pane->cxGrid1TableView1, false);
    }
    return result;
}

int TPluginNGZD::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    // Returning here keeps the base class from handling the command a second time. The cached
    // reply is looked up under the very text that was sent.
    if (AIsSend && ACmd == C_NGZD_CMD_VIDEOS) {
        // The request goes out first; the cached list then shows until the server answers.
        SendRequest(ACmd, NGZDRequest(), false);
        QByteArray cached;
        if (LoadLocalData(NGZDRequest(), cached)) WriteData(ACmd, cached.constData(), int(cached.size()));
        return 0;
    }
    return TPanelPluginBase::PluginProc(AIsSend, ACmd, AData, ALen);
}

bool TPluginNGZD::PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) {
    // Requests about one stock: nothing shows their replies.
    std::optional<QString> sql = NGZDStockRequest(ACmd, CodeAt(AData));
    if (!sql) return false;
    ARequest.SQL = *sql;
    return true;
}

void TPluginNGZD::PanelReply(int ACmd, const QString& AText) {
    // Replies to the stock commands end here; they must not reach Fill, which would replace the
    // video list.
    if (ACmd != C_NGZD_CMD_VIDEOS) return;
    if (TfmNGZDGrid* pane = Pane()) pane->Fill(AText);
}

void TPluginNGZD::StyleChanged() {
    if (TfmNGZDGrid* pane = Pane()) InitStyles(pane);
}

REGISTER_PLUGIN(TPluginNGZD)
