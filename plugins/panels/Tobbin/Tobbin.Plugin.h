#pragma once
// TPluginTobbin: the anomalies panel. Command 0 refreshes the pane every two minutes;
// commands 1..8 ask for one tab of the list window each, and their replies open the window
// when it is closed. No reply marks its fields with grave accents.
#include "PanelPlugin.h"
#include "TobbinForms.h"

class TPluginTobbin : public TPanelPluginBase {
    PLUGIN_CLASS(TPluginTobbin)
public:
    TPluginTobbin();
    ~TPluginTobbin() override;
    static PPluginBase Myself();

    void StyleChanged() override;
    TColumnGridForm* Pane() const;

protected:
    void CreateGridForm() override;
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;
    bool ReplacesGraveAccents(int) const override { return false; }
};
