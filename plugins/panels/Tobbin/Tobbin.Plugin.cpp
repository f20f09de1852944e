#include "Tobbin.Plugin.h"

#include "Global.h"
#include "GridCardView.h"

#include <QTableView>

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

TfmTobbin* TPluginTobbin::Pane() const {
    return dynamic_cast<TfmTobbin*>(FGridForm);
}

void TPluginTobbin::CreateGridForm() {
    CreateForm<TfmTobbin>(FGridForm);
}

bool TPluginTobbin::PanelRequest(int ACmd, const void*, TPanelRequest& ARequest) {
    // Every list is offered from the cache of its own request text.
    ARequest.SQL = TobbinRequest(ACmd);
    return !ARequest.SQL.isEmpty();
}

void TPluginTobbin::PanelReply(int ACmd, const QString& AText) {
    if (ACmd == C_TOBBIN_CMD_PANE) {
        TfmTobbin* pane = Pane();
        DeliverRows<TTobbinRec>(pane ? pane->ds : nullptr, AText, TobbinParseRow);
        return;
    }
    const int tab = TobbinTabOfCommand(ACmd);
    if (tab < 0) return;
    if (!fmTobbinListForm)
        CreateMDIChild<TfmTobbinListForm>(fmTobbinListForm, Global().G_List1, Global().G_List2);
    DeliverRows<TTobbinRec>(fmTobbinListForm->Lists[size_t(tab)], AText, TobbinParseRow);
}

void TPluginTobbin::StyleChanged() {
    if (TfmTobbin* pane = Pane()) InitStyles(pane->grdcvgrd1CardView1, 0, false);
    if (fmTobbinListForm) {
        InitStyles(fmTobbinListForm);
        for (QTableView* v : fmTobbinListForm->Views) InitStyles(v, false);
    }
}

REGISTER_PLUGIN(TPluginTobbin)
