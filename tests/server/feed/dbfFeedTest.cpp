// The feed worker over real store files in a scratch folder: what it writes, when it converts,
// what its events see, and that a failing event handler changes nothing of that.
#include "dbfFeed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "JMW_Protocol_Const.h"
#include "feedTestUtil.h"
#include "testDir.h"

using namespace quotefeed;
using feedtest::fixtureBytes;

namespace {

// The bytes are copied with memcpy because the fields lie at unaligned offsets such as 25 and 30.
// A field that would run past the end reads as zero, so a short or missing store file fails an
// expectation instead of reading out of bounds.
template <class T>
T at(const std::string& bytes, size_t off) {
    T v{};
    if (off + sizeof(T) <= bytes.size()) std::memcpy(&v, bytes.data() + off, sizeof v);
    return v;
}

// Header fields at their offsets in the 149-byte store header.
struct Head {
    uint32_t len, dataPos, count, date, time;
    uint8_t market, closed;
};
// The values are listed in the order of Head's members, not of the file: the market byte at 16
// lies before the count at 25, and the closed byte at 29 sits between count and date.
Head headOf(const std::string& f) {
    return {at<uint32_t>(f, 8),  at<uint32_t>(f, 12), at<uint32_t>(f, 25), at<uint32_t>(f, 30),
            at<uint32_t>(f, 34), at<uint8_t>(f, 16),  at<uint8_t>(f, 29)};
}

// The handlers made by events() capture this, so a Recorder must stay at its address and outlive
// the feed that holds them. Each test therefore declares it before the feed.
struct Recorder {
    std::vector<std::string> log;
    std::vector<uint32_t> newDays;
    std::vector<std::vector<uint8_t>> appendDay;
    int compared = 0, after = 0, finished = 0;
    // Read at each call, so it also acts on handlers already given to a feed. OnLog ignores it,
    // which lets a test look up the logged error of a handler that threw.
    bool throwing = false;

    TDBFFeedEvents events() {
        TDBFFeedEvents e;
        e.OnLog = [this](const std::string& t) { log.push_back(t); };
        e.OnNewDayData = [this](uint8_t, uint32_t d) {
            // Recorded before the throw, here and in the handlers below, so a failing call still
            // counts as a call.
            newDays.push_back(d);
            if (throwing) throw std::runtime_error("new day handler");
        };
        e.OnAppendDayData = [this](std::vector<uint8_t> m) {
            appendDay.push_back(std::move(m));
            if (throwing) throw std::runtime_error("append handler");
        };
        e.OnCompareData = [this](uint8_t, const TFeedSnapshot&, std::span<const TstkDetailRec>,
                                 std::span<const TstkDetailRec>) {
            ++compared;
            if (throwing) throw std::runtime_error("compare handler");
        };
        e.OnAfterConvert = [this](uint8_t, const TFeedSnapshot&, std::span<const TstkDetailRec>) {
            ++after;
            if (throwing) throw std::runtime_error("after handler");
        };
        e.OnDataChanged = [this](const std::string& f, uint8_t, uint32_t, uint32_t, TDateTime) {
            // Only the call with an empty file name is counted, as the one that closes a
            // conversion; calls that name a store file are not.
            if (f.empty()) ++finished;
            if (throwing) throw std::runtime_error("changed handler");
        };
        return e;
    }
    bool logged(const std::string& part) const {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Runs the conversion directly in the test's thread, with no Start and no queue, so the store and
// the recorder can be checked as soon as it returns. The result tells whether the file was
// converted.
bool process(TDBFThreadPool& feed, const char* fixture) {
    const auto b = fixtureBytes(fixture);
    return feed.ProcessFile(fixture, b);
}

}  // namespace

TEST(DbfFeed, WritesTheStoreFilesOfASnapshot) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    TDBFThreadPool feed(1, (dir / "sh").string());
    feed.SetEvents(rec.events());
    ASSERT_TRUE(process(feed, "sh_0935.dbf"));

