#include "stkIndicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chartTestUtil.h"
#include "stkGoldSeries.h"

namespace {

using namespace charttest;

std::vector<std::string> texts(const TstkTitleRow& r) {
    std::vector<std::string> t;
    for (const auto& x : r) t.push_back(x.Text);
    return t;
}

std::vector<TstkDayRec> rising(int n, float start = 10, float step = 0.5f) {
    std::vector<TstkDayRec> d;
    for (int i = 0; i < n; ++i)
        d.push_back(bar(20200101 + uint32_t(i), start + step * float(i), 100 + float(i)));
    return d;
}

TEST(VolSeries, MeansAndTitleTexts) {
    auto bars = rising(25);
    const auto s = TstkVolSeries::Calc(bars);
    EXPECT_FALSE(s.MA5.HasValue(3));
    EXPECT_FLOAT_EQ(s.MA5.At(4), 102.0f);  // mean of 100 .. 104
    EXPECT_EQ(texts(s.Title(5)), (std::vector<std::string>{"成交量: 105", ",", "MA5: 103.000", ",",
                                                           "MA10: --", ",", "MA20: --"}));
    const auto t = s.Title(20);
    EXPECT_EQ(t[0].Arrow, TstkTitleArrow::Up);
    EXPECT_EQ(t[2].Style, TstkTitleStyle::AvgLine5);
    EXPECT_EQ(t[6].Text, "MA20: 110.500");
    EXPECT_EQ(t[6].Arrow, TstkTitleArrow::Up);
    EXPECT_TRUE(t[1].Separator);
    EXPECT_TRUE(s.Title(25).empty());
    float lo, hi;
    s.Range(0, 24, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_FLOAT_EQ(hi, 124);
}

TEST(VolSeries, BarColourAndAxisCaption) {
    const std::vector<TstkDayRec> b = {ohlc(1, 10, 11, 9, 10), ohlc(2, 10, 11, 9, 11),
                                       ohlc(3, 11, 12, 10, 11), ohlc(4, 11, 12, 9, 10)};
    EXPECT_EQ(BarStyle(b, 0), TstkTitleStyle::RiseCol);  // flat first bar
    EXPECT_EQ(BarStyle(b, 1), TstkTitleStyle::RiseCol);
    EXPECT_EQ(BarStyle(b, 2), TstkTitleStyle::FallCol);  // flat, not above the previous close
    EXPECT_EQ(BarStyle(b, 3), TstkTitleStyle::FallCol);
    EXPECT_EQ(VolumeAxisCaption(1234567, 1234567), "123456");
    EXPECT_EQ(VolumeAxisCaption(999, 999), "999");
    EXPECT_EQ(VolumeAxisCaption(5, 1234567), "5");
}

TEST(AvgLineSeries, SinglePrecisionRollingMeans) {
    auto bars = rising(4);
    auto s = TstkAvgLineSeries::Calc(bars);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(s.MA5.HasValue(i));
    bars = rising(130);
    s = TstkAvgLineSeries::Calc(bars);
    EXPECT_FLOAT_EQ(s.MA5.At(4), (10.5f + 11 + 11.5f + 12 + 12.5f) / 5);
    EXPECT_NEAR(s.MA120.At(129), 10.5 + 0.5 * (10 + 129) / 2.0, 1e-3);
    EXPECT_EQ(texts(s.Title(10)),
              (std::vector<std::string>{"均线", "MA5: 14.500", ",", "MA10: 13.250", ",", "MA30: --", ","}));
}

TEST(ARBRSeries, FirstWindowRuleAndZeroDenominators) {
    // The first window counts a zero O - L as 1: bars with open = low throughout still have an
    // AR at bar N.
    std::vector<TstkDayRec> b;
    for (int i = 0; i < 6; ++i) b.push_back(ohlc(20240101 + uint32_t(i), 10, 11, 10, 10.5f));
    const auto s = TstkARBRSeries::Calc(b, 3);
    ASSERT_TRUE(s.AR.HasValue(3));
    EXPECT_FLOAT_EQ(s.AR.At(3), 100);  // (1 + 1 + 1) / (1 + 1 + 1)
    EXPECT_FALSE(s.AR.HasValue(2));
    // Each of those bars takes its 1 with it when it leaves; the bars after the first window
    // count their raw 0.
    EXPECT_FLOAT_EQ(s.AR.At(4), 150);  // 3 / (1 + 1 + 0)
    EXPECT_FLOAT_EQ(s.AR.At(5), 300);  // 3 / (1 + 0 + 0)
    // A window that rolls into a flat market: every sum reaches 0 and the bars have no value
    // (never inf or NaN), and the title shows "--".
    std::vector<TstkDayRec> f;
    for (int i = 0; i < 4; ++i) f.push_back(ohlc(20240101 + uint32_t(i), 10, 11, 9, 10.5f));
    for (int i = 4; i < 10; ++i) f.push_back(ohlc(20240101 + uint32_t(i), 10, 10, 10, 10));
    const auto z = TstkARBRSeries::Calc(f, 3);
    ASSERT_TRUE(z.AR.HasValue(3));
    EXPECT_FLOAT_EQ(z.AR.At(3), 100);
    for (int i = 6; i < 10; ++i) EXPECT_FALSE(z.AR.HasValue(i)) << i;
    for (int i = 7; i < 10; ++i) EXPECT_FALSE(z.BR.HasValue(i)) << i;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(std::isfinite(z.AR.V[size_t(i)]));
        EXPECT_TRUE(std::isfinite(z.BR.V[size_t(i)]));
    }
    EXPECT_EQ(texts(z.Title(8)), (std::vector<std::string>{"ARBR(3) ", "AR: --", ",", "BR: --"}));
    EXPECT_TRUE(z.Title(2).empty()) << "no title before bar N";
}

TEST(BOLLSeries, DefaultsAndTitle) {
    const auto bars = rising(30);
    const auto s = TstkBOLLSeries::Calc(bars);
    EXPECT_EQ(s.Days, 26);
    EXPECT_FALSE(s.Mid.HasValue(24));
    ASSERT_TRUE(s.Upper.HasValue(25));
    EXPECT_GT(s.Upper.At(25), s.Mid.At(25));
    EXPECT_NEAR(s.Upper.At(25) - s.Mid.At(25), s.Mid.At(25) - s.Lower.At(25), 1e-4);
    EXPECT_EQ(s.Title(29)[0].Text, "BOLL(26,2) ");
}

TEST(CCISeries, IsACommodityChannelIndexNotALine) {
    // A constant typical price has no deviation: no value. A rising series stays positive.
    std::vector<TstkDayRec> flat(20, ohlc(1, 10, 10, 10, 10));
    const auto f = TstkCCISeries::Calc(flat);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(f.CCI.HasValue(i));
    const auto bars = rising(20);
    const auto s = TstkCCISeries::Calc(bars);
    EXPECT_FALSE(s.CCI.HasValue(12));
    ASSERT_TRUE(s.CCI.HasValue(13));
    // Evenly rising TP over 14 bars: deviation of the newest = 6.5 steps, mean deviation 3.5.
    EXPECT_NEAR(s.CCI.At(13), 6.5 / (0.015 * 3.5), 1e-2);
    EXPECT_NEAR(s.CCI.At(19), s.CCI.At(13), 1e-2);
}

TEST(KDSeries, StartsAtFiftyAndTitlesShowUnclampedValues) {
    const auto bars = rising(12);
    const auto s = TstkKDSeries::Calc(bars);
    // Bar 0: RSV = (10.5 - 9) / (11 - 9) x 100 = 75; K = (2 x 50 + 75) / 3; D = (2 x 50 + K) / 3.
    EXPECT_FLOAT_EQ(s.RSV.At(0), 75);
    EXPECT_FLOAT_EQ(s.K.At(0), 175.0f / 3);
    EXPECT_FLOAT_EQ(s.D.At(0), (100 + 175.0f / 3) / 3);
    EXPECT_FLOAT_EQ(s.J.At(0), 3 * s.K.At(0) - 2 * s.D.At(0));
    EXPECT_EQ(texts(s.TitleKDJ(0))[0], "KDJ(9,3,3):");
    EXPECT_EQ(texts(s.TitleKD(0))[0], "KD(9,3,3) ");
    EXPECT_EQ(s.TitleKDJ(0)[1].Text, "K: 58.333");
    EXPECT_EQ(TstkKDSeries::Clamp(130), 100);
    EXPECT_EQ(TstkKDSeries::Clamp(-3), 0);
    // A bar without range divides by 1: RSV 0.
    const std::vector<TstkDayRec> flat(3, ohlc(1, 10, 10, 10, 10));
    EXPECT_FLOAT_EQ(TstkKDSeries::Calc(flat).RSV.At(2), 0);
}

TEST(SARSeries, AccelerationCapsAtTwentyHundredthsAndFallingTrendUsesLows) {
    // Highs rising every bar: AF 0.02, 0.04, ... 0.20 and then stays at 0.20.
    std::vector<TstkDayRec> up;
    for (int i = 0; i < 20; ++i)
        up.push_back(ohlc(20240101 + uint32_t(i), 10 + i, 11 + i, 9.5f + i, 10.5f + i));
    const auto s = TstkSARSeries::Calc(up);
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(s.AF[size_t(i)], std::min(0.02 * (i + 1), 0.2), 1e-6) << i;
        EXPECT_TRUE(s.Rising[size_t(i)]);
        EXPECT_LE(s.SAR.At(i), up[size_t(i)].Low.Data);
    }
    // Then falling lows: the trend turns once, the SAR stays above the highs and AF grows with
    // each new low (never through the highs).
    std::vector<TstkDayRec> down = up;
    for (int i = 0; i < 20; ++i)
        down.push_back(ohlc(20240201 + uint32_t(i), 28 - i, 28.5f - i, 27 - i, 27.5f - i));
    const auto d = TstkSARSeries::Calc(down);
    int turns = 0;
    for (size_t i = 0; i < down.size(); ++i) turns += d.Turn[i] != 0;
    EXPECT_EQ(turns, 1);
    for (size_t i = 25; i < down.size(); ++i) {
        EXPECT_FALSE(d.Rising[i]);
        EXPECT_GE(d.SAR.At(int(i)), down[i].High.Data) << i;
        EXPECT_LE(d.AF[i], 0.2f + 1e-6f);
    }
    EXPECT_EQ(d.Turn[20] + d.Turn[21] + d.Turn[22], 2) << "a sell turn right after the top";
}

