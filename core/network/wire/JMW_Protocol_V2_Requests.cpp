/*
 * Builds client request packets in a buffer the caller owns, and reads a login body back into its
 * three strings. Fixed requests go through one path: body checks the room and zeroes the body, the
 * fields are written in place behind the header, and finish adds the header and yields the result.
 * List requests are split instead: a writer keeps the entry count in the buffer itself, entries
 * are added through it, and the matching End call reads that count to work out the length. Lack of
 * room raises EWireError, except in the two activity-day requests, which first test the buffer
 * size and return false.
 */
#include "JMW_Protocol_V2_Requests.h"

#include "gbkText.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "MD5.h"
#include "MemRW.h"

namespace {

constexpr uint32_t kHead = C_PACKAGE_HEAD_SIZE;

// Checks room for a packet of DataLength body bytes and clears its body: pad bytes that count
// in a length but carry nothing go out as zeros, never as what the buffer held before.
uint8_t* body(std::span<uint8_t> Buff, uint64_t DataLength) {
    // DataLength is 64-bit, so the sum is formed in 64 bits and a huge text length cannot wrap
    // round and pass the check. A body of 0 bytes still needs room for the header.
    if (kHead + DataLength > Buff.size()) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "a request of %llu bytes does not fit its %zu-byte buffer",
                      static_cast<unsigned long long>(kHead + DataLength), Buff.size());
        throw EWireError(msg);
    }
    // Only the body is cleared; the header bytes keep their old content until finish runs.
    std::memset(Buff.data() + kHead, 0, static_cast<size_t>(DataLength));
    return Buff.data() + kHead;
}

// Lays T directly over the body, so the layout of T is the wire layout and sizeof(T) is the body
// length. The reference points into the caller's buffer, and fields left unset go out as zeros.
template <class T>
T& bodyAs(std::span<uint8_t> Buff) {
    return *reinterpret_cast<T*>(body(Buff, sizeof(T)));
}

// Each builder calls this after its body is filled and passes the returned value on as its own
// result. DataLength counts the body only, without the header.
uint32_t finish(std::span<uint8_t> Buff, uint16_t CmdID, uint8_t CmdTag, uint32_t DataLength,
                TjmwPackageOptions Options) {
    return TjmwPackCommon::CmdHeader(Buff.data(), TCmdType::FromClient, CmdID, CmdTag, DataLength, Options);
}

// Shared by the three login commands, which differ only in CmdID. The 9 extra bytes allow three
// for each of the three strings. With strings of 4, 6 and 3 bytes the room asked for is 13 + 9 =
// 22. The length sent is the position the last write returned, not this estimate.
uint32_t loginPacket(std::span<uint8_t> Buff, uint16_t CmdID, std::string_view UserID,
                     std::string_view Password, std::string_view Version, TjmwPackageOptions Options) {
    const uint64_t length = UserID.size() + Password.size() + Version.size() + 9;
    uint8_t* b = body(Buff, length);
    int32_t pos = WriteWordLengthAnsiStringToBuffer(b, UserID, 0);
    pos = WriteWordLengthAnsiStringToBuffer(b, Password, pos);
    pos = WriteWordLengthAnsiStringToBuffer(b, Version, pos);
    return finish(Buff, CmdID, 0, static_cast<uint32_t>(pos), Options);
}

// Serves the requests that carry just a market and a code. SingleHQ sends tag 0, while DayDetail,
// DayMinuteData and DayDetail2 send TCmdTag::Request with the same body type.
template <class T>
uint32_t marketCode(std::span<uint8_t> Buff, uint16_t CmdID, uint8_t CmdTag, TstkMarket Market,
                    std::string_view Code, TjmwPackageOptions Options) {
    auto& r = bodyAs<T>(Buff);
    r.MarketID = Market;
    r.Code = Code;
    return finish(Buff, CmdID, CmdTag, sizeof(T), Options);
}

