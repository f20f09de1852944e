// First-generation packets: builders against bytes computed with Python struct, the header
// reader, the packet kinds, the field readers and writers, and the reassembler fed with them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BuffToPackage.h"
#include "FirstGenFixtures.h"
#include "JMWProtocol_V1_Packets.h"
#include "MemRW.h"

namespace {

// Copies, because the buffers behind these pointers are reused. In calls such as bytes(buf.data(),
// PacketReqLogin(...)) the builder runs while the arguments are evaluated, so the buffer is filled
// before the copy starts.
std::vector<uint8_t> bytes(const uint8_t* p, uint32_t n) {
    return std::vector<uint8_t>(p, p + n);
}

// The GBK request texts of the fixtures.
const std::string kSqlSH =
    "sp_jmw_\xBB\xF1\xC8\xA1\xB9\xC9\xC6\xB1\xB4\xFA\xC2\xEB\xB1\xED_SH";  // sp_jmw_获取股票代码表_SH
const std::string kSqlHeadline = "sp_JMW_\xBD\xF1\xC8\xD5\xCD\xB7\xCC\xF5 12,16";  // sp_JMW_今日头条 12,16

}  // namespace

TEST(FirstGenPackets, BuildersMatchIndependentBytes) {
    // The 0xEE filler tells bytes a builder wrote from bytes it left alone; a zeroed buffer would
    // hide a missing zero.
    std::vector<uint8_t> buf(600, 0xEE);
    // The result is the size of the whole packet, not the body length passed in: 4660 + 13 = 4673.
    EXPECT_EQ(BuildPacketHeader(buf.data(), 0x1234), 0x1234u + 13);
    EXPECT_EQ(bytes(buf.data(), 13), kHeader0x1234);

    // The keep-alive's last two bytes are zeroed, not left as the work buffer held them.
    std::fill(buf.begin(), buf.end(), 0xEE);
    ASSERT_EQ(PacketHeartBeatData(buf.data()), 17u);
    EXPECT_EQ(bytes(buf.data(), 17), kHeartBeat);
    // The byte after the packet still holds the filler, so the builder wrote exactly 17.
    EXPECT_EQ(buf[17], 0xEE);

    const uint32_t n =
        PacketReqLogin(buf.data(), static_cast<uint32_t>(buf.size()), "\xD5\xC5\xC8\xFD", "pw", "1.0.3");
    EXPECT_EQ(bytes(buf.data(), n), kLoginZhang);
    EXPECT_EQ(bytes(buf.data(), PacketReqLogin(buf.data(), 600, "", "", "")), kLoginEmpty);

    const uint32_t d = PacketReqGetMidasData(buf.data(), 600, kSqlSH, 0, 2);
    // 13 header bytes, 2 tags and 4 more come before the text, so the 24 bytes of this request
    // make a packet of 43.
    EXPECT_EQ(d, 19 + kSqlSH.size());
    EXPECT_EQ(bytes(buf.data(), d), kDataRequestSH);
    // Serial and request id keep their low bytes.
    EXPECT_EQ(bytes(buf.data(), PacketReqGetMidasData(buf.data(), 600, kSqlHeadline, 300, 258)),
              kDataRequestWrapped);
}

