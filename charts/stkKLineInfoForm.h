#pragma once
// The small floating window over the K-line chart that lists the figures of the bar under the
// cursor: date, open, high, low, close, volume and amount, prices coloured against the previous
// bar's close. It draws into its own back buffer; any point of it drags it around its parent.
#include "stkBackBuffer.h"
#include "stkCanvas.h"
#include "stkPaintStyles.h"

#include <QDate>
#include <QImage>
#include <QWidget>

struct TDataRec {
    QDate Date;
    double Value = 0;
    double Open = 0, High = 0, Low = 0, Close = 0, Volume = 0, Amount = 0;
    double PrvClose = 0;  // 0 for the first bar
    int index = 0;
    int Count = 0;
};

// 1.23亿 above 100 000 000, 5.68万 above 10 000, else the whole number.
QString SizeText(double AValue);

class TstkKLineInfoFormBase : public QWidget {
    Q_OBJECT
public:
    // Shown only once it has a bar to tell about: an empty box would hide the axis under it.
    bool HasData() const { return FHasData; }
    // Whether a new bar may show the window: not while its chart is hidden behind another one
    // (the hidden chart still takes keys and repaints).
    void SetMayShow(bool AMayShow);
    bool MayShow() const { return FMayShow; }
    static constexpr int C_Width = 65;
    static constexpr int C_Height = 300;

    TstkKLineInfoFormBase(QWidget* AParent, TstkPaintTools* APaintTools);

    void ReCreateBuffer();
    // Draws the bar into the buffer, shows it and the window.
    virtual void SetInfoData(const TDataRec& AData);
    // No bar to tell about: the window goes until the next one.
    void ClearInfoData();
    // The drawing alone, on any canvas.
    void PaintBuffer(IstkCanvas& C, const TDataRec& AData) const;
    const QImage& BackBuffer() const { return FDoubleBufferBitmap; }
    const TDataRec& InfoData() const { return FData; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TstkPaintTools* PTs;
    TstkBackBuffer FBufferMemory;
    QImage FDoubleBufferBitmap;
    TDataRec FData;
    QPoint FDragOffset;
    bool FHasData = false;
    bool FMayShow = true;
};
