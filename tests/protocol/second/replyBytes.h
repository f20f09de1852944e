#pragma once
// Reply packets laid out by hand from the documented offsets (little-endian fields), without the
// project's record types or builders, and an independent copy of the packet cipher (the key
// schedule that stops one round short), so that the tests check the wire format itself.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace replybytes {

using Bytes = std::vector<uint8_t>;

// A body growing field by field.
class Body {
public:
    Body& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Body& u16(uint16_t v) { return raw(&v, 2); }
    Body& u32(uint32_t v) { return raw(&v, 4); }
    Body& i32(int32_t v) { return raw(&v, 4); }
    Body& f32(float v) { return raw(&v, 4); }
    Body& f64(double v) { return raw(&v, 8); }
    // Text in a field of n bytes, zero-padded (cut when longer).
    Body& text(std::string_view s, size_t n) {
        for (size_t i = 0; i < n; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
        return *this;
    }
    Body& raw(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    Body& bytes(const Bytes& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    // A word-length string: Word L = length + 1, the text, a zero byte.
    Body& wstr(std::string_view s) {
        u16(uint16_t(s.size() + 1));
        text(s, s.size());
        return u8(0);
    }
    // An integer-length string.
    Body& istr(std::string_view s) {
        u32(uint32_t(s.size() + 1));
        text(s, s.size());
        return u8(0);
    }
    Bytes b;
};

inline void put32(Bytes& p, size_t at, uint32_t v) {
    std::memcpy(p.data() + at, &v, 4);
}
inline uint32_t get32(const Bytes& p, size_t at) {
    uint32_t v;
    std::memcpy(&v, p.data() + at, 4);
    return v;
}

// A whole packet: F0 F0, Length, options, check value (type + id + tag), type, id, tag, body.
inline Bytes packet(uint16_t cmd, uint8_t tag, const Bytes& body, uint8_t route = 2, uint8_t options = 0) {
    Bytes p;
    Body h;
    h.u16(0xF0F0)
        .u32(uint32_t(15 + body.size()))
        .u8(options)
        .u32(uint32_t(route) + cmd + tag)
        .u8(route)
        .u16(cmd)
        .u8(tag);
    p = h.b;
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// The packet cipher: key bytes repeated over the state, a schedule of 255 rounds, then the
// usual output. Its own inverse.
inline void cipher(uint8_t* data, size_t n, std::string_view key = "ZqWop") {
    uint8_t s[256], k[256];
    for (int i = 0; i < 256; ++i) {
        s[i] = uint8_t(i);
        k[i] = uint8_t(key[size_t(i) % key.size()]);
    }
    int j = 0;
    for (int i = 0; i < 255; ++i) {
        j = (s[i] + j + k[i]) & 255;
        std::swap(s[i], s[j]);
    }
    int a = 0;
    j = 0;
    for (size_t x = 0; x < n; ++x) {
        a = (a + 1) & 255;
        j = (s[a] + j) & 255;
        std::swap(s[a], s[j]);
        data[x] ^= s[(s[j] + s[a]) & 255];
    }
}

// The packet with ENCRYPT set and bytes 7 .. end enciphered.
inline Bytes enciphered(Bytes p) {
    p[6] |= 2;
    cipher(p.data() + 7, p.size() - 7);
    return p;
}

// The compression wrapper around a whole packet: command 10000, route 2, OriginalLength,
// CompressDataLength, the zlib data and one pad byte.
inline Bytes wrapped(const Bytes& inner) {
    uLongf n = compressBound(uLong(inner.size()));
    Bytes z(n);
    compress(z.data(), &n, inner.data(), uLong(inner.size()));
    z.resize(n);
    Body b;
    b.u32(uint32_t(inner.size())).u32(uint32_t(z.size())).bytes(z).u8(0);
    return packet(10000, 0, b.b);
}

// Record bodies of the store, by their documented layouts.
// TstkDetailRec: 10-byte code, 28 singles (YClose, Open, High, Low, Close, Volume, Amount, the ten
// bid and ten ask figures), inner and outer volume: 126 bytes.
inline Bytes quote(std::string_view code, float close) {
    Body b;
    b.text(code, 10)
        .f32(close - 1)
        .f32(close - 0.5f)
        .f32(close + 0.5f)
        .f32(close - 0.7f)
        .f32(close)
        .f32(1000)
        .f32(1e6f);
    for (int i = 0; i < 20; ++i) b.f32(float(i));
    b.f32(400).f32(600);
    return b.b;
}
// TstkCodeNameEx: 6-byte code, 8-byte name, 8-byte initials.
inline Bytes codeName(std::string_view code, std::string_view name = "", std::string_view simp = "") {
    return Body().text(code, 6).text(name, 8).text(simp, 8).b;
}
// TstkDayRec: yyyymmdd, open, high, low, close, volume, amount.
inline Bytes dayBar(uint32_t date, float close) {
    return Body()
        .u32(date)
        .f32(close - 0.2f)
        .f32(close + 0.3f)
        .f32(close - 0.4f)
        .f32(close)
        .f32(500)
        .f32(5e5f)
        .b;
}

}  // namespace replybytes