    const std::string codes = readWholeFile(dir / "sh/CodeNameEx.dat");
    // The fixture has four rows, but row 0 is the snapshot row and gives no record, so three
    // records of 22 bytes follow the header: 149 + 66 = 215 bytes.
    ASSERT_EQ(codes.size(), 149u + 3 * 22);
    EXPECT_EQ(headOf(codes).count, 3u);
    EXPECT_EQ(headOf(codes).date, 20261217u);
    EXPECT_EQ(headOf(codes).time, 93500u);
    EXPECT_EQ(headOf(codes).market, 1);
    EXPECT_EQ(codes.substr(149 + 22, 6), "600000");
    // The explicit length of 5 takes the NUL into the comparison; a plain literal would end at the
    // H and not show that the field is padded.
    EXPECT_EQ(codes.substr(149 + 22 + 14, 5), std::string("PFYH\0", 5));

    const std::string detail = readWholeFile(dir / "sh/Detail.dat");
    ASSERT_EQ(detail.size(), 149u + 3 * 126);
    const Head h = headOf(detail);
    // The length field covers the records only, 3 * 126 = 378, without the 149 header bytes.
    EXPECT_EQ(h.len, 3u * 126);
    EXPECT_EQ(h.dataPos, 149u);
    EXPECT_EQ(h.count, 3u);
    EXPECT_EQ(h.closed, 0);
    EXPECT_EQ(detail.substr(149 + 126, 10), std::string("600000\0\0\0\0", 10));
    // The second record starts at 149 + 126 = 275. After its 10-byte code come floats, and Close
    // is the fifth of them: 275 + 10 + 16 = 301.
    EXPECT_FLOAT_EQ(at<float>(detail, 149 + 126 + 10 + 4 * 4), 10.5f);   // Close
    EXPECT_FLOAT_EQ(at<float>(detail, 149 + 126 + 10 + 5 * 4), 5000.f);  // Volume

    // Minute file: codes and the 09:35 slot (slot of 09:35 is 20 minutes after 09:15).
    const std::string minute = readWholeFile(dir / "sh/Minute.dat");
    ASSERT_EQ(minute.size(), 149u + 3 * 6692);
    EXPECT_EQ(minute.substr(149 + 6692, 6), "600000");
    const size_t slot = 149 + 6692 + 10 + 20 * 26;
    // The slot is picked by the snapshot's minute, 09:35, but carries the next minute, 936, as its
    // time.
    EXPECT_EQ(at<uint16_t>(minute, slot), 936);
    EXPECT_FLOAT_EQ(at<float>(minute, slot + 2 + 3 * 4), 10.5f);  // Close of the minute

    const std::string bulk = readWholeFile(dir / "sh/Bulk.txt");
    // One line more than there are records, because the snapshot row is written to the bulk file
    // too.
    EXPECT_EQ(std::count(bulk.begin(), bulk.end(), '\n'), 4);
    EXPECT_EQ(bulk.substr(bulk.size() - 2), "\r\n");
    EXPECT_EQ(rec.after, 1);
    EXPECT_EQ(rec.finished, 1);
    EXPECT_TRUE(rec.logged("处理DBF完成 Market=1"));
    EXPECT_EQ(feed.LastSnapshot().Time, 93500u);
}

TEST(DbfFeed, SameSnapshotTwiceConvertsOnce) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    TDBFThreadPool feed(2, (dir / "sz").string());
    feed.SetEvents(rec.events());
    EXPECT_TRUE(process(feed, "sz_0935.dbf"));
    EXPECT_FALSE(process(feed, "sz_0935.dbf"));
    EXPECT_EQ(rec.after, 1);
    EXPECT_TRUE(process(feed, "sz_closed.dbf"));  // a new time in row 0
    EXPECT_EQ(rec.after, 2);
    EXPECT_EQ(rec.compared, 1);  // the second snapshot of the day compares with the first
    EXPECT_EQ(headOf(readWholeFile(dir / "sz/Detail.dat")).closed, 1);
    // Files that are not valid are dropped without a trace in the store.
    EXPECT_FALSE(process(feed, "sz_flag12.dbf"));
    // Still the time of sz_closed.dbf, the last file that was accepted.
    EXPECT_EQ(headOf(readWholeFile(dir / "sz/Detail.dat")).time, 150300u);
}

