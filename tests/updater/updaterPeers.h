#pragma once
// Real peers of the update program's tests, all on 127.0.0.1 and stopped by the test: nginx over
// a fixture folder, the fault server script, HTTP and SOCKS proxies. Every wait is bounded.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace updpeers {

// Points the user's configuration and runtime folders (password key, local sockets, the
// single-instance lock) at a private temporary folder for the whole test program.
void isolateUserFolders();

// Runs the event loop until cond() holds or ms pass.
bool waitFor(const std::function<bool()>& cond, int ms);
quint16 freePort();
// A program on PATH or in the sbin folders; empty when missing.
QString program(const QString& name);
QString readText(const QString& path);
bool writeText(const QString& path, const QByteArray& text);

// A peer in its own process group, stopped (group and all) when destroyed.
class Peer {
public:
    Peer() = default;
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    // Starts and waits until 127.0.0.1:port accepts (port 0: until `portFile` names the port).
    bool start(const QString& exe, const QStringList& args, quint16 port, const QString& portFile = {});
    void stop();
    quint16 port() const { return FPort; }
    QString error() const { return FError; }
    QString dir() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProc;
    quint16 FPort = 0;
    QString FError;
};

// nginx serving `root`, keep-alive, sendfile.
bool startNginx(Peer& p, const QString& root);
// faultServer.py serving `root`.
bool startFaultServer(Peer& p, const QString& root);
enum class ProxyKind { Tinyproxy, Microsocks, MicrosocksAuth, DanteSocks4 };
bool startProxy(Peer& p, ProxyKind kind);
extern const char* kProxyUser;
extern const char* kProxyPass;

// Payload files made by makeFixture.py (run once per test program), by name.
struct Payload {
    QString name;       // installed path
    QString md5;        // of the installed file
    QString served;     // path below files/
    QString servedMd5;  // of the served bytes
    bool compressed = false;
};
// The fixture folder (files/ below it) and its manifest, made once per test program.
QString fixtureDir();
// Runs makeFixture.py into `dir`, with a big file of `bigMb` MiB when not 0.
bool makeFixture(const QString& dir, int bigMb);
const std::map<QString, Payload>& payloads();

}  // namespace updpeers
