#include "dbfFieldReader.h"

#include <atomic>
#include <cstring>

#include "gbkText.h"
#include "stkUtils.h"

namespace quotefeed {

namespace {

// Blanks and control characters, which the readers trim (NUL among them).
bool blank(char c) noexcept {
    return static_cast<unsigned char>(c) <= ' ';
}

bool digit(char c) noexcept {
    return static_cast<unsigned char>(c) - unsigned('0') <= 9;
}

std::string_view trimmedView(const char* AData, size_t AWidth) noexcept {
    const char* b = AData;
    const char* e = AData + AWidth;
    if (const void* nul = std::memchr(b, 0, AWidth)) e = static_cast<const char*>(nul);
    while (b < e && blank(*b)) ++b;
    while (e > b && blank(e[-1])) --e;
    return std::string_view(b, size_t(e - b));
}

using dbffield::kPow10;
constexpr uint64_t kExactMantissa = uint64_t(1) << 53;

// The general reading, for what the short one does not take (exponents, more digits than a
// double holds exactly, blanks inside, anything that is no number).
TNumberField readGeneral(const char* AData, size_t AWidth) noexcept {
    const std::string_view t = trimmedView(AData, AWidth);
    double v = 0;
    if (!stkUtils::TryTextToFloat(t, v, '.') || v == 0) return {};
    TNumberField f{t, v, 0};
    int64_t i = 0;
    if (stkUtils::TryStrToInt64(t, i)) f.Integer = i;
    return f;
}

// What the exchanges write, in one pass over the field: blanks, a sign, digits, a point and
// digits, blanks up to the end or a NUL; the general reading for anything else.
//
// The number is read as the integer m of its digits and the count k of its digits after the
// point: m / 10^k is the double nearest to the text when m <= 2^53 (both operands are then
// exact, so the one rounding of the division is the correct one), which is the value the
// general reading (from_chars) gives.
TNumberField readPlain(const char* AData, size_t AWidth) noexcept {
    const char* p = AData;
    const char* const end = AData + AWidth;
    while (p < end && static_cast<unsigned char>(*p - 1) < ' ') ++p;  // 0x01 - 0x20
    if (p < end && *p == 0) return {};                                // the text ends before it starts
    const char* const first = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const digits = p;
    uint64_t m = 0;
    for (; p < end && digit(*p); ++p) m = m * 10 + unsigned(*p - '0');
    int decimals = 0;
    bool point = false;
    if (p < end && *p == '.') {
        point = true;
        const char* const fraction = ++p;
        for (; p < end && digit(*p); ++p) m = m * 10 + unsigned(*p - '0');
        decimals = int(p - fraction);
    }
    const char* const last = p;
    for (; p < end && *p != 0; ++p)
        if (!blank(*p)) return readGeneral(AData, AWidth);
    const long count = (last - digits) - (point ? 1 : 0);  // the digits read
    if (count > 19 || m > kExactMantissa) return readGeneral(AData, AWidth);
    // No digit, or only zeros: no number other than zero. (The least other value is 1e-19, so
    // asking m does not wait for the division.)
    if (m == 0) return {};
    double v = double(m);
    if (decimals) v /= kPow10[decimals];
    TNumberField f{std::string_view(first, size_t(last - first)), negative ? -v : v, 0};
    if (!point) f.Integer = negative ? -int64_t(m) : int64_t(m);
    return f;
}

}  // namespace

TNumberField ReadNumberField(const char* AData, size_t AWidth) noexcept {
    return readPlain(AData, AWidth);
}

namespace {

// Whether the double-byte GBK character ALead ATrail comes back the same through Unicode, as
// the text readers convert it; found out once per character and process. Relaxed atomics:
// both feed workers may ask at once, and both find the same answer.
bool sameThroughUnicode(unsigned char ALead, unsigned char ATrail) {
    static std::atomic<uint8_t> known[126 * 256];  // 0 not yet known, 1 the same, 2 not
    std::atomic<uint8_t>& k = known[(ALead - 0x81) * 256 + ATrail];
    uint8_t state = k.load(std::memory_order_relaxed);
    if (state == 0) {
        const char pair[2] = {char(ALead), char(ATrail)};
        const std::string_view text(pair, 2);
        state = platform::utf8ToGbk(platform::gbkToUtf8(text)) == text ? 1 : 2;
        k.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

}  // namespace

std::string_view ReadTextField(const char* AData, size_t AWidth, std::string& AScratch) {
    // ASCII and double-byte characters that come back the same: the reading through Unicode
    // gives the bytes back, and the blanks it trims are single bytes (no trail byte is one).
    const char* const end = AData + AWidth;
    const char* first = nullptr;  // the first byte that is no blank
    const char* last = AData;     // after the last one
    for (const char* p = AData; p < end && *p != 0;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            if (!blank(*p)) {
                if (!first) first = p;
                last = p + 1;
            }
            ++p;
        } else if (c >= 0x81 && c <= 0xFE && end - p >= 2 && p[1] != 0 &&
                   sameThroughUnicode(c, static_cast<unsigned char>(p[1]))) {
            if (!first) first = p;
            p += 2;
            last = p;
        } else {
            // Not plain GBK: the reading through Unicode changes it.
            AScratch = stktext::trimmedGbk(stktext::untilNul(AData, AWidth));
            return AScratch;
        }
    }
    return first ? std::string_view(first, size_t(last - first)) : std::string_view();
}

std::string_view CodeTagOf(std::string_view ACode, size_t AChars) noexcept {
    if (ACode == "000000") return ACode;
    size_t i = 0, chars = 0;
    while (i < ACode.size() && chars < AChars) {
        const auto c = static_cast<unsigned char>(ACode[i]);
        i += (c >= 0x81 && c <= 0xFE && i + 1 < ACode.size()) ? 2 : 1;
        ++chars;
    }
    return ACode.substr(0, i);
}

}  // namespace quotefeed