TEST(GoldSeries, StartsFromStoredBarsNotAdjustedTwice) {
    std::vector<TstkDayRec> days;
    for (int i = 0; i < 60; ++i) days.push_back(bar(20240101 + uint32_t(i), 20 - 0.2f * float(i)));
    TstkCQData e;
    e.FDate = 20240130;
    e.v1_Dividend = 1.0f;
    TstkKLineDataSource src;
    src.SetFQType(fqtForward);
    src.SetDayRecords(days, std::span<const TstkCQData>(&e, 1));
    const auto fromRaw = TstkGoldSeries::Calc(src.RawDayBars(), src.FQData());
    // The same as adjusting the stored bars once by hand.
    std::vector<TstkDayRec> once = days;
    AdjustExRights(once, std::span<const TstkCQData>(&e, 1), fqtForward);
    std::vector<float> closes;
    for (const auto& b : once) closes.push_back(b.Close.Data);
    ASSERT_EQ(fromRaw.Avg13.size(), 60u);
    double sum = 0;
    for (int i = 0; i < 30; ++i) sum += closes[size_t(i)];
    EXPECT_NEAR(fromRaw.Avg13[29], sum / 30, 1e-4);
    const auto twice = TstkGoldSeries::Calc(src.DayBars(), src.FQData());
    EXPECT_NE(twice.Avg13[29], fromRaw.Avg13[29]) << "adjusting adjusted bars moves the averages";
    EXPECT_EQ(fromRaw.varD[59].Date, 20240101u + 59);
}

}  // namespace

