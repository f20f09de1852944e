// The anomalies panel: request texts byte for byte against the server's table, the map from
// tabs to commands and lists, the row parser, the pane's cards and the list window's tabs.
#include "Tobbin.Plugin.h"

#include "Global.h"
#include "GridCardView.h"
#include "TestSupport.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTabBar>
#include <QTableView>
#include <memory>

using namespace pluginhost;

// Checks the tab table both ways: from a tab to its command, caption and column flags, and from
// the command back to the tab. Tab order and command order differ, so neither may be computed from
// the other: tab 5 asks with command 7 and tab 6 with command 6. The number in the request text is
// separate again, as command 3 sends 1,4.
TEST(Tobbin, TabsMapToTheirCommandsListsAndRequestTexts) {
    const struct {
        const char* caption;
        int command;
        const char* request;
        bool days;
        bool absolute;
    } want[C_TOBBIN_TABS] = {
        {"今新高", 1, "sp_JMW_强弱异常 1,1", false, false},
        {"将新高", 2, "sp_JMW_强弱异常 1,2", false, false},
        {"今新低", 3, "sp_JMW_强弱异常 1,4", false, false},
        {"将新低", 4, "sp_JMW_强弱异常 1,5", false, false},
        {"连阳股", 5, "sp_JMW_强弱异常 1,7", true, false},
        {"连阴股", 7, "sp_JMW_强弱异常 1,9", true, true},
        {"连涨股", 6, "sp_JMW_强弱异常 1,8", true, false},
        {"连跌股", 8, "sp_JMW_强弱异常 1,10", true, true},
    };
    for (int i = 0; i < C_TOBBIN_TABS; ++i) {
        const TTobbinTab& t = C_TobbinTabs[size_t(i)];
        // Compares the characters; EXPECT_EQ on two const char pointers would compare addresses.
        EXPECT_STREQ(t.Caption, want[i].caption) << i;
        EXPECT_EQ(t.Command, want[i].command) << i;
        EXPECT_EQ(TobbinTabOfCommand(t.Command), i) << i;
        EXPECT_EQ(TobbinRequest(t.Command), QString::fromUtf8(want[i].request)) << i;
        EXPECT_EQ(t.ShowDays, want[i].days) << i;
        EXPECT_EQ(t.AbsoluteDays, want[i].absolute) << i;
    }
    // The pane sends the same text as command 6 but belongs to no tab, so -1 keeps its reply apart
    // from the list of rising runs.
    EXPECT_EQ(TobbinRequest(C_TOBBIN_CMD_PANE), QString::fromUtf8("sp_JMW_强弱异常 1,8"));
    EXPECT_EQ(TobbinTabOfCommand(C_TOBBIN_CMD_PANE), -1);
    // Just outside the range on both sides, then well outside: an unknown command maps to no tab
    // and yields an empty text.
    for (int cmd : {-1, 9, 10, 100}) {
        EXPECT_EQ(TobbinTabOfCommand(cmd), -1) << cmd;
        EXPECT_TRUE(TobbinRequest(cmd).isEmpty()) << cmd;
    }
}

// Compares whole vectors of GBK bytes, so a missing, extra or reordered entry fails as well as a
// changed byte. The table has to list the pane's 1,8 first, then 1,1 1,2 1,4 1,5 1,7 1,9 and 1,10:
// eight texts for nine commands.
TEST(Tobbin, RequestTextsMatchTheServersTable) {
    // Commands 0..8 in order; 0 and 6 send the same text.
    std::vector<std::string> sentTexts;
    for (int cmd = 0; cmd <= 8; ++cmd)
        if (cmd != 6) sentTexts.push_back(gbk(TobbinRequest(cmd)));
    EXPECT_EQ(tableTexts("强弱异常"), sentTexts);
}

