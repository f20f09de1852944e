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

TfmJaspeTable* TPluginJaspe::Table() const {
    return dynamic_cast<TfmJaspeTable*>(FTableForm);
}

IPluginTable* TPluginJaspe::GetTableForm() {
    if (!FTableForm) fmJaspeTable = CreateForm<TfmJaspeTable>(FTableForm);
    return TPluginBase::GetTableForm();
}

void TPluginJaspe::DoTimer(QObject*) {
    RunTimedCommand(0, 1);
}

int TPluginJaspe::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd != 0) return 0;
    if (AIsSend) {
        SendRequest(0, JaspeRequest(Global().G_UserLv.load()), true, JaspeCacheText());
        return 0;
    }
    TfmJaspeTable* table = Table();
    DeliverRows<TJaspeRec>(table ? table->ds : nullptr, ReplyText(AData, ALen), JaspeParseRow);
    return 0;
}

void TPluginJaspe::StyleChanged() {
    if (TfmJaspeTable* table = Table()) {
        InitStyles(table);
        InitStyles(table->grdtvgrd1TableView1, false);
    }
}

REGISTER_PLUGIN(TPluginJaspe)

// ---------------------------------------------------------------------------------------------
// TPluginNGZD

TPluginNGZD::TPluginNGZD() = default;
TPluginNGZD::~TPluginNGZD() = default;

PPluginBase TPluginNGZD::Myself() {
    return &g_ngzd;
}

TfmNGZDGrid* TPluginNGZD::Pane() const {
    return dynamic_cast<TfmNGZDGrid*>(FGridForm);
}

IPluginGrid* TPluginNGZD::GetGridForm() {
    if (!FGridForm) CreateForm<TfmNGZDGrid>(FGridForm);
    IPluginGrid* result = TPluginBase::GetGridForm();
    if (TfmNGZDGrid* pane = Pane()) {
        InitStyles(pane);
        InitStyles(pane->cxGrid1TableView1, false);
    }
    return result;
}

void TPluginNGZD::DoTimer(QObject*) {
    RunTimedCommand(C_NGZD_CMD_VIDEOS, 2);
}

int TPluginNGZD::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd == C_NGZD_CMD_VIDEOS) {
        if (AIsSend) {
            // The request goes out first; the cached list then shows until the server answers.
            SendRequest(ACmd, NGZDRequest(), false);
            QByteArray cached;
            if (LoadLocalData(NGZDRequest(), cached)) WriteData(ACmd, cached.constData(), int(cached.size()));
        } else if (TfmNGZDGrid* pane = Pane()) {
            pane->Fill(ReplyText(AData, ALen));
        }
        return 0;
    }
    if (AIsSend) {
        // Requests about one stock: nothing shows their replies.
        if (std::optional<QString> sql = NGZDStockRequest(ACmd, CodeAt(AData))) SendRequest(ACmd, *sql);
    }
    return 0;
}

void TPluginNGZD::StyleChanged() {
    if (TfmNGZDGrid* pane = Pane()) InitStyles(pane);
}

REGISTER_PLUGIN(TPluginNGZD)
