// The main window in-process (offscreen): the update-ready answer over a real local socket, the
// re-login after a lost connection, the close handler, the window actions, the status line, and
// a picture of the window.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>

#include <unistd.h>

#include <thread>

#include "CustomMessages.h"
#include "Global.h"
#include "LocalMessage.h"
#include "PluginBase.h"
#include "SearchBar.h"
#include "TimerPlugin.h"
#include "UnwritableReport.h"
#include "appTestSupport.h"
#include "ufmLogin.h"
#include "ufmMarrowby.h"

namespace fs = std::filesystem;

namespace {

class MainWindow : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        window = std::make_unique<TfmMarrowby>();
    }
    void TearDown() override {
        window.reset();
        AppTest::TearDown();
    }
    // Sends a message to the main window's socket from another thread, serving events meanwhile.
    updateipc::TSendResult ask(uint32_t msg) {
        updateipc::TSendResult r;
        std::atomic<bool> done{false};
        const QString name = updateipc::MainWindowServerName(TfmMarrowby::AppHandle());
        std::thread t([&] {
            r = updateipc::SendWindowMessage(name, msg, 0, 0, {}, 5000);
            done.store(true);
        });
        EXPECT_TRUE(waitUntil([&] { return done.load(); }, 60000));
        t.join();
        return r;
    }
    QWidget* openChild(const QString& caption) {
        QLabel* label = nullptr;
        CreateMDIChild<QLabel>(label, window->List1(), window->List2(), caption);
        return label;
    }
    std::unique_ptr<TfmMarrowby> window;
};

TEST_F(MainWindow, UpdateReadyIsAnsweredOverTheLocalSocketWithTheProcessIdOrTwo) {
    ASSERT_TRUE(window->UpdateListening());
    EXPECT_EQ(Global().G_hMarrowby, uintptr_t(::getpid()));
    QStringList asked;
    bool agree = true;
    window->SetUpdateQuestion([&](const QString& text) {
        asked << text;
        return agree;
    });
    updateipc::TSendResult yes = ask(WM_UPDATE_READY);
    ASSERT_TRUE(yes.sent) << yes.error.toStdString();
    EXPECT_EQ(yes.result, ::getpid());
    EXPECT_EQ(yes.peer.pid, ::getpid());
    agree = false;
    updateipc::TSendResult no = ask(WM_UPDATE_READY);
    ASSERT_TRUE(no.sent);
    EXPECT_EQ(no.result, 2);
    EXPECT_EQ(asked, QStringList({QString::fromUtf8("发现新版本, 要关闭当前程序完成更新吗?"),
                                  QString::fromUtf8("发现新版本, 要关闭当前程序完成更新吗?")}));
    // Another message is not a question.
    updateipc::TSendResult other = ask(0x8001);
    ASSERT_TRUE(other.sent);
    EXPECT_EQ(other.result, 0);
    EXPECT_EQ(asked.size(), 2);
    // The same in-process.
    agree = true;
    EXPECT_EQ(SendMessage(window.get(), WM_UPDATE_READY), ::getpid());
    // Nothing was changed by the answers.
    EXPECT_FALSE(G_AppIsTerm.load());
    EXPECT_FALSE(window->bUpdated);
}

TEST_F(MainWindow, LostConnectionRunsOneQueuedReloginWithThePassesPaused) {
    int logins = 0;
    bool pausedDuring = false;
    window->SetReloginProc([&] {
        ++logins;
        pausedDuring = window->TimerPass().Paused();
        return true;
    });
    Global().G_SocketState = TSocketState::ssKickoff;
    PostMessage(window.get(), WM_RELOGIN);
    PostMessage(window.get(), WM_RELOGIN);
    // Posted, not run inside the poster's call.
    EXPECT_EQ(logins, 0);
    ASSERT_TRUE(waitUntil([&] { return logins == 1 && !window->TimerPass().Paused(); }));
    settle();  // the second message queued no second relogin
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(pausedDuring);
    EXPECT_FALSE(window->TimerPass().Paused());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QString::fromUtf8("该帐号在其它地方登录"));
    EXPECT_EQ(boxes[0].Caption, QString::fromUtf8("系统提示"));
    EXPECT_EQ(int(boxes[0].Icon), int(TMsgIcon::Error));
    EXPECT_EQ(Global().G_SocketState.load(), TSocketState::ssUnknow);

    // While a login dialog is open the message belongs to it.
    TfmLogin dialog;
    fmLogin = &dialog;
    PostMessage(window.get(), WM_RELOGIN);
    settle();
    fmLogin = nullptr;
    EXPECT_EQ(logins, 1);
}

TEST_F(MainWindow, FailedReloginClosesTheWindow) {
    window->SetReloginProc([] { return false; });
    window->show();
    PostMessage(window.get(), WM_RELOGIN);
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 60000));
    EXPECT_TRUE(G_AppIsTerm.load());
    EXPECT_TRUE(window->TimerPass().Paused());
}

