// The money-flow chart: which rows get bars and how high (alone, as tables of cases), then the
// chart drawn offscreen: its pixels, name boxes, scale labels and the highlight under the mouse.
#include "IlvoViewGraphics.h"

#include "TestSupport.h"
#include "cjkFonts.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QPainter>
#include <cmath>
#include <limits>

namespace {

// Gives the flows in falling order: Flows(3, 1, 2) is 3000, 2000, 1000, 0, -100, -200. The
// strongest flows stand at the two ends, so leaving out rows in the middle drops the weakest.
std::vector<double> Flows(int AIn, int AZero, int AOut) {
    std::vector<double> v;
    for (int i = 0; i < AIn; ++i) v.push_back(1000.0 * (AIn - i));
    for (int i = 0; i < AZero; ++i) v.push_back(0);
    for (int i = 0; i < AOut; ++i) v.push_back(-100.0 * (i + 1));
    return v;
}

// Splits a net flow into the two amounts of a record: 200 becomes 200 in and 0 out, -50 becomes 0
// in and 50 out. Neither amount is negative, and the names count from 1.
std::vector<TIlvoViewDataRec> Rows(const std::vector<double>& ANet) {
    std::vector<TIlvoViewDataRec> out;
    int k = 0;
    for (double v : ANet) {
        const QString name = QStringLiteral("板块%1").arg(++k);
        out.push_back(
            TIlvoViewDataRec::Create(0, QStringLiteral("BK%1").arg(k), name, v > 0 ? v : 0, v < 0 ? -v : 0));
    }
    return out;
}

// Tests the hue within wide limits, here and in Greenish, so the exact shade of a bar is left
// open.
bool Reddish(QRgb c) {
    return qRed(c) > 120 && qGreen(c) < 80 && qBlue(c) < 80;
}
bool Greenish(QRgb c) {
    return qGreen(c) > 100 && qRed(c) < qGreen(c) && qBlue(c) < 80;
}

}  // namespace

// LastIn is the last inflow row with a bar and FirstOut the first outflow row with one; -1 means
// that side has none. Bars cover rows 0 to LastIn and FirstOut to the end. With 3 in, 12 out and
// 10 columns the inflows need 3, so the outflows get 7 of the 15 rows and start at 15 - 7 = 8.
// With 8 a side and 11 columns, 5 go in and 6 out, from 16 - 6 = 10.
TEST(IlvoBars, SelectionFollowsTheColumnsThatFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> net;
        int columns;
        int lastIn, firstOut;
    } cases[] = {
        {"8 in, 8 out, 10 columns: five a side", Flows(8, 0, 8), 10, 4, 11},
        {"3 in, 12 out, 10 columns: the outflows take the rest", Flows(3, 0, 12), 10, 2, 8},
        {"12 in, 2 out, 10 columns: the inflows take the rest", Flows(12, 0, 2), 10, 7, 12},
        {"8 in, 8 out, 11 columns: the odd one goes out", Flows(8, 0, 8), 11, 4, 10},
        {"room for all", Flows(8, 0, 8), 16, 7, 8},
        {"more room than rows", Flows(2, 0, 2), 40, 1, 2},
        {"zero flow between the sides gets no bar", Flows(2, 1, 2), 5, 1, 3},
        {"spare room never draws the zero rows", Flows(7, 5, 1), 10, 6, 12},
        {"no outflow: every column for the inflows", Flows(12, 0, 0), 10, 9, -1},
        {"no outflow, room for all", Flows(3, 0, 0), 10, 2, -1},
        {"no inflow: every column for the outflows", Flows(0, 0, 12), 10, -1, 2},
        {"all zero: nothing", Flows(0, 4, 0), 4, -1, -1},
        {"empty list", {}, 10, -1, -1},
        {"no columns", Flows(3, 0, 3), 0, -1, -1},
        {"one inflow, no column", Flows(1, 0, 0), 0, -1, -1},
        {"2 in, 1 out, 2 columns: no bar past the plot", Flows(2, 0, 1), 2, 0, 2},
        {"4 in, 3 out, 6 columns: no bar past the plot", Flows(4, 0, 3), 6, 2, 4},
        {"negative column count", Flows(3, 0, 3), -5, -1, -1},
        {"a flow that is no number counts as none", {nan, 5, -5}, 3, 1, 2},
    };
    for (const auto& c : cases) {
        const TIlvoBarSelection s = SelectIlvoBars(c.net, c.columns);
        EXPECT_EQ(s.LastIn, c.lastIn) << c.what;
        EXPECT_EQ(s.FirstOut, c.firstOut) << c.what;
        // Limits the bars to the rows and turns a negative column count into 0. For an empty list
        // both bounds are 0, which is still a valid range for clamp.
        const int n = std::clamp(c.columns, 0, int(c.net.size()));
        // A FirstOut of -1 needs its own case, or the subtraction would count size + 1 bars. The
        // first case gives 5 + (16 - 11) = 10.
        const int bars = s.InCount() + (s.FirstOut < 0 ? 0 : int(c.net.size()) - s.FirstOut);
        EXPECT_LE(bars, n) << c.what;
        EXPECT_TRUE(s.FirstOut < 0 || s.FirstOut > s.LastIn) << c.what << ": a row drawn twice";
    }
}

