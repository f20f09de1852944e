// Messages between servers (routes 0, 3 to 7). Fixture bytes were computed with Python struct:
//   hdr = struct.pack('<HIBIBHB', 0xF0F0, total, options, type + id + tag, type, id, tag)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "JMW_Protocol_V2_Server.h"
#include "MemRW.h"
#include "serverTestSupport.h"

using servertest::copy;
using servertest::hex;

namespace {

// Owns the decoded packet. head() and body() point into bytes, so they hold only as long as this
// object lives and its vector is not resized.
struct Decoded {
    std::vector<uint8_t> bytes;
    const TjmwFullHead& head() const { return *reinterpret_cast<const TjmwFullHead*>(bytes.data()); }
    const uint8_t* body() const { return bytes.data() + 15; }
};

// Takes the packet length apart from the buffer, because the tests reuse buffers larger than the
// packet and the rest holds old bytes. The head is decoded along with the body, so offsets stay
// the same as in a clear packet.
Decoded decode(const std::vector<uint8_t>& buf, uint32_t n) {
    Decoded d;
    DecodePackage(buf.data(), n, d.bytes);
    return d;
}

}  // namespace

TEST(ServerMessages, LocalDateMessagesAreByteExact) {
    std::vector<uint8_t> buf(64, 0xEE);
    // 15 bytes of head and a four-byte date. The command 5002 (8a13) appears twice, since the head
    // also holds the sum of type, id and tag, and type and tag are 0 here. UpdateScore adds one
    // byte for the market.
    ASSERT_EQ(TjmwPackCommon::UpdateCQ(buf, 20240614), 20u);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 20),
              hex("f0f014000000008a130000008a1300e6d8340100"));
    ASSERT_EQ(TjmwPackCommon::UpdateScore(buf, 20240614, TstkMarket(2)), 21u);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 21),
              hex("f0f015000000008c130000008c1300e6d834010200"));
    // These two share one signature, so plain function pointers are enough. They are checked
    // through the decoded head instead of full fixtures.
    struct Case {
        uint32_t (*build)(std::span<uint8_t>, uint32_t);
        uint16_t cmd;
    } cases[] = {{TjmwPackCommon::UpdatePlateCodeName, 5001}, {TjmwPackCommon::UpdateBSP, 5003}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.build(buf, 7), 20u);
        auto d = decode(buf, 20);
        EXPECT_EQ(copy(d.head().CmdID), c.cmd);
        EXPECT_EQ(copy(d.head().CmdType), 0);
        EXPECT_EQ(copy(d.head().Header.DataOptions.Value), 0);
    }
}

TEST(ServerMessages, AppendDayCarriesTheQuotesBehindItsHead) {
    std::vector<TstkDetailRec> details(3);
    std::memset(details.data(), 0, details.size() * sizeof(TstkDetailRec));
    details[2].Code = "600000";
    details[2].Close = 10.5f;
    // Sized to the byte: the head, 10 bytes in front of the quotes, and three records of 126
    // bytes, 403 in all. One byte less must throw, as the end of this test shows.
    std::vector<uint8_t> buf(15 + 3 * 126 + 10);
    const uint32_t n = TjmwPackCommon::AppendDay(buf, TstkMarket(1), 20240614, details);
    EXPECT_EQ(n, 15u + 3 * 126 + 10);
    auto d = decode(buf, n);
    const auto& rec = *reinterpret_cast<const TjmwLocal_AppendDay*>(d.body());
    EXPECT_EQ(copy(rec.Market), 1);
    EXPECT_EQ(copy(rec.Count), 3);
    EXPECT_EQ(copy(rec.Date), 20240614u);
    // Index 2 is the last record and proves the stride of 126 bytes. The indexes 3 and -1 must
    // give null, so callers have to test the pointer before using it.
    ASSERT_NE(rec.GetDetail(2), nullptr);
    EXPECT_EQ(rec.GetDetail(2)->Code.ToString(), "600000");
    EXPECT_FLOAT_EQ(copy(rec.GetDetail(2)->Close), 10.5f);
    EXPECT_EQ(rec.GetDetail(3), nullptr);
    EXPECT_EQ(rec.GetDetail(-1), nullptr);
    std::vector<uint8_t> small(15 + 3 * 126 + 9);
    EXPECT_THROW(TjmwPackCommon::AppendDay(small, TstkMarket(1), 20240614, details), EWireError);
}

TEST(ServerMessages, CheckOutIsByteExact) {
    std::vector<uint8_t> buf(32);
    // 127.0.0.1 as the socket address holds it, port 8000.
    ASSERT_EQ(TjmwPackToCenter::CheckOut(buf, 0x0100007F, 8000, 0), 22u);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 22),
              hex("f0f0160000000005000000030200007f000001401f00"));
}

