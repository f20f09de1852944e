#pragma once
// The one drawing surface every chart view paints through: TstkPainterCanvas draws with a
// QPainter (on the back buffer or the window), TstkRecordingCanvas lists what was drawn with
// which palette style, for tests and diagnostics. Pens, brushes and fonts come from palette
// styles (TstkPaintStyle); the few fixed colours of the system are passed as QColor.
#include "stkPaintStyles.h"

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <unordered_map>
#include <vector>

class QPainter;

class IstkCanvas {
public:
    virtual ~IstkCanvas();

    // Filled with the style's brush colour.
    virtual void FillRect(const QRectF& R, const TstkPaintStyle& S) = 0;
    virtual void FillRectColor(const QRectF& R, const QColor& C) = 0;
    // Outline with the style's pen, (x, y) to (x + w, y + h) inclusive.
    virtual void DrawRect(const QRectF& R, const TstkPaintStyle& S) = 0;
    // A line with the style's pen and its arrow caps.
    virtual void DrawLine(const QPointF& A, const QPointF& B, const TstkPaintStyle& S) = 0;
    virtual void DrawLineColor(const QPointF& A, const QPointF& B, const QColor& C) = 0;
    // A polyline through APoints with the style's pen (nothing for fewer than two points).
    virtual void DrawPolyline(const QPointF* APoints, int ACount, const TstkPaintStyle& S) = 0;
    virtual void DrawEllipse(const QRectF& R, const TstkPaintStyle& S) = 0;
    virtual void FillEllipse(const QRectF& R, const TstkPaintStyle& S) = 0;
    // A polygon filled with a colour, optionally clipped to AClip (empty: no clip).
    virtual void FillPolygon(const QPointF* APoints, int ACount, const QColor& C, const QRectF& AClip) = 0;
    // A rectangle filled with a vertical gradient from ATop to ABottom.
    virtual void FillGradient(const QRectF& R, const QColor& ATop, const QColor& ABottom) = 0;
    // Text at a point in a format (the point is the corner or edge the format names), with the
    // font of AFontStyle and the brush colour AColor.
    virtual void DrawText(const QString& AText, const QPointF& P, const TstkPaintStyle& AFontStyle,
                          const QColor& AColor, const TstkStringFormat& AFormat) = 0;
    // Text laid out in a rectangle.
    virtual void DrawTextInRect(const QString& AText, const QRectF& R, const QFont& AFont,
                                const QColor& AColor, const TstkStringFormat& AFormat) = 0;
    // Text on an opaque background, standing right (ARight) or left of AX and centred on AY.
    void DrawAxisText(const QString& AText, const QFont& AFont, const QColor& AColor, const QColor& ABack,
                      int AX, int AY, bool ARight);
    // Width and height of a text in a font.
    virtual QSizeF MeasureText(const QString& AText, const QFont& AFont) = 0;
    // Copies part of an image (the back buffer) to ATarget.
    virtual void DrawImage(const QPointF& ATarget, const QImage& AImage, const QRect& ASource) = 0;

    // Convenience: text in a style's font and brush.
    void DrawStyledText(const QString& AText, const QPointF& P, const TstkPaintStyle& S,
                        const TstkStringFormat& F) {
        DrawText(AText, P, S, S.Brush.color(), F);
    }
};

// The top-left corner of a text box of size ASize standing at P in format F.
QPointF TextOrigin(const QPointF& P, const QSizeF& ASize, const TstkStringFormat& F);

class TstkPainterCanvas : public IstkCanvas {
public:
    explicit TstkPainterCanvas(QPainter& APainter);

    void FillRect(const QRectF& R, const TstkPaintStyle& S) override;
    void FillRectColor(const QRectF& R, const QColor& C) override;
    void DrawRect(const QRectF& R, const TstkPaintStyle& S) override;
    void DrawLine(const QPointF& A, const QPointF& B, const TstkPaintStyle& S) override;
    void DrawLineColor(const QPointF& A, const QPointF& B, const QColor& C) override;
    void DrawPolyline(const QPointF* APoints, int ACount, const TstkPaintStyle& S) override;
    void DrawEllipse(const QRectF& R, const TstkPaintStyle& S) override;
    void FillEllipse(const QRectF& R, const TstkPaintStyle& S) override;
    void FillPolygon(const QPointF* APoints, int ACount, const QColor& C, const QRectF& AClip) override;
    void FillGradient(const QRectF& R, const QColor& ATop, const QColor& ABottom) override;
    void DrawText(const QString& AText, const QPointF& P, const TstkPaintStyle& AFontStyle,
                  const QColor& AColor, const TstkStringFormat& AFormat) override;
    void DrawTextInRect(const QString& AText, const QRectF& R, const QFont& AFont, const QColor& AColor,
                        const TstkStringFormat& AFormat) override;
    QSizeF MeasureText(const QString& AText, const QFont& AFont) override;
    void DrawImage(const QPointF& ATarget, const QImage& AImage, const QRect& ASource) override;

