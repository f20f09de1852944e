// The socket client through real proxies started on 127.0.0.1, each tunnelling to the test's
// echo server: microsocks (SOCKS5, with and without user/password), Dante (SOCKS4, SOCKS5), the
// npm socks4 server (SOCKS4, SOCKS4A), tinyproxy and ncat (HTTP CONNECT, with Basic credentials).
// A missing peer program fails the test: scripts/setup installs them all.
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "clientRecorder.h"
#include "testPeers.h"

using namespace testpeers;

namespace {

enum class Peer { Microsocks, MicrosocksAuth, Dante, NodeSocks4, Tinyproxy, TinyproxyAuth, Ncat, NcatAuth };

const char* kUser = "trader";
const char* kPass = "s3cret:pw";     // a colon in the password goes through Basic unharmed
const char* kTinyPass = "s3cretPW";  // tinyproxy's config takes no colon

bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream(&f) << text;
    return true;
}

// Starts the peer on `port`; a missing program or a failed start is a test failure.
bool startPeer(PeerProcess& p, Peer peer, quint16 port) {
    auto need = [](const char* name) {
        const QString path = findProgram(name);
        if (path.isEmpty())
            ADD_FAILURE() << "proxy peer '" << name << "' is not installed: run scripts/setup";
        return path;
    };
    QString program;
    QStringList args, env;
    const QString portText = QString::number(port);
    switch (peer) {
        case Peer::Microsocks:
        case Peer::MicrosocksAuth:
            program = need("microsocks");
            args = {"-i", "127.0.0.1", "-p", portText};
            if (peer == Peer::MicrosocksAuth) args += {"-u", kUser, "-P", kPass};
            break;
        case Peer::Dante: {
            program = need("danted");
            QString conf = QString(
                               "logoutput: %1/sockd.log\n"
                               "internal: 127.0.0.1 port = %2\n"
                               "external: 127.0.0.1\n"
                               "clientmethod: none\n"
                               "socksmethod: none\n")
                               .arg(p.dir(), portText);
            if (geteuid() == 0) conf += "user.privileged: root\nuser.unprivileged: nobody\n";
            conf +=
                "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
            if (!writeFile(p.dir() + "/sockd.conf", conf)) return false;
            args = {"-f", p.dir() + "/sockd.conf", "-N", "1", "-p", p.dir() + "/sockd.pid"};
            break;
        }
        case Peer::NodeSocks4: {
            program = need("node");
            QString peers = qEnvironmentVariable("VELMORA_PEERS_DIR", "/opt/velmora-peers");
            if (!QFile::exists(peers + "/node_modules/socks4/package.json")) {
                ADD_FAILURE() << "npm package socks4 is not installed under " << peers.toStdString()
                              << ": run scripts/setup";
                return false;
            }
            args = {"--no-deprecation", "-e",
                    QString("require('socks4').createServer().listen(%1, '127.0.0.1')").arg(port)};
            env = {"NODE_PATH=" + peers + "/node_modules"};
            break;
        }
        case Peer::Tinyproxy:
        case Peer::TinyproxyAuth: {
            program = need("tinyproxy");
            QString conf = QString(
                               "Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n"
                               "PidFile \"%2/tp.pid\"\nLogFile \"%2/tp.log\"\n")
                               .arg(portText, p.dir());
            if (peer == Peer::TinyproxyAuth) conf += QString("BasicAuth %1 %2\n").arg(kUser, kTinyPass);
            if (!writeFile(p.dir() + "/tp.conf", conf)) return false;
            args = {"-d", "-c", p.dir() + "/tp.conf"};
            break;
        }
        case Peer::Ncat:
        case Peer::NcatAuth:
            program = need("ncat");
            args = {"-l", "127.0.0.1", portText, "--proxy-type", "http", "-k"};
            if (peer == Peer::NcatAuth) args += {"--proxy-auth", QString(kUser) + ":" + kPass};
            break;
    }
    if (program.isEmpty()) return false;
    if (!p.start(program, args, port, env)) {
        ADD_FAILURE() << p.error().toStdString();
        return false;
    }
    return true;
}

