#pragma once
// The day bars of one stock as the K-line chart shows them: the stored bars plus a live bar made
// of the current quote, adjusted for ex-rights events in the chosen mode, grouped into the chosen
// period, with the visible range and the bar under the cursor. Qt-free: the painters read it, the
// store reaches it only through IKLineStore (stkKLineStore.h), and tests fill it directly.
//
// Prices are Single and so is every adjustment step, as the stored bars are.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "MREWSync.h"
#include "Stock.CQ.h"
#include "stkType.h"

class IKLineStore;

// Ex-rights modes.
enum TstkFQType : uint8_t { fqtNone = 0, fqtForward = 1, fqtBackward = 2 };
// Display names (UTF-8), indexed by TstkFQType.
extern const std::array<const char*, 3> C_FQType;

// Week, month, season, half-year and year keys of a yyyymmdd date (the number and its year).
struct TstkPeriodKey {
    int Year = 0, Number = 0;
    friend bool operator==(const TstkPeriodKey&, const TstkPeriodKey&) = default;
};
// ISO 8601 week of a yyyymmdd date: Year is the ISO week-numbering year, Number 1 .. 53.
TstkPeriodKey IsoWeekOf(uint32_t ADate) noexcept;
// The group key of a bar of date ADate at position AIndex in period AType (AMultiDays for
// dtMultiDay; Year 0 there). dtDay and the minute periods give the index itself.
TstkPeriodKey PeriodKeyOf(TstkDayDataType AType, uint32_t ADate, int AIndex, int AMultiDays) noexcept;

// Adjusts open, high, low and close of ABars in place. Forward: events in date order, each
// rescaling the bars dated before it by (X + s) / p; backward: events from the latest, each
// turning the bars on or after its date by X * p - s (s = issue * issue price - dividend,
// p = 1 + bonus and conversion + issue). fqtNone, no events or no bars: unchanged. An event whose
// p is not positive is skipped (it would divide by zero or flip the prices).
void AdjustExRights(std::span<TstkDayRec> ABars, std::span<const TstkCQData> AEvents,
                    TstkFQType AType) noexcept;

// Groups day bars into the bars of a period: a new group starts when the key changes; a group
// carries the date of its last day, the first open, the last close, the extremes and the sums.
std::vector<TstkDayRec> GroupBars(std::span<const TstkDayRec> ADays, TstkDayDataType AType, int AMultiDays);

class TstkKLineDataSource {
public:
    TstkKLineDataSource() = default;
    TstkKLineDataSource(const TstkKLineDataSource&) = delete;
    TstkKLineDataSource& operator=(const TstkKLineDataSource&) = delete;

    // ---- configuration ----
    const std::string& Code() const noexcept { return FCode; }
    void SetCode(std::string ACode) { FCode = std::move(ACode); }
    const std::string& Name() const noexcept { return FName; }
    void SetName(std::string AName) { FName = std::move(AName); }
    uint8_t Market() const noexcept { return FMarket; }
    void SetMarket(uint8_t AMarket) noexcept { FMarket = AMarket; }
    const std::string& BuySellPath() const noexcept { return FBuySellPath; }
    void SetBuySellPath(std::string APath) { FBuySellPath = std::move(APath); }
    TstkFQType FQType() const noexcept { return FFQType; }
    // Takes effect at the next SetDayRecords (a reload).
    void SetFQType(TstkFQType AValue) noexcept { FFQType = AValue; }
    int MultiDays() const noexcept { return FMultiDays; }
    // Takes effect at the next SetDataType; values below 1 count as 1.
    void SetMultiDays(int AValue) noexcept { FMultiDays = AValue < 1 ? 1 : AValue; }
    TstkDayDataType DataType() const noexcept { return FDataType; }

