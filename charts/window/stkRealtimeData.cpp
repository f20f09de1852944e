/*
 * Keeps one trading day as an array of minute slots and converts it into chart geometry.
 * SetRecords rebuilds the day from stored minutes, AppendDetail merges a live quote into its slot,
 * and TstkRealtimeScale::Calc derives points, bars and labels from the result, so it has to run
 * again after the data or the area changes. Volume and amount are running totals, and a minute's
 * own part is the difference from the latest earlier minute with a price. A price of 0 marks a
 * minute without a trade throughout.
 */
#include "stkRealtimeData.h"

#include <algorithm>
#include <cmath>

#include "ExtTypes.h"

// ---- data source -----------------------------------------------------------------------------

TstkRealtimeDataSource::TstkRealtimeDataSource() {
    Clear();
}

// Empties the minutes and what is derived from them; the code, the day's prices and the current
// index stay. A highest slot of -1 makes the loops up to MaxIndex run zero times.
void TstkRealtimeDataSource::Clear() {
    FDatas.fill(TstkDataRec{0, 0, 0, 0});
    FMaxIndex = -1;
    FMaxVolume = 0;
    FIndexSum = 0;
    FIndexCount = 0;
    FIndexLastSlot = -1;
}

void TstkRealtimeDataSource::Raise(int ASlot) {
    // Only ever grows, so a quote for an earlier minute does not shorten the day.
    FMaxIndex = std::max(FMaxIndex, ASlot);
}

void TstkRealtimeDataSource::SetRecords(const std::string& ACode, float AOpen, float AHigh, float ALow,
                                        float APrevClose, const TstkRealtimeRec* ADayDetails, int ACount,
                                        int AMarket, bool AIsIndex) {
    FCode = ACode;
    FOpen = AOpen;
    FHigh = AHigh;
    FLow = ALow;
    FPrevClose = APrevClose;
    FIsIndex = AIsIndex;
    Clear();
    double prev = 0;  // the running value of the latest record with a price
    for (int i = 0; ADayDetails && i < ACount; ++i) {
        const TstkRealtimeRec& r = ADayDetails[i];
        const int slot = HourMinuteToIndex(r.Time);
        // A time that maps to no slot is skipped before it can touch the highest slot or the
        // totals.
        if (slot < 0) continue;
        Raise(slot);
        TstkDataRec& d = FDatas[size_t(slot)];
        d.Price = r.Price;
        d.Volume = r.Volume;
        d.Amount = r.Amount;
        if (r.Price != 0) {
            if (AIsIndex) {
                FIndexSum += r.Price;
                ++FIndexCount;
                FIndexLastSlot = slot;
                // For an index the average is the mean of the minute prices so far: 3000 and 3010
                // give 3005.
                d.Average = float(FIndexSum / FIndexCount);
            } else {
                // For a stock it is total amount over total volume times 100: 1,230,000 over 1,000
                // gives 12.30.
                d.Average = r.Volume != 0 ? float(double(r.Amount) / (double(r.Volume) * 100)) : 0.0f;
            }
        }
        // An index's bars are measured by amount, a stock's by volume.
        const double v = AIsIndex ? r.Amount : r.Volume;
        // Totals of 500, 800 and 1000 are minutes of 500, 300 and 200, so the maximum is 500.
        if (v - prev > FMaxVolume) FMaxVolume = float(v - prev);
        // A record without a price must not become the base, or the next minute would count the
        // whole day's total as its own.
        if (r.Price != 0) prev = v;
    }
}

void TstkRealtimeDataSource::AppendDetail(uint32_t ADate, uint32_t ATime, const TstkDetailRec& ADetail,
                                          bool AIsIndex) {
    const int slot = HourMinuteToIndex(IntToHourMinute(ATime));
    if (slot < 0) return;
    // The running value of the latest earlier minute with data, for this minute's own volume.
    double prev = 0;
    // Stops at the nearest earlier minute with a price, so gaps are bridged; without one, the
    // whole total counts as this minute's.
    for (int s = slot - 1; s >= 0; --s) {
        const TstkDataRec& e = FDatas[size_t(s)];
        if (e.Price != 0) {
            prev = FIsIndex ? e.Amount : e.Volume;
            break;
        }
    }
    Raise(slot);
    TstkDataRec& d = FDatas[size_t(slot)];
    // Read before the slot is overwritten, because the index mean needs the price it replaces.
    const float oldPrice = d.Price;
    d.Price = ADetail.Close;
    d.Volume = ADetail.Volume;
    d.Amount = ADetail.Amount;
    if (d.Price != 0) {
        if (AIsIndex) {
            // A new minute joins the mean; a later quote of the same minute replaces its price.
            if (slot != FIndexLastSlot || oldPrice == 0) {
                FIndexSum += d.Price;
                ++FIndexCount;
            } else {
                // With 3000 and 3010 summed, a new quote of 3012 in the same minute makes the sum
                // 6012 and the mean 3006, with the count still 2.
                FIndexSum += double(d.Price) - oldPrice;
            }
            FIndexLastSlot = slot;
            d.Average = float(FIndexSum / std::max(FIndexCount, 1));
        } else if (d.Volume != 0) {
            d.Average = float(double(d.Amount) / (double(d.Volume) * 100));
        }
    }
    const double v = FIsIndex ? d.Amount : d.Volume;
    // The maximum is raised but not lowered here; only Clear resets it.
    if (v - prev > FMaxVolume) FMaxVolume = float(v - prev);
}