    QPainter& Painter() { return FPainter; }

private:
    void UsePen(const QPen& APen);
    void UseFont(const QFont& AFont);
    bool FillsAsRect(const QPen& APen) const;
    void FillSpan(const QRect& R, const QColor& C);

    QPainter& FPainter;
    QImage* FImage = nullptr;  // the painter's device when spans may be written straight into it
    // What the painter holds, so that runs of one style do not reset it per primitive.
    const QPen* FPen = nullptr;
    const QFont* FFont = nullptr;
    std::vector<QPoint> FIntPoints;
};

// One drawn primitive.
struct TstkCanvasOp {
    enum TKind {
        kFillRect,
        kDrawRect,
        kLine,
        kPolyline,
        kEllipse,
        kFillEllipse,
        kPolygon,
        kGradient,
        kText,
        kImage
    } Kind = kFillRect;
    QString Style;   // palette style name; empty when a plain colour was given
    QColor Color;    // the pen, brush or text colour used
    QRectF Rect;     // rectangles and ellipses; a text's box or rectangle; an image's target
    QRectF TextBox;  // a text's own box, also when it was laid out in a larger rectangle
    QPointF P1, P2;
    QVector<QPointF> Points;
    QString Text;
    QString FontFamily;
    Qt::Alignment Align = {};
    bool ArrowAtStart = false;
};

class TstkRecordingCanvas : public IstkCanvas {
public:
    // Style names are looked up in APalette; texts are measured with AMeasureFonts' metrics.
    explicit TstkRecordingCanvas(const TstkPaintTools& APalette);

    void FillRect(const QRectF& R, const TstkPaintStyle& S) override;
    void FillRectColor(const QRectF& R, const QColor& C) override;
    void DrawRect(const QRectF& R, const TstkPaintStyle& S) override;
    void DrawLine(const QPointF& A, const QPointF& B, const TstkPaintStyle& S) override;
    void DrawLineColor(const QPointF& A, const QPointF& B, const QColor& C) override;
    void DrawPolyline(const QPointF* APoints, int ACount, const TstkPaintStyle& S) override;
    void DrawEllipse(const QRectF& R, const TstkPaintStyle& S) override;
    void FillEllipse(const QRectF& R, const TstkPaintStyle& S) override;
    void FillPolygon(const QPointF* APoints, int ACount, const QColor& C, const QRectF& AClip) override;
    void FillGradient(const QRectF& R, const QColor& ATop, const QColor& ABottom) override;
    void DrawText(const QString& AText, const QPointF& P, const TstkPaintStyle& AFontStyle,
                  const QColor& AColor, const TstkStringFormat& AFormat) override;
    void DrawTextInRect(const QString& AText, const QRectF& R, const QFont& AFont, const QColor& AColor,
                        const TstkStringFormat& AFormat) override;
    QSizeF MeasureText(const QString& AText, const QFont& AFont) override;
    void DrawImage(const QPointF& ATarget, const QImage& AImage, const QRect& ASource) override;

    const std::vector<TstkCanvasOp>& Ops() const { return FOps; }
    void Clear() { FOps.clear(); }
    // The ops of one kind, or with one text.
    std::vector<TstkCanvasOp> OfKind(TstkCanvasOp::TKind AKind) const;
    std::vector<TstkCanvasOp> Texts() const { return OfKind(TstkCanvasOp::kText); }
    const TstkCanvasOp* FindText(const QString& AText) const;

private:
    QString StyleName(const TstkPaintStyle& S) const;
    TstkCanvasOp& Add(TstkCanvasOp::TKind K, const TstkPaintStyle* S, const QColor& C);

    std::unordered_map<const TstkPaintStyle*, QString> FNames;
    std::vector<TstkCanvasOp> FOps;
};