// The three plate requests share this body, so CmdID alone tells them apart on the wire.
uint32_t dateTime(std::span<uint8_t> Buff, uint16_t CmdID, uint32_t Date, uint32_t Time,
                  TjmwPackageOptions Options) {
    auto& r = bodyAs<TjmwRequest_PlateFullHQ>(Buff);
    r.Date = Date;
    r.Time = Time;
    return finish(Buff, CmdID, 0, sizeof r, Options);
}

uint32_t marketDateTime(std::span<uint8_t> Buff, uint16_t CmdID, TstkMarket Market, uint32_t Date,
                        uint32_t Time, TjmwPackageOptions Options) {
    auto& r = bodyAs<TjmwRequest_CodeName2>(Buff);
    r.MarketID = Market;
    r.Date = Date;
    r.Time = Time;
    return finish(Buff, CmdID, 0, sizeof r, Options);
}

// The length comes from the caller rather than from the struct, because FullHQ sends 10 bytes and
// CodeName 9 with the same two fields. DataLength must cover both fields, since body checks and
// clears only that many bytes; any byte beyond them goes out as zero.
uint32_t marketTradeTime(std::span<uint8_t> Buff, uint16_t CmdID, TstkMarket Market, TDateTime LastTradeTime,
                         uint32_t DataLength, TjmwPackageOptions Options) {
    body(Buff, DataLength);
    auto& r = *reinterpret_cast<TjmwRequest_CodeName*>(Buff.data() + kHead);
    r.MarketID = Market;
    r.LastTradeTime = LastTradeTime;
    return finish(Buff, CmdID, 0, DataLength, Options);
}

uint32_t dayData(std::span<uint8_t> Buff, uint16_t CmdID, TstkMarket Market, std::string_view Code,
                 uint32_t DayCount, uint32_t LastDate, TjmwPackageOptions Options) {
    auto& r = bodyAs<TjmwRequest_DayData>(Buff);
    r.MarketID = Market;
    r.Code = Code;
    r.DayCount = DayCount;
    r.LastDate = LastDate;
    return finish(Buff, CmdID, 0, sizeof r, Options);
}

// Count, LastDate and CheckDate are all uint32_t, and the public callers take them in other
// orders, so the compiler will not notice a swap. Check the argument order at both call sites when
// changing this signature.
uint32_t pointsOrScores(std::span<uint8_t> Buff, uint16_t CmdID, TstkMarket Market, std::string_view Code,
                        uint32_t Count, uint32_t LastDate, uint32_t CheckDate, TjmwPackageOptions Options) {
    auto& r = bodyAs<TjmwRequest_BSPoint>(Buff);
    r.MarketID = Market;
    r.Code = Code;
    r.Count = Count;
    r.LastDate = LastDate;
    r.CheckDate = CheckDate;
    return finish(Buff, CmdID, 0, sizeof r, Options);
}

// The list body behind the header: a Word count, then Count entries of Size bytes, plus Pad.
uint32_t listEnd(std::span<uint8_t> Buff, uint16_t CmdID, size_t EntrySize, uint32_t Pad,
                 TjmwPackageOptions Options) {
    // The count must be inside the buffer before it can be read; the full length is checked again
    // once the count is known.
    if (Buff.size() < kHead + 2) throw EWireError("request buffer has no room for a list");
    uint16_t count;
    std::memcpy(&count, Buff.data() + kHead, 2);
    // With 3 entries of, say, 10 bytes and a Pad of 1, the length is 2 + 30 + 1 = 33. An empty
    // list is valid and sends just the zero count and the pad.
    const uint64_t length = 2 + uint64_t{count} * EntrySize + Pad;
    if (kHead + length > Buff.size()) throw EWireError("request list runs past its buffer");
    // The writer clears the count and each entry it adds, but nothing behind the last entry, so
    // the pad has to be zeroed here.
    if (Pad) std::memset(Buff.data() + kHead + length - Pad, 0, Pad);
    return finish(Buff, CmdID, 0, static_cast<uint32_t>(length), Options);
}

