// The band painters' drawing over the chart core's series: volume bars (hollow, solid, flat),
// lines from their first value, KD/KDJ drawn within 0..100, SAR dots and turning marks, the
// volume axis labels, and the compressed view's merged columns and thinned lines.
#include "chartViewTestSupport.h"
#include "stkIndicatorPainters.h"
#include "stkKLineView.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <typeindex>

using namespace charttest;

namespace {

std::unique_ptr<TstkKLinePainter> chartWith(TFixtureStore& AStore,
                                            std::initializer_list<TstkViewType> ABandTypes, int AWidth = 900,
                                            int ABody = 9) {
    testApp();
    auto v = std::make_unique<TstkKLinePainter>(nullptr, &palette());
    v->BeginUpdate();
    v->SetKColumnWidth(ABody);
    v->SetStore(&AStore);
    v->SetCode("600000");
    int band = 1;
    for (TstkViewType t : ABandTypes) v->SetViewType(band++, t);
    // After the loop band is one more than the number of types, which is the count including the
    // price band: two types leave it at 3.
    v->SetViewCount(band);
    v->EndUpdate();
    v->SetClientRect({0, 0, AWidth, 600});
    v->ReloadData();
    return v;
}

// Ops drawn inside band n (between its title row and its lower edge).
std::vector<TstkCanvasOp> inBand(const TstkRecordingCanvas& c, const TstkViewProperty& b,
                                 TstkCanvasOp::TKind k, const char* style) {
    std::vector<TstkCanvasOp> out;
    for (const auto& op : c.OfKind(k)) {
        // A line is recorded by its two ends and not by Rect; normalized puts the upper end on top
        // whichever way the line was drawn.
        const QRectF r = op.Kind == TstkCanvasOp::kLine ? QRectF(op.P1, op.P2).normalized() : op.Rect;
        // The first 16 pixels of a band are its title row, so whatever starts there is left out,
        // as is anything reaching below the band.
        if (op.Style == style && r.top() >= b.Top + 16 && r.bottom() <= b.Bottom) out.push_back(op);
    }
    return out;
}

// Counts the pixels of r that differ. Both pictures must cover r; right() and bottom() of a QRect
// are its last column and row, hence the <= in both loops.
int differingPixels(const QImage& a, const QImage& b, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST(VolumeBand, HollowRisingSolidFallingAndFlatBars) {
    TFixtureStore store;
    store.Bars = {
        TstkDayRec::Create(20240102, 10.0f, 10.6f, 9.8f, 10.5f, 1000, 10000),  // rising: hollow
        TstkDayRec::Create(20240103, 10.5f, 10.7f, 9.9f, 10.0f, 2000, 12000),  // falling: solid
        TstkDayRec::Create(20240104, 10.2f, 10.4f, 10.0f, 10.2f, 1500, 9000),  // flat above 10.0: hollow
        TstkDayRec::Create(20240105, 10.1f, 10.3f, 9.9f, 10.1f, 500, 8000),    // flat below 10.2: solid
    };
    auto v = chartWith(store, {vtVol});
    TstkRecordingCanvas c(palette());
    v->PaintOn(c);
    const TstkViewProperty& band = v->GetViewProperty(1);
    const auto outlines = c.OfKind(TstkCanvasOp::kDrawRect);
    struct Expect {
        int bar;
        const char* style;
        const char* fill;
    } cases[] = {{0, "RiseCol", "BackGround"},
                 {1, "FallCol", "FallCol"},
                 {2, "RiseCol", "BackGround"},
                 {3, "FallCol", "FallCol"}};
    TstkViewPainter* vol = v->GetViews(1);
    // The largest volume sets the scale, so the 2000 bar is the tallest and the 500 bar a quarter
    // of its height.
    ASSERT_FLOAT_EQ(vol->GetMaxValue(), 2000);
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.bar);
        // The left edge identifies the bar. The bound on the top keeps out rectangles of the price
        // band above, whose columns share the same x.
        const float xl = float(v->GetPosXLeftByIndex(e.bar));
        auto it = std::find_if(outlines.begin(), outlines.end(), [&](const TstkCanvasOp& op) {
            return op.Rect.left() == xl && op.Rect.top() >= band.Top;
        });
        ASSERT_NE(it, outlines.end());
        EXPECT_EQ(it->Style, e.style);
        // The bar stands on the band's base line, 5 pixels above its lower edge.
        EXPECT_FLOAT_EQ(float(it->Rect.bottom()), float(band.Bottom - 5));
        // Volume times the painter's pixels per unit gives the expected height; half a pixel is
        // allowed for rounding to the grid.
        const float h = float(store.Bars[size_t(e.bar)].Volume) * vol->HeightPerUnit();
        EXPECT_NEAR(it->Rect.height(), h, 0.5);
        const auto fills = c.OfKind(TstkCanvasOp::kFillRect);
        // The fill starts one pixel right of and below the outline's corner, so the border stays
        // visible around a hollow bar.
        auto fill = std::find_if(fills.begin(), fills.end(), [&](const TstkCanvasOp& op) {
            return op.Rect.left() == xl + 1 && op.Rect.top() == it->Rect.top() + 1;
        });
        ASSERT_NE(fill, fills.end());
        EXPECT_EQ(fill->Style, e.fill);
    }
}

