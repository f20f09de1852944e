#include "ArticlesStart.h"

#include "ArticleCommands.h"
#include "FrameworkLog.h"
#include "PluginBase.h"

void JoinArticlesPlugin() {
    if (!Plugins) return;
    const QString name = QString::fromLatin1(C_ARTICLES_CLASS);
    if (Plugins->FindPlugin(name)) return;
    // Registered only where the program carries the web-page library (not in a build without
    // Qt WebEngine, nor in the main window's tests).
    if (!GetPluginClass(name)) return;
    std::unique_ptr<TPluginLib> lib = TPluginLib::Create(QStringLiteral("Nimbrel"), name);
    if (!lib || !lib->PluginClass) {
        FrameworkLog("the article plug-in of libNimbrel.so did not join the plug-in list");
        return;
    }
    Plugins->Add(std::move(lib));
}
