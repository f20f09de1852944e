/*
 * Turns a run of bars into indicator lines with one slot per bar, then turns those lines into
 * title rows and value ranges for drawing. Calc sets only the points whose window is full and
 * whose divisor is usable; the rest stay without a value, which titles show as dashes. One bar
 * index therefore addresses bars and lines alike. Results are held by value and nothing is shared
 * between calls, so changed bars need a new Calc. Except for volume, Range widens the bounds it is
 * given, so the caller must seed AMin and AMax first.
 */
#include "stkIndicators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "stkCalcFunc.h"

namespace {

using S = TstkTitleStyle;

// "<label>: <format>" of a line's value at bar i, or "<label>: --" without one; the arrow
// compares with the previous bar from bar AArrowFrom on, when both have a value.
TstkTitleText valueText(const char* ALabel, const char* AFormat, const TstkLine& L, int i, S AStyle,
                        int AArrowFrom) {
    TstkTitleText t;
    t.Style = AStyle;
    if (!L.HasValue(i)) {
        t.Text = std::string(ALabel) + ": --";
        return t;
    }
    t.Text = std::string(ALabel) + ": " + FormatValue(AFormat, L.At(i));
    // The check on bar i - 1 covers a line's first point: MA5 starts at bar 4, so bar 4 has a
    // value but no arrow and bar 5 has the first one.
    if (i >= AArrowFrom && i >= 1 && L.HasValue(i - 1)) t.Arrow = ArrowOf(L.At(i), L.At(i - 1));
    return t;
}

TstkTitleText sep(S AStyle) {
    TstkTitleText t;
    t.Text = ",";
    t.Style = AStyle;
    t.Separator = true;
    return t;
}

TstkTitleText plain(std::string AText, S AStyle) {
    TstkTitleText t;
    t.Text = std::move(AText);
    t.Style = AStyle;
    return t;
}

// Entries of A before AFirst are left unset instead of being copied, so what the warm-up slots
// hold never reaches the chart. AFirst is the window length minus 1, for example 4 for a 5-bar
// mean.
TstkLine lineOf(const TSingleArray& A, size_t AFirst) {
    TstkLine l;
    l.Resize(A.size());
    for (size_t i = AFirst; i < A.size(); ++i) l.Set(i, A[i]);
    return l;
}

// The chart's single-precision rolling mean: the plain mean at bar N - 1, then
// MA(i - 1) + C(i) / N - C(i - N) / N.
TstkLine rollingMA(std::span<const TstkDayRec> B, int N) {
    TstkLine l;
    l.Resize(B.size());
    // The line is sized before this return, so a short history still gives one slot per bar, all
    // without a value, and titles can test the line's size.
    if (N < 1 || B.size() < size_t(N)) return l;
    float sum = 0;
    for (int j = 0; j < N; ++j) sum += B[size_t(j)].Close.Data;
    float ma = sum / float(N);
    l.Set(size_t(N - 1), ma);
    for (size_t i = size_t(N); i < B.size(); ++i) {
        // Works from the previous rounded mean, so a value depends on the bars since the start and
        // not just on its window; another order of operations can change the last digits. With N =
        // 5 and closes 10, 11, 12, 13, 14, 20 the mean is 12 at bar 4 and 12 + 4 - 2 = 14 at bar
        // 5.
        ma = ma + B[i].Close.Data / float(N) - B[i - size_t(N)].Close.Data / float(N);
        l.Set(i, ma);
    }
    return l;
}

}  // namespace

// ---- volume ------------------------------------------------------------------------------------

TstkVolSeries TstkVolSeries::Calc(std::span<const TstkDayRec> ABars) {
    TstkVolSeries s;
    s.Volume = TstkCalcFunc::Field(ABars, fnVolume);
    const auto ma = TstkCalcFunc::MAs(s.Volume, {5, 10, 20});
    // The second argument belongs to the window length at the same place in the MAs call (5 and 4,
    // 10 and 9, 20 and 19); change both together.
    s.MA5 = lineOf(ma[0], 4);
    s.MA10 = lineOf(ma[1], 9);
    s.MA20 = lineOf(ma[2], 19);
    return s;
}

