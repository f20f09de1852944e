#include "Ferrul.Plugin.h"

#include "Global.h"

namespace {

TPluginBase* g_ferrul = nullptr;

}  // namespace

TPluginFerrul::TPluginFerrul() {
    for (int i = 0; i < C_FERRUL_KINDS; ++i) {
        FCmd[i].Capton = QString::fromUtf8(C_FerrulKinds[i].Capton);
        FCmd[i].ID = 0;
        FCmd[i].Call = [i](int, void*, int) { OpenList(i); };
    }
}

TPluginFerrul::~TPluginFerrul() {
    for (TColumnGridForm*& form : FerrulForms) delete form;
}

PPluginBase TPluginFerrul::Myself() {
    return &g_ferrul;
}

PPluginCommand TPluginFerrul::GetCommand(int Index) {
    return Index >= 0 && Index < C_FERRUL_KINDS ? &FCmd[Index] : nullptr;
}

void TPluginFerrul::OpenList(int AKind) {
    if (AKind < 0 || AKind >= C_FERRUL_KINDS || FerrulForms[AKind]) return;
    OpenColumnMDIChild(FerrulForms[AKind], [AKind] { return NewFerrulList(AKind); });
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
    // A window that was closed drops its reply.
    if (TColumnGridForm* form = FerrulForms[ACmd]) form->Source(0)->Fill(ReplyText(AData, ALen));
    return 0;
}

void TPluginFerrul::StyleChanged() {
    for (TColumnGridForm* form : FerrulForms)
        if (form) form->Restyle();
}

REGISTER_PLUGIN(TPluginFerrul)
