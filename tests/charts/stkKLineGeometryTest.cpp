// The K-line chart's arithmetic, without painting: columns, hit tests, the price scale with its
// buy/sell room, zoom sequences, band stacking and height transfers, date ticks, candle colours
// and tag placement.
#include "stkKLineGeometry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KLineGeo;

namespace {

TColumns cols(int innerLeft, int innerWidth, int body, int ls, int rs, int begin, int end) {
    TColumns c;
    c.InnerLeft = innerLeft;
    c.InnerWidth = innerWidth;
    c.BodyWidth = body;
    c.LeftSplitter = ls;
    c.RightSplitter = rs;
    c.BeginIndex = begin;
    c.EndIndex = end;
    return c;
}

TEST(ChartColumns, WidthsCountsAndPositions) {
    struct Case {
        const char* name;
        TColumns c;
        int columnWidth, canShow;
        float kWidth;
        int index, xLeft, xMid;
    } cases[] = {
        // 9 + 4 + 4 = 17 pixels a bar; the middle is the splitter, half the body, one pixel.
        {"default zoom", cols(65, 1000, 9, 4, 4, 100, 157), 17, 58, 17.0f, 102, 104, 108},
        {"first column", cols(65, 1000, 9, 4, 4, 100, 157), 17, 58, 17.0f, 100, 70, 74},
        {"narrow body", cols(65, 1000, 3, 2, 2, 0, 140), 7, 142, 7.0f, 3, 89, 90},
        // One-pixel columns with more bars than pixels share the width.
        {"compressed", cols(65, 1001, 1, 0, 0, 0, 1999), 1, 1000, 0.5f, 10, 66, 71},
        {"one pixel, fewer bars", cols(65, 1001, 1, 0, 0, 0, 499), 1, 1000, 1.0f, 10, 76, 76},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.c.ColumnWidth(), k.columnWidth);
        EXPECT_EQ(k.c.CanShowColumnCount(), k.canShow);
        EXPECT_FLOAT_EQ(k.c.KColumnWidth(), k.kWidth);
        EXPECT_EQ(k.c.PosXLeft(k.index), k.xLeft);
        EXPECT_EQ(k.c.PosXMid(k.index), k.xMid);
    }
}

TEST(ChartColumns, NoColumnsInATinyOrEmptyArea) {
    EXPECT_EQ(cols(65, 0, 9, 4, 4, 0, 10).CanShowColumnCount(), 0);
    EXPECT_EQ(cols(65, 500, 0, 0, 0, 0, 10).CanShowColumnCount(), 0);
    EXPECT_GE(cols(65, 500, 0, 0, 0, 0, 10).TickSpacing(), 1);
}

// The hit test is the inverse of the column positions: the middle of every visible bar's column
// hits that bar, at every zoom. (Mended: the bar count compared with the columns that fit is the
// visible count end - begin + 1, and points right of the last bar hit the last bar, not a bar
// past it.)
TEST(ChartHitTest, EveryColumnMiddleHitsItsBar) {
    const TColumns all[] = {
        cols(65, 1000, 9, 4, 4, 100, 157), cols(65, 1000, 25, 2, 2, 0, 33),  cols(65, 1001, 1, 0, 0, 0, 999),
        cols(65, 1001, 1, 0, 0, 0, 1000),  cols(65, 1001, 1, 0, 0, 0, 4999), cols(0, 640, 1, 1, 1, 7, 219),
    };
    for (const TColumns& c : all) {
        SCOPED_TRACE(testing::Message() << "width " << c.ColumnWidth() << " bars " << c.VisibleCount());
        for (int i = c.BeginIndex; i <= c.EndIndex; ++i) {
            if (c.KColumnWidth() >= 1)
                ASSERT_EQ(c.IndexAtX(c.PosXMid(i)), i) << "bar " << i;
            else  // compressed bars share pixels: the hit is a bar drawn on that pixel
                ASSERT_EQ(c.PosXMid(c.IndexAtX(c.PosXMid(i))), c.PosXMid(i)) << "bar " << i;
        }
    }
}

