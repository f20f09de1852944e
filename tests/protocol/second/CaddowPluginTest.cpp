// The protocol plug-in with the framework around it: found by class name, its header callback,
// the login packet and the keep-alive on the wire, requests with the cached reply's date and
// time, replies routed to recording plug-ins by their tag, the reply cache on disk, broadcasts,
// the login state and message boxes, the chart window behind its interface, the code list and
// the sector index file.
#include <QApplication>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ReplyDispatcher.h"
#include "caddowTestSupport.h"
#include "dispatchTestSupport.h"
#include "qtTestApp.h"

#include "AppHost.h"
#include "BuffToPackage.h"
#include "Caddow.Plugin.h"
#include "CaddowRecorder.h"
#include "ChartHost.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "IniFiles.h"
#include "JMWData.h"
#include "PluginBase.h"
#include "PluginFormBase.h"
#include "WindowList.h"
#include "cxGridExt.h"
#include "gbkText.h"
#include "peerProcess.h"
#include "socketClient.h"

using namespace replybytes;
using namespace dispatchtest;

namespace {

QApplication* testApp() {
    return &testsupport::app();
}

// ---- what reached the recording plug-ins, the framework log and the message boxes ----------

struct Received {
    std::string cls;
    bool isSend;
    int cmd;
    std::string data;
    // The length argument as delivered, which need not be the size of data: in the broadcasts
    // below it carries the market number, such as 1 or 2.
    int len;
};
std::vector<Received> g_received;

// The command decides how data is read, because len is not a byte count for every command. A
// pointer that is null under the general rule leaves the text empty.
void record(const char* cls, bool isSend, int cmd, const void* data, int len) {
    std::string bytes;
    const auto* p = static_cast<const char*>(data);
    // A changed quote arrives as one whole record of 126 bytes while len holds the market.
    // Trusting len here would copy a single byte.
    if (cmd == C_CMD_DETAIL_CHANGED)
        bytes.assign(p, 126);
    else if (cmd == C_CMD_QUOTE_ARRIVED || cmd == C_CMD_ILVODAY_ARRIVED || cmd == C_CMD_BSP_CHANGED)
        bytes = p;
    else if (p)
        bytes.assign(p, size_t(len));
    // The bytes are copied into the record, so nothing depends on the sender's buffer after the
    // call.
    g_received.push_back({cls, isSend, cmd, bytes, len});
}

std::vector<std::string> g_log;
void logLine(std::string_view text) {
    g_log.emplace_back(text);
}

struct Box {
    QString text, caption;
    TMsgIcon icon;
};

// The chart window as the chart library will register it.
class FakeChart : public IChartHost {
public:
    // Each setter and reload appends one line to calls, so a test can compare both the calls and
    // their order with a list of strings. The getters return fields the test sets directly.
    int ViewType() const override { return view; }
    bool IsActive() const override { return active; }
    TPluginForm* Form() const override { return form; }
    void SetKLineFileManager(TClientFileManater* AStore) override {
        // A null store is written as market 0, which keeps it apart from the stores of markets 1
        // and 2.
        calls.push_back("kline store " + std::to_string(AStore ? AStore->Market() : 0));
    }
    void SetKLineCode(const std::string& ACode) override { calls.push_back("kline code " + ACode); }
    void ReloadKLine() override { calls.push_back("kline reload"); }
    void SetRealtimeRecords(const std::string& ACode, float, float, float, float APrevClose,
                            const TstkRealtimeRec* ADetails, int ACount, int AMarket,
                            bool AIsIndex) override {
        // The line ends with the last record's time, then market and index flag. Reading
        // ADetails[ACount - 1] requires at least one record. The previous close is cut to a whole
        // number.
        calls.push_back("minutes " + ACode + " " + std::to_string(int(APrevClose)) + " " +
                        std::to_string(ACount) + " " + std::to_string(ADetails[ACount - 1].Time) + " " +
                        std::to_string(AMarket) + " " + std::to_string(AIsIndex));
    }
    void CalcRealtimeView() override { calls.push_back("minutes calc"); }
    void RepaintRealtime() override { calls.push_back("minutes repaint"); }
    void ReloadRealtime() override { calls.push_back("minutes reload"); }
    void SetInfoFileManager(TClientFileManater* AStore) override {
        calls.push_back("panel store " + std::to_string(AStore ? AStore->Market() : 0));
    }
    void SetInfoCode(const std::string& ACode) override {
        calls.push_back("panel code " + ACode);
        // The code is kept because InfoCode hands it back, and the window-list entries are later
        // labelled with the panel's stock.
        code = ACode;
    }
    void ReloadInfoPanel() override { calls.push_back("panel reload"); }
    std::string InfoCode() const override { return code; }
    std::string InfoName() const override { return name; }

