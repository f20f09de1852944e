/*
 * Starts a peer program for a test, waits until its port answers and stops it with its whole
 * process group. The waiting helpers keep the Qt event loop turning, so sockets and timers of the
 * calling thread go on working while a test waits. PeerProcess::start decides readiness by
 * connecting to the port, and stop ends the program before it runs the clean-ups.
 */
#include "peerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testpeers {

// Qt keeps references to argc and argv for the life of the application object, so both are static.
// The object itself is not deleted.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "velmora_peers";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

namespace {

// Runs the event loop until stop() holds or ms pass. Each round sleeps until an event comes; a
// short wake-up timer bounds the sleep, for a condition another thread changes and for the end.
bool runLoop(const std::function<bool()>& stop, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(2);
    while (!stop()) {
        // The condition gets one last look, as it may have come true since the loop tested it.
        if (t.elapsed() >= ms) return stop();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace

bool waitUntil(const std::function<bool()>& cond, int ms) {
    return cond() || runLoop(cond, ms);
}

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    runLoop([&] { return t.elapsed() >= ms; }, ms + 1000);
}

quint16 freePort() {
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // peer.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

QString findProgram(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name,
                                               {"/usr/sbin", "/usr/local/sbin", "/sbin", "/usr/bin", "/bin"});
    return found;
}

PeerProcess::~PeerProcess() {
    stop();
}

bool PeerProcess::start(const QString& program, const QStringList& args, quint16 port,
                        const QStringList& extraEnv) {
    if (!FDir.isValid()) {
        FError = "no temporary folder";
        return false;
    }
    FProcess = std::make_unique<QProcess>();
    FProcess->setWorkingDirectory(FDir.path());
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    // Output goes to a file instead of a pipe: nobody has to drain it while the peer runs, and it
    // can be quoted when the start fails.
    FProcess->setStandardOutputFile(FDir.filePath("peer.out"));
    QStringList env = QProcess::systemEnvironment();
    env += extraEnv;
    FProcess->setEnvironment(env);
    // Its own process group, so that a forking peer (Dante) is stopped with all its children.
    FProcess->setChildProcessModifier([] { setpgid(0, 0); });
    FProcess->start(program, args);
    if (!FProcess->waitForStarted(5000)) {
        FError = program + " did not start: " + FProcess->errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        // waitForFinished(0) makes QProcess notice an exit at once; state() alone would lag
        // without a running event loop.
        if (FProcess->state() != QProcess::Running || FProcess->waitForFinished(0)) break;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        if (FProcess->waitForFinished(20)) break;  // it gave up: its output says why
    }
    QFile out(FDir.filePath("peer.out"));
    out.open(QIODevice::ReadOnly);
    FError = program + " " + args.join(' ') + " is not listening on port " + QString::number(port) + ": " +
             QString::fromLocal8Bit(out.readAll());
    return false;
}

void PeerProcess::stop() {
    if (FProcess) {
        // The child made itself a group leader, so its pid is also the group id and the negative
        // value signals the whole group. SIGTERM gets three seconds before SIGKILL follows.
        const qint64 pid = FProcess->processId();
        if (pid > 0 && FProcess->state() != QProcess::NotRunning) {
            ::kill(-pid_t(pid), SIGTERM);
            if (!FProcess->waitForFinished(3000)) {
                ::kill(-pid_t(pid), SIGKILL);
                FProcess->waitForFinished(3000);
            }
        }
        FProcess.reset();
    }
    while (!FCleanups.empty()) {
        // Taken off the list before it runs, so a later stop(), such as the destructor's, does not
        // repeat it.
        auto cleanup = std::move(FCleanups.back());
        FCleanups.pop_back();
        cleanup();
    }
}

}  // namespace testpeers