enum class Target { Echo, ClosedPort };

struct Case {
    const char* name;
    Peer peer;
    TProxy::TProxyType type;
    bool auth;
    const char* user;
    const char* pass;
    const char* host;     // the server's host as the client is given it
    bool resolveLocally;  // false: the proxy resolves the name
    Target target;
    std::vector<std::string> progress;  // proxy events up to the tunnel (or the failure)
    const char* error;                  // nullptr: the tunnel stands; else the failure text or its start
};

const std::string kUp = "代理服务器连接成功!";
const std::string kMethods = "获取 Socks5 支持的认证方式!";
const std::string kS5Ok = "Socks5 连接远程主机成功!";
const std::string kS4Ok = "Socks4 连接成功";

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

class RealProxy : public ::testing::TestWithParam<Case> {};

TEST_P(RealProxy, TunnelsToTheEchoServerOrFailsWithTheProxysText) {
    const Case& c = GetParam();
    PeerProcess peer;
    const quint16 proxyPort = freePort();
    ASSERT_NE(proxyPort, 0);
    if (!startPeer(peer, c.peer, proxyPort)) return;

    EchoServer echo("HELLO\n");
    const quint16 target = c.target == Target::Echo ? echo.port() : freePort();
    TestClient client;
    client.resolveLocally = c.resolveLocally;
    TProxy& px = client.Proxy();
    px.FProxyType = c.type;
    px.FProxyHost = "127.0.0.1";
    px.FProxyPort = proxyPort;
    px.FProxyAuth = c.auth;
    px.FProxyUser = c.user ? c.user : "";
    px.FProxyPass = c.pass ? c.pass : "";
    ClientRecorder rec;
    rec.attach(client);

    client.Connect(c.host, target);
    ASSERT_TRUE(waitUntil([&] { return rec.settled(); }, 10000)) << "no outcome: " << rec.trace();
    EXPECT_EQ(rec.proxyEvents, c.progress) << rec.trace();
    EXPECT_EQ(rec.socketErrors, 0) << rec.trace() << client.ErrorText().toStdString();

    if (c.error) {
        EXPECT_EQ(rec.connects, 0) << rec.trace();
        ASSERT_EQ(rec.proxyErrors, 1) << rec.trace();
        EXPECT_TRUE(rec.proxyErrorText.startsWith(QString::fromUtf8(c.error)))
            << rec.proxyErrorText.toStdString();
        if (rec.proxyErrorText.startsWith("HTTP/")) {
            // The reply's head is the message: it ends at the blank line, the page behind it is not shown.
            EXPECT_TRUE(rec.proxyErrorText.endsWith("\r\n\r\n")) << rec.proxyErrorText.toStdString();
        }
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(client.Proxy().State(), TProxy::psDisconnect);
        spin(100);  // nothing further comes from a released socket
        EXPECT_EQ(rec.proxyErrors + rec.disconnects + rec.connects, 1) << rec.trace();
        return;
    }

    ASSERT_EQ(rec.connects, 1) << rec.trace();
    EXPECT_EQ(rec.proxyErrors, 0) << rec.trace();
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.Proxy().State(), TProxy::psConnected);
    // The server's greeting arrives once, whether it came behind the proxy's reply or after it.
    ASSERT_TRUE(waitUntil([&] { return rec.received.size() >= 6; })) << rec.trace();
    EXPECT_EQ(rec.received, QByteArray("HELLO\n"));
    const QByteArray ping("ping \x00\x01\x02 \xff end", 14);
    EXPECT_EQ(client.SendBuffer(ping.constData(), int(ping.size())), 0);
    ASSERT_TRUE(waitUntil([&] { return rec.received.size() >= 6 + ping.size(); })) << rec.trace();
    EXPECT_EQ(rec.received, QByteArray("HELLO\n") + ping);
    EXPECT_EQ(echo.connections(), 1);

    // The server hangs up: the proxy passes the close on.
    echo.closeAll();
    ASSERT_TRUE(waitUntil([&] { return rec.disconnects > 0; })) << rec.trace();
    std::vector<std::string> order;
    for (const std::string& e : rec.events)
        if (e.rfind("proxy event", 0) != 0) order.push_back(e);
    EXPECT_EQ(order, (std::vector<std::string>{"connect", "receive", "disconnect"})) << rec.trace();
    EXPECT_EQ(client.Proxy().State(), TProxy::psDisconnect);
    EXPECT_GE(client.ReceivedBytes(), quint64(6 + ping.size()));
    EXPECT_GE(client.SentBytes(), quint64(ping.size()));
}

