/*
 * Checks how stored day bars, a live quote and ex-rights events become the bars a chart shows.
 * SetDayRecords loads the days together with a live bar or a list of events, and the tests choose
 * the price adjustment with SetFQType before that call. SetDataType then groups the days into
 * longer periods, and SetLastRec merges a later quote into the newest day. The visible range and
 * the cursor are state shared by these steps, so they are checked along with the bars. Expected
 * prices follow from bar(), which puts the high 1 above, the low 1 below and the close 0.5 above
 * the given open.
 */
#include "stkKLineDataSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chartTestUtil.h"

namespace {

using charttest::bar;

// Builds an event that pays only cash. The share fields keep their defaults, which must leave the
// share factor at 1 for sums such as 10.5 - 0.5 to hold; tests that need bonus or issued shares
// set those fields afterwards.
TstkCQData cash(uint32_t date, float dividend) {
    TstkCQData e;
    e.FDate = date;
    e.v1_Dividend = dividend;
    return e;
}

// An empty source marks its missing range with -1, while the cursor starts at 0. Code that uses
// the cursor therefore cannot take it as proof that a bar exists.
TEST(KLineDataSource, NewSourceHasNoRangeAndDayPeriod) {
    TstkKLineDataSource s;
    EXPECT_EQ(s.BeginIndex(), -1);
    EXPECT_EQ(s.EndIndex(), -1);
    EXPECT_EQ(s.CurrentIndex(), 0);
    EXPECT_EQ(s.DataType(), dtDay);
    EXPECT_EQ(s.MultiDays(), 65);
    EXPECT_EQ(s.FQType(), fqtNone);
    // The caption table is indexed by the enum value, so the order of both has to change together.
    EXPECT_STREQ(C_FQType[fqtForward], "向前复权");
}

// One live bar offered to the same three stored days. Its other prices are derived from liveOpen,
// and lastClose is the close expected on the newest bar afterwards.
struct LiveCase {
    const char* name;
    uint32_t liveDate;
    float liveOpen;
    size_t count;
    float lastClose;
};

// The live bar is appended after the stored bars, replaces the stored bar of its own date (not
// drawn twice), and is left out when a price is 0 (suspended) or when it is older (stale).
TEST(KLineDataSource, LiveBarAppendsReplacesOrIsDropped) {
    const std::vector<TstkDayRec> stored = {bar(20240102, 10), bar(20240103, 11), bar(20240104, 12)};
    const LiveCase cases[] = {
        {"new day", 20240105, 13, 4, 13.5f},
        {"today already stored", 20240104, 20, 3, 20.5f},
        {"suspended: zero open", 20240105, 0, 3, 12.5f},
        {"stale quote", 20240103, 30, 3, 12.5f},
    };
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TstkKLineDataSource s;
        // With an open of 0 the high is 1 and the close 0.5, so a test of the close alone would
        // let the suspended bar in.
        s.SetDayRecords(stored, TstkDayRec::Create(c.liveDate, c.liveOpen, c.liveOpen + 1, c.liveOpen - 1,
                                                   c.liveOpen + 0.5f, 100, 1000));
        ASSERT_EQ(size_t(s.GetDayRecordCount()), c.count);
        // A close of 12.5 is the stored bar of 4 January, which shows that the live bar was left
        // out; 13.5 and 20.5 are live closes.
        EXPECT_FLOAT_EQ(s.GetDayRecords(int(c.count) - 1).Close.Data, c.lastClose);
        EXPECT_EQ(s.EndIndex(), int(c.count) - 1);
        // Strictly rising dates rule out both a day drawn twice and a bar put in the wrong place.
        for (size_t i = 1; i < c.count; ++i)
            EXPECT_LT(s.GetDayRecords(int(i) - 1).FDate, s.GetDayRecords(int(i)).FDate);
    }
}

TEST(KLineDataSource, NewQuoteReplacesTodayOrStartsNextDayWithoutMovingTheCursor) {
    const std::vector<TstkDayRec> stored = {bar(20240102, 10), bar(20240103, 11)};
    TstkKLineDataSource s;
    // The live bar becomes bar 2 and the range ends there. This is the starting point for the
    // later check that the end moves on to bar 3.
    s.SetDayRecords(stored, TstkDayRec::Create(20240104, 12, 13, 11, 12.5f, 10, 100));
    s.SetBeginIndex(0);
    // The cursor is parked away from the newest bar, so that any move caused by a quote would be
    // seen.
    ASSERT_TRUE(s.SetCurrentIndex(1));
    s.SetLastRec(TstkDayRec::Create(20240104, 12, 14, 11, 13.5f, 20, 200));
    ASSERT_EQ(s.GetDayRecordCount(), 3);
    EXPECT_FLOAT_EQ(s.GetDayRecords(2).Close.Data, 13.5f);
    s.SetLastRec(TstkDayRec::Create(20240105, 13, 14, 12, 13.0f, 5, 50));
    ASSERT_EQ(s.GetDayRecordCount(), 4);
    EXPECT_EQ(s.EndIndex(), 3) << "a range at the newest bar follows the new day";
    EXPECT_EQ(s.CurrentIndex(), 1);
    // Bar 2 has this quote's date but is no longer the newest, so it must keep its close of 13.5
    // and not become 1.
    s.SetLastRec(TstkDayRec::Create(20240104, 1, 1, 1, 1, 1, 1));  // older than the newest bar
    EXPECT_FLOAT_EQ(s.GetDayRecords(2).Close.Data, 13.5f);
}

