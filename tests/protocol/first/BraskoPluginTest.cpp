// The first-generation protocol plug-in as the host loads it: by class name from libBrasko.so in
// the program folder, beside a recording plug-in that receives the replies routed to it.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "../../core/framework/framework/TestSupport.h"
#include "AppHost.h"
#include "BraskoPlugin.h"
#include "BuffToPackage.h"
#include "FirstGenFixtures.h"
#include "Global.h"
#include "JMWProtocol_V1.h"
#include "RecorderPlugin.h"
#include "programPath.h"
#include "testDir.h"

namespace fs = std::filesystem;

namespace {

using TDelivery = std::tuple<int, std::string, int>;
// The recorder takes a bare function address, which cannot capture a fixture, so what it receives
// goes into this static list. The list outlives each test; SetUp has to clear it, or one test
// would count another's replies.
std::vector<TDelivery>& deliveries() {
    static std::vector<TDelivery> v;
    return v;
}
// Its address travels through a void pointer in SetUp, so the compiler cannot check this signature
// against the one the recorder calls. Len is kept beside Text so that a test can compare the
// reported length with the text itself.
void recordDelivery(int ID, const std::string& Text, int Len) {
    deliveries().emplace_back(ID, Text, Len);
}

// One message box the plug-in asked for. SetUp fills it by position, so the members must stay in
// the order text, caption, icon.
struct TBox {
    QString Text, Caption;
    TMsgIcon Icon;
};

// A received first-generation packet: header, two tags, serial and reserved bytes, two bytes
// the reader skips, then the body text.
std::vector<uint8_t> packet(uint8_t tag1, uint8_t tag2, std::vector<uint8_t> rest) {
    std::vector<uint8_t> p(13);
    // The header's length counts the two tags and the rest, but not the 13 header bytes. A data
    // reply with an empty text has a rest of 4, so the header says 6 and the packet is 19 bytes
    // long.
    BuildPacketHeader(p.data(), static_cast<uint32_t>(rest.size() + 2));
    p.push_back(tag1);
    p.push_back(tag2);
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

// The serial picks the receiver: 0 is handled by the protocol plug-in itself, and n above 0 means
// the plug-in at index n - 1 of the list. The reserved byte comes back as the ID of the delivery.
std::vector<uint8_t> dataReply(uint8_t serial, uint8_t reserved, const std::string& gbk) {
    std::vector<uint8_t> rest = {serial, reserved, 0, 0};
    rest.insert(rest.end(), gbk.begin(), gbk.end());
    return packet(11, 12, rest);
}

class BraskoPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        deliveries().clear();
        boxes.clear();
        // Boxes are recorded instead of shown. The lambda holds this fixture's address, so
        // TearDown must take it out again before the fixture is destroyed.
        SetMessageBoxProc([this](const QString& t, const QString& c, TMsgIcon i) {
            boxes.push_back({t, c, i});
        });
        Plugins = new TPluginList;
        // The two indexes are asserted because the tests address plug-ins by serial: the recorder
        // at 0 answers to serial 1, and Brasko at 1 to serial 2. Swapping the two lines would send
        // the replies to the wrong one.
        ASSERT_EQ(Plugins->Add(TPluginLib::Create("BraskoRecorder", "TPluginRecorder")), 0);
        ASSERT_EQ(Plugins->Add(TPluginLib::Create("Brasko", "TPluginBrasko")), 1);
        Plugins->Items(0)->Plugin()->CallCmd(C_CMD_SET_RECORDER, reinterpret_cast<void*>(&recordDelivery), 0);
        brasko = dynamic_cast<TPluginBrasko*>(Plugins->Items(1)->Plugin());
        ASSERT_NE(brasko, nullptr);
        protocol = Supports<IPluginProtocol>(static_cast<TPluginBase*>(brasko));
        ASSERT_NE(protocol, nullptr);
        finish = protocol->GetFinishEvent();
        // Starting in the logging-in state makes both outcomes visible: success moves it to
        // ssInitData, refusal to ssUnknow.
        Global().G_SocketState = TSocketState::ssLoging;
        Global().G_UserLv = 0;
    }
    void TearDown() override {
        delete Plugins;
        Plugins = nullptr;
        SetMessageBoxProc({});
        Global().G_SocketState = TSocketState::ssUnknow;
    }
    // Hands over a packet as if a reassembler had just completed it. Nothing cuts or checks it on
    // the way, so tests can pass packets whose real size disagrees with their header.
    void push(const std::vector<uint8_t>& p) {
        finish(nullptr, p.data(), static_cast<uint32_t>(p.size()), nullptr);
    }

