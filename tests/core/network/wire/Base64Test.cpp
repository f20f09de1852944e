/*
 * Checks StrToBase64 and Base64ToStr against fixed texts as well as against each other, so a
 * mistake made alike in both directions still shows. Good input is run both ways; bad input must
 * throw EBase64Error with an exact message.
 */
#include "Base64.h"

#include <gtest/gtest.h>

namespace {

struct Vector {
    const char* text;
    const char* base64;
};

// RFC 4648, section 10.
const Vector kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, Rfc4648Vectors) {
    for (const auto& v : kRfc4648) {
        EXPECT_EQ(StrToBase64(v.text), v.base64) << v.text;
        EXPECT_EQ(Base64ToStr(v.base64), v.text) << v.base64;
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string all;
    // Zero is the first byte, so the data must travel as a std::string with its own length; read
    // as a C string it would end at once.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Encoding of bytes 0..255 by Python's base64.b64encode.
    const std::string expect =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
        "P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+"
        "AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
        "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
    EXPECT_EQ(StrToBase64(all), expect);
    EXPECT_EQ(Base64ToStr(expect), all);
    // The tails are 6 to 12 bytes long, so each remainder modulo 3, and with it each amount of
    // padding, comes up at least twice.
    for (size_t n = 0; n < 7; ++n)
        EXPECT_EQ(Base64ToStr(StrToBase64(all.substr(250 - n))), all.substr(250 - n));
}

TEST(Base64, BadTextIsRefusedWithItsMessage) {
    struct Bad {
        std::string text;
        const char* message;
    };
    // The number in a message is the refused byte as an unsigned decimal: 0xC3 gives #195, not a
    // negative value.
    const Bad cases[] = {
        {"Zm9", "Invalid Base64 length"},
        {"Zm9vY", "Invalid Base64 length"},
        {"Zm*v", "#42: Invalid char in Base64"},
        {"Zm9v\xC3\xA4==", "#195: Invalid char in Base64"},
        {"Zm 9", "#32: Invalid char in Base64"},
        // "=" only pads the end of the text.
        {"Z=9v", "#61: Invalid char in Base64"},
        {"Zg==Zg==", "#61: Invalid char in Base64"},
        {"====", "#61: Invalid char in Base64"},
        {"Z===", "#61: Invalid char in Base64"},
    };
    for (const auto& c : cases) {
        try {
            Base64ToStr(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const EBase64Error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

}  // namespace