// Works in two steps for the caller: a null buffer is a size query that sets OutLen to 35 and
// returns true without building anything. A buffer of 34 bytes or fewer returns false and leaves
// OutLen as it was. Otherwise the packet is built and OutLen receives the value from finish.
bool activityDays(std::span<uint8_t> Buff, uint16_t CmdID, TstkMarket Market, std::string_view Code,
                  uint32_t LastDate, uint32_t DayCount, uint32_t& OutLen, TjmwPackageOptions Options) {
    if (Buff.data() == nullptr) {
        OutLen = 35;
        return true;
    }
    if (Buff.size() <= 34) return false;
    auto& r = bodyAs<TjmwRequest_MActDay>(Buff);
    r.MarketID = Market;
    r.Code = Code;
    r.DayCount = DayCount;
    r.LastDate = LastDate;
    // COMPRESS is taken out of the caller's options, so this request never asks for compression;
    // the other options pass through.
    OutLen = finish(Buff, CmdID, 0, sizeof r, Options - TjmwPackageOptions::COMPRESS);
    return true;
}

// Cuts Data to Room bytes without an error and adds no terminator. Shorter data leaves the rest of
// the field at the zeros body put there. The test on Size matters because an empty view may hold a
// null pointer, which memcpy should not be given.
void copyBytes(void* Field, size_t Room, const void* Data, size_t Size) {
    if (Size) std::memcpy(Field, Data, std::min(Room, Size));
}

}  // namespace

// Texts that differ only in blanks or letter case share a digest: "select 1" and "SELECT  1" both
// become "SELECT1". Blanks inside quoted literals go too, while tabs and line breaks stay. Only
// the digest uses this folded text; the requests that carry the SQL send it as given.
std::string SQLDigest(std::string_view SQL) {
    // A blank is never a GBK trail byte, so blanks can go before the case is folded.
    std::string text;
    text.reserve(SQL.size());
    for (char c : SQL)
        if (c != ' ') text += c;
    return MD5Hex(platform::gbkUpper(text));
}

// Starts an empty list by zeroing the two count bytes, so a second writer on the same buffer
// discards the first list. The writer holds only a view, and the buffer must outlive it.
template <class TEntry>
TjmwStockListWriter<TEntry>::TjmwStockListWriter(std::span<uint8_t> Buff) : FBuff(Buff) {
    body(FBuff, 2);
}

// Reads the count from the buffer each time, so copies of a writer agree and the End call needs
// nothing but the buffer. The memcpy avoids relying on the alignment of those two bytes.
template <class TEntry>
uint16_t TjmwStockListWriter<TEntry>::Count() const {
    uint16_t count;
    std::memcpy(&count, FBuff.data() + kHead, 2);
    return count;
}

// Appends a zeroed entry and returns it for the caller to fill. With two entries present, the new
// one starts at kHead + 2 + 2 * sizeof(TEntry). Both checks come before any write, so a failed
// call leaves the list as it was.
template <class TEntry>
TEntry& TjmwStockListWriter<TEntry>::Add() {
    const uint16_t count = Count();
    const size_t at = kHead + 2 + size_t{count} * sizeof(TEntry);
    // One more entry would wrap the 16-bit count to 0 and make the list look empty.
    if (count == 0xFFFF) throw EWireError("a request list holds at most 65,535 entries");
    // Only the entry itself is measured here. A list whose End call adds a pad byte needs that
    // byte free as well, or End throws although every Add succeeded.
    if (at + sizeof(TEntry) > FBuff.size()) throw EWireError("request list is full: its buffer ends");
    std::memset(FBuff.data() + at, 0, sizeof(TEntry));
    const uint16_t next = count + 1;
    // The entry counts from this point, even if the caller sets none of its fields.
    std::memcpy(FBuff.data() + kHead, &next, 2);
    return *reinterpret_cast<TEntry*>(FBuff.data() + at);
}

template <class TEntry>
TEntry& TjmwStockListWriter<TEntry>::AddStock(TstkMarket Market, std::string_view Code) {
    TEntry& e = Add();
    e.Market = Market;
    e.Code = Code;
    return e;
}

// The member templates are defined in this source file, so other files can link only against the
// entry types instantiated here. A new list type needs its own line.
template class TjmwStockListWriter<TjmwRequest_SingleHQ::TRegistedStock>;
template class TjmwStockListWriter<TjmwRequest_Drune_HQ::THQ>;