    std::vector<TBox> boxes;
    TPluginBrasko* brasko = nullptr;
    IPluginProtocol* protocol = nullptr;
    TFinishPackEvent finish;
};

}  // namespace

TEST_F(BraskoPlugin, LoadsByClassNameAndSupportsNothing) {
    ASSERT_NE(GetPluginClass("TPluginBrasko"), nullptr);
    EXPECT_STREQ(brasko->ClassType()->ClassName(), "TPluginBrasko");
    EXPECT_EQ(*TPluginBrasko::Myself(), brasko);
    for (auto t : {pstGrid, pstTable, pstList, pstDetail, pstThreadExec, pstCommand})
        EXPECT_FALSE(brasko->GetSupport(t));
    EXPECT_EQ(brasko->CallCmd(5, nullptr, 0), 0);
}

TEST_F(BraskoPlugin, DataRepliesGoToThePlugInTheyName) {
    LogCapture log;
    const std::string text = "1\xA7\xA4\xCD\xB7\xCC\xF5\xA7\xA4\xA6\xA5";  // 1Г头条ГΕ
    // The text is expected back as the same GBK bytes, marks included; the plug-in passes it on
    // without decoding it.
    push(dataReply(1, 7, text));
    push(dataReply(1, 8, ""));
    push(dataReply(3, 9, text));  // no third plug-in: dropped
    push(dataReply(2, 9, text));  // Brasko itself takes nothing
    ASSERT_EQ(deliveries().size(), 2u);
    EXPECT_EQ(deliveries()[0], TDelivery(7, text, static_cast<int>(text.size())));
    EXPECT_EQ(deliveries()[1], TDelivery(8, "", 0));
    EXPECT_TRUE(log.contains("first-generation reply 9 for plug-in 3 dropped"));

    // Too short for its head: refused and logged, nothing delivered.
    deliveries().clear();
    // The full packet is 19 bytes: 13 of header, 2 tags and 4 before the text. Cut to 18 it lacks
    // one byte of that head, and cut to 16 it ends right after the serial.
    std::vector<uint8_t> shortReply = dataReply(1, 7, "");
    shortReply.resize(18);
    push(shortReply);
    shortReply.resize(16);
    push(shortReply);
    EXPECT_TRUE(deliveries().empty());
    EXPECT_TRUE(log.contains("first-generation packet of 18 bytes refused"));
    EXPECT_TRUE(log.contains("first-generation packet of 16 bytes refused"));
}

TEST_F(BraskoPlugin, LoginCompleteReplySetsStateAndCallsBack) {
    int called = 0;
    // No callback is set yet, so this first reply shows that the state changes without one.
    push(dataReply(0, 1, ""));
    EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssInitData);
    // Put back by hand, since the first reply already left ssInitData and the check below would
    // otherwise pass on the old value.
    Global().G_SocketState = TSocketState::ssLoging;
    protocol->SetLoginSuccessEvent([&] { ++called; });
    push(dataReply(0, 1, ""));
    EXPECT_EQ(called, 1);
    EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssInitData);
    push(dataReply(0, 4, ""));  // other ids of serial 0 do nothing
    EXPECT_EQ(called, 1);
}

