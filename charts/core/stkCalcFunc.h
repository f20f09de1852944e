#pragma once
// Array functions in the manner of a chart-formula language: element i is bar i, oldest first;
// every series runs in time order (a value never looks at later bars); elements without a
// defined value are 0. Each function returns a new array and leaves its arguments alone,
// except FQ, which adjusts the caller's bars.
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <vector>

#include "stkKLineDataSource.h"

using TSingleArray = std::vector<float>;

struct TstkCalcFunc {
    // Element-wise. The two-array forms raise std::invalid_argument "两个数组长度不相等" when the
    // lengths differ. ArrayDiv gives 0 where the divisor is 0.
    static TSingleArray ArrayAdd(std::span<const float> A, float V);
    static TSingleArray ArrayAdd(std::span<const float> A, std::span<const float> B);
    static TSingleArray ArraySub(std::span<const float> A, std::span<const float> B);
    static TSingleArray ArraySub(float V, std::span<const float> A);
    static TSingleArray ArrayMul(std::span<const float> A, float V);
    static TSingleArray ArrayDiv(std::span<const float> A, std::span<const float> B);

    // Mean of the last N elements, from element N - 1 on; all 0 for N < 1 or fewer than N elements.
    static TSingleArray MA(std::span<const float> A, int N);
    // MA of A for several N at once (one pass over A for all of them).
    static std::vector<TSingleArray> MAs(std::span<const float> A, std::initializer_list<int> Ns);
    // Y = (2 X + (N - 1) Y') / (N + 1), starting with Y(0) = X(0) (formula-language EMA); all 0
    // for N < 1.
    static TSingleArray EMA(std::span<const float> A, int N);
    // The same recursion started from MA(A, N) at element N - 1 (elements before it 0): the
    // seeding most chart libraries outside China use.
    static TSingleArray EMASeeded(std::span<const float> A, int N);
    // Y = (M X + (N - M) Y') / N, starting with Y(0) = X(0); all 0 for N < 1.
    static TSingleArray SMA(std::span<const float> A, int N, int M);
    // Highest / lowest of the last N elements (fewer at the start), N < 1 meaning all so far.
    static TSingleArray HHV(std::span<const float> A, int N);
    static TSingleArray LLV(std::span<const float> A, int N);
    // 1 where A rises strictly through V (A(i-1) < V < A(i)), else 0.
    static TSingleArray Cross(std::span<const float> A, float V);
    // 1 where A falls strictly through V (A(i-1) > V > A(i)), else 0.
    static TSingleArray Cross(float V, std::span<const float> A);
    // Bars since the latest element equal to 1 (0 on it and before the first). V is not used.
    static TSingleArray BarsLast(std::span<const float> A, float V);
    // Computes nothing; an empty array.
    static TSingleArray Winner(float A, float B);

    // Forward adjustment of ABars in place (whatever AType says), returned as a copy.
    static std::vector<TstkDayRec> FQ(std::vector<TstkDayRec>& ABars, std::span<const TstkCQData> AEvents,
                                      TstkFQType AType);

    // Over the bars of a data source, by price letter 'O', 'H', 'L', 'C' (upper case only; any
    // other letter gives all 0): the highest (HHV) / lowest (LLV) of the D bars ending at bar i,
    // for i >= D; bars below D are 0, and so is everything for a source of no more than D bars.
    static TSingleArray HHV(const TstkKLineDataSource& ASource, char APrice, int D);
    static TSingleArray LLV(const TstkKLineDataSource& ASource, char APrice, int D);
    // The same for one bar (letters of either case; 0 for another letter or a bar out of range).
    static float HHV(const TstkKLineDataSource& ASource, int AIndex, char APrice, int D);
    static float LLV(const TstkKLineDataSource& ASource, int AIndex, char APrice, int D);

    // Price field of bars as an array.
    static TSingleArray Field(std::span<const TstkDayRec> ABars, TstkFieldName AField);
};
