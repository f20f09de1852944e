// The main window's layout from a fixture layout file with the test plug-in libraries
// (libLayoutTestPlugin.so, libLayoutCommandPlugin.so): the plug-in list order, the widget tree the
// docking rules make, the page panels' rules, the loading screen's counts, the menus running their
// commands, the saved sizes over a restart, faulty files, and pictures of the window.
#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>

#include <sys/stat.h>

#include <set>

#include "DataBindingLayout.h"
#include "DockPanelDefine.h"
#include "Global.h"
#include "LayoutPlugin.h"
#include "MainLayout.h"
#include "PluginBase.h"
#include "appTestSupport.h"
#include "ufmMarrowby.h"

namespace fs = std::filesystem;
namespace lc = databinding::layoutconfig;

namespace {

const char* const kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Layout xmlns="http://www.velmora.com/Layout">
  <scheme>
    <pages>
      <PageProp caption="第一页"/>
      <PageProp caption="第二页"/>
    </pages>
    <sites>
      <site align="3" width="280" height="600">
        <page name="first">
          <client type="2" align="0" width="280" height="200">
            <lib plugin="LayoutTestPlugin" name="TPluginLayoutGrid1" caption="甲"/>
          </client>
          <client type="0" align="4" width="280" height="200" tabhide="true">
            <lib plugin="LayoutTestPlugin" name="TPluginLayoutTable" caption="表格"/>
          </client>
          <client type="2" align="4" width="280" height="180">
            <lib plugin="LayoutTestPlugin" name="TPluginLayoutGrid2" caption="乙"/>
          </client>
        </page>
        <page>
          <client type="0" align="0" width="280" height="600" tabhide="true">
            <lib plugin="LayoutTestPlugin" name="TPluginNoSuchClass" caption="无类"/>
            <lib plugin="NoSuchLib" name="TPluginNoSuchLib" caption="无库"/>
          </client>
        </page>
      </site>
      <site align="2" width="900" height="200">
        <page name="second">
          <client type="1" align="0" width="900" height="200">
            <lib plugin="LayoutTestPlugin" name="TPluginLayoutGrid3" caption="丙"/>
            <lib plugin="LayoutTestPlugin" name="TPluginLayoutGrid4" caption="丁"/>
            <lib plugin="LayoutTestPlugin" name="TPluginLayoutFaulty" caption="坏"/>
            <lib plugin="LayoutTestPlugin" name="TPluginLayoutGrid5" caption="戊"/>
          </client>
        </page>
      </site>
    </sites>
    <menus>
      <menu caption="顶层叶" id="0" name="TPluginLayoutCommand" plugin="LayoutCommandPlugin"/>
      <menu caption="插件A" index="0">
        <menu caption="一" id="0" name="TPluginLayoutCommand" plugin="LayoutCommandPlugin"/>
        <menu caption="二级">
          <menu caption="三级">
            <menu caption="三" id="2" name="TPluginLayoutCommand" plugin="LAYOUTCOMMANDPLUGIN"/>
          </menu>
          <menu caption="越界" id="3" name="TPluginLayoutCommand" plugin="LayoutCommandPlugin"/>
        </menu>
      </menu>
      <menu caption="插件B">
        <menu caption="无命令" id="0" name="TPluginLayoutGrid1" plugin="LayoutTestPlugin"/>
        <menu caption="缺库" id="0" name="TPluginGone" plugin="NoSuchMenuLib"/>
      </menu>
      <menu caption="空菜单"/>
      <menu caption="插件C">
        <menu caption="二" id="1" name="TPluginLayoutCommand" plugin="layoutcommandplugin"/>
      </menu>
    </menus>
    <sysmodels>
      <lib plugin="LayoutTestPlugin" name="TPluginLayoutPlain"/>
      <lib plugin="LayoutTestPlugin" name="TPluginNoSysClass"/>
    </sysmodels>
  </scheme>
  <scheme>
    <sites><site/></sites>
  </scheme>
</Layout>
)";

