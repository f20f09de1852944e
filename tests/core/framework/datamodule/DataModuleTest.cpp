// The data module with a protocol plug-in of the tests (libTestProtocol.so) and a loopback
// server: the store it opens, protocol loading failures, the login timer, the login and the
// after-login requests, the refused chunk, the reassembler across connections and the re-login
// message.
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"
#include "stkVoskHisFile.h"

#include "DataModuleTestSupport.h"

#include <QScreen>
#include <QThread>

#include <cstring>
#include <fstream>

#include "IniFiles.h"
#include "StyleRepository.h"
#include "SystemInit.h"
#include "cxGridExt.h"
#include "programPath.h"
#include "testDir.h"

using namespace dmtest;

namespace {

std::string hex(const QByteArray& b) {
    return b.toHex().toStdString();
}

QByteArray fromHex(const char* h) {
    return QByteArray::fromHex(h);
}

// A code-table file: the header (Count, Len, Date, Time as given, DataPos 149) and `records`
// records "60000<i>" named "N<i>"; `size` < 149 writes only that many header bytes.
void writeCodeTable(const std::filesystem::path& file, uint32_t count, uint32_t len, int records,
                    uint32_t date = 0, uint32_t time = 0, size_t size = sizeof(TstkDataHeaderFull)) {
    std::filesystem::create_directories(file.parent_path());
    TstkDataHeaderFull h{};
    h.Version = 1;
    h.FileType = 2;
    h.Len = len;
    h.DataPos = 149;
    h.Count = count;
    h.Date = date;
    h.Time = time;
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    bytes.resize(size);
    for (int i = 0; size == sizeof h && i < records; ++i) {
        char rec[22] = {};
        const std::string code = "60000" + std::to_string(i);
        const std::string name = "N" + std::to_string(i);
        std::memcpy(rec, code.data(), 6);
        std::memcpy(rec + 6, name.data(), name.size());
        bytes.append(rec, 22);
    }
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string codeOf(const TstkCodeNameEx& r) {
    return std::string(reinterpret_cast<const char*>(&r), 6);
}

}  // namespace

// ---- store -----------------------------------------------------------------------------------

TEST_F(DataModuleTest, OpensTheWholeStoreOfBothMarketsAndClosesItAgain) {
    writeCodeTable(Dir / "data/sh/CodeNameEx.dat", 2, 44, 2);
    std::filesystem::create_directories(Dir / "data/PLATE");
    std::ofstream(Dir / "data/PLATE/plateindex.ini") << "[Plate]\r\nA=1\r\n";
    TStockCodeList list;
    Global().G_StockCodeList = &list;
    MakeModule();
    Global().G_StockCodeList = nullptr;

    ASSERT_TRUE(Dm->StoreOpened()) << Dm->LastError().toStdString();
    TGlobalState& g = Global();
    EXPECT_NE(g.G_CQ, nullptr);
    EXPECT_NE(g.G_BSPMng, nullptr);
    ASSERT_NE(g.G_FileManager_SH, nullptr);
    ASSERT_NE(g.G_FileManager_SZ, nullptr);
    EXPECT_EQ(g.G_FileManager_SH->Market(), MARKET_SH);
    EXPECT_EQ(g.G_FileManager_SZ->Market(), MARKET_SZ);
    EXPECT_NE(g.G_Plate, nullptr);
    // Present only when its file is; the existing spelling of the folder is used.
    ASSERT_NE(g.G_PlateIndex, nullptr);
    EXPECT_EQ(g.G_PlateIndex->ReadString("Plate", "A", ""), "1");
    EXPECT_EQ(g.G_StockPlateIndex, nullptr);
    for (const char* f : {"data/sh/CodeNameEx.dat", "data/sz/CodeNameEx.dat", "data/sz/Detail.dat",
                          "data/sz/Minute.dat", "data/sh/IlvoDetail.dat", "Data/other/CQData.Dat"})
        EXPECT_TRUE(std::filesystem::exists(platform::resolvePath(Dir, f))) << f;
    for (const char* d :
         {"Data/sh/cq", "Data/sz/cq", "data/sh/bsp", "data/sz/bsp", "data/sh/Day", "data/sz/Score"})
        EXPECT_TRUE(std::filesystem::is_directory(platform::resolvePath(Dir, d))) << d;

    ASSERT_EQ(list.Records_SH.size(), 2u);
    EXPECT_EQ(codeOf(list.Records_SH[1]), "600001");
    EXPECT_TRUE(list.Records_SZ.empty());
    EXPECT_EQ(list.GetCount_SH(), 2);

    Dm.reset();
    EXPECT_EQ(g.G_CQ, nullptr);
    EXPECT_EQ(g.G_BSPMng, nullptr);
    EXPECT_EQ(g.G_FileManager_SH, nullptr);
    EXPECT_EQ(g.G_FileManager_SZ, nullptr);
    EXPECT_EQ(g.G_Plate, nullptr);
    EXPECT_EQ(g.G_PlateIndex, nullptr);
    EXPECT_EQ(dmMain, nullptr);
}

// The code list takes what the code table holds, never more; a damaged table gives none.
TEST_F(DataModuleTest, CodeListTakesOnlyRecordsTheFileVouchesFor) {
    // A code table whose size disagrees with its header is set aside (and asked for whole again
    // after the login): the list then starts empty rather than from records nobody vouches for.
    struct Case {
        const char* name;
        uint32_t count, len;
        int records;
        size_t headerBytes;
        size_t rows;
        bool setAside;
    } cases[] = {
        {"whole", 3, 66, 3, sizeof(TstkDataHeaderFull), 3, false},
        {"Len shorter than Count", 3, 44, 3, sizeof(TstkDataHeaderFull), 0, true},
        {"Count shorter than the file", 1, 66, 3, sizeof(TstkDataHeaderFull), 0, true},
        {"Count beyond the file", 1000000, 22000000, 3, sizeof(TstkDataHeaderFull), 0, true},
        {"no header", 0, 0, 0, 100, 0, true},
        {"empty header", 0, 0, 0, sizeof(TstkDataHeaderFull), 0, false},
    };
    const std::filesystem::path file = Dir / "data/sz/CodeNameEx.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file.string() + ".bad");
        writeCodeTable(file, c.count, c.len, c.records, 0, 0, c.headerBytes);
        TStockCodeList list;
        list.Records_SZ.resize(7);  // whatever was there before goes
        Global().G_StockCodeList = &list;
        MakeModule();
        Global().G_StockCodeList = nullptr;
        EXPECT_TRUE(Dm->StoreOpened());
        EXPECT_EQ(list.Records_SZ.size(), c.rows);
        if (c.rows) {
            EXPECT_EQ(codeOf(list.Records_SZ[0]), "600000");
        }
        EXPECT_EQ(std::filesystem::exists(file.string() + ".bad"), c.setAside);
        Dm.reset();
    }
}