// The height is the flow's share of the largest flow, times the plot height over 1.1, which leaves
// some room above the largest bar: 330 gives 300. The result is held between 3 and the plot
// height, and the 3 wins when the plot height is zero or negative. A largest flow of 0 or one that
// is no number also ends at 3.
TEST(IlvoBars, HeightsScaleToTheLargestFlowAndNeverDivideByZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double net, maxAbs;
        int paintHeight, height;
    } cases[] = {
        {"the largest bar: the plot height / 1.1", 100, 100, 330, 300},
        {"the largest outflow the same", -100, 100, 220, 200},
        {"half the largest", 50, 100, 220, 100},
        {"a small flow keeps 3 pixels", 1, 1000, 330, 3},
        {"zero flow", 0, 100, 330, 3},
        {"all flows zero", 0, 0, 330, 3},
        {"largest flow 0 with a stray value", 5, 0, 330, 3},
        {"no plot height", 5, 5, 0, 3},
        {"negative plot height", 5, 5, -20, 3},
        {"a flow that is no number", nan, 100, 330, 3},
        {"a largest flow that is no number", 5, nan, 330, 3},
        {"a flow beyond the largest stays inside the plot", 1e9, 100, 330, 330},
    };
    for (const auto& c : cases) EXPECT_EQ(IlvoBarHeight(c.net, c.maxAbs, c.paintHeight), c.height) << c.what;
}

// The count is the width less both margins and one pixel, divided by 20 plus the space, then
// limited to the rows. At width 90 that leaves -11 pixels, which must give 0 and not a negative
// count.
TEST(IlvoBars, ColumnsThatFit) {
    EXPECT_EQ(IlvoColumnCount(628, 50, 50, 4, 100), 21);  // (628 - 101) div 24
    EXPECT_EQ(IlvoColumnCount(628, 50, 50, 4, 7), 7);     // at most the rows
    EXPECT_EQ(IlvoColumnCount(90, 50, 50, 4, 7), 0);      // no room at all
    EXPECT_EQ(IlvoColumnCount(628, 50, 50, 1, 100), 25);  // (628 - 101) div 21
}

// A painter used without a window. Of the 300 pixels of height, 65 below and 50 above leave a plot
// of 185, with the bottom axis at y 235. The left axis is at x 50 and the columns are 21 pixels
// apart. The pixel positions in the tests rest on these numbers.
class IlvoPainter : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        InstallCjkFontSubstitutes();
        painter = std::make_unique<TIlvoViewDataPainter>(nullptr);
        painter->ClientRect = QRect(0, 0, 400, 300);
    }
    // Reads the picture of the last Paint, so Paint has to run first, and again after a change of
    // data or settings.
    QRgb at(int x, int y) const { return painter->Picture().pixel(x, y); }
    std::unique_ptr<TIlvoViewDataPainter> painter;
};