// True only when the index really changed; an index outside the slots and a repeated one both
// answer false.
bool TstkRealtimeDataSource::SetCurrentIndex(int AValue) {
    if (AValue < 0 || AValue >= C_RealtimeSlots || AValue == FCurrentIndex) return false;
    FCurrentIndex = AValue;
    return true;
}

// Walks back to the latest minute with a trade at or before ASlot. Before the first trade it
// answers the open, or the previous close while there is no open.
float TstkRealtimeDataSource::ShownPrice(int ASlot) const {
    for (int s = std::min(ASlot, C_RealtimeSlots - 1); s >= 0; --s)
        if (FDatas[size_t(s)].Price != 0) return FDatas[size_t(s)].Price;
    return FOpen != 0 ? FOpen : FPrevClose;
}

// Takes the average of the same minute ShownPrice finds, so the two values belong together.
float TstkRealtimeDataSource::ShownAverage(int ASlot) const {
    for (int s = std::min(ASlot, C_RealtimeSlots - 1); s >= 0; --s)
        if (FDatas[size_t(s)].Price != 0) return FDatas[size_t(s)].Average;
    return 0;
}

// ---- scale -----------------------------------------------------------------------------------

namespace {

std::string fmt(const std::string& APattern, double AValue) {
    return FormatFloat(APattern, AValue, FormatSettings());
}

}  // namespace

// The power of ten cut from the volume labels: 1 gives "×10", 2 "×100", 3 "×1k" and 4 "×10k".
std::string VolumeUnitText(int ADropped) {
    if (ADropped <= 0) return {};
    if (ADropped < 3) return "×1" + std::string(size_t(ADropped), '0');
    return "×1" + std::string(size_t(ADropped - 3), '0') + "k";
}

void TstkRealtimeScale::Calc(const TstkRealtimeDataSource& ASource, const TstkRealtimeArea& AArea) {
    FValid = true;
    FInnerLeft = AArea.InnerLeft;
    const int span = AArea.InnerBottom - AArea.InnerTop;
    // One row per 20 pixels, rounded down to an even number so that a middle row exists for the
    // previous close, at most 14. A span of 250 gives 12, one of 70 gives 2.
    FScaleRows = std::min(2 * ((span / 20) / 2), 14);
    FGridRows = std::min(2 * ((AArea.InnerHeight / 20) / 2), 14);
    const float prev = ASource.PrevClose();
    if (prev < 10) {
        FStep = 0.001f;
        FAxisFormat = "0.000";
    } else if (prev < 1000) {
        FStep = 0.01f;
        FAxisFormat = "0.00";
    } else {
        FStep = 1;
        FAxisFormat = "0";
    }
    // The least half range, so that neighbouring rows differ by at least one price step: 12 rows
    // of 0.01 need 0.06. It also keeps a day without movement from having a range of zero.
    const float smallest = float(FScaleRows) * FStep / 2;
    // The larger distance is used on both sides, which holds the previous close in the middle: 10
    // with a high of 10.5 and a low of 9.8 gives 9.5 to 10.5.
    FMaxPriceToHeight = std::max(std::fabs(ASource.High() - prev), std::fabs(prev - ASource.Low()));
    if (FMaxPriceToHeight < smallest) FMaxPriceToHeight = smallest;
    FMax = prev + FMaxPriceToHeight;
    FMin = prev - FMaxPriceToHeight;
    FPerWidth = float(AArea.InnerWidth) / float(C_RealtimeSlots);
    // Price per pixel, so a range of 1.0 over 200 pixels is 0.005, and a price 0.25 above the
    // previous close lies 50 pixels above the middle.
    FPerHeight = AArea.InnerHeight > 0 ? 2 * FMaxPriceToHeight / float(AArea.InnerHeight) : 0;

    // Price and average points, each minute without a trade carrying the latest earlier one.
    FPricePt.fill({0, 0});
    FAvgPricePt.fill({0, 0});
    FFirstAverage = -1;
    const float middle = float(AArea.InnerTop + AArea.InnerHeight / 2);
    auto y = [&](float APrice) { return FPerHeight != 0 ? middle - (APrice - prev) / FPerHeight : middle; };
    float carryPrice = ASource.Open() != 0 ? ASource.Open() : prev, carryAverage = 0;
    for (int slot = 0; slot <= ASource.MaxIndex(); ++slot) {
        const TstkDataRec d = ASource.GetDatas(slot);
        if (d.Price != 0) {
            carryPrice = d.Price;
            carryAverage = d.Average;
        }
        const float x = float(AArea.InnerLeft) + float(slot) * FPerWidth + 1;
        FPricePt[size_t(slot)] = {x, y(carryPrice)};
        // Until there is an average the line follows the price instead of dropping to 0;
        // FFirstAverage tells where the real values begin.
        FAvgPricePt[size_t(slot)] = {x, y(carryAverage != 0 ? carryAverage : carryPrice)};
        if (FFirstAverage < 0 && carryAverage != 0) FFirstAverage = slot;
    }

    // Volume bars: each minute's own part of the running total.
    FVolumePt.fill({0, 0});
    FVolumeMax = ASource.MaxVolume();
    if (AArea.VolumeHeight > 0) {
        const float scale = FVolumeMax / float(AArea.VolumeHeight);
        // Without any volume the division below would be by zero, so the bars are left out.
        if (scale > 0) {
            float prevV = 0;
            for (int slot = 0; slot <= ASource.MaxIndex(); ++slot) {
                const TstkDataRec d = ASource.GetDatas(slot);
                const float v = ASource.IsIndex() ? d.Amount : d.Volume;
                // With a maximum of 500 on 50 pixels the scale is 10, and totals of 500 then 800
                // give bars of 50 and 30 pixels. A minute with no total gets no height and leaves
                // prevV as it was.
                const float h = v != 0 ? (v - prevV) / scale : 0;
                FVolumePt[size_t(slot)] = {float(AArea.InnerLeft) + float(slot) * FPerWidth + 1,
                                           float(AArea.VolumeBottom) - h - 1};
                if (v != 0) prevV = v;
            }
        }
    }
    // Both label methods read the range, row count and volume maximum set above, so they come
    // last.
    CalcLabels(ASource, AArea);
    CalcVolumeLabels(AArea);
}

