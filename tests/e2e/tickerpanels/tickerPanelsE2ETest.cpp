// The expert table, the video list, the headline ticker, the anomalies panel and the overseas
// tables end to end: quote-server over a sample database, the data module logging in with the
// real protocol libraries, each plug-in loaded from the library the default layout names for
// it (the video list, which no layout names, from the expert table's library), and its windows
// showing the sample's rows as the database holds them.
#include "pluginE2E.h"

#include "Gorra.Plugin.h"
#include "GridBandedTableView.h"
#include "GridCardView.h"
#include "Jaspe.Plugin.h"
#include "Tobbin.Plugin.h"
#include "Vekko.Plugin.h"

#include <QTabBar>
#include <QTableView>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

using e2esample::storedRows;

// The library the default layout names for a plug-in class (a panel's or a menu's entry).
QString layoutLibrary(const QString& AClass) {
    return e2esample::layoutLibrary(QStringLiteral(DEFAULT_LAYOUT), AClass);
}

// The menu entries of a plug-in class in the default layout: their command IDs.
std::vector<int> layoutMenuIds(const QString& AClass) {
    return e2esample::layoutMenuIds(QStringLiteral(DEFAULT_LAYOUT), AClass);
}

// Reads the display text of one column from top to bottom, the counterpart of fieldColumn: the two
// lists are equal only when the row count, the order and every text match.
QStringList column(QAbstractItemModel* m, int c) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
    return out;
}

// A row too short to have field f gives an empty string instead of being skipped, so the list
// keeps one entry per row: with f = 3, a row of three fields gives "". Values are trimmed, so
// padding in the database does not count as a difference.
QStringList fieldColumn(const std::vector<std::vector<std::string>>& rows, size_t f) {
    QStringList out;
    for (const auto& r : rows) out << (f < r.size() ? QString::fromStdString(r[f]).trimmed() : QString());
    return out;
}

void picture(QWidget* w, const char* name, QSize size) {
    w->resize(size);
    w->show();
    // Lets the pending show, layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    fs::create_directories("artifacts/tickerpanels");
    // The path is relative to the working directory. A failed save marks the test as failed but
    // lets it go on.
    EXPECT_TRUE(
        w->grab().save(QStringLiteral("artifacts/tickerpanels/%1.png").arg(QString::fromLatin1(name))));
}

// The suite shares one sample database and one server, while each test opens its own data module
// and loads its own plug-ins.
class TickerPanelsE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-tickerpanels-", 40);
        // Comes after WriteSample because the server runs over that database.
        StartServer();
    }
    static void TearDownTestSuite() { StopServer(); }

    void SetUp() override {
        DataModuleTest::SetUp();
        UseDemoAccount();
        // A fatal assertion inside OpenModule only leaves OpenModule; this wrapper makes it end
        // SetUp too.
        ASSERT_NO_FATAL_FAILURE(OpenModule());
        Dm->LoadSkin();  // the shipped look, for the pictures
    }
    // Loads a class from the library the default layout names for it.
    TPluginBase* load(const QString& AClass, QString ALib = QString()) {
        if (ALib.isEmpty()) ALib = layoutLibrary(AClass);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer.
        EXPECT_FALSE(ALib.isEmpty()) << AClass.toStdString() << " is not in the default layout";
        Plugins->Add(TPluginLib::Create(ALib, AClass));
        // The entry is looked up by class name after it is added. Without one the result is null,
        // which callers must check before using the plug-in.
        TPluginLib* entry = Plugins->FindPlugin(AClass);
        return entry ? entry->Plugin() : nullptr;
    }
};

}  // namespace

TEST_F(TickerPanelsE2E, ExpertTableAndVideoListShowTheSamplesRows) {
    TPluginBase* jaspe = load(QStringLiteral("TPluginJaspe"));
    ASSERT_NE(jaspe, nullptr);
    TPluginBase* ngzd = load(QStringLiteral("TPluginNGZD"), layoutLibrary(QStringLiteral("TPluginJaspe")));
    ASSERT_NE(ngzd, nullptr);
    ASSERT_TRUE(LogIn());
    // The cast gives null for a missing window and for one of another class, so the assertions
    // below cover both cases.
    auto* table = dynamic_cast<TColumnGridForm*>(jaspe->GetTableForm());
    auto* videos = dynamic_cast<TfmNGZDGrid*>(ngzd->GetGridForm());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(videos, nullptr);
    // The timer handlers are called directly, so the test does not depend on when a timer would
    // fire.
    jaspe->DoTimer(nullptr);
    ngzd->DoTimer(nullptr);

    const auto experts = storedRows(*Db, "专家团", "0,*");
    // With no expected rows, an empty table would satisfy the wait at once and the comparisons
    // would prove nothing.
    ASSERT_FALSE(experts.empty());
    QAbstractItemModel* m = table->Grid(0)->model();
    ASSERT_TRUE(waitUntil([&] { return m->rowCount() == int(experts.size()); }, 60000))
        << m->rowCount() << " of " << experts.size() << "\n"
        << Server->log() << AppLog();
    // Grid columns and database fields are numbered differently here: column 1 shows field 3.
    EXPECT_EQ(column(m, 1), fieldColumn(experts, 3));
    // Column 0 is only required to have some text; it is not compared with the database.
    for (int r = 0; r < m->rowCount(); ++r) EXPECT_FALSE(m->index(r, 0).data().toString().isEmpty()) << r;
    picture(table, "experts", QSize(300, 230));

    const auto sample = storedRows(*Db, "Harrowin视频", "5");
    ASSERT_FALSE(sample.empty());
    QAbstractItemModel* v = videos->cxGrid1TableView1->model();
    ASSERT_TRUE(waitUntil([&] { return v->rowCount() == int(sample.size()); }, 60000)) << v->rowCount();
    EXPECT_EQ(column(v, 0), fieldColumn(sample, 0));
    EXPECT_EQ(column(v, 1), fieldColumn(sample, 1));
    picture(videos, "videos", QSize(300, 200));
}

