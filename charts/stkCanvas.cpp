/*
 * Paints chart primitives in two ways behind one interface: onto a QPainter, or into a list of ops
 * that can be searched afterwards. The painting side remembers the addresses of the last pen and
 * font it set, so a method that changes the painter's pen or font by another way must clear that
 * memory. Axis-parallel one-pixel lines and the vertical runs of polylines leave the stroking path
 * for FillSpan, which writes opaque pixels straight into a 32-bit image when it can. The recording
 * side sends every draw through Add and measures text by the same formula as the painting side, so
 * layouts agree.
 */
#include "stkCanvas.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

IstkCanvas::~IstkCanvas() = default;

// Built on the virtual calls, so a recorder lists it as one fill followed by one text. The fill
// has to come first or it would cover the text. With AX 100, AY 50 and a text of 31.2 x 12.5, w is
// 32 and h is 13; the box starts at x 102 on the right side or at 66 on the left (ending at 98),
// and at y 44, as h / 2 is whole-number division.
void IstkCanvas::DrawAxisText(const QString& AText, const QFont& AFont, const QColor& AColor,
                              const QColor& ABack, int AX, int AY, bool ARight) {
    const QSizeF sz = MeasureText(AText, AFont);
    const int w = int(std::ceil(sz.width())), h = int(std::ceil(sz.height()));
    const QRectF r = ARight ? QRectF(AX + 2, AY - h / 2, w, h) : QRectF(AX - w - 2, AY - h / 2, w, h);
    FillRectColor(r, ABack);
    TstkStringFormat f;
    DrawTextInRect(AText, r, AFont, AColor, f);
}

// Each axis shifts on its own: nothing for near, half the extent for centre, the full extent for
// far. A 40 x 12 text centred both ways on (100, 50) starts at (80, 44); far both ways it starts
// at (60, 38).
QPointF TextOrigin(const QPointF& P, const QSizeF& ASize, const TstkStringFormat& F) {
    auto shift = [](TStringAlignment a, double extent) {
        switch (a) {
            case TStringAlignment::StringAlignmentCenter:
                return -extent / 2;
            case TStringAlignment::StringAlignmentFar:
                return -extent;
            default:
                return 0.0;
        }
    };
    return {P.x() + shift(F.Alignment, ASize.width()), P.y() + shift(F.LineAlignment, ASize.height())};
}

// ---- QPainter ----------------------------------------------------------------------------

TstkPainterCanvas::TstkPainterCanvas(QPainter& APainter) : FPainter(APainter) {
    // FillsAsRect tests this hint, so the rectangle shortcuts for lines work only while it stays
    // off.
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    FPainter.setBrush(Qt::NoBrush);
    // A painter keeps its device while it is active: whether spans may go straight into an
    // image's memory is known once.
    auto* img = dynamic_cast<QImage*>(FPainter.device());
    // These three formats hold a pixel in 4 bytes laid out as a QRgb, which the pointer arithmetic
    // in FillSpan depends on. For another device or format FImage stays null and spans go through
    // the painter.
    if (img && (img->format() == QImage::Format_ARGB32_Premultiplied ||
                img->format() == QImage::Format_ARGB32 || img->format() == QImage::Format_RGB32))
        FImage = img;
}

void TstkPainterCanvas::UsePen(const QPen& APen) {
    // Only the address is compared, so a style's pen must keep its value while it is the current
    // one. Code that sets another pen on the painter resets FPen to null to force the next call
    // through.
    if (FPen == &APen) return;
    // A line covers both of its end points, as the chart's coordinates assume (a flat cap
    // leaves the last pixel out).
    QPen pen = APen;
    if (pen.widthF() <= 1) pen.setCapStyle(Qt::SquareCap);
    FPainter.setPen(pen);
    FPen = &APen;
}

void TstkPainterCanvas::UseFont(const QFont& AFont) {
    // A font the caller made for one text may stand where the last one stood: the same address
    // is the same font only when it also holds the same value.
    if (FFont == &AFont && FPainter.font() == AFont) return;
    FPainter.setFont(AFont);
    FFont = &AFont;
}

void TstkPainterCanvas::FillRect(const QRectF& R, const TstkPaintStyle& S) {
    FPainter.fillRect(R, S.Brush);
}

