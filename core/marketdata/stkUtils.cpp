/*
 * Converts the integers and text of market data into values the program can compute with, and
 * picks the stretch of a point array that makes a line. Clock minutes become slots 0 to 240,
 * yyyymmdd and hhnnss numbers become TDateTime, and text becomes integers or floats. Text dates go
 * through the integer parsers first and then the date conversions, so either step can reject them.
 * The Try functions return false on failure and write their result only on success; StrToInt
 * throws EConvertError instead.
 */
#include "stkUtils.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace stkUtils {
namespace {

bool isBlank(char c) noexcept {
    // Without the cast, GBK bytes from 0x80 up would be negative where char is signed, and would
    // be trimmed as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimBlanks(std::string_view s) noexcept {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// 20240315 splits into 2024, 3 and 15. The three parts are written even when the date is
// impossible and the result is false.
bool splitDate(uint32_t d, int& y, int& m, int& day) noexcept {
    y = static_cast<int>(d / 10000);
    m = static_cast<int>(d / 100 % 100);
    day = static_cast<int>(d % 100);
    TDateTime unused;
    return TryEncodeDate(y, m, day, unused);
}

}  // namespace

// The two sessions share one run of slots: 930 gives 0, 1130 gives 120, 1301 gives 121 and 1500
// gives 240. 1300 gives -1, because the afternoon's first minute ends at 13:01.
int32_t HourMinuteToIndex(uint16_t hm) noexcept {
    const int hh = hm / 100, nn = hm % 100;
    if (nn > 59) return -1;
    const int m = hh * 60 + nn;
    if (m >= 570 && m <= 690) return m - 570;
    if (m >= 781 && m <= 900) return m - 660;
    return -1;
}

// Inverse of HourMinuteToIndex, as hh:nn text: 120 gives "11:30", 121 gives "13:01", and an index
// above 240 gives an empty string.
std::string IndexToHourMinute(uint16_t index) {
    if (index > 240) return {};
    const int m = index <= 120 ? 570 + index : 780 + (index - 120);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", m / 60, m % 60);
    return buf;
}

// Takes hhnnss to the hhnn at which its minute ends, ignoring the seconds: 93015 gives 931, and
// 95900 carries into the hour as 1000. Hour 23 carries to 2400, not to 0.
uint16_t IntToHourMinute(uint32_t t) noexcept {
    const uint32_t hh = t / 10000, nn = t / 100 % 100;
    return static_cast<uint16_t>(nn == 59 ? (hh + 1) * 100 : hh * 100 + nn + 1);
}

TDateTime IntToDateTime(uint32_t ADate, uint32_t ATime) {
    int y, m, d;
    if (!splitDate(ADate, y, m, d)) throw EConvertError("Invalid argument to date encode");
    const TDateTime t = EncodeTime(static_cast<int>(ATime / 10000), static_cast<int>(ATime / 100 % 100),
                                   static_cast<int>(ATime % 100), 0);
    return CombineDateTime(EncodeDate(y, m, d), t);
}

bool TryIntToDateTime(uint32_t ADate, uint32_t ATime, TDateTime& value) noexcept {
    // Date 0 means no date: it succeeds with 0 and the time is not even checked.
    if (ADate == 0) {
        value = 0;
        return true;
    }
    int y, m, d;
    TDateTime date, time;
    if (!splitDate(ADate, y, m, d) || !TryEncodeDate(y, m, d, date)) return false;
    if (!TryEncodeTime(static_cast<int>(ATime / 10000), static_cast<int>(ATime / 100 % 100),
                       static_cast<int>(ATime % 100), 0, time))
        return false;
    value = CombineDateTime(date, time);
    return true;
}

bool TryIntToDate(uint32_t ADate, TDateTime& value) noexcept {
    return TryIntToDateTime(ADate, 0, value);
}

TDateTime StrIntToDateTime(std::string_view dateText, std::string_view timeText) {
    // The leading :: selects the global function, which returns 0 for date 0; an unqualified call
    // would find the one in this namespace.
    return ::IntToDateTime(static_cast<uint32_t>(StrToInt(dateText)),
                           static_cast<uint32_t>(StrToInt(timeText)));
}

TDateTime StrIntToDate(std::string_view text) {
    return ::IntToDate(static_cast<uint32_t>(StrToInt(text)));
}

bool TryStrIntToDateTime(std::string_view dateText, std::string_view timeText, TDateTime& value) noexcept {
    int32_t d, t;
    if (!TryStrToInt(dateText, d) || !TryStrToInt(timeText, t)) return false;
    return TryIntToDateTime(static_cast<uint32_t>(d), static_cast<uint32_t>(t), value);
}

bool TryStrIntToDate(std::string_view text, TDateTime& value) noexcept {
    int32_t d;
    if (!TryStrToInt(text, d)) return false;
    return TryIntToDate(static_cast<uint32_t>(d), value);
}

// Start is the later of start and first, moved past leading (0, 0) points if exceptNull is set.
// With start 10, first 19, count 50 and 100 points, the span is 19 to 59, 41 points. A span under
// two points leaves the default result, since it cannot form a line.
TAvgLineSpan AvgLineSpan(int count, const TstkPointF* points, int pointCount, int start, int first,
                         bool exceptNull) noexcept {
    TAvgLineSpan r;
    if (!points || pointCount <= 0 || count <= 0) return r;
    int s = std::max({start, first, 0});
    if (s >= pointCount) return r;
    if (exceptNull) {
        int k = s;
        while (k < pointCount && points[k].X == 0 && points[k].Y == 0) ++k;
        // When every remaining point is null, the start stays where it was.
        if (k < pointCount) s = k;
    }
    // The window ends after `count` bars from `start`, or with the array.
    const int64_t windowEnd = static_cast<int64_t>(std::max(start, 0)) + count;
    const int end = static_cast<int>(std::min<int64_t>(pointCount, windowEnd));
    if (end - s >= 2) {
        r.Start = s;
        r.Count = end - s;
    }
    return r;
}

// Accepts leading spaces and one sign, then digits only; trailing blanks make it fail.
bool TryStrToInt64(std::string_view s, int64_t& value) noexcept {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    uint64_t acc = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const unsigned d = static_cast<unsigned>(c - '0');
        // Keeps acc * 10 + d within 2^63, the magnitude of the lowest int64_t; the check after the
        // loop then refuses that value without a minus sign.
        if (acc > (UINT64_C(9223372036854775808) - d) / 10) return false;
        acc = acc * 10 + d;
    }
    if (!neg && acc > UINT64_C(9223372036854775807)) return false;
    // Negating while still unsigned avoids signed overflow for -9223372036854775808.
    value = neg ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
    return true;
}

