#pragma once
// Series fed from a stock's store files besides its bars: buy/sell points (.bsp), big-order day
// flow (.ivd), score history (.sco), the valuation band (.pe) and the buy/sell activity score
// (.MAct). Records are matched to the bars by date, so every period and gaps in either list
// keep them on their own day.
#include <span>
#include <vector>

#include "stkSeriesBase.h"
#include "stkType.h"

// For each bar the index of the record of its date, -1 for none. Both lists in ascending date
// order; a record whose date matches no bar is ignored.
template <class TRec, class TDateOf>
std::vector<int> MatchByDate(std::span<const TstkDayRec> ABars, std::span<const TRec> ARecs,
                             TDateOf ADateOf) {
    std::vector<int> m(ABars.size(), -1);
    long r = long(ARecs.size()) - 1;
    for (long b = long(ABars.size()) - 1; b >= 0 && r >= 0; --b) {
        const uint32_t d = ABars[size_t(b)].FDate;
        while (r >= 0 && uint32_t(ADateOf(ARecs[size_t(r)])) > d) --r;
        if (r >= 0 && uint32_t(ADateOf(ARecs[size_t(r)])) == d) m[size_t(b)] = int(r--);
    }
    return m;
}

// Buy/sell points: the ZType of each bar's record (1, 3 buy; 2, 4 sell; 0 none).
struct TstkBuySellPointSeries {
    std::vector<uint8_t> ZType;

    static TstkBuySellPointSeries Calc(std::span<const TstkDayRec> ABars,
                                       std::span<const TstkBuySellPointRec> ARecs);
    // 1 buy mark, 2 sell mark, 0 nothing.
    int Mark(int AIndex) const noexcept;
};

// Big-order net flow of the .ivd records: JM = buys - sells; 3, 5 and 10-bar sums of JM. A
// record whose buys or sells exceed the bar's amount, or whose |JM| does, has no value.
struct TstkIlvoDaySeries {
    int BeginIndex = -1;  // first bar with a record
    TstkLine JM, Sum3, Sum5, Sum10;

    static TstkIlvoDaySeries Calc(std::span<const TstkDayRec> ABars, std::span<const TstkIlvoDataDay> ARecs);
    // "Ilvo资金净流向", "净流入: %.0f", "3日流向: %.0f", "5日流向: %.0f", "10日流向: %.0f" ("--" for
    // none).
    TstkTitleRow Title(int AIndex) const;
    // Symmetric: -m .. m with m the largest |JM| of the bars.
    void Range(int AFirst, int ALast, float& AMin, float& AMax) const;
};

// Diagnosis score of each bar (0 without a record).
struct TstkScoreHisSeries {
    TstkLine Score;

    static TstkScoreHisSeries Calc(std::span<const TstkDayRec> ABars, std::span<const TstkScoreDayRec> ARecs);
    // FallCol for bar 0, RiseCol when the score is at least the previous one, else FallCol.
    TstkTitleStyle BarStyle(int AIndex) const noexcept;
    // "诊股分值: %.2f"; empty outside the bars.
    TstkTitleRow Title(int AIndex) const;
    static void Range(float& AMin, float& AMax) noexcept {
        AMin = 0;
        AMax = 100;
    }
};

// Valuation band: each bar takes the record of its date; bars after the last record's date take
// the last record (the band runs on to today). Lines without a value where PBUp / PBDown is 0.
struct TstkPELineSeries {
    TstkLine Up, Mid, Down;

    static TstkPELineSeries Calc(std::span<const TstkDayRec> ABars, std::span<const TstkPERec> ARecs);
    // Largest positive PBUp and smallest positive PBDown of the bars; False when none.
    bool Range(int AFirst, int ALast, float& AMin, float& AMax) const;
};

// Buy/sell activity: per bar the six scores and the overall score (All, then its 5-bar mean) of
// the activity records, and the raw net flow JM.
struct TstkMActDaySeries {
    int BeginIndex = -1;
    std::vector<TstkMActRec> Datas;  // the records on their bars
    std::vector<TstkMActRec> Score;  // the scores on their bars
    TstkLine All;                    // 5-bar mean of the overall score
    TstkLine JM;

    static TstkMActDaySeries Calc(std::span<const TstkDayRec> ABars, std::span<const TstkMActRec> ARecs);
    // The base of a day's change in hundredths of a percent.
    static int ScoreBase(int APermyriad) noexcept;
    // "行为资金净流向".
    TstkTitleRow Title(int AIndex) const;
    static void Range(float& AMin, float& AMax) noexcept {
        AMin = -100;
        AMax = 100;
    }
};

// Axis label of a symmetric flow band: as the volume band's (digits dropped for large maxima).
std::string FlowAxisCaption(double AValue, double AMax);
