/*
 * Starts real peer programs as child processes and runs small TCP servers inside the test program
 * itself. The servers act only on Qt signals, so a test has to keep the event loop turning,
 * through waitUntil() or spin(), for them to accept or answer. PeerProcess needs no event loop: it
 * blocks on the process and on a probe socket. Accepted sockets are children of their FServer,
 * which is how closeAll() finds them.
 */
#include "testPeers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testpeers {

QCoreApplication& app() {
    // QCoreApplication keeps references to argc and argv, so both must outlive this call. The
    // instance is never deleted, so no Qt teardown runs at exit.
    static int argc = 1;
    static char name[] = "test_netclient";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

namespace {
// The application object exists before any test builds a socket or a server.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app(); }
};
[[maybe_unused]] auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
}  // namespace

bool waitUntil(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        // One last look after the deadline, since cond may have come true during the final sleep.
        // With ms = 0 no events run and cond is just tested twice.
        if (t.elapsed() >= ms) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

quint16 freePort() {
    // Port 0 lets the system choose. The probe closes on return, which frees the number for the
    // peer to bind; 0 means failure.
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
    // Both streams go to a file, so no pipe needs draining and a failed start can quote the
    // output.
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
        // No event loop runs here, so waitForFinished(0) is what lets QProcess notice an exit and
        // update its state.
        if (FProcess->state() != QProcess::Running || FProcess->waitForFinished(0)) break;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        if (FProcess->waitForFinished(20)) break;  // it gave up: its output says why
    }
    // Reached on an early exit or after 10 s. A peer still running stays in FProcess until stop().
    QFile out(FDir.filePath("peer.out"));
    out.open(QIODevice::ReadOnly);
    FError = program + " " + args.join(' ') + " is not listening on port " + QString::number(port) + ": " +
             QString::fromLocal8Bit(out.readAll());
    return false;
}

void PeerProcess::stop() {
    if (!FProcess) return;
    // start() made the child leader of its own group, so the negative pid signals the whole group.
    // SIGTERM gets 3 s, then SIGKILL another 3 s, so this blocks for about 6 s at worst.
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

EchoServer::EchoServer(QByteArray greeting) : FGreeting(std::move(greeting)) {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
        while (QTcpSocket* s = FServer.nextPendingConnection()) {
            ++FConnections;
            s->setParent(&FServer);
            if (!FGreeting.isEmpty()) s->write(FGreeting);
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

void EchoServer::closeAll() {
    // disconnectFromHost() sends pending echo bytes before closing, unlike the abort() in
    // SilentServer.
    for (QTcpSocket* s : FServer.findChildren<QTcpSocket*>()) s->disconnectFromHost();
}

SilentServer::SilentServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
        while (QTcpSocket* s = FServer.nextPendingConnection()) {
            ++FConnections;
            s->setParent(&FServer);
            s->setReadBufferSize(1);  // take (almost) nothing: the kernel buffers fill up
        }
    });
}

void SilentServer::closeAll() {
    for (QTcpSocket* s : FServer.findChildren<QTcpSocket*>()) s->abort();
}

ScriptedProxy::ScriptedProxy(int expect, QList<QByteArray> reply, int pauseMs, bool closeAfter) {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [=, this] {
        QTcpSocket* s = FServer.nextPendingConnection();
        if (!s) return;
        s->setParent(&FServer);
        auto started = std::make_shared<bool>(false);
        QObject::connect(s, &QTcpSocket::readyRead, s, [=, this] {
            // Connections share FReceived, so expect counts their bytes together, and it keeps
            // growing after the script starts.
            FReceived += s->readAll();
            if (*started || FReceived.size() < expect) return;
            *started = true;
            // One piece now, the next ones on a timer, each flushed on its own.
            auto next = std::make_shared<int>(0);
            auto* timer = new QTimer(s);
            auto step = [=] {
                if (*next < reply.size()) {
                    s->write(reply[(*next)++]);
                    s->flush();
                }
                if (*next == reply.size()) {
                    timer->stop();
                    if (closeAfter) s->disconnectFromHost();
                }
            };
            QObject::connect(timer, &QTimer::timeout, s, step);
            timer->start(pauseMs);
            // Called after timer->start() because step() stops the timer once the reply is used
            // up, so a single piece never sees a timeout. Three pieces with pauseMs = 50 leave at
            // about 0, 50 and 100 ms.
            step();
        });
    });
}

}  // namespace testpeers