// Has no body; the call to body with 0 is there to check that the header fits.
uint32_t TjmwPackFromClient::HeartBeat(Buffer Buff, Options AOptions) {
    body(Buff, 0);
    return finish(Buff, TCmdID::HeartBeat, 0, 0, AOptions);
}

uint32_t TjmwPackFromClient::Login(Buffer Buff, std::string_view UserID, std::string_view Password,
                                   std::string_view Version, Options AOptions) {
    return loginPacket(Buff, TCmdID::Login, UserID, Password, Version, AOptions);
}

uint32_t TjmwPackFromClient::Login_New(Buffer Buff, std::string_view UserID, std::string_view Password,
                                       std::string_view Version, Options AOptions) {
    return loginPacket(Buff, TCmdID::LoginNew, UserID, Password, Version, AOptions);
}

uint32_t TjmwPackFromClient::Login_Free(Buffer Buff, std::string_view UserID, std::string_view Password,
                                        std::string_view Version, Options AOptions) {
    return loginPacket(Buff, TCmdID::LoginFree, UserID, Password, Version, AOptions);
}

// The converted strings are temporaries that last until loginPacket returns, long enough for the
// views on them. Lengths on the wire are those of the converted text, not of the UTF-16 input.
uint32_t TjmwPackFromClient::Login_Free(Buffer Buff, std::u16string_view UserID, std::u16string_view Password,
                                        std::u16string_view Version, Options AOptions) {
    return loginPacket(Buff, TCmdID::LoginFree, Utf16ToAnsi(UserID), Utf16ToAnsi(Password),
                       Utf16ToAnsi(Version), AOptions);
}

// Kind travels as the command tag, not in the body. Over-long input is cut: a 300-byte UserID
// sends its first 255 bytes.
uint32_t TjmwPackFromClient::ConnectionType(Buffer Buff, uint8_t Kind, std::string_view UserID,
                                            std::string_view Version, std::span<const uint8_t> ExtData,
                                            Options AOptions) {
    auto& r = bodyAs<TjmwRequest_ConnectionType>(Buff);
    copyBytes(r.UserID, 255, UserID.data(), UserID.size());
    copyBytes(r.Version, 100, Version.data(), Version.size());
    // ExtData is copied as one raw block of up to 155 bytes starting at TransHQ. The address is
    // formed from the start of the struct because the block is placed by offset, not as the value
    // of a single field.
    copyBytes(reinterpret_cast<uint8_t*>(&r) + offsetof(TjmwRequest_ConnectionType, TransHQ), 155,
              ExtData.data(), ExtData.size());
    return finish(Buff, TCmdID::ConnectionType, Kind, sizeof r, AOptions);
}

uint32_t TjmwPackFromClient::ServerStatus(Buffer Buff, Options AOptions) {
    body(Buff, 0);
    return finish(Buff, TCmdID::ServerStatus, 0, 0, AOptions);
}

uint32_t TjmwPackFromClient::SQL(Buffer Buff, uint8_t Tag, int32_t WParam, int32_t LParam,
                                 std::string_view ASQL, Options AOptions) {
    // The fixed part is followed by a two-byte length, the text and two more bytes. For a 10-byte
    // text that is sizeof(TjmwRequest_SQL) + 14.
    const uint64_t length = sizeof(TjmwRequest_SQL) + 2 + ASQL.size() + 1 + 1;
    uint8_t* b = body(Buff, length);
    auto& r = *reinterpret_cast<TjmwRequest_SQL*>(b);
    r.WParam = WParam;
    r.LParam = LParam;
    // An MD5 in hex has 32 characters; the 33rd byte copied is the terminator from c_str.
    std::memcpy(r.MD5Buf, SQLDigest(ASQL).c_str(), 33);
    const int32_t written = WriteWordLengthAnsiStringToBuffer(b, ASQL, sizeof r);
    // The added 1 counts the final byte, which nothing writes and which is zero because body
    // cleared it.
    return finish(Buff, TCmdID::SQL, Tag, static_cast<uint32_t>(written) + 1, AOptions);
}

