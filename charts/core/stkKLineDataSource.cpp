/*
 * Keeps one stock's bars in three stages: stored bars merged with the live quote, a copy adjusted
 * for ex-rights, and that copy grouped into the chosen period. Bars() picks the adjusted or the
 * grouped stage by period, and the visible range, the cursor and the window functions index into
 * what it returns. A full fill runs all the stages, while a new quote touches the newest bar and
 * regroups. A new adjustment mode waits for the next SetDayRecords and a new multi-day length for
 * the next regrouping. The methods here take no lock themselves; LockRead and LockWrite are for
 * callers that share a source between threads.
 */
#include "stkKLineDataSource.h"

#include <algorithm>
#include <cstring>

#include "dateTime.h"
#include "stkKLineStore.h"

// The order must follow the values of TstkFQType, which index this array.
const std::array<const char*, 3> C_FQType = {"除权", "向前复权", "向后复权"};

namespace {

// A quote with all four prices makes a live bar; a suspended stock's quote (a price 0) does not.
bool IsLive(const TstkDayRec& ABar) noexcept {
    return ABar.Open.Data != 0 && ABar.High.Data != 0 && ABar.Low.Data != 0 && ABar.Close.Data != 0;
}

// 1 = Monday .. 7 = Sunday.
int isoWeekday(int64_t days) noexcept {
    const int64_t w = (days + 3) % 7;  // 1970-01-01 was a Thursday
    // The remainder is negative for days before 1970: day -4 gives -1, which becomes 6 and so
    // returns 7, a Sunday.
    return int(w < 0 ? w + 7 : w) + 1;
}

void splitDate(uint32_t ADate, int& y, int& m, int& d) noexcept {
    y = int(ADate / 10000);
    m = int(ADate / 100 % 100);
    d = int(ADate % 100);
}

}  // namespace

TstkPeriodKey IsoWeekOf(uint32_t ADate) noexcept {
    int y, m, d;
    splitDate(ADate, y, m, d);
    // Checks only the ranges of month and day, not the length of the month. Rejected dates share
    // the key {0, 0}, so neighbouring ones fall into one group.
    if (m < 1 || m > 12 || d < 1 || d > 31) return {0, 0};
    const int64_t days = DaysFromCivil(y, m, d);
    // The week belongs to the year of its Thursday.
    const int64_t thursday = days - isoWeekday(days) + 4;
    // Year of that Thursday: walk from the calendar year.
    int ty = y;
    if (thursday < DaysFromCivil(y, 1, 1))
        ty = y - 1;
    else if (thursday >= DaysFromCivil(y + 1, 1, 1))
        ty = y + 1;
    // 20241230 is a Monday whose Thursday is 2 January 2025, giving week 1 of 2025. 20210101 is a
    // Friday whose Thursday is 31 December 2020, 365 days after 1 January, giving 365 / 7 + 1 =
    // week 53 of 2020.
    const int64_t jan1 = DaysFromCivil(ty, 1, 1);
    return {ty, int((thursday - jan1) / 7) + 1};
}

TstkPeriodKey PeriodKeyOf(TstkDayDataType AType, uint32_t ADate, int AIndex, int AMultiDays) noexcept {
    int y, m, d;
    splitDate(ADate, y, m, d);
    switch (AType) {
        case dtWeek:
            return IsoWeekOf(ADate);
        case dtMonth:
            return {y, m};
        case dtSeason:
            // Seasons and half-years count from 0 and months from 1; grouping only compares keys
            // for equality, so the base does not matter there.
            return {y, (m - 1) / 3};
        case dtHalfYear:
            return {y, (m - 1) / 6};
        case dtYear:
            return {y, 0};
        case dtMultiDay:
            // Blocks are counted from the oldest bar: with 65 days, bars 0 to 64 form the first
            // group. Adding older bars in front shifts the block borders.
            return {0, AIndex / (AMultiDays < 1 ? 1 : AMultiDays)};
        default:
            return {0, AIndex};
    }
}