    // 0 stands for the K-line view and 1 for the intraday view.
    int view = 0;
    bool active = false;
    TPluginForm* form = nullptr;
    std::string code, name;
    std::vector<std::string> calls;
};

// 32 characters, so with its closing zero it fills the 33-byte name field exactly. It is a fixed
// name, not derived from a query, and replies carrying it are cached in a file of that name.
const std::string kName = "0123456789abcdef0123456789abcdef";

// Members are built in the order they are declared: the application comes before the Qt sockets
// that need it, and the folder before the store that is given its path. What depends on global
// state is built in SetUp and dropped in TearDown, so its order is set there.
class CaddowPlugin : public ::testing::Test {
protected:
    CaddowPlugin() : app(testApp()), folder("velmora-caddow-"), store(folder.path) {}

    void SetUp() override {
        testApp();
        // These lists are globals and outlive the fixture, so entries of the test before would
        // otherwise be counted here.
        g_received.clear();
        g_log.clear();
        FPrevLog = SetFrameworkLogProc(&logLine);
        // The lambda holds a pointer to this fixture, which is why TearDown has to replace it
        // before the fixture is destroyed.
        SetMessageBoxProc([this](const QString& t, const QString& c, TMsgIcon i) {
            boxes.push_back({t, c, i});
        });

        global.emplace(store, codeList);
        // Tests start in the middle of a login, the state from which login results and the first
        // reply move on.
        Global().G_SocketState = TSocketState::ssLoging;
        // The order of this list is the order of the tags in replies: tag 1 reaches A, tag 2 B and
        // tag 3 Drune. Changing it breaks the routing and broadcast tests.
        recorders.emplace(
            std::initializer_list<const char*>{"TPluginRecorderA", "TPluginRecorderB", "TPluginDrune"},
            &record);
        ASSERT_EQ(Plugins->Count(), 3);

        const TPluginClass cls = GetPluginClass("TPluginCaddow");
        ASSERT_NE(cls, nullptr);
        caddow.reset(static_cast<TPluginCaddow*>(cls->Create()));
        caddow->SetProgramDir(folder.path);
        // The plug-in is viewed as TPluginBase first and then cast across at run time to the
        // protocol interface, which yields null if the class does not implement it.
        proto = dynamic_cast<IPluginProtocol*>(static_cast<TPluginBase*>(caddow.get()));
        ASSERT_NE(proto, nullptr);
        proto->SetLoginSuccessEvent([this] { ++successes; });
    }

    // The chart host goes first, because a FakeChart is a local of the test body and is already
    // destroyed by now. The plug-in is dropped before the recorders and the global state, and the
    // log hook is put back last so that teardown itself still logs to g_log.
    void TearDown() override {
        SetChartHost(nullptr);
        caddow.reset();
        recorders.reset();
        global.reset();
        SetMessageBoxProc({});
        SetFrameworkLogProc(FPrevLog);
    }

    // Hands a whole packet straight to the finish event, as the reassembler does once a packet is
    // complete, so reply tests need no socket.
    void feed(const Bytes& p) { proto->GetFinishEvent()(nullptr, p.data(), uint32_t(p.size()), nullptr); }
    void feed(uint16_t cmd, const Bytes& body, uint8_t tag = 0) { feed(packet(cmd, tag, body)); }

    std::vector<Received> receivedBy(const std::string& cls) const {
        std::vector<Received> r;
        for (const auto& x : g_received)
            if (x.cls == cls) r.push_back(x);
        return r;
    }

    // Builds a text reply: w is the tag that picks the plug-in and l the request number it sees as
    // its command. Name, date and time follow at body offsets 8, 41 and 45; behind the 15 header
    // bytes the date and time land at offsets 56 and 60 of a cached file.
    Bytes sql2(int32_t w, int32_t l, const std::string& md5, const std::string& text,
               uint32_t date = 20240105, uint32_t time = 93000) {
        return Body().i32(w).i32(l).text(md5, 33).u32(date).u32(time).istr(text).b;
    }
    Bytes codeTable(uint8_t market, const std::vector<std::string>& codes) {
        Body b;
        // The count is taken from the list itself, so it matches the entries that follow.
        b.u8(market).u32(20240105).u32(90000).u16(uint16_t(codes.size()));
        for (const auto& c : codes) b.bytes(codeName(c, "name", "NM"));
        return b.b;
    }
    Bytes dayBars(uint8_t market, const std::string& code) {
        Body b;
        b.u8(market).text(code, 10).u32(20240105);
        for (int i = 0; i < 6; ++i) b.f32(1);
        // The body holds a single bar, dated the day before the reply.
        return b.i32(0).i32(1).bytes(dayBar(20240104, 10)).b;
    }