TEST(ChartHitTest, ColumnEdgesAndOutsidePoints) {
    const TColumns c = cols(65, 1000, 9, 4, 4, 100, 157);
    struct Case {
        int x, index;
    } cases[] = {
        {66, 100},            // the first pixel of the first column
        {66 + 16, 100},       // its last pixel
        {66 + 17, 101},       // the next column
        {65, 100},            // the axis line itself
        {66 + 57 * 17, 157},  // the last column
        {1064, 157},          // the empty space right of the last bar
        {20, 100},            // left of the inner area
    };
    for (const Case& k : cases) EXPECT_EQ(c.IndexAtX(k.x), k.index) << "x " << k.x;
    // Five bars in a 4000-pixel area: the fourth column from the left.
    const TColumns few = cols(0, 4000, 9, 4, 4, 0, 4);
    EXPECT_EQ(few.IndexAtX(1 + 3 * 17 + 5), 3);
    EXPECT_EQ(few.IndexAtX(3000), 4);
}

// The runs a compressed picture is drawn by: every visible bar in exactly one run, in order,
// each run on the column its bars are drawn in, each column once.
TEST(ChartColumns, RunsGroupTheBarsOfAPixelColumn) {
    struct Case {
        const char* name;
        TColumns c;
        size_t runs;
    } cases[] = {
        {"a bar a column", cols(65, 1000, 9, 4, 4, 100, 157), 58},
        {"one pixel, fewer bars", cols(65, 1001, 1, 0, 0, 0, 499), 500},
        {"two bars a pixel", cols(65, 1001, 1, 0, 0, 0, 1999), 1000},
        {"fifty thousand bars", cols(65, 1856, 1, 0, 0, 0, 49999), 1855},
        {"nothing visible", cols(65, 1000, 9, 4, 4, -1, -1), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<TColumnRun> runs = ColumnRuns(k.c);
        ASSERT_EQ(runs.size(), k.runs);
        int next = k.c.BeginIndex;
        for (size_t r = 0; r < runs.size(); ++r) {
            ASSERT_EQ(runs[r].First, next);
            ASSERT_LE(runs[r].First, runs[r].Last);
            if (r > 0) {
                ASSERT_GT(runs[r].X, runs[r - 1].X);
            }
            for (int i = runs[r].First; i <= runs[r].Last; ++i) {
                ASSERT_EQ(k.c.PosXMid(i), runs[r].X) << i;
            }
            next = runs[r].Last + 1;
        }
        if (!runs.empty()) {
            EXPECT_EQ(runs.back().Last, k.c.EndIndex);
        }
    }
}

TEST(ChartValueScale, MaxOnTheTopLineMinAboveTheGap) {
    TValueScale s;
    s.InnerTop = 16;
    s.InnerBottom = 122;  // inner height 105
    s.Max = 20;
    s.Min = 10;
    EXPECT_FLOAT_EQ(s.HeightPerUnit(), 10.0f);
    EXPECT_EQ(s.PosY(20), 17);   // inner top + 1
    EXPECT_EQ(s.PosY(10), 117);  // inner bottom - 5
    EXPECT_EQ(s.PosY(15.04f), 67);
    EXPECT_FLOAT_EQ(s.ValueAtY(67), 15.0f);
    s.Max = s.Min = 12;
    EXPECT_FLOAT_EQ(s.HeightPerUnit(), 1.0f);  // an empty range divides by nothing
    EXPECT_EQ(s.PosY(12), 117);
}

TEST(ChartPriceRange, BuySellRoomAboveAndBelow) {
    struct Case {
        const char* name;
        int innerHeight;
        float high, low;
        float max, min;
    } cases[] = {
        // 24 pixels above at 10 px per unit: +2.4; below at 100 / 12.4 px per unit: -2.976.
        {"the 105-pixel case", 105, 20, 10, 22.4f, 7.024f},
        {"a taller band", 205, 20, 10, 21.2f, 8.656f},
        // Max = Min: a scale of 1 pixel per unit leaves 24 units each side.
        {"one flat price", 105, 15, 15, 39.0f, 15.0f - 24.0f / (100.0f / 24.0f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TPriceRange r;
        r.Add(0, k.high, k.low);
        r.AddBuySellRoom(k.innerHeight);
        EXPECT_NEAR(r.Max, k.max, 1e-3);
        EXPECT_NEAR(r.Min, k.min, 1e-3);
    }
}

TEST(ChartPriceRange, NewestOfEqualExtremesIsTagged) {
    // Bars are fed from the newest to the oldest.
    struct Bar {
        int index;
        float high, low;
    } bars[] = {{9, 14, 11}, {8, 15, 10}, {7, 15, 12}, {6, 15, 10}, {5, 13, 11}};
    TPriceRange r;
    for (const Bar& b : bars) r.Add(b.index, b.high, b.low);
    EXPECT_EQ(r.HighIndex, 8);
    EXPECT_EQ(r.LowIndex, 8);
    EXPECT_FLOAT_EQ(r.Max, 15);
    EXPECT_FLOAT_EQ(r.Min, 10);
}

struct ZoomStep {
    int body, ls, rs, visible, scale;
};

std::vector<ZoomStep> run(TZoom& z, int innerWidth, int steps, bool wider) {
    std::vector<ZoomStep> out;
    for (int i = 0; i < steps; ++i) {
        if (wider)
            ScaleInc(z, innerWidth);
        else
            ScaleDec(z, innerWidth);
        out.push_back({z.BodyWidth, z.LeftSplitter, z.RightSplitter, z.EndIndex - z.BeginIndex + 1, z.Scale});
    }
    return out;
}

TZoom zoomAt(int count, int body, int split, int innerWidth) {
    TZoom z;
    z.Count = count;
    z.EndIndex = count - 1;
    z.BodyWidth = body;
    z.LeftSplitter = z.RightSplitter = split;
    z.BeginIndex = 0;
    z.Anchor(innerWidth);
    return z;
}

TEST(ChartZoom, NarrowerFromNineToOnePixelThenCompressed) {
    const int w = 1001;  // 1000 one-pixel columns
    TZoom z = zoomAt(5000, 9, 4, w);
    EXPECT_EQ(z.EndIndex - z.BeginIndex + 1, 58);
    const std::vector<ZoomStep> expected = {
        {7, 4, 4, 66, 0},    {5, 4, 4, 76, 0},    {3, 4, 4, 90, 0},    {1, 4, 4, 111, 0},
        {1, 3, 3, 142, 0},   {1, 2, 2, 200, 0},   {1, 1, 1, 333, 0},   {1, 0, 0, 1000, 0},
        {1, 0, 0, 1200, -1}, {1, 0, 0, 1400, -2}, {1, 0, 0, 1600, -3},
    };
    const auto got = run(z, w, int(expected.size()), false);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i + 1);
        EXPECT_EQ(got[i].body, expected[i].body);
        EXPECT_EQ(got[i].ls, expected[i].ls);
        EXPECT_EQ(got[i].visible, expected[i].visible);
        EXPECT_EQ(got[i].scale, expected[i].scale);
    }
    EXPECT_EQ(z.EndIndex, 4999);  // the newest bar stays at the right edge
}

TEST(ChartZoom, WiderRetracesAndWidensFromTheDefaultGaps) {
    const int w = 1001;
    TZoom z = zoomAt(5000, 1, 0, w);
    run(z, w, 3, false);  // 1600 bars, scale -3
    const std::vector<ZoomStep> expected = {
        {1, 0, 0, 1400, -2}, {1, 0, 0, 1200, -1}, {1, 0, 0, 1000, 0}, {1, 1, 1, 333, 0},
        {1, 2, 2, 200, 0},   {3, 2, 2, 142, 0},   {5, 2, 2, 111, 0},
    };
    const auto got = run(z, w, int(expected.size()), true);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i + 1);
        EXPECT_EQ(got[i].body, expected[i].body);
        EXPECT_EQ(got[i].ls, expected[i].ls);
        EXPECT_EQ(got[i].visible, expected[i].visible);
        EXPECT_EQ(got[i].scale, expected[i].scale);
    }
    // At the default gaps of 4 a wider step widens the body (mended: it did nothing there), up
    // to 25 pixels.
    TZoom d = zoomAt(5000, 9, 4, w);
    ScaleInc(d, w);
    EXPECT_EQ(d.BodyWidth, 11);
    run(d, w, 20, true);
    EXPECT_EQ(d.BodyWidth, 25);
}

