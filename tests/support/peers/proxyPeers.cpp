/*
 * Turns a ProxyPeer value into a running proxy: startProxyPeer builds the command line and, where
 * the program needs one, a config file in the PeerProcess folder, then leaves launching and the
 * wait for the port to PeerProcess::start. Logins come from peerLogin, which answers the same for
 * the same kind throughout a process, so a test can ask it for the credentials the proxy was
 * started with. The kind that checks system accounts first creates one and queues its removal on
 * the same PeerProcess.
 */
#include "proxyPeers.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <unistd.h>

namespace testpeers {

namespace {

const char* const kUser = kProxyUser;
const char* const kPass = kProxyPass;
const char* const kPlainPass = kProxyPlainPass;

bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The temporary stream flushes into the file when it dies at the end of this statement, before
    // f closes.
    QTextStream(&f) << text;
    return true;
}

// One account per test process, so that parallel test processes never share one.
QString throwAwayAccount() {
    // Built from the pid alone, so repeated calls agree: pid 4321 gives vmtsocks4321.
    return QString("vmtsocks%1").arg(::getpid());
}

// Runs an account tool to its end; false with the reason in `why` when it fails.
bool runTool(const QString& name, const QStringList& args, const QByteArray& input, QString& why) {
    const QString program = findProgram(name);
    if (program.isEmpty()) {
        why = name + " is not installed";
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        why = name + " did not start";
        return false;
    }
    if (!input.isEmpty()) p.write(input);
    // Ends the tool's input: chpasswd reads lines until end of file and would otherwise wait until
    // the timeout below.
    p.closeWriteChannel();
    // useradd waits for the password-file lock that parallel test processes may hold.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = name + " " + args.join(' ') + " failed: " + QString::fromLocal8Bit(p.readAll());
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return true;
}

// A system account with no home and no shell, removed when `p` stops.
PeerStart makeAccount(PeerProcess& p, const ProxyLogin& login, QString& why) {
    if (::geteuid() != 0) {
        why = "Dante's username method checks system accounts; making a throw-away one needs root";
        return PeerStart::Unavailable;
    }
    QString ignored;
    // Usually there is no such account, so a failure here is expected and its reason dropped.
    runTool("userdel", {login.user}, {}, ignored);  // a leftover of a process with the same pid
    if (!runTool("useradd", {"-M", "-N", "-d", "/nonexistent", "-s", "/usr/sbin/nologin", login.user}, {},
                 why))
        return PeerStart::Failed;
    // Queued before the password is set, so an account whose chpasswd fails is removed as well.
    // The name is captured by value because `login` may be gone when `p` stops.
    p.atStop([user = login.user] {
        QString unused;
        runTool("userdel", {user}, {}, unused);
    });
    if (!runTool("chpasswd", {}, (login.user + ":" + login.pass + "\n").toUtf8(), why))
        return PeerStart::Failed;
    return PeerStart::Started;
}

}  // namespace

// With no default label, a compiler that warns about unhandled enumerators can point at a new kind
// without a name; "?" answers values outside the enum.
const char* peerName(ProxyPeer peer) {
    switch (peer) {
        case ProxyPeer::Microsocks:
            return "microsocks";
        case ProxyPeer::MicrosocksAuth:
            return "microsocks (user/password)";
        case ProxyPeer::Dante:
            return "dante";
        case ProxyPeer::DanteAuth:
            return "dante (user/password)";
        case ProxyPeer::NodeSocks4:
            return "npm socks4";
        case ProxyPeer::Tinyproxy:
            return "tinyproxy";
        case ProxyPeer::TinyproxyAuth:
            return "tinyproxy (Basic)";
        case ProxyPeer::Ncat:
            return "ncat";
        case ProxyPeer::NcatAuth:
            return "ncat (Basic)";
    }
    return "?";
}

ProxyLogin peerLogin(ProxyPeer peer) {
    switch (peer) {
        case ProxyPeer::MicrosocksAuth:
        case ProxyPeer::NcatAuth:
            return {kUser, kPass};
        case ProxyPeer::TinyproxyAuth:
            return {kUser, kPlainPass};
        case ProxyPeer::DanteAuth:
            return {throwAwayAccount(), kPlainPass};
        default:
            return {};
    }
}

