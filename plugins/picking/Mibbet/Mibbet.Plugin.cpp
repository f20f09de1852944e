#include "Mibbet.Plugin.h"

#include "FrameworkLog.h"
#include "Global.h"
#include "JMW_Protocol_V2_Requests.h"
#include "MibbetList2.h"

#include <QTableWidget>
#include <array>
#include <exception>
#include <span>

namespace {

TPluginBase* g_mibbet = nullptr;

}  // namespace

QString MibbetPoolRequest() {
    return QStringLiteral("sp_jmw_Free 3");
}

uint32_t MibbetPoolPacket(uint8_t* ABuff, uint32_t ASize) {
    return TjmwPackFromClient::Drune(std::span<uint8_t>(ABuff, ASize), 0, 0, TjmwPackageOptions{3});
}

TPluginMibbet::TPluginMibbet() {
    // The pool packet tells the server which pool the terminal follows; without a connection it is
    // dropped, and nothing here depends on its answer.
    try {
        std::array<uint8_t, 256> buff{};
        const uint32_t n = MibbetPoolPacket(buff.data(), uint32_t(buff.size()));
        SendData(buff.data(), n);
    } catch (const std::exception& e) {
        FrameworkLog(std::string("TPluginMibbet: pool packet not built: ") + e.what());
    }
}

TPluginMibbet::~TPluginMibbet() {
    // The window's code lives in this library, which is unloaded after the plug-in goes.
    delete fmMibbetList2;
}

PPluginBase TPluginMibbet::Myself() {
    return &g_mibbet;
}

IPluginGrid* TPluginMibbet::GetGridForm() {
    if (!FGridForm) CreateForm<TfmMibbetGrid>(FGridForm);
    IPluginGrid* result = TPluginBase::GetGridForm();
    CreateMDIChild<TfmMibbetList2>(fmMibbetList2, Global().G_List1, Global().G_List2);
    return result;
}

int TPluginMibbet::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd != C_CMD_TRADE_POOL) return 0;  // 200, 1001, 1002 and the rest: nothing, answer 0
    if (AIsSend)
        SendRequest(C_CMD_TRADE_POOL, MibbetPoolRequest());
    else if (TfmMibbetGrid* grid = GridForm())
        grid->ShowPool(ReplyText(AData, ALen));
    return 0;
}

void TPluginMibbet::DoTimer(QObject*) {
    RunTimedCommand(C_CMD_TRADE_POOL, 2);
}

void TPluginMibbet::StyleChanged() {
    TPluginBase::StyleChanged();
    if (TfmMibbetGrid* grid = GridForm()) {
        InitStyles(grid);
        InitStyles(grid->cxGrid1TableView1, false);
    }
    if (fmMibbetList2) InitStyles(fmMibbetList2);
}

REGISTER_PLUGIN(TPluginMibbet)
