// The older in-memory ex-rights table: the order of its keys and events, the market rule of its
// lookups, its file byte for byte against bytes written independently (cqTableFixtures.py), and
// damaged files and keys of another length refused whole with a log line.
#include "Stock.CQ.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "FileStream.h"
#include "FrameworkLog.h"
#include "storeTestUtil.h"
#include "testUtil.h"

using namespace storetest;
using Stock::CQ::TstkCQManager;
namespace fs = std::filesystem;

namespace {

// cqTableFixtures.py: a file is its header (zero except the runs given) and the bytes after it.
std::vector<uint8_t> file(const char* countHex, std::string_view bodyHex) {
    // Byte 12 holds 0x95, which is 149, the length of the header itself, and byte 25 the number of
    // keys. The count is given apart from the body so that a test can make the two disagree.
    auto b = testutil::sparse(149, {{12, "95"}, {25, countHex}});
    const auto body = testutil::fromHex(bodyHex);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A key is 8 letters, a 4-byte little-endian event count, then 20 bytes an event: the day as an
// integer and four floats. The bytes 328b3401 read as 20220722. SZ000001 takes 12 + 20 bytes,
// SH600000 12 + 3 * 20 and SH600036 its bare 12, 116 in all, so the whole file ends at offset 265.
constexpr std::string_view kTableBody =
    "535a30303030303101000000328b3401d578693e000000000000000000000000534836303030303003000000ac633401cdcccc3d"
    "9a"
    "99993e0000000000000000d8b134010000003f000000000000000000000000d8b134010000803e00000000cdcccc3d0000904053"
    "48"
    "36303030333600000000";

// The table of the fixture, built in the order the script describes.
void fillFixtureTable(TstkCQManager& t) {
    // With an event, Add returns the place of the event within its key: 20210604 goes in front of
    // 20230616 and gives 0 again. With a key alone it returns the index of the key, hence 2 for
    // SH600036.
    EXPECT_EQ(t.Add("SZ000001", 20220722, 0.228f, 0, 0, 0), 0);
    EXPECT_EQ(t.Add("SH600000", 20230616, 0.25f, 0, 0.1f, 4.5f), 0);
    EXPECT_EQ(t.Add("SH600000", 20210604, 0.1f, 0.3f, 0, 0), 0);
    EXPECT_EQ(t.Add("SH600000", 20230616, 0.5f, 0, 0, 0), 1);  // before the older one of its date
    EXPECT_EQ(t.Add("SH600036"), 2);
}

// The log receiver is a plain function without a context pointer, so its lines have to be kept in
// globals, and each access to them takes this lock.
std::mutex g_logLock;
std::vector<std::string> g_log;
void logLine(std::string_view s) {
    std::lock_guard<std::mutex> g(g_logLock);
    g_log.emplace_back(s);
}

class StockCQ : public ::testing::Test {
protected:
    void SetUp() override {
        // The receiver is one setting for the whole program. The former one is kept and put back
        // in TearDown, so later tests don't write into this list.
        prev = SetFrameworkLogProc(&logLine);
        std::lock_guard<std::mutex> g(g_logLock);
        g_log.clear();
    }
    void TearDown() override { SetFrameworkLogProc(prev); }
    // Returns a copy made under the lock, so the caller can look through the lines without holding
    // it.
    std::vector<std::string> log() {
        std::lock_guard<std::mutex> g(g_logLock);
        return g_log;
    }
    TFrameworkLogProc prev = nullptr;
    testutil::TempDir dir;
};

TEST_F(StockCQ, KeysKeepTheirOrderAndEventsTheirDates) {
    TstkCQManager t;
    fillFixtureTable(t);
    ASSERT_EQ(t.Count(), 3);
    // Keys stay in the order they were added, not sorted: SZ000001 comes before SH600000.
    EXPECT_EQ(t.Keys(0), "SZ000001");
    EXPECT_EQ(t.Keys(1), "SH600000");
    EXPECT_EQ(t.Add("sh600000"), 1);  // keys compare without regard to case, as a string list does
    EXPECT_EQ(t.Count(), 3);
    const auto& sh = t.Records(1);
    ASSERT_EQ(sh.size(), 3u);
    EXPECT_EQ(sh[0].FDate, 20210604u);
    EXPECT_EQ(sh[1].FDate, 20230616u);
    EXPECT_FLOAT_EQ(sh[1].v1_Dividend, 0.5f);  // the newest of a date first
    EXPECT_FLOAT_EQ(sh[2].v1_Dividend, 0.25f);
    EXPECT_FLOAT_EQ(sh[2].v4_Issue, 0.1f);
    EXPECT_FLOAT_EQ(sh[2].v5_IssuePrice, 4.5f);
    // A date-time is taken as its day.
    EXPECT_EQ(t.Add("SH600036", EncodeDate(2024, 3, 5) + 0.75, 1, 2, 3, 4), 0);
    // Key 2 had no events until the call above, so its new event is at 0. The fraction 0.75 must
    // neither reach the stored date nor round it up to the next day.
    EXPECT_EQ(t.Records(2).at(0).FDate, 20240305u);
    EXPECT_FLOAT_EQ(t.Records(2).at(0).v2_Bonus_Extension, 2.0f);
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.IndexOf("SH600000"), -1);
}

TEST_F(StockCQ, LookupsTakeShanghaiForMarketOneAndShenzhenForEveryOther) {
    TstkCQManager t;
    // The same six digits under both prefixes, with dividends 1 and 2, so the value returned tells
    // which key the lookup took.
    t.Add("SH000001", 20240102, 1, 0, 0, 0);
    t.Add("SZ000001", 20240103, 2, 0, 0, 0);
    struct {
        uint8_t market;
        bool found;
        float dividend;
    } cases[] = {{1, true, 1}, {2, true, 2}, {0, true, 2}, {3, true, 2}, {255, true, 2}};
    for (const auto& c : cases) {
        // Five entries are there beforehand: a lookup that appended would leave six, not one.
        std::vector<TstkCQData> d(5);  // emptied first
        EXPECT_EQ(t.GetDataByCode("000001", c.market, d), c.found) << int(c.market);
        ASSERT_EQ(d.size(), 1u) << int(c.market);
        EXPECT_FLOAT_EQ(d[0].v1_Dividend, c.dividend) << int(c.market);
    }
    // A miss has to empty the vector as well, otherwise a caller who ignores the result would read
    // the events of an earlier stock.
    std::vector<TstkCQData> d(2);
    EXPECT_FALSE(t.GetDataByCode("600000", 1, d));
    EXPECT_TRUE(d.empty());
}

TEST_F(StockCQ, SavesTheFileByteForByteAndLoadsItBack) {
    TstkCQManager t;
    fillFixtureTable(t);
    // The same name serves the full table and later the empty one, so the second save also shows
    // that an existing longer file is replaced and not just overwritten at its start.
    const auto name = dir.file("cq.dat");
    ASSERT_TRUE(t.SaveToFile(name));
    EXPECT_EQ(hexOf(readBytes(name)), hexOf(file("03", kTableBody)));
    EXPECT_FALSE(fs::exists(name + ".tmp"));

    TstkCQManager back;
    back.Add("SH999999", 20200101, 9, 9, 9, 9);  // replaced by the file's keys
    ASSERT_TRUE(back.LoadFromFile(name));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.IndexOf("SH999999"), -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Keys(i), t.Keys(i));
        ASSERT_EQ(back.Records(i).size(), t.Records(i).size());
        // Compares the raw memory of the events, 20 bytes each, so every field is covered bit for
        // bit. This holds only while TstkCQData is 20 bytes without padding.
        EXPECT_EQ(hexOf(back.Records(i).data(), back.Records(i).size() * 20),
                  hexOf(t.Records(i).data(), t.Records(i).size() * 20));
    }
    // An empty table is a header alone.
    TstkCQManager none;
    ASSERT_TRUE(none.SaveToFile(name));
    EXPECT_EQ(hexOf(readBytes(name)), hexOf(file("00", "")));
    // A header with zero keys is a valid file: loading it succeeds and empties the three keys held
    // before, unlike a damaged file, which changes nothing.
    ASSERT_TRUE(back.LoadFromFile(name));
    EXPECT_EQ(back.Count(), 0);
    EXPECT_TRUE(log().empty());
}