// Sends only the digest, computed by the same function as in SQL and SQL2, so the same text gives
// the same key in all three requests.
uint32_t TjmwPackFromClient::SQLCacheTime(Buffer Buff, std::string_view ASQL, Options AOptions) {
    auto& r = bodyAs<TjmwRequest_SQLCacheTime>(Buff);
    std::memcpy(r.MD5Buf, SQLDigest(ASQL).c_str(), 33);
    return finish(Buff, TCmdID::SQLCacheTime, 0, sizeof r, AOptions);
}

uint32_t TjmwPackFromClient::SQL2(Buffer Buff, int32_t WParam, int32_t LParam, uint32_t Date, uint32_t Time,
                                  std::string_view ASQL, Options AOptions) {
    // The length counts three bytes beyond the string: 52 + (text length + 3).
    const uint64_t length = 52 + ASQL.size() + 3;
    uint8_t* b = body(Buff, length);
    auto& r = *reinterpret_cast<TjmwRequest_SQL2*>(b);
    r.WParam = WParam;
    r.LParam = LParam;
    r.Date = Date;
    r.Time = Time;
    std::memcpy(r.MD5Buf, SQLDigest(ASQL).c_str(), 33);
    // The writer returns a position, so subtracting the start offset leaves the bytes written. For
    // a 10-byte text that is 13, and the length sent is 13 + 52 = 65, matching the room checked
    // above.
    const int32_t count = WriteWordLengthAnsiStringToBuffer(b, ASQL, offsetof(TjmwRequest_SQL2, SQLLength)) -
                          static_cast<int32_t>(offsetof(TjmwRequest_SQL2, SQLLength));
    return finish(Buff, TCmdID::SQL2, TCmdTag::Request, static_cast<uint32_t>(count) + 52, AOptions);
}

uint32_t TjmwPackFromClient::FullHQ(Buffer Buff, TstkMarket Market, TDateTime LastTradeTime,
                                    Options AOptions) {
    return marketTradeTime(Buff, TCmdID::FullHQ, Market, LastTradeTime, 10, AOptions);
}

uint32_t TjmwPackFromClient::CodeName(Buffer Buff, TstkMarket Market, TDateTime LastTradeTime,
                                      Options AOptions) {
    return marketTradeTime(Buff, TCmdID::CodeName, Market, LastTradeTime, 9, AOptions);
}

uint32_t TjmwPackFromClient::SingleHQ(Buffer Buff, TstkMarket Market, std::string_view Code,
                                      Options AOptions) {
    return marketCode<TjmwRequest_DayDetail>(Buff, TCmdID::SingleHQ, 0, Market, Code, AOptions);
}

// Fill the returned writer, then call RegisteHQ_End with the same buffer. End trusts the count it
// finds there, so without Begin it would take leftover bytes as the count.
TjmwSingleHQWriter TjmwPackFromClient::RegisteHQ_Begin(Buffer Buff) {
    return TjmwSingleHQWriter(Buff);
}

uint32_t TjmwPackFromClient::RegisteHQ_End(Buffer Buff, Options AOptions) {
    return listEnd(Buff, TCmdID::RegisteHQ, sizeof(TjmwRequest_SingleHQ::TRegistedStock), 0, AOptions);
}

uint32_t TjmwPackFromClient::DayData(Buffer Buff, TstkMarket Market, std::string_view Code, uint32_t DayCount,
                                     uint32_t LastDate, Options AOptions) {
    return dayData(Buff, TCmdID::DayData, Market, Code, DayCount, LastDate, AOptions);
}

uint32_t TjmwPackFromClient::DayDetail(Buffer Buff, TstkMarket Market, std::string_view Code,
                                       Options AOptions) {
    return marketCode<TjmwRequest_DayDetail>(Buff, TCmdID::DayDetail, TCmdTag::Request, Market, Code,
                                             AOptions);
}

