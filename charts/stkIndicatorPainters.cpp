/*
 * Turns indicator series into lines, bars, marks and filled areas on a chart band, and picks the
 * painter for each band type. CalcData computes a series from the data source's bars,
 * InitMaxMinValue sets the value range of the visible ones, and the drawing methods map values to
 * pixels with that range, or with the price scale on the main view. Bars and marks come from
 * DoDrawColumn, one bar at a time, while DoDraw adds whole lines. The volume painter ties the two
 * together: at several bars a pixel it holds back a merged column, and DoDraw must follow on the
 * same canvas to put out the last one.
 */
#include "stkIndicatorPainters.h"

#include "stkKLineStore.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using KLineGeo::C_BottomGap;

// Returns a reference into the palette, not a copy, so a recording canvas can still find the
// style's name by its address. Styles without a case here take the grid title's look.
const TstkPaintStyle& PaletteStyle(const TstkPaintTools& PTs, TstkTitleStyle AStyle) {
    switch (AStyle) {
        case TstkTitleStyle::AvgLine5:
            return PTs.AvgLine5;
        case TstkTitleStyle::AvgLine10:
            return PTs.AvgLine10;
        case TstkTitleStyle::AvgLine20:
            return PTs.AvgLine20;
        case TstkTitleStyle::AvgLine30:
            return PTs.AvgLine30;
        case TstkTitleStyle::RiseCol:
            return PTs.RiseCol;
        case TstkTitleStyle::FallCol:
            return PTs.FallCol;
        default:
            return PTs.GridTitle;
    }
}

float DrawTitleRow(IstkCanvas& C, const TstkPaintTools& PTs, const QRectF& ARect, const TstkTitleRow& ARow) {
    // Texts are measured without the padding the 6-pixel pull-backs of separators and arrows
    // were made for: here each text follows the previous one directly, an arrow 1 pixel apart.
    float x = float(ARect.left()) + 2;
    const float y = float(ARect.top()) + 1;
    const float right = float(ARect.right());
    for (const TstkTitleText& t : ARow) {
        // Only the start of a text is tested: one that begins left of the edge is still drawn,
        // together with its arrow, and the row stops before the next.
        if (x >= right) break;
        const TstkPaintStyle& s = PaletteStyle(PTs, t.Style);
        x += TstkViewPainter::DrawTitleText(QString::fromStdString(t.Text), x, y, C, s, PTs.sfLeftTop);
        if (t.Arrow != TstkTitleArrow::None) {
            const bool up = t.Arrow == TstkTitleArrow::Up;
            const QString arrow = up ? QStringLiteral("↑") : QStringLiteral("↓");
            x += TstkViewPainter::DrawTitleText(arrow, x, y, C, up ? PTs.RiseCol : PTs.FallCol, PTs.sfLeftTop,
                                                1);
        }
        if (t.Separator) x += 2;
    }
    return x;
}

// ---- the series painter ------------------------------------------------------------------

void TstkSeriesPainter::CalcData() {
    // Computing without a source is an error, while the visible range below treats a missing
    // source as having no bars.
    if (!FDataSource) throw std::runtime_error("DataSource 不能为空");
    Compute(FDataSource->Bars());
}

int TstkSeriesPainter::VisibleBegin() const {
    return FDataSource ? std::max(FDataSource->BeginIndex(), 0) : 0;
}

// The end is inclusive: with EndIndex 120 and 100 records it is 99. With no source or no records
// it is below 0 while VisibleBegin is at least 0, so loops over the range do not run.
int TstkSeriesPainter::VisibleEnd() const {
    return FDataSource ? std::min(FDataSource->EndIndex(), FDataSource->GetDayRecordCount() - 1) : -1;
}

void TstkSeriesPainter::InitMaxMinValue() {
    // The limits start crossed, so hi stays below lo when VisibleRange finds no value, and that is
    // how the empty case is recognised.
    float lo = 1e30f, hi = -1e30f;
    VisibleRange(VisibleBegin(), VisibleEnd(), lo, hi);
    if (hi >= lo) {
        FMinValue = lo;
        FMaxValue = hi;
    } else if (IsMainView()) {
        // Nothing to add to the prices.
        FMinValue = 9999999;
        FMaxValue = 0;
    } else {
        FMinValue = FMaxValue = 0;
    }
}