TEST_F(DataModuleTest, StoreThatCannotBeOpenedEndsStartUpWithAClearError) {
    // A file where the store needs a folder.
    std::filesystem::create_directories(Dir / "data");
    std::ofstream(Dir / "data/sh") << "not a folder";
    MakeModule();
    EXPECT_FALSE(Dm->StoreOpened());
    EXPECT_EQ(Global().G_FileManager_SH, nullptr);
    EXPECT_FALSE(Dm->InitSocketEnv());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].Text.startsWith(QStringLiteral("本地数据无法打开"))) << Boxes[0].Text.toStdString();
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("系统提示"));
    EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Global().Client, nullptr);
}

// A damaged store file found when the store opens is in the log with the name it was set aside
// under, and its data come again: a companion of the code table is set up from the table at
// once, a code table or ex-rights journal opens empty so that the after-login request asks for
// all of it.
TEST_F(DataModuleTest, DamagedStoreFilesAreLoggedAndTheirDataComeAgain) {
    constexpr uint32_t kDay = 20240105;
    struct Case {
        const char* file;
        const char* again;  // the log line that says how its data come again
    } cases[] = {
        {"data/sz/Detail.dat", "set up for the code list"},
        {"data/sz/Minute.dat", "set up for the code list"},
        {"data/sz/IlvoDetail.dat", "set up for the code list"},
        {"data/sz/IlvoMinute.dat", "set up for the code list"},
        {"data/sz/CodeNameEx.dat", nullptr},
        {"Data/other/CQData.Dat", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(Dir / "data");
        std::filesystem::remove_all(Dir / "Data");
        std::filesystem::remove_all(Dir / "Log");
        // A whole store of one day: the code table of three codes and its companions.
        MakeModule();
        {
            TClientFileManater& sz = *Global().G_FileManager_SZ;
            TBufferFile_CodeNameEx& t = *sz.CodeName();
            TWriteLock<TBufferFile_CodeNameEx> lock(t);
            t.SetRecordCount(3);
            for (int i = 0; i < 3; ++i) std::memcpy(&t.Buff(i), ("00000" + std::to_string(i + 1)).c_str(), 6);
            t.WriteBuffer();
            t.WriteHead(kDay, 91500, 45296.25, false);
            t.BuildIndex(true);
            ASSERT_EQ(sz.SetUpCodeList(t.Buff().data(), 3, kDay, 45296.25, "test"), 4);
        }
        Global().G_CQ->WriteHead(kDay, 0, 5);
        Dm.reset();
        // Cut inside its records (or its header): the size no longer agrees with the header.
        const auto file = platform::resolvePath(Dir, c.file);
        std::filesystem::resize_file(file, std::filesystem::file_size(file) - 10);

        MakeModule();
        ASSERT_TRUE(Dm->StoreOpened());
        const std::string log = AppLog();
        EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
        EXPECT_NE(log.find("set aside as \"" + file.string() + ".bad\""), std::string::npos) << log;
        EXPECT_TRUE(std::filesystem::exists(file.string() + ".bad"));
        if (c.again) {
            EXPECT_NE(log.find(std::string(c.again) + " (Count=3, Date=20240105)"), std::string::npos) << log;
            TClientFileManater& sz = *Global().G_FileManager_SZ;
            for (const char* code : {"000001", "000002", "000003"}) {
                EXPECT_NE(sz.Index()->Lookup(code, qiDetail), nullptr) << code;
                EXPECT_NE(sz.Index()->Lookup(code, qiMinute), nullptr) << code;
                EXPECT_NE(sz.Index()->Lookup(code, qiIlvoDetail), nullptr) << code;
                EXPECT_NE(sz.Index()->Lookup(code, qiIlvoDataMinute), nullptr) << code;
            }
        } else if (std::string(c.file).find("CodeNameEx") != std::string::npos) {
            // No header: the after-login request asks for the whole table (date 0).
            EXPECT_EQ(Global().G_FileManager_SZ->CodeName()->Head(), nullptr);
        } else {
            const TstkDataHeaderFull* h = Global().G_CQ->GetHead();
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(+h->Date, 0u);
            EXPECT_EQ(+h->Count, 0u);
        }
        Dm.reset();
    }
}

// ---- protocol plug-ins -----------------------------------------------------------------------

TEST_F(DataModuleTest, ProtocolLibraryOrClassMissingIsAClearErrorNotACrash) {
    struct Case {
        const char* lib;
        const char* cls;
        const char* text;
    } cases[] = {
        {"NoSuchProtocol", "TPluginTestProtocol", "无法加载协议插件库 libNoSuchProtocol.so"},
        {"TestProtocol", "TPluginNoSuch", "协议插件库 libTestProtocol.so 中没有类 TPluginNoSuch"},
        {"TestProtocol", "TPluginNotProtocol", "类 TPluginNotProtocol 不是协议插件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        Boxes.clear();
        MakeModule();
        Dm->ProtocolLibrary[1] = QString::fromLatin1(c.lib);
        Dm->ProtocolClass[1] = QString::fromLatin1(c.cls);
        EXPECT_FALSE(Dm->InitSocketEnv());
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_TRUE(Boxes[0].Text.startsWith(QString::fromUtf8(c.text))) << Boxes[0].Text.toStdString();
        EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(Global().G_Protocols[1].Intf, nullptr);
        EXPECT_EQ(Global().Client, nullptr);
        EXPECT_NE(AppLog().find(c.text), std::string::npos) << AppLog();
        Dm.reset();
        EXPECT_EQ(Global().G_Protocols[0].Intf, nullptr);
        EXPECT_EQ(Global().G_Log, nullptr);
    }
}

TEST_F(DataModuleTest, SocketEnvironmentWiresBothProtocolsAndIsReleasedAgain) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    TGlobalState& g = Global();
    EXPECT_NE(g.G_Protocols[0].Intf, nullptr);
    EXPECT_NE(g.G_Protocols[1].Intf, nullptr);
    EXPECT_NE(g.G_Protocols[1].Handle, 0u);
    EXPECT_NE(g.Client, nullptr);
    EXPECT_NE(g.G_Log, nullptr);
    ASSERT_NE(Dm->B2P(), nullptr);
    EXPECT_EQ(Dm->B2P()->HeadLen(), 6u);
    EXPECT_TRUE(bool(TPluginBase::FSendData));
    // The framework log now reaches the application log.
    FrameworkLog("a line for the application log");
    EXPECT_NE(AppLog().find("a line for the application log"), std::string::npos);
    // So do the store's own diagnostics.
    g.G_FileManager_SH->CodeName()->ResetBuffer();
    EXPECT_NE(AppLog().find("BuffFile is ResetBuffer (Count="), std::string::npos) << AppLog();

    Dm->UninitSocketEnv();
    EXPECT_EQ(g.G_Protocols[0].Intf, nullptr);
    EXPECT_EQ(g.G_Protocols[1].Handle, 0u);
    EXPECT_EQ(g.Client, nullptr);
    EXPECT_FALSE(bool(TPluginBase::FSendData));
    // The log outlives the socket environment: it goes with the module, after the store.
    EXPECT_NE(g.G_Log, nullptr);
    Dm.reset();
    EXPECT_FALSE(bufferfile::BuffFileLogging()) << "the store's receiver outlived the log";
    EXPECT_EQ(g.G_Log, nullptr);
}

// ---- login timer -----------------------------------------------------------------------------

TEST_F(DataModuleTest, LoginTimerWithoutSocketOnlyMovesTheState) {
    Global().G_UseCustomSocket = false;
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_TRUE(Dm->Login(QStringLiteral("127.0.0.1"), 1));
    EXPECT_EQ(Global().G_SocketState, TSocketState::ssLoging);
    EXPECT_TRUE(Dm->LoginTimer().isActive());
    EXPECT_EQ(Dm->LoginTimer().interval(), 5000);
    EXPECT_GE(Dm->LogingTime(), before);
    EXPECT_FALSE(Connected());

    // The timer's decision for each state it may find.
    struct Case {
        TSocketState before, after;
    } cases[] = {
        {TSocketState::ssLoging, TSocketState::ssUnknow},
        {TSocketState::ssKickoff, TSocketState::ssKickoff},  // a kick-off keeps its state
        {TSocketState::ssUnknow, TSocketState::ssUnknow},    // so does a refusal
        {TSocketState::ssLogon, TSocketState::ssLogon},
        {TSocketState::ssInitData, TSocketState::ssInitData},
    };
    for (const Case& c : cases) {
        Dm->Login(QStringLiteral("127.0.0.1"), 1);
        Global().G_SocketState = c.before;
        FiveSecondsLater();
        EXPECT_EQ(Global().G_SocketState, c.after) << int(c.before);
        EXPECT_FALSE(Dm->LoginTimer().isActive());
    }
}

TEST_F(DataModuleTest, LoginTimerFiresFiveSecondsAfterLogin) {
    using std::chrono::milliseconds;
    Global().G_UseCustomSocket = false;
    MakeModule();
    Dm->Login(QStringLiteral("127.0.0.1"), 1);
    // A second Login starts the time anew.
    Now += milliseconds(500);
    Dm->Login(QStringLiteral("127.0.0.1"), 1);
    EXPECT_EQ(Dm->LoginTimer().interval(), 5000);
    // The timer fires early (as a loaded machine's may): it waits out the rest and decides nothing.
    Now += milliseconds(4900);
    Dm->tmr1Timer();
    EXPECT_EQ(Global().G_SocketState, TSocketState::ssLoging);
    ASSERT_TRUE(Dm->LoginTimer().isActive());
    EXPECT_EQ(Dm->LoginTimer().interval(), 100);
    // The real timer, armed for the rest, ends the login once the clock has reached five seconds.
    Now += milliseconds(100);
    ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssUnknow; }));
    EXPECT_FALSE(Dm->LoginTimer().isActive());
    EXPECT_EQ(Global().G_LoginError, QStringLiteral("no answer from 127.0.0.1:1 within 5 s"));
}

