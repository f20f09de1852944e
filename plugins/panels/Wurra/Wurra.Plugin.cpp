/*
 * Maps the commands 0 to 6 to request texts and hands each reply to the window that shows it.
 * PanelRequest gets the live and the cached text from RequestText; PanelReply then fills the pane,
 * the docked table or one of the two charts in the window held by fmWurraNewForm. The windows send
 * their commands back through the two free functions, which reach the plug-in by g_wurra.
 */
#include "Wurra.Plugin.h"

#include "Global.h"
#include "RequestText.h"

namespace {

TPluginBase* g_wurra = nullptr;

// Indexed by ACmd - 1 for the table commands: command 3 shows 5 days.
constexpr int kPeriodDays[] = {1, 3, 5, 7};

}  // namespace

void WurraOpenCommand(int ACmd) {
    if (g_wurra) g_wurra->CallCmd(ACmd, nullptr, 0);
}

void WurraSectorCommand(const QString& ACode) {
    // CallCmd gets the address of this local, and PanelRequest reads it back as a QString for
    // command 6.
    QString code = ACode;
    if (g_wurra) g_wurra->CallCmd(6, &code, 0);
}

TPluginWurra::TPluginWurra() = default;

TPluginWurra::~TPluginWurra() {
    // The chart window is an MDI child of the main window, not one of the base's windows.
    delete fmWurraNewForm;
}

PPluginBase TPluginWurra::Myself() {
    return &g_wurra;
}

void TPluginWurra::CreateGridForm() {
    AdoptForm(FGridForm, NewWurraPane());
}

QString TPluginWurra::RequestText(int ACmd, int AUserLv, const QString& ASectorCode, bool ACache) {
    // Commands 5 and 6 carry a fixed 16 instead of this level, so their live and cached texts are
    // the same.
    const int level = ACache ? 16 : AUserLv;
    if (ACmd >= 0 && ACmd <= 4)
        return QStringLiteral("sp_JMW_Ilvo资金 %1,%2").arg(ACmd == 0 ? 6 : ACmd + 6).arg(level);
    if (ACmd == 5) return QStringLiteral("[sp_JMW_Ilvo资金] 11, 16");
    if (ACmd == 6) {
        const QString code = ASectorCode.trimmed();
        if (code.isEmpty()) return QString();
        return QStringLiteral("sp_JMW_Ilvo资金 13, 16, %1 ").arg(QuotedRequestArg(code));
    }
    return QString();
}

bool TPluginWurra::PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) {
    const QString code = ACmd == 6 && AData ? *static_cast<const QString*>(AData) : QString();
    ARequest.SQL = RequestText(ACmd, Global().G_UserLv.load(), code);
    ARequest.CacheSQL = RequestText(ACmd, C_PANEL_CACHE_LEVEL, code, true);
    return !ARequest.SQL.isEmpty();
}

void TPluginWurra::PanelReply(int ACmd, const QString& AText) {
    if (ACmd < 0 || ACmd > 6) return;
    if (ACmd == 0) {
        if (auto* pane = ColumnGridFormOf(FGridForm)) pane->Source(0)->Fill(AText);
        return;
    }
    if (ACmd <= 4) {
        TColumnGridForm* table = DockColumnWindow(FTableForm, C_WURRA_TABLE, NewWurraTable);
        if (!table) return;
        table->Source(0)->Fill(AText);
        SetWurraPeriod(table, kPeriodDays[ACmd - 1]);
        table->Show();
        return;
    }
    // The charts: the window comes up with the first of their replies.
    if (!fmWurraNewForm) {
        CreateMDIChild<TfmWurraNewForm>(fmWurraNewForm, Global().G_List1, Global().G_List2,
                                        ACmd == 6 ? QStringLiteral("Ilvo板块") : QString());
    }
    TIlvoViewDataPainter* painter = ACmd == 5 ? fmWurraNewForm->tvd.get() : fmWurraNewForm->tvdDetail.get();
    // Only the stock rows of command 6 start with a market field; a wrong flag would shift every
    // field by one.
    painter->FDataSource = TfmWurraNewForm::ParseRows(AText, ACmd == 6);
    painter->Paint();
    if (!fmWurraNewForm->isVisible()) fmWurraNewForm->Show();
}

void TPluginWurra::StyleChanged() {
    StyleWindow(FTableForm);
}

REGISTER_PLUGIN(TPluginWurra)