TEST_F(TickerPanelsE2E, TickerCardsTableAndDetailShowTheSamplesHeadlines) {
    TPluginBase* vekko = load(QStringLiteral("TPluginVekko"));
    ASSERT_NE(vekko, nullptr);
    ASSERT_TRUE(LogIn());
    auto* pane = dynamic_cast<TColumnGridForm*>(vekko->GetGridForm());
    ASSERT_NE(pane, nullptr);
    vekko->DoTimer(nullptr);
    // The sample's headlines: the first of each group on its card.
    const auto ticker = storedRows(*Db, "今日头条", "12,*");
    ASSERT_FALSE(ticker.empty());
    // Finds the headline text, field 5, of the row whose field 2 is the group and whose field 3 is
    // "1". Rows with fewer than six fields are passed over, and a group without such a row gives
    // an empty string.
    auto first = [&](int group) {
        for (const auto& r : ticker)
            if (r.size() > 5 && r[2] == std::to_string(group) && r[3] == "1")
                return QString::fromStdString(r[5]);
        return QString();
    };
    TGridCardView* cards = pane->Cards(0);
    // Only the first card is waited for; the other two are read straight after it.
    ASSERT_TRUE(waitUntil([&] { return !cards->CellText(0, 0).isEmpty(); }, 60000))
        << Server->log() << AppLog();
    // Cards do not follow the group numbers: cards 0, 1 and 2 show groups 1, 2 and 0.
    EXPECT_EQ(cards->CellText(0, 0), first(1));
    EXPECT_EQ(cards->CellText(1, 0), first(2));
    EXPECT_EQ(cards->CellText(2, 0), first(0));
    picture(pane, "ticker", QSize(320, 200));

    vekko->CallCmd(C_VEKKO_CMD_TABLE, nullptr, 0);
    const auto headlines = storedRows(*Db, "今日头条", "15,*");
    // Looks the window up afresh on every call and gives null while there is none of the right
    // class, so the wait below can poll it.
    auto table = [vekko] {
        auto* panel = dynamic_cast<TPanelPluginBase*>(vekko);
        return panel ? dynamic_cast<TColumnGridForm*>(panel->TableFormWindow()) : nullptr;
    };
    ASSERT_TRUE(waitUntil(
        [&] { return table() && table()->Source(0)->GetRecordCount() == int(headlines.size()); }, 10000));
    QTableView* headlineView = table()->Grid(0);
    QAbstractItemModel* m = headlineView->model();
    EXPECT_EQ(column(m, 1), fieldColumn(headlines, 3));
    picture(table(), "headlines", QSize(420, 200));

    const QModelIndex row = m->index(4, 1);
    // The row is made current before the signal is emitted, so the view's current row and the
    // signal's argument agree.
    headlineView->setCurrentIndex(row);
    emit headlineView->doubleClicked(row);
    // The request ends with field 0 of the headline in the clicked row: a value of 7 there gives
    // "16,*,7". The column comparison above has tied the grid's row order to this list's.
    const auto detail = storedRows(*Db, "今日头条", "16,*," + headlines[4][0]);
    ASSERT_FALSE(detail.empty());
    ASSERT_TRUE(waitUntil([&] { return fmVekkoDetail && fmVekkoDetail->ds->GetRecordCount() == 1; }, 60000));
    // The card's model has one row per shown item, and rows are not field numbers: row 6 shows
    // field 7.
    QAbstractItemModel* card = fmVekkoDetail->grdcvgrd1CardView1->model();
    EXPECT_EQ(card->index(0, 0).data().toString(), QString::fromStdString(detail[0][0]));
    EXPECT_EQ(card->index(6, 0).data().toString(), QString::fromStdString(detail[0][7]));
    picture(fmVekkoDetail, "headline_detail", QSize(360, 260));
}

