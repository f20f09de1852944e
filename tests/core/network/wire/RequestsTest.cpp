/*
 * Checks the packets that terminals send by comparing them, byte for byte, with stored hex. Two
 * tables share their keys: one holds the expected packet, the other a call that builds it, and a
 * single loop joins them. The remaining tests cover what a plain comparison misses: enciphering,
 * the digest of SQL text, lists built between a Begin and an End call, buffers that are too small,
 * and strings cut to fixed fields. A packet starts with a 15-byte head, so body offsets below are
 * written as 15 plus something.
 */
#include "JMW_Protocol_V2_Requests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MD5.h"
#include "MemRW.h"

namespace {

// Packed fields are copied before a check binds a reference to them.
template <class T>
T val(T x) {
    return x;
}

using Bytes = std::vector<uint8_t>;

// Two hex digits per byte, so byte n of a packet sits at character 2n of the result. The buffer
// has a third char for the zero that snprintf writes.
std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
    }
    return s;
}

// Mixed case and a blank after the comma are deliberate test input: the packet carries the text as
// written, while its digest is taken from a normalised form. The text has 17 characters, sent with
// a zero byte as length 18 (1200 in the fixtures).
const std::string kSQL = "sp_JMW_Pool 1, 16";

// Every builder, in clear (options 0); the expected packets come from Python struct.pack.
const std::map<std::string, std::string> kExpected = {
    {"HeartBeat", "f0f00f000000000100000001000000"},
    {"Login", "f0f01f000000000200000001010000030075310003007077000400322e3000"},
    {"Login_New", "f0f01f000000000800000001070000030075310003007077000400322e3000"},
    {"Login_Free", "f0f021000000000c000000010b00000500d3c3bba70003007077000400322e3000"},
    {"ServerStatus", "f0f00f000000000600000001050000"},
    {"SQL",
     "f0f04d0000000062000000015a000703000000fbffffff306430653263383964613335656332353831643030343637356561653"
     "132353500120073705f4a4d575f506f6f6c20312c2031360000"},
    {"SQLCacheTime",
     "f0f030000000005d000000015c0000306430653263383964613335656332353831643030343637356561653132353500"},
    {"SQL2",
     "f0f057000000005f000000015d000103000000fbffffff306430653263383964613335656332353831643030343637356561653"
     "132353500e9d63401486b0100120073705f4a4d575f506f6f6c20312c20313600000000"},
    {"FullHQ", "f0f0190000000065000000016400000100000000101ee64000"},
    {"CodeName", "f0f0180000000066000000016500000200000000101ee640"},
    {"SingleHQ", "f0f01a0000000067000000016600000136303030303000000000"},
    {"DayData", "f0f0220000000069000000016800000230303030303100000000fa0000003db43401"},
    {"DayDetail", "f0f01a000000006b000000016900010136303030333600000000"},
    {"DayMinuteData", "f0f01a000000006c000000016a00010136303030333600000000"},
    {"CodeName2", "f0f018000000006d000000016c000002e9d63401f0490200"},
    {"DayDetail2", "f0f01a000000006f000000016d00010233303037353000000000"},
    {"IlvoDayData", "f0f022000000007d000000017c000001363031333138000000003c000000e6d63401"},
    {"IlvoDetailFull", "f0f0180000000080000000017f000001e9d634013c6d0100"},
    {"PlateFullHQ", "f0f017000000008d000000018c0000e9d63401a0860100"},
    {"PlateCodeName", "f0f017000000008e000000018d0000e9d63401a1860100"},
    {"PlateIlvoFillHQ", "f0f017000000009700000001960000e9d63401a2860100"},
    {"BuySellPoint", "f0f02200000000a100000001a00000013630303531391e000000e7d63401e8d63401"},
    {"Score", "f0f01a00000000ab00000001aa00003030303835380000000002"},
    {"ScoreDayData", "f0f02200000000ad00000001ac00000230303038353828000000e6d63401e5d63401"},
    {"CQ", "f0f01700000000b700000001b60000e5d6340111000000"},
    {"Drune", "f0f01700000000ca00000001c9000005000000e9d63401"},
    {"RegisteHQ", "f0f01f00000000680000000167000002000136303030303002303030303100"},
    {"RegisteIlvoHQ", "f0f018000000006f000000016e0000010002303030303032"},
    {"Drune_HQ", "f0f02800000000cb00000001ca000002000136303030303000000000023030303030310000000000"},
    {"MActDay", "f0f02200000000d300000001d200000136303030303014000000e9d6340100000000"},
    {"PEDay", "f0f02200000000dd00000001dc00000230303030303114000000e9d6340100000000"},
    {"Broadcast", "f0f01900000000e903000001e8030004005c504c7200000000"},
};

