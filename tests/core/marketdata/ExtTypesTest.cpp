/*
 * Pins down the arithmetic, comparison, rounding and text output of the numeric wrapper types
 * against literals worked out by hand. Values go in through a constructor or assignment and come
 * back through an operator, a conversion or a formatter, so storage width and result type are
 * checked along with the number. The tests share no state and can run in any order. Tables of
 * cases cover rounding and formatting, where neighbouring rows often differ in just one rule.
 */
#include "ExtTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "testUtil.h"

TEST(ExtTypes, WrappersHoldTheExactBitsOfTheirValue) {
    // The expected bytes are little-endian: 1.5f is 0x3FC00000 and so reads 0000c03f. Comparing
    // whole objects also shows that a wrapper adds no padding or extra field.
    EXPECT_EQ(testutil::bytesOf(SingleEx(1.5f)), testutil::fromHex("0000c03f"));
    EXPECT_EQ(testutil::bytesOf(DoubleEx(45296.5)), testutil::fromHex("00000000101ee640"));
    EXPECT_EQ(testutil::bytesOf(CardinalEx(20240105u)), testutil::fromHex("e9d63401"));
    EXPECT_EQ(testutil::bytesOf(WordEx(931)), testutil::fromHex("a303"));
    EXPECT_EQ(testutil::bytesOf(Int64Ex(int64_t(-2))), testutil::fromHex("feffffff"));
    EXPECT_EQ(testutil::bytesOf(BooleanEx(true)), testutil::fromHex("01"));
}

TEST(ExtTypes, Int64ExHoldsThirtyTwoBits) {
    // Only the low 32 bits survive: 2^32 + 5 becomes 5, and 2^31 becomes the sign bit alone,
    // -2^31. The expected value is written -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    Int64Ex a = int64_t(4294967296LL + 5);
    EXPECT_EQ(a.Data, 5);
    Int64Ex b = int64_t(2147483648LL);
    EXPECT_EQ(b.Data, -2147483647 - 1);
    EXPECT_EQ(int64_t(b), -2147483648LL);
    EXPECT_EQ(Int64Ex(int64_t(0x7FFFFFFF)) + Int64Ex(int64_t(1)), -2147483647 - 1);
    EXPECT_EQ(b.ToString(), "-2147483648");
    // The argument is a minimum number of digits, so asking for 2 does not shorten the 8 that are
    // needed.
    EXPECT_EQ(b.ToHex(2), "80000000");
}

