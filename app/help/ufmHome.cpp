/*
 * Builds the user's home page URL and shows it in an MDI child, and supplies the site address
 * helpers that the help window uses too. SiteAddress picks the address, SiteBase checks it, and
 * HomeUrl adds the path, token and user id. An address that fails the check travels on as an empty
 * URL, which the constructor does not load.
 */
#include "ufmHome.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include "Global.h"
#include "JMWProtocol_V1.h"
#include "WebFormBase.h"
#include "ufmQuestion.h"

TfmHome* fmHome = nullptr;

namespace {
QString g_siteAddress;
}  // namespace

QString SiteAddress() {
    return g_siteAddress.isEmpty() ? TfmQuestion::BaseAddress() : g_siteAddress;
}

void SetSiteAddress(const QString& AAddress) {
    g_siteAddress = AAddress;
}

QUrl SiteBase(const QString& ABase) {
    QString base = ABase.trimmed();
    if (!base.endsWith(u'/')) base += u'/';
    QUrl b(base, QUrl::StrictMode);
    const QString scheme = b.scheme().toLower();
    if (!b.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        b.host().isEmpty())
        return {};
    b.setQuery(QString());
    b.setFragment(QString());
    return b;
}

namespace {
QString encoded(const QString& AValue) {
    return QString::fromLatin1(QUrl::toPercentEncoding(AValue));
}
}  // namespace

TfmHome::TfmHome(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setWindowTitle(QString::fromUtf8("服务首页"));
    EmbeddedWB1 = new QWebEngineView(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(EmbeddedWB1);
    // The token is the one of today, computed now with the prefix of the setting every other page
    // of the site takes it from.
    const QUrl url = HomeUrl(SiteAddress(), GetWebKeyOfSetting(QDate::currentDate()), Global().G_UserID);
    // The callback holds its own copy of url, so it does not depend on the constructor's local
    // variable when it runs.
    SetUpViewAfterFirstPaint(EmbeddedWB1, [this, url] {
        ShowOwnPageOnLoadFailure(EmbeddedWB1);
        if (!url.isEmpty()) EmbeddedWB1->setUrl(url);
    });
}

TfmHome::~TfmHome() {
    if (fmHome == this) fmHome = nullptr;
}

QUrl TfmHome::HomeUrl(const QString& ABase, const QString& AToken, const QString& AUserID) {
    const QUrl base = SiteBase(ABase);
    if (base.isEmpty()) return {};
    QUrl url = base.resolved(QUrl(QStringLiteral("script/lhpc.aspx")));
    url.setFragment(QString());
    // Both values are encoded before they are joined, so a user id a&b becomes a%26b and cannot
    // start another parameter. StrictMode takes the text as already encoded.
    url.setQuery(QStringLiteral("pwd=") + encoded(AToken) + QStringLiteral("&code=") + encoded(AUserID),
                 QUrl::StrictMode);
    return url;
}

QUrl TfmHome::HomeUrl(const QString& ABase, const QDate& ADay, const QString& AUserID) {
    return HomeUrl(ABase, GetWebKey(ADay), AUserID);
}

void ShowHomeWindow() {
    CreateMDIChild<TfmHome>(fmHome, Global().G_List1, Global().G_List2);
}