TEST(DbfFeed, AnotherRowLengthIsRefusedAndTheStoreKept) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    TDBFThreadPool feed(1, (dir / "sh").string());
    feed.SetEvents(rec.events());
    ASSERT_TRUE(process(feed, "sh_0935.dbf"));
    // The whole file is compared, not just its header, so a refusal that rewrote even one record
    // would show.
    const std::string before = readWholeFile(dir / "sh/Detail.dat");
    EXPECT_FALSE(process(feed, "sh_wide.dbf"));
    EXPECT_TRUE(rec.logged("refused: row length 266, expected 265"));
    EXPECT_EQ(readWholeFile(dir / "sh/Detail.dat"), before);
    // This file has the right row length and is refused later, for the weekend date in its
    // snapshot row.
    EXPECT_FALSE(process(feed, "sh_saturday.dbf"));
    EXPECT_EQ(readWholeFile(dir / "sh/Detail.dat"), before);
}

TEST(DbfFeed, FirstSnapshotOfADayHandsOnThePreviousDay) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    TDBFThreadPool feed(1, (dir / "sh").string());
    feed.SetEvents(rec.events());
    ASSERT_TRUE(process(feed, "sh_prevday.dbf"));
    EXPECT_TRUE(rec.appendDay.empty());  // nothing stored before
    ASSERT_TRUE(process(feed, "sh_0935.dbf"));
    // The new-day event comes for the very first file as well, while a day-append message needs a
    // stored day to hand on.
    EXPECT_EQ(rec.newDays, (std::vector<uint32_t>{20261216, 20261217}));
    ASSERT_EQ(rec.appendDay.size(), 1u);
    // Turned into a string so that at() and substr can read the message like a store file.
    const std::string m(rec.appendDay[0].begin(), rec.appendDay[0].end());
    // Header (15 bytes, command at 12), then market, count, date and the records.
    EXPECT_EQ(at<uint32_t>(m, 2), m.size());
    EXPECT_EQ(at<uint16_t>(m, 12), 5000);
    EXPECT_EQ(at<uint8_t>(m, 15), 1);
    EXPECT_EQ(at<int32_t>(m, 16), 3);
    EXPECT_EQ(at<uint32_t>(m, 20), 20261216u);
    // Market, count and date take 1 + 4 + 4 = 9 bytes after the 15-byte header, so the records
    // start at 24 and end at 402. The declared 10 make the message 403 bytes long, one more than
    // its contents fill.
    ASSERT_EQ(m.size(), 25u + 3 * 126);  // the body is declared 10 bytes before the records
    EXPECT_EQ(m.substr(24 + 126, 6), "600000");
    EXPECT_FLOAT_EQ(at<float>(m, 24 + 126 + 26), 10.2f);  // the previous day's close
    EXPECT_TRUE(rec.logged("需要更新日文件 (DetailDate=2026-12-16 15:00:00, NewDate=2026-12-17 09:35:00)"));
    EXPECT_EQ(rec.compared, 0);  // another day: nothing to compare
}

TEST(DbfFeed, InnerOuterCountsFromTheFirstSnapshotAfterTheOpening) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    TDBFThreadPool feed(1, (dir / "sh").string());
    feed.SetEvents(rec.events());
    // Reads the store afresh at each call. The two floats at 118 and 122 are the last 8 bytes of
    // the 126-byte record.
    auto innerOuter = [&] {
        const std::string d = readWholeFile(dir / "sh/Detail.dat");
        return std::make_pair(at<float>(d, 149 + 126 + 118), at<float>(d, 149 + 126 + 122));
    };
    ASSERT_TRUE(process(feed, "sh_0925.dbf"));
    ASSERT_TRUE(process(feed, "sh_0930.dbf"));
    // What decides is the time already in the store, not that of the incoming file: sh_0930.dbf is
    // converted over a 09:25:00 store and counts nothing.
    EXPECT_EQ(innerOuter(), std::make_pair(0.0f, 0.0f));  // stored 09:25:00, before the opening
    ASSERT_TRUE(process(feed, "sh_0935.dbf"));
    // Nothing was counted before, so all 5000 lots are added at once. The price 10.50 is below the
    // ask of 10.51, which puts them on the inner side.
    EXPECT_EQ(innerOuter(), std::make_pair(5000.0f, 0.0f));  // stored 09:30:03: counted, below the ask
}

