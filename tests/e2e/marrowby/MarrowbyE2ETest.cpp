// Marrowby end to end: quote-server over a sample database, the program started as a user would
// (offscreen, unattended login), a relay in between that times every packet the program sends.
// The program logs in, its keep-alives arrive on time, it survives a connection the server drops
// by logging in again, and a picture of its main window is kept as a test artefact.
#include <QColor>
#include <QImage>
#include <QSet>
#include <QStringDecoder>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include "JMW_Protocol_Const.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "dbConnection.h"
#include "marrowbyHarness.h"
#include "quoteDatabase.h"
#include "quoteServerProcess.h"
#include "testDir.h"
#include "waitUntil.h"

namespace fs = std::filesystem;
using namespace marrowbytest;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

namespace {

class MarrowbyE2E : public ::testing::Test {
protected:
    void SetUp() override {
        home = ShortTempDir("vm-");
        server = StartSampleServer(home);
        tap = std::make_unique<TPacketTap>(server->port());
        PrepareProgramFolder(home / "prog", MARROWBY_BIN_DIR, tap->Port());
    }
    void TearDown() override {
        program.reset();
        tap.reset();
        if (server) server->stop();
        fs::remove_all(home);
    }
    std::vector<TPacketTap::TPacket> keepAlives(int connection = 0) const {
        std::vector<TPacketTap::TPacket> out;
        for (const auto& p : tap->Packets())
            if (p.Cmd == 0 && (connection == 0 || p.Connection == connection)) out.push_back(p);
        return out;
    }
    bool waitFor(const std::function<bool()>& cond, int ms) { return eventually(cond, milliseconds(ms)); }

