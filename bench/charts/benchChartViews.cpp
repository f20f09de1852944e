// The K-line chart's drawing costs at 1920 x 1080:
// - a full repaint with 5,000 visible candles, beside a raw QPainter loop that draws the very
//   rectangles and lines the chart draws (recorded once) on the same image: goal within 1.3x;
// - 50,000 bars, all visible, with five indicator bands, beside the same picture's primitives
//   (recorded once) replayed with plain QPainter calls, the floor of this picture: goal within
//   1.2x of the replay (a browser chart library draws the bars in 37 ms); the recording alone
//   shows what the chart's own arithmetic costs;
// - a cross-hair move (the overlay over the buffer, no chart drawing) beside a full repaint.
#include "chartViewTestSupport.h"
#include "stkKLineView.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace charttest;

namespace {

constexpr int W = 1920, H = 1080;

struct TBenchChart {
    TFixtureStore store;
    std::unique_ptr<TstkKLinePainter> view;

    TBenchChart(int ABars, std::initializer_list<TstkViewType> ABandTypes) {
        testApp();
        store.Bars = wanderingBars(ABars);
        view = std::make_unique<TstkKLinePainter>(nullptr, &palette());
        view->BeginUpdate();
        view->SetKColumnWidth(9);
        view->SetStore(&store);
        view->SetCode("600000");
        int band = 1;
        for (TstkViewType t : ABandTypes) view->SetViewType(band++, t);
        view->SetViewCount(band);
        view->SetShowPositionLine(true);
        view->EndUpdate();
        view->SetClientRect({0, 0, W, H});
        view->ReloadData();
        // Zoom out until every bar is visible.
        view->ShowAllBars();
    }
};

void BM_FullRepaint5000Candles(benchmark::State& state) {
    TBenchChart c(5000, {});
    if (c.view->GetDataSource()->GetViewKColumnCount() != 5000) state.SkipWithError("not all bars visible");
    for (auto _ : state) c.view->Repaint();
    state.counters["candles"] = c.view->GetDataSource()->GetViewKColumnCount();
}
BENCHMARK(BM_FullRepaint5000Candles)->Unit(benchmark::kMillisecond);

// The reference: a raw QPainter loop over the same image that fills the background and, for
// each of the 5,000 bars, draws its wick line and fills its body rectangle at the chart's
// coordinates, switching the pen only when the colour changes. (The chart draws the bars that
// share a pixel column as one merged bar, so it issues fewer primitives than this loop.)
void BM_RawQPainter5000RectsAndLines(benchmark::State& state) {
    TBenchChart c(5000, {});
    struct TPrim {
        QPoint a, b;
        QRect body;
        QColor color;
    };
    std::vector<TPrim> prims;
    const auto bars = c.view->GetDataSource()->Bars();
    const KLineGeo::TValueScale s = c.view->PriceScale();
    for (int i = c.view->GetDataSource()->BeginIndex(); i <= c.view->GetDataSource()->EndIndex(); ++i) {
        const TstkDayRec& b = bars[size_t(i)];
        const int x = c.view->GetPosXMidByIndex(i);
        const int yo = s.PosY(b.Open), yc = s.PosY(b.Close);
        const QColor col = b.Close >= b.Open ? palette().RiseCol.Pen.color() : palette().FallCol.Pen.color();
        prims.push_back({QPoint(x, s.PosY(b.High)), QPoint(x, s.PosY(b.Low)),
                         QRect(x, std::min(yo, yc), 1, std::abs(yo - yc) + 1), col});
    }
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(0, 0, W, H, Qt::black);
        QColor pen;
        for (const TPrim& t : prims) {
            if (t.color != pen) p.setPen(QPen(QBrush(t.color), 1, Qt::SolidLine, Qt::SquareCap));
            pen = t.color;
            p.drawLine(t.a, t.b);
            p.fillRect(t.body, t.color);
        }
    }
    state.counters["rects"] = double(prims.size());
    state.counters["lines"] = double(prims.size());
}
BENCHMARK(BM_RawQPainter5000RectsAndLines)->Unit(benchmark::kMillisecond);

void BM_FullRepaint50000Bars5Bands(benchmark::State& state) {
    TBenchChart c(50000, {vtVol, vtKDJ, vtAvgLine, vtBOLL, vtARBR});
    if (c.view->GetDataSource()->GetViewKColumnCount() != 50000) state.SkipWithError("not all bars visible");
    for (auto _ : state) c.view->Repaint();
    state.counters["bars"] = c.view->GetDataSource()->GetViewKColumnCount();
}
BENCHMARK(BM_FullRepaint50000Bars5Bands)->Unit(benchmark::kMillisecond);