TstkTitleRow TstkVolSeries::Title(int i) const {
    TstkTitleRow r;
    if (i < 0 || size_t(i) >= Volume.size()) return r;
    TstkTitleText v = plain(FormatValue("成交量: %.0f", Volume[size_t(i)]), S::GridTitle);
    if (i > 0) v.Arrow = ArrowOf(Volume[size_t(i)], Volume[size_t(i) - 1]);
    r.push_back(v);
    r.push_back(sep(S::GridTitle));
    // The last argument is the first bar with two means to compare: MA5 begins at bar 4, so arrows
    // begin at bar 5.
    r.push_back(valueText("MA5", "%.3f", MA5, i, S::AvgLine5, 5));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("MA10", "%.3f", MA10, i, S::AvgLine10, 10));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("MA20", "%.3f", MA20, i, S::AvgLine10, 20));
    return r;
}

void TstkVolSeries::Range(int AFirst, int ALast, float& AMin, float& AMax) const {
    AMin = 0;
    AMax = 0;
    for (int i = std::max(AFirst, 0); i <= ALast && size_t(i) < Volume.size(); ++i)
        AMax = std::max(AMax, Volume[size_t(i)]);
    // Receives the lower bound of the means and is then dropped, so AMin stays 0 and the volume
    // bars stand on the zero line.
    float lo = 0;
    MA5.Widen(AFirst, ALast, lo, AMax);
    MA10.Widen(AFirst, ALast, lo, AMax);
    MA20.Widen(AFirst, ALast, lo, AMax);
}

TstkTitleStyle BarStyle(std::span<const TstkDayRec> B, int i) noexcept {
    // An index outside the bars gets a colour too, so callers need no check of their own.
    if (i < 0 || size_t(i) >= B.size()) return S::RiseCol;
    const float c = B[size_t(i)].Close.Data, o = B[size_t(i)].Open.Data;
    if (c > o) return S::RiseCol;
    if (c < o) return S::FallCol;
    if (i == 0) return S::RiseCol;
    // Reached only by a flat bar after bar 0. An unchanged close counts as a fall: open and close
    // at 10 after a close of 10 gives FallCol.
    return c > B[size_t(i) - 1].Close.Data ? S::RiseCol : S::FallCol;
}

std::string VolumeAxisCaption(double AValue, double AMax) {
    const std::string m = FormatValue("%.0f", AMax);
    // Number of digits to cut, taken from the axis maximum so that one axis is cut evenly. An AMax
    // of 12345678 has 8 digits, so d = 2; below 7 digits nothing is cut.
    const size_t d = m.size() >= 7 ? m.size() - 6 : 0;
    std::string v = FormatValue("%.0f", AValue);
    // Cuts text and does not round: with d = 2, 5000000 becomes 50000. At least one digit stays,
    // so 12 becomes 1, and a single digit such as 0 is left as it is.
    if (v.size() > 1 && d > 0) v.resize(v.size() > d ? v.size() - d : 1);
    return v;
}

// ---- moving averages ---------------------------------------------------------------------------

TstkAvgLineSeries TstkAvgLineSeries::Calc(std::span<const TstkDayRec> ABars) {
    TstkAvgLineSeries s;
    s.MA5 = rollingMA(ABars, 5);
    s.MA10 = rollingMA(ABars, 10);
    s.MA20 = rollingMA(ABars, 20);
    s.MA30 = rollingMA(ABars, 30);
    s.MA60 = rollingMA(ABars, 60);
    s.MA120 = rollingMA(ABars, 120);
    return s;
}

TstkTitleRow TstkAvgLineSeries::Title(int i) const {
    TstkTitleRow r;
    // MA5 has one slot per bar even when there are fewer than 5 bars, so a young stock gets a row
    // of dashes and not an empty row.
    if (i < 0 || size_t(i) >= MA5.Size()) return r;
    r.push_back(plain("均线", S::GridTitle));
    r.push_back(valueText("MA5", "%.3f", MA5, i, S::AvgLine5, 1));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("MA10", "%.3f", MA10, i, S::AvgLine10, 1));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("MA30", "%.3f", MA30, i, S::AvgLine30, 1));
    r.push_back(sep(S::AvgLine5));
    return r;
}

// Covers the lines that the title names; MA20, MA60 and MA120 do not stretch the band.
void TstkAvgLineSeries::Range(int AFirst, int ALast, float& AMin, float& AMax) const {
    MA5.Widen(AFirst, ALast, AMin, AMax);
    MA10.Widen(AFirst, ALast, AMin, AMax);
    MA30.Widen(AFirst, ALast, AMin, AMax);
}

// ---- ARBR --------------------------------------------------------------------------------------

