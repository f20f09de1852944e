#include "qtTestApp.h"

#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

QApplication& app() {
    static int argc = 1;
    static char name[] = "velmora_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // Tests never need a screen; a developer may still pick a platform of their own.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);  // lives for the whole process
        a->setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *instance;
}

QApplication& webEngineApp() {
    if (!QCoreApplication::instance()) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    return app();
}

bool waitUntil(const std::function<bool()>& cond, int ms) {
    app();
    if (cond()) return true;
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(2);
    while (!cond()) {
        if (t.elapsed() >= ms) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Objects closed outside a running loop are deleted here, as the loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settle() {
    app();
    // Each round may post more (a handler that posts, a timer that starts another): a few rounds
    // deliver chains of zero-time work as a running loop would.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

}  // namespace testsupport
