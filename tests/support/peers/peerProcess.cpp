/*
 * Launches peer programs as child processes and reports one ready only after a real TCP connection
 * to it succeeds. PeerProcess::start spawns the program in the temporary folder and polls; stop
 * signals the process group and then runs the queued clean-ups, and the destructor calls it too.
 * startNginx builds on this: it picks a port, writes a config and hands both to start. The socket
 * and file helpers report failure as 0, false or an empty string.
 */
#include "peerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testpeers {

quint16 freePort() {
    QTcpServer probe;
    // Port 0 lets the kernel choose. The probe closes on return, so the number is not reserved for
    // the caller; 0 means no port was found.
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

ClosedPort::ClosedPort() {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FFd < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed address asks for port 0, so the kernel picks one and getsockname reads it back.
    // If either call fails, port() stays 0.
    if (::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        FPort = ntohs(a.sin_port);
}

ClosedPort::~ClosedPort() {
    if (FFd >= 0) ::close(FFd);
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

bool writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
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
                        const QStringList& extraEnv, const QString& portFile) {
    if (program.isEmpty()) {
        FError = "peer program not installed: run scripts/setup";
        return false;
    }
    if (!FDir.isValid()) {
        FError = "no temporary folder";
        return false;
    }
    FProcess = std::make_unique<QProcess>();
    FProcess->setWorkingDirectory(FDir.path());
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    // Output goes to a file, not a pipe, so a talkative peer cannot block on a full pipe while
    // nobody reads; the failure message below quotes it.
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
    while (t.elapsed() < 30000) {  // generous: a loaded machine starts programs slowly
        if (FProcess->state() != QProcess::Running || FProcess->waitForFinished(0)) break;
        // With port 0 the file is read anew each round. While it is missing or empty the text
        // converts to 0 and the round only waits; "41233\n" gives 41233.
        const quint16 p = port ? port : quint16(readText(portFile).trimmed().toUInt());
        if (p) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, p);
            if (probe.waitForConnected(200)) {
                probe.abort();
                FPort = p;
                return true;
            }
        }
        if (FProcess->waitForFinished(20)) break;  // it gave up: its output says why
    }
    // Reached after an early exit or after 30 s. In the second case the program still runs until
    // stop() or the destructor ends it.
    QFile out(FDir.filePath("peer.out"));
    out.open(QIODevice::ReadOnly);
    FError = program + " " + args.join(' ') + " is not listening on port " + QString::number(port) + ": " +
             QString::fromLocal8Bit(out.readAll());
    return false;
}

void PeerProcess::stop() {
    if (FProcess) {
        const qint64 pid = FProcess->processId();
        // The negative pid addresses the group made by setpgid in start(). A pid of 0 must not get
        // through, since kill would then signal the test's own group.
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
        auto cleanup = std::move(FCleanups.back());
        // Taken off the list before it runs, so no clean-up runs twice. The loop also runs when no
        // program was ever started.
        FCleanups.pop_back();
        cleanup();
    }
}

bool startNginx(PeerProcess& p, const QString& root) {
    const quint16 port = freePort();
    const QString d = p.dir();
    QDir().mkpath(d + "/tmp");
    // For root, %1 becomes a user line, as nginx would otherwise switch its workers to an
    // unprivileged account that may not reach the folders.
    const QByteArray conf = QString(
                                "%1"
                                "worker_processes 1;\n"
                                "pid %2/nginx.pid;\n"
                                "error_log %2/error.log;\n"
                                "events { worker_connections 64; }\n"
                                "http {\n"
                                "  access_log %2/access.log;\n"
                                "  client_body_temp_path %2/tmp/body;\n"
                                "  proxy_temp_path %2/tmp/proxy;\n"
                                "  fastcgi_temp_path %2/tmp/fastcgi;\n"
                                "  uwsgi_temp_path %2/tmp/uwsgi;\n"
                                "  scgi_temp_path %2/tmp/scgi;\n"
                                "  default_type application/octet-stream;\n"
                                "  types { text/html html; }\n"
                                "  sendfile on;\n"
                                "  keepalive_timeout 65;\n"
                                "  keepalive_requests 10000;\n"
                                "  server { listen 127.0.0.1:%3; root %4; }\n"
                                "}\n")
                                .arg(::geteuid() == 0 ? "user root;\n" : "", d, QString::number(port), root)
                                .toUtf8();
    if (!writeText(d + "/nginx.conf", conf)) return false;
    // With daemon off, nginx stays the process that start() launched; a daemon's parent exits at
    // once, which start() takes for failure.
    return p.start(findProgram("nginx"), {"-p", d, "-c", d + "/nginx.conf", "-g", "daemon off;"}, port);
}

}  // namespace testpeers