TEST_F(StockCQ, DamagedFilesAreRefusedWholeAndTheTableKeepsWhatItHeld) {
    const auto good = file("03", kTableBody);
    // One byte less than the 149 of the header, the longest file that is still too short.
    std::vector<uint8_t> shortHead(good.begin(), good.begin() + 148);
    // The text in why pins the check that refuses the file, not just the refusal. Keys are counted
    // from 1 and offsets from the start of the file: four stray bytes after the 265 good ones are
    // key 4 at offset 265, and a count cut after those 8 letters is at 273. Three events need 60
    // bytes, so 50 are too few.
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"shorter than a header", shortHead, "148 bytes, shorter than the 149-byte header"},
        {"a last key cut off", file("03", std::string(kTableBody) + "53483630"),
         "key 4 is cut off after 4 of 8 bytes at offset 265"},
        {"a count cut off", file("04", std::string(kTableBody) + "53483630303130300100"),
         "the event count of key 4 is cut off at offset 273"},
        {"events cut off",
         file("03",
              "535a30303030303101000000328b3401d578693e000000000000000000000000534836303030303003000000ac6334"
              "01cd"
              "cccc3d9a99993e0000000000000000d8b134010000003f000000000000000000000000d8b134010000803e0000"),
         "key 2 counts 3 events, 50 bytes follow it"},
        {"a negative count", file("01", "5348363030303030ffffffff"), "key 1 counts -1 events"},
        {"a key twice",
         file("02",
              "534836303030303001000000ac633401cdcccc3d9a99993e0000000000000000736836303030303002000000d8b134"
              "0100"
              "00003f000000000000000000000000d8b134010000803e00000000cdcccc3d00009040"),
         "key 2 \"sh600000\" comes twice"},
        {"a whole key missing", file("04", kTableBody), "the header counts 4 keys, the file holds 3"},
    };
    // Each case starts with a new table and an empty log, so the single line expected below
    // belongs to this file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto name = dir.file("damaged.dat");
        writeBytes(name, c.bytes);
        TstkCQManager t;
        // This key is in none of the damaged files, so finding it alone afterwards proves that no
        // key came in from the file.
        t.Add("SZ300750", 20240611, 5, 0, 0, 0);
        {
            std::lock_guard<std::mutex> g(g_logLock);
            g_log.clear();
        }
        EXPECT_FALSE(t.LoadFromFile(name));
        ASSERT_EQ(t.Count(), 1);  // nothing half loaded, nothing cleared
        EXPECT_EQ(t.Keys(0), "SZ300750");
        ASSERT_EQ(t.Records(0).size(), 1u);
        const auto lines = log();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        EXPECT_EQ(readBytes(name), c.bytes);  // the file is left for a person to look at
    }
    // No file: nothing to load, nothing to report.
    TstkCQManager t;
    t.Add("SH600000");
    {
        std::lock_guard<std::mutex> g(g_logLock);
        g_log.clear();
    }
    // The result is False for a missing file as for a damaged one; the log line is what tells them
    // apart.
    EXPECT_FALSE(t.LoadFromFile(dir.file("missing.dat")));
    EXPECT_EQ(t.Count(), 1);
    EXPECT_TRUE(log().empty());
}

