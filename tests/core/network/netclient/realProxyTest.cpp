// The socket client through real proxies started on 127.0.0.1, each tunnelling to the test's
// echo server: microsocks (SOCKS5, with and without user/password), Dante (SOCKS4, SOCKS5, with
// and without user/password), the npm socks4 server (SOCKS4, SOCKS4A), tinyproxy and ncat (HTTP
// CONNECT, with Basic credentials). A missing peer program fails the test: scripts/setup installs
// them all. Dante's logins are system accounts: without root those cases are skipped.
#include <gtest/gtest.h>

#include "clientRecorder.h"
#include "proxyPeers.h"
#include "testServers.h"

using namespace testpeers;

namespace {

using Peer = ProxyPeer;

const char* kWrong = "wrong";

// The configured login of an "Auth" peer, as 8-bit text for the client's settings.
std::string loginUser(Peer p) {
    return peerLogin(p).user.toStdString();
}
std::string loginPass(Peer p) {
    return peerLogin(p).pass.toStdString();
}

enum class Target { Echo, ClosedPort };
// None: no credentials; Right: the peer's own; WrongPassword: its user with a wrong password.
enum class Login { None, Right, WrongPassword };

struct Case {
    const char* name;
    Peer peer;
    TProxy::TProxyType type;
    Login login;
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
    QString why;
    switch (startProxyPeer(peer, c.peer, proxyPort, why)) {
        case PeerStart::Started:
            break;
        case PeerStart::Unavailable:
            GTEST_SKIP() << peerName(c.peer) << ": " << why.toStdString();
        case PeerStart::Failed:
            FAIL() << peerName(c.peer) << ": " << why.toStdString();
    }

    EchoServer echo("HELLO\n");
    ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const quint16 target = c.target == Target::Echo ? echo.port() : closed.port();
    TestClient client;
    client.resolveLocally = c.resolveLocally;
    TProxy& px = client.Proxy();
    px.FProxyType = c.type;
    px.FProxyHost = "127.0.0.1";
    px.FProxyPort = proxyPort;
    px.FProxyAuth = c.login != Login::None;
    if (c.login != Login::None) {
        px.FProxyUser = loginUser(c.peer);
        px.FProxyPass = c.login == Login::Right ? loginPass(c.peer) : kWrong;
    }
    ClientRecorder rec;
    rec.attach(client);

