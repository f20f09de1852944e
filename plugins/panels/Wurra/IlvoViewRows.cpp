#include "IlvoViewRows.h"

#include "JMWProtocol_V1_Text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarWidth = 20;

}  // namespace

double IlvoFlow(double AValue) {
    return std::isfinite(AValue) ? AValue : 0.0;
}

std::vector<TIlvoRowFields> CutIlvoRows(std::u16string_view AText, bool AWithMarket, std::string* ARefusal) {
    std::vector<TIlvoRowFields> out;
    TReplyRowReader reader(AText);
    std::u16string_view row;
    const int o = AWithMarket ? 1 : 0;
    while (reader.Next(row)) {
        TIlvoRowFields f;
        if (AWithMarket) {
            const int market = GetDataByIndex(row, 0, 0);
            f.Market = market >= 0 && market <= 255 ? static_cast<uint8_t>(market) : 0;
        }
        f.Code = GetDataByIndex(row, o + 0);
        f.Name = GetDataByIndex(row, o + 1);
        f.Buy = GetDataByIndex(row, o + 2, 0.0);
        f.Sell = GetDataByIndex(row, o + 3, 0.0);
        out.push_back(std::move(f));
    }
    if (ARefusal) *ARefusal = reader.Describe("money-flow chart");
    return out;
}

TIlvoBarSelection SelectIlvoBars(const std::vector<double>& ANet, int AColumns) {
    const int N = static_cast<int>(ANet.size());
    const int n = std::clamp(AColumns, 0, N);
    int lastIn = -1, firstOut = -1;
    for (int i = 0; i < N; ++i) {
        const double v = IlvoFlow(ANet[static_cast<size_t>(i)]);
        if (v > 0) lastIn = i;
        if (v < 0 && firstOut < 0) firstOut = i;
    }
    // Counted as rows per side, so that a side without rows counts 0 (a missing outflow must
    // not look like N + 1 outflow rows).
    const int in = lastIn + 1;
    const int out = firstOut < 0 ? 0 : N - firstOut;
    const int half = n / 2;
    int inBars = in, outBars = out;
    if (half < lastIn && half < out) {
        inBars = half;
        outBars = n - half;  // the odd column goes to the outflows
    } else if (half < lastIn && half >= out) {
        inBars = n - out;
    } else if (half >= lastIn && half < out) {
        outBars = n - in;
    }
    // Room left by one side never turns zero-flow rows into bars, nor draws a row twice.
    inBars = std::clamp(inBars, 0, in);
    outBars = std::clamp(outBars, 0, std::min(out, N - inBars));
    // With one row more than half a side each (no test above applies) the bars would run one
    // column past the plot: the larger side gives it up.
    while (inBars + outBars > n) {
        if (inBars > outBars)
            --inBars;
        else
            --outBars;
    }
    TIlvoBarSelection s;
    s.LastIn = inBars - 1;
    s.FirstOut = outBars > 0 ? N - outBars : -1;
    return s;
}

int IlvoBarHeight(double ANet, double AMaxAbs, int APaintHeight) {
    const double v = std::fabs(IlvoFlow(ANet));
    if (!(AMaxAbs > 0) || !std::isfinite(AMaxAbs) || APaintHeight <= 0) return 3;
    const double s = AMaxAbs * 1.1 / APaintHeight;
    // The largest flow must come out at exactly the plot height / 1.1; the scale's rounding
    // would otherwise cut it a pixel short.
    const double h = std::min(v / s + 1e-9, double(APaintHeight));
    return std::max(3, static_cast<int>(h));
}

int IlvoColumnCount(int AWidth, int ALeft, int ARight, int AColumnSpace, int ARows) {
    const int step = kBarWidth + AColumnSpace;
    if (step <= 0) return 0;
    const int room = AWidth - ALeft - ARight - 1;
    return std::clamp(room / step, 0, std::max(ARows, 0));
}
