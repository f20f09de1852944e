// The diagnoser loaded by class name from libVosk.so: what each command sends, what each reply
// shows (pool panel, diagnosis window, status line), the history it writes, the pool query of a
// picker plug-in, the key wizard and the video window. Pictures under artifacts/vosk/.
#include "Vosk.Plugin.h"
#include "VoskGrid.h"
#include "VoskList.h"
#include "WebPlayer.h"

#include "Global.h"
#include "JMWData.h"
#include "TestSupport.h"
#include "gbkText.h"
#include "pluginHost.h"
#include "testDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QWebEngineView>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// Runs the plug-in through CallCmd, GetGridForm and DoTimer as its host would, and compares the
// requests collected in sent with the expected list. A test loads the plug-in with load(), feeds
// server answers in with reply() under the id of the request, and then reads the windows through
// the globals fmVoskList and fmWebPlayer. Global(), the history base and the feature clock outlive
// a single test, so SetUp points the first two at a temporary directory and TearDown resets all
// three. Opening the panel sends a request of its own, which is why several tests clear sent
// before the step they check.
constexpr int C_CMD_HOLDER_SET = 9001;
// Both holder commands travel through the same pointer argument but expect different things behind
// it: 9001 a zero-terminated code, 9002 a std::vector<std::string> that the holder fills with the
// codes it was asked about.
constexpr int C_CMD_HOLDER_ASKED = 9002;

using pluginhost::TSent;

// Time is counted in days, so the .5 is half a day. A constant clock lets the timer test work out
// the next run exactly.
double fixedNow() {
    return 46000.5;
}

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class VoskPlugin : public pluginhost::TPluginHostTest {
protected:
    void SetUp() override {
        // Qt needs the application object before any widget is built, and the video window needs
        // one that can run Qt WebEngine, so this comes before everything else.
        testsupport::webEngineApp();
        TPluginHostTest::SetUp();
        // The user id is also a folder name in the history path; history() spells out the same
        // "vosk_user", so change both together.
        Global().G_UserID = QStringLiteral("vosk_user");
        // Joining paths with / leaves no separator at the end, so it is appended by hand.
        Global().G_Path_Cache = QString::fromStdString((Dir.path() / "cache").string()) + QLatin1Char('/');
        fs::create_directories(Dir.path() / "cache");
        // Set before the plug-in is loaded, so that even its first history entry lands in the
        // temporary directory.
        TPluginVosk::SetHistoryBase(Dir.path());
    }
    void TearDown() override {
        TPluginHostTest::TearDown();
        // The base class tears down first, while the paths and the user id are still valid; only
        // then are they reset.
        TPluginVosk::SetHistoryBase({});
        // Undoes fixedNow, which would otherwise stay in force for the tests that run afterwards.
        SetFeatureClock(nullptr);
        Global().G_UserID.clear();
        Global().G_Path_Cache.clear();
        Global().sstbrMain.clear();
    }
    // The picker's place first (tag 1): a pool holder, or a library that is not there; the
    // diagnoser second (tag 2).
    TPluginBase* load(bool withHolder) {
        // Both branches use up the first tag. The diagnoser therefore has tag 2 with or without a
        // holder, and that is the first number in its expected TSent entries.
        if (withHolder)
            pluginhost::load("VoskPoolHolder", "TPluginDrune");
        else
            pluginhost::loadNothing("VoskPoolHolder");
        return pluginhost::load("Vosk", "TPluginVosk");
    }
    static TPluginBase* holder() { return pluginhost::find("TPluginDrune"); }
    static void reply(TPluginBase* p, int cmd, const char* text) {
        pluginhost::reply(p, cmd, QString::fromUtf8(text));
    }
    // CallCmd takes a writable char pointer, so the code is copied into a local GBK string. That
    // buffer is gone when this returns, so the plug-in must have read it by then.
    static int call(TPluginBase* p, int cmd, const char* code, int market = 0) {
        std::string arg = platform::utf8ToGbk(code);
        return p->CallCmd(cmd, arg.data(), market);
    }
    // Reads the file again on every call, so a test sees what has been written so far. No history
    // yet gives an empty list.
    std::vector<TVoskHistoryEntry> history() const {
        return TVoskHistory::Read(Dir.path() / "UserData" / "vosk_user" / "voskHistory.ini");
    }
    // The result is dereferenced unchecked, so pass six-digit codes only. The text comes from the
    // plug-in's own builder: tests using it check when a request goes out and for which code, not
    // its wording.
    static QString scoreText(const char* code) { return *VoskScoreRequest(QString::fromLatin1(code)); }
    // Keeps the sending order, and serves the checks that care about one command and not about the
    // others sent beside it.
    std::vector<TSent> sentWith(int id) const {
        std::vector<TSent> out;
        for (const TSent& s : sent)
            if (s.ID == id) out.push_back(s);
        return out;
    }
    static void grab(QWidget* w, const char* name) {
        QDir().mkpath(QStringLiteral("artifacts/vosk"));
        // Lets pending layout and paint events run first, so that the picture shows the finished
        // widget.
        testsupport::settle();
        EXPECT_TRUE(w->grab().save(QStringLiteral("artifacts/vosk/") + QString::fromLatin1(name)));
    }

    // As a member it is created before SetUp and removed after TearDown, so the directory exists
    // for as long as the plug-in may write to it.
    testsupport::TempDir Dir{"vosk-plugin-"};
};

}  // namespace