    // A loopback peer for the socket client; what it receives.
    void connectClient() {
        // Port 0 lets the system choose a free port, so parallel runs do not collide. The port is
        // read back with serverPort after listen has succeeded.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { wire += peer->readAll(); });
        });
        client.Connect("127.0.0.1", server.serverPort());
        // Both ends are awaited. The client may count as connected before the server's
        // newConnection has run, and until then no handler collects bytes into wire.
        ASSERT_TRUE(testpeers::waitUntil([this] { return client.Connected() && peer; }));
        Global().Client = &client;
    }

    QApplication* app;
    TestFolder folder;
    ScratchStore store;
    TStockCodeList codeList;
    std::optional<GlobalStore> global;
    std::optional<RecorderPlugins> recorders;
    std::unique_ptr<TPluginCaddow> caddow;
    IPluginProtocol* proto = nullptr;
    int successes = 0;
    std::vector<Box> boxes;
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    // Collects what the peer receives until a test clears it, since TCP may deliver one packet in
    // several pieces.
    QByteArray wire;
    TSocketClientEx client;
    TFrameworkLogProc FPrevLog = nullptr;
};

Bytes toBytes(const QByteArray& b) {
    return Bytes(b.begin(), b.end());
}

}  // namespace

TEST_F(CaddowPlugin, IsARegisteredProtocolPlugInThatSupportsNoWindowKind) {
    for (auto t : {pstGrid, pstTable, pstList, pstDetail, pstThreadExec, pstCommand})
        EXPECT_FALSE(caddow->GetSupport(t));
    EXPECT_EQ(Plugins->FindPlugin("TPluginCaddow"), nullptr);  // not an entry of the plug-in list
}

// ---- the header callback -------------------------------------------------------------------

TEST_F(CaddowPlugin, HeaderCallbackGivesTheLengthOfATaggedPacketAndRefusesTheRest) {
    const auto head = proto->GetProcHeadEvent();
    struct Case {
        Bytes bytes;
        uint32_t expected;
    } cases[] = {
        {Body().u16(0xF0F0).u32(15).b, 15}, {Body().u16(0xF0F0).u32(70000).b, 70000},
        {Body().u16(0xF0F0).u32(14).b, 0},  {Body().u16(0xF0F0).u32(0).b, 0},
        {Body().u16(0xF1F0).u32(100).b, 0}, {Body().u16(0x0F0F).u32(100).b, 0},
    };
    // 15 bytes are the length of a packet with an empty body and so the smallest accepted: 15
    // passes, 14 does not. A result of 0 means refusal, for a wrong mark as well as for a short
    // length.
    for (const auto& c : cases) EXPECT_EQ(head(nullptr, c.bytes.data(), nullptr), c.expected);

    // Wired to a reassembler as the data module wires it: whole packets pass, a stream that
    // does not start with a packet is refused and nothing is dispatched.
    TBuffToPackage b2p(6, nullptr);
    // The reassembler was made with a header of 6 bytes, the 2-byte mark and the 4-byte length,
    // which is all the callback needs to tell the packet's size.
    b2p.SetOnProcessPackageHeader(
        [&](TBuffToPackage&, const uint8_t* p, void* d) { return head(nullptr, p, d); });
    b2p.SetOnFinishPack([this](TBuffToPackage&, const uint8_t* b, uint32_t n, void* d) {
        proto->GetFinishEvent()(nullptr, b, n, d);
    });
    // Two packets go in with a single push, so the finish event has to fire once for each of them.
    Bytes stream = packet(93, 1, sql2(1, 5, kName, "a"));
    const Bytes second = packet(93, 1, sql2(2, 6, kName, "b"));
    stream.insert(stream.end(), second.begin(), second.end());
    EXPECT_TRUE(b2p.PushBuff(stream.data(), uint32_t(stream.size())));
    EXPECT_EQ(g_received.size(), 2u);
    const Bytes garbage = {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'};
    // Ten bytes are more than a header, so the callback does get to see them. "GE" is not the
    // mark, it answers 0, and the push fails without a delivery.
    EXPECT_FALSE(b2p.PushBuff(garbage.data(), uint32_t(garbage.size())));
    EXPECT_EQ(g_received.size(), 2u);
}

// ---- login packet, keep-alive, requests ----------------------------------------------------

TEST_F(CaddowPlugin, LoginPacketIsCommand11WithTheThreeTextsEnciphered) {
    const std::string user = platform::utf8ToGbk("演示"), pass = "p@ss", version = "2.1.0";
    // The filler is not zero, so bytes the builder leaves unwritten would show up in the
    // comparison instead of passing as zeros.
    std::vector<uint8_t> buf(C_SEND_BUFFER_SIZE, 0xCC);
    const uint32_t n =
        proto->GetLoginBuffer(buf.data(), int(buf.size()), user.c_str(), pass.c_str(), version.c_str());
    const Bytes expected = enciphered(packet(11, 0, Body().wstr(user).wstr(pass).wstr(version).b, 1, 1));
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + n), expected);
    // Offset 6 is the byte right after the mark (2 bytes) and the length (4 bytes). It is readable
    // in the enciphered packet.
    EXPECT_EQ(buf[6], 3);  // options 3: the COMPRESS bit stays, a request is never compressed

    // A buffer too small for the packet gives no packet.
    std::vector<uint8_t> tiny(20);
    EXPECT_EQ(
        proto->GetLoginBuffer(tiny.data(), int(tiny.size()), user.c_str(), pass.c_str(), version.c_str()),
        0u);
}

