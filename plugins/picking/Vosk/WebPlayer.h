#pragma once
// The small video window that stays in front of the others. It plays an address another
// plug-in hands over when the user picks a video; only http and https addresses are played.
#include <QUrl>
#include <QWidget>

class QTimer;
class QWebEngineView;

class TfmWebPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TfmWebPlayer(QWidget* AOwner = nullptr);
    ~TfmWebPlayer() override;

    // An http or https address with a host; an empty URL for anything else (file:, javascript:,
    // data:, a text that is no address).
    static QUrl PlayableUrl(const QString& AAddress);

    // Loads AUrl and shows the window AShowDelayMs later (a timer: the page gets a moment to
    // start before the window covers anything, and nothing waits meanwhile).
    void Play(const QUrl& AUrl, int AShowDelayMs);
    QUrl Address() const { return FAddress; }

    QWebEngineView* WebBrowser1 = nullptr;

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    QTimer* FShowTimer = nullptr;
    QUrl FAddress;
};

// The open video window; null while it is closed.
extern TfmWebPlayer* fmWebPlayer;
