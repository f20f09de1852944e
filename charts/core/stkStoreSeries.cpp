/*
 * Turns a stock's stored records into per-bar series for the painters. Each Calc sizes its arrays
 * to the bars, finds each bar's record through MatchByDate and fills in only the bars that have
 * one, except that the valuation band carries its last record forward. Title, Mark, BarStyle and
 * the ranges then read those arrays by bar index, so they belong to the bars Calc was given. Both
 * inputs must be in ascending date order, because the matching walks them together from the newest
 * end.
 */
#include "stkStoreSeries.h"

#include <algorithm>
#include <cmath>

#include "stkCalcFunc.h"
#include "stkIndicators.h"

namespace {

using S = TstkTitleStyle;

TstkTitleText text(std::string AText, S AStyle, TstkTitleArrow AArrow = TstkTitleArrow::None) {
    TstkTitleText t;
    t.Text = std::move(AText);
    t.Style = AStyle;
    t.Arrow = AArrow;
    return t;
}

// "<label>: %.0f" or "<label>: --" for no value or 0; the arrow beyond AArrowAfter.
TstkTitleText flowText(const char* ALabel, const TstkLine& L, int i, S AStyle, int AArrowAfter) {
    // A flow of exactly 0 reads the same as no value.
    if (!L.HasValue(i) || L.At(i) == 0) return text(std::string(ALabel) + ": --", AStyle);
    TstkTitleText t = text(std::string(ALabel) + ": " + FormatValue("%.0f", L.At(i)), AStyle);
    // The delay keeps a line's first values from being compared with bars before it began. With
    // BeginIndex 10 the 3-day sum starts at bar 12 and its arrow at bar 14. A gap at the previous
    // bar counts as 0.
    if (i > AArrowAfter && i >= 1) t.Arrow = ArrowOf(L.At(i), L.At(i - 1));
    return t;
}

}  // namespace

// ---- buy/sell points ---------------------------------------------------------------------------

TstkBuySellPointSeries TstkBuySellPointSeries::Calc(std::span<const TstkDayRec> ABars,
                                                    std::span<const TstkBuySellPointRec> ARecs) {
    TstkBuySellPointSeries s;
    s.ZType.assign(ABars.size(), 0);
    const auto m = MatchByDate(ABars, ARecs, [](const TstkBuySellPointRec& r) { return uint32_t(r.Date); });
    for (size_t b = 0; b < m.size(); ++b)
        if (m[b] >= 0) s.ZType[b] = ARecs[size_t(m[b])].ZType;
    return s;
}

int TstkBuySellPointSeries::Mark(int i) const noexcept {
    if (i < 0 || size_t(i) >= ZType.size()) return 0;
    // An unknown ZType draws no mark.
    switch (ZType[size_t(i)]) {
        case 1:
        case 3:
            return 1;
        case 2:
        case 4:
            return 2;
        default:
            return 0;
    }
}

// ---- big-order flow ----------------------------------------------------------------------------

TstkIlvoDaySeries TstkIlvoDaySeries::Calc(std::span<const TstkDayRec> B,
                                          std::span<const TstkIlvoDataDay> ARecs) {
    TstkIlvoDaySeries s;
    const size_t n = B.size();
    s.JM.Resize(n);
    s.Sum3.Resize(n);
    s.Sum5.Resize(n);
    s.Sum10.Resize(n);
    const auto m = MatchByDate(B, ARecs, [](const TstkIlvoDataDay& r) { return r.FDate; });
    for (size_t b = 0; b < n; ++b) {
        if (m[b] < 0) continue;
        // Set before the amount checks, so the sums can start at a bar whose own record is then
        // rejected.
        if (s.BeginIndex < 0) s.BeginIndex = int(b);
        const TstkIlvoDataDay& r = ARecs[size_t(m[b])];
        const float amount = B[b].Amount.Data;
        // A record that claims more buying or selling than the day's whole amount is not
        // believable: the bar shows no flow rather than an invented split.
        if (r.Buys.Data > amount || r.Sells.Data > amount) continue;
        const float jm = r.Buys.Data - r.Sells.Data;
        // Still needed after the test above, since a negative side can push the difference past
        // the amount: buys 100 and sells -50 in an amount of 100 give 150.
        if (std::fabs(jm) > amount) continue;
        s.JM.Set(b, jm);
    }
    if (s.BeginIndex < 0) return s;
    // A running sum over w bars, not w records: a bar without a flow adds its 0. With BeginIndex 2
    // and w 3 the first value is at bar 4, from bars 2 to 4; at bar 5 bar 2 drops out.
    auto sums = [&](TstkLine& L, size_t w) {
        // Kept in double, so that adding and subtracting large amounts does not build up float
        // rounding.
        double sum = 0;
        for (size_t i = size_t(s.BeginIndex); i < n; ++i) {
            sum += s.JM.V[i];
            if (i >= size_t(s.BeginIndex) + w) sum -= s.JM.V[i - w];
            if (i + 1 >= size_t(s.BeginIndex) + w) L.Set(i, float(sum));
        }
    };
    sums(s.Sum3, 3);
    sums(s.Sum5, 5);
    sums(s.Sum10, 10);
    return s;
}