TEST_F(VoskPlugin, ThePanelOpensTheDiagnosisWindowAndAsksForTheStatusLine) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    const std::pair<TPluginsSupportType, bool> support[] = {
        {pstGrid, true},  {pstThreadExec, true}, {pstTable, false},
        {pstList, false}, {pstDetail, false},    {pstCommand, false},
    };
    for (const auto& [type, want] : support) EXPECT_EQ(p->GetSupport(type), want) << int(type);
    // Neither loading the plug-in nor asking what it supports may open a window.
    EXPECT_EQ(fmVoskList, nullptr);

    IPluginGrid* grid = p->GetGridForm();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(fmVoskList, nullptr);
    EXPECT_EQ(fmVoskList->windowTitle(), u("云端诊股器"));
    // The entries are plug-in tag, command id and text. The answer comes back under the same id,
    // 123.
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 123, QStringLiteral("sp_jmw_Free 5")}}));
    TfmVoskList* first = fmVoskList;
    EXPECT_EQ(p->GetGridForm(), grid);
    EXPECT_EQ(fmVoskList, first) << "an open diagnosis window is kept";

    reply(p, 123, "今日震荡，诊股器已更新3000只股票的评分，欢迎使用。ГΕ");
    EXPECT_EQ(Global().sstbrMain, u("今日震荡，诊股器已更新3000只股票的评分，欢迎使用。"));
    reply(p, 123, "");  // no field: the line stays
    EXPECT_EQ(Global().sstbrMain, u("今日震荡，诊股器已更新3000只股票的评分，欢迎使用。"));

    // The plug-in frees its windows with it.
    delete Plugins;
    // TearDown still runs after this, so the pointer must not be left dangling.
    Plugins = nullptr;
    EXPECT_EQ(fmVoskList, nullptr);
}

TEST_F(VoskPlugin, TheTimerAsksForThePoolEveryTwoMinutes) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    SetFeatureClock(&fixedNow);
    p->DoTimer(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 1, QStringLiteral("sp_jmw_Free 1")}}));
    // A day has 1440 minutes, so 2.0 / 1440.0 is two minutes: 46000.5 becomes about 46000.50139.
    EXPECT_DOUBLE_EQ(p->NextTimer(), fixedNow() + 2.0 / 1440.0);
}