// ---- login, after-login requests -------------------------------------------------------------

// The store's code-table dates and ex-rights header go out byte for byte (fixture computed
// independently by afterLoginFixtures.py).
TEST_F(DataModuleTest, LoginSendsTheLoginPacketThenTheThreeAfterLoginRequests) {
    writeCodeTable(Dir / "data/sh/CodeNameEx.dat", 0, 0, 0, 20240105, 150000);
    writeUpdateStandIn(Dir);
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    Global().G_CQ->WriteHead(20240101, 0, 17);
    Global().G_UserID = QStringLiteral("Mac_0011AABBCCDD");
    Global().G_UserPswd = QStringLiteral("口令");
    TLoopServer server;
    Dm->Login(QStringLiteral("127.0.0.1"), server.Port());
    EXPECT_EQ(Global().G_SocketState, TSocketState::ssLoging);

    const std::string login = TestPacket("LOGIN:Mac_0011AABBCCDD:" + platform::utf8ToGbk("口令") + ":3.0.1");
    ASSERT_TRUE(waitUntil([&] { return server.Received.size() >= qsizetype(login.size()); }));
    EXPECT_EQ(server.Received.toStdString(), login);

    server.Received.clear();
    server.Send(TestPacket("OK"));
    const QByteArray expected = fromHex(
        "f0f018000000037b61f4c6be4a818fc3b143f3249c365a23"  // code table SH
        "f0f018000000037b61f4c6be4a818fc05895c7256c7f5823"  // code table SZ
        "f0f01700000003a161f4c6be90818f278ea1c6346c7f58");  // ex-rights
    ASSERT_TRUE(waitUntil([&] { return server.Received.size() >= expected.size(); }));
    EXPECT_EQ(hex(server.Received), hex(expected));
    EXPECT_EQ(Global().G_SocketState, TSocketState::ssLogon);
    EXPECT_EQ(TakePackets(), std::vector<std::string>{"OK"});

    // The update check follows, from an event of its own.
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(Dir / "update.args"); }));

    // The user's own history file.
    ASSERT_NE(Global().G_Vosk_His, nullptr);
    EXPECT_TRUE(std::filesystem::exists(Dir / "UserData/Mac_0011AABBCCDD/vosk.dat"));

    // The login time limit passes without harm once logged on.
    FiveSecondsLater();
    EXPECT_TRUE(Connected());
    EXPECT_EQ(Global().G_SocketState, TSocketState::ssLogon);
    EXPECT_EQ(Form.Count(WM_RELOGIN), 0);
}