bool TryStrToInt(std::string_view s, int32_t& value) noexcept {
    int64_t v;
    if (!TryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToIntDef(std::string_view s, int32_t def) noexcept {
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

int32_t StrToInt(std::string_view s) {
    int32_t v;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

// Checks the text by hand and rebuilds it in the form std::from_chars reads: no leading plus, and
// a point for sep. With sep ',' the text "+1,5" becomes "1.5". Digits may be missing on one side
// of the separator, but not on both.
bool TryTextToFloat(std::string_view text, double& value, char sep) noexcept {
    std::string_view s = trimBlanks(text);
    std::string buf;
    buf.reserve(s.size());
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') buf.push_back('-');
        ++i;
    }
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        buf.push_back(s[i++]);
        ++digits;
    }
    if (i < s.size() && s[i] == sep) {
        buf.push_back('.');
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            buf.push_back(s[i++]);
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        buf.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) buf.push_back(s[i++]);
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            buf.push_back(s[i++]);
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    if (i != s.size()) return false;
    double v = 0;
    const char* first = buf.data();
    auto [ptr, ec] = std::from_chars(first, first + buf.size(), v);
    if (ptr != first + buf.size()) return false;
    // A number too large or too small for a double, such as 1e999, counts as a failure.
    if (ec == std::errc::result_out_of_range) return false;
    value = v;
    return true;
}

// Returns the trimmed text itself, not a reformatted number; zero, as in "0.000", gives def just
// as unreadable text does.
std::string GetValidFloatStr(std::string_view text, std::string_view def) {
    const std::string_view t = trimBlanks(text);
    double v;
    if (TryTextToFloat(t, v, FormatSettings().DecimalSeparator) && v != 0) return std::string(t);
    return std::string(def);
}

}  // namespace stkUtils
