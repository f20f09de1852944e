#include "MarrowbyMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "AppHost.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "LocalMessage.h"
#include "LoginDriver.h"
#include "StateForm.h"
#include "udmMain.h"
#include "ufmLogin.h"
#include "ufmMarrowby.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void printEvent(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

struct TOptions {
    bool Unattended = false;
    QString GrabFile;
};

TOptions parseOptions(const QStringList& args) {
    TOptions o;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--unattended"))
            o.Unattended = true;
        else if (args[i] == QLatin1String("--grab") && i + 1 < args.size())
            o.GrabFile = args[++i];
    }
    return o;
}

// SIGTERM (the update program ending us) and SIGINT close the program the normal way.
void installStopSignals(QObject* owner) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        if (fmLogin) fmLogin->reject();
        if (fmMarrowby && fmMarrowby->isVisible())
            fmMarrowby->close();
        else
            QCoreApplication::quit();
    });
}

void startLinkedProgram(const QString& exec) {
    if (exec.isEmpty()) return;
    // Not reported when it fails, as before.
    QProcess::startDetached(exec, {}, QFileInfo(exec).absolutePath());
}

}  // namespace

int MarrowbyMain(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the login dialog closing must not end the loop
    const TOptions options = parseOptions(app.arguments());
    if (options.Unattended) {
        TfmLogin::AutoLogin = true;
        SetMessageBoxProc([](const QString& text, const QString& caption, TMsgIcon) {
            FrameworkLog((caption + QStringLiteral(": ") + text).toStdString());
            std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        });
    }

    // 1./2. One running copy.
    std::unique_ptr<QLockFile> instance;
    const QString runtime = updateipc::RuntimeFolder();
    if (!runtime.isEmpty()) {
        instance = std::make_unique<QLockFile>(runtime + QStringLiteral("/JMW_2011.lock"));
        instance->setStaleLockTime(0);  // a lock left by a copy that died is taken over
        if (!instance->tryLock(0)) {
            AppMessageBox(QString::fromUtf8("不允许启动多个程序"), QString::fromUtf8("系统提示"), TMsgIcon::Information);
            return 0;
        }
    }
    installStopSignals(&app);

    // 3. Global state.
    InitGlobal();
    // 5. The data module: store, log, protocol plug-ins, socket client; then the look.
    auto dm = std::make_unique<TdmMain>();
    if (!dm->InitSocketEnv()) {
        dm->UninitSocketEnv();
        dm.reset();
        UninitGlobal();
        return 1;
    }
    dm->LoadSkin();
    TdmMainLoginDriver driver;
    SetLoginDriver(&driver);
    // 6. The loading screen.
    auto state = std::make_unique<TfmStateForm>();
    Global().StateFormIntf = state.get();
    // 7. The main window over the work area.
    auto main = std::make_unique<TfmMarrowby>();
    if (options.Unattended) {
        main->SetUpdateQuestion([](const QString&) { return false; });
        QObject::connect(main.get(), &TfmMarrowby::ReloginFinished, [](bool ok) {
            printEvent(ok ? QStringLiteral("relogin ok") : QStringLiteral("relogin failed"));
        });
    }

    // 8./9. The first login, then the environment and the linked quote program.
    int rc = 0;
    if (ExecuteLogin()) {
        main->InitEnvironment();
        state->Hide();
        startLinkedProgram(Global().G_MarrowbyExec);
        main->show();
        if (options.Unattended)
            QTimer::singleShot(0, main.get(), [&] { printEvent(QStringLiteral("ready %1").arg(sinceStart.elapsed())); });
        if (!options.GrabFile.isEmpty())
            QTimer::singleShot(1000, main.get(), [&] {
                const bool saved = main->grab().save(options.GrabFile, "PNG");
                printEvent((saved ? QStringLiteral("grabbed ") : QStringLiteral("grab failed ")) + options.GrabFile);
            });
        // 10. The message loop.
        rc = app.exec();
    }

    // Shutdown. The timer thread ends first: its passes reach the plug-ins and the network.
    main->StopTimerThread();
    // The plug-ins go while the network, the log and the styles they may use still exist.
    main->FreeEnvironment();
    const bool restart = main->bUpdated;
    Global().StateFormIntf = nullptr;
    state.reset();
    main.reset();
    SetLoginDriver(nullptr);
    dm->UninitSocketEnv();
    dm.reset();
    UninitGlobal();
    // Released last: a new copy may start only once this one has let go of its files.
    instance.reset();
    if (restart) QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, QCoreApplication::applicationDirPath());
    return rc;
}
