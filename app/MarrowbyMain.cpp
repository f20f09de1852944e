#include "MarrowbyMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AdapterAddress.h"
#include "AppHost.h"
#include "CommandLine.h"
#include "ConfigPaths.h"
#include "DataBindingVersion.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "LocalMessage.h"
#include "LoginDriver.h"
#include "ProgramRun.h"
#include "StartPhases.h"
#include "StateForm.h"
#include "WebWindows.h"
#include "cxGridExt.h"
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

// The lock file that holds the one running copy of this user.
QString instanceLockPath() {
    const QString runtime = updateipc::RuntimeFolder();
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/JMW_2011.lock");
}

// Whether a live Marrowby holds the lock, without taking it (taking it, even for a moment, could
// refuse a copy that starts meanwhile).
bool otherCopyRuns() {
    const QString path = instanceLockPath();
    if (path.isEmpty()) return false;
    QLockFile lock(path);
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0 || pid == ::getpid()) return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM) return false;
    // A process of that number that is no Marrowby holds nothing (the number was used again).
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Marrowby";
}

const char* const kAlreadyRunning = "不允许启动多个程序";

// The options that answer and end, without a display or a window. -1: none of them was given.
int answerAndEnd(const TCommandLine& c) {
    if (!c.Error.empty()) {
        std::fprintf(stderr, "Marrowby: %s\n\n%s", c.Error.c_str(), UsageText().c_str());
        return esBadUsage;
    }
    if (c.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return esOk;
    }
    if (c.Version) {
        try {
            std::printf("Marrowby %s\n",
                        databinding::LoadLastversion(configpaths::VersionFile())->version().c_str());
            return esOk;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Marrowby: the version file cannot be read: %s\n", e.what());
            return esStartFailed;
        }
    }
    if (c.UserId) {
        std::printf("%s\n", MacUserID().toUtf8().constData());
        return esOk;
    }
    if (c.InstanceCheck) {
        if (!otherCopyRuns()) return esOk;
        std::fprintf(stderr, "%s\n", kAlreadyRunning);
        return esAlreadyRunning;
    }
    return -1;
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
    const TCommandLine options = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (const int status = answerAndEnd(options); status >= 0) return status;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    MarkStartPhase("application");
    app.setQuitOnLastWindowClosed(false);  // the login dialog closing must not end the loop
    if (options.Unattended) {
        TfmLogin::AutoLogin = true;
        SetMessageBoxProc([](const QString& text, const QString& caption, TMsgIcon) {
            FrameworkLog((caption + QStringLiteral(": ") + text).toStdString());
            std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        });
    }

    // A start that ends before the layout still waits for the web library's load.
    struct TWebLoadWait {
        ~TWebLoadWait() { WaitWebWindowLibraryLoad(); }
    } webLoadWait;
    std::unique_ptr<QLockFile> instance;
    std::unique_ptr<TStockCodeList> codeList;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfmStateForm> state;
    std::unique_ptr<TfmMarrowby> main;
    std::unique_ptr<TfmKeyWizzard> keyWizzard;
    std::unique_ptr<TKeyWizzardHook> keyHook;
    TdmMainLoginDriver driver;

    TProgramServices s;
    s.AcquireInstance = [&] {
        const QString lockPath = instanceLockPath();
        if (lockPath.isEmpty()) return true;  // no private folder: nothing to hold
        instance = std::make_unique<QLockFile>(lockPath);
        instance->setStaleLockTime(0);  // a lock left by a copy that died is taken over
        if (instance->tryLock(0)) {
            installStopSignals(&app);
            return true;
        }
        instance.reset();
        installStopSignals(&app);  // the box below ends on SIGTERM too
        AppMessageBox(QString::fromUtf8(kAlreadyRunning), QString::fromUtf8("系统提示"),
                      TMsgIcon::Information);
        return false;
    };
    s.ReleaseInstance = [&] { instance.reset(); };
    s.InitGlobal = [] { InitGlobal(); };
    s.UninitGlobal = [] { UninitGlobal(); };
    s.CreateDataModule = [&] {
        // The code list first: the data module fills it, the key wizard shows it.
        codeList = std::make_unique<TStockCodeList>();
        Global().G_StockCodeList = codeList.get();
        dm = std::make_unique<TdmMain>();
        if (!dm->InitSocketEnv()) return false;
        // Nothing after this loads a library on this thread before the layout: the web library's
        // load runs beside the windows' construction and the login.
        StartWebWindowLibraryLoad();
        dm->LoadSkin();
        SetLoginDriver(&driver);
        keyWizzard = std::make_unique<TfmKeyWizzard>();
        keyHook = std::make_unique<TKeyWizzardHook>();
        return true;
    };
    s.FreeDataModule = [&] {
        SetLoginDriver(nullptr);
        if (dm) dm->UninitSocketEnv();
        dm.reset();
        keyHook.reset();
        keyWizzard.reset();
        if (Global().G_StockCodeList == codeList.get()) Global().G_StockCodeList = nullptr;
        codeList.reset();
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
            main->SetShowUnwritable(false);  // said on standard error already
            main->SetUpdateQuestion([](const QString&) { return false; });
            QObject::connect(main.get(), &TfmMarrowby::ReloginFinished, [](bool ok) {
                printEvent(ok ? QStringLiteral("relogin ok") : QStringLiteral("relogin failed"));
            });
        }
    };
    s.FreeMainWindow = [&] { main.reset(); };
    s.Login = [] {
        MarkStartPhase("window");
        const bool ok = ExecuteLogin();
        MarkStartPhase("login");
        return ok;
    };
    s.LoginFailedStatus = [] { return TfmLogin::LoginGivenUp ? int(esLoginFailed) : int(esOk); };
    s.InitEnvironment = [&] {
        main->InitEnvironment();
        if (keyWizzard) keyWizzard->InitData();
        state->Hide();
        MarkStartPhase("layout");
    };
    s.StartLinkedProgram = [] { startLinkedProgram(Global().G_MarrowbyExec); };
    s.RunLoop = [&] {
        // A stop that came between the login and here: no loop is left to quit.
        if (AppStopRequested()) return int(esOk);
        // Ready: the logged-in main window has painted its first picture.
        if (options.Unattended)
            QObject::connect(main.get(), &TfmMarrowby::FirstPainted, main.get(),
                             [&] { printEvent(QStringLiteral("ready %1").arg(sinceStart.elapsed())); });
        main->show();
        if (!options.GrabFile.empty())
            QTimer::singleShot(options.GrabDelayMs, main.get(), [&] {
                const QString file = QString::fromLocal8Bit(options.GrabFile.c_str());
                const bool saved = main->grab().save(file, "PNG");
                printEvent((saved ? QStringLiteral("grabbed ") : QStringLiteral("grab failed ")) + file);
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
