// The news lists: request texts byte for byte against the server's table, the row parser, the
// windows with their columns and sizes, and a double-click reaching the article plug-in.
#include "Ferrul.Plugin.h"

#include "Global.h"
#include "TestSupport.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTableView>

namespace {

// Checks the request texts and the row parser on their own first, then drives the loaded plug-in
// and its windows. A list kind is at once the index into FerrulForms, the command id of its
// request and the id under which its reply arrives. OpenList() creates the window and sends the
// request, reply() fills the grid, and a double-click passes the row's article id on to the
// article plug-in, whose own request then shows up in sent.
const QString F(QChar(0x0413)), R(QChar(0x0395));

}  // namespace

TEST(Ferrul, RequestTextsMatchTheServersTable) {
    const std::vector<std::string> table = pluginhost::tableTexts("Harrowin资讯");
    // Stops here when the counts differ, because the loop below uses the kind as an index into the
    // table.
    ASSERT_EQ(table.size(), size_t(C_FERRUL_KINDS));
    // The table lists its texts in the order of the kinds. The request is converted to GBK first
    // so that the comparison is by bytes.
    for (int k = 0; k < C_FERRUL_KINDS; ++k)
        EXPECT_EQ(pluginhost::gbk(FerrulRequest(k, 16)), table[size_t(k)]) << k;
}

TEST(Ferrul, RowsParseLeniently_OrStrictly) {
    // Lenient rows take an unreadable id as 0 and leave an empty date blank, while strict ones
    // raise on an empty or impossible date. A date without a time shows 00:00, and seconds are cut
    // off, so 09:35:10 becomes 09:35.
    struct Case {
        const char* row;
        bool strict;
        bool raises;
        int id;
        const char* date;
        const char* title;
    } cases[] = {
        {"101Г2026-12-17 09:35:10Г沪指震荡ГΕ", false, false, 101, "26-12-17 09:35", "沪指震荡"},
        {"x9Г2026-01-02Г无编号ГΕ", false, false, 0, "26-01-02 00:00", "无编号"},
        {"7ГГ空日期ГΕ", false, false, 7, "", "空日期"},
        {"7ГГ空日期ГΕ", true, true, 0, "", ""},
        {"8Г2026-13-40Г坏日期ГΕ", true, true, 0, "", ""},
    };
    for (const auto& c : cases) {
        const TGridColumns columns = FerrulColumns(c.strict);
        TGridRow r;
        bool raised = false;
        try {
            ParseGridRow(columns, &r, QString::fromUtf8(c.row));
        } catch (const std::invalid_argument&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises) << c.row;
        // After a raise the row may be only partly filled, so its values are not compared.
        if (raised) continue;
        EXPECT_EQ(r.Values[0].toInt(), c.id) << c.row;
        EXPECT_EQ(GridCellText(columns[1], r.Values[1]), QString::fromUtf8(c.date)) << c.row;
        EXPECT_EQ(GridCellText(columns[2], r.Values[2]), QString::fromUtf8(c.title)) << c.row;
    }
}

namespace {

using pluginhost::TSent;

class FerrulWindows : public pluginhost::TPluginHostTest {
protected:
    void SetUp() override {
        testApp();
        TPluginHostTest::SetUp();
    }
    // The articles first (tag 1), then the news lists (tag 2).
    TPluginBase* load(bool withArticles) {
        // Tag 1 is taken in both cases, so the news lists have tag 2 whether or not the articles
        // are there.
        if (withArticles)
            pluginhost::load("Nimbrel", "TPluginArticles");
        else
            pluginhost::loadNothing("Nimbrel");
        return pluginhost::load("Ferrul", "TPluginFerrul");
    }
    void reply(TPluginBase* p, int kind, const QString& text) { pluginhost::reply(p, kind, text); }
    // Joins date and title of each row with a bar, in display order. The id is column 0 for the
    // parser but is not shown, so column 0 of the grid's model is the date.
    static QStringList cells(TColumnGridForm* form) {
        QStringList out;
        QAbstractItemModel* m = form->Grid(0)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
        return out;
    }
};

// Rows with and without seconds in the time. The middle one, 502, is the article the double-click
// test opens.
const QString kThree = QStringLiteral(
    "501Г2026-12-17 09:35:10Г沪指午后翻红ГΕ"
    "502Г2026-12-16 14:05Г两市成交放量ГΕ"
    "503Г2025-01-02 08:00Г港股通名单调整ГΕ");

}  // namespace

