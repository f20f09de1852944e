#pragma once
// TPluginNeskar_2: the latest research-report titles in a pane refreshed every two minutes; a
// double-click opens the report through the article plug-in. Command 0 is the pane.
#include "NeskarForms.h"
#include "PanelPlugin.h"

class TPluginNeskar_2 : public TPanelPluginBase {
    PLUGIN_CLASS(TPluginNeskar_2)
public:
    TPluginNeskar_2();
    ~TPluginNeskar_2() override;
    static PPluginBase Myself();

    void StyleChanged() override;

    static QString RequestText(int AUserLv, bool ACache = false);

protected:
    void CreateGridForm() override;
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;
};