// In the form the XML writer gives, so a file written back differs only where a size changed.
const char* const kSizes = R"(<?xml version="1.0" encoding="UTF-8"?>
<LayoutConfig xmlns="http://www.velmora.com/LayoutConfig">
  <scheme left="l" right="r" bottom="b">
    <site align="3" width="250" height="610">
      <page name="first">
        <client type="2" align="0" width="250" height="190" tabhide="x" />
        <client type="0" align="4" width="251" height="191" tabhide="y" />
        <client type="2" align="4" width="252" height="192" tabhide="z" />
      </page>
      <page name="other">
        <client type="0" align="0" width="253" height="593" tabhide="false" />
      </page>
    </site>
    <site align="2" width="880" height="220">
      <page name="second">
        <client type="1" align="0" width="880" height="220" tabhide="false" />
      </page>
    </site>
    <site align="1" width="7" height="8" />
  </scheme>
</LayoutConfig>
)";

// The loading screen as the layout drives it.
class TRecordingState : public IPluginStateForm {
public:
    void SetStateText(const QString& ATxt) override { Texts << ATxt; }
    void SetMax(int AMax) override { Max = AMax; }
    void SetPos(int APos) override { Pos = APos; }
    void Hide() override { Hidden = true; }
    int GetPos() override { return Pos; }
    QStringList Texts;
    int Max = -1;
    int Pos = 0;
    bool Hidden = false;
};

int ask(const char* AClass, int ACmd, void* AData = nullptr) {
    TPluginLib* lib = Plugins ? Plugins->FindPlugin(QString::fromLatin1(AClass)) : nullptr;
    return lib && lib->Plugin() ? lib->Plugin()->CallCmd(ACmd, AData, 0) : -100;
}

QWidget* windowOf(const char* AClass) {
    QWidget* w = nullptr;
    ask(AClass, C_CMD_LAYOUT_WINDOW, &w);
    return w;
}

QMenu* menuNamed(const QList<QAction*>& AActions, const QString& ACaption) {
    for (QAction* a : AActions)
        if (a->text() == ACaption && a->menu()) return a->menu();
    return nullptr;
}

QAction* actionNamed(const QList<QAction*>& AActions, const QString& ACaption) {
    for (QAction* a : AActions)
        if (a->text() == ACaption) return a;
    return nullptr;
}

ino_t inodeOf(const fs::path& APath) {
    struct stat st {};
    return ::stat(APath.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Distinct colours of a picture, counted up to a limit: an empty window has one or two.
int colourCount(const QImage& AImage) {
    std::set<QRgb> seen;
    for (int y = 0; y < AImage.height(); y += 3)
        for (int x = 0; x < AImage.width(); x += 3) {
            seen.insert(AImage.pixel(x, y));
            if (seen.size() > 64) return int(seen.size());
        }
    return int(seen.size());
}

class Layout : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Global().StateFormIntf = &state;
        Global().G_Load_OK = false;
        window = std::make_unique<TfmMarrowby>();
    }
    void TearDown() override {
        window.reset();
        Global().StateFormIntf = nullptr;
        AppTest::TearDown();
    }
    void load(const char* ALayout = kLayout) {
        writeFile("Config/layout.xml", ALayout);
        window->LoadLayoutConfig(0);
    }
    TDockPanel* panel(int i) const { return DockPagePanels->Items(i); }
    TDockPageSite* site(int i) const { return DockPageSites->Items(i); }

    TRecordingState state;
    std::unique_ptr<TfmMarrowby> window;
};