TEST_F(TickerPanelsE2E, AnomaliesPaneAndTabsShowTheSamplesLists) {
    TPluginBase* tobbin = load(QStringLiteral("TPluginTobbin"));
    ASSERT_NE(tobbin, nullptr);
    ASSERT_TRUE(LogIn());
    auto* pane = dynamic_cast<TColumnGridForm*>(tobbin->GetGridForm());
    ASSERT_NE(pane, nullptr);
    tobbin->DoTimer(nullptr);
    const auto runs = storedRows(*Db, "强弱异常", "1,8");
    TColumnDataSource* cards = pane->Source(0);
    // The test for an empty list is part of the condition, so an empty sample fails the wait
    // instead of matching zero cards, and runs[0] below is there to read.
    ASSERT_TRUE(
        waitUntil([&] { return cards->GetRecordCount() == int(runs.size()) && !runs.empty(); }, 10000))
        << cards->GetRecordCount() << " of " << runs.size() << "\n"
        << Server->log();
    QStringList codes;
    for (int r = 0; r < cards->GetRecordCount(); ++r) codes << pane->Cards(0)->CellText(r, 0);
    EXPECT_EQ(codes, fieldColumn(runs, 1));
    // The third line of a card is field 3 with a suffix: 5 is shown as "5连涨".
    EXPECT_EQ(pane->Cards(0)->CellText(0, 2), QString::fromStdString(runs[0][3]) + QString::fromUtf8("连涨"));
    picture(pane, "anomalies_pane", QSize(200, 240));

    // The pane's double-click opens the window with the first tab; every tab then shows its list.
    pane->DblClick(0, 0);
    ASSERT_TRUE(waitUntil([&] { return fmTobbinListForm != nullptr; }, 60000));
    QTabBar* tabs = TobbinTabs(fmTobbinListForm);
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < C_TOBBIN_TABS; ++tab) {
        // Each tab names its own list: a List of 8 asks for "1,8", the same rows the pane shows.
        const auto rows = storedRows(*Db, "强弱异常", "1," + std::to_string(C_TobbinTabs[size_t(tab)].List));
        // QTabBar signals no change when the index is already current, so the tab the window
        // opened with must have its list from the opening itself.
        tabs->setCurrentIndex(tab);
        QAbstractItemModel* m = fmTobbinListForm->Grid(tab)->model();
        // Each tab has its own grid. An empty list is accepted here, and the tab number in the
        // message tells which one failed.
        ASSERT_TRUE(waitUntil([&] { return m->rowCount() == int(rows.size()); }, 60000)) << tab;
        EXPECT_EQ(column(m, 0), fieldColumn(rows, 1)) << tab;
    }
    tabs->setCurrentIndex(6);
    picture(fmTobbinListForm, "anomalies_list", QSize(520, 360));
}

TEST_F(TickerPanelsE2E, OverseasMenuEntriesOpenTablesOfTheSamplesRows) {
    TPluginBase* gorra = load(QStringLiteral("TPluginGorra"));
    ASSERT_NE(gorra, nullptr);
    ASSERT_TRUE(LogIn());
    IPluginCommand* cmds = Supports<IPluginCommand>(gorra);
    ASSERT_NE(cmds, nullptr);
    const std::vector<int> ids = layoutMenuIds(QStringLiteral("TPluginGorra"));
    // Pins the layout's entries and their order; the loop then runs each of them.
    EXPECT_EQ(ids, (std::vector<int>{0, 1}));
    for (int id : ids) {
        ASSERT_LE(id, cmds->GetCount());
        PPluginCommand c = cmds->GetCommand(id);
        ASSERT_NE(c, nullptr);
        c->Call(c->ID, nullptr, 0);
    }
    // The array copies the window pointers, so it has to be built after the commands have run: a
    // copy taken earlier would not follow a window created later.
    const struct {
        TfmGorraTable* form;
        const char* args;
        const char* picture;
        QSize size;
    } tables[] = {{fmGorraGNG, "0,*", "overseas_gng", QSize(657, 326)},
                  {fmGorraAHDB, "1,*", "overseas_ahdb", QSize(778, 326)}};
    for (const auto& t : tables) {
        const auto rows = storedRows(*Db, "外围行情", t.args);
        ASSERT_FALSE(rows.empty());
        ASSERT_NE(t.form, nullptr);
        TfmGorraTable* f = t.form;
        ASSERT_TRUE(waitUntil([&] { return f->ds->GetRecordCount() == int(rows.size()); }, 60000))
            << t.args << "\n"
            << Server->log();
        QAbstractItemModel* m = f->cxGrid1BandedTableView1->model();
        // In these tables the compared columns have the same numbers as their fields, 0 and 5.
        EXPECT_EQ(column(m, 0), fieldColumn(rows, 0));
        EXPECT_EQ(column(m, 5), fieldColumn(rows, 5));
        picture(f, t.picture, t.size);
    }
}
