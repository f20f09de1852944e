// The terminal killed at named writes of its store (VELMORA_CRASH_AT) while it takes the
// after-login replies and day bars from quote-server, then started again against the same server,
// which has no newer code table for it: the store it ends with is the one a run without the kill
// leaves, file by file; the only other files are those set aside as damaged (".bad"), each named
// in the log. The terminal is terminalRun, the data module with the real protocol libraries as a
// process of its own.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkType.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "programPath.h"
#include "sampleRows.h"
#include "sampleServer.h"
#include "testDir.h"
#include "waitUntil.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRunMs = 90000;  // one run of the terminal; generous, the machine may be loaded

// How a run of the terminal ended.
struct TRunEnd {
    bool exited = false;
    int status = -1;  // exit status, or the signal when not exited
    std::string text() const {
        return exited ? "exit " + std::to_string(status) : "signal " + std::to_string(status);
    }
};

// terminalRun over AProgramDir against APort, asking for the day bars of ADays; with ACrashAt
// named, the store's crash point of that name kills it.
TRunEnd runTerminal(const fs::path& AProgramDir, uint16_t APort, const std::vector<std::string>& ADays,
                    const std::string& ACrashAt = {}) {
    std::vector<std::string> args = {TERMINAL_RUN_EXE, AProgramDir.string(), std::to_string(APort)};
    args.insert(args.end(), ADays.begin(), ADays.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VELMORA_CRASH_AT=", 17) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            env.emplace_back(*e);
    if (!ACrashAt.empty()) env.push_back("VELMORA_CRASH_AT=" + ACrashAt);
    // A runtime folder of its own: the update program's lock is looked for there.
    const fs::path runtime = AProgramDir / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
    int status = 0;
    const bool ended = eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                  std::chrono::milliseconds(kRunMs));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "terminalRun did not end";
    }
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) return {false, WTERMSIG(status)};
    return {};
}

bool killed(const TRunEnd& e) {
    return !e.exited && e.status == SIGKILL;
}

// Every store file below ADir by its path relative to ADir, with its bytes. The log, the reply
// cache (the run's own marker) and the user's history file are not the store.
std::map<std::string, std::string> storeFiles(const fs::path& ADir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(ADir)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), ADir).string();
        if (rel.rfind("Log/", 0) == 0 || rel.rfind("Data/Cache/", 0) == 0 || rel.rfind("UserData/", 0) == 0 ||
            rel.rfind("run/", 0) == 0)
            continue;
        out[rel] = readWholeFile(e.path());
    }
    return out;
}

// The daily log of a program folder.
std::string logOf(const fs::path& ADir) {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ADir / "Log", ec)) all += readWholeFile(e.path());
    return all;
}

// The header of a store file; nothing when it has none.
std::optional<TstkDataHeaderFull> headOf(const fs::path& AFile) {
    const std::string b = readWholeFile(AFile);
    if (b.size() < sizeof(TstkDataHeaderFull)) return std::nullopt;
    TstkDataHeaderFull h;
    std::memcpy(&h, b.data(), sizeof h);
    return h;
}

class StoreCrashE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Sample = new testsupport::TSampleServer("velmora-e2e-crash-", {8, 60, {"demo:demo:8"}});
        e2esample::TSampleDb db(Sample->db(), true);
        // Two stocks of each market (not indexes: their bars are the day files written most).
        for (const char* market : {"1", "2"})
            for (const auto& row :
                 db.query("SELECT code FROM stocks WHERE market = ?1 AND is_index = 0 ORDER BY code LIMIT 2",
                          {market}))
                Days.push_back(std::string(market) + ":" + row[0]);
        Sample->start();
        // What a run without a kill leaves: the store every run below must end with.
        Reference = new testsupport::TempDir("velmora-crash-ref-");
        const TRunEnd end = runTerminal(Reference->path(), Sample->port(), Days);
        ReferenceOk = end.exited && end.status == 0;
        if (ReferenceOk) ReferenceFiles = storeFiles(Reference->path());
    }
    static void TearDownTestSuite() {
        delete Reference;
        Reference = nullptr;
        if (Sample) EXPECT_EQ(Sample->stop(), "");
        delete Sample;
        Sample = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(ReferenceOk) << "the run without a kill failed\n" << logOf(Reference->path());
        ASSERT_GE(Days.size(), 3u);
    }

    // Killed at APoint, then started again: the store ends as the reference does.
    void KillAndStartAgain(const std::string& APoint) {
        testsupport::TempDir dir("velmora-crash-");
        const TRunEnd first = runTerminal(dir.path(), Sample->port(), Days, APoint);
        ASSERT_TRUE(killed(first)) << APoint << " was not reached: " << first.text() << "\n"
                                   << logOf(dir.path());
        const TRunEnd again = runTerminal(dir.path(), Sample->port(), Days);
        ASSERT_TRUE(again.exited && again.status == 0) << again.text() << "\n" << logOf(dir.path());
        Check(dir.path());
    }

    // Every file of the reference has its bytes here; the others are set aside, each one logged.
    void Check(const fs::path& ADir) {
        const auto files = storeFiles(ADir);
        const std::string log = logOf(ADir);
        for (const auto& [name, bytes] : ReferenceFiles) {
            const auto it = files.find(name);
            if (it == files.end()) {
                ADD_FAILURE() << name << " is missing";
                continue;
            }
            EXPECT_TRUE(it->second == bytes)
                << name << " differs from the run without a kill (" << it->second.size() << " bytes, "
                << bytes.size() << " expected)";
        }
        for (const auto& [name, bytes] : files) {
            if (ReferenceFiles.count(name)) continue;
            EXPECT_NE(name.find(".bad"), std::string::npos) << name << " is not in the run without a kill";
            EXPECT_NE(log.find("set aside as \"" + (ADir / name).string() + "\""), std::string::npos)
                << name << " was set aside without a word\n"
                << log;
        }
    }

    inline static testsupport::TSampleServer* Sample = nullptr;
    inline static testsupport::TempDir* Reference = nullptr;
    inline static bool ReferenceOk = false;
    inline static std::map<std::string, std::string> ReferenceFiles;
    inline static std::vector<std::string> Days;  // MARKET:CODE of the stocks whose bars are asked
};

}  // namespace