TEST_F(MainWindow, CloseHandlerClosesEveryChildAndAppliesAPendingUpdate) {
    QPointer<QWidget> a = openChild("a"), b = openChild("b"), c = openChild("c");
    EXPECT_EQ(window->List1()->Count(), 3);
    writeFile("update/NewUpdate.dat", "");
    writeFile("update/download.xml",
              "<download version=\"3.1\" LastTime=\"2024-07-01\"><files><file dest=\"readme.txt\" "
              "src=\"x\"/></files></download>");
    writeFile("update/readme.txt", "new");
    writeFile("readme.txt", "old");
    writeFile("config/version.xml", "<lastversion><version>3.0</version><update>x</update></lastversion>");
    window->show();
    window->close();
    ASSERT_TRUE(waitUntil([&] { return G_AppIsTerm.load() && !a && !b && !c; }));
    EXPECT_TRUE(!a && !b && !c);
    EXPECT_EQ(window->List1()->Count(), 0);
    EXPECT_EQ(window->List2()->Count(), 0);
    EXPECT_EQ(readFile("readme.txt"), "new");
    EXPECT_FALSE(fs::exists(dir / "update" / "NewUpdate.dat"));
    EXPECT_NE(readFile("config/version.xml").find("<version>3.1</version>"), std::string::npos);
}

TEST_F(MainWindow, WindowActionsFollowTheTabs) {
    window->show();
    EXPECT_EQ(window->MDIArea()->viewMode(), QMdiArea::TabbedView);
    openChild("first");
    openChild("second");
    openChild("third");
    QTabBar* tabs = window->MDIArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return Global().G_ListIndex == 0; }));
    emit window->dxBarPopupMenu1->aboutToShow();
    EXPECT_FALSE(window->actWindowsCloseOther->isEnabled());
    EXPECT_TRUE(window->actWindowCloseAll->isEnabled());
    EXPECT_EQ(Global().G_ListIndex, 0);
    tabs->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return Global().G_ListIndex == 2; }));
    emit window->dxBarPopupMenu1->aboutToShow();
    EXPECT_TRUE(window->actWindowsCloseOther->isEnabled());
    EXPECT_EQ(Global().G_ListIndex, 2);
    window->actWindowsCloseOther->trigger();
    ASSERT_TRUE(waitUntil([&] { return window->List1()->Count() == 1; }));
    ASSERT_EQ(window->List1()->Count(), 1);
    EXPECT_EQ(window->List1()->Strings(0), "third");
    window->actWindowCloseAll->trigger();
    ASSERT_TRUE(waitUntil([&] { return window->List1()->Count() == 0; }));
    EXPECT_EQ(window->List1()->Count(), 0);
    emit window->dxBarPopupMenu1->aboutToShow();
    EXPECT_FALSE(window->actWindowCloseAll->isEnabled());
}

TEST_F(MainWindow, StatusTextScrollsOutLeftAndComesBackRight) {
    window->show();
    Global().sstbrMain = QString(200, QChar(0x6d4b));  // wider than the line
    TStatusLine* line = window->StatusLine();
    line->StatusTextX = 10;
    line->Step();
    EXPECT_EQ(line->StatusTextX, 8);
    line->StatusTextX = -100000;
    line->grab();  // painting notices the text has left
    EXPECT_EQ(line->StatusTextX, line->width());
    Global().sstbrMain.clear();
}

TEST_F(MainWindow, PictureOfTheWindowIsNotBlank) {
    window->resize(1024, 700);
    window->show();
    openChild(QString::fromUtf8("测试窗口"));
    Global().sstbrMain = QString::fromUtf8("欢迎使用 Velmora");
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->List1()->Count() == 1; }));
    settle();  // pending layouts and paints
    const QImage picture = window->grab().toImage();
    Global().sstbrMain.clear();
    ASSERT_FALSE(picture.isNull());
    // More than a handful of colours: strips, menu, tabs and status line were drawn.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // The status line along the bottom is maroon.
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() - 4)).name(), "#800000");
    const fs::path out = fs::current_path() / "artifacts";
    fs::create_directories(out);
    EXPECT_TRUE(picture.save(QString::fromStdString((out / "mainwindow-unit.png").string())));
}

}  // namespace