TstkARBRSeries TstkARBRSeries::Calc(std::span<const TstkDayRec> B, int N) {
    TstkARBRSeries s;
    s.Days = N;
    s.AR.Resize(B.size());
    s.BR.Resize(B.size());
    // The first window is bars 1 to N, because BR needs the close before each bar. That takes N +
    // 1 bars: 27 for N = 26.
    if (N < 1 || B.size() <= size_t(N)) return s;
    auto h = [&](size_t a) { return B[a].High.Data; };
    auto o = [&](size_t a) { return B[a].Open.Data; };
    auto l = [&](size_t a) { return B[a].Low.Data; };
    auto c = [&](size_t a) { return B[a].Close.Data; };
    float ar1 = 0, ar2 = 0, br1 = 0, br2 = 0;
    auto put = [&](size_t i) {
        // AR and BR are tested apart, so a bar can have one value and lack the other.
        if (ar2 != 0) s.AR.Set(i, ar1 / ar2 * 100);
        if (br2 != 0) s.BR.Set(i, br1 / br2 * 100);
    };
    // The first window counts a bar that opened at its low as 1; later bars count as they are.
    // A bar leaves the sum with the term it entered it with, or the first window's extra units
    // would stay in every later value.
    auto arTerm = [&](size_t a) {
        const float d = o(a) - l(a);
        return a <= size_t(N) && d == 0 ? 1.0f : d;
    };
    for (size_t a = 1; a <= size_t(N); ++a) {
        ar1 += h(a) - o(a);
        ar2 += arTerm(a);
        br1 += std::max(0.0f, h(a) - c(a - 1));
        br2 += std::max(0.0f, c(a - 1) - l(a));
    }
    put(size_t(N));
    for (size_t i = size_t(N) + 1; i < B.size(); ++i) {
        // Bar k leaves as bar i enters, so the window is k + 1 to i. The smallest k is 1, which
        // keeps k - 1 inside the bars.
        const size_t k = i - size_t(N);
        ar1 += (h(i) - o(i)) - (h(k) - o(k));
        // With N = 26, a bar 3 that opened at its low entered the sum as 1 and leaves it as 1 when
        // i is 29. Bar i itself lies past the first window, so it enters with its plain
        // difference.
        ar2 += arTerm(i) - arTerm(k);
        br1 += std::max(0.0f, h(i) - c(i - 1)) - std::max(0.0f, h(k) - c(k - 1));
        br2 += std::max(0.0f, c(i - 1) - l(i)) - std::max(0.0f, c(k - 1) - l(k));
        put(i);
    }
    return s;
}

TstkTitleRow TstkARBRSeries::Title(int i) const {
    TstkTitleRow r;
    // Bars before Days get no row at all, unlike the other indicators, which show dashes while
    // they warm up.
    if (i < Days || size_t(i) >= AR.Size()) return r;
    r.push_back(plain(FormatInt("ARBR(%d) ", Days), S::GridTitle));
    r.push_back(valueText("AR", "%.3f", AR, i, S::AvgLine5, Days + 1));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("BR", "%.3f", BR, i, S::AvgLine10, Days + 1));
    return r;
}

void TstkARBRSeries::Range(int AFirst, int ALast, float& AMin, float& AMax) const {
    AR.Widen(std::max(AFirst, Days), ALast, AMin, AMax);
    BR.Widen(std::max(AFirst, Days), ALast, AMin, AMax);
}

// ---- BOLL --------------------------------------------------------------------------------------

TstkBOLLSeries TstkBOLLSeries::Calc(std::span<const TstkDayRec> B, int N, int K) {
    TstkBOLLSeries s;
    s.Days = N;
    s.BS = K;
    // Must come before the loop, which reads Mid.V without asking HasValue. Both start at bar N -
    // 1 for the same N, so each value read there has been set.
    s.Mid = rollingMA(B, N);
    s.Upper.Resize(B.size());
    s.Lower.Resize(B.size());
    if (N < 1) return s;
    for (size_t i = size_t(N) - 1; i < B.size(); ++i) {
        const float mid = s.Mid.V[i];
        double sq = 0;
        for (size_t j = 0; j < size_t(N); ++j) {
            const double d = double(B[i - j].Close.Data) - mid;
            sq += d * d;
        }
        // Divides by N, not N - 1. Closes 1 and 3 with N = 2 give mid 2, sq 2 and sd 1, so K = 2
        // puts the bands at 4 and 0.
        const float sd = float(std::sqrt(sq / N));
        s.Upper.Set(i, mid + float(K) * sd);
        s.Lower.Set(i, mid - float(K) * sd);
    }
    return s;
}

