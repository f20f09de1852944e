/*
 * Checks the helpers for trading minutes, dates stored as yyyymmdd integers, number texts and the
 * visible part of an indicator line. Most tests run a table of inputs and expected results, with
 * boundary values beside ordinary ones. Conversions that have an inverse are also run back to
 * their input. Output variables are preset to odd values to show whether a failed call leaves them
 * alone.
 */
#include "stkUtils.h"

#include <gtest/gtest.h>

#include <vector>

// The session has 241 positions. The morning runs from 0 at 9:30 to 120 at 11:30, and the
// afternoon continues with 121 at 13:01, so 14:59 is 120 + 119 = 239. Any other time gives -1.
TEST(stkUtilsTradingMinutes, HourMinuteToIndex) {
    struct Case {
        uint16_t hm;
        int32_t index;
    };
    const Case cases[] = {
        {930, 0},    {931, 1},    {1000, 30},  {1129, 119}, {1130, 120},
        {1131, -1},  {1200, -1},  {1259, -1},  {1300, -1},  // no position for 13:00
        {1301, 121}, {1302, 122}, {1459, 239}, {1500, 240}, {1501, -1},
        {929, -1},   {0, -1},     {2400, -1},  {975, -1},  // minute part above 59 is no time
        {1260, -1},  {65535, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(HourMinuteToIndex(c.hm), c.index) << c.hm;
}

TEST(stkUtilsTradingMinutes, IndexToHourMinuteAndBack) {
    struct Case {
        uint16_t index;
        const char* text;
    };
    const Case cases[] = {{0, "09:30"},   {1, "09:31"}, {120, "11:30"}, {121, "13:01"},
                          {240, "15:00"}, {241, ""},    {65535, ""}};
    for (const auto& c : cases) EXPECT_EQ(IndexToHourMinute(c.index), c.text) << c.index;
    // Takes the text apart again, 09:31 to 9 * 100 + 31 = 931, and expects the same index back.
    // The size is asserted first because substr and stoi would throw on an empty text.
    for (uint16_t i = 0; i < TRADE_MINUTE_COUNT; ++i) {
        const std::string t = IndexToHourMinute(i);
        ASSERT_EQ(t.size(), 5u);
        const uint16_t hm =
            static_cast<uint16_t>(std::stoi(t.substr(0, 2)) * 100 + std::stoi(t.substr(3, 2)));
        EXPECT_EQ(HourMinuteToIndex(hm), i) << t;
    }
}

// Drops the seconds and adds one minute, with carry: 95930 becomes 9:59 and then 1000. Midnight
// does not wrap, so 235900 gives 2400. The result need not be a trading minute: 113000 gives 1131,
// which HourMinuteToIndex rejects.
TEST(stkUtilsTradingMinutes, IntToHourMinuteEndsTheBar) {
    struct Case {
        uint32_t time;
        uint16_t hm;
    };
    const Case cases[] = {{93000, 931},   {93015, 931},   {95930, 1000},  {105959, 1100}, {113000, 1131},
                          {130000, 1301}, {145959, 1500}, {235900, 2400}, {0, 1}};
    for (const auto& c : cases) EXPECT_EQ(IntToHourMinute(c.time), c.hm) << c.time;
}

TEST(stkUtilsDates, IntegerDatesAndTimes) {
    // Expected values computed with Python's datetime (days since 1899-12-30 plus the day fraction).
    struct Case {
        uint32_t date, time;
        double value;
    };
    // The fraction is the share of the day: 9:30:15 is 34215 seconds, and 34215 / 86400 is about
    // 0.396007.
    const Case cases[] = {
        {20240105, 93015, 45296.396006944444},
        {20120229, 150000, 40968.625},
        {18991230, 120000, 0.5},
        {18991229, 60000, -1.25},  // before the epoch the time is subtracted
        {10101, 0, -693593.0},
        {99991231, 235959, 2958465.999988426},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(IntToDateTime(c.date, c.time), c.value) << c.date;
        EXPECT_DOUBLE_EQ(stkUtils::IntToDateTime(c.date, c.time), c.value) << c.date;
        // The preset -7 is none of the expected values, so a call that returned true without
        // writing would be noticed.
        TDateTime v = -7;
        EXPECT_TRUE(TryIntToDateTime(c.date, c.time, v));
        EXPECT_DOUBLE_EQ(v, c.value);
        EXPECT_EQ(DateTimeToIntDate(c.value), c.date);
        EXPECT_EQ(DateTimeToIntTime(c.value), c.time);
    }
    // A zero date means no date for the global functions and gives 0.0, but the stkUtils version
    // throws on it. The two are not interchangeable for empty dates.
    EXPECT_EQ(IntToDate(0), 0.0);
    EXPECT_EQ(IntToDateTime(0, 123456), 0.0);
    EXPECT_EQ(IntToDateTime(0, 999999), 0.0);  // the time is ignored
    EXPECT_THROW(stkUtils::IntToDateTime(0, 0), EConvertError);
    EXPECT_THROW(IntToDate(20241301), EConvertError);
    EXPECT_THROW(IntToDate(20240431), EConvertError);
    EXPECT_THROW(IntToDateTime(20240105, 240000), EConvertError);
    // 96000 reads as 9:60:00, and a minute of 60 is refused rather than carried into the hour.
    EXPECT_THROW(IntToDateTime(20240105, 96000), EConvertError);

    TDateTime v = 123;
    EXPECT_FALSE(TryIntToDate(20130229, v));
    EXPECT_EQ(v, 123);  // unchanged
    EXPECT_TRUE(TryIntToDate(20120229, v));
    EXPECT_EQ(v, 40968.0);
    EXPECT_FALSE(TryIntToDateTime(20240105, 250000, v));
    EXPECT_TRUE(TryIntToDate(0, v));
    EXPECT_EQ(v, 0.0);
}

TEST(stkUtilsDates, DateTexts) {
    EXPECT_EQ(StrIntToDate("20240105"), 45296.0);
    EXPECT_DOUBLE_EQ(StrIntToDateTime("20120229", "150000"), 40968.625);
    EXPECT_THROW(StrIntToDate("2024-01-05"), EConvertError);
    EXPECT_THROW(StrIntToDate("20240230"), EConvertError);
    EXPECT_THROW(StrIntToDateTime("20240105", "abc"), EConvertError);
    // None of the four failing calls may touch v. The last of them has a valid date, so nothing
    // may be written before the time is checked as well.
    TDateTime v = 5;
    EXPECT_FALSE(TryStrIntToDate("abc", v));
    EXPECT_FALSE(TryStrIntToDate("", v));
    EXPECT_FALSE(TryStrIntToDate("-20240105", v));
    EXPECT_FALSE(TryStrIntToDateTime("20240105", "250000", v));
    EXPECT_EQ(v, 5);
    // The leading zero is accepted and the text is read as decimal, giving 93015.
    EXPECT_TRUE(TryStrIntToDateTime("20240105", "093015", v));
    EXPECT_DOUBLE_EQ(v, 45296.396006944444);
}

TEST(stkUtilsDates, CalendarHelpers) {
    int y, m, d;
    DecodeDate(45296.75, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240105);
    // The day is cut toward zero: -1.25 belongs to day -1, which is 1899-12-29. Rounding down
    // would give the day before.
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    // Days count from Sunday as 1 to Saturday as 7.
    EXPECT_EQ(DayOfWeek(45296.0), 6);  // a Friday
    EXPECT_EQ(DayOfWeek(0.5), 7);      // 1899-12-30 was a Saturday
    EXPECT_EQ(DayOfWeek(-1.25), 6);
    // Every day of four years round-trips through yyyymmdd.
    for (double day = 45000; day < 45000 + 4 * 366; ++day) {
        TDateTime back;
        ASSERT_TRUE(TryIntToDate(DateTimeToIntDate(day), back));
        ASSERT_EQ(back, day);
    }
    EXPECT_EQ(DateTimeToIntDate(1e300), 0u);
}

TEST(stkUtilsDates, MonthDayOfAnIntDate) {
    // The key is 64 bits wide, so oversized input reaches the function unchanged. 99991231 is the
    // last date accepted in the table, 100001231 would be year 10000, and 1217 has no year.
    const std::pair<int64_t, const char*> days[] = {
        {20261215, "12-15"},
        {20260102, "01-02"},
        {20240229, "02-29"},
        {99991231, "12-31"},
        // No day: empty, never a made-up "13-99".
        {20230229, ""},
        {20261301, ""},
        {20261340, ""},
        {20261200, ""},
        {0, ""},
        {-20261215, ""},
        {1217, ""},
        {100001231, ""},
        {INT64_MAX, ""},
    };
    for (const auto& [d, text] : days) EXPECT_EQ(IntDateMonthDay(d), text) << d;
}

TEST(stkUtilsNumbers, GetValidFloatStr) {
    struct Case {
        const char* text;
        const char* result;
    };
    // A valid text comes back trimmed but otherwise as written. Zero counts as no value and gives
    // the default. inf, nan and 0x10 need an explicit refusal, since strtod would accept them.
    const Case cases[] = {{"   ", "d"},       {"0", "d"},   {"0.000", "d"}, {"abc", "d"},   {"", "d"},
                          {" 12.5 ", "12.5"}, {"-3", "-3"}, {"1e3", "1e3"}, {"1.2.3", "d"}, {"inf", "d"},
                          {"nan", "d"},       {".5", ".5"}, {"0x10", "d"},  {"1,5", "d"}};
    for (const auto& c : cases) EXPECT_EQ(GetValidFloatStr(c.text, "d"), c.result) << c.text;
}

TEST(stkUtilsNumbers, IntegerTexts) {
    int64_t v;
    EXPECT_TRUE(stkUtils::TryStrToInt64("9223372036854775807", v));
    EXPECT_EQ(v, INT64_MAX);
    EXPECT_TRUE(stkUtils::TryStrToInt64("-9223372036854775808", v));
    EXPECT_EQ(v, INT64_MIN);
    EXPECT_FALSE(stkUtils::TryStrToInt64("9223372036854775808", v));
    EXPECT_FALSE(stkUtils::TryStrToInt64("12 ", v));
    EXPECT_FALSE(stkUtils::TryStrToInt64("+", v));
    // 2147483648 is one above the 32-bit maximum and gives the default. A leading blank is
    // allowed, while the trailing one above is refused.
    EXPECT_EQ(stkUtils::StrToIntDef("2147483648", 7), 7);
    EXPECT_EQ(stkUtils::StrToIntDef(" -12", 7), -12);
}

TEST(stkUtilsIndicatorLines, SpanOfDrawnPoints) {
    std::vector<TstkPointF> pts(30);
    for (int i = 0; i < 30; ++i) pts[i] = {float(i + 1), float(100 + i)};
    struct Case {
        int count, start, first, pointCount;
        bool exceptNull;
        int s, n;
    };
    // The span starts at the larger of start and first and ends at the smaller of start + count
    // and pointCount. In the third case that is 4 to 10, six points. A single remaining point
    // makes no line and counts as 0.
    const Case cases[] = {
        {30, 0, 4, 30, false, 4, 26},    // defined from the fifth bar
        {10, 5, 4, 30, false, 5, 10},    // window inside the series
        {10, 0, 4, 30, false, 4, 6},     // window starts before the first defined value
        {20, 20, 0, 30, false, 20, 10},  // window reaches past the end of the array
        {5, 0, 0, 1, false, 0, 0},       // one point: nothing
        {5, 29, 0, 30, false, 0, 0},     // start at the last element: nothing
        {5, 35, 0, 30, false, 0, 0},    {0, 0, 0, 30, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = AvgLineSpan(c.count, pts.data(), c.pointCount, c.start, c.first, c.exceptNull);
        EXPECT_EQ(r.Count, c.n) << c.count << "/" << c.start << "/" << c.first;
        // Start is compared only for a span that has points, as an empty one is told by its Count.
        if (c.n) {
            EXPECT_EQ(r.Start, c.s);
        }
    }
    // First ten points null: the line starts at the eleventh.
    for (int i = 0; i < 10; ++i) pts[i] = {0, 0};
    // With the last argument true, leading points at 0, 0 are skipped as null. The points set up
    // above start at 1, 100, so none of them is mistaken for null.
    auto r = AvgLineSpan(30, pts.data(), 30, 0, 0, true);
    EXPECT_EQ(r.Start, 10);
    EXPECT_EQ(r.Count, 20);
    // All null from S on: S stays.
    std::vector<TstkPointF> nulls(5, TstkPointF{0, 0});
    r = AvgLineSpan(5, nulls.data(), 5, 0, 0, true);
    EXPECT_EQ(r.Start, 0);
    EXPECT_EQ(r.Count, 5);

    int drawn = 0;
    const TstkPointF* from = nullptr;
    // Both rules apply in turn: the first defined value moves the start to 4, then the null points
    // move it to 10. The callback gets a pointer into the caller's array, not a copy.
    DrawAvgLineExceptNull(
        [&](const TstkPointF* p, int n) {
            from = p;
            drawn = n;
        },
        30, pts.data(), 30, 0, 4);
    EXPECT_EQ(from, pts.data() + 10);
    EXPECT_EQ(drawn, 20);
    // The preset -1 must survive, which shows that the callback is not called at all for an empty
    // span, not even with 0 points.
    drawn = -1;
    DrawAvgLine([&](const TstkPointF*, int n) { drawn = n; }, 5, pts.data(), 1, 0, 0);
    EXPECT_EQ(drawn, -1);
}