using Builder = std::function<uint32_t(std::span<uint8_t>)>;
using C = TjmwPackFromClient;

// Each call returns the packet length and passes options 0, so the bytes stay readable. In SQL,
// for example, 7 lands in the tag, the last byte of the head, and 3 and -5 open the body as
// 03000000 and fbffffff. A new entry needs a fixture under the same name in kExpected.
const std::map<std::string, Builder> kBuilders = {
    {"HeartBeat", [](auto b) { return C::HeartBeat(b, 0); }},
    {"Login", [](auto b) { return C::Login(b, "u1", "pw", "2.0", 0); }},
    {"Login_New", [](auto b) { return C::Login_New(b, "u1", "pw", "2.0", 0); }},
    {"Login_Free", [](auto b) { return C::Login_Free(b, u"用户", u"pw", u"2.0", 0); }},
    {"ServerStatus", [](auto b) { return C::ServerStatus(b, 0); }},
    {"SQL", [](auto b) { return C::SQL(b, 7, 3, -5, kSQL, 0); }},
    {"SQLCacheTime", [](auto b) { return C::SQLCacheTime(b, kSQL, 0); }},
    {"SQL2", [](auto b) { return C::SQL2(b, 3, -5, 20240105, 93000, kSQL, 0); }},
    {"FullHQ", [](auto b) { return C::FullHQ(b, 1, 45296.5, 0); }},
    {"CodeName", [](auto b) { return C::CodeName(b, 2, 45296.5, 0); }},
    {"SingleHQ", [](auto b) { return C::SingleHQ(b, 1, "600000", 0); }},
    {"DayData", [](auto b) { return C::DayData(b, 2, "000001", 250, 20231229, 0); }},
    {"DayDetail", [](auto b) { return C::DayDetail(b, 1, "600036", 0); }},
    {"DayMinuteData", [](auto b) { return C::DayMinuteData(b, 1, "600036", 0); }},
    {"CodeName2", [](auto b) { return C::CodeName2(b, 2, 20240105, 150000, 0); }},
    {"DayDetail2", [](auto b) { return C::DayDetail2(b, 2, "300750", 0); }},
    {"IlvoDayData", [](auto b) { return C::IlvoDayData(b, 1, "601318", 60, 20240102, 0); }},
    {"IlvoDetailFull", [](auto b) { return C::IlvoDetailFull(b, 1, 20240105, 93500, 0); }},
    {"PlateFullHQ", [](auto b) { return C::PlateFullHQ(b, 20240105, 100000, 0); }},
    {"PlateCodeName", [](auto b) { return C::PlateCodeName(b, 20240105, 100001, 0); }},
    {"PlateIlvoFillHQ", [](auto b) { return C::PlateIlvoFillHQ(b, 20240105, 100002, 0); }},
    // Parameter orders differ from the field order of the body; each goes to its own field.
    {"BuySellPoint", [](auto b) { return C::BuySellPoint(b, u"600519", 1, 20240103, 30, 20240104, 0); }},
    {"Score", [](auto b) { return C::Score(b, u"000858", 2, 0); }},
    {"ScoreDayData", [](auto b) { return C::ScoreDayData(b, 2, "000858", 20240101, 20240102, 40, 0); }},
    {"CQ", [](auto b) { return C::CQ(b, 20240101, 17, 0); }},
    {"Drune", [](auto b) { return C::Drune(b, 5, 20240105, 0); }},
    {"RegisteHQ",
     [](auto b) {
         // Begin must come first, because it sets up the count that the Add calls raise, and End
         // comes last to write the head and return the length. Two entries of 7 bytes give 15 + 2
         // + 14 = 31, or 1f in the fixture. The five-digit code shows that a short code is filled
         // up with a zero byte.
         auto list = C::RegisteHQ_Begin(b);
         list.AddStock(1, "600000");
         list.AddStock(2, "00001");
         return C::RegisteHQ_End(b, 0);
     }},
    {"RegisteIlvoHQ",
     [](auto b) {
         // The writer can be dropped at once: End receives nothing but the buffer, so the entry
         // and the count have to be there already.
         C::RegisteIlvoHQ_Begin(b).AddStock(2, "000002");
         return C::RegisteIlvoHQ_End(b, 0);
     }},
    {"Drune_HQ",
     [](auto b) {
         auto list = C::Drune_HQ_Begin(b);
         list.AddStock(1, "600000");
         // Add returns the new entry for the caller to fill in. It must produce the same layout as
         // AddStock, here 11 bytes for each entry.
         auto& e = list.Add();
         e.Market = 2;
         e.Code = "000001";
         return C::Drune_HQ_End(b, 0);
     }},
    {"MActDay",
     [](auto b) {
         uint32_t n = 0;
         // The length comes back through n, since the return value only tells success. The date is
         // passed before the 20 but stands after it in the body (14000000, then e9d63401), and the
         // packet ends in four zero bytes whatever the 777 says.
         EXPECT_TRUE(C::MActDay(b, 1, "600000", 20240105, 20, 777, n, 0));
         return n;
     }},
    {"PEDay",
     [](auto b) {
         uint32_t n = 0;
         EXPECT_TRUE(C::PEDay(b, 2, "000001", 20240105, 20, 777, n, 0));
         return n;
     }},
    {"Broadcast", [](auto b) { return C::Broadcast(b, u"停牌", 4, 0); }},
};

