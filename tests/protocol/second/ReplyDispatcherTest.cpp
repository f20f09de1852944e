// The reply dispatcher over a scratch store: every reply kind of its table fed as bytes laid out
// by hand, checked in the files on disk and in what it hands to the sink; garbled replies leave
// every file as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "IniFiles.h"
#include "dispatchTestSupport.h"

using namespace replybytes;
using namespace dispatchtest;

namespace {

// Dates are plain decimal numbers in year-month-day order and times in hour-minute-second order,
// so kDate + 1 is the next day and kTime + 100 is one minute later. The tests rely on both sums.
constexpr uint32_t kDate = 20240105, kTime = 100500;

// Copied with memcpy because file offsets need not be aligned for a float: a record's field at 149
// + 4 starts at byte 153. There is no bounds check here, so at + 4 must not exceed b.size().
float getf(const Bytes& b, size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Reads a fixed-width text field of n bytes. It ends at the first zero byte; if the field is
// filled completely, find returns npos and substr keeps all n characters.
std::string textAt(const Bytes& b, size_t at, size_t n) {
    std::string s(reinterpret_cast<const char*>(b.data() + at), n);
    return s.substr(0, s.find('\0'));
}

// Header fields of a store file: Len at 8, Count at 25, Date at 30, Time at 34, CheckVal at 62.
struct Head {
    // 149 bytes is the size of the header that precedes the records. From a shorter buffer nothing
    // is read and each field stays 0, so a comparison with an expected value fails instead of
    // reading past the end.
    explicit Head(const Bytes& b) : ok(b.size() >= 149) {
        if (!ok) return;
        fileType = get32(b, 4);
        len = get32(b, 8);
        count = get32(b, 25);
        date = get32(b, 30);
        time = get32(b, 34);
        checkVal = get32(b, 62);
    }
    bool ok;
    uint32_t fileType = 0, len = 0, count = 0, date = 0, time = 0, checkVal = 0;
};

// Each test gets its own folder, stores, recording sink and dispatcher, so files written by one
// test are not seen by another. A test feeds replies, then compares the sink's event list and the
// bytes on disk.
class Dispatch : public ::testing::Test {
protected:
    Dispatch()
        : folder("velmora-dispatch-"), dir(folder.path), store(dir), dispatcher(store.stores(), sink) {}

    // Hands back the dispatcher's own verdict: true for a reply that was handled or deliberately
    // ignored, false for one that was dropped as malformed. The tests below depend on that
    // difference, since an ignored reply also leaves no event.
    bool feed(const Bytes& p) { return dispatcher.Dispatch(p.data(), uint32_t(p.size())); }
    bool feed(uint16_t cmd, const Bytes& body, uint8_t tag = 0) { return feed(packet(cmd, tag, body)); }

    // Command 108 of a market with the given codes.
    Bytes codeTable(uint8_t market, std::vector<std::string> codes, uint32_t date = kDate,
                    uint32_t time = kTime) {
        // Layout: market at 0, date at 1, time at 5, count at 9, then 22-byte entries. The name is
        // derived from the code, "600000" giving "name00"; substr(4) throws for a code shorter
        // than four characters.
        Body b;
        b.u8(market).u32(date).u32(time).u16(uint16_t(codes.size()));
        for (const auto& c : codes) b.bytes(codeName(c, "name" + c.substr(4), "NM"));
        return b.b;
    }
    Bytes quotes(uint8_t market, bool closed, uint32_t time,
                 std::vector<std::pair<std::string, float>> list) {
        // Layout: market at 0, closed flag at 1, date at 2, time at 6, count at 10, then one quote
        // of 126 bytes per pair. The date and time stand once for the whole list.
        Body b;
        b.u8(market).u8(closed).u32(kDate).u32(time).u16(uint16_t(list.size()));
        for (const auto& [c, p] : list) b.bytes(quote(c, p));
        return b.b;
    }
    Bytes dayBars(uint8_t market, const std::string& code, int32_t start, std::vector<uint32_t> dates) {
        // Layout: market at 0, code at 1, date at 11, six floats from 15, start index at 39, count
        // at 43, then the bars. Each bar's value is the day of its date, 20240103 giving 3, so a
        // bar can be recognised in the file.
        Body b;
        b.u8(market).text(code, 10).u32(kDate);
        for (int i = 0; i < 6; ++i) b.f32(1);
        b.i32(start).i32(int32_t(dates.size()));
        for (uint32_t d : dates) b.bytes(dayBar(d, float(d % 100)));
        return b.b;
    }
    Bytes sql2(int32_t w, int32_t l, const std::string& md5, const std::string& text,
               std::optional<int32_t> textLength = std::nullopt) {
        // The text length sits at offset 49, after two 4-byte numbers, the 33-byte name, the date
        // and the time. By default it counts the closing zero as well; textLength replaces it with
        // a value that disagrees with the bytes that follow.
        Body b;
        b.i32(w).i32(l).text(md5, 33).u32(kDate).u32(kTime);
        b.i32(textLength.value_or(int32_t(text.size() + 1))).text(text, text.size()).u8(0);
        return b.b;
    }

    // The order of these members matters: they are constructed in the order declared, whatever the
    // initialiser list says. The store needs dir, and the dispatcher is given the stores and the
    // sink, so it has to come last; destruction runs the other way round.
    TestFolder folder;
    fs::path dir;
    ScratchStore store;
    RecordingSink sink;
    TReplyDispatcher dispatcher;
};

// 32 lower-case hex digits, the form accepted as a cache name. It leaves one byte of the 33-byte
// field for a closing zero.
const std::string kName = "0123456789abcdef0123456789abcdef";

}  // namespace

// ---- login ---------------------------------------------------------------------------------

TEST_F(Dispatch, LoginResultsByTag) {
    struct Case {
        uint8_t tag;
        const char* event;
    } cases[] = {
        {1, "refused 1 用户不存在"},
        {2, "refused 2 密码错误"},
        {3, "refused 3 您的版本不被支持,请更新软件"},
        {4, "refused 4 本版本不支持自动更新功能, 您的软件版本过旧,请登录官方网站重新下载安装"},
        {5, "kickoff"},
        {6, nullptr},
        {0, nullptr},
    };
    for (const auto& c : cases) {
        // Commands 1 and 7 must treat the result tags alike. The body is empty, which shows that
        // these tags are settled before any login field is read; tags 6 and 0 are accepted but
        // produce no event.
        for (uint16_t cmd : {uint16_t(1), uint16_t(7)}) {
            sink.events.clear();
            EXPECT_TRUE(feed(cmd, {}, c.tag));
            if (c.event)
                EXPECT_EQ(sink.events, std::vector<std::string>{c.event}) << int(c.tag);
            else
                EXPECT_TRUE(sink.events.empty()) << int(c.tag);
        }
    }
}

TEST_F(Dispatch, AcceptedLoginCarriesTheReplysLevelAndAShortOneIsDropped) {
    Body login;
    // Tag 255 marks an accepted login. The level reported to the sink is the 16-bit field, 3 here
    // and 9 in the second form, so the two events also show which reply each came from.
    login.wstr("demo").wstr("").wstr("1.0").u32(7).u16(3).f64(45000.5).istr("hello");
    EXPECT_TRUE(feed(1, login.b, 255));
    // The form with a module list: two modules of 24 bytes, then the fields without the text.
    Body fresh;
    fresh.u16(2).text("JMW_SWZS", 20).u32(20240101).text("JMW_VARQ", 20).u32(20240102);
    fresh.wstr("demo").wstr("").wstr("1.0").u32(7).u16(9).f64(45000.5);
    EXPECT_TRUE(feed(7, fresh.b, 255));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"accepted 3", "accepted 9"}));

    sink.events.clear();
    Bytes cut = login.b;
    cut.resize(cut.size() - 13);  // the text and 3 bytes of the date-time
    EXPECT_FALSE(feed(1, cut, 255));
    Bytes modules = fresh.b;
    // This is the low byte of the 16-bit module count. 200 modules of 24 bytes would need 4800
    // bytes, far more than the body has, so the reply must be refused before the fields behind the
    // list are looked for.
    modules[0] = 200;  // more modules than the body holds
    EXPECT_FALSE(feed(7, modules, 255));
    EXPECT_TRUE(sink.events.empty());
    // One log entry per dropped reply: the caller learns of the failure through the return value,
    // the log keeps a trace of it, and the sink gets no login event.
    EXPECT_EQ(sink.logs.size(), 2u);
}