namespace {

std::vector<std::string> g_searches;
void noteSearch(const char* event) {
    g_searches.push_back(event);
}

TEST_F(MainWindow, FirstShowHandsTheSearchBarItsStockOnceWhenItIsLoaded) {
    g_searches.clear();
    EXPECT_FALSE(ShowStockInSearchBar("600000", 1));  // not loaded: nothing happens
    auto lib = TPluginLib::Create(QStringLiteral("TimerTestPlugin"), QStringLiteral("TPluginSearchBar"));
    ASSERT_TRUE(lib && lib->Plugin());
    lib->Plugin()->CallCmd(C_CMD_TIMER_JOURNAL, reinterpret_cast<void*>(&noteSearch), 0);
    Plugins->Add(std::move(lib));
    window->show();
    ASSERT_TRUE(waitUntil([&] { return !g_searches.empty(); }));
    window->hide();
    window->show();
    settle();  // a second show hands it nothing
    EXPECT_EQ(g_searches, (std::vector<std::string>{"search 600000 1"}));
    EXPECT_TRUE(ShowStockInSearchBar("000001", 2));
    EXPECT_EQ(g_searches.back(), "search 000001 2");
}

// The work of the first screen's windows that can wait (the web engine of their pages) waits
// from the first show until the window's first picture is painted, and runs right after it;
// later work, and work after a later show, runs at once.
TEST_F(MainWindow, TheFirstScreensWorkWaitsForTheFirstPictureOnly) {
    bool painted = false;
    QObject::connect(window.get(), &TfmMarrowby::FirstPainted, [&] { painted = true; });
    std::vector<std::string> done;
    window->show();
    EXPECT_TRUE(WaitingForFirstPaint());
    QWidget* child = openChild(QString::fromUtf8("网页"));
    AfterFirstPaint(child, [&] { done.push_back(painted ? "after the picture" : "before the picture"); });
    EXPECT_TRUE(done.empty());
    ASSERT_TRUE(waitUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, (std::vector<std::string>{"after the picture"}));
    EXPECT_FALSE(WaitingForFirstPaint());

    window->hide();
    window->show();
    EXPECT_FALSE(WaitingForFirstPaint()) << "a later show holds nothing";
    AfterFirstPaint(child, [&] { done.push_back("at once"); });
    EXPECT_EQ(done.back(), "at once");
}

// A window that goes before its first picture leaves nothing held, and the work of its children
// went with them.
TEST_F(MainWindow, AWindowGoneBeforeItsFirstPictureLeavesNothingHeld) {
    window->show();
    ASSERT_TRUE(WaitingForFirstPaint());
    bool ran = false;
    AfterFirstPaint(openChild(QString::fromUtf8("网页")), [&] { ran = true; });
    window.reset();
    EXPECT_FALSE(WaitingForFirstPaint());
    EXPECT_FALSE(ran);
}

// The fixed menus as the bar shows them: only "帮助" is there for a user; "系统", "查看" (with
// "选项", the options dialog's only entry) and "数据表格" are kept hidden.
TEST_F(MainWindow, OnlyTheHelpMenuOfTheFixedOnesIsShown) {
    const struct {
        const char* caption;
        bool shown;
    } menus[] = {{"系统", false}, {"查看", false}, {"数据表格", false}, {"帮助", true}};
    for (const auto& m : menus) {
        QAction* found = nullptr;
        for (QAction* a : window->brMainMenu->actions())
            if (a->text() == QString::fromUtf8(m.caption)) found = a;
        ASSERT_NE(found, nullptr) << m.caption;
        EXPECT_EQ(found->isVisible(), m.shown) << m.caption;
        if (std::string(m.caption) == "查看") {
            ASSERT_NE(found->menu(), nullptr);
            bool options = false;
            for (QAction* a : found->menu()->actions())
                options = options || a->text() == QString::fromUtf8("选项");
            EXPECT_TRUE(options) << "the options dialog's entry stays in its hidden menu";
        }
    }
}

// What cannot be written is shown once the window is there, all of it in one box; what comes
// later in a box of its own; the same thing twice only once.
TEST_F(MainWindow, UnwritablePlacesAreShownOnceWhenTheWindowShows) {
    ResetUnwritableReports();
    ReportUnwritable(QString::fromUtf8("日志"), "/opt/prog/Log/20240105.log",
                     QStringLiteral("Permission denied"));
    ReportUnwritable(QString::fromUtf8("日志"), "/opt/prog/Log/20240105.log",
                     QStringLiteral("Permission denied"));
    ReportUnwritable(QString::fromUtf8("行情数据"), "/opt/prog/Data", QString());
    EXPECT_TRUE(boxes.empty()) << "nothing is shown before the window";
    window->show();
    ASSERT_TRUE(spinUntil([&] { return !boxes.empty(); }, 60000));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QString::fromUtf8("系统提示"));
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_TRUE(boxes[0].Text.startsWith(QString::fromUtf8(
        "无法写入日志: /opt/prog/Log/20240105.log (Permission denied)\n无法写入行情数据: /opt/prog/Data\n")))
        << boxes[0].Text.toStdString();
    ReportUnwritable(QString::fromUtf8("用户设置"), "/opt/prog/UserData",
                     QStringLiteral("Read-only file system"));
    ReportUnwritable(QString::fromUtf8("日志"), "/opt/prog/Log/20240106.log", QString());
    ASSERT_TRUE(spinUntil([&] { return boxes.size() == 2; }, 60000));
    settle();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].Text.startsWith(QString::fromUtf8("无法写入用户设置: /opt/prog/UserData")))
        << boxes[1].Text.toStdString();
    ResetUnwritableReports();
}

}  // namespace
