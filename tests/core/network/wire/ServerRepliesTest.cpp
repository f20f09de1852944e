// The server's replies to clients, read back through the terminal's reply readers. Fixture bytes
// were computed with Python struct:
//   hdr = struct.pack('<HIBIBHB', 0xF0F0, total, options, type + id + tag, type, id, tag)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Replies.h"
#include "JMW_Protocol_V2_Requests.h"
#include "JMW_Protocol_V2_Server.h"
#include "MemRW.h"
#include "serverTestSupport.h"

using servertest::copy;
using servertest::hex;

namespace {

// A reply built into a buffer of the given room, decoded as the terminal decodes it.
struct Built {
    // The bytes exactly as the builder wrote them, cut to the length it returned. The byte-exact
    // tests compare these, while the reading tests use packet, which DecodePackage has already
    // deciphered and unpacked.
    std::vector<uint8_t> raw;
    std::vector<uint8_t> packet;
    // The builder gets a span over the full room and returns how many bytes it used. With the
    // default room of 65536 bytes, a 15-byte keep-alive leaves raw at 15 bytes, so DecodePackage
    // sees no unused tail.
    template <class F>
    Built(F build, size_t room = 1 << 16) : raw(room) {
        raw.resize(build(std::span<uint8_t>(raw)));
        DecodePackage(raw.data(), static_cast<uint32_t>(raw.size()), packet);
    }
    // The reference points into packet, so the Built object must outlive it. That is why the tests
    // keep each Built in a named variable before calling reply().
    template <class T>
    const T& reply() const {
        return ReadReplyPackage<T>(packet.data(), static_cast<uint32_t>(packet.size()));
    }
    uint16_t cmd() const { return copy(reinterpret_cast<const TjmwFullHead*>(packet.data())->CmdID); }
    // The tag is the last header byte: the fields before it take 2 + 4 + 1 + 4 + 1 + 2 = 14 bytes.
    uint8_t tag() const { return packet.at(14); }
    // Counts what follows the 15-byte header after decoding, so compression and encipherment on
    // the wire do not change the figure.
    uint32_t dataLength() const { return static_cast<uint32_t>(packet.size() - 15); }
};

TstkDetailRec detail(const char* code, float close) {
    TstkDetailRec d;
    // Zeroing the whole record gives the fields not set below known values. The quotes test later
    // compares whole records with memcmp, so bytes that nobody assigned count as well.
    std::memset(&d, 0, sizeof d);
    d.Code = code;
    d.Close = close;
    d.S5Vol = close * 2;
    d.OuterMarket = 7;
    return d;
}

}  // namespace

