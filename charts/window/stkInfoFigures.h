#pragma once
// The quote panel's numbers without drawing: the order-book levels and the eighteen figures
// (two a row) read from a stock's quote, with the texts and colour rules the panel shows them
// with. The panel view (TstkInfoPanel) draws what this computes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stkType.h"

enum TBuySellMarketType : uint8_t { bsmt5Level, bsmt10Level };

// How a figure is coloured: by comparison with its CompVal, or in a fixed palette style.
enum class TInfoColour : uint8_t { Compare, Name, FallInfo, RiseInfo };
// The result of a comparison colour, or the fixed style.
enum class TInfoShade : uint8_t { Rise, Equal, Fall, Name, FallInfo, RiseInfo, GridTitle };

struct TBuySellData {
    float Price = 0;
    float Volume = 0;
    int PosY = 0;
};

struct TInfoSecData {
    std::string Caption;  // UTF-8
    float Data = 0;
    std::string Format;  // a float pattern ("0.00", "0.00%"); empty: an integer text
    TInfoColour Colour = TInfoColour::Compare;
    float CompVal = 0;

    // Data by its pattern, or without decimals when there is none.
    std::string GetFormatStr() const;
    TInfoShade Shade() const;
};

// Rise, equal or fall of a value against the value it is compared with.
TInfoShade CompareShade(float AValue, float ACompare) noexcept;

// The price pattern of a stock by its latest price: "0.000" below 3, "0.00" below 1000, else "0".
std::string PricePattern(float AClose);

// One text of the panel with its colour.
struct TInfoText {
    std::string Text;
    TInfoShade Shade = TInfoShade::Name;
};

class TstkInfoFigures {
public:
    static constexpr int C_FigureCount = 18;

    TstkInfoFigures();

    // A new stock: figures emptied, captions back, no quote yet (close 0), the previous volume
    // forgotten.
    void SetCode(const std::string& ACode);
    const std::string& Code() const { return FCode; }
    // The quote of the bound stock; null when the store does not hold it (the figures are then
    // emptied, captions too, until the next SetCode).
    void Reload(const TstkDetailClientRec* ARec);

    void SetBuySellMarketType(TBuySellMarketType AType);
    TBuySellMarketType BuySellMarketType() const { return FType; }
    int LevelCount() const { return FType == bsmt10Level ? 10 : 5; }
    void SetInfoSectionCount(int N);
    int InfoSectionCount() const { return FInfoSectionCount; }
    void InitCaptions();

    // Null outside the levels or the entries.
    const TBuySellData* GetBuyMarket(int I) const;
    const TBuySellData* GetSellMarket(int I) const;
    const TInfoSecData* GetInfoSectionData(int I) const;
    const TstkDetailRec& Data() const { return FData; }

    // Texts as the panel shows them. Sell rows count down from the highest level (row 0 is
    // level n), buy rows up from level 1; AColumn 0 the level number, 1 the price, 2 the volume.
    TInfoText SellText(int ARow, int AColumn) const;
    TInfoText BuyText(int ARow, int AColumn) const;
    // Figure entry I: "-" while there is no quote, else its formatted value.
    TInfoText FigureText(int I) const;

private:
    TInfoText LevelText(const TBuySellData& ALevel, int ALevelNo, int AColumn) const;

    std::string FCode;
    TBuySellMarketType FType = bsmt5Level;
    int FInfoSectionCount = 0;
    TstkDetailRec FData{};
    std::vector<TBuySellData> FBuyMarket, FSellMarket;
    std::vector<TInfoSecData> FInfoSecDatas;
    float FLastVolume = 0;  // the total volume shown at the reload before
};
