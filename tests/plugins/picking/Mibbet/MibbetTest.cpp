// The trading tool and the article-title table: request texts byte for byte against the server's
// table, the start-up pool packet, pool and title replies into their windows, the commands other
// plug-ins send, the timer steps, every window of the library with its columns and sizes, and
// double-clicks reaching the article plug-in and the search bar.
#include "Mibbet.Plugin.h"
#include "MibbetKZB.h"
#include "MibbetList.h"
#include "MibbetList2.h"
#include "MibbetPool.h"
#include "TZZA.Plugin.h"

#include "Global.h"
#include "JMWData.h"
#include "JMW_Protocol_V2_Requests.h"
#include "TestSupport.h"
#include "gbkText.h"
#include "pluginHost.h"
#include "procedureRequestTable.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <cstring>

namespace {

// The rows of the server's request table: text (GBK) -> reply column count.
std::map<std::string, int> tableTexts() {
    // Keys are the GBK bytes that go over the wire, so a lookup has to convert its text with gbk()
    // first. Should two rows share a text, the later one's column count wins.
    std::map<std::string, int> out;
    for (const auto& c : proctable::loadRequestTable(PROCEDURE_REQUESTS))
        out[platform::utf8ToGbk(c.text)] = c.columns;
    return out;
}

using pluginhost::gbk;

}  // namespace

TEST(Mibbet, RequestTextsStandInTheServersTableWithTheirColumns) {
    const auto table = tableTexts();
    // The column counts match the fields the replies carry: a pool row has code, market, day and
    // rise (4), a title row has number and title (2).
    const struct {
        QString text;
        int columns;
    } cases[] = {{MibbetPoolRequest(), 4}, {TZZATitlesRequest(), 2}};
    for (const auto& c : cases) {
        const auto it = table.find(gbk(c.text));
        // Stops the test here, because the next line dereferences the iterator and end() must not
        // be dereferenced.
        ASSERT_NE(it, table.end()) << c.text.toStdString();
        EXPECT_EQ(it->second, c.columns) << c.text.toStdString();
    }
    // Byte for byte, lower-case procedure prefix and no trailing blank.
    EXPECT_EQ(gbk(MibbetPoolRequest()), "sp_jmw_Free 3");
    // A \x escape takes in every hex digit that follows it. The blank after \xF7 ends the last
    // escape, so 19 stays two plain characters of the text.
    EXPECT_EQ(gbk(TZZATitlesRequest()), std::string("sp_jmw_\xB3\xB4\xB9\xC9\xC6\xF7 19"));
}

TEST(Mibbet, StartUpPoolPacketIsTheDruneRequestWithNothingKnown) {
    // Both buffers start zeroed and have the same size, so a difference found below can come only
    // from what the two packers wrote.
    uint8_t mine[256] = {}, plain[256] = {};
    const uint32_t n = MibbetPoolPacket(mine, sizeof mine);
    const uint32_t m =
        TjmwPackFromClient::Drune(std::span<uint8_t>(plain, sizeof plain), 0, 0, TjmwPackageOptions{3});
    // Rules out two empty packets: with n = 0 the memcmp below would compare nothing and pass.
    ASSERT_GT(n, 0u);
    ASSERT_EQ(n, m);
    EXPECT_EQ(std::memcmp(mine, plain, n), 0);
    // A buffer too small is refused, not overrun.
    uint8_t tiny[4] = {};
    EXPECT_ANY_THROW(MibbetPoolPacket(tiny, sizeof tiny));
}