TEST_F(Layout, PluginListFollowsTheTagOrderAndMissingPartsKeepTheirPlaces) {
    load();
    struct TRow {
        const char* Lib;
        const char* Class;  // nullptr: the entry has no class
    };
    const TRow expected[] = {
        {"LayoutTestPlugin", "TPluginLayoutGrid1"},
        {"LayoutTestPlugin", "TPluginLayoutTable"},
        {"LayoutTestPlugin", "TPluginLayoutGrid2"},
        {"LayoutTestPlugin", nullptr},  // class not registered
        {"NoSuchLib", nullptr},         // library not there
        {"LayoutTestPlugin", "TPluginLayoutGrid3"},
        {"LayoutTestPlugin", "TPluginLayoutGrid4"},
        {"LayoutTestPlugin", "TPluginLayoutFaulty"},
        {"LayoutTestPlugin", "TPluginLayoutGrid5"},
        {"LayoutTestPlugin", "TPluginLayoutPlain"},
        {"LayoutTestPlugin", nullptr},                    // sysmodels
        {"LayoutCommandPlugin", "TPluginLayoutCommand"},  // menus, once
        {"NoSuchMenuLib", nullptr},
    };
    ASSERT_EQ(Plugins->Count(), int(std::size(expected)));
    for (int i = 0; i < Plugins->Count(); ++i) {
        SCOPED_TRACE(i);
        TPluginLib* lib = Plugins->Items(i);
        EXPECT_EQ(lib->GetPluginName().toStdString(), expected[i].Lib);
        if (expected[i].Class) {
            ASSERT_NE(lib->PluginClass, nullptr);
            EXPECT_STREQ(lib->PluginClass->ClassName(), expected[i].Class);
            ASSERT_NE(lib->Plugin(), nullptr);
            EXPECT_EQ(lib->Plugin()->GetIndex(), i + 1);  // the request tag
        } else {
            EXPECT_EQ(lib->Plugin(), nullptr);
        }
    }
    // The builder and the file's own order agree.
    auto doc = databinding::layout::LoadLayoutDocumentFromText(kLayout);
    const auto order = databinding::layout::LayoutLibOrder(doc->scheme(0));
    ASSERT_EQ(int(order.size()), Plugins->Count());
    for (int i = 0; i < Plugins->Count(); ++i)
        EXPECT_TRUE(Plugins->Items(i)->GetPluginName().compare(
                        QString::fromStdString(order[size_t(i)].Plugin), Qt::CaseInsensitive) == 0);
    EXPECT_TRUE(Global().G_Load_OK);
    EXPECT_TRUE(window->Layout()->Problems().join('\n').contains("NoSuchLib"));
}

