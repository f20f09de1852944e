// The sector fund-flow plug-in loaded by name: its request texts byte for byte against the
// server's table, the pane, the period tables and the chart window filled from replies, and the
// double-clicks that ask for them or hand a stock to the search bar.
#include "Wurra.Plugin.h"

#include "Global.h"
#include "GridCardView.h"
#include "JMWData.h"
#include "TestSupport.h"
#include "cjkFonts.h"
#include "gbkText.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

using pluginhost::gbk;
using pluginhost::TSent;

// What the search-bar probe was handed: code and market, one entry a call.
std::vector<std::string> g_searches;
// The probe receives this as a plain function pointer through an untyped argument, so it can carry
// no state of its own and writes to g_searches instead. One call adds one entry, such as "000001
// 2" for code 000001 in market 2. The list outlives a single test, so a test that reads it clears
// it first.
void noteSearch(const char* ACode, int AMarket) {
    g_searches.push_back(std::string(ACode) + " " + std::to_string(AMarket));
}

}  // namespace

// Whole vectors are compared, so the number and order of the texts count as much as their bytes.
// Commands 0 to 4 add two texts, commands 5 and 6 one, which makes 2 * 5 + 2 = 12 entries.
TEST(Wurra, RequestTextsMatchTheServersTable) {
    const QString code = QStringLiteral("BK0012");
    std::vector<std::string> mine;
    for (int cmd = 0; cmd <= 4; ++cmd) {
        // The cache text goes in before the sent text. At level 16 the two can be equal (command 0
        // gives "sp_JMW_Ilvo资金 6,16" for both), so repeats are expected and must not be folded.
        mine.push_back(gbk(TPluginWurra::RequestText(cmd, 16, QString(), true)));
        mine.push_back(gbk(TPluginWurra::RequestText(cmd, 16)));
    }
    mine.push_back(gbk(TPluginWurra::RequestText(5, 16)));
    mine.push_back(gbk(TPluginWurra::RequestText(6, 16, code)));
    EXPECT_EQ(mine, pluginhost::tableTexts("Ilvo资金", "BK0012"));
}

