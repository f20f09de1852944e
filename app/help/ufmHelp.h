#pragma once
// The help pages ("帮助", menu "帮助主题"): the information site's folder "jmw2011/" in an
// embedded browser; choosing the menu again navigates the one window anew.
#include "PluginFormBase.h"
#include "WindowList.h"

#include <QUrl>

class QWebEngineView;

class TfmHelp : public TPluginForm {
    Q_OBJECT
public:
    explicit TfmHelp(QWidget* AOwner = nullptr);
    ~TfmHelp() override;

    // "jmw2011/" below ABase; an empty URL for a base that is not http or https.
    static QUrl HelpTopicsUrl(const QString& ABase);

    QWebEngineView* WebBrowser1 = nullptr;
};

extern TfmHelp* fmHelp;
void ShowHelpWindow();