TEST_F(Layout, DockingTargetsAndPageRulesShowInTheWidgetTree) {
    load();
    ASSERT_EQ(DockPageSites->Count(), 2);
    ASSERT_EQ(DockPagePanels->Count(), 5);
    EXPECT_EQ(site(0)->GetAlign(), dalLeft);
    EXPECT_EQ(site(1)->GetAlign(), dalBottom);
    EXPECT_EQ(site(0)->DockSiteCount(), 2);
    EXPECT_EQ(window->Layout()->CurrentSizes().Sites[0], (lc::TLayoutSize{280, 600}));
    EXPECT_EQ(window->Layout()->CurrentSizes().Sites[1], (lc::TLayoutSize{900, 200}));

    // Page 0 of site 0: A fills, B below it, C (the last of three) beside A's place, below it.
    TDockPanel* a = panel(0);
    TDockPanel* b = panel(1);
    TDockPanel* c = panel(2);
    auto* split = qobject_cast<QSplitter*>(a->parentWidget());
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->orientation(), Qt::Vertical);
    EXPECT_EQ(site(0)->GetDockSite(0)->Content(), split);
    EXPECT_EQ(split->indexOf(a), 0);
    EXPECT_EQ(split->indexOf(c), 1);
    EXPECT_EQ(split->indexOf(b), 2);
    EXPECT_EQ(a->DockingCode(), 1);
    EXPECT_EQ(b->DockingCode(), 5);
    EXPECT_EQ(c->DockingCode(), 5);
    // A page with one client: the panel fills the page's dock site.
    EXPECT_EQ(site(0)->GetDockSite(1)->Content(), panel(3));
    EXPECT_EQ(site(1)->GetDockSite(0)->Content(), panel(4));

    // Panel classes by client type.
    EXPECT_NE(qobject_cast<TDockTablePagePanel*>(b), nullptr);
    EXPECT_NE(qobject_cast<TDockGridPagePanel*>(panel(4)), nullptr);
    EXPECT_EQ(qobject_cast<TDockPagePanel*>(a), nullptr);

    // Windows: the plain panel holds its grid window, the table page its table window.
    EXPECT_TRUE(a->isAncestorOf(windowOf("TPluginLayoutGrid1")));
    auto* table = static_cast<TDockTablePagePanel*>(b);
    ASSERT_EQ(table->Page()->count(), 1);
    EXPECT_EQ(table->Page()->widget(0), windowOf("TPluginLayoutTable"));
    EXPECT_EQ(table->Page()->tabText(0), QString::fromUtf8("表格"));
    EXPECT_TRUE(table->GetHideTabs());  // one lib: tabhide is read
    auto* twoLibs = static_cast<TDockTablePagePanel*>(panel(3));
    EXPECT_FALSE(twoLibs->GetHideTabs());    // two libs: tabhide is not read
    ASSERT_EQ(twoLibs->Page()->count(), 2);  // each missing part says so
    EXPECT_EQ(twoLibs->Page()->widget(0)->objectName(), QStringLiteral("MissingPlugin"));

    // The grid page panel: three boxes with their captions; the fourth window is not docked.
    auto* grid = static_cast<TDockGridPagePanel*>(panel(4));
    EXPECT_EQ(grid->GridPanel[0]->title(), QString::fromUtf8("丙"));
    EXPECT_EQ(grid->GridPanel[1]->title(), QString::fromUtf8("丁"));
    EXPECT_EQ(grid->GridPanel[2]->title(), QString::fromUtf8("坏"));
    EXPECT_TRUE(grid->GridPanel[0]->isAncestorOf(windowOf("TPluginLayoutGrid3")));
    EXPECT_TRUE(grid->GridPanel[2]->isAncestorOf(windowOf("TPluginLayoutFaulty")));
    EXPECT_EQ(windowOf("TPluginLayoutGrid5"), nullptr);                 // window never asked for
    EXPECT_EQ(ask("TPluginLayoutGrid5", C_CMD_LAYOUT_STYLE_COUNT), 1);  // but styled

    // Stable, distinct object names: what finds a panel's saved state again.
    std::set<QString> names;
    for (int i = 0; i < DockPageSites->Count(); ++i) names.insert(site(i)->objectName());
    for (int i = 0; i < DockPagePanels->Count(); ++i) names.insert(panel(i)->objectName());
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(names.count(QString()), 0u);
    EXPECT_EQ(panel(3)->objectName(), QStringLiteral("DockPanel3"));
    EXPECT_EQ(site(1)->objectName(), QStringLiteral("DockPageSite1"));

    // The page tabs choose the page of every site.
    QTabBar* tabs = window->Layout()->tabCtrl1();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("第二页"));
    tabs->setCurrentIndex(1);
    EXPECT_EQ(site(0)->currentIndex(), 1);
    EXPECT_EQ(site(1)->currentIndex(), 1);
}

