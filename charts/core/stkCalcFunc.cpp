/*
 * Turns price bars and float series into indicator series and hands each result back as a new
 * array, so calls chain: Field pulls one price out of the bars, the averages smooth it, and the
 * output of Cross feeds BarsLast. Nothing is kept between calls. MA and MAs both subtract running
 * totals built by prefixSums, and EMASeeded starts from an MA result. The highest and lowest
 * functions differ only in the comparison they pass to a shared window scan, one scan for plain
 * arrays and another for the bars of a data source.
 */
#include "stkCalcFunc.h"

#include <algorithm>

namespace {

void sameLength(std::span<const float> A, std::span<const float> B) {
    if (A.size() != B.size()) throw std::invalid_argument("两个数组长度不相等");
}

// Callers test the letter with knownLetter first, so the fallback 0 does not enter a minimum and
// pull it down to 0.
float price(const TstkDayRec& b, char c) noexcept {
    switch (c) {
        case 'O':
            return b.Open.Data;
        case 'H':
            return b.High.Data;
        case 'L':
            return b.Low.Data;
        case 'C':
            return b.Close.Data;
        default:
            return 0;
    }
}

bool knownLetter(char c) noexcept {
    return c == 'O' || c == 'H' || c == 'L' || c == 'C';
}

// The first filled element is D, not D - 1. With D = 3 and five bars, elements 0 to 2 stay 0,
// element 3 covers bars 1 to 3 and element 4 covers bars 2 to 4. The early return also keeps a
// negative D from being cast to a huge size_t.
template <class Better>
TSingleArray windowed(const TstkKLineDataSource& S, char P, int D, Better better) {
    const auto bars = S.Bars();
    TSingleArray r(bars.size(), 0.0f);
    if (!knownLetter(P) || D < 1 || bars.size() <= size_t(D)) return r;
    for (size_t i = size_t(D); i < bars.size(); ++i) {
        float v = price(bars[i], P);
        for (size_t k = 1; k < size_t(D); ++k) v = better(v, price(bars[i - k], P));
        r[i] = v;
    }
    return r;
}

template <class Better>
TSingleArray windowedArr(std::span<const float> A, int N, Better better) {
    TSingleArray r(A.size(), 0.0f);
    for (size_t i = 0; i < A.size(); ++i) {
        // The comparison comes before the subtraction because size_t cannot go below zero. With N
        // = 3, element 1 scans from 0 and element 4 scans from 2.
        const size_t first = (N < 1 || i + 1 < size_t(N)) ? 0 : i + 1 - size_t(N);
        float v = A[i];
        for (size_t k = first; k < i; ++k) v = better(v, A[k]);
        r[i] = v;
    }
    return r;
}

}  // namespace

TSingleArray TstkCalcFunc::ArrayAdd(std::span<const float> A, float V) {
    TSingleArray r(A.begin(), A.end());
    for (float& x : r) x += V;
    return r;
}

TSingleArray TstkCalcFunc::ArrayAdd(std::span<const float> A, std::span<const float> B) {
    sameLength(A, B);
    TSingleArray r(A.size());
    for (size_t i = 0; i < A.size(); ++i) r[i] = A[i] + B[i];
    return r;
}

TSingleArray TstkCalcFunc::ArraySub(std::span<const float> A, std::span<const float> B) {
    sameLength(A, B);
    TSingleArray r(A.size());
    for (size_t i = 0; i < A.size(); ++i) r[i] = A[i] - B[i];
    return r;
}

TSingleArray TstkCalcFunc::ArraySub(float V, std::span<const float> A) {
    TSingleArray r(A.size());
    for (size_t i = 0; i < A.size(); ++i) r[i] = V - A[i];
    return r;
}

TSingleArray TstkCalcFunc::ArrayMul(std::span<const float> A, float V) {
    TSingleArray r(A.begin(), A.end());
    for (float& x : r) x *= V;
    return r;
}

TSingleArray TstkCalcFunc::ArrayDiv(std::span<const float> A, std::span<const float> B) {
    sameLength(A, B);
    TSingleArray r(A.size());
    for (size_t i = 0; i < A.size(); ++i) r[i] = B[i] != 0 ? A[i] / B[i] : 0.0f;
    return r;
}