TEST_F(DataModuleTest, RefusalAndKickOffKeepTheirStatesThroughTheLoginTimer) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    TLoopServer server;
    struct Case {
        const char* body;
        TSocketState state;
    } cases[] = {{"REFUSE", TSocketState::ssUnknow}, {"KICK", TSocketState::ssKickoff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Boxes.clear();
        ASSERT_TRUE(LoginTo(server));
        server.Send(TestPacket(c.body));
        ASSERT_TRUE(waitUntil([&] { return Global().G_SocketState == c.state; }));
        FiveSecondsLater();
        EXPECT_EQ(Global().G_SocketState, c.state);
        EXPECT_FALSE(Connected());
        EXPECT_TRUE(waitUntil([&] { return server.Closed; }));
    }
}

TEST_F(DataModuleTest, AfterLoginRequestsThatCannotBeSentDoNotClaimLogon) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    Global().G_SocketState = TSocketState::ssInitData;
    EXPECT_FALSE(SystemInit::InitData(Dir));
    EXPECT_EQ(Global().G_SocketState, TSocketState::ssUnknow);
    EXPECT_NE(AppLog().find("after-login request not sent: code table SH"), std::string::npos) << AppLog();
    EXPECT_NE(AppLog().find("after-login request not sent: ex-rights"), std::string::npos);
}