TEST_F(FerrulWindows, MenuEntriesOpenTheirWindowAndAskOnce) {
    TPluginBase* p = load(true);
    ASSERT_NE(p, nullptr);
    IPluginCommand* cmds = Supports<IPluginCommand>(p);
    ASSERT_NE(cmds, nullptr);
    EXPECT_TRUE(p->GetSupport(pstCommand));
    EXPECT_FALSE(p->GetSupport(pstThreadExec));
    EXPECT_EQ(cmds->GetCount(), 8);
    EXPECT_EQ(cmds->GetCommand(9), nullptr);
    EXPECT_EQ(cmds->GetCommand(-1), nullptr);

    std::vector<TSent> expected;
    for (int k = 0; k < C_FERRUL_KINDS; ++k) {
        PPluginCommand c = cmds->GetCommand(k);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Capton, QString::fromUtf8(C_FerrulKinds[k].Capton));
        // The ID is 0 for each entry, so it cannot tell the lists apart; each entry's own Call has
        // to know its kind.
        EXPECT_EQ(c->ID, 0);
        c->Call(c->ID, nullptr, 0);
        c->Call(c->ID, nullptr, 0);  // open already: left as it is, nothing asked again
        ASSERT_NE(FerrulForms[k], nullptr);
        EXPECT_EQ(FerrulForms[k]->windowTitle(), c->Capton);
        expected.push_back({2, k, FerrulRequest(k, 16)});
    }
    // One request per kind, in menu order, although each entry was called twice.
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(FerrulForms[1]->size(), QSize(698, 383));
    EXPECT_EQ(FerrulForms[1]->Grid(0)->columnWidth(0), 110);
    EXPECT_EQ(FerrulForms[6]->font().family(), QString::fromUtf8("宋体"));
    EXPECT_EQ(FerrulForms[6]->Grid(0)->model()->headerData(0, Qt::Horizontal).toString(),
              QString::fromUtf8("日期"));
    EXPECT_EQ(FerrulForms[6]->Grid(0)->model()->headerData(1, Qt::Horizontal).toString(),
              QString::fromUtf8("标题"));
    // The plug-in frees its windows with it.
    delete Plugins;
    // TearDown runs after this and must not see the freed pointer.
    Plugins = nullptr;
    for (TColumnGridForm* f : FerrulForms) EXPECT_EQ(f, nullptr);
}

TEST_F(FerrulWindows, RepliesFillTheirWindowAndStrictDatesEndTheList) {
    TPluginBase* p = load(true);
    ASSERT_NE(p, nullptr);
    // Two kinds with different date rules: 6 reads leniently, 2 strictly.
    TPluginFerrul::OpenList(6);
    TPluginFerrul::OpenList(2);
    reply(p, 6, kThree);
    EXPECT_EQ(cells(FerrulForms[6]), (QStringList{QString::fromUtf8("26-12-17 09:35|沪指午后翻红"),
                                                  QString::fromUtf8("26-12-16 14:05|两市成交放量"),
                                                  QString::fromUtf8("25-01-02 08:00|港股通名单调整")}));
    // The middle row has no date, which separates the two rules.
    const QString gap = QStringLiteral("1Г2026-12-17 10:00Г甲ГΕ2ГГ乙ГΕ3Г2026-12-17 11:00Г丙ГΕ");
    reply(p, 6, gap);
    // Only the three new rows are left, so a reply replaces the earlier content instead of adding
    // to it.
    EXPECT_EQ(cells(FerrulForms[6]),
              (QStringList{QString::fromUtf8("26-12-17 10:00|甲"), QString::fromUtf8("|乙"),
                           QString::fromUtf8("26-12-17 11:00|丙")}));
    // The strict list stops at the row without a date: the row before it stays, and the good row
    // after it is not shown.
    reply(p, 2, gap);
    EXPECT_EQ(cells(FerrulForms[2]), QStringList{QString::fromUtf8("26-12-17 10:00|甲")});

    FerrulForms[6]->resize(520, 200);
    FerrulForms[6]->show();
    reply(p, 6, kThree);
    QDir().mkpath("artifacts/ferrul");
    FerrulForms[6]->grab().save("artifacts/ferrul/bkfy.png");

    // A reply for a window that was closed goes nowhere; reopening asks again.
    delete FerrulForms[2];
    reply(p, 2, kThree);
    EXPECT_EQ(FerrulForms[2], nullptr);
    sent.clear();
    TPluginFerrul::OpenList(2);
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 2, FerrulRequest(2, 16)}}));
    // The new window starts empty; the reply that came while it was closed was not kept.
    EXPECT_TRUE(cells(FerrulForms[2]).isEmpty());
}

TEST_F(FerrulWindows, DoubleClickOpensTheArticleOfItsTable) {
    TPluginBase* p = load(true);
    ASSERT_NE(p, nullptr);
    for (int k : {5, 3}) {
        TPluginFerrul::OpenList(k);
        reply(p, k, kThree);
        // Removes the list's own request, so that only the one caused by the double-click is
        // compared.
        sent.clear();
        QTableView* view = FerrulForms[k]->Grid(0);
        // Row 1 is the second row, article 502.
        const QModelIndex second = view->model()->index(1, 1);
        view->setCurrentIndex(second);
        // Emitting the signal stands in for the mouse, so the window need not be shown. The
        // article table depends on the kind: 1 for kind 5, 0 for kind 3.
        emit view->doubleClicked(second);
        // The article plug-in (tag 1) asks for article 502 of the list's table.
        EXPECT_EQ(
            sent,
            (std::vector<TSent>{{1, 8, QString::fromUtf8("sp_JMW_显示文章 %1,502").arg(k == 5 ? 1 : 0)}}))
            << k;
    }
}

TEST_F(FerrulWindows, DoubleClickWithoutTheArticlePluginDoesNothing) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    TPluginFerrul::OpenList(0);
    reply(p, 0, kThree);
    // Without this the request for the list itself would still be in sent and hide the result.
    sent.clear();
    QTableView* view = FerrulForms[0]->Grid(0);
    view->setCurrentIndex(view->model()->index(0, 1));
    emit view->doubleClicked(view->model()->index(0, 1));
    EXPECT_TRUE(sent.empty());
}
