#pragma once
// The intraday minute chart: price and average lines over a scale centred on the previous
// close, per-minute volume bars below, times under it, prices at the left and percentages at
// the right, and a cross-hair under the mouse. The minutes and the scale are computed by
// TstkRealtimeDataSource and TstkRealtimeScale; this view lays out and draws them.
#include <memory>

#include "stkRealtimeData.h"
#include "stkViewBase.h"

class TstkRealtimePainter : public TstkViewBase {
public:
    TstkRealtimePainter(QWidget* ACanvas, TstkPaintTools* APaintTools);

    TstkRealtimeDataSource* DataSource() { return &FDataSource; }
    const TstkRealtimeDataSource* DataSource() const { return &FDataSource; }
    const TstkRealtimeScale& Scale() const { return FScale; }

    void CalcViewData();
    // Layout, scale, repaint, and the cross-hair again where it was.
    void ReloadData();

    int GetVolumeViewHeight() const { return FVolumeHeight; }
    void SetVolumeViewHeight(int V) { FVolumeHeight = V; }
    bool GetVolumeViewVisible() const { return FVolumeVisible; }
    void SetVolumeViewVisible(bool V) { FVolumeVisible = V; }
    int VolumeViewTop() const { return FInnerBottom; }
    int VolumeViewBottom() const { return FInnerBottom + (FVolumeVisible ? FVolumeHeight : 0); }

    // The minute slot under a point (window coordinates); -1 when the view cannot paint.
    int GetKColIndexByPoint(const QPoint& Pt) const;
    // The cross-hair at a point (window coordinates), or at the current minute's price.
    void DrawPositionLine(const QPoint& Pt);
    void DrawPositionLine();
    bool PositionLineShown() const { return FDrawPosLine; }

    void Resize() override;
    bool CanPaint() const override;
    void PaintOn(IstkCanvas& C) override;
    void PaintOverlay(IstkCanvas& C) override;

private:
    TstkRealtimeArea Area() const;
    QRect OverlayRect() const;

    TstkRealtimeDataSource FDataSource;
    TstkRealtimeScale FScale;
    int FVolumeHeight = 120;
    bool FVolumeVisible = true;
};