TEST(DbfFeed, FailingHandlersDoNotStopTheConversion) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    rec.throwing = true;
    TDBFThreadPool feed(1, (dir / "sh").string());
    feed.SetEvents(rec.events());
    ASSERT_TRUE(process(feed, "sh_prevday.dbf"));
    ASSERT_TRUE(process(feed, "sh_0935.dbf"));
    ASSERT_TRUE(process(feed, "sh_0936.dbf"));
    // The day-append message the handler did not take is offered again with the next file.
    ASSERT_EQ(rec.appendDay.size(), 2u);
    // Offered once with sh_0935.dbf and once with sh_0936.dbf. Both calls threw, so the same bytes
    // came twice and the day is still pending below.
    EXPECT_EQ(rec.appendDay[1], rec.appendDay[0]);
    EXPECT_EQ(feed.PendingDays(), std::vector<std::string>{feed.PendingDayFile(20261216)});
    // Only sh_0936.dbf finds a stored snapshot of its own day to compare with.
    EXPECT_EQ(rec.compared, 1);
    EXPECT_EQ(rec.after, 3);
    EXPECT_EQ(headOf(readWholeFile(dir / "sh/Detail.dat")).time, 93603u);
    EXPECT_EQ(feed.LastSnapshot().Time, 93603u);
    for (const char* h : {"OnAppendDayData", "OnCompareData", "OnAfterConvert", "OnNewDayData"})
        EXPECT_TRUE(rec.logged(std::string("error: ") + h)) << h;
}

TEST(DbfFeed, ADayAppendThatFailsIsKeptUntilTheHandlerTakesIt) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    // One failure is used up by the first feed and one by the feed after the restart, so the third
    // offer succeeds.
    int failures = 2;
    // Builds a new set of handlers for each feed, all referring to the same rec and failures, so
    // the count runs on across the restart.
    auto events = [&] {
        auto e = rec.events();
        e.OnAppendDayData = [&](std::vector<uint8_t> m) {
            rec.appendDay.push_back(std::move(m));
            if (failures > 0) {
                --failures;
                throw std::runtime_error("database is locked");
            }
        };
        return e;
    };
    {
        // The enclosing block destroys this feed before the second one opens the same folder; that
        // is the restart.
        TDBFThreadPool feed(1, (dir / "sh").string());
        feed.SetEvents(events());
        ASSERT_TRUE(process(feed, "sh_prevday.dbf"));
        ASSERT_TRUE(process(feed, "sh_0935.dbf"));  // the new day is converted all the same
        EXPECT_EQ(headOf(readWholeFile(dir / "sh/Detail.dat")).date, 20261217u);
        EXPECT_TRUE(rec.logged("error: OnAppendDayData: database is locked"));
        ASSERT_EQ(rec.appendDay.size(), 1u);
        const std::string kept = feed.PendingDayFile(20261216);
        EXPECT_EQ(kept, (dir / "sh/AppendDay.20261216.pending").string());
        const std::string bytes = readWholeFile(kept);  // the message itself, byte for byte
        // The handler moved its argument away before it threw, so the kept file has to come from
        // bytes the feed still held itself.
        EXPECT_EQ(bytes, std::string(rec.appendDay[0].begin(), rec.appendDay[0].end()));
        EXPECT_TRUE(rec.logged("is kept in \"" + kept + "\""));
    }
    // A restart loses nothing: the next feed over the folder offers it first, even with a file
    // that is not new.
    TDBFThreadPool feed(1, (dir / "sh").string());
    feed.SetEvents(events());
    // True although the store already holds this snapshot: the check for a repeated file works
    // within one feed and starts anew with the next.
    EXPECT_TRUE(process(feed, "sh_0935.dbf"));
    ASSERT_EQ(rec.appendDay.size(), 2u);  // the second failure
    EXPECT_EQ(feed.PendingDays().size(), 1u);
    EXPECT_FALSE(process(feed, "sh_0935.dbf"));  // the same snapshot again: not converted
    ASSERT_EQ(rec.appendDay.size(), 3u);         // but the kept day went over
    EXPECT_EQ(rec.appendDay[2], rec.appendDay[0]);
    EXPECT_TRUE(feed.PendingDays().empty());
    EXPECT_TRUE(rec.logged("handed over after an earlier failure"));
    ASSERT_TRUE(process(feed, "sh_0936.dbf"));
    EXPECT_EQ(rec.appendDay.size(), 3u);  // once taken, never again
}

