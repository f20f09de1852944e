// Per-stock day and big-order day files: appends, reads, stock codes as file names, names on
// disk in another spelling, damaged files, and readers beside a writer.
#include "stkDayFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "storeTestUtil.h"
#include "testUtil.h"

using namespace storetest;
namespace fs = std::filesystem;

namespace {

// Five bars dated 20240102 .. 20240106 at prices 10.5 + i, appended to a new Shanghai file
// (storeFixtures.py).
constexpr const char* kDayFile5 =
    "01000000040000008c000000950000000100000000000000000500000000ead63401000000000000000000000000000000000000"
    "0000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000e6d6340100002841000038"
    "4100"
    "0018410000304100a07c4400559c46e7d634010000384100004841000028410000404100e07c4400579c46e8d634010000484100"
    "0058"
    "41000038410000504100207d4400599c46e9d634010000584100006841000048410000604100607d44005b9c46ead63401000068"
    "4100"
    "007841000058410000704100a07d44005d9c46";
// Two big-order days appended to a new Shenzhen file.
constexpr const char* kIvdFile2 =
    "010000000400000028000000950000000200000000000000000200000000e7d63401000000000000000000000000000000000000"
    "0000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000e6d634010000c03f000020"
    "4000"
    "00604000009040e7d634010000204000006040000090400000b040";

TstkDayRec bar(uint32_t date, float base) {
    return TstkDayRec::Create(date, base, base + 1, base - 1, base + 0.5f, 1000 + base, 20000 + base);
}

// Dates grow by adding to the number, not by the calendar: bars(20000101, 50) ends at 20000150.
// That is enough here, since the tests need ascending dates, not real ones.
std::vector<TstkDayRec> bars(uint32_t firstDate, int n, float base = 10.5f) {
    std::vector<TstkDayRec> out;
    for (int i = 0; i < n; ++i) out.push_back(bar(firstDate + uint32_t(i), base + float(i)));
    return out;
}

// Members are destroyed in reverse order, so the manager goes first, then the index it points to,
// and the folder last. Reordering the fields would leave the manager with a dangling index pointer
// during its destruction.
struct DayStore {
    testutil::TempDir dir;
    TstkQuickIndex index;
    std::unique_ptr<TCachedFile_DayData> day;

    DayStore() {
        day = std::make_unique<TCachedFile_DayData>(1, "", dir.file("data/sh/Detail.dat"),
                                                    dir.file("data/sh/Minute.dat"), dir.file("data/sh/Day"),
                                                    &index);
    }
    fs::path file(const char* code) const {
        return dir.path() / "data/sh/Day" / (std::string(code) + ".day");
    }
    // A failed read marks the test as failed but does not stop it; the caller then gets the header
    // as the read left it, zeroed beforehand.
    TstkDataHeaderFull head(const char* code) {
        TstkDataHeaderFull h{};
        EXPECT_TRUE(day->ReadFile(code, h));
        return h;
    }
    std::vector<TstkDayRec> read(const char* code) {
        TstkDataHeaderFull h;
        std::vector<TstkDayRec> v;
        EXPECT_TRUE(day->ReadFile(code, h, v)) << code;
        return v;
    }
};

}  // namespace

