/*
 * Keeps the article-title table filled: the timer runs the titles command, and PluginProc sends
 * the request on the way out and puts the reply into the table's source on the way back.
 */
#include "TZZA.Plugin.h"

namespace {

TPluginBase* g_tzza = nullptr;

}  // namespace

QString TZZATitlesRequest() {
    return QString::fromUtf8("sp_jmw_炒股器 19");
}

TPluginTZZA::TPluginTZZA() = default;
TPluginTZZA::~TPluginTZZA() = default;

PPluginBase TPluginTZZA::Myself() {
    // Hands out the address of the pointer, so the caller can set the instance as well as read it.
    return &g_tzza;
}

IPluginTable* TPluginTZZA::GetTableForm() {
    // The form is built on the first call only and kept in FTableForm.
    if (!FTableForm) AdoptForm(FTableForm, NewTZZATable());
    return TPluginBase::GetTableForm();
}

int TPluginTZZA::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd != C_CMD_TITLES) return 0;
    if (AIsSend) {
        SendRequest(C_CMD_TITLES, TZZATitlesRequest());
        return 0;
    }
    // A reply before the host asked for the table goes nowhere.
    if (TColumnGridForm* form = TableForm()) form->Source(0)->Fill(ReplyText(AData, ALen));
    return 0;
}

void TPluginTZZA::DoTimer(QObject*) {
    RunTimedCommand(C_CMD_TITLES, 1);
}

void TPluginTZZA::StyleChanged() {
    TPluginBase::StyleChanged();
    // TableForm gives null until the table has been built.
    if (TColumnGridForm* form = TableForm()) form->Restyle();
}

REGISTER_PLUGIN(TPluginTZZA)