TEST(Mibbet, PoolRecordsMapToTheirFields) {
    // The pieces join into one reply. Г ends a field and the Greek capital Ε after it ends a row,
    // so there are three whole rows plus a tail that must not become a fourth. The third row has
    // letters where the day and the rise belong.
    const QString text = QString::fromUtf8(
        "600000Г1Г20261215Г12.34ГΕ"
        "000002Г2Г20260105Г-3.25ГΕ"
        "300001Г9ГxГyГΕ"
        "tail without its pair");
    const auto rows = MibbetParsePool(text);
    // Has to be an ASSERT: the loop below runs over rows.size() and indexes want, which holds
    // exactly three entries.
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* code;
        int market, day;
        // Fields that are no numbers read as 0 and do not cost the row: x and y of 300001 give day
        // 0 and rise 0, while its market 9 is kept as it stands.
        double rise;
    } want[] = {{"600000", 1, 20261215, 12.34}, {"000002", 2, 20260105, -3.25}, {"300001", 9, 0, 0}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Code, QString::fromUtf8(want[i].code)) << i;
        EXPECT_EQ(rows[i].Market, want[i].market) << i;
        EXPECT_EQ(rows[i].BDate, want[i].day) << i;
        EXPECT_DOUBLE_EQ(rows[i].Rise, want[i].rise) << i;
    }
    // Where each record lies (the log notes these): from the end of the one before to its pair.
    const std::u16string raw = text.toStdU16String();
    const auto records = MibbetPoolRecords(raw);
    ASSERT_EQ(records.size(), 3u);
    // Index of the field end that opens the closing pair. The text has 6+1+1+1+8+1+5+1 = 24
    // characters, so the index is 23 and the next record starts at 23 + 2 = 25, just past ГΕ. It
    // is counted in UTF-16 units, not in UTF-8 bytes.
    const size_t first = QString::fromUtf8("600000Г1Г20261215Г12.34Г").size() - 1;
    EXPECT_EQ(records[0].Start, 0u);
    EXPECT_EQ(records[0].Pos, first);
    EXPECT_EQ(records[1].Start, first + 2);
    EXPECT_EQ(records[2].Text, std::u16string_view(u"300001\u04139\u0413x\u0413y\u0413\u0395"));
    // An empty reply, a row end alone and fields without a row end all give an empty list, with no
    // exception and no half-filled row.
    EXPECT_TRUE(MibbetParsePool(QString()).empty());
    EXPECT_TRUE(MibbetParsePool(QString::fromUtf8("Ε")).empty());
    EXPECT_TRUE(MibbetParsePool(QString::fromUtf8("600000Г1Г")).empty());
}