TEST(FirstGenPackets, BuildersRefuseWhatDoesNotFit) {
    std::vector<uint8_t> buf(64, 0xEE);
    // Exactly fitting is fine; one byte short builds nothing and writes nothing.
    EXPECT_EQ(PacketReqLogin(buf.data(), static_cast<uint32_t>(kLoginZhang.size()), "\xD5\xC5\xC8\xFD", "pw",
                             "1.0.3"),
              kLoginZhang.size());
    // Refilled because the successful call above wrote a packet here; without this the untouched
    // check below would fail.
    std::fill(buf.begin(), buf.end(), 0xEE);
    EXPECT_EQ(PacketReqLogin(buf.data(), static_cast<uint32_t>(kLoginZhang.size() - 1), "\xD5\xC5\xC8\xFD",
                             "pw", "1.0.3"),
              0u);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(
        PacketReqGetMidasData(buf.data(), static_cast<uint32_t>(kDataRequestSH.size() - 1), kSqlSH, 0, 2),
        0u);
    EXPECT_EQ(buf[0], 0xEE);

    // Texts longer than a Word length can describe have no packet.
    const std::string huge(0x10000, 'a');
    // 196,608 bytes are room enough for these packets, so the refusals below come from the length
    // of the text and not from the buffer.
    std::vector<uint8_t> big(0x30000);
    EXPECT_EQ(PacketReqLogin(big.data(), static_cast<uint32_t>(big.size()), huge, "", ""), 0u);
    EXPECT_EQ(
        PacketReqGetMidasData(big.data(), static_cast<uint32_t>(big.size()), std::string(0xFFFF, 'a'), 1, 1),
        0u);
    // For a data request the limit lies one below the largest Word: 0xFFFF bytes are refused,
    // while 0xFFFE give a packet of 65,553 bytes.
    EXPECT_EQ(
        PacketReqGetMidasData(big.data(), static_cast<uint32_t>(big.size()), std::string(0xFFFE, 'a'), 1, 1),
        19u + 0xFFFE);
    // A null buffer is refused whatever capacity is claimed for it.
    EXPECT_EQ(PacketReqLogin(nullptr, 100, "", "", ""), 0u);
}

TEST(FirstGenPackets, HeaderReaderTable) {
    // Builds a header with chosen digits. The copy stops at the first zero in the text and the
    // vector starts zeroed, so "1f" followed by zeros leaves six zero bytes in the digit field.
    auto head = [](uint32_t magic, const char* digits, uint8_t end = 0) {
        std::vector<uint8_t> h(13);
        std::memcpy(h.data(), &magic, 4);
        std::memcpy(h.data() + 4, digits, std::min<size_t>(8, std::strlen(digits)));
        h[12] = end;
        return h;
    };
    // avail is what the reader is told it may read, which the short case sets one below the real
    // 13. An expected 0 means refused; it cannot be mistaken for an empty body, which gives 13.
    struct Case {
        const char* name;
        std::vector<uint8_t> header;
        uint32_t avail;
        uint32_t expect;
    };
    // The two cases at the top of the range fix the overflow rule: 0xFFFFFFF2 + 13 is 0xFFFFFFFF
    // and just fits 32 bits, while 0xFFFFFFF3 + 13 would wrap to 0.
    const Case cases[] = {
        {"builder's header", kHeader0x1234, 13, 0x1234 + 13},
        {"keep-alive", kHeartBeat, 17, 17},
        {"upper-case digits", head(C_TW_MAGIC, "0000ABCD"), 13, 0xABCD + 13},
        {"empty body", head(C_TW_MAGIC, "00000000"), 13, 13},
        {"digits end at a zero", head(C_TW_MAGIC, "1f\0\0\0\0\0\0"), 13, 0x1f + 13},
        {"other magic", head(0xFDFDFDFC, "00000010"), 13, 0},
        {"second-generation tag", head(0x0000F0F0, "00000010"), 13, 0},
        {"not hexadecimal", head(C_TW_MAGIC, "0000001g"), 13, 0},
        {"blank inside", head(C_TW_MAGIC, "0000 010"), 13, 0},
        {"sign", head(C_TW_MAGIC, "-0000010"), 13, 0},
        {"no digits", head(C_TW_MAGIC, "\0\0\0\0\0\0\0\0"), 13, 0},
        {"largest that fits", head(C_TW_MAGIC, "fffffff2"), 13, 0xFFFFFFFF},
        {"length + 13 overflows", head(C_TW_MAGIC, "fffffff3"), 13, 0},
        {"short", kHeader0x1234, 12, 0},
        {"end byte not zero is not read", head(C_TW_MAGIC, "00000010", '7'), 13, 0x10 + 13},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadPacketLength_V1(c.header.data(), c.avail), c.expect) << c.name;
    EXPECT_EQ(ReadPacketLength_V1(nullptr, 13), 0u);
}