TEST_F(StockCQ, AKeyOfAnotherLengthWritesNothing) {
    const auto name = dir.file("cq.dat");
    TstkCQManager good;
    fillFixtureTable(good);
    ASSERT_TRUE(good.SaveToFile(name));
    // The good file already at this name must survive each refused save byte for byte.
    const auto before = readBytes(name);
    // Seven, nine and zero letters: a key has exactly 8 bytes in the file and no length of its
    // own, so another length would shift everything after it.
    for (const char* key : {"SH60000", "SH6000001", ""}) {
        SCOPED_TRACE(key);
        {
            std::lock_guard<std::mutex> g(g_logLock);
            g_log.clear();
        }
        TstkCQManager t;
        t.Add("SH600000", 20240102, 1, 0, 0, 0);
        // The bad key comes second, after a valid one, so the refusal must come before anything of
        // the first key reaches the file.
        t.Add(key, 20240103, 1, 0, 0, 0);
        EXPECT_FALSE(t.SaveToFile(name));
        EXPECT_EQ(readBytes(name), before);
        EXPECT_FALSE(fs::exists(name + ".tmp"));
        const auto lines = log();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("key 2 \"" + std::string(key) + "\" is " + std::to_string(std::strlen(key)) +
                                " bytes, not 8"),
                  std::string::npos)
            << lines[0];
    }
    TstkCQManager t;
    // Here no file exists beforehand, and a refused save must not leave an empty or partial one.
    t.Add("SZ0001");
    EXPECT_FALSE(t.SaveToFile(dir.file("fresh.dat")));
    EXPECT_FALSE(fs::exists(dir.file("fresh.dat")));
}

TEST_F(StockCQ, AFileHeldForWritingByAnotherOpenIsNotRead) {
    const auto name = dir.file("cq.dat");
    writeBytes(name, file("03", kTableBody));
    // The contents are good, so sharing is the one reason to fail. The writer has to stay open
    // until the load has been tried.
    TFileStream writer(name, fmOpenReadWrite | fmShareDenyWrite);
    TstkCQManager t;
    // A file that is there but can't be opened raises, where a missing one gives False, so a
    // caller has to handle both.
    EXPECT_THROW(t.LoadFromFile(name), EFOpenError);
    EXPECT_EQ(t.Count(), 0);
}

}  // namespace
