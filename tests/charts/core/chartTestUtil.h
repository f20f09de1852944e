#pragma once
// Bars and store records for the chart tests.
#include <cstdint>

#include "stkType.h"

namespace charttest {

// A rising bar around `base`: open base, high base + 1, low base - 1, close base + 0.5.
inline TstkDayRec bar(uint32_t date, float base, float volume = 1000, float amount = 20000) {
    return TstkDayRec::Create(date, base, base + 1, base - 1, base + 0.5f, volume, amount);
}

inline TstkDayRec ohlc(uint32_t date, float o, float h, float l, float c, float v = 1000, float a = 20000) {
    return TstkDayRec::Create(date, o, h, l, c, v, a);
}

}  // namespace charttest
