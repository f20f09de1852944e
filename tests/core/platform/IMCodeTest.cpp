#include "IMCode.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// GBK bytes from glibc's own converter, independent of the project's gbkText.
std::string gbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK converter");
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("not GBK: " + utf8);
    out.resize(out.size() - ol);
    return out;
}

struct Row {
    const char* utf8;
    const char* syllable;
};
constexpr Row kCrossCheck[] = {
#include "IMCodeCrossCheck.inc"
};

}  // namespace

TEST(IMCode, NamesAndFlags) {
    struct Case {
        std::string text;  // UTF-8, or raw bytes with raw set
        int flags, maxLen;
        const char* expected;
        bool raw = false;
    };
    const Case cases[] = {
        {"中国平安", 4, 255, "ZGPA"},
        {"ST平安", 4, 255, "STPA"},
        {"*ST平安", 4, 255, "*STPA"},
        {"*ST平安", 0, 255, "STPA"},
        {"浦发银行", 4, 255, "PFYH"},
        {"长江电力", 4, 255, "ZJDL"},  // stock-name reading of 长
        {"万科Ａ", 4, 255, "WKA"},     // full-width letter kept as is
        {"万科ａ", 0, 255, "WKa"},     // ... unchanged in case
        {"Ｇ－", 0, 255, "G"},         // full-width sign only with flag 4
        {"Ｇ－", 4, 255, "G-"},
        {"中国", 1, 255, "ZHONGGUO"},
        {"银行", 5, 255, "YINHANG"},
        {"a-b c", 0, 255, "ABC"},
        {"a-b c", 4, 255, "A-B C"},
        {"中国平安", 4, 3, "ZGP"},
        {"中国", 1, 3, "ZHO"},
        {"中国平安", 4, 0, ""},
        {"中国平安", -1, 255, ""},
        {"", 4, 255, ""},
        // Numerals of row A2: small Roman, with full stop, in brackets, circled, bracketed ideographs, Roman.
        {"ⅰⅹ", 0, 255, "110"},
        {"⒈⒛", 0, 255, "120"},
        {"⑴⒇", 0, 255, "120"},
        {"①⑩", 0, 255, "110"},
        {"㈠㈩", 0, 255, "110"},
        {"ⅠⅫ", 0, 255, "112"},
        // Greek capitals and small letters.
        {"ΑΘΨΩ", 0, 255, "ATHPSO"},
        {"αθφω", 0, 255, "ATHPHO"},
        // A character without reading.
        {"中※国", 4, 255, "ZG"},
        {"中※国", 6, 255, "Z?G"},
        // Row A2 below the numerals, and unassigned numeral trails.
        {"\xA2\x50", 2, 255, "?", true},
        {"\xA2\x50", 0, 255, "", true},
        {"\xA2\xAB\xA2\xE3", 2, 255, "", true},
        // A lead byte alone at the end, or before a byte that cannot be a trail: single bytes.
        {"A\xD6", 0, 255, "A", true},
        {"\xD6"
         "1",
         0, 255, "1", true},
        {"\xD6"
         "1",
         4, 255,
         "\xD6"
         "1",
         true},
        // Lead or trail 0xFF lie outside the reading table.
        {"\xFF\xFF\xD6\xFF", 2, 255, "??", true},
        {"\xFE\xFE", 2, 255, "?", true},
    };
    for (const auto& c : cases) {
        const std::string in = c.raw ? c.text : gbk(c.text);
        EXPECT_EQ(MakeSpellCode(in, c.flags, c.maxLen), c.expected) << c.text << " flags " << c.flags;
    }
}

TEST(IMCode, StockNameReadings) {
    const Row rows[] = {{"行", "hang"}, {"长", "zhang"}, {"中", "zhong"}, {"国", "guo"},
                        {"平", "ping"}, {"安", "an"},    {"银", "yin"},   {"万", "wan"},
                        {"科", "ke"},   {"厦", "xia"},   {"藏", "zang"},  {"绿", "lv"}};
    for (const auto& r : rows) {
        const std::string g = gbk(r.utf8);
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(SyllableOf(g[0], g[1]), r.syllable) << r.utf8;
    }
}

// Every character of the common level of GB2312 (B0A1..D7F9) has a reading.
TEST(IMCode, CommonLevelIsComplete) {
    int missing = 0;
    for (int lead = 0xB0; lead <= 0xD7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail > 0xF9) break;
            if (SyllableOf(lead, trail).empty()) ++missing;
        }
    EXPECT_EQ(missing, 0);
}

// The table against the package it was made from, for every 9th common character.
TEST(IMCode, CrossCheckWithPackagedReadings) {
    ASSERT_GT(std::size(kCrossCheck), 400u);
    for (const auto& r : kCrossCheck) {
        const std::string g = gbk(r.utf8);
        ASSERT_EQ(g.size(), 2u) << r.utf8;
        std::string up = r.syllable;
        for (auto& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(MakeSpellCode(g, 1, 255), up) << r.utf8;
        EXPECT_EQ(MakeSpellCode(g, 0, 255), up.substr(0, 1)) << r.utf8;
    }
}

TEST(IMCode, GetSpellCodeReturnsOwnedCopy) {
    const std::string in = gbk("中国平安");
    char* p = GetSpellCode(in.c_str(), 4, 255);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "ZGPA");
    std::free(p);
    p = GetSpellCode(nullptr, 4, 255);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "");
    std::free(p);
}
