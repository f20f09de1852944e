/*
 * Pins down the packet format byte by byte: a 15-byte header, a checksum over the command fields,
 * enciphering and zlib wrappers. finish() builds a packet through CmdHeader, decode() takes it
 * back through DecodePackage, and headOf() reads the header of either form. The command type,
 * called the route here, decides how the options are applied, so routes 1, 2 and 3 are tested
 * apart. zlibWrapper() builds wrappers without the library's own compression, so that good and
 * damaged ones can be fed to the decoder. The package key is shared state, and a test that changes
 * it needs a KeyGuard.
 */
#include "JMW_Protocol_V2.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "MemRW.h"
#include "RC4.h"

namespace {

// Packed fields are copied before a check binds a reference to them.
template <class T>
T val(T x) {
    return x;
}

using Bytes = std::vector<uint8_t>;

// Restores the packet key setting when a test has changed it.
struct KeyGuard {
    // Runs on each normal way out of a test, a failed ASSERT included, so later tests find the
    // default key again.
    ~KeyGuard() { SetPackageKey(C_DEFAULT_PACKAGE_KEY); }
};

// Finishes a packet with the given body; the buffer keeps room for the whole packet.
Bytes finish(uint8_t type, uint16_t id, uint8_t tag, const Bytes& body, TjmwPackageOptions options) {
    // The header starts as 0xCC, not zero, so a byte that CmdHeader left unwritten would show up
    // in the comparisons.
    Bytes buf(C_PACKAGE_HEAD_SIZE + body.size(), 0xCC);
    if (!body.empty()) std::memcpy(buf.data() + C_PACKAGE_HEAD_SIZE, body.data(), body.size());
    uint32_t n =
        TjmwPackCommon::CmdHeader(buf.data(), type, id, tag, static_cast<uint32_t>(body.size()), options);
    buf.resize(n);
    return buf;
}

// The result is the inner packet in clear, header included; a refused packet surfaces as an
// EWireError from DecodePackage.
Bytes decode(const Bytes& packet) {
    Bytes out;
    DecodePackage(packet.data(), static_cast<uint32_t>(packet.size()), out);
    return out;
}

// The packet must hold at least sizeof(TjmwFullHead) bytes. While it is enciphered, just the first
// seven bytes (tag, length, options) are readable; the command fields make sense after decode().
TjmwFullHead headOf(const Bytes& packet) {
    TjmwFullHead h;
    std::memcpy(&h, packet.data(), sizeof h);
    return h;
}

// Three word-length strings "u1", "p", "1.0": the body of a login request.
const Bytes kLoginBody = {3, 0, 'u', '1', 0, 2, 0, 'p', 0, 4, 0, '1', '.', '0', 0};

// Packet bytes computed independently (Python: struct.pack and the cipher's steps).
const Bytes kKeepAlive = {0xF0, 0xF0, 0x0F, 0x00, 0x00, 0x00, 0x03, 0x17,
                          0x61, 0xF4, 0xC6, 0xBE, 0x26, 0x81, 0x8F};
// The length 0x1E is 30: 15 header bytes and the 15 of kLoginBody, where each string's length
// counts its closing zero. Byte 6 holds the options, and enciphering starts at byte 7.
const Bytes kLogin = {0xF0, 0xF0, 0x1E, 0x00, 0x00, 0x00, 0x03, 0x1A, 0x61, 0xF4,
                      0xC6, 0xBE, 0x2D, 0x81, 0x8F, 0xC1, 0x58, 0xE0, 0xF6, 0x25,
                      0x6E, 0x7F, 0x28, 0x23, 0x27, 0xD0, 0x3E, 0xEF, 0x8A, 0x46};
// The same login enciphered with standard RC4: the bytes after the 11th enciphered one differ.
const Bytes kLoginStandardRc4 = {0xF0, 0xF0, 0x1E, 0x00, 0x00, 0x00, 0x03, 0x1A, 0x61, 0xF4,
                                 0xC6, 0xBE, 0x2D, 0x81, 0x8F, 0xC1, 0x58, 0xE0, 0x91, 0x26,
                                 0x03, 0x86, 0xD7, 0x62, 0xA1, 0xD0, 0xDA, 0xA0, 0xB6, 0x40};
// The login under the key "Other".
const Bytes kLoginOtherKey = {0xF0, 0xF0, 0x1E, 0x00, 0x00, 0x00, 0x03, 0xA9, 0x35, 0x37,
                              0xB0, 0x43, 0x5D, 0xB3, 0x45, 0xC3, 0x34, 0xEE, 0xA1, 0xB0,
                              0x2D, 0x02, 0x61, 0xFE, 0x51, 0xA4, 0xE0, 0x29, 0x82, 0x65};

TEST(PackageFrame, KeepAliveIsFifteenEncipheredBytes) {
    // Only eight bytes are enciphered here, too few to tell this cipher from standard RC4; the
    // login test below does that.
    EXPECT_EQ(finish(TCmdType::FromClient, TCmdID::HeartBeat, 0, {}, 3), kKeepAlive);
}

TEST(PackageFrame, LoginProvesTheShortKeyScheduleBeyondElevenBytes) {
    const Bytes login = finish(TCmdType::FromClient, TCmdID::LoginFree, 0, kLoginBody, 3);
    EXPECT_EQ(login, kLogin);
    EXPECT_NE(login, kLoginStandardRc4);
    // 7 clear bytes and 11 enciphered ones agree with standard RC4. Byte 18 is the first to
    // differ, 0xF6 against 0x91.
    EXPECT_TRUE(std::equal(login.begin(), login.begin() + 18, kLoginStandardRc4.begin()));

    const Bytes clear = decode(login);
    EXPECT_EQ(clear.size(), 30u);
    EXPECT_EQ(clear[6], 1) << "ENCRYPT is cleared once deciphered";
    const TjmwFullHead h = headOf(clear);
    EXPECT_EQ(val(h.CmdType), 1);
    EXPECT_EQ(val(h.CmdID), 11);
    // The check value is the sum of type, id and tag: 1 + 11 + 0 = 12.
    EXPECT_EQ(val(h.CheckResult), 12u);
    EXPECT_TRUE(h.ValidPackage());
    EXPECT_EQ(Bytes(clear.begin() + 15, clear.end()), kLoginBody);
}

TEST(PackageFrame, KeyIsASetting) {
    KeyGuard guard;
    EXPECT_EQ(GetPackageKey(), "ZqWop");
    SetPackageKey("Other");
    const Bytes login = finish(TCmdType::FromClient, TCmdID::LoginFree, 0, kLoginBody, 3);
    EXPECT_EQ(login, kLoginOtherKey);
    const Bytes clear = decode(login);
    EXPECT_EQ(Bytes(clear.begin() + 15, clear.end()), kLoginBody);
    // A refused empty key must leave the stored key alone.
    EXPECT_THROW(SetPackageKey(""), std::invalid_argument);
    EXPECT_EQ(GetPackageKey(), "Other");
}

TEST(PackageFrame, RouteOneOptionsTable) {
    struct Case {
        uint8_t options;
        uint8_t wireOptions;
        bool enciphered;
    };
    // Route 1 keeps the COMPRESS flag in the header although nothing is compressed: options 1
    // still give 15 + 300 = 315 bytes.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, true}, {3, 3, true}};
    Bytes body(300, 0);  // compresses well, yet route 1 never compresses
    for (const auto& c : cases) {
        const Bytes p = finish(TCmdType::FromClient, TCmdID::SQL2, 1, body, c.options);
        ASSERT_EQ(p.size(), 315u) << int(c.options);
        const TjmwFullHead h = headOf(p);
        EXPECT_EQ(val(h.Header.PackageTag), 0xF0F0);
        EXPECT_EQ(val(h.Header.Length), 315u);
        EXPECT_EQ(h.Header.DataOptions.Value, c.wireOptions);
        // The command fields and the zero body are legible only without enciphering; 95 is 1 + 93
        // + 1.
        const bool clear = h.CmdID == 93 && h.CmdTag == 1 && h.CheckResult == 95 &&
                           std::all_of(p.begin() + 15, p.end(), [](uint8_t b) { return b == 0; });
        EXPECT_EQ(clear, !c.enciphered) << int(c.options);
        // Decoding clears ENCRYPT and keeps COMPRESS, hence options & 1: a packet sent with 3
        // comes back like one built with 1.
        EXPECT_EQ(decode(p), finish(TCmdType::FromClient, TCmdID::SQL2, 1, body, c.options & 1))
            << int(c.options);
    }
}

TEST(PackageFrame, CommandFieldsAndHashCode) {
    TjmwCmdHeader cmd{0, 2, 93, 1};
    // 93 is 0x5D and 10000 is 0x2710: the text holds the id in hex, then two digits for the tag.
    // The type, 2 in both, does not appear in it.
    EXPECT_EQ(cmd.HashCode(), "00005D01");
    TjmwCmdHeader big{0, 2, 10000, 255};
    EXPECT_EQ(big.HashCode(), "002710FF");
    const Bytes p = finish(TCmdType::ToClient, 0xFFFF, 0xFF, {}, 0);
    TjmwFullHead h = headOf(p);
    // The sum is 65792; cut to 16 bits it would be 256.
    EXPECT_EQ(val(h.CheckResult), 2u + 0xFFFF + 0xFF) << "the sum is 32-bit, not cut to a byte or word";
    // A changed command field breaks the sum until CalcCheckResult is run again.
    h.CmdTag = 0;
    EXPECT_FALSE(h.ValidPackage());
    h.CalcCheckResult();
    EXPECT_TRUE(h.ValidPackage());
}

// The finished route-2 packet before compression, what CmdHeader hands to zlib: in clear,
// with the COMPRESS flag.
Bytes innerRouteTwo(const Bytes& body) {
    Bytes p = finish(TCmdType::ToClient, TCmdID::SQL2, 0, body, 0);
    // The packet was built with options 0, so the flag is set by hand. The checksum stays valid,
    // because it covers the command fields and not the options.
    p[6] = 1;
    return p;
}

uint32_t zlibSize(const Bytes& data) {
    // On input n is the room in out, on return the size written. The level must match the one
    // CmdHeader compresses with, or the C predicted here would not be the real one.
    uLongf n = compressBound(data.size());
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, data.data(), data.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    return static_cast<uint32_t>(n);
}

// Checks one 100-byte route-2 packet built with options 3 and returns its zlib size C.
uint32_t checkRouteTwo(const Bytes& body) {
    const Bytes inner = innerRouteTwo(body);
    EXPECT_EQ(inner.size(), 100u);
    const uint32_t C = zlibSize(inner);

    const Bytes sent = finish(TCmdType::ToClient, TCmdID::SQL2, 0, body, 3);
    const TjmwFullHead h = headOf(sent);
    // The wrapper costs 24 bytes beside the zlib data: 15 for the header, 4 + 4 for two lengths
    // and 1 pad byte. At C = 36 it makes 60 bytes out of 100 and is sent; at C = 37 the packet
    // goes out unwrapped.
    if (C <= 36) {
        EXPECT_EQ(sent.size(), C + 24) << "C = " << C;
        EXPECT_EQ(val(h.CmdType), 2);
        EXPECT_EQ(val(h.CmdID), 10000);
        EXPECT_EQ(val(h.CmdTag), 0);
        EXPECT_EQ(val(h.CheckResult), 10002u);
        EXPECT_EQ(h.Header.DataOptions.Value, 0) << "the wrapper goes in clear";
        EXPECT_EQ(val(h.Header.Length), C + 24);
        // Each read moves pos on by four: the original length is at 15, C at 19, and the zlib data
        // start at 23.
        int32_t pos = 15;
        EXPECT_EQ(ReadLongwordFromBuffer(sent.data(), sent.size(), pos), 100u);
        EXPECT_EQ(ReadLongwordFromBuffer(sent.data(), sent.size(), pos), C);
        EXPECT_EQ(sent.back(), 0) << "pad byte";
        // Real zlib reads our wrapper back to the inner packet.
        Bytes back(100);
        uLongf n = back.size();
        EXPECT_EQ(uncompress(back.data(), &n, sent.data() + 23, C), Z_OK);
        EXPECT_EQ(back, inner);
        EXPECT_EQ(decode(sent), inner);
    } else {
        // ENCRYPT was asked for as well, yet neither branch enciphers: with both flags given, this
        // packet travels in clear.
        EXPECT_EQ(sent, inner) << "C = " << C << ": sent unchanged, options 1, not enciphered";
        EXPECT_EQ(h.Header.DataOptions.Value, 1);
    }
    return C;
}

TEST(PackageFrame, RouteTwoCompressesOnlyWhenTheWrapperPays) {
    // Bodies from all-alike to all-random, until both sides of the bound (36 and 37) were seen.
    bool saw36 = false, saw37 = false, sawSmall = false, sawLarge = false;
    // Seeds 0 to 2 run in any case. After that the loop ends once both bounds were met, at the
    // latest after seed 199.
    for (uint32_t seed = 0; seed < 200 && !(saw36 && saw37 && seed > 2); ++seed) {
        std::mt19937 rng(seed);
        for (int random = 0; random <= 85; ++random) {
            // 85 body bytes and the 15-byte header give the 100 that checkRouteTwo expects.
            Bytes body(85, static_cast<uint8_t>('A' + seed % 20));
            // Odd seeds draw from 256 byte values, even ones from a smaller set (2 values for seed
            // 0, 4 for seed 2), which makes C grow more slowly as the random part gets longer.
            const uint32_t range = seed % 2 ? 256 : 2 + seed % 60;
            for (int i = 0; i < random; ++i) body[i] = static_cast<uint8_t>(rng() % range);
            const uint32_t C = checkRouteTwo(body);
            saw36 |= C == 36;
            saw37 |= C == 37;
            sawSmall |= C < 30;
            sawLarge |= C > 90;
        }
    }
    EXPECT_TRUE(saw36 && saw37 && sawSmall && sawLarge);
}

TEST(PackageFrame, OtherRoutesEncipherThenCompress) {
    Bytes body(400, 0);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i % 7);
    // Enciphered bytes do not compress: the packet goes out enciphered and whole.
    const Bytes sent = finish(TCmdType::ToCenter, TCmdID::SQL2, 2, body, 3);
    EXPECT_EQ(sent.size(), 415u);
    // Both flags stay set, unlike on route 2, where asking for compression drops ENCRYPT.
    EXPECT_EQ(headOf(sent).Header.DataOptions.Value, 3);
    const Bytes clear = decode(sent);
    EXPECT_EQ(headOf(clear).CmdType, 3);
    EXPECT_EQ(Bytes(clear.begin() + 15, clear.end()), body);
    // Not enciphered, it compresses.
    const Bytes packed = finish(TCmdType::ToCenter, TCmdID::SQL2, 2, body, 1);
    EXPECT_LT(packed.size(), 100u);
    // The wrapper carries type 2 though the packet inside has type 3; decoding brings the inner
    // one back.
    EXPECT_EQ(headOf(packed).CmdType, 2);
    EXPECT_EQ(headOf(packed).CmdID, 10000);
    const Bytes unpacked = decode(packed);
    EXPECT_EQ(Bytes(unpacked.begin() + 15, unpacked.end()), body);
}

