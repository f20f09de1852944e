/*
 * Serves a pane and one list window whose tabs each belong to a command. TobbinRequest supplies
 * the request text, and an empty one refuses the command. A reply goes either to the pane or to
 * the tab of its command, with the list window created when first needed. TobbinCallCmd lets other
 * code issue commands through g_tobbin.
 */
#include "Tobbin.Plugin.h"

#include "Global.h"

namespace {

TPluginBase* g_tobbin = nullptr;

}  // namespace

void TobbinCallCmd(int ACmd) {
    if (g_tobbin) g_tobbin->CallCmd(ACmd, nullptr, 0);
}

TPluginTobbin::TPluginTobbin() = default;

TPluginTobbin::~TPluginTobbin() {
    delete fmTobbinListForm;
}

PPluginBase TPluginTobbin::Myself() {
    return &g_tobbin;
}

TColumnGridForm* TPluginTobbin::Pane() const {
    return ColumnGridFormOf(FGridForm);
}

void TPluginTobbin::CreateGridForm() {
    AdoptForm(FGridForm, NewTobbinPane());
}

bool TPluginTobbin::PanelRequest(int ACmd, const void*, TPanelRequest& ARequest) {
    // Every list is offered from the cache of its own request text.
    ARequest.SQL = TobbinRequest(ACmd);
    return !ARequest.SQL.isEmpty();
}

void TPluginTobbin::PanelReply(int ACmd, const QString& AText) {
    if (ACmd == C_TOBBIN_CMD_PANE) {
        if (TColumnGridForm* pane = Pane()) pane->Source(0)->Fill(AText);
        return;
    }
    const int tab = TobbinTabOfCommand(ACmd);
    // A command without a tab stops here, before a window is opened for it.
    if (tab < 0) return;
    if (TColumnGridForm* list = OpenColumnMDIChild(fmTobbinListForm, NewTobbinList))
        list->Source(tab)->Fill(AText);
}

void TPluginTobbin::StyleChanged() {
    StyleWindow(FGridForm);
    if (fmTobbinListForm) fmTobbinListForm->Restyle();
}

REGISTER_PLUGIN(TPluginTobbin)