    fs::path home;
    std::unique_ptr<quoteserver::QuoteServerProcess> server;
    std::unique_ptr<TPacketTap> tap;
    std::unique_ptr<TMarrowbyProcess> program;
};

TEST_F(MarrowbyE2E, LogsInKeepsAliveSurvivesADroppedConnectionAndShowsItsWindow) {
    const fs::path shot = home / "mainwindow.png";
    // A remembered password (as an older version stored it), which must reach no log.
    fs::create_directories(home / "prog" / "UserData");
    std::ofstream(home / "prog" / "UserData" / "LoginInfo.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UserInfo LastServer=\"0\" LastUser=\"0\">"
           "<User ID=\"\" SavePassword=\"True\" RelaMarrowby=\"0\" RelaMarrowbyExec=\"\" ProxyType=\"0\" "
           "ProxyHost=\"\" ProxyPort=\"0\" ProxyAuth=\"True\" "
           "ProxyPassword=\"\">Sekrit-4711</User></UserInfo>\n";
    program = std::make_unique<TMarrowbyProcess>();
    program->Start(home / "prog", {"--unattended", "--grab", shot.string()}, home);

    // Logged in and shown.
    const std::string ready = program->WaitLine("ready", 20000);
    ASSERT_FALSE(ready.empty()) << program->StdErr();
    const auto readyAt = std::chrono::steady_clock::now();
    for (const std::string& line : program->Lines())
        EXPECT_NE(line.rfind("phase ", 0), 0u) << "a start-up phase said unasked: " << line;
    EXPECT_EQ(tap->Connections(), 1);
    const auto packets = tap->Packets();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.front().Cmd, TCmdID::LoginFree) << "the login packet comes first";

    // The first keep-alive goes out with the first pass, right after the login: well before a
    // second pass (10 s later) could have sent it, however loaded the machine.
    ASSERT_TRUE(waitFor([&] { return !keepAlives().empty(); }, 20000)) << program->StdErr();
    EXPECT_LT(duration_cast<milliseconds>(keepAlives()[0].At - readyAt).count(), 9000);

    // The picture of the main window.
    const std::string grabbed = program->WaitLine("grabbed", 10000);
    ASSERT_FALSE(grabbed.empty()) << program->StdErr();
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 300);
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "a blank window";
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() - 4)).name(), "#800000")
        << "the status line along the bottom";
    fs::create_directories(fs::current_path() / "artifacts");
    fs::copy_file(shot, fs::current_path() / "artifacts" / "marrowby-e2e.png",
                  fs::copy_options::overwrite_existing);

    // The next keep-alive: passes are 10 s apart and a keep-alive needs more than 10 whole
    // seconds, so on an idle machine it is the third pass, about 20 s after the first; on a loaded
    // one a late second pass may already be past 10 s. Never sooner, and never a pass later.
    ASSERT_TRUE(waitFor([&] { return keepAlives().size() >= 2; }, 40000)) << program->StdErr();
    const auto ka = keepAlives();
    const auto gap = duration_cast<milliseconds>(ka[1].At - ka[0].At).count();
    EXPECT_GT(gap, 10000);
    EXPECT_LT(gap, 32000);

    // The server drops every connection: the program logs in again on a new one.
    server->command("drop-all");
    const std::string relogin = program->WaitLine("relogin", 20000);
    ASSERT_EQ(relogin, "relogin ok") << program->StdErr();
    EXPECT_EQ(tap->Connections(), 2);
    bool loginOnSecond = false;
    for (const auto& p : tap->Packets())
        if (p.Connection == 2 && p.Cmd == TCmdID::LoginFree) loginOnSecond = true;
    EXPECT_TRUE(loginOnSecond);
    // And keeps it alive: the passes resumed. The first keep-alive on the new connection comes
    // more than 10 s after its login, on a pass (10 s apart, later on a loaded machine).
    ASSERT_TRUE(waitFor([&] { return !keepAlives(2).empty(); }, 45000)) << program->StdErr();

    // SIGTERM closes it the normal way.
    const int status = program->Stop(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << program->StdErr();

    // The log tells the story of the connection, each event once, and no password.
    const std::string log = ReadLogs(home / "prog");
    const std::string route = "login: 127.0.0.1:" + std::to_string(tap->Port()) + " (direct), user Mac_";
    auto count = [&](const std::string& needle) {
        int n = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(route), 2) << log;  // the first login and the one after the drop
    EXPECT_EQ(count("login accepted by 127.0.0.1:"), 2) << log;
    EXPECT_EQ(count("connection to 127.0.0.1:" + std::to_string(tap->Port()) + " lost"), 1) << log;
    EXPECT_EQ(count("connection lost: logging in again"), 1) << log;
    EXPECT_EQ(count("logged in again"), 1) << log;
    EXPECT_LE(count("update program not started"), 1) << log;
    EXPECT_EQ(count("stop signal"), 1) << log;
    EXPECT_EQ(log.find("Sekrit-4711"), std::string::npos) << log;
    EXPECT_EQ(program->StdErr().find("Sekrit-4711"), std::string::npos);
    // The login file now keeps it sealed.
    std::ifstream saved(home / "prog" / "UserData" / "LoginInfo.xml");
    const std::string file((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(file.find("Sekrit-4711"), std::string::npos) << file;
}

// A stop signal ends the program while a message box from before the login waits for the user
// (here: no server list), with the status of a normal end.
TEST_F(MarrowbyE2E, StopSignalEndsItWhileAMessageBoxIsOpen) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove(home / "prog" / "Config" / "Servers.xml");
        fs::remove_all(home / "prog" / "Log");
        program = std::make_unique<TMarrowbyProcess>();
        program->Start(home / "prog", {}, home);  // not unattended: real message boxes
        ASSERT_TRUE(waitFor(
            [&] { return ReadLogs(home / "prog").find("服务器列表无法读取") != std::string::npos; }, 20000))
            << program->StdErr();
        ::kill(program->Pid(), sig);
        const int status = program->WaitExit(10000);
        ASSERT_NE(status, -1) << "still running after the signal\n" << program->StdErr();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << program->StdErr();
        EXPECT_NE(ReadLogs(home / "prog").find("stop signal"), std::string::npos);
        EXPECT_EQ(tap->Connections(), 0);
    }
}

