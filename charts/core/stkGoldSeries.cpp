/*
 * Derives two moving averages and one Gold record per day bar from forward-adjusted closes. The
 * close's percentage distance from a long average is smoothed, and a run of bars where that value
 * stays low switches the mark on.
 */
#include "stkGoldSeries.h"

#include "stkCalcFunc.h"

TstkGoldSeries TstkGoldSeries::Calc(std::span<const TstkDayRec> ARawDays, std::span<const TstkCQData> AEvents,
                                    const TstkGoldParams& P) {
    TstkGoldSeries g;
    // FQ adjusts its argument in place, so it works on a copy and the caller's raw bars stay as
    // they were.
    std::vector<TstkDayRec> days(ARawDays.begin(), ARawDays.end());
    TstkCalcFunc::FQ(days, AEvents, fqtForward);
    const TSingleArray c = TstkCalcFunc::Field(days, fnClose);
    g.Avg13 = TstkCalcFunc::MA(c, P.AvgLnDown ? P.AvgLnDown : 30);
    g.Avg6 = TstkCalcFunc::MA(c, P.AvgLnUp ? P.AvgLnUp : 4);
    const TSingleArray avg = TstkCalcFunc::MA(c, P.Gold_Avg);
    // Bars whose long average is 0, such as those before it has enough closes, keep a deviation of
    // 0 and avoid the division. A close of 90 against an average of 100 gives -10.
    TSingleArray d(c.size(), 0.0f);
    for (size_t j = 0; j < c.size(); ++j)
        if (avg[j] != 0) d[j] = (c[j] - avg[j]) / avg[j] * 100;
    const TSingleArray m = TstkCalcFunc::MA(d, P.Gold_Ma);
    const TSingleArray b = TstkCalcFunc::BarsLast(TstkCalcFunc::Cross(float(P.Gold_Break), m), 1);
    g.varD.assign(c.size(), TGoldRec{});
    int s = 0;
    for (size_t j = 0; j < c.size(); ++j) {
        TGoldRec& r = g.varD[j];
        // BarsLast is also 0 before the first crossing, so with a Gold_Day of 0 or more a crossing
        // must have happened. With Gold_Day 3 and a crossing at bar 40, bar 44 is the first to
        // qualify.
        if (m[j] < -10 && b[j] > float(P.Gold_Day)) {
            r.Gold = true;
            r.VarA = m[j];
            s = 0;
        } else if (s >= 0 && s <= 3) {
            r.Gold = true;
            r.VarA = m[j];
            ++s;
        } else {
            r.Gold = false;
            r.VarA = 0;
            s = -1;
        }
        r.Max = b[j];
        r.Date = days[j].FDate;
    }
    return g;
}
