#include "updaterPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>
#include <unistd.h>

namespace updpeers {

const char* kProxyUser = "updater";
const char* kProxyPass = "s3cretPW";

void isolateUserFolders() {
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/cfg").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool waitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

quint16 freePort() {
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

QString program(const QString& name) {
    QString p = QStandardPaths::findExecutable(name);
    return p.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/local/sbin"}) : p;
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

Peer::~Peer() {
    stop();
}

bool Peer::start(const QString& exe, const QStringList& args, quint16 port, const QString& portFile) {
    if (exe.isEmpty()) {
        FError = "program not installed: run scripts/setup";
        return false;
    }
    FProc = std::make_unique<QProcess>();
    FProc->setWorkingDirectory(FDir.path());
    FProc->setProcessChannelMode(QProcess::MergedChannels);
    FProc->setStandardOutputFile(FDir.filePath("peer.out"));
    FProc->setChildProcessModifier([] { ::setpgid(0, 0); });
    FProc->start(exe, args);
    if (!FProc->waitForStarted(5000)) {
        FError = exe + " did not start";
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (FProc->state() != QProcess::Running) break;
        quint16 p = port;
        if (!p && !portFile.isEmpty()) p = quint16(readText(portFile).trimmed().toUInt());
        if (p) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, p);
            if (probe.waitForConnected(200)) {
                probe.abort();
                FPort = p;
                return true;
            }
        }
        QThread::msleep(20);
    }
    FError = exe + " " + args.join(' ') + " is not listening: " + readText(FDir.filePath("peer.out"));
    return false;
}

void Peer::stop() {
    if (!FProc) return;
    const qint64 pid = FProc->processId();
    if (pid > 0 && FProc->state() != QProcess::NotRunning) {
        ::kill(-pid_t(pid), SIGTERM);
        if (!FProc->waitForFinished(3000)) {
            ::kill(-pid_t(pid), SIGKILL);
            FProc->waitForFinished(3000);
        }
    }
    FProc.reset();
}

bool startNginx(Peer& p, const QString& root) {
    const quint16 port = freePort();
    const QString d = p.dir();
    QDir().mkpath(d + "/tmp");
    QByteArray conf = QString(
                          "%1"
                          "worker_processes 1;\n"
                          "pid %2/nginx.pid;\n"
                          "error_log %2/error.log;\n"
                          "events { worker_connections 64; }\n"
                          "http {\n"
                          "  access_log off;\n"
                          "  client_body_temp_path %2/tmp/body;\n"
                          "  proxy_temp_path %2/tmp/proxy;\n"
                          "  fastcgi_temp_path %2/tmp/fastcgi;\n"
                          "  uwsgi_temp_path %2/tmp/uwsgi;\n"
                          "  scgi_temp_path %2/tmp/scgi;\n"
                          "  default_type application/octet-stream;\n"
                          "  sendfile on;\n"
                          "  keepalive_timeout 65;\n"
                          "  keepalive_requests 10000;\n"
                          "  server { listen 127.0.0.1:%3; root %4; }\n"
                          "}\n")
                          .arg(::geteuid() == 0 ? "user root;\n" : "", d, QString::number(port), root)
                          .toUtf8();
    writeText(d + "/nginx.conf", conf);
    return p.start(program("nginx"), {"-p", d, "-c", d + "/nginx.conf", "-g", "daemon off;"}, port);
}

bool startFaultServer(Peer& p, const QString& root) {
    return p.start(program("python3"),
                   {QString(UPDATER_TEST_SOURCE) + "/faultServer.py", root, p.dir() + "/port.txt"}, 0,
                   p.dir() + "/port.txt");
}

bool startProxy(Peer& p, ProxyKind kind) {
    const quint16 port = freePort();
    const QString portText = QString::number(port);
    const QString d = p.dir();
    switch (kind) {
        case ProxyKind::Microsocks:
            return p.start(program("microsocks"), {"-i", "127.0.0.1", "-p", portText}, port);
        case ProxyKind::MicrosocksAuth:
            return p.start(program("microsocks"),
                           {"-i", "127.0.0.1", "-p", portText, "-u", kProxyUser, "-P", kProxyPass}, port);
        case ProxyKind::Tinyproxy:
            writeText(d + "/tp.conf",
                      QString("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nPidFile \"%2/tp.pid\"\n"
                              "LogFile \"%2/tp.log\"\nMaxClients 20\n%3")
                          .arg(portText, d, ::geteuid() == 0 ? "User root\nGroup root\n" : "")
                          .toUtf8());
            return p.start(program("tinyproxy"), {"-d", "-c", d + "/tp.conf"}, port);
        case ProxyKind::DanteSocks4: {
            QString conf = QString(
                               "logoutput: %1/sockd.log\ninternal: 127.0.0.1 port = %2\nexternal: 127.0.0.1\n"
                               "clientmethod: none\nsocksmethod: none\n")
                               .arg(d, portText);
            if (::geteuid() == 0) conf += "user.privileged: root\nuser.unprivileged: nobody\n";
            conf +=
                "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\nsocks pass { from: 127.0.0.0/8 to: "
                "0.0.0.0/0 }\n";
            writeText(d + "/sockd.conf", conf.toUtf8());
            return p.start(program("danted"), {"-f", d + "/sockd.conf", "-N", "1", "-p", d + "/sockd.pid"},
                           port);
        }
    }
    return false;
}

bool makeFixture(const QString& dir, int bigMb) {
    QProcess py;
    py.start(program("python3"),
             {QString(UPDATER_TEST_SOURCE) + "/makeFixture.py", dir, QString::number(bigMb)});
    return py.waitForFinished(300000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
}

QString fixtureDir() {
    static QTemporaryDir dir;
    static bool made = makeFixture(dir.path(), 0);
    return made ? dir.path() : QString();
}

const std::map<QString, Payload>& payloads() {
    static const std::map<QString, Payload> m = [] {
        std::map<QString, Payload> out;
        const QString d = fixtureDir();
        for (const QString& line : readText(d + "/manifest.txt").split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ');
            if (f.size() != 5) continue;
            out[f[0]] = Payload{f[0], f[1], f[2], f[3], f[4] == "1"};
        }
        return out;
    }();
    return m;
}

}  // namespace updpeers
