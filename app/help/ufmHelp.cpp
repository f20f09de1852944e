/*
 * Opens the help window through CreateMDIChild and then sends its browser to a folder below the
 * site address. The address comes from SiteAddress and passes through SiteBase; one that is
 * rejected there gives an empty URL, and the browser is not navigated.
 */
#include "ufmHelp.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include "Global.h"
#include "PluginBase.h"
#include "WebFormBase.h"
#include "ufmHome.h"

TfmHelp* fmHelp = nullptr;

TfmHelp::TfmHelp(QWidget* AOwner) : TPluginForm(AOwner) {
    setWindowTitle(QString::fromUtf8("帮助"));
    WebBrowser1 = new QWebEngineView(this);
    ShowOwnPageOnLoadFailure(WebBrowser1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(WebBrowser1);
}

TfmHelp::~TfmHelp() {
    if (fmHelp == this) fmHelp = nullptr;
}

QUrl TfmHelp::HelpTopicsUrl(const QString& ABase) {
    const QUrl base = SiteBase(ABase);
    if (base.isEmpty()) return {};
    return base.resolved(QUrl(QStringLiteral("jmw2011/")));
}

void ShowHelpWindow() {
    CreateMDIChild<TfmHelp>(fmHelp, Global().G_List1, Global().G_List2);
    // Also when it was open: the help pages start over.
    const QUrl url = TfmHelp::HelpTopicsUrl(SiteAddress());
    if (fmHelp && !url.isEmpty()) fmHelp->WebBrowser1->setUrl(url);
}