// ---- SQL replies ---------------------------------------------------------------------------

TEST_F(Dispatch, SqlRepliesAreDeliveredByTagAndCachedUnderTheirName) {
    const std::string text = "行1ГaГΕ";
    const Bytes reply = packet(93, 1, sql2(3, 42, kName, text));
    EXPECT_TRUE(feed(reply));
    // The order is part of the check: the text is delivered first, and the packet is cached
    // afterwards under the name it carries.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"reply 3 42 " + text, "cache " + kName}));
    EXPECT_EQ(sink.cached, reply);  // the decoded packet, Length bytes

    struct Case {
        int32_t w, l;
        std::vector<std::string> events;
    } cases[] = {
        {0, 1, {"sql login", "cache " + kName}},
        {0, 2, {"cache " + kName}},                   // delivered to nobody, still cached
        {99, 5, {"reply 99 5 x", "cache " + kName}},  // the sink decides there is no such plug-in
    };
    // The first number selects the receiver. With 0 the second number decides: 1 is the SQL login,
    // 2 reaches nobody. Other values go to the sink even when no receiver exists, and in each case
    // the packet is still cached.
    for (const auto& c : cases) {
        sink.events.clear();
        EXPECT_TRUE(feed(93, sql2(c.w, c.l, kName, "x"), 1));
        EXPECT_EQ(sink.events, c.events) << c.w << " " << c.l;
    }

    // Command 90 is delivered but has no cache.
    sink.events.clear();
    Body b90;
    // The body of command 90 has no date and time between the name and the text, so it is laid out
    // here instead of with sql2. Its name is a valid one, which makes the absent cache event a
    // property of the command and not of the name.
    b90.i32(2).i32(8).text(kName, 33).istr("ab");
    EXPECT_TRUE(feed(90, b90.b, 4));
    EXPECT_EQ(sink.events, std::vector<std::string>{"reply 2 8 ab"});
}

TEST_F(Dispatch, ANameThatIsNot32LowerCaseHexDigitsStopsOnlyTheCache) {
    // In turn: upper-case digits, one digit too few, path characters, and a last character outside
    // the hex range. The name would become a cache name, so it is checked, but the text is still
    // delivered because delivery does not use the name.
    for (std::string bad : {"0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcde",
                            "../../../../etc/passwd0123456789a", "0123456789abcdef0123456789abcdeg"}) {
        sink.events.clear();
        EXPECT_TRUE(feed(93, sql2(1, 1, bad, "t"), 1));
        EXPECT_EQ(sink.events, std::vector<std::string>{"reply 1 1 t"}) << bad;
    }
}

TEST_F(Dispatch, AReplyTextIsReadWithinItsLengthOrDropped) {
    // A text without its zero is cut at its length; a length beyond the body drops the packet.
    Body b;
    // The length says 3 while six characters follow and no zero ends them. The result must be
    // "abc": reading up to a zero would run on into bytes that do not belong to the text. Surplus
    // bytes after the text are tolerated.
    b.i32(1).i32(2).text(kName, 33).u32(0).u32(0).i32(3).text("abcdef", 6);
    EXPECT_TRUE(feed(93, b.b, 1));
    EXPECT_EQ(sink.events.front(), "reply 1 2 abc");
    sink.events.clear();
    EXPECT_FALSE(feed(93, sql2(1, 2, kName, "abc", 100), 1));
    // The expression is the smallest 32-bit integer, written this way because 2147483648 does not
    // fit an int literal. A negative length has to be refused as such; converted to unsigned it
    // would become a huge size.
    EXPECT_FALSE(feed(93, sql2(1, 2, kName, "abc", -1 - 0x7FFFFFFF), 1));
    EXPECT_TRUE(sink.events.empty());
}

