#pragma once
// TPluginVekko: today's headlines. Command 0 (every two minutes) moves each of the pane's three
// cards on to the next headline of its group; command 1 opens the headline table, command 2
// (AData: the headline's Integer ID) its detail card; both dock into the detail site.
#include "PanelPlugin.h"
#include "VekkoForms.h"

#include <memory>

class TPluginVekko : public TPanelPluginBase {
    PLUGIN_CLASS(TPluginVekko)
public:
    TPluginVekko();
    ~TPluginVekko() override;
    static PPluginBase Myself();

    void StyleChanged() override;

    // The cards' cursors: the number of the headline each card shows next.
    int MID1 = 1;  // bullish, card 0
    int MID2 = 1;  // neutral, card 1
    int MID3 = 1;  // bearish, card 2
    // The last ticker reply as the server sent it.
    std::unique_ptr<TMemDataSet> md1;

protected:
    void CreateGridForm() override;
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;

private:
    void TickerStep(const QString& AText);
};
