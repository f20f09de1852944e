#pragma once
// TPluginRuvok: stock-index futures. The pane is a small menu refreshed every two minutes; its
// cards open the futures quote table with the information site's index-futures page, the
// research-report list and the futures-school list, each an MDI child of the main window.
//
// Commands: 0 the pane; 1 the quote table; 2 the report list; 3 the school list.
#include "RuvokForms.h"

class TPluginRuvok : public TFeaturePluginBase {
    PLUGIN_CLASS(TPluginRuvok)
public:
    TPluginRuvok();
    ~TPluginRuvok() override;
    static PPluginBase Myself();
    static QString PluginName(const char*) { return QStringLiteral("重要指数"); }

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid || AType == pstThreadExec; }
    IPluginGrid* GetGridForm() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void DoTimer(QObject* Sender) override;
    void StyleChanged() override;

    // The request text of command ACmd (also the text of its cached reply); empty for a command
    // without one.
    static QString RequestText(int ACmd, int AUserLv);
};
