// The K-line chart drawn offscreen from a fixture store: what it draws through the recording
// canvas (candles, flat bars, tags, marks, titles, axis texts), a few pixels of the real back
// buffer, the overlay that follows the mouse, and one picture kept as a test artefact.
#include "chartViewTestSupport.h"
#include "stkIndicatorPainters.h"
#include "stkKLineInfoForm.h"
#include "stkKLineView.h"
#include "stkViewWidget.h"

#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

using namespace charttest;

namespace KLineGeo {
// Found by gtest next to the type: a failed comparison of runs lists them readably.
void PrintTo(const TColumnRun& R, std::ostream* AOut) {
    *AOut << "x " << R.X << ": " << R.First << ".." << R.Last;
}
}  // namespace KLineGeo

namespace {

// The chart as the chart window sets it up: column width 9, price band with buy/sell points,
// volume in band 1, and the position line on.
struct TChart {
    TFixtureStore store;
    std::unique_ptr<TstkKLinePainter> view;

    explicit TChart(std::vector<TstkDayRec> bars, int width = 900, int height = 600, int bands = 2) {
        store.Bars = std::move(bars);
        view = std::make_unique<TstkKLinePainter>(nullptr, &palette());
        view->BeginUpdate();
        view->SetKColumnWidth(9);
        view->SetStore(&store);
        view->SetCode("600000");
        view->SetViewType(0, vtBuySellPoint);
        view->SetViewType(1, vtVol);
        view->SetViewType(2, vtKDJ);
        view->SetViewCount(bands);
        view->SetShowPositionLine(true);
        view->EndUpdate();
        view->SetClientRect({0, 0, width, height});
        view->ReloadData();
    }
    TstkRecordingCanvas record() {
        TstkRecordingCanvas c(palette());
        view->PaintOn(c);
        return c;
    }
};

std::vector<TstkDayRec> fourBars() {
    return {
        TstkDayRec::Create(20240102, 10.0f, 10.6f, 9.8f, 10.5f, 1000, 10000),  // rising
        TstkDayRec::Create(20240103, 10.5f, 10.7f, 9.9f, 10.0f, 1200, 12000),  // falling
        TstkDayRec::Create(20240104, 10.2f, 10.4f, 10.0f, 10.2f, 900, 9000),   // flat above 10.0
        TstkDayRec::Create(20240105, 10.1f, 10.3f, 9.9f, 10.1f, 800, 8000),    // flat below 10.2
    };
}

const TstkCanvasOp* findStyled(const TstkRecordingCanvas& c, const QString& text, const QString& style) {
    for (const auto& op : c.Ops())
        if (op.Kind == TstkCanvasOp::kText && op.Text == text && op.Style == style) return &op;
    return nullptr;
}

// The candle drawing ops of a bar: the wick and what follows it up to the band painters.
std::vector<TstkCanvasOp> candleOps(const TstkRecordingCanvas& c, int x) {
    std::vector<TstkCanvasOp> out;
    for (const auto& op : c.Ops()) {
        const bool wick = op.Kind == TstkCanvasOp::kLine && op.P1.x() == x && op.P2.x() == x;
        if (wick && (op.Style == "RiseCol" || op.Style == "FallCol")) out.push_back(op);
    }
    return out;
}

TEST(KLineChart, HollowRiseSolidFallAndFlatBars) {
    TChart chart(fourBars());
    TstkKLinePainter& v = *chart.view;
    ASSERT_EQ(v.GetDataSource()->GetDayRecordCount(), 4);
    ASSERT_TRUE(v.CanPaintKLine());
    const TstkRecordingCanvas c = chart.record();
    struct Expect {
        int bar;
        const char* style;
        bool flat;
        const char* fill;  // palette style of the body's inside
    } cases[] = {
        {0, "RiseCol", false, "BackGround"},  // hollow
        {1, "FallCol", false, "FallCol"},     // solid
        {2, "RiseCol", true, nullptr},        // flat above the previous close
        {3, "FallCol", true, nullptr},        // flat below it
    };
    const auto& ops = c.Ops();
    for (const Expect& e : cases) {
        SCOPED_TRACE(testing::Message() << "bar " << e.bar);
        const int x = v.GetPosXMidByIndex(e.bar), xl = v.GetPosXLeftByIndex(e.bar);
        // The wick from the high to the low.
        auto wick = std::find_if(ops.begin(), ops.end(), [&](const TstkCanvasOp& op) {
            return op.Kind == TstkCanvasOp::kLine && op.P1.x() == x && op.P2.x() == x && op.Style == e.style;
        });
        ASSERT_NE(wick, ops.end());
        const TstkDayRec bar = v.GetDataSource()->GetDayRecords(e.bar);
        EXPECT_EQ(wick->P1.y(), v.GetPosYValueByIndex(bar.High));
        EXPECT_EQ(wick->P2.y(), v.GetPosYValueByIndex(bar.Low));
        const auto& body = *(wick + 1);
        if (e.flat) {
            EXPECT_EQ(body.Kind, TstkCanvasOp::kLine);
            EXPECT_EQ(body.Style, e.style);
            EXPECT_EQ(body.P1, QPointF(xl, v.GetPosYValueByIndex(bar.Close)));
            EXPECT_EQ(body.P2.x() - body.P1.x() + 1, 9);  // the body's width
            EXPECT_EQ(body.P1.y(), body.P2.y());
        } else {
            ASSERT_EQ(body.Kind, TstkCanvasOp::kDrawRect);
            EXPECT_EQ(body.Style, e.style);
            EXPECT_EQ(body.Rect.left(), xl);
            EXPECT_EQ(body.Rect.width(), 8);
            const auto& fill = *(wick + 2);
            ASSERT_EQ(fill.Kind, TstkCanvasOp::kFillRect);
            EXPECT_EQ(fill.Style, e.fill);
            EXPECT_EQ(fill.Rect, QRectF(xl + 1, body.Rect.top() + 1, 7, body.Rect.height() - 1));
        }
    }
}

TEST(KLineChart, AmericanStyleDrawsOpenAndCloseTicks) {
    TChart chart(fourBars());
    TstkKLinePainter& v = *chart.view;
    v.SetKLineStyle(klsAmerican);
    const TstkRecordingCanvas c = chart.record();
    const TstkDayRec bar = v.GetDataSource()->GetDayRecords(1);
    const int x = v.GetPosXMidByIndex(1), xl = v.GetPosXLeftByIndex(1);
    const int yo = v.GetPosYValueByIndex(bar.Open), yc = v.GetPosYValueByIndex(bar.Close);
    const auto lines = c.OfKind(TstkCanvasOp::kLine);
    auto has = [&](QPointF a, QPointF b) {
        return std::any_of(lines.begin(), lines.end(), [&](const TstkCanvasOp& op) {
            return op.P1 == a && op.P2 == b && op.Style == "FallCol";
        });
    };
    EXPECT_TRUE(has(QPointF(xl, yo), QPointF(x, yo)));       // open to the left
    EXPECT_TRUE(has(QPointF(x, yc), QPointF(xl + 8, yc)));   // close to the right
    for (const auto& r : c.OfKind(TstkCanvasOp::kDrawRect))  // no candle bodies in the price band
        EXPECT_FALSE(r.Style != "GridFrLine" && r.Rect.bottom() <= v.GetInnerViewBottom())
            << r.Style.toStdString();
    EXPECT_STREQ(C_KLineStyle[klsAmerican], "美国线");
}

TEST(KLineChart, PriceBandKeepsAPainterForAnyType) {
    TChart chart(fourBars());
    TstkKLinePainter& v = *chart.view;
    v.SetViewType(0, TstkViewType(999));  // a stored number that names no painter
    ASSERT_NE(v.GetViews(0), nullptr);
    EXPECT_TRUE(v.CanPaintKLine());
    v.SetViewType(1, TstkViewType(999));
    EXPECT_EQ(v.GetViews(1), nullptr);  // an indicator band may stay empty
    const TstkRecordingCanvas c = chart.record();
    EXPECT_FALSE(c.OfKind(TstkCanvasOp::kDrawRect).empty());
}

TEST(KLineChart, HighAndLowTagsMarkTheNewestExtreme) {
    auto bars = fourBars();
    bars[2].High = 10.7f;  // the same highest high as bar 1: the newer bar is tagged
    TChart chart(bars);
    TstkKLinePainter& v = *chart.view;
    EXPECT_EQ(v.GetHighIndex(), 2);
    EXPECT_EQ(v.GetLowIndex(), 0);
    const TstkRecordingCanvas c = chart.record();
    const TstkCanvasOp* high = findStyled(c, "10.70", "TagArrow");
    const TstkCanvasOp* low = findStyled(c, "9.80", "TagArrow");
    ASSERT_TRUE(high && low);
    EXPECT_EQ(high->Style, "TagArrow");
    EXPECT_EQ(high->Align, Qt::AlignLeft | Qt::AlignVCenter);
    const float xq = float(v.GetPosXMidByIndex(2));
    EXPECT_FLOAT_EQ(float(high->P1.x()), xq + 15);
    // The high's line starts at the bar with an arrow head and ends at the label.
    const auto lines = c.OfKind(TstkCanvasOp::kLine);
    auto tagLine = std::find_if(lines.begin(), lines.end(), [&](const TstkCanvasOp& op) {
        return op.Style == "TagArrow" && op.P2 == high->P1;
    });
    ASSERT_NE(tagLine, lines.end());
    EXPECT_TRUE(tagLine->ArrowAtStart);
    EXPECT_FLOAT_EQ(float(tagLine->P1.x()), xq);
    EXPECT_NEAR(tagLine->P1.y(), v.PriceScale().PosYExact(10.7f), 1e-3);
}

TEST(KLineChart, TagNearTheRightEdgeStandsLeftOfTheBar) {
    // Few bars in a narrow chart: the newest bar, the highest, is close to the right edge.
    auto bars = wanderingBars(40);
    bars.back().High = 100;
    TChart chart(bars, 420, 400, 1);
    TstkKLinePainter& v = *chart.view;
    ASSERT_EQ(v.GetHighIndex(), 39);
    const TstkRecordingCanvas c = chart.record();
    const TstkCanvasOp* high = findStyled(c, "100.00", "TagArrow");
    ASSERT_TRUE(high);
    EXPECT_EQ(high->Align, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FLOAT_EQ(float(high->P1.x()), float(v.GetPosXMidByIndex(39)) - 15);
    EXPECT_LE(high->Rect.right(), v.GetWorkViewRight());
}

TEST(KLineChart, BuySellPointsMarkTheirBars) {
    auto bars = wanderingBars(60);
    TChart chart(bars);
    chart.store.Points = {{bars[50].FDate, 1}, {bars[52].FDate, 2}, {bars[55].FDate, 3},
                          {bars[57].FDate, 4}, {bars[58].FDate, 5}, {20990101, 1}};
    chart.view->SetShowBuySell(true);
    chart.view->ReloadData();
    TstkKLinePainter& v = *chart.view;
    const TstkRecordingCanvas c = chart.record();
    struct Mark {
        int bar;
        const char* letter;
        const char* circle;
    } marks[] = {{50, "B", "DeepRed"}, {52, "S", "DeepGreen"}, {55, "B", "DeepRed"}, {57, "S", "DeepGreen"}};
    const auto circles = c.OfKind(TstkCanvasOp::kFillEllipse);
    ASSERT_EQ(circles.size(), 4u);  // type 5 and the date matching no bar draw nothing
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(marks[i].bar);
        const TstkDayRec bar = v.GetDataSource()->GetDayRecords(marks[i].bar);
        const float x0 = float(v.GetPosXMidByIndex(marks[i].bar)) - 7;
        EXPECT_EQ(circles[i].Style, marks[i].circle);
        EXPECT_EQ(circles[i].Rect.size(), QSizeF(17, 17));
        if (std::string(marks[i].letter) == "B") {
            // Below the low, inside the band: the buy/sell room keeps it off the axis.
            const float yLow = std::trunc(v.PriceScale().PosYExact(bar.Low));
            EXPECT_EQ(circles[i].Rect.topLeft(), QPointF(x0 - 1, yLow + 7));
        } else {
            const float yHigh = std::trunc(v.PriceScale().PosYExact(bar.High) + 5);
            EXPECT_EQ(circles[i].Rect.topLeft(), QPointF(x0, yHigh - 27));
            EXPECT_GE(circles[i].Rect.top(), v.GetInnerViewTop());
        }
    }
    int letters = 0;
    for (const auto& t : c.Texts())
        if (t.Text == "B" || t.Text == "S") {
            ++letters;
            EXPECT_EQ(t.Color, palette().KColInfoTitle.Brush.color());
        }
    EXPECT_EQ(letters, 4);
}

TEST(KLineChart, TitleRowsShowTheCurrentBar) {
    auto bars = wanderingBars(120);
    TChart chart(bars, 900, 600, 3);
    TstkKLineDataSource& ds = *chart.view->GetDataSource();
    ASSERT_TRUE(ds.SetCurrentIndex(100));
    const TstkRecordingCanvas c = chart.record();
    const TstkVolSeries vol = TstkVolSeries::Calc(ds.Bars());
    const TstkKDSeries kd = TstkKDSeries::Calc(ds.Bars());
    for (const TstkTitleRow& row : {vol.Title(100), kd.TitleKDJ(100)}) {
        for (const TstkTitleText& t : row) {
            EXPECT_TRUE(findStyled(c, QString::fromStdString(t.Text), TitleStyleName(t.Style))) << t.Text;
        }
    }
    // The volume title sits in band 1's title row, the KDJ title in band 2's.
    const TstkCanvasOp* volTitle = c.FindText(QString::fromStdString(vol.Title(100)[0].Text));
    const TstkCanvasOp* kdjTitle = c.FindText(QString::fromStdString(kd.TitleKDJ(100)[0].Text));
    EXPECT_EQ(volTitle->P1.y(), chart.view->GetViewProperty(1).Top + 2);
    EXPECT_EQ(kdjTitle->P1.y(), chart.view->GetViewProperty(2).Top + 2);
    // Texts follow one another left to right.
    EXPECT_LT(volTitle->Rect.right(),
              c.FindText(QString::fromStdString(vol.Title(100)[2].Text))->Rect.left() + 7);
    // The stock name in the price band's title row.
    EXPECT_TRUE(c.FindText(QStringLiteral("浦发银行")));
}

TEST(KLineChart, AxisTextsPricesAndBandMiddles) {
    TChart chart(wanderingBars(200), 900, 600, 2);
    TstkKLinePainter& v = *chart.view;
    const TstkRecordingCanvas c = chart.record();
    const KLineGeo::TValueScale s = v.PriceScale();
    EXPECT_TRUE(c.FindText(QString::number(s.Max, 'f', 2)));
    EXPECT_TRUE(c.FindText(QString::number(s.Min, 'f', 2)));
    // The volume band's middle label is the middle of its range (0 .. max).
    TstkViewPainter* vol = v.GetViews(1);
    ASSERT_TRUE(vol);
    EXPECT_TRUE(c.FindText(vol->GetLeftAxisCaption((vol->GetMaxValue() + vol->GetMinValue()) / 2)));
    // Date labels: the first with its year.
    const auto texts = c.Texts();
    const bool hasYear = std::any_of(texts.begin(), texts.end(), [](const TstkCanvasOp& t) {
        return t.Text.startsWith(QStringLiteral("2023/"));
    });
    EXPECT_TRUE(hasYear);
}

TEST(KLineChart, FlatRangeDrawsNoCandles) {
    std::vector<TstkDayRec> bars(5, TstkDayRec::Create(20240102, 10, 10, 10, 10, 100, 1000));
    for (int i = 0; i < 5; ++i) bars[size_t(i)].FDate = 20240102 + uint32_t(i);
    TChart chart(bars, 900, 400, 1);
    EXPECT_FALSE(chart.view->CanPaintKLine());
    const TstkRecordingCanvas c = chart.record();
    EXPECT_TRUE(candleOps(c, chart.view->GetPosXMidByIndex(2)).empty());
    // The frame is still drawn.
    EXPECT_FALSE(c.OfKind(TstkCanvasOp::kDrawRect).empty());
}

TEST(KLineChart, ReloadWithoutQuoteOrDayFileKeepsTheChart) {
    TChart chart(wanderingBars(50));
    ASSERT_EQ(chart.view->GetDataSource()->GetDayRecordCount(), 50);
    chart.store.Bars = wanderingBars(80);
    chart.store.HasQuote = false;
    chart.view->ReloadData();
    EXPECT_EQ(chart.view->GetDataSource()->GetDayRecordCount(), 50);
    chart.store.HasQuote = true;
    chart.store.HasDayFile = false;
    chart.view->ReloadData();
    EXPECT_EQ(chart.view->GetDataSource()->GetDayRecordCount(), 50);
    chart.store.HasDayFile = true;
    chart.view->ReloadData();
    EXPECT_EQ(chart.view->GetDataSource()->GetDayRecordCount(), 80);
    EXPECT_EQ(chart.view->GetDataSource()->EndIndex(), 79);
}

TEST(KLineChart, ViewCountAndHeights) {
    TChart chart(wanderingBars(50), 900, 600, 3);
    TstkKLinePainter& v = *chart.view;
    v.SetViewCount(10);  // more than nine bands: ignored
    EXPECT_EQ(v.GetViewCount(), 3);
    v.SetViewHeight(1, 100);
    EXPECT_EQ(v.GetViewHeight(2), 140);
    EXPECT_EQ(v.GetViewProperty(2).Bottom, v.GetWorkViewBottom() - 20);
    EXPECT_EQ(v.GetViewProperty(1).Bottom, v.GetViewProperty(2).Top);
    EXPECT_EQ(v.GetInnerViewBottom(), v.GetViewProperty(1).Top);
    v.SetViewCount(0);
    EXPECT_EQ(v.GetViewCount(), 1);
    EXPECT_EQ(v.GetInnerViewBottom(), v.GetWorkViewBottom() - 20);
}

TEST(KLineChart, HitTestAndDrag) {
    TChart chart(wanderingBars(300));
    TstkKLinePainter& v = *chart.view;
    v.SetClientRect({10, 30, 910, 630});  // window coordinates are offset by the client corner
    const int end = v.GetDataSource()->EndIndex(), begin = v.GetDataSource()->BeginIndex();
    EXPECT_EQ(end, 299);
    for (int i : {begin, begin + 1, end})
        EXPECT_EQ(v.GetKColIndexByPoint(QPoint(10 + v.GetPosXMidByIndex(i), 30 + 100)), i);
    ASSERT_TRUE(v.GetDataSource()->SetCurrentIndex(begin + 5));
    // Outside the bars (the axis strips, above the chart) the current bar stays.
    EXPECT_EQ(v.GetKColIndexByPoint(QPoint(10 + 20, 30 + 100)), begin + 5);
    EXPECT_EQ(v.GetKColIndexByPoint(QPoint(10 + 300, 30 + 595)), begin + 5);
    // Dragging right by three columns shows three older bars.
    v.SetCanDrag(true);
    v.BeginDrag(500, 200);
    v.DragMove(500 + 3 * 17, 200);
    EXPECT_EQ(v.GetDataSource()->EndIndex(), 296);
    EXPECT_EQ(v.GetDataSource()->BeginIndex(), begin - 3);
    v.EndDrag();
    EXPECT_FALSE(v.GetDragState());
}

TEST(KLineChart, ZoomKeepsTheNewestBarAtTheRight) {
    TChart chart(wanderingBars(3000), 1200, 600, 2);
    TstkKLinePainter& v = *chart.view;
    const int shown = v.GetDataSource()->GetViewKColumnCount();
    v.ScaleDec();
    EXPECT_GT(v.GetDataSource()->GetViewKColumnCount(), shown);
    EXPECT_EQ(v.GetDataSource()->EndIndex(), 2999);
    for (int i = 0; i < 12; ++i) v.ScaleDec();
    EXPECT_LT(v.GetScale(), 0);
    EXPECT_GT(v.GetDataSource()->GetViewKColumnCount(), v.CanShowColumnCount());
    // A new quote (a reload) keeps the compressed view's width.
    const int compressed = v.GetDataSource()->GetViewKColumnCount();
    v.ReloadData();
    EXPECT_EQ(v.GetDataSource()->GetViewKColumnCount(), compressed);
    for (int i = 0; i < 40; ++i) v.ScaleInc();
    EXPECT_EQ(v.GetKColumnWidthSetting(), 25);
    EXPECT_EQ(v.GetDataSource()->EndIndex(), 2999);
}

// The bands of a compressed picture share the view's kept column runs: whatever moves the
// columns (zoom, drag, resize, fewer bars after a reload) must hand them new runs, never the
// runs of the picture before.
TEST(KLineChart, ColumnRunsFollowEveryColumnChange) {
    TChart chart(wanderingBars(3000), 1200, 600, 3);
    TstkKLinePainter& v = *chart.view;
    auto expectFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        chart.record();
        const std::vector<KLineGeo::TColumnRun> fresh = KLineGeo::ColumnRuns(v.Columns());
        EXPECT_EQ(v.ColumnRuns(), fresh);
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(fresh.front().First, v.GetDataSource()->BeginIndex());
        EXPECT_EQ(fresh.back().Last, v.GetDataSource()->EndIndex());
    };
    expectFresh("wide columns");
    for (int i = 0; i < 13; ++i) v.ScaleDec();
    ASSERT_GT(v.GetDataSource()->GetViewKColumnCount(), v.CanShowColumnCount());
    expectFresh("compressed");
    v.ScaleDec();
    expectFresh("compressed further");
    v.SetCanDrag(true);
    v.BeginDrag(600, 200);
    v.DragMove(700, 200);
    v.EndDrag();
    expectFresh("dragged");
    v.SetClientRect({0, 0, 1000, 600});
    expectFresh("narrower");
    chart.store.Bars.resize(2000);
    v.ReloadData();
    expectFresh("fewer bars");
}

