#pragma once
// The service home page ("服务首页"), opened as an MDI child when the main window first shows:
// the information site's page for the user with the daily web token.
#include "PluginBase.h"

#include <QDate>
#include <QUrl>

class QWebEngineView;

class TfmHome : public TPluginStockFormBase {
    Q_OBJECT
public:
    explicit TfmHome(QWidget* AOwner = nullptr);
    ~TfmHome() override;

    // "script/lhpc.aspx?pwd=<token>&code=<user id>" below ABase, both values percent-encoded
    // whole. Only http and https bases: any other gives an empty URL.
    static QUrl HomeUrl(const QString& ABase, const QString& AToken, const QString& AUserID);
    // The same with the token of ADay.
    static QUrl HomeUrl(const QString& ABase, const QDate& ADay, const QString& AUserID);

    QWebEngineView* EmbeddedWB1 = nullptr;
};

// The information site's address as a folder URL: http or https with a host, else an empty URL.
QUrl SiteBase(const QString& ABase);

// The site address the home and help windows use: the setting (TfmQuestion::BaseAddress) unless
// set here (tests); an empty text goes back to the setting.
QString SiteAddress();
void SetSiteAddress(const QString& AAddress);

extern TfmHome* fmHome;
// CreateMDIChild of the home window (no caption of its own).
void ShowHomeWindow();
