/*
 * Keeps a chart view's picture in an image of its own and copies it to the window on demand. A
 * change of size or layout runs Resize and then Repaint, which draws the buffer through PaintOn
 * and asks the canvas for a paint event. While the canvas is hidden the drawing is only marked in
 * FPaintPending, and PaintWindow, BackBuffer or PaintCount catches up before using the result.
 * FUpdate holds repaints back between BeginUpdate and EndUpdate. The band painter at the end
 * supplies value scaling and title drawing.
 */
#include "stkViewBase.h"

#include <QPainter>
#include <QWidget>

float TstkViewProperty::HeightPerUnit() const {
    return Datas ? Datas->HeightPerUnit() : 1.0f;
}

TstkViewBase::TstkViewBase(QWidget* ACanvas, TstkPaintTools* APaintTools)
    : PTs(APaintTools), FCanvas(ACanvas) {}

TstkViewBase::~TstkViewBase() = default;

TstkRect TstkViewBase::GetWorkViewRect() const {
    return {GetWorkViewLeft(), GetWorkViewTop(), GetWorkViewRight(), GetWorkViewBottom()};
}

// The axis strip takes room only while visible: a left margin of 10 and an axis width of 50 give
// 60 when shown, 10 when hidden.
int TstkViewBase::GetInnerViewLeft() const {
    return FLeftAxisVisible ? GetWorkViewLeft() + FLeftAxisWidth : GetWorkViewLeft();
}

int TstkViewBase::GetInnerViewRight() const {
    return FRightAxisVisible ? GetWorkViewRight() - FRightAxisWidth : GetWorkViewRight();
}

TstkRect TstkViewBase::GetInnerViewRect() const {
    return {GetInnerViewLeft(), GetInnerViewTop(), GetInnerViewRight(), GetInnerViewBottom()};
}

namespace {
TstkRect moved(TstkRect r, int dx, int dy) {
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}
}  // namespace

TstkRect TstkViewBase::GetWorkViewRectToClient() const {
    return moved(GetWorkViewRect(), GetClientLeft(), GetClientTop());
}

TstkRect TstkViewBase::GetInnerViewRectToClient() const {
    return moved(GetInnerViewRect(), GetClientLeft(), GetClientTop());
}

// An unchanged value returns early, so it costs no layout or drawing. Resize must come before
// Repaint, which may draw at once with the new layout.
#define VIEW_SETTER(NAME, FIELD)     \
    void TstkViewBase::NAME(int V) { \
        if (FIELD == V) return;      \
        FIELD = V;                   \
        Resize();                    \
        Repaint();                   \
    }
VIEW_SETTER(SetMarginsLeft, FMargins.Left)
VIEW_SETTER(SetMarginsTop, FMargins.Top)
VIEW_SETTER(SetMarginsRight, FMargins.Right)
VIEW_SETTER(SetMarginsBottom, FMargins.Bottom)
VIEW_SETTER(SetLeftAxisWidth, FLeftAxisWidth)
#undef VIEW_SETTER

#define VIEW_FLAG_SETTER(NAME, FIELD) \
    void TstkViewBase::NAME(bool V) { \
        if (FIELD == V) return;       \
        FIELD = V;                    \
        Resize();                     \
        Repaint();                    \
    }
VIEW_FLAG_SETTER(SetLeftAxisVisible, FLeftAxisVisible)
VIEW_FLAG_SETTER(SetRightAxisVisible, FRightAxisVisible)
VIEW_FLAG_SETTER(SetBottomAxisVisible, FBottomAxisVisible)
#undef VIEW_FLAG_SETTER

void TstkViewBase::SetClientRect(const TstkRect& R) {
    // The lock is held through the virtual calls below. The mutex is recursive, so an override may
    // lock it again on this thread.
    std::lock_guard lock(FCS);
    FClientRect = R;
    ReCreateBuffer();
    Resize();
    Repaint();
}

void TstkViewBase::ReCreateBuffer() {
    // A rectangle whose right edge lies left of its left edge gives a size of 0, not a negative
    // one.
    const int w = std::max(GetClientWidth(), 0), h = std::max(GetClientHeight(), 0);
    // Clearing is writing every page of fresh memory: a hidden view leaves it to its first paint.
    FBufferCleared = PaintsNow();
    FBufferMemory.Reshape(FDoubleBufferImage, w, h, FBufferCleared);
    // Marked here as well as in Invalidate, because Repaint does nothing during an update and the
    // uncleared pixels would then count as drawn.
    if (!FBufferCleared) FPaintPending = true;
}

bool TstkViewBase::PaintsNow() const {
    return !FCanvas || FCanvas->isVisible();
}

// Updates do not nest: one call ends however many BeginUpdate calls came before, and it repaints
// even if nothing changed.
void TstkViewBase::EndUpdate() {
    FUpdate = true;
    Repaint();
}

void TstkViewBase::Repaint() {
    if (!FUpdate) return;
    Invalidate();
    Update();
}

void TstkViewBase::Invalidate() {
    if (!PaintsNow()) {
        FPaintPending = true;
        PaintPutOff();
        return;
    }
    Paint();
}

