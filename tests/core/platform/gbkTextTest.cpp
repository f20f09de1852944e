#include "gbkText.h"

#include <gtest/gtest.h>

using namespace platform;

// GBK spellings checked against glibc iconv and Python's 'gbk' codec.
TEST(GbkText, RoundTripsChineseAndMarkers) {
    struct Case {
        const char* utf8;
        const char* gbk;
    };
    const Case cases[] = {
        {"浦发银行", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0"},
        {"Г", "\xA7\xA4"},  // field end of reply text
        {"Ε", "\xA6\xA5"},  // row end of reply text
        {"SH600000", "SH600000"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToGbk(c.utf8), c.gbk) << c.utf8;
        EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8) << c.utf8;
    }
}

TEST(GbkText, DamagedInputIsReplacedNotTruncated) {
    // A lead byte whose next byte cannot be a GBK trail: that next byte survives.
    EXPECT_EQ(gbkToUtf8("\xC6 A"), "\xEF\xBF\xBD A");
    // A lead byte cut off at the end.
    EXPECT_EQ(gbkToUtf8("AB\xC6"), "AB\xEF\xBF\xBD");
    // Characters GBK has no code for, and a broken UTF-8 sequence.
    EXPECT_EQ(utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
              "a?b");
    EXPECT_EQ(utf8ToGbk("a\xE6"
                        "b"),
              "a?b");
}

TEST(GbkText, UpperCaseKeepsGbkCharactersWhole) {
    // 0xC6 0xD6 is a GBK character; 0x81 0x61 and 0xB0 0x7A have trail bytes that look like 'a'
    // and 'z' and must not change; ASCII letters around them do.
    EXPECT_EQ(gbkUpper("sh\xC6\xD6z"), "SH\xC6\xD6Z");
    EXPECT_EQ(gbkUpper("a\x81"
                       "a\xB0zb"),
              "A\x81"
              "a\xB0zB");
    EXPECT_EQ(gbkUpper("x\x81"), "X\x81");  // a lead byte cut off at the end
}

TEST(GbkText, AsciiCaseForFileNames) {
    // UTF-8 bytes are never ASCII letters, so file names fold safely.
    EXPECT_EQ(asciiUpper("sh\xE6\xB5\xA6z"), "SH\xE6\xB5\xA6Z");
    EXPECT_EQ(asciiLower("DATA/Sh"), "data/sh");
    EXPECT_TRUE(equalsIgnoreAsciiCase("Data", "dATA"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("Data", "Dat"));
}

namespace {

// The long way gbkToUtf16 replaces: glibc's GBK into UTF-8, then UTF-8 into UTF-16.
std::u16string viaUtf8(std::string_view gbk) {
    const std::string utf8 = gbkToUtf8(gbk);
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (c > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += n;
    }
    return out;
}

}  // namespace

TEST(GbkText, Utf16DecodingOfWholeAndDamagedSequences) {
    struct Case {
        const char* gbk;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"SH600000", u"SH600000"},
        {"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", u"浦发银行"},
        {"600000\xA7\xA4\xC6\xD6\xB7\xA2\xA6\xA5", u"600000\u0413浦发\u0395"},  // reply field and row ends
        {"\x81\x40", u"\u4E02"},                                                // first double-byte code
        {"\xFE\x4F", u"\uFA29"},                                                // last lead byte
        {"\x80", u"\u20AC"},      // the one single byte above ASCII
        {"\xFF", u"\uFFFD"},      // no GBK byte at all
        {"AB\xC6", u"AB\uFFFD"},  // lead cut off at the end
        {"\xC6", u"\uFFFD"},
        {"\xC6 A", u"\uFFFD A"},  // trail not GBK: only the lead is lost
        {"\xC6\x7F"
         "A",
         u"\uFFFD\x7F"
         "A"},                                    // 0x7F is never a trail
        {"\xC6\xFF\xD6", u"\uFFFD\uFFFD\uFFFD"},  // bad trail, then a lead cut off
        {"\xA1\xA1\xA1", u"\u3000\uFFFD"},        // a whole character, then a cut-off lead
        {"\xAA\xA1", u"\uFFFD\uFFFD"},            // user-defined area: glibc has no character there
        // ASCII runs longer than a block, with a character straddling the block edge.
        {"0123456789ABCDE\xC6\xD6"
         "0123456789ABCDEFGHIJ",
         u"0123456789ABCDE浦0123456789ABCDEFGHIJ"},
        {"0123456789ABCDEF\xC6", u"0123456789ABCDEF\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gbkToUtf16(c.gbk), c.utf16) << c.gbk;
        EXPECT_EQ(gbkToUtf16(c.gbk), viaUtf8(c.gbk)) << c.gbk;
    }
}

// Every lead byte with every trail byte, alone, cut off, and followed by ASCII: the table must
// read GBK exactly as the iconv path does, replacements included.
TEST(GbkText, Utf16DecodingAgreesWithIconvOnEveryPair) {
    int mismatches = 0;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned trail = 0x01; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            for (const std::string& text : {pair, pair + "xy", "0123456789abcdef" + pair + "z"}) {
                if (gbkToUtf16(text) != viaUtf8(text) && ++mismatches <= 10)
                    ADD_FAILURE() << std::hex << lead << ' ' << trail << " in a text of " << text.size();
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