// Draws one series as one polyline for each unbroken stretch of values. On the main view it uses
// the price scale, so the line fits the candles; on other bands it uses the painter's own range.
// With y0 300, vmin 10 and u 20 pixels a unit, the value 12 lands at y 260.
void TstkSeriesPainter::DrawSeriesLine(IstkCanvas& C, const TstkPaintStyle& AStyle, const TLineDef& L) {
    const int begin = VisibleBegin(), end = VisibleEnd();
    const KLineGeo::TColumnMap cols(FOwnView->Columns());
    // ValueToY worked out once: y = y0 - (v - min) * u.
    float y0, u, vmin;
    if (IsMainView() && FOwnView) {
        const KLineGeo::TValueScale s = FOwnView->PriceScale();
        y0 = float(s.InnerBottom - C_BottomGap);
        u = s.HeightPerUnit();
        vmin = s.Min;
    } else {
        y0 = float((FOwnerViewProperty ? FOwnerViewProperty->Bottom : 0) - C_BottomGap);
        u = HeightPerUnit();
        vmin = FMinValue;
    }
    const float* V = L.Line->V.data();
    const uint8_t* has = L.Line->Has.data();
    // The series may hold fewer values than there are bars, so the last index is bounded by both.
    const int last = std::min(end, int(L.Line->Size()) - 1);
    // With SkipZero a stored 0 counts as no value and breaks the line, instead of pulling it down
    // to zero.
    auto valid = [&](int i) { return has[i] && !(L.SkipZero && V[i] == 0); };
    auto yOf = [&](int i) {
        const float v = L.Clamp100 ? TstkKDSeries::Clamp(V[i]) : V[i];
        return y0 - (v - vmin) * u;
    };
    // The line is broken where a bar has no value: one polyline a stretch of bars with values.
    for (int a = begin; a <= last; ++a) {
        if (!valid(a)) continue;
        int b = a;
        while (b < last && valid(b + 1)) ++b;
        FPoints.clear();
        // Thinning is for bars narrower than a pixel, and a stretch under 8 bars has too few
        // points to gain from it.
        if (cols.K < 1 && b - a + 1 >= 8)
            ThinnedPoints(a, b, yOf);
        else
            for (int i = a; i <= b; ++i) FPoints.emplace_back(cols.Mid(i), yOf(i));
        // A single bar between two gaps yields one point and leaves no trace.
        if (FPoints.size() >= 2) C.DrawPolyline(FPoints.data(), int(FPoints.size()), AStyle);
        // The loop's own step then moves to b + 1, which has no value or lies past the end. With
        // values on bars 0, 1, 3, 4 and 5, the stretches are 0 to 1 and 3 to 5.
        a = b;
    }
}

template <class TY>
void TstkSeriesPainter::ThinnedPoints(int AFirst, int ALast, const TY& AYOf) {
    // Several bars a pixel column: of each column's bars only the first, the lowest and the
    // highest (the first of equals, in their order) and the last are kept: the same pixels as
    // the whole polyline at a few points a column.
    const std::vector<KLineGeo::TColumnRun>& runs = FOwnView->ColumnRuns();
    // Finds the first run that starts after AFirst; the step back then gives the run that contains
    // it. For runs starting at 0, 4 and 8 and AFirst 5, the search stops at 8 and steps back to 4.
    auto run = std::upper_bound(runs.begin(), runs.end(), AFirst,
                                [](int i, const KLineGeo::TColumnRun& r) { return i < r.First; });
    if (run != runs.begin()) --run;
    for (; run != runs.end() && run->First <= ALast; ++run) {
        // A stretch may begin or end in the middle of a column, so the run is cut to it and bars
        // outside the stretch add no points.
        const int first = std::max(run->First, AFirst), last = std::min(run->Last, ALast);
        int lo = first, hi = first;
        float yLo = AYOf(first), yHi = yLo;
        for (int i = first + 1; i <= last; ++i) {
            const float y = AYOf(i);
            // The strict comparisons keep the first of equal bars. The values are pixel rows, so
            // yLo is the topmost point on the screen.
            if (y < yLo) yLo = y, lo = i;
            if (y > yHi) yHi = y, hi = i;
        }
        // The four indexes are in ascending order, so duplicates are neighbours and comparing with
        // prev drops them all. For bars 4 to 7 at y 30, 10, 40, 20 all four stay; at y 10, 20, 30,
        // 40 the list is 4, 4, 7, 7 and two points remain.
        const int keep[4] = {first, std::min(lo, hi), std::max(lo, hi), last};
        int prev = -1;
        for (int i : keep) {
            if (i == prev) continue;
            FPoints.emplace_back(run->X, AYOf(i));
            prev = i;
        }
    }
}