TEST_F(CaddowPlugin, KeepAliveIsTheFifteenBytePacketOnTheWire) {
    const Bytes expected = enciphered(packet(0, 0, {}, 1, 1));
    ASSERT_EQ(expected.size(), 15u);
    // No connection: built in the buffer, sent nowhere.
    TGlobalState& g = Global();
    // The caller provides the buffer, and the packet is left in it even when no client is there to
    // send it.
    proto->HeartBeat(g.s_buffer, int(C_SEND_BUFFER_SIZE));
    EXPECT_EQ(Bytes(g.s_buffer, g.s_buffer + 15), expected);

    connectClient();
    proto->HeartBeat(g.s_buffer, int(C_SEND_BUFFER_SIZE));
    ASSERT_TRUE(testpeers::waitUntil([this] { return wire.size() >= 15; }));
    // The whole of wire is compared, not its first 15 bytes, so a second keep-alive received with
    // the first would fail the test.
    EXPECT_EQ(toBytes(wire), expected);
}

TEST_F(CaddowPlugin, RequestsCarryTheCachedRepliesDateAndTime) {
    connectClient();
    // Plug-ins send through this static hook, so it has to be set before DoSendData can reach the
    // protocol plug-in.
    TPluginBase::FSendData = proto->GetSendDataEvent();
    const QString sql = QString::fromUtf8("exec sp_jmw_诊股 'sh600000', 16");
    const std::string gbk = platform::utf8ToGbk(sql.toStdString());
    const std::string name = ReplyCacheName(sql);
    // Rebuilds the request with the test's own packet helpers. The name and the query stay the
    // same, so between two calls with the same tag and id only date and time can make a
    // difference.
    auto expectedRequest = [&](int tag, int id, uint32_t date, uint32_t time) {
        Body b;
        b.i32(tag).i32(id).text(name, 33).u32(date).u32(time).wstr(gbk).text("", 3);  // three pad bytes
        return enciphered(packet(93, 1, b.b, 1, 1));
    };

    // Nothing cached: date and time 0.
    TJMWData_V1 request{2, 17, sql};
    ASSERT_TRUE(TPluginBase::DoSendData(nullptr, 0, &request, sizeof request, nullptr, 0));
    const Bytes first = expectedRequest(2, 17, 0, 0);
    ASSERT_TRUE(testpeers::waitUntil([&] { return wire.size() >= qsizetype(first.size()); }));
    EXPECT_EQ(toBytes(wire), first);
    // The fixed part of a request is 70 bytes, a number the length limit in the next test rests
    // on.
    EXPECT_EQ(first.size(), 70 + gbk.size());

    // A cached reply's date and time (file offsets 56 and 60) go with the request.
    const Bytes cached = packet(93, 1, sql2(2, 17, name, "rows", 20240105, 150001));
    ASSERT_TRUE(WriteReplyCacheFile(name, cached.data(), uint32_t(cached.size())));
    // Without clearing, the first request would still be in wire: the wait would end at once and
    // the comparison would fail.
    wire.clear();
    ASSERT_TRUE(TPluginBase::DoSendData(nullptr, 0, &request, sizeof request, nullptr, 0));
    const Bytes second = expectedRequest(2, 17, 20240105, 150001);
    ASSERT_TRUE(testpeers::waitUntil([&] { return wire.size() >= qsizetype(second.size()); }));
    EXPECT_EQ(toBytes(wire), second);

    // A cache file too short to hold them counts as none.
    ASSERT_TRUE(WriteReplyCacheFile(name, cached.data(), 62));
    // The date fills offsets 56 to 59 and the time 60 to 63. A file cut to 62 bytes still has the
    // full date but half the time, and both are sent as 0, not the date alone.
    wire.clear();
    ASSERT_TRUE(TPluginBase::DoSendData(nullptr, 0, &request, sizeof request, nullptr, 0));
    ASSERT_TRUE(testpeers::waitUntil([&] { return wire.size() >= qsizetype(first.size()); }));
    EXPECT_EQ(toBytes(wire), first);
}

