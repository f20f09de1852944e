/*
 * Small helpers shared by the indicator series: style names, title arrows, printf-style texts and
 * the value range of a line. Nothing here keeps state. The format helpers pass the caller's format
 * straight to snprintf, so it must match the argument types and count.
 */
#include "stkSeriesBase.h"

#include <cstdio>

const char* TitleStyleName(TstkTitleStyle AStyle) noexcept {
    switch (AStyle) {
        case TstkTitleStyle::GridTitle:
            return "GridTitle";
        case TstkTitleStyle::AvgLine5:
            return "AvgLine5";
        case TstkTitleStyle::AvgLine10:
            return "AvgLine10";
        case TstkTitleStyle::AvgLine20:
            return "AvgLine20";
        case TstkTitleStyle::AvgLine30:
            return "AvgLine30";
        case TstkTitleStyle::RiseCol:
            return "RiseCol";
        case TstkTitleStyle::FallCol:
            return "FallCol";
    }
    // Only a value outside the enumerators gets here.
    return "GridTitle";
}

TstkTitleArrow ArrowOf(double AValue, double APrevious) noexcept {
    return AValue >= APrevious ? TstkTitleArrow::Up : TstkTitleArrow::Down;
}

// Text beyond 127 characters is cut off, as the buffer also holds the terminating zero.
std::string FormatValue(const char* AFormat, double AValue) {
    char buf[128];
    std::snprintf(buf, sizeof buf, AFormat, AValue);
    return buf;
}

std::string FormatInt(const char* AFormat, int AValue) {
    char buf[128];
    std::snprintf(buf, sizeof buf, AFormat, AValue);
    return buf;
}

std::string FormatInt2(const char* AFormat, int A, int B) {
    char buf[128];
    std::snprintf(buf, sizeof buf, AFormat, A, B);
    return buf;
}

std::string FormatInt3(const char* AFormat, int A, int B, int C) {
    char buf[128];
    std::snprintf(buf, sizeof buf, AFormat, A, B, C);
    return buf;
}

// Only ever widens, so the caller seeds AMin and AMax and can run several lines over the same
// pair.
void TstkLine::Widen(int AFirst, int ALast, float& AMin, float& AMax) const noexcept {
    if (AFirst < 0) AFirst = 0;
    // An empty line makes ALast -1 and the loop does not run.
    if (ALast >= int(V.size())) ALast = int(V.size()) - 1;
    for (int i = AFirst; i <= ALast; ++i) {
        // Bars without a value hold 0, which would otherwise pull the range to zero.
        if (!Has[size_t(i)]) continue;
        const float v = V[size_t(i)];
        if (v > AMax) AMax = v;
        if (v < AMin) AMin = v;
    }
}