TEST(ExtTypes, ResultTypesAndWrapping) {
    // The result type depends on the operator as well as the operands: IntegerEx + int stays
    // int32_t, while IntegerEx - int and int * IntegerEx give float. These checks fail at compile
    // time if an overload changes.
    static_assert(std::is_same_v<decltype(WordEx(1) + WordEx(1)), uint16_t>);
    static_assert(std::is_same_v<decltype(WordEx(7) / WordEx(2)), float>);
    static_assert(std::is_same_v<decltype(IntegerEx(5) + 3), int32_t>);
    static_assert(std::is_same_v<decltype(IntegerEx(5) - 3), float>);
    static_assert(std::is_same_v<decltype(3 * IntegerEx(5)), float>);
    static_assert(std::is_same_v<decltype(CardinalEx(5u) + 3u), uint32_t>);
    static_assert(std::is_same_v<decltype(Div(CardinalEx(5u), -2)), int64_t>);
    static_assert(std::is_same_v<decltype(Div(CardinalEx(5u), 2u)), uint32_t>);
    static_assert(std::is_same_v<decltype(SingleEx(1.0f) * 2), float>);
    static_assert(std::is_same_v<decltype(SingleEx(1.0f) - SingleEx(2.0f)), float>);
    static_assert(std::is_same_v<decltype(DoubleEx(1.0) / 3), double>);
    static_assert(std::is_same_v<decltype(ByteEx(1) * 2.5f), float>);

    // Unsigned sums wrap at the width of the wrapper, not of int: 65536 becomes 0, 300 - 256 is
    // 44, and 3 - 4 becomes 255.
    EXPECT_EQ(WordEx(65535) + WordEx(1), 0);
    EXPECT_EQ(ByteEx(200) + ByteEx(100), 44);
    EXPECT_EQ(ByteEx(3) - ByteEx(4), 255);
    EXPECT_EQ(WordEx(300) * WordEx(300), uint16_t(90000 % 65536));
    EXPECT_FLOAT_EQ(WordEx(7) / WordEx(2), 3.5f);
    // Div is the whole-number division; the / operator on the same operands gives 3.5.
    EXPECT_EQ(Div(WordEx(7), WordEx(2)), 3);
    EXPECT_EQ(IntegerEx(5) + 3, 8);
    EXPECT_EQ(IntegerEx(5) - 3, 2.0f);
    EXPECT_EQ(IntegerEx(0x7FFFFFFF) + 1, -2147483647 - 1);
    // Division truncates toward zero; rounding down would give -4.
    EXPECT_EQ(Div(IntegerEx(-7), IntegerEx(2)), -3);
    // The true quotient 2^31 does not fit, and plain int division would be undefined here. The
    // result must wrap back to the dividend.
    EXPECT_EQ(Div(IntegerEx(-2147483647 - 1), IntegerEx(-1)), -2147483647 - 1);
    // 4000000000 has no int32_t form, so a signed divisor needs 64-bit arithmetic to keep the
    // exact quotient.
    EXPECT_EQ(Div(CardinalEx(4000000000u), -2), -2000000000LL);
    EXPECT_EQ(Div(CardinalEx(4000000000u), 2u), 2000000000u);
    EXPECT_EQ(CardinalEx(1u) - 2u, 0xFFFFFFFFu);
    EXPECT_THROW(Div(IntegerEx(1), IntegerEx(0)), std::domain_error);
    EXPECT_THROW(Div(CardinalEx(1u), 0), std::domain_error);

    SingleEx s = 1.0f;
    s += 2;
    s *= SingleEx(1.5f);
    EXPECT_EQ(s, 4.5f);
    IntegerEx i = 5;
    i -= 7;
    // 5 - 7 is stored back as an integer, although the binary - with an int gives float.
    EXPECT_EQ(i.Data, -2);
}

TEST(ExtTypes, FloatArithmeticIsRoundedOnce) {
    // 1 + 16777217 needs 25 bits: rounded once from the exact sum it is 16777218; in single
    // precision step by step it would be 16777216.
    EXPECT_EQ(SingleEx(1.0f) + 16777217, 16777218.0f);
    EXPECT_EQ(16777217 + SingleEx(1.0f), 16777218.0f);
    // A plain float operand is a value of the member: 0.1 is first the single 0.1f.
    EXPECT_TRUE(SingleEx(0.1f) == 0.1);
    EXPECT_FLOAT_EQ(SingleEx(10.0f) * 0.1, 1.0f);
}