TEST(Mibbet, PoolListStopsAtARefusedRowAndLogsIt) {
    // Offsets count characters from the start of the reply: the good first row takes 24 up to its
    // last field end and one more for the row end, so whatever is refused after it starts at 25.
    // Where only part of the message is given, the rest is left unchecked.
    const struct {
        const char* text;
        std::vector<const char*> codes;
        const char* logged;  // nullptr: nothing logged
    } cases[] = {
        {"600000Г1Г20261215Г12.34ГΕ000002Г2Г20260105Г-3.25ГΕ", {"600000", "000002"}, nullptr},
        {"600000Г1Г20261215Г12.34ГΕ\r\n", {"600000"}, nullptr},
        {"", {}, nullptr},
        {"600000Г1Г", {}, nullptr},  // no row end at all: an empty reply
        // A row in the middle whose end mark does not follow a field end: the rows after it
        // are not read, though they end properly.
        {"600000Г1Г20261215Г12.34ГΕ坏行Ε000002Г2Г20260105Г-3.25ГΕ",
         {"600000"},
         "trading tool pool: reply row 2 refused (its end mark does not follow a field end) at offset 25"},
        {"Ε600000Г1Г20261215Г12.34ГΕ", {}, "trading tool pool: reply row 1 refused"},
        {"600000Г1Г20261215Г12.34ГΕ000002Г2",
         {"600000"},
         "trading tool pool: reply text after row 1 refused (a row without its end mark) at offset 25"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so that the line counts below concern this reply alone.
        LogCapture log;
        const QString text = QString::fromUtf8(c.text);
        std::vector<QString> got;
        for (const TMibbetPoolRow& r : MibbetParsePool(text)) got.push_back(r.Code);
        std::vector<QString> want;
        for (const char* code : c.codes) want.push_back(QString::fromUtf8(code));
        EXPECT_EQ(got, want) << c.text;
        // The Qt-free reader reports the same refusal to its caller.
        std::string refusal;
        // Reads the same text a second time through the other reader. Both must stop at the same
        // row, so the record count has to equal the number of codes expected from MibbetParsePool.
        EXPECT_EQ(MibbetPoolRecords(text.toStdU16String(), &refusal).size(), want.size()) << c.text;
        if (!c.logged) {
            EXPECT_TRUE(refusal.empty()) << c.text << ": " << refusal;
            // The text after << is evaluated only when the check fails, so front() is reached only
            // if there is a line to show.
            EXPECT_TRUE(LogCapture::lines().empty()) << c.text << ": " << LogCapture::lines().front();
            continue;
        }
        EXPECT_NE(refusal.find(c.logged), std::string::npos) << c.text << ": " << refusal;
        // Both readers have run by now, yet one line is expected: handing the refusal to the
        // caller must not log it a second time. The ASSERT also protects front() in the next
        // check.
        ASSERT_EQ(LogCapture::lines().size(), 1u) << c.text;
        EXPECT_TRUE(log.contains(c.logged)) << c.text << ": " << LogCapture::lines().front();
    }
}

TEST(Mibbet, DisplayFormatsOfRiseAndName) {
    // One decimal, rounded and not cut: -3.26 becomes -3.3%, 0.06 becomes 0.1%, and 99.99 carries
    // over into 100.0%.
    const struct {
        double rise;
        const char* text;
    } rises[] = {{12.34, "12.3%"}, {0, "0.0%"},    {-3.26, "-3.3%"},
                 {150, "150.0%"},  {0.06, "0.1%"}, {99.99, "100.0%"}};
    for (const auto& c : rises) EXPECT_EQ(MibbetRiseText(c.rise), QString::fromLatin1(c.text)) << c.rise;
    // Without a local code table there is no name; another market never has one.
    EXPECT_EQ(MibbetStockName(QStringLiteral("600000"), 1), QString());
    // Comparing QStrings treats null and empty as equal, so this shows that no text came back, not
    // which of the two it was.
    EXPECT_EQ(MibbetStockName(QStringLiteral("600000"), 3), QString());
}

TEST(Mibbet, TitleRowsMapToTheirFields) {
    // A number that does not parse becomes 0 and the row keeps its title. An empty title field (7)
    // and a row that ends before its title (42) both show as an empty text.
    const struct {
        const char* row;
        int id;
        const char* title;
    } cases[] = {{"501Г沪指午后翻红ГΕ", 501, "沪指午后翻红"},
                 {"x9Г无编号的文章ГΕ", 0, "无编号的文章"},
                 {"7ГГΕ", 7, ""},
                 {"42ГΕ", 42, ""}};
    for (const auto& c : cases) {
        TGridRow r;
        ParseGridRow(TZZAColumns(), &r, QString::fromUtf8(c.row));
        EXPECT_EQ(r.Values[C_TZZA_ID].toInt(), c.id) << c.row;
        EXPECT_EQ(GridCellText(TZZAColumns()[1], r.Values[1]), QString::fromUtf8(c.title)) << c.row;
    }
}

namespace {

using pluginhost::TSent;

// Global because the search bar probe is handed a bare function pointer, which can carry no state
// of its own. SetUp empties it, so calls from one test do not leak into the next.
std::vector<std::string> g_searches;
void noteSearch(const char* ACode, int AMarket) {
    g_searches.push_back(std::string(ACode) + " " + std::to_string(AMarket));
}

// The clock counts in days, so one minute is 1/1440. Standing still, it lets the timer tests
// compare NextTimer() with an exact sum.
double g_now = 46000.5;
double fixedNow() {
    return g_now;
}

QString shotDir() {
    const QString dir = QStringLiteral("artifacts/mibbet");
    // mkpath also succeeds when the folder is already there. Its result is not looked at here: if
    // the folder cannot be made, the save() checks of the tests fail instead.
    QDir().mkpath(dir);
    return dir;
}

// Runs each window test in the plug-in host with the feature clock fixed and no searches noted.
// The small static helpers only forward to pluginhost, so that the test bodies stay short.
class MibbetWindows : public pluginhost::TPluginHostTest {
protected:
    void SetUp() override {
        testApp();
        TPluginHostTest::SetUp();
        g_searches.clear();
        SetFeatureClock(&fixedNow);
    }
    void TearDown() override {
        // The host is taken down before the clock is given back, so whatever runs during that
        // teardown still sees the fixed time.
        TPluginHostTest::TearDown();
        SetFeatureClock(nullptr);
    }
    static TPluginBase* add(const char* ALib, const char* AClass) { return pluginhost::load(ALib, AClass); }
    static void reply(TPluginBase* p, int id, const QString& text) { pluginhost::reply(p, id, text); }
    static QStringList cells(QAbstractItemModel* m) { return pluginhost::modelRows(m); }
    static QStringList headers(QAbstractItemModel* m) { return pluginhost::headerTexts(m); }
};

// One reply shared by the panel tests. Its rows differ in market, day and sign of the rise, so a
// mixed-up column or row shows in the cell texts.
const QString kPool = QString::fromUtf8(
    "600000Г1Г20261215Г12.34ГΕ"
    "000002Г2Г20261201Г-3.26ГΕ"
    "600519Г1Г20261130Г0.05ГΕ");

}  // namespace

TEST_F(MibbetWindows, TimerAsksForThePoolAndItsReplyFillsThePanel) {
    TPluginBase* p = add("Mibbet", "TPluginMibbet");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->GetSupport(pstGrid));
    EXPECT_TRUE(p->GetSupport(pstThreadExec));
    for (auto t : {pstTable, pstList, pstDetail, pstCommand}) EXPECT_FALSE(p->GetSupport(t)) << int(t);

    // A reply before the panel exists goes nowhere.
    reply(p, C_CMD_TRADE_POOL, kPool);
    ASSERT_NE(p->GetGridForm(), nullptr);
    auto* plugin = static_cast<TPluginMibbet*>(p);
    TfmMibbetGrid* grid = plugin->GridForm();
    ASSERT_NE(grid, nullptr);
    // The reply sent before the panel existed was not kept for later either: a new panel starts
    // empty until the next reply.
    EXPECT_EQ(grid->cxGrid1TableView1->rowCount(), 0);

    p->DoTimer(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{1, C_CMD_TRADE_POOL, QStringLiteral("sp_jmw_Free 3")}}));
    // The next request is due two minutes after the clock's present time, 2/1440 of a day.
    EXPECT_DOUBLE_EQ(p->NextTimer(), g_now + 2.0 / 1440);

    reply(p, C_CMD_TRADE_POOL, kPool);
    // How row one comes about: the name is empty because no code table is loaded, 12.34 is shown
    // as 12.3%, and 20261215 is cut to month and day, 12-15. The 0.05 of the last row shows as
    // 0.1% because the nearest double lies slightly above 0.05.
    EXPECT_EQ(cells(grid->cxGrid1TableView1->model()),
              (QStringList{QStringLiteral("600000||12.3%|12-15"), QStringLiteral("000002||-3.3%|12-01"),
                           QStringLiteral("600519||0.1%|11-30")}));
    // The same reply again (cache, then server) leaves exactly its rows; an empty one empties.
    reply(p, C_CMD_TRADE_POOL, kPool);
    EXPECT_EQ(grid->cxGrid1TableView1->rowCount(), 3);
    reply(p, C_CMD_TRADE_POOL, QString());
    EXPECT_EQ(grid->cxGrid1TableView1->rowCount(), 0);
    // Replies under other numbers are not the pool's.
    reply(p, 1, kPool);
    reply(p, 3, kPool);
    EXPECT_EQ(grid->cxGrid1TableView1->rowCount(), 0);
}

