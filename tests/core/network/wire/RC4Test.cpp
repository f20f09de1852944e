#include "RC4.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes keystream(std::string_view key, size_t n, TRC4KeySchedule schedule, int stateLen = 256) {
    Bytes b(n, 0);
    DoRC4(b.data(), b.size(), key, nullptr, stateLen, schedule);
    return b;
}

std::string keyOf(std::initializer_list<uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// RFC 6229, 40-bit key 0x0102030405, keystream offsets 0 and 16.
TEST(RC4, FullScheduleIsStandardRc4Rfc6229) {
    const Bytes expect = {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27, 0xcc, 0xc3, 0x52,
                          0x4a, 0x0a, 0x11, 0x18, 0xa8, 0x69, 0x82, 0x94, 0x4f, 0x18, 0xfc,
                          0x82, 0xd5, 0x89, 0xc4, 0x03, 0xa4, 0x7a, 0x0d, 0x09, 0x19};
    EXPECT_EQ(keystream(keyOf({1, 2, 3, 4, 5}), 32, TRC4KeySchedule::ksStandard), expect);
}

// The same code with the full schedule, against OpenSSL's RC4, for many keys and lengths.
TEST(RC4, FullScheduleMatchesOpenSslForRandomKeysAndLengths) {
    std::mt19937 rng(6229);
    for (int round = 0; round < 300; ++round) {
        std::string key(1 + rng() % 40, '\0');
        for (auto& c : key) c = static_cast<char>(1 + rng() % 255);  // the cipher's key ends at a zero byte
        Bytes data(rng() % 3000);
        for (auto& b : data) b = static_cast<uint8_t>(rng());

        Bytes ours = data;
        DoRC4(ours.data(), ours.size(), key, nullptr, 256, TRC4KeySchedule::ksStandard);

        RC4_KEY ref;
        RC4_set_key(&ref, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
        Bytes theirs(data.size());
        RC4(&ref, data.size(), data.data(), theirs.data());
        ASSERT_EQ(ours, theirs) << "round " << round << ", key length " << key.size();
    }
}

// The packets' schedule stops one step short. Keystream of "ZqWop" computed independently (a
// few lines of Python following the schedule step by step).
TEST(RC4, ProtocolScheduleKeystreamOfThePacketKey) {
    const Bytes variant = {0x16, 0x61, 0xf4, 0xc6, 0xbf, 0x26, 0x81, 0x8f, 0xc2, 0x58, 0x95,
                           0xc7, 0x25, 0x6c, 0x7f, 0x58, 0x23, 0x23, 0xd0, 0x0f, 0xc1, 0xba,
                           0x46, 0x3d, 0x73, 0xaf, 0x85, 0x11, 0x39, 0x7f, 0x91, 0xe4};
    // Standard RC4 with the same key (openssl enc -rc4-40 -K 5a71576f70).
    const Bytes standard = {0x16, 0x61, 0xf4, 0xc6, 0xbf, 0x26, 0x81, 0x8f, 0xc2, 0x58, 0x95,
                            0xa0, 0x26, 0x01, 0x86, 0xa7, 0x62, 0xa5, 0xd0, 0xeb, 0x8e, 0x86,
                            0x40, 0xda, 0xe2, 0x58, 0x2f, 0x9a, 0x4f, 0xc1, 0xb0, 0x13};
    EXPECT_EQ(keystream("ZqWop", 32, TRC4KeySchedule::ksProtocol), variant);
    EXPECT_EQ(keystream("ZqWop", 32, TRC4KeySchedule::ksStandard), standard);
    // With this key the two agree on 11 bytes: only a longer packet tells them apart.
    EXPECT_TRUE(std::equal(variant.begin(), variant.begin() + 11, standard.begin()));
    EXPECT_NE(variant[11], standard[11]);
}

TEST(RC4, SmallerStateFollowsTheSameSteps) {
    // StateLen 200, key "ZqWop", from the same independent reference.
    const Bytes expect = {0x8e, 0xc7, 0x26, 0x3f, 0x1b, 0x2c, 0x71, 0xb1, 0x1c, 0x9f, 0x30, 0xab,
                          0x10, 0x02, 0x42, 0x60, 0x62, 0xc7, 0x9e, 0x88, 0x7c, 0xb6, 0x5a, 0x95};
    EXPECT_EQ(keystream("ZqWop", 24, TRC4KeySchedule::ksProtocol, 200), expect);
}

TEST(RC4, IsItsOwnInverseAndCopiesIntoRes) {
    std::mt19937 rng(7);
    for (size_t len : {0u, 1u, 11u, 12u, 255u, 256u, 257u, 5000u}) {
        Bytes data(len);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        Bytes work = data;
        std::string res;
        DoRC4(work.data(), work.size(), "ZqWop", &res);
        EXPECT_EQ(res, std::string(work.begin(), work.end()));
        if (len > 0) {
            EXPECT_NE(work, data);
        }
        DoRC4(work.data(), work.size(), "ZqWop");
        EXPECT_EQ(work, data) << len;
    }
}

TEST(RC4, KeyEndsAtItsFirstZeroByteAndMustNotBeEmpty) {
    EXPECT_EQ(keystream(std::string_view("Zq\0Wop", 6), 64, TRC4KeySchedule::ksProtocol),
              keystream("Zq", 64, TRC4KeySchedule::ksProtocol));
    uint8_t b[4] = {};
    EXPECT_THROW(DoRC4(b, 4, ""), std::invalid_argument);
    EXPECT_THROW(DoRC4(b, 4, std::string_view("\0a", 2)), std::invalid_argument);
    EXPECT_THROW(DoRC4(b, 4, "k", nullptr, 0), std::invalid_argument);
    EXPECT_THROW(DoRC4(b, 4, "k", nullptr, 257), std::invalid_argument);
}

}  // namespace