TEST_F(DataModuleTest, HistoryFileOnlyInTheUsersOwnFolder) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    struct Case {
        QString id;
        bool opened;
    } cases[] = {
        {QStringLiteral("Mac_0011AABBCCDD"), true},
        {QStringLiteral("用户甲"), true},  // outside the 8-bit code page: still its own folder
        {QStringLiteral("a b"), true},
        {QStringLiteral(""), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../evil"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("c:x"), false},
        {QStringLiteral("a\nb"), false},
        {QString(300, QLatin1Char('x')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(SystemInit::IsUserFolderName(c.id), c.opened);
        Global().G_UserID = c.id;
        SystemInit::InitData(Dir);
        if (c.opened) {
            ASSERT_NE(Global().G_Vosk_His, nullptr);
            const auto file = Dir / "UserData" / c.id.toStdString() / "vosk.dat";
            EXPECT_TRUE(std::filesystem::exists(file));
            EXPECT_EQ(std::filesystem::file_size(file), 149u);
        } else {
            EXPECT_EQ(Global().G_Vosk_His, nullptr);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "evil"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "UserData/a"));
}

// ---- received bytes, lost connections --------------------------------------------------------

TEST_F(DataModuleTest, RefusedChunkIsDumpedAndTheConnectionStartsOver) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    TLoopServer server;
    ASSERT_TRUE(LoginTo(server));

    // An earlier refused chunk does not survive in the dump.
    std::filesystem::create_directories(Dir / "Log");
    std::ofstream(Dir / "Log/dump.dat") << "an older and much longer dump of refused bytes";
    const std::string garbage = std::string("XY\x01\x02\x03\x04\x05", 7) + "after";
    server.Send(garbage);
    ASSERT_TRUE(waitUntil([&] { return server.Closed; }));
    EXPECT_EQ(readWholeFile(Dir / "Log/dump.dat"), garbage);
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(TakePackets().empty());
    ASSERT_TRUE(waitUntil([&] { return Form.Count(WM_RELOGIN) == 1; }));
    EXPECT_EQ(Form.Params.back(), std::make_pair(intptr_t(0), intptr_t(0)));
    EXPECT_NE(AppLog().find("refused by the reassembler"), std::string::npos);

    // The re-login starts with a clean stream.
    ASSERT_TRUE(LoginTo(server));
    ASSERT_TRUE(Accept(server));
    EXPECT_EQ(TakePackets(), std::vector<std::string>{"OK"});
}

TEST_F(DataModuleTest, DumpFolderIsCreatedWhenMissing) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    std::filesystem::remove_all(Dir / "Log");
    TLoopServer server;
    ASSERT_TRUE(LoginTo(server));
    // A whole packet, then a bad header in the next chunk: only the bad chunk is dumped.
    server.Send(TestPacket("first"));
    ASSERT_TRUE(waitUntil([] { return !TakePackets().empty(); }));
    server.Send("??????");
    ASSERT_TRUE(waitUntil([&] { return server.Closed; }));
    EXPECT_EQ(readWholeFile(Dir / "Log/dump.dat"), "??????");
}