void AdjustExRights(std::span<TstkDayRec> ABars, std::span<const TstkCQData> AEvents,
                    TstkFQType AType) noexcept {
    if (AType == fqtNone || AEvents.empty() || ABars.empty()) return;
    std::vector<TstkCQData> events(AEvents.begin(), AEvents.end());
    // Sorts a copy, as the caller's events are read-only; events of one date keep their given
    // order.
    std::stable_sort(events.begin(), events.end(),
                     [](const TstkCQData& a, const TstkCQData& b) { return a.FDate < b.FDate; });
    auto step = [&](const TstkCQData& e, bool forward) {
        // A dividend of 0.5 with a bonus of 1 gives s = -0.5 and p = 2. Forward turns an earlier
        // 20.5 into (20.5 - 0.5) / 2 = 10, and backward turns a later 10 into 10 x 2 + 0.5 = 20.5.
        const float s = e.v4_Issue * e.v5_IssuePrice - e.v1_Dividend;
        const float p = 1.0f + e.v2_Bonus_Extension + e.v4_Issue;
        if (!(p > 0)) return;
        for (auto it = ABars.rbegin(); it != ABars.rend(); ++it) {
            TstkDayRec& b = *it;
            const bool before = b.FDate < e.FDate;
            // One test serves both directions: forward keeps bars dated before the event, backward
            // those on or after it.
            if (forward != before) continue;
            for (SingleEx* x : {&b.Open, &b.High, &b.Low, &b.Close}) {
                const float v = x->Data;
                x->Data = forward ? (v + s) / p : v * p - s;
            }
        }
    };
    if (AType == fqtForward) {
        // Each event shifts and scales, so the order changes the result. Forward passes a bar
        // through the events as they happened; backward undoes the latest first.
        for (const TstkCQData& e : events) step(e, true);
    } else {
        for (auto it = events.rbegin(); it != events.rend(); ++it) step(*it, false);
    }
}

std::vector<TstkDayRec> GroupBars(std::span<const TstkDayRec> ADays, TstkDayDataType AType, int AMultiDays) {
    std::vector<TstkDayRec> out;
    if (AType == dtDay) {
        out.assign(ADays.begin(), ADays.end());
        return out;
    }
    // Relies on the minute periods being numbered from dtMin up; day bars cannot be split into
    // them, so the result is empty.
    if (AType >= dtMin) return out;
    out.reserve(ADays.size() / 4 + 1);
    TstkPeriodKey prev{};
    for (size_t j = 0; j < ADays.size(); ++j) {
        const TstkDayRec& bar = ADays[j];
        const TstkPeriodKey key = PeriodKeyOf(AType, bar.FDate, int(j), AMultiDays);
        // The test for j == 0 is needed because the first multi-day key is {0, 0}, equal to the
        // initial prev; without it out.back() would be called on an empty vector. Keys are
        // compared only with the previous bar's, so the bars must come in date order.
        if (j == 0 || !(key == prev)) {
            TstkDayRec g{};
            g.Open = bar.Open;
            // Starts above real prices so that the first bar's low replaces it; the high starts
            // from 0 in the same way.
            g.Low.Data = 9999999.0f;
            out.push_back(g);
        }
        prev = key;
        TstkDayRec& g = out.back();
        g.FDate = bar.FDate;
        g.High.Data = std::max(g.High.Data, bar.High.Data);
        g.Low.Data = std::min(g.Low.Data, bar.Low.Data);
        g.Close = bar.Close;
        g.Volume.Data += bar.Volume.Data;
        g.Amount.Data += bar.Amount.Data;
    }
    return out;
}

// ---- filling ---------------------------------------------------------------------------------

void TstkKLineDataSource::SetDayRecords(std::span<const TstkDayRec> ARecords,
                                        std::span<const TstkCQData> AEvents) {
    // The zero bar fails the live test, so only the stored bars are taken.
    SetDayRecords(ARecords, TstkDayRec{}, AEvents);
}

void TstkKLineDataSource::SetDayRecords(std::span<const TstkDayRec> ARecords, const TstkDayRec& ALiveBar,
                                        std::span<const TstkCQData> AEvents) {
    FFQData.assign(AEvents.begin(), AEvents.end());
    FRawDays.assign(ARecords.begin(), ARecords.end());
    FLastRec = ALiveBar;
    if (IsLive(ALiveBar)) {
        if (FRawDays.empty() || FRawDays.back().FDate < ALiveBar.FDate)
            FRawDays.push_back(FLastRec);
        else if (FRawDays.back().FDate == ALiveBar.FDate)
            FRawDays.back() = FLastRec;
        // An older quote than the newest stored bar is stale: the stored bars stand.
    }
    // Adjustment works in place, so it starts from a fresh copy of the raw bars; adjusting the old
    // result again would apply the events twice.
    FDayRecArray = FRawDays;
    AdjustExRights(FDayRecArray, FFQData, FFQType);
    // A day index for now: rebuildPeriod replaces it with a group index, but leaves it when the
    // period yields no groups.
    FEndIndex = int(FDayRecArray.size()) - 1;
    rebuildPeriod();
}

