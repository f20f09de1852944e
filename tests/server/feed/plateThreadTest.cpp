// The sector pass over real store files in a scratch folder: when it runs, the figures of each
// sector, and the bytes of the sector files it writes.
#include "plateThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "stkUtils.h"
#include "testDir.h"

using namespace quotefeed;

namespace {

// Inputs of one stock, filled by position in the tables below: {"600000", 9, 10, 11, 100, 1000, 7,
// 3} closed at 9 the day before, opened at 10 and stands at 11. High and low are not given,
// fillMarket derives them.
struct Quote {
    const char* code;
    float yclose, open, close, volume, amount, allBuy, allSell;
};

// A market's feed store holding these quotes and (unless ABigOrders is false) big-order totals
// at ADate, ATime.
void fillMarket(TServerFileManager& fm, uint32_t ADate, uint32_t ATime, const std::vector<Quote>& AQuotes,
                bool ABigOrders = true) {
    TDateTime dt = 0;
    // A failed ASSERT leaves just this helper, so the calling test would go on with an unfilled
    // store.
    ASSERT_TRUE(stkUtils::TryIntToDateTime(ADate, ATime, dt));
    auto& d = *fm.GetDetail();
    // This lock and lm below are locals that last until the function returns, so callers run
    // Compute after both are gone.
    TWriteLock<TBufferFile_Detail> l(d);
    d.SetRecordCount(int(AQuotes.size()));
    auto& m = *fm.GetIlvoMinute();
    TWriteLock<TBufferFile_IlvoDataMinute> lm(m);
    m.SetRecordCount(int(AQuotes.size()));
    for (size_t i = 0; i < AQuotes.size(); ++i) {
        const Quote& q = AQuotes[i];
        TstkDetailRec r{};
        r.Code.Assign(q.code);
        r.YClose = q.yclose;
        r.Open = q.open;
        r.Close = q.close;
        r.High = std::max(q.open, q.close);
        // Low is the open even when the close lies below it. With open 10 and close 9.5 the stock
        // still says 10, so a sector low of 9.5 must come from the sector's own close.
        r.Low = q.open;
        r.Volume = q.volume;
        r.Amount = q.amount;
        d.Buff()[i] = r;
        TstkIlvoDataMinuteDatas il{};
        il.Code.Assign(q.code);
        il.AllBuy = q.allBuy;
        il.AllSell = q.allSell;
        m.Buff()[i] = il;
    }
    d.WriteBuffer();
    d.WriteHead(ADate, ATime, dt, false);
    // Leaving here gives the quotes file a header but the big-order file none, the state the
    // header test needs.
    if (!ABigOrders) return;
    m.WriteCode();
    m.WriteBuffer(0);
    m.WriteHead(ADate, ATime, dt, false);
}

// A negative count means the length of the list. A count given outright may exceed the members
// filled in; the entries behind them stay zeroed.
TstkPlateStock sector(const char* code, std::vector<std::pair<uint8_t, const char*>> members,
                      int count = -1) {
    TstkPlateStock s{};
    s.Code.Assign(code);
    s.Count = count < 0 ? int(members.size()) : count;
    for (size_t i = 0; i < members.size(); ++i) {
        s.StockCodes[i].Market = members[i].first;
        s.StockCodes[i].Code.Assign(members[i].second);
    }
    return s;
}

// Copies the bytes because fields such as the float at 149 + 6 = 155 are not aligned. A read past
// the end of b yields zero instead of touching foreign memory, so a file that is too short shows
// up as a wrong value.
template <class T>
T at(const std::string& b, size_t off) {
    T v{};
    if (off + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

// Both markets' stores and the sector files under one scratch folder. The log callback holds this,
// so a Fixture must stay where it was built.
struct Fixture {
    std::filesystem::path dir;
    TServerFileManager sh, sz;
    TPlateThreadPool plate;
    std::vector<std::string> log;
    explicit Fixture(const std::filesystem::path& d)
        : dir(d), sh(1, (d / "sh").string()), sz(2, (d / "sz").string()), plate((d / "plate").string()) {
        plate.SetOnLog([this](const std::string& t) { log.push_back(t); });
    }
    bool logged(const std::string& t) const { return std::find(log.begin(), log.end(), t) != log.end(); }
    // The stored sector records: Open, High, Low, Close, YClose, Volume, Amount at 6 + 4k.
    std::vector<float> sectorQuote(int i) const {
        // A 149-byte header, then records of 34 bytes: the Open of sector 1 is at 149 + 34 + 6 =
        // 189.
        const std::string b = readWholeFile(dir / "plate/Detail.dat");
        std::vector<float> v;
        for (int k = 0; k < 7; ++k) v.push_back(at<float>(b, 149 + size_t(i) * 34 + 6 + 4 * k));
        return v;
    }
};

const std::vector<Quote> kSH = {{"600000", 9, 10, 11, 100, 1000, 7, 3}, {"600001", 5, 5, 6, 50, 300, 1, 2}};
// 000001 has no open yet, so its previous close 20 stands in for it in the sector's open. 000002
// is in no sector list of these tests.
const std::vector<Quote> kSZ = {{"000001", 20, 0, 22, 200, 4000, 5, 5}, {"000002", 8, 8, 0, 0, 0, 0, 0}};

}  // namespace

// Where a market lacks both headers, just the text for its quotes is logged: the pass ends at the
// first one it misses.
TEST(SectorPass, AStoreFileWithoutAHeaderStopsThePassWithItsOwnText) {
    struct Case {
        const char* name;
        bool shQuotes, shBigOrders, szQuotes, szBigOrders;
        const char* text;
    };
    // The texts are matched whole. The two for big orders name different files, IlvoDetail and
    // IlvoMinute, though fillMarket leaves out the same header for both markets.
    const Case cases[] = {
        {"Shanghai quotes", false, false, true, true, "error: AFm_SH.Detail.Head=nil"},
        {"Shanghai big orders", true, false, true, true, "error: AFm_SH.IlvoDetail.Head=nil"},
        {"Shenzhen quotes", true, true, false, false, "error: AFm_SZ.Detail.Head=nil"},
        {"Shenzhen big orders", true, true, true, false, "error: AFm_SZ.IlvoMinute.Head=nil"},
    };
    for (const auto& c : cases) {
        Fixture f(freshTestDir("plate") / c.name);
        f.plate.WriteMembers({}, std::vector<TstkPlateStock>{sector("880001", {{1, "600000"}})});
        if (c.shQuotes) fillMarket(f.sh, 20261217, 93000, kSH, c.shBigOrders);
        if (c.szQuotes) fillMarket(f.sz, 20261217, 93000, kSZ, c.szBigOrders);
        EXPECT_FALSE(f.plate.Compute(f.sh, f.sz)) << c.name;
        EXPECT_TRUE(f.logged(c.text)) << c.name;
        EXPECT_EQ(f.log.size(), 1u) << c.name;
    }
}

// Times are hhmmss numbers and 93000 itself is enough. One market a second early stops the pass,
// and so do different dates even when both times are past the opening.
TEST(SectorPass, RunsOnlyWhenBothMarketsTradeOnOneDayFromTheOpening) {
    struct Case {
        const char* name;
        uint32_t shDate, shTime, szDate, szTime;
        bool computed;
    };
    const Case cases[] = {
        {"Shanghai at 09:29:59", 20261217, 92959, 20261217, 93000, false},
        {"Shenzhen at 09:29:59", 20261217, 93000, 20261217, 92959, false},
        {"both at 09:30:00", 20261217, 93000, 20261217, 93000, true},
        {"different dates", 20261217, 100000, 20261216, 150000, false},
    };
    for (const auto& c : cases) {
        Fixture f(freshTestDir("plate") / c.name);
        f.plate.WriteMembers({}, std::vector<TstkPlateStock>{sector("880001", {{1, "600000"}})});
        fillMarket(f.sh, c.shDate, c.shTime, kSH);
        fillMarket(f.sz, c.szDate, c.szTime, kSZ);
        EXPECT_EQ(f.plate.Compute(f.sh, f.sz), c.computed) << c.name;
        // More than 149 bytes means that records follow the header. file_size throws for a missing
        // file, so Detail.dat has to exist after a refused pass too.
        EXPECT_EQ(std::filesystem::file_size(f.dir / "plate/Detail.dat") > 149, c.computed) << c.name;
    }
}

TEST(SectorPass, MissingStoreFilesStopThePass) {
    Fixture f(freshTestDir("plate"));
    EXPECT_FALSE(f.plate.Compute(f.sh, f.sz));  // nothing written by the feeds yet
    EXPECT_FALSE(f.log.empty());
}

TEST(SectorPass, SectorFiguresAreMemberAverages) {
    Fixture f(freshTestDir("plate"));
    const std::vector<TstkPlateStock> lists = {
        // 600099 is in no market's quotes: it counts in the member count with nothing added.
        sector("880001", {{1, "600000"}, {2, "000001"}, {1, "600099"}}),
        sector("880002", {}),
        // A market byte other than 1 or 2 ends the member loop; the members before it count.
        sector("880003", {{1, "600001"}, {7, "600000"}, {1, "600000"}}),
        // A code that is no number ends the loop too.
        sector("880004", {{2, "000001"}, {2, "ABCDEF"}}),
        // A count beyond the record's room reads no further than the record.
        sector("880005", {{1, "600000"}}, 100000),
    };
    f.plate.WriteMembers({}, lists);
    // The markets stand a minute apart so that the checks below can tell whose time the sector
    // files take.
    fillMarket(f.sh, 20261217, 93500, kSH);
    fillMarket(f.sz, 20261217, 93600, kSZ);
    bool newDay = false;
    f.plate.SetOnNewDay([&](uint32_t d, uint32_t t) {
        newDay = d == 20261217 && t == 93600;
        f.plate.ResetForNewDay();  // takes the sector file's write lock: no lock may be held
    });
    ASSERT_TRUE(f.plate.Compute(f.sh, f.sz));
    EXPECT_TRUE(newDay);
    EXPECT_TRUE(f.logged("Bf=nil"));
    EXPECT_TRUE(f.logged("sCode=ABCDEF"));

    struct Want {
        int sector;
        float open, high, low, close, yclose, volume, amount;
    };
    // Prices are divided by the member count, volume and amount are plain sums. Sector 2 stops at
    // market byte 7 but still divides by its count of 3: 5 / 3 and 6 / 3. Sector 3 gives 20 / 2
    // and 22 / 2. Sector 4 has its count of 100000 cut to 500, hence 10 / 500. The empty sector
    // gives zeros, not a division by zero.
    const Want want[] = {
        // open (10 + yclose 20) / 3, close (11 + 22) / 3; the previous close is the open average.
        {0, 10, 11, 10, 11, 10, 300, 5000},
        {1, 0, 0, 0, 0, 0, 0, 0},
        {2, 5.0f / 3, 2, 5.0f / 3, 2, 5.0f / 3, 50, 300},
        {3, 10, 11, 10, 11, 10, 200, 4000},
        {4, 10.0f / 500, 11.0f / 500, 10.0f / 500, 11.0f / 500, 10.0f / 500, 100, 1000},
    };
    for (const auto& w : want) {
        const auto q = f.sectorQuote(w.sector);
        const float expect[] = {w.open, w.high, w.low, w.close, w.yclose, w.volume, w.amount};
        // The tolerance is absolute and still tells 10 / 500 = 0.02 from 11 / 500 = 0.022 in the
        // last sector.
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(q[k], expect[k], 1e-4) << "sector " << w.sector << " field " << k;
    }

    const std::string detail = readWholeFile(f.dir / "plate/Detail.dat");
    // One record for each list, the empty sector included, so a record's position equals its
    // list's position.
    ASSERT_EQ(detail.size(), 149u + 5 * 34);
    EXPECT_EQ(at<uint32_t>(detail, 25), 5u);         // Count
    EXPECT_EQ(at<uint32_t>(detail, 30), 20261217u);  // Date
    EXPECT_EQ(at<uint32_t>(detail, 34), 93600u);     // Time: the later market's
    EXPECT_EQ(detail.substr(149, 6), "880001");

    const std::string ilvo = readWholeFile(f.dir / "plate/IlvoDetail.dat");
    // A record is the 6-byte code and two floats, 14 bytes. Big-order totals are summed over the
    // members, not averaged.
    ASSERT_EQ(ilvo.size(), 149u + 5 * 14);
    EXPECT_EQ(ilvo.substr(149, 6), "880001");
    EXPECT_FLOAT_EQ(at<float>(ilvo, 149 + 6), 12);  // 7 + 5 bought
    EXPECT_FLOAT_EQ(at<float>(ilvo, 149 + 10), 8);  // 3 + 5 sold

    const std::string minute = readWholeFile(f.dir / "plate/Minute.dat");
    ASSERT_EQ(minute.size(), 149u + 5 * 6692);
    EXPECT_EQ(minute.substr(149, 6), "880001");
    const size_t slot = 149 + 10 + 21 * 26;  // 09:36 is 21 minutes after 09:15
    // The slot reached through 09:36 is labelled 937, one minute on. The label takes two bytes and
    // the floats follow it, the close being the fourth.
    EXPECT_EQ(at<uint16_t>(minute, slot), 937);
    EXPECT_FLOAT_EQ(at<float>(minute, slot + 2 + 3 * 4), 11);
}

// With one member the averages are the stock's own prices. Closes of 11, 12, 9.5 and 10.5 raise
// the high to 12 in the second pass, drop the low to 9.5 in the third and move neither in the
// fourth.
TEST(SectorPass, LaterPassesKeepTheOpenAndOnlyWidenHighAndLow) {
    Fixture f(freshTestDir("plate"));
    f.plate.WriteMembers({}, std::vector<TstkPlateStock>{sector("880001", {{1, "600000"}})});
    int newDays = 0;
    f.plate.SetOnNewDay([&](uint32_t, uint32_t) {
        ++newDays;
        f.plate.ResetForNewDay();
    });
    const float closes[] = {11, 12, 9.5f, 10.5f};
    const float highs[] = {11, 12, 12, 12};
    const float lows[] = {10, 10, 9.5f, 9.5f};
    for (int k = 0; k < 4; ++k) {
        fillMarket(f.sh, 20261217, 93500 + uint32_t(k) * 100, {{"600000", 9, 10, closes[k], 1, 1, 0, 0}});
        fillMarket(f.sz, 20261217, 93500, kSZ);
        ASSERT_TRUE(f.plate.Compute(f.sh, f.sz));
        const auto q = f.sectorQuote(0);
        EXPECT_FLOAT_EQ(q[0], 10) << k;
        EXPECT_FLOAT_EQ(q[1], highs[k]) << k;
        EXPECT_FLOAT_EQ(q[2], lows[k]) << k;
        EXPECT_FLOAT_EQ(q[3], closes[k]) << k;
    }
    // The first pass over a fresh sector file counts as a new day; the three after it on the same
    // date do not.
    EXPECT_EQ(newDays, 1);
    // The next day starts over from its own opening values.
    fillMarket(f.sh, 20261218, 93500, {{"600000", 10.5f, 20, 21, 1, 1, 0, 0}});
    // Shenzhen has to move to the new date as well, since a pass over two different dates is
    // refused.
    fillMarket(f.sz, 20261218, 93500, kSZ);
    ASSERT_TRUE(f.plate.Compute(f.sh, f.sz));
    EXPECT_EQ(newDays, 2);
    EXPECT_FLOAT_EQ(f.sectorQuote(0)[0], 20);
}

TEST(SectorPass, WorkerTakesPostedPasses) {
    Fixture f(freshTestDir("plate"));
    f.plate.WriteMembers({}, std::vector<TstkPlateStock>{sector("880001", {{1, "600000"}})});
    fillMarket(f.sh, 20261217, 93500, kSH);
    fillMarket(f.sz, 20261217, 93500, kSZ);
    // Atomic because the callback counts on the worker's thread while the test reads here.
    std::atomic<int> finished{0};
    f.plate.SetOnFinish([&](TPlateThreadPool&) { ++finished; });
    f.plate.Start();
    f.plate.Post(&f.sh, &f.sz);
    // The deadline turns a stuck worker into a failed check instead of an endless wait. The check
    // after the loop relies on Pending staying above zero until the finish callback has run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (f.plate.Pending() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(finished.load(), 1);
}
