#pragma once
// Helpers shared by the market data tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testDir.h"

namespace testutil {

inline std::vector<uint8_t> fromHex(std::string_view hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// A zero buffer of `size` bytes with the given (offset, hex) runs placed into it.
inline std::vector<uint8_t> sparse(size_t size,
                                   std::initializer_list<std::pair<size_t, std::string_view>> runs) {
    std::vector<uint8_t> out(size, 0);
    for (const auto& [ofs, hex] : runs) {
        auto b = fromHex(hex);
        std::memcpy(out.data() + ofs, b.data(), b.size());
    }
    return out;
}

template <class T>
std::vector<uint8_t> bytesOf(const T& v) {
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &v, sizeof(T));
    return out;
}

// A fresh folder under the system temporary folder, removed with the object.
class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("velmora-md-") {}
};

}  // namespace testutil
