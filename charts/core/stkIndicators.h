#pragma once
// The indicator series computed from the bars alone: volume averages, price averages, ARBR,
// BOLL, CCI, KD/KDJ and the parabolic SAR with its turning points. Each is a pure function of the
// bars of the current period (Calc) and gives the title row of a bar (Title) and the value range
// of a run of bars (Range) as its band shows them.
#include <span>
#include <vector>

#include "stkSeriesBase.h"
#include "stkType.h"

// Volume with its 5, 10 and 20-bar means (means from bar N - 1 on).
struct TstkVolSeries {
    std::vector<float> Volume;
    TstkLine MA5, MA10, MA20;

    static TstkVolSeries Calc(std::span<const TstkDayRec> ABars);
    // "成交量: %.0f", ",", "MA5: %.3f" (or "MA5: --"), ",", "MA10: ...", ",", "MA20: ...".
    TstkTitleRow Title(int AIndex) const;
    // From 0 up to the largest volume or mean of bars AFirst .. ALast.
    void Range(int AFirst, int ALast, float& AMin, float& AMax) const;
};

// Volume bar colour: RiseCol when close > open, FallCol when below; a flat bar takes RiseCol
// when the close is above the previous close, else FallCol (the first bar: RiseCol).
TstkTitleStyle BarStyle(std::span<const TstkDayRec> ABars, int AIndex) noexcept;
// Value axis label of a volume band: the value without the last (digits of AMax - 6) digits
// once AMax has 7 or more digits.
std::string VolumeAxisCaption(double AValue, double AMax);

// Moving averages of the close: 5, 10, 20, 30, 60, 120 bars, in single precision as the
// chart has always shown them (first value the plain mean, then rolling).
struct TstkAvgLineSeries {
    TstkLine MA5, MA10, MA20, MA30, MA60, MA120;

    static TstkAvgLineSeries Calc(std::span<const TstkDayRec> ABars);
    // "均线", "MA5: %.3f", ",", "MA10: %.3f", ",", "MA30: %.3f", "," ("--" without a value).
    TstkTitleRow Title(int AIndex) const;
    void Range(int AFirst, int ALast, float& AMin, float& AMax) const;  // MA5, MA10, MA30
};

// ARBR(N): AR = sum(H - O) / sum(O - L) x 100, BR = sum(max(0, H - C')) / sum(max(0, C' - L)) x 100
// over the last N bars, from bar N on. A bar of the first window (bars 1 .. N) whose O - L is zero
// counts as 1 for as long as it stays in the window. A zero denominator gives the bar no value.
struct TstkARBRSeries {
    int Days = 26;
    TstkLine AR, BR;

    static TstkARBRSeries Calc(std::span<const TstkDayRec> ABars, int ADays = 26);
    // From bar N on: "ARBR(26) ", "AR: %.3f", ",", "BR: %.3f".
    TstkTitleRow Title(int AIndex) const;
    void Range(int AFirst, int ALast, float& AMin, float& AMax) const;
};

// BOLL(N, k): MID = MA(C, N), UPPER/LOWER = MID +/- k x population standard deviation.
struct TstkBOLLSeries {
    int Days = 26, BS = 2;
    TstkLine Mid, Upper, Lower;

    static TstkBOLLSeries Calc(std::span<const TstkDayRec> ABars, int ADays = 26, int ABS = 2);
    // "BOLL(26,2) ", "MID: %.3f", ",", "UPPER: %.3f", ",", "LOWER: %.3f".
    TstkTitleRow Title(int AIndex) const;
    void Range(int AFirst, int ALast, float& AMin, float& AMax) const;
};

// CCI(N) = (TP - MA(TP, N)) / (0.015 x mean deviation of TP), TP = (H + L + C) / 3, from bar
// N - 1 on; no value where the deviation is 0.
struct TstkCCISeries {
    int Days = 14;
    TstkLine CCI;

    static TstkCCISeries Calc(std::span<const TstkDayRec> ABars, int ADays = 14);
    // "CCI(14) ", "CCI: %.3f".
    TstkTitleRow Title(int AIndex) const;
    void Range(int AFirst, int ALast, float& AMin, float& AMax) const;
};

// KD / KDJ (N, M1, M2): RSV = (C - LLV(L, N)) / (HHV(H, N) - LLV(L, N)) x 100 (a zero range
// divides by 1), K = ((M1 - 1) K' + RSV) / M1, D = ((M2 - 1) D' + K) / M2, J = 3K - 2D, with
// K' = D' = 50 before the first bar of every calculation.
struct TstkKDSeries {
    int N = 9, M1 = 3, M2 = 3;
    TstkLine RSV, K, D, J;

    static TstkKDSeries Calc(std::span<const TstkDayRec> ABars, int AN = 9, int AM1 = 3, int AM2 = 3);
    // "KD(9,3,3) ", "K: %.3f", ",", "D: %.3f" (values unclamped).
    TstkTitleRow TitleKD(int AIndex) const;
    // "KDJ(9,3,3):", "K: %.3f", ",", "D: %.3f", ",", "J: %.3f".
    TstkTitleRow TitleKDJ(int AIndex) const;
    // Fixed 0 .. 100; points are drawn clamped to it.
    static void Range(float& AMin, float& AMax) noexcept {
        AMin = 0;
        AMax = 100;
    }
    static float Clamp(float AValue) noexcept { return AValue < 0 ? 0 : AValue > 100 ? 100 : AValue; }
};

// Parabolic SAR (Wilder): starts rising at bar 0 with SAR = its low and the extreme point its
// high; each bar SAR += AF x (EP - SAR), kept below the two previous lows (above the two previous
// highs when falling); AF starts at AStep and grows by AStep at each new extreme up to AMax; a
// bar through the SAR turns the trend, the SAR then being the old extreme point.
struct TstkSARSeries {
    TstkLine SAR;
    std::vector<uint8_t> Rising;  // the trend of each bar after its close
    // Turning points: the bar whose price turned the trend. Mark 1 = a rising trend starts (buy),
    // 2 = a falling trend starts (sell), 0 = none.
    std::vector<uint8_t> Turn;
    std::vector<float> AF;  // the acceleration factor after each bar

    static TstkSARSeries Calc(std::span<const TstkDayRec> ABars, float AStep = 0.02f, float AMax = 0.2f);
    void Range(int AFirst, int ALast, float& AMin, float& AMax) const;
};
