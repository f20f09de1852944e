/*
 * Encodes bytes in groups of three to four characters and decodes them back through a reverse
 * table built at compile time from the same alphabet. Decoding checks the length first, then each
 * character, and throws on the first bad one.
 */
#include "Base64.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its 6-bit value, or -1 outside the alphabet; "=" is also -1, so the decoder has
// to treat padding separately.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr auto kDecode = makeDecodeTable();

[[noreturn]] void invalidChar(uint8_t c) {
    char msg[48];
    std::snprintf(msg, sizeof msg, "#%d: Invalid char in Base64", c);
    throw EBase64Error(msg);
}

}  // namespace

std::string StrToBase64(std::string_view S) {
    std::string out;
    out.reserve((S.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= S.size(); i += 3) {
        // The casts to uint8_t keep bytes from 0x80 up from sign-extending into the neighbouring
        // bits.
        uint32_t v = static_cast<uint8_t>(S[i]) << 16 | static_cast<uint8_t>(S[i + 1]) << 8 |
                     static_cast<uint8_t>(S[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = S.size() - i;
    if (rest) {
        // One or two bytes are left, padded with zero bits: "M" (0x4D) gives indexes 19 and 16,
        // hence "TQ==".
        uint32_t v = static_cast<uint8_t>(S[i]) << 16;
        if (rest == 2) v |= static_cast<uint8_t>(S[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64ToStr(std::string_view S) {
    if (S.size() % 4 != 0) throw EBase64Error("Invalid Base64 length");
    size_t pad = 0;
    // A non-empty length that is a multiple of four is at least 4, so the second-last index is
    // valid.
    if (!S.empty() && S.back() == '=') pad = S[S.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(S.size() / 4 * 3);
    for (size_t i = 0; i < S.size(); i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            uint8_t c = static_cast<uint8_t>(S[i + k]);
            int8_t d = kDecode[c];
            if (d < 0) {
                // "=" pads only the end; anywhere else it would cut bytes out of the middle.
                if (c == '=' && i + k >= S.size() - pad)
                    d = 0;
                else
                    invalidChar(c);
            }
            v = v << 6 | static_cast<uint32_t>(d);
        }
        out += static_cast<char>(v >> 16);
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v);
    }
    // Pad characters were decoded as zero bits, so their bytes are dropped here: "TQ==" yields 4D
    // 00 00 and keeps one byte.
    out.resize(out.size() - pad);
    return out;
}