TEST(ServerMessages, CheckLoginRoundTrip) {
    std::vector<uint8_t> login(256);
    const uint32_t n = TjmwPackFromClient::Login_Free(login, "user01", "pw", "2.0.1", 3);
    // The login was built with options 3, so it has to be decoded before its body can be handed
    // on; CheckLogin expects the clear strings.
    auto req = decode(login, n);
    std::vector<uint8_t> buf(512);
    const uint32_t m =
        TjmwPackToCenter::CheckLogin(buf, 0x0100007F, 4321, std::span<const uint8_t>(req.body(), n - 15), 2);
    auto d = decode(buf, m);
    EXPECT_EQ(copy(d.head().CmdType), 3);
    EXPECT_EQ(copy(d.head().CmdID), 1);
    // The three strings take 9 + 5 + 8 = 22 bytes, to which CheckLogin adds 7, so the packet has
    // 44 bytes with its head. The length is read after decoding and must still describe the whole
    // packet.
    EXPECT_EQ(copy(d.head().Header.Length), n - 15 + 7 + 15);
    std::string user, pw, ver;
    uint32_t ip = 0;
    uint16_t port = 0;
    TjmwPackToCenter::Unpack_CheckLogin(d.bytes.data(), static_cast<uint32_t>(d.bytes.size()), user, pw, ver,
                                        ip, port);
    EXPECT_EQ(user, "user01");
    EXPECT_EQ(pw, "pw");
    EXPECT_EQ(ver, "2.0.1");
    EXPECT_EQ(ip, 0x0100007Fu);
    EXPECT_EQ(port, 4321);
    // A check-login cut short is refused, not read past its end.
    EXPECT_THROW(TjmwPackToCenter::Unpack_CheckLogin(d.bytes.data(), 25, user, pw, ver, ip, port),
                 EWireError);
}

TEST(ServerMessages, CenterLoginSuccessRoundTripAndConfirmation) {
    TjmwLoginFields f;
    f.UserID = "user01";
    f.UserName = "\xD5\xC5\xC8\xFD";  // GBK
    f.Version = "2.0";
    f.A = 77;
    f.UserLevel = 16;
    f.LoginTime = 45457.5;
    std::vector<uint8_t> buf(256);
    const uint32_t n = TjmwPackFromCenter::LoginSuccess(buf, 0x0100007F, 80, f, 0);
    // The packet grows by the same 7 bytes as in the login check, on top of the size the fields
    // report for themselves.
    EXPECT_EQ(n, 15 + f.Size(false) + 7);
    auto d = decode(buf, n);
    EXPECT_EQ(copy(d.head().CmdTag), 255);
    TjmwLoginFields back;
    // Takes the whole packet with its head, not the body, unlike Unpack_Login.
    TjmwPackFromCenter::Unpack_LoginSuccess(d.bytes.data(), n, back);
    EXPECT_EQ(back.UserID, f.UserID);
    EXPECT_EQ(back.UserName, f.UserName);
    EXPECT_EQ(back.Version, f.Version);
    EXPECT_EQ(back.A, 77u);
    EXPECT_EQ(back.UserLevel, 16);
    EXPECT_DOUBLE_EQ(back.LoginTime, 45457.5);
    // Rewrites the packet in place, turning the centre's answer into a message of type 3, id 2.
    // The head holds a sum that depends on both numbers, so it has to be kept in step for
    // ValidPackage to accept the result.
    TjmwPackCommon::LoginSuccess_to_LoginConfirm(d.bytes.data(), n);
    EXPECT_EQ(copy(d.head().CmdType), 3);
    EXPECT_EQ(copy(d.head().CmdID), 2);
    EXPECT_TRUE(d.head().ValidPackage());
}

TEST(ServerMessages, RoutesThatNeverCompressDropTheFlag) {
    std::vector<uint8_t> buf(4096);
    TjmwResponse_Kick kick{};
    kick.UserCode.Assign("user01");
    // Takes the expected route, command and body length. The builder call is itself an argument,
    // so it has filled buf by the time this body decodes it; each call overwrites the packet
    // before it. All of them ask for options 3, which includes the COMPRESS flag that must be
    // gone.
    auto add = [&](const char* w, uint32_t n, uint8_t r, uint16_t c, uint32_t len) {
        auto d = decode(buf, n);
        EXPECT_FALSE(d.head().Header.DataOptions.Compare(TjmwPackageOptions::COMPRESS)) << w;
        EXPECT_EQ(copy(d.head().CmdType), r) << w;
        EXPECT_EQ(copy(d.head().CmdID), c) << w;
        EXPECT_EQ(copy(d.head().Header.Length), len + 15) << w;
    };
    add("logout", TjmwPackLocal::Logout(buf, kick, 3), 0, 10, 774);
    add("user logout", TjmwPackUserServerToDataServer::Logout(buf, kick, 3), 3, 10, 774);
    add("kick-off 4", TjmwPackDataServerToUserServer::Kickoff(buf, kick, 3), 4, 9, 774);
    add("kick-off 6", TjmwPackDataServerToCenterServer::Kickoff(buf, "user01", 3), 6, 9, 256);
    // This overload takes just the user's name and has a body of 256 bytes, while the routes that
    // pass on the kick record send 774.
    add("kick-off 7", TjmwPackCenterServerToDataServer::Kickoff(buf, kick, 3), 7, 9, 774);
    add("account", TjmwPackNotifierToCenter::Account(buf, "user01", 3), 5, 12, 33);
    add("server login 7", TjmwPackCenterServerToDataServer::ServerLogin(buf, 1, true, 3), 7, 8, 2);
    // The body is the text length plus 23 on both SQL routes: 13 characters give 36 here, and the
    // single "x" below gives 24.
    add("notifier SQL", TjmwPackNotifierToCenter::SQL2(buf, 1, 2, 3, 4, "sp_jmw_Free 1", 3), 5, 93,
        13 + 3 + 20);
    add("user server SQL", TjmwPackUserServerToDataServer::SQL(buf, 1, 2, 3, 4, "x", 3), 3, 93, 1 + 3 + 20);
    TjmwRequest_FullSQL full{};
    add("full SQL", TjmwPackLocal::UpdateFullSQL(buf, full, 3), 0, 5005, 2062);
}

