/*
 * Checks the series that hang dated records on a chart's bars, and the store access that supplies
 * records and bars. The Calc functions match marks, money flow, scores, PE bands and activity
 * records to bars by date, and a bar without a record shows nothing unless the series says
 * otherwise. The reader tests run TstkKLineStoreReader over a folder set up anew for each test.
 * FakeStore implements IKLineStore in memory and drives TstkKLineDataSource::Reload through its
 * success and failure paths. Ex-rights managers and tables are lent to the file manager as plain
 * pointers, so a test that sets one also clears it.
 */
#include "stkStoreSeries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Stock.CQ.h"
#include "chartTestUtil.h"
#include "stkFiles.h"
#include "stkKLineStore.h"
#include "testDir.h"

namespace {

using namespace charttest;
namespace fs = std::filesystem;

std::vector<TstkDayRec> days(std::initializer_list<uint32_t> dates, float amount = 100000) {
    std::vector<TstkDayRec> d;
    float p = 10;
    for (uint32_t x : dates) {
        p += 0.5f;
        d.push_back(ohlc(x, p, p + 1, p - 1, p, 1000, amount));
    }
    return d;
}

TEST(BuySellPointSeries, MatchedByDateOnEveryPeriod) {
    const auto bars = days({20240102, 20240103, 20240104, 20240105, 20240108, 20240110});
    // The records of 1 and 6 January have no bar of their date and must vanish; they must not
    // slide to a neighbouring bar.
    const std::vector<TstkBuySellPointRec> recs = {{20240101, 1}, {20240103, 1}, {20240105, 2},
                                                   {20240106, 3}, {20240108, 5}, {20240110, 4}};
    const auto s = TstkBuySellPointSeries::Calc(bars, recs);
    EXPECT_EQ(s.ZType, (std::vector<uint8_t>{0, 1, 0, 2, 5, 4}));
    // Mark reduces the stored type to what is drawn: 1 is a buy, 2 and 4 are sells, and 0 means no
    // mark.
    EXPECT_EQ(s.Mark(1), 1);
    EXPECT_EQ(s.Mark(3), 2);
    EXPECT_EQ(s.Mark(4), 0) << "ZType 5 draws nothing";
    EXPECT_EQ(s.Mark(5), 2) << "ZType 4 is a sell";
    // An index past the last bar yields no mark instead of a read outside the array.
    EXPECT_EQ(s.Mark(99), 0);
    // Weekly bars carry the date of their last day: only a record of that date marks them.
    const auto weeks = GroupBars(bars, dtWeek, 65);
    // The two weeks are dated 5 and 10 January and take types 2 and 4, both sells. The records of
    // 3 and 8 January fall inside the weeks and are not shown.
    const auto w = TstkBuySellPointSeries::Calc(weeks, recs);
    ASSERT_EQ(w.ZType.size(), 2u);
    EXPECT_EQ(w.Mark(0), 2);
    EXPECT_EQ(w.Mark(1), 2);
}

TEST(IlvoDaySeries, RecordsBeyondTheAmountShowNoFlow) {
    // Each day's turnover is 10000, the limit that the 90000 of buying on 5 January exceeds.
    const auto bars = days({20240102, 20240103, 20240104, 20240105, 20240108}, 10000);
    const std::vector<TstkIlvoDataDay> recs = {
        TstkIlvoDataDay::Create(20240103, 0, 0, 3000, 1000),
        TstkIlvoDataDay::Create(20240104, 0, 0, 500, 2500),
        TstkIlvoDataDay::Create(20240105, 0, 0, 90000, 10),  // more buying than the whole day
        TstkIlvoDataDay::Create(20240108, 0, 0, 4000, 1000),
    };
    const auto s = TstkIlvoDaySeries::Calc(bars, recs);
    // The series begins at the first bar that has a record, here 3 January.
    EXPECT_EQ(s.BeginIndex, 1);
    EXPECT_FALSE(s.JM.HasValue(0));
    EXPECT_FLOAT_EQ(s.JM.At(1), 2000);
    EXPECT_FLOAT_EQ(s.JM.At(2), -2000);
    EXPECT_FALSE(s.JM.HasValue(3)) << "no invented 55/45 split";
    // A day without a flow adds 0 and does not blank the sum: 2000 - 2000 + 0 = 0, and on the next
    // bar -2000 + 0 + 3000 = 1000.
    EXPECT_FLOAT_EQ(s.Sum3.At(3), 0);
    EXPECT_FLOAT_EQ(s.Sum3.At(4), 1000);
    // Five bars back from bar 4 reach bar 0, which lies before the first record, so the sum is not
    // complete yet.
    EXPECT_FALSE(s.Sum5.HasValue(4));
    const auto t = s.Title(4);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].Text, "Ilvo资金净流向");
    EXPECT_EQ(t[1].Text, "净流入: 3000");
    EXPECT_EQ(t[2].Text, "3日流向: 1000");
    EXPECT_EQ(t[3].Text, "5日流向: --");
    EXPECT_EQ(s.Title(3)[1].Text, "净流入: --");
    float lo, hi;
    s.Range(0, 4, lo, hi);
    EXPECT_FLOAT_EQ(hi, 3000);
    // The largest flow in either direction sets both limits. The lowest flow is only -2000, but
    // the band goes down to -3000 so that zero stays in the middle.
    EXPECT_FLOAT_EQ(lo, -3000);
    EXPECT_DOUBLE_EQ(AxisMidValue(lo, hi), 0) << "the middle label of a symmetric band";
    EXPECT_DOUBLE_EQ(AxisMidValue(10, 30), 20) << "the middle of the range, not half the maximum";
}