// A wrapper built by real zlib around the given inner packet.
Bytes zlibWrapper(const Bytes& inner, uint32_t announced, int level = Z_DEFAULT_COMPRESSION) {
    uLongf n = compressBound(inner.size());
    Bytes z(n);
    EXPECT_EQ(compress2(z.data(), &n, inner.data(), inner.size(), level), Z_OK);
    z.resize(n);
    // The announced length is written as given, so a test can claim another size than inner has.
    // After it come the zlib size, the stream and one pad byte.
    Bytes body(8);
    int32_t pos = WriteLongWordToBuffer(body.data(), announced, 0);
    WriteLongWordToBuffer(body.data(), static_cast<uint32_t>(n), pos);
    body.insert(body.end(), z.begin(), z.end());
    body.push_back(0);
    return finish(TCmdType::ToClient, TCmdID::Compress, 0, body, 0);
}

TEST(PackageFrame, WrappersFromRealZlibAreRead) {
    Bytes body(2000);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>("quote "[i % 6]);
    const Bytes inner = finish(TCmdType::ToClient, TCmdID::SQL2, 0, body, 0);
    for (int level : {1, 6, 9}) {
        const Bytes w = zlibWrapper(inner, static_cast<uint32_t>(inner.size()), level);
        EXPECT_EQ(decode(w), inner) << "level " << level;
    }
    // An enciphered inner packet is inflated, then deciphered.
    const Bytes secret = finish(TCmdType::ToClient, TCmdID::SQL2, 0, body, 2);
    // Deciphering turns the options back to 0, so the result equals inner, which was built without
    // any.
    EXPECT_EQ(decode(zlibWrapper(secret, static_cast<uint32_t>(secret.size()))), inner);
    // Announcing more than the data give is harmless: the inner packet's own length counts.
    EXPECT_EQ(decode(zlibWrapper(inner, static_cast<uint32_t>(inner.size()) + 50)), inner);
}

