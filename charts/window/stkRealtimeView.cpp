/*
 * Draws one trading day in two layers: PaintOn paints the chart from points and labels that the
 * scale has already computed, and PaintOverlay adds the cross-hair with its two value boxes.
 * Layout comes first: Resize fixes the lower edge of the price view and Area passes the result to
 * the scale, so the points fit only the layout of the last calculation. New minutes therefore need
 * CalcViewData before a paint, and a changed volume height or visibility needs Resize or
 * ReloadData. Drawing uses client-relative coordinates, while mouse points and the stored
 * cross-hair position are window coordinates.
 */
#include "stkRealtimeView.h"

#include <cmath>

#include "ExtTypes.h"

namespace {

// fromStdString reads UTF-8, which the "×" of the volume unit texts needs.
QString q(const std::string& AText) {
    return QString::fromStdString(AText);
}

}  // namespace

TstkRealtimePainter::TstkRealtimePainter(QWidget* ACanvas, TstkPaintTools* APaintTools)
    : TstkViewBase(ACanvas, APaintTools) {
    FRightAxisVisible = true;
}

bool TstkRealtimePainter::CanPaint() const {
    return PTs && !FDoubleBufferImage.isNull();
}

TstkRealtimeArea TstkRealtimePainter::Area() const {
    TstkRealtimeArea a;
    a.InnerLeft = GetInnerViewLeft();
    a.InnerTop = GetInnerViewTop();
    a.InnerBottom = GetInnerViewBottom();
    a.InnerWidth = GetInnerViewWidth();
    a.InnerHeight = GetInnerViewHeight();
    a.VolumeTop = VolumeViewTop();
    a.VolumeBottom = VolumeViewBottom();
    // A hidden volume view counts as height 0 here while FVolumeHeight keeps its value for the
    // next time it is shown. Top and bottom then coincide.
    a.VolumeHeight = FVolumeVisible ? FVolumeHeight : 0;
    return a;
}

// Space is taken from the bottom up: time axis, volume view, and the rest for prices. A work
// bottom of 600, an axis of 20 and a volume height of 120 put the price view's lower edge at 460.
void TstkRealtimePainter::Resize() {
    int bottom = GetWorkViewBottom();
    if (FBottomAxisVisible) bottom -= FBottomAxisHeight;
    if (FVolumeVisible) bottom -= FVolumeHeight;
    // In a very low window the subtractions can pass the top; the price view then ends at its own
    // top instead of turning upside down.
    FInnerBottom = std::max(bottom, GetInnerViewTop());
    // The old cross-hair belongs to the old layout. FPosPointCur is kept, so that ReloadData can
    // bring the cross-hair back.
    FPosPoint = QPoint(-1, -1);
    FDrawPosLine = false;
    CalcViewData();
}

void TstkRealtimePainter::CalcViewData() {
    FScale.Calc(FDataSource, Area());
}

void TstkRealtimePainter::ReloadData() {
    Resize();
    CalcViewData();
    Repaint();
    if (FShowPositionLine && FPosPointCur.x() >= 0) DrawPositionLine(FPosPointCur);
}

int TstkRealtimePainter::GetKColIndexByPoint(const QPoint& Pt) const {
    if (!CanPaint()) return -1;
    return FScale.SlotAt(Pt.x() - GetClientLeft());
}

// The whole client area, because the lines cross both views and the value boxes lie in the axis
// margins; the previous cross-hair is erased with it.
QRect TstkRealtimePainter::OverlayRect() const {
    return QRect(0, 0, GetClientWidth(), GetClientHeight());
}