TEST(ChartZoom, OldestBarsReachableWhenLessThanAStepRemains) {
    const int w = 1001;
    TZoom z = zoomAt(1100, 1, 0, w);
    EXPECT_EQ(z.BeginIndex, 100);
    ScaleDec(z, w);
    EXPECT_EQ(z.BeginIndex, 0);
    EXPECT_EQ(z.Scale, -1);
    z.Anchor(w);  // the layout keeps a compressed view as it is
    EXPECT_EQ(z.BeginIndex, 0);
    ScaleDec(z, w);
    EXPECT_EQ(z.BeginIndex, 0);  // nothing older
    ScaleInc(z, w);
    EXPECT_EQ(z.BeginIndex, 100);
    EXPECT_EQ(z.Scale, 0);
}

TEST(ChartZoom, FewBarsStartAtTheFirst) {
    TZoom z = zoomAt(30, 9, 4, 1000);
    EXPECT_EQ(z.BeginIndex, 0);
    ScaleDec(z, 1000);
    EXPECT_EQ(z.BeginIndex, 0);
    EXPECT_EQ(z.EndIndex, 29);
}

std::vector<TstkViewProperty> bands(std::initializer_list<bool> visible) {
    std::vector<TstkViewProperty> b(C_MaxBands);
    for (auto& p : b) p.Height = C_BandHeight;
    b[0].IsMainViewer = b[0].Visible = true;
    int i = 1;
    for (bool v : visible) b[size_t(i++)].Visible = v;
    return b;
}