namespace {

// prefix[i] = A[0] + .. + A[i - 1] in double. Two halves run as independent chains in one loop
// (the adds of one chain wait on each other, two chains overlap), then the second half gets the
// first half's total.
void prefixSums(std::span<const float> A, std::vector<double>& prefix) {
    const size_t n = A.size(), h = n / 2;
    prefix.resize(n + 1);
    prefix[0] = 0;
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < h; ++i) {
        s1 += A[i];
        s2 += A[h + i];
        prefix[i + 1] = s1;
        prefix[h + i + 1] = s2;
    }
    // An odd length leaves one element outside both halves. It belongs to the second chain, so it
    // must be added before the loop below raises that half by s1. For 1, 2, 3, 4, 5 the halves
    // give 1, 3 and 3, 7, this line gives 12, and adding s1 = 3 yields 6, 10, 15.
    if (n % 2) prefix[n] = s2 + A[n - 1];
    for (size_t i = h + 1; i <= n; ++i) prefix[i] += s1;
}

// prefix must come from prefixSums, which stores one entry more than the series has, so even an
// empty series leaves a valid size here. For 1 to 5 with N = 3, element 2 is (6 - 0) / 3 = 2 and
// element 4 is (15 - 3) / 3 = 4.
void maFromPrefix(const std::vector<double>& prefix, int N, TSingleArray& r) {
    const size_t count = prefix.size() - 1;
    r.assign(count, 0.0f);
    if (N < 1 || count < size_t(N)) return;
    const size_t n = size_t(N);
    const double inv = 1.0 / N;
    for (size_t i = n - 1; i < count; ++i) r[i] = float((prefix[i + 1] - prefix[i + 1 - n]) * inv);
}

}  // namespace

TSingleArray TstkCalcFunc::MA(std::span<const float> A, int N) {
    TSingleArray r(A.size(), 0.0f);
    if (N < 1 || A.size() < size_t(N)) return r;
    // Window sums as differences of double prefix sums: no drift over thousands of bars.
    std::vector<double> prefix;
    prefixSums(A, prefix);
    maFromPrefix(prefix, N, r);
    return r;
}

std::vector<TSingleArray> TstkCalcFunc::MAs(std::span<const float> A, std::initializer_list<int> Ns) {
    std::vector<double> prefix;
    prefixSums(A, prefix);
    std::vector<TSingleArray> out(Ns.size());
    size_t k = 0;
    // Results keep the order of Ns. A length that is below 1 or longer than A gives zeros in its
    // own slot and leaves the others untouched.
    for (int N : Ns) maFromPrefix(prefix, N, out[k++]);
    return out;
}

TSingleArray TstkCalcFunc::EMA(std::span<const float> A, int N) {
    TSingleArray r(A.size(), 0.0f);
    if (N < 1 || A.empty()) return r;
    r[0] = A[0];
    // Each step reads the result before it, so the loop must run oldest to newest. With N = 3,
    // inputs 10 and 20 give 10 and then (2 * 20 + 2 * 10) / 4 = 15.
    for (size_t i = 1; i < A.size(); ++i) r[i] = (2 * A[i] + float(N - 1) * r[i - 1]) / float(N + 1);
    return r;
}

TSingleArray TstkCalcFunc::EMASeeded(std::span<const float> A, int N) {
    TSingleArray r = MA(A, N);
    if (N < 1 || A.size() < size_t(N)) return r;
    // Overwrites the plain averages after element N - 1, which alone survives as the seed. For 1
    // to 5 with N = 3 the seed is 2, followed by (8 + 4) / 4 = 3 and (10 + 6) / 4 = 4.
    for (size_t i = size_t(N); i < A.size(); ++i) r[i] = (2 * A[i] + float(N - 1) * r[i - 1]) / float(N + 1);
    return r;
}

TSingleArray TstkCalcFunc::SMA(std::span<const float> A, int N, int M) {
    TSingleArray r(A.size(), 0.0f);
    if (N < 1 || A.empty()) return r;
    r[0] = A[0];
    // M is the weight of the new element out of N, so M = N reproduces A. With N = 3 and M = 1,
    // inputs 10 and 40 give 10 and then (40 + 20) / 3 = 20.
    for (size_t i = 1; i < A.size(); ++i) r[i] = (float(M) * A[i] + float(N - M) * r[i - 1]) / float(N);
    return r;
}

TSingleArray TstkCalcFunc::HHV(std::span<const float> A, int N) {
    return windowedArr(A, N, [](float a, float b) { return std::max(a, b); });
}

TSingleArray TstkCalcFunc::LLV(std::span<const float> A, int N) {
    return windowedArr(A, N, [](float a, float b) { return std::min(a, b); });
}