// Under a layout that names no web-page library the article plug-in is there all the same: its
// class registered before the layout was read (the program loads the library with its web
// windows while it starts), the plug-in in the list once the window is built. The help window
// comes with the same load; as root it is shown only with the sandbox flag. A probe named by
// the layout says all three in the log.
TEST_F(MarrowbyE2E, ArticlePluginIsThereUnderALayoutWithoutTheWebPageLibrary) {
    if (!fs::exists(fs::path(MARROWBY_BIN_DIR) / "libNimbrel.so"))
        GTEST_SKIP() << "built without Qt WebEngine";
    std::ofstream(home / "prog" / "Config" / "layout.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Layout xmlns=\"http://www.velmora.com/Layout\"><scheme><pages/><sites/><menus/><sysmodels>"
           "<lib plugin=\"ArticlesProbe\" name=\"TPluginArticlesProbe\" caption=\"探针\"/>"
           "</sysmodels></scheme></Layout>\n";
    fs::copy_file(ARTICLES_PROBE, home / "prog" / "libArticlesProbe.so",
                  fs::copy_options::overwrite_existing);
    struct Case {
        const char* name;
        std::vector<std::string> env;
        bool helpShown;
    } cases[] = {
        {"no sandbox flag", {}, ::geteuid() != 0},
        {"sandbox flag", {"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(home / "prog" / "Log", ec);  // each run's log on its own
        program = std::make_unique<TMarrowbyProcess>();
        program->Start(home / "prog", {"--unattended"}, home, c.env);
        ASSERT_FALSE(program->WaitLine("ready", 20000).empty()) << program->StdErr();
        auto logged = [&](const std::string& line) {
            return ReadLogs(home / "prog").find(line) != std::string::npos;
        };
        ASSERT_TRUE(waitFor([&] { return logged("articles probe: help menu "); }, 30000))
            << ReadLogs(home / "prog");
        const std::string log = ReadLogs(home / "prog");
        EXPECT_NE(log.find("articles probe: class at layout registered"), std::string::npos) << log;
        EXPECT_NE(log.find("articles probe: plug-in list found"), std::string::npos) << log;
        EXPECT_NE(log.find(c.helpShown ? "articles probe: help menu enabled"
                                       : "articles probe: help menu disabled"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("the web windows cannot be shown"), std::string::npos) << log;
        const int status = program->Stop(10000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << program->StdErr();
    }
}

// Asked for (VELMORA_START_PHASES), the start-up's phases are marked on the monotonic clock,
// each once and in the order of the start: the first picture before the ready line, the web
// windows' engine after it.
TEST_F(MarrowbyE2E, StartUpPhasesAreMarkedInOrderWhenAsked) {
    // The web windows on, their site on loopback where nothing answers.
    std::ofstream(home / "prog" / "Config" / "Marrowby.ini")
        << "[Web]\nSiteUrl=http://127.0.0.1:9/\n[Help]\nBaseUrl=http://127.0.0.1:9/\n";
    program = std::make_unique<TMarrowbyProcess>();
    program->Start(home / "prog", {"--unattended"}, home,
                   {"VELMORA_START_PHASES=1", "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"});
    ASSERT_FALSE(program->WaitLine("ready", 60000).empty()) << program->StdErr();
    ASSERT_FALSE(program->WaitLine("phase web ", 60000).empty()) << program->StdErr();
    const auto startedUs =
        std::chrono::duration_cast<std::chrono::microseconds>(program->Started().time_since_epoch()).count();
    std::vector<std::string> order;
    long long last = startedUs;
    for (const std::string& line : program->Lines()) {
        if (line.rfind("ready ", 0) == 0) order.push_back("ready");
        if (line.rfind("phase ", 0) != 0) continue;
        const size_t space = line.find(' ', 6);
        ASSERT_NE(space, std::string::npos) << line;
        order.push_back(line.substr(6, space - 6));
        const long long at = std::stoll(line.substr(space + 1));
        EXPECT_GE(at, last) << line;
        last = at;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"main", "application", "window", "login", "layout", "paint",
                                               "ready", "web"}));
    const int status = program->Stop(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << program->StdErr();
}

// Against a server that does not know the account, an unattended run tries a bounded number of
// times, says why it gives up and ends with its own status.
TEST_F(MarrowbyE2E, RefusedUnattendedLoginEndsWithTheReason) {
    tap.reset();
    server->stop();
    fs::create_directories(home / "strict");
    server = StartSampleServer(home / "strict", 0);
    tap = std::make_unique<TPacketTap>(server->port());
    WriteServers(home / "prog", tap->Port());
    program = std::make_unique<TMarrowbyProcess>();
    program->Start(home / "prog", {"--unattended"}, home);
    const int status = program->WaitExit(90000);
    ASSERT_NE(status, -1) << "still trying\n" << program->StdErr();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status << "\n" << program->StdErr();
    const std::string err = program->StdErr();
    EXPECT_NE(err.find("登录失败, 程序结束: 5 次登录均未成功: 用户不存在"), std::string::npos) << err;
    EXPECT_EQ(tap->Connections(), 5);
    const std::string log = ReadLogs(home / "prog");
    EXPECT_NE(log.find("login refused (1): 用户不存在"), std::string::npos) << log;
    EXPECT_NE(log.find("登录失败, 程序结束"), std::string::npos) << log;
    // The log is for people on Linux: UTF-8 text with LF line ends, the reason readable as it is.
    EXPECT_EQ(log.find('\r'), std::string::npos);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArray::fromStdString(log));
    EXPECT_FALSE(utf8.hasError());
    EXPECT_TRUE(text.contains(QString::fromUtf8("用户不存在")));
    EXPECT_EQ(log.back(), '\n');
}

TEST_F(MarrowbyE2E, OpensTheChartWindowOnTheLastViewedStockAndAsksForItsData) {
    // The stock viewed last, as the chart window keeps it.
    TDBConnection db;
    quoteserver::openQuoteDatabase(db, (home / "quotes.db").string(), true);
    TDBQuery q(&db);
    q.SQL = "SELECT code FROM stocks WHERE market = 2 AND is_index = 0 ORDER BY code LIMIT 1";
    q.Open();
    const std::string code = q.AsString(0);
    std::ofstream(home / "prog" / "Config" / "KLine.ini") << "[Last]\nMarket=2\nCode=" << code << "\n";

    program = std::make_unique<TMarrowbyProcess>();
    program->Start(home / "prog", {"--unattended"}, home);
    ASSERT_FALSE(program->WaitLine("ready", 20000).empty()) << program->StdErr();
    // Once the code table names it, the chart asks for its day bars, its big-order days and
    // registers it with the index for live quotes.
    auto body = [](const TPacketTap::TPacket& p) {
        std::vector<uint8_t> d;
        DecodePackage(reinterpret_cast<const uint8_t*>(p.Bytes.data()), uint32_t(p.Bytes.size()), d);
        return std::vector<uint8_t>(d.begin() + 15, d.end());
    };
    auto asked = [&](uint16_t cmd) {
        for (const auto& p : tap->Packets()) {
            if (p.Cmd != cmd) continue;
            const auto b = body(p);
            if (cmd == TCmdID::RegisteHQ) {
                // Count, then (market, 6-character code) entries.
                bool stock = false, index = false;
                for (size_t i = 2; i + 7 <= b.size(); i += 7) {
                    const std::string c(reinterpret_cast<const char*>(&b[i + 1]), 6);
                    stock |= b[i] == 2 && c == code;
                    index |= b[i] == 1 && c == "000001";
                }
                if (stock && index) return true;
            } else if (b.size() >= 11 && b[0] == 2 &&
                       std::string(reinterpret_cast<const char*>(&b[1]), code.size()) == code) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return asked(TCmdID::DayData); }, 10000)) << program->StdErr();
    EXPECT_TRUE(waitFor([&] { return asked(TCmdID::IlvoDayData); }, 5000));
    EXPECT_TRUE(waitFor([&] { return asked(TCmdID::RegisteHQ); }, 5000));
    const int status = program->Stop(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << program->StdErr();
}

TEST_F(MarrowbyE2E, SecondCopyIsRefusedAndTheFirstKeepsRunning) {
    program = std::make_unique<TMarrowbyProcess>();
    program->Start(home / "prog", {"--unattended"}, home);
    ASSERT_FALSE(program->WaitLine("ready", 20000).empty()) << program->StdErr();
    TMarrowbyProcess second;
    second.Start(home / "prog", {"--unattended"}, home);
    const int status = second.WaitExit(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;  // refused: no success
    EXPECT_NE(second.StdErr().find("不允许启动多个程序"), std::string::npos) << second.StdErr();
    EXPECT_EQ(::kill(program->Pid(), 0), 0);
    EXPECT_EQ(tap->Connections(), 1);
}

// A program folder without write rights, run by an ordinary user: what cannot be written is said
// once each, with its place; the folder is left as it is; the market data of the run is kept in
// a private folder of its own, where the code table (the names of the tables) arrives, and which
// goes with the program.
TEST_F(MarrowbyE2E, ReadOnlyProgramFolderIsSaidOnceAndTheMarketDataKeptForTheRun) {
    program = std::make_unique<TMarrowbyProcess>();
    if (::geteuid() == 0) program->RunAs = 65534;  // nobody: root writes anywhere
    ::chmod(home.c_str(), 0755);
    for (const auto& e : fs::recursive_directory_iterator(home / "prog"))
        ::chmod(e.path().c_str(),
                e.is_directory() ? 0555 : (e.path().filename() == "Marrowby" ? 0555 : 0444));
    ::chmod((home / "prog").c_str(), 0555);
    std::vector<std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(home / "prog")) before.push_back(e.path().string());

    program->Start(home / "prog", {"--unattended"}, home);
    ASSERT_FALSE(program->WaitLine("ready", 30000).empty()) << program->StdErr();
    // The code table reaches the run's own store.
    fs::path store;
    ASSERT_TRUE(eventually(
        [&] {
            std::error_code ec;
            for (const auto& e : fs::recursive_directory_iterator(home / "run", ec))
                if (e.path().filename() == "CodeNameEx.dat") {
                    const std::string bytes = readWholeFile(e.path());
                    static const std::regex code("60[0-9]{4}");
                    if (std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), code),
                                      std::sregex_iterator()) >= 20) {
                        store = e.path();
                        return true;
                    }
                }
            return false;
        },
        std::chrono::milliseconds(30000)))
        << program->StdErr();
    const int status = program->Stop(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << program->StdErr();

    const std::string err = program->StdErr();
    auto count = [&](const std::string& needle) {
        int n = 0;
        for (size_t at = err.find(needle); at != std::string::npos; at = err.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("无法写入日志: " + (home / "prog").string() + "/Log/"), 1) << err;
    EXPECT_EQ(count("无法写入行情数据（本次运行只保存在内存中）: " + (home / "prog").string()), 1) << err;
    EXPECT_EQ(count("cannot open log file"), 0) << err;
    EXPECT_EQ(count("本地数据无法打开"), 0) << err;
    std::vector<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(home / "prog")) after.push_back(e.path().string());
    EXPECT_EQ(after, before) << "the program folder was written";
    EXPECT_FALSE(fs::exists(store.parent_path().parent_path().parent_path()))
        << "the run's store stayed behind";
}

}  // namespace
