/*
 * Keeps a pane of research-report titles supplied: PanelRequest turns the pane command into
 * request texts and PanelReply fills the form that CreateGridForm adopted. Other commands are
 * refused in both places.
 */
#include "Neskar.Plugin_2.h"

#include "Global.h"

namespace {

TPluginBase* g_neskar2 = nullptr;

}  // namespace

TPluginNeskar_2::TPluginNeskar_2() = default;

TPluginNeskar_2::~TPluginNeskar_2() = default;

PPluginBase TPluginNeskar_2::Myself() {
    return &g_neskar2;
}

void TPluginNeskar_2::CreateGridForm() {
    AdoptForm(FGridForm, NewNeskarReports());
}

QString TPluginNeskar_2::RequestText(int AUserLv, bool ACache) {
    // With ACache set the level is fixed at 16 whatever AUserLv holds: level 6 gives "10,6", its
    // cache text "10,16".
    return QStringLiteral("sp_JMW_热点解密 10,%1").arg(ACache ? 16 : AUserLv);
}

bool TPluginNeskar_2::PanelRequest(int ACmd, const void*, TPanelRequest& ARequest) {
    if (ACmd != C_PANEL_CMD_PANE) return false;
    ARequest.SQL = RequestText(Global().G_UserLv.load());
    ARequest.CacheSQL = RequestText(C_PANEL_CACHE_LEVEL, true);
    return true;
}

void TPluginNeskar_2::PanelReply(int ACmd, const QString& AText) {
    if (ACmd != C_PANEL_CMD_PANE) return;
    if (auto* pane = ColumnGridFormOf(FGridForm)) pane->Source(0)->Fill(AText);
}

void TPluginNeskar_2::StyleChanged() {
    StyleWindow(FGridForm);
}

REGISTER_PLUGIN(TPluginNeskar_2)