TEST(Wurra, RequestTextsOfOtherLevelsAndOddCodes) {
    // With the cache flag set the level is ignored: command 0 at level 8 sends "6,8" but looks up
    // "6,16". Commands 5 and 6 carry a fixed 16, so level 3 leaves no trace in them. A sector code
    // is trimmed and its quotes are doubled, which keeps it one string literal. A missing code or
    // a command outside 0 to 6 gives the empty text, the sign that nothing is to be sent.
    struct Case {
        int cmd, level;
        QString code;
        bool cache;
        const char* text;
    } cases[] = {
        {0, 8, {}, false, "sp_JMW_Ilvo资金 6,8"},
        {0, 8, {}, true, "sp_JMW_Ilvo资金 6,16"},
        {4, 3, {}, false, "sp_JMW_Ilvo资金 10,3"},
        {4, 3, {}, true, "sp_JMW_Ilvo资金 10,16"},
        {5, 3, {}, false, "[sp_JMW_Ilvo资金] 11, 16"},
        {6, 3, QStringLiteral(" 8801 "), false, "sp_JMW_Ilvo资金 13, 16, '8801' "},
        {6, 3, QStringLiteral("x' OR '1'='1"), false, "sp_JMW_Ilvo资金 13, 16, 'x'' OR ''1''=''1' "},
        {6, 3, QString(), false, ""},
        {7, 16, {}, false, ""},
        {-1, 16, {}, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPluginWurra::RequestText(c.cmd, c.level, c.code, c.cache), QString::fromUtf8(c.text))
            << c.cmd;
}

TEST(Wurra, ChartRowsAreCutByHand) {
    const QString three = QStringLiteral("BK1Г有色Г300Г100ГΕBK2Г银行Г50Г80ГΕBK3Г煤炭Г1Г2Г");
    // The flag says whether a market number stands before the code. A field ends in Г and a row in
    // Ε, and the last field needs its Г too.
    auto rows = TfmWurraNewForm::ParseRows(three, false);
    ASSERT_EQ(rows.size(), 2u);  // the third row has no end mark
    EXPECT_EQ(rows[0].Code, QStringLiteral("BK1"));
    EXPECT_EQ(rows[0].Name, QStringLiteral("有色"));
    // GetJZ is the first amount less the second: 300 - 100 = 200 here, and 50 - 80 = -30 for the
    // next row, so the sign is kept.
    EXPECT_EQ(rows[0].GetJZ(), 200);
    EXPECT_EQ(rows[1].GetJZ(), -30);
    // Without a market field in the reply, Market stays 0.
    EXPECT_EQ(rows[1].Market, 0);
    rows = TfmWurraNewForm::ParseRows(QStringLiteral("2Г000001Г平安银行Г10Г4ГΕ1Г600000Г浦发Г1Г9ГΕ"), true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Market, 2);
    EXPECT_EQ(rows[0].Code, QStringLiteral("000001"));
    EXPECT_EQ(rows[1].Market, 1);
    EXPECT_EQ(rows[1].Sell, 9);
    EXPECT_TRUE(TfmWurraNewForm::ParseRows(QStringLiteral("Ε"), false).empty());
    EXPECT_TRUE(TfmWurraNewForm::ParseRows(QString(), false).empty());
    // A row in the middle without its field end stops the list.
    EXPECT_EQ(TfmWurraNewForm::ParseRows(QStringLiteral("AГBГ1Г2ГΕbrokenΕCГDГ1Г2ГΕ"), false).size(), 1u);
}

TEST(Wurra, ChartRowsStopAtARefusedRowAndLogIt) {
    // An offset counts characters of the QString, not UTF-8 bytes, and points at the start of the
    // refused text. "BK1Г有色Г300Г100ГΕ" has 3+1+2+1+3+1+3+1+1 = 16 characters, so the bad row after
    // it is reported at 16. Rows before the refused one are kept and rows after it are lost, even
    // well-formed ones. Trailing blanks and line ends are no row and log nothing.
    const struct {
        const char* text;
        bool withMarket;
        std::vector<const char*> codes;
        const char* logged;  // nullptr: nothing logged
    } cases[] = {
        {"BK1Г有色Г300Г100ГΕBK2Г银行Г50Г80ГΕ", false, {"BK1", "BK2"}, nullptr},
        {"BK1Г有色Г300Г100ГΕ \r\n", false, {"BK1"}, nullptr},
        {"BK1Г有色Г300Г100Г", false, {}, nullptr},  // no row end at all: an empty reply
        {"BK1Г有色Г300Г100ГΕBK3Г煤炭Г1Г2Г",
         false,
         {"BK1"},
         "money-flow chart: reply text after row 1 refused (a row without its end mark) at offset 16"},
        {"2Г000001Г平安银行Г10Г4ГΕbrokenΕ1Г600000Г浦发Г1Г9ГΕ",
         true,
         {"000001"},
         "money-flow chart: reply row 2 refused (its end mark does not follow a field end) at offset 20"},
        {"ΕBK1Г有色Г300Г100ГΕ", false, {}, "money-flow chart: reply row 1 refused"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, made before the parse, so the lines counted below come from
        // this text.
        LogCapture log;
        std::vector<QString> got;
        for (const TIlvoViewDataRec& r : TfmWurraNewForm::ParseRows(QString::fromUtf8(c.text), c.withMarket))
            got.push_back(r.Code);
        std::vector<QString> want;
        for (const char* code : c.codes) want.push_back(QString::fromUtf8(code));
        EXPECT_EQ(got, want) << c.text;
        // The front() in the failure message is evaluated only when the check fails, and then
        // there is a line to show.
        if (!c.logged) {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.text << ": " << LogCapture::lines().front();
            continue;
        }
        // One refusal stops the parse, so there is exactly one line. The check also has to come
        // first because the message below reads front().
        ASSERT_EQ(LogCapture::lines().size(), 1u) << c.text;
        EXPECT_TRUE(log.contains(c.logged)) << c.text << ": " << LogCapture::lines().front();
    }
}

namespace {

// Loads the plug-in anew for each test and reads its windows as plain strings. The requests it
// sends are collected in sent, which comes from the base fixture; tests clear it before a step
// whose requests they compare.
class WurraPlugin : public pluginhost::TPluginHostTest {
protected:
    void SetUp() override {
        testApp();
        InstallCjkFontSubstitutes();
        TPluginHostTest::SetUp();
        plugin = pluginhost::load("Wurra", "TPluginWurra");
    }
    void reply(int ACmd, const QString& AText) { pluginhost::reply(plugin, ACmd, AText); }
    // One string a row with the first three cells joined by "|", so a whole pane can be compared
    // in one expectation.
    static QStringList cards(TGridCardView* AView) {
        QStringList out;
        for (int r = 0; r < AView->DataSource()->GetRecordCount(); ++r)
            out << AView->CellText(r, 0) + QLatin1Char('|') + AView->CellText(r, 1) + QLatin1Char('|') +
                       AView->CellText(r, 2);
        return out;
    }
    static QStringList cells(QTableView* AView) { return pluginhost::shownRows(AView); }
    static QStringList headers(QTableView* AView) { return pluginhost::headerTexts(AView->model()); }
    // Takes the getter as a member pointer so that the pane and the table share one lookup. The
    // result is null when the plug-in is no panel, when the window has not been made yet, or when
    // it is of another type, so callers can test for a missing window.
    TColumnGridForm* window(TPluginForm* (TPanelPluginBase::*AField)() const) const {
        auto* panel = dynamic_cast<TPanelPluginBase*>(plugin);
        return panel ? dynamic_cast<TColumnGridForm*>((panel->*AField)()) : nullptr;
    }
    TColumnGridForm* pane() const { return window(&TPanelPluginBase::GridFormWindow); }
    TColumnGridForm* table() const { return window(&TPanelPluginBase::TableFormWindow); }
    TPluginBase* plugin = nullptr;
};

// Pane rows have three fields ended by grave accents: caption, amount and number of days. The
// amounts cover a positive, a negative and a zero value. They are shown in units of 100,000,000
// with one decimal, so 323456789 becomes 3.2 and -50000000 becomes -0.5.
const QString kPane = QStringLiteral(
    "1日净流入最多：有色`323456789`1`Ε3日净流入最多：银行`-50000000`3`Ε"
    "5日净流入最多：券商`123456789`5`Ε7日净流入最多：白酒`0`7`Ε");

}  // namespace

TEST_F(WurraPlugin, ThePaneShowsThePeriodsAndOpensTheirTables) {
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->GetSupport(pstGrid));
    EXPECT_TRUE(plugin->GetSupport(pstThreadExec));
    // No table support is claimed, although replies 1 to 4 do open a table window; the flag and
    // the window are separate things.
    for (auto t : {pstTable, pstList, pstDetail, pstCommand}) EXPECT_FALSE(plugin->GetSupport(t));
    // A pane reply before the pane exists is dropped.
    reply(0, kPane);
    EXPECT_EQ(pane(), nullptr);
    ASSERT_NE(plugin->GetGridForm(), nullptr);
    EXPECT_EQ(plugin->GetGridForm(), plugin->GetGridForm());
    ASSERT_NE(pane(), nullptr);

    // The timer asks for the pane's own command, 0, and for nothing else.
    plugin->DoTimer(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 0, QStringLiteral("sp_JMW_Ilvo资金 6,16")}}));
    reply(0, kPane);
    EXPECT_EQ(cards(pane()->Cards(0)), (QStringList{QStringLiteral("1日净流入最多：有色|1日流入|3.2亿"),
                                                    QStringLiteral("3日净流入最多：银行|3日流入|-0.5亿"),
                                                    QStringLiteral("5日净流入最多：券商|5日流入|1.2亿"),
                                                    QStringLiteral("7日净流入最多：白酒|7日流入|0.0亿")}));

    // Card n asks for period command n + 1, and the first card also asks for the chart, command 5,
    // after its table. The indexes 4 and -1 lie outside the four cards and must send nothing.
    struct Case {
        int card;
        std::vector<int> cmds;
    } cases[] = {{0, {1, 5}}, {1, {2}}, {2, {3}}, {3, {4}}, {4, {}}, {-1, {}}};
    for (const auto& c : cases) {
        sent.clear();
        pane()->DblClick(0, c.card);
        std::vector<TSent> want;
        for (int cmd : c.cmds) want.push_back({1, cmd, TPluginWurra::RequestText(cmd, 16)});
        EXPECT_EQ(sent, want) << c.card;
    }
}