void TstkPainterCanvas::FillRectColor(const QRectF& R, const QColor& C) {
    FPainter.fillRect(R, C);
}

void TstkPainterCanvas::DrawRect(const QRectF& R, const TstkPaintStyle& S) {
    UsePen(S.Pen);
    FPainter.drawRect(R);
}

void TstkPainterCanvas::DrawLine(const QPointF& A, const QPointF& B, const TstkPaintStyle& S) {
    // Lines with caps other than flat are left to DrawStyledLine, after which the painter's pen is
    // no longer taken as known.
    if (S.StartCap != TGPLineCap::LineCapFlat || S.EndCap != TGPLineCap::LineCapFlat) {
        DrawStyledLine(FPainter, S, A, B);
        FPen = nullptr;
        return;
    }
    const QPoint a = A.toPoint(), b = B.toPoint();
    // The shortcut needs end points already on whole pixels and a shared row or column. From (10,
    // 5) to (10, 9) the rectangle is 1 x 5, as a QRect made from two points includes both.
    if (a == A && b == B && FillsAsRect(S.Pen) && (a.x() == b.x() || a.y() == b.y())) {
        FillSpan(QRect(a, b).normalized(), S.Pen.color());
        return;
    }
    UsePen(S.Pen);
    // Whole-pixel lines take the painter's integer path, several times faster.
    if (a == A && b == B)
        FPainter.drawLine(a, b);
    else
        FPainter.drawLine(A, B);
}

void TstkPainterCanvas::FillSpan(const QRect& R, const QColor& C) {
    // One-pixel rows and columns of an opaque colour straight into the image's memory when the
    // painter draws on a plain 32-bit image without a clip: the same pixels, without the
    // painter's per-row steps. Anything else goes through the painter.
    QImage* img = FImage;
    // Each condition keeps the direct write equal to what the painter would give. A shared image
    // would be copied by bits(), moving its memory while the painter is active; a translucent
    // colour needs blending; a clip would be ignored. The transform is not tested here: callers
    // must first get true from FillsAsRect, so that R is in image pixels.
    const bool direct = img && img->isDetached() && C.alpha() == 255 && !FPainter.hasClipping() &&
                        FPainter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        (R.width() == 1 || R.height() == 1);
    if (!direct) {
        FPainter.fillRect(R, C);
        return;
    }
    // Nothing else bounds the raw writes below, so a span reaching past the image has to be cut
    // here.
    const QRect r = R.intersected(img->rect());
    if (r.isEmpty()) return;
    // With alpha 255 the premultiplied and plain forms of a colour are the same number, so one
    // value serves all three formats.
    const QRgb v = C.rgba();
    const qsizetype stride = img->bytesPerLine();
    uchar* bits = img->bits();
    if (r.width() == 1) {
        // The stride counts bytes and may exceed width times 4, so the column is walked with a
        // byte pointer; the row branch adds left to a QRgb pointer, which counts pixels.
        uchar* p = bits + qsizetype(r.top()) * stride + qsizetype(r.left()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y, p += stride) *reinterpret_cast<QRgb*>(p) = v;
    } else {
        auto* row = reinterpret_cast<QRgb*>(bits + qsizetype(r.top()) * stride) + r.left();
        std::fill(row, row + r.width(), v);
    }
}

bool TstkPainterCanvas::FillsAsRect(const QPen& APen) const {
    // A one-pixel solid line along a pixel row or column covers exactly the rectangle of its end
    // points; the painter fills that rectangle many times faster than it strokes the line.
    return APen.style() == Qt::SolidLine && APen.widthF() <= 1 && APen.brush().style() == Qt::SolidPattern &&
           !FPainter.testRenderHint(QPainter::Antialiasing) && FPainter.transform().isIdentity();
}

void TstkPainterCanvas::DrawLineColor(const QPointF& A, const QPointF& B, const QColor& C) {
    // The colour may be a temporary, so there is no address to remember: the pen is set on each
    // call and FPen is cleared. The square cap keeps both end points covered, as in UsePen.
    FPainter.setPen(QPen(QBrush(C), 1, Qt::SolidLine, Qt::SquareCap));
    FPen = nullptr;
    FPainter.drawLine(A, B);
}

