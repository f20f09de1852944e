#pragma once
// The sector money-flow chart: one bar per sector or stock for its net inflow (bought minus
// sold), inflows in red on the left, outflows in green on the right, on a dark gradient plot
// with a dotted value grid, the scale in the chosen unit, the "流进" / "流出" arrows, the names
// under the bars and a large title. A painter draws into a rectangle of its window; the window
// shows the painter's picture in its paint event and tells it where the mouse is.
//
// Paint renders the whole chart into an off-screen picture and asks the window to show it in
// one step; moving the mouse to another column repaints only the two name boxes that change.
#include "IlvoViewRows.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;

// One bar.
struct TIlvoViewDataRec {
    uint8_t Market = 0;  // market of a stock row; 0 for sector rows
    QString Code;
    QString Name;     // written under the bar
    double Buy = 0;   // amount bought (inflow), yuan
    double Sell = 0;  // amount sold (outflow), yuan

    static TIlvoViewDataRec Create(uint8_t AMarket, const QString& ACode, const QString& AName, double ABuy,
                                   double ASell) {
        return {AMarket, ACode, AName, ABuy, ASell};
    }
    // The net inflow, which decides colour, side and height.
    double GetJZ() const { return Buy - Sell; }
};

// One name box under a bar, in the painter's own coordinates.
struct TBottomTitleRec {
    QRect Rect;
    int Index = 0;  // the row in the data list
};

enum TStyleType : uint8_t { stDefault, stASC, stDESC };

class TIlvoViewDataPainter {
public:
    static constexpr int C_BarWidth = 20;
    static constexpr int C_GridStep = 25;

    explicit TIlvoViewDataPainter(QWidget* AForm);
    virtual ~TIlvoViewDataPainter();
    TIlvoViewDataPainter(const TIlvoViewDataPainter&) = delete;
    TIlvoViewDataPainter& operator=(const TIlvoViewDataPainter&) = delete;

    void SetMainTitle(const QString& V) { FMainTitle = V; }
    void SetLeftAxisUnitTitle(const QString& V) { FLeftAxisUnitTitle = V; }
    void SetLeftAxisFormat(const QString& V) { FLeftAxisFormat = V; }
    void SetLeftAxisScaleNum(double V) { FLeftAxisScaleNum = V; }
    void SetColumnSpace(int V) { FColumnSpace = V; }
    void SetLeftAxisWidth(int V) { FLeftAxisWidth = V; }
    void SetRightAxisWidth(int V) { FRightAxisWidth = V; }
    void SetTopAxisHeight(int V) { FTopAxisHeight = V; }
    void SetBottomAxisHeight(int V) { FBottomAxisHeight = V; }
    void SetStyleType(TStyleType V) { FStyleType = V; }
    void SetDataSource(std::vector<TIlvoViewDataRec> V) { FDataSource = std::move(V); }

    QString MainTitle() const { return FMainTitle; }
    QString LeftAxisUnitTitle() const { return FLeftAxisUnitTitle; }
    QString LeftAxisFormat() const { return FLeftAxisFormat; }
    double LeftAxisScaleNum() const { return FLeftAxisScaleNum; }
    int ColumnSpace() const { return FColumnSpace; }

    // Renders the chart into the off-screen picture and asks the window to show it.
    virtual void Paint();
    // Shows the last picture and the highlighted name; the window's paint event calls it.
    void DrawTo(QPainter& APainter) const;
    // Mouse moved to (AX, AY) in the window's client coordinates.
    void SetCursorPos(int AX, int AY);
    // The column under (AX, AY); -1 for none.
    int GetBottomTitleIndexFromPt(int AX, int AY) const;

    int GetLeftAxis() const { return FLeftAxisWidth; }
    int GetRightAxis() const { return ClientRect.width() - FRightAxisWidth; }
    int GetTopAxis() const { return FTopAxisHeight; }
    int GetBottomAxis() const { return ClientRect.height() - FBottomAxisHeight; }
    int GetPaintHeight() const { return GetBottomAxis() - GetTopAxis(); }
    int GetPaintWidth() const { return GetRightAxis() - GetLeftAxis(); }

    const QImage& Picture() const { return FPicture; }
    int CurrentIndex() const { return FCurrentIndex; }
    // The scale label of grid line AIndex as the last Paint wrote it.
    QString GridLabel(int AIndex) const;
    int GridLineCount() const;

    std::vector<TIlvoViewDataRec> FDataSource;  // the bars, in the order given
    QRect ClientRect;                           // in the window's client coordinates
    std::vector<TBottomTitleRec> BottomTitles;  // name boxes of the last Paint, in bar order
    QImage intfRiseBitmap;                      // fills inflow bars; null for the gradient
    QImage intfFallBitmap;                      // fills outflow bars; null for the gradient

private:
    QRect WindowRectOf(const TBottomTitleRec& ATitle) const;
    double Scale() const;  // data units per pixel of the last Paint; 0 when nothing to scale
    void DrawHighlight(QPainter& APainter, int AIndex, bool AOn) const;

    int FBottomAxisHeight_Auto = 0;
    int FLeftAxisWidth_Auto = 0;
    int FBottomAxisHeight = 65;
    int FRightAxisWidth = 50;
    int FLeftAxisWidth = 50;
    int FTopAxisHeight = 50;
    QPoint FCurrentPt;
    int FCurrentIndex = -1;
    QPointer<QWidget> FForm;
    TStyleType FStyleType = stDefault;
    QString FMainTitle;
    QString FLeftAxisFormat = QStringLiteral("0.00");
    double FLeftAxisScaleNum = 1.0;
    QString FLeftAxisUnitTitle;
    int FColumnSpace = 1;
    QImage FPicture;
    double FScale = 0;
};
