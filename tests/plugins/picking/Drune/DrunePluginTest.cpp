// The picker plug-in loaded by class name from libDrune.so: its request texts against the
// server's table, the commands through both entries, the panel, and the four windows offscreen
// with a store held in memory.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstring>
#include <fstream>

#include "Drune.Plugin.h"
#include "DruneAllData1.h"
#include "DruneFakeStore.h"
#include "DruneGrid.h"
#include "DruneList.h"
#include "DruneList2.h"
#include "DruneList3.h"
#include "DruneMyPool.h"
#include "Global.h"
#include "JMWData.h"
#include "TestSupport.h"
#include "gbkText.h"
#include "pluginHost.h"
#include "programPath.h"
#include "qtTestApp.h"
#include "testDir.h"

#include <QTableWidget>
#include <QToolButton>

namespace fs = std::filesystem;

namespace {

// The texts of the server's request table (UTF-8, as written there).
std::vector<std::string> TableTexts() {
    // If the table cannot be opened the list is empty, and the lookup of each case then fails.
    std::ifstream in(PROCEDURE_REQUESTS);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Only the text before the first tab counts. On a line without a tab, find gives npos and
        // substr takes the whole line.
        out.push_back(line.substr(0, line.find('\t')));
    }
    return out;
}

QStringList Cells(QAbstractItemModel* m, QTableView* AView = nullptr) {
    return pluginhost::modelRows(m, AView);
}

QStringList Headers(QAbstractItemModel* m) {
    return pluginhost::headerTexts(m);
}

// The filters hide rows in the view and leave them in the model, so what the user sees has to be
// asked of the view. Column 1 holds the code, after the running number.
QStringList VisibleCodes(QTableView* AView) {
    QStringList out;
    QAbstractItemModel* m = AView->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (!AView->isRowHidden(r)) out << m->index(r, 1).data().toString();
    return out;
}

// A pool row with the prices the windows show beside it.
TDrunePoolRec QuotedPoolRow(const char* ACode, uint8_t AMarket, float ALastPrice, float ALJRise, int APoolNo,
                            int ASort) {
    // The three levels follow from the pick price: 10 gives ZLW 11, ZSW 9 and ZLCB 9.5, which the
    // windows show as 11.00, 9.00 and 9.50.
    TDrunePoolRec r = PoolRow(ACode, AMarket, ALastPrice, ALJRise, APoolNo, ASort);
    r.ZLW = ALastPrice * 1.1f;
    r.ZSW = ALastPrice * 0.9f;
    r.ZLCB = ALastPrice * 0.95f;
    DruneSetText(r.Time, "10:05:00");
    return r;
}

void Shot(QWidget* AWindow, const char* AName) {
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    fs::create_directories("artifacts/drune");
    const QImage image = AWindow->grab().toImage();
    EXPECT_FALSE(image.isNull());
    image.save(QString::fromStdString("artifacts/drune/" + std::string(AName)));
}

// One request as the send hook of the fixture saw it: ID carries the command number and SQL the
// request text.
struct TSent {
    int Tag, ID;
    QString SQL;
};

// The time is counted in days, so 2.0 / 1440 added to it is two minutes. It stands still during a
// test, which makes the next timer time exact.
double g_now = 46000.5;
double FixedNow() {
    return g_now;
}

}  // namespace

