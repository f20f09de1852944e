// The headline ticker: the cards' cursor rule, the table's group cells, request texts byte for
// byte against the server's table, and the pane, table and detail windows filled from replies.
#include "Vekko.Plugin.h"

#include "EditRepository.h"
#include "Global.h"
#include "GridCardView.h"
#include "MemDataSet.h"
#include "TestSupport.h"
#include "gbkText.h"
#include "pluginHost.h"
#include "procedureRequestTable.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <memory>

namespace {

TVekkoTickerRow headline(int more, int no, int cnt) {
    const QString t = QStringLiteral("%1-%2").arg(more).arg(no);
    return {9000 + more * 10 + no,  0, more, no, cnt, t + QStringLiteral("a"), t + QStringLiteral("b"),
            t + QStringLiteral("c")};
}

// The numbers of the headlines a card shows over ASteps ticker steps ("-" for a blank card),
// and the cursor after the last step.
std::string walk(const std::vector<TVekkoTickerRow>& rows, int group, int& cursor, int steps) {
    // The cursor is the caller's and keeps its place after the call, so a test can check it or
    // walk on from there.
    std::string out;
    for (int i = 0; i < steps; ++i) {
        // One step does two things: it returns the card for the cursor and moves the cursor to the
        // headline that comes next.
        const TVekkoCard c = VekkoTickerStep(rows, group, cursor);
        if (!out.empty()) out += ',';
        // From 1-2a, section takes 2a and chopped removes the letter, leaving 2.
        out += c.Found ? c.Lines[0].section(QLatin1Char('-'), 1).chopped(1).toStdString() : "-";
    }
    return out;
}

}  // namespace

// The cursor holds the number of the headline to show next, counted from 1. With three headlines,
// five steps show 1,2,3,1,2 and leave it at 3. In a group of two, a cursor of 5 matches no
// headline, so the step shows 1 and moves on to 2. A group without headlines gives a blank card
// and puts the cursor back to 1.
TEST(VekkoTicker, CursorWalksTheGroupAndWrapsByItsCount) {
    // Group 2 holds number 2 ahead of number 1, so picking rows by position instead of by number
    // would show 2,1,2.
    std::vector<TVekkoTickerRow> rows = {headline(1, 1, 3), headline(1, 2, 3), headline(1, 3, 3),
                                         headline(0, 1, 1), headline(2, 2, 2), headline(2, 1, 2)};
    const struct {
        const char* what;
        int group, start, steps;
        const char* shown;
        int cursorAfter;
    } cases[] = {
        {"three headlines", 1, 1, 5, "1,2,3,1,2", 3},
        {"one headline stays", 0, 1, 3, "1,1,1", 1},
        {"reply order does not matter", 2, 1, 3, "1,2,1", 2},
        {"a cursor past the group starts again", 2, 5, 2, "1,2", 1},
        {"no headline in the group", 3, 2, 2, "-,-", 1},
    };
    for (const auto& c : cases) {
        // A copy, because the case is const and the walk changes the cursor.
        int cursor = c.start;
        EXPECT_EQ(walk(rows, c.group, cursor, c.steps), c.shown) << c.what;
        EXPECT_EQ(cursor, c.cursorAfter) << c.what;
    }
    // A card shows the three lines of its own headline.
    int cursor = 2;
    // Group 2 also has a headline number 2, so the lines prove that the group is matched as well
    // as the number.
    const TVekkoCard card = VekkoTickerStep(rows, 1, cursor);
    EXPECT_EQ(card.Lines[0], QStringLiteral("1-2a"));
    EXPECT_EQ(card.Lines[1], QStringLiteral("1-2b"));
    EXPECT_EQ(card.Lines[2], QStringLiteral("1-2c"));
    // The count comes from the row shown: a group that grew walks on.
    rows[2].Cnt = 4;
    rows.push_back(headline(1, 4, 4));
    cursor = 3;
    // The first two rows still say 3. The row shown says 4, so the cursor moves on to 4; going by
    // the first row's count would show 3,1.
    EXPECT_EQ(walk(rows, 1, cursor, 2), "3,4");
}