// Only records the position and requests an update; PaintOverlay does the drawing.
void TstkRealtimePainter::DrawPositionLine(const QPoint& Pt) {
    if (!FShowPositionLine) return;
    const QPoint p = Pt - QPoint(GetClientLeft(), GetClientTop());
    // The strict comparisons keep the cross-hair off the frame lines. The lower limit is the time
    // axis, so the volume view counts as inside.
    const bool inside = p.x() > GetInnerViewLeft() && p.x() < GetInnerViewRight() &&
                        p.y() > GetInnerViewTop() &&
                        p.y() < GetWorkViewBottom() - (FBottomAxisVisible ? FBottomAxisHeight : 0);
    if (!inside) {
        // The first point outside hides the cross-hair; later ones find the flag off and cause no
        // repaint.
        if (FDrawPosLine) {
            FDrawPosLine = false;
            FPosPoint = QPoint(-1, -1);
            UpdateArea(OverlayRect());
        }
        return;
    }
    FPosPointCur = Pt;
    FPosPoint = Pt;
    FDrawPosLine = true;
    UpdateArea(OverlayRect());
}

// Moves a cross-hair that is already shown, and only to a loaded minute. The scale's points are
// client-relative, so the client corner is added here because the other overload subtracts it
// again.
void TstkRealtimePainter::DrawPositionLine() {
    if (!FDrawPosLine) return;
    const int slot = FDataSource.CurrentIndex();
    if (slot < 0 || slot > FDataSource.MaxIndex()) return;
    const TstkPointF pt = FScale.PricePt()[size_t(slot)];
    DrawPositionLine(QPoint(int(pt.X) + GetClientLeft(), int(pt.Y) + GetClientTop()));
}

