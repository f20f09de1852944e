/*
 * Shows the site's help page for the current user, loaded once when the window is constructed.
 * BaseAddress reads the site address from the settings and HelpUrl checks it and adds the folder
 * and user id. The home and help windows also fall back on BaseAddress through SiteAddress.
 */
#include "ufmQuestion.h"

#include "Global.h"
#include "ResUtils.h"
#include "WebFormBase.h"

#include <QSettings>
#include <QVBoxLayout>
#include <QWebEngineView>

TfmQuestion* fmQuestion = nullptr;

TfmQuestion::TfmQuestion(QWidget* AOwner) : TPluginForm(AOwner) {
    setWindowTitle(QString::fromUtf8("我要帮助"));
    resize(635, 300);
    WebBrowser1 = new QWebEngineView(this);
    ShowOwnPageOnLoadFailure(WebBrowser1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(WebBrowser1);
    const QUrl url = HelpUrl(BaseAddress(), Global().G_UserID);
    if (url.isValid() && !url.isEmpty()) WebBrowser1->setUrl(url);
}

TfmQuestion::~TfmQuestion() {
    if (fmQuestion == this) fmQuestion = nullptr;
}

QString TfmQuestion::BaseAddress() {
    const QSettings ini(GetAppPath() + QStringLiteral("Config/Marrowby.ini"), QSettings::IniFormat);
    const QString v = ini.value(QStringLiteral("Help/BaseUrl")).toString().trimmed();
    return v.isEmpty() ? QString::fromLatin1(kDefaultBaseUrl) : v;
}

QUrl TfmQuestion::HelpUrl(const QString& ABase, const QString& AUserID) {
    QString base = ABase.trimmed();
    if (!base.endsWith(u'/')) base += u'/';
    const QUrl b(base, QUrl::StrictMode);
    const QString scheme = b.scheme().toLower();
    if (!b.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        b.host().isEmpty())
        return {};
    QUrl url = b.resolved(QUrl(QStringLiteral("notes/")));
    url.setFragment(QString());
    // A user id a=b&c is sent as a%3Db%26c.
    url.setQuery(QStringLiteral("id=") + QString::fromLatin1(QUrl::toPercentEncoding(AUserID)),
                 QUrl::StrictMode);
    return url;
}