TEST(DbfFeed, AKeptFileThatIsNoDayAppendMessageIsSetAside) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    TDBFThreadPool feed(1, (dir / "sh").string());
    feed.SetEvents(rec.events());
    // The folder must exist before the stream below opens its file, and no conversion has run yet
    // that could have made it.
    std::filesystem::create_directories(dir / "sh");
    { std::ofstream(feed.PendingDayFile(20261215), std::ios::binary) << std::string(40, 'x'); }
    ASSERT_TRUE(process(feed, "sh_prevday.dbf"));
    EXPECT_TRUE(rec.appendDay.empty());
    EXPECT_TRUE(feed.PendingDays().empty());
    // Under the new name the file stays on disk but is no longer listed as pending, so it is not
    // taken for a kept day again.
    EXPECT_TRUE(std::filesystem::exists(feed.PendingDayFile(20261215) + ".bad"));
    EXPECT_TRUE(rec.logged("is no day-append message"));
}

TEST(DbfFeed, OnlyTheSnapshotRowGivesEmptyStoreFiles) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    TDBFThreadPool feed(1, (dir / "sh").string());
    feed.SetEvents(rec.events());
    ASSERT_TRUE(process(feed, "sh_snapshot_only.dbf"));
    for (const char* f : {"CodeNameEx.dat", "Detail.dat", "Minute.dat"}) {
        const std::string b = readWholeFile(dir / "sh" / f);
        EXPECT_EQ(b.size(), 149u) << f;
        EXPECT_EQ(headOf(b).count, 0u) << f;
        // The date comes from the snapshot row, so it is set even with no records.
        EXPECT_EQ(headOf(b).date, 20261217u) << f;
    }
    // The first line end is also the last two bytes of the file, so there is exactly one line.
    EXPECT_EQ(readWholeFile(dir / "sh/Bulk.txt").find("\r\n"), readWholeFile(dir / "sh/Bulk.txt").size() - 2);
}

TEST(DbfFeed, WorkerTakesPostedFiles) {
    const auto dir = freshTestDir("feed");
    Recorder rec;
    std::mutex lock;
    TDBFThreadPool feed(1, (dir / "sh").string());
    auto ev = rec.events();
    // Replaces the recorder's handler before the feed gets the events, because log lines can come
    // from the posting thread and from the worker, and two unguarded push_back calls could corrupt
    // the vector.
    ev.OnLog = [&](const std::string& t) {
        std::lock_guard<std::mutex> g(lock);
        rec.log.push_back(t);
    };
    feed.SetEvents(ev);
    feed.Start();
    // A missing file is turned down by the call itself, and its log line must be there by the time
    // the call returns.
    EXPECT_FALSE(feed.PostFileChange((dir / "missing.dbf").string()));
    EXPECT_TRUE(rec.logged("文件不存在 "));
    EXPECT_TRUE(feed.PostFileChange(feedtest::fixture("sh_0935.dbf").string()));
    EXPECT_TRUE(feed.PostFileChange(feedtest::fixture("sh_0936.dbf").string()));
    // Bounds the wait, so a stuck worker fails the expectation on Pending after ten seconds
    // instead of hanging the test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (feed.Pending() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(feed.Pending(), 0);
    // Relies on Pending counting a file until its conversion is done; if it dropped when the file
    // was merely taken from the queue, this could still read an earlier time.
    EXPECT_EQ(feed.LastSnapshot().Time, 93603u);
}