TEST(ServerMessages, SqlRepliesOfTheCenterCarryTheDigestAndText) {
    std::vector<uint8_t> buf(512);
    const uint32_t n = TjmwPackFromCenter::SQL(buf, 7, 3, 4, "sp_JMW_x 1", 20240614, 93000, "abc", 2);
    auto d = decode(buf, n);
    EXPECT_EQ(copy(d.head().CmdTag), 7);
    EXPECT_EQ(copy(d.head().Header.Length), 15u + 8 + 50);
    // Reading the reply through the request type works because the first 49 bytes agree: two
    // numbers of 4 bytes, the digest with its zero byte (33), then date and time.
    const auto& r = *reinterpret_cast<const TjmwRequest_SQL2*>(d.body());  // the same head as the reply
    EXPECT_EQ(copy(r.WParam), 3);
    EXPECT_EQ(copy(r.LParam), 4);
    EXPECT_EQ(r.CmdID(), SQLDigest("sp_JMW_x 1"));
    EXPECT_EQ(copy(r.Date), 20240614u);
    // From here on the layouts differ: the reply has a string with an integer length where the
    // request has its two-byte SQLLength.
    int32_t pos = 49;
    EXPECT_EQ(ReadIntegerLengthAnsiStringFromBuffer(d.body(), n - 15, pos), "abc");
    const uint32_t m = TjmwPackFromCenter::SQL_DEL(buf, "sp_JMW_x 1", 0);
    auto del = decode(buf, m);
    EXPECT_EQ(copy(del.head().CmdTag), 3);
    EXPECT_EQ(m, 15u + 42);
    // The digest is compared with another spelling of the statement, without the blank and in
    // other case, so a cached reply can be deleted whichever way it was typed.
    EXPECT_EQ(reinterpret_cast<const TjmwRequest_SQL*>(del.body())->CmdID(), SQLDigest("SP_jmw_X1"));
}

TEST(ServerMessages, ListRecords) {
    std::vector<uint8_t> buf(4096);
    // The result must be bound by reference. It is the record inside buf, and UserInfo_End sees
    // only buf, so entries added to a copy would be lost.
    auto& users = TjmwPackToCenter::UserInfo_Begin(buf);
    users.AddInfo("a", "A", "1.0", 1, 2, 3.5);
    users.AddInfo("b", "B", "1.1", 4, 5, 6.5);
    EXPECT_EQ(users.GetInfo(1)->UserID.ToString(), "b");
    EXPECT_EQ(users.GetInfo(2), nullptr);  // Index = Count
    EXPECT_EQ(users.GetInfo(-1), nullptr);
    const uint32_t n = TjmwPackToCenter::UserInfo_End(buf, 0);
    // Two users of 782 bytes each and 4 bytes besides, 1,583 with the head.
    EXPECT_EQ(n, 15u + 2 * 782 + 4);
    TjmwServerStatus::TServerStatus s{};
    s.IP_Addr = 0x0100007F;
    s.ConnCount = 12;
    s.RunTime.Assign("1:02:03");
    std::vector<TjmwServerStatus::TServerStatus> list{s, s};
    const uint32_t m = TjmwPackToCenter::ServerStatus(buf, list, 0);
    EXPECT_EQ(m, 15u + 2 * 49 + 3);
    // Read straight from buf without decoding, which works only because the options are 0.
    const auto& st = *reinterpret_cast<const TjmwServerStatus*>(buf.data() + 15);
    EXPECT_EQ(copy(st.ServerCount), 2);
    EXPECT_EQ(st.ServerStatus(1)->IP(), "127.0.0.1");
    EXPECT_EQ(st.ServerStatus(1)->RunTime.ToString(), "1:02:03");
    EXPECT_EQ(st.ServerStatus(2), nullptr);
    TjmwRequestCenter_CheckIn in{};
    // Stored low byte first, the number lies in memory as C0 A8 00 0A, which is the order in which
    // the address is printed.
    in.RemoteIP_Addr = 0x0A00A8C0;
    EXPECT_EQ(in.RemoteIP(), "192.168.0.10");
}
