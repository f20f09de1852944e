#pragma once
// Peer programs for the network tests and benchmarks, all on 127.0.0.1: each started from a
// config written into a temporary folder and stopped by the pid it was started with. Every wait
// is bounded.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "qtTestApp.h"

namespace testpeers {

using testsupport::app;
using testsupport::spin;
using testsupport::waitUntil;

// A port on 127.0.0.1 that nothing listens on right now.
quint16 freePort();

// A port on 127.0.0.1 that refuses connections for as long as this lives. It stays bound without
// listening, so no test running beside it can take it, and no outgoing connection is given it as
// its own port (a connect from port P to P on loopback would "succeed" to itself).
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    quint16 port() const { return FPort; }

private:
    int FFd = -1;
    quint16 FPort = 0;
};

// Reads or writes a whole small file (configs, logs); empty / false when that fails.
QString readText(const QString& path);
bool writeText(const QString& path, const QByteArray& text);

// Full path of a peer program, searched on PATH and in the sbin folders; empty when missing.
QString findProgram(const QString& name);

// A peer program in its own process group (its children go with it), stopped when destroyed.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts `program` and waits until it accepts connections on 127.0.0.1:port (port 0: on the
    // port the program writes into `portFile`). On failure returns false and leaves the reason
    // in error().
    bool start(const QString& program, const QStringList& args, quint16 port,
               const QStringList& extraEnv = {}, const QString& portFile = {});
    // Stops the program, then runs the clean-ups registered with atStop, last first.
    void stop();
    // Work undone once the program is gone (e.g. a throw-away account it checked logins against).
    void atStop(std::function<void()> cleanup) { FCleanups.push_back(std::move(cleanup)); }
    QString error() const { return FError; }
    // The port it accepts connections on, once started.
    quint16 port() const { return FPort; }
    // A folder for the peer's config, log and pid files.
    QString dir() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    std::vector<std::function<void()>> FCleanups;
    QString FError;
    quint16 FPort = 0;
};

// nginx serving the folder `root` (keep-alive, sendfile) on a free port; the requests it served
// are logged in dir()/access.log.
bool startNginx(PeerProcess& p, const QString& root);

}  // namespace testpeers