TEST(DruneRequests, TextsMatchTheServersTableByteForByte) {
    const std::vector<std::string> table = TableTexts();
    auto inTable = [&](const std::string& text) {
        return std::find(table.begin(), table.end(), text) != table.end();
    };
    struct Case {
        int cmd;
        const char* tableText;
    };
    const Case cases[] = {
        {0, "sp_jmw_Free 2"},
        {1, "sp_JMW_选股器 0,16"},
        {TPluginDrune::C_CMD_POOL_LISTS, "sp_JMW_选股器 13,16"},
        {109, "sp_JMW_选股器 6,16,%s"},
        {110, "sp_JMW_选股器 7"},
        {111, "sp_jmw_选股器_专属报告 1,%s"},
        {112, "sp_jmw_诊股器 11,16,%s"},
        {113, "sp_JMW_选股器 9,16,%s"},
        {114, "sp_JMW_选股器 11"},
        {115, "sp_JMW_选股器 12"},
        {500, "sp_JMW_基本数据 1"},
        {501, "sp_JMW_基本数据 2,%s"},
        {502, "sp_JMW_基本数据 4,%s"},
        {504, "sp_JMW_基本数据 3,%s"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(inTable(c.tableText)) << c.tableText;
        std::string want = c.tableText;
        // The placeholder becomes the code in single quotes: 9,16,%s turns into 9,16,'600000'.
        // Texts without a placeholder are compared as they stand.
        if (const auto at = want.find("%s"); at != std::string::npos) want.replace(at, 2, "'600000'");
        const std::optional<QString> got = DruneRequestText(c.cmd, "600000");
        ASSERT_TRUE(got) << c.cmd;
        // Both sides are turned into GBK, so the comparison is made on the encoded bytes.
        EXPECT_EQ(platform::utf8ToGbk(got->toStdString()), platform::utf8ToGbk(want)) << c.cmd;
    }
    // Codes reach a text only as six digits.
    for (const char* bad : {"60000", "6000001", "60000'", "abcdef", ""})
        EXPECT_FALSE(DruneRequestText(113, bad)) << bad;
    // A null code is refused like a malformed one.
    EXPECT_FALSE(DruneRequestText(113, nullptr));
    // Blanks around the code are trimmed before the six digits are checked, and the text carries
    // the trimmed code.
    EXPECT_EQ(DruneRequestText(113, " 600000 ")->toStdString(), "sp_JMW_选股器 9,16,'600000'");
    // These commands have no request text, even with a well-formed code.
    for (int cmd : {100, 101, 106, 503, 2}) EXPECT_FALSE(DruneRequestText(cmd, "600000")) << cmd;
}

// Loads the plug-in through the plug-in list, as a host would, then puts the store in memory
// behind it and catches its requests in Sent. Tests drive it with CallCmd, WriteData and Reply.
// The user level, clock, send hook and windows are global, so SetUp sets them and TearDown puts
// them back for the next test.
class DrunePlugin : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        Global().G_UserLv = 16;
        // The process number in the user name keeps test processes that run side by side out of
        // each other's user folder.
        Global().G_UserID = QStringLiteral("drune-test-%1").arg(::getpid());
        Global().G_Path_Cache = QString::fromStdString((Dir.path() / "cache").string()) + QLatin1Char('/');
        QDir().mkpath(Global().G_Path_Cache);
        UserFolder = platform::programDir() / "UserData" / Global().G_UserID.toStdString();
        // This folder lies beside the program and not in Dir, so it does not vanish with the
        // temporary directory. A pool file left by an earlier run with the same process number
        // would otherwise be loaded.
        fs::remove_all(UserFolder);
        SetFeatureClock(FixedNow);
        // The hook is a static member and captures this, so TearDown has to clear it before the
        // fixture goes.
        TPluginBase::FSendData = [this](QObject*, int, const void* data, int, const void*, int) {
            const auto* r = static_cast<const TJMWData_V1*>(data);
            Sent.push_back({r->Tag, r->ID, r->SQL});
            // Runs after the request is recorded, inside the send, so a test can look at the state
            // at that very moment.
            if (OnSend) OnSend();
        };
        Plugins = new TPluginList();
        Plugins->Add(TPluginLib::Create(QStringLiteral("Drune"), QStringLiteral("TPluginDrune")));
        TPluginLib* entry = Plugins->FindPlugin(QStringLiteral("TPluginDrune"));
        ASSERT_NE(entry, nullptr);
        // Gives null if the library made an object of another class. A fatal failure here skips
        // the test body, while TearDown still runs.
        P = dynamic_cast<TPluginDrune*>(entry->Plugin());
        ASSERT_NE(P, nullptr);
        // The plug-in gets a pointer to a member of the fixture, so the plug-in has to go first;
        // TearDown deletes Plugins before the members are destroyed.
        P->SetStore(&Store);
    }
    void TearDown() override {
        // The windows go before their library is unloaded.
        delete fmDruneList2;
        delete fmDruneList3;
        delete fmDruneAllData1;
        delete Plugins;
        Plugins = nullptr;
        TPluginBase::FSendData = nullptr;
        SetFeatureClock(nullptr);
        Global().G_UserLv = 0;
        Global().G_SocketState = TSocketState::ssUnknow;
        fs::remove_all(UserFolder);
    }
    // Hands over a server reply as GBK bytes with their length. In the texts Г ends a field and Ε
    // ends a row, so one reply can carry several rows.
    void Reply(int ACmd, const QString& AText) {
        const std::string gbk = platform::utf8ToGbk(AText.toStdString());
        P->WriteData(ACmd, gbk.data(), int(gbk.size()));
    }
    // GetGridForm is called for its effect: it makes the panel, and the landing window with it.
    // Tests that leave this out run without either.
    TfmDruneGrid* Panel() {
        P->GetGridForm();
        return P->Panel();
    }

    testsupport::TempDir Dir{"drune-"};
    fs::path UserFolder;
    TFakeDruneStore Store;
    TPluginDrune* P = nullptr;
    std::vector<TSent> Sent;
    std::function<void()> OnSend;
};

TEST_F(DrunePlugin, SupportsGridAndTimer_TimerSendsTheFreeListWithTheCachedReplyFirst) {
    for (int t = pstGrid; t <= pstCommand; ++t)
        EXPECT_EQ(P->GetSupport(TPluginsSupportType(t)), t == pstGrid || t == pstThreadExec) << t;

    TfmDruneGrid* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(fmDruneList3, nullptr) << "the landing window opens with the panel";
    Store.SetName(1, "600000", kGbkPufa);
    // The reply is cached under the request text, so the timer finds it when it is about to send
    // that same text.
    pluginhost::cacheReply(QStringLiteral("sp_jmw_Free 2"), QStringLiteral("600000Г1Г20261203Г热点Г12.34ГΕ"),
                           {.WParam = 1, .LParam = 0});
    // No row count can be -1, so the check below also fails if nothing was sent.
    int rowsAtSend = -1;
    OnSend = [&] { rowsAtSend = panel->cxGrid1TableView1->rowCount(); };
    P->DoTimer(nullptr);
    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(Sent[0].SQL, QStringLiteral("sp_jmw_Free 2"));
    EXPECT_EQ(Sent[0].ID, 0);
    EXPECT_EQ(Sent[0].Tag, 1);
    // The five pools are asked with the day list.
    EXPECT_EQ(Sent[1].SQL.toStdString(), "sp_JMW_选股器 13,16");
    EXPECT_EQ(Sent[1].ID, TPluginDrune::C_CMD_POOL_LISTS);
    EXPECT_EQ(Sent[1].Tag, 1);
    EXPECT_EQ(rowsAtSend, 1) << "the cached reply fills the panel before the request goes";
    // Two minutes after the fixed time.
    EXPECT_DOUBLE_EQ(P->NextTimer(), g_now + 2.0 / 1440);
    EXPECT_EQ(Cells(panel->cxGrid1TableView1->model()),
              QStringList{QString::fromUtf8("600000|浦发银行|12-03|12.3%|热点")});
}

