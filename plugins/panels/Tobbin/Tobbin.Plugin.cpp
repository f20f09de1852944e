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

IPluginGrid* TPluginTobbin::GetGridForm() {
    if (!FGridForm) CreateForm<TfmTobbin>(FGridForm);
    return TPluginBase::GetGridForm();
}

void TPluginTobbin::DoTimer(QObject*) {
    RunTimedCommand(C_TOBBIN_CMD_PANE, 2);
}

int TPluginTobbin::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    const int tab = TobbinTabOfCommand(ACmd);
    if (ACmd != C_TOBBIN_CMD_PANE && tab < 0) return 0;
    if (AIsSend) {
        SendRequest(ACmd, TobbinRequest(ACmd));
        return 0;
    }
    const QString text = ReplyText(AData, ALen);
    if (ACmd == C_TOBBIN_CMD_PANE) {
        TfmTobbin* pane = Pane();
        DeliverRows<TTobbinRec>(pane ? pane->ds : nullptr, text, TobbinParseRow);
        return 0;
    }
    if (!fmTobbinListForm)
        CreateMDIChild<TfmTobbinListForm>(fmTobbinListForm, Global().G_List1, Global().G_List2);
    DeliverRows<TTobbinRec>(fmTobbinListForm->Lists[size_t(tab)], text, TobbinParseRow);
    return 0;
}

void TPluginTobbin::StyleChanged() {
    if (TfmTobbin* pane = Pane()) InitStyles(pane->grdcvgrd1CardView1, 0, false);
    if (fmTobbinListForm) {
        InitStyles(fmTobbinListForm);
        for (QTableView* v : fmTobbinListForm->Views) InitStyles(v, false);
    }
}

REGISTER_PLUGIN(TPluginTobbin)