    // ---- filling ----
    // The stored bars (oldest first) and the live bar made of the current quote, adjusted by the
    // current mode with the ex-rights events. The live bar (all four prices non-zero) is appended
    // when its date is later than the last stored bar's, replaces the stored bar of the same
    // date, and is dropped when older.
    void SetDayRecords(std::span<const TstkDayRec> ARecords, const TstkDayRec& ALiveBar,
                       std::span<const TstkCQData> AEvents = {});
    // The stored bars alone, without a quote.
    void SetDayRecords(std::span<const TstkDayRec> ARecords, std::span<const TstkCQData> AEvents = {});
    // A new quote of the live bar: replaces the newest bar when it is of the same date, appends
    // it when it is of a later date (a new trading day); nothing when a price is 0 or there are
    // no bars. The bar is adjusted by the current mode and the period bars are rebuilt.
    void SetLastRec(const TstkDayRec& ALiveBar);
    // Reads the stock of Code() from the store (day bars, name, quote, events) and fills the
    // source, keeping the period; then the visible range ends at the newest bar, AShowCount
    // bars wide. False, leaving everything as it was, when the day file or the quote is missing.
    bool Reload(IKLineStore& AStore, int AShowCount);

    // Stores the period and rebuilds its bars.
    void SetDataType(TstkDayDataType AValue);

    // ---- bars ----
    // Bars of the current period (the day bars for dtDay).
    int GetDayRecordCount() const noexcept;
    // Bar AIndex of the current period; a zero bar outside 0 .. count - 1.
    TstkDayRec GetDayRecords(int AIndex) const noexcept;
    std::span<const TstkDayRec> Bars() const noexcept;
    // The adjusted day bars, whatever the period.
    std::vector<TstkDayRec> GetDayRec() const { return FDayRecArray; }
    std::span<const TstkDayRec> DayBars() const noexcept { return FDayRecArray; }
    // The day bars before adjustment (the Gold series starts from these).
    std::span<const TstkDayRec> RawDayBars() const noexcept { return FRawDays; }
    const std::vector<TstkCQData>& FQData() const noexcept { return FFQData; }
    const TstkDayRec& LastRec() const noexcept { return FLastRec; }

    // ---- visible range and cursor ----
    int BeginIndex() const noexcept { return FBeginIndex; }
    int EndIndex() const noexcept { return FEndIndex; }
    int CurrentIndex() const noexcept { return FCurrentIndex; }
    int GetViewKColumnCount() const noexcept { return FEndIndex - FBeginIndex + 1; }
    // A changed value is taken; a negative one becomes 0.
    void SetBeginIndex(int AValue) noexcept;
    // Nothing for a negative or equal value; beyond the last bar it becomes the last bar.
    void SetEndIndex(int AValue) noexcept;
    // False, changing nothing, for the current, a negative or a too large index; otherwise
    // stores it, tells OnCurrentIndexChanged and returns True.
    bool SetCurrentIndex(int AValue);
    std::function<void()> OnCurrentIndexChanged;

    // Highest / lowest value of a price field over bars max(0, AIndex - ADays + 1) .. AIndex of
    // the current period (start values -1e8 / 1e8, returned for volume and amount).
    float HHV(TstkFieldName AField, int ADays, int AIndex) const noexcept;
    float LLV(TstkFieldName AField, int ADays, int AIndex) const noexcept;
    // Mean of a field (volume and amount too) over the same window; 0 without bars.
    float AVGV(TstkFieldName AField, int ADays, int AIndex) const noexcept;

    // The highest high and the lowest low of the visible bars and the bars carrying them; among
    // equal extremes the newest bar. False (indexes -1) when nothing is visible.
    struct TVisibleExtremes {
        float High = 0, Low = 0;
        int HighIndex = -1, LowIndex = -1;
    };
    bool VisibleExtremes(TVisibleExtremes& AOut) const noexcept;

    void LockRead() { FMREW.BeginRead(); }
    void UnlockRead() { FMREW.EndRead(); }
    void LockWrite() { FMREW.BeginWrite(); }
    void UnlockWrite() { FMREW.EndWrite(); }

private:
    void rebuildPeriod();

    int FBeginIndex = -1;
    TstkDayDataType FDataType = dtDay;
    int FEndIndex = -1;
    int FCurrentIndex = 0;
    TMultiReadExclusiveWriteSynchronizer FMREW;
    int FMultiDays = 65;
    std::string FCode;
    std::string FName;
    uint8_t FMarket = 0;
    std::string FBuySellPath;
    TstkFQType FFQType = fqtNone;
    std::vector<TstkCQData> FFQData;
    std::vector<TstkDayRec> FRawDays;      // stored bars and live bar, unadjusted
    std::vector<TstkDayRec> FDayRecArray;  // the same, adjusted
    std::vector<TstkDayRec> FDayRecAryTransed;
    TstkDayRec FLastRec{};
};