TEST_F(WurraPlugin, PeriodTablesTakeTheirCaptionsAndShowHundredMillions) {
    ASSERT_NE(plugin, nullptr);
    // The reply gives net, inflow, outflow, while the table shows inflow, outflow, net. In the
    // first row 923456789 - 600000000 = 323456789, shown as 9.23, 6.00 and 3.23. In the second an
    // inflow of 1 rounds to 0.00.
    const QString rows =
        QStringLiteral("BK01Г有色金属Г323456789Г923456789Г600000000ГΕBK02Г银行Г-50000000Г1Г50000001ГΕ");
    const int days[] = {1, 3, 5, 7};
    for (int cmd = 1; cmd <= 4; ++cmd) {
        reply(cmd, rows);
        ASSERT_NE(table(), nullptr) << cmd;
        // Commands 1 to 4 stand for 1, 3, 5 and 7 days, and the captions must change with each
        // reply although the window stays the same.
        const QString d = QString::number(days[cmd - 1]);
        EXPECT_EQ(headers(table()->Grid(0)),
                  (QStringList{QStringLiteral("板块名称"), d + QStringLiteral("日流入(亿)"),
                               d + QStringLiteral("日流出(亿)"), d + QStringLiteral("日净流入(亿)")}));
    }
    EXPECT_EQ(cells(table()->Grid(0)), (QStringList{QStringLiteral("有色金属|9.23|6.00|3.23"),
                                                    QStringLiteral("银行|0.00|0.50|-0.50")}));
    EXPECT_EQ(table()->windowTitle(), QStringLiteral("Ilvo追踪 "));
    // One table window for every period.
    TColumnGridForm* first = table();
    // An empty reply clears the rows but keeps the window.
    reply(2, QString());
    EXPECT_EQ(table(), first);
    EXPECT_EQ(table()->Source(0)->GetRecordCount(), 0);
}