TEST_F(BraskoPlugin, CodeTableRepliesWriteTheMarketFiles) {
    LogCapture log;
    const fs::path dir = platform::programDir();
    // Remembered before the replies create the folder, so that the cleanup removes the whole of it
    // just when this test made it.
    const bool hadData = fs::exists(platform::resolvePath(dir, "data"));
    const std::string rows =
        "600000\xA7\xA4\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0\xA7\xA4PFYH\xA7\xA4\xA6\xA5";  // 600000Г浦发银行ГPFYHГΕ
    // With serial 0, id 2 carries the Shanghai table and id 3 the Shenzhen one; the id alone
    // decides which file is written.
    push(dataReply(0, 2, rows));
    push(dataReply(0, 3,
                   rows + "000001\xA7\xA4\xC6\xBD\xB0\xB2\xA7\xA4PA\xA7\xA4\xA6\xA5"));  // + 000001Г平安ГPAГΕ
    const fs::path sh = platform::resolvePath(dir, "data/sh/codenameex.dat");
    const fs::path sz = platform::resolvePath(dir, "data/sz/codenameex.dat");
    // The file is a 4-byte little-endian count of the record bytes, then 22-byte records. One row
    // gives 0x16 = 22, and the record itself must equal the first one of the three-row fixture,
    // which holds the same stock.
    EXPECT_EQ(readWholeFile(sh),
              std::string("\x16\0\0\0", 4) + std::string(kCodeTable3.begin() + 4, kCodeTable3.begin() + 26));
    const std::string szBytes = readWholeFile(sz);
    ASSERT_EQ(szBytes.size(), 4u + 44);
    // The second record starts at 4 + 22 = 26: 6 bytes of code, 8 of GBK name and 8 of short name,
    // the last two padded with zeros. The explicit 22 keeps the zeros in the expected string.
    EXPECT_EQ(szBytes.substr(26, 22), std::string("000001\xC6\xBD\xB0\xB2\0\0\0\0PA\0\0\0\0\0\0", 22));

    // A reply without rows leaves the file as it was, and says why.
    push(dataReply(0, 2, "nothing"));
    EXPECT_EQ(readWholeFile(sh).size(), 26u);
    EXPECT_TRUE(log.contains("reply without rows"));

    fs::remove(sh);
    fs::remove(sz);
    if (!hadData) fs::remove_all(platform::resolvePath(dir, "data"));
}

TEST_F(BraskoPlugin, LoginAcceptedSetsTheLevelTo16) {
    // The level word sent is 5, yet the level becomes 16: the plug-in sets a fixed level and does
    // not copy the word.
    push(packet(0, 0, {0x05, 0x00}));
    EXPECT_EQ(Global().G_UserLv.load(), 16);
    // Too short for the level word: refused, nothing changes.
    LogCapture log;
    // 3 differs from both the starting 0 and the accepted 16, so either kind of change would show.
    Global().G_UserLv = 3;
    push(packet(0, 0, {}));
    EXPECT_EQ(Global().G_UserLv.load(), 3);
    EXPECT_TRUE(log.contains("refused"));
}

TEST_F(BraskoPlugin, LoginRefusedShowsTheReasonAndResetsTheState) {
    struct Case {
        uint8_t reason;
        const char* text;
    };
    // A null text marks a reason that opens no box. The state must be reset for those as well.
    const Case cases[] = {
        {1, "无法登录服务器，该用户已经在其他地方登陆!"},
        {2, "无法登录服务器，用户名或密码错误!"},
        {3, "无法登录，该服务器用户已满，请选择其他服务器!"},
        {5, "版本错误!"},
        {4, nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // Set anew for every case, because the case before leaves ssUnknow and the check would
        // then prove nothing.
        Global().G_SocketState = TSocketState::ssLoging;
        push(packet(1, 1, {c.reason, 0}));
        EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssUnknow) << int(c.reason);
        if (!c.text) {
            EXPECT_TRUE(boxes.empty()) << int(c.reason);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << int(c.reason);
        EXPECT_EQ(boxes[0].Text, QString::fromUtf8(c.text));
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("系统提示"));
        EXPECT_EQ(boxes[0].Icon, TMsgIcon::Error);
    }
    // Without a reason byte the login is still refused, silently.
    boxes.clear();
    Global().G_SocketState = TSocketState::ssLoging;
    push(packet(1, 1, {}));
    EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssUnknow);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BraskoPlugin, KindsWithoutHandlingChangeNothing) {
    for (auto tags : {std::pair<uint8_t, uint8_t>{12, 12}, {12, 13}, {7, 7}}) {
        // The body names serial 1 and id 1, so a packet wrongly taken for a data reply would reach
        // the recorder and show up in the list.
        push(packet(tags.first, tags.second, {1, 1, 0, 0, 'x'}));
        EXPECT_TRUE(deliveries().empty());
        EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssLoging);
        EXPECT_TRUE(boxes.empty());
    }
    // Packets without even a complete header; the callback has to return without reading past
    // them.
    push({});
    push({0xFD});
}