// ---- code tables and quotes ----------------------------------------------------------------

TEST_F(Dispatch, CodeTableRewritesTheMarketFilesAndTheCodeList) {
    ASSERT_TRUE(feed(108, codeTable(1, {"600000", "600004", "000001"})));
    EXPECT_EQ(sink.events, std::vector<std::string>{"codes 1 600000 600004 000001"});

    const Bytes codes = readFile(store.file("data/sh/CodeNameEx.dat"));
    ASSERT_EQ(codes.size(), 149u + 3 * 22);
    const Head h(codes);
    EXPECT_EQ(h.fileType, 2u);
    EXPECT_EQ(h.count, 3u);
    EXPECT_EQ(h.date, kDate);
    EXPECT_EQ(h.time, kTime);
    // The 22-byte entry of the reply is stored byte for byte as the record of the file, so the
    // wire layout and the file layout must stay the same.
    EXPECT_EQ(Bytes(codes.begin() + 149, codes.begin() + 149 + 22), codeName("600000", "name00", "NM"));

    // The four realtime files hold one record per code, in the table's order, with the code at
    // its place in the record; their header has the date and time 0.
    struct File {
        const char* name;
        size_t record, codeAt;
        uint32_t fileType;
    } files[] = {{"data/sh/Minute.dat", 6692, 0, 4},
                 {"data/sh/Detail.dat", 135, 9, 3},
                 {"data/sh/IlvoDetail.dat", 34, 8, 22},
                 {"data/sh/IlvoMinute.dat", 5680, 0, 4}};
    for (const auto& f : files) {
        const Bytes b = readFile(store.file(f.name));
        // The size proves that there is one full record per code even though no quote has arrived
        // yet. For Detail.dat that is 149 + 3 * 135 = 554 bytes.
        ASSERT_EQ(b.size(), 149 + 3 * f.record) << f.name;
        const Head fh(b);
        EXPECT_EQ(fh.date, kDate) << f.name;
        EXPECT_EQ(fh.time, 0u) << f.name;
        EXPECT_EQ(fh.fileType, f.fileType) << f.name;
        // Looks at the third record, since a wrong record size would not show in the first. In
        // Detail.dat its code is at 149 + 270 + 9 = 428.
        EXPECT_EQ(textAt(b, 149 + 2 * f.record + f.codeAt, 10), "000001") << f.name;
    }
    // The in-memory index must be rebuilt along with the files; later quotes find their record
    // through the code, so a stale index would send them to the wrong place.
    EXPECT_NE(store.sh->Index()->Lookup("600004", qiDetail), nullptr);
    EXPECT_NE(store.sh->Index()->Lookup("600004", qiMinute), nullptr);
}

TEST_F(Dispatch, ACodeTableOfTheMinuteFilesDateAndCountLeavesItUntouched) {
    ASSERT_TRUE(feed(108, codeTable(1, {"600000", "600004"})));
    // The day's quotes the file holds must survive a repeated code table of that day.
    ASSERT_TRUE(feed(102, quotes(1, false, 93100, {{"600004", 7.5f}})));
    // Taken after the quote has been written, so the files hold something that a reset would
    // erase. Compared right after the code table, they would look the same whether or not the
    // second table rewrote them.
    const Bytes minutes = readFile(store.file("data/sh/Minute.dat"));
    const Bytes detail = readFile(store.file("data/sh/Detail.dat"));
    ASSERT_TRUE(feed(108, codeTable(1, {"600000", "600004"}, kDate, kTime + 100)));
    // The code table itself is rewritten each time, here with the later time 100600. Only the
    // realtime files are kept when date and count match.
    EXPECT_EQ(Head(readFile(store.file("data/sh/CodeNameEx.dat"))).time, kTime + 100);
    EXPECT_EQ(readFile(store.file("data/sh/Minute.dat")), minutes);
    EXPECT_EQ(readFile(store.file("data/sh/Detail.dat")), detail);

    // A list of that day with another count: every code gets its records, none keeps the quote
    // of the code that held its place before.
    struct Case {
        const char* name;
        std::vector<std::string> codes;
        uint32_t date;
    } cases[] = {
        {"the same day, a stock more", {"600009", "600000", "600004"}, kDate},
        {"the next day", {"600000", "600004", "600009"}, kDate + 1},
    };
    // The cases run one after the other on the same store. The first keeps the date and raises the
    // count from 2 to 3; the second keeps the count at 3 and changes the date, so each of the two
    // conditions triggers the reset by itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(feed(108, codeTable(1, c.codes, c.date)));
        const Bytes m = readFile(store.file("data/sh/Minute.dat"));
        ASSERT_EQ(m.size(), 149u + 3 * 6692);
        EXPECT_EQ(Head(m).count, 3u);
        EXPECT_EQ(Head(m).date, c.date);
        const Bytes d = readFile(store.file("data/sh/Detail.dat"));
        ASSERT_EQ(d.size(), 149u + 3 * 135);
        EXPECT_EQ(Head(d).date, c.date);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(textAt(d, 149 + i * 135 + 9, 10), c.codes[size_t(i)]);
            // The close lies 16 bytes behind the 10-byte code, which starts at 9, so at 35 in the
            // record. In the first case record 1 passes from 600004 to 600000; if the old bytes
            // were kept, 600000 would show 7.5.
            EXPECT_EQ(getf(d, 149 + i * 135 + 9 + 10 + 16), 0.0f) << "close of record " << i;
        }
        EXPECT_NE(store.sh->Index()->Lookup("600009", qiDetail), nullptr);
    }
}

