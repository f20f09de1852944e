#pragma once
// TPluginBrindle: the chart library's plug-in. Other parts of the program find it by class name
// and have it request a stock's data (TChartCommands builds the packets) or hand out the chart
// window. It has no window and no timer work of its own.
#include "Brindle.Commands.h"
#include "PluginBase.h"

class TPluginBrindle : public TPluginBase {
    PLUGIN_CLASS(TPluginBrindle)
public:
    TPluginBrindle();
    ~TPluginBrindle() override;

    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;

    const TChartCommands& Commands() const { return FCommands; }

private:
    class THost;
    std::unique_ptr<THost> FHost;
    TChartCommands FCommands;
};

// The plug-in's instance (Myself).
extern TPluginBase* PluginBrindle;
