#pragma once
// The strip of text buttons above the K-line chart: it draws them, finds the button under a
// click, toggles check buttons and reports the click to its owner. The chart window steps the
// period with button 0 and the ex-rights mode with button 1 (each also with a drop-down list),
// so those two captions always show the attached chart's current period and mode.
#include "stkViewBase.h"

#include <QString>

#include <functional>
#include <vector>

class TstkKLinePainter;

enum TToolButtonStyle : uint8_t { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider, tbsTextButton };

struct TButtonData {
    QString Caption;
    TToolButtonStyle ButtonType = tbsButton;
    int Width = 0;  // 0: measured
    int Left = 0;
    float RealWidth = 0;
    bool Checked = false;

    static TButtonData Create(const QString& ACaption, TToolButtonStyle AType, int AWidth) {
        TButtonData b;
        b.Caption = ACaption;
        b.ButtonType = AType;
        b.Width = AWidth;
        return b;
    }
};

class TstkKLineControlBar;
using TClickEvent =
    std::function<void(TstkKLineControlBar* Sender, Qt::MouseButton AButton, Qt::KeyboardModifiers Shift,
                       int AX, int AY, int AIndex, bool AIsPopupMenu)>;

class TstkKLineControlBar : public TstkViewBase {
public:
    enum { C_PeriodButton = 0, C_FQButton = 1 };
    // Width of the drop-down part at a button's right end.
    static constexpr int C_DropDownWidth = 10;

    TstkKLineControlBar(QWidget* ACanvas, TstkPaintTools* APaintTools);

    void SetKLineView(TstkKLinePainter* AView) { FKLineView = AView; }
    TstkKLinePainter* GetKLineView() const { return FKLineView; }
    void SetOnClick(TClickEvent AOnClick) { FOnClick = std::move(AOnClick); }

    // A click at (X, Y) in window coordinates: the index of the button hit, -1 for none.
    int DoClick(Qt::MouseButton AButton, Qt::KeyboardModifiers Shift, int X, int Y);

    int ButtonCount() const { return int(FButtons.size()); }
    const TButtonData& Button(int I) const { return FButtons.at(I); }
    int AddButton(const TButtonData& AButton);
    void SetButtonCaption(int I, const QString& ACaption);

    void PaintOn(IstkCanvas& C) override;

    // The strip's font ("宋体" 9 points through the CJK mapping).
    const QFont& Font() const { return FFont; }

private:
    // Captions of the period and ex-rights buttons from the attached chart.
    void SyncCaptions();
    // Button positions and widths, measured with C; also done before a click is tested, so
    // that a click before the first paint finds its button.
    void LayoutButtons(IstkCanvas& C);

    TstkKLinePainter* FKLineView = nullptr;
    TClickEvent FOnClick;
    std::vector<TButtonData> FButtons;
    QFont FFont;
};
