#pragma once
// The intraday chart's numbers without drawing: the 241 minute slots of one trading day
// (TstkRealtimeDataSource) and the scale, points and axis labels computed from them for a
// given inner area (TstkRealtimeScale). The view (TstkRealtimePainter) draws what this gives.
//
// A minute without a trade inside the loaded range shows the latest earlier price (and
// average); slots before the day's first trade show the opening price. Nothing is taken from a
// later minute.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stkType.h"
#include "stkUtils.h"

// One minute slot.
struct TstkDataRec {
    float Price;    // last price of the minute; 0: no trade recorded
    float Average;  // average price up to this minute
    float Volume;   // the day's volume up to this minute
    float Amount;   // the day's amount up to this minute
};
static_assert(sizeof(TstkDataRec) == 16);

inline constexpr int C_RealtimeSlots = stkUtils::TRADE_MINUTE_COUNT;  // 241

class TstkRealtimeDataSource {
public:
    TstkRealtimeDataSource();

    // A whole day: ACount records of (time hhnn, price, running volume, running amount). Records
    // outside trading time are skipped.
    void SetRecords(const std::string& ACode, float AOpen, float AHigh, float ALow, float APrevClose,
                    const TstkRealtimeRec* ADayDetails, int ACount, int AMarket, bool AIsIndex);
    // One quote into the slot of its minute (ATime hhnnss); a time outside trading hours is
    // ignored. Keeps the largest single-minute volume and an index's running mean as SetRecords.
    void AppendDetail(uint32_t ADate, uint32_t ATime, const TstkDetailRec& ADetail, bool AIsIndex);

    // The cursor minute: False for a negative index, one of 241 or above, or the current one.
    bool SetCurrentIndex(int AValue);
    int CurrentIndex() const { return FCurrentIndex; }

    TstkDataRec GetDatas(int AIndex) const { return FDatas.at(size_t(AIndex)); }
    int GetDatasCount() const { return C_RealtimeSlots; }
    static constexpr int SizeT() { return sizeof(TstkDataRec); }

    const std::string& Code() const { return FCode; }
    bool IsIndex() const { return FIsIndex; }
    float Open() const { return FOpen; }
    float High() const { return FHigh; }
    float Low() const { return FLow; }
    float PrevClose() const { return FPrevClose; }
    int MaxIndex() const { return FMaxIndex; }
    float MaxVolume() const { return FMaxVolume; }

    // The price and average shown at a slot: its own, or carried from the latest earlier
    // traded minute (the opening price before the first trade, no average there).
    float ShownPrice(int ASlot) const;
    float ShownAverage(int ASlot) const;

private:
    void Clear();
    void Raise(int ASlot);

    std::array<TstkDataRec, C_RealtimeSlots> FDatas{};
    int FCurrentIndex = 0;
    std::string FCode;
    bool FIsIndex = false;
    float FOpen = 0, FHigh = 0, FLow = 0, FPrevClose = 0;
    int FMaxIndex = -1;
    float FMaxVolume = 0;
    // The running mean of an index's minute prices, for AppendDetail after SetRecords.
    double FIndexSum = 0;
    int FIndexCount = 0;
    int FIndexLastSlot = -1;
};

// Where the chart is drawn, in view coordinates.
struct TstkRealtimeArea {
    int InnerLeft = 0, InnerTop = 0, InnerBottom = 0;  // InnerBottom: lower edge of the price view
    int InnerWidth = 0, InnerHeight = 0;               // Right - Left - 1, Bottom - Top - 1
    int VolumeTop = 0, VolumeBottom = 0, VolumeHeight = 0;
};

// One axis label: its text, the y it is centred on and its colour.
enum class TRealtimeShade : uint8_t { Rise, Equal, Fall, Volume, Unit };
struct TRealtimeLabel {
    std::string Text;
    int Y = 0;
    TRealtimeShade Shade = TRealtimeShade::Equal;
};

class TstkRealtimeScale {
public:
    // Recomputes everything from the data source for the area.
    void Calc(const TstkRealtimeDataSource& ASource, const TstkRealtimeArea& AArea);

    // Rows of the scale's smallest span, and rows of the grid and its labels.
    int ScaleRows() const { return FScaleRows; }
    int GridRows() const { return FGridRows; }
    float Step() const { return FStep; }
    const std::string& AxisFormat() const { return FAxisFormat; }
    float MaxPriceToHeight() const { return FMaxPriceToHeight; }
    float MaxValue() const { return FMax; }
    float MinValue() const { return FMin; }
    float PerWidth() const { return FPerWidth; }
    float PerHeight() const { return FPerHeight; }
    float VolumeMax() const { return FVolumeMax; }

    const std::array<TstkPointF, C_RealtimeSlots>& PricePt() const { return FPricePt; }
    const std::array<TstkPointF, C_RealtimeSlots>& AvgPricePt() const { return FAvgPricePt; }
    const std::array<TstkPointF, C_RealtimeSlots>& VolumePt() const { return FVolumePt; }
    // First slot whose average line is drawn; -1 when none.
    int FirstAverageSlot() const { return FFirstAverage; }

    // The minute slot under x; -1 before the first Calc.
    int SlotAt(int AX) const;

    // Left (price) and right (percent) labels: the top one, then one per inner grid row.
    std::vector<TRealtimeLabel> LeftLabels() const { return FLeftLabels; }
    std::vector<TRealtimeLabel> RightLabels() const { return FRightLabels; }
    // Volume axis: rows from the top, the last one the unit text when the numbers are shortened.
    const std::vector<TRealtimeLabel>& VolumeLabels() const { return FVolumeLabels; }
    // 10 to the number of digits the volume labels drop.
    float VolumeValueScale() const { return FVolumeValueScale; }

private:
    void CalcLabels(const TstkRealtimeDataSource& ASource, const TstkRealtimeArea& AArea);
    void CalcVolumeLabels(const TstkRealtimeArea& AArea);

    bool FValid = false;
    int FInnerLeft = 0;
    int FScaleRows = 0, FGridRows = 0;
    float FStep = 0;
    std::string FAxisFormat;
    float FMaxPriceToHeight = 0, FMax = 0, FMin = 0, FPerWidth = 0, FPerHeight = 0, FVolumeMax = 0;
    float FVolumeValueScale = 1;
    int FFirstAverage = -1;
    std::array<TstkPointF, C_RealtimeSlots> FPricePt{}, FAvgPricePt{}, FVolumePt{};
    std::vector<TRealtimeLabel> FLeftLabels, FRightLabels, FVolumeLabels;
};

// The volume axis' unit text for s dropped digits: "×10", "×100", then "×1k", "×10k", ...
std::string VolumeUnitText(int ADropped);