// ---- pixels and overlay ------------------------------------------------------------------

TEST(KLineChartPixels, HollowAndSolidBodiesOnTheBuffer) {
    TChart chart(fourBars());
    TstkKLinePainter& v = *chart.view;
    const QImage& img = v.BackBuffer();
    const QColor rise = palette().RiseCol.Pen.color(), fall = palette().FallCol.Brush.color();
    const QColor back = palette().BackGround.Brush.color();
    auto at = [&](int x, int y) { return QColor(img.pixel(x, y)); };
    // Bar 0 rises: outline in the rising colour, background inside.
    {
        const TstkDayRec b = v.GetDataSource()->GetDayRecords(0);
        const int xl = v.GetPosXLeftByIndex(0), yTop = v.GetPosYValueByIndex(b.Close),
                  yBottom = v.GetPosYValueByIndex(b.Open);
        ASSERT_GT(yBottom - yTop, 4);
        EXPECT_EQ(at(xl, (yTop + yBottom) / 2), rise);
        EXPECT_EQ(at(xl + 8, (yTop + yBottom) / 2), rise);
        EXPECT_EQ(at(xl + 2, (yTop + yBottom) / 2), back);
    }
    // Bar 1 falls: filled in the falling colour.
    {
        const TstkDayRec b = v.GetDataSource()->GetDayRecords(1);
        const int xl = v.GetPosXLeftByIndex(1), yTop = v.GetPosYValueByIndex(b.Open),
                  yBottom = v.GetPosYValueByIndex(b.Close);
        EXPECT_EQ(at(xl + 2, (yTop + yBottom) / 2), fall);
        EXPECT_EQ(at(xl + 6, (yTop + yBottom) / 2), fall);
    }
    // Bar 2 is flat: a line of the body's width, nothing below it.
    {
        const TstkDayRec b = v.GetDataSource()->GetDayRecords(2);
        const int xl = v.GetPosXLeftByIndex(2), y = v.GetPosYValueByIndex(b.Close);
        for (int x = xl; x < xl + 9; ++x) EXPECT_EQ(at(x, y), rise) << x;
        EXPECT_EQ(at(xl + 1, y + 1), back);
    }
}