TSingleArray TstkCalcFunc::Cross(std::span<const float> A, float V) {
    TSingleArray r(A.size(), 0.0f);
    // Both comparisons are strict, so a series that lands exactly on V is not marked: 4, 5, 6
    // against V = 5 gives no 1. Element 0 has no predecessor and stays 0.
    for (size_t i = 1; i < A.size(); ++i) r[i] = (A[i - 1] < V && A[i] > V) ? 1.0f : 0.0f;
    return r;
}

// The argument order alone selects this falling form over the rising one above.
TSingleArray TstkCalcFunc::Cross(float V, std::span<const float> A) {
    TSingleArray r(A.size(), 0.0f);
    for (size_t i = 1; i < A.size(); ++i) r[i] = (A[i - 1] > V && A[i] < V) ? 1.0f : 0.0f;
    return r;
}

TSingleArray TstkCalcFunc::BarsLast(std::span<const float> A, float) {
    TSingleArray r(A.size(), 0.0f);
    long last = -1;
    for (size_t i = 0; i < A.size(); ++i) {
        // The exact float comparison works because Cross writes exactly 1.0f. An input of 0, 1, 0,
        // 0, 1 gives 0, 0, 1, 2, 0.
        if (A[i] == 1.0f) last = long(i);
        r[i] = last < 0 ? 0.0f : float(long(i) - last);
    }
    return r;
}

TSingleArray TstkCalcFunc::Winner(float, float) {
    return {};
}

std::vector<TstkDayRec> TstkCalcFunc::FQ(std::vector<TstkDayRec>& ABars, std::span<const TstkCQData> AEvents,
                                         TstkFQType) {
    AdjustExRights(ABars, AEvents, fqtForward);
    return ABars;
}

TSingleArray TstkCalcFunc::HHV(const TstkKLineDataSource& S, char P, int D) {
    return windowed(S, P, D, [](float a, float b) { return std::max(a, b); });
}

TSingleArray TstkCalcFunc::LLV(const TstkKLineDataSource& S, char P, int D) {
    return windowed(S, P, D, [](float a, float b) { return std::min(a, b); });
}

// Unlike the series form, the window is cut at bar 0 instead of giving 0: D = 5 at bar 2 looks at
// bars 0 to 2. D below 2 gives the bar's own price.
float TstkCalcFunc::HHV(const TstkKLineDataSource& S, int AIndex, char P, int D) {
    const char up = (P >= 'a' && P <= 'z') ? char(P - 'a' + 'A') : P;
    if (!knownLetter(up) || AIndex < 0 || AIndex >= S.GetDayRecordCount()) return 0;
    const auto bars = S.Bars();
    float v = price(bars[size_t(AIndex)], up);
    for (int k = 1; k < D && AIndex - k >= 0; ++k) v = std::max(v, price(bars[size_t(AIndex - k)], up));
    return v;
}

float TstkCalcFunc::LLV(const TstkKLineDataSource& S, int AIndex, char P, int D) {
    const char up = (P >= 'a' && P <= 'z') ? char(P - 'a' + 'A') : P;
    if (!knownLetter(up) || AIndex < 0 || AIndex >= S.GetDayRecordCount()) return 0;
    const auto bars = S.Bars();
    float v = price(bars[size_t(AIndex)], up);
    for (int k = 1; k < D && AIndex - k >= 0; ++k) v = std::min(v, price(bars[size_t(AIndex - k)], up));
    return v;
}

TSingleArray TstkCalcFunc::Field(std::span<const TstkDayRec> ABars, TstkFieldName AField) {
    TSingleArray r(ABars.size());
    // The member is picked once, ahead of the copying loop. A field without a case below falls
    // back to the close.
    SingleEx TstkDayRec::*f = &TstkDayRec::Close;
    switch (AField) {
        case fnOpen:
            f = &TstkDayRec::Open;
            break;
        case fnHigh:
            f = &TstkDayRec::High;
            break;
        case fnLow:
            f = &TstkDayRec::Low;
            break;
        case fnClose:
            f = &TstkDayRec::Close;
            break;
        case fnVolume:
            f = &TstkDayRec::Volume;
            break;
        case fnAmount:
            f = &TstkDayRec::Amount;
            break;
    }
    const size_t n = ABars.size();
    const TstkDayRec* b = ABars.data();
    for (size_t i = 0; i < n; ++i) r[i] = (b[i].*f).Data;
    return r;
}