TEST_F(MibbetWindows, PanelHasItsColumnsAndAskingForItOpensTheToolWindowOnce) {
    TPluginBase* p = add("Mibbet", "TPluginMibbet");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetGridForm(), nullptr);
    // Asking for the panel also creates this second window, which is reached through the global
    // pointer and not through the return value.
    TfmMibbetList2* list2 = fmMibbetList2;
    ASSERT_NE(list2, nullptr);
    EXPECT_EQ(list2->windowTitle(), QString::fromUtf8("Tovrin炒股器"));
    EXPECT_EQ(list2->size(), QSize(1276, 717));
    EXPECT_EQ(list2->font().family(), QString::fromUtf8("宋体"));
    // No edit box: the key wizard leaves the chosen stock to the search bar.
    IPluginKeyWizzard* wizard = Supports<IPluginKeyWizzard>(static_cast<QWidget*>(list2));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->HandleKeyWizzard(), 0);
    // Asking again keeps both windows.
    TfmMibbetGrid* grid = static_cast<TPluginMibbet*>(p)->GridForm();
    // Called for its side effect alone. The pointers compared below prove that neither window was
    // built a second time.
    p->GetGridForm();
    EXPECT_EQ(fmMibbetList2, list2);
    EXPECT_EQ(static_cast<TPluginMibbet*>(p)->GridForm(), grid);

    EXPECT_EQ(grid->grpbx1->text(), QString::fromUtf8("Tovrin炒股器"));
    EXPECT_EQ(grid->grpbx1->height(), 21);
    QTableWidget* view = grid->cxGrid1TableView1;
    EXPECT_EQ(headers(view->model()),
              (QStringList{QString::fromUtf8("代码"), QString::fromUtf8("名称"),
                           QString::fromUtf8("累积涨幅"), QString::fromUtf8("发出B点")}));
    EXPECT_EQ(view->columnWidth(2), 72);
    EXPECT_EQ(view->columnWidth(3), 112);
    // The table starts 25 pixels below the 21 pixel high caption grpbx1, at 46. A change to the
    // caption's height moves this edge too.
    EXPECT_EQ(view->geometry().top(), 21 + 25);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The rows are needed before the cell checks: item() returns null for a cell without an item,
    // and the next lines dereference it.
    reply(p, C_CMD_TRADE_POOL, kPool);
    // Tested with & because textAlignment() is a set of flags that may hold a vertical part as
    // well.
    EXPECT_TRUE(view->item(0, 2)->textAlignment() & Qt::AlignRight);
    EXPECT_TRUE(view->item(0, 3)->textAlignment() & Qt::AlignHCenter);
    EXPECT_FALSE(view->item(0, 0)->flags() & Qt::ItemIsEditable);

    grid->resize(472, 243);
    grid->show();
    EXPECT_TRUE(grid->grab().save(shotDir() + QStringLiteral("/mibbet_grid.png")));
    list2->show();
    EXPECT_TRUE(list2->grab().save(shotDir() + QStringLiteral("/mibbet_list2.png")));

    // The plug-in's windows go with it.
    delete Plugins;
    // The pointer is cleared by hand so that nothing later, the fixture's teardown included, can
    // reach the deleted host through it. p, grid and list2 must not be used from here on.
    Plugins = nullptr;
    EXPECT_EQ(fmMibbetList2, nullptr);
}

