#include "Neskar.Plugin_2.h"

#include "Global.h"
#include "GridCardView.h"

namespace {

TPluginBase* g_neskar2 = nullptr;

}  // namespace

TPluginNeskar_2::TPluginNeskar_2() = default;

TPluginNeskar_2::~TPluginNeskar_2() = default;

PPluginBase TPluginNeskar_2::Myself() {
    return &g_neskar2;
}

void TPluginNeskar_2::CreateGridForm() {
    fmNeskar_Neskar = CreateForm<TfmNeskar_Neskar>(FGridForm);
}

QString TPluginNeskar_2::RequestText(int AUserLv, bool ACache) {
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
    DeliverRows<TfmNeskar_Neskar::TRec>(fmNeskar_Neskar ? fmNeskar_Neskar->ds : nullptr, AText,
                                        &TfmNeskar_Neskar::ParseRow);
}

void TPluginNeskar_2::StyleChanged() {
    if (!fmNeskar_Neskar) return;
    InitStyles(fmNeskar_Neskar);
    InitStyles(fmNeskar_Neskar->grdcvgrd1CardView1, 0, false);
}

REGISTER_PLUGIN(TPluginNeskar_2)