TEST(ScoreHisSeries, ScoresOnTheirDaysAndBarColours) {
    const auto bars = days({20240102, 20240103, 20240104, 20240105});
    const std::vector<TstkScoreDayRec> recs = {{20240102, 75, 1}, {20240103, 80, 1}, {20240105, 70, 1}};
    const auto s = TstkScoreHisSeries::Calc(bars, recs);
    EXPECT_FLOAT_EQ(s.Score.At(1), 80);
    EXPECT_FALSE(s.Score.HasValue(2));
    // The first bar has nothing to compare with and takes the falling colour. Bar 3 follows a day
    // without a score and takes the rising one, so the two situations must be kept apart.
    EXPECT_EQ(s.BarStyle(0), TstkTitleStyle::FallCol);
    EXPECT_EQ(s.BarStyle(1), TstkTitleStyle::RiseCol);  // 80 after 75
    EXPECT_EQ(s.BarStyle(3), TstkTitleStyle::RiseCol);  // 70 after no score
    EXPECT_EQ(s.Title(1)[0].Text, "诊股分值: 80.00");
    // Index 4 is one past the last bar, which gives an empty title and no failure.
    EXPECT_TRUE(s.Title(4).empty());
}

TEST(PELineSeries, AlignedByDateAndRunsOnToToday) {
    const auto bars = days({20240102, 20240103, 20240104, 20240105, 20240108});
    // Each record holds its date, then the lower, middle and upper line. The one of 1 January
    // precedes all the bars and is not carried forward to bar 0.
    const std::vector<TstkPERec> recs = {{20240101, 1, 2, 3}, {20240103, 10, 15, 20}, {20240104, 12, 16, 22}};
    const auto s = TstkPELineSeries::Calc(bars, recs);
    EXPECT_FALSE(s.Up.HasValue(0)) << "bar 0 has no record of its date";
    EXPECT_FLOAT_EQ(s.Up.At(1), 20);
    EXPECT_FLOAT_EQ(s.Mid.At(1), 15);
    EXPECT_FLOAT_EQ(s.Down.At(2), 12);
    EXPECT_FLOAT_EQ(s.Up.At(4), 22) << "after the last record the band keeps its last values";
    float lo = 0, hi = 0;
    // The range runs from the lowest value of the lower line, 10 at bar 1, to the highest of the
    // upper line, 22 at bar 2.
    ASSERT_TRUE(s.Range(0, 4, lo, hi));
    EXPECT_FLOAT_EQ(lo, 10);
    EXPECT_FLOAT_EQ(hi, 22);
    // Without records Range returns false, so a caller has to check the result before it uses the
    // limits.
    EXPECT_FALSE(TstkPELineSeries::Calc(bars, {}).Range(0, 4, lo, hi));
}

TEST(MActDaySeries, ScoreBaseByDayChange) {
    // The change is in hundredths of a percent. A limit belongs to the milder band on both sides:
    // 400 still gives 70 and 401 gives 80, while -700 still gives 40 and -701 gives 30. At -10000,
    // a fall of 100 %, the base is 50 and not 30.
    const std::pair<int, int> cases[] = {{100, 60},   {101, 70},    {-700, 40}, {-701, 30},
                                         {-9999, 30}, {-10000, 50}, {-101, 50}, {-100, 60},
                                         {400, 70},   {401, 80},    {700, 80},  {701, 90}};
    for (auto [p, base] : cases) EXPECT_EQ(TstkMActDaySeries::ScoreBase(p), base) << p;
}

