#include "Ferrul.Plugin.h"

#include "Global.h"

#include <QTableView>
#include <utility>

namespace {

TPluginBase* g_ferrul = nullptr;

template <int K>
void OpenKind() {
    CreateMDIChild<TfmFerrulKind<K>>(FerrulForms[K], Global().G_List1, Global().G_List2);
}

template <int... K>
void OpenKindOf(int AKind, std::integer_sequence<int, K...>) {
    ((AKind == K ? OpenKind<K>() : void()), ...);
}

}  // namespace

TPluginFerrul::TPluginFerrul() {
    for (int i = 0; i < C_FERRUL_KINDS; ++i) {
        FCmd[i].Capton = QString::fromUtf8(C_FerrulKinds[i].Capton);
        FCmd[i].ID = 0;
        FCmd[i].Call = [i](int, void*, int) { OpenList(i); };
    }
}

TPluginFerrul::~TPluginFerrul() {
    for (TfmFerrulList*& form : FerrulForms) delete form;
}

PPluginBase TPluginFerrul::Myself() {
    return &g_ferrul;
}

PPluginCommand TPluginFerrul::GetCommand(int Index) {
    return Index >= 0 && Index < C_FERRUL_KINDS ? &FCmd[Index] : nullptr;
}

void TPluginFerrul::OpenList(int AKind) {
    if (AKind < 0 || AKind >= C_FERRUL_KINDS || FerrulForms[AKind]) return;
    OpenKindOf(AKind, std::make_integer_sequence<int, C_FERRUL_KINDS>());
    // The window asks for its list once it exists, so the reply has somewhere to go.
    if (FerrulForms[AKind] && g_ferrul) g_ferrul->CallCmd(AKind, nullptr, 0);
}

int TPluginFerrul::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd < 0 || ACmd >= C_FERRUL_KINDS) return 0;
    if (AIsSend) {
        // The lists show only what the server answers now: no cached reply is offered.
        SendRequest(ACmd, FerrulRequest(ACmd, Global().G_UserLv.load()), false);
        return 0;
    }
    TfmFerrulList* form = FerrulForms[ACmd];
    const bool strict = C_FerrulKinds[ACmd].StrictDate;
    DeliverRows<TFerrulRec>(
        form ? form->ds : nullptr, ReplyText(AData, ALen),
        [strict](TFerrulRec* ARow, const QString& AText) { FerrulParseRow(strict, ARow, AText); });
    return 0;
}

void TPluginFerrul::StyleChanged() {
    for (TfmFerrulList* form : FerrulForms) {
        if (!form) continue;
        InitStyles(form);
        InitStyles(form->grdtvgrd1TableView1, false);
    }
}

REGISTER_PLUGIN(TPluginFerrul)