TEST_F(DrunePlugin, PanelShowsReplyRowsInOrderAndEmptiesOnAnEmptyReply) {
    TfmDruneGrid* panel = Panel();
    Store.SetName(2, "000001", kGbkPingan);
    EXPECT_EQ(Headers(panel->cxGrid1TableView1->model()),
              QString::fromUtf8("代码|名称|入选日期|累积涨幅|选股票池").split(QLatin1Char('|')));
    // The rows keep the order of the reply. Names go by market and code together: 000001 has a
    // name in market 2 and none in market 3. Gains are rounded to one digit, so -3.06 shows as
    // -3.1%.
    Reply(0, QString::fromUtf8("000001Г2Г20261201Г稳健Г-3.06ГΕ"
                               "000001Г3Г20261202Г超级Г0ГΕ"
                               "600036Г1Г20261130Г热点Г7.26ГΕ"));
    EXPECT_EQ(Cells(panel->cxGrid1TableView1->model()),
              (QStringList{QString::fromUtf8("000001|平安银行|12-01|-3.1%|稳健"),
                           QString::fromUtf8("000001||12-02|0.0%|超级"),
                           QString::fromUtf8("600036||11-30|7.3%|热点")}));
    // An empty reply is an answer, not a failure: it clears the rows shown before.
    Reply(0, QString());
    EXPECT_EQ(panel->cxGrid1TableView1->rowCount(), 0);
}

TEST_F(DrunePlugin, TextCommandsSendTheirRequest_UnknownCommandsDoNothing) {
    char code[] = "600000";
    EXPECT_EQ(P->CallCmd(113, code, 0), 0);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].SQL.toStdString(), "sp_JMW_选股器 9,16,'600000'");
    EXPECT_EQ(Sent[0].ID, 113);
    // Panel() was not called, so no window is open, and the reply to a text command must not open
    // one.
    Reply(113, QString::fromUtf8("已入选热点票池ГΕ"));
    EXPECT_EQ(fmDruneList3, nullptr);
    EXPECT_EQ(fmDruneList, nullptr);

    // A refused code returns 0 just as a sent one does, so only the number of requests shows the
    // refusal.
    char bad[] = "600'00";
    EXPECT_EQ(P->CallCmd(113, bad, 0), 0);
    for (int cmd : {106, 100, 101, 2}) EXPECT_EQ(P->CallCmd(cmd, code, 0), 0);
    EXPECT_EQ(Sent.size(), 1u);
    // Replies that name a closed window are dropped.
    Reply(1, QString::fromUtf8("600000Г1Г20261201Г3Г10.5ГΕ"));
    // 1 feeds the picker and 110 the landing window; neither exists here.
    Reply(110, QString::fromUtf8("600000Г1Г1Г2Г20261201ГΕ"));
    EXPECT_EQ(fmDruneList, nullptr);
}

// Commands that only read the pools get the same answer through CallCmd and WriteData. Pool 0 is
// left out of both questions, so 600036, which is held only there, is not found.
TEST_F(DrunePlugin, PoolQueryAndCodesThroughBothEntries) {
    TfmDruneGrid* panel = Panel();
    panel->Pools.DS[0].push_back(QuotedPoolRow("600036", 1, 10, 0, 1, 1));
    panel->Pools.DS[2].push_back(QuotedPoolRow("600000", 1, 10, 0, 1, 1));
    panel->Pools.DS[4].push_back(QuotedPoolRow("000001", 2, 10, 0, 1, 1));
    char inPool4[] = "000001", inPool0[] = "600036";
    EXPECT_EQ(P->CallCmd(TPluginDrune::C_CMD_POOL_HAS, inPool4, 0), 1);
    EXPECT_EQ(P->WriteData(TPluginDrune::C_CMD_POOL_HAS, inPool4, 6), 1);
    EXPECT_EQ(P->CallCmd(TPluginDrune::C_CMD_POOL_HAS, inPool0, 0), 0);
    // The list comes in with SH600000, which pool 2 holds too. The command adds to the list
    // without repeating a code, so only SZ000001 is new.
    QStringList list{QStringLiteral("SH600000")};
    EXPECT_EQ(P->CallCmd(TPluginDrune::C_CMD_POOL_CODES, &list, 0), 0);
    EXPECT_EQ(list, (QStringList{QStringLiteral("SH600000"), QStringLiteral("SZ000001")}));
    EXPECT_TRUE(Sent.empty());
}