TEST(VolumeBand, AxisLabelsDropDigitsOfLargeVolumes) {
    TFixtureStore store;
    store.Bars = wanderingBars(30);
    // One volume far above the others becomes the top of the axis, which makes the label text
    // predictable.
    store.Bars[29].Volume = 1234567;
    auto v = chartWith(store, {vtVol});
    TstkViewPainter* vol = v->GetViews(1);
    ASSERT_FLOAT_EQ(vol->GetMaxValue(), 1234567);
    // The last digit is cut off, not rounded: 123456.7 would round to 123457. The half-way value
    // 617283.5 loses its fraction and its last digit in the same way.
    EXPECT_EQ(vol->GetLeftAxisCaption(1234567), "123456");
    EXPECT_EQ(vol->GetLeftAxisCaption(617283.5), "61728");
    TstkRecordingCanvas c(palette());
    v->PaintOn(c);
    EXPECT_TRUE(c.FindText(QStringLiteral("123456")));
}

TEST(LineBands, LinesStartAtTheirFirstValue) {
    TFixtureStore store;
    // With fewer bars than the average's period there is no value at all, and the painter must
    // leave the line out rather than draw an empty or zero one.
    store.Bars = wanderingBars(4);
    auto v = chartWith(store, {vtAvgLine});
    TstkRecordingCanvas c(palette());
    v->PaintOn(c);
    // Four bars: no 5-bar average, so no MA5 line at all.
    for (const auto& op : c.OfKind(TstkCanvasOp::kPolyline)) EXPECT_NE(op.Style, "AvgLine5");

    store.Bars = wanderingBars(40);
    v->ReloadData();
    // The canvas collects ops over several paints, so the first chart's ops have to go before the
    // second is recorded.
    c.Clear();
    v->PaintOn(c);
    // The slots start at 0, so a line that is not drawn shows up as 0 points instead of being
    // passed over.
    std::vector<int> pointsByStyle(3);
    for (const auto& op : c.OfKind(TstkCanvasOp::kPolyline)) {
        if (op.Style == "AvgLine5") pointsByStyle[0] = int(op.Points.size());
        if (op.Style == "AvgLine10") pointsByStyle[1] = int(op.Points.size());
        if (op.Style == "AvgLine30") pointsByStyle[2] = int(op.Points.size());
    }
    // An average over n bars has its first value at bar n - 1, which leaves 40 - n + 1 points: 36
    // for 5 bars, 31 for 10 and 11 for 30.
    EXPECT_EQ(pointsByStyle[0], 36);  // bars 4 .. 39
    EXPECT_EQ(pointsByStyle[1], 31);
    EXPECT_EQ(pointsByStyle[2], 11);
    // The first MA5 point is at bar 4's column middle.
    for (const auto& op : c.OfKind(TstkCanvasOp::kPolyline)) {
        if (op.Style == "AvgLine5") {
            EXPECT_EQ(op.Points.front().x(), v->GetPosXMidByIndex(4));
        }
    }
}