// Forward: a bar the day before the ex-rights date is adjusted, one on the date is not;
// backward the reverse.
TEST(KLineDataSource, SingleCashDividendForwardAndBackward) {
    const std::vector<TstkDayRec> stored = {bar(20240102, 10), bar(20240103, 10), bar(20240104, 10)};
    const TstkCQData ev[] = {cash(20240103, 0.5f)};
    TstkKLineDataSource s;
    s.SetFQType(fqtForward);
    s.SetDayRecords(stored, ev);
    EXPECT_FLOAT_EQ(s.GetDayRecords(0).Close.Data, 10.0f);  // 10.5 - 0.5
    EXPECT_FLOAT_EQ(s.GetDayRecords(1).Close.Data, 10.5f);
    EXPECT_FLOAT_EQ(s.GetDayRecords(0).Volume.Data, stored[0].Volume.Data) << "volume is never adjusted";
    s.SetFQType(fqtBackward);
    // The stored bars are passed in again, so the backward adjustment starts from raw prices and
    // not from the forward result.
    s.SetDayRecords(stored, ev);
    EXPECT_FLOAT_EQ(s.GetDayRecords(0).Close.Data, 10.5f);
    EXPECT_FLOAT_EQ(s.GetDayRecords(1).Close.Data, 11.0f);  // 10.5 + 0.5
    EXPECT_FLOAT_EQ(s.GetDayRecords(2).Close.Data, 11.0f);
    ASSERT_EQ(s.RawDayBars().size(), 3u);
    EXPECT_FLOAT_EQ(s.RawDayBars()[1].Close.Data, 10.5f) << "the stored prices are kept";
}

// Two events applied in date order (the earlier first) for forward adjustment, the later one
// undone first for backward adjustment: the chronological composition.
TEST(KLineDataSource, TwoEventsComposeChronologically) {
    TstkCQData e1 = cash(20240110, 0.5f);
    e1.v2_Bonus_Extension = 0.3f;  // 3 bonus shares per 10
    TstkCQData e2 = cash(20240120, 0.2f);
    e2.v4_Issue = 0.1f;
    e2.v5_IssuePrice = 5.0f;
    const TstkCQData ev[] = {e2, e1};  // order of the list does not matter
    const std::vector<TstkDayRec> stored = {bar(20240105, 20), bar(20240115, 20), bar(20240125, 20)};
    const float x = stored[0].Close.Data;
    // For each event s is the money paid in per old share, issue times price less dividend, and p
    // is the share factor, 1 + bonus + issue. The second event gives s = 0.5 - 0.2 = 0.3 and p =
    // 1.1. Forward adjustment maps x to (x + s) / p, backward adjustment maps it to x * p - s.
    const float s1 = -0.5f, p1 = 1.3f, s2 = 0.1f * 5.0f - 0.2f, p2 = 1.1f;
    TstkKLineDataSource s;
    s.SetFQType(fqtForward);
    s.SetDayRecords(stored, ev);
    // With x = 20.5: (20.5 - 0.5) / 1.3 = 15.385, then (15.385 + 0.3) / 1.1 = 14.259. The other
    // order would give a different price.
    EXPECT_NEAR(s.GetDayRecords(0).Close.Data, ((x + s1) / p1 + s2) / p2, 1e-4);
    EXPECT_NEAR(s.GetDayRecords(1).Close.Data, (x + s2) / p2, 1e-4);
    EXPECT_FLOAT_EQ(s.GetDayRecords(2).Close.Data, x);
    s.SetFQType(fqtBackward);
    s.SetDayRecords(stored, ev);
    // The newest bar undoes both events, the later one first: 20.5 * 1.1 - 0.3 = 22.25, then 22.25
    // * 1.3 + 0.5 = 29.425.
    EXPECT_NEAR(s.GetDayRecords(2).Close.Data, (x * p2 - s2) * p1 - s1, 1e-4);
    // This bar lies between the two events, so only the first is undone: 20.5 * 1.3 + 0.5 = 27.15.
    EXPECT_NEAR(s.GetDayRecords(1).Close.Data, x * p1 - s1, 1e-4);
    EXPECT_FLOAT_EQ(s.GetDayRecords(0).Close.Data, x);
}