TEST_F(BraskoPlugin, LoginAndKeepAlivePackets) {
    TGlobalState& g = Global();
    g.G_UserID = QStringLiteral("张三");
    g.G_UserPswd = QStringLiteral("pw");
    g.G_Version = QStringLiteral("1.0.3");
    // The three texts and the null buffer go unused: the packet is built in the global send buffer
    // from the user, password and version set above, with the name converted to GBK.
    const uint32_t n = protocol->GetLoginBuffer(nullptr, 0, "ignored", "ignored", "ignored");
    ASSERT_EQ(n, kLoginZhang.size());
    EXPECT_EQ(std::vector<uint8_t>(g.s_buffer, g.s_buffer + n), kLoginZhang);
    g.G_UserID.clear();
    g.G_UserPswd.clear();
    g.G_Version.clear();

    // Not connected: built, not sent, and no crash.
    protocol->HeartBeat(g.s_buffer, C_SEND_BUFFER_SIZE);
    EXPECT_EQ(std::vector<uint8_t>(g.s_buffer, g.s_buffer + 17), kHeartBeat);
    // One byte less than the 17 a keep-alive needs, so the filler must stay untouched.
    std::vector<uint8_t> small(16, 0xEE);
    protocol->HeartBeat(small.data(), 16);
    EXPECT_EQ(small, std::vector<uint8_t>(16, 0xEE));
}

TEST_F(BraskoPlugin, SendHookReportsTheRequestAsNotSent) {
    LogCapture log;
    // The hook is a static member shared by all plug-ins, so the old one is put back at the end of
    // the test.
    const TSendDataEvent saved = TPluginBase::FSendData;
    TPluginBase::FSendData = protocol->GetSendDataEvent();
    TJMWData_V1 req{1, 42, QStringLiteral("sp_JMW_今日头条 12,16")};
    EXPECT_FALSE(TPluginBase::DoSendData(nullptr, 1, &req, 12, nullptr, 0));
    EXPECT_TRUE(log.contains("request 42 not sent"));
    EXPECT_FALSE(TPluginBase::DoSendData(nullptr, 1, nullptr, 0, nullptr, 0));
    TPluginBase::FSendData = saved;
}

// The plug-in's own callbacks on a reassembler with the first generation's 13-byte header.
TEST_F(BraskoPlugin, CallbacksDriveAReassembler) {
    const TProcessPackageHeaderEvent head = protocol->GetProcHeadEvent();
    EXPECT_EQ(head(nullptr, kHeader0x1234.data(), nullptr), 0x1234u + 13);
    TBuffToPackage splitter(C_TW_HEADER_SIZE, nullptr);
    // The adapters drop the splitter argument and pass a null sender, which the plug-in's
    // callbacks accept.
    splitter.SetOnProcessPackageHeader(
        [&](TBuffToPackage&, const uint8_t* p, void* d) { return head(nullptr, p, d); });
    splitter.SetOnFinishPack(
        [&](TBuffToPackage&, const uint8_t* b, uint32_t n, void* d) { finish(nullptr, b, n, d); });

    std::vector<uint8_t> stream;
    for (const auto& p :
         {dataReply(1, 1, "a\xA7\xA4\xA6\xA5"), std::vector<uint8_t>(kHeartBeat), dataReply(1, 2, "b")})
        stream.insert(stream.end(), p.begin(), p.end());
    // The stream is 24 + 17 + 20 = 61 bytes, so the last chunk is a single byte. The chunk at 39
    // holds the end of the keep-alive and the first byte of the next reply, and both must come out
    // right.
    for (size_t at = 0; at < stream.size(); at += 3)
        ASSERT_TRUE(splitter.PushBuff(stream.data() + at,
                                      static_cast<uint32_t>(std::min<size_t>(3, stream.size() - at))));
    // Three packets but two deliveries, since the keep-alive goes to no plug-in.
    ASSERT_EQ(deliveries().size(), 2u);
    EXPECT_EQ(std::get<1>(deliveries()[0]), "a\xA7\xA4\xA6\xA5");
    EXPECT_EQ(std::get<0>(deliveries()[1]), 2);

    std::vector<uint8_t> foreign = kHeartBeat;
    // Byte 5 lies among the eight hexadecimal digits at 4 to 11. The header callback then returns
    // 0, which makes PushBuff fail.
    foreign[5] = 'q';
    EXPECT_FALSE(splitter.PushBuff(foreign.data(), static_cast<uint32_t>(foreign.size())));
}