TEST(VekkoTicker, GroupTextsAndMergedRuns) {
    EXPECT_EQ(VekkoMoreText(0), QString::fromUtf8("看空"));
    EXPECT_EQ(VekkoMoreText(1), QString::fromUtf8("看多"));
    EXPECT_EQ(VekkoMoreText(2), QString::fromUtf8("看平"));
    // Outside 0 to 2 there is no group text, just an empty string.
    EXPECT_EQ(VekkoMoreText(3), QString());
    EXPECT_EQ(VekkoMoreText(-1), QString());
    using Runs = std::vector<std::pair<int, int>>;
    // A run is a pair of first row and length, and a row that stands alone is left out because it
    // needs no merging. In 1,1,0,2,2,2,1 the runs are (0,2) and (3,3); the last 1 does not join
    // the first two, since rows must be neighbours.
    const struct {
        std::vector<int> more;
        Runs runs;
    } cases[] = {
        {{}, {}},
        {{1}, {}},
        {{1, 0, 2}, {}},
        {{1, 1}, {{0, 2}}},
        {{1, 1, 0, 2, 2, 2, 1}, {{0, 2}, {3, 3}}},
        {{0, 1, 1, 1}, {{1, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(VekkoMergeRuns(c.more), c.runs) << c.more.size();
}

// Picks the table's texts that name this feature, fills in their placeholders and compares them,
// order included, with what the text functions give.
TEST(Vekko, RequestTextsMatchTheServersTable) {
    std::vector<std::string> table;
    for (const auto& c : proctable::loadRequestTable(PROCEDURE_REQUESTS)) {
        if (c.text.find("今日头条") == std::string::npos) continue;
        // A copy, as the loop below changes it. The first %d becomes 16 and the next one 9004; in
        // a text with a single %d the second pass finds nothing to replace.
        std::string t = c.text;
        // The detail's ID is 9004 here.
        for (const char* v : {"16", "9004"})
            if (const auto at = t.find("%d"); at != std::string::npos) t.replace(at, 2, v);
        table.push_back(platform::utf8ToGbk(t));
    }
    const auto g = pluginhost::gbk;
    // The ticker and the headline list each stand twice in the table, as cache text and then as
    // request. The detail stands once and needs the ID.
    EXPECT_EQ(table, (std::vector<std::string>{g(VekkoCacheText(0, 16)), g(VekkoRequest(0, 16)),
                                               g(VekkoCacheText(1, 16)), g(VekkoRequest(1, 16)),
                                               g(VekkoRequest(2, 16, 9004))}));
    // Another level: the texts sent carry it, the ticker and table still look up the level-16
    // cache, the detail its own text.
    EXPECT_EQ(VekkoRequest(0, 3), QString::fromUtf8("sp_JMW_今日头条 12,3"));
    EXPECT_EQ(VekkoCacheText(0, 3), QString::fromUtf8("sp_JMW_今日头条 12,16"));
    EXPECT_EQ(VekkoCacheText(1, 3), QString::fromUtf8("sp_JMW_今日头条 15,16"));
    EXPECT_EQ(VekkoCacheText(2, 3, 7), QString::fromUtf8("sp_JMW_今日头条 16,3,7"));
    EXPECT_TRUE(VekkoRequest(3, 16).isEmpty());
}

TEST(Vekko, RowsParseWithDefaults) {
    testApp();
    // The table keeps the headline (which its detail asks for), the group and the title.
    std::unique_ptr<TColumnGridForm> table(NewVekkoTable());
    TColumnDataSource* t = table->Source(0);
    // The source keeps the ID, the group and the title. The group is the sixth field, so it is 1
    // and not the 2 of the second field. The ID has no column of its own: Value 0 is the ID, while
    // CellText 1 is already the group.
    t->Fill(QString::fromUtf8("9004Г2Г30012Г标题甲Г9504Г1ГΕ"));
    EXPECT_EQ(t->Value(0, 0).toInt(), 9004);
    EXPECT_EQ(t->Value(0, 1).toInt(), 1);
    EXPECT_EQ(t->CellText(0, 1), QString::fromUtf8("看多"));
    EXPECT_EQ(t->CellText(0, 2), QString::fromUtf8("标题甲"));
    // The ID x is no number and the row ends before the group, so both read as 0. A missing group
    // therefore counts as group 0, the bearish one.
    t->Fill(QString::fromUtf8("xГГГ乙ГΕ"));
    EXPECT_EQ(t->Value(0, 0).toInt(), 0);
    EXPECT_EQ(t->Value(0, 1).toInt(), 0);
    EXPECT_EQ(t->CellText(0, 2), QString::fromUtf8("乙"));

    TfmVekkoDetail detail;
    const TColumnDataSource* d = detail.ds;
    // The article ID arrives ahead of the stock codes, but the source keeps them the other way
    // round, with the ID last.
    detail.Fill(QString::fromUtf8("标题Г来源Г2026-12-17 09:30Г摘要Г利多Г利空Г9004Г600000,000001ГΕ"));
    QStringList shown;
    for (int tag = 1; tag <= d->columnCount(); ++tag) shown << d->CellText(0, tag);
    EXPECT_EQ(shown, (QStringList{"标题", "来源", "2026-12-17 09:30", "摘要", "利多", "利空", "600000,000001",
                                  "9004"}));
    // Dates are days counted from 1899-12-30: 2026-12-17 is 46373, and 09:30 adds 9.5 / 24. The
    // tolerance of 1e-6 day is under a tenth of a second.
    EXPECT_NEAR(d->Value(0, 2).toDouble(), 46373 + 9.5 / 24, 1e-6);
    detail.Fill(QString::fromUtf8("标题Г来源Г昨天Г摘要ГΕ"));
    // The word 昨天 is no date, so the value is 0 and the cell stays blank instead of showing day
    // zero. The row also stops after the summary, and the missing article ID reads as 0.
    EXPECT_EQ(d->Value(0, 2).toDouble(), 0);
    EXPECT_EQ(d->CellText(0, 3), QString());
    EXPECT_EQ(d->Value(0, TfmVekkoDetail::C_ArticleRow).toInt(), 0);
}

namespace {

using pluginhost::TSent;

// Both pointers name the same object: plugin serves the calls of the base class, vekko the
// cursors, the dataset and the table window.
class VekkoWindows : public pluginhost::TPluginHostTest {
protected:
    void SetUp() override {
        testApp();
        pluginhost::useBuiltInSkins();
        TPluginHostTest::SetUp();
        // The order of the two loads matters. The first number of an entry in sent is 1 for the
        // article plug-in and 2 for the ticker, and the expected values below rely on it.
        pluginhost::load("Nimbrel", "TPluginArticles");
        plugin = pluginhost::load("Vekko", "TPluginVekko");
        ASSERT_NE(plugin, nullptr);
        vekko = dynamic_cast<TPluginVekko*>(plugin);
    }
    // Qualified, because the member's own name hides the function it calls.
    void reply(int cmd, const std::string& utf8) {
        pluginhost::reply(plugin, cmd, QString::fromStdString(utf8));
    }
    TColumnGridForm* pane() { return dynamic_cast<TColumnGridForm*>(plugin->GetGridForm()); }
    TColumnGridForm* table() const { return dynamic_cast<TColumnGridForm*>(vekko->TableFormWindow()); }
    // Joins a card's three lines, as in 多甲一/多甲二/多甲三, so that one comparison covers the whole card.
    static QString card(TColumnGridForm* p, int c) {
        TGridCardView* cards = p->Cards(0);
        return cards->CellText(c, 0) + QLatin1Char('/') + cards->CellText(c, 1) + QLatin1Char('/') +
               cards->CellText(c, 2);
    }
    TPluginBase* plugin = nullptr;
    TPluginVekko* vekko = nullptr;
};

// The ticker reply, written with grave accents: two bullish, one neutral, three bearish.
std::string tickerReply() {
    std::string out;
    // A row carries ID, ID + 500, group, number, count and three lines, so the first starts with
    // 1, 501, 1, 1, 2. The count must equal the number of rows in the group, or a card would wrap
    // too early or look for a headline that is not there.
    auto row = [&](int id, int more, int no, int cnt, const std::string& t) {
        out += std::to_string(id) + "`" + std::to_string(id + 500) + "`" + std::to_string(more) + "`" +
               std::to_string(no) + "`" + std::to_string(cnt) + "`" + t + "一`" + t + "二`" + t + "三`Ε";
    };
    row(1, 1, 1, 2, "多甲");
    row(2, 1, 2, 2, "多乙");
    row(3, 2, 1, 1, "平甲");
    row(4, 0, 1, 3, "空甲");
    row(5, 0, 2, 3, "空乙");
    row(6, 0, 3, 3, "空丙");
    return out;
}

}  // namespace

TEST_F(VekkoWindows, EachTickerReplyMovesEveryCardOn) {
    EXPECT_TRUE(plugin->GetSupport(pstGrid));
    EXPECT_TRUE(plugin->GetSupport(pstThreadExec));
    EXPECT_FALSE(plugin->GetSupport(pstTable));
    EXPECT_EQ(vekko->MID1, 1);
    EXPECT_EQ(vekko->MID2, 1);
    EXPECT_EQ(vekko->MID3, 1);
    // Before the pane exists a ticker reply changes nothing.
    reply(0, tickerReply());
    // The cursor stays put, so the first reply after the pane is made starts with the first
    // headline and skips none.
    EXPECT_EQ(vekko->MID1, 1);

    TColumnGridForm* p = pane();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Cards(0)->model()->rowCount(), 3);
    // Static so that the lambda, which captures nothing, can read it. The clock is put back right
    // after the timer call, before a failed check can end the test.
    static double now = 46000.25;
    SetFeatureClock([] { return now; });
    plugin->DoTimer(nullptr);
    SetFeatureClock(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 0, QString::fromUtf8("sp_JMW_今日头条 12,16")}}));
    EXPECT_DOUBLE_EQ(plugin->NextTimer(), now + 2.0 / 1440);

    // The same reply comes four times, so the cursors alone change the cards. The bullish card
    // goes through 2 headlines, the neutral one stays on its single headline, and the bearish card
    // needs all four replies to show 3 and come round to the first. From left to right the columns
    // are groups 1, 2 and 0.
    const QStringList want[] = {
        {"多甲一/多甲二/多甲三", "平甲一/平甲二/平甲三", "空甲一/空甲二/空甲三"},
        {"多乙一/多乙二/多乙三", "平甲一/平甲二/平甲三", "空乙一/空乙二/空乙三"},
        {"多甲一/多甲二/多甲三", "平甲一/平甲二/平甲三", "空丙一/空丙二/空丙三"},
        {"多乙一/多乙二/多乙三", "平甲一/平甲二/平甲三", "空甲一/空甲二/空甲三"},
    };
    for (const QStringList& w : want) {
        reply(0, tickerReply());
        EXPECT_EQ((QStringList{card(p, 0), card(p, 1), card(p, 2)}), w);
    }
    // Still six after four replies: a reply replaces the rows of the one before instead of adding
    // to them.
    EXPECT_EQ(vekko->md1->RecordCount(), 6);
    // Card colours: bullish, the grey text style, bearish.
    TGridStyle* s = nullptr;
    p->GetStyle(p->Cards(0), 1, 0, s);
    // Compares pointers: the pane has to hand out the style object it shares, not an equal copy.
    EXPECT_EQ(s, p->Styles[stDefText][sttGood]);
    p->GetStyle(p->Cards(0), 1, 1, s);
    // The name is read next, so a null style must stop the test here.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name, QString::fromUtf8("灰Song"));
    p->GetStyle(p->Cards(0), 1, 2, s);
    EXPECT_EQ(s, p->Styles[stDefText][sttBad]);

    p->resize(300, 200);
    p->show();
    QDir().mkpath("artifacts/vekko");
    EXPECT_TRUE(p->grab().save("artifacts/vekko/ticker.png"));
}