TEST(LineBands, KDJDrawnWithinItsBand) {
    TFixtureStore store;
    store.Bars = wanderingBars(200);
    auto v = chartWith(store, {vtKDJ});
    TstkRecordingCanvas c(palette());
    v->PaintOn(c);
    const TstkViewProperty& band = v->GetViewProperty(1);
    const auto polys = c.OfKind(TstkCanvasOp::kPolyline);
    // The count is taken over the whole canvas, so no other band may draw a polyline in this
    // chart.
    ASSERT_EQ(polys.size(), 3u);  // K, D, J
    const char* styles[] = {"AvgLine5", "AvgLine10", "AvgLine20"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(polys[i].Style, styles[i]);
        for (const QPointF& p : polys[i].Points) {
            // 100 at the title row's lower edge, 0 five pixels above the band's lower edge.
            ASSERT_GE(p.y(), band.Top + 16 - 1e-3);
            ASSERT_LE(p.y(), band.Bottom - 5 + 1e-3);
        }
    }
    // J goes beyond 0..100 somewhere: drawn clamped.
    const TstkKDSeries kd = TstkKDSeries::Calc(v->GetDataSource()->Bars());
    // Without a visible J value outside 0..100 the bounds checked above would hold even if nothing
    // were clamped. The series is calculated over all the bars, but only the visible ones are
    // looked at, since only they are drawn.
    bool beyond = false;
    for (int i = v->GetDataSource()->BeginIndex(); i <= v->GetDataSource()->EndIndex(); ++i)
        beyond = beyond || kd.J.At(i) > 100 || kd.J.At(i) < 0;
    EXPECT_TRUE(beyond);
    // The scale is fixed: J values outside the range must not stretch it.
    EXPECT_EQ(v->GetViews(1)->GetMaxValue(), 100);
    EXPECT_EQ(v->GetViews(1)->GetMinValue(), 0);
}

TEST(SarBands, DotsAndTurningMarks) {
    TFixtureStore store;
    store.Bars = wanderingBars(120);
    auto v = chartWith(store, {vtSAR});
    TstkRecordingCanvas c(palette());
    v->PaintOn(c);
    const auto dots = c.OfKind(TstkCanvasOp::kEllipse);
    // Each visible bar has exactly one dot, whichever way the trend runs.
    EXPECT_EQ(int(dots.size()), v->GetDataSource()->GetViewKColumnCount());
    for (const auto& d : dots) {
        EXPECT_EQ(d.Rect.size(), QSizeF(4, 4));
        EXPECT_EQ(d.Style, "AvgLine5");
    }
    // Type 100 on the price band: a B below a bar where a rising trend starts, an S above one
    // where a falling trend starts.
    v->SetViewType(0, vtBuySell);
    c.Clear();
    v->PaintOn(c);
    const TstkSARSeries sar = TstkSARSeries::Calc(v->GetDataSource()->Bars());
    // Turn is nonzero at a bar where the trend changes, so this counts the marks that should be in
    // view. Turns outside the visible range are not drawn and must not be counted.
    int turns = 0;
    for (int i = v->GetDataSource()->BeginIndex(); i <= v->GetDataSource()->EndIndex(); ++i)
        turns += sar.Turn[size_t(i)] != 0;
    // With no turn in view the comparison below would be 0 against 0 and show nothing.
    ASSERT_GT(turns, 0);
    EXPECT_EQ(int(c.OfKind(TstkCanvasOp::kFillEllipse).size()), turns);
    for (const auto& t : c.Texts()) {
        if (t.Text == "B" || t.Text == "S") {
            EXPECT_EQ(t.Color, palette().KColInfoTitle.Brush.color());
        }
    }
}