void TstkKLineDataSource::SetLastRec(const TstkDayRec& ALiveBar) {
    // Kept even when the quote is refused below, so LastRec() can differ from the newest bar.
    FLastRec = ALiveBar;
    if (!IsLive(ALiveBar) || FRawDays.empty()) return;
    const uint32_t last = FRawDays.back().FDate;
    if (ALiveBar.FDate < last) return;
    // A quote moves neither the cursor nor the range, except that a range showing the newest
    // bar keeps showing it when a new bar begins.
    const bool atEnd = FEndIndex == GetDayRecordCount() - 1;
    const int end = FEndIndex, current = FCurrentIndex;
    if (ALiveBar.FDate > last) {
        FRawDays.push_back(FLastRec);
        FDayRecArray.push_back(FLastRec);
    } else {
        FRawDays.back() = FLastRec;
        FDayRecArray.back() = FLastRec;
    }
    // The older bars are already adjusted, so only the newest, just written raw, goes through the
    // events.
    AdjustExRights(std::span<TstkDayRec>(&FDayRecArray.back(), 1), FFQData, FFQType);
    if (FDataType != dtDay) FDayRecAryTransed = GroupBars(FDayRecArray, FDataType, FMultiDays);
    const int count = GetDayRecordCount();
    FEndIndex = atEnd ? count - 1 : std::min(end, count - 1);
    // Assigned directly, so OnCurrentIndexChanged is not called for a quote.
    FCurrentIndex = std::min(current, std::max(count - 1, 0));
}

void TstkKLineDataSource::rebuildPeriod() {
    if (FDataType == dtDay) {
        FDayRecAryTransed.clear();
        FEndIndex = int(FDayRecArray.size()) - 1;
        return;
    }
    FDayRecAryTransed = GroupBars(FDayRecArray, FDataType, FMultiDays);
    if (FDataType >= dtMin) return;
    const int groups = int(FDayRecAryTransed.size());
    if (groups == 0) return;  // no bars: the range and the cursor stay
    FEndIndex = groups - 1;
    // The groups must be stored before this call, which checks the index against their count. It
    // moves the cursor to the newest group and notifies listeners if that is a change; the day
    // period above leaves the cursor alone.
    SetCurrentIndex(groups - 1);
}

void TstkKLineDataSource::SetDataType(TstkDayDataType AValue) {
    FDataType = AValue;
    // Runs even for an unchanged period, which is how a new MultiDays value takes effect.
    rebuildPeriod();
}

bool TstkKLineDataSource::Reload(IKLineStore& AStore, int AShowCount) {
    if (FCode.empty()) return false;
    std::vector<TstkDayRec> bars;
    if (!AStore.ReadDayBars(FCode, bars)) return false;
    std::string name;
    TstkDetailClientRec q{};
    // Everything is read into locals up to here, so a failed read returns with the source
    // untouched.
    if (!AStore.ReadName(FCode, name) || !AStore.ReadQuote(FCode, q)) return false;
    std::vector<TstkCQData> events;
    AStore.ReadExRights(FCode, events);
    FMarket = AStore.Market();
    FName = std::move(name);
    SetDayRecords(bars, TstkDayRec::Create(q.Date, q.Open, q.High, q.Low, q.Close, q.Volume, q.Amount),
                  events);
    SetDataType(FDataType);
    SetEndIndex(GetDayRecordCount() - 1);
    // The end has to be set first, as the start is counted back from it. With 300 bars and 100 to
    // show, the range is 200 to 299; with 50 bars the start comes out negative and becomes 0.
    SetBeginIndex(FEndIndex - AShowCount + 1);
    return true;
}

// ---- bars ------------------------------------------------------------------------------------

std::span<const TstkDayRec> TstkKLineDataSource::Bars() const noexcept {
    // The span views a member vector, so it holds only until the bars are next filled or
    // regrouped.
    if (FDataType == dtDay) return FDayRecArray;
    return FDayRecAryTransed;
}

