/*
 * Pins the results of TstkCalcFunc with inputs small enough to work out by hand. A table drives
 * the functions on plain float arrays; the tests after it cover independence from later elements,
 * refused lengths, the forms that read bars from a TstkKLineDataSource, and price adjustment.
 * Series results are as long as their input, with 0 where there is no value yet, so they can be
 * compared position by position.
 */
#include "stkCalcFunc.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "chartTestUtil.h"

namespace {

using V = std::vector<float>;
using charttest::ohlc;

// The size check leaves this helper at once when it fails, which keeps the loop from reading past
// the end of got.
void expectArray(const V& got, const V& want, float tol = 1e-4f) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

// The call is held as a function, so it runs inside the loop's trace and a failure names its case.
struct SeriesCase {
    const char* name;
    std::function<V()> run;
    V want;
};

// Every series runs in time order: a value depends on earlier elements only.
TEST(CalcFunc, SeriesInTimeOrderFormulaLanguageConvention) {
    const SeriesCase cases[] = {
        {"MA 2",
         [] {
             // The first element has no full window and gives 0; the next is (1 + 2) / 2 = 1.5.
             return TstkCalcFunc::MA(V{1, 2, 3, 4}, 2);
         },
         {0, 1.5f, 2.5f, 3.5f}},
        {"MA of an odd count",
         [] {
             return TstkCalcFunc::MA(V{1, 2, 3, 4, 5}, 2);
         },
         {0, 1.5f, 2.5f, 3.5f, 4.5f}},
        {"MA of one element", [] { return TstkCalcFunc::MA(V{7}, 1); }, {7}},
        {"MAs second period",
         [] {
             // One series comes back per period; index 1 is period 3, whose first value is (1 + 2
             // + 3) / 3 = 2.
             return TstkCalcFunc::MAs(V{1, 2, 3, 4, 5}, {2, 3})[1];
         },
         {0, 0, 2, 3, 4}},
        {"MA longer than input",
         [] {
             return TstkCalcFunc::MA(V{1, 2, 3}, 4);
         },
         {0, 0, 0}},
        {"MA 0",
         [] {
             return TstkCalcFunc::MA(V{1, 2}, 0);
         },
         {0, 0}},
        {"EMA 1 equals input",
         [] {
             return TstkCalcFunc::EMA(V{1, 2, 3, 4}, 1);
         },
         {1, 2, 3, 4}},
        {"EMA 3 from the first element",
         [] {
             // The weight is 2 / (3 + 1) = 0.5, starting from the first element: 2, then (2 + 4) /
             // 2 = 3, then (3 + 8) / 2 = 5.5.
             return TstkCalcFunc::EMA(V{2, 4, 8}, 3);
         },
         {2, 3, 5.5f}},
        {"EMA seeded by MA",
         [] {
             // Starts from the plain average (2 + 4 + 6) / 3 = 4 at the third element, then (4 +
             // 10) / 2 = 7.
             return TstkCalcFunc::EMASeeded(V{2, 4, 6, 10}, 3);
         },
         {0, 0, 4, 7}},
        {"SMA 3,1",
         [] {
             // The new element weighs 1 and the previous result 2, out of 3: (10 + 2 * 4) / 3 = 6.
             return TstkCalcFunc::SMA(V{4, 4, 10}, 3, 1);
         },
         {4, 4, 6}},
        {"SMA empty", [] { return TstkCalcFunc::SMA(V{}, 3, 1); }, {}},
        {"HHV is the highest",
         [] {
             // Unlike MA, a window that isn't full yet uses what there is, so the first result is
             // the first element.
             return TstkCalcFunc::HHV(V{3, 1, 4, 1, 5}, 2);
         },
         {3, 3, 4, 4, 5}},
        {"LLV is the lowest",
         [] {
             return TstkCalcFunc::LLV(V{3, 1, 4, 1, 5}, 2);
         },
         {3, 1, 1, 1, 1}},
        {"Cross up through 10",
         [] {
             // Both sides are strict: 9 to 11 crosses, but 9, 10, 11 doesn't, because 10 is
             // neither above nor below the level.
             return TstkCalcFunc::Cross(V{9, 11, 12, 9, 10, 11}, 10);
         },
         {0, 1, 0, 0, 0, 0}},
        {"Cross down through 10",
         [] {
             // With the level first, it is the level that rises above the series, so 11 to 9
             // counts.
             return TstkCalcFunc::Cross(10, V{11, 9, 8, 11, 10, 9});
         },
         {0, 1, 0, 0, 0, 0}},
        {"Cross of one element", [] { return TstkCalcFunc::Cross(V{20}, 10); }, {0}},
        {"BarsLast",
         [] {
             // Elements since the last 1. Before the first match the result is also 0, the same as
             // on a match.
             return TstkCalcFunc::BarsLast(V{0, 1, 0, 0, 1, 0}, 1);
         },
         {0, 0, 1, 2, 0, 1}},
        {"ArrayDiv by zero gives 0",
         [] {
             return TstkCalcFunc::ArrayDiv(V{1, 4}, V{0, 2});
         },
         {0, 2}},
        {"ArraySub from a value",
         [] {
             return TstkCalcFunc::ArraySub(10, V{1, 4});
         },
         {9, 6}},
        {"ArrayMul",
         [] {
             return TstkCalcFunc::ArrayMul(V{1, 4}, 0.5f);
         },
         {0.5f, 2}},
        {"ArrayAdd value",
         [] {
             return TstkCalcFunc::ArrayAdd(V{1, 4}, 1);
         },
         {2, 5}},
        {"Winner computes nothing", [] { return TstkCalcFunc::Winner(1, 2); }, {}},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectArray(c.run(), c.want);
    }
}

TEST(CalcFunc, ValueNeverDependsOnLaterElements) {
    const V a = {5, 3, 8, 1, 9, 2, 7};
    V longer = a;
    longer.push_back(100);
    // The plus sign turns each lambda into a plain function pointer; otherwise the list would hold
    // three different types and not compile.
    for (auto f : {+[](const V& x) { return TstkCalcFunc::EMA(x, 3); },
                   +[](const V& x) { return TstkCalcFunc::SMA(x, 3, 1); },
                   +[](const V& x) { return TstkCalcFunc::MA(x, 3); }}) {
        const V r1 = f(a), r2 = f(longer);
        for (size_t i = 0; i < a.size(); ++i) EXPECT_FLOAT_EQ(r1[i], r2[i]) << i;
    }
}

TEST(CalcFunc, TwoArrayFormsRefuseDifferentLengths) {
    // Caught by hand because the message is compared too, which EXPECT_THROW can't do. FAIL is
    // reached only if nothing was thrown.
    try {
        TstkCalcFunc::ArrayAdd(V{1, 2, 3}, V{1, 2, 3, 4});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "两个数组长度不相等");
    }
    EXPECT_THROW(TstkCalcFunc::ArraySub(V{1}, V{}), std::invalid_argument);
    EXPECT_THROW(TstkCalcFunc::ArrayDiv(V{1}, V{1, 2}), std::invalid_argument);
}