void TstkRealtimePainter::PaintOn(IstkCanvas& C) {
    if (!CanPaint()) return;
    const int il = GetInnerViewLeft(), ir = GetInnerViewRight(), it = GetInnerViewTop();
    const int iw = GetInnerViewWidth(), ih = GetInnerViewHeight();
    const int volTop = VolumeViewTop(), volBottom = VolumeViewBottom(),
              volH = FVolumeVisible ? FVolumeHeight : 0;
    C.FillRect(QRectF(0, 0, GetClientWidth(), GetClientHeight()), PTs->BackGround);

    // Price grid: the previous close's row thick, midday solid and thick, odd eighths dotted.
    const int rows = FScale.GridRows();
    C.DrawLine(QPointF(il, it), QPointF(ir, it), PTs->GridSpLine);
    for (int i = 1; i < rows; ++i) {
        // Each row is computed from the top, not by adding a rounded step, so errors do not pile
        // up: row 3 of 8 in 300 pixels lies at 112.5.
        const double y = it + double(i) * ih / rows;
        if (i == rows / 2) {
            // A copy, since the styles in PTs are shared and must keep their width.
            TstkPaintStyle mid = PTs->GridSpLine;
            mid.Pen.setWidth(3);
            C.DrawLine(QPointF(il, y), QPointF(ir, y), mid);
        } else {
            C.DrawLine(QPointF(il, y), QPointF(ir - 1, y), PTs->GridSpLine);
        }
    }
    for (int i = 1; i <= 7; ++i) {
        const double x = il + double(i) * iw / 8;
        TstkPaintStyle v = PTs->GridSpLine;
        if (i == 4)
            v.Pen.setWidth(3);
        else if (i % 2)
            v.Pen.setStyle(Qt::DotLine);
        C.DrawLine(QPointF(x, it + 1), QPointF(x, volBottom - 1), v);
    }
    // Frame.
    const int axisTop = GetWorkViewBottom() - (FBottomAxisVisible ? FBottomAxisHeight : 0);
    if (FBottomAxisVisible)
        C.DrawLine(QPointF(GetWorkViewLeft(), axisTop), QPointF(GetWorkViewRight(), axisTop),
                   PTs->GridFrLine);
    if (FLeftAxisVisible) C.DrawLine(QPointF(il, GetWorkViewTop()), QPointF(il, axisTop), PTs->GridFrLine);
    if (FRightAxisVisible) C.DrawLine(QPointF(ir, GetWorkViewTop()), QPointF(ir, axisTop), PTs->GridFrLine);
    C.DrawRect(QRectF(GetWorkViewLeft(), GetWorkViewTop(), GetWorkViewWidth(), GetWorkViewHeight()),
               PTs->GridFrLine);
    // Volume grid.
    if (volH > 0) {
        // One row for each 20 pixels, at most 8: a height of 120 gives 6 rows, 200 gives 8 rows 25
        // apart. Below 20 there are no rows, so the division by k is not reached.
        const int k = std::min(volH / 20, 8);
        for (int i = 0; i < k; ++i) {
            const double y = volTop + double(i) * volH / k;
            if (i == 0) {
                TstkPaintStyle sep = PTs->GridSpLine;
                sep.Pen.setWidth(2);
                C.DrawLine(QPointF(il, y), QPointF(ir, y), sep);
            } else {
                C.DrawLine(QPointF(il + 1, y), QPointF(ir - 1, y), PTs->GridSpLine);
            }
        }
    }

    // Texts: times, price and percent labels, volume labels.
    const QColor back = PTs->BackGround.Brush.color();
    if (FBottomAxisVisible) {
        QFont f = PTs->GridBottomAxisText.Font;
        f.setPixelSize(12);
        for (int i = 0; i <= 4; ++i) {
            const QString t = q(IndexToHourMinute(uint16_t(i * 60)));
            const QSizeF sz = C.MeasureText(t, f);
            // The last time is aligned to the right edge so that its text ends inside the chart.
            const double x = i == 4 ? ir - sz.width() - 2 : il + i * (iw / 4);
            C.DrawTextInRect(t, QRectF(x, axisTop + 2, sz.width() + 1, sz.height()), f,
                             PTs->GridBottomAxisText.Brush.color(), PTs->sfLeftTop);
        }
    }
    auto shadeStyle = [&](TRealtimeShade s) -> const TstkPaintStyle& {
        switch (s) {
            case TRealtimeShade::Rise:
                return PTs->RiseInfo;
            case TRealtimeShade::Fall:
                return PTs->FallInfo;
            case TRealtimeShade::Volume:
                return PTs->AvgLine10;
            case TRealtimeShade::Unit:
                return PTs->GridLeftAxisText;
            case TRealtimeShade::Equal:
                break;
        }
        return PTs->EquInfo;
    };
    for (const auto& l : FScale.LeftLabels()) {
        const auto& s = shadeStyle(l.Shade);
        if (FLeftAxisVisible) C.DrawAxisText(q(l.Text), s.Font, s.Brush.color(), back, il, l.Y, false);
    }
    for (const auto& l : FScale.RightLabels()) {
        const auto& s = shadeStyle(l.Shade);
        if (FRightAxisVisible && !l.Text.empty())
            C.DrawAxisText(q(l.Text), s.Font, s.Brush.color(), back, ir, l.Y, true);
    }
    if (volH > 0 && FLeftAxisVisible) {
        for (const auto& l : FScale.VolumeLabels()) {
            const auto& s = shadeStyle(l.Shade);
            const QFont& f = PTs->FallInfo.Font;
            // The unit text sits 2 pixels further left to leave room for its frame. A text 30 wide
            // is framed from il - 36 to il - 1.
            if (l.Shade == TRealtimeShade::Unit) {
                const QSizeF sz = C.MeasureText(q(l.Text), f);
                C.DrawAxisText(q(l.Text), f, s.Brush.color(), back, il - 2, l.Y, false);
                TstkPaintStyle frame = PTs->GridLeftAxisText;
                frame.Pen.setColor(s.Brush.color());
                C.DrawRect(QRectF(il - sz.width() - 6, l.Y - sz.height() / 2, sz.width() + 5, sz.height()),
                           frame);
            } else {
                C.DrawAxisText(q(l.Text), f, s.Brush.color(), back, il, l.Y, false);
            }
        }
    }

    // Lines and bars.
    const int maxIndex = FDataSource.MaxIndex();
    // Without data MaxIndex is -1 and only grid and labels appear. Otherwise the lines end at the
    // last loaded minute, with the price drawn over the average.
    if (maxIndex >= 0) {
        std::vector<QPointF> pts;
        const int firstAvg = FScale.FirstAverageSlot();
        if (firstAvg >= 0 && firstAvg <= maxIndex) {
            for (int i = firstAvg; i <= maxIndex; ++i)
                pts.emplace_back(FScale.AvgPricePt()[size_t(i)].X, FScale.AvgPricePt()[size_t(i)].Y);
            C.DrawPolyline(pts.data(), int(pts.size()), PTs->AvgLine10);
        }
        pts.clear();
        for (int i = 0; i <= maxIndex; ++i)
            pts.emplace_back(FScale.PricePt()[size_t(i)].X, FScale.PricePt()[size_t(i)].Y);
        C.DrawPolyline(pts.data(), int(pts.size()), PTs->AvgLine5);
        if (volH > 0 && FScale.VolumeMax() > 0)
            for (int i = 0; i <= maxIndex; ++i) {
                const TstkPointF v = FScale.VolumePt()[size_t(i)];
                // Bars stop one pixel above the bottom so that they do not cover the axis line.
                C.DrawLine(QPointF(v.X, v.Y), QPointF(v.X, volBottom - 1), PTs->AvgLine10);
            }
    }
}

