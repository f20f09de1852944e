#pragma once
// Real peers for the socket client's tests, all on 127.0.0.1: proxy programs started from a
// config written into a temporary folder, and an echo server of the test's own. Every wait is
// bounded.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testpeers {

// The one application object of the test program (created on first use).
QCoreApplication& app();

// Runs the event loop until cond() holds or ms pass; true when it holds.
bool waitUntil(const std::function<bool()>& cond, int ms = 5000);
// Runs the event loop for ms.
void spin(int ms);

// A port on 127.0.0.1 that nothing listens on right now.
quint16 freePort();

// Full path of a peer program, searched on PATH and in the sbin folders; empty when missing.
QString findProgram(const QString& name);

// A peer program in its own process group (its children go with it), stopped when destroyed.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts `program` and waits until it accepts connections on 127.0.0.1:port. On failure
    // returns false and leaves the reason in error().
    bool start(const QString& program, const QStringList& args, quint16 port,
               const QStringList& extraEnv = {});
    void stop();
    QString error() const { return FError; }
    // A folder for the peer's config, log and pid files.
    QString dir() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    QString FError;
};

// Echoes every byte back on each connection; says `greeting` first when it is set.
class EchoServer {
public:
    explicit EchoServer(QByteArray greeting = {});
    quint16 port() const { return FServer.serverPort(); }
    int connections() const { return FConnections; }
    // Closes every accepted connection from the server side.
    void closeAll();

private:
    QTcpServer FServer;
    QByteArray FGreeting;
    int FConnections = 0;
};

// A listener that accepts and never reads: the client's sends pile up.
class SilentServer {
public:
    SilentServer();
    quint16 port() const { return FServer.serverPort(); }
    int connections() const { return FConnections; }
    void closeAll();

private:
    QTcpServer FServer;
    int FConnections = 0;
};

// A scripted stand-in for a proxy, for the faults no real proxy produces: once `expect` bytes
// arrived it answers with each piece of `reply` in turn, `pauseMs` apart, and then closes the
// connection when `closeAfter` is set.
class ScriptedProxy {
public:
    ScriptedProxy(int expect, QList<QByteArray> reply, int pauseMs, bool closeAfter);
    quint16 port() const { return FServer.serverPort(); }
    QByteArray received() const { return FReceived; }

private:
    QTcpServer FServer;
    QByteArray FReceived;
};

}  // namespace testpeers