TEST(FirstGenPackets, AckKindTable) {
    struct Case {
        uint8_t t1, t2;
        int kind;
    };
    // The pair decides, not either tag alone: 11 counts with 12 but not with 11, and 0 with 0 but
    // not with 1.
    const Case cases[] = {{0, 0, 22001},   {1, 1, 22002},   {11, 12, 21001}, {12, 12, 30000},
                          {12, 13, 23001}, {11, 11, 20000}, {0, 1, 20000},   {255, 255, 20000}};
    for (const Case& c : cases) {
        // The header is left all zero, so the kind is seen to depend on the two tags behind it and
        // not on the magic or the length.
        std::vector<uint8_t> p(15, 0);
        p[13] = c.t1;
        p[14] = c.t2;
        EXPECT_EQ(GetAckPacketType(p.data(), 15), c.kind) << int(c.t1) << "," << int(c.t2);
        // With 14 bytes the first tag is there and the second, at index 14, is not.
        EXPECT_EQ(GetAckPacketType(p.data(), 14), C_TW_ACK_OTHER) << "too short for its tags";
    }
}

TEST(FirstGenPackets, FieldReadersStayInside) {
    std::vector<uint8_t> buf(32, 0);
    // Each writer stores its value at pos and moves pos past it, so the calls must be read back in
    // the same order. Values go out low byte first: 0x1234 becomes 34 12.
    int32_t pos = 0;
    WriteNetByte(0xAB, buf.data(), pos);
    WriteNetWord(0x1234, buf.data(), pos);
    WriteNetInteger(-5, buf.data(), pos);
    WriteNetLongWord(0xDEADBEEF, buf.data(), pos);
    WriteNetSingle(1.5f, buf.data(), pos);
    WriteNetDouble(-2.25, buf.data(), pos);
    EXPECT_EQ(pos, 1 + 2 + 4 + 4 + 4 + 8);
    const std::vector<uint8_t> expect = {0xAB, 0x34, 0x12, 0xFB, 0xFF, 0xFF, 0xFF, 0xEF,
                                         0xBE, 0xAD, 0xDE, 0x00, 0x00, 0xC0, 0x3F, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0};
    EXPECT_EQ(bytes(buf.data(), 23), expect);

    // Smaller than the 32 bytes of the vector, so a refusal below comes from the stated size and
    // not from the end of the memory.
    const uint32_t size = 23;
    pos = 0;
    EXPECT_EQ(ReadNetByte(buf.data(), size, pos), 0xAB);
    EXPECT_EQ(ReadNetWord(buf.data(), size, pos), 0x1234);
    EXPECT_EQ(ReadNetInteger(buf.data(), size, pos), -5);
    // The unsigned value is read back through the signed reader; the four bytes are the same and
    // the cast restores 0xDEADBEEF.
    EXPECT_EQ(static_cast<uint32_t>(ReadNetInteger(buf.data(), size, pos)), 0xDEADBEEFu);
    EXPECT_FLOAT_EQ(ReadNetSingle(buf.data(), size, pos), 1.5f);
    EXPECT_DOUBLE_EQ(ReadNetDouble(buf.data(), size, pos), -2.25);
    EXPECT_EQ(pos, 23);
    // Past the data: refused, Pos unchanged.
    EXPECT_THROW(ReadNetByte(buf.data(), size, pos), EWireError);
    // Three bytes are left and a double needs eight.
    pos = 20;
    EXPECT_THROW(ReadNetDouble(buf.data(), size, pos), EWireError);
    EXPECT_EQ(pos, 20);
    // Needs a check of its own: -1 + 2 is 1, which a test against the end alone would let through.
    pos = -1;
    EXPECT_THROW(ReadNetWord(buf.data(), size, pos), EWireError);
}

