#pragma once
// The help window ("我要帮助"): the information site's help page for the logged-in user in an
// embedded browser. It takes no key wizard.
#include "PluginBaseIntf.h"
#include "PluginFormBase.h"
#include "WindowList.h"

#include <QUrl>

class QWebEngineView;

class TfmQuestion : public TPluginForm, public IPluginKeyWizzard, public IPluginMDIChild {
    Q_OBJECT
public:
    explicit TfmQuestion(QWidget* AOwner = nullptr);
    ~TfmQuestion() override;

    // The information site's base address: the setting "Help/BaseUrl" of Config/Marrowby.ini
    // below the program folder, else kDefaultBaseUrl.
    static constexpr const char* kDefaultBaseUrl = "http://info.velmora.cn/";
    static QString BaseAddress();

    // "notes/" below ABase with the query "id=<user id>", the id percent-encoded whole (so "&",
    // "=", "+", "#" and spaces stay inside the value). Only http and https bases: any other
    // gives an empty URL, and the window shows nothing.
    static QUrl HelpUrl(const QString& ABase, const QString& AUserID);

    QWebEngineView* WebBrowser1 = nullptr;

    // IPluginKeyWizzard
    int HandleKeyWizzard() override { return 2; }
    void SetCode(const std::string&, uint8_t) override {}
    QPoint GetPos() override { return QPoint(0, 0); }
};

// The one help window; null while it is closed.
extern TfmQuestion* fmQuestion;
