/*
 * Reads configuration text as a number or a truth value, answering nothing for other text.
 * parseBoolean tries the two words first and leaves the rest to parseInteger.
 */
#include "numberText.h"

#include "gbkText.h"

#include <limits>

namespace platform {

std::optional<int64_t> parseInteger(std::string_view text) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string_view::npos) return std::nullopt;
    std::string_view s = text.substr(b, e - b + 1);
    bool neg = false;
    if (s.front() == '+' || s.front() == '-') {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        // A bare "0x" stays decimal and fails at the x. The sign is already gone here, so "-$10"
        // gives -16.
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s.size() > 16) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + d;
    }
    v = neg ? -v : v;
    // "$FFFFFFFF" gives 4294967295, while "4294967296" and "-2147483649" give nothing.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return v;
}

std::optional<bool> parseBoolean(std::string_view text) {
    if (equalsIgnoreAsciiCase(text, "true")) return true;
    if (equalsIgnoreAsciiCase(text, "false")) return false;
    // Blanks are skipped only on this path: " 1 " is true, " true" is nothing.
    if (auto v = parseInteger(text)) return *v != 0;
    return std::nullopt;
}

}  // namespace platform
