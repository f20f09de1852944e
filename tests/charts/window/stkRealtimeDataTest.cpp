// The intraday chart's minutes, scale, points and axis labels.
#include "stkRealtimeData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// hhnn of slot i (1..240).
uint16_t minuteOf(int i) {
    // The text has the hour at offset 0 and the minute at offset 3, so slot 30, "10:00", becomes
    // 10 * 100 + 0 = 1000. std::stoi reads base 10 by default, so the leading zero of "09" does no
    // harm.
    const std::string t = IndexToHourMinute(uint16_t(i));
    return uint16_t(std::stoi(t.substr(0, 2)) * 100 + std::stoi(t.substr(3, 2)));
}

// A price view whose inner area starts at (65, 16) and spans AWidth x ASpan (bottom - top).
TstkRealtimeArea area(int AWidth = 483, int ASpan = 300, int AVolume = 120) {
    // InnerHeight is one less than InnerBottom - InnerTop, so the default span of 300 gives 299.
    // Expected y values and grid rows depend on that difference. The volume view begins exactly
    // where the price view ends.
    TstkRealtimeArea a;
    a.InnerLeft = 65;
    a.InnerTop = 16;
    a.InnerBottom = 16 + ASpan;
    a.InnerWidth = AWidth;
    a.InnerHeight = ASpan - 1;
    a.VolumeTop = a.InnerBottom;
    a.VolumeHeight = AVolume;
    a.VolumeBottom = a.VolumeTop + AVolume;
    return a;
}

}  // namespace

TEST(RealtimeScale, StepAndFormatByPreviousClose) {
    struct Case {
        float prev;
        float step;
        const char* format;
        const char* top;
    } cases[] = {
        {9.99f, 0.001f, "0.000", "9.997"}, {10.00f, 0.01f, "0.00", "10.07"}, {1000.0f, 1, "0", "1007"}};
    for (const auto& c : cases) {
        TstkRealtimeDataSource d;
        // The four prices are open, high, low and previous close, in that order. With no minute
        // records the scale can still be worked out from them.
        d.SetRecords("600000", c.prev, c.prev, c.prev, c.prev, nullptr, 0, 1, false);
        TstkRealtimeScale s;
        s.Calc(d, area());
        EXPECT_FLOAT_EQ(s.Step(), c.step) << c.prev;
        EXPECT_EQ(s.AxisFormat(), c.format);
        // With high = low = previous close the half span is the smallest: 14 rows x step / 2.
        EXPECT_EQ(s.ScaleRows(), 14);
        // Seven steps lie on each side of the previous close, so 10.00 with a step of 0.01 has its
        // top label at 10.07.
        EXPECT_FLOAT_EQ(s.MaxPriceToHeight(), 7 * c.step);
        EXPECT_EQ(s.LeftLabels().front().Text, c.top);
    }
}

TEST(RealtimeScale, RowsOfScaleAndGrid) {
    // The grid counts rows from the inner height (one less than the span): where the span is a
    // multiple of 40 up to 280 it has two rows fewer.
    struct Case {
        // The rows fit two for each whole 40 pixels, at most 14. A span of 280 gives 280 / 40 = 7
        // and so 14 scale rows, but the grid divides 279, gets 6 and has 12.
        int span, scaleRows, gridRows;
    } cases[] = {{40, 2, 0}, {79, 2, 2}, {80, 4, 2}, {280, 14, 12}, {300, 14, 14}, {320, 14, 14}, {39, 0, 0}};
    for (const auto& c : cases) {
        TstkRealtimeDataSource d;
        d.SetRecords("600000", 10, 10, 10, 10, nullptr, 0, 1, false);
        TstkRealtimeScale s;
        s.Calc(d, area(483, c.span));
        EXPECT_EQ(s.ScaleRows(), c.scaleRows) << c.span;
        EXPECT_EQ(s.GridRows(), c.gridRows) << c.span;
        // With no grid rows there is still one label, so the list is never empty in these cases.
        EXPECT_EQ(s.LeftLabels().size(), size_t(std::max(c.gridRows, 1))) << c.span;
    }
}

