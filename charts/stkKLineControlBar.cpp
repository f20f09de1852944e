/*
 * Lays buttons out left to right in one row, paints them and maps a click back to a button index.
 * Painting and click testing both run the same layout pass first, which refreshes the first two
 * captions from the attached chart and then stores each button's position and width. Both then
 * read those stored values, so what is drawn and what is hit agree.
 */
#include "stkKLineControlBar.h"

#include "stkKLineView.h"

#include <QPolygonF>

#include <cmath>

TstkKLineControlBar::TstkKLineControlBar(QWidget* ACanvas, TstkPaintTools* APaintTools)
    : TstkViewBase(ACanvas, APaintTools), FFont(QString::fromUtf8(C_PaintFontName)) {
    // The push order below must match C_PeriodButton (0) and C_FQButton (1), since captions are
    // later written through those indexes.
    FFont.setPointSize(9);
    // The data source starts at day bars without adjustment.
    FButtons.push_back(TButtonData::Create(QString::fromUtf8(C_DayDataType[dtDay]), tbsDropDown, 70));
    FButtons.push_back(TButtonData::Create(QString::fromUtf8(C_FQType[fqtNone]), tbsDropDown, 70));
}

int TstkKLineControlBar::AddButton(const TButtonData& AButton) {
    FButtons.push_back(AButton);
    return int(FButtons.size()) - 1;
}

// With a chart attached, a caption set here for button 0 or 1 lasts only until the next layout. An
// index out of range is ignored.
void TstkKLineControlBar::SetButtonCaption(int I, const QString& ACaption) {
    if (I < 0 || I >= ButtonCount()) return;
    FButtons[I].Caption = ACaption;
}

// Without a chart or data source the captions stay as they are, and so does one whose type is
// outside its name table.
void TstkKLineControlBar::SyncCaptions() {
    if (!FKLineView) return;
    const TstkKLineDataSource* ds = FKLineView->GetDataSource();
    if (!ds) return;
    const int period = int(ds->DataType());
    if (period >= 0 && period < int(C_DayDataType.size()))
        FButtons[C_PeriodButton].Caption = QString::fromUtf8(C_DayDataType[period]);
    const int fq = int(ds->FQType());
    if (fq >= 0 && fq < int(C_FQType.size())) FButtons[C_FQButton].Caption = QString::fromUtf8(C_FQType[fq]);
}

void TstkKLineControlBar::LayoutButtons(IstkCanvas& C) {
    SyncCaptions();
    float x = 0;
    for (TButtonData& b : FButtons) {
        // Left drops the fraction while x keeps it, so rounding does not add up along the row. The
        // two initial buttons, 70 wide, start at 0 and 70, and an added one at 140.
        b.Left = int(std::trunc(x));
        switch (b.ButtonType) {
            case tbsButton:
                b.RealWidth = b.Width ? b.Width : 30;
                break;
            case tbsCheck:
            case tbsDropDown:
            case tbsTextButton:
                if (b.Width)
                    b.RealWidth = b.Width;
                else
                    b.RealWidth = float(C.MeasureText(b.Caption, FFont).width()) + 4 +
                                  (b.ButtonType == tbsDropDown ? 0 : C_DropDownWidth);
                break;
            case tbsSeparator:
                b.RealWidth = 5;
                break;
            // Keeps the RealWidth it came with, 0 by default.
            case tbsDivider:
                break;
        }
        x += b.RealWidth;
    }
}

void TstkKLineControlBar::PaintOn(IstkCanvas& C) {
    const int h = GetClientHeight();
    C.FillRect(QRectF(0, 0, GetClientWidth(), h), PTs->BackGround);
    C.DrawRect(QRectF(GetWorkViewLeft(), GetWorkViewTop(), GetWorkViewWidth(), GetWorkViewHeight()),
               PTs->GridFrLine);
    LayoutButtons(C);
    const QColor white(0xFF, 0xFF, 0xFF);
    for (const TButtonData& b : FButtons) {
        const float x = b.Left;
        if (b.ButtonType != tbsCheck && b.ButtonType != tbsDropDown && b.ButtonType != tbsTextButton)
            continue;
        if (b.ButtonType == tbsCheck && b.Checked)
            C.FillRectColor(QRectF(x + 1, 1, b.RealWidth - 1, h - 2), PTs->GridSpLine.Brush.color());
        const int d = b.ButtonType == tbsDropDown ? C_DropDownWidth : 0;
        C.DrawTextInRect(b.Caption, QRectF(x + 2, 2, b.RealWidth - d, h - 1), FFont, white, PTs->sfMiddle);
        C.DrawLine(QPointF(x + b.RealWidth, 0), QPointF(x + b.RealWidth, h - 1), PTs->GridFrLine);
        if (b.ButtonType == tbsDropDown) {
            const float r = x + b.RealWidth;
            C.DrawLine(QPointF(r - C_DropDownWidth, 5), QPointF(r - C_DropDownWidth, h - 6), PTs->GridFrLine);
            const QPointF tri[3] = {{r - 9, 8}, {r - 1, 8}, {r - 5, 17}};
            C.FillPolygon(tri, 3, white, QRectF());
        }
    }
}

int TstkKLineControlBar::DoClick(Qt::MouseButton AButton, Qt::KeyboardModifiers Shift, int X, int Y) {
    // Only measures text, so a click can be tested without a paint.
    TstkRecordingCanvas measure(*PTs);
    LayoutButtons(measure);
    for (int i = ButtonCount() - 1; i >= 0; --i) {
        TButtonData& b = FButtons[i];
        const float left = GetClientLeft() + b.Left;
        if (!(left < X && X < left + b.RealWidth && GetClientTop() < Y && Y < GetClientBottom())) continue;
        if (b.ButtonType == tbsCheck) b.Checked = !b.Checked;
        // With the client left at 0, the first button is hit for X 1 to 69, and 60 to 69 counts as
        // its drop-down part.
        const bool popup = b.ButtonType == tbsDropDown && X >= left + b.RealWidth - C_DropDownWidth;
        // The handler sees the toggled check state, and its caption changes show in the repaint
        // that follows.
        if (FOnClick) FOnClick(this, AButton, Shift, X, Y, i, popup);
        Repaint();
        return i;
    }
    return -1;
}
