#pragma once
// The frame of every chart view: a rectangle of a window with margins, axis strips and a title
// row, drawn into its own QImage back buffer. The window only shows the buffer (PaintWindow,
// called from its paint event); what follows the mouse (the position line and its labels) is
// an overlay drawn over the buffer in the same paint event, so moving the mouse never redraws
// the chart. TstkViewPainter is the base of the painters that draw one band of a view.
#include "stkBackBuffer.h"
#include "stkCanvas.h"
#include "stkKLineGeometry.h"
#include "stkPaintStyles.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <mutex>
#include <vector>

class QPainter;
class QWidget;

// Left, Top, Right, Bottom as the view keeps them (Right and Bottom are exclusive).
struct TstkRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TstkRect&) const = default;
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

class TstkViewBase {
public:
    // ACanvas: the window the view is shown on (may be null offscreen); APaintTools: the palette,
    // not owned. The back buffer exists from the first SetClientRect. While the canvas is hidden
    // the buffer is drawn only when it is needed (the window's next paint, BackBuffer,
    // PaintCount): a window laid out several times before it shows draws once.
    TstkViewBase(QWidget* ACanvas, TstkPaintTools* APaintTools);
    virtual ~TstkViewBase();
    TstkViewBase(const TstkViewBase&) = delete;
    TstkViewBase& operator=(const TstkViewBase&) = delete;

    // Geometry (view coordinates start at the client rectangle's upper left corner).
    TstkRect GetClientRect() const { return FClientRect; }
    int GetClientLeft() const { return FClientRect.Left; }
    int GetClientTop() const { return FClientRect.Top; }
    int GetClientRight() const { return FClientRect.Right; }
    int GetClientBottom() const { return FClientRect.Bottom; }
    int GetClientWidth() const { return FClientRect.Width(); }
    int GetClientHeight() const { return FClientRect.Height(); }
    TstkRect GetMargins() const { return FMargins; }
    int GetMarginsLeft() const { return FMargins.Left; }
    int GetMarginsTop() const { return FMargins.Top; }
    int GetMarginsRight() const { return FMargins.Right; }
    int GetMarginsBottom() const { return FMargins.Bottom; }
    int GetWorkViewLeft() const { return FMargins.Left; }
    int GetWorkViewTop() const { return FMargins.Top; }
    int GetWorkViewRight() const { return GetClientWidth() - FMargins.Right; }
    int GetWorkViewBottom() const { return GetClientHeight() - FMargins.Bottom; }
    int GetWorkViewWidth() const { return GetWorkViewRight() - GetWorkViewLeft() - 1; }
    int GetWorkViewHeight() const { return GetWorkViewBottom() - GetWorkViewTop() - 1; }
    TstkRect GetWorkViewRect() const;
    int GetInnerViewLeft() const;
    int GetInnerViewRight() const;
    int GetInnerViewTop() const { return GetWorkViewTop() + FHeaderHeight; }
    int GetInnerViewBottom() const { return FInnerBottom; }
    int GetInnerViewWidth() const { return GetInnerViewRight() - GetInnerViewLeft() - 1; }
    int GetInnerViewHeight() const { return GetInnerViewBottom() - GetInnerViewTop() - 1; }
    TstkRect GetInnerViewRect() const;
    TstkRect GetWorkViewRectToClient() const;
    TstkRect GetInnerViewRectToClient() const;

    int GetHeaderHeight() const { return FHeaderHeight; }
    int GetBottomAxisHeight() const { return FBottomAxisHeight; }
    bool GetBottomAxisVisible() const { return FBottomAxisVisible; }
    bool GetLeftAxisVisible() const { return FLeftAxisVisible; }
    int GetLeftAxisWidth() const { return FLeftAxisWidth; }
    bool GetRightAxisVisible() const { return FRightAxisVisible; }
    int GetRightAxisWidth() const { return FRightAxisWidth; }
    bool GetShowPositionLine() const { return FShowPositionLine; }
    TstkPaintTools* GetPaintTools() const { return PTs; }
    QWidget* GetCanvas() const { return FCanvas; }

    // These re-lay and repaint when the value changes.
    virtual void SetMarginsLeft(int V);
    virtual void SetMarginsTop(int V);
    virtual void SetMarginsRight(int V);
    virtual void SetMarginsBottom(int V);
    void SetLeftAxisVisible(bool V);
    void SetLeftAxisWidth(int V);
    void SetRightAxisVisible(bool V);
    void SetBottomAxisVisible(bool V);
    // These only store.
    void SetHeaderHeight(int V) { FHeaderHeight = V; }
    void SetRightAxisWidth(int V) { FRightAxisWidth = V; }
    void SetBottomAxisHeight(int V) { FBottomAxisHeight = V; }
    void SetShowPositionLine(bool V) { FShowPositionLine = V; }
    // Places the view (window coordinates), recreates the buffer, lays out and repaints.
    virtual void SetClientRect(const TstkRect& R);

