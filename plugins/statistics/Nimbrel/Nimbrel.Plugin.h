#pragma once
// TPluginArticles: turns article and welcome replies into pages shown in the web-page windows.
#include "ArticleCommands.h"
#include "FeaturePlugin.h"

class TWebForm;

class TPluginArticles : public TFeaturePluginBase {
    PLUGIN_CLASS(TPluginArticles)
public:
    TPluginArticles();
    ~TPluginArticles() override;
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType) override { return false; }
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;

    // The request text of an article.
    static QString ArticleRequest(const TArticleKey& AKey);

private:
    void ShowWelcome(int ACmd, const QString& AReply);
    QString FCMD10_p1, FCMD10_p2, FCMD11_p1, FCMD11_p2;
};

// The window of the first welcome page (a variable of its own).
extern TWebForm* fmWelcomeCmd10;
