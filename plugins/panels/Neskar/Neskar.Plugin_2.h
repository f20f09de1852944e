#pragma once
// TPluginNeskar_2: the latest research-report titles in a pane refreshed every two minutes; a
// double-click opens the report through the article plug-in. Command 0 is the pane.
#include "NeskarForms.h"

class TPluginNeskar_2 : public TFeaturePluginBase {
    PLUGIN_CLASS(TPluginNeskar_2)
public:
    TPluginNeskar_2();
    ~TPluginNeskar_2() override;
    static PPluginBase Myself();

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid || AType == pstThreadExec; }
    IPluginGrid* GetGridForm() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void DoTimer(QObject* Sender) override;
    void StyleChanged() override;

    static QString RequestText(int AUserLv, bool ACache = false);
};