TEST(ChartBands, StackUpwardsFromTheBottomAxis) {
    struct Case {
        const char* name;
        std::vector<TstkViewProperty> b;
        int axis;
        int innerBottom;
        std::vector<std::pair<int, int>> topBottom;  // bands 1, 2, 3
    } cases[] = {
        {"price band alone", bands({}), 20, 580, {}},
        {"two bands", bands({true, true}), 20, 340, {{340, 460}, {460, 580}}},
        {"no bottom axis", bands({true, true}), 0, 360, {{360, 480}, {480, 600}}},
        {"a hidden band between", bands({true, false, true}), 20, 340, {{340, 460}, {0, 0}, {460, 580}}},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int ib = StackBands(k.b.data(), C_MaxBands, 0, 600, k.axis, 16, 16);
        EXPECT_EQ(ib, k.innerBottom);
        EXPECT_EQ(k.b[0].Top, 0);
        EXPECT_EQ(k.b[0].Bottom, k.innerBottom);
        EXPECT_EQ(k.b[0].Height, k.innerBottom);  // + header - inner top (both 16)
        for (size_t i = 0; i < k.topBottom.size(); ++i) {
            if (!k.b[i + 1].Visible) continue;
            EXPECT_EQ(k.b[i + 1].Top, k.topBottom[i].first) << "band " << i + 1;
            EXPECT_EQ(k.b[i + 1].Bottom, k.topBottom[i].second) << "band " << i + 1;
        }
    }
}

TEST(ChartBands, HeightTransfersKeepTheSum) {
    struct Case {
        const char* name;
        int viewCount, index, height;
        bool changed;
        int h1, h2, h3;
    } cases[] = {
        {"band 1 gives to band 2", 3, 1, 100, true, 100, 140, 120},
        {"the last band gives to the one before", 3, 2, 100, true, 140, 100, 120},
        {"growing takes from the neighbour", 4, 2, 150, true, 120, 150, 90},
        {"same height", 3, 1, 120, false, 120, 120, 120},
        {"price band", 3, 0, 100, false, 120, 120, 120},
        {"band not shown", 3, 3, 100, false, 120, 120, 120},
        {"neighbour would vanish", 3, 1, 240, false, 120, 120, 120},
        {"no height", 3, 1, 0, false, 120, 120, 120},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto b = bands({true, true, true});
        EXPECT_EQ(TransferBandHeight(b.data(), k.viewCount, k.index, k.height), k.changed);
        EXPECT_EQ(b[1].Height, k.h1);
        EXPECT_EQ(b[2].Height, k.h2);
        EXPECT_EQ(b[3].Height, k.h3);
    }
}

TEST(ChartCandles, ColourDecision) {
    using C = TCandleColor;
    struct Case {
        const char* name;
        TKLineStyle style;
        TCandleInput in;
        C color;
    } cases[] = {
        {"rise", klsNormal, {10, 11, true, 10}, C::Rise},
        {"fall", klsNormal, {11, 10, true, 12}, C::Fall},
        {"flat above previous close", klsNormal, {10, 10, true, 9.5f}, C::Rise},
        {"flat below previous close", klsNormal, {10, 10, true, 10.5f}, C::Fall},
        {"flat at previous close", klsNormal, {10, 10, true, 10}, C::Fall},
        {"flat first bar", klsNormal, {10, 10, false, 0}, C::Rise},
        {"gold: long average below short", klsGold, {11, 10, true, 10, 9, 9.5f}, C::Rise},
        {"gold: long average above short", klsGold, {10, 11, true, 10, 9.5f, 9}, C::Fall},
        {"gold: no average yet", klsGold, {10, 11, true, 10, 0, 9}, C::Rise},
        {"gold mark", klsGold, {10, 11, true, 10, 9, 9.5f, true, -12}, C::Yellow},
        {"gold mark without a dip", klsAmerican, {10, 11, true, 10, 9, 9.5f, true, 0}, C::Rise},
    };
    for (const Case& k : cases) EXPECT_EQ(CandleColor(k.style, k.in), k.color) << k.name;
}

