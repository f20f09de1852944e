/*
 * Runs MD5Hex over texts whose digests are known and compares the hex strings, which have to be
 * lower case to match.
 */
#include "MD5.h"

#include <gtest/gtest.h>

namespace {

// RFC 1321, appendix A.5; around the 56- and 64-byte padding boundaries, Python hashlib.
TEST(MD5, Rfc1321TestSuite) {
    struct Case {
        // Held as std::string so that a case can be built from a count, as in std::string(55,
        // 'x').
        std::string text;
        const char* hex;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
        {std::string(1000, 'x'), "398533d48111e9f664b1f64cb10c4b63"},
    };
    // The size names the failing case. 55 bytes plus the 0x80 mark and the 8-byte length fill one
    // 64-byte block, while 56 bytes need a second.
    for (const auto& c : cases) EXPECT_EQ(MD5Hex(c.text), c.hex) << c.text.size() << " bytes";
}

}  // namespace