TEST_F(CaddowPlugin, ARequestThatCannotGoOutIsReportedToItsSender) {
    TPluginBase::FSendData = proto->GetSendDataEvent();
    TJMWData_V1 request{1, 1, "exec sp_x"};
    EXPECT_FALSE(TPluginBase::DoSendData(nullptr, 0, &request, sizeof request, nullptr, 0));  // not connected

    connectClient();
    // With the 70 fixed bytes, 16315 characters give a packet of 16385, the longest that is
    // accepted. One character more is refused.
    TJMWData_V1 longest{1, 1, QString(16315, QLatin1Char('x'))};
    EXPECT_TRUE(TPluginBase::DoSendData(nullptr, 0, &longest, sizeof longest, nullptr, 0));
    TJMWData_V1 tooLong{1, 1, QString(16316, QLatin1Char('x'))};
    EXPECT_FALSE(TPluginBase::DoSendData(nullptr, 0, &tooLong, sizeof tooLong, nullptr, 0));
    ASSERT_TRUE(testpeers::waitUntil([&] { return wire.size() >= 16385; }));
    // Gives the event loop up to 50 ms more, so that a packet sent by mistake has time to arrive
    // before the exact size is checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(wire.size(), 16385);  // only the one that fits
}

// ---- replies -------------------------------------------------------------------------------

TEST_F(CaddowPlugin, ReplyTextsReachThePlugInTheirTagNamesAndAreCached) {
    const Bytes reply = packet(93, 1, sql2(2, 42, kName, "股票ГΕ"));
    feed(reply);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].cls, "B");
    EXPECT_FALSE(g_received[0].isSend);
    EXPECT_EQ(g_received[0].cmd, 42);
    EXPECT_EQ(g_received[0].data, "股票ГΕ");
    EXPECT_EQ(g_received[0].len, int(std::string("股票ГΕ").size()));
    // The cache holds the packet byte for byte, header included, which is why date and time can
    // later be read from fixed offsets.
    EXPECT_EQ(readFile(folder.path / "Data" / "Cache" / kName), reply);

    // Tag 0 with request number 1 completes the login; a tag beyond the list reaches nobody.
    g_received.clear();
    feed(93, sql2(0, 1, kName, "x"), 1);
    // The tag 0 inside the body addresses no plug-in; it is the request number 1 with it that ends
    // the login.
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssInitData);
    feed(93, sql2(4, 1, kName, "y"), 1);
    feed(93, sql2(-1, 1, kName, "y"), 1);
    EXPECT_TRUE(g_received.empty());
    // A reply is cached even if its tag matches no plug-in. The name is the same each time, so the
    // file holds the last packet fed, the one with tag -1.
    EXPECT_EQ(readFile(folder.path / "Data" / "Cache" / kName), packet(93, 1, sql2(-1, 1, kName, "y")));
}

