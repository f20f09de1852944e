#pragma once
// Helpers of the store-file tests: whole files as bytes, hex views, fixture records.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stkType.h"

namespace storetest {

inline std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string hexOf(const void* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = static_cast<const uint8_t*>(p)[i];
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}
inline std::string hexOf(const std::vector<uint8_t>& v, size_t from = 0, size_t n = SIZE_MAX) {
    if (from >= v.size()) return {};
    return hexOf(v.data() + from, std::min(n, v.size() - from));
}

inline bool allZero(const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<const uint8_t*>(p)[i] != 0) return false;
    return true;
}

// A header as the buffer files and the day files write it (the rest zero).
inline TstkDataHeaderFull header(uint32_t fileType, uint32_t count, uint32_t recSize, uint8_t market = 1,
                                 uint32_t date = 0) {
    TstkDataHeaderFull h{};
    h.Version = 1;
    h.FileType = fileType;
    h.Count = count;
    h.Len = count * recSize;
    h.DataPos = sizeof(TstkDataHeaderFull);
    h.MarketID = market;
    h.Date = date;
    return h;
}

// Sized once and copied into: appending a record to an empty vector through insert() draws a
// false -Wstringop-overflow from GCC 12 at -O2.
template <class... Parts>
std::vector<uint8_t> concat(const Parts&... parts) {
    std::vector<uint8_t> out((sizeof(Parts) + ...));
    size_t at = 0;
    ((std::memcpy(out.data() + at, &parts, sizeof parts), at += sizeof parts), ...);
    return out;
}

inline TstkDetailClientRec quote(const char* code, float close, uint32_t date = 20240105) {
    TstkDetailClientRec q{};
    q.Date = date;
    q.Time = 93000;
    q.Code = code;
    q.Close = close;
    q.Open = close - 0.5f;
    return q;
}

inline TstkCodeNameEx codeName(const char* code) {
    TstkCodeNameEx c{};
    c.Code = code;
    c.Name = "NAME";
    return c;
}

}  // namespace storetest
