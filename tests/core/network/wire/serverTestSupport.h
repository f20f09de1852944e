#pragma once
// Helpers of the server message tests: fixture bytes from hexadecimal text, and packed fields
// taken by value so that no reference binds to a misaligned address.
#include <cstdint>
#include <string>
#include <vector>

namespace servertest {

inline std::vector<uint8_t> hex(const std::string& h) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

template <class T>
T copy(T v) {
    return v;
}

}  // namespace servertest
