// The data module end to end: libBrasko.so and libCaddow.so loaded by name, quote-server on
// 127.0.0.1 over a sample database, directly, through a relay that keeps every byte the terminal
// sends, and through real SOCKS5 and HTTP CONNECT proxies. Login accepted and refused, kick-off,
// a connection the server drops and the re-login, the after-login requests byte for byte and the
// store written from their replies.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"

#include "pluginE2E.h"

#include <sys/wait.h>

#include <cstring>

#include "JMW_Protocol_V2.h"
#include "cxGridExt.h"
#include "packetTap.h"
#include "programPath.h"
#include "proxyPeers.h"

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// The packets the terminal sent on its n-th connection (from 1), in order, as the relay saw them.
std::vector<QByteArray> packets(const TPacketTap& tap, int connection) {
    std::vector<QByteArray> out;
    for (const auto& p : tap.Packets())
        if (p.Connection == connection) out.emplace_back(p.Bytes.data(), qsizetype(p.Bytes.size()));
    return out;
}

// The body of a request, deciphered.
std::vector<uint8_t> body(const QByteArray& packet) {
    std::vector<uint8_t> d;
    DecodePackage(reinterpret_cast<const uint8_t*>(packet.constData()), uint32_t(packet.size()), d);
    return std::vector<uint8_t>(d.begin() + 15, d.end());
}

uint16_t command(const QByteArray& packet) {
    std::vector<uint8_t> d;
    DecodePackage(reinterpret_cast<const uint8_t*>(packet.constData()), uint32_t(packet.size()), d);
    uint16_t cmd = 0;
    std::memcpy(&cmd, d.data() + 12, 2);
    return cmd;
}

std::vector<uint8_t> le(std::initializer_list<std::pair<uint32_t, int>> fields) {
    std::vector<uint8_t> out;
    for (auto [v, n] : fields)
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

std::string sqlite(const fs::path& db, const std::string& sql) {
    const std::string cmd =
        "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
        "r=c.execute(sys.argv[2]).fetchall(); c.commit(); print(r[0][0] if r else '')\" '" +
        db.string() + "' \"" + sql + "\"";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class DataModuleE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-dm-", {12, 60, {"demo:demo:8", "kim:pw:16"}});
        StartServer();
    }
    static void TearDownTestSuite() { StopServer(); }

    void SetUp() override {
        DataModuleTest::SetUp();
        UseDemoAccount();
        Global().G_StockCodeList = &List;
        Dm = std::make_unique<TdmMain>(Dir, nullptr);
        UseTestClock();
        ASSERT_TRUE(Dm->InitSocketEnv()) << Dm->LastError().toStdString();
    }
    void TearDown() override {
        Dm.reset();
        Global().G_StockCodeList = nullptr;
        DataModuleTest::TearDown();
    }

    bool LoggedOn(int ms = kWaitMs) {
        return waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, ms);
    }
    static int Count(const std::string& sql) { return std::stoi(sqlite(*Db, sql)); }

    TStockCodeList List;
};

// Independently computed by tests/core/framework/datamodule/afterLoginFixtures.py.
constexpr const char* kLoginDemo =
    "f0f025000000031a61f4c6be2d818fc758f1a248037f5d2347b562aeba403d4081b53f087f";
constexpr const char* kCodeTableSH0 = "f0f018000000037b61f4c6be4a818fc35895c7256c7f5823";
constexpr const char* kCodeTableSZ0 = "f0f018000000037b61f4c6be4a818fc05895c7256c7f5823";
constexpr const char* kExRights0 = "f0f01700000003a161f4c6be90818fc25895c7256c7f58";

}  // namespace

TEST_F(DataModuleE2E, BothProtocolLibrariesAreLoadedByName) {
    TGlobalState& g = Global();
    EXPECT_NE(g.G_Protocols[0].Intf, nullptr);
    EXPECT_NE(g.G_Protocols[1].Intf, nullptr);
    EXPECT_NE(g.G_Protocols[0].Handle, g.G_Protocols[1].Handle);
}

