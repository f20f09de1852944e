#pragma once
// TPluginWurra: where money flows between sectors. The pane lists the net inflow over 1, 3, 5
// and 7 days and is refreshed every two minutes; a card opens the sector table of its period,
// the first card also the chart window of sector money flows.
//
// Commands: 0 the pane; 1 to 4 the table of 1, 3, 5, 7 days; 5 the sector chart; 6 the chart of
// one sector's stocks (AData: the sector code as a QString).
#include "PanelPlugin.h"
#include "WurraForms.h"

class TPluginWurra : public TPanelPluginBase {
    PLUGIN_CLASS(TPluginWurra)
public:
    TPluginWurra();
    ~TPluginWurra() override;
    static PPluginBase Myself();

    // Only the table is styled; the pane and the chart keep their own look.
    void StyleChanged() override;

    // The request text of command ACmd for the user level AUserLv (ASectorCode: command 6);
    // with ACache the text whose cached reply is offered first. Empty for a command without a
    // request, or a sector code that is not one.
    static QString RequestText(int ACmd, int AUserLv, const QString& ASectorCode = QString(),
                               bool ACache = false);

protected:
    void CreateGridForm() override;
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;
};
