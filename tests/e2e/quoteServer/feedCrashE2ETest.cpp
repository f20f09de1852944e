// quote-server killed at named writes of its feed store (VELMORA_CRASH_AT) while it converts a
// day's exchange files, then started again over the same folders: once it has converted the files
// the folder holds and the rest of the day's files, every store file of both markets is the one a
// run without the kill leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quoteServerProcess.h"
#include "sampleGenerator.h"
#include "testDir.h"
#include "waitUntil.h"

using quoteserver::QuoteServerProcess;
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kStepMs{60000};  // one file converted; generous under load

// The day as the exchanges' distributors deliver it: each file written beside the watched name,
// then moved in.
struct TSnapshot {
    const char* fixture;
    const char* as;
    int market;
};
const TSnapshot kDay[] = {
    {"sh_prevday.dbf", "SHOW2003.DBF", 1},
    {"sh_0935.dbf", "SHOW2003.DBF", 1},
    {"sz_0935.dbf", "sjshq.dbf", 2},
    {"sh_0936.dbf", "SHOW2003.DBF", 1},
};

void feedFile(const fs::path& dir, const TSnapshot& s) {
    const auto tmp = dir / ".incoming";
    fs::copy_file(fs::path(FEED_FIXTURES) / s.fixture, tmp, fs::copy_options::overwrite_existing);
    fs::rename(tmp, dir / s.as);
}

// How many files of a market the server's log says were converted.
int converted(const QuoteServerProcess& server, int market) {
    const std::string log = server.log(), mark = "处理DBF完成 Market=" + std::to_string(market);
    int n = 0;
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) ++n;
    return n;
}

// The store files of both markets with their bytes (the sector files carry the time they were
// made; the feed's temporary file is rewritten before each use).
std::map<std::string, std::string> storeFiles(const fs::path& store) {
    std::map<std::string, std::string> out;
    for (const char* market : {"sh", "sz"}) {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(store / market, ec)) {
            if (!e.is_regular_file() || e.path().extension() == ".tmp") continue;
            out[fs::relative(e.path(), store).string()] = readWholeFile(e.path());
        }
    }
    return out;
}

class FeedCrashE2E : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::make_unique<testsupport::TempDir>("velmora-feedcrash-");
        Db = (Dir->path() / "quotes.db").string();
        sample::SampleOptions o;
        o.stocksPerMarket = 6;
        o.tradingDays = 60;
        o.users = {{"demo", "demo", 16}};
        sample::generateSample(Db, o);
    }

    std::unique_ptr<QuoteServerProcess> Start(const fs::path& feed, const std::string& crashAt, int run) {
        QuoteServerProcess::Options po;
        po.exe = QUOTE_SERVER_EXE;
        po.db = Db;
        po.logFile = (Dir->path() / ("server-" + std::to_string(run) + ".log")).string();
        po.extraArgs = {"--push-ms", "0", "--threads", "2", "--feed", feed.string()};
        if (!crashAt.empty()) po.env = {"VELMORA_CRASH_AT=" + crashAt};
        auto server = std::make_unique<QuoteServerProcess>(po);
        server->start();
        return server;
    }

    // Feeds the day's files from AFrom on, each once the one before is converted. The index of
    // the file during which the server died, or -1 when it converted them all.
    static int FeedDay(QuoteServerProcess& server, const fs::path& feed, size_t from, int& status) {
        for (size_t i = from; i < std::size(kDay); ++i) {
            const int before = converted(server, kDay[i].market);
            feedFile(feed, kDay[i]);
            bool died = false;
            const bool done = eventually(
                [&] {
                    if (converted(server, kDay[i].market) > before) return true;
                    status = server.waitExit(0);
                    return died = status != -1;
                },
                kStepMs);
            EXPECT_TRUE(done) << kDay[i].fixture << " was not converted\n" << server.log();
            if (died) return int(i);
        }
        return -1;
    }

    std::unique_ptr<testsupport::TempDir> Dir;
    std::string Db;
};

}  // namespace

TEST_F(FeedCrashE2E, KilledAtAnyWriteOfItsStoreTheNextStartEndsWithTheWholeStore) {
    // The run without a kill.
    const fs::path refFeed = Dir->path() / "ref";
    fs::create_directories(refFeed);
    {
        auto server = Start(refFeed, "", 0);
        int status = 0;
        ASSERT_EQ(FeedDay(*server, refFeed, 0, status), -1);
        EXPECT_EQ(server->stop(), 0) << server->log();
    }
    const auto reference = storeFiles(refFeed / "store");
    ASSERT_TRUE(reference.count("sh/CodeNameEx.dat") && reference.count("sz/Minute.dat"));

    struct Row {
        const char* point;
    } rows[] = {
        // The first file of the day: a new store.
        {"sh/CodeNameEx.dat:resized"},
        {"sh/CodeNameEx.dat:records"},
        {"sh/Detail.dat:records"},
        {"sh/Minute.dat:records"},
        {"sh/Minute.dat:header"},
        {"sh/IlvoMinute.dat:records"},
        // The first file of the next day: the day changes in every file.
        {"sh/CodeNameEx.dat:header#2"},
        {"sh/Detail.dat:records#2"},
        {"sh/Detail.dat:header#2"},
        {"sh/Minute.dat:records#3"},
        // Shenzhen's first file, and a later Shanghai file of the same day.
        {"sz/Detail.dat:resized"},
        {"sz/Minute.dat:header"},
        {"sh/Detail.dat:records#3"},
        {"sh/Minute.dat:header#3"},
    };
    int run = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.point);
        const fs::path feed = Dir->path() / ("feed-" + std::to_string(run));
        fs::create_directories(feed);
        int status = 0;
        auto server = Start(feed, r.point, run++);
        const int died = FeedDay(*server, feed, 0, status);
        ASSERT_GE(died, 0) << r.point << " was not reached\n" << server->log();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // Started again over the same folders: it converts what the folder holds, then the rest.
        // The folder holds a Shanghai file, and Shenzhen's once it was moved in.
        const int sz = died >= 2 ? 1 : 0;
        server = Start(feed, "", run++);
        ASSERT_TRUE(
            eventually([&] { return converted(*server, 1) >= 1 && converted(*server, 2) >= sz; }, kStepMs))
            << server->log();
        ASSERT_EQ(FeedDay(*server, feed, size_t(died) + 1, status), -1);
        EXPECT_EQ(server->stop(), 0) << server->log();

        const auto files = storeFiles(feed / "store");
        for (const auto& [name, bytes] : reference) {
            const auto it = files.find(name);
            if (it == files.end()) {
                ADD_FAILURE() << name << " is missing";
                continue;
            }
            EXPECT_TRUE(it->second == bytes) << name << " differs from the run without a kill";
        }
        for (const auto& f : files)
            EXPECT_TRUE(reference.count(f.first)) << f.first << " is not in the run without a kill\n"
                                                  << server->log();
    }
}
