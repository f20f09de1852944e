#pragma once
// TPluginTobbin: the anomalies panel. Command 0 refreshes the pane every two minutes;
// commands 1..8 ask for one tab of the list window each, and their replies open the window
// when it is closed.
#include "TobbinForms.h"

class TPluginTobbin : public TFeaturePluginBase {
    PLUGIN_CLASS(TPluginTobbin)
public:
    TPluginTobbin();
    ~TPluginTobbin() override;
    static PPluginBase Myself();

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid || AType == pstThreadExec; }
    IPluginGrid* GetGridForm() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void StyleChanged() override;
    void DoTimer(QObject* Sender) override;

    TfmTobbin* Pane() const;
};