TstkTitleRow TstkIlvoDaySeries::Title(int i) const {
    TstkTitleRow r;
    if (i < 0 || size_t(i) >= JM.Size()) return r;
    r.push_back(text("Ilvo资金净流向", S::GridTitle));
    // The last argument is the bar after which arrows begin; it grows with the window so that the
    // previous sum exists too.
    r.push_back(flowText("净流入", JM, i, S::GridTitle, BeginIndex + 1));
    r.push_back(flowText("3日流向", Sum3, i, S::AvgLine5, BeginIndex + 3));
    r.push_back(flowText("5日流向", Sum5, i, S::AvgLine10, BeginIndex + 5));
    r.push_back(flowText("10日流向", Sum10, i, S::AvgLine20, BeginIndex + 10));
    return r;
}

void TstkIlvoDaySeries::Range(int AFirst, int ALast, float& AMin, float& AMax) const {
    // Starting from 0 gives the range 0 .. 0 when no bar has a flow. Flows of 300 and -500 give
    // -500 .. 500.
    float m = 0;
    for (int i = std::max(AFirst, 0); i <= ALast && size_t(i) < JM.Size(); ++i)
        if (JM.HasValue(i)) m = std::max(m, std::fabs(JM.At(i)));
    AMax = m;
    AMin = -m;
}

std::string FlowAxisCaption(double AValue, double AMax) {
    return VolumeAxisCaption(AValue, AMax);
}

// ---- scores ------------------------------------------------------------------------------------

TstkScoreHisSeries TstkScoreHisSeries::Calc(std::span<const TstkDayRec> B,
                                            std::span<const TstkScoreDayRec> ARecs) {
    TstkScoreHisSeries s;
    s.Score.Resize(B.size());
    const auto m = MatchByDate(B, ARecs, [](const TstkScoreDayRec& r) { return r.Date; });
    for (size_t b = 0; b < m.size(); ++b)
        if (m[b] >= 0) s.Score.Set(b, ARecs[size_t(m[b])].Score);
    return s;
}

TstkTitleStyle TstkScoreHisSeries::BarStyle(int i) const noexcept {
    if (i <= 0 || size_t(i) >= Score.Size()) return S::FallCol;
    // Compares the stored values without asking Has, so a bar without a record counts as 0: a
    // score of 60 after a gap is RiseCol, and a gap after 60 is FallCol.
    return Score.V[size_t(i)] >= Score.V[size_t(i) - 1] ? S::RiseCol : S::FallCol;
}

TstkTitleRow TstkScoreHisSeries::Title(int i) const {
    TstkTitleRow r;
    if (i < 0 || size_t(i) >= Score.Size()) return r;
    r.push_back(text(FormatValue("诊股分值: %.2f", Score.V[size_t(i)]), S::GridTitle));
    return r;
}

// ---- valuation band ----------------------------------------------------------------------------

