#pragma once
// Fixtures of the feed tests: the dBASE files that dbf/makeFixtures.js wrote with an outside
// dBASE writer, read as bytes.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace feedtest {

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(FEED_FIXTURES) / name;
}

inline std::vector<uint8_t> fixtureBytes(const std::string& name) {
    std::ifstream in(fixture(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace feedtest
