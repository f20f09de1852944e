// scripts/run as a new user runs it, pointed at this build: the terminal logs in against a
// database that lets no unknown account in, SIGTERM and SIGINT to the script end the terminal
// and the server, and a second run while one is going reports the refused copy in its status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "marrowbyHarness.h"
#include "runScriptDriver.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Processes whose program file lies in `folder` (the terminal of one run).
std::vector<pid_t> processesFrom(const fs::path& folder) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const fs::path exe = fs::read_symlink(e.path() / "exe", ec);
        if (!ec && exe.parent_path() == folder) out.push_back(pid_t(std::stol(name)));
    }
    return out;
}

// Processes whose command line holds `text` as one of its arguments.
std::vector<pid_t> processesWithArgument(const std::string& text) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "cmdline", std::ios::binary);
        std::string arg;
        while (std::getline(in, arg, '\0'))
            if (arg == text) {
                out.push_back(pid_t(std::stol(name)));
                break;
            }
    }
    return out;
}

class RunScript : public ::testing::Test {
protected:
    void SetUp() override {
        home = marrowbytest::ShortTempDir("vr-");
        fs::create_directories(home / "xdg");
        fs::permissions(home / "xdg", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(home); }
    fs::path home;
};

// The script makes its database without free login; the terminal still logs in (its account is
// registered), and each stop signal ends terminal, server and script with the terminal's status.
TEST_F(RunScript, TerminalLogsInAndStopSignalsEndEverything) {
    const struct {
        int sig;
        const char* account;  // what the script says of the terminal's account
    } cases[] = {{SIGTERM, "added"}, {SIGINT, "exists; left as it is"}};
    ino_t library = 0;  // the installed libTessel.so of the run before
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        marrowbytest::TRunScript run;
        run.Start(home, "prog");
        ASSERT_TRUE(run.WaitLine("ready", 300000)) << run.Output;
        // The second run installed the library as a new file renamed over the old one: a process
        // that still mapped the old one would keep its pages.
        struct stat st {};
        ASSERT_EQ(::stat((run.Prog / "libTessel.so").c_str(), &st), 0);
        EXPECT_NE(st.st_ino, library);
        library = st.st_ino;
        EXPECT_NE(run.Output.find("quote-server listening on 127.0.0.1:"), std::string::npos);
        EXPECT_NE(run.Output.find(std::string("account Mac_")), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find(c.account), std::string::npos) << run.Output;
        ASSERT_EQ(processesFrom(run.Prog).size(), 1u) << "the terminal runs from its program folder";
        ::kill(run.Pid(), c.sig);
        const int status = run.WaitExit(20000);
        ASSERT_NE(status, -1) << "the script still runs\n" << run.Output;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << run.Output;
        EXPECT_TRUE(processesFrom(run.Prog).empty()) << "the terminal was left running";
        EXPECT_NE(run.Output.find("run: Marrowby ended (0)"), std::string::npos) << run.Output;
        const std::string log = marrowbytest::ReadLogs(run.Prog);
        EXPECT_NE(log.find("login accepted by 127.0.0.1:"), std::string::npos) << log;
        EXPECT_NE(log.find("stop signal"), std::string::npos) << log;
    }
}

// Stopped while it starts, the script leaves neither server nor terminal behind.
TEST_F(RunScript, StopWhileStartingLeavesNothingRunning) {
    marrowbytest::TRunScript run;
    run.Start(home, "prog");
    ASSERT_TRUE(run.WaitLine("run: quote-server listening", 180000)) << run.Output;
    ::kill(run.Pid(), SIGTERM);
    const int status = run.WaitExit(20000);
    ASSERT_NE(status, -1) << run.Output;
    // Before Marrowby ran the script ends as stopped (143); after, with Marrowby's status.
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 143 || WEXITSTATUS(status) == 0))
        << status << "\n"
        << run.Output;
    EXPECT_TRUE(processesWithArgument((home / "quotes.db").string()).empty()) << "quote-server left running";
    EXPECT_TRUE(processesFrom(run.Prog).empty()) << "the terminal was left running";
}

// A second run while the first one's terminal runs, over the same program folder: it is refused
// with 3 before it starts a server or touches the folder, whose libraries the first terminal has
// mapped; the first terminal runs on and ends normally.
TEST_F(RunScript, SecondRunIsRefusedBeforeTouchingTheFolder) {
    marrowbytest::TRunScript first;
    first.Start(home, "prog");
    ASSERT_TRUE(first.WaitLine("ready", 300000)) << first.Output;
    const auto firstPids = processesFrom(first.Prog);
    ASSERT_EQ(firstPids.size(), 1u);
    auto stamp = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size);
    };
    // What the script writes there (what the terminal writes itself, such as its log and
    // settings, goes on changing).
    std::vector<std::pair<fs::path, decltype(stamp(fs::path()))>> before;
    for (const auto& e : fs::recursive_directory_iterator(first.Prog)) {
        const fs::path rel = e.path().lexically_relative(first.Prog);
        if (e.is_regular_file() && (rel.parent_path().empty() || *rel.begin() == "skins" ||
                                    rel == "Config/Servers.xml" || rel == "Config/layout.xml"))
            before.emplace_back(e.path(), stamp(e.path()));
    }
    ASSERT_GT(before.size(), 5u);

    marrowbytest::TRunScript second;
    second.Start(home, "prog");
    const int status = second.WaitExit(60000);
    ASSERT_NE(status, -1) << second.Output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status << "\n" << second.Output;
    EXPECT_NE(second.Output.find("run: another Marrowby runs for this user"), std::string::npos)
        << second.Output;
    EXPECT_EQ(second.Output.find("quote-server listening"), std::string::npos) << second.Output;
    for (const auto& [path, was] : before) EXPECT_EQ(stamp(path), was) << path << " was touched";

    // The first terminal is the same process, alive, and closes normally.
    EXPECT_EQ(processesFrom(first.Prog), firstPids);
    ::kill(first.Pid(), SIGTERM);
    const int firstStatus = first.WaitExit(20000);
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus << "\n"
                                                                         << first.Output;
    EXPECT_NE(first.Output.find("run: Marrowby ended (0)"), std::string::npos) << first.Output;
}

}  // namespace