void TstkPainterCanvas::DrawPolyline(const QPointF* APoints, int ACount, const TstkPaintStyle& S) {
    if (ACount < 2) return;
    // On whole pixels (the pen is not antialiased): the painter's integer path, with runs
    // along one pixel column filled as rectangles (the same pixels, far fewer painter steps).
    FIntPoints.resize(size_t(ACount));
    // Rounding comes before the columns are compared, so points at x 7.6 and 8.3 both count as
    // column 8.
    for (int i = 0; i < ACount; ++i) FIntPoints[size_t(i)] = APoints[i].toPoint();
    UsePen(S.Pen);
    if (!FillsAsRect(S.Pen)) {
        FPainter.drawPolyline(FIntPoints.data(), ACount);
        return;
    }
    const QColor color = S.Pen.color();
    // Stretches that move to a new column at every point are stroked; a run of points on one
    // column is the span of its lowest and highest point.
    int i = 0;
    // For columns 1, 2, 3, 3, 3, 4 the first pass strokes points 0 to 2 and fills column 3 over
    // points 2 to 4; the second strokes points 4 to 5. Neighbouring pieces share a point, so no
    // gap opens. Each pass advances: if j stays at i, the next point is on the same column and k
    // moves.
    while (i < ACount - 1) {
        int j = i;
        while (j + 1 < ACount && FIntPoints[size_t(j + 1)].x() != FIntPoints[size_t(j)].x()) ++j;
        if (j > i) FPainter.drawPolyline(FIntPoints.data() + i, j - i + 1);
        int k = j;
        int lo = FIntPoints[size_t(j)].y(), hi = lo;
        while (k + 1 < ACount && FIntPoints[size_t(k + 1)].x() == FIntPoints[size_t(j)].x()) {
            ++k;
            lo = std::min(lo, FIntPoints[size_t(k)].y());
            hi = std::max(hi, FIntPoints[size_t(k)].y());
        }
        // The + 1 makes the span include both its lowest and highest pixel; a run from y 20 to y
        // 25 is 6 rows.
        if (k > j) FillSpan(QRect(FIntPoints[size_t(j)].x(), lo, 1, hi - lo + 1), color);
        i = k;
    }
}

void TstkPainterCanvas::DrawEllipse(const QRectF& R, const TstkPaintStyle& S) {
    UsePen(S.Pen);
    FPainter.drawEllipse(R);
}

// Smoothing is switched on only between save and restore. Left on, it would make FillsAsRect
// refuse every later line. The remembered pen and font are dropped, so the next use sets them
// afresh.
void TstkPainterCanvas::FillEllipse(const QRectF& R, const TstkPaintStyle& S) {
    FPainter.save();
    FPainter.setRenderHint(QPainter::Antialiasing, true);
    FPainter.setPen(Qt::NoPen);
    FPainter.setBrush(S.Brush);
    FPainter.drawEllipse(R);
    FPainter.restore();
    FPen = nullptr;
    FFont = nullptr;
}

void TstkPainterCanvas::FillPolygon(const QPointF* APoints, int ACount, const QColor& C,
                                    const QRectF& AClip) {
    if (ACount < 3) return;
    FPainter.save();
    // The clip replaces any earlier one until restore brings that back. A clip left behind would
    // cut later drawing and also turn off the direct writes in FillSpan.
    if (!AClip.isEmpty()) FPainter.setClipRect(AClip);
    FPainter.setPen(Qt::NoPen);
    FPainter.setBrush(C);
    FPainter.drawPolygon(APoints, ACount);
    FPainter.restore();
    FPen = nullptr;
    FFont = nullptr;
}

void TstkPainterCanvas::FillGradient(const QRectF& R, const QColor& ATop, const QColor& ABottom) {
    // Both ends have the same x, so the colour changes only from top to bottom.
    QLinearGradient g(R.topLeft(), R.bottomLeft());
    g.setColorAt(0, ATop);
    g.setColorAt(1, ABottom);
    FPainter.fillRect(R, g);
}