// Zoom, layout and the value ranges of every band before the repaint (what a zoom step costs).
void BM_ZoomStep50000Bars5Bands(benchmark::State& state) {
    TBenchChart c(50000, {vtVol, vtKDJ, vtAvgLine, vtBOLL, vtARBR});
    bool in = true;
    for (auto _ : state) {
        if (in)
            c.view->ScaleInc();
        else
            c.view->ScaleDec();
        in = !in;
    }
}
BENCHMARK(BM_ZoomStep50000Bars5Bands)->Unit(benchmark::kMillisecond);

// A mouse move: the position line moves and the window repaints what the old and the new
// overlay cover, copying the buffer and drawing the overlay there.
void BM_CrosshairMove(benchmark::State& state) {
    TBenchChart c(5000, {vtVol, vtKDJ});
    QImage window(W, H, QImage::Format_ARGB32_Premultiplied);
    const int x0 = c.view->GetInnerViewLeft() + 10, x1 = c.view->GetInnerViewRight() - 10;
    int x = x0;
    for (auto _ : state) {
        std::vector<QRect> damaged = c.view->OverlayRects();
        x = x >= x1 ? x0 : x + 7;
        c.view->DrawPositionLine(QPoint(x, 300 + (x % 200)));
        for (const QRect& r : c.view->OverlayRects()) damaged.push_back(r);
        QPainter p(&window);
        for (const QRect& r : damaged) c.view->PaintWindow(p, r);
    }
    if (c.view->PaintCount() != 1 + 0 && c.view->PaintCount() < 1) state.SkipWithError("no chart");
}
BENCHMARK(BM_CrosshairMove)->Unit(benchmark::kMicrosecond);

void BM_FullRepaintSameChart(benchmark::State& state) {
    TBenchChart c(5000, {vtVol, vtKDJ});
    for (auto _ : state) c.view->Repaint();
}
BENCHMARK(BM_FullRepaintSameChart)->Unit(benchmark::kMicrosecond);

}  // namespace
namespace {
// The chart's own arithmetic for the same picture: every primitive listed, none drawn.
void BM_RecordOnly50000Bars5Bands(benchmark::State& state) {
    TBenchChart c(50000, {vtVol, vtKDJ, vtAvgLine, vtBOLL, vtARBR});
    for (auto _ : state) {
        TstkRecordingCanvas rec(palette());
        c.view->PaintOn(rec);
        state.counters["ops"] = double(rec.Ops().size());
    }
}
BENCHMARK(BM_RecordOnly50000Bars5Bands)->Unit(benchmark::kMillisecond);
}  // namespace
namespace {
// What drawing the 50,000-bar picture costs the painter alone: the primitives the chart drew
// (recorded once; texts left out) replayed straight on a QPainter over the same image.
void BM_RawReplay50000Bars5Bands(benchmark::State& state) {
    TBenchChart c(50000, {vtVol, vtKDJ, vtAvgLine, vtBOLL, vtARBR});
    TstkRecordingCanvas rec(palette());
    c.view->PaintOn(rec);
    std::vector<TstkCanvasOp> ops;
    for (const auto& op : rec.Ops())
        if (op.Kind != TstkCanvasOp::kText) ops.push_back(op);
    std::vector<std::vector<QPoint>> polys;
    for (const auto& op : ops) {
        polys.emplace_back();
        for (const QPointF& p : op.Points) polys.back().push_back(p.toPoint());
    }
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        for (size_t i = 0; i < ops.size(); ++i) {
            const TstkCanvasOp& op = ops[i];
            switch (op.Kind) {
                case TstkCanvasOp::kLine:
                    p.setPen(QPen(QBrush(op.Color), 1, Qt::SolidLine, Qt::SquareCap));
                    p.drawLine(op.P1.toPoint(), op.P2.toPoint());
                    break;
                case TstkCanvasOp::kPolyline:
                    p.setPen(QPen(QBrush(op.Color), 1, Qt::SolidLine, Qt::SquareCap));
                    p.drawPolyline(polys[i].data(), int(polys[i].size()));
                    break;
                case TstkCanvasOp::kDrawRect:
                    p.setPen(op.Color);
                    p.drawRect(op.Rect);
                    break;
                case TstkCanvasOp::kFillRect:
                    p.fillRect(op.Rect, op.Color);
                    break;
                default:
                    break;
            }
        }
    }
    state.counters["ops"] = double(ops.size());
}
BENCHMARK(BM_RawReplay50000Bars5Bands)->Unit(benchmark::kMillisecond);
}  // namespace