TEST(ChartCandles, BodyOutlineFillAndFlatLine) {
    const TCandleBody rise = CandleBody(100, 9, 50, 40);  // close above open: smaller y
    EXPECT_FALSE(rise.Flat);
    EXPECT_EQ(rise.X, 100);
    EXPECT_EQ(rise.Y, 40);
    EXPECT_EQ(rise.W, 8);
    EXPECT_EQ(rise.H, 10);
    EXPECT_EQ(rise.FillX, 101);
    EXPECT_EQ(rise.FillY, 41);
    EXPECT_EQ(rise.FillW, 7);
    EXPECT_EQ(rise.FillH, 9);
    const TCandleBody fall = CandleBody(100, 9, 40, 50);
    EXPECT_EQ(fall.Y, 40);
    EXPECT_EQ(fall.H, 10);
    const TCandleBody flat = CandleBody(100, 9, 45, 45);
    EXPECT_TRUE(flat.Flat);
    EXPECT_EQ(flat.W, 9);  // the line spans the body width
}

TEST(ChartDateAxis, TickRule) {
    const TColumns c = cols(65, 1000, 9, 4, 4, 100, 157);  // 17 px: a tick every 4 bars at most
    EXPECT_EQ(c.TickSpacing(), 4);
    EXPECT_TRUE(IsDateTick(c, 104, "2023/02", "2023/01"));
    EXPECT_FALSE(IsDateTick(c, 103, "2023/02", "2023/01"));
    EXPECT_FALSE(IsDateTick(c, 104, "2023/01", "2023/01"));
    EXPECT_TRUE(IsDateTick(c, 100, "2023/01", ""));
    // Columns wider than 80 pixels: a tick may fall on every bar (the spacing never reaches 0).
    EXPECT_EQ(cols(65, 2000, 80, 4, 4, 0, 10).TickSpacing(), 1);
    EXPECT_EQ(cols(65, 1001, 1, 0, 0, 0, 3999).TickSpacing(), 320);  // 0.25 px a bar
}

TEST(ChartDateAxis, LabelTexts) {
    struct Case {
        uint32_t date;
        int lastYear, x;
        const char* text;
    } cases[] = {
        {20230215, 0, 100, "2023/02"},     // the first label shows the year
        {20230315, 2023, 200, "03"},       // then the month alone
        {20240105, 2023, 300, "2024/01"},  // a new year
        {20240205, 2024, 920, "2024"},     // less than 81 pixels from the right edge (1000)
        {20240205, 2024, 919, "02"},
    };
    for (const Case& k : cases) EXPECT_EQ(DateLabel(k.date, k.lastYear, k.x, 1000), k.text) << k.date;
    EXPECT_EQ(MonthText(20231109), "2023/11");
}

TEST(ChartTags, PlacementBesideTheBar) {
    struct Case {
        const char* name;
        float x, y, textWidth;
        bool high;
        float lx, ly;
        bool right;
    } cases[] = {
        {"room on the right", 300, 100, 30, true, 315, 100, false},
        {"near the right edge", 960, 100, 30, true, 945, 100, true},
        {"touching the edge", 955, 100, 30, true, 940, 100, true},
        {"just fits", 954, 100, 30, true, 969, 100, false},
        {"high tag under the title row", 300, 20, 30, true, 315, 26, false},
        {"low tag never moves", 300, 20, 30, false, 315, 20, false},
        {"high tag below the title row", 300, 23, 30, true, 315, 23, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TTagPlace t = TagPlace(k.x, k.y, k.textWidth, 1000, 16, k.high);
        EXPECT_FLOAT_EQ(t.X, k.lx);
        EXPECT_FLOAT_EQ(t.Y, k.ly);
        EXPECT_EQ(t.RightAligned, k.right);
    }
}

}  // namespace
