// Linked quote programs: the held area cut out of the main window, and on a real X server (Xvfb
// with the openbox window manager) the window finder's rules over windows of a small test client
// with given titles, classes and process ids, pinning (above the others, at the held rectangle,
// restored when minimised) and releasing, the drop-down choice and the link wizard. Without an X
// server nothing is found and nothing breaks.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <unistd.h>

#include <memory>

#include "CustomMessages.h"
#include "DataBindingLoginInfo.h"
#include "Global.h"
#include "MarrowbyWindows.h"
#include "PluginBase.h"
#include "RelaMarrowbyLink.h"
#include "appTestSupport.h"
#include "ufmMarrowby.h"
#include "ufmRelStockWizzard.h"
#include "x11Desktop.h"

namespace fs = std::filesystem;

namespace {

TEST(HeldArea, CutFromTheMainWindow) {
    struct {
        int W, H, S0, S1, B, T;
        QRect held;  // for a main window at (0, 0)
    } cases[] = {
        {1280, 1024, 200, 210, 24, 53, QRect(0, 53, 1070, 727)},
        {1280, 1024, 0, 0, 0, 53, QRect(0, 53, 1270, 961)},
        {800, 600, 300, 100, 20, 60, QRect(0, 60, 490, 410)},
    };
    for (const auto& c : cases) {
        const auto pa = CutMainWnd(c.W, c.H, c.S0, c.S1, c.B, c.T);
        EXPECT_EQ(pa[0], QPoint(0, 0));
        EXPECT_EQ(pa[2], QPoint(c.W, c.H));
        EXPECT_EQ(pa[5], QPoint(c.W - c.S0 - 10, c.H - c.S1 - c.B - 10));
        EXPECT_EQ(pa[8], QPoint(0, 0));
        EXPECT_EQ(HeldRect(QPoint(0, 0), pa), c.held) << c.W << "x" << c.H;
        EXPECT_EQ(HeldRect(QPoint(40, 30), pa), c.held.translated(40, 30));
    }
}

// The main window as the link sees it, with the measures of the example above.
struct TFakeMain {
    QAction action;
    int raised = 0;
    std::unique_ptr<TRelaMarrowbyLink> link;
    TFakeMain() {
        link = std::make_unique<TRelaMarrowbyLink>(
            &action,
            [] {
                TMainWndMeasures m;
                m.Frame = QRect(100, 50, 1280, 1024);
                m.S0 = 200;
                m.S1 = 210;
                m.B = 24;
                m.T = 53;
                return m;
            },
            [this] { ++raised; });
    }
};

class NoXServer : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        none = NewXcbWindowSystem("");
        SetWindowSystem(none.get());
    }
    void TearDown() override {
        SetWindowSystem(nullptr);
        Global().G_MarrowbyID = 0;
        AppTest::TearDown();
    }
    std::unique_ptr<IWindowSystem> none;
};

TEST_F(NoXServer, NothingIsFoundAndAPinTurnsIntoARelease) {
    EXPECT_TRUE(WindowSystem().TopWindows().empty());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GetMarrowbyHandle(i), 0u) << i;
    TFakeMain main;
    Global().G_MarrowbyID = 5;
    main.link->Pin();
    EXPECT_FALSE(main.action.isChecked());
    EXPECT_EQ(main.action.text().toStdString(), "行情软件未置顶");
    EXPECT_EQ(main.raised, 1);
    Global().G_MarrowbyID = 0;
    main.link->Release();
    EXPECT_EQ(main.raised, 2);
    main.link->PlaceOnClose();  // nothing to place
}