TEST_F(DataModuleE2E, LoginAcceptedSendsTheAfterLoginRequestsAndTheStoreIsWritten) {
    writeUpdateStandIn(Dir);
    TPacketTap relay(Server->port());
    Dm->Login(QStringLiteral("127.0.0.1"), relay.Port());
    ASSERT_TRUE(LoggedOn()) << Server->log();
    EXPECT_EQ(Global().G_UserLv, 16);

    // What reached the server, byte for byte: the login and the three requests of a fresh store.
    ASSERT_TRUE(waitUntil([&] { return packets(relay, 1).size() >= 4; }));
    const auto sent = packets(relay, 1);
    EXPECT_EQ(sent[0].toHex().toStdString(), kLoginDemo);
    EXPECT_EQ(sent[1].toHex().toStdString(), kCodeTableSH0);
    EXPECT_EQ(sent[2].toHex().toStdString(), kCodeTableSZ0);
    EXPECT_EQ(sent[3].toHex().toStdString(), kExRights0);

    // The replies fill the code tables, the code list and the ex-rights store.
    const int sh = Count("SELECT count(*) FROM stocks WHERE market = 1");
    const int sz = Count("SELECT count(*) FROM stocks WHERE market = 2");
    ASSERT_GT(sh, 0);
    auto count = [](TClientFileManater* m) {
        const TstkDataHeaderFull* h = m->CodeName()->Head();
        return h ? int(uint32_t(h->Count)) : -1;
    };
    ASSERT_TRUE(waitUntil([&] {
        return count(Global().G_FileManager_SH) == sh && count(Global().G_FileManager_SZ) == sz;
    })) << count(Global().G_FileManager_SH)
        << " " << sh;
    EXPECT_EQ(List.GetCount_SH(), sh);
    EXPECT_EQ(List.GetCount_SZ(), sz);
    const std::string cqCode =
        sqlite(*Db, "SELECT code FROM ex_rights WHERE market = 1 ORDER BY code LIMIT 1");
    ASSERT_FALSE(cqCode.empty());
    EXPECT_TRUE(
        waitUntil([&] { return fs::exists(platform::resolvePath(Dir, "Data/sh/cq/" + cqCode + ".cq")); }));

    // The next login asks only for what is newer than the store now holds.
    ASSERT_TRUE(waitUntil([&] {
        const TstkDataHeaderFull* h = Global().G_CQ->GetHead();
        return h && h->Date != 0;
    }));
    Dm->Login(QStringLiteral("127.0.0.1"), relay.Port());
    ASSERT_TRUE(LoggedOn());
    ASSERT_TRUE(waitUntil([&] { return packets(relay, 2).size() >= 4; }));
    const auto again = packets(relay, 2);
    // Packed header fields are copied before any comparison binds a reference to them.
    const TstkDataHeaderFull* shHead = Global().G_FileManager_SH->CodeName()->Head();
    const TstkDataHeaderFull* cqHead = Global().G_CQ->GetHead();
    ASSERT_NE(shHead, nullptr);
    ASSERT_NE(cqHead, nullptr);
    const uint32_t shDate = shHead->Date, shTime = shHead->Time, cqDate = cqHead->Date,
                   cqCount = cqHead->Count;
    EXPECT_NE(shDate, 0u);
    EXPECT_EQ(command(again[1]), 108);
    EXPECT_EQ(body(again[1]), le({{1, 1}, {shDate, 4}, {shTime, 4}}));
    EXPECT_EQ(command(again[3]), 182);
    EXPECT_EQ(body(again[3]), le({{cqDate, 4}, {cqCount, 4}}));

    // After each accepted login the update program was started with its command line.
    EXPECT_TRUE(waitUntil([&] { return fs::exists(Dir / "update.args"); }));
}