// Pins the wire layout without going through the reader, so a mistake made alike in builder and
// reader still shows. In the kick-off bytes the total is 0f = 15, the sum is 08 = type 2 + id 1 +
// tag 5, and the tag closes the packet. The keep-alive is given 3 as its last argument, yet its
// options byte is 01.
TEST(ServerReplies, SmallRepliesAreByteExact) {
    struct Case {
        const char* what;
        Built built;
        const char* bytes;
    } cases[] = {
        {"keep-alive", Built([](std::span<uint8_t> b) { return TjmwPackToClient::HeartBeat(b, 3); }),
         "f0f00f000000010200000002000000"},
        {"kick-off", Built([](std::span<uint8_t> b) { return TjmwPackToClient::LoginResult(b, 5, 0); }),
         "f0f00f000000000800000002010005"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built.raw, hex(c.bytes)) << c.what;
    TstkCQRec2 e;
    // The expected bytes end in a run of zeros for the fields left unset, so the record has to
    // start out cleared.
    std::memset(&e, 0, sizeof e);
    e.Code = "600000";
    e.Market = 1;
    e.Dividend = 0.5f;
    e.Bonus = 0.3f;
    // Traced through the fixture: the total 34 hex is 52 = 15 + 37 data bytes. The data opens with
    // the date (e6d83401 is 20240614 in little-endian order), then 3 in four bytes and the record
    // count 1 in a single byte. The record follows with the code, the market, 0.5 and 0.3 as
    // floats.
    Built cq([&](std::span<uint8_t> b) { return TjmwPackToClient::CQ(b, 20240614, 3, std::span(&e, 1), 0); });
    EXPECT_EQ(cq.raw, hex("f0f03400000000b800000002b60000e6d834010300000001363030303030010000003f9a99993e"
                          "00000000000000000000000000"));
}

TEST(ServerReplies, LoginRepliesReadBack) {
    TjmwLoginFields f;
    f.UserID = "demo";
    f.UserName = "\xD1\xDD\xCA\xBE";  // GBK
    f.Version = "2.0.1";
    f.A = 42;
    f.UserLevel = 16;
    f.LoginTime = 45457.25;
    f.Text = "\xB5\xC7\xC2\xBC\xB3\xC9\xB9\xA6";  // GBK
    Built login([&](std::span<uint8_t> b) { return TjmwPackToClient::LoginSuccess(b, f, 3); });
    // A successful login answers with tag 255, whereas the kick-off above carries its own code 5
    // in the same byte.
    EXPECT_EQ(login.tag(), 255);
    // The four outputs start at values that differ from the expected ones, so the checks below
    // pass only if Unpack_Login fills them in.
    uint32_t a = 0;
    int32_t level = 0;
    TDateTime when = 0;
    std::string text;
    TjmwPackToClient::Unpack_Login(login.packet.data(), static_cast<uint32_t>(login.packet.size()), a, level,
                                   when, text);
    EXPECT_EQ(a, 42u);
    EXPECT_EQ(level, 16);
    EXPECT_DOUBLE_EQ(when, 45457.25);
    EXPECT_EQ(text, f.Text);
    // The data part is the login fields plus one extra byte, so a buffer sized from Size(true)
    // alone would be one byte short.
    EXPECT_EQ(login.dataLength(), f.Size(true) + 1);

    // Only the second module gets a name. Finding "Charts" at index 1 proves that GetModules steps
    // by the right entry size and that the login fields do not overlap the table.
    TjmwResponse_LoginNew::TModuleType modules[2];
    std::memset(modules, 0, sizeof modules);
    std::strcpy(modules[1].Name, "Charts");
    modules[1].Date = 20240101;
    Built loginNew([&](std::span<uint8_t> b) { return TjmwPackToClient::LoginSuccessNew(b, modules, f, 3); });
    const auto& r = loginNew.reply<TjmwResponse_LoginNew>();
    EXPECT_EQ(copy(r.ModuleCount), 2);
    EXPECT_STREQ(r.GetModules(1)->Name, "Charts");
    TjmwPackToClient::Unpack_Login_New(loginNew.packet.data(), static_cast<uint32_t>(loginNew.packet.size()),
                                       a, level, when);
    EXPECT_EQ(level, 16);
    EXPECT_DOUBLE_EQ(when, 45457.25);
}

TEST(ServerReplies, Sql2ReplyReadsBackAlsoWhenCompressed) {
    // The three sizes cover no text at all, a short text and one long enough to be compressed. The
    // text repeats every seven letters, so 20000 bytes shrink to well under the 2000 checked
    // below.
    for (size_t size : {size_t{0}, size_t{40}, size_t{20000}}) {
        std::string text;
        for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 7);
        Built r([&](std::span<uint8_t> b) {
            return TjmwPackToClient::SQL2(b, 3, 77, "sp_jmw_Free 1", 20240614, 93000, text, 3);
        });
        if (size == 20000) {
            EXPECT_LT(r.raw.size(), 2000u) << "sent as a compression wrapper";
        }
        // This is the command of the inner packet: DecodePackage has already removed the
        // compression wrapper, so the large reply reads back like the small ones.
        EXPECT_EQ(r.cmd(), 93);
        const auto& s = r.reply<TjmwResponse_SQL2>();
        EXPECT_EQ(copy(s.WParam), 3);
        EXPECT_EQ(copy(s.LParam), 77);
        // The reply carries a digest of the SQL text instead of the text itself, so a client has
        // to digest its own request in the same way to match the two.
        EXPECT_EQ(s.MD5(), SQLDigest("sp_jmw_Free 1"));
        EXPECT_EQ(copy(s.Date), 20240614u);
        EXPECT_EQ(copy(s.Time), 93000u);
        EXPECT_EQ(s.ReadData(), text);
    }
    Built sql([](std::span<uint8_t> b) { return TjmwPackToClient::SQL(b, 9, 1, 2, "x", "abc", 0); });
    EXPECT_EQ(sql.tag(), 9);
    EXPECT_EQ(sql.reply<TjmwResponse_SQL>().ReadData(), "abc");
}

