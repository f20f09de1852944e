/*
 * Holds the out-of-line parts of the reply records: the refusals, the size limit for incoming
 * replies, text and digest access, appending of entries, checked entry access and the readers of
 * the two login replies. The records are laid directly over packet bytes, so the readers rely on
 * ReadReply having checked the counts first, and the writers on a caller's buffer that extends
 * beyond the record itself.
 */
#include "JMW_Protocol_V2_Replies.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "JMW_Protocol_V2_Requests.h"
#include "stkDayFiles.h"

// The cap is the largest day-bar reply the day files take.
static_assert(C_MAX_REPLY_LENGTH == C_PACKAGE_HEAD_SIZE + sizeof(TjmwResponse_DayData) +
                                        MAX_STOCK_FILE_RECORDS * sizeof(TstkDayRec));

namespace jmwreply {

void refuse(const char* Name, uint64_t Needed, uint32_t BodyLen) {
    char msg[160];
    // need() returns this maximum for a negative count; no real size comes near it, so it serves
    // as a marker.
    if (Needed == std::numeric_limits<uint64_t>::max())
        std::snprintf(msg, sizeof msg, "%s: a negative count or length in a %u-byte body", Name, BodyLen);
    else
        std::snprintf(msg, sizeof msg, "%s: its fields and counts need %llu bytes, the body has %u", Name,
                      static_cast<unsigned long long>(Needed), BodyLen);
    throw EWireError(msg);
}

void outOfRange(const char* Text) {
    throw std::out_of_range(Text);
}

}  // namespace jmwreply

std::string ReplyLimitRefusal(const uint8_t* P, uint32_t Len, uint32_t AMax) {
    // Six bytes cover the tag and Length, which are never enciphered, so an oversized reply can be
    // refused before the rest has arrived.
    if (!P || Len < 6) return {};
    uint32_t length;
    std::memcpy(&length, P + 2, 4);
    char text[160];
    if (length > AMax) {
        std::snprintf(text, sizeof text, "a reply announcing %u bytes, more than the %u a reply may take",
                      unsigned(length), unsigned(AMax));
        return text;
    }
    uint16_t cmd;
    TjmwCompressPackage wrapper;
    // The second test needs 15 + 8 = 23 bytes. It matters because a small wrapper can announce a
    // lot: 30,000 bytes of zlib data may inflate to some 30,960,000.
    if (Len < C_PACKAGE_HEAD_SIZE + sizeof wrapper) return {};
    std::memcpy(&cmd, P + offsetof(TjmwFullHead, CmdID), sizeof cmd);
    std::memcpy(&wrapper, P + C_PACKAGE_HEAD_SIZE, sizeof wrapper);
    if (cmd != TCmdID::Compress || wrapper.OriginalLength <= AMax) return {};
    std::snprintf(text, sizeof text,
                  "a compressed reply announcing %u bytes inflated, more than the %u a reply may take",
                  unsigned(wrapper.OriginalLength), unsigned(AMax));
    return text;
}

namespace {

template <class T>
std::string textOf(const T& r) {
    // The text begins right behind the record because TextLength is its last field. A negative
    // TextLength would become a huge size_t, hence the need for ReadReply beforehand.
    const char* text = reinterpret_cast<const char*>(&r) + sizeof(T);
    return std::string(stktext::untilNul(text, static_cast<size_t>(r.TextLength)));
}

template <class T>
void writeText(T& r, std::string_view Text) {
    // Starts at TextLength itself, since the length and the text are written as one string that
    // runs on past the end of the record.
    WriteIntegerLenghtWordAnsiStringToBuffer(&r, Text, offsetof(T, TextLength));
}

template <class T>
void writeDigest(T& r, std::string_view SQL) {
    // Copies 33 bytes including the terminating zero, so the digest must have at least 32
    // characters.
    std::memcpy(r.MD5Buf, SQLDigest(SQL).c_str(), sizeof r.MD5Buf);
}

}  // namespace

std::string TjmwResponse_SQL::ReadData() const {
    return textOf(*this);
}
void TjmwResponse_SQL::WriteData(std::string_view Text) {
    writeText(*this, Text);
}
void TjmwResponse_SQL::WriteMD5(std::string_view SQL) {
    writeDigest(*this, SQL);
}
std::string TjmwResponse_SQL2::ReadData() const {
    return textOf(*this);
}
void TjmwResponse_SQL2::WriteData(std::string_view Text) {
    writeText(*this, Text);
}
void TjmwResponse_SQL2::WriteMD5(std::string_view SQL) {
    writeDigest(*this, SQL);
}