PeerStart startProxyPeer(PeerProcess& p, ProxyPeer peer, quint16 port, QString& why) {
    // For a missing program this sets `why` and returns an empty path; the check after the switch
    // acts on it, except for Dante, which checks at once.
    auto need = [&why](const char* name) {
        const QString path = findProgram(name);
        if (path.isEmpty()) why = QString("proxy peer '%1' is not installed: run scripts/setup").arg(name);
        return path;
    };
    const ProxyLogin login = peerLogin(peer);
    QString program;
    QStringList args, env;
    const QString portText = QString::number(port);
    switch (peer) {
        case ProxyPeer::Microsocks:
        case ProxyPeer::MicrosocksAuth:
            program = need("microsocks");
            args = {"-i", "127.0.0.1", "-p", portText};
            if (peer == ProxyPeer::MicrosocksAuth) args += {"-u", login.user, "-P", login.pass};
            break;
        case ProxyPeer::Dante:
        case ProxyPeer::DanteAuth: {
            program = need("danted");
            // Checked early, so that no system account is created for a program that cannot run.
            if (program.isEmpty()) return PeerStart::Failed;
            if (peer == ProxyPeer::DanteAuth) {
                // Unavailable passes through unchanged, so a caller can skip the test rather than
                // fail it.
                if (PeerStart s = makeAccount(p, login, why); s != PeerStart::Started) return s;
            }
            QString conf = QString(
                               "logoutput: %1/sockd.log\n"
                               "internal: 127.0.0.1 port = %2\n"
                               "external: 127.0.0.1\n"
                               "clientmethod: none\n"
                               "socksmethod: %3\n")
                               .arg(p.dir(), portText, peer == ProxyPeer::DanteAuth ? "username" : "none");
            // Root reads the password database for the username method; the sessions run as nobody.
            if (::geteuid() == 0) conf += "user.privileged: root\nuser.unprivileged: nobody\n";
            conf +=
                "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
            if (!writeFile(p.dir() + "/sockd.conf", conf)) {
                why = "cannot write " + p.dir() + "/sockd.conf";
                return PeerStart::Failed;
            }
            // There is no -D: danted must stay in the foreground, as start() treats the exit of
            // the process it launched as a failure.
            args = {"-f", p.dir() + "/sockd.conf", "-N", "1", "-p", p.dir() + "/sockd.pid"};
            break;
        }
        case ProxyPeer::NodeSocks4: {
            program = need("node");
            const QString peers = qEnvironmentVariable("VELMORA_PEERS_DIR", "/opt/velmora-peers");
            // Checked here so that the reason names the package; otherwise node would start and
            // then fail inside require. When node is missing too, this reason replaces the one
            // from need().
            if (!QFile::exists(peers + "/node_modules/socks4/package.json")) {
                why = "npm package socks4 is not installed under " + peers + ": run scripts/setup";
                return PeerStart::Failed;
            }
            args = {"--no-deprecation", "-e",
                    QString("require('socks4').createServer().listen(%1, '127.0.0.1')").arg(port)};
            // The script runs in the temporary folder, so require finds the package through
            // NODE_PATH.
            env = {"NODE_PATH=" + peers + "/node_modules"};
            break;
        }
        case ProxyPeer::Tinyproxy:
        case ProxyPeer::TinyproxyAuth: {
            program = need("tinyproxy");
            // No ConnectPort line: CONNECT goes to any port.
            QString conf = QString(
                               "Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n"
                               "PidFile \"%2/tp.pid\"\nLogFile \"%2/tp.log\"\n")
                               .arg(portText, p.dir());
            if (peer == ProxyPeer::TinyproxyAuth)
                conf += QString("BasicAuth %1 %2\n").arg(login.user, login.pass);
            if (!writeFile(p.dir() + "/tp.conf", conf)) {
                why = "cannot write " + p.dir() + "/tp.conf";
                return PeerStart::Failed;
            }
            // -d keeps tinyproxy in the foreground, for the same reason as with danted.
            args = {"-d", "-c", p.dir() + "/tp.conf"};
            break;
        }
        case ProxyPeer::Ncat:
        case ProxyPeer::NcatAuth:
            program = need("ncat");
            // -k keeps ncat listening after the first connection, which is start()'s own probe.
            args = {"-l", "127.0.0.1", portText, "--proxy-type", "http", "-k"};
            if (peer == ProxyPeer::NcatAuth) args += {"--proxy-auth", login.user + ":" + login.pass};
            break;
    }
    if (program.isEmpty()) return PeerStart::Failed;
    // No port file is passed, so `port` must be a real number, not 0. After a failure, an account
    // made above stays until `p` is stopped or destroyed.
    if (!p.start(program, args, port, env)) {
        why = p.error();
        return PeerStart::Failed;
    }
    return PeerStart::Started;
}

}  // namespace testpeers