namespace {
// A box around P that a text of any length fits, aligned as the format says.
QRectF textBox(const QPointF& P, const TstkStringFormat& F) {
    // The painter aligns the text inside this box, so no measuring is needed. Centred at 100 the
    // box runs from -1900 to 2100 and its middle is 100; aligned far it runs from -3900 to 100.
    constexpr double big = 4000;
    auto start = [](TStringAlignment a, double at) {
        switch (a) {
            case TStringAlignment::StringAlignmentCenter:
                return at - big / 2;
            case TStringAlignment::StringAlignmentFar:
                return at - big;
            default:
                return at;
        }
    };
    return {start(F.Alignment, P.x()), start(F.LineAlignment, P.y()), big, big};
}
}  // namespace

void TstkPainterCanvas::DrawText(const QString& AText, const QPointF& P, const TstkPaintStyle& AFontStyle,
                                 const QColor& AColor, const TstkStringFormat& AFormat) {
    UseFont(AFontStyle.Font);
    FPainter.setPen(AColor);
    FPen = nullptr;
    FPainter.drawText(textBox(P, AFormat), int(AFormat.Flags()) | Qt::TextDontClip, AText);
}

// Unlike DrawText, this leaves out TextDontClip, so text that overflows R is cut at its edges.
void TstkPainterCanvas::DrawTextInRect(const QString& AText, const QRectF& R, const QFont& AFont,
                                       const QColor& AColor, const TstkStringFormat& AFormat) {
    UseFont(AFont);
    FPainter.setPen(AColor);
    FPen = nullptr;
    FPainter.drawText(R, int(AFormat.Flags()), AText);
}

QSizeF TstkPainterCanvas::MeasureText(const QString& AText, const QFont& AFont) {
    QFontMetricsF m(AFont);
    // The height is the font's and does not depend on the text: an empty string has width 0 but
    // full height.
    return {m.horizontalAdvance(AText), m.height()};
}

void TstkPainterCanvas::DrawImage(const QPointF& ATarget, const QImage& AImage, const QRect& ASource) {
    FPainter.drawImage(ATarget, AImage, ASource);
}

// ---- recorder ----------------------------------------------------------------------------

TstkRecordingCanvas::TstkRecordingCanvas(const TstkPaintTools& APalette) {
    // Styles are known by their address inside APalette, so that palette must stay in place while
    // the recorder is used. A copy of a style has another address and is reported as "?".
    for (const auto& named : TstkPaintTools::Styles())
        FNames[&(APalette.*(named.Style))] = QString::fromLatin1(named.Name);
}

QString TstkRecordingCanvas::StyleName(const TstkPaintStyle& S) const {
    auto it = FNames.find(&S);
    return it == FNames.end() ? QStringLiteral("?") : it->second;
}

// The reference points into FOps and holds only until the next op is added, so callers fill in
// their fields at once. A null S leaves the style name empty, which tells a plain colour from an
// unknown style.
TstkCanvasOp& TstkRecordingCanvas::Add(TstkCanvasOp::TKind K, const TstkPaintStyle* S, const QColor& C) {
    TstkCanvasOp op;
    op.Kind = K;
    if (S) op.Style = StyleName(*S);
    op.Color = C;
    FOps.push_back(std::move(op));
    return FOps.back();
}

void TstkRecordingCanvas::FillRect(const QRectF& R, const TstkPaintStyle& S) {
    Add(TstkCanvasOp::kFillRect, &S, S.Brush.color()).Rect = R;
}

void TstkRecordingCanvas::FillRectColor(const QRectF& R, const QColor& C) {
    Add(TstkCanvasOp::kFillRect, nullptr, C).Rect = R;
}

void TstkRecordingCanvas::DrawRect(const QRectF& R, const TstkPaintStyle& S) {
    Add(TstkCanvasOp::kDrawRect, &S, S.Pen.color()).Rect = R;
}

void TstkRecordingCanvas::DrawLine(const QPointF& A, const QPointF& B, const TstkPaintStyle& S) {
    auto& op = Add(TstkCanvasOp::kLine, &S, S.Pen.color());
    op.P1 = A;
    op.P2 = B;
    op.ArrowAtStart = S.StartCap == TGPLineCap::LineCapArrowAnchor;
}

void TstkRecordingCanvas::DrawLineColor(const QPointF& A, const QPointF& B, const QColor& C) {
    auto& op = Add(TstkCanvasOp::kLine, nullptr, C);
    op.P1 = A;
    op.P2 = B;
}