TEST_F(Dispatch, QuotesGoIntoTheQuoteFileAndAreBroadcastOneByOne) {
    ASSERT_TRUE(feed(108, codeTable(2, {"000001", "300750"})));
    sink.events.clear();
    // The quotes come in the reverse of the table's order, so a dispatcher that wrote by position
    // would swap them. 999999 is in no table and has no record, yet its notice is sent like the
    // others; the chart is told once, after the whole list.
    ASSERT_TRUE(feed(102, quotes(2, false, 93100, {{"300750", 180.5f}, {"000001", 9.5f}, {"999999", 1}})));
    EXPECT_EQ(sink.events,
              (std::vector<std::string>{"1002 300750 2", "1002 000001 2", "1002 999999 2", "chart quotes"}));
    const Bytes d = readFile(store.file("data/sz/Detail.dat"));
    // Record 1 (300750): date, time, closed, then the quote's 126 bytes.
    const size_t r = 149 + 135;
    EXPECT_EQ(get32(d, r), kDate);
    EXPECT_EQ(get32(d, r + 4), 93100u);
    EXPECT_EQ(d[r + 8], 0);
    EXPECT_EQ(Bytes(d.begin() + r + 9, d.begin() + r + 135), quote("300750", 180.5f));
    EXPECT_FLOAT_EQ(getf(d, 149 + 9 + 10 + 16), 9.5f);  // 000001's close
}

// A reply's quotes are written under one lock of the quote file, but the plug-ins hear of them
// with the file free again: a reader on another thread (a window painting quotes) never waits
// on plug-in code, and every quote is in the file by the time its notice comes.
TEST_F(Dispatch, QuotesAreBroadcastWithTheQuoteFileFree) {
    ASSERT_TRUE(feed(108, codeTable(2, {"000001", "300750"})));
    // Starts a reader thread from inside each notice and records whether that thread could take
    // the quote file's read lock before the notice returned. It extends RecordingSink, so the
    // normal events are still recorded.
    class TProbe : public RecordingSink {
    public:
        explicit TProbe(TClientFileManater& AStore) : FStore(AStore) {}
        void DetailChanged(const TstkDetailRec& ARec, uint8_t AMarket) override {
            RecordingSink::DetailChanged(ARec, AMarket);
            // Shared between this call and the thread, because the call stops waiting after about
            // five seconds and may return while the thread is still blocked. A local flag captured
            // by reference would then be gone. The code is copied to a string for the same reason.
            auto taken = std::make_shared<std::atomic<bool>>(false);
            const std::string code = ARec.Code.ToString();
            readers.emplace_back([this, taken, code] {
                TReadLock<TBufferFile_ClientDetail> lock(*FStore.Detail());
                TstkDetailClientRec r{};
                if (FStore.Detail()->ReadRecordBufferByCode(code, &r, sizeof r)) {
                    // The second reader can start while a delayed first one is still running, so
                    // the shared list is guarded. The close is stored before the flag is set; in
                    // the expected run each reader has finished before the next notice, which
                    // gives closes the order of the quotes.
                    std::lock_guard guard(FSeen);
                    closes.push_back(r.Close);
                }
                *taken = true;
            });
            // Joined after the reply: were the lock still held here, the reader could only go on then.
            for (int i = 0; i < 5000 && !*taken; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // False means that the reader was still blocked when the wait ran out. The wait is
            // limited so that a lock held during the notice gives a failed check and not a test
            // that hangs.
            free.push_back(taken->load());
        }
        std::vector<bool> free;
        std::vector<float> closes;
        std::vector<std::thread> readers;

    private:
        TClientFileManater& FStore;
        std::mutex FSeen;
    };
    TProbe probe(*store.sz);
    // A second dispatcher over the same stores, reporting to the probe. The fixture's own
    // dispatcher keeps its sink and takes no part in this reply.
    TReplyDispatcher own(store.stores(), probe);
    const Bytes p = packet(102, 0, quotes(2, false, 93100, {{"300750", 180.5f}, {"000001", 9.5f}}));
    const bool dispatched = own.Dispatch(p.data(), uint32_t(p.size()));
    // Must come before the ASSERT: a failed ASSERT leaves the function at once, and destroying a
    // thread that has not been joined ends the program. The threads also use probe and the store,
    // which have to outlive them.
    for (auto& r : probe.readers) r.join();
    ASSERT_TRUE(dispatched);
    EXPECT_EQ(probe.free, (std::vector<bool>{true, true}));
    EXPECT_EQ(probe.closes, (std::vector<float>{180.5f, 9.5f}));
}

TEST_F(Dispatch, PoolQuotesGoToTheStoreOfEachEntrysMarket) {
    ASSERT_TRUE(feed(108, codeTable(1, {"600000"})));
    ASSERT_TRUE(feed(108, codeTable(2, {"000001"})));
    sink.events.clear();
    Body b;
    // Two date and time pairs precede the count at offset 16: the first belongs to market 1, the
    // second to market 2. The differing times 93000 and 94000 show whether each store received its
    // own.
    b.u32(kDate).u32(93000).u32(kDate).u32(94000).u16(3);
    // Each entry carries its market in front of the quote. The third names 600000 again under
    // market 3, for which there is no store; were it written to market 1, the close would read 33
    // and not 11.
    b.u8(1).bytes(quote("600000", 11)).u8(2).bytes(quote("000001", 22)).u8(3).bytes(quote("600000", 33));
    ASSERT_TRUE(feed(202, b.b));
    EXPECT_EQ(sink.events, std::vector<std::string>{"103"});
    const Bytes sh = readFile(store.file("data/sh/Detail.dat")),
                sz = readFile(store.file("data/sz/Detail.dat"));
    EXPECT_EQ(get32(sh, 149 + 4), 93000u);
    EXPECT_FLOAT_EQ(getf(sh, 149 + 9 + 26), 11.0f);
    EXPECT_EQ(get32(sz, 149 + 4), 94000u);
    EXPECT_FLOAT_EQ(getf(sz, 149 + 9 + 26), 22.0f);
}

// ---- day bars and minutes ------------------------------------------------------------------

TEST_F(Dispatch, DayBarsAreAppendedToTheStocksDayFile) {
    ASSERT_TRUE(feed(104, dayBars(1, "600000", 0, {20240102, 20240103, 20240104})));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"chart days 1 600000", "1003 600000 1"}));
    const Bytes f = readFile(store.file("data/sh/Day/600000.day"));
    ASSERT_EQ(f.size(), 149u + 3 * 28);
    EXPECT_EQ(Head(f).count, 3u);
    // Bar 1 starts one 28-byte record behind the header, at byte 177, and equals the bytes that
    // were sent, so the bars are stored as they arrive.
    EXPECT_EQ(Bytes(f.begin() + 149 + 28, f.begin() + 149 + 56), dayBar(20240103, 3));
    // Continuing at index 3.
    ASSERT_TRUE(feed(104, dayBars(1, "600000", 3, {20240105})));
    EXPECT_EQ(Head(readFile(store.file("data/sh/Day/600000.day"))).count, 4u);
}