// With an inner left of 40 and 2.5 pixels a slot, x 50 is slot 4. The result is not limited to the
// slots; SetCurrentIndex rejects what lies outside.
int TstkRealtimeScale::SlotAt(int AX) const {
    if (!FValid || FPerWidth <= 0) return -1;
    return int(std::trunc(float(AX - FInnerLeft) / FPerWidth));
}

void TstkRealtimeScale::CalcLabels(const TstkRealtimeDataSource& ASource, const TstkRealtimeArea& AArea) {
    FLeftLabels.clear();
    FRightLabels.clear();
    const float prev = ASource.PrevClose();
    // Without a previous close there is no percentage: only the middle row's "0.00%".
    auto percent = [&](double AValue) {
        return prev != 0 ? fmt("0.00%", AValue * 100 / prev) : std::string();
    };
    FLeftLabels.push_back({fmt(FAxisFormat, FMax), AArea.InnerTop, TRealtimeShade::Rise});
    FRightLabels.push_back({percent(double(FMax) - prev), AArea.InnerTop, TRealtimeShade::Rise});
    const int rows = FGridRows;
    // Labels the inner grid lines only; the top was added above and the bottom gets none. With no
    // rows the loop does not run, so nothing is divided by zero.
    for (int i = 1; i < rows; ++i) {
        const int yy = int(std::trunc(AArea.InnerTop + double(i) * AArea.InnerHeight / rows));
        // With a previous close of 10, a half range of 0.5 and 4 rows, the labels are 10.25, 10.00
        // and 9.75. The percentages carry no sign, so the shade tells rise from fall.
        const double p = prev + 2.0 * FMaxPriceToHeight / rows * (rows / 2 - i);
        const TRealtimeShade shade = i < rows / 2   ? TRealtimeShade::Rise
                                     : i > rows / 2 ? TRealtimeShade::Fall
                                                    : TRealtimeShade::Equal;
        FLeftLabels.push_back({fmt(FAxisFormat, p), yy, shade});
        FRightLabels.push_back(
            {i == rows / 2 ? std::string("0.00%") : percent(std::fabs(p - prev)), yy, shade});
    }
}

void TstkRealtimeScale::CalcVolumeLabels(const TstkRealtimeArea& AArea) {
    FVolumeLabels.clear();
    FVolumeValueScale = 1;
    const int k = std::min(AArea.VolumeHeight / 20, 8);
    if (k <= 0) return;
    const double unit = double(FVolumeMax) / k;
    const std::string m = fmt("0", FVolumeMax);
    // Labels keep at most six digits: a maximum of 12,345,678 has eight, so two are dropped and
    // the value scale is 100.
    const int s = std::max(0, int(m.size()) - 6);
    FVolumeValueScale = float(std::pow(10.0, s));
    for (int i = 0; i < k; ++i) {
        const int yy = int(std::trunc(AArea.VolumeTop + double(i) * AArea.VolumeHeight / k));
        // When digits are dropped, the lowest row shows the unit in place of its number.
        if (i == k - 1 && s > 0) {
            FVolumeLabels.push_back({VolumeUnitText(s), yy, TRealtimeShade::Unit});
            continue;
        }
        std::string t = fmt("0", (k - i) * unit);
        // Cuts the last s digits without rounding: with three rows the labels read "123456",
        // "82304" and "×100". A number of s digits or fewer becomes empty.
        t.erase(t.size() > size_t(s) ? t.size() - size_t(s) : 0);
        FVolumeLabels.push_back({t, yy, TRealtimeShade::Volume});
    }
}
