// The hot-sector, fund-flow and index-futures panels end to end: quote-server over a sample
// database, the data module logging in with the real protocol library, the three libraries
// loaded as the default layout names them, and their panes and windows showing the sample's
// rows as the database holds them.
#include "pluginE2E.h"

#include "GridCardView.h"
#include "Neskar.Plugin.h"
#include "Ruvok.Plugin.h"
#include "WebFormBase.h"
#include "Wurra.Plugin.h"
#include "cjkFonts.h"

#include <QDir>
#include <QTableView>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

using e2esample::storedRows;

QString Q(const std::string& AText) {
    return QString::fromStdString(AText);
}

// The tests share one sample database and one server, started once for the suite, while each test
// gets its own module, plug-ins and login. Expected values are read from the database with
// storedRows and compared with what the windows show. The usual path is a timer pass that fills
// the pane, then double-clicks that open further windows, with a wait before each comparison
// because the replies arrive later.
class PanelsE2E : public e2esample::PluginE2ETest {
protected:
    // The application object comes first, since Qt WebEngine has to be set up before it exists.
    // The sample is written before the server that reads it is started.
    static void SetUpTestSuite() {
        testsupport::webEngineApp();
        InstallCjkFontSubstitutes();
        WriteSample("velmora-e2e-panels-", 24);
        StartServer();
    }
    static void TearDownTestSuite() { StopServer(); }

    // The three plug-ins are added between opening the module and logging in, so every test body
    // starts logged in with its panel loaded.
    void SetUp() override {
        DataModuleTest::SetUp();
        UseDemoAccount();
        // A loopback address keeps anything built on the site's address on this machine.
        SetInfoSiteUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        // A fatal assertion inside OpenModule returns only from OpenModule; the wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(OpenModule());
        Dm->LoadSkin();  // the shipped look, for the pictures
        // The libraries and classes as the default layout names them.
        int loaded = 0;
        for (const e2esample::TLayoutEntry& e : e2esample::layoutEntries(QStringLiteral(LAYOUT_XML))) {
            if (e.Element != QStringLiteral("lib") ||
                (e.Plugin != QStringLiteral("Neskar") && e.Plugin != QStringLiteral("Wurra") &&
                 e.Plugin != QStringLiteral("Ruvok")))
                continue;
            Plugins->Add(TPluginLib::Create(e.Plugin, e.Name));
            // This counts layout entries, not successful loads. A library that yields no plug-in
            // shows up in the test that asks plugin() for it.
            ++loaded;
        }
        ASSERT_EQ(loaded, 3) << "the default layout names the three panels";
        ASSERT_TRUE(LogIn());
    }
    // The site address is set through a free function and outlives the fixture, so it is cleared
    // here for the next test.
    void TearDown() override {
        CloseModule();
        SetInfoSiteUrl(QUrl());
        DataModuleTest::TearDown();
    }
    // Gives null both for a class that is not in the list and for an entry without a plug-in, so
    // callers assert on the result before using it.
    static TPluginBase* plugin(const char* AClass) {
        TPluginLib* e = Plugins->FindPlugin(QString::fromLatin1(AClass));
        return e ? e->Plugin() : nullptr;
    }
    // A panel's windows as they stand (null when not made or closed).
    static TColumnGridForm* window(TPluginBase* APlugin, TPluginForm* (TPanelPluginBase::*AField)() const) {
        // A null plug-in or one of another type also ends as null here. The window is fetched anew
        // on each call, so a polling condition notices it as soon as it is made.
        auto* panel = dynamic_cast<TPanelPluginBase*>(APlugin);
        return panel ? dynamic_cast<TColumnGridForm*>((panel->*AField)()) : nullptr;
    }
    static TColumnGridForm* paneOf(TPluginBase* APlugin) {
        return window(APlugin, &TPanelPluginBase::GridFormWindow);
    }
    static TColumnGridForm* tableOf(TPluginBase* APlugin) {
        return window(APlugin, &TPanelPluginBase::TableFormWindow);
    }
    static TColumnGridForm* detailOf(TPluginBase* APlugin) {
        return window(APlugin, &TPanelPluginBase::DetailFormWindow);
    }
    // The window is shown and resized first, and settle() runs before the grab so that the picture
    // has the new layout. A failed save is reported without ending the test.
    static void picture(QWidget* AWindow, const QString& AName, QSize ASize) {
        AWindow->showNormal();
        AWindow->resize(ASize);
        testsupport::settle();
        QDir().mkpath(QStringLiteral("artifacts/panels"));
        EXPECT_TRUE(AWindow->grab().save(QStringLiteral("artifacts/panels/") + AName));
    }
};

}  // namespace