TEST_F(Dispatch, TodaysMinutesGoToTheChartOnly) {
    Body b;
    b.u8(1).u8(1).text("000001", 10).f32(3000).f32(3050).f32(2990).f32(3010).u16(2);
    b.u16(931).f32(3001).f32(10).f32(100).u16(932).f32(3002).f32(20).f32(200);
    const auto before = snapshot(dir);
    ASSERT_TRUE(feed(105, b.b, 1));
    EXPECT_EQ(sink.events.size(), 1u);
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. The
    // prefix stops at the decimal point, which keeps the check independent of how many decimals
    // the sink prints.
    EXPECT_EQ(sink.events[0].rfind("chart minutes 000001 1 1 2 931@3001.", 0), 0u) << sink.events[0];
    EXPECT_NE(sink.events[0].find(" 932@3002."), std::string::npos);
    // The folder as a whole is compared, not just one file, so a minute or day file created by
    // mistake would show up too.
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(Dispatch, BigOrderDaysAreKeptForTheChartsBigOrderView) {
    Body b;
    b.u8(2).text("000001", 10).u32(kDate).f32(1).f32(2).f32(3).f32(4).i32(0).i32(2);
    b.u32(20240103).f32(10).f32(11).f32(12).f32(13).u32(20240104).f32(20).f32(21).f32(22).f32(23);
    ASSERT_TRUE(feed(124, b.b));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"chart kline", "1004 000001 2"}));
    const Bytes f = readFile(store.file("data/sz/IlvoDay/000001.ivd"));
    ASSERT_EQ(f.size(), 149u + 2 * 20);
    // A record is 20 bytes: the date and four floats. The second begins at 169 and its last float
    // at 185, so the two checks cover both ends of the record.
    EXPECT_EQ(get32(f, 149 + 20), 20240104u);
    EXPECT_FLOAT_EQ(getf(f, 149 + 20 + 16), 23.0f);
}

// ---- big-order totals ----------------------------------------------------------------------

TEST_F(Dispatch, BigOrderRecordsAreWrittenByCode) {
    ASSERT_TRUE(feed(108, codeTable(1, {"600000", "600004"})));
    Body one;
    one.u8(1).u32(kDate).u32(93500).text("600004", 10).f32(1).f32(2).f32(3).f32(4);
    ASSERT_TRUE(feed(126, one.b));
    Bytes f = readFile(store.file("data/sh/IlvoDetail.dat"));
    // Behind the market byte the body is exactly one 34-byte record: date, time, 10-byte code and
    // four floats. It must land in record 1, the place of 600004 in the code table, and running
    // the comparison to the end of the file shows that nothing was appended.
    EXPECT_EQ(Bytes(f.begin() + 149 + 34, f.end()), Bytes(one.b.begin() + 1, one.b.end()));
    const Head before(f);

    // The full list of a new day: reset to the list, every record dated, the header stamped.
    Body all;
    // Here the date and time are sent once, ahead of the entries, and each entry has just code and
    // floats, 26 bytes. The dispatcher has to put the date and time into every record to make up
    // the 34 bytes.
    all.u8(1).i32(2).u32(kDate + 1).u32(150000);
    all.text("600000", 10).f32(5).f32(6).f32(7).f32(8).text("600004", 10).f32(9).f32(10).f32(11).f32(12);
    ASSERT_TRUE(feed(127, all.b));
    f = readFile(store.file("data/sh/IlvoDetail.dat"));
    ASSERT_EQ(f.size(), 149u + 2 * 34);
    EXPECT_EQ(Head(f).date, kDate + 1);
    EXPECT_EQ(Head(f).time, 150000u);
    EXPECT_EQ(get32(f, 149), kDate + 1);
    EXPECT_EQ(get32(f, 149 + 4), 150000u);
    EXPECT_EQ(textAt(f, 149 + 34 + 8, 10), "600004");
    // The code starts at 8 and takes 10 bytes, so the floats begin at 18 and the fourth is at 30
    // in the record. It is the last field of the last record and would be off if any size were
    // wrong.
    EXPECT_FLOAT_EQ(getf(f, 149 + 34 + 18 + 12), 12.0f);
    EXPECT_EQ(before.date, kDate);
}

// ---- sectors -------------------------------------------------------------------------------

