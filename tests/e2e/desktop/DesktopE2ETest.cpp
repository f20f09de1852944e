// The whole terminal as a user meets it on a real desktop: Xvfb with the openbox window manager
// at a screen size of each test's own, the terminal with every plug-in of the shipped layout
// logged in to the sample quote-server, its information site at an address where nothing
// answers. Under a window manager Qt honours size hints, which the offscreen runs never show.
//
// For a minute the main window keeps its size and its minimum size; it lies on the screen, and
// so does the key wizard a typed digit opens; the first screen shows the terminal's own page for
// the pages that cannot be loaded, never the browser's; the sizes stored at close fit the
// screen; and stderr holds no Qt warning of the terminal's own making.
#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "marrowbyHarness.h"
#include "qtTestApp.h"
#include "waitUntil.h"
#include "x11Desktop.h"

namespace fs = std::filesystem;
using namespace marrowbytest;
using std::chrono::milliseconds;
using testsupport::TX11Desktop;

namespace {

// Warnings that come from outside code whatever the terminal does, each with its reason. Any
// other Qt warning on stderr is the terminal's own and fails the run.
const struct {
    const char* pattern;
    const char* reason;
} kOutsideWarnings[] = {
    {"^Release of profile requested but WebEnginePage still not deleted\\. Expect troubles !$",
     "Qt WebEngine at exit while Chromium's pages are still being torn down"},
    {"^WebEngineContext used before QtWebEngineCore::initialize\\(\\) or OpenGL context creation failed\\.$",
     "Qt WebEngine without an OpenGL context, as on a virtual frame buffer"},
    {"^No suitable graphics backend found$", "Qt Quick under Qt WebEngine without OpenGL"},
};

// Qt's messages are marked on stderr by this pattern; Chromium's own lines and the terminal's
// unattended messages are not Qt messages.
const char* const kMessagePattern = "QT_MESSAGE_PATTERN=[qt %{type} %{category}] %{message}";

std::vector<std::string> ownWarnings(const std::string& AStdErr) {
    static const QRegularExpression line(
        QStringLiteral("^\\[qt (warning|critical|fatal) ([^\\]]*)\\] (.*)$"));
    std::vector<std::string> out;
    std::istringstream in(AStdErr);
    for (std::string l; std::getline(in, l);) {
        const QRegularExpressionMatch m = line.match(QString::fromStdString(l));
        if (!m.hasMatch()) continue;
        bool outside = false;
        for (const auto& w : kOutsideWarnings)
            outside =
                outside || QRegularExpression(QString::fromUtf8(w.pattern)).match(m.captured(3)).hasMatch();
        if (!outside) out.push_back(l);
    }
    return out;
}

quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();  // free again once s goes
}

int count(const std::string& AText, const std::string& ANeedle) {
    int n = 0;
    for (size_t at = AText.find(ANeedle); at != std::string::npos; at = AText.find(ANeedle, at + 1)) ++n;
    return n;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Desktop : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override {
        testsupport::app();
        const QSize screen = GetParam();
        ASSERT_TRUE(desktop.Start(screen.width(), screen.height())) << desktop.Error().toStdString();
        home = ShortTempDir("vd-");
        server = StartSampleServer(home);
        PrepareWholeProgramFolder(home / "prog", MARROWBY_BIN_DIR, server->port());
        // The information site where nothing answers: every web window has a page it cannot load.
        site = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
        std::ofstream(home / "prog" / "Config" / "Marrowby.ini")
            << "[Web]\nSiteUrl=" << site << "\n[Help]\nBaseUrl=" << site << "\n";
    }
    void TearDown() override {
        program.reset();
        if (server) server->stop();
        desktop.Stop();
        fs::remove_all(home);
    }
    // The terminal's main window on the desktop, once listed.
    TX11Desktop::TWindow mainWindow() {
        TX11Desktop::TWindow found;
        eventually(
            [&] {
                for (const auto& w : desktop.WindowsOf(program->Pid()))
                    if (w.Title == QStringLiteral("Velmora")) found = w;
                return found.Id != 0;
            },
            milliseconds(60000));
        return found;
    }
    std::string name() const {
        return std::to_string(GetParam().width()) + "x" + std::to_string(GetParam().height());
    }

    TX11Desktop desktop;
    fs::path home;
    std::string site;
    std::unique_ptr<quoteserver::QuoteServerProcess> server;
    std::unique_ptr<TMarrowbyProcess> program;
};