TstkTitleRow TstkBOLLSeries::Title(int i) const {
    TstkTitleRow r;
    if (i < 0 || size_t(i) >= Mid.Size()) return r;
    r.push_back(plain(FormatInt2("BOLL(%d,%d) ", Days, BS), S::GridTitle));
    r.push_back(valueText("MID", "%.3f", Mid, i, S::AvgLine5, 1));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("UPPER", "%.3f", Upper, i, S::AvgLine10, 1));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("LOWER", "%.3f", Lower, i, S::AvgLine20, 1));
    return r;
}

void TstkBOLLSeries::Range(int AFirst, int ALast, float& AMin, float& AMax) const {
    float lo = AMin, hi = AMax;
    Upper.Widen(AFirst, ALast, lo, AMax);
    Lower.Widen(AFirst, ALast, AMin, hi);
}

// ---- CCI ---------------------------------------------------------------------------------------

TstkCCISeries TstkCCISeries::Calc(std::span<const TstkDayRec> B, int N) {
    TstkCCISeries s;
    s.Days = N;
    s.CCI.Resize(B.size());
    if (N < 1 || B.size() < size_t(N)) return s;
    std::vector<double> tp(B.size());
    for (size_t i = 0; i < B.size(); ++i)
        tp[i] = (double(B[i].High.Data) + B[i].Low.Data + B[i].Close.Data) / 3;
    for (size_t i = size_t(N) - 1; i < B.size(); ++i) {
        double ma = 0;
        // The window is summed afresh for each bar, so no rounding carries over from earlier bars.
        for (size_t j = 0; j < size_t(N); ++j) ma += tp[i - j];
        ma /= N;
        double md = 0;
        for (size_t j = 0; j < size_t(N); ++j) md += std::fabs(tp[i - j] - ma);
        md /= N;
        // A window without deviation would divide by zero, so the bar stays without a value.
        // Typical prices 10 and 14 with N = 2 give ma 12, md 2 and a CCI of 2 / 0.03, about 66.67.
        if (md > 0) s.CCI.Set(i, float((tp[i] - ma) / (0.015 * md)));
    }
    return s;
}

TstkTitleRow TstkCCISeries::Title(int i) const {
    TstkTitleRow r;
    if (i < 0 || size_t(i) >= CCI.Size()) return r;
    r.push_back(plain(FormatInt("CCI(%d) ", Days), S::GridTitle));
    r.push_back(valueText("CCI", "%.3f", CCI, i, S::AvgLine5, 1));
    return r;
}

void TstkCCISeries::Range(int AFirst, int ALast, float& AMin, float& AMax) const {
    CCI.Widen(AFirst, ALast, AMin, AMax);
}

// ---- KD / KDJ ----------------------------------------------------------------------------------

TstkKDSeries TstkKDSeries::Calc(std::span<const TstkDayRec> B, int AN, int AM1, int AM2) {
    TstkKDSeries s;
    s.N = AN;
    // Both smoothing lengths are divisors below, so they are held at 1 or more; with M1 = 1, K is
    // simply RSV. The title shows the corrected numbers.
    s.M1 = AM1 < 1 ? 1 : AM1;
    s.M2 = AM2 < 1 ? 1 : AM2;
    s.RSV.Resize(B.size());
    s.K.Resize(B.size());
    s.D.Resize(B.size());
    s.J.Resize(B.size());
    const TSingleArray hh = TstkCalcFunc::HHV(TstkCalcFunc::Field(B, fnHigh), AN);
    const TSingleArray ll = TstkCalcFunc::LLV(TstkCalcFunc::Field(B, fnLow), AN);
    float k = 50, d = 50;
    for (size_t i = 0; i < B.size(); ++i) {
        float range = hh[i] - ll[i];
        // With high, low and close all at one price the numerator is 0, so RSV becomes 0.
        if (range == 0) range = 1;
        const float rsv = (B[i].Close.Data - ll[i]) / range * 100;
        k = (float(s.M1 - 1) * k + rsv) / float(s.M1);
        // D uses the K of this same bar, so the order matters. At bar 0 with RSV 80 and M1 = M2 =
        // 3, K = (100 + 80) / 3 = 60, D = (100 + 60) / 3 = 53.33 and J = 73.33. Both carry over
        // from bar to bar, so starting the data at another bar changes the later values.
        d = (float(s.M2 - 1) * d + k) / float(s.M2);
        s.RSV.Set(i, rsv);
        s.K.Set(i, k);
        s.D.Set(i, d);
        s.J.Set(i, 3 * k - 2 * d);
    }
    return s;
}

