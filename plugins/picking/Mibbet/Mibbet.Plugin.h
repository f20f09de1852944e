#pragma once
// TPluginMibbet: the trading tool. Its docked panel lists the stocks that gave a buy point,
// asked again every two minutes; asking for the panel also opens the tool's MDI window. It keeps
// no pool of its own, so the pool questions of other plug-ins get empty answers.
#include "MibbetGrid.h"

enum : int {
    C_CMD_TRADE_POOL = 11,       // the pool request; its reply fills the panel
    C_CMD_POOL_HAS = 200,        // AData: a code; is it in the pool? always 0
    C_CMD_POOL_CODES = 1001,     // AData: a string list to add the pool codes to; none added
    C_CMD_DETAIL_CHANGED = 1002  // quote broadcast; nothing to do
};

// The request text of the pool.
QString MibbetPoolRequest();
// The start-up pool packet (count 0, day 0, compressed and enciphered) into ABuff; its length.
uint32_t MibbetPoolPacket(uint8_t* ABuff, uint32_t ASize);

class TPluginMibbet : public TFeaturePluginBase {
    PLUGIN_CLASS(TPluginMibbet)
public:
    TPluginMibbet();
    ~TPluginMibbet() override;
    static PPluginBase Myself();

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid || AType == pstThreadExec; }
    IPluginGrid* GetGridForm() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void DoTimer(QObject* Sender) override;
    void StyleChanged() override;

    TfmMibbetGrid* GridForm() const { return static_cast<TfmMibbetGrid*>(FGridForm); }
};
