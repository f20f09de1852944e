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

IPluginGrid* TPluginNeskar_2::GetGridForm() {
    if (!FGridForm) fmNeskar_Neskar = CreateForm<TfmNeskar_Neskar>(FGridForm);
    return TPluginBase::GetGridForm();
}

void TPluginNeskar_2::DoTimer(QObject*) {
    RunTimedCommand(0, 2);
}

QString TPluginNeskar_2::RequestText(int AUserLv, bool ACache) {
    return QStringLiteral("sp_JMW_热点解密 10,%1").arg(ACache ? 16 : AUserLv);
}

int TPluginNeskar_2::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd != 0) return 0;
    if (AIsSend) {
        SendRequest(0, RequestText(Global().G_UserLv.load()), true, RequestText(0, true));
        return 0;
    }
    DeliverRows<TfmNeskar_Neskar::TRec>(fmNeskar_Neskar ? fmNeskar_Neskar->ds : nullptr,
                                        ReplyText(AData, ALen, true), &TfmNeskar_Neskar::ParseRow);
    return 0;
}

void TPluginNeskar_2::StyleChanged() {
    if (!fmNeskar_Neskar) return;
    InitStyles(fmNeskar_Neskar);
    InitStyles(fmNeskar_Neskar->grdcvgrd1CardView1, 0, false);
}

REGISTER_PLUGIN(TPluginNeskar_2)