TEST_F(DrunePlugin, QuoteBroadcastsOfOneReplyRecomputeThePoolsOnce_OnlyWhenLoggedOn) {
    TfmDruneGrid* panel = Panel();
    panel->Pools.DS[1] = {QuotedPoolRow("600000", 1, 10, 0, 1, 1), QuotedPoolRow("600036", 1, 10, 0, 1, 1)};
    Store.SetQuote(1, "600000", 10.5f, 10);
    Store.SetQuote(1, "600036", 12, 10);
    // The record stays blank: the broadcast only says that something changed, and the prices come
    // from the store.
    TstkDetailRec quote{};
    for (int i = 0; i < 200; ++i)
        P->WriteData(TPluginDrune::C_CMD_DETAIL_CHANGED, reinterpret_cast<const char*>(&quote), 1);
    // Gives the event loop time to run a recompute that had been queued by mistake.
    testsupport::settle();
    EXPECT_EQ(P->RecomputeRuns(), 0) << "not logged on";
    EXPECT_FLOAT_EQ(+panel->Pools.DS[1][0].LJRise, 0);

    Global().G_SocketState = TSocketState::ssLogon;
    for (int i = 0; i < 200; ++i)
        P->WriteData(TPluginDrune::C_CMD_DETAIL_CHANGED, reinterpret_cast<const char*>(&quote), 1);
    // The broadcasts only queue the work. All 200 arrive before the event loop runs again, so they
    // share one recompute.
    EXPECT_TRUE(P->RecomputePending());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !P->RecomputePending(); }));
    EXPECT_EQ(P->RecomputeRuns(), 1);
    // The recompute also sorts: 600036 went from 10 to 12, a gain of 20 %, and passes 600000,
    // which went from 10 to 10.5, or 5 %.
    EXPECT_EQ(panel->Pools.DS[1][0].Code.View(), "600036");
    EXPECT_FLOAT_EQ(+panel->Pools.DS[1][0].LJRise, 20);
    EXPECT_FLOAT_EQ(+panel->Pools.DS[1][1].LJRise, 5);
}

TEST_F(DrunePlugin, ThreePoolHandOverFillsNineListsAndFiltersEachPoolOnItsOwn) {
    TfmDruneGrid* panel = Panel();
    Store.SetName(1, "600000", kGbkPufa);
    Store.SetName(2, "000001", kGbkPingan);
    panel->Pools.Captions[2] = u"周一";
    // The fifth argument of each row is a mask of pools: 1 hot, 2 steady, 4 super. So 5 puts
    // 600000 into hot and super, 3 puts 600036 into hot and steady, and 7 puts 000002 into all
    // three. The last argument holds the marks that the boxes filter by.
    panel->Pools.DS[2] = {
        QuotedPoolRow("600000", 1, 10.2f, 6, 5, 8), QuotedPoolRow("000001", 2, 12.5f, 5, 5, 16),
        QuotedPoolRow("600036", 1, 30.1f, -7, 3, 2), QuotedPoolRow("000002", 2, 8.8f, 1, 7, 32),
        QuotedPoolRow("600519", 1, 1500.5f, 2, 6, 0)};
    // The last argument picks the pool handed over, here pool 2.
    EXPECT_EQ(P->CallCmd(104, nullptr, 2), 0);
    ASSERT_NE(fmDruneList2, nullptr);
    TfmDruneList2* w = fmDruneList2;
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Brimsel选股器"));
    EXPECT_EQ(w->Levels[0]->text(), QString::fromUtf8("周一热点票池"));
    EXPECT_EQ(w->Levels[2]->text(), QString::fromUtf8("周一超级票池"));
    EXPECT_EQ(VisibleCodes(w->Views[0][0]), (QStringList{"600000", "000001", "600036", "000002"}));
    // The second view lists the gainers: a rise of 6 is in, while exactly 5 is not. The third
    // lists the losers, such as -7.
    EXPECT_EQ(VisibleCodes(w->Views[0][1]), (QStringList{"600000"}));
    EXPECT_EQ(VisibleCodes(w->Views[0][2]), (QStringList{"600036"}));
    EXPECT_EQ(VisibleCodes(w->Views[2][0]), (QStringList{"600000", "000001", "000002", "600519"}));
    EXPECT_EQ(
        Headers(w->Views[0][0]->model()),
        QString::fromUtf8("序号|代码|名称|入选价|止损位|止盈位|主力成本|入选时间").split(QLatin1Char('|')));
    // From the pick price 10.2 come 9.18, 11.22 and 9.69, and the time loses its seconds.
    EXPECT_EQ(Cells(w->Views[0][0]->model()).first(),
              QString::fromUtf8("1|600000|浦发银行|10.20|9.18|11.22|9.69|10:05"));
    // The bars advance through the event loop, so their end value can only be read after the run.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !w->ProgressRunning(); }));
    EXPECT_EQ(w->Bars[0]->value(), 11);

    // Hot pool: 热点选股 (Sort4) or 公告选股 (Sort5).
    w->Boxes[0][0].first->click();
    w->Boxes[0][1].first->click();
    // Boxes of one pool add up: 600000 carries only mark 8 and 000001 only mark 16, and both stay.
    // 600036 carries only mark 2 and drops out, from the losers' view as well.
    EXPECT_EQ(VisibleCodes(w->Views[0][0]), (QStringList{"600000", "000001"}));
    EXPECT_EQ(VisibleCodes(w->Views[0][2]), QStringList{});
    EXPECT_EQ(VisibleCodes(w->Views[1][0]).size(), 3) << "the steady pool is not filtered";
    w->Boxes[0][0].first->click();
    w->Boxes[0][1].first->click();
    // With no box ticked this window shows every row, unlike the picker, which then keeps none.
    EXPECT_EQ(VisibleCodes(w->Views[0][0]).size(), 4);
    // Steady pool: 研报选股 (Sort6) changes only its own three views.
    w->Boxes[1][3].first->click();
    EXPECT_EQ(VisibleCodes(w->Views[1][0]), (QStringList{"000002"}));
    EXPECT_EQ(VisibleCodes(w->Views[0][0]).size(), 4);

    w->showNormal();
    w->resize(987, 400);
    QCoreApplication::processEvents();
    // The panels keep their height even when the window is much lower than the 736 used for the
    // picture.
    EXPECT_EQ(w->Panels[0]->height(), 110);
    EXPECT_EQ(w->Panels[2]->height(), 110);
    EXPECT_EQ(w->Panels[0]->y(), 70);
    w->resize(987, 736);
    // The second click unticks the box, so the picture shows the steady pool unfiltered.
    w->Boxes[1][3].first->click();
    Shot(w, "three_pools.png");

    // A logo naming an empty pool leaves the window as it is.
    w->Logos[0]->click();
    // The hot logo names pool 1, and this test filled only pool 2.
    EXPECT_EQ(VisibleCodes(w->Views[0][0]).size(), 4);
}

