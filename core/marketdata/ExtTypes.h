/*
 * Builds a family of packed one-field structs whose operators, generated mostly by macros, hand
 * the work to the small arithmetic and comparison helpers in exttypes. A value enters through an
 * implicit constructor or as raw record bytes in `Data`, and leaves through an implicit conversion
 * or an operator. Arithmetic operators return the plain type and not the wrapper, so in a chain
 * the next step goes by the rules of its own operands. The overloads taking plain operands keep
 * mixed expressions unambiguous, because the wrappers convert in both directions. Formatting
 * without explicit settings goes through the one shared object behind FormatSettings().
 */
#pragma once
// Scalar wrappers used as field types of the packed market records. Each holds one value in
// `Data` with exactly the size and bits of that value, so a record keeps its file and wire
// layout byte for byte, while a field reads like the plain number in expressions.
//
// Floating results are computed in extended precision (long double) and rounded once.
// Integer results wrap around in the member's width. Comparisons are exact (no tolerance).
#include <compare>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "dateTime.h"

// The number format settings of the formatting operations.
struct TFormatSettings {
    // A separator is a single char, so a character that needs several UTF-8 bytes cannot be held
    // here, while CurrencyString can hold one.
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    // This one character takes three bytes, so code that pads or cuts formatted text by size()
    // counts it as 3 and could split it.
    std::string CurrencyString = "\xEF\xBF\xA5";  // U+FFE5 FULLWIDTH YEN SIGN, UTF-8
    uint8_t CurrencyFormat = 0;                   // 0 "¥1", 1 "1¥", 2 "¥ 1", 3 "1 ¥"
    uint8_t NegCurrFormat = 2;                    // 0 "(¥1)", 1 "-¥1", 2 "¥-1", 3 "¥1-", others "-¥1"
};
// The current settings (read by every operation without explicit settings).
TFormatSettings& FormatSettings() noexcept;

// The fixed one-byte underlying type gives the enumerators the values 0 to 4 in this order;
// inserting one in the middle shifts the values after it. The enum is unscoped, so its names are
// visible globally, hence the ff prefix on each.
enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Pattern formatting of a number: sections "positive;negative;zero", digit placeholders 0 and
// #, the decimal point '.', thousands separation ',' and quoted literal text.
std::string FormatFloat(std::string_view APattern, long double AValue, const TFormatSettings& ASettings);
// General floating-point formatting with a format kind, a precision and a digit count.
std::string FloatToStrF(long double AValue, TFloatFormat AFormat, int APrecision, int ADigits,
                        const TFormatSettings& ASettings);
// Fixed-point text with exactly ADecimals decimals ("%.nf"); halves round away from zero.
std::string FloatToFixed(long double AValue, int ADecimals, const TFormatSettings& ASettings);

