// quote-server with its quote-file feed, end to end: the program started over a sample database
// and a watched folder, a terminal on the project's socket client logged in and registered for a
// Shanghai quote, and exchange quote files (written by an outside dBASE writer) moved into the
// folder: each new snapshot arrives at the terminal as a pushed quote.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "MemRW.h"
#include "e2eTerminal.h"
#include "gbkText.h"
#include "peerProcess.h"
#include "quoteDatabase.h"
#include "quoteServerProcess.h"
#include "sampleGenerator.h"
#include "socketClient.h"

using namespace quoteserver;

using testpeers::app;
using testpeers::waitUntil;

namespace {
using namespace e2eterminal;

// The feed folder takes a file the way the exchanges' distributors do: written beside it, then
// moved in under the watched name.
void feedFile(const std::filesystem::path& dir, const char* fixture, const char* as) {
    const auto tmp = dir / ".incoming";
    std::filesystem::copy_file(std::filesystem::path(FEED_FIXTURES) / fixture, tmp,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(tmp, dir / as);
}

// The pushed quote of one code, with its market date and time, or nothing within the wait.
struct Pushed {
    uint32_t date = 0, time = 0;
    float close = 0;
};
std::optional<Pushed> pushedQuote(Terminal& t, uint8_t market, const std::string& code, float close) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kWaitMs) {
        std::vector<uint8_t> p;
        try {
            p = t.expect(TCmdID::SingleHQ, static_cast<int>(kWaitMs - timer.elapsed()));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (field<uint8_t>(p, 0) != market) continue;
        const uint16_t n = field<uint16_t>(p, 10);
        for (uint16_t i = 0; i < n; ++i) {
            const size_t rec = 12 + size_t(i) * sizeof(TstkDetailRec);
            if (text(p, rec, 10) == code && field<float>(p, rec + 26) == close)
                return Pushed{field<uint32_t>(p, 2), field<uint32_t>(p, 6), close};
        }
    }
    return std::nullopt;
}

// A scratch folder with an empty feed folder and a sample database of ten stocks a market (with
// the sample's demo account).
struct FeedFolder {
    std::filesystem::path dir, feed;
    std::string db;
    FeedFolder() {
        char tmpl[] = "/tmp/velmora-e2e-feed-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("no scratch folder");
        dir = tmpl;
        feed = dir / "feed";
        std::filesystem::create_directories(feed);
        db = (dir / "quotes.db").string();
        sample::SampleOptions o;
        o.stocksPerMarket = 10;
        o.tradingDays = 120;
        sample::generateSample(db, o);
    }
    ~FeedFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The quote-server over the database, watching the feed folder, with no timed pushes: what
    // arrives comes from the feed.
    QuoteServerProcess::Options server() const {
        QuoteServerProcess::Options po;
        po.exe = QUOTE_SERVER_EXE;
        po.db = db;
        po.extraArgs = {"--push-ms", "0", "--threads", "2", "--feed", feed.string()};
        return po;
    }
};

// The 32-bit field at AOffset of a store file (0 while the file is shorter).
uint32_t storeField(const std::filesystem::path& AFile, size_t AOffset) {
    std::ifstream in(AFile, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    uint32_t v = 0;
    if (b.size() >= AOffset + 4) std::memcpy(&v, b.data() + AOffset, 4);
    return v;
}

}  // namespace

TEST(QuoteServerFeedE2E, FedSnapshotsArePushedToTheRegisteredTerminal) {
    FeedFolder run;
    const auto& feed = run.feed;
    const std::string& db = run.db;
    QuoteServerProcess server(run.server());
    server.start();

    Terminal t(server.port());
    ASSERT_EQ(t.login("demo", "demo"), 255);
    t.send([](std::span<uint8_t> b) {
        auto list = TjmwPackFromClient::RegisteHQ_Begin(b);
        list.AddStock(1, "600000");
        return TjmwPackFromClient::RegisteHQ_End(b, 3);
    });
    t.expect(TCmdID::SingleHQ);  // the answer to the registration

    // The close of the day before, then the first snapshot of the new day.
    feedFile(feed, "sh_prevday.dbf", "SHOW2003.DBF");
    const auto prev = pushedQuote(t, 1, "600000", 10.2f);
    ASSERT_TRUE(prev) << server.log();
    EXPECT_EQ(prev->date, 20261216u);
    feedFile(feed, "sh_0935.dbf", "SHOW2003.DBF");
    const auto first = pushedQuote(t, 1, "600000", 10.5f);
    ASSERT_TRUE(first) << server.log();
    EXPECT_EQ(first->date, 20261217u);
    EXPECT_EQ(first->time, 93500u);
    {
        // The previous day's last quote became its day bar.
        TDBConnection check;
        openQuoteDatabase(check, db, true);
        TDBQuery q(&check);
        q.SQL =
            "SELECT open, close, volume FROM day_bars WHERE market = 1 AND code = '600000' AND date = "
            "20261216";
        q.Open();
        ASSERT_FALSE(q.Eof()) << server.log();
        EXPECT_FLOAT_EQ(float(q.AsFloat(0)), 10.25f);
        EXPECT_FLOAT_EQ(float(q.AsFloat(1)), 10.2f);
        EXPECT_FLOAT_EQ(float(q.AsFloat(2)), 5000.0f);
    }

    // A price change in the next snapshot arrives as the next push.
    feedFile(feed, "sh_0936.dbf", "SHOW2003.DBF");
    const auto second = pushedQuote(t, 1, "600000", 10.55f);
    ASSERT_TRUE(second) << server.log();
    EXPECT_EQ(second->time, 93603u);

    // With Shenzhen's file of the same day the sector pass runs over both markets; its sector
    // quotes reach the database that every sector request reads.
    feedFile(feed, "sz_0935.dbf", "sjshq.dbf");
    const auto plate = feed / "store/plate/Detail.dat";
    ASSERT_TRUE(waitUntil([&] { return storeField(plate, 30) == 20261217u; }, kWaitMs)) << server.log();
    // Sector record 0 of the file: code at 149, Close at 149 + 18.
    std::string code;
    float close = 0;
    {
        std::ifstream in(plate, std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(b.size(), 149u + 34);
        code = b.substr(149, 6);
        std::memcpy(&close, b.data() + 149 + 18, 4);
    }
    TDBConnection check;
    openQuoteDatabase(check, db, true);
    double stored = -1;
    waitUntil(
        [&] {
            TDBQuery q(&check);
            q.SQL = "SELECT close FROM sector_quotes WHERE code = ?1";
            q.SetParam(1, code);
            q.Open();
            stored = q.Eof() ? -1 : q.AsFloat(0);
            return stored == double(close);
        },
        kWaitMs);
    EXPECT_EQ(stored, double(close)) << code << "\n" << server.log();

    // The store files of the feed are there for the rest of the server.
    EXPECT_TRUE(std::filesystem::exists(feed / "store/sh/Detail.dat"));
    EXPECT_TRUE(std::filesystem::exists(feed / "store/sh/Bulk.txt"));
    const int status = server.stop(5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << server.log();
}

TEST(QuoteServerFeedE2E, ADayAppendBlockedByALockedDatabaseIsHandedOverLater) {
    FeedFolder run;
    const auto& feed = run.feed;
    const std::string& db = run.db;
    QuoteServerProcess server(run.server());
    server.start();

    auto storedDate = [&] { return storeField(feed / "store/sh/Detail.dat", 30); };
    auto dayBars = [&] {
        TDBConnection check;
        openQuoteDatabase(check, db, true);
        TDBQuery q(&check);
        q.SQL = "SELECT count(*) FROM day_bars WHERE market = 1 AND date = 20261216";
        q.Open();
        return q.AsInteger(0);
    };
    feedFile(feed, "sh_prevday.dbf", "SHOW2003.DBF");
    ASSERT_TRUE(waitUntil([&] { return storedDate() == 20261216u; }, kWaitMs)) << server.log();

    // Another program holds the database while the first snapshot of the next day arrives.
    TDBConnection holder;
    openQuoteDatabase(holder, db, false);
    holder.ExecuteDirect("BEGIN EXCLUSIVE");
    feedFile(feed, "sh_0935.dbf", "SHOW2003.DBF");
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string log = server.log();
            return log.find("OnAppendDayData") != std::string::npos &&
                   log.find("database is locked") != std::string::npos;
        },
        kWaitMs))
        << server.log();
    // The store has moved on to the new day; the previous day waits beside it.
    ASSERT_TRUE(waitUntil([&] { return storedDate() == 20261217u; }, kWaitMs)) << server.log();
    EXPECT_TRUE(std::filesystem::exists(feed / "store/sh/AppendDay.20261216.pending")) << server.log();
    holder.ExecuteDirect("ROLLBACK");
    EXPECT_EQ(dayBars(), 0);