// Xvfb with openbox on a display of its own (the shared desktop of the tests), and test clients
// on it.
class OnX11 : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(desktop.Start(1920, 1080, kStartMs)) << desktop.Error().toStdString();
        display = desktop.Display();
        env = desktop.Environment();
        system = NewXcbWindowSystem(display.constData());
        SetWindowSystem(system.get());
        Global().G_MarrowbyID = 0;
        Global().G_MarrowbyExec.clear();
        // Only the window manager lists windows: once a window shows up there, it manages them.
        // A window mapped while openbox is still starting can be lost to it (never managed,
        // never shown), so the probe is sent again until one is taken.
        uint32_t probe = 0;
        ASSERT_TRUE(spinUntil(
                        [&] {
                            probe = startClient("probe", "probe", "Probe", false, kProbeMs);
                            return probe != 0;
                        },
                        kStartMs) &&
                    probe != 0)
            << "openbox manages no window on " << display.constData();
    }
    // Generous, since they only bound waits on conditions: Xvfb, openbox and the clients share
    // the machine with the rest of a parallel test run.
    static constexpr int kStartMs = 60000;
    static constexpr int kProbeMs = 3000;
    void TearDown() override {
        SetWindowSystem(nullptr);
        system.reset();
        for (auto& c : clients) c->kill(), c->waitForFinished(3000);
        clients.clear();
        desktop.Stop();
        Global().G_MarrowbyID = 0;
        Global().G_MarrowbyExec.clear();
        AppTest::TearDown();
    }
    // Starts a test client and waits until the window manager lists its window; its id.
    uint32_t client(const char* title, const char* instance, const char* cls, bool iconic = false) {
        const uint32_t id = startClient(title, instance, cls, iconic, kStartMs);
        EXPECT_NE(id, 0u) << title;
        return id;
    }
    // The same, 0 when the window is not listed within the time; such a client is ended.
    uint32_t startClient(const char* title, const char* instance, const char* cls, bool iconic, int waitMs) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        QStringList args{QString::fromUtf8(title), QString::fromUtf8(instance), QString::fromUtf8(cls)};
        if (iconic) args << QStringLiteral("--iconic");
        p->start(QStringLiteral(X11_TEST_WINDOW), args);
        if (!p->waitForStarted(5000)) return 0;
        const int64_t pid = p->processId();
        uint32_t id = 0;
        spinUntil(
            [&] {
                for (const TTopWindow& w : system->TopWindows())
                    if (w.Pid == pid && (!iconic || w.Minimized)) id = w.Id;
                return id != 0;
            },
            waitMs);
        if (id == 0) {
            p->kill();
            p->waitForFinished(3000);
            return 0;
        }
        clients.push_back(std::move(p));
        return id;
    }
    TTopWindow state(uint32_t id) {
        for (const TTopWindow& w : system->TopWindows())
            if (w.Id == id) return w;
        return {};
    }
    testsupport::TX11Desktop desktop;
    QProcessEnvironment env;
    QByteArray display;
    std::unique_ptr<IWindowSystem> system;
    std::vector<std::unique_ptr<QProcess>> clients;
};