TEST(KLineDataSource, EventWithoutPositiveShareFactorIsSkipped) {
    TstkCQData bad = cash(20240103, 0);
    // The event is dated after the only bar, so forward adjustment would apply it and divide by 1
    // - 1 = 0. The bar has to keep its stored close.
    bad.v2_Bonus_Extension = -1;  // p = 0
    const std::vector<TstkDayRec> stored = {bar(20240102, 10)};
    TstkKLineDataSource s;
    s.SetFQType(fqtForward);
    s.SetDayRecords(stored, std::span<const TstkCQData>(&bad, 1));
    EXPECT_FLOAT_EQ(s.GetDayRecords(0).Close.Data, stored[0].Close.Data);
}

// The group sizes are in date order and must add up to the number of dates, because the test walks
// through the days with them.
struct GroupCase {
    const char* name;
    TstkDayDataType type;
    std::vector<uint32_t> dates;
    std::vector<int> groupSizes;
};

// Bars a year apart with the same week, month or season number stay apart; ISO weeks cross the
// year end (31 December and 2 January of ISO week 1 are one bar).
TEST(KLineDataSource, PeriodGroupingKeysByYearAndNumber) {
    const GroupCase cases[] = {
        {"Friday and the next Monday", dtWeek, {20240105, 20240108}, {1, 1}},
        {"ISO week 1 across the year end", dtWeek, {20241231, 20250102}, {2}},
        {"same week number a year apart", dtWeek, {20230110, 20240109}, {1, 1}},
        {"same month a year apart", dtMonth, {20230315, 20240315}, {1, 1}},
        {"month", dtMonth, {20240130, 20240131, 20240201}, {2, 1}},
        {"season a year apart", dtSeason, {20230402, 20240402}, {1, 1}},
        {"season", dtSeason, {20240102, 20240329, 20240401}, {2, 1}},
        {"half year", dtHalfYear, {20240628, 20240701, 20241231}, {1, 2}},
        {"year", dtYear, {20231229, 20240102, 20240103}, {1, 2}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TstkDayRec> days;
        for (size_t i = 0; i < c.dates.size(); ++i) days.push_back(bar(c.dates[i], 10 + float(i)));
        const auto g = GroupBars(days, c.type, 65);
        // This has to stop the case on a mismatch, since the loop below reads groupSizes by the
        // index of the group.
        ASSERT_EQ(g.size(), c.groupSizes.size());
        size_t day = 0;
        for (size_t k = 0; k < g.size(); ++k) {
            // For sizes 2 and 1, group 0 covers days 0 to 1 and group 1 covers day 2 alone.
            const size_t first = day, last = day + size_t(c.groupSizes[k]) - 1;
            EXPECT_EQ(g[k].FDate, days[last].FDate) << "a group carries its last day's date";
            EXPECT_FLOAT_EQ(g[k].Open.Data, days[first].Open.Data);
            EXPECT_FLOAT_EQ(g[k].Close.Data, days[last].Close.Data);
            EXPECT_FLOAT_EQ(g[k].High.Data, days[last].High.Data);  // rising fixture
            EXPECT_FLOAT_EQ(g[k].Low.Data, days[first].Low.Data);
            float vol = 0;
            for (size_t d = first; d <= last; ++d) vol += days[d].Volume.Data;
            EXPECT_FLOAT_EQ(g[k].Volume.Data, vol);
            day = last + 1;
        }
    }
}

TEST(KLineDataSource, MultiDayGroupsCountBars) {
    // Groups are filled from the oldest bar, so the incomplete one is the newest: 131 bars give
    // 65, 65 and 1. The first entry names std::tuple because the loop needs a type to deduce for
    // its list.
    for (auto [days, groups, lastSize] : {std::tuple{65, 1, 65}, {130, 2, 65}, {131, 3, 1}}) {
        std::vector<TstkDayRec> d;
        // The dates run past real ones, such as 20200132. That does not matter here, because these
        // groups count bars and not calendar days.
        for (int i = 0; i < days; ++i) d.push_back(bar(20200101 + uint32_t(i), 10));
        TstkKLineDataSource s;
        s.SetDayRecords(d);
        s.SetDataType(dtMultiDay);
        EXPECT_EQ(s.GetDayRecordCount(), groups) << days;
        // All the bars have the same volume, so the sum reveals how many bars the last group
        // holds.
        EXPECT_FLOAT_EQ(s.GetDayRecords(groups - 1).Volume.Data, float(lastSize) * d[0].Volume.Data);
        EXPECT_EQ(s.EndIndex(), groups - 1);
        // A period change leaves the cursor at the newest group, index 2 for 131 bars, because the
        // old day index would have no meaning among the groups.
        EXPECT_EQ(s.CurrentIndex(), groups - 1);
    }
}

// Taking "count - 1" for the newest group would put the cursor at -1 here, so an empty source must
// keep its initial state.
TEST(KLineDataSource, PeriodChangeWithoutBarsKeepsRange) {
    TstkKLineDataSource s;
    s.SetDataType(dtWeek);
    EXPECT_EQ(s.EndIndex(), -1);
    EXPECT_EQ(s.CurrentIndex(), 0);
    EXPECT_EQ(s.GetDayRecordCount(), 0);
}

TEST(KLineDataSource, RangeAndCursorClamps) {
    std::vector<TstkDayRec> d;
    for (int i = 0; i < 10; ++i) d.push_back(bar(20240101 + uint32_t(i), 10 + float(i)));
    TstkKLineDataSource s;
    s.SetDayRecords(d);
    int notified = 0;
    s.OnCurrentIndexChanged = [&] { ++notified; };
    // A negative end stands for the newest bar, here 9. A negative begin, tried further down,
    // becomes 0 instead.
    s.SetEndIndex(-1);
    EXPECT_EQ(s.EndIndex(), 9);
    s.SetEndIndex(4);
    EXPECT_EQ(s.EndIndex(), 4);
    s.SetEndIndex(50);
    EXPECT_EQ(s.EndIndex(), 9);
    s.SetBeginIndex(-7);
    EXPECT_EQ(s.BeginIndex(), 0);
    // Both ends of the range count: 9 - 0 + 1 = 10.
    EXPECT_EQ(s.GetViewKColumnCount(), 10);
    EXPECT_TRUE(s.SetCurrentIndex(3));
    EXPECT_FALSE(s.SetCurrentIndex(3));
    EXPECT_FALSE(s.SetCurrentIndex(-1));
    EXPECT_FALSE(s.SetCurrentIndex(10));
    // Only the accepted move to 3 notifies. The repeated index, the two outside the bars and the
    // earlier range changes leave the counter alone.
    EXPECT_EQ(notified, 1);
    // Out of range reads give a zero bar instead of reading past the array.
    EXPECT_EQ(s.GetDayRecords(10).FDate, 0u);
    EXPECT_EQ(s.GetDayRecords(-1).FDate, 0u);
}

TEST(KLineDataSource, HhvLlvWindowAndVisibleExtremes) {
    std::vector<TstkDayRec> d = {bar(20240102, 10), bar(20240103, 12), bar(20240104, 11), bar(20240105, 30),
                                 bar(20240108, 12)};
    TstkKLineDataSource s;
    s.SetDayRecords(d);
    // Five bars ending at bar 2 would begin at -2, so the window is cut at bar 0. The close of
    // 30.5 at bar 3 lies after the window and must not count.
    EXPECT_FLOAT_EQ(s.HHV(fnClose, 5, 2), 12.5f) << "bars 0 .. 2 only";
    // Two bars ending at bar 2 are bars 1 and 2, with lows 11 and 10.
    EXPECT_FLOAT_EQ(s.LLV(fnLow, 2, 2), 10.0f);
    // Volume and amount yield no extreme: the result is the limit a search would start from, -1e8
    // for the highest and 1e8 for the lowest. A caller must not take it for a real value.
    EXPECT_FLOAT_EQ(s.HHV(fnVolume, 5, 2), -1e8f);
    EXPECT_FLOAT_EQ(s.LLV(fnAmount, 5, 2), 1e8f);
    // The mean of the closes of bars 0 and 1: (10.5 + 12.5) / 2.
    EXPECT_FLOAT_EQ(s.AVGV(fnClose, 2, 1), 11.5f);
    s.SetBeginIndex(0);
    s.SetEndIndex(4);
    TstkKLineDataSource::TVisibleExtremes x;
    ASSERT_TRUE(s.VisibleExtremes(x));
    EXPECT_EQ(x.HighIndex, 3);
    EXPECT_EQ(x.LowIndex, 0);
    // Equal highs: the newest bar carries the tag.
    d = {bar(20240102, 10), bar(20240103, 10), bar(20240104, 10)};
    s.SetDayRecords(d);
    s.SetBeginIndex(0);
    ASSERT_TRUE(s.VisibleExtremes(x));
    EXPECT_EQ(x.HighIndex, 2);
    // Equal lows go to the newest bar too, so both tags can sit on the same bar.
    EXPECT_EQ(x.LowIndex, 2);
}

}  // namespace
