#include "Neskar.Plugin.h"

#include "Global.h"
#include "GridCardView.h"
#include "RequestText.h"

#include <QTableView>

namespace {

TPluginBase* g_neskar = nullptr;

}  // namespace

void NeskarOpenCommand(int ACmd, const QByteArray& ACode) {
    if (!g_neskar) return;
    QByteArray code = ACode;  // zero-terminated by QByteArray
    g_neskar->CallCmd(ACmd, ACode.isNull() ? nullptr : code.data(), int(code.size()));
}

TPluginNeskar::TPluginNeskar() = default;

TPluginNeskar::~TPluginNeskar() = default;

PPluginBase TPluginNeskar::Myself() {
    return &g_neskar;
}

void TPluginNeskar::CreateGridForm() {
    fmNeskarGrid = CreateForm<TfmNeskarGrid>(FGridForm);
}

QString TPluginNeskar::RequestText(int ACmd, int AUserLv, const QString& ASectorCode, bool ACache) {
    switch (ACmd) {
        case 0:
            return QStringLiteral("sp_JMW_热点解密 4,%1").arg(ACache ? 16 : AUserLv);
        case 2:
            return QStringLiteral("sp_JMW_热点解密 6,%1").arg(ACache ? 16 : AUserLv);
        case 3:
        case 4: {
            // The same text names the cached reply.
            const QString code = ASectorCode.trimmed();
            if (code.isEmpty()) return QString();
            return QStringLiteral("sp_JMW_热点解密 %1,%2,%3")
                .arg(ACmd == 3 ? 5 : 9)
                .arg(AUserLv)
                .arg(QuotedRequestArg(code));
        }
        default:
            return QString();
    }
}

int TPluginNeskar::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    FSendLen = ALen;
    return TPanelPluginBase::PluginProc(AIsSend, ACmd, AData, ALen);
}

bool TPluginNeskar::PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) {
    // The sector code: 8-bit text up to its zero byte, never past the length given with it.
    const QString code = (ACmd == 3 || ACmd == 4) && AData
                             ? ReplyTextToString(static_cast<const char*>(AData), FSendLen)
                             : QString();
    const int level = Global().G_UserLv.load();
    ARequest.SQL = RequestText(ACmd, level, code);
    ARequest.CacheSQL = RequestText(ACmd, level, code, true);
    return !ARequest.SQL.isEmpty();
}

void TPluginNeskar::PanelReply(int ACmd, const QString& AText) {
    const QString& text = AText;
    switch (ACmd) {
        case 0:
            DeliverRows<TfmNeskarGrid::TRec>(fmNeskarGrid ? fmNeskarGrid->ds : nullptr, text,
                                             &TfmNeskarGrid::ParseRow);
            break;
        case 2: {
            TfmNeskarTable* table = nullptr;
            CreateTableForm(table, true);
            if (!table) break;
            fmNeskarTable = table;
            DeliverRows<TfmNeskarTable::TRec>(table->ds, text, &TfmNeskarTable::ParseRow);
            table->Show();
            break;
        }
        case 3: {
            TfmNeskarDetail* detail = nullptr;
            CreateDetailForm(detail, true);
            if (!detail) break;
            fmNeskarDetail = detail;
            DeliverRows<TfmNeskarDetail::TRec>(detail->ds, text, &TfmNeskarDetail::ParseRow);
            detail->Show();
            break;
        }
        case 4:
            // Only into a detail window that is there: articles alone make none.
            DeliverRows<TfmNeskarDetail::TRecArt>(fmNeskarDetail ? fmNeskarDetail->dsArt : nullptr, text,
                                                  &TfmNeskarDetail::ParseArtRow);
            break;
        default:
            break;
    }
}

void TPluginNeskar::StyleChanged() {
    if (fmNeskarTable) {
        InitStyles(fmNeskarTable);
        InitStyles(fmNeskarTable->grdtvgrd1TableView1, false);
    }
    if (fmNeskarDetail) {
        InitStyles(fmNeskarDetail);
        InitStyles(fmNeskarDetail->grdtvgrd1TableView1, false);
        InitStyles(fmNeskarDetail->grdcvgrd2CardView1, 1, false);
    }
}

REGISTER_PLUGIN(TPluginNeskar)