TEST(ExtTypes, ComparisonsAgreeWithPlainNumbersInBothOrders) {
    EXPECT_TRUE(5 < CardinalEx(7u));
    EXPECT_FALSE(7 < CardinalEx(5u));
    // Cutting 2.5 down to the integer 2 before comparing would make this true; likewise 0.1
    // against 0 in the next line.
    EXPECT_FALSE(2.5 <= IntegerEx(2));
    EXPECT_FALSE(SingleEx(0.1f) == 0);
    EXPECT_TRUE(SingleEx(0.0f) == 0);
    // C++'s usual conversion would turn -1 into 4294967295 and make this false.
    EXPECT_TRUE(CardinalEx(4000000000u) > -1);  // exact, not through a 32-bit pattern
    EXPECT_TRUE(-1 < CardinalEx(0u));

    // The 16 pairs cover smaller, equal and greater, with a negative number and zero among them.
    const int32_t values[] = {-3, 0, 2, 7};
    for (int32_t a : values) {
        for (int32_t b : values) {
            const IntegerEx xa(a);
            EXPECT_EQ(xa < b, a < b);
            EXPECT_EQ(b < xa, b < a);
            EXPECT_EQ(xa <= b, a <= b);
            EXPECT_EQ(b >= xa, b >= a);
            EXPECT_EQ(xa == b, a == b);
            EXPECT_EQ(b != xa, b != a);
            EXPECT_EQ(xa > float(b) + 0.5f, a > b + 0.5f);
            // For a = b = 2 this is 2.5 > 2, which is true; an operand truncated to 2 would give
            // false.
            EXPECT_EQ(float(b) + 0.5f > xa, b + 0.5f > a);
            const SingleEx sa(static_cast<float>(a));
            EXPECT_EQ(sa < b, a < b);
            EXPECT_EQ(b > sa, b > a);
            EXPECT_EQ(sa == SingleEx(float(b)), a == b);
            // Unsigned wrappers cannot hold -3: it would turn into a large positive number and the
            // plain int comparison would no longer match.
            if (a >= 0 && b >= 0) {
                const CardinalEx ca(static_cast<uint32_t>(a));
                EXPECT_EQ(ca < uint32_t(b), a < b);
                EXPECT_EQ(uint32_t(b) >= ca, b >= a);
                const WordEx wa(static_cast<uint16_t>(a));
                EXPECT_EQ(wa > WordEx(uint16_t(b)), a > b);
                EXPECT_EQ(b <= wa, b <= a);
            }
        }
    }
    EXPECT_TRUE(BooleanEx(true) == true);
    EXPECT_TRUE(BooleanEx(false) != BooleanEx(true));
}

TEST(ExtTypes, RoundAndTrunc) {
    struct Case {
        float v;
        int64_t round, trunc;
    };
    // Round sends halves to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Trunc drops the
    // fraction, so -2.7 gives -2. 1e10 shows that the result is wider than 32 bits.
    const Case cases[] = {{2.5f, 2, 2},    {3.5f, 4, 3},  {-2.5f, -2, -2},
                          {-2.7f, -3, -2}, {0.49f, 0, 0}, {1e10f, 10000000000LL, 10000000000LL}};
    for (const auto& c : cases) {
        EXPECT_EQ(SingleEx(c.v).Round(), c.round) << c.v;
        EXPECT_EQ(SingleEx(c.v).Trunc(), c.trunc) << c.v;
    }
    EXPECT_EQ(DoubleEx(-0.5).Round(), 0);
    // 1e30 is beyond int64_t and NaN has no integer value; both must throw rather than return an
    // arbitrary number.
    EXPECT_THROW(SingleEx(1e30f).Round(), std::range_error);
    EXPECT_THROW(DoubleEx(std::nan("")).Trunc(), std::range_error);
}