TEST(KLineChartOverlay, MouseMoveRedrawsOnlyTheOverlay) {
    testApp();
    TstkViewWidget w;
    w.resize(900, 600);
    TFixtureStore store;
    store.Bars = wanderingBars(300);
    TstkKLinePainter v(&w, &palette());
    w.AddView(&v);
    v.BeginUpdate();
    v.SetKColumnWidth(9);
    v.SetStore(&store);
    v.SetCode("600000");
    v.SetViewType(1, vtVol);
    v.SetViewCount(2);
    v.SetShowPositionLine(true);
    v.EndUpdate();
    v.SetClientRect({0, 0, 900, 600});
    v.ReloadData();
    const int paints = v.PaintCount();
    const QImage before = v.BackBuffer().copy();
    const QPoint pt(v.GetPosXMidByIndex(280), 200);
    v.GetDataSource()->SetCurrentIndex(v.GetKColIndexByPoint(pt));
    v.DrawPositionLine(pt);
    EXPECT_TRUE(v.PositionLineShown());
    EXPECT_EQ(v.PaintCount(), paints);  // the chart itself was not drawn again
    // The window shows the buffer with the cross-hair over it.
    QImage shown(900, 600, QImage::Format_ARGB32_Premultiplied);
    w.render(&shown);
    EXPECT_EQ(QColor(shown.pixel(pt.x(), 150)), QColor(Qt::white));
    EXPECT_EQ(QColor(shown.pixel(300, pt.y())), QColor(Qt::white));
    // The value label on the axis strip: white on blue.
    EXPECT_EQ(QColor(shown.pixel(5, pt.y() + 2)), QColor(0, 0, 255));
    // The title row was redrawn for the new bar: only the title rows changed in the buffer.
    const QImage after = v.BackBuffer();
    for (int y = 0; y < 600; y += 7) {
        bool inTitle = false;
        for (int n = 0; n < 2; ++n) {
            const auto& b = v.GetViewProperty(n);
            if (y >= b.Top && y <= b.Top + 16) inTitle = true;
        }
        if (inTitle) continue;
        for (int x = 0; x < 900; x += 7) ASSERT_EQ(before.pixel(x, y), after.pixel(x, y)) << x << "," << y;
    }
    // Leaving the chart takes the line away, still without drawing the chart.
    v.DrawPositionLine(QPoint(5, 5));
    EXPECT_FALSE(v.PositionLineShown());
    EXPECT_EQ(v.PaintCount(), paints);
    w.render(&shown);
    EXPECT_NE(QColor(shown.pixel(pt.x(), 150)), QColor(Qt::white));
}