TEST_F(WurraPlugin, ChartRepliesFillTheChartWindow) {
    ASSERT_NE(plugin, nullptr);
    // The chart window is a global, so one left over from an earlier test would make the next
    // checks pass or fail for the wrong reason.
    ASSERT_EQ(fmWurraNewForm, nullptr);
    // The stocks' chart makes the window under the sector caption when there is none.
    reply(6, QStringLiteral("1Г600000Г浦发银行Г5000000Г2000000ГΕ"));
    ASSERT_NE(fmWurraNewForm, nullptr);
    EXPECT_EQ(fmWurraNewForm->windowTitle(), QStringLiteral("Ilvo板块"));
    EXPECT_EQ(fmWurraNewForm->tvdDetail->FDataSource.size(), 1u);
    // Deleting the window also resets the global pointer, which lets the next reply make a new
    // one.
    delete fmWurraNewForm;
    ASSERT_EQ(fmWurraNewForm, nullptr);

    // Five rows, the last without its Ε, so four reach the chart. The net flow falls from row to
    // row (323456789, 200000000, -50000000, -250000000), which puts BK02 second both in reply
    // order and by size.
    const QString sectors = QStringLiteral(
        "BK01Г有色金属Г923456789Г600000000ГΕBK02Г半导体Г700000000Г500000000ГΕBK03Г银行Г100000000Г150000000ГΕ"
        "BK04Г煤炭Г100000000Г350000000ГΕBK05Г未完Г1Г2Г");
    reply(5, sectors);
    ASSERT_NE(fmWurraNewForm, nullptr);
    EXPECT_EQ(fmWurraNewForm->windowTitle(), QStringLiteral("Ilvo追踪"));
    EXPECT_TRUE(fmWurraNewForm->isVisible());
    EXPECT_EQ(fmWurraNewForm->tvd->FDataSource.size(), 4u);
    EXPECT_EQ(fmWurraNewForm->tvd->BottomTitles.size(), 4u);
    EXPECT_EQ(fmWurraNewForm->tvd->MainTitle(), QStringLiteral("Ilvo板块"));
    EXPECT_EQ(fmWurraNewForm->tvdDetail->LeftAxisUnitTitle(), QStringLiteral("(万元)"));
    reply(6, QStringLiteral("1Г600000Г浦发银行Г5000000Г2000000ГΕ2Г000001Г平安银行Г1000000Г4000000ГΕ"));
    // The stocks' reply fills the lower chart of the existing window and leaves its caption alone.
    EXPECT_EQ(fmWurraNewForm->windowTitle(), QStringLiteral("Ilvo追踪"));
    EXPECT_EQ(fmWurraNewForm->tvdDetail->BottomTitles.size(), 2u);

    // A double-click on a sector's name asks for its stocks; elsewhere nothing.
    sent.clear();
    const QRect second = fmWurraNewForm->tvd->BottomTitles[1].Rect;
    fmWurraNewForm->NameDblClick(second.center().x(), second.center().y());
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 6, QStringLiteral("sp_JMW_Ilvo资金 13, 16, 'BK02' ")}}));
    // The lower chart takes the sector's name at the click, before any reply with its stocks has
    // come.
    EXPECT_EQ(fmWurraNewForm->tvdDetail->MainTitle(), QStringLiteral("半导体"));
    sent.clear();
    fmWurraNewForm->NameDblClick(5, 5);
    EXPECT_TRUE(sent.empty());

    // A table row brings the chart window to the front; nothing is asked.
    reply(1, QStringLiteral("BK01Г有色金属Г323456789Г923456789Г600000000ГΕ"));
    sent.clear();
    // With the window gone, the double-click has to make it again, this time under the caption of
    // the sector chart.
    delete fmWurraNewForm;
    table()->DblClick(0, 0);
    ASSERT_NE(fmWurraNewForm, nullptr);
    EXPECT_EQ(fmWurraNewForm->windowTitle(), QStringLiteral("Ilvo追踪"));
    EXPECT_TRUE(sent.empty());
    // The chart without a reply row is empty; one without the row mark empties it.
    reply(5, sectors);
    // Text without any Ε parses to no rows, and the chart takes that empty list in place of the
    // four sectors it held.
    reply(5, QStringLiteral("no rows"));
    EXPECT_TRUE(fmWurraNewForm->tvd->FDataSource.empty());
}