TEST_F(CaddowPlugin, ACachedReplyFirstThenTheServersEndsWithTheServersRows) {
    const QString sql = "exec sp_jmw_pool 1";
    const std::string name = ReplyCacheName(sql);
    const Bytes old = packet(93, 1, sql2(1, 7, name, "oldГΕ", 20240104));
    ASSERT_TRUE(WriteReplyCacheFile(name, old.data(), uint32_t(old.size())));

    // The plug-in answers itself from the cache, as it does before it asks the server.
    QByteArray local;
    ASSERT_TRUE(LoadLocalData(sql, local));
    // The local text ends in a zero and its length counts that zero, so the recorder sees it as
    // part of the data. The reply from the network comes without it, hence the '\0' in the first
    // comparison alone.
    Plugins->Items(0)->Plugin()->WriteData(7, local.constData(), int(local.size()));
    const Bytes fresh = packet(93, 1, sql2(1, 7, name, "newГnew2ГΕ", 20240105));
    feed(fresh);
    const auto got = receivedBy("A");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].data, std::string("oldГΕ") + '\0');
    EXPECT_EQ(got[1].data, "newГnew2ГΕ");
    // The fresh packet has replaced the older one under the same name, so the next local load
    // already gives the server's rows.
    EXPECT_EQ(readFile(folder.path / "Data" / "Cache" / name), fresh);
    ASSERT_TRUE(LoadLocalData(sql, local));
    EXPECT_EQ(local, QByteArray("newГnew2ГΕ") + QByteArray(1, '\0'));
}

TEST_F(CaddowPlugin, LoginResultsSetTheStateShowTheRefusalAndCallTheSuccessEvent) {
    struct Case {
        uint8_t tag;
        TSocketState state;
        const char* box;
    } cases[] = {
        {1, TSocketState::ssUnknow, "用户不存在"},
        {2, TSocketState::ssUnknow, "密码错误"},
        {3, TSocketState::ssUnknow, "您的版本不被支持,请更新软件"},
        {4, TSocketState::ssUnknow, "本版本不支持自动更新功能, 您的软件版本过旧,请登录官方网站重新下载安装"},
        {5, TSocketState::ssKickoff, nullptr},
    };
    // State and boxes are reset for each case, since the one before has left both changed. Being
    // kicked off, tag 5, sets its own state and shows no box.
    for (const auto& c : cases) {
        boxes.clear();
        Global().G_SocketState = TSocketState::ssLoging;
        feed(1, {}, c.tag);
        EXPECT_EQ(Global().G_SocketState.load(), c.state) << int(c.tag);
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.box));
            EXPECT_EQ(boxes[0].caption, QString::fromUtf8("系统提示"));
            EXPECT_EQ(boxes[0].icon, TMsgIcon::Error);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    EXPECT_EQ(successes, 0);

    Global().G_SocketState = TSocketState::ssLoging;
    // Tag 255 is the accepted login; the result lies in the packet's tag, and the refusals above
    // were fed with an empty body.
    feed(1, Body().wstr("demo").wstr("").wstr("1.0").u32(1).u16(3).f64(45000).istr("").b, 255);
    EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssInitData);
    EXPECT_EQ(Global().G_UserLv.load(), 16);  // whatever level the reply carries
    EXPECT_EQ(successes, 1);
}

TEST_F(CaddowPlugin, BroadcastsReachEveryPlugInInListOrder) {
    feed(108, codeTable(1, {"600000", "600004"}));
    // One plug-in failing on a quote does not keep the others from it.
    Plugins->Items(0)->Plugin()->CallCmd(C_CMD_THROW_ON, nullptr, C_CMD_DETAIL_CHANGED);
    // Drops whatever was recorded while preparing, so the list below holds the quote deliveries
    // alone.
    g_received.clear();
    Body q;
    // The count 2 announces two quotes. Each is sent to all three plug-ins before the next one
    // starts, which gives six deliveries grouped by code.
    q.u8(1).u8(0).u32(20240105).u32(93100).u16(2).bytes(quote("600004", 8)).bytes(quote("600000", 9));
    feed(102, q.b);
    std::vector<std::string> order;
    for (const auto& r : g_received) {
        order.push_back(r.cls + " " + std::to_string(r.cmd) + " " + r.data.substr(0, 6) + " " +
                        std::to_string(r.len));
        EXPECT_FALSE(r.isSend);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A 1002 600004 1", "B 1002 600004 1", "Drune 1002 600004 1",
                                               "A 1002 600000 1", "B 1002 600000 1", "Drune 1002 600000 1"}));
    EXPECT_EQ(toBytes(QByteArray::fromStdString(g_received[0].data)), quote("600004", 8));
    // A refuses both quotes, so there is one log line per quote. Its deliveries are still in the
    // list because the recorder notes a call before it fails.
    EXPECT_EQ(g_log.size(), 2u);  // the refusals, logged at the border

    // Day bars: 1003 as a command with the code text; buy/sell points: 1005 as data; big-order
    // days: 1004 as a command; pool quotes: 103 to the stock picker alone.
    g_received.clear();
    feed(104, dayBars(1, "600000"));
    feed(160, Body().u8(2).text("000001", 6).i32(0).i32(1).u32(1).u32(20240104).u8(1).b);
    feed(124, Body().u8(1).text("600004", 10).u32(0).f32(0).f32(0).f32(0).f32(0).i32(0).i32(0).b);
    feed(202, Body().u32(20240105).u32(1).u32(20240105).u32(1).u16(0).b);
    order.clear();
    for (const auto& r : g_received)
        order.push_back(r.cls + (r.isSend ? " cmd " : " data ") + std::to_string(r.cmd) + " " + r.data + " " +
                        std::to_string(r.len));
    // The last entry has two blanks because its text is empty: "Drune cmd 103", no data, length 0.
    EXPECT_EQ(order, (std::vector<std::string>{"A cmd 1003 600000 1", "B cmd 1003 600000 1",
                                               "Drune cmd 1003 600000 1", "A data 1005 000001 2",
                                               "B data 1005 000001 2", "Drune data 1005 000001 2",
                                               "A cmd 1004 600004 1", "B cmd 1004 600004 1",
                                               "Drune cmd 1004 600004 1", "Drune cmd 103  0"}));
}

