#include "stkUtils.h"

#include <charconv>
#include <cstring>

namespace stkUtils {
namespace {

bool isBlank(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trimBlanks(std::string_view s) noexcept {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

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
        if (acc > (UINT64_C(9223372036854775808) - d) / 10) return false;
        acc = acc * 10 + d;
    }
    if (!neg && acc > UINT64_C(9223372036854775807)) return false;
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

bool TryTextToFloat(std::string_view text, double& value, char sep) noexcept {
    std::string_view s = trimBlanks(text);
    std::string buf;
    buf.reserve(s.size());
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { if (s[i] == '-') buf.push_back('-'); ++i; }
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { buf.push_back(s[i++]); ++digits; }
    if (i < s.size() && s[i] == sep) {
        buf.push_back('.');
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { buf.push_back(s[i++]); ++digits; }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        buf.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) buf.push_back(s[i++]);
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { buf.push_back(s[i++]); ++expDigits; }
        if (expDigits == 0) return false;
    }
    if (i != s.size()) return false;
    double v = 0;
    const char* first = buf.data();
    auto [ptr, ec] = std::from_chars(first, first + buf.size(), v);
    if (ptr != first + buf.size()) return false;
    if (ec == std::errc::result_out_of_range) return false;
    value = v;
    return true;
}

std::string GetValidFloatStr(std::string_view text, std::string_view def) {
    const std::string_view t = trimBlanks(text);
    double v;
    if (TryTextToFloat(t, v, FormatSettings().DecimalSeparator) && v != 0) return std::string(t);
    return std::string(def);
}

}  // namespace stkUtils
