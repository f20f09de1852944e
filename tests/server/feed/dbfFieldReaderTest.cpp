// The in-place column readers of the feed against the rows' own readers (TstkNumText,
// TstkCode, TstkName, CodeTag), which the conversion used before: texts byte for byte, values
// bit for bit, over tables of the texts the exchanges write and of damaged ones, and over
// generated fields of every width.
#include "dbfFieldReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace quotefeed;

namespace {

template <size_t W, int D>
TstkNumText<W, D> numField(const std::string& bytes) {
    TstkNumText<W, D> f;
    std::memset(f.Data, ' ', W);
    std::memcpy(f.Data, bytes.data(), std::min(W, bytes.size()));
    return f;
}

// Right-aligned in W bytes after spaces, as a dBASE writer puts a number.
std::string right(const std::string& text, size_t W) {
    return text.size() >= W ? text.substr(0, W) : std::string(W - text.size(), ' ') + text;
}

// Both entries (the width as a template argument and at run time) read the field as the rows'
// own readers do.
template <size_t W, int D>
void expectAsRowReaders(const std::string& bytes) {
    const auto f = numField<W, D>(bytes);
    const std::string where = "width " + std::to_string(W) + " \"" + std::string(f.Data, W) + "\"";
    for (const TNumberField& n : {ReadNumberField(f), ReadNumberField(f.Data, W)}) {
        EXPECT_EQ(std::string(n.Text), f.ToString()) << where;
        EXPECT_EQ(std::bit_cast<uint64_t>(n.Value), std::bit_cast<uint64_t>(f.ToFloat())) << where;
        EXPECT_EQ(n.Integer, f.ToInt()) << where;
    }
}

template <size_t W, int D>
void expectAllAsRowReaders(const std::vector<std::string>& texts) {
    for (const auto& t : texts) {
        expectAsRowReaders<W, D>(t);
        expectAsRowReaders<W, D>(right(t, W));
    }
}

// Every width of the exchanges' number columns.
void expectAllWidths(const std::vector<std::string>& texts) {
    expectAllAsRowReaders<7, 2>(texts);
    expectAllAsRowReaders<8, 3>(texts);
    expectAllAsRowReaders<9, 3>(texts);
    expectAllAsRowReaders<10, -1>(texts);
    expectAllAsRowReaders<12, -3>(texts);
    expectAllAsRowReaders<17, 3>(texts);
}

}  // namespace

TEST(DbfFieldReader, NumbersReadAsTheRowsOwnReaders) {
    expectAllWidths({
        "10.550",
        "10.55",
        "3055.750",
        "0.010",
        "12.5",
        "500000",
        "1111111111",
        "20261217",
        "93500",
        "99999.999",
        "1234567.891",
        "0",
        "0.000",
        "-0.000",
        "-0",
        "00012",
        "-2.250",
        "+1.5",
        "-.5",
        ".5",
        "5.",
        ".",
        "-",
        "+",
        "",
        "+-1",
        "1.2.3",
        "1 2",
        "1,5",
        "1e5",
        "1.5e2",
        "1E+02",
        "2e",
        "e5",
        "1e-400",
        "3e38",
        "1e39",
        "4.9e-324",
        "1e-310",
        "inf",
        "nan",
        "0x1A",
        "9007199254740992",
        "9007199254740993",
        "12345678901234567",
        "99999999999999999",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551616",
        "-9223372036854775808",
        "4294967296",
        "-2147483649",
        "0.1",
        "0.3",
        "0.0001",
        "\t12\t",
        "\x7f\x31\x32",
        "\xA3\xB1\xA3\xB2",
        std::string("1e5\0zz", 6),
        std::string("12\0 5", 5),
        std::string("\0\0\0", 3),
        std::string(" \0 7", 4),
        "  7  ",
        "7 ",
        "- 5",
        "12-",
        "1.",
        "12345678.",
        ".12345678",
        "-1234567",
        "+1234567",
        "-12345678",
    });
}

TEST(DbfFieldReader, NumbersAsTheExchangesWriteThemAndTheirValues) {
    struct Case {
        const char* field;  // 8 bytes
        const char* text;
        double value;
        int64_t integer;
    };
    const Case cases[] = {
        {"  10.550", "10.550", 10.55, 0},
        {"    0.01", "0.01", 0.01, 0},
        {"  500000", "500000", 500000, 500000},
        {"  -2.250", "-2.250", -2.25, 0},
        {"   0.000", "", 0, 0},
        {"        ", "", 0, 0},
        {"20261217", "20261217", 20261217, 20261217},
        {"123.000 ", "123.000", 123, 0},
        {"12345678", "12345678", 12345678, 12345678},
        {"   +1.50", "+1.50", 1.5, 0},
    };
    for (const auto& c : cases) {
        const auto f = numField<8, 3>(c.field);
        const TNumberField n = ReadNumberField(f);
        EXPECT_EQ(n.Text, c.text) << c.field;
        EXPECT_EQ(n.Value, c.value) << c.field;
        EXPECT_EQ(n.Integer, c.integer) << c.field;
        // The text is the field's own bytes, not a copy.
        if (!n.Text.empty()) {
            EXPECT_TRUE(n.Text.data() >= f.Data && n.Text.data() < f.Data + 8) << c.field;
        }
    }
}

