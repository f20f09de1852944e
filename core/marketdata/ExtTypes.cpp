/*
 * Turns floating-point values into text or range-checked integers and supplies the methods of the
 * number wrapper types. For text, a finite value is expanded into decimal digits, rounded on those
 * digits with halves up, split into integer and fraction parts, and assembled with sign,
 * separators and currency. FloatToFixed, FloatToStrF and FormatFloat share these steps and return
 * a fixed word for infinities and NaN before entering them. The macros near the end bind these
 * functions to the types, using the shared FormatSettings object where no settings are passed.
 */
#include "ExtTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// The reference leads to one object for the whole process, so a change made through it shows in
// later calls that use the default settings.
TFormatSettings& FormatSettings() noexcept {
    static TFormatSettings settings;
    return settings;
}

namespace {

// A decimal value: 0.d1d2d3... x 10^exp, no trailing zeros; empty digits for zero.
struct Dec {
    // 123.45 is held as digits "12345" with exp 3, and 0.05 as "5" with exp -1. neg can stay true
    // with empty digits (minus zero, or a negative value rounded away), so the digits must be
    // checked before a minus is written.
    bool neg = false;
    std::string digits;
    int exp = 0;
};

// `precision` significant digits of the exact binary value, correctly rounded.
Dec toDec(long double v, int precision) {
    Dec d;
    d.neg = std::signbit(v);
    long double a = std::fabs(v);
    if (a == 0) return d;
    char buf[64];
    // The format writes one digit before the point, hence precision - 1 after it. The callers ask
    // for 18 digits, which fit the buffer with room for point and exponent.
    std::snprintf(buf, sizeof buf, "%.*Le", precision - 1, a);
    // "d.ddddde+XX"
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    // The point moves from behind the first digit to in front of it, so the exponent grows by one:
    // 1.2345e+02 becomes 0.12345 x 10^3.
    d.exp = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Rounds to `decimals` digits after the decimal point, halves up (on the decimal digits).
void roundDec(Dec& d, int decimals) {
    // keep is how many leading digits survive. For 2.345 (digits "2345", exp 1) and 2 decimals it
    // is 3, and the dropped 5 turns "234" into "235", which is 2.35.
    const int keep = d.exp + decimals;
    if (static_cast<int>(d.digits.size()) <= keep) return;
    // The value is too small to reach even the first dropped place: 0.004 (exp -2) with 1 decimal
    // gives keep -1 and becomes zero. With keep 0 the first digit still decides, so 0.05 rounds to
    // 0.1.
    if (keep < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0)
            ++d.digits[i];
        else {
            // The carry ran past the first digit: 9.96 with 1 decimal goes from "99" to "00", gets
            // a leading 1 and exp 2, and after stripping zeros is "1" x 10^2 in this notation,
            // that is 10.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Zero needs exp 0 again, or splitDec would place its digits by a leftover exponent.
    if (d.digits.empty()) d.exp = 0;
}

// `precision` significant digits, halves up on the decimal digits of the value.
Dec toDecSig(long double v, int precision) {
    Dec d = toDec(v, 18);
    // Passing precision - exp as the decimals makes keep in roundDec equal to precision.
    if (!d.digits.empty()) roundDec(d, precision - d.exp);
    return d;
}

// Integer digits ("0" for none) and `decimals` fraction digits of a rounded decimal.
void splitDec(const Dec& d, int decimals, std::string& ip, std::string& fp) {
    ip.clear();
    fp.clear();
    const int n = static_cast<int>(d.digits.size());
    // Expects a value already rounded, as digits past the requested decimals are cut. Places the
    // digits do not cover are filled with zeros: "1" with exp 3 gives "100".
    for (int i = 0; i < d.exp; ++i) ip.push_back(i < n ? d.digits[i] : '0');
    if (ip.empty()) ip = "0";
    for (int i = 0; i < decimals; ++i) {
        // k is negative for the zeros right after the point: 0.05 has exp -1, so two decimals read
        // k = -1 and 0 and give "05".
        const int k = d.exp + i;
        fp.push_back(k >= 0 && k < n ? d.digits[k] : '0');
    }
}

std::string groupThousands(const std::string& ip, char sep) {
    std::string out;
    const int n = static_cast<int>(ip.size());
    for (int i = 0; i < n; ++i) {
        out.push_back(ip[i]);
        // Counting from the right puts a separator after each digit that has a multiple of three
        // digits behind it: "1234567" becomes 1,234,567 with a comma as separator.
        const int fromRight = n - 1 - i;
        if (fromRight > 0 && fromRight % 3 == 0) out.push_back(sep);
    }
    return out;
}

std::string nonFinite(long double v) {
    // NaN is tested first because it compares false with everything and would otherwise come out
    // as "INF".
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

std::string fixedText(long double v, int decimals, bool thousands, const TFormatSettings& s, bool& negOut) {
    Dec d = toDec(v, 18);
    roundDec(d, decimals);
    std::string ip, fp;
    splitDec(d, decimals, ip, fp);
    std::string out = thousands ? groupThousands(ip, s.ThousandSeparator) : ip;
    if (decimals > 0) {
        out.push_back(s.DecimalSeparator);
        out += fp;
    }
    // The sign is decided after rounding, so -0.001 with 2 decimals gives "0.00" without a minus.
    negOut = d.neg && !d.digits.empty();
    return out;
}

// minDigits counts digits only, not the sign: 5 with 3 digits and a plus sign gives "+005". Longer
// exponents are not cut.
std::string exponentText(int e, int minDigits, bool plusSign) {
    std::string out;
    if (e < 0)
        out.push_back('-');
    else if (plusSign)
        out.push_back('+');
    std::string digits = std::to_string(e < 0 ? -e : e);
    while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
    return out + digits;
}

// ffGeneral: fixed when the integer digits fit the precision and the value is not tiny.
std::string generalText(long double v, int precision, int digits, const TFormatSettings& s) {
    Dec d = toDecSig(v, precision);
    if (d.digits.empty()) return "0";
    std::string out = d.neg ? "-" : "";
    // Otherwise the scientific form is used: 1234567 at precision 6 has exp 7 and becomes
    // "1.23457E6" when digits is 0.
    if (d.exp <= precision && std::fabs(v) >= 0.00001L) {
        std::string ip, fp;
        // Only as many decimals as there are digits left, so no trailing zeros appear and a whole
        // number gets no decimal point.
        const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exp);
        splitDec(d, decimals, ip, fp);
        out += ip;
        if (!fp.empty()) {
            out.push_back(s.DecimalSeparator);
            out += fp;
        }
        return out;
    }
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back(s.DecimalSeparator);
        out.append(d.digits, 1, std::string::npos);
    }
    return out + "E" + exponentText(d.exp - 1, digits, false);
}

}  // namespace

std::string FloatToFixed(long double v, int decimals, const TFormatSettings& s) {
    if (!std::isfinite(v)) return nonFinite(v);
    // Only 18 significant digits are computed, so later places within the 30 allowed are filled
    // with zeros.
    decimals = std::clamp(decimals, 0, 30);
    bool neg;
    std::string t = fixedText(v, decimals, false, s, neg);
    return neg ? "-" + t : t;
}

std::string FloatToStrF(long double v, TFloatFormat fmt, int precision, int digits,
                        const TFormatSettings& s) {
    if (!std::isfinite(v)) return nonFinite(v);
    precision = std::clamp(precision, 1, 18);
    switch (fmt) {
        case ffGeneral:
            return generalText(v, precision, std::clamp(digits, 0, 4), s);
        case ffExponent: {
            Dec d = toDecSig(v, precision);
            std::string mant = d.digits.empty() ? "0" : d.digits;
            // Restores the zeros that toDecSig stripped, so the mantissa has exactly precision
            // digits: 1.5 at precision 4 with 2 exponent digits gives "1.500E+00".
            mant.resize(precision, '0');
            std::string out = (d.neg && !d.digits.empty()) ? "-" : "";
            out.push_back(mant[0]);
            if (precision > 1) {
                out.push_back(s.DecimalSeparator);
                out.append(mant, 1, std::string::npos);
            }
            return out + "E" + exponentText(d.digits.empty() ? 0 : d.exp - 1, std::clamp(digits, 0, 4), true);
        }
        case ffFixed:
        case ffNumber:
        case ffCurrency: {
            digits = std::clamp(digits, 0, 18);
            // Rounds twice, first to precision and then to digits, which can differ from
            // FloatToFixed. The double nearest 1.005 lies slightly below it: at precision 15 it
            // becomes 1.005 and then 1.01, while FloatToFixed with 2 decimals gives 1.00.
            Dec d = toDecSig(v, precision);
            // More integer digits than the precision covers cannot be shown truthfully in fixed
            // form: 123456 at precision 4 becomes "1.235E5".
            if (d.exp > precision) return generalText(v, precision, 0, s);
            roundDec(d, digits);
            std::string ip, fp;
            splitDec(d, digits, ip, fp);
            std::string num = fmt == ffFixed ? ip : groupThousands(ip, s.ThousandSeparator);
            if (digits > 0) {
                num.push_back(s.DecimalSeparator);
                num += fp;
            }
            const bool neg = d.neg && !d.digits.empty();
            if (fmt != ffCurrency) return neg ? "-" + num : num;
            const std::string& c = s.CurrencyString;
            if (!neg) {
                switch (s.CurrencyFormat) {
                    case 1:
                        return num + c;
                    case 2:
                        return c + " " + num;
                    case 3:
                        return num + " " + c;
                    default:
                        return c + num;
                }
            }
            // num carries no sign, so each layout places its own minus or brackets. Unlisted
            // values use the minus in front of the currency text.
            switch (s.NegCurrFormat) {
                case 0:
                    return "(" + c + num + ")";
                case 2:
                    return c + "-" + num;
                case 3:
                    return c + num + "-";
                default:
                    return "-" + c + num;
            }
        }
    }
    return {};
}

// Works in passes over the pattern: split it into sections, choose one by the sign of v, count its
// placeholders, round the value to fit, then walk the section again and replace placeholders with
// digits. Each pass tracks quotes in the same way, so quoted characters never act as placeholders
// or separators.
std::string FormatFloat(std::string_view pattern, long double v, const TFormatSettings& s) {
    if (!std::isfinite(v)) return nonFinite(v);
    // Sections outside quotes.
    std::vector<std::string_view> sections;
    {
        size_t start = 0;
        char quote = 0;
        for (size_t i = 0; i < pattern.size(); ++i) {
            const char c = pattern[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == ';') {
                sections.push_back(pattern.substr(start, i - start));
                start = i + 1;
            }
        }
        sections.push_back(pattern.substr(start));
    }
    std::string_view sec = sections[0];
    bool addMinus = v < 0;
    // The second section brings its own marking, so no minus is added: -1.5 with "0.00;(0.00)"
    // gives "(1.50)". The choice uses the value before rounding, so -0.001 gives "(0.00)". An
    // empty section falls back to the first.
    if (v < 0 && sections.size() >= 2 && !sections[1].empty()) {
        sec = sections[1];
        addMinus = false;
    } else if (v == 0 && sections.size() >= 3 && !sections[2].empty())
        sec = sections[2];

    // Shape of the digits.
    int intPh = 0, firstZero = -1, decimals = 0, lastFracZero = 0;
    // For "#,##0.0#" the scan ends with intPh 4, firstZero 3, decimals 2, lastFracZero 1 and
    // thousands set. firstZero is -1 when no integer placeholder is a 0.
    bool thousands = false, point = false;
    {
        char quote = 0;
        for (char c : sec) {
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
            if (c == '.' && !point) {
                point = true;
                continue;
            }
            if (c == ',' && !point) {
                thousands = true;
                continue;
            }
            if (c == '0' || c == '#') {
                if (point) {
                    ++decimals;
                    if (c == '0') lastFracZero = decimals;
                } else {
                    if (c == '0' && firstZero < 0) firstZero = intPh;
                    ++intPh;
                }
            }
        }
    }
    if (intPh == 0 && decimals == 0) {  // no placeholder: the literal text alone
        std::string out;
        char quote = 0;
        for (char c : sec) {
            if (quote) {
                if (c == quote)
                    quote = 0;
                else
                    out.push_back(c);
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
            out.push_back(c);
        }
        return out;
    }

    Dec d = toDec(v, 18);
    roundDec(d, decimals);
    std::string ip, fp;
    splitDec(d, decimals, ip, fp);
    // A lone zero before the point is shown only if the pattern asks for it: 0.5 gives ".5" with
    // "#.##" and "0.5" with "0.##".
    if (ip == "0") ip.clear();
    while (static_cast<int>(fp.size()) > lastFracZero && fp.back() == '0') fp.pop_back();
    // Each integer placeholder from the first 0 onwards forces a digit: "#,##0" needs 4 - 3 = 1
    // and "0000" needs 4.
    const int minInt = firstZero < 0 ? 0 : intPh - firstZero;
    while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
    if (d.digits.empty()) addMinus = false;

    std::string out;
    bool signDone = !addMinus;
    // The minus is held back until digits begin, so literal text in front stays in front: -1.5
    // with "$0.00" gives "$-1.50".
    auto sign = [&] {
        if (!signDone) {
            out.push_back('-');
            signDone = true;
        }
    };
    const int n = static_cast<int>(ip.size());
    auto emitDigit = [&](int fromRight) {
        out.push_back(ip[n - 1 - fromRight]);
        if (thousands && fromRight > 0 && fromRight % 3 == 0) out.push_back(s.ThousandSeparator);
    };
    int k = 0;  // integer placeholders seen
    int j = 0;  // fraction placeholders seen
    bool inFrac = false;
    char quote = 0;
    for (char c : sec) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out.push_back(c);
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (!inFrac && (c == '0' || c == '#')) {
            sign();
            // The first placeholder also takes the digits that have no placeholder of their own:
            // 12345 with "0.0" emits 1234 here and the 5 just below.
            if (k == 0)
                for (int r = n - 1; r >= intPh; --r) emitDigit(r);  // digits beyond the placeholders
            const int fromRight = intPh - 1 - k;
            // A placeholder to the left of the number's first digit emits nothing.
            if (fromRight < n) emitDigit(fromRight);
            ++k;
            continue;
        }
        if (c == ',' && !inFrac) continue;
        if (c == '.' && !inFrac) {
            inFrac = true;
            // Without integer placeholders the whole integer part goes before the point: 12.5 with
            // ".00" gives "12.50".
            if (k == 0 && n > 0) {
                sign();
                for (int r = n - 1; r >= 0; --r) emitDigit(r);
            }
            // The point disappears when no fraction digits are left, so 2 with "0.##" gives "2".
            if (!fp.empty()) out.push_back(s.DecimalSeparator);
            continue;
        }
        if (inFrac && (c == '0' || c == '#')) {
            if (j < static_cast<int>(fp.size())) out.push_back(fp[j]);
            ++j;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

namespace exttypes {
// digits is a minimum width: 255 gives "00FF" for 4 and still "FF" for 1.
std::string toHex(uint64_t value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(digits, 0, 16),
                  static_cast<unsigned long long>(value));
    return buf;
}
}  // namespace exttypes

namespace {

int64_t roundChecked(long double v) {
    // The condition is written as a negated range test so that NaN fails it too. A cast of a value
    // outside the int64_t range would be undefined.
    if (!(v > -9.2233720368547758e18L && v < 9.2233720368547758e18L))
        throw std::range_error("Invalid floating point operation");
    // Unlike the text functions, 2.5 gives 2 here and 3.5 gives 4.
    return static_cast<int64_t>(std::nearbyintl(v));  // default rounding: halves to even
}

int64_t truncChecked(long double v) {
    if (!(v > -9.2233720368547758e18L && v < 9.2233720368547758e18L))
        throw std::range_error("Invalid floating point operation");
    // Cuts towards zero, so -2.7 gives -2.
    return static_cast<int64_t>(std::truncl(v));
}

// The zero-epsilon comparison of the platform: equal within max(min(|a|,|b|) x r, r).
bool sameValue(long double a, long double b, long double resolution) {
    // The tolerance grows with the smaller operand but never drops below resolution: at 1e-4, 1000
    // and 1000.05 are equal (tolerance 0.1), while near zero the tolerance is 1e-4 itself.
    const long double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * resolution, resolution);
    return a > b ? (a - b) <= eps : (b - a) <= eps;
}

}  // namespace

// The ToString overload with ANullValue returns empty text when the value equals that marker
// within RESOLUTION, so a "no value" number prints as blank.
#define EXT_FLOAT_IMPL(X, RESOLUTION)                                                       \
    int64_t X::Round() const {                                                              \
        return roundChecked(Data);                                                          \
    }                                                                                       \
    int64_t X::Trunc() const {                                                              \
        return truncChecked(Data);                                                          \
    }                                                                                       \
    std::string X::ToString(int ADecimals) const {                                          \
        return FloatToFixed(Data, ADecimals, FormatSettings());                             \
    }                                                                                       \
    std::string X::ToString(int ADecimals, float ANullValue) const {                        \
        if (sameValue(Data, decltype(Data)(ANullValue), RESOLUTION)) return {};             \
        return ToString(ADecimals);                                                         \
    }                                                                                       \
    std::string X::ToFormat(std::string_view p) const {                                     \
        return FormatFloat(p, Data, FormatSettings());                                      \
    }                                                                                       \
    std::string X::ToFormat(std::string_view p, const TFormatSettings& s) const {           \
        return FormatFloat(p, Data, s);                                                     \
    }                                                                                       \
    std::string X::ToStrF(TFloatFormat f, int pr, int dg) const {                           \
        return FloatToStrF(Data, f, pr, dg, FormatSettings());                              \
    }                                                                                       \
    std::string X::ToStrF(TFloatFormat f, int pr, int dg, const TFormatSettings& s) const { \
        return FloatToStrF(Data, f, pr, dg, s);                                             \
    }

EXT_FLOAT_IMPL(SingleEx, 1e-4L)
EXT_FLOAT_IMPL(DoubleEx, 1e-12L)
#undef EXT_FLOAT_IMPL

#define EXT_INT_IMPL(X, U)                                     \
    std::string X::ToString() const {                          \
        return std::to_string(Data);                           \
    }                                                          \
    std::string X::ToHex(int ADigits) const {                  \
        return exttypes::toHex(static_cast<U>(Data), ADigits); \
    }

EXT_INT_IMPL(IntegerEx, uint32_t)
EXT_INT_IMPL(CardinalEx, uint32_t)
EXT_INT_IMPL(Int64Ex, uint32_t)
EXT_INT_IMPL(WordEx, uint16_t)
EXT_INT_IMPL(ByteEx, uint8_t)
#undef EXT_INT_IMPL

TDateTime CardinalEx::ToDateTime() const noexcept {
    TDateTime r;
    // Data is read as decimal year, month and day: 20010203 splits into 2001, 2 and 3. Digits that
    // form no valid date give 0.0.
    const int y = static_cast<int>(Data / 10000), m = static_cast<int>(Data / 100 % 100),
              d = static_cast<int>(Data % 100);
    return TryEncodeDate(y, m, d, r) ? r : 0.0;
}

std::string BooleanEx::ToString(bool AUseBoolStrs) const {
    // Any nonzero Data counts as true, and the numeric form of true is "-1", not "1".
    if (AUseBoolStrs) return Data != 0 ? "True" : "False";
    return Data != 0 ? "-1" : "0";
}