TstkPELineSeries TstkPELineSeries::Calc(std::span<const TstkDayRec> B, std::span<const TstkPERec> ARecs) {
    TstkPELineSeries s;
    s.Up.Resize(B.size());
    s.Mid.Resize(B.size());
    s.Down.Resize(B.size());
    if (ARecs.empty()) return s;
    // Each edge is set on its own, but the middle needs both: PBUp 12 and PBDown 8 give 10.
    auto put = [&](size_t b, const TstkPERec& r) {
        if (r.PBUp > 0) s.Up.Set(b, r.PBUp);
        if (r.PBDown > 0) s.Down.Set(b, r.PBDown);
        if (r.PBUp > 0 && r.PBDown > 0) s.Mid.Set(b, (r.PBUp + r.PBDown) / 2);
    };
    const auto m = MatchByDate(B, ARecs, [](const TstkPERec& r) { return uint32_t(r.Date); });
    // The newest record, given ascending order; the empty list has already returned.
    const TstkPERec& last = ARecs.back();
    for (size_t b = 0; b < m.size(); ++b) {
        // Only bars later than the last record borrow it. A gap between two records, or bars
        // before the first, stay without a value.
        if (m[b] >= 0)
            put(b, ARecs[size_t(m[b])]);
        else if (B[b].FDate > uint32_t(last.Date))
            put(b, last);
    }
    return s;
}

bool TstkPELineSeries::Range(int AFirst, int ALast, float& AMin, float& AMax) const {
    // Only the top of Up and the bottom of Down matter; the dummies take the ends that are not
    // wanted.
    float lo = 1e30f, hi = 0, dummyLo = 1e30f, dummyHi = 0;
    Up.Widen(AFirst, ALast, dummyLo, hi);
    Down.Widen(AFirst, ALast, lo, dummyHi);
    // The starting values survive when a line has no value in the range. One missing edge is
    // enough for False, and AMin and AMax are then left alone.
    if (hi <= 0 || lo >= 1e30f) return false;
    AMin = lo;
    AMax = hi;
    return true;
}

// ---- activity ----------------------------------------------------------------------------------

int TstkMActDaySeries::ScoreBase(int p) noexcept {
    // The tests run from the lowest band upwards, and the later ones rely on the earlier ones
    // having returned. A close going from 10.00 to 10.25 is a change of 250 and gives 70; anything
    // from -100 to 100 gives 60.
    if (p >= -9999 && p <= -701) return 30;
    if (p >= -700 && p <= -401) return 40;
    if (p < -100) return 50;
    if (p <= 100) return 60;
    if (p <= 400) return 70;
    if (p <= 700) return 80;
    return 90;
}