TEST_F(MibbetWindows, OtherPluginsGetEmptyAnswers) {
    TPluginBase* p = add("Mibbet", "TPluginMibbet");
    ASSERT_NE(p, nullptr);
    // A named string and not a literal, because CallCmd takes a pointer to writable data.
    std::string code = "600000";
    EXPECT_EQ(p->CallCmd(C_CMD_POOL_HAS, code.data(), 1), 0);
    QStringList codes;
    EXPECT_EQ(p->CallCmd(C_CMD_POOL_CODES, &codes, 0), 0);
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(p->WriteData(C_CMD_DETAIL_CHANGED, nullptr, 0), 0);
    EXPECT_EQ(p->CallCmd(C_CMD_DETAIL_CHANGED, nullptr, 0), 0);
    // A command number the plug-in does not know is answered with 0 like the known ones, so a
    // caller cannot tell the two apart by the result.
    EXPECT_EQ(p->CallCmd(12345, nullptr, 0), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(MibbetWindows, TitleTableAsksEveryMinuteAndShowsTitlesInReplyOrder) {
    TPluginBase* p = add("Mibbet", "TPluginTZZA");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->GetSupport(pstTable));
    EXPECT_TRUE(p->GetSupport(pstThreadExec));
    for (auto t : {pstGrid, pstList, pstDetail, pstCommand}) EXPECT_FALSE(p->GetSupport(t)) << int(t);
    // The third row's number, x3, is no number. The row still has to appear, in its place, with 0
    // as its number.
    const QString three = QString::fromUtf8("11Г第一篇ГΕ12Г第二篇ГΕx3Г第三篇ГΕ");
    reply(p, C_CMD_TITLES, three);  // no window yet: dropped
    ASSERT_NE(p->GetTableForm(), nullptr);
    TColumnGridForm* form = static_cast<TPluginTZZA*>(p)->TableForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Source(0)->GetRecordCount(), 0);

    p->DoTimer(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{1, C_CMD_TITLES, TZZATitlesRequest()}}));
    EXPECT_DOUBLE_EQ(p->NextTimer(), g_now + 1.0 / 1440);
    reply(p, C_CMD_TITLES, three);
    EXPECT_EQ(
        cells(form->Grid(0)->model()),
        (QStringList{QString::fromUtf8("第一篇"), QString::fromUtf8("第二篇"), QString::fromUtf8("第三篇")}));
    // The article number stays readable from the source although the grid shows just the title
    // column; a double-click needs it to name the article.
    EXPECT_EQ(form->Source(0)->Value(2, C_TZZA_ID).toInt(), 0);
    EXPECT_TRUE(form->Grid(0)->horizontalHeader()->isHidden());
    EXPECT_EQ(form->Source(0)->columnCount(), 1) << "the titles alone are shown";
    EXPECT_EQ(p->CallCmd(2, nullptr, 0), 0);
    // Still the one request of DoTimer: the command in the line above was answered without asking
    // the server anything.
    EXPECT_EQ(sent.size(), 1u);

    // The width matters further down: whether a title is cut off, and so whether it gets a hint,
    // depends on how wide the column is at that moment.
    form->resize(300, 230);
    form->show();
    EXPECT_TRUE(form->grab().save(shotDir() + QStringLiteral("/tzza_table.png")));

    // A title the column cuts off has its whole text as a hint; a short one has none.
    const QString longTitle = QString::fromUtf8("两市成交放量，券商板块午后集体拉升，沪指收复三千点整数关口");
    reply(p, C_CMD_TITLES, QStringLiteral("1Г%1ГΕ2Г短标题ГΕ").arg(longTitle));
    QAbstractItemModel* m = form->Grid(0)->model();
    EXPECT_EQ(form->CellHint(m->index(0, 0)), longTitle);
    EXPECT_EQ(form->CellHint(m->index(1, 0)), QString());
    EXPECT_EQ(form->CellHint(QModelIndex()), QString());
    // The selection is not shown while the list has no focus.
    const QPalette pal = form->Grid(0)->palette();
    // A selected row is painted in the ordinary background colour once the list loses focus, so it
    // looks unselected although it still is selected.
    EXPECT_EQ(pal.color(QPalette::Inactive, QPalette::Highlight),
              pal.color(QPalette::Active, QPalette::Base));
}