TEST_F(IlvoPainter, EmptyListDrawsTheFrameOnly) {
    painter->SetMainTitle(QStringLiteral("Ilvo板块"));
    painter->Paint();
    ASSERT_EQ(painter->Picture().size(), QSize(400, 300));
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(399, 299), 0xFF000000u);
    // The plot gradient runs from black at its top towards gold.
    const QRgb low = at(200, 230);
    // Five pixels above the axis the gradient is near its gold end, which has much more red than
    // blue.
    EXPECT_GT(qRed(low), 40);
    EXPECT_GT(qRed(low), qBlue(low) + 30);
    EXPECT_TRUE(painter->BottomTitles.empty());
    // A plot of 185 pixels at 25 a line gives 7 lines.
    EXPECT_EQ(painter->GridLineCount(), (300 - 65 - 50) / 25);
    for (int i = 0; i < painter->GridLineCount(); ++i)
        EXPECT_EQ(painter->GridLabel(i), QStringLiteral("0.00")) << i;
    for (int x : {0, 49, 60, 200, 399}) EXPECT_EQ(painter->GetBottomTitleIndexFromPt(x, 250), -1) << x;
}

TEST_F(IlvoPainter, ZeroFlowsDrawNoBarAndDivideByNothing) {
    // The list has rows, yet none of them belongs to a side, and the largest flow is 0.
    painter->FDataSource = Rows({0, 0, 0});
    painter->Paint();
    EXPECT_TRUE(painter->BottomTitles.empty());
    EXPECT_EQ(painter->GridLabel(3), QStringLiteral("0.00"));
    // A rectangle with no room for the plot.
    painter->ClientRect = QRect(0, 0, 60, 40);
    // A width of 60 - 101 leaves no column and a height of 40 - 65 - 50 no plot, so even real
    // flows draw nothing.
    painter->FDataSource = Rows({5, -5});
    painter->Paint();
    EXPECT_TRUE(painter->BottomTitles.empty());
    painter->ClientRect = QRect();
    painter->Paint();
    // An empty rectangle yields a null image in place of the picture painted before.
    EXPECT_TRUE(painter->Picture().isNull());
}

TEST_F(IlvoPainter, BarsStandOnTheirSidesWithTheirNamesUnder) {
    painter->FDataSource = Rows({200, 100, 0, -50, -150});
    painter->Paint();
    // 5 rows fit; the zero row gets no bar.
    ASSERT_EQ(painter->BottomTitles.size(), 4u);
    const int bottom = painter->GetBottomAxis();
    ASSERT_EQ(bottom, 235);
    // Index is the row in the data, not the column: row 2 has no flow and is skipped, so the third
    // column holds row 3.
    const int indexes[] = {0, 1, 3, 4};
    for (int k = 0; k < 4; ++k) {
        const TBottomTitleRec& t = painter->BottomTitles[size_t(k)];
        EXPECT_EQ(t.Index, indexes[k]);
        // Two pixels right of the axis, then 21 a column: 52, 73, 94 and 115. A QRect made from
        // two points includes both, so a box is 20 pixels wide.
        const int x = 52 + k * 21;
        EXPECT_EQ(t.Rect, QRect(QPoint(x, bottom + 4), QPoint(x + 19, bottom + 65 - 5))) << k;
    }
    // Bar 0 is the largest: 185 / 1.1 = 168 pixels.
    EXPECT_TRUE(Reddish(at(62, bottom - 3)));
    // This point lies just under the top of the bar and the next just over it, so an error of a
    // few pixels in the height shows.
    EXPECT_TRUE(Reddish(at(62, bottom - 166)));
    EXPECT_FALSE(Reddish(at(62, bottom - 172)));
    EXPECT_TRUE(Reddish(at(83, bottom - 3)));
    // A flow of 100 against 200 gives 84 pixels, so 90 lies above the bar. The -150 further on
    // gives 126 pixels, and its point at 120 lies inside.
    EXPECT_FALSE(Reddish(at(83, bottom - 90)));  // half as high
    EXPECT_TRUE(Greenish(at(104, bottom - 3)));
    EXPECT_TRUE(Greenish(at(125, bottom - 120)));
    // The scale: 25 pixels a line, 200 * 1.1 / 185 units a pixel.
    EXPECT_EQ(painter->GridLabel(1), QStringLiteral("29.73"));
    painter->SetLeftAxisScaleNum(0.1);
    painter->SetLeftAxisFormat(QStringLiteral("0"));
    painter->Paint();
    EXPECT_EQ(painter->GridLabel(4), QStringLiteral("12"));
}

TEST_F(IlvoPainter, TexturesFillTheBarsWhenGiven) {
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    QImage magenta(8, 8, QImage::Format_ARGB32);
    magenta.fill(QColor(255, 0, 255));
    painter->intfRiseBitmap = blue;
    painter->intfFallBitmap = magenta;
    painter->FDataSource = Rows({200, -200});
    painter->Paint();
    // Both bars carry the largest flow and are 168 pixels high, so y 200 is well inside each.
    // Exact colours are compared because the texture has to reach the picture unchanged.
    EXPECT_EQ(at(62, 200), qRgb(0, 0, 255));
    EXPECT_EQ(at(83, 200), qRgb(255, 0, 255));
}