// ---- the chart window ------------------------------------------------------------------------

TEST_F(CaddowPlugin, TheChartWindowIsDrivenThroughItsInterface) {
    // Without a chart window the store is still written.
    feed(104, dayBars(1, "600000"));
    EXPECT_TRUE(fs::exists(store.file("data/sh/Day/600000.day")));

    TPluginForm form;
    TWindowList list1, list2;
    // The window stands at index 1 in the first list and at 0 in the second, so the relabelling
    // has to find it by its object. "home" has no object and must keep its text.
    list1.AddObject("home", nullptr);
    list1.AddObject("K线图", &form);
    list2.AddObject("K线图", &form);
    form.SetWindowLists(&list1, &list2);
    FakeChart chart;
    chart.form = &form;
    chart.name = platform::utf8ToGbk("浦发银行");
    SetChartHost(&chart);

    // Day bars bind the K-line chart and the panel; the K-line reloads while it is the view shown.
    feed(104, dayBars(2, "000001"));
    // The window is not active yet, but view 0 is shown: the K-line reload depends on the view
    // alone. The panel gets its store and code without a reload, which needs an active window, as
    // the next round shows.
    EXPECT_EQ(chart.calls, (std::vector<std::string>{"kline store 2", "kline code 000001", "kline reload",
                                                     "panel store 2", "panel code 000001"}));
    chart.calls.clear();
    chart.view = 1;
    chart.active = true;
    feed(104, dayBars(1, "600000"));
    EXPECT_EQ(chart.calls, (std::vector<std::string>{"kline store 1", "kline code 600000", "panel store 1",
                                                     "panel code 600000", "panel reload"}));

    // Quotes reload the view shown and the panel while the window is active, and relabel its
    // window-list entries with the panel's stock either way.
    feed(108, codeTable(1, {"600000"}));
    Body q;
    q.u8(1).u8(0).u32(20240105).u32(93100).u16(1).bytes(quote("600000", 9));
    struct Case {
        int view;
        bool active;
        std::vector<std::string> calls;
    } cases[] = {
        {0, true, {"kline reload", "panel reload"}},
        {1, true, {"minutes reload", "panel reload"}},
        {0, false, {}},
    };
    for (const auto& c : cases) {
        chart.calls.clear();
        chart.view = c.view;
        chart.active = c.active;
        feed(102, q.b);
        EXPECT_EQ(chart.calls, c.calls) << c.view << c.active;
    }
    // The last case ran with an inactive window, and the labels are right all the same. The two
    // lists use different forms: the first the bare code, the second the code in brackets with the
    // name, converted from GBK.
    EXPECT_EQ(list1.Strings(1), "600000");
    EXPECT_EQ(list2.Strings(0), QString::fromUtf8("[600000]浦发银行"));
    EXPECT_EQ(list1.Strings(0), "home");

    // Today's minutes: loaded and computed; repainted only while the intraday view is shown.
    Body m;
    // Two minutes, 931 and 932, follow the count 2. The fake chart writes them as "10 2 932 1 0":
    // close, number of records, last time, market 1, no index.
    m.u8(1).u8(0).text("600000", 10).f32(10).f32(11).f32(9).f32(10.5f).u16(2);
    m.u16(931).f32(10.1f).f32(5).f32(50).u16(932).f32(10.2f).f32(6).f32(60);
    // Only the first element names std::tuple; the list takes its type from it and the braces
    // after it convert.
    for (auto [view, active, repaint] : {std::tuple{1, true, true}, {0, true, false}, {1, false, false}}) {
        chart.calls.clear();
        chart.view = view;
        chart.active = active;
        feed(105, m.b, 1);
        // Loading and computing are expected in all three rounds, also with the window inactive,
        // so the data is ready when the view is opened.
        std::vector<std::string> expected{"minutes 600000 10 2 932 1 0", "minutes calc"};
        if (repaint) expected.push_back("minutes repaint");
        EXPECT_EQ(chart.calls, expected) << view << active;
    }

    // Buy/sell points and score days reload the K-line chart only while it is shown and active.
    Body bsp;
    bsp.u8(1).text("600000", 6).i32(0).i32(1).u32(1).u32(20240104).u8(1);
    for (auto [view, active, reload] : {std::tuple{0, true, true}, {1, true, false}, {0, false, false}}) {
        chart.calls.clear();
        chart.view = view;
        chart.active = active;
        feed(160, bsp.b);
        // The count is enough here: one call for the reload, none otherwise, so the store and code
        // are not set again.
        EXPECT_EQ(chart.calls.size(), reload ? 1u : 0u);
    }
}