TEST(CompressedView, OneMergedBarAPixelColumn) {
    TFixtureStore store;
    store.Bars = wanderingBars(3000);
    auto v = chartWith(store, {vtVol}, 900);
    v->ShowAllBars();
    ASSERT_EQ(v->GetDataSource()->GetViewKColumnCount(), 3000);
    // Below one pixel a column several bars fall on the same x: 3,000 bars on at most 900 pixels
    // make more than three a column on average.
    ASSERT_LT(v->GetKColumnWidth(), 1.0f);
    TstkRecordingCanvas c(palette());
    v->PaintOn(c);
    // Group the bars by pixel column as the chart places them.
    std::map<int, std::pair<float, float>> span;  // x -> (highest high, lowest low)
    // Holds the open of the column's first bar and the close of its last one, as for a single bar
    // covering the whole group.
    std::map<int, std::pair<float, float>> openClose;
    const auto bars = v->GetDataSource()->Bars();
    for (int i = 0; i < 3000; ++i) {
        // The chart's own mapping decides the grouping, so rounding of fractional column widths is
        // the same here as in the painter.
        const int x = v->GetPosXMidByIndex(i);
        auto it = span.find(x);
        if (it == span.end()) {
            span[x] = {bars[size_t(i)].High, bars[size_t(i)].Low};
            openClose[x] = {bars[size_t(i)].Open, bars[size_t(i)].Close};
        } else {
            // Highs and lows widen the span: bars of 10.5 / 9.9 and 10.8 / 10.1 on one x merge
            // into 10.8 / 9.9. The open stays that of the first bar, while the close is
            // overwritten by each later one, which relies on the bars being visited in order.
            it->second.first = std::max(it->second.first, float(bars[size_t(i)].High));
            it->second.second = std::min(it->second.second, float(bars[size_t(i)].Low));
            openClose[x].second = bars[size_t(i)].Close;
        }
    }
    std::map<int, int> wicks;
    for (const auto& op : c.OfKind(TstkCanvasOp::kLine)) {
        // Only vertical lines that end within the price band are wicks; this drops horizontal
        // lines and the volume columns further down.
        if (op.P1.x() != op.P2.x() || op.P2.y() > v->GetInnerViewBottom()) continue;
        if (op.Style != "RiseCol" && op.Style != "FallCol") continue;
        const int x = int(op.P1.x());
        ++wicks[x];
        ASSERT_TRUE(span.count(x));
        // The line runs from the high down to the low. Both sides go through GetPosYValueByIndex,
        // so the positions can be compared exactly.
        EXPECT_EQ(op.P1.y(), v->GetPosYValueByIndex(span[x].first));
        EXPECT_EQ(op.P2.y(), v->GetPosYValueByIndex(span[x].second));
        // Where the merged open and close are equal, the colour is left unchecked.
        if (openClose[x].second != openClose[x].first) {
            EXPECT_EQ(op.Style, openClose[x].second > openClose[x].first ? "RiseCol" : "FallCol");
        }
    }
    // Every wick's x was found in span above, so equal sizes mean that no column is missing.
    EXPECT_EQ(wicks.size(), span.size());
    for (const auto& [x, n] : wicks) ASSERT_EQ(n, 1) << x;
    // The volume band: one line a column as well.
    const auto volLines = inBand(c, v->GetViewProperty(1), TstkCanvasOp::kLine, "RiseCol").size() +
                          inBand(c, v->GetViewProperty(1), TstkCanvasOp::kLine, "FallCol").size();
    // Rising and falling columns are drawn in different styles, so only their sum can match the
    // number of pixel columns.
    EXPECT_EQ(volLines, span.size());
}