int TstkKLineDataSource::GetDayRecordCount() const noexcept {
    return int(Bars().size());
}

TstkDayRec TstkKLineDataSource::GetDayRecords(int AIndex) const noexcept {
    const auto bars = Bars();
    if (AIndex < 0 || size_t(AIndex) >= bars.size()) return TstkDayRec{};
    return bars[size_t(AIndex)];
}

void TstkKLineDataSource::SetBeginIndex(int AValue) noexcept {
    if (AValue != FBeginIndex) FBeginIndex = AValue < 0 ? 0 : AValue;
}

void TstkKLineDataSource::SetEndIndex(int AValue) noexcept {
    if (AValue < 0 || AValue == FEndIndex) return;
    const int count = GetDayRecordCount();
    // With no bars this gives -1, the value for nothing visible.
    FEndIndex = AValue >= count ? count - 1 : AValue;
}

bool TstkKLineDataSource::SetCurrentIndex(int AValue) {
    if (AValue == FCurrentIndex || AValue < 0 || AValue >= GetDayRecordCount()) return false;
    FCurrentIndex = AValue;
    // Called after the index is stored, so a listener reads the new one.
    if (OnCurrentIndexChanged) OnCurrentIndexChanged();
    return true;
}

namespace {
float fieldOf(const TstkDayRec& b, TstkFieldName f) noexcept {
    switch (f) {
        case fnOpen:
            return b.Open.Data;
        case fnHigh:
            return b.High.Data;
        case fnLow:
            return b.Low.Data;
        case fnClose:
            return b.Close.Data;
        case fnVolume:
            return b.Volume.Data;
        case fnAmount:
            return b.Amount.Data;
    }
    return 0;
}
}  // namespace

float TstkKLineDataSource::HHV(TstkFieldName AField, int ADays, int AIndex) const noexcept {
    float r = -1e8f;
    // Relies on volume and amount being numbered after the price fields.
    if (AField > fnClose) return r;
    const auto bars = Bars();
    const int last = std::min(AIndex, int(bars.size()) - 1);
    // The window starts from AIndex, not from the clipped last bar: 9 days at index 3 cover bars 0
    // to 3, and an index past the end covers fewer bars. An empty window returns the start value.
    for (int i = std::max(0, AIndex - ADays + 1); i <= last; ++i)
        r = std::max(r, fieldOf(bars[size_t(i)], AField));
    return r;
}

float TstkKLineDataSource::LLV(TstkFieldName AField, int ADays, int AIndex) const noexcept {
    float r = 1e8f;
    if (AField > fnClose) return r;
    const auto bars = Bars();
    const int last = std::min(AIndex, int(bars.size()) - 1);
    for (int i = std::max(0, AIndex - ADays + 1); i <= last; ++i)
        r = std::min(r, fieldOf(bars[size_t(i)], AField));
    return r;
}

float TstkKLineDataSource::AVGV(TstkFieldName AField, int ADays, int AIndex) const noexcept {
    const auto bars = Bars();
    const int last = std::min(AIndex, int(bars.size()) - 1);
    const int first = std::max(0, AIndex - ADays + 1);
    if (last < first) return 0;
    double sum = 0;
    for (int i = first; i <= last; ++i) sum += fieldOf(bars[size_t(i)], AField);
    // Divides by the bars actually present, so a 5-day mean at index 2 is the mean of 3 bars.
    return float(sum / (last - first + 1));
}

bool TstkKLineDataSource::VisibleExtremes(TVisibleExtremes& AOut) const noexcept {
    AOut = {};
    const auto bars = Bars();
    const int last = std::min(FEndIndex, int(bars.size()) - 1);
    const int first = std::max(FBeginIndex, 0);
    if (last < first || FEndIndex < 0) return false;
    // A high must be above 0 and a low below 9999999 to be taken, so an index can still be -1 when
    // the result is true.
    AOut.High = 0;
    AOut.Low = 9999999.0f;
    // From the newest bar, strictly: among equal extremes the newest one stays.
    for (int i = last; i >= first; --i) {
        const TstkDayRec& b = bars[size_t(i)];
        if (b.High.Data > AOut.High) AOut.HighIndex = i, AOut.High = b.High.Data;
        if (b.Low.Data < AOut.Low) AOut.LowIndex = i, AOut.Low = b.Low.Data;
    }
    return true;
}
