#pragma once
// The columns of the exchanges' quote rows read in place, as the rows' own readers read them
// (TstkNumText::ToString/ToFloat/ToInt, TstkCode/TstkName::ToString), without a heap allocation
// or a code-page conversion for the texts the exchanges write: the conversion reads some 60
// columns of every row of a file of several thousand rows.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "stkType.h"

namespace quotefeed {

// A number column. Text points into the column's bytes.
struct TNumberField {
    std::string_view Text;  // the trimmed text when it is a number other than zero, else empty (ToString)
    double Value = 0;       // its value, 0 when Text is empty (ToFloat)
    int64_t Integer = 0;    // Text as a decimal integer, 0 when it is none ("123.000" too) (ToInt)
};

// Any width.
TNumberField ReadNumberField(const char* AData, size_t AWidth) noexcept;

namespace dbffield {

// Powers of ten a double holds exactly.
inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Words of eight bytes, read as little-endian: byte i is bits 8i .. 8i + 7.
inline constexpr uint64_t kOnes = 0x0101010101010101;
inline constexpr uint64_t kHighs = 0x8080808080808080;

// The high bit of each byte of w that is zero.
constexpr uint64_t zeroBytes(uint64_t w) noexcept {
    return ~(((w & ~kHighs) + ~kHighs) | w | ~kHighs);
}

// The high bit of each byte of w that is an ASCII digit.
constexpr uint64_t digitBytes(uint64_t w) noexcept {
    const uint64_t x = w ^ (kOnes * '0');  // a digit's value, other bytes 10 or more
    return ~(((x & ~kHighs) + kOnes * (0x80 - 10)) | x) & kHighs;
}

// The value of the ACount (1 to 8) digits in the top bytes of w.
constexpr uint64_t topDigitsValue(uint64_t w, int ACount) noexcept {
    // The bytes below the digits made '0' (leading zeros), then pairs, fours and all eight digits
    // by multiplications (the first digit in the lowest byte).
    const uint64_t keep = ~uint64_t(0) << (8 * (8 - ACount));
    w = ((w & keep) | (kOnes * '0' & ~keep)) - kOnes * '0';
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FF) * (100 + (1000000ull << 32))) +
         (((w >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32)))) >>
        32;
    return uint32_t(w);
}

// A field of 8 to 16 bytes as a dBASE writer fills a number column: right-aligned after
// spaces, at most eight characters. Its last eight bytes, read as one word, are looked at all
// at once; the number is read as the integer m of its digits and the count k of its decimals:
// m / 10^k is the double nearest to the text (m < 10^8 and 10^k are exact, so the one rounding
// of the division is the correct one), the value from_chars gives. Inline, so that the
// columns of a row are read without a call each. Anything else goes to ReadNumberField.
template <size_t W>
[[gnu::always_inline]] inline TNumberField readRightAligned(const char* AData) noexcept {
    static_assert(W >= 8 && W <= 16 && std::endian::native == std::endian::little);
    if constexpr (W > 8) {
        uint64_t head;
        std::memcpy(&head, AData, 8);
        constexpr uint64_t before = (W - 8 == 8) ? ~uint64_t(0) : (uint64_t(1) << (8 * (W - 8))) - 1;
        if (((head ^ (kOnes * ' ')) & before) != 0) return ReadNumberField(AData, W);
    }
    uint64_t w;
    std::memcpy(&w, AData + W - 8, 8);
    const uint64_t nonSpaces = ~zeroBytes(w ^ (kOnes * ' ')) & kHighs;
    if (nonSpaces == 0) return {};  // only spaces
    const int first = std::countr_zero(nonSpaces) >> 3;
    const char lead = char(w >> (8 * first));
    const bool sign = lead == '-' || lead == '+';
    const int start = first + sign;
    if (start == 8) return ReadNumberField(AData, W);
    const uint64_t body = kHighs << (8 * start);
    const uint64_t point = zeroBytes(w ^ (kOnes * '.')) & body;
    const uint64_t digits = digitBytes(w) & body;
    if ((digits | point) != body || (point & (point - 1)) != 0 || digits == 0)
        return ReadNumberField(AData, W);
    // The digits before a point move up one byte, over it: all digits then end the word.
    int decimals = 0;
    if (point) {
        const int pointAt = std::countr_zero(point) >> 3;
        decimals = 7 - pointAt;
        const uint64_t after = pointAt == 7 ? 0 : ~uint64_t(0) << (8 * pointAt + 8);
        w = (w & after) | ((w << 8) & ~after);
    }
    const uint64_t m = topDigitsValue(w, 8 - start - (point ? 1 : 0));
    if (m == 0) return {};
    double v = double(m);
    if (decimals) v /= kPow10[decimals];
    TNumberField f{std::string_view(AData + W - 8 + first, size_t(8 - first)), lead == '-' ? -v : v, 0};
    if (!point) f.Integer = lead == '-' ? -int64_t(m) : int64_t(m);
    return f;
}

}  // namespace dbffield

// The same for a width known when compiling (the widths of TstkNumText).
template <size_t W>
[[gnu::always_inline]] inline TNumberField ReadNumberFieldOf(const char* AData) noexcept {
    if constexpr (W >= 8 && W <= 16 && std::endian::native == std::endian::little)
        return dbffield::readRightAligned<W>(AData);
    else
        return ReadNumberField(AData, W);
}

template <size_t W, int D>
[[gnu::always_inline]] inline TNumberField ReadNumberField(const TstkNumText<W, D>& AField) noexcept {
    return ReadNumberFieldOf<W>(AField.Data);
}

// A code or name column: its text up to the first NUL, blanks and control characters trimmed,
// as ToString reads it. That reading goes through Unicode, which leaves GBK text as it is unless
// it holds bytes that are no GBK character or one that does not come back the same; only then
// is the text converted, into AScratch, which the result then points into.
std::string_view ReadTextField(const char* AData, size_t AWidth, std::string& AScratch);

// The first AChars characters of a code as ToString reads it (a GBK double-byte character
// counting as one), or the whole code when it is "000000": the rows' CodeTag.
std::string_view CodeTagOf(std::string_view ACode, size_t AChars) noexcept;

}  // namespace quotefeed