TEST(ServerReplies, QuotesAndCodeTablesReadBack) {
    std::vector<TstkDetailRec> details = {detail("600000", 10.5f), detail("600001", 3.25f),
                                          detail("000001", 3000.f)};
    // Both quote replies share one record layout and differ in command id and trailing length, so
    // a single reader type serves for both.
    for (bool single : {false, true}) {
        Built r([&](std::span<uint8_t> b) {
            return single ? TjmwPackToClient::SingleHQ(b, 1, true, 20240614, 150000, details, 3)
                          : TjmwPackToClient::FullHQ(b, 1, true, 20240614, 150000, details, 3);
        });
        EXPECT_EQ(r.cmd(), single ? 102 : 100);
        const auto& q = r.reply<TjmwResponse_FullHQ>();
        // FullHQ sends one byte beyond the length computed from its records and SingleHQ sends
        // none. GetLength() covers the records without that byte.
        EXPECT_EQ(r.dataLength(), q.GetLength() + (single ? 0 : 1));
        EXPECT_TRUE(bool(q.MarketClosed));
        EXPECT_EQ(copy(q.Time), 150000u);
        ASSERT_EQ(copy(q.StockCount), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::memcmp(q.GetStockDetail(i), &details[i], sizeof(TstkDetailRec)), 0);
        // Three records have indexes 0 to 2. Index 3 must give nullptr instead of a pointer behind
        // the last record, so callers can loop until they get null.
        EXPECT_EQ(q.GetStockDetail(3), nullptr);
    }
    TstkCodeNameEx c;
    std::memset(&c, 0, sizeof c);
    c.Code = "600000";
    c.Name = "\xC6\xD6\xB7\xA2";
    c.SimpCode = "PF";
    Built table([&](std::span<uint8_t> b) {
        return TjmwPackToClient::CodeName2(b, 2, 20240614, 91500, std::span(&c, 1), 3);
    });
    const auto& t = table.reply<TjmwResponse_CodeName>();
    EXPECT_EQ(t.GetCodeNames(0)->SimpCode.ToString(), "PF");
    EXPECT_EQ(t.GetCodeNames(1), nullptr);
    // An empty table is still a valid reply: the head goes out with a count of 0, and a client can
    // tell "no codes" from no answer.
    Built empty([](std::span<uint8_t> b) { return TjmwPackToClient::CodeName(b, 1, 0, 0, {}, 3); });
    EXPECT_EQ(empty.dataLength(), 12u);  // 11 bytes of record and the pad byte
    EXPECT_EQ(copy(empty.reply<TjmwResponse_CodeName>().StockCount), 0);
}

