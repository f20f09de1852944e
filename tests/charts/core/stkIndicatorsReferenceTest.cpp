// The series against values computed outside this code: the technicalindicators library (npm,
// reference/genReference.js) and exact rational arithmetic for the Chinese KDJ and ARBR
// (genFixtures.py). Both were run once; their outputs are the committed fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "chartTestUtil.h"
#include "stkCalcFunc.h"
#include "stkIndicators.h"

namespace {

using namespace charttest;

// Relative tolerance: the chart computes in single precision, the references in double/exact.
void expectClose(double got, double want, double rel, const std::string& what) {
    // The margin scales with the expected value but not below 1: at 200 with rel 1e-4 it is 0.02,
    // at 0.003 it is a flat 1e-4. Without that floor a value near zero, such as a CCI crossing its
    // zero line, would need more precision than a float result can give.
    EXPECT_NEAR(got, want, rel * std::max(1.0, std::fabs(want))) << what;
}

// Pairs one computed series with one fixture. The value functions capture the test's local series
// by reference, so a case must not outlive the test body that builds it.
struct RefCase {
    const char* name;
    const char* fixture;
    // Value of column c (1-based in the fixture) at bar i; NaN for "no value".
    std::function<double(int i, int c)> value;
    // Handed to expectClose as its relative tolerance. CCI and RSV get 1e-4, the other cases 1e-5.
    double rel;
};

TEST(IndicatorReference, MatchesTechnicalIndicatorsLibraryConventions) {
    const auto bars = referenceBars();
    ASSERT_EQ(bars.size(), 400u);
    const auto closes = TstkCalcFunc::Field(bars, fnClose);
    const auto sma20 = TstkCalcFunc::MA(closes, 20);
    const auto ema12 = TstkCalcFunc::EMASeeded(closes, 12);
    const auto boll = TstkBOLLSeries::Calc(bars, 26, 2);
    const auto cci = TstkCCISeries::Calc(bars, 14);
    const auto sar = TstkSARSeries::Calc(bars, 0.02f, 0.2f);
    const auto kd = TstkKDSeries::Calc(bars, 9, 3, 3);
    // Turns a missing value into NaN, so that a gap in a series fails the isnan check below
    // instead of being compared as a number.
    auto line = [](const TstkLine& l, int i) { return l.HasValue(i) ? double(l.At(i)) : NAN; };
    const RefCase cases[] = {
        {"SMA(20)", "ti_sma20.csv", [&](int i, int) { return i >= 19 ? double(sma20[size_t(i)]) : NAN; },
         1e-5},
        {"EMA(12) seeded by SMA", "ti_ema12.csv",
         [&](int i, int) { return i >= 11 ? double(ema12[size_t(i)]) : NAN; }, 1e-5},
        {"Bollinger(26, 2) population deviation", "ti_boll26_2.csv",
         [&](int i, int c) {
             // The fixture's columns run middle, upper, lower. The last branch takes every column
             // other than 1 and 2.
             return line(c == 1 ? boll.Mid : c == 2 ? boll.Upper : boll.Lower, i);
         },
         1e-5},
        {"CCI(14) mean deviation, constant 0.015", "ti_cci14.csv",
         [&](int i, int) { return line(cci.CCI, i); }, 1e-4},
        {"Wilder parabolic SAR 0.02 / 0.20", "ti_psar.csv", [&](int i, int) { return line(sar.SAR, i); },
         1e-5},
        {"fast stochastic %K(9) is the KD's RSV", "ti_stoch9.csv",
         [&](int i, int) { return line(kd.RSV, i); }, 1e-4},
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = csv(c.fixture);
        // An empty or cut-off fixture would let the loops below pass without comparing anything.
        ASSERT_GT(rows.size(), 300u);
        for (const auto& row : rows) {
            // The bar comes from the row's first cell, not from its position, so a fixture can
            // start at the first bar that has a value, such as bar 19 for SMA(20).
            const int i = std::stoi(row[0]);
            for (size_t col = 1; col < row.size(); ++col) {
                const double want = cell(row[col]), got = c.value(i, int(col));
                ASSERT_FALSE(std::isnan(want));
                ASSERT_FALSE(std::isnan(got)) << "bar " << i;
                expectClose(got, want, c.rel, "bar " + std::to_string(i) + " column " + std::to_string(col));
            }
        }
    }
}

TEST(IndicatorReference, ChineseKDJ933MatchesExactRationalReference) {
    const auto bars = referenceBars();
    const auto kd = TstkKDSeries::Calc(bars, 9, 3, 3);
    const auto rows = csv("kdj_9_3_3.csv");
    // There is one row for each bar from bar 0 on, so the KDJ must have values before nine bars
    // are available.
    ASSERT_EQ(rows.size(), bars.size());
    for (const auto& r : rows) {
        const int i = std::stoi(r[0]);
        expectClose(kd.RSV.At(i), cell(r[1]), 1e-4, "RSV " + r[0]);
        expectClose(kd.K.At(i), cell(r[2]), 1e-4, "K " + r[0]);
        expectClose(kd.D.At(i), cell(r[3]), 1e-4, "D " + r[0]);
        // J is 3K - 2D, which magnifies the rounding errors of K and D, yet it is held to the same
        // tolerance.
        expectClose(kd.J.At(i), cell(r[4]), 1e-4, "J " + r[0]);
    }
    // Starting at 50 on every calculation: a second run over the same bars gives the same values.
    const auto again = TstkKDSeries::Calc(bars, 9, 3, 3);
    // Compared exactly, without tolerance: any state carried over from the first run would show in
    // the first bars.
    EXPECT_EQ(again.K.V, kd.K.V);
}

TEST(IndicatorReference, ChineseARBR26MatchesExactRationalReference) {
    const auto bars = referenceBars();
    const auto s = TstkARBRSeries::Calc(bars, 26);
    const auto rows = csv("arbr_26.csv");
    // A window of 26 has its first value at bar 26, not 25, so the 400 bars leave 374 rows.
    ASSERT_EQ(rows.size(), bars.size() - 26);
    for (int i = 0; i < 26; ++i) EXPECT_FALSE(s.AR.HasValue(i) || s.BR.HasValue(i)) << i;
    for (const auto& r : rows) {
        const int i = std::stoi(r[0]);
        // For a ratio near its usual level of 100 this allows a difference of 0.1.
        expectClose(s.AR.At(i), cell(r[1]), 1e-3, "AR " + r[0]);
        expectClose(s.BR.At(i), cell(r[2]), 1e-3, "BR " + r[0]);
    }
}

TEST(IndicatorReference, IsoWeeksMatchPythonIsocalendar) {
    const auto rows = csv("isoweeks.csv");
    ASSERT_GT(rows.size(), 4000u);
    for (const auto& r : rows) {
        // The expected year is the ISO year, which can differ from the calendar year: 20241231
        // lies in week 1 of 2025.
        const TstkPeriodKey k = IsoWeekOf(uint32_t(std::stoul(r[0])));
        ASSERT_EQ(k.Year, std::stoi(r[1])) << r[0];
        ASSERT_EQ(k.Number, std::stoi(r[2])) << r[0];
    }
}

}  // namespace
