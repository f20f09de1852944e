/*
 * Plays a web address in a topmost window that appears after a delay. PlayableUrl turns text into
 * a URL fit for Play or an empty one; Play loads its URL unchecked and starts the timer, whose
 * handler centres and shows the window. Closing blanks the page and frees the window.
 */
#include "WebPlayer.h"

#include "AppHost.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

TfmWebPlayer* fmWebPlayer = nullptr;

TfmWebPlayer::TfmWebPlayer(QWidget* AOwner) : QWidget(AOwner, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fmWebPlayer"));
    setWindowTitle(QString::fromUtf8("Harrowin视频"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(631, 460);
    WebBrowser1 = new QWebEngineView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);
    FShowTimer = new QTimer(this);
    FShowTimer->setSingleShot(true);
    connect(FShowTimer, &QTimer::timeout, this, [this] {
        // Centre minus half the own size: with the main window centred on (960,540) and this one
        // at 631 x 460, it moves to (645,311).
        if (QWidget* main = AppMainForm()) move(main->geometry().center() - rect().center());
        show();
        raise();
    });
}

TfmWebPlayer::~TfmWebPlayer() {
    // A newer window may already be in the pointer; that one must stay.
    if (fmWebPlayer == this) fmWebPlayer = nullptr;
}

QUrl TfmWebPlayer::PlayableUrl(const QString& AAddress) {
    const QUrl url(AAddress.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return QUrl();
    return url;
}

void TfmWebPlayer::Play(const QUrl& AUrl, int AShowDelayMs) {
    FAddress = AUrl;
    WebBrowser1->setUrl(AUrl);
    // Another Play before the timer fires restarts the delay.
    FShowTimer->start(AShowDelayMs);
}

void TfmWebPlayer::closeEvent(QCloseEvent* AEvent) {
    // The page stops with the window (WA_DeleteOnClose frees it).
    WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
    QWidget::closeEvent(AEvent);
}