TEST(PackageFrame, BadPacketsAreRefused) {
    const Bytes inner = finish(TCmdType::ToClient, TCmdID::SQL2, 0, Bytes(500, 'x'), 0);
    Bytes goodWrapper = zlibWrapper(inner, static_cast<uint32_t>(inner.size()));

    struct Case {
        const char* name;
        Bytes packet;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"fourteen bytes", Bytes(kKeepAlive.begin(), kKeepAlive.end() - 1)});
    Bytes tag = kKeepAlive;
    tag[1] = 0xF1;
    cases.push_back({"wrong tag", tag});
    Bytes longer = kKeepAlive;
    longer[2] = 16;
    cases.push_back({"length beyond the bytes at hand", longer});
    Bytes shorter = kKeepAlive;
    shorter[2] = 14;
    cases.push_back({"length below the header", shorter});
    Bytes smallOriginal = goodWrapper;
    // The inner packet has 515 bytes, 0x0203; the two low bytes at 15 and 16 now say 514, 0x0202,
    // one less than the stream yields.
    smallOriginal[15] = static_cast<uint8_t>(inner.size() - 1);
    smallOriginal[16] = static_cast<uint8_t>((inner.size() - 1) >> 8);
    cases.push_back({"original length smaller than the inflated data", smallOriginal});
    Bytes overrun = goodWrapper;
    overrun[19] = 0xFF;  // CompressDataLength far beyond the body
    cases.push_back({"zlib data beyond the body", overrun});
    Bytes corrupt = goodWrapper;
    // The zlib data start at 23, and offset 4 lies past the two-byte zlib header, so the damage
    // hits the compressed data itself.
    corrupt[23 + 4] ^= 0x5A;
    cases.push_back({"corrupt zlib data", corrupt});
    Bytes cut = goodWrapper;
    cut[19] = 4;  // only the first four bytes of the stream
    cases.push_back({"truncated zlib stream", cut});
    Bytes bomb = goodWrapper;
    // Byte 18 is the top byte of the announced length: 0x0203 becomes 0x7F000203.
    bomb[18] = 0x7F;  // announces about 2 GB from a few bytes
    cases.push_back({"impossible inflation ratio", bomb});
    Bytes tinyInner = zlibWrapper(Bytes(10, 0), 10);
    cases.push_back({"inflated packet shorter than a header", tinyInner});
    Bytes badInnerLength = inner;
    // The low length byte turns 0x0203 (515) into 0x02F0 (752), while 515 bytes are inflated.
    badInnerLength[2] = 0xF0;
    cases.push_back({"inflated packet claims more than it holds",
                     zlibWrapper(badInnerLength, static_cast<uint32_t>(badInnerLength.size()))});
    Bytes shortWrapper = finish(TCmdType::ToClient, TCmdID::Compress, 0, Bytes(5, 0), 0);
    cases.push_back({"wrapper body shorter than its fields", shortWrapper});

    for (const auto& c : cases) {
        Bytes out;
        EXPECT_THROW(DecodePackage(c.packet.data(), static_cast<uint32_t>(c.packet.size()), out), EWireError)
            << c.name;
    }
    // The unaltered wrapper still decodes, so its refused copies fail because of the bytes changed
    // in them.
    EXPECT_EQ(decode(goodWrapper), inner);
}