TEST_F(VoskPlugin, PoolRepliesFillThePanelInReplyOrder) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    reply(p, 1, "600000Г1Г20261215Г龙虎池Г12.34ГΕ");  // no panel yet: dropped
    p->GetGridForm();
    // An unchecked cast, valid because load() asked for exactly this class by name.
    auto* grid = static_cast<TPluginVosk*>(p)->GridForm();
    ASSERT_NE(grid, nullptr);
    // Before any reply the table has the grid's own look; every delivery brings the shared styles.
    EXPECT_TRUE(grid->cxGrid1TableView1->showGrid());
    // Each field ends with Г and each row with Ε. The date arrives as yyyymmdd, and the rise comes
    // last although the panel shows it before the pool.
    reply(p, 1,
          "600000Г1Г20261215Г龙虎池Г12.34ГΕ000002Г2Г20261201Г潜力池Г-3.05ГΕ"
          "300750Г3Г20261130Г稳健池Г0ГΕ");
    ASSERT_EQ(grid->RowCount(), 3);
    // The reply carries no name, so the second column is empty, and its second field is not shown.
    // Rises are rounded to one decimal: 12.34 gives 12.3%, and -3.05 gives -3.0% because the
    // nearest double lies slightly closer to zero than -3.05. The codes are not in sorted order,
    // which proves that reply order is kept.
    const char* want[3][5] = {
        {"600000", "", "12-15", "12.3%", "龙虎池"},
        {"000002", "", "12-01", "-3.0%", "潜力池"},
        {"300750", "", "11-30", "0.0%", "稳健池"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < TfmVoskGrid::colCount; ++c)
            EXPECT_EQ(grid->CellText(r, c), u(want[r][c])) << r << "," << c;
    QTableView* view = grid->cxGrid1TableView1;
    EXPECT_FALSE(view->showGrid());
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QAbstractItemModel* m = view->model();
    const char* heads[] = {"代码", "名称", "入选日期", "累积涨幅", "诊股票池"};
    const int widths[] = {62, 66, 70, 62, 70};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), u(heads[c]));
        EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        EXPECT_EQ(view->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(m->index(0, TfmVoskGrid::colRise).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m->index(0, TfmVoskGrid::colDate).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(m->index(0, TfmVoskGrid::colPool).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(grid->cxgrpbx1->text(), u("Quelmar诊股器"));
    // A fixed size keeps the pictures of different runs comparable.
    grid->resize(498, 243);
    grid->show();
    grab(grid, "pool-panel.png");

    // The same reply twice (cache, then server) leaves one copy; an empty reply empties the table.
    reply(p, 1, "600000Г1Г20261215Г龙虎池Г12.34ГΕ");
    reply(p, 1, "600000Г1Г20261215Г龙虎池Г12.34ГΕ");
    EXPECT_EQ(grid->RowCount(), 1);
    reply(p, 1, "");
    EXPECT_EQ(grid->RowCount(), 0);
}

TEST_F(VoskPlugin, OnlySixDigitCodesAreSent) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    // Covers empty, too short, too long, prefixed and non-digit input. The code is placed between
    // quotes in the request text, as the expected 113 text below shows, so a quote in it must
    // never get that far.
    for (const char* code : {"", "60000", "600000'--", "6000001", "SH600000", "60000A"}) {
        call(p, 3, code);
        call(p, 113, code);
    }
    EXPECT_TRUE(sent.empty());
    call(p, 3, "600000");
    call(p, 113, "000002");
    EXPECT_EQ(sent,
              (std::vector<TSent>{{2, 3, scoreText("600000")}, {2, 113, u("sp_JMW_选股器 9,16,'000002'")}}));
    // Codes are read up to their zero byte and never past ten bytes.
    sent.clear();
    // Sixteen digits with no zero byte. Reading stops after ten, and ten digits are still not a
    // six-digit code, so nothing is sent.
    const char longCode[16] = {'6', '0', '0', '0', '0', '0', '0', '0',
                               '0', '0', '0', '0', '0', '0', '0', '0'};
    p->CallCmd(3, const_cast<char*>(longCode), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(VoskPlugin, ADiagnosisShowsTheScoreLineAndWritesTheHistory) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    p->GetGridForm();
    ASSERT_NE(fmVoskList, nullptr);
    TfmVoskList* w = fmVoskList;
    // Drops the status line request sent when the panel opened.
    sent.clear();
    w->edt1->setText(QString());
    w->btn1->click();  // an empty box: nothing
    // The trailing blank is deliberate: it must be gone from Code and from the request.
    w->edt1->setText(QStringLiteral("600000 "));
    w->btn1->click();
    // The market follows from the code: 600000 gives 1 and is stored with SH in the history, while
    // 000002 further down gives 2 and SZ.
    EXPECT_EQ(w->Market, 1);
    EXPECT_EQ(w->Code, QStringLiteral("600000"));
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 3, scoreText("600000")}})) << "no picker loaded: no remark asked";

    // The fields are score, rank, yesterday's score, yesterday's rank and number of stocks. The
    // line is worked out from them: 3000 - 120 = 2880 beaten, 85.5 - 80.25 = 5.25 points up, 150 -
    // 120 = 30 places up.
    reply(p, 3, "85.5Г120Г80.25Г150Г3000ГΕ");
    EXPECT_EQ(w->lblSco->text(), QStringLiteral("85.50"));
    EXPECT_EQ(w->lblOrd->text(), QStringLiteral("120"));
    EXPECT_EQ(w->lblInfo->text(), u("得分为"));
    EXPECT_EQ(w->lblInfo2->text(), u("分，当前排名"));
    EXPECT_EQ(w->lblInfo3->text(), u("名。"));
    EXPECT_EQ(w->lbl1->text(), u("击败2880只股票，较昨日上升5.25分，上升30名。"));
    EXPECT_TRUE(w->lblRslt->text().startsWith(u("您的股票"))) << w->lblRslt->text().toStdString();
    // The fixed opening is four characters long, so a longer text means that a verdict follows it.
    EXPECT_GT(w->lblRslt->text().size(), 4);
    // One line, each label two pixels after the one before.
    QLabel* line[] = {w->lblInfo, w->lblSco, w->lblInfo2, w->lblOrd, w->lblInfo3, w->lbl1};
    // Label widths depend on font and text, so the check is on the distance between neighbours;
    // only the first label has a fixed place.
    for (int i = 1; i < 6; ++i) EXPECT_EQ(line[i]->x(), line[i - 1]->x() + line[i - 1]->width() + 2) << i;
    EXPECT_EQ(w->lblInfo->pos(), QPoint(339, 56));

    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].Code, QStringLiteral("SH600000"));
    EXPECT_DOUBLE_EQ(history()[0].Score, 85.5);
    // The date is a yyyymmdd number. This test sets no clock, so only a lower bound can be
    // checked.
    EXPECT_GT(history()[0].Date, 20200101);

    // A reply without fields changes nothing; the next diagnosis is entry 2.
    reply(p, 3, "");
    EXPECT_EQ(w->lblSco->text(), QStringLiteral("85.50"));
    w->edt1->setText(QStringLiteral("000002"));
    w->btn1->click();
    EXPECT_EQ(w->Market, 2);
    // Score and rank equal yesterday's. No change is worded as a fall of 0.00 points and 0 places,
    // because only a real gain counts as a rise.
    reply(p, 3, "70Г200Г70Г200Г3000ГΕ");
    EXPECT_EQ(w->lbl1->text(), u("击败2800只股票，较昨日下降0.00分，下降0名。"));
    const std::vector<TVoskHistoryEntry> h = history();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1].Code, QStringLiteral("SZ000002"));
    EXPECT_DOUBLE_EQ(h[1].Score, 70);

    w->resize(1000, 300);
    w->show();
    grab(w, "diagnosis-window.png");

    // A closed window drops the replies, and no history is written.
    delete fmVoskList;
    reply(p, 3, "85.5Г120Г80.25Г150Г3000ГΕ");
    reply(p, 113, "已入选ГΕ");
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(VoskPlugin, AStockInAPickerPoolGetsThePoolsRemark) {
    TPluginBase* p = load(true);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(holder(), nullptr) << "libVoskPoolHolder.so by name";
    std::string held = "600000";
    // The holder must know its code before the click, since the diagnosis asks the pool at that
    // moment.
    holder()->CallCmd(C_CMD_HOLDER_SET, held.data(), 0);
    p->GetGridForm();
    TfmVoskList* w = fmVoskList;
    sent.clear();
    w->edt1->setText(QStringLiteral("600000"));
    w->btn1->click();
    EXPECT_EQ(sent,
              (std::vector<TSent>{{2, 3, scoreText("600000")}, {2, 113, u("sp_JMW_选股器 9,16,'600000'")}}));
    reply(p, 3, "85.5Г120Г80.25Г150Г3000ГΕ");
    // The score reply writes its own verdict first; the remark then replaces it, with the fixed
    // opening "您的股票" put in front of the server's text.
    EXPECT_NE(w->lblRslt->text(), u("您的股票已入选龙虎池"));
    reply(p, 113, "已入选龙虎池ГΕ");
    EXPECT_EQ(w->lblRslt->text(), u("您的股票已入选龙虎池"));

    // A code the pool does not hold: no remark asked.
    sent.clear();
    w->edt1->setText(QStringLiteral("000002"));
    w->btn1->click();
    EXPECT_EQ(sentWith(113), std::vector<TSent>{});
    std::vector<std::string> asked;
    holder()->CallCmd(C_CMD_HOLDER_ASKED, &asked, 0);
    // The pool was asked once per diagnosis, for the code it does not hold as well. Its answer
    // decides whether request 113 follows.
    EXPECT_EQ(asked, (std::vector<std::string>{"600000", "000002"}));
}