// The code-table step of a market writes the code table, then the minute, quote, big-order total
// and big-order minute files. Killed after each of those writes and started again against a
// server with nothing newer, all four carry the day's header and the code table's count.
TEST_F(StoreCrashE2E, CodeTableStepKilledAfterEachWriteLeavesTheFourFilesFollowingTheTable) {
    // One row: ASSERT ends the row, not the table.
    auto row = [&](const std::string& market, const std::string& point) {
        testsupport::TempDir dir("velmora-crash-");
        const TRunEnd first = runTerminal(dir.path(), Sample->port(), Days, point);
        ASSERT_TRUE(killed(first)) << first.text();
        const TRunEnd again = runTerminal(dir.path(), Sample->port(), Days);
        ASSERT_TRUE(again.exited && again.status == 0) << again.text() << "\n" << logOf(dir.path());

        const fs::path folder = platform::resolvePath(dir.path(), "data/" + market);
        const auto table = headOf(folder / "CodeNameEx.dat");
        ASSERT_TRUE(table);
        const uint32_t date = table->Date, count = table->Count;
        ASSERT_NE(date, 0u);
        ASSERT_GT(count, 0u);
        struct Companion {
            const char* name;
            size_t record;
        } companions[] = {{"Minute.dat", sizeof(TstkMinuteDatas)},
                          {"Detail.dat", sizeof(TstkDetailClientRec)},
                          {"IlvoDetail.dat", sizeof(TstkIlvoRealtime)},
                          {"IlvoMinute.dat", sizeof(TstkIlvoDataMinuteDatas)}};
        for (const Companion& c : companions) {
            const auto h = headOf(folder / c.name);
            EXPECT_TRUE(h) << c.name << " has no header";
            if (!h) continue;
            EXPECT_EQ(+h->Date, date) << c.name;
            EXPECT_EQ(+h->Count, count) << c.name;
            EXPECT_EQ(fs::file_size(folder / c.name), sizeof(TstkDataHeaderFull) + count * c.record)
                << c.name;
        }
        Check(dir.path());
    };
    for (const std::string market : {"sh", "sz"})
        for (const char* file :
             {"CodeNameEx.dat", "Minute.dat", "Detail.dat", "IlvoDetail.dat", "IlvoMinute.dat"}) {
            const std::string point = market + "/" + file + ":header";
            SCOPED_TRACE(point);
            row(market, point);
        }
}

// Killed at many moments of its writes (a file recreated at its new size, records in but not the
// header, the header written), the terminal started again ends with the store of a run without a
// kill.
TEST_F(StoreCrashE2E, KilledAtAnyWriteTheNextStartEndsWithTheWholeStore) {
    const char* const points[] = {
        // The code tables and the files that follow them.
        "sh/CodeNameEx.dat:resized",
        "sh/CodeNameEx.dat:records",
        "sz/CodeNameEx.dat:records",
        "sh/Minute.dat:resized",
        "sh/Minute.dat:records",
        "sh/Detail.dat:records",
        "sz/IlvoDetail.dat:resized",
        "sz/IlvoMinute.dat:records",
        // The per-stock ex-rights files and the journal header that says how far they go.
        "cq:records",
        "cq:header",
        "cq:records#3",
        "other/CQData.Dat:journal",
        // Day files, and the per-stock files the chart asks for beside them.
        "day:records",
        "day:header",
        "day:records#2",
        "day:header#3",
        "ivd:records",
        "ivd:header#2",
        "bsp:records#2",
        "sco:header",
    };
    for (const char* point : points) {
        SCOPED_TRACE(point);
        KillAndStartAgain(point);
    }
}