// Follows one path through pane, table, detail and article. A window is filled by the reply to the
// request of the step before, so the steps cannot change places.
TEST_F(VekkoWindows, PaneOpensTheTableAndTheTableTheDetailWhoseButtonOpensTheArticle) {
    TColumnGridForm* p = pane();
    sent.clear();
    p->DblClick(0, 1);
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 1, QString::fromUtf8("sp_JMW_今日头条 15,16")}}));
    // Grave accents in the table's reply are ordinary characters.
    reply(1,
          "9001Г2Г30001Г甲`涨Г9501Г1ГΕ9002Г2Г30002Г乙Г9502Г1ГΕ9003Г2Г30003Г丙Г9503Г2ГΕ"
          "9004Г2Г30004Г丁Г9504Г0ГΕ9005Г2Г30005Г戊Г9505Г0ГΕ");
    TColumnGridForm* fmVekkoTable = table();
    ASSERT_NE(fmVekkoTable, nullptr);
    QTableView* t = fmVekkoTable->Grid(0);
    // Tags count from 1 and the model's columns from 0: the title is tag 2 for the styles but
    // column 1 in the model.
    enum : int { tagMore = 1, tagTitle = 2 };
    ASSERT_EQ(t->model()->rowCount(), 5);
    EXPECT_EQ(t->model()->index(0, 1).data().toString(), QString::fromUtf8("甲`涨"));
    EXPECT_EQ(t->model()->index(2, 0).data().toString(), QString::fromUtf8("看平"));
    EXPECT_EQ(t->model()->index(3, 0).data().toString(), QString::fromUtf8("看空"));
    // Neighbouring rows of one group share one group cell.
    EXPECT_EQ(t->rowSpan(0, 0), 2);
    // The groups run 1,1,2,0,0, which gives spans of 2, 1 and 2. The title column stays unmerged.
    EXPECT_EQ(t->rowSpan(2, 0), 1);
    EXPECT_EQ(t->rowSpan(3, 0), 2);
    EXPECT_EQ(t->rowSpan(0, 1), 1);
    TGridStyle* s = nullptr;
    fmVekkoTable->GetStyle(t, tagMore, 2, s);
    EXPECT_EQ(s, fmVekkoTable->Styles[stDefText][sttNormal]);
    fmVekkoTable->GetStyle(t, tagMore, 0, s);
    EXPECT_EQ(s, fmVekkoTable->Styles[stDefText][sttGood]);
    fmVekkoTable->GetStyle(t, tagMore, 4, s);
    EXPECT_EQ(s, fmVekkoTable->Styles[stDefText][sttBad]);
    // The colour belongs to the group cell; the title in a bearish row stays normal.
    fmVekkoTable->GetStyle(t, tagTitle, 4, s);
    EXPECT_EQ(s, fmVekkoTable->Styles[stDefText][sttNormal]);
    // A second reply replaces the rows and their merged cells.
    reply(1, "9001Г2Г30001Г甲Г9501Г1ГΕ9003Г2Г30003Г丙Г9503Г2ГΕ9004Г2Г30004Г丁Г9504Г2ГΕ");
    EXPECT_EQ(t->model()->rowCount(), 3);
    // The groups are now 1,2,2. A span left over from the first reply would still be 2 here and
    // cover row 1.
    EXPECT_EQ(t->rowSpan(0, 0), 1);
    EXPECT_EQ(t->rowSpan(1, 0), 2);
    fmVekkoTable->resize(400, 160);
    fmVekkoTable->show();
    QDir().mkpath("artifacts/vekko");
    EXPECT_TRUE(fmVekkoTable->grab().save("artifacts/vekko/table.png"));

    sent.clear();
    const QModelIndex third = t->model()->index(2, 1);
    // Emitting the signal does not move the current cell as a real double-click would, so the test
    // moves it first.
    t->setCurrentIndex(third);
    emit t->doubleClicked(third);
    // The third number is the ID kept in the row without a column, 9004 for the third row of the
    // second reply.
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 2, QString::fromUtf8("sp_JMW_今日头条 16,16,9004")}}));
    reply(2,
          "丁公司签下大单Г证券时报Г2026-12-17 09:30Г公司公告签订重大合同，金额占去年营收的三成。Г"
          "利好板块：电力设备Г利空板块：无Г30004Г600000,000001ГΕ");
    ASSERT_NE(fmVekkoDetail, nullptr);
    EXPECT_EQ(fmVekkoDetail->windowTitle(), QString::fromUtf8("详细资料"));
    QAbstractItemModel* rows = fmVekkoDetail->grdcvgrd1CardView1->model();
    QStringList shown;
    for (int r = 0; r < rows->rowCount(); ++r)
        shown << rows->headerData(r, Qt::Vertical).toString() + QLatin1Char('=') +
                     rows->index(r, 0).data().toString();
    // The last row shows no text although the reply brought 30004; the ID stays in the data for
    // the button.
    EXPECT_EQ(shown,
              (QStringList{"标题=丁公司签下大单", "来源=证券时报", "日期=2026-12-17 09:30",
                           "摘要=公司公告签订重大合同，金额占去年营收的三成。", "利多=利好板块：电力设备",
                           "利空=利空板块：无", "个股=600000,000001", "原文="}));
    ASSERT_NE(fmVekkoDetail->ArticleButton, nullptr);
    // The button is the delegate of this row, so C_ArticleRow must match the row's place in the
    // view as well as the field's place in the data.
    EXPECT_EQ(fmVekkoDetail->grdcvgrd1CardView1->itemDelegateForRow(TfmVekkoDetail::C_ArticleRow),
              fmVekkoDetail->ArticleButton);
    EXPECT_EQ(fmVekkoDetail->ArticleButton->Item().Name, QString::fromLatin1(kEllipsisButtonItem));
    fmVekkoDetail->resize(360, 260);
    fmVekkoDetail->show();
    EXPECT_TRUE(fmVekkoDetail->grab().save("artifacts/vekko/detail.png"));

    // "原文": the article {1, ID} through the article plug-in (tag 1).
    sent.clear();
    emit fmVekkoDetail->ArticleButton->ButtonClick(rows->index(TfmVekkoDetail::C_ArticleRow, 0), 0);
    // The request carries the article's ID 30004 from the detail reply, not the headline's 9004.
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 8, QString::fromUtf8("sp_JMW_显示文章 1,30004")}}));

    // A detail command without its ID sends nothing.
    sent.clear();
    EXPECT_EQ(plugin->CallCmd(2, nullptr, 0), 0);
    EXPECT_TRUE(sent.empty());
}