TEST_F(Layout, LoadingScreenCountsEveryLibAndAdvancesForThoseHosted) {
    load();
    EXPECT_EQ(state.Max, 11);  // nine client libs and two of sysmodels
    // Hosted without fault: five client windows and the fourth grid lib; both sysmodels libs.
    EXPECT_EQ(state.Pos, 8);
    ASSERT_FALSE(state.Texts.isEmpty());
    EXPECT_EQ(state.Texts.front(), QString::fromUtf8("加载用户配置..."));
    EXPECT_EQ(state.Texts.back(), QString::fromUtf8("正在启动界面..."));
    EXPECT_TRUE(state.Texts.contains(QString::fromUtf8("加载TPluginLayoutGrid4...")));
    EXPECT_TRUE(state.Texts.contains(QString::fromUtf8("加载TPluginNoSysClass...")));
    EXPECT_TRUE(state.Hidden);
    // The faulty plug-in's error was caught; the libs after it were hosted.
    EXPECT_EQ(ask("TPluginLayoutFaulty", C_CMD_LAYOUT_STYLE_COUNT), 1);
    EXPECT_EQ(ask("TPluginLayoutGrid5", C_CMD_LAYOUT_STYLE_COUNT), 1);
}

TEST_F(Layout, MenusStandBeforeTheFixedOnesAndRunTheirCommands) {
    load();
    QStringList shown;
    for (QAction* a : window->brMainMenu->actions())
        if (a->isVisible()) shown << a->text();
    EXPECT_EQ(shown, QStringList({QString::fromUtf8("插件A"), QString::fromUtf8("插件B"),
                                  QString::fromUtf8("插件C"), QString::fromUtf8("帮助")}));

    QMenu* a = menuNamed(window->brMainMenu->actions(), QString::fromUtf8("插件A"));
    ASSERT_NE(a, nullptr);
    QAction* first = actionNamed(a->actions(), QString::fromUtf8("命令一"));  // the command's caption
    ASSERT_NE(first, nullptr);
    first->trigger();
    EXPECT_EQ(ask("TPluginLayoutCommand", C_CMD_LAYOUT_LAST_RUN), 1);

    QMenu* second = menuNamed(a->actions(), QString::fromUtf8("二级"));
    ASSERT_NE(second, nullptr);
    QMenu* third = menuNamed(second->actions(), QString::fromUtf8("三级"));
    ASSERT_NE(third, nullptr);
    QAction* deep = actionNamed(third->actions(), QString::fromUtf8("命令三"));
    ASSERT_NE(deep, nullptr);
    deep->trigger();
    EXPECT_EQ(ask("TPluginLayoutCommand", C_CMD_LAYOUT_LAST_RUN), 3);
    QAction* outside = actionNamed(second->actions(), QString::fromUtf8("越界"));  // id beyond GetCount
    ASSERT_NE(outside, nullptr);
    EXPECT_FALSE(outside->isEnabled());

    QMenu* c = menuNamed(window->brMainMenu->actions(), QString::fromUtf8("插件C"));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->actions().size(), 1);
    c->actions().front()->trigger();
    EXPECT_EQ(ask("TPluginLayoutCommand", C_CMD_LAYOUT_LAST_RUN), 2);

    QMenu* b = menuNamed(window->brMainMenu->actions(), QString::fromUtf8("插件B"));
    ASSERT_NE(b, nullptr);
    // The leaf whose plug-in offers no commands is left out; the missing library's stays, greyed.
    ASSERT_EQ(b->actions().size(), 1);
    EXPECT_EQ(b->actions().front()->text(), QString::fromUtf8("缺库"));
    EXPECT_FALSE(b->actions().front()->isEnabled());
    EXPECT_TRUE(window->Layout()->Problems().join('\n').contains(QString::fromUtf8("无命令")));
    EXPECT_EQ(menuNamed(window->brMainMenu->actions(), QString::fromUtf8("空菜单")), nullptr);
    EXPECT_EQ(actionNamed(window->brMainMenu->actions(), QString::fromUtf8("顶层叶")), nullptr);
    EXPECT_EQ(DynActionList->size(), 3);
}