TEST_F(DataModuleTest, PartialPacketOfALostConnectionIsNotPrefixedToTheNext) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    TLoopServer server;
    ASSERT_TRUE(LoginTo(server));
    server.Send(TestPacket("OK-but-cut-short").substr(0, 9));
    waitUntil([] { return false; }, 200);
    server.CloseClient();
    ASSERT_TRUE(waitUntil([&] { return Form.Count(WM_RELOGIN) == 1; }));

    ASSERT_TRUE(LoginTo(server));
    ASSERT_TRUE(Accept(server));
    EXPECT_EQ(TakePackets(), std::vector<std::string>{"OK"});
    EXPECT_FALSE(std::filesystem::exists(Dir / "Log/dump.dat"));
}

// The socket's signal only queues the message: the main window handles it from its own event.
TEST_F(DataModuleTest, LostConnectionAndSocketErrorArePostedToTheMainWindow) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    {
        TLoopServer server;
        ASSERT_TRUE(LoginTo(server));
        ASSERT_TRUE(Accept(server));
        server.CloseClient();
        ASSERT_TRUE(waitUntil([&] { return Form.Count(WM_RELOGIN) == 1; }));
    }
    // A refused connection is a socket error.
    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    Dm->Login(QStringLiteral("127.0.0.1"), closedPort);
    ASSERT_TRUE(waitUntil([&] { return Form.Count(WM_RELOGIN) == 2; }));
    EXPECT_NE(AppLog().find("socket error"), std::string::npos);
    EXPECT_TRUE(Boxes.empty());

    // Posted, not sent: nothing reaches the window before the event loop runs.
    Dm->DropConnection();
    EXPECT_EQ(Form.Count(WM_RELOGIN), 2);
    ASSERT_TRUE(waitUntil([&] { return Form.Count(WM_RELOGIN) == 3; }));
}

TEST_F(DataModuleTest, LostConnectionWithoutMainWindowIsLogged) {
    SetAppMainForm(nullptr);
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    Dm->DropConnection();
    EXPECT_NE(AppLog().find("no main window"), std::string::npos);
}