    // Painting. Repaint = Invalidate (draw the buffer) + Update (ask the window to show it).
    virtual void BeginUpdate() { FUpdate = false; }
    virtual void EndUpdate();
    bool IsUpdating() const { return !FUpdate; }
    virtual void Repaint();
    virtual void Invalidate();
    virtual void Update();
    virtual bool CanPaint() const { return true; }
    virtual void Resize() {}
    // Draws the whole view into the back buffer, now.
    void Paint();
    // Draws the view on any canvas, in view coordinates (the recorder, a printer).
    virtual void PaintOn(IstkCanvas& C);
    // What follows the mouse, drawn over the buffer (view coordinates).
    virtual void PaintOverlay(IstkCanvas& C) {}
    // The window's paint event: the buffer at the client position, then the overlay; AExposed
    // in window coordinates limits the copy.
    void PaintWindow(QPainter& APainter, const QRect& AExposed);
    // Asks the window to show part of the view again (view coordinates), without redrawing
    // the buffer.
    void UpdateArea(const QRect& AViewRect);

    // The buffer as the view now stands (a drawing put off while hidden is done first).
    const QImage& BackBuffer();
    // How often the buffer has been drawn (a full paint), counting a drawing put off.
    int PaintCount();

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }

protected:
    virtual void ReCreateBuffer();
    // Whether drawing is done as changes come: no canvas (the recorder, tests) or one on screen.
    bool PaintsNow() const;
    // A repaint was put off because the canvas is hidden: what a view tells others from its
    // drawing it tells here.
    virtual void PaintPutOff() {}
    virtual void DrawTitle() {}

    std::recursive_mutex FCS;
    TstkRect FClientRect;
    int FHeaderHeight = KLineGeo::C_HeaderHeight;
    TstkRect FMargins;
    std::vector<TstkViewProperty> ViewProperties;
    bool FShowPositionLine = false;
    QPoint FPosPoint{-1, -1};
    QPoint FPosPointCur{-1, -1};
    bool FDrawPosLine = false;
    bool FDrawPosHortLine = false;
    int FBottomAxisHeight = KLineGeo::C_BottomAxisHeight;
    bool FBottomAxisVisible = true;
    bool FLeftAxisVisible = true;
    int FLeftAxisWidth = KLineGeo::C_AxisWidth;
    bool FRightAxisVisible = false;
    int FRightAxisWidth = KLineGeo::C_AxisWidth;
    int FInnerBottom = 0;
    TstkPaintTools* PTs = nullptr;
    bool FUpdate = true;
    QWidget* FCanvas = nullptr;
    TstkBackBuffer FBufferMemory;
    QImage FDoubleBufferImage;
    int FPaintCount = 0;
    bool FPaintPending = false;  // changes not drawn yet: the canvas was hidden
    bool FBufferCleared = true;  // false: a buffer reshaped while hidden, its pixels not yet set
};

class TstkViewPainter {
public:
    explicit TstkViewPainter(PstkSubViewProp AOwnerViewProperty);
    virtual ~TstkViewPainter();

    virtual QString GetLeftAxisCaption(double AValue);
    virtual QString GetRightAxisCaption(double AValue);
    virtual void CalcData() {}
    virtual void CalcSingleData(int Index, float ALeftX, float AMidX) {}
    virtual float HeightPerUnit();
    virtual void DoDrawColumn(IstkCanvas& PaintView, const TstkPaintTools& PaintTools, int Index, float LeftX,
                              float MidX, int ColWidth) {}
    virtual void DoDraw(IstkCanvas& PaintView, const TstkPaintTools& PaintTool) {}
    virtual void GetMaxMinValue(int Index) {}
    virtual void InitMaxMinValue() {}
    virtual void DrawTitle(IstkCanvas& PaintView, const TstkPaintTools& PTs, const QRectF& ARect) {}

    float GetMaxValue() const { return FMaxValue; }
    float GetMinValue() const { return FMinValue; }
    void SetMaxValue(float V) { FMaxValue = V; }
    void SetMinValue(float V) { FMinValue = V; }
    PstkSubViewProp OwnerViewProperty() const { return FOwnerViewProperty; }

    static int CalcBigger(int AValue, int ACurrent, int Index, int AFirstIndex) {
        return Index >= AFirstIndex && AValue > ACurrent ? AValue : ACurrent;
    }
    static float CalcBigger(float AValue, float ACurrent, int Index, int AFirstIndex) {
        return Index >= AFirstIndex && AValue > ACurrent ? AValue : ACurrent;
    }
    static int CalcSmaller(int AValue, int ACurrent, int Index, int AFirstIndex) {
        return Index >= AFirstIndex && AValue < ACurrent ? AValue : ACurrent;
    }
    static float CalcSmaller(float AValue, float ACurrent, int Index, int AFirstIndex) {
        return Index >= AFirstIndex && AValue < ACurrent ? AValue : ACurrent;
    }

    // Draws a title text at (X + S, Y) in the style's font and brush; returns its width + S.
    static float DrawTitleText(const QString& AText, float X, float Y, IstkCanvas& C,
                               const TstkPaintStyle& AStyle, const TstkStringFormat& AFormat, float S = 0);
    // "↑" in RiseCol when V >= P, else "↓" in FallCol, 6 pixels left of X; returns width - 6.
    static float DrawTitleArrow(double V, double P, float X, float Y, IstkCanvas& C,
                                const TstkPaintTools& PTs);

    bool ChangeViewerOwnerMaxMinValue = true;

protected:
    float FMinValue = 0;
    float FMaxValue = 0;
    PstkSubViewProp FOwnerViewProperty = nullptr;
};

// The data of a view that keeps its own array (the intraday chart's minutes).
class TstkViewBase;
template <class T>
class TstkDataSource {
public:
    int FCurrentIndex = 0;
    TstkViewBase* FPainter = nullptr;
    std::vector<T> FDatas;
};