TEST_F(Layout, SavedSizesComeBackAfterARestartAndOnlyTheSizesChange) {
    load();
    writeFile("Config/layoutConfig.xml", kSizes);
    const fs::path file = dir / "Config/layoutConfig.xml";
    ASSERT_TRUE(window->Layout()->ApplySizes(file, 0));
    const lc::TLayoutSizes applied = window->Layout()->CurrentSizes();
    const lc::TLayoutSizes fromFile{{{250, 610}, {880, 220}},
                                    {{250, 190}, {251, 191}, {252, 192}, {253, 593}, {880, 220}}};
    EXPECT_EQ(applied.Sites, fromFile.Sites);
    EXPECT_EQ(applied.Panels, fromFile.Panels);

    // Nothing changed: the file is not written again.
    const ino_t before = inodeOf(file);
    ASSERT_TRUE(window->Layout()->SaveSizes(file, 0));
    EXPECT_EQ(inodeOf(file), before);

    lc::TLayoutSizes changed = applied;
    changed.Sites[0] = {300, 640};
    changed.Panels[2] = {300, 170};
    window->Layout()->SetSizes(changed);
    window->SaveLayoutConfig(0);
    std::string expected = kSizes;
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace(R"(width="250" height="610")", R"(width="300" height="640")");
    replace(R"(width="252" height="192")", R"(width="300" height="170")");
    EXPECT_EQ(readFile("Config/layoutConfig.xml"), expected);

    // A restart: a new window builds the same layout and gets the stored sizes back.
    window.reset();
    window = std::make_unique<TfmMarrowby>();
    load();
    ASSERT_TRUE(window->Layout()->ApplySizes(file, 0));
    const lc::TLayoutSizes again = window->Layout()->CurrentSizes();
    EXPECT_EQ(again.Sites[0], (lc::TLayoutSize{300, 640}));
    EXPECT_EQ(again.Panels, changed.Panels);
}

// Sizes saved on a larger screen (or grown by a fault) are fitted to this one: a site's extent is
// what the window must hold, and the window must stay on the screen. The sizes stored at close
// are the fitted ones.
TEST_F(Layout, SizesLargerThanTheScreenAreFittedWhenAppliedAndSaved) {
    load();
    const QRect screen = window->screen()->availableGeometry();
    std::string big = kSizes;
    auto replace = [&](std::string& text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace(big, R"(width="250" height="610")", R"(width="5000" height="610")");
    replace(big, R"(width="880" height="220")", R"(width="880" height="4000")");
    writeFile("Config/layoutConfig.xml", big);
    const fs::path file = dir / "Config/layoutConfig.xml";
    ASSERT_TRUE(window->Layout()->ApplySizes(file, 0));
    const lc::TLayoutSizes s = window->Layout()->CurrentSizes();
    // The left site's width and the bottom site's height leave the MDI area a third of the screen.
    EXPECT_GE(s.Sites[0].Width, 30);
    EXPECT_LE(s.Sites[0].Width, screen.width() - screen.width() / 3);
    EXPECT_GE(s.Sites[1].Height, 30);
    EXPECT_LE(s.Sites[1].Height, screen.height() - screen.height() / 3);
    // The other measures are as stored: they bind no window size.
    EXPECT_EQ(s.Sites[0].Height, 610);
    EXPECT_EQ(s.Sites[1].Width, 880);
    EXPECT_EQ(s.Panels[0], (lc::TLayoutSize{250, 190}));
    window->setGeometry(screen);
    window->show();
    EXPECT_TRUE(spinUntil([&] { return window->isVisible(); }, 60000));
    EXPECT_LE(window->minimumSizeHint().width(), screen.width());
    EXPECT_LE(window->minimumSizeHint().height(), screen.height());

    // A site dragged past the screen is stored fitted.
    DockPageSites->Items(0)->SetExtent(9000);
    ASSERT_TRUE(window->Layout()->SaveSizes(file, 0));
    window->Layout()->SetSizes({});
    ASSERT_TRUE(window->Layout()->ApplySizes(file, 0));
    EXPECT_LE(window->Layout()->CurrentSizes().Sites[0].Width, screen.width() - screen.width() / 3);
    EXPECT_EQ(readFile("Config/layoutConfig.xml").find("9000"), std::string::npos)
        << readFile("Config/layoutConfig.xml");
}

TEST_F(Layout, StartUpCorrectionsFollowTheDockingCodes) {
    load();
    writeFile("Config/layoutConfig.xml", kSizes);
    window->resize(1200, 800);
    window->ApplyLayoutConfig(0);
    const lc::TLayoutSizes s = window->Layout()->CurrentSizes();
    // B and C are docked below (code 5): a third of what site 1 leaves of the height.
    EXPECT_EQ(s.Panels[1].Height, (800 - 220) / 3);
    EXPECT_EQ(s.Panels[2].Height, (800 - 220) / 3);
    // Filling panels (code 1) keep the stored sizes.
    EXPECT_EQ(s.Panels[0], (lc::TLayoutSize{250, 190}));
    EXPECT_EQ(s.Panels[4], (lc::TLayoutSize{880, 220}));
}

TEST_F(Layout, FaultySizesAreReportedWithoutStoppingStartOrClose) {
    load();
    // Missing file: nothing applied, start goes on.
    EXPECT_FALSE(window->Layout()->ApplySizes(dir / "Config/layoutConfig.xml", 0));
    const std::string broken = "<LayoutConfig><scheme><site width=\"10\" height=\"x\"";
    writeFile("Config/layoutConfig.xml", broken);
    window->ApplyLayoutConfig(0);
    window->show();
    window->close();
    EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }, 60000));
    EXPECT_EQ(readFile("Config/layoutConfig.xml"), broken);
    EXPECT_TRUE(window->Layout()->Problems().join('\n').contains("sizes not saved"));

    // A wrong size value: the sizes before it are applied, the fault named.
    writeFile("Config/layoutConfig.xml",
              "<LayoutConfig><scheme><site width=\"321\" height=\"600\"><page><client width=\"9\" "
              "height=\"tall\"/></page></site></scheme></LayoutConfig>");
    EXPECT_FALSE(window->Layout()->ApplySizes(dir / "Config/layoutConfig.xml", 0));
    EXPECT_EQ(window->Layout()->CurrentSizes().Sites[0].Width, 321);
    EXPECT_TRUE(window->Layout()->Problems().back().contains("height is not a number"));
}