TEST_F(VoskPlugin, ThePickersScoreCommandFillsOnlyTheScore) {
    TPluginBase* p = load(true);
    ASSERT_NE(p, nullptr);
    std::string held = "600000";
    holder()->CallCmd(C_CMD_HOLDER_SET, held.data(), 0);
    // Command 100 opens the window without the panel, so no status line request appears in sent.
    call(p, 100, "600000", 1);
    ASSERT_NE(fmVoskList, nullptr);
    TfmVoskList* w = fmVoskList;
    EXPECT_EQ(w->edt1->text(), QStringLiteral("600000"));
    EXPECT_EQ(w->Market, 1);
    // A marker text: if the score reply touched the name label, it would be overwritten.
    w->lblName->setText(QStringLiteral("kept"));
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 3, scoreText("600000")}})) << "no pool query, no remark";
    reply(p, 3, "60.126Г900Г75Г450Г1000ГΕ");
    // Rounded to two decimals, not cut: 60.126 becomes 60.13.
    EXPECT_EQ(w->lblSco->text(), QStringLiteral("60.13"));
    EXPECT_EQ(w->lblName->text(), QStringLiteral("kept"));
    std::vector<std::string> asked;
    holder()->CallCmd(C_CMD_HOLDER_ASKED, &asked, 0);
    EXPECT_TRUE(asked.empty());

    // Command 0 runs the whole diagnosis: the pool is asked and the remark follows.
    sent.clear();
    call(p, 0, "600000", 1);
    EXPECT_EQ(fmVoskList, w) << "the open window is reused";
    EXPECT_EQ(sentWith(113).size(), 1u);
}

