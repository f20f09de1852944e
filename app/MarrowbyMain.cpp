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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AdapterAddress.h"
#include "AppHost.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "LocalMessage.h"
#include "LoginDriver.h"
#include "ProgramRun.h"
#include "StateForm.h"
#include "udmMain.h"
#include "ufmKeyWizzard.h"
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
    int GrabDelayMs = 1000;  // after the window shows; longer to catch the first replies too
};

TOptions parseOptions(const QStringList& args) {
    TOptions o;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--unattended"))
            o.Unattended = true;
        else if (args[i] == QLatin1String("--grab") && i + 1 < args.size())
            o.GrabFile = args[++i];
        else if (args[i] == QLatin1String("--grab-delay") && i + 1 < args.size())
            o.GrabDelayMs = std::clamp(args[++i].toInt(), 0, 600000);
    }
    return o;
}

// SIGTERM (the update program ending us) and SIGINT close the program the normal way, at any
// point: open dialogs and message boxes are rejected (no new one opens), then the main window
// closes or, before it shows, start-up ends.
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
        FrameworkLog("stop signal: the program ends");
        RequestAppStop();
        if (fmMarrowby && fmMarrowby->isVisible())
            fmMarrowby->close();
        else
            QCoreApplication::quit();
    });
}

void startLinkedProgram(const QString& exec) {
    if (exec.isEmpty()) return;
    // Started as the file it names, without a shell; a program that cannot be started is said.
    if (!QProcess::startDetached(exec, {}, QFileInfo(exec).absolutePath())) {
        const QString text = QString::fromUtf8("关联的行情软件无法启动: ") + exec;
        FrameworkLog(text.toStdString());
        AppMessageBox(text, QString::fromUtf8("系统提示"), TMsgIcon::Warning);
    }
}

}  // namespace

int MarrowbyMain(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--user-id") == 0) {
            std::printf("%s\n", MacUserID().toUtf8().constData());
            return esOk;
        }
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

    std::unique_ptr<QLockFile> instance;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfmStateForm> state;
    std::unique_ptr<TfmMarrowby> main;
    std::unique_ptr<TfmKeyWizzard> keyWizzard;
    std::unique_ptr<TKeyWizzardHook> keyHook;
    TdmMainLoginDriver driver;

    TProgramServices s;
    s.AcquireInstance = [&] {
        const QString runtime = updateipc::RuntimeFolder();
        if (runtime.isEmpty()) return true;  // no private folder: nothing to hold
        instance = std::make_unique<QLockFile>(runtime + QStringLiteral("/JMW_2011.lock"));
        instance->setStaleLockTime(0);  // a lock left by a copy that died is taken over
        if (instance->tryLock(0)) {
            installStopSignals(&app);
            return true;
        }
        instance.reset();
        installStopSignals(&app);  // the box below ends on SIGTERM too
        AppMessageBox(QString::fromUtf8("不允许启动多个程序"), QString::fromUtf8("系统提示"),
                      TMsgIcon::Information);
        return false;
    };
    s.ReleaseInstance = [&] { instance.reset(); };
    s.InitGlobal = [] { InitGlobal(); };
    s.UninitGlobal = [] { UninitGlobal(); };
    s.CreateDataModule = [&] {
        // The wizard first: it makes the code list the data module fills.
        keyWizzard = std::make_unique<TfmKeyWizzard>();
        keyHook = std::make_unique<TKeyWizzardHook>();
        dm = std::make_unique<TdmMain>();
        if (!dm->InitSocketEnv()) return false;
        dm->LoadSkin();
        SetLoginDriver(&driver);
        return true;
    };
    s.FreeDataModule = [&] {
        SetLoginDriver(nullptr);
        if (dm) dm->UninitSocketEnv();
        dm.reset();
        keyHook.reset();
        keyWizzard.reset();
    };
    s.CreateStateForm = [&] {
        state = std::make_unique<TfmStateForm>();
        Global().StateFormIntf = state.get();
    };
    s.FreeStateForm = [&] {
        Global().StateFormIntf = nullptr;
        state.reset();
    };
    s.CreateMainWindow = [&] {
        main = std::make_unique<TfmMarrowby>();
        if (keyWizzard) keyWizzard->SetMainWindow(main.get());
        if (options.Unattended) {
            main->SetUpdateQuestion([](const QString&) { return false; });
            QObject::connect(main.get(), &TfmMarrowby::ReloginFinished, [](bool ok) {
                printEvent(ok ? QStringLiteral("relogin ok") : QStringLiteral("relogin failed"));
            });
        }
    };
    s.FreeMainWindow = [&] { main.reset(); };
    s.Login = [] { return ExecuteLogin(); };
    s.LoginFailedStatus = [] { return TfmLogin::LoginGivenUp ? int(esLoginFailed) : int(esOk); };
    s.InitEnvironment = [&] {
        main->InitEnvironment();
        if (keyWizzard) keyWizzard->InitData();
        state->Hide();
    };
    s.StartLinkedProgram = [] { startLinkedProgram(Global().G_MarrowbyExec); };
    s.RunLoop = [&] {
        // A stop that came between the login and here: no loop is left to quit.
        if (AppStopRequested()) return int(esOk);
        main->show();
        if (options.Unattended)
            QTimer::singleShot(0, main.get(),
                               [&] { printEvent(QStringLiteral("ready %1").arg(sinceStart.elapsed())); });
        if (!options.GrabFile.isEmpty())
            QTimer::singleShot(options.GrabDelayMs, main.get(), [&] {
                const bool saved = main->grab().save(options.GrabFile, "PNG");
                printEvent((saved ? QStringLiteral("grabbed ") : QStringLiteral("grab failed ")) +
                           options.GrabFile);
            });
        const int rc = app.exec();
        return TfmLogin::LoginGivenUp ? int(esLoginFailed) : rc;  // a re-login given up
    };
    s.StopTimerThread = [&] {
        if (main) main->StopTimerThread();
    };
    s.FreePlugins = [&] {
        if (main) main->FreeEnvironment();
    };
    s.RestartWanted = [&] { return main && main->bUpdated; };
    s.Restart = [] {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {},
                                QCoreApplication::applicationDirPath());
    };
    return RunProgram(s);
}