TEST_F(WurraPlugin, StockNamesOfTheLowerChartGoToTheSearchBarWhenOneIsLoaded) {
    ASSERT_NE(plugin, nullptr);
    reply(5, QStringLiteral("BK01Г有色金属Г923456789Г600000000ГΕBK02Г半导体Г700000000Г500000000ГΕ"));
    ASSERT_NE(fmWurraNewForm, nullptr);
    reply(6, QStringLiteral("1Г600000Г浦发银行Г5000000Г2000000ГΕ2Г000001Г平安银行Г1000000Г4000000ГΕ"));
    TIlvoViewDataPainter& stocks = *fmWurraNewForm->tvdDetail;
    ASSERT_EQ(stocks.BottomTitles.size(), 2u);
    // The name box of each bar in the window, whichever order the chart put them in (the boxes
    // are kept in the painter's own place, the lower half of the window).
    std::map<QString, QPoint> at;
    // A title's Index points into FDataSource, so its position in BottomTitles says nothing about
    // which stock it names. Its Rect is relative to the painter, and ClientRect.topLeft() moves
    // the centre to window coordinates, which NameDblClick expects.
    for (const auto& t : stocks.BottomTitles)
        at[stocks.FDataSource[size_t(t.Index)].Code] = t.Rect.center() + stocks.ClientRect.topLeft();
    // If the lower chart started at the top, leaving out that shift would go unnoticed.
    ASSERT_GT(stocks.ClientRect.top(), 0);

    // No search bar: nothing is asked, nothing breaks.
    g_searches.clear();
    sent.clear();
    fmWurraNewForm->NameDblClick(at[QStringLiteral("600000")].x(), at[QStringLiteral("600000")].y());
    EXPECT_TRUE(sent.empty());

    TPluginBase* bar = pluginhost::load("SearchBarProbe", "TPluginSearchBar");
    ASSERT_NE(bar, nullptr);
    // Command 1 hands the probe the function that records searches, so it has to run before the
    // clicks below.
    bar->CallCmd(1, reinterpret_cast<void*>(&noteSearch), 0);
    struct Case {
        const char* code;
        const char* handed;
    } cases[] = {{"000001", "000001 2"}, {"600000", "600000 1"}};
    for (const Case& c : cases) {
        const QPoint p = at[QString::fromLatin1(c.code)];
        fmWurraNewForm->NameDblClick(p.x(), p.y());
        ASSERT_FALSE(g_searches.empty()) << c.code;
        // The market comes from the first field of the stock's row, so this also shows that the
        // click found the right row.
        EXPECT_EQ(g_searches.back(), c.handed);
    }
    EXPECT_EQ(g_searches.size(), 2u);
    EXPECT_TRUE(sent.empty()) << "a stock asks the server nothing";
    EXPECT_EQ(stocks.FDataSource.size(), 2u) << "the lower chart keeps its stocks";
    // The upper chart's names still ask for a sector's stocks, and never reach the search bar.
    const QRect sector = fmWurraNewForm->tvd->BottomTitles[0].Rect;
    fmWurraNewForm->NameDblClick(sector.center().x(), sector.center().y());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(g_searches.size(), 2u);
    // Outside every name box nothing happens.
    fmWurraNewForm->NameDblClick(2, fmWurraNewForm->height() - 2);
    EXPECT_EQ(g_searches.size(), 2u);
    g_searches.clear();
}