TEST_P(Desktop, TheWholeTerminalStaysOnTheScreenAtItsSize) {
    const QRect screen = desktop.Screen();
    program = std::make_unique<TMarrowbyProcess>();
    program->Start(home / "prog", {"--unattended"}, home,
                   {"DISPLAY=" + desktop.Display().toStdString(), "QT_QPA_PLATFORM=xcb",
                    "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox", kMessagePattern,
                    // In a sanitizer build: Mesa's GL driver and D-Bus under the X11 platform keep
                    // allocations until the end, partly in modules unloaded before the report (no
                    // name to suppress them by). The offscreen runs of the same program keep
                    // checking its leaks.
                    "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0"});
    ASSERT_FALSE(program->WaitLine("ready", 120000).empty()) << program->StdErr();
    const TX11Desktop::TWindow first = mainWindow();
    ASSERT_NE(first.Id, 0u) << "the main window is not on the desktop\n" << program->StdErr();

    // The first screen: both web windows (the start page and the home page) could not load their
    // pages and show the terminal's own.
    ASSERT_TRUE(eventually([&] { return count(ReadLogs(home / "prog"), "could not be loaded") >= 2; },
                           milliseconds(120000)))
        << ReadLogs(home / "prog");
    const std::string log = ReadLogs(home / "prog");
    EXPECT_GE(count(log, "web page: " + site + " could not be loaded"), 1) << log;
    EXPECT_GE(count(log, "web page: " + site + "script/lhpc.aspx?"), 1) << log;

    // A minute under the window manager: neither the size nor the minimum size moves.
    std::vector<std::string> changes;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        for (const auto& w : desktop.WindowsOf(program->Pid()))
            if (w.Id == first.Id && (w.Frame != first.Frame || w.MinSize != first.MinSize))
                changes.push_back(std::to_string(w.Frame.width()) + "x" + std::to_string(w.Frame.height()) +
                                  " min " + std::to_string(w.MinSize.width()) + "x" +
                                  std::to_string(w.MinSize.height()));
        std::this_thread::sleep_for(milliseconds(250));  // the pace of the watch, not a wait for anything
    }
    EXPECT_TRUE(changes.empty()) << "from " << first.Frame.width() << "x" << first.Frame.height() << " min "
                                 << first.MinSize.width() << "x" << first.MinSize.height() << " to "
                                 << changes.front() << " (" << changes.size() << " changes)";
    // The whole terminal on the screen, its minimum within it.
    EXPECT_TRUE(screen.contains(first.Frame)) << first.Frame.x() << "," << first.Frame.y() << " "
                                              << first.Frame.width() << "x" << first.Frame.height();
    EXPECT_LE(first.MinSize.width(), screen.width());
    EXPECT_LE(first.MinSize.height(), screen.height());

    // What the screen shows: the terminal's own page on the active window, nowhere the browser's
    // white error page.
    const QImage shot = desktop.Grab();
    ASSERT_FALSE(shot.isNull());
    fs::create_directories(fs::current_path() / "artifacts");
    shot.save(
        QString::fromStdString((fs::current_path() / "artifacts" / ("desktop-" + name() + ".png")).string()));
    // The middle of the MDI area, whatever the screen: right of the left site, below the tabs,
    // above the bottom site.
    const QRect middle(shot.width() * 3 / 10, shot.height() / 10, shot.width() * 6 / 10, shot.height() / 2);
    int white = 0, ours = 0, all = 0;
    for (int y = middle.top(); y <= middle.bottom(); y += 4)
        for (int x = middle.left(); x <= middle.right(); x += 4, ++all) {
            const QColor c(shot.pixel(x, y));
            if (c.red() > 0xf0 && c.green() > 0xf0 && c.blue() > 0xf0) ++white;
            if (c.red() == 0x18 && c.green() == 0x18 && c.blue() == 0x18) ++ours;
        }
    EXPECT_LT(white, all / 50) << "a white page over the MDI area";
    EXPECT_GT(ours, all * 3 / 4) << "the active window does not show the terminal's own page";

    // A typed digit opens the key wizard, on the screen. The window takes keys once it is the
    // active one: until the wizard shows, the window is made active and a digit typed again.
    TX11Desktop::TWindow wizard;
    auto wizardShown = [&] {
        for (const auto& w : desktop.WindowsOf(program->Pid()))
            if (w.Title == QString::fromUtf8("键盘精灵")) wizard = w;
        return wizard.Id != 0;
    };
    ASSERT_TRUE(eventually(
        [&] {
            desktop.Activate(first.Id);
            EXPECT_TRUE(desktop.Type(first.Id, QStringLiteral("6")));
            return eventually(wizardShown, milliseconds(3000));
        },
        milliseconds(60000)))
        << "no key wizard";
    EXPECT_TRUE(screen.contains(wizard.Frame)) << wizard.Frame.x() << "," << wizard.Frame.y() << " "
                                               << wizard.Frame.width() << "x" << wizard.Frame.height();

    // Closed normally; the sizes it stores fit the screen.
    const int status = program->Stop(30000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << program->StdErr();
    const std::string sizes = readText(home / "prog" / "Config" / "layoutConfig.xml");
    static const std::regex measure(R"re((width|height)="(\d+)")re");
    for (std::sregex_iterator it(sizes.begin(), sizes.end(), measure), end; it != end; ++it) {
        const int limit = (*it)[1] == "width" ? screen.width() : screen.height();
        EXPECT_LE(std::stoi((*it)[2]), limit) << (*it)[0];
    }

    // No Qt warning of the terminal's own making.
    const std::vector<std::string> warnings = ownWarnings(program->StdErr());
    for (const std::string& w : warnings) ADD_FAILURE() << w;
}

INSTANTIATE_TEST_SUITE_P(Screens, Desktop, ::testing::Values(QSize(1600, 900), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& i) {
                             return "At" + std::to_string(i.param.width()) + "x" +
                                    std::to_string(i.param.height());
                         });

}  // namespace