TEST_F(PanelsE2E, HotSectorsPaneTableAndDetail) {
    TPluginBase* p = plugin("TPluginNeskar");
    ASSERT_NE(p, nullptr) << "libNeskar.so by name";
    // GetGridForm has to come before paneOf, which only reads the window as it stands.
    ASSERT_NE(p->GetGridForm(), nullptr);
    const auto pane = storedRows(*Db, "热点解密", "4,*", 3);
    // With no stored rows the wait below could pass on an empty pane and the loop would compare
    // nothing.
    ASSERT_FALSE(pane.empty());
    p->DoTimer(nullptr);
    TGridCardView* cards = paneOf(p)->Cards(0);
    ASSERT_TRUE(waitUntil([&] { return cards->DataSource()->GetRecordCount() == int(pane.size()); }, 60000))
        << Server->log() << AppLog();
    for (size_t i = 0; i < pane.size(); ++i) {
        const double rise = std::stod(pane[i][2]);
        EXPECT_EQ(cards->CellText(int(i), 0), Q(pane[i][1])) << i;
        EXPECT_EQ(cards->CellText(int(i), 1), NeskarPhrase(rise, int(i))) << i;
        // The number is formatted afresh, so a stored 3.5 is expected as 3.50%. The phrase in the
        // cell before depends on the row number as well as the rise.
        EXPECT_EQ(cards->CellText(int(i), 2), QString::number(rise, 'f', 2) + QLatin1Char('%')) << i;
    }
    picture(paneOf(p), QStringLiteral("neskar_pane.png"), QSize(200, 400));

    paneOf(p)->DblClick(0, 0, Qt::LeftButton);
    const auto table = storedRows(*Db, "热点解密", "6,*", 5);
    ASSERT_TRUE(waitUntil(
        [&] { return tableOf(p) && tableOf(p)->Source(0)->GetRecordCount() == int(table.size()); }, 10000));
    // Row 0 is the one opened, so the articles expected below are those stored under the code of
    // table[0].
    tableOf(p)->DblClick(0, 0);
    const std::string code = table[0][0];
    const auto arts = storedRows(*Db, "热点解密", "9,*,'" + code + "'", 4);
    ASSERT_FALSE(arts.empty());
    ASSERT_TRUE(waitUntil(
        [&] {
            TColumnGridForm* detail = detailOf(p);
            // The detail window has two sources, the single sector record and its articles; both
            // must be filled before either is compared.
            return detail && detail->Source(0)->GetRecordCount() == 1 &&
                   detail->Source(C_NESKAR_ARTICLES)->GetRecordCount() == int(arts.size());
        },
        10000));
    EXPECT_EQ(detailOf(p)->Source(0)->Value(0, C_NESKAR_SECTOR_CODE).toString(), Q(code));
    for (size_t i = 0; i < arts.size(); ++i)
        EXPECT_EQ(detailOf(p)->Source(C_NESKAR_ARTICLES)->CellText(int(i), 2), Q(arts[i][2]));
    picture(tableOf(p), QStringLiteral("neskar_table.png"), QSize(360, 260));
    picture(detailOf(p), QStringLiteral("neskar_detail.png"), QSize(360, 260));
}