// Г separates the fields and Ε ends a row. The second case has a blank after the name, which is
// trimmed. The third leaves the numbers empty, and they read as 0 while the code still comes
// through.
TEST(Tobbin, RowsParseWithDefaults) {
    struct Case {
        const char* row;
        int type;
        const char* code;
        const char* name;
        int days;
        double price, rise;
    } cases[] = {
        {"8Г600519Г贵州茅台Г4Г1680.50Г2.35ГΕ", 8, "600519", "贵州茅台", 4, 1680.5, 2.35},
        {"10Г000002Г万科A Г-3Г8.01Г-1.20ГΕ", 10, "000002", "万科A", -3, 8.01, -1.2},
        {"Г000001ГГГГГΕ", 0, "000001", "", 0, 0, 0},
    };
    // The tab of rising runs shows every field the lists read.
    testApp();
    std::unique_ptr<TColumnGridForm> list(NewTobbinList());
    // Command 6 leads to tab 6, which has a days column and keeps the sign, so -3 stays -3 here.
    TColumnDataSource* runs = list->Source(TobbinTabOfCommand(6));
    for (const auto& c : cases) {
        runs->Fill(QString::fromUtf8(c.row));
        // Fill replaces the row of the case before, hence a count of 1 in all three cases.
        ASSERT_EQ(runs->GetRecordCount(), 1) << c.row;
        EXPECT_EQ(runs->CellText(0, 1), QString::fromUtf8(c.code)) << c.row;
        EXPECT_EQ(runs->CellText(0, 2), QString::fromUtf8(c.name)) << c.row;
        // Value counts from 0 and CellText from 1, so 2 means the days here and the name in the
        // check above.
        EXPECT_EQ(runs->Value(0, 2).toInt(), c.days) << c.row;
        EXPECT_DOUBLE_EQ(runs->Value(0, 3).toDouble(), c.price) << c.row;
        EXPECT_DOUBLE_EQ(runs->Value(0, 4).toDouble(), c.rise) << c.row;
    }
}

namespace {

// Loads the plug-in anew for each test. A test triggers an action, compares the requests collected
// in sent, then feeds the answer in through reply.
class TobbinWindows : public TPluginHostTest {
protected:
    void SetUp() override {
        testApp();
        useBuiltInSkins();
        TPluginHostTest::SetUp();
        plugin = load("Tobbin", "TPluginTobbin");
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use plugin
        // without checking it again.
        ASSERT_NE(plugin, nullptr);
    }
    // The qualified name is needed: inside the class this member hides the function of the
    // namespace.
    void reply(int cmd, const char* utf8) { pluginhost::reply(plugin, cmd, QString::fromUtf8(utf8)); }
    static QStringList rows(QTableView* view) { return pluginhost::modelRows(view->model()); }
    // Gives null when the form is of another type. Asking also makes the pane on first use, so a
    // test that acts before the pane exists must not call this yet.
    TColumnGridForm* pane() {
        return dynamic_cast<TColumnGridForm*>(static_cast<IPluginForm*>(plugin->GetGridForm()));
    }
    TPluginBase* plugin = nullptr;
};

const char* kRuns = "8Г600519Г贵州茅台Г4Г1680.50Г2.35ГΕ8Г000858Г五粮液Г3Г150.20Г1.10ГΕ";
const char* kFalling = "10Г000002Г万科AГ-3Г8.01Г-1.20ГΕ";

}  // namespace

TEST_F(TobbinWindows, PaneShowsACardPerStockAndItsTimerAsksEveryTwoMinutes) {
    EXPECT_TRUE(plugin->GetSupport(pstGrid));
    EXPECT_TRUE(plugin->GetSupport(pstThreadExec));
    for (TPluginsSupportType t : {pstTable, pstList, pstDetail, pstCommand})
        EXPECT_FALSE(plugin->GetSupport(t));
    // A pane reply before the pane exists is dropped.
    reply(0, kRuns);
    TColumnGridForm* p = pane();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Source(0)->GetRecordCount(), 0);
    EXPECT_EQ(pane(), p);  // made once

    // Static because the lambda below captures nothing and can still name a static variable.
    static double now = 46000.5;
    SetFeatureClock([] { return now; });
    plugin->DoTimer(nullptr);
    // Put back before the checks, since a failing ASSERT further down leaves the test at once and
    // would keep the fixed clock for later tests.
    SetFeatureClock(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 0, QString::fromUtf8("sp_JMW_强弱异常 1,8")}}));
    EXPECT_DOUBLE_EQ(plugin->NextTimer(), now + 2.0 / 1440);

    reply(0, kRuns);
    ASSERT_EQ(p->Source(0)->GetRecordCount(), 2);
    EXPECT_EQ(p->Cards(0)->CellText(0, 0), QString::fromUtf8("600519"));
    EXPECT_EQ(p->Cards(0)->CellText(0, 1), QString::fromUtf8("贵州茅台"));
    // The third line is built from the days, 4 giving 4连涨; the reply holds no such text.
    EXPECT_EQ(p->Cards(0)->CellText(0, 2), QString::fromUtf8("4连涨"));
    EXPECT_EQ(p->Cards(0)->CellText(1, 2), QString::fromUtf8("3连涨"));
    p->resize(220, 200);
    p->show();
    // Saving does not create folders and would return false without this one.
    QDir().mkpath("artifacts/tobbin");
    EXPECT_TRUE(p->grab().save("artifacts/tobbin/pane.png"));
}

