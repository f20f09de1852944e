// The protocol plug-in against quote-server on 127.0.0.1 over a sample database, wired as the
// data module wires it: the socket client's bytes through a reassembler with the plug-in's two
// callbacks, the login packet sent on connect, the initial requests from the login-success
// event. The store of a scratch program folder fills from the real server's replies.
#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReplyDispatcher.h"
#include "caddowTestSupport.h"
#include "dispatchTestSupport.h"

#include "AppHost.h"
#include "BuffToPackage.h"
#include "Caddow.Plugin.h"
#include "CaddowRecorder.h"
#include "Global.h"
#include "IniFiles.h"
#include "JMWData.h"
#include "JMW_Protocol_V2_Requests.h"
#include "PluginBase.h"
#include "cxGridExt.h"
#include "peerProcess.h"
#include "quoteServerProcess.h"
#include "sampleServer.h"
#include "socketClient.h"

using namespace dispatchtest;

namespace {

// One broadcast as the recorder plug-in saw it, with its payload copied so that a test can read it
// after the broadcast has returned.
struct Received {
    std::string cls;
    int cmd;
    std::string data;
};
std::vector<Received> g_received;
// How the payload is read depends on the command: a quote-arrived payload is taken as a
// NUL-terminated string and its length ignored, a detail-changed one is noted without its bytes,
// and others are copied by length, a null pointer giving an empty string.
void record(const char* cls, bool, int cmd, const void* data, int len) {
    std::string bytes;
    if (cmd == C_CMD_QUOTE_ARRIVED)
        bytes = static_cast<const char*>(data);
    else if (cmd != C_CMD_DETAIL_CHANGED && data)
        bytes.assign(static_cast<const char*>(data), size_t(len));
    g_received.push_back({cls, cmd, bytes});
}
// Searches everything recorded since SetUp cleared the list and removes nothing, so a command that
// arrived earlier in the same test also counts as a match.
bool receivedCmd(int cmd) {
    for (const auto& r : g_received)
        if (r.cmd == cmd) return true;
    return false;
}

// Builds a request into a work buffer and sends it, as the terminal's senders do.
bool send(const std::function<uint32_t(std::span<uint8_t>)>& build) {
    // The builder writes into this buffer and returns the packet's length, so one request must fit
    // in 4096 bytes.
    std::vector<uint8_t> b(4096);
    return SendData(b.data(), build(b));
}

// The server is shared by the suite, while each test gets its own plug-in, socket client,
// reassembler and store folder. A test therefore starts logged out and with nothing cached from
// the one before.
class CaddowE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testpeers::app();
        sample = new testsupport::TSampleServer("velmora-e2e-caddow-", {12, 60, {"demo:demo:8"}});
        sample->start({"--push-ms", "200"});
        // Points into the sample object, so it is usable only until TearDownTestSuite deletes
        // that.
        server = &sample->process();
    }
    static void TearDownTestSuite() {
        EXPECT_EQ(sample->stop(), "");
        delete sample;
    }

    CaddowE2E() : folder("velmora-e2e-caddow-"), store(folder.path) {}

    void SetUp() override {
        g_received.clear();
        // Message boxes are collected instead of shown, keeping just their first text. The handler
        // captures this fixture, which is why TearDown replaces it with an empty one.
        SetMessageBoxProc([this](const QString& t, const QString&, TMsgIcon) { boxes.push_back(t); });
        global.emplace(store, codeList);
        Global().G_SocketState = TSocketState::ssUnknow;
        recorders.emplace(std::initializer_list<const char*>{"TPluginRecorderA"}, &record);

        caddow = std::make_unique<TPluginCaddow>();
        caddow->SetProgramDir(folder.path);
        // A second view of the object caddow owns, not an owner itself; it must not be used once
        // caddow is reset.
        proto = dynamic_cast<IPluginProtocol*>(static_cast<TPluginBase*>(caddow.get()));
        TPluginBase::FSendData = proto->GetSendDataEvent();
        // The login-success callback asks for both code tables and the ex-rights newer than the store's.
        proto->SetLoginSuccessEvent([this] {
            // Counted rather than flagged, so that a login event fired twice would fail the test.
            ++successes;
            for (TClientFileManater* m : {store.sh.get(), store.sz.get()}) {
                // The head is null while the store has no code table; date and time then go out as
                // zeros.
                const TstkDataHeaderFull* h = m->CodeName()->Head();
                send([&](std::span<uint8_t> b) {
                    return TjmwPackFromClient::CodeName2(b, m->Market(), h ? h->Date : 0, h ? h->Time : 0, 3);
                });
            }
            const TstkDataHeaderFull* cq = store.cq->GetHead();
            send([&](std::span<uint8_t> b) {
                return TjmwPackFromClient::CQ(b, cq ? cq->Date : 0, cq ? cq->Count : 0, 3);
            });
            // Set after the three requests have been handed over, so a test that sees ssLogon
            // knows they were issued. Their replies still have to be awaited separately.
            Global().G_SocketState = TSocketState::ssLogon;
        });

        b2p = std::make_unique<TBuffToPackage>(6, nullptr);
        b2p->SetOnProcessPackageHeader([this](TBuffToPackage&, const uint8_t* p, void* d) {
            return proto->GetProcHeadEvent()(nullptr, p, d);
        });
        b2p->SetOnFinishPack([this](TBuffToPackage&, const uint8_t* p, uint32_t n, void* d) {
            proto->GetFinishEvent()(nullptr, p, n, d);
        });
        client.SetOnReceive([this](TSocketClient*, const char* b, int n) {
            // A refused push is remembered here and checked at the end of the test, since the
            // callback has no way to fail it directly.
            if (!b2p->PushBuff(b, uint32_t(n))) refused = true;
        });
        client.SetOnConnect([this](TSocketClient*) {
            TGlobalState& gs = Global();
            // The shared send buffer stays locked from building the packet until it is sent, so
            // that another sender taking the lock cannot overwrite it in between.
            std::lock_guard lock(gs.G_Send_Locker);
            const uint32_t n = proto->GetLoginBuffer(gs.s_buffer, int(C_SEND_BUFFER_SIZE), user.c_str(),
                                                     password.c_str(), "2.0.1");
            SendData(gs.s_buffer, n);
        });
        Global().Client = &client;
    }

    void TearDown() override {
        // Disconnecting comes first because the socket callbacks reach the plug-in through proto,
        // which dangles once caddow is reset.
        client.Disconnect();
        caddow.reset();
        recorders.reset();
        global.reset();
        SetMessageBoxProc({});
    }

    // Credentials and state are set before Connect because the connect callback reads the
    // credentials to build the login packet. It does not wait for the outcome; the tests poll for
    // that.
    void login(const std::string& u, const std::string& p) {
        user = u;
        password = p;
        Global().G_SocketState = TSocketState::ssLoging;
        client.Connect("127.0.0.1", server->port());
    }

    static testsupport::TSampleServer* sample;
    static quoteserver::QuoteServerProcess* server;

    // Must stay declared before store, which is constructed from its path. Destruction runs in
    // reverse, so the store goes before the folder.
    TestFolder folder;
    ScratchStore store;
    TStockCodeList codeList;
    std::optional<GlobalStore> global;
    std::optional<RecorderPlugins> recorders;
    std::unique_ptr<TPluginCaddow> caddow;
    IPluginProtocol* proto = nullptr;
    std::unique_ptr<TBuffToPackage> b2p;
    // Declared after the reassembler its receive callback feeds, and so destroyed before it.
    TSocketClientEx client;
    std::string user, password;
    int successes = 0;
    bool refused = false;
    std::vector<QString> boxes;
};
testsupport::TSampleServer* CaddowE2E::sample = nullptr;
quoteserver::QuoteServerProcess* CaddowE2E::server = nullptr;

