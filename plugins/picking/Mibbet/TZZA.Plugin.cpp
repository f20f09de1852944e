#include "TZZA.Plugin.h"

#include <QTableView>

namespace {

TPluginBase* g_tzza = nullptr;

}  // namespace

QString TZZATitlesRequest() {
    return QString::fromUtf8("sp_jmw_炒股器 19");
}

TPluginTZZA::TPluginTZZA() = default;
TPluginTZZA::~TPluginTZZA() = default;

PPluginBase TPluginTZZA::Myself() {
    return &g_tzza;
}

IPluginTable* TPluginTZZA::GetTableForm() {
    if (!FTableForm) CreateForm<TfmTZZATable>(FTableForm);
    return TPluginBase::GetTableForm();
}

int TPluginTZZA::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd != C_CMD_TITLES) return 0;
    if (AIsSend) {
        SendRequest(C_CMD_TITLES, TZZATitlesRequest());
        return 0;
    }
    TfmTZZATable* form = TableForm();
    DeliverRows<TTZZARec>(form ? form->ds : nullptr, ReplyText(AData, ALen), TZZAParseRow);
    return 0;
}

void TPluginTZZA::DoTimer(QObject*) {
    RunTimedCommand(C_CMD_TITLES, 1);
}

void TPluginTZZA::StyleChanged() {
    TPluginBase::StyleChanged();
    if (TfmTZZATable* form = TableForm()) {
        InitStyles(form);
        InitStyles(form->grdtvgrd1TableView1, false);
    }
}

REGISTER_PLUGIN(TPluginTZZA)