    // The same file once more: nothing new to convert, but the day goes in.
    feedFile(feed, "sh_0935.dbf", "SHOW2003.DBF");
    ASSERT_TRUE(waitUntil([&] { return dayBars() > 0; }, kWaitMs)) << server.log();
    EXPECT_FALSE(std::filesystem::exists(feed / "store/sh/AppendDay.20261216.pending"));
    {
        TDBConnection check;
        openQuoteDatabase(check, db, true);
        TDBQuery q(&check);
        q.SQL = "SELECT close FROM day_bars WHERE market = 1 AND code = '600000' AND date = 20261216";
        q.Open();
        ASSERT_FALSE(q.Eof());
        EXPECT_FLOAT_EQ(float(q.AsFloat(0)), 10.2f);  // the previous day's last quote
    }
    const int status = server.stop(5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << server.log();
}

TEST(QuoteServerSyncE2E, PerStockStoresFollowTheDatabaseOnEachSync) {
    char tmpl[] = "/tmp/velmora-e2e-sync-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir(tmpl);
    const std::string db = (dir / "quotes.db").string();
    sample::SampleOptions o;
    o.stocksPerMarket = 10;
    o.tradingDays = 120;
    o.users = {{"demo", "demo", 16}};
    sample::generateSample(db, o);
    TDBConnection conn;
    openQuoteDatabase(conn, db, false);
    std::string code;
    {
        TDBQuery q(&conn);
        q.SQL = "SELECT code FROM bs_points WHERE market = 1 ORDER BY code LIMIT 1";
        q.Open();
        ASSERT_FALSE(q.Eof());
        code = q.AsString(0);
    }
    QuoteServerProcess::Options po;
    po.exe = QUOTE_SERVER_EXE;
    po.db = db;
    po.extraArgs = {"--push-ms", "0", "--sync-store", (dir / "store").string()};
    QuoteServerProcess server(po);
    server.start();

    const auto file = dir / "store/sh/bsp" / (code + ".bsp");
    auto countOf = [&] {
        std::ifstream in(file, std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), {});
        uint32_t n = 0;
        if (b.size() >= 29) std::memcpy(&n, b.data() + 25, 4);
        return n;
    };
    uint32_t before = 0;
    ASSERT_TRUE(waitUntil([&] { return (before = countOf()) > 0; }, kWaitMs)) << server.log();
    {
        TDBQuery q(&conn);
        q.SQL = "INSERT INTO bs_points(market, code, date, ztype) VALUES(1, ?1, 29991231, 1)";
        q.SetParam(1, code);
        q.ExecSQL();
    }
    server.command("sync");
    EXPECT_TRUE(waitUntil([&] { return countOf() == before + 1; }, kWaitMs)) << server.log();
    const int status = server.stop(5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << server.log();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