// A code becomes part of a path, so six ASCII letters or digits are accepted and separators, dots,
// blanks and wildcards are not. Every entry point that takes a code is tried with each refused
// one.
TEST(StockCode, OnlyPlainCodesBecomeFileNames) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view code;
        bool plain;
    };
    // The sv suffix matters for the code ending in NUL: it keeps all six characters, so the length
    // is right and the NUL itself has to be refused. A plain literal would be cut to five.
    const Case cases[] = {
        {"600000", true},  {"000001", true},   {"88A001", true},     {"sh6000", true},
        {"60000", false},  {"6000000", false}, {"", false},          {"../etc", false},
        {"60/000", false}, {"60\\000", false}, {"60.000", false},    {"600.00", false},
        {"60000 ", false}, {" 60000", false},  {"60000\0"sv, false}, {"\xA3\xB6\xA3\xB0\xA3", false},
        {"60:000", false}, {"*00000", false},
    };
    testutil::TempDir dir;
    TstkQuickIndex index;
    TCachedFile_DayData day(1, "", "", dir.file("Minute.dat"), dir.file("Day"), &index);
    const TstkDayRec b = bar(20240102, 10);
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainStockCode(c.code), c.plain) << c.code;
        // Plain codes stop here because Append would create their files, and the check below
        // expects an empty Day folder.
        if (c.plain) continue;
        // Refused before any name is made: writers raise, readers answer False.
        EXPECT_THROW(day.Append(c.code, 1, &b, -1, 1), EInvalidStockCode) << c.code;
        EXPECT_FALSE(day.Exists(c.code));
        TstkDataHeaderFull h;
        std::vector<TstkDayRec> v;
        EXPECT_FALSE(day.ReadFile(c.code, h));
        EXPECT_FALSE(day.ReadFile(c.code, h, v));
        uint32_t d, n;
        EXPECT_FALSE(day.GetLastDate(c.code, d, n));
        std::vector<uint8_t> bytes;
        // With the extension added the name has the right form, so the part before it must be
        // checked as a code too.
        EXPECT_FALSE(day.ReadFile(std::string(c.code) + ".day", bytes));
    }
    // Nothing was created anywhere: the folder holds only the minute file's companions.
    EXPECT_TRUE(fs::is_empty(dir.path() / "Day"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    std::vector<uint8_t> bytes;
    for (const char* name :
         {"600000", "600000.", "600000.d/y", "600000.day/x", ".day", "../600000.day", "600000..day"})
        EXPECT_FALSE(day.ReadFile(std::string_view(name), bytes)) << name;
}

TEST(DayFile, AppendOfFiveBarsToANewFile) {
    DayStore s;
    const auto five = bars(20240102, 5);
    EXPECT_TRUE(s.day->Append("600000", 1, five.data(), -1, 5));
    // The whole image is compared: a 149-byte header, then five bars of 28 bytes, 289 bytes in
    // all. A change to the layout of either record shows up here.
    EXPECT_EQ(hexOf(readBytes(s.file("600000"))), kDayFile5);
    const auto h = s.head("600000");
    EXPECT_EQ(+h.Count, 5u);
    // Len counts the bytes of the bars without the header: 5 * 28 = 140.
    EXPECT_EQ(+h.Len, 140u);
    EXPECT_EQ(+h.Date, 20240106u);
    uint32_t d = 0, n = 0;
    EXPECT_TRUE(s.day->GetLastDate("600000", d, n));
    EXPECT_EQ(d, 20240106u);
    EXPECT_EQ(n, 5u);
    EXPECT_TRUE(s.day->Exists("600000"));
    EXPECT_FALSE(s.day->Exists("600004"));
    std::vector<uint8_t> bytes;
    // Reading by file name gives the raw bytes, header included, whereas reading by code gives a
    // parsed header and bars.
    ASSERT_TRUE(s.day->ReadFile(std::string_view("600000.day"), bytes));
    EXPECT_EQ(hexOf(bytes), kDayFile5);
}

// With index -1 the date decides: later than the last bar adds one, equal overwrites the last,
// earlier is refused. Without this order, GetLastDate would no longer give the newest day.
TEST(DayFile, AppendAfterTheLastBar) {
    DayStore s;
    const auto five = bars(20240102, 5);
    ASSERT_TRUE(s.day->Append("600000", 1, five.data(), -1, 5));

    const TstkDayRec later = bar(20240108, 20);
    EXPECT_TRUE(s.day->Append("600000", 1, &later, -1, 1));
    EXPECT_EQ(+s.head("600000").Count, 6u);
    EXPECT_EQ(+s.head("600000").Date, 20240108u);

    const TstkDayRec sameDay = bar(20240108, 30);
    EXPECT_TRUE(s.day->Append("600000", 1, &sameDay, -1, 1));
    auto v = s.read("600000");
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(float(v[5].Open), 30.0f) << "the same day replaces the last bar";

    // Comparing all bytes also shows that a refused append leaves the header alone, not just the
    // bars.
    const auto before = readBytes(s.file("600000"));
    const TstkDayRec older = bar(20240105, 40);
    EXPECT_FALSE(s.day->Append("600000", 1, &older, -1, 1));
    EXPECT_EQ(readBytes(s.file("600000")), before) << "an older bar leaves the file as it was";

    // A zero price refuses the bar before the file is touched.
    TstkDayRec zero = bar(20240109, 1);
    zero.Low = 0.0f;
    EXPECT_FALSE(s.day->Append("600000", 1, &zero, -1, 1));
    // The same bar for a stock without a file: the refusal has to come before the file is created,
    // or an empty one would stay behind.
    EXPECT_FALSE(s.day->Append("600004", 1, &zero, -1, 1));
    EXPECT_FALSE(fs::exists(s.file("600004")));

    // Nothing to write: True, and no file.
    EXPECT_TRUE(s.day->Append("600006", 1, nullptr, -1, 0));
    EXPECT_FALSE(fs::exists(s.file("600006")));
    EXPECT_FALSE(s.day->Append("600006", 1, &later, -1, -1));
    EXPECT_FALSE(s.day->Append("600006", 1, &later, -2, 1));
    // One bar at this index would pass the record limit, and all the slots before it would have to
    // be filled with zeros.
    EXPECT_FALSE(s.day->Append("600006", 1, &later, int(MAX_STOCK_FILE_RECORDS), 1))
        << "no file of a million empty bars";
    EXPECT_FALSE(fs::exists(s.file("600006")));
}

// Writing at an explicit index makes the new bars the end of the file: whatever stood behind them
// is dropped, and Count, Len and Date follow the last bar written.
TEST(DayFile, AppendAtAnIndex) {
    DayStore s;
    const auto twenty = bars(20240101, 20);
    ASSERT_TRUE(s.day->Append("600000", 1, twenty.data(), -1, 20));
    const auto three = bars(20240301, 3, 50);
    EXPECT_TRUE(s.day->Append("600000", 1, three.data(), 10, 3));
    const auto h = s.head("600000");
    // 10 bars kept plus 3 written makes 13; the old bars 13 to 19 are gone, although they were not
    // overwritten.
    EXPECT_EQ(+h.Count, 13u);
    EXPECT_EQ(+h.Len, 13u * 28);
    EXPECT_EQ(+h.Date, 20240303u);
    EXPECT_EQ(fs::file_size(s.file("600000")), 149u + 13 * 28) << "the file ends with its content";
    auto v = s.read("600000");
    ASSERT_EQ(v.size(), 13u);
    EXPECT_EQ(+v[9].FDate, 20240110u);
    EXPECT_EQ(+v[10].FDate, 20240301u);
    // The next bar after the last goes to 13, not after the old tail.
    const TstkDayRec next = bar(20240304, 60);
    EXPECT_TRUE(s.day->Append("600000", 1, &next, -1, 1));
    EXPECT_EQ(+s.head("600000").Count, 14u);

    // Past the end: the skipped bars read as zero.
    const TstkDayRec far = bar(20240401, 70);
    // Index 3 in a file that does not exist yet leaves slots 0 to 2 unfilled, so Count becomes 4
    // with a single real bar.
    EXPECT_TRUE(s.day->Append("600004", 1, &far, 3, 1));
    v = s.read("600004");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(allZero(v.data(), 3 * 28));
    EXPECT_EQ(+v[3].FDate, 20240401u);
}

// The quote supplies code, prices, volume and amount, while the date comes from the caller.
TEST(DayFile, AQuoteBecomesABar) {
    DayStore s;
    TstkDetailRec q{};
    q.Code = "600000";
    q.Open = 9.5f;
    q.High = 10.5f;
    q.Low = 9.0f;
    q.Close = 10.0f;
    q.Volume = 12345;
    q.Amount = 123450;
    EXPECT_TRUE(s.day->Append(q, 20240105, 1));
    auto v = s.read("600000");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(+v[0].FDate, 20240105u);
    EXPECT_EQ(float(v[0].High), 10.5f);
    EXPECT_EQ(float(v[0].Amount), 123450.0f);
    // The code inside a quote passes the same check as one given directly, so it cannot lead out
    // of the Day folder either.
    q.Code = "../x";
    EXPECT_THROW(s.day->Append(q, 20240106, 1), EInvalidStockCode);
}

TEST(DayFile, ReadsOfMissingFilesAnswerFalse) {
    DayStore s;
    TstkDataHeaderFull h;
    // The vectors start non-empty to show that a failed read clears them; otherwise a caller could
    // take old bars for the result.
    std::vector<TstkDayRec> v(3);
    EXPECT_FALSE(s.day->ReadFile("600000", h, v));
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(s.day->ReadFile("600000", h));
    uint32_t d, n;
    EXPECT_FALSE(s.day->GetLastDate("600000", d, n));
    std::vector<uint8_t> bytes(2);
    EXPECT_FALSE(s.day->ReadFile(std::string_view("600000.day"), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(DayFile, NamesOnDiskInAnotherSpellingAreTheStocksFiles) {
    testutil::TempDir dir;
    const auto two = bars(20240102, 2);
    // The file must exist before the manager is built, because the constructor creates the Day
    // folder if it finds none, and then there would be no other spelling to adopt.
    writeBytes(dir.path() / "Data/SH/day/60000A.DAY", concat(header(4, 2, 28, 1, 20240103), two[0], two[1]));
    TstkQuickIndex index;
    TCachedFile_DayData day(1, "", "", dir.file("data/sh/Minute.dat"), dir.file("data/sh/Day"), &index);
    // The spelling found on disk wins over the one passed in, for each folder of the path.
    EXPECT_EQ(day.CachePath(), (dir.path() / "Data/SH/day").string() + "/");
    EXPECT_TRUE(day.Exists("60000A"));
    EXPECT_TRUE(day.Exists("60000a"));
    TstkDataHeaderFull h;
    std::vector<TstkDayRec> v;
    ASSERT_TRUE(day.ReadFile("60000a", h, v));
    EXPECT_EQ(v.size(), 2u);
    const TstkDayRec next = bar(20240104, 20);
    ASSERT_TRUE(day.Append("60000a", 1, &next, -1, 1));
    ASSERT_TRUE(day.ReadFile("60000A", h, v));
    EXPECT_EQ(v.size(), 3u);
    // One entry means the append went into the existing file instead of creating a second one that
    // differs only in case.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "Data/SH/day"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Files found damaged: reads give False (or the bars they can vouch for), and an append
// afterwards keeps every whole bar that is there.
TEST(DayFile, DamagedFilesNeverLoseAStoredBar) {
    const auto three = bars(20240102, 3);
    // Puts any header before the first n of the three bars, so that header and content can be made
    // to disagree.
    auto withHead = [&](TstkDataHeaderFull h, int n) {
        std::vector<uint8_t> b = concat(h);
        for (int i = 0; i < n; ++i) {
            const auto r = concat(three[size_t(i)]);
            b.insert(b.end(), r.begin(), r.end());
        }
        return b;
    };
    TstkDataHeaderFull good = header(4, 3, 28, 1, 20240104);
    TstkDataHeaderFull lenTooBig = good;
    lenTooBig.Len = 4 * 28;
    TstkDataHeaderFull lenShort = good;
    lenShort.Len = 2 * 28;
    TstkDataHeaderFull countPast = header(4, 5, 28, 1, 20240106);
    TstkDataHeaderFull countHuge = good;
    // Taken at its word this Count asks for about 120 GB of bars, so the read must answer False
    // instead of sizing its result by it.
    countHuge.Count = 0xFFFFFFF0u;
    std::vector<uint8_t> cut = withHead(good, 3);
    // Ten bytes less leaves 18 of the last bar's 28: two whole bars and a torn one. The append
    // drops the torn part, giving 2 + 1 = 3 bars.
    cut.resize(cut.size() - 10);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool headerRead;
        bool barsRead;
        size_t barsGot;
        uint32_t countAfterAppend;  // one later bar appended after the last
    };
    // The last column is the number of whole bars on disk plus one, whatever the header claims.
    // Reads trust the header more: a zeroed one reads as no bars, yet the append still finds all
    // three. A Len above Count * 28 fails the read, one below it does not.
    const Case cases[] = {
        {"consistent", withHead(good, 3), true, true, 3, 4},
        {"empty", {}, false, false, 0, 1},
        {"shorter than a header", std::vector<uint8_t>(100, 0x7F), false, false, 0, 1},
        {"zero header before its bars", withHead(TstkDataHeaderFull{}, 3), true, true, 0, 4},
        {"Len beyond Count", withHead(lenTooBig, 3), true, false, 0, 4},
        {"Len below Count", withHead(lenShort, 3), true, true, 3, 4},
        {"Count past the bars", withHead(countPast, 3), true, false, 0, 4},
        {"Count absurd", withHead(countHuge, 3), true, false, 0, 4},
        {"cut inside the last bar", cut, true, false, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DayStore s;
        writeBytes(s.file("600000"), c.bytes);
        TstkDataHeaderFull h;
        std::vector<TstkDayRec> v;
        EXPECT_EQ(s.day->ReadFile("600000", h), c.headerRead);
        EXPECT_EQ(s.day->ReadFile("600000", h, v), c.barsRead);
        EXPECT_EQ(v.size(), c.barsGot);
        // This date lies after every date used in the headers above, so no append is refused as
        // older.
        const TstkDayRec later = bar(20240110, 30);
        ASSERT_TRUE(s.day->Append("600000", 1, &later, -1, 1));
        v = s.read("600000");
        ASSERT_EQ(v.size(), c.countAfterAppend);
        for (size_t i = 0; i + 1 < v.size(); ++i) EXPECT_EQ(+v[i].FDate, 20240102u + i) << "bar " << i;
        EXPECT_EQ(+v.back().FDate, 20240110u);
        // The exact size shows that no torn bytes remain behind the last bar.
        EXPECT_EQ(fs::file_size(s.file("600000")), 149 + 28 * v.size());
    }
}

TEST(BigOrderDayFile, AppendAndRead) {
    testutil::TempDir dir;
    TstkQuickIndex index;
    TCachedFile_IlvoDataDay ivd(2, dir.file("data/sz/IlvoDetail.dat"), dir.file("data/sz/IlvoMinute.dat"),
                                dir.file("data/sz/IlvoDay"), &index);
    ASSERT_NE(ivd.IlvoDetail(), nullptr);
    ASSERT_NE(ivd.IlvoMinutes(), nullptr);
    const TstkIlvoDataDay last{};
    const TstkIlvoDataDay recs[2] = {TstkIlvoDataDay::Create(20240102, 1.5f, 2.5f, 3.5f, 4.5f),
                                     TstkIlvoDataDay::Create(20240103, 2.5f, 3.5f, 4.5f, 5.5f)};
    const fs::path file = dir.path() / "data/sz/IlvoDay/300750.ivd";
    // Zero records answer False here, unlike the day file, where the same request answers True.
    EXPECT_FALSE(ivd.Append("300750", 2, last, recs, -1, 0)) << "nothing to write";
    TstkIlvoDataDay noBuys = recs[0];
    noBuys.Buys = 0.0f;
    EXPECT_FALSE(ivd.Append("300750", 2, last, &noBuys, -1, 1));
    EXPECT_FALSE(fs::exists(file));

    ASSERT_TRUE(ivd.Append("300750", 2, last, recs, -1, 2));
    // 149 bytes of header and two records of 20 bytes make 189.
    EXPECT_EQ(hexOf(readBytes(file)), kIvdFile2);
    TstkDataHeaderFull h;
    std::vector<TstkIlvoDataDay> v;
    ASSERT_TRUE(ivd.ReadByCode("300750", h, v));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(float(v[1].Sells), 5.5f);
    uint32_t d, n;
    ASSERT_TRUE(ivd.GetLastDate("300750", d, n));
    EXPECT_EQ(d, 20240103u);
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(ivd.Exists("300750"));
    EXPECT_FALSE(ivd.ReadByCode("300751", h, v));
    EXPECT_TRUE(v.empty());
    EXPECT_THROW(ivd.Append("30075/", 2, last, recs, -1, 1), EInvalidStockCode);

    // From a big-order minute record's day totals.
    TstkIlvoDataMinuteDatas m{};
    m.Code = "300750";
    m.BigBuy = 7;
    m.BigSell = 8;
    m.AllBuy = 9;
    // AllSell is still zero, and a record with a zero field is refused just as noBuys was. Once it
    // is set, the same call succeeds and adds a third record, since 20240104 follows the last
    // date.
    EXPECT_FALSE(ivd.Append(m, 20240104, 2, last)) << "no sells";
    m.AllSell = 10;
    ASSERT_TRUE(ivd.Append(m, 20240104, 2, last));
    ASSERT_TRUE(ivd.ReadByCode("300750", h, v));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(float(v[2].Buys), 9.0f);
}

// A Count beyond the stored records raises EReadError here, whereas the day file answers False.
// Callers of the reading overload with a vector must be ready to catch it.
TEST(BigOrderDayFile, FewerRecordsThanTheCountRaiseACatchableError) {
    testutil::TempDir dir;
    TstkQuickIndex index;
    TCachedFile_IlvoDataDay ivd(2, dir.file("IlvoDetail.dat"), dir.file("IlvoMinute.dat"),
                                dir.file("IlvoDay"), &index);
    const TstkIlvoDataDay r = TstkIlvoDataDay::Create(20240102, 1, 2, 3, 4);
    // One record is stored: 2 is the smallest excess, and 0xFFFFFFFF must end in the same error
    // rather than in a failed allocation.
    for (uint32_t count : {2u, 0xFFFFFFFFu}) {
        writeBytes(dir.path() / "IlvoDay/300750.ivd", concat(header(4, count, 20, 2, 20240102), r));
        TstkDataHeaderFull h;
        std::vector<TstkIlvoDataDay> v;
        EXPECT_TRUE(ivd.ReadByCode("300750", h)) << "the header alone reads";
        EXPECT_EQ(+h.Count, count);
        EXPECT_THROW(ivd.ReadByCode("300750", h, v), EReadError);
        EXPECT_TRUE(v.empty());
    }
    // One byte short of a header, so there is nothing to read records by: this is False again, not
    // an exception.
    writeBytes(dir.path() / "IlvoDay/300750.ivd", std::vector<uint8_t>(148, 1));
    TstkDataHeaderFull h;
    std::vector<TstkIlvoDataDay> v;
    EXPECT_FALSE(ivd.ReadByCode("300750", h));
    EXPECT_FALSE(ivd.ReadByCode("300750", h, v));
}

// A reader beside the writer always meets a whole file: its header's Count bars, in order.
TEST(DayFile, ReadersBesideTheWriterSeeWholeFiles) {
    DayStore s;
    const auto first = bars(20000101, 50);
    ASSERT_TRUE(s.day->Append("600000", 1, first.data(), -1, 50));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                TstkDataHeaderFull h;
                std::vector<TstkDayRec> v;
                if (!s.day->ReadFile("600000", h, v)) {
                    ++bad;
                    continue;
                }
                ++reads;
                // A header from one append combined with bars from another would break at least
                // one of these: Len, number of bars, or date of the last bar.
                if (h.Len != h.Count * 28 || v.size() != h.Count || v.empty() || v.back().FDate != h.Date)
                    ++bad;
                for (size_t i = 1; i < v.size(); ++i)
                    if (v[i].FDate <= v[i - 1].FDate) {
                        ++bad;
                        break;
                    }
                std::this_thread::sleep_for(
                    std::chrono::microseconds(50));  // readers that never pause starve the writer
            }
        });
    }
    // Alternate appends after the last bar with rewrites from an earlier index.
    for (int round = 0; round < 300; ++round) {
        // Each third round cuts the file back: ten bars at index 20 leave 30, and the next two
        // appends bring it to 32. Readers thus meet a shrinking file as well as a growing one.
        if (round % 3 == 2) {
            const auto redo = bars(20000101 + 20, 10, 99);
            // Nonfatal checks are needed while the readers run: an early return would destroy
            // joinable threads and end the program.
            EXPECT_TRUE(s.day->Append("600000", 1, redo.data(), 20, 10));
        } else {
            // This thread is the sole writer, so the date read here is still the last one when the
            // bar is appended.
            const auto h = s.head("600000");
            const TstkDayRec b = bar(h.Date + 1, float(round + 10));
            EXPECT_TRUE(s.day->Append("600000", 1, &b, -1, 1));
        }
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad, 0);
    // Guards against an empty success: with no completed read, bad could be zero without anything
    // having been checked.
    EXPECT_GT(reads, 0);
}

// Constructing the manager is enough: it builds the quote and minute files, hands them the
// caller's index and creates the Day folder, before any append.
TEST(DayFile, TheManagerOwnsTheMarketsQuoteAndMinuteFiles) {
    DayStore s;
    ASSERT_NE(s.day->ClientDetail(), nullptr);
    ASSERT_NE(s.day->Minutes(), nullptr);
    EXPECT_EQ(s.day->Detail(), nullptr) << "no server quote file in the terminal";
    EXPECT_EQ(s.day->ClientDetail()->Index(), &s.index);
    EXPECT_TRUE(s.day->Minutes()->Initialized());
    // The path ends in a slash, so a file name can be added to it directly.
    EXPECT_EQ(s.day->CachePath(), s.dir.file("data/sh/Day") + "/");
    EXPECT_TRUE(fs::is_directory(s.dir.path() / "data/sh/Day"));
}