// clang-format off
const Case kCases[] = {
    {"microsocks_socks5_address", Peer::Microsocks, TProxy::ptSocks5, false, nullptr, nullptr, "127.0.0.1", true,
     Target::Echo, {kUp, kMethods, kS5Ok}, nullptr},
    {"microsocks_socks5_name_resolved_by_proxy", Peer::Microsocks, TProxy::ptSocks5, false, nullptr, nullptr,
     "localhost", false, Target::Echo, {kUp, kMethods, kS5Ok}, nullptr},
    {"microsocks_socks5_user_password", Peer::MicrosocksAuth, TProxy::ptSocks5, true, kUser, kPass, "localhost", true,
     Target::Echo, {kUp, kMethods, "Socks5 登录认证成功!", kS5Ok}, nullptr},
    {"microsocks_socks5_wrong_password", Peer::MicrosocksAuth, TProxy::ptSocks5, true, kUser, "wrong", "127.0.0.1",
     true, Target::Echo, {kUp, kMethods}, "Socks5 登录认证失败!"},
    {"microsocks_socks5_login_required", Peer::MicrosocksAuth, TProxy::ptSocks5, false, nullptr, nullptr, "127.0.0.1",
     true, Target::Echo, {kUp, kMethods}, "Socks5 不支持提供的认证方法!"},
    {"microsocks_socks5_target_refuses", Peer::Microsocks, TProxy::ptSocks5, false, nullptr, nullptr, "127.0.0.1", true,
     Target::ClosedPort, {kUp, kMethods}, "Socks5 连接远程主机失败!"},
    {"microsocks_refuses_socks4", Peer::Microsocks, TProxy::ptSocks4, false, nullptr, nullptr, "127.0.0.1", true,
     Target::Echo, {kUp}, "Socks4 连接失败!"},
    {"dante_socks4_address", Peer::Dante, TProxy::ptSocks4, false, nullptr, nullptr, "127.0.0.1", true, Target::Echo,
     {kUp, kS4Ok}, nullptr},
    {"dante_socks4_name_resolved_by_client", Peer::Dante, TProxy::ptSocks4, false, nullptr, nullptr, "localhost", true,
     Target::Echo, {kUp, kS4Ok}, nullptr},
    // A name the client did not resolve goes out as 255.255.255.255, which the proxy refuses.
    {"dante_socks4_unresolved_name", Peer::Dante, TProxy::ptSocks4, false, nullptr, nullptr, "localhost", false,
     Target::Echo, {kUp}, "Socks4 连接失败!"},
    {"dante_socks4_target_refuses", Peer::Dante, TProxy::ptSocks4, false, nullptr, nullptr, "127.0.0.1", true,
     Target::ClosedPort, {kUp}, "Socks4 连接失败!"},
    {"dante_refuses_socks4a_names", Peer::Dante, TProxy::ptSocks4A, false, nullptr, nullptr, "localhost", false,
     Target::Echo, {kUp}, "Socks4 连接失败!"},
    {"dante_socks5_address", Peer::Dante, TProxy::ptSocks5, false, nullptr, nullptr, "127.0.0.1", true, Target::Echo,
     {kUp, kMethods, kS5Ok}, nullptr},
    {"dante_socks5_name_resolved_by_proxy", Peer::Dante, TProxy::ptSocks5, false, nullptr, nullptr, "localhost", false,
     Target::Echo, {kUp, kMethods, kS5Ok}, nullptr},
    {"node_socks4", Peer::NodeSocks4, TProxy::ptSocks4, false, nullptr, nullptr, "127.0.0.1", true, Target::Echo,
     {kUp, kS4Ok}, nullptr},
    {"node_socks4a_name_resolved_by_proxy", Peer::NodeSocks4, TProxy::ptSocks4A, false, nullptr, nullptr, "localhost",
     false, Target::Echo, {kUp, kS4Ok}, nullptr},
    {"node_socks4a_resolved_by_client", Peer::NodeSocks4, TProxy::ptSocks4A, false, nullptr, nullptr, "localhost", true,
     Target::Echo, {kUp, kS4Ok}, nullptr},
    // The socks4 server hangs up on a SOCKS5 greeting: reported at once, not left waiting.
    {"node_hangs_up_on_socks5", Peer::NodeSocks4, TProxy::ptSocks5, false, nullptr, nullptr, "127.0.0.1", true,
     Target::Echo, {kUp, "代理服务器未能连接目标服务器!"}, "代理服务器未能连接目标服务器!"},
    {"tinyproxy_http", Peer::Tinyproxy, TProxy::ptHTTP11, false, nullptr, nullptr, "127.0.0.1", true, Target::Echo,
     {kUp}, nullptr},
    {"tinyproxy_http_basic", Peer::TinyproxyAuth, TProxy::ptHTTP11, true, kUser, kTinyPass, "localhost", true, Target::Echo,
     {kUp}, nullptr},
    {"tinyproxy_http_wrong_password", Peer::TinyproxyAuth, TProxy::ptHTTP11, true, kUser, "wrong", "127.0.0.1", true,
     Target::Echo, {kUp}, "HTTP/1.0 401 Unauthorized\r\n"},
    {"tinyproxy_http_no_credentials_407", Peer::TinyproxyAuth, TProxy::ptHTTP11, false, nullptr, nullptr, "127.0.0.1",
     true, Target::Echo, {kUp}, "HTTP/1.0 407 Proxy Authentication Required\r\n"},
    {"tinyproxy_http_target_refuses", Peer::Tinyproxy, TProxy::ptHTTP11, false, nullptr, nullptr, "127.0.0.1", true,
     Target::ClosedPort, {kUp}, "HTTP/1.1 500 Unable to connect\r\n"},
    {"ncat_http", Peer::Ncat, TProxy::ptHTTP11, false, nullptr, nullptr, "127.0.0.1", true, Target::Echo, {kUp},
     nullptr},
    {"ncat_http_basic", Peer::NcatAuth, TProxy::ptHTTP11, true, kUser, kPass, "127.0.0.1", true, Target::Echo, {kUp},
     nullptr},
    {"ncat_http_wrong_password_407", Peer::NcatAuth, TProxy::ptHTTP11, true, kUser, "wrong", "127.0.0.1", true,
     Target::Echo, {kUp}, "HTTP/1.0 407 Proxy Authentication Required\r\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Peers, RealProxy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(RealProxyPeer, ProxyThatIsNotListeningIsASocketError) {
    TestClient client;
    client.Proxy().FProxyType = TProxy::ptSocks5;
    client.Proxy().FProxyHost = "127.0.0.1";
    client.Proxy().FProxyPort = freePort();
    ClientRecorder rec;
    rec.attach(client);
    client.Connect("127.0.0.1", 7709);
    ASSERT_TRUE(waitUntil([&] { return rec.settled(); })) << rec.trace();
    EXPECT_EQ(
        rec.events,
        (std::vector<std::string>{"error " + std::to_string(int(QAbstractSocket::ConnectionRefusedError))}));
    EXPECT_EQ(client.Proxy().State(), TProxy::psDisconnect);
}

}  // namespace