TEST(ExtTypes, Formatting) {
    struct Case {
        float v;
        int decimals;
        const char* text;
    };
    // Unlike Round, text output sends exact halves away from zero. A negative value that rounds to
    // nothing loses its minus sign: -0.001 gives "0.00".
    const Case cases[] = {
        {3.0f, 2, "3.00"},     {1.5f, 2, "1.50"},    {10.005f, 2, "10.01"},  // stored slightly above 10.005
        {1.005f, 2, "1.00"},                                                 // stored slightly below
        {0.125f, 2, "0.13"},  // an exact half rounds away from zero
        {-0.125f, 2, "-0.13"}, {-0.001f, 2, "0.00"}, {1234567.0f, 0, "1234567"}, {0.5f, 0, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(SingleEx(c.v).ToString(c.decimals), c.text) << c.v;
    // The second argument is a value to show as blank, matched with a tolerance: 100 counts as
    // 100.009 at one decimal. For DoubleEx around 0 the limit lies between 1e-13 and 1e-11.
    EXPECT_EQ(SingleEx(0.00001f).ToString(2, 0), "");
    EXPECT_EQ(SingleEx(0.5f).ToString(2, 0), "0.50");
    EXPECT_EQ(SingleEx(100.0f).ToString(1, 100.009f), "");
    EXPECT_EQ(DoubleEx(1e-13).ToString(2, 0), "");
    EXPECT_EQ(DoubleEx(1e-11).ToString(2, 0), "0.00");

    EXPECT_EQ(IntegerEx(255).ToHex(4), "00FF");
    EXPECT_EQ(IntegerEx(-1).ToHex(4), "FFFFFFFF");
    EXPECT_EQ(WordEx(0xABC).ToHex(2), "ABC");
    EXPECT_EQ(CardinalEx(4000000000u).ToString(), "4000000000");
    EXPECT_EQ(BooleanEx(true).ToString(false), "-1");
    EXPECT_EQ(BooleanEx(false).ToString(false), "0");
    EXPECT_EQ(BooleanEx(true).ToString(true), "True");

    // The pattern keeps ',' and '.' in their fixed roles; the settings only choose the characters
    // printed for them.
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    EXPECT_EQ(DoubleEx(1234.5).ToFormat("#,##0.00", comma), "1.234,50");
}

TEST(ExtTypes, PatternFormatting) {
    struct Case {
        const char* pattern;
        double v;
        const char* text;
    };
    // A 0 forces a digit and a # shows one only when needed, so "0.##" gives "2" for 2. Semicolons
    // part the positive, negative and zero sections, and a negative section prints no minus of its
    // own: -1.5 becomes "(1.50)". Digits before the point are kept even if the pattern has no
    // place for them, as ".00" with 12.5 shows.
    const Case cases[] = {
        {"0.00", 1234.567, "1234.57"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234567, "-1,234,567"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 2, "2"},
        {"000", 5, "005"},
        {"0", 2.5, "3"},
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.0 \"%\"", 12.34, "12.3 %"},
        {".00", 12.5, "12.50"},
        {"abc", 5, "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.v, TFormatSettings{}), c.text) << c.pattern;
    EXPECT_EQ(SingleEx(2.5f).ToFormat("0.00"), "2.50");
}

TEST(ExtTypes, GeneralFloatFormatting) {
    const TFormatSettings s;
    // precision counts significant digits and is applied before digits, the decimals: 1234.5678 at
    // precision 4 becomes 1235, then "1235.00". For ffExponent, digits is the least length of the
    // exponent, so 2 gives E+03 and 0 gives E-4.
    struct Case {
        double v;
        TFloatFormat f;
        int precision, digits;
        const char* text;
    };
    // One currency text is split into two literals because a hex escape would otherwise swallow
    // the digit 1 that follows it. The negative one needs no split, since '-' ends the escape.
    const Case cases[] = {
        {1234.5678, ffFixed, 6, 2, "1234.57"},
        {1234.5678, ffFixed, 4, 2, "1235.00"},
        {1234567.891, ffNumber, 10, 2, "1,234,567.89"},
        {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {-0.00012, ffExponent, 3, 0, "-1.20E-4"},
        {123.456, ffGeneral, 15, 0, "123.456"},
        {0.000001, ffGeneral, 15, 0, "1E-6"},
        {1e20, ffGeneral, 15, 0, "1E20"},
        {100, ffGeneral, 15, 0, "100"},
        {1234.5, ffCurrency, 15, 2,
         "\xEF\xBF\xA5"
         "1,234.50"},
        {-1234.5, ffCurrency, 15, 2, "\xEF\xBF\xA5-1,234.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.v, c.f, c.precision, c.digits, s), c.text) << c.v << " " << int(c.f);
    EXPECT_EQ(SingleEx(0.5f).ToStrF(ffFixed, 7, 1), "0.5");
}

TEST(ExtTypes, CardinalDateValues) {
    // The decimal digits read as yyyymmdd and the result counts days from 1899-12-30. A date that
    // does not exist, such as 29 February 2013, gives 0.0, the same answer as day zero itself.
    EXPECT_EQ(CardinalEx(20120229u).ToDateTime(), 40968.0);
    EXPECT_EQ(CardinalEx(20130229u).ToDateTime(), 0.0);
    EXPECT_EQ(CardinalEx(0u).ToDateTime(), 0.0);
    EXPECT_EQ(CardinalEx(18991230u).ToDateTime(), 0.0);
    EXPECT_EQ(CardinalEx(18991231u).ToDateTime(), 1.0);
}