TEST(Requests, EveryBuilderMatchesItsFixture) {
    // Equal sizes, together with the lookup of each builder's name below, prove that both tables
    // hold the same names, so no fixture is left without a builder.
    ASSERT_EQ(kBuilders.size(), kExpected.size());
    for (const auto& [name, build] : kBuilders) {
        Bytes buf(1024, 0xCC);  // stale bytes: pads must not carry them
        const uint32_t n = build(buf);
        ASSERT_TRUE(kExpected.count(name)) << name;
        EXPECT_EQ(hex(buf.data(), n), kExpected.at(name)) << name;
    }
}

TEST(Requests, TerminalRequestsAreEncipheredNeverCompressed) {
    Bytes buf(1024);
    // Options 3 ask for compression as well as enciphering. The length field still reads 57 hex,
    // the same 87 bytes as the clear fixture, which shows that nothing was compressed.
    const uint32_t n = C::SQL2(buf, 3, -5, 20240105, 93000, kSQL, 3);
    EXPECT_EQ(hex(buf.data(), n),
              "f0f057000000034961f4c6be7b818ec15895c7de9380a71347e06af3d97e0417ceb6245c1ca3d11042c24344f37506"
              "f02b3e3e"
              "47d8eab6e4885771eafa2dca36c2ea9d1d1567d346433a5217af4910a44ced3195da1d26");
    Bytes clear;
    DecodePackage(buf.data(), n, clear);
    // Seven bytes are 14 hex digits, hence the 14 in substr. Marker, length and options are left
    // out, because the fixture was built with options 0 and would differ there.
    EXPECT_EQ(hex(clear.data() + 7, clear.size() - 7), kExpected.at("SQL2").substr(14));
}

