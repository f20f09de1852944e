/*
 * Paints the figures of one bar into an image held by the widget and copies that image out on
 * every paint event. SetInfoData stores the record, redraws the image at once and lets the window
 * appear, while ClearInfoData drops the record and hides it. The stored record also lets a resize
 * rebuild the picture without asking the chart again.
 */
#include "stkKLineInfoForm.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdio>

QString SizeText(double AValue) {
    char buf[32];
    // Both limits are strict: 10000 still prints as "10000", while 56800 prints as 5.68万.
    if (AValue > 100000000.0)
        std::snprintf(buf, sizeof buf, "%.2f亿", AValue / 100000000.0);
    else if (AValue > 10000.0)
        std::snprintf(buf, sizeof buf, "%.2f万", AValue / 10000.0);
    else
        std::snprintf(buf, sizeof buf, "%.0f", AValue);
    return QString::fromUtf8(buf);
}

TstkKLineInfoFormBase::TstkKLineInfoFormBase(QWidget* AParent, TstkPaintTools* APaintTools)
    : QWidget(AParent), PTs(APaintTools) {
    // Qt then skips erasing the background, so paintEvent has to cover the whole widget; the image
    // has the widget's size and does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(C_Width, C_Height);
    // A widget that is not yet shown gets its resize event later, but SetInfoData may draw before
    // that and needs an image.
    ReCreateBuffer();
}

void TstkKLineInfoFormBase::ReCreateBuffer() {
    // A zero side would give a null image, on which QPainter cannot work.
    FBufferMemory.Reshape(FDoubleBufferBitmap, std::max(width(), 1), std::max(height(), 1));
    if (FHasData) {
        QPainter p(&FDoubleBufferBitmap);
        TstkPainterCanvas c(p);
        PaintBuffer(c, FData);
    }
}

void TstkKLineInfoFormBase::SetInfoData(const TDataRec& AData) {
    FData = AData;
    FHasData = true;
    {
        QPainter p(&FDoubleBufferBitmap);
        TstkPainterCanvas c(p);
        PaintBuffer(c, FData);
    }
    update();
    if (FMayShow && isHidden()) show();
}

void TstkKLineInfoFormBase::ClearInfoData() {
    FHasData = false;
    FData = TDataRec{};
    FDoubleBufferBitmap.fill(Qt::black);
    hide();
}

void TstkKLineInfoFormBase::SetMayShow(bool AMayShow) {
    FMayShow = AMayShow;
    setVisible(FMayShow && FHasData);
}

void TstkKLineInfoFormBase::PaintBuffer(IstkCanvas& C, const TDataRec& D) const {
    const int W = FDoubleBufferBitmap.width(), H = FDoubleBufferBitmap.height();
    C.FillRect(QRectF(0, 0, W, H), PTs->KColInfoBack);
    C.DrawRect(QRectF(0, 0, W - 1, H - 1), PTs->KColInfoBack);
    auto priceStyle = [&](double v) -> const TstkPaintStyle& {
        // The first bar has no previous close, and comparing with its 0 would paint every price as
        // risen. With a previous close of 10, 10.20 is a rise and 9.90 a fall.
        if (D.index == 0 || v == D.PrvClose) return PTs->KColInfoEqu;
        return v > D.PrvClose ? PTs->KColInfoRise : PTs->KColInfoFall;
    };
    const QColor other = PTs->KColInfoOther.Brush.color();
    auto num = [](double v) { return QString::number(v, 'f', 2); };
    struct TLine {
        QString Text;
        bool Caption;
        QColor Color;
    };
    const QColor title = PTs->KColInfoTitle.Brush.color();
    const TLine lines[17] = {
        {QStringLiteral("时  间"), true, title},
        {D.Date.isValid() ? D.Date.toString(QStringLiteral("yyyy")) : QString(), false, other},
        {D.Date.isValid() ? D.Date.toString(QStringLiteral("MM-dd")) : QString(), false, other},
        {QStringLiteral("数值  "), true, title},
        {num(0), false, other},
        {QStringLiteral("开盘价"), true, title},
        {num(D.Open), false, priceStyle(D.Open).Brush.color()},
        {QStringLiteral("最高价"), true, title},
        {num(D.High), false, priceStyle(D.High).Brush.color()},
        {QStringLiteral("最低价"), true, title},
        {num(D.Low), false, priceStyle(D.Low).Brush.color()},
        {QStringLiteral("收盘价"), true, title},
        {num(D.Close), false, priceStyle(D.Close).Brush.color()},
        {QStringLiteral("成交量"), true, title},
        {SizeText(D.Volume), false, other},
        {QStringLiteral("成交额"), true, title},
        {SizeText(D.Amount), false, other},
    };
    // The 17 rows are 14 pixels apart, so the last starts at 2 + 16 * 14 = 226, inside the 300 of
    // C_Height.
    float y = 2;
    for (const TLine& l : lines) {
        if (l.Caption)
            C.DrawText(l.Text, QPointF(2, y), PTs->KColInfoOther, l.Color, PTs->sfLeftTop);
        else
            // Right-aligned 2 pixels inside the frame, so that no glyph touches or crosses it.
            C.DrawText(l.Text, QPointF(W - 2, y), PTs->KColInfoOther, l.Color, PTs->sfRightTop);
        y += 14;
    }
}

void TstkKLineInfoFormBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, FDoubleBufferBitmap);
}

void TstkKLineInfoFormBase::mousePressEvent(QMouseEvent* AEvent) {
    if (AEvent->button() == Qt::LeftButton) FDragOffset = AEvent->position().toPoint();
}

void TstkKLineInfoFormBase::mouseMoveEvent(QMouseEvent* AEvent) {
    if (!(AEvent->buttons() & Qt::LeftButton)) return;
    // The event position is relative to this window, so taking off the grab offset keeps the
    // pressed point under the cursor.
    move(mapToParent(AEvent->position().toPoint() - FDragOffset));
}

void TstkKLineInfoFormBase::resizeEvent(QResizeEvent*) {
    ReCreateBuffer();
}