TEST_F(DataModuleE2E, LoginRefusedShowsEachResultText) {
    sqlite(*Db,
           "INSERT OR REPLACE INTO settings(key, value) VALUES ('min_update_version', '1.5'), "
           "('min_version', '2.0')");
    struct Case {
        const char* user;
        const char* pw;
        const char* version;
        const char* text;
    } cases[] = {
        {"nobody", "x", "2.0", "用户不存在"},
        {"demo", "wrong", "2.0", "密码错误"},
        {"demo", "demo", "1.9", "您的版本不被支持,请更新软件"},
        {"demo", "demo", "1.0", "本版本不支持自动更新功能, 您的软件版本过旧,请登录官方网站重新下载安装"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Boxes.clear();
        Global().G_UserID = QString::fromUtf8(c.user);
        Global().G_UserPswd = QString::fromUtf8(c.pw);
        Global().G_Version = QString::fromUtf8(c.version);
        Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
        ASSERT_TRUE(waitUntil([&] { return !Boxes.empty(); }));
        EXPECT_EQ(Boxes[0].Text, QString::fromUtf8(c.text));
        EXPECT_EQ(Boxes[0].Caption, QStringLiteral("系统提示"));
        EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(Global().G_SocketState, TSocketState::ssUnknow);
        FiveSecondsLater();
        EXPECT_EQ(Global().G_SocketState, TSocketState::ssUnknow);
        EXPECT_EQ(Global().G_Vosk_His, nullptr);
    }
    sqlite(*Db, "DELETE FROM settings WHERE key IN ('min_update_version', 'min_version')");
    Global().G_UserID = QStringLiteral("demo");
    Global().G_UserPswd = QStringLiteral("demo");
    Global().G_Version = QStringLiteral("1.0");
    Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
    EXPECT_TRUE(LoggedOn());
}

TEST_F(DataModuleE2E, KickOffReachesTheMainWindowAsRelogin) {
    Global().G_UserID = QStringLiteral("kim");
    Global().G_UserPswd = QStringLiteral("pw");
    Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
    ASSERT_TRUE(LoggedOn());
    Server->command("kick kim");
    ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssKickoff; }));
    ASSERT_TRUE(waitUntil([&] { return Form.Count(WM_RELOGIN) == 1; }));
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(Boxes.empty());  // the main window tells the user, from its own event
}

TEST_F(DataModuleE2E, ConnectionDroppedByTheServerAndLoginAgain) {
    TPacketTap relay(Server->port());
    Dm->Login(QStringLiteral("127.0.0.1"), relay.Port());
    ASSERT_TRUE(LoggedOn());
    Server->command("drop demo");
    ASSERT_TRUE(waitUntil([&] { return Form.Count(WM_RELOGIN) == 1; }));
    EXPECT_FALSE(Connected());

    // What the main window does on the message.
    Global().G_SocketState = TSocketState::ssUnknow;
    Dm->Login(QStringLiteral("127.0.0.1"), relay.Port());
    ASSERT_TRUE(LoggedOn());
    ASSERT_TRUE(waitUntil([&] { return packets(relay, 2).size() >= 4; }));
    EXPECT_EQ(packets(relay, 2)[0].toHex().toStdString(), kLoginDemo);
    EXPECT_EQ(Form.Count(WM_RELOGIN), 1);
}

TEST_F(DataModuleE2E, LoginThroughProxies) {
    using testpeers::ProxyPeer;
    struct Case {
        ProxyPeer peer;
        uint8_t type;  // G_ProxyType: 1 HTTP CONNECT, 4 SOCKS5
    } cases[] = {{ProxyPeer::Microsocks, 4},
                 {ProxyPeer::MicrosocksAuth, 4},
                 {ProxyPeer::Dante, 4},
                 {ProxyPeer::Tinyproxy, 1},
                 {ProxyPeer::TinyproxyAuth, 1}};
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testpeers::peerName(c.peer));
        testpeers::PeerProcess proxy;
        QString why;
        const quint16 port = testpeers::freePort();
        const auto started = testpeers::startProxyPeer(proxy, c.peer, port, why);
        if (started == testpeers::PeerStart::Unavailable) continue;
        ASSERT_EQ(started, testpeers::PeerStart::Started) << why.toStdString();
        ++tried;
        const testpeers::ProxyLogin login = testpeers::peerLogin(c.peer);
        TGlobalState& g = Global();
        g.G_ProxyType = c.type;
        g.G_ProxyHost = "127.0.0.1";
        g.G_ProxyPort = port;
        g.G_ProxyAuth = !login.user.isEmpty();
        g.G_ProxyUser = login.user.toStdString();
        g.G_ProxyPswd = login.pass.toStdString();
        Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
        ASSERT_TRUE(LoggedOn(10000)) << Server->log();
        EXPECT_TRUE(Connected());
        Global().Client->Disconnect();

        // The proxy is on the way: a wrong password gets no login, and the time limit ends it.
        if (g.G_ProxyAuth) {
            g.G_ProxyPswd = "wrong";
            Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
            EXPECT_FALSE(LoggedOn(2000));
            FiveSecondsLater();
            ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssUnknow; }));
            EXPECT_FALSE(Connected());
        }
    }
    Global().G_ProxyType = 0;
    EXPECT_EQ(tried, int(std::size(cases)));  // none of these needs more than the test has
}