namespace {

using namespace charttest;

TEST(GoldSeries, MarksBarsLongAfterTheDeviationFellBelowTheBreak) {
    // 40 flat bars at 20, then a drop to 15: the smoothed deviation from the 27-bar mean falls
    // through -10 and stays below; once more than 3 bars have passed the bars are Gold.
    std::vector<TstkDayRec> d;
    for (int i = 0; i < 40; ++i) d.push_back(ohlc(20240101 + uint32_t(i), 20, 20, 20, 20));
    for (int i = 40; i < 50; ++i) d.push_back(ohlc(20240101 + uint32_t(i), 15, 15, 15, 15));
    const auto g = TstkGoldSeries::Calc(d, {});
    EXPECT_FLOAT_EQ(g.varD[40].Max, 0) << "the crossing bar";
    EXPECT_FALSE(g.varD[41].Gold);
    EXPECT_FLOAT_EQ(g.varD[44].Max, 4);
    EXPECT_TRUE(g.varD[44].Gold);
    EXPECT_LT(g.varD[44].VarA, -10);
    EXPECT_FLOAT_EQ(g.Avg6[49], 15);
    EXPECT_FLOAT_EQ(g.Avg13[49], (20 * 20 + 10 * 15) / 30.0f);
}

TEST(KLineDataSourcePeriods, QuoteRebuildsTheCurrentPeriodsBars) {
    std::vector<TstkDayRec> d = {bar(20240102, 10), bar(20240103, 11), bar(20240104, 12)};
    TstkKLineDataSource s;
    s.SetDayRecords(d);
    s.SetDataType(dtWeek);
    ASSERT_EQ(s.GetDayRecordCount(), 1);
    s.SetLastRec(TstkDayRec::Create(20240105, 12, 30, 11, 29, 500, 5000));  // Friday of the same week
    ASSERT_EQ(s.GetDayRecordCount(), 1);
    EXPECT_FLOAT_EQ(s.GetDayRecords(0).High.Data, 30);
    EXPECT_FLOAT_EQ(s.GetDayRecords(0).Close.Data, 29);
    EXPECT_EQ(s.GetDayRecords(0).FDate, 20240105u);
    s.SetLastRec(TstkDayRec::Create(20240108, 29, 31, 28, 30, 100, 1000));  // next Monday: a new weekly bar
    ASSERT_EQ(s.GetDayRecordCount(), 2);
    EXPECT_EQ(s.EndIndex(), 1);
    EXPECT_EQ(s.DayBars().size(), 5u);
}

}  // namespace