uint32_t TjmwPackFromClient::DayMinuteData(Buffer Buff, TstkMarket Market, std::string_view Code,
                                           Options AOptions) {
    return marketCode<TjmwRequest_DayDetail>(Buff, TCmdID::MinuteData, TCmdTag::Request, Market, Code,
                                             AOptions);
}

uint32_t TjmwPackFromClient::CodeName2(Buffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                       Options AOptions) {
    return marketDateTime(Buff, TCmdID::CodeName2, Market, Date, Time, AOptions);
}

uint32_t TjmwPackFromClient::DayDetail2(Buffer Buff, TstkMarket Market, std::string_view Code,
                                        Options AOptions) {
    return marketCode<TjmwRequest_DayDetail>(Buff, TCmdID::DayDetail2, TCmdTag::Request, Market, Code,
                                             AOptions);
}

// Uses the same writer and entry type as RegisteHQ_Begin; the End call chosen decides which
// command is sent.
TjmwSingleHQWriter TjmwPackFromClient::RegisteIlvoHQ_Begin(Buffer Buff) {
    return TjmwSingleHQWriter(Buff);
}

uint32_t TjmwPackFromClient::RegisteIlvoHQ_End(Buffer Buff, Options AOptions) {
    return listEnd(Buff, TCmdID::RegisteIlvoHQ, sizeof(TjmwRequest_SingleHQ::TRegistedStock), 0, AOptions);
}

uint32_t TjmwPackFromClient::IlvoDayData(Buffer Buff, TstkMarket Market, std::string_view Code,
                                         uint32_t DayCount, uint32_t LastDate, Options AOptions) {
    return dayData(Buff, TCmdID::IlvoDayData, Market, Code, DayCount, LastDate, AOptions);
}

uint32_t TjmwPackFromClient::IlvoDetailFull(Buffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                            Options AOptions) {
    return marketDateTime(Buff, TCmdID::IlvoDetailFull, Market, Date, Time, AOptions);
}

uint32_t TjmwPackFromClient::PlateFullHQ(Buffer Buff, uint32_t Date, uint32_t Time, Options AOptions) {
    return dateTime(Buff, TCmdID::PlateFullHQ, Date, Time, AOptions);
}

uint32_t TjmwPackFromClient::PlateCodeName(Buffer Buff, uint32_t Date, uint32_t Time, Options AOptions) {
    return dateTime(Buff, TCmdID::PlateCodeName, Date, Time, AOptions);
}

uint32_t TjmwPackFromClient::PlateIlvoFillHQ(Buffer Buff, uint32_t Date, uint32_t Time, Options AOptions) {
    return dateTime(Buff, TCmdID::PlateIlvoFullHQ, Date, Time, AOptions);
}

// LastDate comes before Count here but after it in pointsOrScores, so the two are swapped in the
// call.
uint32_t TjmwPackFromClient::BuySellPoint(Buffer Buff, std::string_view Code, TstkMarket Market,
                                          uint32_t LastDate, uint32_t Count, uint32_t CheckDate,
                                          Options AOptions) {
    return pointsOrScores(Buff, TCmdID::BuySellPoint, Market, Code, Count, LastDate, CheckDate, AOptions);
}

// Converts the code and hands over to the narrow overload; the temporary string lives until that
// call returns.
uint32_t TjmwPackFromClient::BuySellPoint(Buffer Buff, std::u16string_view Code, TstkMarket Market,
                                          uint32_t LastDate, uint32_t Count, uint32_t CheckDate,
                                          Options AOptions) {
    return BuySellPoint(Buff, std::string_view(Utf16ToAnsi(Code)), Market, LastDate, Count, CheckDate,
                        AOptions);
}

uint32_t TjmwPackFromClient::Score(Buffer Buff, std::string_view Code, TstkMarket Market, Options AOptions) {
    auto& r = bodyAs<TjmwRequest_Score>(Buff);
    r.Code = Code;
    r.Market = Market;
    return finish(Buff, TCmdID::Score, 0, sizeof r, AOptions);
}

uint32_t TjmwPackFromClient::Score(Buffer Buff, std::u16string_view Code, TstkMarket Market,
                                   Options AOptions) {
    return Score(Buff, std::string_view(Utf16ToAnsi(Code)), Market, AOptions);
}