TEST_F(DrunePlugin, PoolsReplyFillsThePanelsPoolsWithGainsAndAnswersThePoolQuestions) {
    TfmDruneGrid* panel = Panel();
    Store.SetName(1, "600000", kGbkPufa);
    Store.SetQuote(1, "600000", 11, 10);  // 10 % up on the pick price, 10 % today
    Store.SetQuote(2, "000001", 9, 10);
    Global().G_SocketState = TSocketState::ssLogon;
    // Each row starts with its pool number, caption and date, followed by the stock. The last row
    // names pool 7, outside 0 to 4, and is dropped without harm to the others.
    Reply(TPluginDrune::C_CMD_POOL_LISTS,
          QString::fromUtf8("0Г周一Г20261214Г600036Г1Г20261214Г1Г12Г13Г11Г11.5Г1Г09:45Г智能选股ГΕ"
                            "4Г周五Г20261218Г000001Г2Г20261218Г4Г10Г11.2Г9.3Г9.6Г6Г10:30Г智能选股ГΕ"
                            "4Г周五Г20261218Г600000Г1Г20261218Г5Г10Г11.2Г9.3Г9.6Г33Г13:15Г智能选股ГΕ"
                            "7Г周日Г20261220Г600519Г1Г20261220Г1Г1500Г1600Г1400Г1450Г1Г14:20ГГΕ"));
    // A reference, so the checks after the second reply see the pools as they are then.
    const TDrunePools& pools = panel->Pools;
    ASSERT_EQ(pools.DS[4].size(), 2u);
    ASSERT_EQ(pools.DS[0].size(), 1u);
    for (size_t i : {1, 2, 3}) EXPECT_TRUE(pools.DS[i].empty()) << i;
    EXPECT_EQ(pools.Captions[4], u"周五");
    EXPECT_EQ(pools.Dates[4], 20261218);
    // Gains from the quotes held, the pool sorted by them.
    EXPECT_EQ(pools.DS[4][0].Code.View(), "600000");
    // Picked at 10 and quoted at 11, 600000 is 10 % up, and its previous close of 10 gives the
    // same for today. It came second in the reply but stands before 000001, which fell from 10 to
    // 9.
    EXPECT_FLOAT_EQ(+pools.DS[4][0].LJRise, 10);
    EXPECT_FLOAT_EQ(+pools.DS[4][0].NowRise, 10);
    EXPECT_FLOAT_EQ(+pools.DS[4][1].LJRise, -10);
    EXPECT_EQ(pools.DS[4][0].Name.ToString(), kGbkPufa);

    char pooled[] = "000001", onlyOld[] = "600036";
    EXPECT_EQ(P->CallCmd(TPluginDrune::C_CMD_POOL_HAS, pooled, 2), 1);
    EXPECT_EQ(P->CallCmd(TPluginDrune::C_CMD_POOL_HAS, onlyOld, 1), 0) << "pool 0 is not asked";
    QStringList list;
    P->CallCmd(TPluginDrune::C_CMD_POOL_CODES, &list, 0);
    // The codes follow the sorted order of the pool, not the order of the reply.
    EXPECT_EQ(list, (QStringList{QStringLiteral("SH600000"), QStringLiteral("SZ000001")}));

    // The next reply replaces the pools whole; an empty one empties them.
    Reply(TPluginDrune::C_CMD_POOL_LISTS, QString());
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(pools.DS[i].empty()) << i;
    EXPECT_EQ(P->CallCmd(TPluginDrune::C_CMD_POOL_HAS, pooled, 2), 0);
    EXPECT_TRUE(Sent.empty()) << "filling the pools asks nothing";
}