std::string codeAt(const TBufferFile_CodeNameEx& f, int i) {
    return f.GetCodeByIndex(i);
}

}  // namespace

TEST_F(CaddowE2E, LogsInAndFillsTheStoreFromTheServersReplies) {
    login("demo", "demo");
    ASSERT_TRUE(testpeers::waitUntil([&] { return Global().G_SocketState.load() == TSocketState::ssLogon; }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Global().G_UserLv.load(), 16);

    // Both code tables, the realtime files with the same codes, the code list.
    ASSERT_TRUE(testpeers::waitUntil([&] {
        // The tables arrive in separate replies, so the wait covers both markets' files and both
        // code lists before anything is compared.
        return store.sh->CodeName()->Head() && store.sz->CodeName()->Head() && !codeList.Records_SZ.empty() &&
               !codeList.Records_SH.empty();
    }));
    for (TClientFileManater* m : {store.sh.get(), store.sz.get()}) {
        const TBufferFile_CodeNameEx& codes = *m->CodeName();
        const int n = int(codes.Head()->Count);
        // Stops here on an empty table, since the checks below use n - 1 as an index.
        ASSERT_GT(n, 0);
        EXPECT_EQ(int(m->Detail()->Head()->Count), n);
        // Comparing the last code here and the first one below checks that the realtime files keep
        // the code table's order, not just its size.
        EXPECT_EQ(m->Detail()->GetCodeByIndex(n - 1), codeAt(codes, n - 1));
        EXPECT_EQ(m->Minute()->GetCodeByIndex(0), codeAt(codes, 0));
        EXPECT_EQ(int(m->IlvoDetail()->Head()->Count), n);
    }
    EXPECT_EQ(int(codeList.Records_SH.size()), int(store.sh->CodeName()->Head()->Count));
    // The ex-rights batches the server holds, each appended; the header keeps the next number.
    ASSERT_TRUE(testpeers::waitUntil([&] { return store.cq->GetHead() && store.cq->GetHead()->Count > 0; }));

    // Day bars of a stock, with the broadcast that they arrived.
    const std::string code = codeAt(*store.sh->CodeName(), 0);
    ASSERT_TRUE(send([&](std::span<uint8_t> b) { return TjmwPackFromClient::DayData(b, 1, code, 0, 0, 3); }));
    ASSERT_TRUE(testpeers::waitUntil([&] { return receivedCmd(C_CMD_QUOTE_ARRIVED); }));
    uint32_t date = 0, count = 0;
    ASSERT_TRUE(store.sh->Day()->GetLastDate(code, date, count));
    EXPECT_GE(count, 59u);

    // Registered quotes are pushed and written into the quote file.
    ASSERT_TRUE(send([&](std::span<uint8_t> b) {
        // The list is built in place in the send buffer: begin, add stocks, then end, which
        // returns the length to send.
        auto list = TjmwPackFromClient::RegisteHQ_Begin(b);
        list.AddStock(1, code);
        return TjmwPackFromClient::RegisteHQ_End(b, 3);
    }));
    ASSERT_TRUE(testpeers::waitUntil([&] { return receivedCmd(C_CMD_DETAIL_CHANGED); }));
    TstkDetailClientRec q{};
    {
        // Held just while the record is copied out; the checks below work on the copy.
        TReadLock<TBufferFile_ClientDetail> lock(*store.sh->Detail());
        ASSERT_TRUE(store.sh->Detail()->ReadRecordBufferByCode(code, &q, sizeof q));
    }
    // The unary plus hands the macro a plain value instead of a reference to the record's own
    // field.
    EXPECT_NE(+q.Date, 0u);
    EXPECT_EQ(q.Code.ToString(), code);

    // A plug-in's request: the reply reaches it by its tag and is cached under its text's name.
    const QString sql = "exec Free 1";
    // The 77 is the tag: the reply is broadcast with it as the command, which is what
    // receivedCmd(77) waits for.
    TJMWData_V1 request{1, 77, sql};
    ASSERT_TRUE(TPluginBase::DoSendData(nullptr, 0, &request, sizeof request, nullptr, 0));
    ASSERT_TRUE(testpeers::waitUntil([&] { return receivedCmd(77); }));
    QByteArray cached;
    EXPECT_TRUE(ReadReplyCacheFile(ReplyCacheName(sql), cached));
    EXPECT_GE(cached.size(), 15 + 53);

    // The keep-alive goes out and its answer is taken without effect.
    proto->HeartBeat(Global().s_buffer, int(C_SEND_BUFFER_SIZE));
    // Nothing observable marks the answer's arrival, so the test runs the event loop for a fixed
    // time before checking that no data was refused and no box appeared.
    testpeers::spin(300);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CaddowE2E, AWrongPasswordIsRefusedWithItsMessage) {
    login("demo", "wrong");
    // The message box is the signal that the refusal has been handled.
    ASSERT_TRUE(testpeers::waitUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0], QString::fromUtf8("密码错误"));
    // login set ssLoging, so finding ssUnknow here shows that the refusal put the state back, not
    // that it was left over from SetUp.
    EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssUnknow);
    // The success event did not fire, so its initial requests were not sent either.
    EXPECT_EQ(successes, 0);
}