TEST_F(Dispatch, SectorNamesRewriteTheSectorTableAndTheAmountsFollowTheirSector) {
    auto names = [&](std::vector<std::string> codes) {
        Body b;
        b.u32(kDate).u32(kTime).u16(uint16_t(codes.size()));
        for (const auto& c : codes) b.bytes(codeName(c, "plate"));
        return b.b;
    };
    ASSERT_TRUE(feed(141, names({"880001", "880002"})));
    {
        auto* f = store.plate->IlvoDetail();
        TWriteLock<TBufferFile_PlateIlvoDetail> lock(*f);
        f->Buff(0).Amount_Buy = 100;
        f->Buff(1).Amount_Buy = 200;
        f->WriteBuffer();
    }
    // 880003 is inserted in the middle, moving 880002 from record 1 to record 2. Amounts carried
    // over by position would give the 200 to 880003, so they have to be matched by code.
    ASSERT_TRUE(feed(141, names({"880001", "880003", "880002"})));
    const Bytes table = readFile(store.file("data/other/CodeNameEx.dat"));
    ASSERT_EQ(table.size(), 149u + 3 * 22);
    EXPECT_EQ(Head(table).fileType, 30u);
    EXPECT_EQ(textAt(table, 149 + 22, 6), "880003");
    const Bytes ilvo = readFile(store.file("data/other/IlvoDetail.dat"));
    ASSERT_EQ(ilvo.size(), 149u + 3 * 14);
    EXPECT_FLOAT_EQ(getf(ilvo, 149 + 6), 100.0f);     // 880001 stayed at 0
    EXPECT_FLOAT_EQ(getf(ilvo, 149 + 14 + 6), 0.0f);  // 880003 is new where 880002 was
    EXPECT_EQ(textAt(ilvo, 149 + 28, 6), "880002");
    EXPECT_FLOAT_EQ(getf(ilvo, 149 + 28 + 6), 200.0f);  // 880002 moved with its amounts
    EXPECT_EQ(Head(ilvo).date, kDate);
    EXPECT_NE(store.plate->Index()->Lookup("880003", qiCodeName), nullptr);
}

// The sector code becomes a section name and the members become values of an ini file. A bracket,
// an equals sign, a line break or a leading semicolon would change the structure of that file, and
// an empty name would name no section.
TEST_F(Dispatch, SectorMembersAreCheckedBeforeTheyBecomeIniNames) {
    auto members = [](const std::string& plate, std::vector<std::pair<uint8_t, std::string>> list) {
        Body b;
        b.u32(kDate).u32(kTime).text(plate, 6).u16(uint16_t(list.size()));
        for (const auto& [m, c] : list) b.u8(m).text(c, 6);
        return b.b;
    };
    ASSERT_TRUE(feed(153, members("880001", {{1, "600000"}, {2, "000001"}})));
    // The market number of each member turns into a prefix, 1 into SH and 2 into SZ, so that equal
    // codes of different markets stay distinct.
    EXPECT_EQ(sink.events, std::vector<std::string>{"plate 880001 2 SH600000 SZ000001"});
    sink.events.clear();
    for (std::string bad : {"[x]", "a=b", "88\n01", ";88001", "", "8]"}) {
        EXPECT_FALSE(feed(153, members(bad, {{1, "600000"}}))) << bad;
    }
    // A valid sector with one bad member is refused as a whole; no partial list reaches the sink.
    // This is the seventh logged drop, after the six bad sector names.
    EXPECT_FALSE(feed(153, members("880001", {{1, "60\r\n00"}})));
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(sink.logs.size(), 7u);
}