TEST(MActDaySeries, EqualScoresTakeTheSignOfTheRawTotals) {
    // Two bars with the same buys and sells: every score is the base, so P = Q.
    const auto bars = days({20240102, 20240103});
    std::vector<TstkMActRec> recs = {{20240102, 1, 1, 1, 1, 1, 1, 0}, {20240103, 1, 1, 1, 1, 1, 1, 0}};
    auto s = TstkMActDaySeries::Calc(bars, recs);
    EXPECT_EQ(s.BeginIndex, 0);
    // Close 10.5 -> 11 is +4.76 % (p = 476): base 80, sell base 40; each score is the base.
    EXPECT_FLOAT_EQ(s.Score[1].Buy1, 80);
    // The two bases move in opposite directions: this rise lifts the buy base to 80 and lowers the
    // sell base to 40, while the flat days below give 60 for both.
    EXPECT_FLOAT_EQ(s.Score[1].Sell1, 40);
    // The net flow is 0 because the records' buys and sells are equal, although the scores are 80
    // against 40.
    EXPECT_FLOAT_EQ(s.JM.At(1), 0);
    EXPECT_FALSE(s.All.HasValue(1)) << "the 5-bar mean starts at bar 4";
    // Flat days with equal records: P = Q and the raw sells are not below the buys: -90 each
    // day from bar 1, so the 5-bar mean at bar 4 is 4 x -90 / 5.
    std::vector<TstkDayRec> flat;
    recs.clear();
    for (uint32_t d = 0; d < 5; ++d) {
        flat.push_back(ohlc(20240102 + d, 10, 11, 9, 10));
        recs.push_back({20240102 + d, 1, 1, 1, 1, 1, 1, 0});
    }
    s = TstkMActDaySeries::Calc(flat, recs);
    EXPECT_FLOAT_EQ(s.Score[1].Sell1, 60);
    EXPECT_FLOAT_EQ(s.Score[1].Buy1, 60);
    ASSERT_TRUE(s.All.HasValue(4));
    EXPECT_FLOAT_EQ(s.All.At(4), -72);
    // Only the last record changes, so bar 4 stops adding -90 while bars 1 to 3 still do, and the
    // mean has to rise above -72.
    recs[4].Buy1 = 1.5f;  // more raw buying on the last day but the same (clamped) scores
    s = TstkMActDaySeries::Calc(flat, recs);
    EXPECT_GT(s.All.At(4), -72);
    EXPECT_EQ(s.Title(0)[0].Text, "行为资金净流向");
}

// The store reader over real store folders, with files built by genFixtures.py.
class StoreReaderTest : public ::testing::Test {
protected:
    // Opens the Shanghai file manager on a new folder and then copies the fixtures into the
    // subfolders where the reader looks for them. Day bars and ex-rights files are not among them;
    // a test that needs those writes them itself.
    void SetUp() override {
        dir = freshTestDir("chartstore");
        // The slash at the end is needed because later paths are made by plain appending, as in
        // base + "data/".
        base = dir.string() + "/";
        files =
            std::make_unique<TClientFileManater>(MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, base));
        fs::create_directories(dir / "data/sh/bsp");
        copy("store/600000.bsp", dir / "data/sh/bsp/600000.bsp");
        copy("store/600001.bsp", dir / "data/sh/bsp/600001.bsp");
        copy("store/600000.ivd", dir / "data/sh/IlvoDay/600000.ivd");
        copy("store/600000.sco", dir / "data/sh/Score/600000.sco");
    }
    // The manager goes first, so that it holds nothing in the folder when that is deleted; on
    // Windows a file that is still open could not be removed.
    void TearDown() override {
        files.reset();
        fs::remove_all(dir);
    }
    static void copy(const std::string& from, const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(fixturePath(from), to, fs::copy_options::overwrite_existing);
    }
    fs::path dir;
    std::string base;
    // A pointer, because the manager can only be built once SetUp knows the folder and has to be
    // gone before TearDown deletes it.
    std::unique_ptr<TClientFileManater> files;
};