TEST_F(Layout, DamagedOrMissingLayoutIsReportedAndTheWindowStartsWithoutIt) {
    window->LoadLayoutConfig(0);  // no file
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(window->Layout()->Problems().front().contains("missing"));
    EXPECT_TRUE(Global().G_Load_OK);
    EXPECT_TRUE(state.Hidden);

    load("<Layout xmlns=\"http://www.velmora.com/Layout\"><scheme><sites><site align=\"3\"");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.contains("layout file cannot be used")) << boxes[0].Text.toStdString();
    EXPECT_EQ(DockPageSites->Count(), 0);
    EXPECT_EQ(Plugins->Count(), 0);
    EXPECT_TRUE(window->centralWidget()->isAncestorOf(window->MDIArea()));

    // A wrong number in one site: that site is left incomplete, the next one is built.
    std::string wrong = kLayout;
    const std::string good = R"(<client type="2" align="0" width="280" height="200">)";
    wrong.replace(wrong.find(good), good.size(), R"(<client type="two" align="0" width="280" height="200">)");
    load(wrong.c_str());
    EXPECT_TRUE(window->Layout()->Problems().join('\n').contains("client type is not a number"));
    ASSERT_EQ(DockPageSites->Count(), 2);
    EXPECT_EQ(DockPagePanels->Count(), 1);  // only site 1's
    EXPECT_NE(Plugins->FindPlugin(QStringLiteral("TPluginLayoutGrid3")), nullptr);
    EXPECT_NE(Plugins->FindPlugin(QStringLiteral("TPluginLayoutCommand")), nullptr);
}

