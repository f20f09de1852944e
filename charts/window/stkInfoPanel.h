#pragma once
// The quote panel at the right edge of the chart window: the stock's code and name, the order
// book (five or ten levels a side) and nine rows of two figures. Its numbers come from the
// client quote record of the bound market's store (TstkInfoFigures computes them).
#include <QString>

#include <string>

#include "stkInfoFigures.h"
#include "stkViewBase.h"

class TClientFileManater;

class TstkInfoPanel : public TstkViewBase {
public:
    TstkInfoPanel(QWidget* ACanvas, TstkPaintTools* APaintTools);

    void SetFileManager(TClientFileManater* AFileManager) { FFileManager = AFileManager; }
    TClientFileManater* FileManager() const { return FFileManager; }
    // A new stock: figures emptied, the name from the store's code table, repainted.
    void SetCode(const std::string& ACode);
    void SetName(const QString& AName) { FName = AName; }
    // The quote from the store's client quote file; nothing without a store.
    void ReloadData();
    void SetBuySellMarketType(TBuySellMarketType AType) { FFigures.SetBuySellMarketType(AType); }

    const std::string& Code() const { return FCode; }
    const QString& Name() const { return FName; }
    int PanelWidth() const { return FWidth; }
    int RowHeight() const { return int(FFontHeight); }
    const TstkInfoFigures& Figures() const { return FFigures; }

    void PaintOn(IstkCanvas& C) override;
    // The smallest size a number of the panel is drawn in when it does not fit its place.
    static constexpr int C_MinNumberPoints = 7;

private:
    const QColor& ShadeColor(TInfoShade AShade) const;

    int FWidth = 200;
    int FPanelHeaderHeight = 24;
    QString FName;
    std::string FCode;
    TClientFileManater* FFileManager = nullptr;
    TstkInfoFigures FFigures;
    float FFontWidth = 12, FFontHeight = 16;
    QFont FCodeFont, FRowFont;
};