namespace exttypes {

// Matches float, double and long double only. A wrapper is a class type and does not match even
// though it converts to a number, so a pair of equal wrappers goes to the non-template X op X
// operators and not to the mixed ones.
template <class T>
concept Floating = std::is_floating_point_v<T>;
// bool counts as integral for the standard trait and is taken out here, so the mixed integer
// overloads do not accept a truth value as a number. Signed and unsigned types of every width
// match, so the operators must cope with operands wider than the member.
template <class T>
concept Integral = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Adds modulo two to the power of the width of B. The sum is formed in unsigned arithmetic because
// signed overflow is undefined behaviour. For int32_t, 2147483647 + 1 becomes 2147483648 as
// unsigned and reads back as -2147483648.
template <class B>
constexpr B wrapAdd(B a, B b) noexcept {
    using U = std::make_unsigned_t<B>;
    // Both operands pass through U first, so a negative value enters as its own bit pattern and is
    // not sign-extended to 64 bits. The cast back to U drops the carry, and the last cast
    // reinterprets the bits, which C++20 defines as modular.
    return static_cast<B>(static_cast<U>(uint64_t(U(a)) + uint64_t(U(b))));
}
// Same scheme as wrapAdd, with the borrow dropped. For uint8_t, 3 - 5 gives a huge 64-bit number
// whose low eight bits are 254. wrapDiv also uses it to negate a value without overflow.
template <class B>
constexpr B wrapSub(B a, B b) noexcept {
    using U = std::make_unsigned_t<B>;
    // The unsigned 64-bit difference may itself wrap below zero. That is harmless, since only the
    // low bits that fit U are kept and they are the same either way.
    return static_cast<B>(static_cast<U>(uint64_t(U(a)) - uint64_t(U(b))));
}
// Keeps the low bits of the product. For uint16_t, 65535 * 65535 is 4294836225, and its low
// sixteen bits give 1.
template <class B>
constexpr B wrapMul(B a, B b) noexcept {
    using U = std::make_unsigned_t<B>;
    // The widening to uint64_t matters most here. Two uint16_t operands would otherwise be
    // promoted to int, and 65535 * 65535 does not fit a 32-bit int, so the multiplication would be
    // undefined although both operands are unsigned.
    return static_cast<B>(static_cast<U>(uint64_t(U(a)) * uint64_t(U(b))));
}
// Integer division truncating toward zero. A zero divisor throws std::domain_error (the
// platform's division fault was an exception too); the one overflowing quotient wraps.
template <class B>
B wrapDiv(B a, B b) {
    // The test must come before the division, because integer division by zero is undefined in C++
    // and would not raise an exception by itself. This is also why the Div functions are not
    // noexcept, unlike the operators around them.
    if (b == 0) throw std::domain_error("Division by zero");
    // The branch is compiled for signed types only. With uint32_t, comparing b with -1 would match
    // 4294967295, which is an ordinary divisor there and must reach the normal division.
    if constexpr (std::is_signed_v<B>) {
        // The quotient of the lowest value and -1 does not fit B, and dividing directly would be
        // undefined. Negating by wrapSub returns the lowest value unchanged, so for int32_t
        // -2147483648 stays -2147483648, while 7 gives -7 as usual.
        if (b == -1) return wrapSub<B>(0, a);
    }
    // The built-in division truncates, so -7 divided by 2 gives -3. Types narrower than int are
    // divided as int, hence the cast back to B.
    return static_cast<B>(a / b);
}
// Orders two integers by their mathematical value, whatever their widths and signs. The built-in
// operators would convert an int32_t -1 to 4294967295 before comparing it with a uint32_t 1 and
// call it greater; here it is less.
template <class T>
constexpr std::strong_ordering cmpInt(T a, auto b) noexcept {
    // The second operand is compared at its full width and is never narrowed to the member. A
    // member holding 1 is therefore less than 4294967297, although the arithmetic operators that
    // narrow to 32 bits would take that operand as 1.
    if (std::cmp_less(a, b)) return std::strong_ordering::less;
    if (std::cmp_greater(a, b)) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}
// Float and double arguments widen to long double without loss, so the comparison adds no rounding
// of its own. If either side is NaN the result is unordered, and <, <=, > and >= built on it are
// all false. Negative and positive zero are equivalent.
constexpr std::partial_ordering cmpFloat(long double a, long double b) noexcept {
    return a <=> b;
}
// Narrows an extended result in a single step, so it is rounded once. With the usual rounding to
// nearest even, 16777217 becomes 16777216, because a float has 24 significant bits.
inline float toSingle(long double v) noexcept {
    return static_cast<float>(v);
}

// The parameter is unsigned and 64 bits wide, so a negative int32_t passed directly arrives
// sign-extended with its upper 32 bits set. A caller that wants only the member's own digits has
// to convert to the unsigned type of the same width first.
std::string toHex(uint64_t value, int digits);

}  // namespace exttypes

#pragma pack(push, 1)

// ---- floating members ----------------------------------------------------------------------