TEST_F(StoreReaderTest, ReadsBuySellPointsBigOrdersAndScores) {
    // The second argument is the root above the market folders, from which paths such as
    // data/sh/bsp are reached.
    TstkKLineStoreReader r(*files, base + "data/");
    std::vector<TstkBuySellPointRec> bsp;
    ASSERT_TRUE(r.ReadBuySellPoints("600000", bsp));
    ASSERT_EQ(bsp.size(), 4u);
    EXPECT_EQ(uint32_t(bsp[1].Date), 20240105u);
    EXPECT_EQ(bsp[3].ZType, 4);
    // A file that claims five records and holds two and a part gives the two.
    ASSERT_TRUE(r.ReadBuySellPoints("600001", bsp));
    // The vector still held the four records of the first read, so a size of 2 also shows that a
    // read replaces the contents and does not append.
    EXPECT_EQ(bsp.size(), 2u);
    EXPECT_FALSE(r.ReadBuySellPoints("600002", bsp));
    // The code becomes part of a file name, so one with path separators has to be refused before a
    // file is opened.
    EXPECT_FALSE(r.ReadBuySellPoints("../../x", bsp)) << "not a plain code";
    // With an empty root there is no folder to look in, and the read fails even for a stock that
    // has a file.
    EXPECT_FALSE(TstkKLineStoreReader(*files, "").ReadBuySellPoints("600000", bsp));

    TstkDataHeaderFull h;
    std::vector<TstkIlvoDataDay> ivd;
    ASSERT_TRUE(r.ReadIlvoDays("600000", h, ivd));
    ASSERT_EQ(ivd.size(), 3u);
    EXPECT_FLOAT_EQ(ivd[0].Buys.Data, 3000);
    std::vector<TstkScoreDayRec> sco;
    ASSERT_TRUE(r.ReadScores("600000", sco));
    ASSERT_EQ(sco.size(), 3u);
    EXPECT_FLOAT_EQ(sco[1].Score, 80);
    // No PE or activity manager in the terminal: a failed read, no lock taken.
    std::vector<TstkPERec> pe;
    EXPECT_FALSE(r.ReadPE("600000", h, pe));
    std::vector<TstkMActRec> mact;
    EXPECT_FALSE(r.ReadMAct("600000", h, mact));
    std::vector<TstkCQData> ev;
    // This call returns no status, so an empty list is the only sign that there are no events.
    r.ReadExRights("600000", ev);
    EXPECT_TRUE(ev.empty());
}

TEST_F(StoreReaderTest, ReadsDayBarsAndExRightsEventsOfTheStore) {
    const std::vector<TstkDayRec> bars = {bar(20240102, 10), bar(20240103, 11)};
    ASSERT_TRUE(files->Day()->Append("600000", MARKET_SH, bars.data(), -1, 2));
    TstkCQManager cq(nullptr, "", base + "data/sh/cq/", base + "data/sz/cq/", "");
    ASSERT_TRUE(cq.AppendData("600000", MARKET_SH, 20240103, 0.5f, 0.2f, 0.1f, 0, 0));
    // The file manager keeps using this local object through the pointer. It is destroyed at the
    // end of the test body, before TearDown runs, which is why the pointer is cleared on the last
    // line.
    files->SetCQManager(&cq);
    // An empty root is enough here, because day bars and ex-rights events are read through the
    // file manager.
    TstkKLineStoreReader r(*files, "");
    std::vector<TstkDayRec> got;
    ASSERT_TRUE(r.ReadDayBars("600000", got));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[1].Close.Data, 11.5f);
    EXPECT_FALSE(r.ReadDayBars("600009", got));
    std::vector<TstkCQData> ev;
    r.ReadExRights("600000", ev);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].FDate, 20240103u);
    EXPECT_FLOAT_EQ(ev[0].v1_Dividend, 0.5f);
    // The 0.2 and 0.1 appended above arrive as one sum, since both add shares per share held and
    // so act on the price in the same way.
    EXPECT_FLOAT_EQ(ev[0].v2_Bonus_Extension, 0.3f);
    files->SetCQManager(nullptr);
}