TEST(Requests, EmptySQL2IsSeventyBytes) {
    Bytes buf(100, 0xCC);
    // 15 for the head, 51 for the fixed fields, 1 for the zero byte that ends the text and 3 more
    // at the end make 70. SQLLength counts that zero byte, so it is 1 and not 0 for an empty text.
    ASSERT_EQ(C::SQL2(buf, 0, 0, 0, 0, "", 0), 70u);
    const auto& r = *reinterpret_cast<const TjmwRequest_SQL2*>(buf.data() + 15);
    EXPECT_EQ(val(r.SQLLength), 1);
    EXPECT_EQ(buf[15 + 51], 0);
    EXPECT_EQ(r.CmdID(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Requests, DigestIgnoresBlanksAndLetterCase) {
    // A match here means that two spellings of one statement share one digest, so a change to the
    // normalisation changes the digest in the packets too.
    EXPECT_EQ(SQLDigest("sp_JMW_Pool 1, 16"), SQLDigest("SP_jmw_pool 1,16"));
    EXPECT_EQ(SQLDigest("sp_JMW_Pool 1, 16"), "0d0e2c89da35ec2581d004675eae1255");
    EXPECT_NE(SQLDigest("sp_a 1"), SQLDigest("sp_a 2"));
    // GBK text: "乤" is 81 61, whose trail byte is not the letter a; "丄" (81 41) stays apart.
    EXPECT_NE(SQLDigest("\x81\x61"), SQLDigest("\x81\x41"));
    // Only the z is turned into a capital. Folding byte by byte would also turn the trail byte 61
    // into 41 and make two different characters equal.
    EXPECT_EQ(SQLDigest("\x81\x61z"), MD5Hex("\x81\x61Z"));
    EXPECT_EQ(SQLDigest(" \xD6\xD0 x"), MD5Hex("\xD6\xD0X"));
}

TEST(Requests, ListsAtTheirEdges) {
    Bytes buf(64, 0xCC);
    C::RegisteHQ_Begin(buf);
    // An empty list is the head plus a two-byte count. Both count bytes must be zero although the
    // buffer was full of CC, so Begin has to clear them.
    ASSERT_EQ(C::RegisteHQ_End(buf, 0), 17u);
    EXPECT_EQ(buf[15], 0);
    EXPECT_EQ(buf[16], 0);

    Bytes drune(64, 0xCC);
    auto list = C::Drune_HQ_Begin(drune);
    list.AddStock(1, "600000");
    list.AddStock(2, "000001");
    EXPECT_EQ(list.Count(), 2);
    // 25 is the count (2), two entries of 11 bytes and one closing zero byte.
    ASSERT_EQ(C::Drune_HQ_End(drune, 0), 15u + 25u);

    // A full buffer refuses the next entry instead of writing past its end.
    Bytes small(15 + 2 + 7 * 3);
    // The room is exactly three entries, 38 bytes in all. The refused fourth one must leave the
    // count at 3, or End would take in an entry that was never written.
    auto writer = C::RegisteHQ_Begin(small);
    for (int i = 0; i < 3; ++i) writer.AddStock(1, "600000");
    EXPECT_THROW(writer.AddStock(1, "600001"), EWireError);
    EXPECT_EQ(writer.Count(), 3);
    EXPECT_EQ(C::RegisteHQ_End(small, 0), small.size());

    // A count written past what the buffer holds is caught by End.
    Bytes lying(40);
    C::RegisteHQ_Begin(lying);
    // Nine entries would need 2 + 63 body bytes, but only 25 follow the head. End reads the count
    // from the buffer again, so it has to check it against the span.
    lying[15] = 9;
    EXPECT_THROW(C::RegisteHQ_End(lying, 0), EWireError);

    // A Word counts at most 65,535 entries.
    Bytes huge(15 + 2 + 7 * 65536);
    // The buffer has room for 65,536 entries, so the refusal can only come from the limit of the
    // count. Without it the count would wrap to 0.
    auto many = C::RegisteHQ_Begin(huge);
    for (int i = 0; i < 65535; ++i) many.Add();
    EXPECT_THROW(many.Add(), EWireError);
    EXPECT_EQ(C::RegisteHQ_End(huge, 0), 15u + 2 + 7 * 65535);
}

TEST(Requests, BuffersTooSmallAreRefusedUntouched) {
    struct Case {
        const char* name;
        Builder build;
        size_t needed;
    };
    const std::string longSQL(16315, 'x');
    // The sizes are exact. SQL2 is the 70 bytes of an empty request plus 16,315 characters; a
    // login string costs its text plus a two-byte length and a zero byte, so "user" takes 7.
    const Case cases[] = {
        {"keep-alive", [](auto b) { return C::HeartBeat(b, 3); }, 15},
        {"day data", [](auto b) { return C::DayData(b, 1, "600000", 1, 1, 3); }, 34},
        {"SQL2", [&](auto b) { return C::SQL2(b, 1, 1, 0, 0, longSQL, 3); }, 16385},
        {"login", [](auto b) { return C::Login_Free(b, "user", "secret", "1.0", 3); }, 15 + 7 + 9 + 6},
    };
    for (const auto& c : cases) {
        // One byte too few must throw before anything is written, which the CC fill makes visible.
        // The exact size must then succeed, so a check that asks for too much fails as well.
        Bytes buf(c.needed - 1, 0xCC);
        EXPECT_THROW(c.build(buf), EWireError) << c.name;
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0xCC; })) << c.name;
        buf.resize(c.needed);
        EXPECT_EQ(c.build(buf), c.needed) << c.name;
    }
}