// Gives null unless there is a view with a store and a source with a code, so each ReadStore below
// can look up by code without further tests.
IKLineStore* TstkSeriesPainter::ShownStore() const {
    IKLineStore* store = FOwnView ? FOwnView->GetStore() : nullptr;
    return store && FDataSource && !FDataSource->Code().empty() ? store : nullptr;
}

// The header of the files that carry one is not needed: the records are matched by date.
void TstkSeriesPainter::ReadStore(std::vector<TstkBuySellPointRec>& ARecs) const {
    // Without a store ARecs is left as the caller passed it; the other overloads do the same.
    if (IKLineStore* s = ShownStore()) s->ReadBuySellPoints(FDataSource->Code(), ARecs);
}

void TstkSeriesPainter::ReadStore(std::vector<TstkScoreDayRec>& ARecs) const {
    if (IKLineStore* s = ShownStore()) s->ReadScores(FDataSource->Code(), ARecs);
}

void TstkSeriesPainter::ReadStore(std::vector<TstkPERec>& ARecs) const {
    TstkDataHeaderFull head{};
    if (IKLineStore* s = ShownStore()) s->ReadPE(FDataSource->Code(), head, ARecs);
}

void TstkSeriesPainter::ReadStore(std::vector<TstkMActRec>& ARecs) const {
    TstkDataHeaderFull head{};
    if (IKLineStore* s = ShownStore()) s->ReadMAct(FDataSource->Code(), head, ARecs);
}

void TstkSeriesPainter::ReadStore(std::vector<TstkIlvoDataDay>& ARecs) const {
    TstkDataHeaderFull head{};
    if (IKLineStore* s = ShownStore()) s->ReadIlvoDays(FDataSource->Code(), head, ARecs);
}

void TstkSeriesPainter::DoDraw(IstkCanvas& C, const TstkPaintTools& PTs) {
    // Lines are painted in the order Lines() gives them, so a later one covers an earlier one
    // where they cross.
    for (const TLineDef& l : Lines()) DrawSeriesLine(C, PaletteStyle(PTs, l.Style), l);
}

void TstkSeriesPainter::DrawTitle(IstkCanvas& C, const TstkPaintTools& PTs, const QRectF& ARect) {
    // A negative index means there is no bar to describe, and the title stays blank.
    const int i = TitleIndex();
    if (i < 0) return;
    DrawTitleRow(C, PTs, ARect, Title(i));
}

// ---- volume ------------------------------------------------------------------------------

void TstkVol::DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                           int ColWidth) {
    if (Index < 0 || size_t(Index) >= FSeries.Volume.size()) return;
    if (ColWidth <= 1) {
        // Decided once, at the first visible bar, and kept for the rest of the pass, so all
        // columns of a pass are drawn the same way.
        if (Index == VisibleBegin()) FCompressed = FOwnView->GetKColumnWidth() < 1;
        if (FCompressed) {
            // Several bars a pixel: one merged bar a column, as the candles are drawn.
            const TstkDayRec& bar = FBars[size_t(Index)];
            const int x = int(MidX);
            // Drops a column left over from an earlier pass; otherwise the flush below would draw
            // it into this one.
            if (Index == VisibleBegin()) FColumn.X = -1;
            // A column is finished only when a bar falls on another pixel. For middles 10.2, 10.6
            // and 11.1 the first two bars merge in column 10, and the third flushes it and starts
            // 11.
            if (x != FColumn.X) {
                FlushColumn(C, PTs);
                FColumn.Start(x, bar, Index > 0, Index > 0 ? float(FBars[size_t(Index) - 1].Close) : 0.0f);
            } else {
                FColumn.Add(bar);
            }
            // No later bar comes to flush the last column, so the canvas is noted here for DoDraw
            // to finish the job.
            FPending = &C;
            return;
        }
    }
    const TstkTitleStyle style = BarStyle(FBars, Index);
    const TstkPaintStyle& st = PaletteStyle(PTs, style);
    const float base = float(FOwnerViewProperty->Bottom - C_BottomGap);
    const float y = std::round(ValueToY(FSeries.Volume[size_t(Index)]));
    if (ColWidth <= 1) {
        C.DrawLine(QPointF(MidX, base), QPointF(MidX, y), st);
        return;
    }
    const float h = base - y;
    // The outline includes its far edges, hence ColWidth - 1: at LeftX 20 and width 7 it covers x
    // 20 to 26, and the inside fill covers 21 to 25.
    C.DrawRect(QRectF(LeftX, y, ColWidth - 1, h), st);
    // Below 2 pixels the top and bottom edges touch and there is no inside to fill.
    if (h < 2) return;
    // Rising bars are hollow: their inside is painted with the background, which also hides
    // anything drawn there before.
    if (style == TstkTitleStyle::RiseCol)
        C.FillRect(QRectF(LeftX + 1, y + 1, ColWidth - 2, h - 1), PTs.BackGround);
    else
        C.FillRect(QRectF(LeftX + 1, y + 1, ColWidth - 2, h - 1), st);
}