TEST_F(MibbetWindows, TitleDoubleClickOpensTheArticleOfTableTwo) {
#ifdef WITH_ARTICLES
    add("Nimbrel", "TPluginArticles");
#endif
    TPluginBase* p = add("Mibbet", "TPluginTZZA");
    ASSERT_NE(p, nullptr);
    p->GetTableForm();
    TColumnGridForm* form = static_cast<TPluginTZZA*>(p)->TableForm();
    reply(p, C_CMD_TITLES, QString::fromUtf8("11Г第一篇ГΕ502Г第二篇ГΕ"));
    // Drops what was sent so far, so that the list checked below holds the double-click's request
    // alone.
    sent.clear();
    QTableView* view = form->Grid(0);
    const QModelIndex second = view->model()->index(1, 0);
    view->setCurrentIndex(second);
    // The signal is emitted by hand, so no mouse event has to be made up. The current index is set
    // first, as a real click would have done.
    emit view->doubleClicked(second);
#ifdef WITH_ARTICLES
    // The request names table 2 and the number of the clicked row: the second row has 502, so the
    // text ends in 2,502. The row's position does not enter it.
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 8, QString::fromUtf8("sp_JMW_显示文章 2,502")}}));
#else
    EXPECT_TRUE(sent.empty());
#endif
}

TEST_F(MibbetWindows, TitleDoubleClickWithoutTheArticlePluginDoesNothing) {
    TPluginBase* p = add("Mibbet", "TPluginTZZA");
    ASSERT_NE(p, nullptr);
    p->GetTableForm();
    TColumnGridForm* form = static_cast<TPluginTZZA*>(p)->TableForm();
    reply(p, C_CMD_TITLES, QString::fromUtf8("11Г第一篇ГΕ"));
    sent.clear();
    QTableView* view = form->Grid(0);
    view->setCurrentIndex(view->model()->index(0, 0));
    emit view->doubleClicked(view->model()->index(0, 0));
    // The list has a single row, so row 5 does not exist. The call must return without reading it.
    form->DblClick(0, 5);  // out of range
    EXPECT_TRUE(sent.empty());
}