    client.Connect(c.host, target);
    ASSERT_TRUE(waitUntil([&] { return rec.settled(); }, 20000)) << "no outcome: " << rec.trace();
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
    // Nothing of the handshake reached the server: its first bytes are exactly what the client sent.
    EXPECT_EQ(echo.received(), ping);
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
    {"microsocks_socks5_address", Peer::Microsocks, TProxy::ptSocks5, Login::None, "127.0.0.1", true,
     Target::Echo, {kUp, kMethods, kS5Ok}, nullptr},
    {"microsocks_socks5_name_resolved_by_proxy", Peer::Microsocks, TProxy::ptSocks5, Login::None,
     "localhost", false, Target::Echo, {kUp, kMethods, kS5Ok}, nullptr},
    {"microsocks_socks5_user_password", Peer::MicrosocksAuth, TProxy::ptSocks5, Login::Right, "localhost", true,
     Target::Echo, {kUp, kMethods, "Socks5 登录认证成功!", kS5Ok}, nullptr},
    {"microsocks_socks5_wrong_password", Peer::MicrosocksAuth, TProxy::ptSocks5, Login::WrongPassword, "127.0.0.1",
     true, Target::Echo, {kUp, kMethods}, "Socks5 登录认证失败!"},
    {"microsocks_socks5_login_required", Peer::MicrosocksAuth, TProxy::ptSocks5, Login::None, "127.0.0.1",
     true, Target::Echo, {kUp, kMethods}, "Socks5 不支持提供的认证方法!"},
    {"microsocks_socks5_target_refuses", Peer::Microsocks, TProxy::ptSocks5, Login::None, "127.0.0.1", true,
     Target::ClosedPort, {kUp, kMethods}, "Socks5 连接远程主机失败!"},
    {"microsocks_refuses_socks4", Peer::Microsocks, TProxy::ptSocks4, Login::None, "127.0.0.1", true,
     Target::Echo, {kUp}, "Socks4 连接失败!"},
    {"dante_socks4_address", Peer::Dante, TProxy::ptSocks4, Login::None, "127.0.0.1", true, Target::Echo,
     {kUp, kS4Ok}, nullptr},
    {"dante_socks4_name_resolved_by_client", Peer::Dante, TProxy::ptSocks4, Login::None, "localhost", true,
     Target::Echo, {kUp, kS4Ok}, nullptr},
    // A name the client did not resolve goes out as 255.255.255.255, which the proxy refuses.
    {"dante_socks4_unresolved_name", Peer::Dante, TProxy::ptSocks4, Login::None, "localhost", false,
     Target::Echo, {kUp}, "Socks4 连接失败!"},
    {"dante_socks4_target_refuses", Peer::Dante, TProxy::ptSocks4, Login::None, "127.0.0.1", true,
     Target::ClosedPort, {kUp}, "Socks4 连接失败!"},
    {"dante_refuses_socks4a_names", Peer::Dante, TProxy::ptSocks4A, Login::None, "localhost", false,
     Target::Echo, {kUp}, "Socks4 连接失败!"},
    {"dante_socks5_address", Peer::Dante, TProxy::ptSocks5, Login::None, "127.0.0.1", true, Target::Echo,
     {kUp, kMethods, kS5Ok}, nullptr},
    {"dante_socks5_name_resolved_by_proxy", Peer::Dante, TProxy::ptSocks5, Login::None, "localhost", false,
     Target::Echo, {kUp, kMethods, kS5Ok}, nullptr},
    {"dante_socks5_user_password", Peer::DanteAuth, TProxy::ptSocks5, Login::Right, "127.0.0.1", true, Target::Echo,
     {kUp, kMethods, "Socks5 登录认证成功!", kS5Ok}, nullptr},
    {"dante_socks5_user_password_name_resolved_by_proxy", Peer::DanteAuth, TProxy::ptSocks5, Login::Right, "localhost",
     false, Target::Echo, {kUp, kMethods, "Socks5 登录认证成功!", kS5Ok}, nullptr},
    {"dante_socks5_wrong_password", Peer::DanteAuth, TProxy::ptSocks5, Login::WrongPassword, "127.0.0.1", true,
     Target::Echo, {kUp, kMethods}, "Socks5 登录认证失败!"},
    {"dante_socks5_login_required", Peer::DanteAuth, TProxy::ptSocks5, Login::None, "127.0.0.1", true, Target::Echo,
     {kUp, kMethods}, "Socks5 不支持提供的认证方法!"},
    {"node_socks4", Peer::NodeSocks4, TProxy::ptSocks4, Login::None, "127.0.0.1", true, Target::Echo,
     {kUp, kS4Ok}, nullptr},
    {"node_socks4a_name_resolved_by_proxy", Peer::NodeSocks4, TProxy::ptSocks4A, Login::None, "localhost",
     false, Target::Echo, {kUp, kS4Ok}, nullptr},
    {"node_socks4a_resolved_by_client", Peer::NodeSocks4, TProxy::ptSocks4A, Login::None, "localhost", true,
     Target::Echo, {kUp, kS4Ok}, nullptr},
    // The socks4 server hangs up on a SOCKS5 greeting: reported at once, not left waiting.
    {"node_hangs_up_on_socks5", Peer::NodeSocks4, TProxy::ptSocks5, Login::None, "127.0.0.1", true,
     Target::Echo, {kUp, "代理服务器未能连接目标服务器!"}, "代理服务器未能连接目标服务器!"},
    {"tinyproxy_http", Peer::Tinyproxy, TProxy::ptHTTP11, Login::None, "127.0.0.1", true, Target::Echo,
     {kUp}, nullptr},
    {"tinyproxy_http_basic", Peer::TinyproxyAuth, TProxy::ptHTTP11, Login::Right, "localhost", true, Target::Echo,
     {kUp}, nullptr},
    {"tinyproxy_http_wrong_password", Peer::TinyproxyAuth, TProxy::ptHTTP11, Login::WrongPassword, "127.0.0.1", true,
     Target::Echo, {kUp}, "HTTP/1.0 401 Unauthorized\r\n"},
    {"tinyproxy_http_no_credentials_407", Peer::TinyproxyAuth, TProxy::ptHTTP11, Login::None, "127.0.0.1",
     true, Target::Echo, {kUp}, "HTTP/1.0 407 Proxy Authentication Required\r\n"},
    {"tinyproxy_http_target_refuses", Peer::Tinyproxy, TProxy::ptHTTP11, Login::None, "127.0.0.1", true,
     Target::ClosedPort, {kUp}, "HTTP/1.1 500 Unable to connect\r\n"},
    {"ncat_http", Peer::Ncat, TProxy::ptHTTP11, Login::None, "127.0.0.1", true, Target::Echo, {kUp},
     nullptr},
    {"ncat_http_basic", Peer::NcatAuth, TProxy::ptHTTP11, Login::Right, "127.0.0.1", true, Target::Echo, {kUp},
     nullptr},
    {"ncat_http_wrong_password_407", Peer::NcatAuth, TProxy::ptHTTP11, Login::WrongPassword, "127.0.0.1", true,
     Target::Echo, {kUp}, "HTTP/1.0 407 Proxy Authentication Required\r\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Peers, RealProxy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(RealProxyPeer, ProxyThatIsNotListeningIsASocketError) {
    TestClient client;
    ClosedPort closed;
    client.Proxy().FProxyType = TProxy::ptSocks5;
    client.Proxy().FProxyHost = "127.0.0.1";
    client.Proxy().FProxyPort = closed.port();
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