// The column is (x - 50) div 21: 70 gives 0, 71 gives 1 and 120 gives 3. At 300 this would be
// column 11, which is held at the last bar. The height is checked against the painter's rectangle
// and not against the plot.
TEST_F(IlvoPainter, TheMouseHighlightsOneColumnAtATime) {
    painter->FDataSource = Rows({200, 100, -50, -150});
    painter->Paint();
    struct Case {
        int x, y, index;
    } cases[] = {
        {49, 250, -1},  // left of the plot
        {50, 250, 0},   // column 0 starts at the axis
        {70, 250, 0},   {71, 250, 1},  {100, 250, 2},
        {120, 250, 3},  {300, 250, 3},  // beyond the last bar: the last
        {336, 250, 3},                  // 350 - 350 mod 21 = 336
        {337, 250, -1},                 // past the last whole column of the plot
        {60, -1, -1},                   // above the painter
        {60, 300, 0},                   // its lower edge
        {60, 301, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(painter->GetBottomTitleIndexFromPt(c.x, c.y), c.index) << c.x << "," << c.y;
    painter->SetCursorPos(75, 250);
    EXPECT_EQ(painter->CurrentIndex(), 1);
    // At y 20 the mouse is above the plot, yet the column stays highlighted.
    painter->SetCursorPos(80, 20);
    EXPECT_EQ(painter->CurrentIndex(), 1);
    painter->SetCursorPos(10, 250);
    EXPECT_EQ(painter->CurrentIndex(), -1);
    // The highlight is drawn over the picture in the name box, red for an inflow.
    painter->SetCursorPos(55, 250);
    QImage shown(400, 300, QImage::Format_ARGB32);
    QPainter p(&shown);
    painter->DrawTo(p);
    // Ends the painting before the pixels are read.
    p.end();
    const QRect box = painter->BottomTitles[0].Rect;
    EXPECT_GT(qRed(shown.pixel(box.left() + 1, box.bottom() - 1)), 150);
    // The stored picture keeps its black corner: the highlight exists in what DrawTo puts on top,
    // so moving it needs no new Paint.
    EXPECT_EQ(at(box.left() + 1, box.bottom() - 1), 0xFF000000u);
}

TEST_F(IlvoPainter, PictureOfTheSectorChart) {
    painter->ClientRect = QRect(0, 0, 628, 247);
    painter->SetMainTitle(QStringLiteral("Ilvo板块"));
    painter->SetLeftAxisUnitTitle(QStringLiteral("(亿元)"));
    // Turns yuan into units of 100 million to match the unit title, so 9.1e8 reads as 9.1.
    painter->SetLeftAxisScaleNum(1e-8);
    painter->SetColumnSpace(4);
    const char* names[] = {"有色金属", "半导体", "券商", "银行", "白酒",
                           "医药",     "地产",   "煤炭", "军工", "传媒"};
    const double flows[] = {9.1e8, 6.4e8, 3.3e8, 1.2e8, 0.4e8, -0.8e8, -1.9e8, -3.5e8, -5.2e8, -7.7e8};
    // Adds 2e8 to both sides, so the bars must follow the difference: 9.1e8 is stored as 11.1e8 in
    // and 2e8 out, -0.8e8 as 2e8 in and 2.8e8 out.
    for (int i = 0; i < 10; ++i)
        painter->FDataSource.push_back(TIlvoViewDataRec::Create(
            0, QStringLiteral("BK%1").arg(i), QString::fromUtf8(names[i]),
            flows[i] > 0 ? flows[i] + 2e8 : 2e8, flows[i] > 0 ? 2e8 : 2e8 - flows[i]));
    painter->Paint();
    // A space of 4 makes (628 - 101) div 24 = 21 columns, enough for all ten rows.
    EXPECT_EQ(painter->BottomTitles.size(), 10u);
    QDir().mkpath(QStringLiteral("artifacts/wurra"));
    EXPECT_TRUE(painter->Picture().save(QStringLiteral("artifacts/wurra/sector_chart.png")));
}