TEST(FirstGenPackets, StringFieldsAdvanceByWidthMinusOneOnRead) {
    // Three 6-wide fields as a writer puts them: "ab", a full-width field, a GBK name.
    std::vector<uint8_t> buf(20, 0xEE);
    int32_t pos = 0;
    // A short text gets one zero after it and the rest of the field keeps what it held, yet pos
    // moves by the full width.
    WriteNetString("ab", 6, buf.data(), pos);
    EXPECT_EQ(pos, 6);
    WriteNetString("abcdefgh", 6, buf.data(), pos);  // cut to the field, no terminator
    EXPECT_EQ(buf[12], 0xEE) << "nothing is written past the field";
    // A plain cut at 5 bytes would leave half of the third character, so the writer stops after
    // the second and ends the field with a zero.
    WriteNetString("\xC6\xD6\xB7\xA2\xD2\xF8", 5, buf.data(), pos);  // 浦发银 in 5 bytes: 浦发 and a zero
    EXPECT_EQ(pos, 17);
    const std::vector<uint8_t> expect = {'a', 'b', 0,   0xEE, 0xEE, 0xEE, 'a',  'b',  'c',
                                         'd', 'e', 'f', 0xC6, 0xD6, 0xB7, 0xA2, 0x00, 0xEE};
    EXPECT_EQ(bytes(buf.data(), 18), expect);
    pos = 0;
    // Width 0 is accepted here and writes nothing, whereas the reader below refuses it.
    WriteNetString("x", 0, buf.data(), pos);
    EXPECT_EQ(pos, 0);

    pos = 0;
    EXPECT_EQ(ReadNetString(buf.data(), 18, 6, pos), u"ab");
    EXPECT_EQ(pos, 5);  // Width - 1
    // Set by hand, as before each later field: reading left pos at 5, but the writer put the next
    // field at 6. Code that reads consecutive fields written this way has to make up the missing
    // byte.
    pos = 6;
    EXPECT_EQ(ReadNetString(buf.data(), 18, 6, pos), u"abcde");  // at most Width - 1 bytes
    pos = 12;
    EXPECT_EQ(ReadNetString(buf.data(), 18, 5, pos), u"浦发");
    pos = 15;
    EXPECT_THROW(ReadNetString(buf.data(), 18, 5, pos), EWireError);  // 4 bytes needed, 3 at hand
    EXPECT_EQ(pos, 15);
    EXPECT_THROW(ReadNetString(buf.data(), 18, 0, pos), EWireError);
    // Width 1 reads no bytes at all and gives an empty text.
    pos = 17;
    EXPECT_EQ(ReadNetString(buf.data(), 18, 1, pos), u"");
}

// The reassembler with the first generation's header callback: packets split and joined
// across chunks come out whole; a foreign header is refused.
TEST(FirstGenPackets, ReassemblerCutsTheStream) {
    std::vector<std::vector<uint8_t>> got;
    TBuffToPackage splitter(C_TW_HEADER_SIZE, nullptr);
    // The reader gets the splitter's head length as the bytes available, so a splitter made with
    // less than 13 would have every header refused.
    splitter.SetOnProcessPackageHeader(
        [](TBuffToPackage& s, const uint8_t* p, void*) { return ReadPacketLength_V1(p, s.HeadLen()); });
    splitter.SetOnFinishPack(
        [&](TBuffToPackage&, const uint8_t* b, uint32_t n, void*) { got.push_back(bytes(b, n)); });

    std::vector<uint8_t> stream;
    for (const auto* p : {&kHeartBeat, &kLoginZhang, &kDataRequestSH, &kHeartBeat})
        stream.insert(stream.end(), p->begin(), p->end());
    // One splitter serves all four passes, so each must end on a packet boundary with nothing left
    // over. The steps cover single bytes, cuts inside the header, a chunk of exactly one header,
    // and all packets at once.
    for (size_t step : {size_t{1}, size_t{5}, size_t{13}, stream.size()}) {
        got.clear();
        for (size_t at = 0; at < stream.size(); at += step)
            ASSERT_TRUE(splitter.PushBuff(stream.data() + at,
                                          static_cast<uint32_t>(std::min(step, stream.size() - at))));
        // The count includes the same keep-alive at both ends, so the last packet must come out
        // without any byte following it.
        ASSERT_EQ(got.size(), 4u) << "chunks of " << step;
        EXPECT_EQ(got[1], kLoginZhang);
        EXPECT_EQ(got[2], kDataRequestSH);
    }
    // Index 11 is the last of the eight digits. This comes after the passes, so none of them runs
    // on a splitter that has refused a header.
    std::vector<uint8_t> bad = kHeartBeat;
    bad[11] = 'z';
    EXPECT_FALSE(splitter.PushBuff(bad.data(), static_cast<uint32_t>(bad.size())));
}
