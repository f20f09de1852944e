/*
 * Checks the day-data readers, the day-file writer and the CQ event list, mostly against committed
 * fixtures. The same day file is read by TDZHMemMap from memory and by TDZHDayFile through its
 * block stream; both must find 300 records for 600000 and refuse 600999. Damaged input is made by
 * patching or cutting the bytes of the good fixture, so those steps depend on its exact layout.
 * Readers are expected to report damage through their result and Error(), while an unknown code or
 * index in a direct lookup may throw.
 */
#include "DZHDefine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "chartTestUtil.h"
#include "stkKLineDataSource.h"
#include "testDir.h"

namespace {

using namespace charttest;

TEST(DZHRecords, LayoutIsByteExact) {
    // Offset 10 is no multiple of four: normal alignment would move a 4-byte count to 12, so the
    // record has to be packed to match the file.
    EXPECT_EQ(offsetof(TDZHIndexRec, DayCount), 10u);
    EXPECT_EQ(offsetof(TDZHIndexRec, Records), 14u);
    EXPECT_EQ(offsetof(TDZHDayData, Open), 4u);
    EXPECT_EQ(offsetof(TDZHDayData, Amount), 24u);
    EXPECT_EQ(offsetof(TDZHDayData, Up), 28u);
    EXPECT_EQ(offsetof(TDZHDayData, Down), 30u);
    EXPECT_EQ(offsetof(TCQRec, SG_ZZ), 4u);
    EXPECT_EQ(offsetof(TCQRec, FH), 16u);
    EXPECT_EQ(TDZHDayFile::GetBlockSize(), 8192);
}

TEST(DZHRecords, DatesAndTexts) {
    TDZHDayData d{};
    // Dates are seconds since 1970-01-01, so one day of 86400 seconds gives 19700102.
    d.FDate = 86400;
    EXPECT_EQ(DateTimeToIntDate(d.Date()), 19700102u);
    EXPECT_EQ(UnixSecondsToIntDate(0), 19700101u);
    d.Open = 12.345678f;
    d.Close = 9.5f;
    d.Volume = 1234.5f;
    EXPECT_EQ(d.OpenToStr(2), "12.35");
    EXPECT_EQ(d.CloseToStr(3), "9.500");
    EXPECT_EQ(d.VolumeToStr(0), "1234");  // "%.0f" rounds half to even
    TCQRec c{};
    c.FDate = 86400 * 365;
    EXPECT_EQ(DateTimeToIntDate(c.Date()), 19710101u);
}

TEST(DZHMemMap, ReadsStocksAcrossBlocksAndBoundsALyingEntry) {
    const auto bytes = fixtureBytes("dzh/day.dat");
    ASSERT_GT(bytes.size(), size_t(DZH_POS_STOCKDATA));
    TDZHMemMap m;
    ASSERT_TRUE(m.Load(bytes)) << m.Error();
    EXPECT_EQ(m.GetCount(), 3);
    EXPECT_EQ(int32_t(m.GetStockHeader("600000").DayCount), 300);
    EXPECT_THROW(m.GetStockHeader("999999"), std::out_of_range);
    std::vector<TDZHDayData> recs;
    ASSERT_TRUE(m.ReadStockData("600000", recs)) << m.Error();
    ASSERT_EQ(recs.size(), 300u);
    EXPECT_EQ(UnixSecondsToIntDate(recs[0].FDate), 20200101u);
    // A block of 8192 bytes holds 256 records of 32 bytes, so index 256 is the first that needs
    // the stock's second block.
    EXPECT_FLOAT_EQ(float(recs[256].Open), 10.0f + 256 / 100.0f);  // first record of the second block
    EXPECT_EQ(int(recs[299].Up), 299 % 7);
    TDZHDayData last;
    ASSERT_TRUE(m.GetLastStockData("000001", last));
    EXPECT_FLOAT_EQ(float(last.Open), 10.0f + 1002 / 100.0f);
    // Index 3 is just past the last record and -1 before the first; both are refused.
    EXPECT_FALSE(m.GetStockData("000001", 3, last));
    EXPECT_FALSE(m.GetStockData("000001", -1, last));
    // Claims 10 records in a block the file never allocated: nothing, and an error.
    EXPECT_FALSE(m.ReadStockData("600999", recs));
    EXPECT_TRUE(recs.empty());
    EXPECT_FALSE(m.Error().empty());

    // A count that is no count names no last day (INT_MIN - 1 would overflow).
    for (const int32_t count : {0, -1, INT32_MIN}) {
        // A fresh copy for each count, so that one patch doesn't carry over into the next round.
        std::vector<uint8_t> lying = bytes;
        const std::string code = "000001";
        auto at = std::search(lying.begin(), lying.end(), code.begin(), code.end());
        ASSERT_NE(at, lying.end());
        // The code stands at the start of its index entry, so the field's offset can be added to
        // the place where the code was found.
        std::memcpy(&*at + offsetof(TDZHIndexRec, DayCount), &count, sizeof count);
        TDZHMemMap l;
        ASSERT_TRUE(l.Load(lying)) << l.Error();
        EXPECT_FALSE(l.GetLastStockData("000001", last)) << count;
    }

    // The same file cut inside the second block of 600000: the records it holds.
    const size_t cut = size_t(DZH_POS_STOCKDATA) + 2 * 8192 + 10 * 32 + 7;
    TDZHMemMap s;
    ASSERT_TRUE(s.Load(std::span<const uint8_t>(bytes.data(), cut)));
    // False doesn't mean empty here: the records that could be read stay in recs, unlike for
    // 600999 above.
    EXPECT_FALSE(s.ReadStockData("600000", recs));
    EXPECT_EQ(recs.size(), 256u + 10u);
    EXPECT_NE(s.Error().find("266 of 300"), std::string::npos) << s.Error();
    // Shorter than a header, and a header whose layout does not fit.
    EXPECT_FALSE(s.Load(std::span<const uint8_t>(bytes.data(), 10)));
    std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + 100);
    bad[16] = 1;
    EXPECT_FALSE(s.Load(bad));
    // The object had loaded a file before; a failed Load must not leave those stocks behind.
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(DZHDayFile, BlockStreamReadsTheSameFile) {
    const auto dir = freshTestDir("dzhday");
    const auto path = dir / "day.dat";
    // Works on a copy, so the committed fixture can't be changed by opening it.
    std::filesystem::copy_file(fixturePath("dzh/day.dat"), path);
    TDZHDayFile f(path.string());
    f.Open(true);
    EXPECT_EQ(f.StockCount(), 3);
    std::vector<TDZHDayData> recs;
    ASSERT_TRUE(f.ReadStock("600000", recs));
    ASSERT_EQ(recs.size(), 300u);
    // Record n opens at 10 + n/100 and closes 0.25 higher, so record 299 closes at 13.24.
    EXPECT_FLOAT_EQ(float(recs[299].Close), 10.0f + 2.99f + 0.25f);
    EXPECT_FALSE(f.ReadStock("600999", recs));
    EXPECT_TRUE(recs.empty());
    EXPECT_FALSE(f.ReadStock("nope", recs));
    f.Close();
    std::filesystem::remove_all(dir);
}

TEST(DZHDayFile, WritesCodesOfAtMostNineCharacters) {
    const auto dir = freshTestDir("dzhwrite");
    const auto path = (dir / "new.dat").string();
    {
        // The inner scope destroys the writer before the same path is opened for reading.
        TDZHDayFile f(path);
        f.Open(false);
        ASSERT_TRUE(f.AddStock("600000", 1));
        TDZHDayData d{};
        d.FDate = 86400;
        d.Close = 7.5f;
        ASSERT_EQ(f.AddStockData("600000", 0, d), 1);
        // The code field is the ten bytes before DayCount, which leaves room for nine characters
        // and the NUL.
        EXPECT_FALSE(f.AddStock("SH60000012", 1)) << "ten characters do not fit with a NUL";
    }
    TDZHMemMap m;
    ASSERT_TRUE(m.Open(path)) << m.Error();
    std::vector<TDZHDayData> recs;
    ASSERT_TRUE(m.ReadStockData("600000", recs));
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_FLOAT_EQ(float(recs[0].Close), 7.5f);
    std::filesystem::remove_all(dir);
}

// Expected outcome for one file: the result of the load and the number of stocks held afterwards,
// which are checked separately.
struct CQCase {
    const char* file;
    bool ok;
    int stocks;
};

TEST(CQDataList, EntriesStocksAndShortFiles) {
    const CQCase cases[] = {
        {"dzh/cq.dat", true, 3}, {"dzh/cq_empty.dat", true, 0}, {"dzh/cq_short.dat", false, 3}};
    for (const CQCase& c : cases) {
        SCOPED_TRACE(c.file);
        TCQDataList l;
        // The short file fails to load and yet keeps its three stocks, so a caller can't take
        // false to mean an empty list.
        EXPECT_EQ(l.LoadFromFile(fixturePath(c.file)), c.ok) << l.Error();
        EXPECT_EQ(l.Count(), c.stocks);
    }
    TCQDataList l;
    ASSERT_TRUE(l.LoadFromFile(fixturePath("dzh/cq.dat")));
    EXPECT_EQ(l.GetDatas(0).Code, "600000");
    ASSERT_EQ(l.GetDatas(0).CQData.size(), 2u) << "the record before the first stock is skipped";
    EXPECT_FLOAT_EQ(float(l.GetDatas(0).CQData[0].SG_ZZ), 0.3f);
    EXPECT_TRUE(l.GetDatas(1).CQData.empty()) << "a stock marker right after another";
    EXPECT_EQ(l.Find("600999")->CQData.size(), 1u);
    EXPECT_EQ(l.Find("123456"), nullptr);
    EXPECT_THROW(l.GetDatas(3), std::out_of_range);
    // The conversion turns the record's seconds into a yyyymmdd date, the form the chart's bars
    // use.
    const auto ev = ToChartEvents(l.GetDatas(0));
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].FDate, 20210601u);
    EXPECT_FLOAT_EQ(ev[0].v1_Dividend, 0.5f);
    EXPECT_FLOAT_EQ(ev[1].v5_IssuePrice, 5.0f);
    TCQDataList missing;
    EXPECT_FALSE(missing.LoadFromFile(fixturePath("dzh/none.dat")));
    EXPECT_FALSE(missing.Error().empty());
}

}  // namespace