TEST_F(WurraPlugin, PictureOfTheChartWindow) {
    ASSERT_NE(plugin, nullptr);
    // Adjacent literals join before parsing, so "300000" and "000ГΕ" make one amount of 300000000.
    // Four sectors gain and three lose, which puts bars on both sides of the axis.
    reply(5,
          QStringLiteral(
              "BK01Г有色金属Г923456789Г300000000ГΕBK02Г半导体Г700000000Г300000000ГΕBK03Г券商Г500000000Г300000"
              "000ГΕ"
              "BK04Г白酒Г400000000Г320000000ГΕBK05Г银行Г100000000Г150000000ГΕBK06Г煤炭Г100000000Г350000000ГΕ"
              "BK07Г地产Г100000000Г550000000ГΕ"));
    reply(6, QStringLiteral("1Г600000Г浦发银行Г5000000Г2000000ГΕ2Г000001Г平安银行Г3000000Г1000000ГΕ"
                            "1Г601398Г工商银行Г1000000Г4000000ГΕ"));
    ASSERT_NE(fmWurraNewForm, nullptr);
    fmWurraNewForm->resize(628, 495);
    // The layout has to settle after the resize before the name box is read, or the cursor could
    // be set at the old place.
    testsupport::settle();
    const QRect box = fmWurraNewForm->tvd->BottomTitles[0].Rect;
    fmWurraNewForm->tvd->SetCursorPos(box.center().x(), box.center().y());
    QDir().mkpath(QStringLiteral("artifacts/wurra"));
    // Only the saving is checked; the picture itself is for looking at.
    EXPECT_TRUE(fmWurraNewForm->grab().save(QStringLiteral("artifacts/wurra/chart_window.png")));
}

TEST_F(WurraPlugin, AnotherLevelAsksWithItButShowsTheCacheOfLevel16) {
    ASSERT_NE(plugin, nullptr);
    const QString saved = Global().G_Path_Cache;
    // The process id keeps parallel runs out of each other's folder, and the folder is removed
    // first in case an earlier run left one.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velmora-wurra-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Global().G_Path_Cache = QString::fromStdString((dir / "Cache").string()) + "/";
    pluginhost::cacheReply(QStringLiteral("sp_JMW_Ilvo资金 6,16"),
                           QStringLiteral("缓存的一行`100000000`1`Ε"));
    // This decoy is stored under the level 8 text. If it showed up, the cache would have been
    // looked up by the text sent.
    pluginhost::cacheReply(QStringLiteral("sp_JMW_Ilvo资金 6,8"), QStringLiteral("不该用的一行`1`1`Ε"));
    pluginhost::cacheReply(QStringLiteral("[sp_JMW_Ilvo资金] 11, 16"),
                           QStringLiteral("BK9Г缓存板块Г300Г100ГΕ"));
    Global().G_UserLv = 8;
    // The pane has to exist before command 0, as a pane reply without one is dropped.
    plugin->GetGridForm();
    plugin->CallCmd(0, nullptr, 0);
    EXPECT_EQ(pane()->Cards(0)->CellText(0, 0), QStringLiteral("缓存的一行"));
    EXPECT_EQ(pane()->Cards(0)->CellText(0, 2), QStringLiteral("1.0亿"));
    // The chart's text carries no level: the same text for the cache and the server.
    plugin->CallCmd(5, nullptr, 0);
    ASSERT_NE(fmWurraNewForm, nullptr);
    ASSERT_EQ(fmWurraNewForm->tvd->FDataSource.size(), 1u);
    EXPECT_EQ(fmWurraNewForm->tvd->FDataSource[0].Name, QStringLiteral("缓存板块"));
    // A cached reply does not replace the request: both commands still ask the server, command 0
    // at level 8.
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 0, QStringLiteral("sp_JMW_Ilvo资金 6,8")},
                                        {1, 5, QStringLiteral("[sp_JMW_Ilvo资金] 11, 16")}}));
    Global().G_Path_Cache = saved;
    std::filesystem::remove_all(dir);
}

TEST_F(WurraPlugin, UnknownCommandsAskNothing) {
    ASSERT_NE(plugin, nullptr);
    for (int cmd : {7, 100, -1}) plugin->CallCmd(cmd, nullptr, 0);
    // Without a code RequestText(6) is empty, and an empty text is not sent.
    plugin->CallCmd(6, nullptr, 0);  // no sector code
    EXPECT_TRUE(sent.empty());
}
