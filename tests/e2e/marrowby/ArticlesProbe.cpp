// A plug-in a layout names in place of the web-page library: it notes in the program's log whether
// the article plug-in's class was registered when the layout created it, and whether the article
// plug-in is in the plug-in list when the first timer pass reaches it, and whether the help menu
// is there to use.
#include "ArticleCommands.h"
#include "FrameworkLog.h"
#include "PluginBase.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

#include <string>

class TPluginArticlesProbe : public TPluginBase {
    PLUGIN_CLASS(TPluginArticlesProbe)
public:
    TPluginArticlesProbe() {
        const bool registered = GetPluginClass(QString::fromLatin1(C_ARTICLES_CLASS)) != nullptr;
        FrameworkLog(std::string("articles probe: class at layout ") +
                     (registered ? "registered" : "missing"));
    }
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override { return AType == pstThreadExec; }
    int PluginProc(bool, int, void*, int) override { return 0; }
    void DoTimer(QObject*) override {
        SetNextTimer(1e9);  // once
        const bool found = Plugins && Plugins->FindPlugin(QString::fromLatin1(C_ARTICLES_CLASS));
        FrameworkLog(std::string("articles probe: plug-in list ") + (found ? "found" : "missing"));
        // The help window comes with the web windows' library the program loads while it starts.
        QAction* help = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!help) help = w->findChild<QAction*>(QStringLiteral("actHelp"));
        FrameworkLog(std::string("articles probe: help menu ") + (!help               ? "missing"
                                                                  : help->isEnabled() ? "enabled"
                                                                                      : "disabled"));
    }
};

namespace {
TPluginBase* g_probe = nullptr;
}

PPluginBase TPluginArticlesProbe::Myself() {
    return &g_probe;
}

REGISTER_PLUGIN(TPluginArticlesProbe)