TEST(PlateIndex, MembersReplaceTheSectionAndAnExistingCountStays) {
    TMemIniFile ini;
    // 880001 has members under keys 0 and 5 but no count in the index; 880002 has a count but no
    // section. The two calls below thus meet both halves of the rule, each on the sector where it
    // applies.
    ini.SetText("[PlateIndex]\r\n880002=7\r\n[880001]\r\n0=SH600001\r\n5=SZ000009\r\n");
    WritePlateMembers(ini, "880001", 2, {"SH600000", "SZ000001"});
    WritePlateMembers(ini, "880002", 3, {"SH600004"});
    EXPECT_EQ(ini.ReadInteger("PlateIndex", "880001", -1), 2);
    EXPECT_EQ(ini.ReadInteger("PlateIndex", "880002", -1), 7);
    // The old section must be removed before the new members are written under 0 and 1. Merely
    // overwriting would leave key 5 with a member that no longer belongs to the sector.
    EXPECT_EQ(ini.ReadSection("880001"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(ini.ReadString("880001", "1", ""), "SZ000001");
    EXPECT_EQ(ini.ReadString("880002", "0", ""), "SH600004");
}

// ---- buy/sell points, scores, ex-rights ----------------------------------------------------

TEST_F(Dispatch, BuySellPointsAndScoreDaysAreWrittenAsABatch) {
    Body bsp;
    // Command 160 puts its date behind the start index and the count, command 172 puts it in front
    // of them. The two bodies look alike but cannot share one reader.
    bsp.u8(2).text("300750", 6).i32(0).i32(2).u32(20240105).u32(20240102).u8(1).u32(20240104).u8(2);
    ASSERT_TRUE(feed(160, bsp.b));
    Body sco;
    sco.u8(2)
        .text("300750", 6)
        .u32(20240105)
        .i32(0)
        .i32(2)
        .u32(20240103)
        .f32(71.5f)
        .u16(3)
        .u32(20240104)
        .f32(80)
        .u16(4);
    ASSERT_TRUE(feed(172, sco.b));
    // Both replies refresh the chart, but only the buy/sell points are also announced by a
    // numbered notice.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"chart kline", "1005 300750 2", "chart kline"}));

    const Bytes p = readFile(store.file("data/sz/bsp/300750.bsp"));
    ASSERT_EQ(p.size(), 149u + 2 * 5);
    EXPECT_EQ(Head(p).count, 2u);
    EXPECT_EQ(Head(p).date, 20240104u);  // the last point's date
    // The header keeps two dates: Date is that of the last point, 20240104, and CheckVal is the
    // one sent with the reply, 20240105. Mixing them up would not show if the test used equal
    // values.
    EXPECT_EQ(Head(p).checkVal, 20240105u);
    // A point is 5 bytes, date and kind. Record 1 starts at 154, so its kind is at 158, which is
    // 149 + 9.
    EXPECT_EQ(p[149 + 9], 2);
    const Bytes s = readFile(store.file("data/sz/Score/300750.sco"));
    ASSERT_EQ(s.size(), 149u + 2 * 10);
    EXPECT_EQ(Head(s).date, 20240104u);
    EXPECT_FLOAT_EQ(getf(s, 149 + 4), 71.5f);

    // An empty list writes nothing (there is no last date to stamp the file with).
    const auto before = snapshot(dir);
    Body none;
    none.u8(2).text("300750", 6).i32(0).i32(0).u32(20240106);
    ASSERT_TRUE(feed(160, none.b));
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(Dispatch, ExRightsAreAppendedPerStockAndTheHeaderKeepsTheNextRunningNumber) {
    Body b;
    // The running number 4 is that of this reply; the header of CQData.Dat must then hold 5, the
    // number to go on with.
    b.u32(20240105).i32(4).u8(3);
    b.text("600000", 6).u8(1).f32(0.5f).f32(0.3f).f32(0).f32(0).f32(0);
    b.text("600000", 6).u8(1).f32(9).f32(9).f32(9).f32(9).f32(9);  // listed twice: the first stays
    b.text("000001", 6).u8(2).f32(0.1f).f32(0).f32(0).f32(0.2f).f32(5);
    ASSERT_TRUE(feed(182, b.b));
    const Bytes sh = readFile(store.file("Data/sh/cq/600000.cq"));
    // One record of 24 bytes, the date and five floats, although 600000 was listed twice. The
    // check of 0.5 below tells that the first entry was kept and not replaced by the 9s.
    ASSERT_EQ(sh.size(), 149u + 24);
    EXPECT_EQ(get32(sh, 149), 20240105u);
    EXPECT_FLOAT_EQ(getf(sh, 149 + 4), 0.5f);
    EXPECT_EQ(readFile(store.file("Data/sz/cq/000001.cq")).size(), 149u + 24);
    const Head h(readFile(store.file("Data/other/CQData.Dat")));
    EXPECT_EQ(h.count, 5u);
    EXPECT_EQ(h.date, 20240105u);
    EXPECT_EQ(h.checkVal, 20240105u);

    // An impossible running number or a code that cannot name a file drops the whole reply.
    const auto before = snapshot(dir);
    Body negative;
    // The number is checked even though the list is empty; accepting it would leave a negative
    // running number in the header.
    negative.u32(20240106).i32(-5).u8(0);
    EXPECT_FALSE(feed(182, negative.b));
    Body badCode;
    badCode.u32(20240106).i32(5).u8(2);
    // The first entry is valid by itself. Because the second is not, no file for 600004 may
    // appear, which means that the whole list must be checked before the first write.
    badCode.text("600004", 6).u8(1).f32(1).f32(0).f32(0).f32(0).f32(0);
    badCode.text("../x", 6).u8(1).f32(1).f32(0).f32(0).f32(0).f32(0);
    EXPECT_FALSE(feed(182, badCode.b));
    EXPECT_EQ(snapshot(dir), before);
}

// ---- what is not for the store ----------------------------------------------------------------

TEST_F(Dispatch, OtherMarketsRoutesAndCommandsLeaveEverythingAsItWas) {
    ASSERT_TRUE(feed(108, codeTable(1, {"600000"})));
    sink.events.clear();
    // Taken with a code table in place, so the markets' files exist and a stray write to them
    // would show as a difference.
    const auto before = snapshot(dir);
    // These calls return true, unlike the garbled replies: a market without a store, another route
    // or an unknown command is no error, just nothing to do.
    EXPECT_TRUE(feed(102, quotes(3, false, 93000, {{"600000", 1}})));
    EXPECT_TRUE(feed(104, dayBars(0, "600000", 0, {20240102})));
    EXPECT_TRUE(feed(108, codeTable(3, {"600000"})));
    Body bsp;
    bsp.u8(4).text("600000", 6).i32(0).i32(1).u32(1).u32(20240102).u8(1);
    EXPECT_TRUE(feed(160, bsp.b));
    // A request echoed on route 1, the score list (171), the pool list (201), an unknown command.
    EXPECT_TRUE(feed(packet(104, 0, dayBars(1, "600000", 0, {20240102}), 1)));
    EXPECT_TRUE(feed(171, Body().u16(0).u32(0).u32(0).b));
    EXPECT_TRUE(feed(201, Body().i32(0).i32(0).b));
    EXPECT_TRUE(feed(4242, Bytes(10, 0)));
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(Dispatch, AWrapperHoldingAnEncipheredPacketIsInflatedThenDeciphered) {
    const Bytes inner = packet(93, 1, sql2(1, 9, kName, "压缩ГΕ"), 2, 3);
    // The inner packet is enciphered first and wrapped second, so the dispatcher has to undo the
    // steps in the opposite order: inflate, decipher, and then read the reply.
    const Bytes wire = wrapped(enciphered(inner));
    ASSERT_TRUE(feed(wire));
    EXPECT_EQ(sink.events.front(), "reply 1 9 压缩ГΕ");
    Bytes plain = inner;
    plain[6] = 1;  // ENCRYPT cleared
    // What is cached is the readable inner packet, not the wrapper. Apart from the cleared flag in
    // byte 6 it must equal the original; with the flag left set, reading the cache would decipher
    // plain bytes again.
    EXPECT_EQ(sink.cached, plain);

    // A wrapper whose data do not inflate, a packet cut short, a wrong tag: dropped.
    Bytes broken = wire;
    broken[15 + 8 + 3] ^= 0xFF;
    EXPECT_FALSE(feed(broken));
    // One byte is missing at the end, so the packet is shorter than the length it declares.
    EXPECT_FALSE(feed(Bytes(inner.begin(), inner.end() - 1)));
    Bytes tag = inner;
    tag[0] = 0xF1;
    EXPECT_FALSE(feed(tag));
}

// Each reply kind with a count one past what its body holds: dropped, logged, nothing on disk
// changes and nothing reaches the sink.
TEST_F(Dispatch, GarbledRepliesChangeNothing) {
    ASSERT_TRUE(feed(108, codeTable(1, {"600000", "600004"})));
    ASSERT_TRUE(feed(104, dayBars(1, "600000", 0, {20240102})));
    // The setup replies have left their own events and possibly logs; clearing both makes the
    // final counts those of the garbled replies alone.
    sink.events.clear();
    sink.logs.clear();
    const auto before = snapshot(dir);

    // Returns a copy with the little-endian count at the given offset raised by one. The body is
    // taken by value, so the case's own bytes stay intact for the second check, which cuts the end
    // off.
    auto over = [](Bytes b, size_t at, int width) {
        if (width == 1) b[at] += 1;
        if (width == 2) {
            uint16_t v;
            std::memcpy(&v, b.data() + at, 2);
            ++v;
            std::memcpy(b.data() + at, &v, 2);
        }
        if (width == 4) put32(b, at, get32(b, at) + 1);
        return b;
    };
    // From here on the bodies are well formed, with one entry each, so the changed count or the
    // missing byte is the sole reason for the refusal. The last two numbers before the entry are
    // the start index and the count.
    Body ivd;
    ivd.u8(1)
        .text("600000", 10)
        .u32(kDate)
        .f32(1)
        .f32(2)
        .f32(3)
        .f32(4)
        .i32(1)
        .i32(1)
        .u32(20240104)
        .f32(1)
        .f32(1)
        .f32(1)
        .f32(1);
    Body ilvoFull;
    ilvoFull.u8(1).i32(1).u32(kDate + 1).u32(0).text("600000", 10).f32(1).f32(2).f32(3).f32(4);
    Body plateNames;
    plateNames.u32(kDate).u32(kTime).u16(1).bytes(codeName("880001"));
    Body members;
    members.u32(kDate).u32(kTime).text("880001", 6).u16(1).u8(1).text("600000", 6);
    Body bsp;
    bsp.u8(1).text("600000", 6).i32(0).i32(1).u32(1).u32(20240102).u8(1);
    Body sco;
    sco.u8(1).text("600000", 6).u32(1).i32(0).i32(1).u32(20240102).f32(50).u16(1);
    Body cq;
    cq.u32(kDate).i32(0).u8(1).text("600000", 6).u8(1).f32(1).f32(0).f32(0).f32(0).f32(0);
    Body pool;
    pool.u32(kDate).u32(1).u32(kDate).u32(1).u16(1).u8(1).bytes(quote("600000", 5));
    Body minutes;
    minutes.u8(1).u8(0).text("600000", 10).f32(1).f32(1).f32(1).f32(1).u16(1).u16(931).f32(1).f32(1).f32(1);
    Body sql;
    sql.i32(1).i32(1).text(kName, 33).u32(0).u32(0).istr("x");

    // countAt is the offset of the count in the body. For command 124 it is 1 for the market, 10
    // for the code, 4 for the date, 16 for four floats and 4 for the start index, 35 in all; a
    // wrong offset would alter some other field and test nothing.
    struct Case {
        uint16_t cmd;
        Bytes body;
        size_t countAt;
        int width;
    } cases[] = {
        {102, quotes(1, false, 93000, {{"600000", 5}}), 10, 2},
        {104, dayBars(1, "600000", 1, {20240103}), 43, 4},
        {105, minutes.b, 28, 2},
        {108, codeTable(1, {"600000"}, kDate + 1), 9, 2},
        {124, ivd.b, 35, 4},
        {127, ilvoFull.b, 1, 4},
        {141, plateNames.b, 8, 2},
        {153, members.b, 14, 2},
        {160, bsp.b, 11, 4},
        {172, sco.b, 15, 4},
        {182, cq.b, 8, 1},
        {202, pool.b, 16, 2},
        {93, sql.b, 49, 4},
    };
    for (const auto& c : cases) {
        // Tag 1 is passed to all of them because command 93 delivers its text under that tag. The
        // number printed on failure is the command, which names the case.
        EXPECT_FALSE(feed(c.cmd, over(c.body, c.countAt, c.width), 1)) << c.cmd;
        // Cut by one byte: the last entry is short.
        EXPECT_FALSE(feed(c.cmd, Bytes(c.body.begin(), c.body.end() - 1), 1)) << c.cmd;
    }
    // Command 126 has no count to raise, so it is tested apart from the table: three floats are
    // sent where the record has four.
    Body shortRealtime;
    shortRealtime.u8(1).u32(kDate).u32(1).text("600000", 10).f32(1).f32(2).f32(3);
    EXPECT_FALSE(feed(126, shortRealtime.b));
    // A reply naming a code that cannot be a file name.
    EXPECT_FALSE(feed(104, dayBars(1, "../../x", 0, {20240103})));
    // Five digits contain nothing that a file name forbids, yet the code is refused as well, so
    // the length of a code is checked and not just its characters.
    EXPECT_FALSE(feed(104, dayBars(1, "60000", 0, {20240103})));

    EXPECT_TRUE(sink.events.empty());
    // Two drops for each of the 13 cases plus the three single ones make 29. An exact count also
    // catches a reply that was dropped silently or logged twice.
    EXPECT_EQ(sink.logs.size(), 2 * std::size(cases) + 3);
    EXPECT_EQ(snapshot(dir), before);
}