TstkTitleRow TstkKDSeries::TitleKD(int i) const {
    TstkTitleRow r;
    // Calc sizes K, D and J together, so K's size stands for all of them.
    if (i < 0 || size_t(i) >= K.Size()) return r;
    r.push_back(plain(FormatInt3("KD(%d,%d,%d) ", N, M1, M2), S::GridTitle));
    r.push_back(valueText("K", "%.3f", K, i, S::AvgLine5, 1));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("D", "%.3f", D, i, S::AvgLine10, 1));
    return r;
}

TstkTitleRow TstkKDSeries::TitleKDJ(int i) const {
    TstkTitleRow r;
    if (i < 0 || size_t(i) >= K.Size()) return r;
    r.push_back(plain(FormatInt3("KDJ(%d,%d,%d):", N, M1, M2), S::GridTitle));
    r.push_back(valueText("K", "%.3f", K, i, S::AvgLine5, 1));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("D", "%.3f", D, i, S::AvgLine10, 1));
    r.push_back(sep(S::AvgLine5));
    r.push_back(valueText("J", "%.3f", J, i, S::AvgLine20, 1));
    return r;
}

// ---- SAR ---------------------------------------------------------------------------------------

TstkSARSeries TstkSARSeries::Calc(std::span<const TstkDayRec> B, float AStep, float AMax) {
    TstkSARSeries s;
    const size_t n = B.size();
    s.SAR.Resize(n);
    s.Rising.assign(n, 0);
    s.Turn.assign(n, 0);
    s.AF.assign(n, 0);
    if (n == 0) return s;
    // AF counted in whole steps, so that it stops exactly at the cap.
    const int maxSteps = AStep > 0 ? int(std::lround(AMax / AStep)) : 1;
    int steps = 1;
    bool up = true;
    double sar = B[0].Low.Data, ep = B[0].High.Data;
    s.SAR.Set(0, float(sar));
    s.Rising[0] = 1;
    s.AF[0] = AStep;
    for (size_t i = 1; i < n; ++i) {
        const double af = double(AStep) * steps;
        // Uses the extreme and the factor left by the previous bar, before this bar's prices
        // count. With a first bar of low 10 and high 12, bar 1 gets 10 + 0.02 x 2 = 10.04, which
        // the limit below brings back to 10.
        sar += af * (ep - sar);
        const TstkDayRec& prev = B[i - 1];
        // Bar 1 has only one bar before it, so bar 0 serves as both earlier bars.
        const TstkDayRec& far = B[i >= 2 ? i - 2 : 0];
        const TstkDayRec& cur = B[i];
        if (up) {
            sar = std::min({sar, double(far.Low.Data), double(prev.Low.Data)});
            if (cur.High.Data > ep) {
                ep = cur.High.Data;
                // The larger factor first moves the SAR at the next bar, as this bar's move is
                // already made.
                steps = std::min(steps + 1, maxSteps);
            }
        } else {
            sar = std::max({sar, double(far.High.Data), double(prev.High.Data)});
            if (cur.Low.Data < ep) {
                ep = cur.Low.Data;
                steps = std::min(steps + 1, maxSteps);
            }
        }
        if ((up && cur.Low.Data < sar) || (!up && cur.High.Data > sar)) {
            steps = 1;
            // The SAR must take the extreme before ep is overwritten, and ep is chosen after up
            // has flipped. The extreme already includes this bar: a rising bar that makes a new
            // high of 13 and then breaks the SAR turns with its SAR at 13.
            sar = ep;
            up = !up;
            ep = up ? cur.High.Data : cur.Low.Data;
            s.Turn[i] = up ? 1 : 2;
        }
        // Only the stored point is narrowed to single precision; the running value stays double.
        s.SAR.Set(i, float(sar));
        s.Rising[i] = up;
        s.AF[i] = float(double(AStep) * steps);
    }
    return s;
}

void TstkSARSeries::Range(int AFirst, int ALast, float& AMin, float& AMax) const {
    SAR.Widen(AFirst, ALast, AMin, AMax);
}