TEST(ServerReplies, DaysMinutesAndPointsReadBack) {
    std::vector<TstkDayRec> days = {TstkDayRec::Create(20240612, 1, 2, 0.5f, 1.5f, 100, 150),
                                    TstkDayRec::Create(20240613, 1.5f, 2, 1, 1.8f, 90, 160)};
    // Today's bar is passed apart from the history. It travels in the head fields of the reply,
    // where Date and Close are checked, and is not counted in DayCount.
    const TstkDayRec today = TstkDayRec::Create(20240614, 1.8f, 2.2f, 1.7f, 2.1f, 50, 100);
    Built d([&](std::span<uint8_t> b) {
        return TjmwPackToClient::DayData(b, 0, 2, "000002", today, 7, days, 3);
    });
    const auto& dd = d.reply<TjmwResponse_DayData>();
    EXPECT_EQ(dd.Code.ToString(), "000002");
    EXPECT_EQ(copy(dd.Date), 20240614u);
    EXPECT_EQ(copy(dd.Close), 2.1f);
    EXPECT_EQ(copy(dd.StartIndex), 7);
    ASSERT_EQ(copy(dd.DayCount), 2);
    EXPECT_EQ(std::memcmp(dd.GetDayData(1), &days[1], sizeof(TstkDayRec)), 0);
    // With 28 bytes for a day record this gives 2 * 28 + 48 = 104 data bytes; the 48 do not depend
    // on the number of days.
    EXPECT_EQ(d.dataLength(), 2u * 28 + 48);

    // Minutes with hhnn 0 are left out.
    std::vector<TstkMinuteDetail> minutes(3);
    // The middle element stays zero on purpose. Its HourMinute of 0 marks a minute without data,
    // which the builder has to skip.
    std::memset(minutes.data(), 0, minutes.size() * sizeof(TstkMinuteDetail));
    minutes[0].HourMinute = 931;
    minutes[0].Close = 10;
    minutes[0].Volume = 5;
    minutes[2].HourMinute = 932;
    minutes[2].Close = 11;
    minutes[2].Amount = 99;
    Built m([&](std::span<uint8_t> b) {
        return TjmwPackToClient::DayDetail(b, 1, true, "000001", 1, 2, 0.5f, 0.9f, minutes, 3);
    });
    EXPECT_EQ(m.tag(), 1);
    const auto& md = m.reply<TjmwResponse_DayDetail>();
    EXPECT_TRUE(bool(md.IsIndex));
    EXPECT_EQ(copy(md.PrvClose), 0.9f);
    // Three minutes went in and two come out. The gap is closed up, so index 1 now holds what was
    // minutes[2], hhnn 932. The count must be that of the minutes sent, not of the input.
    ASSERT_EQ(copy(md.Count), 2);
    EXPECT_EQ(copy(md.Details(1)->HourMinute), 932);
    EXPECT_EQ(copy(md.Details(1)->Price), 11.f);
    EXPECT_EQ(copy(md.Details(1)->Amount), 99.f);
    EXPECT_EQ(md.Details(2), nullptr);
    // MinuteData drops the empty minute too, although it builds a different reply from the same
    // input.
    Built bars(
        [&](std::span<uint8_t> b) { return TjmwPackToClient::MinuteData(b, 1, "000001", minutes, 3); });
    EXPECT_EQ(copy(bars.reply<TjmwResponse_MinuteData>().Count), 2);

    // The third point is read back at index 2 with ZType 3, so a wrong record size would show up
    // as a value from the wrong offset.
    std::vector<TstkBuySellPointRec> points(3);
    for (int i = 0; i < 3; ++i) {
        points[i].Date = 20240610 + i;
        points[i].ZType = static_cast<uint8_t>(i + 1);
    }
    Built p([&](std::span<uint8_t> b) {
        return TjmwPackToClient::BuySellPoint(b, 1, "600000", 4, 20240614, points, 3);
    });
    const auto& bp = p.reply<TjmwResponse_BSPoint>();
    EXPECT_EQ(copy(bp.StartIndex), 4);
    EXPECT_EQ(copy(bp.CheckDate), 20240614u);
    EXPECT_EQ(copy(bp.GetDayData(2)->ZType), 3);

    // A score record takes 10 bytes on the wire: the date and the score with four bytes each, and
    // two for the last field.
    std::vector<TstkScoreDayRec> scores = {{20240613, 55.5f, 2}, {20240614, 60.f, 3}};
    Built s([&](std::span<uint8_t> b) {
        return TjmwPackToClient::ScoreDayData(b, 1, "600000", 20240614, 0, scores, 3);
    });
    const auto& sd = s.reply<TjmwResponse_ScoreDayData>();
    EXPECT_EQ(copy(sd.DayCount), 2);
    EXPECT_EQ(copy(sd.GetDayData(1)->Score), 60.f);
    // The length counts 29 bytes beyond the records; they go out as zeros, not as buffer contents.
    EXPECT_EQ(s.dataLength(), 2u * 10 + 48);
    // The records end at data offset 19 + 2 * 10 = 39, and the data is 68 bytes long, which leaves
    // the 29 bytes at offsets 39 to 67. Adding 15 skips the packet header.
    for (uint32_t i = 19 + 20; i < s.dataLength(); ++i) EXPECT_EQ(s.packet[15 + i], 0) << i;
}