TEST(KLineChartOverlay, PositionLabelsShowValueAndDate) {
    TChart chart(wanderingBars(300));
    TstkKLinePainter& v = *chart.view;
    const QPoint pt(v.GetPosXMidByIndex(290), 150);
    v.GetDataSource()->SetCurrentIndex(v.GetKColIndexByPoint(pt));
    v.DrawPositionLine(pt);
    TstkRecordingCanvas c(palette());
    v.PaintOverlay(c);
    const float value = v.PriceScale().ValueAtY(150);
    EXPECT_TRUE(c.FindText(QString::number(value, 'f', 2)));
    const TstkDayRec bar = v.GetDataSource()->GetDayRecords(290);
    const QDate d(int(bar.FDate / 10000), int(bar.FDate / 100 % 100), int(bar.FDate % 100));
    const QString date = d.toString(QStringLiteral("yyyy-MM-dd")) + "(" + DayOfWeekChar(d) + ")";
    const TstkCanvasOp* label = c.FindText(date);
    ASSERT_TRUE(label);
    // Near the right edge the date label is moved left to end 2 pixels inside the work area.
    EXPECT_LE(label->Rect.right(), v.GetWorkViewRight() - 2);
    // In an indicator band's title row no horizontal line is drawn.
    v.DrawPositionLine(QPoint(pt.x(), v.GetViewProperty(1).Top + 5));
    TstkRecordingCanvas c2(palette());
    v.PaintOverlay(c2);
    for (const auto& op : c2.OfKind(TstkCanvasOp::kLine)) EXPECT_EQ(op.P1.x(), op.P2.x());
}

TEST(KLineChartInfo, BarInfoWindowFollowsTheCurrentBar) {
    testApp();
    QWidget parent;
    parent.resize(900, 600);
    TChart chart(wanderingBars(100));
    chart.view->SetKColInfoParentForm(&parent);
    TstkKLineInfoFormBase* info = chart.view->GetKColInfoForm();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->y(), 40);
    ASSERT_TRUE(chart.view->GetDataSource()->SetCurrentIndex(90));
    const TstkDayRec bar = chart.view->GetDataSource()->GetDayRecords(90);
    EXPECT_EQ(info->InfoData().index, 90);
    EXPECT_FLOAT_EQ(float(info->InfoData().Close), float(bar.Close));
    EXPECT_FLOAT_EQ(float(info->InfoData().PrvClose),
                    float(chart.view->GetDataSource()->GetDayRecords(89).Close));
    chart.view->SetKColInfoParentForm(nullptr);
    EXPECT_EQ(chart.view->GetKColInfoForm(), nullptr);
}

}  // namespace