TEST_F(DrunePlugin, EachLogoAndTheSmartPickHandOverThePoolTheyName) {
    TfmDruneGrid* panel = Panel();
    const char* codes[] = {"600000", "600036", "600519", "000001", "000002"};
    for (size_t i = 0; i < 5; ++i) {
        // Pool number 7 puts the single stock of each pool into all three levels. Its code and the
        // digit in the caption both tell which pool was handed over.
        panel->Pools.DS[i] = {QuotedPoolRow(codes[i], i < 3 ? 1 : 2, 10, 0, 7, 1)};
        panel->Pools.Captions[i] = u"池" + std::u16string(1, char16_t(u'0' + i));
    }
    P->CallCmd(104, nullptr, 0);
    TfmDruneList2* w = fmDruneList2;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !w->ProgressRunning(); }));
    struct Case {
        int logo;  // hot, steady, super
        int pool;
    } cases[] = {{0, 1}, {1, 3}, {2, 2}};
    // Steady names pool 3 and super pool 2, so the pool number does not follow the order of the
    // logos.
    for (const Case& c : cases) {
        w->Logos[size_t(c.logo)]->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !w->ProgressRunning(); })) << c.logo;
        EXPECT_EQ(w->Levels[0]->text(),
                  QString::fromUtf8("池") + QString::number(c.pool) + QString::fromUtf8("热点票池"))
            << c.logo;
        EXPECT_EQ(VisibleCodes(w->Views[0][0]), QStringList{QString::fromLatin1(codes[c.pool])}) << c.logo;
    }

    // "最新智能选票" ends on the newest pool.
    P->CallCmd(105, nullptr, 0);
    ASSERT_NE(fmDruneList, nullptr);
    fmDruneList->btn3->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fmDruneList->SmartPickRunning(); }));
    // The pick ends by opening the pools, and their progress starts only then. Waiting for the
    // progress first could succeed before it had begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !w->ProgressRunning(); }));
    EXPECT_EQ(w->Levels[0]->text(), QString::fromUtf8("池4热点票池"));
    EXPECT_EQ(VisibleCodes(w->Views[0][0]), QStringList{QStringLiteral("000002")});
}

TEST_F(DrunePlugin, PickerHandOverShowsLevelsUnderTheirNames_CriteriaCombineWithAnd) {
    TfmDruneGrid* panel = Panel();
    Store.SetName(1, "600000", kGbkPufa);
    panel->Pools.Captions[0] = u"今日";
    panel->Pools.Dates[0] = 20261215;
    // The marks decide which boxes a row answers to: 600000 has 2 and 8, 600036 only 2, 000001
    // only 1, and 000002 has 8 and 32.
    panel->Pools.DS[0] = {QuotedPoolRow("600000", 1, 10, 6, 1, 2 | 8),
                          QuotedPoolRow("600036", 1, 20, -6, 1, 2), QuotedPoolRow("000001", 2, 12, 0, 1, 1),
                          QuotedPoolRow("000002", 2, 8, 0, 1, 8 | 32)};
    EXPECT_EQ(P->CallCmd(105, nullptr, 0), 0);
    ASSERT_NE(fmDruneList, nullptr);
    TfmDruneList* w = fmDruneList;
    EXPECT_TRUE(VisibleCodes(w->grd1TableView1).isEmpty()) << "no box ticked keeps no row";

    w->chk2->setChecked(true);
    w->chk4->setChecked(true);
    w->chk6->setChecked(true);
    w->chk1->setChecked(true);
    // Hands the same pool over again to the window already open, this time with boxes ticked.
    P->CallCmd(105, nullptr, 0);
    EXPECT_EQ(w->grd1Level1->text(), QString::fromUtf8("今日入选票池"));
    EXPECT_EQ(w->cxGridLevel4->text(), QString::fromUtf8("今日精选票池"));
    EXPECT_EQ(
        Headers(w->grd1TableView1->model()),
        QString::fromUtf8("序号|代码|名称|入选价|止损位|止盈位|加入自选|主力成本").split(QLatin1Char('|')));
    // 止损位 shows the stop-loss level (9.00 of 10), 止盈位 the take-profit level (11.00).
    EXPECT_EQ(Cells(w->grd1TableView1->model()).first(),
              QString::fromUtf8("1|600000|浦发银行|10.00|9.00|11.00|加入|9.50"));
    EXPECT_EQ(Cells(w->grdTvIsSelected->model()),
              QStringList{QString::fromUtf8("1|000001||12.00|10.80|13.20|11.40")});
    // A rise of 6 goes to this grid and -6 to grdTv_Remove; rows with a rise of 0 are in neither.
    EXPECT_EQ(VisibleCodes(w->grdTv_LHB), QStringList{"600000"});
    EXPECT_EQ(VisibleCodes(w->grdTv_Remove), QStringList{"600036"});

    // 趋势选股 and 公告选股: only rows with both.
    w->chk6->setChecked(false);
    w->chk1->setChecked(false);
    w->btn1->click();
    // Only 600000 carries both marks. 600036 lacks 8 and 000002 lacks 2, so one match is not
    // enough.
    EXPECT_EQ(VisibleCodes(w->grd1TableView1), QStringList{"600000"});
    w->btn2->click();
    // btn2 unticks the boxes and yet shows the rows. The fourth, 000001, is listed in
    // grdTvIsSelected instead.
    EXPECT_EQ(VisibleCodes(w->grd1TableView1).size(), 3);
    EXPECT_FALSE(w->chk2->isChecked());

    // The recheck against the previous close.
    Store.SetQuote(1, "600036", 21, 21);
    Store.SetQuote(1, "600000", 9.5f, 9.5f);
    // Measured from the pick price, 600036 went from 20 to 21, or 5 %, and 600000 from 10 to 9.5,
    // or -5 %. The two therefore change places, and exactly 5 is enough for the recheck.
    P->CallCmd(TPluginDrune::C_CMD_POOL_RECHECK, nullptr, 0);
    EXPECT_EQ(VisibleCodes(w->grdTv_LHB), QStringList{"600036"});
    EXPECT_EQ(VisibleCodes(w->grdTv_Remove), QStringList{"600000"});
    EXPECT_EQ(Cells(w->grdTv_LHB->model()).first(), QString::fromUtf8("1|600036||5.00"));
    w->AddToMyLib(w->DS1, 0);
    w->showNormal();
    w->resize(908, 585);
    Shot(w, "picker.png");
}