TEST_F(Layout, TheSameClassUnderTwoClientsIsHostedOnce) {
    std::string twice = kLayout;
    twice.replace(twice.find("TPluginLayoutGrid2"), 18, "TPluginLayoutGrid1");
    load(twice.c_str());
    // Two entries, one instance, owned by the first; the window stays in the first panel.
    EXPECT_EQ(Plugins->Items(0)->Plugin(), Plugins->Items(2)->Plugin());
    EXPECT_TRUE(Plugins->Items(0)->OwnsPlugin());
    EXPECT_FALSE(Plugins->Items(2)->OwnsPlugin());
    EXPECT_TRUE(panel(0)->isAncestorOf(windowOf("TPluginLayoutGrid1")));
    window.reset();  // frees the instance once (the sanitizer build checks)
}

TEST_F(Layout, LibraryNamesThatAreNotBareFileNamesAreRefused) {
    // The library beside the tests, reached by a path: refused all the same.
    const std::string testsDir = fs::canonical("/proc/self/exe").parent_path().string();
    std::string text = R"(<Layout><scheme><sites><site align="3" width="200" height="400"><page>
        <client type="2" align="0" width="200" height="400">
          <lib plugin="../tests/LayoutTestPlugin" name="TPluginLayoutGrid1"/>
          <lib plugin="ABS/libLayoutTestPlugin.so" name="TPluginLayoutGrid2"/>
          <lib plugin="LayoutTestPlugin" name="TPluginLayoutGrid3"/>
        </client></page></site></sites></scheme></Layout>)";
    text.replace(text.find("ABS"), 3, testsDir);
    writeFile("Config/layout.xml", text);
    window->LoadLayoutConfig(0);
    ASSERT_EQ(Plugins->Count(), 3);
    EXPECT_EQ(Plugins->Items(0)->Plugin(), nullptr);
    EXPECT_EQ(Plugins->Items(1)->Plugin(), nullptr);
    ASSERT_NE(Plugins->Items(2)->Plugin(), nullptr);
    EXPECT_EQ(Plugins->Items(2)->Plugin()->GetIndex(), 3);  // the refused ones keep their places
}

TEST_F(Layout, PicturesOfTheWindowWithTheFixtureAndTheShippedLayout) {
    load();
    writeFile("Config/layoutConfig.xml", kSizes);
    window->resize(1280, 800);
    window->ApplyLayoutConfig(0);
    window->show();
    spinFor(300);
    QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save("layout-fixture.png", "PNG"));
    EXPECT_GT(colourCount(shot), 8);
    EXPECT_TRUE(site(0)->isVisible());
    EXPECT_TRUE(panel(0)->isVisible());
    EXPECT_GT(panel(4)->width(), 300);
    window->close();
    spinFor(50);

    // The shipped layout: the plug-ins named there that this build lacks are reported and their
    // panels say so; the window still comes up whole.
    window.reset();
    window = std::make_unique<TfmMarrowby>();
    const fs::path bin = VELMORA_BIN_DIR;
    fs::copy_file(bin / "Config/layout.xml", dir / "Config/layout.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(bin / "Config/layoutConfig.xml", dir / "Config/layoutConfig.xml",
                  fs::copy_options::overwrite_existing);
    window->LoadLayoutConfig(0);
    window->resize(1280, 800);
    window->ApplyLayoutConfig(0);
    auto doc = databinding::layout::LoadLayoutDocument(dir / "Config/layout.xml");
    EXPECT_EQ(Plugins->Count(), int(databinding::layout::LayoutLibOrder(doc->scheme(0)).size()));
    EXPECT_EQ(DockPagePanels->Count(), 6);
    EXPECT_TRUE(boxes.empty());
    window->show();
    spinFor(300);
    shot = window->grab().toImage();
    EXPECT_TRUE(shot.save("layout-shipped.png", "PNG"));
    EXPECT_GT(colourCount(shot), 8);
}

}  // namespace