TEST(PackageFrame, TrailingBytesBehindThePacketAreNotPartOfIt) {
    Bytes p = kKeepAlive;
    p.push_back(0xAB);
    // 16 bytes go in, but the length field says 15, and that decides.
    EXPECT_EQ(decode(p).size(), 15u);
}

TEST(CompressPackage, DecompressChecksItsDestination) {
    const Bytes inner = finish(TCmdType::ToClient, TCmdID::SQL2, 0, Bytes(300, 'q'), 0);
    const Bytes w = zlibWrapper(inner, static_cast<uint32_t>(inner.size()));
    // Decompress takes the body behind the 15-byte header, beginning with the two lengths.
    const uint8_t* body = w.data() + 15;
    const auto bodyLen = static_cast<uint32_t>(w.size() - 15);
    Bytes dest(inner.size());
    uint32_t outLen = 0;
    EXPECT_TRUE(TjmwCompressPackage::Decompress(body, bodyLen, dest.data(), dest.size(), outLen));
    EXPECT_EQ(outLen, inner.size());
    EXPECT_EQ(dest, inner);
    // The exact size is enough and one byte less is refused. So is a body of 7 bytes, which cannot
    // hold the two 4-byte lengths.
    EXPECT_FALSE(TjmwCompressPackage::Decompress(body, bodyLen, dest.data(), dest.size() - 1, outLen));
    EXPECT_FALSE(TjmwCompressPackage::Decompress(body, 7, dest.data(), dest.size(), outLen));
}