TEST(Requests, ActivityDaysReportTheirRoom) {
    uint32_t n = 0;
    // An empty span is a question about size: the call succeeds and reports 35, one byte more than
    // the 34 the packet uses. A real buffer is held to the same 35, so 34 bytes are refused below.
    EXPECT_TRUE(C::MActDay({}, 1, "600000", 20240105, 20, 0, n, 3));
    EXPECT_EQ(n, 35u);
    Bytes buf(34);
    n = 0;
    EXPECT_FALSE(C::PEDay(buf, 1, "600000", 20240105, 20, 0, n, 3));
    EXPECT_EQ(n, 0u);
    buf.resize(35);
    EXPECT_TRUE(C::PEDay(buf, 1, "600000", 20240105, 20, 0, n, 3));
    EXPECT_EQ(n, 34u);
    EXPECT_EQ(buf[6], 2) << "COMPRESS is taken off, ENCRYPT stays";
    Bytes clear;
    DecodePackage(buf.data(), n, clear);
    EXPECT_EQ(hex(clear.data() + 7, 27),
              "dd000000"
              "01"
              "dc00"
              "00"
              "0136303030303014000000e9d6340100000000");
}

TEST(Requests, TextOverloadsAgree) {
    Bytes a(256), b(256);
    // The UTF-16 overload has to convert to GBK, two bytes for each of these characters. Whole
    // buffers are compared, so a stray write behind the packet would show up too.
    EXPECT_EQ(C::Login_Free(a, u"用户", u"密码", u"1.0", 0),
              C::Login_Free(b, "\xD3\xC3\xBB\xA7", "\xC3\xDC\xC2\xEB", "1.0", 0));
    EXPECT_EQ(a, b);
    EXPECT_EQ(C::Score(a, u"600000", 1, 0), C::Score(b, "600000", 1, 0));
    EXPECT_EQ(a, b);
}

TEST(Requests, ConnectionTypeLayout) {
    Bytes buf(600, 0xCC);
    const std::string longUser(300, 'u');
    const Bytes ext(200, 0xEE);
    // Both inputs are too long on purpose. The 300 characters are cut to 255 plus a zero byte, and
    // the 200 extra bytes to the 155 left between offset 357 and the end of the 512-byte body.
    ASSERT_EQ(C::ConnectionType(buf, TCmdTag::ConnType::Client, longUser, "3.1", ext, 0), 15u + 512);
    const uint8_t* body = buf.data() + 15;
    EXPECT_EQ(buf[14], 4) << "the kind goes in the tag";
    EXPECT_EQ(body[254], 'u');
    EXPECT_EQ(body[255], 0) << "UserID keeps its zero byte";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body + 256)), "3.1");
    EXPECT_EQ(body[356], 0);
    EXPECT_TRUE(std::all_of(body + 357, body + 512, [](uint8_t b) { return b == 0xEE; }))
        << "155 bytes from 357";
    EXPECT_EQ(buf[15 + 512], 0xCC);
}

TEST(Requests, BroadcastLengthMustLieInsideItsText) {
    Bytes buf(64);
    // The length counts bytes, not characters: u"ab" holds 4, so 5 is refused while 3 is accepted
    // even though it splits a character. The body is then 2 + 3 + 4 zero bytes = 9.
    EXPECT_THROW(C::Broadcast(buf, u"ab", 5, 0), EWireError);
    EXPECT_EQ(C::Broadcast(buf, u"ab", 3, 0), 15u + 9);
}

TEST(Requests, UnpackLoginReadsTheThreeStrings) {
    Bytes buf(64);
    const uint32_t n = C::Login_Free(buf, "u1", "pw", "2.0", 0);
    std::string user, pass, version;
    C::Unpack_Login(buf.data() + 15, n - 15, user, pass, version);
    EXPECT_EQ(user, "u1");
    EXPECT_EQ(pass, "pw");
    EXPECT_EQ(version, "2.0");
    // One byte less cuts off the zero that ends the version, and the reader must notice this from
    // the length it is given.
    EXPECT_THROW(C::Unpack_Login(buf.data() + 15, n - 16, user, pass, version), EWireError);
}

}  // namespace