void TstkVol::FlushColumn(IstkCanvas& C, const TstkPaintTools& PTs) {
    // An X below 0 means that no column is held, so flushing at the start of a pass or twice in a
    // row draws nothing. For a merged bar with open and close both 12, a previous close of 11
    // gives the rise colour and one of 12 the fall colour.
    if (FColumn.X < 0) return;
    // The merged bar's colour by the volume bar rule: close against open, then the previous close.
    const bool rise =
        FColumn.Close > FColumn.Open ||
        (FColumn.Close == FColumn.Open && (!FColumn.HasPrev || FColumn.Close > FColumn.PrevClose));
    const float base = float(FOwnerViewProperty->Bottom - C_BottomGap);
    C.DrawLine(QPointF(FColumn.X, base), QPointF(FColumn.X, std::round(ValueToY(FColumn.Volume))),
               rise ? PTs.RiseCol : PTs.FallCol);
    FColumn.X = -1;
}

void TstkVol::DoDraw(IstkCanvas& C, const TstkPaintTools& PTs) {
    // The held column is drawn only on the canvas its bars were meant for, and before the lines,
    // so that they lie on top.
    if (FPending == &C) FlushColumn(C, PTs);
    FPending = nullptr;
    TstkSeriesPainter::DoDraw(C, PTs);
}

// ---- SAR and its marks -------------------------------------------------------------------

void TstkSAR::DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                           int ColWidth) {
    if (!FSeries.SAR.HasValue(Index)) return;
    // Whole-pixel corners give every dot the same shape: for MidX 50.5 the 4-pixel circle starts
    // at 48 and is centred on 50.
    const float x = std::trunc(MidX) - 2, y = std::trunc(ValueToY(FSeries.SAR.At(Index))) - 2;
    C.DrawEllipse(QRectF(x, y, 4, 4), PTs.AvgLine5);
}

namespace {
// The y of a bar's low and, 5 pixels lower than its high's, the y the sell marks hang from.
void markRows(TstkKLineViewPainter& P, const TstkDayRec& ABar, float& AYLow, float& AYHigh) {
    AYLow = std::trunc(P.ValueToY(ABar.Low));
    AYHigh = std::trunc(P.ValueToY(ABar.High) + C_BottomGap);
}
}  // namespace

void TstkBuySell::DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                               int ColWidth) {
    // Zero in Turn means no mark; 1 is a buy and any other value a sell.
    if (Index < 0 || size_t(Index) >= FSeries.Turn.size() || FSeries.Turn[size_t(Index)] == 0) return;
    float yL, yH;
    markRows(*this, FBars[size_t(Index)], yL, yH);
    const float x0 = std::trunc(MidX) - 7;
    const QColor text = PTs.KColInfoTitle.Brush.color();
    if (FSeries.Turn[size_t(Index)] == 1) {
        // The buy mark hangs below the bar. With yL 200 the circle spans 215 to 229, and the line
        // runs from its top at 215 up to 203, just short of the low.
        C.FillEllipse(QRectF(x0, yL + 15, 14, 14), PTs.DeepRed);
        C.DrawText(QStringLiteral("B"), QPointF(x0 + 2, yL + 16), PTs.DeepRed, text, PTs.sfLeftTop);
        C.DrawLine(QPointF(MidX, yL + 15), QPointF(MidX, yL + 3), PTs.TagArrow);
    } else {
        // The sell mark is the mirror case above the bar: with yH 100 the circle spans 70 to 84
        // and the line runs down from 84 to 94.
        C.FillEllipse(QRectF(x0, yH - 30, 14, 14), PTs.DeepGreen);
        C.DrawText(QStringLiteral("S"), QPointF(x0 + 3, yH - 29), PTs.DeepGreen, text, PTs.sfLeftTop);
        C.DrawLine(QPointF(MidX, yH - 16), QPointF(MidX, yH - 6), PTs.TagArrow);
    }
}