#define EXT_FLOAT_MEMBER(X, B)                                                                              \
    B Data;                                                                                                 \
    X() = default;                                                                                          \
    constexpr X(B v) noexcept : Data(v) {}                                                                  \
    constexpr operator B() const noexcept {                                                                 \
        return Data;                                                                                        \
    }                                                                                                       \
    /* X op X */                                                                                            \
    friend B operator+(X a, X b) noexcept {                                                                 \
        return B((long double)a.Data + b.Data);                                                             \
    }                                                                                                       \
    friend B operator-(X a, X b) noexcept {                                                                 \
        return B((long double)a.Data - b.Data);                                                             \
    }                                                                                                       \
    friend B operator*(X a, X b) noexcept {                                                                 \
        return B((long double)a.Data * b.Data);                                                             \
    }                                                                                                       \
    friend B operator/(X a, X b) noexcept {                                                                 \
        return B((long double)a.Data / b.Data);                                                             \
    }                                                                                                       \
    /* X op Integer, both orders */                                                                         \
    template <exttypes::Integral T>                                                                         \
    friend B operator+(X a, T b) noexcept {                                                                 \
        return B((long double)a.Data + (long double)b);                                                     \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend B operator+(T a, X b) noexcept {                                                                 \
        return B((long double)a + (long double)b.Data);                                                     \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend B operator-(X a, T b) noexcept {                                                                 \
        return B((long double)a.Data - (long double)b);                                                     \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend B operator-(T a, X b) noexcept {                                                                 \
        return B((long double)a - (long double)b.Data);                                                     \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend B operator*(X a, T b) noexcept {                                                                 \
        return B((long double)a.Data * (long double)b);                                                     \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend B operator*(T a, X b) noexcept {                                                                 \
        return B((long double)a * (long double)b.Data);                                                     \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend B operator/(X a, T b) noexcept {                                                                 \
        return B((long double)a.Data / (long double)b);                                                     \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend B operator/(T a, X b) noexcept {                                                                 \
        return B((long double)a / (long double)b.Data);                                                     \
    }                                                                                                       \
    /* a plain float operand is taken as a value of the member first */                                     \
    template <exttypes::Floating T>                                                                         \
    friend B operator+(X a, T b) noexcept {                                                                 \
        return a + X(B(b));                                                                                 \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend B operator+(T a, X b) noexcept {                                                                 \
        return X(B(a)) + b;                                                                                 \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend B operator-(X a, T b) noexcept {                                                                 \
        return a - X(B(b));                                                                                 \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend B operator-(T a, X b) noexcept {                                                                 \
        return X(B(a)) - b;                                                                                 \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend B operator*(X a, T b) noexcept {                                                                 \
        return a * X(B(b));                                                                                 \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend B operator*(T a, X b) noexcept {                                                                 \
        return X(B(a)) * b;                                                                                 \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend B operator/(X a, T b) noexcept {                                                                 \
        return a / X(B(b));                                                                                 \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend B operator/(T a, X b) noexcept {                                                                 \
        return X(B(a)) / b;                                                                                 \
    }                                                                                                       \
    template <class T>                                                                                      \
    X& operator+=(T v) noexcept {                                                                           \
        Data = *this + v;                                                                                   \
        return *this;                                                                                       \
    }                                                                                                       \
    template <class T>                                                                                      \
    X& operator-=(T v) noexcept {                                                                           \
        Data = *this - v;                                                                                   \
        return *this;                                                                                       \
    }                                                                                                       \
    template <class T>                                                                                      \
    X& operator*=(T v) noexcept {                                                                           \
        Data = *this * v;                                                                                   \
        return *this;                                                                                       \
    }                                                                                                       \
    template <class T>                                                                                      \
    X& operator/=(T v) noexcept {                                                                           \
        Data = *this / v;                                                                                   \
        return *this;                                                                                       \
    }                                                                                                       \
    /* comparisons */                                                                                       \
    friend bool operator==(X a, X b) noexcept {                                                             \
        return a.Data == b.Data;                                                                            \
    }                                                                                                       \
    friend std::partial_ordering operator<=>(X a, X b) noexcept {                                           \
        return a.Data <=> b.Data;                                                                           \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend bool operator==(X a, T b) noexcept {                                                             \
        return (long double)a.Data == (long double)b;                                                       \
    }                                                                                                       \
    template <exttypes::Integral T>                                                                         \
    friend std::partial_ordering operator<=>(X a, T b) noexcept {                                           \
        return exttypes::cmpFloat(a.Data, (long double)b);                                                  \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend bool operator==(X a, T b) noexcept {                                                             \
        return a.Data == B(b);                                                                              \
    }                                                                                                       \
    template <exttypes::Floating T>                                                                         \
    friend std::partial_ordering operator<=>(X a, T b) noexcept {                                           \
        return a.Data <=> B(b);                                                                             \
    }                                                                                                       \
    /* nearest 64-bit integer (halves to even) and truncation; std::range_error outside */                  \
    int64_t Round() const;                                                                                  \
    int64_t Trunc() const;                                                                                  \
    std::string ToString(int ADecimals) const;                                                              \
    std::string ToString(int ADecimals, float ANullValue) const;                                            \
    std::string ToFormat(std::string_view APattern) const;                                                  \
    std::string ToFormat(std::string_view APattern, const TFormatSettings& ASettings) const;                \
    std::string ToStrF(TFloatFormat AFormat, int APrecision, int ADigits) const;                            \
    std::string ToStrF(TFloatFormat AFormat, int APrecision, int ADigits, const TFormatSettings& ASettings) \
        const;

// Integer operands are used at extended precision, but float and double operands are first
// narrowed to float. So SingleEx(0.1f) == 0.1 is true, where a bare float compared with the double
// 0.1 is not equal. By contrast SingleEx(16777216) == 16777217 is false, since the integer is not
// narrowed.
struct SingleEx {
    // The result is rounded back to float after each operator, so SingleEx(16777216) + 1 is again
    // 16777216, and += 1 leaves such a value where it is. The compound forms call the plain
    // operators, so both follow the same operand rules. Division by zero does not throw; with IEEE
    // arithmetic it gives infinity or NaN.
    EXT_FLOAT_MEMBER(SingleEx, float)
};
// Packing gives the struct an alignment of 1, so a record may place it at any offset. Read and
// write it through the member: a double pointer made from the address of `Data` may be misaligned.
struct DoubleEx {
    // The extra precision depends on the platform. Where long double has the same format as
    // double, the intermediate result has no spare bits for this type, while SingleEx still gains
    // from it.
    EXT_FLOAT_MEMBER(DoubleEx, double)
};
#undef EXT_FLOAT_MEMBER

// ---- integer members -----------------------------------------------------------------------

// X op X: + - * wrap in B, / gives Single, Div truncates. X op float: Single.
#define EXT_INT_COMMON(X, B)                                                           \
    friend B operator+(X a, X b) noexcept {                                            \
        return exttypes::wrapAdd<B>(a.Data, b.Data);                                   \
    }                                                                                  \
    friend B operator-(X a, X b) noexcept {                                            \
        return exttypes::wrapSub<B>(a.Data, b.Data);                                   \
    }                                                                                  \
    friend B operator*(X a, X b) noexcept {                                            \
        return exttypes::wrapMul<B>(a.Data, b.Data);                                   \
    }                                                                                  \
    friend float operator/(X a, X b) noexcept {                                        \
        return float((long double)a.Data / (long double)b.Data);                       \
    }                                                                                  \
    friend B Div(X a, X b) {                                                           \
        return exttypes::wrapDiv<B>(a.Data, b.Data);                                   \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend float operator+(X a, T b) noexcept {                                        \
        return float((long double)a.Data + (long double)float(b));                     \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend float operator+(T a, X b) noexcept {                                        \
        return float((long double)float(a) + (long double)b.Data);                     \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend float operator-(X a, T b) noexcept {                                        \
        return float((long double)a.Data - (long double)float(b));                     \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend float operator-(T a, X b) noexcept {                                        \
        return float((long double)float(a) - (long double)b.Data);                     \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend float operator*(X a, T b) noexcept {                                        \
        return float((long double)a.Data * (long double)float(b));                     \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend float operator*(T a, X b) noexcept {                                        \
        return float((long double)float(a) * (long double)b.Data);                     \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend float operator/(X a, T b) noexcept {                                        \
        return float((long double)a.Data / (long double)float(b));                     \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend float operator/(T a, X b) noexcept {                                        \
        return float((long double)float(a) / (long double)b.Data);                     \
    }                                                                                  \
    template <exttypes::Integral T>                                                    \
    friend float operator/(X a, T b) noexcept {                                        \
        return float((long double)a.Data / (long double)b);                            \
    }                                                                                  \
    template <exttypes::Integral T>                                                    \
    friend float operator/(T a, X b) noexcept {                                        \
        return float((long double)a / (long double)b.Data);                            \
    }                                                                                  \
    friend bool operator==(X a, X b) noexcept {                                        \
        return a.Data == b.Data;                                                       \
    }                                                                                  \
    friend std::strong_ordering operator<=>(X a, X b) noexcept {                       \
        return a.Data <=> b.Data;                                                      \
    }                                                                                  \
    template <exttypes::Integral T>                                                    \
    friend bool operator==(X a, T b) noexcept {                                        \
        return std::cmp_equal(a.Data, b);                                              \
    }                                                                                  \
    template <exttypes::Integral T>                                                    \
    friend std::strong_ordering operator<=>(X a, T b) noexcept {                       \
        return exttypes::cmpInt(a.Data, b);                                            \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend bool operator==(X a, T b) noexcept {                                        \
        return (long double)a.Data == (long double)float(b);                           \
    }                                                                                  \
    template <exttypes::Floating T>                                                    \
    friend std::partial_ordering operator<=>(X a, T b) noexcept {                      \
        return exttypes::cmpFloat(a.Data, float(b));                                   \
    }                                                                                  \
    /* in-place forms wrap in the member's width */                                    \
    template <class T>                                                                 \
    requires exttypes::Integral<T> || std::same_as<T, X> X& operator+=(T v) noexcept { \
        Data = exttypes::wrapAdd<B>(Data, B(v));                                       \
        return *this;                                                                  \
    }                                                                                  \
    template <class T>                                                                 \
    requires exttypes::Integral<T> || std::same_as<T, X> X& operator-=(T v) noexcept { \
        Data = exttypes::wrapSub<B>(Data, B(v));                                       \
        return *this;                                                                  \
    }                                                                                  \
    template <class T>                                                                 \
    requires exttypes::Integral<T> || std::same_as<T, X> X& operator*=(T v) noexcept { \
        Data = exttypes::wrapMul<B>(Data, B(v));                                       \
        return *this;                                                                  \
    }                                                                                  \
    std::string ToString() const;                                                      \
    std::string ToHex(int ADigits) const;

// An integer operand that the member has no operators for is taken as a value of the member.
#define EXT_INT_AS_MEMBER(X, B)             \
    template <exttypes::Integral T>         \
    friend B operator+(X a, T b) noexcept { \
        return a + X(B(b));                 \
    }                                       \
    template <exttypes::Integral T>         \
    friend B operator+(T a, X b) noexcept { \
        return X(B(a)) + b;                 \
    }                                       \
    template <exttypes::Integral T>         \
    friend B operator-(X a, T b) noexcept { \
        return a - X(B(b));                 \
    }                                       \
    template <exttypes::Integral T>         \
    friend B operator-(T a, X b) noexcept { \
        return X(B(a)) - b;                 \
    }                                       \
    template <exttypes::Integral T>         \
    friend B operator*(X a, T b) noexcept { \
        return a * X(B(b));                 \
    }                                       \
    template <exttypes::Integral T>         \
    friend B operator*(T a, X b) noexcept { \
        return X(B(a)) * b;                 \
    }                                       \
    template <exttypes::Integral T>         \
    friend B Div(X a, T b) {                \
        return Div(a, X(B(b)));             \
    }                                       \
    template <exttypes::Integral T>         \
    friend B Div(T a, X b) {                \
        return Div(X(B(a)), b);             \
    }

// The result type depends on the operand. Against another IntegerEx, + - and * give a wrapped
// int32_t; against a plain integer, - and * give a float instead. So IntegerEx(65536) *
// IntegerEx(65536) is 0, while IntegerEx(65536) * 65536 is 4294967296.0.
struct IntegerEx {
    int32_t Data;
    // Defaulted, so a default-initialised object leaves `Data` indeterminate, as with a plain int.
    // An initialiser on the field would make the type non-trivial.
    IntegerEx() = default;
    // Implicit, so that plain values can be assigned. This also admits a float, which is truncated
    // toward zero on the way: storing the result of a - 1 back into an IntegerEx takes that route.
    // A float outside the int32_t range has no defined result.
    constexpr IntegerEx(int32_t v) noexcept : Data(v) {}
    constexpr operator int32_t() const noexcept { return Data; }
    // Here / never truncates: IntegerEx(7) / 2 is 3.5, and a zero divisor gives no exception. Use
    // Div for the integer quotient 3. Div is a friend defined inside the class, so it is found
    // only through an argument of the wrapper type. The in-place forms accept an integer or the
    // same wrapper; += with a float does not compile.
    EXT_INT_COMMON(IntegerEx, int32_t)
    // With an Integer: + gives an integer, - and * give Single.
    template <exttypes::Integral T>
    friend int32_t operator+(IntegerEx a, T b) noexcept {
        // A wider operand is cut to its low 32 bits before the addition, which does not change the
        // low 32 bits of the sum: 1 + 4294967297 gives 2.
        return exttypes::wrapAdd<int32_t>(a.Data, int32_t(b));
    }
    // The mirrored overload is needed because the wrapper converts to int32_t and int32_t converts
    // to the wrapper. Without it, 5 + x would have two equally good candidates and be ambiguous.
    template <exttypes::Integral T>
    friend int32_t operator+(T a, IntegerEx b) noexcept {
        return exttypes::wrapAdd<int32_t>(int32_t(a), b.Data);
    }
    // Differs from the in-place form. With a value of 16777218, -= 1 wraps in the integer and
    // stores 16777217, while this operator returns the float 16777216, because 16777217 needs more
    // than 24 bits. Replacing one form by the other can change stored values.
    template <exttypes::Integral T>
    friend float operator-(IntegerEx a, T b) noexcept {
        // The difference is formed in long double, so it does not wrap at the int32_t limits:
        // -2147483648 - 1 stays near -2147483649 and is then rounded to the float -2147483648.
        return float((long double)a.Data - (long double)b);
    }
    // Keeps the operand order, since subtraction is not symmetric: 10 - IntegerEx(3) is 7.0 as a
    // float.
    template <exttypes::Integral T>
    friend float operator-(T a, IntegerEx b) noexcept {
        return float((long double)a - (long double)b.Data);
    }
    // For 16777217 times 3 this returns the float 50331652, the nearest one to 50331651, while *=
    // 3 stores exactly 50331651. Large products keep their magnitude here and lose low digits; the
    // in-place form keeps the low digits and wraps.
    template <exttypes::Integral T>
    friend float operator*(IntegerEx a, T b) noexcept {
        return float((long double)a.Data * (long double)b);
    }
    // Gives the same value as the overload with the operands swapped, and exists so that a plain
    // integer may stand on the left.
    template <exttypes::Integral T>
    friend float operator*(T a, IntegerEx b) noexcept {
        return float((long double)a * (long double)b.Data);
    }
    // The divisor is narrowed to int32_t before it is tested for zero. A 64-bit divisor of
    // 4294967296 therefore becomes 0 and throws, although it is not zero itself.
    template <exttypes::Integral T>
    friend int32_t Div(IntegerEx a, T b) {
        // Wrapping the operand picks the non-template Div(X, X), since a wrapper does not satisfy
        // Integral. That is what keeps this call from selecting itself again.
        return Div(a, IntegerEx(int32_t(b)));
    }
    // Here the dividend is narrowed: only its low 32 bits, read as signed, take part in the
    // division.
    template <exttypes::Integral T>
    friend int32_t Div(T a, IntegerEx b) {
        return Div(IntegerEx(int32_t(a)), b);
    }
};

// Unlike IntegerEx, the arithmetic with a plain integer stays in integers for - and * as well.
// Only / and operations with a floating operand give a float.
struct CardinalEx {
    uint32_t Data;
    CardinalEx() = default;
    constexpr CardinalEx(uint32_t v) noexcept : Data(v) {}
    constexpr operator uint32_t() const noexcept { return Data; }
    // Comparisons with a signed integer go by mathematical value, so CardinalEx(4294967295) == -1
    // is false, even though CardinalEx(0) - 1 returns 4294967295.
    EXT_INT_COMMON(CardinalEx, uint32_t)
    // With a 32-bit unsigned (and an integer literal): + - * wrap, Div unsigned.
    template <exttypes::Integral T>
    friend uint32_t operator+(CardinalEx a, T b) noexcept {
        // Converting a negative operand to uint32_t adds 4294967296, which the wrap takes away
        // again: 5 + (-1) is computed as 5 + 4294967295 and gives 4.
        return a + CardinalEx(uint32_t(b));
    }
    template <exttypes::Integral T>
    friend uint32_t operator+(T a, CardinalEx b) noexcept {
        return CardinalEx(uint32_t(a)) + b;
    }
    // The result is unsigned and cannot show a negative difference: CardinalEx(3) - 5 is
    // 4294967294. Compare the operands first where the subtrahend may be larger.
    template <exttypes::Integral T>
    friend uint32_t operator-(CardinalEx a, T b) noexcept {
        return a - CardinalEx(uint32_t(b));
    }
    // The left operand is narrowed first and the subtraction then wraps, so 2 - CardinalEx(5) is
    // 4294967293.
    template <exttypes::Integral T>
    friend uint32_t operator-(T a, CardinalEx b) noexcept {
        return CardinalEx(uint32_t(a)) - b;
    }
    // The low 32 bits of a product depend only on the low 32 bits of its factors, so narrowing the
    // operand first does not change the wrapped result. CardinalEx(5) * -1 gives 4294967291.
    template <exttypes::Integral T>
    friend uint32_t operator*(CardinalEx a, T b) noexcept {
        return a * CardinalEx(uint32_t(b));
    }
    template <exttypes::Integral T>
    friend uint32_t operator*(T a, CardinalEx b) noexcept {
        return CardinalEx(uint32_t(a)) * b;
    }
    // The requires clauses split Div by the sign of the plain operand, and the return type
    // follows. Div(c, 10u) lands here and returns uint32_t, while Div(c, 10) has a signed literal
    // and returns int64_t. An unsigned 64-bit divisor is narrowed first, so 4294967296 becomes 0
    // and throws.
    template <exttypes::Integral T>
    requires std::is_unsigned_v<T>
    friend uint32_t Div(CardinalEx a, T b) { return Div(a, CardinalEx(uint32_t(b))); }
    // A dividend wider than 32 bits loses its upper half before the division, so 4294967306
    // divided by CardinalEx(5) gives 2, the quotient of 10 and 5.
    template <exttypes::Integral T>
    requires std::is_unsigned_v<T>
    friend uint32_t Div(T a, CardinalEx b) { return Div(CardinalEx(uint32_t(a)), b); }
    // With a signed Integer: a signed 64-bit division.
    template <exttypes::Integral T>
    requires std::is_signed_v<T>
    friend int64_t Div(CardinalEx a, T b) { return exttypes::wrapDiv<int64_t>(int64_t(a.Data), int64_t(b)); }
    // Widening both sides to int64_t keeps the sign of one and the full range of the other:
    // Div(-7, CardinalEx(2)) is -3. In 32-bit unsigned arithmetic the -7 would turn into
    // 4294967289. The divisor lies between 0 and 4294967295 here, so only zero is special and it
    // throws.
    template <exttypes::Integral T>
    requires std::is_signed_v<T>
    friend int64_t Div(T a, CardinalEx b) { return exttypes::wrapDiv<int64_t>(int64_t(a), int64_t(b.Data)); }
    // The value read as yyyymmdd, at 00:00; 0 for a value that is no valid date.
    TDateTime ToDateTime() const noexcept;
};

// Holds a 32-bit signed integer despite its name: a 64-bit value keeps its low 32 bits and
// reads back sign-extended.
struct Int64Ex {
    // The field has to stay 32 bits wide, because the size is part of the record layout and is
    // asserted below.
    int32_t Data;
    Int64Ex() = default;
    // The cut goes through uint32_t to take the low bits: 4294967301 is stored as 5, and
    // 3000000000 as -1294967296. No error is raised, so a caller that needs the full value must
    // check the range beforehand.
    constexpr Int64Ex(int64_t v) noexcept : Data(static_cast<int32_t>(static_cast<uint32_t>(v))) {}
    // Widens the stored int32_t, so the result is always within the 32-bit signed range, whatever
    // was passed to the constructor.
    constexpr operator int64_t() const noexcept { return Data; }
    // The macros get int32_t as the base type, so sums and products wrap at 32 bits and are
    // returned as int32_t: 2147483647 + 1 gives -2147483648. Comparisons keep a plain operand at
    // full width, so a member built from 3000000000 does not compare equal to 3000000000.
    EXT_INT_COMMON(Int64Ex, int32_t)
    EXT_INT_AS_MEMBER(Int64Ex, int32_t)
};

// Arithmetic with integers stays in 16 bits, where a plain uint16_t would be promoted to int:
// WordEx(65535) + 1 is 0 and not 65536.
struct WordEx {
    uint16_t Data;
    WordEx() = default;
    // A larger integer passed here is reduced modulo 65536 by the conversion to uint16_t, so 70000
    // is stored as 4464.
    constexpr WordEx(uint16_t v) noexcept : Data(v) {}
    constexpr operator uint16_t() const noexcept { return Data; }
    EXT_INT_COMMON(WordEx, uint16_t)
    EXT_INT_AS_MEMBER(WordEx, uint16_t)
};

// Results wrap at 8 bits: ByteEx(200) + 100 is 300 and comes back as 44. To add up several bytes,
// accumulate in a wider plain variable, since each operator returns a value already cut to
// uint8_t.
struct ByteEx {
    uint8_t Data;
    ByteEx() = default;
    constexpr ByteEx(uint8_t v) noexcept : Data(v) {}
    constexpr operator uint8_t() const noexcept { return Data; }
    // Arithmetic and comparison treat a negative operand differently. ByteEx(0) - 1 wraps to 255,
    // yet ByteEx(255) == -1 is false, because the comparison does not narrow the -1.
    EXT_INT_COMMON(ByteEx, uint8_t)
    EXT_INT_AS_MEMBER(ByteEx, uint8_t)
};
#undef EXT_INT_COMMON
#undef EXT_INT_AS_MEMBER

// Stored as one byte; any byte other than 0 reads as True (records come from files and packets,
// where a plain bool could be handed a byte that is neither 0 nor 1).
struct BooleanEx {
    // Kept as a raw byte and not as bool, so that reading a record with any byte value here is
    // well defined. Copying the struct keeps the byte as it is, so a loaded 255 is still 255 when
    // the record is written back.
    uint8_t Data;
    BooleanEx() = default;
    // Values set from code are normalised to 0 or 1. Other bytes can get in only by writing `Data`
    // or the record memory directly.
    constexpr BooleanEx(bool v) noexcept : Data(v ? 1 : 0) {}
    constexpr operator bool() const noexcept { return Data != 0; }
    // Compares the truth values and not the bytes, so stored bytes of 1 and 255 are equal. A
    // bytewise comparison of two records can therefore differ where their fields compare equal.
    friend bool operator==(BooleanEx a, BooleanEx b) noexcept { return bool(a) == bool(b); }
    // The exact match for a plain bool is needed because the two types convert to each other;
    // without it, flag == true would be ambiguous.
    friend bool operator==(BooleanEx a, bool b) noexcept { return bool(a) == b; }
    // "True"/"False" with UseBoolStrs, else "-1"/"0".
    std::string ToString(bool AUseBoolStrs) const;
};

#pragma pack(pop)

static_assert(sizeof(SingleEx) == 4 && sizeof(DoubleEx) == 8 && sizeof(IntegerEx) == 4 &&
              sizeof(CardinalEx) == 4 && sizeof(Int64Ex) == 4 && sizeof(WordEx) == 2 && sizeof(ByteEx) == 1 &&
              sizeof(BooleanEx) == 1);
// Trivial copying is what allows records to be filled and saved as raw bytes. A user-written copy
// operation or destructor, or a default constructor that is no longer defaulted, would break these
// properties. Each assertion covers only the types it names, so a change to another wrapper needs
// its own check.
static_assert(std::is_trivially_copyable_v<SingleEx> && std::is_trivially_copyable_v<CardinalEx> &&
              std::is_standard_layout_v<DoubleEx> && std::is_trivial_v<Int64Ex>);