void TstkViewBase::Update() {
    // FUpdate is tested again because Update can be called without Repaint. QWidget::update only
    // schedules a paint event, so nothing is shown before this returns.
    if (!FUpdate || !CanPaint() || !FCanvas) return;
    FCanvas->update(FClientRect.ToQRect());
}

void TstkViewBase::Paint() {
    // Without an image the pending mark stays set, so a later call tries again.
    if (FDoubleBufferImage.isNull()) return;
    // Reset before drawing, so that a PaintOn that asks for BackBuffer or PaintCount does not
    // start a second paint.
    FPaintPending = false;
    if (!FBufferCleared) {
        FDoubleBufferImage.fill(Qt::black);
        FBufferCleared = true;
    }
    QPainter p(&FDoubleBufferImage);
    TstkPainterCanvas c(p);
    PaintOn(c);
    ++FPaintCount;
}

// The style is built on the first call and shared by all views. The frame sits 2 pixels inside the
// edge: a 100 by 60 view gets a 96 by 56 rectangle at (2, 2).
void TstkViewBase::PaintOn(IstkCanvas& C) {
    static const TstkPaintStyle base = [] {
        TstkPaintStyle s(QString::fromUtf8(C_PaintFontName), 12, FontStyleRegular, TGPUnit::UnitPixel);
        s.SetBrushColor(0xFFFF5454);
        s.SetPenColor(0xFF000000);
        return s;
    }();
    C.FillRect(QRectF(0, 0, GetClientWidth(), GetClientHeight()), base);
    C.DrawRect(QRectF(2, 2, GetClientWidth() - 4, GetClientHeight() - 4), base);
}

const QImage& TstkViewBase::BackBuffer() {
    if (FPaintPending) Paint();
    return FDoubleBufferImage;
}

int TstkViewBase::PaintCount() {
    if (FPaintPending) Paint();
    return FPaintCount;
}

void TstkViewBase::PaintWindow(QPainter& APainter, const QRect& AExposed) {
    if (FPaintPending) Paint();
    if (FDoubleBufferImage.isNull()) return;
    const QRect client = FClientRect.ToQRect();
    const QRect part = AExposed.intersected(client);
    if (part.isEmpty()) return;
    // The source is the exposed part in buffer coordinates: with the client at (100, 50), a part
    // starting at (120, 60) is read from (20, 10).
    APainter.drawImage(part.topLeft(), FDoubleBufferImage, part.translated(-client.topLeft()));
    APainter.save();
    // The clip is set before the translation because part is in window coordinates. Save and
    // restore give the next view the painter as it was.
    APainter.setClipRect(part);
    APainter.translate(client.topLeft());
    TstkPainterCanvas c(APainter);
    PaintOverlay(c);
    APainter.restore();
}

void TstkViewBase::UpdateArea(const QRect& AViewRect) {
    if (!FCanvas || AViewRect.isEmpty()) return;
    FCanvas->update(AViewRect.translated(GetClientLeft(), GetClientTop()));
}

// ---- band painter ------------------------------------------------------------------------

TstkViewPainter::TstkViewPainter(PstkSubViewProp AOwnerViewProperty)
    : FOwnerViewProperty(AOwnerViewProperty) {}

TstkViewPainter::~TstkViewPainter() = default;

QString TstkViewPainter::GetLeftAxisCaption(double AValue) {
    return QString::number(AValue, 'f', 2);
}

QString TstkViewPainter::GetRightAxisCaption(double AValue) {
    return QString::number(AValue, 'f', 2);
}

// A flat range gives 1 instead of a division by zero. With 200 pixels left after header and gap,
// values from 10 to 20 give 20 pixels per unit.
float TstkViewPainter::HeightPerUnit() {
    if (FMaxValue == FMinValue || !FOwnerViewProperty) return 1;
    return float(FOwnerViewProperty->Height - KLineGeo::C_HeaderHeight - KLineGeo::C_BottomGap) /
           (FMaxValue - FMinValue);
}

float TstkViewPainter::DrawTitleText(const QString& AText, float X, float Y, IstkCanvas& C,
                                     const TstkPaintStyle& AStyle, const TstkStringFormat& AFormat, float S) {
    const QSizeF sz = C.MeasureText(AText, AStyle.Font);
    C.DrawStyledText(AText, QPointF(X + S, Y), AStyle, AFormat);
    return float(sz.width()) + S;
}

// The result is the advance from X: an arrow 12 wide at X = 100 covers 94 to 106, and 6 is
// returned.
float TstkViewPainter::DrawTitleArrow(double V, double P, float X, float Y, IstkCanvas& C,
                                      const TstkPaintTools& PTs) {
    const bool up = V >= P;
    const QString arrow = up ? QStringLiteral("↑") : QStringLiteral("↓");
    const TstkPaintStyle& s = up ? PTs.RiseCol : PTs.FallCol;
    const QSizeF sz = C.MeasureText(arrow, s.Font);
    C.DrawStyledText(arrow, QPointF(X - 6, Y), s, PTs.sfLeftTop);
    return float(sz.width()) - 6;
}