TEST_F(MibbetWindows, PoolWindowShowsBothListsAndHandsAStockToTheSearchBar) {
    // Built directly and not through a plug-in, so the test fills the two sources DS1 and DS2
    // itself.
    TfmMibbetList form;
    form.resize(700, 509);
    EXPECT_EQ(form.font().family(), QString::fromUtf8("宋体"));
    EXPECT_EQ(form.lbl1->text(), QString::fromUtf8("买点提示股票池"));
    EXPECT_EQ(form.lbl2->text(), QString::fromUtf8("卖点提示股票池"));
    const QStringList captions{QString::fromUtf8("代码"), QString::fromUtf8("名称"),
                               QString::fromUtf8("时间"), QString::fromUtf8("价格")};
    EXPECT_EQ(headers(form.grd1TableView1->model()), captions);
    EXPECT_EQ(headers(form.grd2TableView1->model()), captions);
    EXPECT_EQ(form.grd1TableView1->columnWidth(2), 81);
    EXPECT_EQ(form.grd2TableView1->columnWidth(2), 85);
    // Tags count from 1 while columns count from 0. DoGetValue and GetStyle below take the tag,
    // not the column.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(form.DS1->ColumnTag(c), c + 1);

    // 2026-12-17 09:35 as a date-time value.
    const double at = 46373 + (9 * 60 + 35) / 1440.0;
    form.DS1->Add({QStringLiteral("600000"), QString::fromUtf8("浦发银行"), 1, at, 10.5f});
    form.DS1->Add({QStringLiteral("000002"), QString::fromUtf8("万科A"), 2, 0, 7.25f});
    // Rows are added first and announced together; the checks on the view and its clicks come
    // after this call.
    form.DS1->DataChanged();
    form.DS2->Add({QStringLiteral("600519"), QString::fromUtf8("贵州茅台"), 1, at, 1500.0f});
    form.DS2->DataChanged();
    const struct {
        int tag;
        QVariant value;
    } values[] = {{1, QStringLiteral("600000")},
                  {2, QString::fromUtf8("浦发银行")},
                  {3, QStringLiteral("12-17 09:35")},
                  {4, QStringLiteral("10.50")},
                  {9, QVariant()}};
    // Goes through the first row by tag: the time shows month, day and minute, the price has two
    // decimals, and a tag without a column (9) gives an invalid value, not an empty text.
    for (const auto& v : values) EXPECT_EQ(form.DS1->DoGetValue(0, v.tag), v.value) << v.tag;
    EXPECT_EQ(form.DS1->DoGetValue(1, 3), QString());  // no time: an empty cell
    // A row past the end gives an invalid value, which differs from the empty text of a known row
    // without a time.
    EXPECT_FALSE(form.DS1->DoGetValue(7, 1).isValid());

    // Halves side by side below the titles, each title centred over its grid.
    form.show();
    // Each grid gets half the width, 700 / 2 = 350, and the height left under the 30 pixel title
    // strip, 509 - 30 = 479.
    EXPECT_EQ(form.grd1TableView1->geometry(), QRect(0, 30, 350, 479));
    EXPECT_EQ(form.grd2TableView1->geometry(), QRect(350, 30, 350, 479));
    // Centres of the two halves: 350 / 2 = 175 and 350 + 175 = 525. One pixel of play is allowed
    // because QRect::center() works in whole pixels.
    EXPECT_NEAR(form.lbl1->geometry().center().x(), 175, 1);
    EXPECT_NEAR(form.lbl2->geometry().center().x(), 525, 1);
    form.resize(900, 400);
    // The split follows a resize: 900 / 2 = 450 wide and 400 - 30 = 370 high.
    EXPECT_EQ(form.grd2TableView1->geometry(), QRect(450, 30, 450, 370));
    form.resize(700, 509);

    // Styles by column tag, all of the normal kind.
    TPluginBase::InitStyles(&form);
    // Tags 0 and 7 belong to no column and fall back to stDefNum, so GetStyle still answers true
    // for them.
    const struct {
        int tag;
        TStyleTag style;
    } styles[] = {{1, stCode}, {2, stName}, {3, stDate}, {4, stRise}, {0, stDefNum}, {7, stDefNum}};
    for (const auto& s : styles) {
        // Reset for each tag, so a style left over from the previous round cannot make the
        // comparison pass.
        TGridStyle* got = nullptr;
        EXPECT_TRUE(form.GetStyle(nullptr, s.tag, 0, got));
        EXPECT_EQ(got, form.Styles[s.style][sttNormal]) << s.tag;
    }

    // Without a search bar a double-click does nothing; with one it hands over code and market.
    form.ShowInSearchBar(form.grd1TableView1, 1);
    EXPECT_TRUE(g_searches.empty());
    TPluginBase* bar = add("SearchBarProbe", "TPluginSearchBar");
    ASSERT_NE(bar, nullptr);
    // Hands the probe a function to call for each stock it is given. The function pointer travels
    // as void* because that is the only type CallCmd takes for data.
    bar->CallCmd(1, reinterpret_cast<void*>(&noteSearch), 0);
    QTableView* left = form.grd1TableView1;
    left->setCurrentIndex(left->model()->index(1, 0));
    emit left->doubleClicked(left->model()->index(1, 0));
    QTableView* right = form.grd2TableView1;
    right->setCurrentIndex(right->model()->index(0, 1));
    emit right->doubleClicked(right->model()->index(0, 1));
    // The right list has one row, so row 3 is ignored and adds nothing to the two searches
    // expected next.
    form.ShowInSearchBar(right, 3);  // out of range
    EXPECT_EQ(g_searches, (std::vector<std::string>{"000002 2", "600519 1"}));

    EXPECT_TRUE(form.grab().save(shotDir() + QStringLiteral("/mibbet_list.png")));
}