TEST_F(DataModuleTest, FixedTextStylesByName) {
    struct Case {
        const char* name;
        const char* font;
        int pixels;
        bool bold;
        QColor text;  // from the platform's 0x00BBGGRR value
    } cases[] = {
        {"大红System", "黑体", 16, true, QColor(0xFF, 0x1C, 0x1B)},   // 1776895
        {"淡蓝Sytem", "黑体", 16, true, QColor(0x52, 0xFF, 0xFD)},    // 16645970
        {"灰System", "System", 11, false, QColor(0x76, 0x76, 0x76)},  // 7763574
        {"白Song", "宋体", 16, false, QColor(0xD9, 0xD9, 0xD9)},      // 14277081
        {"淡绿Song", "宋体", 16, false, QColor(0x86, 0xFD, 0x7D)},    // 8256902
    };
    for (const Case& c : cases) {
        const TGridStyle* s = TdmMain::TextStyle(QString::fromUtf8(c.name));
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->TextColor, c.text) << c.name;
        EXPECT_TRUE(s->HasFont);
        EXPECT_EQ(s->Font.family(), QString::fromUtf8(c.font));
        EXPECT_EQ(s->Font.pixelSize(), c.pixels);
        EXPECT_EQ(s->Font.bold(), c.bold) << c.name;
    }
    EXPECT_EQ(TdmMain::TextStyle(QStringLiteral("大红system")), nullptr);
    EXPECT_EQ(TdmMain::TextStyle(QStringLiteral("Cust1")), nullptr);
}

TEST_F(DataModuleTest, StyleByNameAndRestoredMainWindowHeight) {
    StyleRepository().Add(QStringLiteral("Table默认"));
    TGridStyle* s = nullptr;
    EXPECT_TRUE(GetStyleByName(QStringLiteral("Table默认"), s));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name, QStringLiteral("Table默认"));
    TGridStyle* none = nullptr;
    EXPECT_FALSE(GetStyleByName(QStringLiteral("table默认"), none));
    EXPECT_EQ(none, nullptr);

    MakeModule();
    Form.resize(300, 100);
    Dm->AppEvent1Restore();
    EXPECT_EQ(Form.height(), Form.screen()->availableGeometry().height());
    EXPECT_EQ(Form.width(), 300);
}

// The look comes from the scheme the file names current; a missing file gives the built-in one.
TEST_F(DataModuleTest, LoadSkinBuildsTheGridStylesFromTheCurrentScheme) {
    MakeModule();
    Dm->LoadSkin();
    const TGridStyle* cust = StyleRepository().Find(QStringLiteral("Cust1"));
    ASSERT_NE(cust, nullptr);
    EXPECT_EQ(cust->Color, QColor(0, 0, 0));
    EXPECT_EQ(cust->TextColor, QColor(0xFF, 0xFF, 0x00));  // $00FFFF as 0x00BBGGRR
    EXPECT_NE(StyleRepository().Find(QStringLiteral("Base利多")), nullptr);

    writeText(
        Dir / "config/styles.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Style xmlns=\"http://www.velmora.com/Style\" current=\"1\" theme=\"0\">\n"
        " <scheme name=\"first\"><Base name=\"Base\"><item name=\"利多\" color=\"255\"/></Base></scheme>\n"
        " <scheme name=\"second\"><Base name=\"Base\"><item name=\"利多\" color=\"65280\"/></Base>\n"
        "  <Grid name=\"Grid\"><item name=\"默认\" color=\"16711680\" FontColor=\"255\"/></Grid></scheme>\n"
        "</Style>\n");
    Dm->LoadSkin();
    const TGridStyle* good = StyleRepository().Find(QStringLiteral("Base利多"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->Color, QColor(0, 0xFF, 0));
    const TGridStyle* grid = StyleRepository().Find(QStringLiteral("Grid默认利多"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Color, QColor(0, 0xFF, 0));  // the variant takes Base 利多's background
    EXPECT_EQ(grid->TextColor, QColor(0xFF, 0, 0));
    EXPECT_EQ(StyleRepository().Find(QStringLiteral("Grid默认"))->Color, QColor(0, 0, 0xFF));

    // Shutdown empties the styles in place: windows may still hold pointers to them.
    ASSERT_TRUE(Dm->InitSocketEnv());
    Dm->UninitSocketEnv();
    EXPECT_EQ(StyleRepository().Find(QStringLiteral("Grid默认利多")), grid);
    EXPECT_FALSE(grid->Color.isValid());
}