TEST_F(OnX11, FinderRulesOverRealWindows) {
    const uint32_t ths = client("同花顺 - 上证指数", "hexin.exe", "Hexin.exe");
    const uint32_t ql = client("钱龙旗舰2006", "ql.exe", "Ql.exe");
    const uint32_t tdx = client("通达信金融终端", "tdxw.exe", "TdxW_MainFrame_Class");
    const uint32_t dzh = client("大智慧 - 行情", "dzh.exe", "Dzh.exe");
    client("钱龙旗舰2006 副本", "ql2.exe", "Ql2.exe");
    ASSERT_TRUE(ths && ql && tdx && dzh);
    struct {
        int index;
        uint32_t window;
    } cases[] = {
        {0, 0},    // "(无)" finds nothing
        {5, ths},  // title begins with
        {3, ql},   // exact title: the copy with more text does not count
        {4, 0},    // not running
        {8, tdx},  // window class
        {2, 0},    // class THJ32Main: nobody has it
        {18, 0},   // needs an MDI child window: X has none
        {19, 0},  {-1, 0}, {20, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetMarrowbyHandle(c.index), c.window) << c.index;
    // The executable behind a window is the client's own program.
    EXPECT_EQ(MarrowbyExecutable(ths).toStdString(), fs::canonical(X11_TEST_WINDOW).string());
    EXPECT_TRUE(MarrowbyExecutable(0).isEmpty());
}

TEST_F(OnX11, PinHoldsTheProgramAboveTheCentralAreaAndReleaseLetsItGo) {
    const uint32_t ths = client("同花顺", "hexin.exe", "Hexin.exe", true);
    ASSERT_TRUE(state(ths).Minimized);
    TFakeMain main;
    Global().G_MarrowbyID = 5;
    main.action.trigger();  // not checked: pins
    EXPECT_TRUE(main.action.isChecked());
    EXPECT_EQ(main.action.text().toStdString(), "已置顶");
    EXPECT_EQ(main.link->LastRect(), QRect(100, 103, 1070, 727));
    ASSERT_TRUE(spinUntil(
        [&] {
            const TTopWindow w = state(ths);
            const QRect g = system->Geometry(ths);
            return w.Above && !w.Minimized && g.size() == QSize(1070, 727) && g.x() >= 100 && g.x() <= 110 &&
                   g.y() >= 103 && g.y() <= 103 + 40;
        },
        kStartMs))
        << "above " << state(ths).Above << " minimised " << state(ths).Minimized << " size "
        << system->Geometry(ths).width() << "x" << system->Geometry(ths).height() << " at "
        << system->Geometry(ths).x() << "," << system->Geometry(ths).y();
    const QRect g = system->Geometry(ths);
    // The frame's top-left corner is where it was asked for; the window sits inside its border.
    EXPECT_GE(g.x(), 100);
    EXPECT_LE(g.x(), 110);
    EXPECT_GE(g.y(), 103);
    EXPECT_LE(g.y(), 103 + 40);

    main.action.trigger();  // checked: releases
    EXPECT_FALSE(main.action.isChecked());
    EXPECT_EQ(main.action.text().toStdString(), "行情软件未置顶");
    EXPECT_EQ(main.raised, 1);
    ASSERT_TRUE(spinUntil([&] { return !state(ths).Above; }, kStartMs));
    EXPECT_EQ(system->Geometry(ths).size(), QSize(1070, 727));
}

TEST_F(OnX11, DropDownSwitchesThePinnedProgramAndStoresTheChoice) {
    const uint32_t ths = client("同花顺", "hexin.exe", "Hexin.exe");
    const uint32_t fx = client("飞狐交易师 V6", "fox.exe", "Fox.exe");
    TFakeMain main;
    Global().G_MarrowbyID = 5;
    Global().G_MarrowbyExec = QStringLiteral("/opt/ths/hexin");
    main.link->Pin();
    ASSERT_TRUE(spinUntil([&] { return state(ths).Above; }, kStartMs));
    std::unique_ptr<QMenu> menu(main.link->BuildMenu(nullptr, [] {}));
    ASSERT_EQ(menu->actions().size(), 22);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "行情软件关联设置");
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    menu->actions()[2 + 10]->trigger();
    EXPECT_EQ(Global().G_MarrowbyID, 10);
    EXPECT_TRUE(main.action.isChecked());
    ASSERT_TRUE(spinUntil([&] { return state(fx).Above && !state(ths).Above; }, kStartMs));
    // The old program's executable does not go with the new index.
    EXPECT_TRUE(Global().G_MarrowbyExec.isEmpty());
    auto info = databinding::LoadUserInfo(dir / "UserData/LoginInfo.xml");
    EXPECT_EQ(info->User(0).RelaMarrowby(), 10);
    EXPECT_EQ(info->User(0).RelaMarrowbyExec(), "");
}

TEST_F(OnX11, WizardTakesTheExecutableOnlyWhenConfirmed) {
    client("同花顺", "hexin.exe", "Hexin.exe");
    ShowRelStockWizzard(0, QString());
    ASSERT_NE(fmRelStockWizzard, nullptr);
    TfmRelStockWizzard* w = fmRelStockWizzard;
    ShowRelStockWizzard(3, QStringLiteral("x"));  // one wizard at a time
    EXPECT_EQ(fmRelStockWizzard, w);
    EXPECT_EQ(w->cmb1->currentIndex(), 0);
    w->cmb1->setCurrentIndex(4);
    w->btn4->click();  // not running: a warning, the field unchanged
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text.toStdString(), "无法找到匹配的行情软件, 请确认行情软件已启动!");
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_TRUE(w->edtApp->text().isEmpty());
    w->btn2->click();  // "自动设置"
    EXPECT_EQ(w->cmb1->currentIndex(), 5);
    EXPECT_EQ(w->edtApp->text().toStdString(), fs::canonical(X11_TEST_WINDOW).string());
    EXPECT_EQ(Global().G_MarrowbyID, 0);  // nothing stored yet
    EXPECT_FALSE(fs::exists(dir / "UserData/LoginInfo.xml"));

    spinFor(50);
    const fs::path out = fs::current_path() / "artifacts";
    fs::create_directories(out);
    EXPECT_TRUE(w->grab().save(QString::fromStdString((out / "link-wizard.png").string())));

    w->btn3->click();
    EXPECT_TRUE(spinUntil([&] { return fmRelStockWizzard == nullptr; }, 60000));
    EXPECT_EQ(Global().G_MarrowbyID, 5);
    EXPECT_EQ(Global().G_MarrowbyExec.toStdString(), fs::canonical(X11_TEST_WINDOW).string());
    auto info = databinding::LoadUserInfo(dir / "UserData/LoginInfo.xml");
    EXPECT_EQ(info->User(info->LastUser()).RelaMarrowby(), 5);
    EXPECT_EQ(info->User(info->LastUser()).RelaMarrowbyExec(), fs::canonical(X11_TEST_WINDOW).string());
}

}  // namespace

