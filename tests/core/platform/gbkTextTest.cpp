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