TstkMActDaySeries TstkMActDaySeries::Calc(std::span<const TstkDayRec> B, std::span<const TstkMActRec> ARecs) {
    TstkMActDaySeries s;
    const size_t n = B.size();
    // Bars without a record keep an empty one, which the loop below recognises by its Date of 0.
    s.Datas.assign(n, TstkMActRec{});
    s.Score.assign(n, TstkMActRec{});
    s.JM.Resize(n);
    const auto m = MatchByDate(B, ARecs, [](const TstkMActRec& r) { return uint32_t(r.Date); });
    for (size_t b = 0; b < n; ++b) {
        if (m[b] < 0) continue;
        if (s.BeginIndex < 0) s.BeginIndex = int(b);
        s.Datas[b] = ARecs[size_t(m[b])];
    }
    // Window means of the six amounts from prefix sums, one per field.
    float TstkMActRec::*const fields[6] = {&TstkMActRec::Buy1,  &TstkMActRec::Buy2,  &TstkMActRec::Buy3,
                                           &TstkMActRec::Sell1, &TstkMActRec::Sell2, &TstkMActRec::Sell3};
    std::vector<double> prefix[6];
    for (int k = 0; k < 6; ++k) {
        // One entry more than the bars, so that the sum of bars first .. i is prefix[i + 1] -
        // prefix[first], even when first is 0.
        prefix[k].resize(n + 1);
        prefix[k][0] = 0;
        for (size_t i = 0; i < n; ++i) prefix[k][i + 1] = prefix[k][i] + s.Datas[i].*fields[k];
    }
    auto score = [&](size_t i, size_t w, int k, int base) {
        // The window is cut short at the left edge: at bar 1 with w 10 it covers two bars and the
        // mean divides by 2. At bar 12 it covers bars 3 to 12.
        const size_t first = i + 1 >= w ? i + 1 - w : 0;
        const double avg = (prefix[k][i + 1] - prefix[k][first]) / double(i - first + 1);
        // A day equal to its window mean scores the base itself. Base 70 with an amount of 150
        // against a mean of 100 gives 105, held to 90; a zero mean gives 0, raised to 30.
        const double v = avg != 0 ? base * double(s.Datas[i].*fields[k]) / avg : 0;
        return float(std::clamp(v, 30.0, 90.0));
    };
    std::vector<float> all(n, 0.0f);
    // Starts at bar 1 because the change needs the previous close; bar 0 gets neither a score nor
    // JM.
    for (size_t i = 1; i < n; ++i) {
        const TstkMActRec& d = s.Datas[i];
        const float jm = (d.Buy1 + d.Buy2 + d.Buy3) - (d.Sell1 + d.Sell2 + d.Sell3);
        // A net flow larger than the day's whole amount gets no value, but the record is still
        // scored below.
        if (uint32_t(d.Date) != 0 && std::fabs(jm) <= B[i].Amount.Data) s.JM.Set(i, jm);
        const float pc = B[i - 1].Close.Data;
        if (uint32_t(d.Date) == 0 || pc == 0) continue;  // no record, or no change to score
        const double change = (double(B[i].Close.Data) - pc) / pc * 10000;
        if (!std::isfinite(change)) continue;
        // Clamped before the cast, because converting a double that does not fit an int is
        // undefined; the finite test above has already stopped NaN.
        const int p = int(std::clamp(change, -1e6, 1e6));
        const int t = ScoreBase(p);
        TstkMActRec& sc = s.Score[i];
        sc.Date = d.Date;
        // The third argument indexes fields: 0 to 2 are the buys, 3 to 5 the sells.
        sc.Buy3 = score(i, 10, 2, t);
        sc.Buy2 = score(i, 5, 1, t);
        sc.Buy1 = score(i, 3, 0, t);
        // Sells use the base mirrored around 60: on a day with base 70 they start from 50, and on
        // a flat day both sides start from 60.
        sc.Sell3 = score(i, 10, 5, 120 - t);
        sc.Sell2 = score(i, 5, 4, 120 - t);
        sc.Sell1 = score(i, 3, 3, 120 - t);
        // Each score lies in 30 .. 90, so P and Q lie in 90 .. 270 and the division by P + Q
        // cannot meet zero.
        const float P = sc.Buy1 + sc.Buy2 + sc.Buy3, Q = sc.Sell1 + sc.Sell2 + sc.Sell3;
        float h;
        if (P != Q) {
            const float R = P > Q ? P / 3 : Q / 3;
            // The stronger side's mean score plus a small share of the difference, negative when
            // sells lead. P 210 and Q 150 give 70 + 60/360, about 70.17; swapped they give about
            // -69.83.
            h = std::clamp((P - Q) / (P + Q) + R, 30.0f, 90.0f);
            if (P < Q) h = -h;
        } else {
            // Equal scores are decided by the raw amounts, and equal amounts go to the sell side.
            h = (d.Sell1 + d.Sell2 + d.Sell3) >= (d.Buy1 + d.Buy2 + d.Buy3) ? -90.0f : 90.0f;
        }
        sc.All = h;
        // The mean is taken over this copy; bars that were not scored stay in it as 0.
        all[i] = h;
    }
    const TSingleArray avg = TstkCalcFunc::MA(all, 5);
    s.All.Resize(n);
    for (size_t i = 0; i < n; ++i) {
        s.Score[i].All = avg[i];
        // The first four bars lack a full window, so the drawn line starts at bar 4, while Score
        // takes the mean's output for every bar.
        if (i >= 4) s.All.Set(i, avg[i]);
    }
    return s;
}

TstkTitleRow TstkMActDaySeries::Title(int i) const {
    TstkTitleRow r;
    if (i < 0 || size_t(i) >= Datas.size()) return r;
    r.push_back(text("行为资金净流向", S::GridTitle));
    return r;
}