TEST(CompressedView, ThinnedLinesCoverThePixelsOfTheWholeLine) {
    // 3,000 bars on 900 pixels: a line keeps a few points a pixel column; drawn, they must cover
    // exactly the pixels of the polyline through every bar. KDJ adds lines held within 0 .. 100.
    TFixtureStore store;
    store.Bars = wanderingBars(3000);
    auto v = chartWith(store, {vtAvgLine, vtKDJ}, 900);
    v->ShowAllBars();
    ASSERT_LT(v->GetKColumnWidth(), 1.0f);
    TstkRecordingCanvas c(palette());
    v->PaintOn(c);
    const auto bars = v->GetDataSource()->Bars();
    const auto ma = TstkAvgLineSeries::Calc(bars);
    const auto kd = TstkKDSeries::Calc(bars);
    // GetViews gives the general painter type; the cast reaches the K-line painter used below for
    // ValueToY and OwnerViewProperty.
    auto* band1 = dynamic_cast<TstkKLineViewPainter*>(v->GetViews(1));
    auto* band2 = dynamic_cast<TstkKLineViewPainter*>(v->GetViews(2));
    struct TCase {
        const char* Style;
        const TstkLine* Line;
        TstkKLineViewPainter* Band;
        bool Clamp;
    } cases[] = {{"AvgLine5", &ma.MA5, band1, false},
                 {"AvgLine30", &ma.MA30, band1, false},
                 {"AvgLine20", &kd.J, band2, true}};
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Style);
        const TstkViewProperty& b = *t.Band->OwnerViewProperty();
        // The reference line: one point for each bar that has a value, placed by the chart's and
        // the band's own mappings. J is clamped first, because the painter draws it held within
        // 0..100.
        std::vector<QPointF> whole;
        for (int i = 0; i < int(bars.size()); ++i)
            if (t.Line->HasValue(i))
                whole.emplace_back(
                    v->GetPosXMidByIndex(i),
                    t.Band->ValueToY(t.Clamp ? TstkKDSeries::Clamp(t.Line->At(i)) : t.Line->At(i)));
        std::vector<TstkCanvasOp> drawn;
        size_t points = 0;
        for (const auto& op : c.OfKind(TstkCanvasOp::kPolyline))
            if (op.Style == t.Style && op.Points.front().y() >= b.Top && op.Points.front().y() <= b.Bottom) {
                // The style alone does not identify a line: AvgLine5 is used for MA5 in the first
                // band and for K in the second. The height of the first point tells which band the
                // line belongs to.
                drawn.push_back(op);
                points += size_t(op.Points.size());
            }
        ASSERT_EQ(drawn.size(), 1u);
        std::set<double> columns;
        for (const QPointF& p : whole) columns.insert(p.x());
        // The limit depends on the pixel columns and not on the bars, so the drawing cost stays
        // bounded however many bars are shown.
        EXPECT_LE(points, 4 * columns.size()) << "at most four points a column";
        EXPECT_LT(points, whole.size());
        // Renders one set of points into a fresh black picture of the chart's size, so the two
        // results differ only by the points they were given.
        auto picture = [&](auto draw) {
            QImage img(v->GetClientWidth(), v->GetClientHeight(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::black);
            QPainter p(&img);
            TstkPainterCanvas pc(p);
            draw(pc);
            return img;
        };
        // Both pictures use the same pen whatever the case's style, as only the covered pixels
        // matter here.
        const QImage a = picture(
            [&](IstkCanvas& pc) { pc.DrawPolyline(whole.data(), int(whole.size()), palette().AvgLine5); });
        const QImage d = picture([&](IstkCanvas& pc) {
            for (const auto& op : drawn)
                pc.DrawPolyline(op.Points.data(), int(op.Points.size()), palette().AvgLine5);
        });
        EXPECT_EQ(differingPixels(a, d, a.rect()), 0);
    }
}

// Every band type number: the painter it makes, and its picture on the real back buffer, once
// with wide columns and once compressed (all 3,000 bars on 900 pixels). Each picture and the
// primitives it was drawn with are kept under the artefacts folder (bands/), so that two builds
// can be compared pixel for pixel. A band that draws must change its band's pixels against
// an empty band; the plain band and Gold2 draw nothing there.
struct TBandCase {
    TstkViewType Type;
    int Number;  // kept with the layout and passed between plug-ins: never renumbered
    // type_index wraps the type_info, which itself cannot be copied, so that it can be kept in the
    // table and compared.
    std::type_index Class;
    const char* Name;
    int Band;  // the buy/sell marks belong on the price band
    // When false, the band's inside must equal the empty band's pixel for pixel.
    bool Draws;
};

