#pragma once
// The Gold series of the K-line chart's Gold and American styles, over the day bars whatever the
// period: the stored bars adjusted forward once, two moving averages of the close, and the Gold
// marks where the deviation from a long average has sunk below -10 for a while.
#include <span>
#include <vector>

#include "stkKLineDataSource.h"

struct TGoldRec {
    uint32_t Date = 0;
    float Max = 0;  // bars since the smoothed deviation last fell below the break level
    float Min = 0;
    bool Gold = false;
    float VarA = 0;  // the smoothed deviation on a Gold bar, else 0
};

struct TstkGoldParams {
    int AvgLnDown = 0;  // length of Avg13; 0 means 30
    int AvgLnUp = 0;    // length of Avg6; 0 means 4
    int Gold_Avg = 27;
    int Gold_Ma = 2;
    int Gold_Break = -10;
    int Gold_Day = 3;
};

struct TstkGoldSeries {
    std::vector<float> Avg6, Avg13;
    std::vector<TGoldRec> varD;

    // ARawDays: the stored day bars before any adjustment (TstkKLineDataSource::RawDayBars),
    // so that the forward adjustment is applied exactly once.
    static TstkGoldSeries Calc(std::span<const TstkDayRec> ARawDays, std::span<const TstkCQData> AEvents,
                               const TstkGoldParams& AParams = {});
};