void TstkBuySellPoint::InitMaxMinValue() {
    // On the price band the range is the chart's; elsewhere the prices of the visible bars.
    FMinValue = 9999999;
    FMaxValue = 0;
    // Leaves the crossed pair in place. On other bands the marks need a price range of their own,
    // because ValueToY places them by each bar's high and low.
    if (IsMainView()) return;
    for (int i = VisibleBegin(); i <= VisibleEnd() && size_t(i) < FBars.size(); ++i) {
        FMaxValue = std::max(FMaxValue, float(FBars[size_t(i)].High));
        FMinValue = std::min(FMinValue, float(FBars[size_t(i)].Low));
    }
    // With no visible bars the pair is still crossed, so it is made an empty range at 0.
    if (FMaxValue < FMinValue) FMaxValue = FMinValue = 0;
}

void TstkBuySellPoint::DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX,
                                    float MidX, int ColWidth) {
    const int mark = FSeries.Mark(Index);
    if (mark == 0 || size_t(Index) >= FBars.size()) return;
    float yL, yH;
    markRows(*this, FBars[size_t(Index)], yL, yH);
    const float x0 = std::trunc(MidX) - 7;
    const QColor text = PTs.KColInfoTitle.Brush.color();
    if (mark == 1) {
        // These circles are larger than those of TstkBuySell and sit nearer the bar, with no line
        // between: the buy circle starts 7 pixels under the low, and the sell circle ends 10 above
        // yH, which itself lies C_BottomGap below the high.
        C.FillEllipse(QRectF(x0 - 1, yL + 7, 17, 17), PTs.DeepRed);
        C.DrawText(QStringLiteral("B"), QPointF(x0 + 3, yL + 9), PTs.DeepRed, text, PTs.sfLeftTop);
    } else {
        C.FillEllipse(QRectF(x0, yH - 27, 17, 17), PTs.DeepGreen);
        C.DrawText(QStringLiteral("S"), QPointF(x0 + 4, yH - 23), PTs.DeepGreen, text, PTs.sfLeftTop);
    }
}

// ---- store-fed bands ---------------------------------------------------------------------

void TstkIlvoDay::DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                               int ColWidth) {
    if (!FSeries.JM.HasValue(Index) || FSeries.JM.At(Index) == 0) return;
    const float jm = FSeries.JM.At(Index);
    const float centre = ValueToY(0);
    // Bars grow from the zero line, and a tiny value still gets one pixel. For jm -3 at 4 pixels a
    // unit the bar is 12 pixels, going down from the centre.
    const float h = std::max(1.0f, std::fabs(jm) * HeightPerUnit());
    const TstkPaintStyle& st = jm >= 0 ? PTs.RiseCol : PTs.FallCol;
    const QRectF r = jm >= 0 ? QRectF(LeftX, centre - h, ColWidth, h) : QRectF(LeftX, centre, ColWidth, h);
    // The gradient runs from top to bottom, so the colour order swaps with the sign: in both cases
    // the full colour lies at the zero line and fades to white at the tip.
    if (ColWidth <= 1)
        C.DrawLine(QPointF(MidX, r.top()), QPointF(MidX, r.bottom()), st);
    else if (jm >= 0)
        C.FillGradient(r, Qt::white, st.Brush.color());
    else
        C.FillGradient(r, st.Brush.color(), Qt::white);
}

void TstkScoreHis::DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                                int ColWidth) {
    if (!FSeries.Score.HasValue(Index)) return;
    const TstkPaintStyle& st = PaletteStyle(PTs, FSeries.BarStyle(Index));
    const float base = float(FOwnerViewProperty->Bottom - C_BottomGap);
    // The minimum is not subtracted, so these heights agree with ValueToY only when the band's
    // range starts at 0.
    const float h = FSeries.Score.At(Index) * HeightPerUnit();
    if (ColWidth <= 1)
        C.DrawLine(QPointF(MidX, base), QPointF(MidX, base - h), st);
    else
        C.FillRect(QRectF(LeftX, base - h, ColWidth, h), st);
}