TEST_F(TobbinWindows, PaneDoubleClickOpensTheListWindowAndTabsAskForTheirLists) {
    TColumnGridForm* p = pane();
    reply(0, kRuns);
    sent.clear();
    p->DblClick(0, 0);
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 1, QString::fromUtf8("sp_JMW_强弱异常 1,1")}}));
    EXPECT_EQ(fmTobbinListForm, nullptr);  // the reply makes the window
    reply(1, kRuns);
    ASSERT_NE(fmTobbinListForm, nullptr);
    EXPECT_EQ(fmTobbinListForm->windowTitle(), QString::fromUtf8("强弱异动"));
    QTabBar* tabs = TobbinTabs(fmTobbinListForm);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), C_TOBBIN_TABS);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The first tab has no days column, so the 4 and the 3 of the reply do not appear.
    EXPECT_EQ(rows(fmTobbinListForm->Grid(0)),
              (QStringList{"600519|贵州茅台|1680.50|2.35", "000858|五粮液|150.20|1.10"}));
    EXPECT_EQ(sent.size(), 1u);  // making the window asked for nothing more

    // Each tab asks with its command; the reply fills that tab alone.
    sent.clear();
    tabs->setCurrentIndex(5);  // 连阴股
    tabs->setCurrentIndex(6);  // 连涨股
    tabs->setCurrentIndex(7);  // 连跌股
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 7, QString::fromUtf8("sp_JMW_强弱异常 1,9")},
                                        {1, 6, QString::fromUtf8("sp_JMW_强弱异常 1,8")},
                                        {1, 8, QString::fromUtf8("sp_JMW_强弱异常 1,10")}}));
    // The replies come in another order than the requests, and the first of them is followed by
    // one for a tab not on view: the command picks the list. Command 7 gets no answer, so list 5
    // must stay empty.
    reply(8, kFalling);
    reply(6, kRuns);
    // Sent as -3 and shown as 3, because this tab drops the sign.
    EXPECT_EQ(rows(fmTobbinListForm->Grid(7)), QStringList{"000002|万科A|3|8.01|-1.20"});
    EXPECT_EQ(rows(fmTobbinListForm->Grid(6)),
              (QStringList{"600519|贵州茅台|4|1680.50|2.35", "000858|五粮液|3|150.20|1.10"}));
    EXPECT_TRUE(rows(fmTobbinListForm->Grid(5)).isEmpty());
    EXPECT_EQ(fmTobbinListForm->Grid(7)->model()->headerData(2, Qt::Horizontal).toString(),
              QString::fromUtf8("天数"));
    EXPECT_EQ(fmTobbinListForm->Grid(0)->model()->headerData(2, Qt::Horizontal).toString(),
              QString::fromUtf8("现价"));
    // The pane keeps its own rows: command 6 asks with the pane's text but fills the tab.
    EXPECT_EQ(p->Source(0)->GetRecordCount(), 2);

    // A double-click on the pane while the window is open refills the first tab.
    reply(1, kFalling);
    sent.clear();
    p->DblClick(0, 0);
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 1, QString::fromUtf8("sp_JMW_强弱异常 1,1")}}));
    // The list holds the one row of kFalling at this point, so a count of two can come from this
    // reply alone.
    reply(1, kRuns);
    EXPECT_EQ(fmTobbinListForm->Source(0)->GetRecordCount(), 2);

    fmTobbinListForm->show();
    QDir().mkpath("artifacts/tobbin");
    EXPECT_TRUE(fmTobbinListForm->grab().save("artifacts/tobbin/list.png"));
}