TEST_F(StoreReaderTest, TheInMemoryExRightsTableSpeaksForTheStocksItKnows) {
    TstkCQManager cq(nullptr, "", base + "data/sh/cq/", base + "data/sz/cq/", "");
    // The per-stock file and the table get different events for 600000, so that the result shows
    // which of them was used.
    ASSERT_TRUE(cq.AppendData("600000", MARKET_SH, 20240103, 0.5f, 0, 0, 0, 0));
    ASSERT_TRUE(cq.AppendData("600001", MARKET_SH, 20240104, 0.7f, 0, 0, 0, 0));
    Stock::CQ::TstkCQManager table;
    // The newer event is added first, while the reader is expected to return them by date. The
    // keys carry the market prefix, so the same number can stand for a stock in each market.
    table.Add("SH600000", 20240110, 1.0f, 0.2f, 0, 0);
    table.Add("SH600000", 20230505, 0.4f, 0, 0.1f, 6.0f);
    table.Add("SZ600001", 20240105, 9.0f, 0, 0, 0);  // the other market's key: not this stock's
    files->SetCQManager(&cq);
    files->SetCQTable(&table);
    TstkKLineStoreReader r(*files, "");
    std::vector<TstkCQData> ev;
    r.ReadExRights("600000", ev);
    // Two events and not three: the file's event of 3 January is not merged with those of the
    // table.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].FDate, 20230505u);
    EXPECT_FLOAT_EQ(ev[0].v5_IssuePrice, 6.0f);
    EXPECT_EQ(ev[1].FDate, 20240110u);
    EXPECT_FLOAT_EQ(ev[1].v2_Bonus_Extension, 0.2f);
    // A stock the table does not hold comes from the per-stock files.
    r.ReadExRights("600001", ev);
    ASSERT_EQ(ev.size(), 1u);
    // A dividend of 0.7 comes from the Shanghai file; 9.0 would mean that the Shenzhen entry had
    // been taken.
    EXPECT_FLOAT_EQ(ev[0].v1_Dividend, 0.7f);
    files->SetCQManager(nullptr);
    r.ReadExRights("600001", ev);
    // The table is still set but does not know this stock, so nothing is left to ask. The event
    // from the previous read must be cleared from the list as well.
    EXPECT_TRUE(ev.empty());
    files->SetCQTable(nullptr);
    r.ReadExRights("600000", ev);
    EXPECT_TRUE(ev.empty());
}

// A store of bars without files, as the painters' tests use it.
class FakeStore : public IKLineStore {
public:
    std::vector<TstkDayRec> bars;
    TstkDetailClientRec quote{};
    // These switch only the return values; the bars and the quote are handed over even when the
    // read reports failure. A caller has to go by the result and not by what it finds in the
    // buffers.
    bool hasDay = true, hasQuote = true;
    std::vector<TstkCQData> events;
    uint8_t Market() const override { return MARKET_SZ; }
    bool ReadDayBars(std::string_view, std::vector<TstkDayRec>& b) override {
        b = bars;
        return hasDay;
    }
    bool ReadName(std::string_view, std::string& n) override {
        n = "平安银行";
        return true;
    }
    bool ReadQuote(std::string_view, TstkDetailClientRec& q) override {
        q = quote;
        return hasQuote;
    }
    void ReadExRights(std::string_view, std::vector<TstkCQData>& e) override { e = events; }
    // This and the readers after it report no data, and the test below still expects Reload to
    // succeed.
    bool ReadBuySellPoints(std::string_view, std::vector<TstkBuySellPointRec>&) override { return false; }
    bool ReadScores(std::string_view, std::vector<TstkScoreDayRec>&) override { return false; }
    bool ReadPE(std::string_view, TstkDataHeaderFull&, std::vector<TstkPERec>&) override { return false; }
    bool ReadMAct(std::string_view, TstkDataHeaderFull&, std::vector<TstkMActRec>&) override { return false; }
    bool ReadIlvoDays(std::string_view, TstkDataHeaderFull&, std::vector<TstkIlvoDataDay>&) override {
        return false;
    }
};

TEST(KLineDataSourceReload, FillsFromTheStoreKeepingThePeriod) {
    FakeStore store;
    // The bars are dated 1 to 30 January and the last one closes at 39.5, which the quote's 50.5
    // has to replace without adding a bar.
    for (int i = 0; i < 30; ++i) store.bars.push_back(bar(20240101 + uint32_t(i), 10 + float(i)));
    store.quote.Date = 20240130;  // the stored bar of today is replaced, not drawn twice
    store.quote.Open = 50;
    store.quote.High = 51;
    store.quote.Low = 49;
    store.quote.Close = 50.5f;
    TstkKLineDataSource s;
    EXPECT_FALSE(s.Reload(store, 10)) << "no code";
    s.SetCode("000001");
    // The second argument is the number of bars to show: the range ends at 29 and begins at 29 -
    // 10 + 1 = 20.
    ASSERT_TRUE(s.Reload(store, 10));
    EXPECT_EQ(s.Name(), "平安银行");
    EXPECT_EQ(s.Market(), MARKET_SZ);
    EXPECT_EQ(s.GetDayRecordCount(), 30);
    EXPECT_FLOAT_EQ(s.GetDayRecords(29).Close.Data, 50.5f);
    EXPECT_EQ(s.EndIndex(), 29);
    EXPECT_EQ(s.BeginIndex(), 20);
    // A missing quote or day file leaves the bars as they were.
    store.hasQuote = false;
    // The day bars still read successfully, but there are only three now. A Reload that stored
    // them before it found the quote missing would show 3 bars instead of 30.
    store.bars.resize(3);
    EXPECT_FALSE(s.Reload(store, 10));
    EXPECT_EQ(s.GetDayRecordCount(), 30);
}

}  // namespace