void TstkRecordingCanvas::DrawPolyline(const QPointF* APoints, int ACount, const TstkPaintStyle& S) {
    if (ACount < 2) return;
    auto& op = Add(TstkCanvasOp::kPolyline, &S, S.Pen.color());
    // The points are copied because callers may reuse their buffer for the next line. They are
    // kept as given, without the rounding the painter canvas does.
    op.Points = QVector<QPointF>(APoints, APoints + ACount);
}

void TstkRecordingCanvas::DrawEllipse(const QRectF& R, const TstkPaintStyle& S) {
    Add(TstkCanvasOp::kEllipse, &S, S.Pen.color()).Rect = R;
}

void TstkRecordingCanvas::FillEllipse(const QRectF& R, const TstkPaintStyle& S) {
    Add(TstkCanvasOp::kFillEllipse, &S, S.Brush.color()).Rect = R;
}

void TstkRecordingCanvas::FillPolygon(const QPointF* APoints, int ACount, const QColor& C,
                                      const QRectF& AClip) {
    if (ACount < 3) return;
    auto& op = Add(TstkCanvasOp::kPolygon, nullptr, C);
    op.Points = QVector<QPointF>(APoints, APoints + ACount);
    op.Rect = AClip;
}

void TstkRecordingCanvas::FillGradient(const QRectF& R, const QColor& ATop, const QColor& ABottom) {
    // The op has a single colour, and it holds the top one.
    Add(TstkCanvasOp::kGradient, nullptr, ATop).Rect = R;
}

void TstkRecordingCanvas::DrawText(const QString& AText, const QPointF& P, const TstkPaintStyle& AFontStyle,
                                   const QColor& AColor, const TstkStringFormat& AFormat) {
    auto& op = Add(TstkCanvasOp::kText, &AFontStyle, AColor);
    op.Text = AText;
    op.P1 = P;
    op.FontFamily = AFontStyle.Font.family();
    op.Align = AFormat.Flags();
    const QSizeF sz = MeasureText(AText, AFontStyle.Font);
    // P is the anchor the format names, so the box is moved to its real top-left corner before it
    // is stored.
    op.Rect = QRectF(TextOrigin(P, sz, AFormat), sz);
    op.TextBox = op.Rect;
}

void TstkRecordingCanvas::DrawTextInRect(const QString& AText, const QRectF& R, const QFont& AFont,
                                         const QColor& AColor, const TstkStringFormat& AFormat) {
    auto& op = Add(TstkCanvasOp::kText, nullptr, AColor);
    op.Text = AText;
    op.Rect = R;
    op.P1 = R.topLeft();
    op.FontFamily = AFont.family();
    op.Align = AFormat.Flags();
    // Rect keeps the rectangle asked for, while TextBox is where the aligned text falls within it.
    op.TextBox = QFontMetricsF(AFont).boundingRect(R, int(op.Align), AText);
}

QSizeF TstkRecordingCanvas::MeasureText(const QString& AText, const QFont& AFont) {
    QFontMetricsF m(AFont);
    return {m.horizontalAdvance(AText), m.height()};
}

void TstkRecordingCanvas::DrawImage(const QPointF& ATarget, const QImage& AImage, const QRect& ASource) {
    // The target takes the size of the source part, since DrawImage does not scale. The pixels are
    // not kept.
    Add(TstkCanvasOp::kImage, nullptr, QColor()).Rect = QRectF(ATarget, ASource.size());
}

// Returns copies in drawing order, which stay usable after Clear.
std::vector<TstkCanvasOp> TstkRecordingCanvas::OfKind(TstkCanvasOp::TKind AKind) const {
    std::vector<TstkCanvasOp> out;
    for (const auto& op : FOps)
        if (op.Kind == AKind) out.push_back(op);
    return out;
}

// Gives the first op whose whole text matches, or null. The pointer is into FOps, so further
// drawing or Clear ends its use.
const TstkCanvasOp* TstkRecordingCanvas::FindText(const QString& AText) const {
    for (const auto& op : FOps)
        if (op.Kind == TstkCanvasOp::kText && op.Text == AText) return &op;
    return nullptr;
}