TEST(RealtimeScale, SpanFromTheFartherExtremeAndPercentLabels) {
    TstkRealtimeDataSource d;
    d.SetRecords("600000", 10, 10.5f, 9.8f, 10, nullptr, 0, 1, false);
    TstkRealtimeScale s;
    s.Calc(d, area(483, 300));
    // The high is 0.5 above the previous close and the low 0.2 below it. The larger distance is
    // used on both sides, which keeps the previous close in the middle and puts the bottom at 9.5
    // although the low is 9.8.
    EXPECT_FLOAT_EQ(s.MaxPriceToHeight(), 0.5f);
    EXPECT_FLOAT_EQ(s.MaxValue(), 10.5f);
    EXPECT_FLOAT_EQ(s.MinValue(), 9.5f);
    const auto left = s.LeftLabels(), right = s.RightLabels();
    ASSERT_EQ(left.size(), 14u);
    EXPECT_EQ(right[0].Text, "5.00%");
    EXPECT_EQ(left[7].Text, "10.00");  // row 7 of 14 is the previous close
    EXPECT_EQ(right[7].Text, "0.00%");
    EXPECT_EQ(left[7].Shade, TRealtimeShade::Equal);
    // Each row is 1.0 / 14 of price, so row 1 is 10.5 - 0.0714 = 10.43. Percentages carry no sign:
    // rows 1 and 13 both read 4.29%, and the shade tells rise from fall.
    EXPECT_EQ(left[1].Text, "10.43");
    EXPECT_EQ(right[1].Text, "4.29%");
    EXPECT_EQ(left[1].Shade, TRealtimeShade::Rise);
    EXPECT_EQ(left[13].Text, "9.57");
    EXPECT_EQ(right[13].Text, "4.29%");
    EXPECT_EQ(left[13].Shade, TRealtimeShade::Fall);
    EXPECT_EQ(left[7].Y, 16 + 7 * 299 / 14);
}

TEST(RealtimeScale, NoPreviousCloseLeavesPercentagesEmpty) {
    TstkRealtimeDataSource d;
    d.SetRecords("600000", 0, 0, 0, 0, nullptr, 0, 1, false);
    TstkRealtimeScale s;
    s.Calc(d, area());
    const auto right = s.RightLabels();
    // A percentage of a zero close cannot be computed, so those labels are blank; the middle row
    // is the previous close itself and keeps 0.00%.
    for (size_t i = 0; i < right.size(); ++i) EXPECT_EQ(right[i].Text, i == 7 ? "0.00%" : "") << i;
}

TEST(RealtimeData, LoadsSlotsAveragesAndTheLargestMinuteVolume) {
    // Running totals as the server sends them; 09:32 has no trade.
    const TstkRealtimeRec recs[] = {
        {931, 10.0f, 100, 100000},  {932, 0, 100, 100000},      {933, 10.2f, 400, 406000},
        {1000, 10.1f, 500, 507000}, {1130, 10.3f, 550, 558500}, {1200, 99, 999, 999},  // lunch: skipped
    };
    TstkRealtimeDataSource d;
    d.SetRecords("600000", 9.9f, 10.3f, 9.9f, 10.0f, recs, 6, 1, false);
    EXPECT_EQ(d.MaxIndex(), 120);
    EXPECT_FLOAT_EQ(d.GetDatas(1).Price, 10.0f);
    EXPECT_FLOAT_EQ(d.GetDatas(1).Average, 10.0f);  // amount / (volume x 100)
    EXPECT_FLOAT_EQ(d.GetDatas(3).Average, 406000.0f / 40000);
    // A minute without a price gets no average, although its running totals are not zero.
    EXPECT_FLOAT_EQ(d.GetDatas(2).Average, 0);
    // A minute's volume is its total less the one before: 400 - 100 = 300. The skipped lunch
    // record must not count, or its total of 999 would give a larger difference.
    EXPECT_FLOAT_EQ(d.MaxVolume(), 300);  // 09:33 over 09:31
    // An index averages its minute prices and sizes its bars by amount.
    const TstkRealtimeRec ix[] = {{931, 3000, 1, 1000}, {932, 3010, 2, 5000}, {933, 3020, 3, 6000}};
    // The last argument marks an index. Its averages are running means, (3000 + 3010) / 2 = 3005,
    // and its largest bar is the amount growth 5000 - 1000 = 4000.
    d.SetRecords("000001", 3000, 3020, 3000, 2990, ix, 3, 1, true);
    EXPECT_FLOAT_EQ(d.GetDatas(1).Average, 3000);
    EXPECT_FLOAT_EQ(d.GetDatas(2).Average, 3005);
    EXPECT_FLOAT_EQ(d.GetDatas(3).Average, 3010);
    EXPECT_FLOAT_EQ(d.MaxVolume(), 4000);
}