void TstkRealtimePainter::PaintOverlay(IstkCanvas& C) {
    if (!FDrawPosLine || !FShowPositionLine) return;
    const QColor grey(128, 128, 128), white(255, 255, 255), blue(0, 0, 255);
    const int x = FPosPoint.x() - GetClientLeft(), y = FPosPoint.y() - GetClientTop();
    C.DrawLineColor(QPointF(x, GetInnerViewTop() + 1), QPointF(x, VolumeViewBottom() - 1), grey);
    C.DrawLineColor(QPointF(GetInnerViewLeft() + 1, y), QPointF(GetInnerViewRight() - 1, y), grey);
    // The value under the point: price in the price view, volume in the volume view.
    QString value;
    if (y <= GetInnerViewBottom() && GetInnerViewHeight() > 0) {
        // Turns the pixel back into a price. With a range of 9 to 11 over 400 pixels, a point 100
        // above the bottom gives 9.5.
        const double v = double(FScale.MaxValue() - FScale.MinValue()) / GetInnerViewHeight() *
                             (GetInnerViewBottom() - y) +
                         FScale.MinValue();
        value = q(FormatFloat(FScale.AxisFormat(), v, FormatSettings()));
    } else if (FVolumeHeight > 0 && y <= VolumeViewBottom()) {
        // The same for volume, then shortened like the axis labels: 30 of 120 pixels with a
        // maximum of 60000 is 15000, shown as 150 at a value scale of 100.
        double v = double(FScale.VolumeMax()) / FVolumeHeight * (VolumeViewBottom() - y);
        if (FScale.VolumeValueScale() != 0) v /= FScale.VolumeValueScale();
        value = q(FormatFloat("0", v, FormatSettings()));
    }
    const QFont& f = PTs->GridLeftAxisText.Font;
    if (!value.isEmpty()) {
        const QSizeF sz = C.MeasureText(value, f);
        const QRectF r(GetInnerViewLeft() - sz.width() - 4, y - sz.height() / 2, sz.width() + 3, sz.height());
        C.FillRectColor(r, blue);
        C.DrawTextInRect(value, r, f, white, PTs->sfRightMiddle);
    }
    const int slot = FScale.SlotAt(x);
    if (slot >= 0 && slot < C_RealtimeSlots) {
        const QString t = q(IndexToHourMinute(uint16_t(slot)));
        const QSizeF sz = C.MeasureText(t, f);
        // Near the right edge the time box is held back: with the edge at 800 and a text 30 wide
        // it starts at 768 at most.
        const double lx = std::min(double(x), GetInnerViewRight() - sz.width() - 2);
        const QRectF r(lx, GetWorkViewBottom() - FBottomAxisHeight + 1, sz.width() + 2, sz.height());
        C.FillRectColor(r, blue);
        C.DrawTextInRect(t, r, f, white, PTs->sfLeftMiddle);
    }
}