TEST(ServerReplies, SectorsScoresPoolsReadBack) {
    TstkPlateCodeName n;
    std::memset(&n, 0, sizeof n);
    n.Code = "880301";
    Built names(
        [&](std::span<uint8_t> b) { return TjmwPackToClient::PlateCodeName(b, 1, 2, std::span(&n, 1), 3); });
    EXPECT_EQ(names.reply<TjmwResponse_PlateCodeName>().GetRecords(0)->Code.ToString(), "880301");
    std::vector<TstkMktCode> members(2);
    std::memset(members.data(), 0, sizeof(TstkMktCode) * 2);
    members[1].Market = 2;
    members[1].Code = "000002";
    Built m([&](std::span<uint8_t> b) {
        return TjmwPackToClient::PlateStockDetail(b, 1, 2, "880301", members, 3);
    });
    // GetRecords throws std::out_of_range behind the end here, unlike GetStockDetail, GetCodeNames
    // and Details, which return nullptr. Code that loops until null must not be carried over to
    // this reply.
    const auto& md = m.reply<TjmwResponse_PlateStockDetail>();
    EXPECT_EQ(md.Code.ToString(), "880301");
    // The text form puts a market prefix before the code, so market 2 with "000002" reads
    // "SZ000002".
    EXPECT_EQ(md.GetRecords(1)->ToString(), "SZ000002");
    EXPECT_THROW(md.GetRecords(2), std::out_of_range);

    TstkScore sc;
    std::memset(&sc, 0, sizeof sc);
    sc.Code = "600000";
    sc.Market = 1;
    sc.Score = 77;
    sc.YTrain = 4;
    Built score([&](std::span<uint8_t> b) { return TjmwPackToClient::Score(b, sc, 120, 3); });
    const auto& s = score.reply<TjmwResponse_Score>();
    EXPECT_EQ(copy(s.Score), 77.f);
    EXPECT_EQ(copy(s.YTrain), 4);
    EXPECT_EQ(copy(s.FullCount), 120);

    // Pool quotes: the length counts whole 127-byte entries, so the reader takes all of them.
    std::vector<TjmwResponse_Drune_HQ::TData> entries(3);
    for (int i = 0; i < 3; ++i) {
        entries[i].Market = static_cast<uint8_t>(1 + i % 2);
        // The closes run 1, 2, 3 so that the last entry is recognisable. An entry is one market
        // byte plus a 126-byte detail, and reading index 2 correctly needs the stride of 127.
        entries[i].Detail = detail(i ? "600001" : "000002", 1.f + i);
    }
    Built pool([&](std::span<uint8_t> b) { return TjmwPackToClient::Drune_HQ(b, 1, 2, 3, 4, entries, 3); });
    const auto& pq = pool.reply<TjmwResponse_Drune_HQ>();
    ASSERT_EQ(copy(pq.StockCount), 3);
    EXPECT_EQ(copy(pq.GetRecords(2)->Detail.Close), 3.f);
    EXPECT_EQ(copy(pq.Time_SZ), 4u);

    uint32_t out = 0;
    // An empty buffer asks for the size: the call succeeds and only sets out, here to 15 + 32 + 20
    // = 67 bytes for one 32-byte day record.
    EXPECT_TRUE(TjmwPackToClient::MActDay({}, 1, "600000", 0, 1, 0, std::vector<uint8_t>(32), out, 3));
    EXPECT_EQ(out, 15u + 32 + 20);
    // The room has to exceed the reported size: 67 bytes are refused and the 68 allocated below
    // are accepted.
    std::vector<uint8_t> small(32 + 35);
    EXPECT_FALSE(TjmwPackToClient::MActDay(small, 1, "600000", 0, 1, 0, std::vector<uint8_t>(32), out, 3));
    std::vector<uint8_t> room(32 + 36);
    ASSERT_TRUE(TjmwPackToClient::MActDay(room, 1, "600000", 0, 1, 0, std::vector<uint8_t>(32, 1), out, 0));
    // Built with options 0, the packet is neither enciphered nor compressed, so it can be read
    // without DecodePackage.
    EXPECT_EQ(copy(ReadReplyPackage<TjmwResponse_MActDay>(room.data(), out).DayCount), 1);
}