TEST(RealtimeData, ALoadReplacesTheWholeDay) {
    std::vector<TstkRealtimeRec> full;
    for (int i = 1; i <= 240; ++i)
        full.push_back({minuteOf(i), 10.0f + i * 0.001f, float(i * 10), float(i * 10000)});
    TstkRealtimeDataSource d;
    d.SetRecords("600000", 10, 11, 9, 10, full.data(), int(full.size()), 1, false);
    EXPECT_EQ(d.MaxIndex(), 240);
    // The same buffer is loaded again with a count of 30. Slots 31 to 240 were filled by the first
    // load and must be cleared, or the old tail would remain behind a shorter day.
    d.SetRecords("600000", 10, 11, 9, 10, full.data(), 30, 1, false);  // up to 10:00
    EXPECT_EQ(d.MaxIndex(), 30);
    EXPECT_FLOAT_EQ(d.GetDatas(31).Price, 0);
    EXPECT_FLOAT_EQ(d.GetDatas(240).Volume, 0);
}

TEST(RealtimeScale, AMinuteWithoutTradeShowsTheEarlierPriceNotALaterOne) {
    const TstkRealtimeRec recs[] = {
        {931, 10.0f, 100, 100000}, {932, 0, 100, 100000}, {933, 0, 100, 100000}, {934, 10.4f, 200, 204000}};
    TstkRealtimeDataSource d;
    d.SetRecords("600000", 9.9f, 10.4f, 9.9f, 10.0f, recs, 4, 1, false);
    TstkRealtimeScale s;
    s.Calc(d, area());
    // Points are indexed by slot. The two zero prices take the 10.0 of 09:31, and y grows
    // downwards, so the 10.4 of 09:34 has the smaller y.
    const auto& p = s.PricePt();
    EXPECT_FLOAT_EQ(p[2].Y, p[1].Y);
    EXPECT_FLOAT_EQ(p[3].Y, p[1].Y);
    EXPECT_LT(p[4].Y, p[1].Y);  // 10.4 stands higher
    EXPECT_FLOAT_EQ(s.AvgPricePt()[3].Y, s.AvgPricePt()[1].Y);
    EXPECT_FLOAT_EQ(d.ShownPrice(3), 10.0f);
    EXPECT_FLOAT_EQ(d.ShownPrice(0), 9.9f);  // before the first trade: the opening price
    EXPECT_EQ(s.FirstAverageSlot(), 1);
    // x steps by the width of a slot; y of the previous close is the middle.
    EXPECT_FLOAT_EQ(p[1].X, 65 + 483.0f / 241 + 1);
    EXPECT_FLOAT_EQ(p[1].Y, float(16 + 299 / 2));
}

TEST(RealtimeScale, VolumeBarsAreEachMinutesOwnPart) {
    const TstkRealtimeRec recs[] = {{931, 10, 600, 600000}, {932, 10, 900, 900000}, {933, 0, 900, 900000}};
    TstkRealtimeDataSource d;
    d.SetRecords("600000", 10, 10, 10, 10, recs, 3, 1, false);
    TstkRealtimeScale s;
    s.Calc(d, area(483, 300, 120));
    const float bottom = 16 + 300 + 120;
    // The bars are 600, 300 and 0 against a largest of 600, so they take 120, 60 and 0 of the 120
    // pixels. Each top is one pixel higher still, which leaves a minute without volume just above
    // the bottom.
    EXPECT_FLOAT_EQ(s.VolumePt()[1].Y,
                    bottom - 120 - 1);  // the first minute: its whole total, the highest bar
    EXPECT_FLOAT_EQ(s.VolumePt()[2].Y, bottom - 60 - 1);
    EXPECT_FLOAT_EQ(s.VolumePt()[3].Y, bottom - 0 - 1);
}