// Takes CheckDate first, unlike BuySellPoint, and reorders all three numbers for the shared
// helper.
uint32_t TjmwPackFromClient::ScoreDayData(Buffer Buff, TstkMarket Market, std::string_view Code,
                                          uint32_t CheckDate, uint32_t LastDate, uint32_t Count,
                                          Options AOptions) {
    return pointsOrScores(Buff, TCmdID::ScoreDayData, Market, Code, Count, LastDate, CheckDate, AOptions);
}

uint32_t TjmwPackFromClient::CQ(Buffer Buff, uint32_t Date, uint32_t Count, Options AOptions) {
    auto& r = bodyAs<TjmwRequest_CQ>(Buff);
    r.Date = Date;
    r.Count = Count;
    return finish(Buff, TCmdID::CQ, 0, sizeof r, AOptions);
}

// Count comes before Date here, the reverse of CQ; both are uint32_t, so a mix-up compiles.
uint32_t TjmwPackFromClient::Drune(Buffer Buff, uint32_t Count, uint32_t Date, Options AOptions) {
    auto& r = bodyAs<TjmwRequest_Drune>(Buff);
    r.Count = Count;
    r.Date = Date;
    return finish(Buff, TCmdID::Drune, 0, sizeof r, AOptions);
}

TjmwDruneHQWriter TjmwPackFromClient::Drune_HQ_Begin(Buffer Buff) {
    return TjmwDruneHQWriter(Buff);
}

// The Pad of 1 adds a zero byte after the last entry, so the buffer must have one byte more than
// the entries need.
uint32_t TjmwPackFromClient::Drune_HQ_End(Buffer Buff, Options AOptions) {
    return listEnd(Buff, TCmdID::DruneHQ, sizeof(TjmwRequest_Drune_HQ::THQ), 1, AOptions);
}

bool TjmwPackFromClient::MActDay(Buffer Buff, TstkMarket Market, std::string_view Code, uint32_t LastDate,
                                 uint32_t DayCount, uint32_t CheckVal, uint32_t& OutLen, Options AOptions) {
    return activityDays(Buff, TCmdID::MActDay, Market, Code, LastDate, DayCount, OutLen, AOptions);
}

bool TjmwPackFromClient::PEDay(Buffer Buff, TstkMarket Market, std::string_view Code, uint32_t LastDate,
                               uint32_t DayCount, uint32_t CheckVal, uint32_t& OutLen, Options AOptions) {
    return activityDays(Buff, TCmdID::PEDay, Market, Code, LastDate, DayCount, OutLen, AOptions);
}

// Length is in bytes, not characters: a text of 5 UTF-16 units allows at most 10. A smaller Length
// sends only the front of the text.
uint32_t TjmwPackFromClient::Broadcast(Buffer Buff, std::u16string_view Text, uint16_t Length,
                                       Options AOptions) {
    if (Length > Text.size() * sizeof(char16_t)) throw EWireError("broadcast length runs past its text");
    // The 6 extra bytes are the two-byte length in front and four behind the text, which stay
    // zero.
    uint8_t* b = body(Buff, uint32_t{Length} + 6);
    int32_t pos = WriteWordToBuffer(b, Length, 0);
    WriteBuffToBuff(b, Text.data(), Length, pos);
    return finish(Buff, TCmdID::Broadcast, 0, uint32_t{Length} + 6, AOptions);
}

// Body must point just past the header. The strings are read in the order loginPacket writes them,
// and pos carries from one read to the next, so the three calls cannot be reordered.
void TjmwPackFromClient::Unpack_Login(const uint8_t* Body, uint32_t BodyLen, std::string& UserID,
                                      std::string& Password, std::string& Version) {
    int32_t pos = 0;
    UserID = ReadWordLengthAnsiStringFromBuffer(Body, BodyLen, pos);
    Password = ReadWordLengthAnsiStringFromBuffer(Body, BodyLen, pos);
    Version = ReadWordLengthAnsiStringFromBuffer(Body, BodyLen, pos);
}