void TstkMActDay::DoDraw(IstkCanvas& C, const TstkPaintTools& PTs) {
    const int begin = VisibleBegin(), end = VisibleEnd();
    if (end < begin) return;
    const KLineGeo::TColumnMap cols(FOwnView->Columns());
    const float centre = ValueToY(0);
    const float u = HeightPerUnit();
    std::vector<QPointF> area;
    // One point for each bar and two more on the zero line to close the shape: bars 0 to 9 make 12
    // points.
    area.reserve(size_t(end - begin + 3));
    area.emplace_back(cols.Mid(begin), centre);
    for (int i = begin; i <= end; ++i) {
        const float a = FSeries.All.At(i);
        // Each point keeps at least one pixel from the zero line, and a value of 0 goes to the
        // upper side.
        const float d = std::max(1.0f, std::fabs(a) * u);
        area.emplace_back(cols.Mid(i), a >= 0 ? centre - d : centre + d);
    }
    area.emplace_back(cols.Mid(end), centre);
    const float left = float(FOwnView->GetInnerViewLeft()), right = float(FOwnView->GetInnerViewRight());
    const float top = float(FOwnerViewProperty->Top), bottom = float(FOwnerViewProperty->Bottom);
    // The same outline is filled twice, clipped first to the part above the zero line and then to
    // the part below, so no crossing points need working out.
    C.FillPolygon(area.data(), int(area.size()), PTs.RiseCol.Brush.color(),
                  QRectF(left, top, right - left, centre - top));
    C.FillPolygon(area.data(), int(area.size()), PTs.FallCol.Brush.color(),
                  QRectF(left, centre, right - left, bottom - centre));
    // The base DoDraw is not called here, so the line is drawn directly, after the fills so that
    // it stays visible.
    TLineDef line{&FSeries.All, TstkTitleStyle::AvgLine5};
    DrawSeriesLine(C, PTs.AvgLine5, line);
}

// ---- the factory -------------------------------------------------------------------------

std::unique_ptr<TstkViewPainter> CreateBandPainter(TstkViewType AType, TstkKLinePainter* V,
                                                   TstkKLineDataSource* D, PstkSubViewProp P) {
    // Each case makes a new painter that the caller owns; V, D and P are handed on to it
    // unchanged.
    switch (AType) {
        case vtPlain:
            return std::make_unique<TstkKLineViewPainter>(V, D, P);
        case vtVol:
            return std::make_unique<TstkVol>(V, D, P);
        case vtKDJ:
            return std::make_unique<TstkKDJ>(V, D, P);
        case vtKD:
            return std::make_unique<TstkKD>(V, D, P);
        case vtARBR:
            return std::make_unique<TstkARBR>(V, D, P);
        case vtAvgLine:
            return std::make_unique<TstkAvgLine>(V, D, P);
        case vtBOLL:
            return std::make_unique<TstkBOLL>(V, D, P);
        case vtCCI:
            return std::make_unique<TstkCCI>(V, D, P);
        case vtSAR:
            return std::make_unique<TstkSAR>(V, D, P);
        case vtIlvoDay:
            return std::make_unique<TstkIlvoDay>(V, D, P);
        case vtBuySell:
            return std::make_unique<TstkBuySell>(V, D, P);
        case vtBuySellPoint:
            return std::make_unique<TstkBuySellPoint>(V, D, P);
        case vtScoreHis:
            return std::make_unique<TstkScoreHis>(V, D, P);
        case vtGold2:
            return std::make_unique<TstkGold2>(V, D, P);
        case vtPELine:
            return std::make_unique<TstkPELine>(V, D, P);
        case vtMActDay:
            return std::make_unique<TstkMActDay>(V, D, P);
        // A view type without a painter here gives null, which the caller must be ready for.
        default:
            return nullptr;
    }
}

void InstallBandPainters() {
    // The factory is set through a static call, not on one chart, so it has to be in place before
    // bands that need these painters are created.
    TstkKLinePainter::SetBandPainterFactory(&CreateBandPainter);
}
