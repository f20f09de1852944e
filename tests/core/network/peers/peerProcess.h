#pragma once
// Peer programs for the network tests and benchmarks, all on 127.0.0.1: each started from a
// config written into a temporary folder and stopped by the pid it was started with. Every wait
// is bounded.
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace testpeers {

// The one application object of the program (created on first use).
QCoreApplication& app();

// Runs the event loop until cond() holds or ms pass; true when it holds. It wakes as soon as an
// event arrives, so it adds no sleep to what it waits for.
bool waitUntil(const std::function<bool()>& cond, int ms = 20000);  // generous: CI runs many peers at once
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
    // Stops the program, then runs the clean-ups registered with atStop, last first.
    void stop();
    // Work undone once the program is gone (e.g. a throw-away account it checked logins against).
    void atStop(std::function<void()> cleanup) { FCleanups.push_back(std::move(cleanup)); }
    QString error() const { return FError; }
    // A folder for the peer's config, log and pid files.
    QString dir() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    std::vector<std::function<void()>> FCleanups;
    QString FError;
};

}  // namespace testpeers