TEST_F(DrunePlugin, MyPoolAddsSavesAndRemoves_AndItsCellsCallThePlugins) {
    P->CallCmd(105, nullptr, 0);
    TfmDruneList* w = fmDruneList;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DS2->GetRecordCount(), 0);
    EXPECT_EQ(w->cxGridTableView1->VisibleRows(), 0);
    // The fields are code, market, date, marks and price. The 9 is 1 + 8, which the saved file
    // shows as Sort1_0 and Sort4_0.
    Reply(1, QString::fromUtf8("600000Г1Г20261201Г9Г10.5ГΕ600036Г1Г20261202Г2Г20ГΕ"));
    ASSERT_EQ(w->DS1->GetRecordCount(), 2);
    w->AddToMyLib(w->DS1, 0);
    const fs::path file = TfmDruneList::MyPoolFile();
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(fs::exists(file));
    const std::string first = readWholeFile(file);
    EXPECT_NE(first.find("Stock0=SH600000\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Sort1_0=1\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Sort4_0=1\r\n"), std::string::npos) << first;
    // With the file gone, a needless second save would show itself by making it again.
    fs::remove(file);
    w->AddToMyLib(w->DS1, 0);
    EXPECT_FALSE(fs::exists(file)) << "the same stock with the same date writes nothing";
    w->AddToMyLib(w->DS1, 1);
    EXPECT_EQ(w->DS2->GetRecordCount(), 2);
    EXPECT_EQ(Cells(w->cxGridTableView1->model()).first(),
              QString::fromUtf8("1|12-01|600000||诊断|炒股|删除|Ilvo资金 公告"));

    // The 删除 button of the focused row removes it and saves.
    w->cxGridTableView1->setCurrentIndex(w->cxGridTableView1->model()->index(0, 6));
    w->MyPoolClick(0, TfmDruneList::tagRemove);
    EXPECT_EQ(w->DS2->GetRecordCount(), 1);
    // The remaining stock moves up: it was entry 1 and is now written as Stock0, so the numbers
    // run from 0 without a gap.
    EXPECT_NE(readWholeFile(file).find("Stock0=SH600036\r\nLastDate0=20261202"), std::string::npos);
    EXPECT_NE(readWholeFile(file).find("Count=1\r\n"), std::string::npos);

    // A new window reads the pool back; the cells call plug-ins that are not loaded: nothing.
    delete fmDruneList;
    // Deleting the window clears the global pointer, so the next 105 builds a new one. The local w
    // points to the deleted window from here on and must not be used again.
    ASSERT_EQ(fmDruneList, nullptr);
    P->CallCmd(105, nullptr, 0);
    ASSERT_NE(fmDruneList, nullptr);
    EXPECT_EQ(Cells(fmDruneList->DS2).size(), 1);
    fmDruneList->MyPoolClick(0, TfmDruneList::tagDiag);
    fmDruneList->MyPoolDoubleClick(0, TfmDruneList::tagChart);
    Shot(fmDruneList, "picker_mypool.png");
}

TEST_F(DrunePlugin, DamagedMyPoolFileIsReportedAndKept) {
    const fs::path file = TfmDruneList::MyPoolFile();
    ASSERT_FALSE(file.empty());
    fs::create_directories(file.parent_path());
    // The file has to be there before command 105, as the window reads the pool when it opens. The
    // text after SH in entry 1 is not six digits, so that entry is refused and entry 0 is kept.
    std::ofstream(file, std::ios::binary) << "[Data]\r\nCount=2\r\nStock0=SH600000\r\nStock1=SH../../x\r\n";
    P->CallCmd(105, nullptr, 0);
    ASSERT_NE(fmDruneList, nullptr);
    EXPECT_EQ(fmDruneList->DS2->GetRecordCount(), 1);
    // No earlier copy exists in this folder, so the plain name .bad is free.
    EXPECT_TRUE(fs::exists(file.string() + ".bad"));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(DrunePlugin, SmartPickRunsOnTimersAndOpensTheThreePoolWindow) {
    P->CallCmd(105, nullptr, 0);
    TfmDruneList* w = fmDruneList;
    ASSERT_NE(w, nullptr);
    TStockCodeList codes;
    // Sizes the records first; the loop then fills them by index with 600000 to 600024.
    codes.SetCount_SH(25);
    for (int i = 0; i < 25; ++i) {
        codes.Records_SH[size_t(i)].Code.Assign(std::to_string(600000 + i));
        codes.Records_SH[size_t(i)].Name.Assign(kGbkPufa);
    }
    codes.DataChanged();
    Global().G_StockCodeList = &codes;
    w->btn3->click();
    // The work is done in steps from the event loop, so right after the click the pick is running
    // and the three-pool window does not exist yet.
    EXPECT_TRUE(w->SmartPickRunning()) << "the click returns at once";
    EXPECT_EQ(fmDruneList2, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !w->SmartPickRunning(); }));
    // The list is a local object, so the global pointer to it is cleared before the test ends.
    Global().G_StockCodeList = nullptr;
    EXPECT_EQ(w->lbl1->text(), QString::fromUtf8("筛选完成!"));
    EXPECT_EQ(w->prgbr1->value(), w->prgbr1->maximum());
    EXPECT_NE(fmDruneList2, nullptr);
}