TEST(CompressPackage, CompressRefusesWhatDoesNotPayOrFit) {
    Bytes in(1000, 0);
    TjmwPackCommon::Header(in.data(), 1000);
    Bytes out(1000);
    uint32_t outLen = 0;
    ASSERT_TRUE(TjmwPackCommon::Compress(in.data(), 1000, out.data(), 1000, outLen, 0));
    // Taken now, since the later calls receive outLen again and may overwrite it.
    const uint32_t C = outLen - 24;
    EXPECT_EQ(C, zlibSize(in));
    // The room offered is one byte below what the successful call needed.
    EXPECT_FALSE(TjmwPackCommon::Compress(in.data(), 1000, out.data(), outLen - 1, outLen, 0)) << "no room";
    EXPECT_FALSE(TjmwPackCommon::Compress(in.data(), 64, out.data(), 1000, outLen, 0)) << "too small to pay";
    // Options given to the wrapper lose both flags.
    ASSERT_TRUE(TjmwPackCommon::Compress(in.data(), 1000, out.data(), 1000, outLen, 3));
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(headOf(out).CmdID, 10000);
}

TEST(PackageOptions, FlagArithmetic) {
    TjmwPackageOptions o =
        TjmwPackageOptions::NONE + TjmwPackageOptions::COMPRESS + TjmwPackageOptions::ENCRYPT;
    EXPECT_EQ(o.Value, 3);
    EXPECT_TRUE(o.Compare(TjmwPackageOptions::ENCRYPT));
    EXPECT_TRUE(o.Compare(3));
    o = o - TjmwPackageOptions::ENCRYPT;
    EXPECT_EQ(o.Value, 1);
    EXPECT_FALSE(o.Compare(TjmwPackageOptions::ENCRYPT));
    // Compare wants each bit of its argument set: with value 1, 3 fails for lack of ENCRYPT, while
    // NONE asks for no bit and holds.
    EXPECT_FALSE(o.Compare(3));
    EXPECT_TRUE(o.Compare(TjmwPackageOptions::NONE));
    // Minus clears a flag and leaves an absent one alone: taking 2 from 1 gives 1, not a wrapped
    // 255.
    EXPECT_EQ((o - TjmwPackageOptions::ENCRYPT).Value, 1);
}

TEST(PackageConst, ConnectionKindNames) {
    EXPECT_EQ(TCmdTag::ConnType::Name(0), "未知");
    EXPECT_EQ(TCmdTag::ConnType::Name(3), "Web后台");
    EXPECT_EQ(TCmdTag::ConnType::Name(7), "监视器");
    // A number without a name gives an empty text, not an exception.
    EXPECT_EQ(TCmdTag::ConnType::Name(8), "");
}

}  // namespace
