#pragma once
// TPluginRuvok: stock-index futures. The pane is a small menu refreshed every two minutes; its
// cards open the futures quote table with the information site's index-futures page, the
// research-report list and the futures-school list, each an MDI child of the main window.
//
// Commands: 0 the pane; 1 the quote table; 2 the report list; 3 the school list.
#include "PanelPlugin.h"
#include "RuvokForms.h"

class TPluginRuvok : public TPanelPluginBase {
    PLUGIN_CLASS(TPluginRuvok)
public:
    TPluginRuvok();
    ~TPluginRuvok() override;
    static PPluginBase Myself();
    static QString PluginName(const char*) { return QStringLiteral("重要指数"); }

    // The pane and the three MDI windows that exist.
    void StyleChanged() override;

    // The request text of command ACmd (also the text of its cached reply); empty for a command
    // without one.
    static QString RequestText(int ACmd, int AUserLv);

protected:
    void CreateGridForm() override;
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;
};