// ---- the code list, the sector index, the ex-rights table ------------------------------------

TEST_F(CaddowPlugin, ACodeTableRenewsTheCodeListOfItsMarket) {
    feed(108, codeTable(2, {"000001", "300750"}));
    feed(108, codeTable(1, {"600000"}));
    // The Shenzhen list still has its two entries after the table for market 1 arrived, so a table
    // replaces the codes of its own market and leaves the other alone.
    ASSERT_EQ(codeList.Records_SZ.size(), 2u);
    EXPECT_EQ(codeList.Records_SZ[1].Code.ToString(), "300750");
    ASSERT_EQ(codeList.Records_SH.size(), 1u);
    EXPECT_EQ(codeList.rowCount(), 3);
}

TEST_F(CaddowPlugin, SectorMembersAreWrittenToThePlateIndexFileAndBadNamesAreRefused) {
    // Plate name and stock codes sit in fields of 6 bytes, and the member count comes from the
    // list given.
    auto members = [](const std::string& plate, std::vector<std::pair<uint8_t, std::string>> list) {
        Body b;
        b.u32(20240105).u32(0).text(plate, 6).u16(uint16_t(list.size()));
        for (const auto& [mk, c] : list) b.u8(mk).text(c, 6);
        return b.b;
    };
    feed(153, members("880001", {{1, "600000"}, {2, "000001"}}));
    const fs::path file = store.file("Data/Plate/PlateIndex.ini");
    ASSERT_TRUE(fs::exists(file));
    // The file is read back through a new object, so the check covers what is on disk and not what
    // the writer holds in memory.
    TMemIniFile onDisk(file);
    EXPECT_EQ(onDisk.ReadInteger("PlateIndex", "880001", 0), 2);
    // Members are numbered from 0, so key 1 is the second one: market 2 becomes the prefix SZ in
    // front of 000001. The first check read the number of members, 2.
    EXPECT_EQ(onDisk.ReadString("880001", "1", ""), "SZ000001");

    // The names below contain brackets or an equals sign, which have a meaning in an ini file and
    // could break its sections. The file must stay the same byte for byte, with one log line per
    // refused plate.
    const Bytes before = readFile(file);
    feed(153, members("88]=01", {{1, "600000"}}));
    feed(153, members("[8801", {{1, "600000"}}));
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(CaddowPlugin, TheMarketStoresReadExRightsFromTheStoreTheDispatcherFills) {
    EXPECT_EQ(store.sh->CQManager(), nullptr);
    feed(182,
         Body().u32(20240105).i32(0).u8(1).text("600000", 6).u8(1).f32(0.5f).f32(0).f32(0).f32(0).f32(0).b);
    // Both market stores point to the one shared table, so events fed for market 1 are read
    // through either store and told apart by the market argument.
    EXPECT_EQ(store.sh->CQManager(), store.cq.get());
    EXPECT_EQ(store.sz->CQManager(), store.cq.get());
    std::vector<TstkCQRec> events;
    store.sh->CQManager()->ReadByCode("600000", MARKET_SH, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].Dividend, 0.5f);
}
