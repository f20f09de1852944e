#pragma once
// Bars, store records and committed fixtures for the chart tests.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "stkType.h"

namespace charttest {

// A rising bar around `base`: open base, high base + 1, low base - 1, close base + 0.5.
inline TstkDayRec bar(uint32_t date, float base, float volume = 1000, float amount = 20000) {
    return TstkDayRec::Create(date, base, base + 1, base - 1, base + 0.5f, volume, amount);
}

inline TstkDayRec ohlc(uint32_t date, float o, float h, float l, float c, float v = 1000, float a = 20000) {
    return TstkDayRec::Create(date, o, h, l, c, v, a);
}

inline std::string fixturePath(const std::string& name) {
    return std::string(CHARTCORE_FIXTURES) + "/" + name;
}

inline std::vector<uint8_t> fixtureBytes(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Rows of a comma-separated fixture.
inline std::vector<std::vector<std::string>> csv(const std::string& name) {
    std::ifstream in(fixturePath(name));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::vector<std::string> row;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// "nan" / "none" cells are NaN.
inline double cell(const std::string& s) {
    return (s == "nan" || s == "none") ? NAN : std::stod(s);
}

// The 400 reference bars (prices as the day files hold them: 32-bit floats).
inline std::vector<TstkDayRec> referenceBars() {
    std::vector<TstkDayRec> bars;
    for (const auto& r : csv("bars.csv"))
        bars.push_back(TstkDayRec::Create(uint32_t(std::stoul(r[0])), std::stof(r[1]), std::stof(r[2]),
                                          std::stof(r[3]), std::stof(r[4]), std::stof(r[5]), 0));
    return bars;
}

}  // namespace charttest