TEST_F(PanelsE2E, FundFlowPaneTableAndChart) {
    TPluginBase* p = plugin("TPluginWurra");
    ASSERT_NE(p, nullptr) << "libWurra.so by name";
    ASSERT_NE(p->GetGridForm(), nullptr);
    const auto pane = storedRows(*Db, "Ilvo资金", "6,*", 3);
    // The exact count lets the loop below use the fixed bound of 4 when it indexes the stored
    // rows.
    ASSERT_EQ(pane.size(), 4u);
    p->DoTimer(nullptr);
    TGridCardView* cards = paneOf(p)->Cards(0);
    ASSERT_TRUE(waitUntil([&] { return cards->DataSource()->GetRecordCount() == 4; }, 60000))
        << Server->log();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cards->CellText(int(i), 0), Q(pane[i][0])) << i;
        EXPECT_EQ(cards->CellText(int(i), 1), Q(pane[i][2]) + QStringLiteral("日流入")) << i;
        // The stored amount is divided by a hundred million and shown with one decimal: 1230000000
        // becomes 12.3亿.
        EXPECT_EQ(cards->CellText(int(i), 2),
                  QString::number(std::stod(pane[i][1]) / 1e8, 'f', 1) + QStringLiteral("亿"))
            << i;
    }
    picture(paneOf(p), QStringLiteral("wurra_pane.png"), QSize(200, 300));

    paneOf(p)->DblClick(0, 0);
    const auto sectors = storedRows(*Db, "Ilvo资金", "11,*", 4);
    const auto table = storedRows(*Db, "Ilvo资金", "7,*", 5);
    ASSERT_FALSE(sectors.empty());
    ASSERT_TRUE(waitUntil(
        [&] {
            // One double-click leads to both the table and the chart form. The chart's global
            // pointer is tested before use, as it may still be null while polling.
            return tableOf(p) && tableOf(p)->Source(0)->GetRecordCount() == int(table.size()) &&
                   fmWurraNewForm && fmWurraNewForm->tvd->FDataSource.size() == sectors.size();
        },
        10000));
    for (size_t i = 0; i < sectors.size(); ++i) {
        EXPECT_EQ(fmWurraNewForm->tvd->FDataSource[i].Code, Q(sectors[i][0]));
        // GetJZ is the third stored field less the fourth, so 5.5 and 2 give 3.5. EXPECT_EQ allows
        // no rounding difference between the two sides.
        EXPECT_EQ(fmWurraNewForm->tvd->FDataSource[i].GetJZ(),
                  std::stod(sectors[i][2]) - std::stod(sectors[i][3]));
    }
    ASSERT_FALSE(fmWurraNewForm->tvd->BottomTitles.empty());
    // A sector's name asks for its stocks.
    fmWurraNewForm->resize(628, 495);
    testsupport::settle();
    // The rectangle is read only after the resize has settled, because the click below must hit
    // the title where it now stands.
    const QRect first = fmWurraNewForm->tvd->BottomTitles[0].Rect;
    // A title refers to its sector through Index, so the code is looked up that way and not by the
    // title's own position.
    const QString code =
        fmWurraNewForm->tvd->FDataSource[size_t(fmWurraNewForm->tvd->BottomTitles[0].Index)].Code;
    fmWurraNewForm->NameDblClick(first.center().x(), first.center().y());
    const auto stocks = storedRows(*Db, "Ilvo资金", "13,*,'" + code.toStdString() + "'", 5);
    ASSERT_FALSE(stocks.empty());
    ASSERT_TRUE(
        waitUntil([&] { return fmWurraNewForm->tvdDetail->FDataSource.size() == stocks.size(); }, 10000));
    picture(tableOf(p), QStringLiteral("wurra_table.png"), QSize(520, 300));
    picture(fmWurraNewForm, QStringLiteral("wurra_chart.png"), QSize(628, 495));
}

TEST_F(PanelsE2E, IndexFuturesPaneAndWindows) {
    TPluginBase* p = plugin("TPluginRuvok");
    ASSERT_NE(p, nullptr) << "libRuvok.so by name";
    ASSERT_NE(p->GetGridForm(), nullptr);
    p->DoTimer(nullptr);
    TGridCardView* cards = paneOf(p)->Cards(0);
    ASSERT_TRUE(waitUntil([&] { return cards->DataSource()->GetRecordCount() == 3; }, 60000))
        << Server->log();
    EXPECT_EQ(cards->CellText(0, 0), QStringLiteral("股指期货"));
    picture(paneOf(p), QStringLiteral("ruvok_pane.png"), QSize(200, 300));
    // The second argument picks the card; the wait below expects three windows from these three
    // double-clicks.
    for (int card = 0; card < 3; ++card) paneOf(p)->DblClick(0, card);
    const auto quotes = storedRows(*Db, "股指期货", "1,*", 7);
    const auto reports = storedRows(*Db, "股指期货", "2,*", 3);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each pointer is tested before its source is read. The third window only has to hold
            // some rows, as its content is not compared with the database.
            return fmRuvok_Index && fmRuvok_Index->Source(0)->GetRecordCount() == int(quotes.size()) &&
                   fmRuvok_QZYB && fmRuvok_QZYB->Source(0)->GetRecordCount() == int(reports.size()) &&
                   fmRuvok_QZXY && fmRuvok_QZXY->Source(0)->GetRecordCount() > 0;
        },
        10000));
    // Displayed columns and stored fields do not line up alike: here column 1 shows field 0, while
    // in the reports window column 2 shows field 2.
    EXPECT_EQ(fmRuvok_Index->Source(0)->CellText(0, 1), Q(quotes[0][0]));
    EXPECT_EQ(fmRuvok_QZYB->Source(0)->CellText(0, 2), Q(reports[0][2]));
    picture(fmRuvok_Index, QStringLiteral("ruvok_index.png"), QSize(616, 508));
    picture(fmRuvok_QZXY, QStringLiteral("ruvok_school.png"), QSize(472, 243));
}