TEST_F(VoskPlugin, TheCachedScoreShowsAtOnceButOnlyTheServersScoreIsHistory) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    const QString text = scoreText("600000");
    // The cached reply is stored under the exact request text, and its WParam and LParam repeat
    // the tag 2 and command 3 of the live request.
    pluginhost::cacheReply(text, QStringLiteral("50Г10Г40Г20Г100ГΕ"),
                           {.WParam = 2, .LParam = 3, .Date = 20261216, .Time = 150000});
    p->GetGridForm();
    TfmVoskList* w = fmVoskList;
    w->edt1->setText(QStringLiteral("600000"));
    w->btn1->click();
    // No reply() has been made yet, so this score can only come from the cache, delivered during
    // the click itself.
    EXPECT_EQ(w->lblSco->text(), QStringLiteral("50.00")) << "the last known score at once";
    EXPECT_TRUE(history().empty());
    reply(p, 3, "85.5Г120Г80.25Г150Г3000ГΕ");
    EXPECT_EQ(w->lblSco->text(), QStringLiteral("85.50"));
    ASSERT_EQ(history().size(), 1u);
    EXPECT_DOUBLE_EQ(history()[0].Score, 85.5);
}

TEST_F(VoskPlugin, TheKeyWizardPutsItsCodeIntoTheBoxAndDiagnoses) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    p->GetGridForm();
    TfmVoskList* w = fmVoskList;
    auto* wiz = dynamic_cast<IPluginKeyWizzard*>(w);
    ASSERT_NE(wiz, nullptr);
    EXPECT_EQ(wiz->HandleKeyWizzard(), 0) << "the box never had the focus";
    QFocusEvent in(QEvent::FocusIn);
    // Sent straight to the box, so the window need not be shown or active for the focus to be
    // noticed.
    QApplication::sendEvent(w->edt1, &in);
    EXPECT_EQ(w->FocusEdt, w->edt1);
    sent.clear();
    // SetCode starts the diagnosis itself; there is no click on the button here.
    wiz->SetCode("300750", 2);
    EXPECT_EQ(w->edt1->text(), QStringLiteral("300750"));
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 3, scoreText("300750")}}));
    // Screen coordinates of a point five pixels below the top left corner of the box.
    EXPECT_EQ(wiz->GetPos(), w->edt1->mapToGlobal(QPoint(0, 5)));
}