void TjmwResponse_FullHQ::Add(const TstkDetailRec& Detail) {
    // GetLength still uses the old count, which makes it the offset of the free slot: with two
    // 126-byte records, 12 + 252 = 264. StockCount must therefore start at 0, and as a 16-bit
    // field it holds at most 65,535.
    std::memcpy(reinterpret_cast<uint8_t*>(this) + GetLength(), &Detail, sizeof Detail);
    ++StockCount;
}

void TjmwResponse_IlvoDetaill_Full::Add(const TstkIlvoDetail& Detail) {
    // The same scheme with entries from offset 13, so Count has to be valid before the first call.
    std::memcpy(reinterpret_cast<uint8_t*>(this) + GetLength(), &Detail, sizeof Detail);
    ++Count;
}

const TstkPlateStock* TjmwResponse_PlateStock::GetRecords(int Index) const {
    if (Index < 0 || Index >= Count) jmwreply::outOfRange("TjmwResponse_PlateStock 索引超出范围");
    // Entries start where the fixed fields end; the 10 must follow any change to the record's
    // size.
    return reinterpret_cast<const TstkPlateStock*>(reinterpret_cast<const uint8_t*>(this) + 10) + Index;
}

const TstkMktCode* TjmwResponse_PlateStockDetail::GetRecords(int Index) const {
    if (Index < 0 || Index >= Count) jmwreply::outOfRange("TjmwResponse_PlateStockDetail 索引超出范围");
    return reinterpret_cast<const TstkMktCode*>(reinterpret_cast<const uint8_t*>(this) + 16) + Index;
}

const TstkCQRec2* TjmwResponse_CQ::GetRecords(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count) jmwreply::outOfRange("TjmwResponse_CQ.GetRecords 超出索引");
    return reinterpret_cast<const TstkCQRec2*>(reinterpret_cast<const uint8_t*>(this) + 9) + AIndex;
}

namespace {

void loginFields(const uint8_t* Data, uint32_t Size, int32_t& Pos, uint32_t& A, int32_t& UserLevel,
                 TDateTime& LoginTime) {
    // The three strings are read only to move Pos to the number behind them; the order of the
    // reads is the wire layout.
    for (int i = 0; i < 3; ++i) ReadWordLengthAnsiStringFromBuffer(Data, Size, Pos);
    A = ReadLongwordFromBuffer(Data, Size, Pos);
    UserLevel = ReadWordFromBuffer(Data, Size, Pos);
    LoginTime = ReadDoubleFromBuffer(Data, Size, Pos);
}

}  // namespace

void TjmwPackToClient::Unpack_Login(const uint8_t* Packet, uint32_t Len, uint32_t& A, int32_t& UserLevel,
                                    TDateTime& LoginTime, std::string& Text) {
    if (Len < C_PACKAGE_HEAD_SIZE) throw EWireError("short packet: no room for a login reply");
    const uint8_t* body = Packet + C_PACKAGE_HEAD_SIZE;
    const uint32_t size = Len - C_PACKAGE_HEAD_SIZE;
    int32_t pos = 0;
    loginFields(body, size, pos, A, UserLevel, LoginTime);
    // pos now stands just behind the login time, where the final string begins.
    Text = ReadIntegerLengthAnsiStringFromBuffer(body, size, pos);
}

void TjmwPackToClient::Unpack_Login_New(const uint8_t* Packet, uint32_t Len, uint32_t& A, int32_t& UserLevel,
                                        TDateTime& LoginTime) {
    const auto& r = ReadReplyPackage<TjmwResponse_LoginNew>(Packet, Len);
    const uint8_t* ext = r.GetExtData();
    // ReadReplyPackage has checked that the modules fit, so this cannot go negative. With Len 200
    // and two modules, ext is at 15 + 2 + 48 = 65 and 135 bytes remain.
    const auto size = static_cast<uint32_t>(Len - (ext - Packet));
    int32_t pos = 0;
    loginFields(ext, size, pos, A, UserLevel, LoginTime);
}