TEST(ServerReplies, TooSmallBuffersAreRefusedAndEchoTurnsARequestAround) {
    std::vector<TstkDetailRec> details(100, detail("600000", 1));
    // Room for the header, 12 fixed bytes and 99 records of 126 bytes, while 100 records are to be
    // sent. The builder must throw before it writes past the end.
    std::vector<uint8_t> small(15 + 12 + 99 * 126);
    EXPECT_THROW(TjmwPackToClient::FullHQ(small, 1, false, 0, 0, details, 3), EWireError);
    // The count field of this reply is a single byte, so 255 records are the limit. The buffer of
    // 65536 bytes is ample, which leaves the count as the reason for the refusal.
    std::vector<TstkCQRec2> many(256);
    std::vector<uint8_t> big(1 << 16);
    EXPECT_THROW(TjmwPackToClient::CQ(big, 0, 0, many, 3), EWireError);

    // Echo of a deciphered request that still carries ENCRYPT: enciphered again, now on route 2.
    std::vector<uint8_t> req(64);
    const uint32_t n = TjmwPackFromClient::DayDetail(req, 1, "600000", 0);
    req.resize(n);
    // Byte 6 is the options byte. The request was built with options 0, so its body is plain;
    // setting the flag by hand gives the state in which the server holds a request after
    // deciphering it.
    req[6] = 2;  // as received with ENCRYPT, already deciphered
    std::vector<uint8_t> out(64);
    const uint32_t m = TjmwPackToClient::Echo(out, req.data(), n);
    // Enciphering keeps the length, so the echo is as long as the request.
    ASSERT_EQ(m, n);
    out.resize(m);
    std::vector<uint8_t> back;
    DecodePackage(out.data(), m, back);
    // Byte 11 is the type byte. It is part of the header sum, so turning the route around also
    // calls for a new sum, and ValidPackage is checked right after.
    EXPECT_EQ(back[11], 2);
    EXPECT_TRUE(reinterpret_cast<const TjmwFullHead*>(back.data())->ValidPackage());
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 15, back.end()),
              std::vector<uint8_t>(req.begin() + 15, req.end()));
}

TEST(ServerReplies, LoginResultCopiesACenterLoginWithoutItsAddress) {
    TjmwLoginFields f;
    f.UserID = "u";
    f.UserLevel = 8;
    std::vector<uint8_t> center(256);
    // The center's reply starts its data with a 4-byte address and a 2-byte port. These 6 bytes
    // must not reach the client, so the comparison below starts at offset 15 + 6.
    const uint32_t n = TjmwPackFromCenter::LoginSuccess(center, 0x0100007F, 80, f, 0);
    Built r([&](std::span<uint8_t> b) { return TjmwPackToClient::LoginResult(b, center.data(), n); });
    EXPECT_EQ(r.tag(), 255);
    EXPECT_EQ(r.packet[6], 0);  // options 0
    EXPECT_EQ(std::vector<uint8_t>(r.packet.begin() + 15, r.packet.end()),
              std::vector<uint8_t>(center.begin() + 15 + 6, center.begin() + n));
    // A header that claims less than the address prefix is refused, not read backwards.
    center[2] = 16;
    center[3] = center[4] = center[5] = 0;
    std::vector<uint8_t> out(256);
    EXPECT_THROW(TjmwPackToClient::LoginResult(out, center.data(), n), EWireError);
}