TEST_F(VoskPlugin, OnlyHttpAddressesArePlayedAndOneVideoWindowIsReused) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>",
                            "ftp://127.0.0.1/v.mp4", "http://", "127.0.0.1/v.mp4", "about:blank"}) {
        call(p, 201, bad);
        EXPECT_EQ(fmWebPlayer, nullptr) << bad;
    }
    call(p, 201, "http://127.0.0.1:9/first.mp4");
    ASSERT_NE(fmWebPlayer, nullptr);
    TfmWebPlayer* player = fmWebPlayer;
    testsupport::settle();
    EXPECT_FALSE(player->isVisible()) << "shown only after its delay";
    // Sent while the window is still waiting to appear, so the second address replaces the first.
    // The scheme is accepted in capitals, and QUrl turns it into lower case, hence https in the
    // check below.
    call(p, 201, "HTTPS://127.0.0.1:9/second.mp4");
    EXPECT_EQ(fmWebPlayer, player);
    ASSERT_TRUE(testsupport::waitUntil([&] { return player->isVisible(); }));
    EXPECT_EQ(player->Address(), QUrl(QStringLiteral("https://127.0.0.1:9/second.mp4")));
    EXPECT_EQ(player->WebBrowser1->url(), player->Address());
    EXPECT_EQ(player->windowTitle(), u("Harrowin视频"));
    EXPECT_TRUE(player->windowFlags() & Qt::WindowStaysOnTopHint);
    // Closing frees the window; the next address opens a new one.
    player->close();
    // The window may be freed only once the event loop runs again, so this waits for the global to
    // become null.
    ASSERT_TRUE(testsupport::waitUntil([] { return fmWebPlayer == nullptr; }));
    call(p, 201, "http://127.0.0.1:9/third.mp4");
    ASSERT_NE(fmWebPlayer, nullptr);
    delete Plugins;
    Plugins = nullptr;
    EXPECT_EQ(fmWebPlayer, nullptr) << "the video window goes with the plug-in";
}