TEST(CalcFunc, SourceHhvKeepsHighestAndLlvLowest) {
    std::vector<TstkDayRec> d;
    const float highs[] = {10, 14, 12, 11, 13};
    // Lows are the highs less 5: 5, 9, 7, 6, 8.
    for (int i = 0; i < 5; ++i) d.push_back(ohlc(20240101 + uint32_t(i), 9, highs[i], highs[i] - 5, 9.5f));
    TstkKLineDataSource s;
    s.SetDayRecords(d);
    // A value needs more than D bars, so index 1 is still 0 although two bars exist. Index 2 takes
    // the higher of 14 and 12.
    expectArray(TstkCalcFunc::HHV(s, 'H', 2), {0, 0, 14, 12, 13});
    expectArray(TstkCalcFunc::LLV(s, 'L', 2), {0, 0, 7, 6, 6});
    expectArray(TstkCalcFunc::HHV(s, 'h', 2), {0, 0, 0, 0, 0});  // upper case only
    expectArray(TstkCalcFunc::HHV(s, 'H', 5), {0, 0, 0, 0, 0});  // no more than D bars
    // The form for a single bar takes the lower-case letter as well: bars 1 to 3 have highs 14, 12
    // and 11.
    EXPECT_FLOAT_EQ(TstkCalcFunc::HHV(s, 3, 'h', 3), 14);
    EXPECT_FLOAT_EQ(TstkCalcFunc::LLV(s, 3, 'L', 2), 6);
    // A bar index past the data gives 0 rather than an exception, as does the letter X below.
    EXPECT_FLOAT_EQ(TstkCalcFunc::HHV(s, 9, 'H', 2), 0);
    EXPECT_FLOAT_EQ(TstkCalcFunc::HHV(s, 1, 'X', 2), 0);
}

TEST(CalcFunc, FQAdjustsForwardInPlaceWhateverTheMode) {
    std::vector<TstkDayRec> d = {charttest::bar(20240102, 10), charttest::bar(20240103, 10)};
    TstkCQData e;
    e.FDate = 20240103;
    e.v1_Dividend = 0.5f;
    // The bar before the event loses the dividend, 10.5 - 0.5 = 10.0, while the bar on the event's
    // own date stays at 10.5. The input vector itself is changed, and the returned bars carry the
    // same adjustment.
    const auto copy = TstkCalcFunc::FQ(d, std::span<const TstkCQData>(&e, 1), fqtBackward);
    EXPECT_FLOAT_EQ(d[0].Close.Data, 10.0f);
    EXPECT_FLOAT_EQ(d[1].Close.Data, 10.5f);
    EXPECT_FLOAT_EQ(copy[0].Close.Data, 10.0f);
}

}  // namespace