TEST_F(DrunePlugin, LandingListsAndTrackingTableFillFromTheirReplies) {
    Store.SetName(1, "600000", kGbkPufa);
    Panel();
    ASSERT_NE(fmDruneList3, nullptr);
    TfmDruneList3* l = fmDruneList3;
    EXPECT_EQ(l->windowTitle(), QString::fromUtf8("Brimsel选股器"));
    Reply(109, QString::fromUtf8("2Г17Г浦发银行：深度研究ГΕ2Г18Г跟踪报告ГΕ"));
    EXPECT_EQ(l->ds_ZSBG->GetRecordCount(), 2);
    EXPECT_EQ(l->ds_ZSBG->DoGetValue(1, 1).toString(), QString::fromUtf8("跟踪报告"));

    // The index filter: without the index quote the rows stay as sent.
    const QString sy = QString::fromUtf8("600000Г1Г1Г9Г20261201ГΕ000001Г2Г1Г2Г20261201ГΕ");
    // No quote for the index is in the store yet.
    Reply(110, sy);
    EXPECT_EQ(l->ds_SY->GetRecordCount(), 2);
    std::vector<std::pair<uint32_t, float>> bars;
    for (int i = 0; i < 8; ++i) bars.push_back({uint32_t(20261201 + i), 100});
    // Market 1 makes 000001 the index; the same code in market 2 is a stock. The store keeps the
    // two apart by its key.
    Store.SetDayCloses(1, "000001", bars);
    Store.SetQuote(1, "000001", 105, 100);
    Reply(110, sy);
    // The count is 2 again, but the rows differ: the index row now comes first, and of the two
    // stocks only 600000 is left.
    ASSERT_EQ(l->ds_SY->GetRecordCount(), 2);
    EXPECT_EQ(l->ds_SY->DoGetValue(0, 2).toString(), QString::fromUtf8("上证指数"));
    EXPECT_EQ(l->ds_SY->DoGetValue(1, 1).toString(), QStringLiteral("600000"));

    Reply(114, QString::fromUtf8("600000Г1Г20261217Г71.5Г-2.25Г11.76Г9.77Г强势持有ГΕ"));
    // Both numbers are exact ties in binary and go to the even digit: 71.5 becomes 72 and -2.25
    // becomes -2.2.
    EXPECT_EQ(l->ds_YXB->DoGetValue(0, 4).toString(), QStringLiteral("72(-2.2)"));
    EXPECT_EQ(l->ds_YXB->DoGetValue(0, 5).toString(), QStringLiteral("11.8/9.8"));

    l->SetCode("000001", 1);
    // Market 1 was passed in both calls, yet 000001 ends up in market 2: the code decides.
    EXPECT_EQ(l->Market, 2);
    l->SetCode("600000", 1);
    EXPECT_EQ(l->Market, 1);
    EXPECT_EQ(l->HandleKeyWizzard(), 0);

    // Unlike the replies that are dropped when their window is closed, reply 115 opens the
    // tracking table itself.
    EXPECT_EQ(fmDruneAllData1, nullptr);
    Reply(115, QString::fromUtf8("600000Г1Г20261217Г71.5Г-2.25Г11.76Г9.77Г强势持有，关注量能ГΕ"
                                 "000001ГГ20261217Г40Г1Г5Г4Г走势偏弱ГΕ"));
    ASSERT_NE(fmDruneAllData1, nullptr);
    EXPECT_EQ(fmDruneAllData1->windowTitle(), QString::fromUtf8("Brimsel选股器跟踪表(所有股票)"));
    EXPECT_EQ(Headers(fmDruneAllData1->cxGrid1TableView1->model()),
              QString::fromUtf8("日期|代码|名称|分值|增减|止盈|止损|结论").split(QLatin1Char('|')));
    // This table keeps two digits, where the landing list rounds the same score to 72(-2.2). The
    // second row came with an empty market field and is still shown, only without a name.
    EXPECT_EQ(Cells(fmDruneAllData1->cxGrid1TableView1->model()),
              (QStringList{
                  QString::fromUtf8("2026-12-17|600000|浦发银行|71.50|-2.25|11.76|9.77|强势持有，关注量能"),
                  QString::fromUtf8("2026-12-17|000001||40.00|1.00|5.00|4.00|走势偏弱")}));
    Shot(fmDruneAllData1, "tracking.png");
}