// Fields made of the characters numbers are written with, blanks, NULs and a few others, in
// every position: the short readings and the general one meet at every boundary.
TEST(DbfFieldReader, GeneratedNumberFieldsReadAsTheRowsOwnReaders) {
    const std::string alphabet = std::string("0123456789      ..--+eE\t", 24) + std::string("\0\x01\xB0", 3);
    std::mt19937 random(20261217);
    auto make = [&](size_t W) {
        std::string s(W, ' ');
        // Mostly a right-aligned number, sometimes any bytes at all.
        if (random() % 4 == 0) {
            for (char& c : s) c = alphabet[random() % alphabet.size()];
            return s;
        }
        const size_t length = 1 + random() % W;
        for (size_t i = W - length; i < W; ++i) s[i] = "0123456789"[random() % 10];
        if (random() % 2) s[W - length + random() % length] = '.';
        if (random() % 3 == 0) s[W - length] = "-+ "[random() % 3];
        if (random() % 8 == 0) s[random() % W] = alphabet[random() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        expectAsRowReaders<7, 2>(make(7));
        expectAsRowReaders<8, 3>(make(8));
        expectAsRowReaders<9, 3>(make(9));
        expectAsRowReaders<10, -1>(make(10));
        expectAsRowReaders<12, -3>(make(12));
        expectAsRowReaders<17, 3>(make(17));
        if (HasFailure()) return;  // one generated field is enough to show
    }
}

TEST(DbfFieldReader, CodesAndNamesReadAsTheRowsOwnReaders) {
    const std::vector<std::string> names = {
        "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0",  // 浦发银行
        " \xC6\xD6\xB7\xA2 ",
        "\xCD\xF2\xBF\xC6\xA3\xC1",  // 万科Ａ
        "ABC",
        "  x  ",
        "",
        "\t\xB9\xFA",
        "\xA1\xA1\xC6\xD6\xA1\xA1",  // ideographic spaces around 浦
        "\xA1\xA4\xA8\x44",
        "\xA3\xC1\xA3\xC2\xA2\xF1",
        // Bytes that are no GBK character: the reading through Unicode replaces them.
        "\x81 ab",
        "\xFF\xFE\x80",
        "\x80\x41",
        "ab\xB0",
        "\xB0\xA1\xB0",
        "\xD6\xD0\x7F\xB9\xFA",
        "\xAA\xA1\xAA\xA2",  // the user-defined area
        std::string("\xB0\0\xA1", 3),
        std::string("AB\0CD", 5),
    };
    std::string scratch;
    for (const auto& n : names) {
        TstkName name;
        std::memset(name.Data, ' ', sizeof name.Data);
        std::memcpy(name.Data, n.data(), std::min(n.size(), sizeof name.Data));
        EXPECT_EQ(std::string(ReadTextField(name.Data, sizeof name.Data, scratch)), name.ToString()) << n;
        TstkCode code;
        std::memset(code.Data, 0, sizeof code.Data);
        std::memcpy(code.Data, n.data(), std::min(n.size(), sizeof code.Data));
        EXPECT_EQ(std::string(ReadTextField(code.Data, sizeof code.Data, scratch)), code.ToString()) << n;
    }
    // Plain GBK is read in place.
    const char plain[8] = {'\xC6', '\xD6', '\xB7', '\xA2', ' ', ' ', ' ', ' '};
    const std::string_view t = ReadTextField(plain, sizeof plain, scratch);
    EXPECT_EQ(t.data(), plain);
    EXPECT_EQ(t.size(), 4u);
}

TEST(DbfFieldReader, GeneratedNamesReadAsTheRowsOwnReaders) {
    std::mt19937 random(93500);
    std::string scratch;
    for (int i = 0; i < 20000; ++i) {
        TstkName name;
        for (char& c : name.Data) {
            // Mostly GBK lead and trail bytes, blanks and letters.
            const unsigned k = random() % 6;
            c = char(k == 0   ? ' '
                     : k == 1 ? 'A' + random() % 26
                     : k == 2 ? random() % 256
                              : 0xB0 + random() % 0x40);
        }
        EXPECT_EQ(std::string(ReadTextField(name.Data, sizeof name.Data, scratch)), name.ToString())
            << std::string(name.Data, sizeof name.Data);
        if (HasFailure()) return;
    }
}

TEST(DbfFieldReader, CodeTagsAsTheRows) {
    for (const char* c : {"600000", "000001", "000000", "399001", "39", "3", "", " 60000",
                          "\xB0\xA1\xB0\xA1\x31\x32", "3\x81\x40", "\xFF\x30\x30\x30\x30\x30", "ab"}) {
        Tshow2003Rec sh{};
        sh.S1_Code.Assign(c);
        TsjshqRec sz{};
        sz.HQZQDM_Code.Assign(c);
        std::string scratch;
        const std::string_view code = ReadTextField(sh.S1_Code.Data, sizeof sh.S1_Code.Data, scratch);
        EXPECT_EQ(std::string(CodeTagOf(code, 3)), sh.CodeTag()) << c;
        EXPECT_EQ(std::string(CodeTagOf(code, 2)), sz.CodeTag()) << c;
    }
}