TEST_F(MibbetWindows, PositionControllerShowsTheAdviceAndSplitOfADay) {
    TfmMibbetKZB form;
    EXPECT_EQ(form.size(), QSize(885, 652));
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("仓位控制器"));
    EXPECT_EQ(form.lbl18->text(), QString::fromUtf8("仓 位 控 制 器"));
    EXPECT_EQ(form.lbl18->pos(), QPoint(198, 13));
    EXPECT_TRUE(form.lbl18->font().bold());
    EXPECT_EQ(form.grd1TableView1->geometry(), QRect(22, 39, 497, 136));
    EXPECT_EQ(form.cxGrid1->geometry(), QRect(22, 175, 497, 240));
    EXPECT_EQ(form.redt1->geometry(), QRect(22, 414, 497, 96));
    // isHidden() tells that the panel itself was hidden. isVisible() would be false here in either
    // case, since the form has not been shown yet.
    EXPECT_TRUE(form.pnl1->isHidden());
    EXPECT_EQ(headers(form.grd1TableView1->model()),
              (QStringList{QString::fromUtf8("日期"), QString::fromUtf8("大盘走势"),
                           QString::fromUtf8("仓位比例"), QString::fromUtf8("Ilvo资金(亿）")}));
    const int widths[] = {87, 146, 130, 103};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(form.grd1TableView1->columnWidth(c), widths[c]) << c;

    // The advice and the share of 60 have no column of their own; they come into view when the day
    // is double-clicked.
    form.ds->Add({46373, QString::fromUtf8("震荡向上"), QString::fromUtf8("半仓"),
                  QString::fromUtf8("逐步提高仓位，循序渐进。"), 60.0f, 12.345f});
    form.ds->Add({46372, QString::fromUtf8("单边下跌"), QString::fromUtf8("轻仓"),
                  QString::fromUtf8("严格控制仓位，等待机会。"), 15.0f, -3.5f});
    form.ds->DataChanged();
    // The day number 46373 shows as 2026-12-17, and 12.345 is rounded to two decimals, 12.35.
    EXPECT_EQ(cells(form.grd1TableView1->model()).first(),
              QString::fromUtf8("2026-12-17|震荡向上|半仓|12.35"));
    EXPECT_EQ(form.ds->DoGetValue(1, TfmMibbetKZB::tagIlvo), QStringLiteral("-3.50"));

    QTableView* view = form.grd1TableView1;
    // Two days are opened one after the other, so the checks below also prove that the second
    // replaces the first: appended data would give four records instead of two.
    for (int row : {0, 1}) {
        view->setCurrentIndex(view->model()->index(row, 0));
        emit view->doubleClicked(view->model()->index(row, 0));
    }
    // The last day clicked: its advice and a pie of two slices, stocks then cash.
    EXPECT_EQ(form.redt1->toPlainText(), QString::fromUtf8("严格控制仓位，等待机会。"));
    ASSERT_EQ(form.dxMemData1->RecordCount(), 2);
    EXPECT_DOUBLE_EQ(form.dxMemData1->FieldValue(0, QStringLiteral("V")).toDouble(), 15.0);
    EXPECT_EQ(form.dxMemData1->FieldValue(0, QStringLiteral("Cap")).toString(),
              QString::fromUtf8("持有股票"));
    // The cash slice is what the stock share leaves of 100: 100 - 15 = 85.
    EXPECT_DOUBLE_EQ(form.dxMemData1->FieldValue(1, QStringLiteral("V")).toDouble(), 85.0);
    EXPECT_EQ(form.dxMemData1->FieldValue(1, QStringLiteral("Cap")).toString(),
              QString::fromUtf8("持有资金"));
    EXPECT_EQ(form.cxGrid1->SliceCaption(0), QString::fromUtf8("持有股票: 15.0%"));
    EXPECT_EQ(form.cxGrid1->SliceCaption(1), QString::fromUtf8("持有资金: 85.0%"));
    // There are just two slices, so asking for a third gives an empty caption.
    EXPECT_EQ(form.cxGrid1->SliceCaption(2), QString());

    view->setCurrentIndex(view->model()->index(0, 0));
    emit view->doubleClicked(view->model()->index(0, 0));
    EXPECT_EQ(form.redt1->toPlainText(), QString::fromUtf8("逐步提高仓位，循序渐进。"));
    EXPECT_EQ(form.cxGrid1->SliceCaption(0), QString::fromUtf8("持有股票: 60.0%"));
    form.ShowDay(-1);  // nothing selected: unchanged
    // The two slices of the day shown before are still there; a row of -1 must not clear the pie.
    EXPECT_EQ(form.dxMemData1->RecordCount(), 2);

    form.show();
    EXPECT_TRUE(form.grab().save(shotDir() + QStringLiteral("/mibbet_kzb.png")));
    // Shown here only to get its picture, as the form keeps this panel hidden from the start.
    form.pnl1->show();
    EXPECT_TRUE(form.pnl1->grab().save(shotDir() + QStringLiteral("/mibbet_kzb_table.png")));
}
