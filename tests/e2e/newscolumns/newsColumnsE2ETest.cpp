// The news columns end to end: quote-server over a sample database, the data module logging in
// with the real protocol libraries, the main window built from the shipped layout (which docks
// the important-index column), a timer pass asking every news column that the layout hosts, and
// the panes showing the server's rows, compared with the sample database; a picture of the main
// window under artifacts/newscolumns/.
#include "DataModuleTestSupport.h"

#include "ConfigPaths.h"
#include "DockPanelDefine.h"
#include "NewsColumn.h"
#include "QolmUtils.h"
#include "sampleRows.h"
#include "sampleServer.h"
#include "ufmMarrowby.h"

#include <QImage>
#include <QTabBar>

#include <set>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

using e2esample::storedRows;

QStringList paneCells(TPluginForm* AForm) {
    QStringList out;
    auto* w = dynamic_cast<TNewsWindowParts*>(AForm);
    if (!w) return out;
    for (int r = 0; r < w->ds->GetRecordCount(); ++r) {
        QStringList row;
        for (size_t c = 0; c < w->Window().Cells.size(); ++c)
            row << w->ds->DoGetValue(r, int(c) + 1).toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

class NewsColumnsE2E : public DataModuleTest {
protected:
    void SetUp() override {
        testsupport::webEngineApp();  // the article plug-in the layout loads shows Qt WebEngine pages
        DataModuleTest::SetUp();
        testsupport::TSampleOptions o;
        o.freeLoginLevel = 16;  // the machine's account is let in at the level every login gets
        Server = std::make_unique<testsupport::TSampleServer>("velmora-e2e-news-", o);
        Server->start();
        configpaths::SetProgramFolder(Dir);
        const fs::path bin = VELMORA_BIN_DIR;
        fs::create_directories(Dir / "Config");
        for (const char* f : {"layout.xml", "layoutConfig.xml", "styles.xml"})
            fs::copy_file(bin / "Config" / f, Dir / "Config" / f, fs::copy_options::overwrite_existing);
        Global().G_UserID = QStringLiteral("Mac_0011AABBCCDD");
        Global().G_UserPswd = QStringLiteral("pw");
        Window = std::make_unique<TfmMarrowby>();
        Dm = std::make_unique<TdmMain>(Dir, nullptr);
        ASSERT_TRUE(Dm->InitSocketEnv()) << Dm->LastError().toStdString();
        Dm->LoadSkin();
    }
    void TearDown() override {
        Window.reset();
        Dm.reset();
        configpaths::SetProgramFolder({});
        if (Server) {
            EXPECT_EQ(Server->stop(), "");
        }
        DataModuleTest::TearDown();
    }
    std::unique_ptr<testsupport::TSampleServer> Server;
    std::unique_ptr<TfmMarrowby> Window;
};

}  // namespace

TEST_F(NewsColumnsE2E, TheShippedLayoutShowsTheIndexColumnFilledFromTheServer) {
    Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
    ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, 60000)) << AppLog();
    EXPECT_EQ(Global().G_UserLv.load(), 16);

    Window->LoadLayoutConfig(0);
    Window->resize(1280, 800);
    Window->ApplyLayoutConfig(0);
    ASSERT_NE(Plugins, nullptr);
    // The columns the layout hosts, as a timer pass reaches them.
    std::vector<TNewsColumnPlugin*> hosted;
    for (int i = 0; i < Plugins->Count(); ++i)
        if (auto* p =
                dynamic_cast<TNewsColumnPlugin*>(Plugins->Items(i) ? Plugins->Items(i)->Plugin() : nullptr))
            hosted.push_back(p);
    ASSERT_FALSE(hosted.empty()) << "libPomret.so by the layout's name";
    TNewsColumnPlugin* pomret = nullptr;
    for (TNewsColumnPlugin* p : hosted) {
        if (std::string(p->Column().ClassName) == "TPluginPomret") pomret = p;
        ASSERT_NE(p->GridFormWindow(), nullptr) << p->Column().ClassName << ": docked by the layout";
        if (p->GetSupport(pstThreadExec) && p->NextTimer() <= QolmNow()) p->DoTimer(nullptr);
    }
    ASSERT_NE(pomret, nullptr);

    // The pane shows the sample's three headlines, grave accents and all read as fields.
    const auto stored = storedRows(Server->db(), "重要指数", "0,*", 7);
    ASSERT_EQ(stored.size(), 3u);
    ASSERT_TRUE(waitUntil([&] { return paneCells(pomret->GridFormWindow()).size() == 3; }, 60000))
        << AppLog();
    QStringList want;
    for (const auto& row : stored) want << QString::fromStdString(row[4] + "|" + row[5] + "|" + row[6]);
    EXPECT_EQ(paneCells(pomret->GridFormWindow()), want);
    // The first headline is the highlighted one the sample marks (user group 1, flag on).
    auto* pane = dynamic_cast<TNewsWindowParts*>(pomret->GridFormWindow());
    EXPECT_EQ(pane->CellStyle(1, 0), StyleRepository().Find(QString::fromUtf8("Table默认利空")));

    // The page that holds the column, and a picture of the whole window.
    auto* tabs = Window->findChild<QTabBar*>(QStringLiteral("tabCtrl1"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    Window->show();
    ASSERT_TRUE(waitUntil([&] { return pomret->GridFormWindow()->isVisible(); }, 60000));
    fs::create_directories("artifacts/newscolumns");
    const QImage shot = Window->grab().toImage();
    EXPECT_TRUE(shot.save("artifacts/newscolumns/mainwindow.png", "PNG"));
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);

    // A double-click on the pane brings the list from the server, docked as the last page of the
    // panel, which comes to the front.
    auto* grid = dynamic_cast<TPanelGridForm*>(pomret->GridFormWindow());
    emit grid->cvCards->doubleClicked(grid->cvCards->model()->index(0, 0));
    const auto list = storedRows(Server->db(), "重要指数", "2,*", 5);
    ASSERT_EQ(list.size(), 10u);
    ASSERT_TRUE(waitUntil([&] { return paneCells(pomret->TableFormWindow()).size() == 10; }, 60000))
        << AppLog();
    EXPECT_EQ(paneCells(pomret->TableFormWindow())[0].section(QLatin1Char('|'), 1),
              QString::fromStdString(list[0][4]));
    ASSERT_TRUE(waitUntil([&] { return pomret->TableFormWindow()->isVisible(); }, 60000));
    EXPECT_FALSE(pomret->GridFormWindow()->isVisible());
    // The list fills its page once the layout has settled.
    EXPECT_TRUE(waitUntil([&] { return pomret->TableFormWindow()->width() > 600; }, 60000))
        << pomret->TableFormWindow()->width();
    EXPECT_TRUE(Window->grab().save("artifacts/newscolumns/mainwindow-list.png", "PNG"));
}
