/*
 * Turns commands 0 to 3 into request texts and routes each reply to its window. Reply 0 fills the
 * existing pane, while replies 1 to 3 open an MDI window on demand and fill that. The pane's cards
 * come back in through RuvokOpenCommand, which reaches the plug-in by g_ruvok and does nothing
 * while that is null.
 */
#include "Ruvok.Plugin.h"

#include "Global.h"
#include "RequestText.h"

namespace {

TPluginBase* g_ruvok = nullptr;

}  // namespace

void RuvokOpenCommand(int ACmd) {
    if (g_ruvok) g_ruvok->CallCmd(ACmd, nullptr, 0);
}

TPluginRuvok::TPluginRuvok() = default;

TPluginRuvok::~TPluginRuvok() {
    // The MDI windows are the main window's children, not the base's windows.
    delete fmRuvok_Index;
    // Deleting a null pointer is harmless, so windows that were not opened need no test.
    delete fmRuvok_QZYB;
    delete fmRuvok_QZXY;
}

PPluginBase TPluginRuvok::Myself() {
    return &g_ruvok;
}

void TPluginRuvok::CreateGridForm() {
    AdoptForm(FGridForm, NewRuvokPane());
}

QString TPluginRuvok::RequestText(int ACmd, int AUserLv) {
    if (ACmd < 0 || ACmd > 3) return QString();
    return QStringLiteral("sp_JMW_股指期货 %1,%2,%3").arg(ACmd).arg(AUserLv).arg(QuotedRequestArg(QString()));
}

bool TPluginRuvok::PanelRequest(int ACmd, const void*, TPanelRequest& ARequest) {
    // The request text is also the cache text.
    ARequest.SQL = RequestText(ACmd, Global().G_UserLv.load());
    // An empty text marks a command outside 0 to 3 and refuses the request.
    return !ARequest.SQL.isEmpty();
}

void TPluginRuvok::PanelReply(int ACmd, const QString& AText) {
    TColumnGridForm* form = nullptr;
    switch (ACmd) {
        case 0:
            if (auto* pane = ColumnGridFormOf(FGridForm)) pane->Source(0)->Fill(AText);
            return;
        case 1:
            form = OpenColumnMDIChild(fmRuvok_Index, NewRuvokIndex);
            break;
        case 2:
            form = OpenColumnMDIChild(fmRuvok_QZYB, NewRuvokReports);
            break;
        case 3:
            form = OpenColumnMDIChild(fmRuvok_QZXY, NewRuvokSchool);
            break;
        default:
            return;
    }
    if (!form) return;
    // Filled before it is shown, so the window appears with its rows.
    form->Source(0)->Fill(AText);
    form->Show();
}

void TPluginRuvok::StyleChanged() {
    StyleWindow(FGridForm);
    for (TColumnGridForm* w : {fmRuvok_Index, fmRuvok_QZYB, fmRuvok_QZXY})
        if (w) w->Restyle();
}

REGISTER_PLUGIN(TPluginRuvok)