TEST(RealtimeScale, VolumeLabelsDropDigitsAndShowTheUnit) {
    struct Case {
        // Digits are dropped until at most six remain: 12345678 becomes 123456 with a value scale
        // of 100. A height of 120 has six labels, each a sixth lower, and the last gives way to
        // the unit. 600 drops nothing, so its last label stays a number; a height of 10 has room
        // for none.
        float maxVolume;
        int height;
        std::vector<std::string> labels;
        float valueScale;
    } cases[] = {
        {12345678, 120, {"123456", "102880", "82304", "61728", "41152", "×100"}, 100},
        {600, 120, {"600", "500", "400", "300", "200", "100"}, 1},
        {123456789.0f, 60, {"123456", "82304", "×1k"}, 1000},
        {5000, 10, {}, 1},
    };
    for (const auto& c : cases) {
        const TstkRealtimeRec recs[] = {{931, 10, c.maxVolume, c.maxVolume * 1000}};
        TstkRealtimeDataSource d;
        d.SetRecords("600000", 10, 10, 10, 10, recs, 1, 1, false);
        TstkRealtimeScale s;
        s.Calc(d, area(483, 300, c.height));
        std::vector<std::string> got;
        for (const auto& l : s.VolumeLabels()) got.push_back(l.Text);
        EXPECT_EQ(got, c.labels) << c.maxVolume;
        EXPECT_FLOAT_EQ(s.VolumeValueScale(), c.valueScale);
    }
}

TEST(RealtimeScale, VolumeUnitTexts) {
    // The number is the count of dropped digits. From three on, a thousand is written as k, so 6
    // gives ×1000k.
    const std::pair<int, const char*> cases[] = {{0, ""},    {1, "×10"},  {2, "×100"},
                                                 {3, "×1k"}, {4, "×10k"}, {6, "×1000k"}};
    for (const auto& [s, text] : cases) EXPECT_EQ(VolumeUnitText(s), text) << s;
}

TEST(RealtimeData, CurrentIndexRefusals) {
    TstkRealtimeDataSource d;
    // The result tells whether the cursor moved: a repeated value is refused like one outside 0 to
    // 240. The first 0 fails because the cursor starts there, and a refused 241 leaves it at 240.
    const std::pair<int, bool> steps[] = {{-1, false}, {0, false},  {5, true},
                                          {5, false},  {240, true}, {241, false}};
    for (const auto& [v, ok] : steps) EXPECT_EQ(d.SetCurrentIndex(v), ok) << v;
    EXPECT_EQ(d.CurrentIndex(), 240);
    TstkRealtimeScale s;
    // Before Calc there is no layout to map x to a slot, hence -1.
    EXPECT_EQ(s.SlotAt(100), -1);
    // A width of 482 over 241 slots makes each exactly 2 pixels, so x = 65 + 20 falls on slot 10
    // without rounding.
    s.Calc(d, area(482));
    EXPECT_EQ(s.SlotAt(65), 0);
    EXPECT_EQ(s.SlotAt(65 + 2 * 10), 10);
}

TEST(RealtimeData, AppendedQuotesFillTheirMinute) {
    TstkRealtimeDataSource d;
    const TstkRealtimeRec recs[] = {{931, 10, 100, 100000}};
    d.SetRecords("600000", 10, 10, 10, 10, recs, 1, 1, false);
    TstkDetailRec q;
    std::memset(&q, 0, sizeof q);
    q.Close = 10.2f;
    // Volume and Amount are the day's running totals, not the minute's own. Slot 2 stays empty, so
    // slot 3 takes the whole growth since slot 1, 400 - 100 = 300, and that becomes the largest
    // volume.
    q.Volume = 400.0f;
    q.Amount = 406000.0f;
    d.AppendDetail(20240614, 93215, q, false);  // 09:32:15 belongs to the minute ending 09:33
    EXPECT_EQ(d.MaxIndex(), 3);
    EXPECT_FLOAT_EQ(d.GetDatas(3).Price, 10.2f);
    EXPECT_FLOAT_EQ(d.GetDatas(3).Average, 406000.0f / 40000);
    EXPECT_FLOAT_EQ(d.MaxVolume(), 300);
    d.AppendDetail(20240614, 120000, q, false);  // lunch
    EXPECT_EQ(d.MaxIndex(), 3);
}