const TBandCase kBandCases[] = {
    {vtPlain, 0, typeid(TstkKLineViewPainter), "plain", 1, false},
    {vtVol, 1, typeid(TstkVol), "volume", 1, true},
    {vtKDJ, 2, typeid(TstkKDJ), "kdj", 1, true},
    {vtKD, 3, typeid(TstkKD), "kd", 1, true},
    {vtARBR, 4, typeid(TstkARBR), "arbr", 1, true},
    {vtAvgLine, 5, typeid(TstkAvgLine), "averages", 1, true},
    {vtBOLL, 6, typeid(TstkBOLL), "boll", 1, true},
    {vtCCI, 7, typeid(TstkCCI), "cci", 1, true},
    {vtSAR, 8, typeid(TstkSAR), "sar", 1, true},
    {vtIlvoDay, 20, typeid(TstkIlvoDay), "bigorder", 1, true},
    {vtBuySell, 100, typeid(TstkBuySell), "sarmarks", 0, true},
    {vtBuySellPoint, 101, typeid(TstkBuySellPoint), "buysellpoints", 0, true},
    {vtScoreHis, 202, typeid(TstkScoreHis), "scores", 1, true},
    {vtGold2, 301, typeid(TstkGold2), "gold2", 1, false},
    {vtPELine, 302, typeid(TstkPELine), "peband", 1, true},
    {vtMActDay, 303, typeid(TstkMActDay), "activity", 1, true},
};

QImage bandPicture(TstkKLinePainter& v) {
    // Repaint brings the back buffer up to date first; copy then takes the pixels out of it, so
    // the picture stays valid after the chart is gone.
    v.Repaint();
    return v.BackBuffer().copy();
}

TEST(BandTypes, EveryNumberMakesItsPainterAndDrawsInItsBand) {
    const QString dir = QStringLiteral(BRINDLE_ARTIFACTS "/bands");
    QDir().mkpath(dir);
    for (const bool compressed : {false, true}) {
        TFixtureStore store;
        store.Bars = wanderingBars(compressed ? 3000 : 120);
        store.FillStoreRecords();
        for (const TBandCase& c : kBandCases) {
            SCOPED_TRACE(testing::Message() << c.Name << (compressed ? " compressed" : ""));
            EXPECT_EQ(int(c.Type), c.Number);
            auto v = chartWith(store, {vtVol, vtKDJ}, 900);
            // The second chart differs from the first only in the tested band, so everything else
            // cancels out in the comparison.
            auto empty = chartWith(store, {vtVol, vtKDJ}, 900);
            v->SetViewType(c.Band, c.Type);
            empty->SetViewType(c.Band, vtPlain);
            if (compressed) {
                v->ShowAllBars();
                empty->ShowAllBars();
                ASSERT_LT(v->GetKColumnWidth(), 1.0f);
            }
            TstkViewPainter* p = v->GetViews(c.Band);
            ASSERT_NE(p, nullptr);
            // typeid on the object gives its actual class, so a painter derived from the expected
            // one would fail as well.
            EXPECT_EQ(std::type_index(typeid(*p)), c.Class);
            EXPECT_EQ(v->GetViewType(c.Band), c.Type);
            const QImage pic = bandPicture(*v), plain = bandPicture(*empty);
            const TstkViewProperty& b = v->GetViewProperty(c.Band);
            // Leaves out the title row and the left frame, so a changed caption does not count as
            // drawing. With Top 400 and Bottom 500 the rows compared are 416 to 499.
            const QRect inside(v->GetInnerViewLeft() + 1, b.Top + 16, v->GetInnerViewWidth() - 1,
                               b.Bottom - b.Top - 16);
            if (c.Draws)
                EXPECT_GT(differingPixels(pic, plain, inside), 0);
            else
                EXPECT_EQ(differingPixels(pic, plain, inside), 0);
            // The suffix keeps the two passes apart: SAR gives 8_sar with wide columns and
            // 8_sar_all when compressed.
            const QString base =
                dir + QStringLiteral("/%1_%2%3").arg(c.Number).arg(c.Name).arg(compressed ? "_all" : "");
            EXPECT_TRUE(pic.save(base + ".png"));
            TstkRecordingCanvas rec(palette());
            v->PaintOn(rec);
            EXPECT_TRUE(writeListing(base + ".txt", rec.Ops()));
        }
    }
}

}  // namespace