namespace {

// The window system as the main window's tests see it: one program window, and the requests.
class TRecordingWindows : public IWindowSystem {
public:
    std::vector<TTopWindow> TopWindows() override { return {window}; }
    void Pin(uint32_t AWindow, const QRect& ARect) override { calls.push_back({"pin", AWindow, ARect}); }
    void Release(uint32_t AWindow, const QRect& ARect) override {
        calls.push_back({"release", AWindow, ARect});
    }
    QRect Geometry(uint32_t) override { return {}; }
    struct TCall {
        std::string what;
        uint32_t window;
        QRect rect;
    };
    TTopWindow window{77, "同花顺", "hexin.exe", "Hexin.exe", 0, false, false};
    std::vector<TCall> calls;
};

class MainWindowLink : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SetWindowSystem(&windows);
        window = std::make_unique<TfmMarrowby>();
        window->setGeometry(0, 0, 1280, 1024);
        window->show();
        Global().G_MarrowbyID = 5;
    }
    void TearDown() override {
        window.reset();
        SetWindowSystem(nullptr);
        Global().G_MarrowbyID = 0;
        AppTest::TearDown();
    }
    TRecordingWindows windows;
    std::unique_ptr<TfmMarrowby> window;
};

TEST_F(MainWindowLink, MessagesPinAndReleaseAndATabClickReleases) {
    QLabel* a = nullptr;
    QLabel* b = nullptr;
    CreateMDIChild<QLabel>(a, window->List1(), window->List2(), QStringLiteral("一"));
    CreateMDIChild<QLabel>(b, window->List1(), window->List2(), QStringLiteral("二"));
    SendMessage(window.get(), WM_PIN_QUOTE_APP);
    ASSERT_EQ(windows.calls.size(), 1u);
    EXPECT_EQ(windows.calls[0].what, "pin");
    EXPECT_EQ(windows.calls[0].window, 77u);
    const TMainWndMeasures m = window->MainWndMeasures();
    EXPECT_EQ(windows.calls[0].rect, HeldRect(m.Frame.topLeft(), CutMainWnd(m.Frame.width(), m.Frame.height(),
                                                                            m.S0, m.S1, m.B, m.T)));
    EXPECT_EQ(windows.calls[0].rect.top(), m.Frame.top() + m.T);
    EXPECT_TRUE(window->actRelMarrowby->isChecked());
    EXPECT_EQ(window->actRelMarrowby->text().toStdString(), "已置顶");

    QTabBar* tabs = window->MDIArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    emit tabs->tabBarClicked(0);
    ASSERT_EQ(windows.calls.size(), 2u);
    EXPECT_EQ(windows.calls[1].what, "release");
    EXPECT_EQ(windows.calls[1].rect, windows.calls[0].rect);
    EXPECT_FALSE(window->actRelMarrowby->isChecked());
    EXPECT_EQ(window->actRelMarrowby->text().toStdString(), "行情软件未置顶");
    emit tabs->tabBarClicked(1);  // not pinned: nothing to let go
    EXPECT_EQ(windows.calls.size(), 2u);

    // The web-page window's message releases too; closing places the program among the others.
    SendMessage(window.get(), WM_PIN_QUOTE_APP);
    SendMessage(window.get(), WM_UNPIN_QUOTE_APP);
    EXPECT_EQ(windows.calls.back().what, "release");
    const size_t before = windows.calls.size();
    window->close();
    ASSERT_EQ(windows.calls.size(), before + 1);
    EXPECT_EQ(windows.calls.back().what, "release");

    // The drop-down button opens the list of programs.
    ASSERT_NE(window->btnRelMarrowby, nullptr);
    EXPECT_EQ(window->btnRelMarrowby->menu(), window->pmRelStockList);
    EXPECT_EQ(window->pmRelStockList->actions().size(), 22);
}

}  // namespace
