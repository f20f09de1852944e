/*
 * Builds the packets that travel between data server, center, notifiers and clients, and unpacks
 * the login packets among them. A typical builder works out its body size, has room check the
 * buffer and zero the body, writes its fields from offset H on, and lets finish add the header and
 * return the bytes to send. The size given to room and the DataLength given to finish are two sums
 * over the same layout, trailing zero bytes included, so they must change together. User lists are
 * instead filled by the caller between UserInfo_Begin and UserInfo_End, and a few functions rework
 * a finished packet rather than build one.
 */
#include "JMW_Protocol_V2_Server.h"

#include "JMW_Protocol_V2_Replies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "JMW_Protocol_V2_Requests.h"
#include "MD5.h"
#include "MemRW.h"
#include "RC4.h"

namespace {

// Positions handed to the Write and Read functions count from the start of the packet, not of the
// body, so a body's first field sits at H and a field at body offset 7 at H + 7.
constexpr uint32_t H = C_PACKAGE_HEAD_SIZE;
// Subtracted from a caller's options by builders whose packets must go out uncompressed, whatever
// the caller asked for.
const TjmwPackageOptions kCompress = TjmwPackageOptions::COMPRESS;
const TjmwPackageOptions kEncrypt = TjmwPackageOptions::ENCRYPT;

// Refuses a buffer that cannot hold a packet whose body takes Body bytes (the written fields or
// the counted length, whichever is larger), and zero-fills that body.
uint8_t* room(TjmwBuffer Buff, uint64_t Body) {
    // Body is 64 bits wide so that a large entry count times its record size cannot wrap to a
    // small number and pass this test. The throw comes before the first write, so a refused buffer
    // keeps its old content.
    if (Buff.size() < H + Body) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "packet of %llu bytes does not fit a buffer of %zu",
                      static_cast<unsigned long long>(H + Body), Buff.size());
        throw EWireError(msg);
    }
    // Builders rely on these zeros: counted padding bytes, list counters that start at 0 and
    // fields left unwritten are never set again. Anything placed in the body before this call is
    // lost.
    std::memset(Buff.data() + H, 0, static_cast<size_t>(Body));
    return Buff.data();
}

// Comes last in a builder. CmdHeader receives a bare pointer without a size, so room must have
// accepted the length already, and the body must be complete. The result is the packet's total
// size, header included, and not DataLength.
uint32_t finish(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, uint8_t Tag, uint32_t DataLength,
                TjmwPackageOptions Options) {
    return TjmwPackCommon::CmdHeader(Buff.data(), Route, Cmd, Tag, DataLength, Options);
}

// Prints the four bytes in memory order, not in numeric order. On a little-endian machine the
// value 0x0100007F is stored as 7F 00 00 01 and gives 127.0.0.1.
std::string dotted(uint32_t addr) {
    const auto* b = reinterpret_cast<const uint8_t*>(&addr);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// Bytes of the word-length and the integer-length string forms.
uint32_t wordStringSize(std::string_view S) {
    // The length field is a Word holding the text length plus 1 for the zero byte. A text of
    // 65,534 bytes stores 65,535 and still fits; one byte more could not be stored, so it is
    // refused.
    if (S.size() >= 0xFFFF) throw EWireError("text too long for a word-length string");
    // Two length bytes, the text and a zero byte: the 3 characters ABC take 6 bytes.
    return static_cast<uint32_t>(S.size()) + 3;
}
// Four length bytes, the text and a zero byte, so the 3 characters ABC take 8 bytes. The Word
// limit of wordStringSize does not apply, which is why reply texts use this form.
uint32_t intStringSize(std::string_view S) {
    return static_cast<uint32_t>(S.size()) + 5;
}

// Fills the 33-byte digest field: up to 32 digits, then a zero byte. SQLDigest ignores blanks and
// ASCII case, so two spellings of a statement that differ only in these get the same field and
// match on the other side.
void writeMD5(uint8_t* at, std::string_view SQL) {
    const std::string hex = SQLDigest(SQL);
    std::memcpy(at, hex.data(), std::min<size_t>(hex.size(), 32));
    at[32] = 0;
}

// The SQL3 form: WParam, LParam, Date, Time, then the text as a word-length string at 16.
uint32_t sql3(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, uint8_t Tag, int32_t WParam, int32_t LParam,
              uint32_t Date, uint32_t Time, std::string_view SQL, TjmwPackageOptions Options) {
    const uint32_t text = wordStringSize(SQL);
    // The fields take 16 bytes, and 4 counted zero bytes follow the text. For a 3-character SQL
    // text is 6 and the body 16 + 6 + 4 = 26, which is the text + 20 passed to finish.
    uint8_t* p = room(Buff, 16 + text + 4);
    int32_t pos = WriteIntegerToBuffer(p, WParam, H);
    pos = WriteIntegerToBuffer(p, LParam, pos);
    pos = WriteLongWordToBuffer(p, Date, pos);
    pos = WriteLongWordToBuffer(p, Time, pos);
    WriteWordLengthAnsiStringToBuffer(p, SQL, pos);
    return finish(Buff, Route, Cmd, Tag, text + 20, Options);
}

// The head the SQL2 request and reply share: WParam, LParam, the digest of the SQL text, Date and
// Time; returns the position behind it.
int32_t writeSql2Head(uint8_t* p, int32_t WParam, int32_t LParam, std::string_view SQL, uint32_t Date,
                      uint32_t Time) {
    int32_t pos = WriteIntegerToBuffer(p, WParam, H);
    pos = WriteIntegerToBuffer(p, LParam, pos);
    writeMD5(p + pos, SQL);
    // writeMD5 returns no position, so the 33 bytes of the digest field are skipped by hand here.
    // The whole head is 4 + 4 + 33 + 4 + 4 = 49 bytes, the number its callers use in their size
    // sums.
    pos = WriteLongWordToBuffer(p, Date, pos + 33);
    return WriteLongWordToBuffer(p, Time, pos);
}

// The SQL2 reply form: WParam, LParam, digest, Date, Time, the text as an integer-length string.
uint32_t sql2Reply(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, uint8_t Tag, int32_t WParam, int32_t LParam,
                   std::string_view SQL, uint32_t Date, uint32_t Time, std::string_view Text,
                   TjmwPackageOptions Options) {
    const uint32_t text = intStringSize(Text);
    // The head of 49 bytes, the text and one counted zero byte. A 10-character text gives 49 + 15
    // + 1 = 65, equal to the text + 50 passed to finish.
    uint8_t* p = room(Buff, 49 + text + 1);
    const int32_t pos = writeSql2Head(p, WParam, LParam, SQL, Date, Time);
    WriteIntegerLenghtWordAnsiStringToBuffer(p, Text, pos);
    return finish(Buff, Route, Cmd, Tag, text + 50, Options);
}

// Sends a record byte for byte, so the memory layout of T is the wire layout: T must be packed and
// trivially copyable, and adding or moving a field changes the protocol. No padding byte follows
// the record.
template <class T>
uint32_t fixedRecord(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, uint8_t Tag, const T& Rec,
                     TjmwPackageOptions Options) {
    uint8_t* p = room(Buff, sizeof(T));
    std::memcpy(p + H, &Rec, sizeof(T));
    return finish(Buff, Route, Cmd, Tag, sizeof(T), Options);
}

// A fixed record, then data bytes, then Pad counted bytes.
template <class T>
uint32_t recordWithData(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, const T& Rec,
                        std::span<const uint8_t> Data, uint32_t Pad, TjmwPackageOptions Options) {
    const auto n = static_cast<uint32_t>(Data.size());
    // Widening n before the sum keeps the whole addition in 64 bits. With 10 data bytes and a Pad
    // of 1 the body is the record plus 11 bytes, the last of them a zero left by room.
    uint8_t* p = room(Buff, uint64_t{n} + sizeof(T) + Pad);
    std::memcpy(p + H, &Rec, sizeof Rec);
    // An empty span may hold a null pointer, which memcpy must not be given even for a length of
    // zero.
    if (n) std::memcpy(p + H + sizeof Rec, Data.data(), n);
    return finish(Buff, Route, Cmd, 0, n + sizeof(T) + Pad, Options);
}

// Pos is moved past the string that was read, so consecutive calls walk through the fields;
// callers must read them in the order they were written.
std::string readWordString(const uint8_t* Packet, uint32_t Len, int32_t& Pos) {
    return ReadWordLengthAnsiStringFromBuffer(Packet, Len, Pos);
}

}  // namespace

// ---- records ----

template <size_t N>
void TjmwText<N>::Assign(std::string_view S) {
    // The whole field goes out on the wire, so the old content is cleared first and a shorter text
    // leaves no remains behind it. The copy stops at N - 1 bytes, which keeps the last byte zero:
    // a TjmwText of 11 holds at most 10 bytes of text. The cut counts bytes, not characters.
    std::memset(Data, 0, N);
    std::memcpy(Data, S.data(), std::min(S.size(), N - 1));
}
// Assign is defined in this source file and not in a header, so other sources can link only
// against the widths instantiated here. A record with a text field of a new width needs its own
// line in this list.
template struct TjmwText<11>;
template struct TjmwText<21>;
template struct TjmwText<33>;
template struct TjmwText<255>;
template struct TjmwText<256>;
template struct TjmwText<512>;
template struct TjmwText<1025>;

std::string TjmwRequestCenter_CheckIn::RemoteIP() const {
    return dotted(RemoteIP_Addr);
}
std::string TjmwResponseCenter_Login::RemoteIP() const {
    return dotted(RemoteIP_Addr);
}
std::string TjmwServerStatus::TServerStatus::IP() const {
    return dotted(IP_Addr);
}

// Appends one user behind the record, between UserInfo_Begin and UserInfo_End. The record does not
// know the size of its buffer, so the caller must make sure beforehand that another entry fits.
// Texts too long for their fields are cut by Assign.
void TjmwRequest_UserInfo::AddInfo(std::string_view UserID, std::string_view UserName,
                                   std::string_view Version, uint32_t IP, uint16_t Port,
                                   TDateTime CheckInTime) {
    // Entries start directly behind the count, and the current Count is the index of the next free
    // slot. That is why Count is raised only after the entry is filled.
    auto* e = reinterpret_cast<TUserInfo*>(this + 1) + Count;
    // The memory behind the count was not cleared by UserInfo_Begin, so each entry is zeroed on
    // its own before its fields are set.
    std::memset(static_cast<void*>(e), 0, sizeof(TUserInfo));
    e->UserID.Assign(UserID);
    e->UserName.Assign(UserName);
    e->Version.Assign(Version);
    e->IP = IP;
    e->Port = Port;
    e->CheckInTime = CheckInTime;
    ++Count;
}

// Returns null for a negative index or one at or beyond Count. Only the record's own Count is
// tested; whether the received packet is long enough for that many entries has to be settled by
// the caller.
const TjmwRequest_UserInfo::TUserInfo* TjmwRequest_UserInfo::GetInfo(int Index) const {
    return Index >= 0 && Index < Count ? reinterpret_cast<const TUserInfo*>(this + 1) + Index : nullptr;
}

// Copies one entry into the slot numbered ServerCount and then raises the counter. It tests no
// limit: the ServerStatus builders first have room reserve space for the whole list, which also
// sets the counter to 0.
void TjmwServerStatus::Add(const TServerStatus& Status) {
    std::memcpy(reinterpret_cast<TServerStatus*>(this + 1) + ServerCount, &Status, sizeof Status);
    ++ServerCount;
}

// Gives null outside 0 to ServerCount - 1. The pointer refers into the packet itself, so it is
// valid only as long as the packet's buffer.
const TjmwServerStatus::TServerStatus* TjmwServerStatus::ServerStatus(int Index) const {
    return Index >= 0 && Index < ServerCount ? reinterpret_cast<const TServerStatus*>(this + 1) + Index
                                             : nullptr;
}

// The detail records lie directly behind this head, as TjmwPackCommon::AppendDay writes them. An
// index outside the count gives null, and the result points into the packet's own memory.
const TstkDetailRec* TjmwLocal_AppendDay::GetDetail(int Index) const {
    return Index >= 0 && Index < Count ? reinterpret_cast<const TstkDetailRec*>(this + 1) + Index : nullptr;
}

// Must count exactly what Write puts out, since builders reserve room by it. The 4 + 2 + 8 are A,
// UserLevel and LoginTime. Three empty strings take 3 bytes each, so the smallest result is 9 + 14
// = 23; with WithText and a 2-character Text 7 more bytes make 30. A string of 65,535 bytes or
// more raises EWireError here, before a buffer is touched.
uint32_t TjmwLoginFields::Size(bool WithText) const {
    return wordStringSize(UserID) + wordStringSize(UserName) + wordStringSize(Version) + 4 + 2 + 8 +
           (WithText ? intStringSize(Text) : 0);
}

// Returns the position behind the last field. The order is part of the protocol, and
// Unpack_LoginSuccess reads the same sequence. WithText must be the value given to Size, or the
// reserved room and the written bytes differ.
int32_t TjmwLoginFields::Write(uint8_t* Buffer, int32_t Pos, bool WithText) const {
    Pos = WriteWordLengthAnsiStringToBuffer(Buffer, UserID, Pos);
    Pos = WriteWordLengthAnsiStringToBuffer(Buffer, UserName, Pos);
    Pos = WriteWordLengthAnsiStringToBuffer(Buffer, Version, Pos);
    Pos = WriteLongWordToBuffer(Buffer, A, Pos);
    Pos = WriteWordToBuffer(Buffer, UserLevel, Pos);
    Pos = WriteDoubleToBuffer(Buffer, LoginTime, Pos);
    if (WithText) Pos = WriteIntegerLenghtWordAnsiStringToBuffer(Buffer, Text, Pos);
    return Pos;
}

// ---- route 3 and 5: to the center ----

uint32_t TjmwPackToCenter::CheckLogin(TjmwBuffer Buff, uint32_t RemoteIP, uint16_t RemotePort,
                                      std::span<const uint8_t> LoginBody, TjmwPackageOptions Options) {
    const auto n = static_cast<uint32_t>(LoginBody.size());
    // The 7 bytes are the address (4), the port (2) and one counted zero byte behind the login
    // body.
    uint8_t* p = room(Buff, uint64_t{n} + 7);
    int32_t pos = WriteLongWordToBuffer(p, RemoteIP, H);
    pos = WriteWordToBuffer(p, RemotePort, pos);
    // The client's login body is passed on unchanged behind the address and port.
    // Unpack_CheckLogin therefore finds the three strings directly after those 6 bytes.
    WriteBuffToBuff(p, LoginBody.data(), n, pos);
    return finish(Buff, TCmdType::ToCenter, TCmdID::Login, 0, n + 7, Options);
}

uint32_t TjmwPackToCenter::CheckIn(TjmwBuffer Buff, const TjmwRequestCenter_CheckIn& Info,
                                   TjmwPackageOptions Options) {
    // Tag 255 marks an arrival. CheckOut sends the same command with tag 0, so a receiver tells
    // the two apart by the tag.
    return fixedRecord(Buff, TCmdType::ToCenter, TCmdID::CheckIn, 255, Info, Options);
}

// A departure goes out under the CheckIn command with tag 0 and only the address and port as body:
// 4 + 2 bytes and one counted zero byte make 7.
uint32_t TjmwPackToCenter::CheckOut(TjmwBuffer Buff, uint32_t RemoteIP, uint16_t RemotePort,
                                    TjmwPackageOptions Options) {
    uint8_t* p = room(Buff, 7);
    // The inner call runs first, writes the address and returns the position where the port goes.
    WriteWordToBuffer(p, RemotePort, WriteLongWordToBuffer(p, RemoteIP, H));
    return finish(Buff, TCmdType::ToCenter, TCmdID::CheckIn, 0, 7, Options);
}

// Starts a user list: call this, then AddInfo for each user on the returned record, then
// UserInfo_End with the same buffer. Only the 2 bytes of the count are reserved here. The
// reference points into Buff, so the buffer must stay in place until the packet is finished.
TjmwRequest_UserInfo& TjmwPackToCenter::UserInfo_Begin(TjmwBuffer Buff) {
    uint8_t* p = room(Buff, 2);
    auto& list = *reinterpret_cast<TjmwRequest_UserInfo*>(p + H);
    list.Count = 0;
    return list;
}

uint32_t TjmwPackToCenter::UserInfo_End(TjmwBuffer Buff, TjmwPackageOptions Options) {
    const auto& list = *reinterpret_cast<const TjmwRequest_UserInfo*>(Buff.data() + H);
    // The length is derived from the Count that AddInfo kept in the buffer, so nothing else has to
    // be carried over from UserInfo_Begin.
    const uint32_t entries = uint32_t{list.Count} * sizeof(TjmwRequest_UserInfo::TUserInfo);
    // The body is the count (2), the entries and two counted zero bytes, so an empty list still
    // has a body of 4. The test covers those two bytes as well, because they are written next.
    if (Buff.size() < H + 2 + entries + 2) throw EWireError("user list does not fit its buffer");
    std::memset(Buff.data() + H + 2 + entries, 0, 2);
    return finish(Buff, TCmdType::ToCenter, TCmdID::UserInfo, 0, entries + 4, Options);
}

uint32_t TjmwPackToCenter::ServerStatus(TjmwBuffer Buff,
                                        std::span<const TjmwServerStatus::TServerStatus> Status,
                                        TjmwPackageOptions Options) {
    // 65,535 is the most a Word count can hold. With that limit n * 49 stays near 3.2 million and
    // cannot overflow 32 bits.
    if (Status.size() > 0xFFFF) throw EWireError("too many servers");
    const auto n = static_cast<uint32_t>(Status.size());
    // Two bytes for the count, 49 for each server and one counted zero byte: two servers give 2 *
    // 49 + 3 = 101.
    uint8_t* p = room(Buff, n * 49 + 3);
    auto& list = *reinterpret_cast<TjmwServerStatus*>(p + H);
    // Add takes its slot from the counter in the buffer, which is 0 at this point only because
    // room has cleared the body.
    for (const auto& s : Status) list.Add(s);
    return finish(Buff, TCmdType::ToCenter, TCmdID::ServerStatus, 0, n * 49 + 3, Options);
}

uint32_t TjmwPackToCenter::TableChange(TjmwBuffer Buff, uint8_t Tag, const TjmwRequest_TableChange& Change,
                                       TjmwPackageOptions Options) {
    return fixedRecord(Buff, TCmdType::ToCenter, TCmdID::TableChange, Tag, Change, Options);
}

// Sends the statement itself behind the head the SQL2 replies use, under tag 2. Three counted zero
// bytes close the body: a 6-character SQL gives text = 9 and 49 + 9 + 3 = 61.
uint32_t TjmwPackToCenter::SQL_Publish(TjmwBuffer Buff, int32_t WParam, int32_t LParam, uint32_t Date,
                                       uint32_t Time, std::string_view SQL, TjmwPackageOptions Options) {
    const uint32_t text = wordStringSize(SQL);
    uint8_t* p = room(Buff, 49 + text + 3);
    const int32_t pos = writeSql2Head(p, WParam, LParam, SQL, Date, Time);
    WriteWordLengthAnsiStringToBuffer(p, SQL, pos);
    return finish(Buff, TCmdType::ToCenter, TCmdID::SQL2, 2, text + 52, Options);
}

namespace {

// Market (1), code (6), StartIndex, point count and CheckDate (4 each) take 19 bytes; 5 per point
// and one counted zero byte follow. Two points make a body of 2 * 5 + 20 = 30.
// TjmwPackToClient::BuySellPoint uses the same fields without the closing zero, so its constant is
// 19.
uint32_t bsPoints(TjmwBuffer Buff, uint8_t Route, TstkMarket Market, std::string_view Code,
                  int32_t StartIndex, uint32_t CheckDate, std::span<const TstkBuySellPointRec> Points,
                  TjmwPackageOptions Options) {
    const auto n = static_cast<uint32_t>(Points.size());
    uint8_t* p = room(Buff, uint64_t{n} * 5 + 20);
    p[H] = Market;
    TstkCode code{};
    code = Code;
    std::memcpy(p + H + 1, &code, sizeof code);
    int32_t pos = WriteIntegerToBuffer(p, StartIndex, H + 7);
    pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), pos);
    pos = WriteLongWordToBuffer(p, CheckDate, pos);
    if (n) std::memcpy(p + pos, Points.data(), n * sizeof(TstkBuySellPointRec));
    return finish(Buff, Route, TCmdID::BuySellPoint, 0, n * 5 + 20, Options);
}

}  // namespace

uint32_t TjmwPackToCenter::BuySellPoint(TjmwBuffer Buff, TstkMarket Market, std::string_view Code,
                                        int32_t StartIndex, uint32_t CheckDate,
                                        std::span<const TstkBuySellPointRec> Points,
                                        TjmwPackageOptions Options) {
    return bsPoints(Buff, TCmdType::ToCenter, Market, Code, StartIndex, CheckDate, Points, Options);
}

uint32_t TjmwPackToCenter::PublishData(TjmwBuffer Buff, int32_t DataID, std::span<const uint8_t> Data,
                                       TjmwPackageOptions Options) {
    const auto n = static_cast<uint32_t>(Data.size());
    // DataID takes 4 bytes, and one counted zero byte closes the body behind the data.
    uint8_t* p = room(Buff, uint64_t{n} + 5);
    WriteBuffToBuff(p, Data.data(), n, WriteIntegerToBuffer(p, DataID, H));
    return finish(Buff, TCmdType::ToCenter, TCmdID::Publish, 0, n + 5, Options);
}

// Goes out on the notifier's route to the center, not on the ToCenter route of its neighbours. The
// body is the count (2), Date and Time (4 each), 23 bytes per score and one counted zero byte:
// three scores give 3 * 23 + 11 = 80. More than 65,535 scores are refused, as the count is a Word.
uint32_t TjmwPackToCenter::ScoreUpdate(TjmwBuffer Buff, uint32_t Date, uint32_t Time,
                                       std::span<const TstkScore> Scores, TjmwPackageOptions Options) {
    if (Scores.size() > 0xFFFF) throw EWireError("too many scores");
    const auto n = static_cast<uint32_t>(Scores.size());
    uint8_t* p = room(Buff, uint64_t{n} * 23 + 11);
    int32_t pos = WriteWordToBuffer(p, static_cast<uint16_t>(n), H);
    pos = WriteLongWordToBuffer(p, Date, pos);
    pos = WriteLongWordToBuffer(p, Time, pos);
    if (n) std::memcpy(p + pos, Scores.data(), n * sizeof(TstkScore));
    return finish(Buff, TCmdType::NotifierToCenter, TCmdID::ScoreFull, 0, n * 23 + 11, Options);
}

// The counterpart of CheckLogin. The reads share one running position, so their order must stay
// that of the writes: address, port, then the three strings. The closing zero byte is not read.
void TjmwPackToCenter::Unpack_CheckLogin(const uint8_t* Packet, uint32_t Len, std::string& UserID,
                                         std::string& Password, std::string& Version, uint32_t& RemoteIP,
                                         uint16_t& RemotePort) {
    int32_t pos = H;
    RemoteIP = ReadLongwordFromBuffer(Packet, Len, pos);
    RemotePort = ReadWordFromBuffer(Packet, Len, pos);
    UserID = readWordString(Packet, Len, pos);
    Password = readWordString(Packet, Len, pos);
    Version = readWordString(Packet, Len, pos);
}

// ---- user server and data server ----

uint32_t TjmwPackUserServerToDataServer::Logout(TjmwBuffer Buff, const TjmwResponse_Kick& User,
                                                TjmwPackageOptions Options) {
    return fixedRecord(Buff, TCmdType::ToCenter, TCmdID::Logout, 0, User, Options - kCompress);
}

uint32_t TjmwPackUserServerToDataServer::SQL(TjmwBuffer Buff, int32_t WParam, int32_t LParam, uint32_t Date,
                                             uint32_t Time, std::string_view SQL,
                                             TjmwPackageOptions Options) {
    // Compression is taken out of the options here, and the same is done for Logout and Kickoff
    // between these two servers. Encryption stays as the caller chose it.
    return sql3(Buff, TCmdType::ToCenter, TCmdID::SQL2, 0, WParam, LParam, Date, Time, SQL,
                Options - kCompress);
}

uint32_t TjmwPackDataServerToUserServer::Kickoff(TjmwBuffer Buff, const TjmwResponse_Kick& User,
                                                 TjmwPackageOptions Options) {
    return fixedRecord(Buff, TCmdType::FromCenter, TCmdID::Kickoff, 0, User, Options - kCompress);
}

// ---- route 4: from the center ----

uint32_t TjmwPackFromCenter::LoginSuccess(TjmwBuffer Buff, uint32_t RemoteIP, uint16_t RemotePort,
                                          const TjmwLoginFields& Fields, TjmwPackageOptions Options) {
    // Text is not part of this form, so the size is taken without it. The 7 further bytes are the
    // address, the port and one counted zero byte: with empty strings the body is 23 + 7 = 30.
    const uint32_t n = Fields.Size(false);
    uint8_t* p = room(Buff, uint64_t{n} + 7);
    int32_t pos = WriteLongWordToBuffer(p, RemoteIP, H);
    pos = WriteWordToBuffer(p, RemotePort, pos);
    Fields.Write(p, pos, false);
    return finish(Buff, TCmdType::FromCenter, TCmdID::Login, TCmdResult::Success, n + 7, Options);
}

uint32_t TjmwPackFromCenter::SQL_DEL(TjmwBuffer Buff, std::string_view SQL, TjmwPackageOptions Options) {
    uint8_t* p = room(Buff, 42);
    // Only the digest is filled in. The 8 bytes before it, where other SQL packets carry WParam
    // and LParam, stay zero from room, which keeps the digest at its usual offset. 8 + 33 and one
    // counted zero byte make 42.
    writeMD5(p + H + 8, SQL);
    return finish(Buff, TCmdType::FromCenter, TCmdID::SQL, 3, 42, Options);
}

uint32_t TjmwPackFromCenter::SQL(TjmwBuffer Buff, uint8_t Tag, int32_t WParam, int32_t LParam,
                                 std::string_view SQL, uint32_t Date, uint32_t Time, std::string_view Text,
                                 TjmwPackageOptions Options) {
    return sql2Reply(Buff, TCmdType::FromCenter, TCmdID::SQL2, Tag, WParam, LParam, SQL, Date, Time, Text,
                     Options);
}

uint32_t TjmwPackFromCenter::BuySellPoint(TjmwBuffer Buff, TstkMarket Market, std::string_view Code,
                                          int32_t StartIndex, uint32_t CheckDate,
                                          const TstkBuySellPointRec& Point, TjmwPackageOptions Options) {
    return bsPoints(Buff, TCmdType::ToCenter, Market, Code, StartIndex, CheckDate, std::span(&Point, 1),
                    Options);
}

uint32_t TjmwPackFromCenter::TransFile(TjmwBuffer Buff, const TjmwTrans_HQFile& File,
                                       std::span<const uint8_t> Data, TjmwPackageOptions Options) {
    // This transfer gives up encryption and keeps the caller's choice on compression.
    // TjmwPackCenterServerToDataServer::TransFile does the opposite: it drops compression and
    // leaves encryption alone.
    return recordWithData(Buff, TCmdType::FromCenter, TCmdID::TransFile, File, Data, 1, Options - kEncrypt);
}

void TjmwPackFromCenter::Unpack_Login(const uint8_t* Packet, uint32_t Len, std::string& UserID,
                                      std::string& Password, std::string& Version) {
    // Skips the address (4) and port (2) that CheckLogin puts in front of the strings.
    int32_t pos = H + 6;
    UserID = readWordString(Packet, Len, pos);
    Password = readWordString(Packet, Len, pos);
    Version = readWordString(Packet, Len, pos);
}

void TjmwPackFromCenter::Unpack_LoginSuccess(const uint8_t* Packet, uint32_t Len, TjmwLoginFields& Fields) {
    // The first 6 body bytes are the address and port written by LoginSuccess; the login fields
    // begin behind them in the order of TjmwLoginFields::Write.
    int32_t pos = H + 6;
    Fields.UserID = readWordString(Packet, Len, pos);
    Fields.UserName = readWordString(Packet, Len, pos);
    Fields.Version = readWordString(Packet, Len, pos);
    Fields.A = ReadLongwordFromBuffer(Packet, Len, pos);
    Fields.UserLevel = ReadWordFromBuffer(Packet, Len, pos);
    Fields.LoginTime = ReadDoubleFromBuffer(Packet, Len, pos);
    // The packet carries no Text, so an old value in a reused Fields object is removed instead of
    // being taken for part of this login.
    Fields.Text.clear();
}

// ---- routes 5, 6 and 7 ----

uint32_t TjmwPackNotifierToCenter::Account(TjmwBuffer Buff, std::string_view UserID,
                                           TjmwPackageOptions Options) {
    // Value-initialised, because the whole record is sent and fields not set here must go out as
    // zeros.
    TjmwNotify_Account rec{};
    rec.UserID.Assign(UserID);
    return fixedRecord(Buff, TCmdType::NotifierToCenter, TCmdID::Account, 0, rec, Options - kCompress);
}

uint32_t TjmwPackNotifierToCenter::SQL2(TjmwBuffer Buff, int32_t WParam, int32_t LParam, uint32_t Date,
                                        uint32_t Time, std::string_view SQL, TjmwPackageOptions Options) {
    return sql3(Buff, TCmdType::NotifierToCenter, TCmdID::SQL2, 0, WParam, LParam, Date, Time, SQL,
                Options - kCompress);
}

uint32_t TjmwPackNotifierToCenter::DataChanged(TjmwBuffer Buff, const TjmwNotify_DataChanged& Change,
                                               std::span<const uint8_t> Extra, TjmwPackageOptions Options) {
    // Pad is 0 here: the extra data ends the packet with no zero byte behind it, unlike the file
    // transfers, which add one.
    return recordWithData(Buff, TCmdType::NotifierToCenter, TCmdID::DataChanged, Change, Extra, 0,
                          Options - kCompress);
}

uint32_t TjmwPackDataServerToCenterServer::ServerLogin(TjmwBuffer Buff, const TjmwRequest_ServerLogin& Login,
                                                       TjmwPackageOptions Options) {
    return fixedRecord(Buff, TCmdType::DataServerToCenterServer, TCmdID::ServerLogin, 0, Login,
                       Options - kCompress);
}

uint32_t TjmwPackDataServerToCenterServer::Kickoff(TjmwBuffer Buff, std::string_view UserCode,
                                                   TjmwPackageOptions Options) {
    TjmwRequest_Kick rec{};
    rec.UserCode.Assign(UserCode);
    return fixedRecord(Buff, TCmdType::DataServerToCenterServer, TCmdID::Kickoff, 0, rec,
                       Options - kCompress);
}

uint32_t TjmwPackDataServerToCenterServer::CheckIn(TjmwBuffer Buff, const TjmwRequestCenter_CheckIn& Info,
                                                   TjmwPackageOptions Options) {
    // The same packet as TjmwPackToCenter::CheckIn, with the ToCenter route, tag 255 and the
    // caller's options left as they are.
    return fixedRecord(Buff, TCmdType::ToCenter, TCmdID::CheckIn, 255, Info, Options);
}

uint32_t TjmwPackCenterServerToDataServer::ServerLogin(TjmwBuffer Buff, uint8_t LoginResult, bool SaveCache,
                                                       TjmwPackageOptions Options) {
    // The initialiser follows the order of the record's members, so reordering them in the struct
    // would silently change what is sent.
    TjmwResponse_ServerLogin rec{LoginResult, BooleanEx(SaveCache)};
    return fixedRecord(Buff, TCmdType::CenterServerToDataServer, TCmdID::ServerLogin, 0, rec,
                       Options - kCompress);
}

uint32_t TjmwPackCenterServerToDataServer::Kickoff(TjmwBuffer Buff, const TjmwResponse_Kick& User,
                                                   TjmwPackageOptions Options) {
    return fixedRecord(Buff, TCmdType::CenterServerToDataServer, TCmdID::Kickoff, 0, User,
                       Options - kCompress);
}

uint32_t TjmwPackCenterServerToDataServer::SQL2(TjmwBuffer Buff, int32_t WParam, int32_t LParam,
                                                std::string_view SQL, uint32_t Date, uint32_t Time,
                                                std::string_view Text, TjmwPackageOptions Options) {
    return sql2Reply(Buff, TCmdType::CenterServerToDataServer, TCmdID::SQL2, 0, WParam, LParam, SQL, Date,
                     Time, Text, Options - kCompress);
}

uint32_t TjmwPackCenterServerToDataServer::TransFile(TjmwBuffer Buff, const TjmwTransFile& File,
                                                     std::span<const uint8_t> Data,
                                                     TjmwPackageOptions Options) {
    // Record, data and one counted zero byte, under the TransHQFile command, whereas the
    // FromCenter transfer uses TransFile.
    return recordWithData(Buff, TCmdType::CenterServerToDataServer, TCmdID::TransHQFile, File, Data, 1,
                          Options - kCompress);
}

// ---- route 0 ----

uint32_t TjmwPackLocal::Logout(TjmwBuffer Buff, const TjmwResponse_Kick& User, TjmwPackageOptions Options) {
    return fixedRecord(Buff, TCmdType::Local, TCmdID::Logout, 0, User, Options - kCompress);
}

uint32_t TjmwPackLocal::Update_DTypeRec(TjmwBuffer Buff, const TjmwLocal_DType& Rec,
                                        std::span<const uint8_t> Data, TjmwPackageOptions Options) {
    return recordWithData(Buff, TCmdType::Local, TCmdID::DTypeRecUpdate, Rec, Data, 1, Options - kCompress);
}

uint32_t TjmwPackLocal::UpdateFullSQL(TjmwBuffer Buff, const TjmwRequest_FullSQL& Rec,
                                      TjmwPackageOptions Options) {
    return fixedRecord(Buff, TCmdType::Local, TCmdID::UpdateFullSQL, 0, Rec, Options - kCompress);
}

uint32_t TjmwPackCommon::AppendDay(std::span<uint8_t> Buff, TstkMarket Market, uint32_t Date,
                                   std::span<const TstkDetailRec> Details) {
    const auto n = static_cast<uint32_t>(Details.size());
    // Market (1), count (4), Date (4) and one counted zero byte are the 10 bytes around the
    // records. The count is a 32-bit integer, so the 65,535 limit of the Word-counted lists does
    // not apply.
    uint8_t* p = room(Buff, uint64_t{n} * sizeof(TstkDetailRec) + 10);
    p[H] = Market;
    int32_t pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), H + 1);
    pos = WriteLongWordToBuffer(p, Date, pos);
    if (n) std::memcpy(p + pos, Details.data(), n * sizeof(TstkDetailRec));
    // Local packets of this group are finished with no options, so callers have none to pass.
    return finish(Buff, TCmdType::Local, TCmdID::AppendDay, 0, n * sizeof(TstkDetailRec) + 10,
                  TjmwPackageOptions::NONE);
}

namespace {

// Shared body of the three date-only local notices: 4 bytes of Date and one counted zero byte.
// They differ only in their command.
uint32_t localDate(std::span<uint8_t> Buff, uint16_t Cmd, uint32_t Date) {
    uint8_t* p = room(Buff, 5);
    WriteLongWordToBuffer(p, Date, H);
    return finish(Buff, TCmdType::Local, Cmd, 0, 5, TjmwPackageOptions::NONE);
}

}  // namespace

uint32_t TjmwPackCommon::UpdatePlateCodeName(std::span<uint8_t> Buff, uint32_t Date) {
    return localDate(Buff, TCmdID::UpdatePlateCodeName, Date);
}
uint32_t TjmwPackCommon::UpdateCQ(std::span<uint8_t> Buff, uint32_t Date) {
    return localDate(Buff, TCmdID::UpdateCQ, Date);
}
uint32_t TjmwPackCommon::UpdateBSP(std::span<uint8_t> Buff, uint32_t Date) {
    return localDate(Buff, TCmdID::UpdateBSP, Date);
}

uint32_t TjmwPackCommon::UpdateScore(std::span<uint8_t> Buff, uint32_t Date, TstkMarket Market) {
    uint8_t* p = room(Buff, 6);
    // The write of Date returns the position behind it, H + 4, and Market goes there. One counted
    // zero byte brings the body to 6.
    p[WriteLongWordToBuffer(p, Date, H)] = Market;
    return finish(Buff, TCmdType::Local, TCmdID::UpdateScore, 0, 6, TjmwPackageOptions::NONE);
}

// Turns a received login-success packet into its confirmation in place. Only the route and command
// change; tag, options and body stay, so the center gets back the address, port and login fields
// it sent.
void TjmwPackCommon::LoginSuccess_to_LoginConfirm(uint8_t* Packet, uint32_t Len) {
    if (Len < H) throw EWireError("short packet: no header to turn into a check-in confirmation");
    auto* head = reinterpret_cast<TjmwFullHead*>(Packet);
    head->CmdType = TCmdType::ToCenter;
    head->CmdID = TCmdID::CheckIn;
    // Has to run after the changes above, since the header's check must match the new route and
    // command.
    head->CalcCheckResult();
}

// ---- route 2: replies to clients ----

namespace {

constexpr uint8_t kToClient = TCmdType::ToClient;

// Writes the 6-byte code field. The value is zeroed before the assignment so that a short code has
// defined bytes behind it, and it is copied with memcpy because the target may lie at an unaligned
// offset such as H + 1.
void putCode(uint8_t* at, std::string_view Code) {
    TstkCode c{};
    std::memset(&c, 0, sizeof c);
    c = Code;
    std::memcpy(at, &c, sizeof c);
}

// The same for the 10-byte code field. The two widths shift everything behind them: a field
// following the code at body offset 1 starts at 7 with putCode and at 11 here.
void putLCode(uint8_t* at, std::string_view Code) {
    TstkLCode c{};
    std::memset(&c, 0, sizeof c);
    c = Code;
    std::memcpy(at, &c, sizeof c);
}

template <class T>
void putList(uint8_t* at, std::span<const T> List) {
    // Skips the copy for an empty list, whose data pointer may be null. The caller must already
    // have counted the list's bytes in its call to room.
    if (!List.empty()) std::memcpy(at, List.data(), List.size_bytes());
}

// Raises an error instead of cutting the count down: 65,536 entries would otherwise be announced
// as 0. What completes the error message.
uint16_t wordCount(size_t n, const char* what) {
    if (n > 0xFFFF) throw EWireError(std::string("too many entries in ") + what);
    return static_cast<uint16_t>(n);
}

// A list behind a head of Head bytes whose last Word is the count; DataLength = Head + list + Pad.
template <class T>
uint32_t countedList(TjmwBuffer Buff, uint16_t Cmd, uint8_t Tag, const uint8_t* HeadBytes, uint32_t Head,
                     std::span<const T> List, uint32_t Pad, TjmwPackageOptions Options, const char* What) {
    // Head includes the count's own 2 bytes, while HeadBytes supplies only the Head - 2 bytes
    // before them. A quote reply has Head 12: ten bytes from the caller, the count at body offset
    // 10 and the first entry at 12.
    const uint16_t n = wordCount(List.size(), What);
    const uint32_t body = Head + n * static_cast<uint32_t>(sizeof(T));
    uint8_t* p = room(Buff, uint64_t{body} + Pad);
    std::memcpy(p + H, HeadBytes, Head - 2);
    WriteWordToBuffer(p, n, static_cast<int32_t>(H + Head - 2));
    putList(p + H + Head, List);
    return finish(Buff, kToClient, Cmd, Tag, body + Pad, Options);
}

// Two 32-bit values without a gap, so the struct can be handed on as 8 raw head bytes.
struct DateTimeHead {
    uint32_t Date, Time;
};

// The head is Market, the Closed flag as 0 or 1, Date at 2 and Time at 6: 10 bytes, or 12 with the
// count. Date and Time go in by memcpy because the array offers no alignment for them. Pad lets
// full and single replies share this code: FullHQ passes 1 and SingleHQ 0.
uint32_t quotes(TjmwBuffer Buff, uint16_t Cmd, TstkMarket Market, bool Closed, uint32_t Date, uint32_t Time,
                std::span<const TstkDetailRec> Details, uint32_t Pad, TjmwPackageOptions Options) {
    uint8_t head[10];
    head[0] = Market;
    head[1] = Closed ? 1 : 0;
    std::memcpy(head + 2, &Date, 4);
    std::memcpy(head + 6, &Time, 4);
    return countedList(Buff, Cmd, 0, head, 12, Details, Pad, Options, "a quote reply");
}

uint32_t codeNames(TjmwBuffer Buff, uint16_t Cmd, TstkMarket Market, uint32_t Date, uint32_t Time,
                   std::span<const TstkCodeNameEx> Codes, TjmwPackageOptions Options) {
    uint8_t head[9];
    head[0] = Market;
    std::memcpy(head + 1, &Date, 4);
    std::memcpy(head + 5, &Time, 4);
    // Market, Date and Time take 9 bytes and the count 2, hence the head of 11. One counted zero
    // byte follows the list.
    return countedList(Buff, Cmd, 0, head, 11, Codes, 1, Options, "a code table");
}

// For lists whose head is just Date and Time: 8 bytes and the count make 10, followed by the
// entries and one counted zero byte.
template <class T>
uint32_t datedList(TjmwBuffer Buff, uint16_t Cmd, uint32_t Date, uint32_t Time, std::span<const T> List,
                   TjmwPackageOptions Options, const char* What) {
    const DateTimeHead head{Date, Time};
    return countedList(Buff, Cmd, 0, reinterpret_cast<const uint8_t*>(&head), 10, List, 1, Options, What);
}

uint32_t dayDetail(TjmwBuffer Buff, uint16_t Cmd, TstkMarket Market, bool IsIndex, std::string_view Code,
                   float Open, float High, float Low, float PrvClose,
                   std::span<const TstkMinuteDetail> Minutes, TjmwPackageOptions Options) {
    size_t kept = 0;
    // Minutes with HourMinute 0 are left out. They are counted in a pass of their own because the
    // size check and the count field both come before the entries. The loop further down must skip
    // by the same condition, or the count would not match the entries.
    for (const auto& m : Minutes) kept += m.HourMinute != 0;
    const uint16_t n = wordCount(kept, "a minute reply");
    // The 30 bytes are Market, the index flag, a 10-byte code, four prices of 4 bytes and the
    // count; each kept minute takes 2 + 3 * 4 = 14. Three minutes of which one is empty give 30 +
    // 28 + 1 = 59.
    uint8_t* p = room(Buff, 30 + uint64_t{n} * 14 + 1);
    p[H] = Market;
    p[H + 1] = IsIndex ? 1 : 0;
    putLCode(p + H + 2, Code);
    int32_t pos = WriteSingleToBuffer(p, Open, H + 12);
    pos = WriteSingleToBuffer(p, High, pos);
    pos = WriteSingleToBuffer(p, Low, pos);
    pos = WriteSingleToBuffer(p, PrvClose, pos);
    pos = WriteWordToBuffer(p, n, pos);
    for (const auto& m : Minutes) {
        if (m.HourMinute == 0) continue;
        pos = WriteWordToBuffer(p, m.HourMinute, pos);
        pos = WriteSingleToBuffer(p, m.Close, pos);
        pos = WriteSingleToBuffer(p, m.Volume, pos);
        pos = WriteSingleToBuffer(p, m.Amount, pos);
    }
    return finish(Buff, kToClient, Cmd, TCmdTag::Request, n * 14u + 31, Options);
}

// Answers with a bool instead of raising EWireError when the buffer is too small, so a caller can
// ask for the size first, allocate and call again. Data is copied as it comes, and DayCount is
// sent as given without being compared with it.
bool activityDays(TjmwBuffer Buff, uint16_t Cmd, TstkMarket Market, std::string_view Code, int32_t StartIndex,
                  int32_t DayCount, uint32_t CheckVal, std::span<const uint8_t> Data, uint32_t& OutLen,
                  TjmwPackageOptions Options) {
    const auto n = static_cast<uint32_t>(Data.size());
    // Set before either early return, so the caller learns the packet length even when nothing is
    // written. With 40 data bytes it is 15 + 40 + 20 = 75. On success the value returned by finish
    // replaces it.
    OutLen = H + n + 20;
    // A null data pointer marks the pure size query; a real buffer that is merely too small
    // reaches the next test and gets false.
    if (Buff.data() == nullptr) return true;
    if (Buff.size() < uint64_t{n} + 36) return false;
    // Market (1), code (6) and three 4-byte fields are 19 bytes; the twentieth is a counted zero
    // byte behind the data.
    uint8_t* p = room(Buff, uint64_t{n} + 20);
    p[H] = Market;
    putCode(p + H + 1, Code);
    int32_t pos = WriteIntegerToBuffer(p, StartIndex, H + 7);
    pos = WriteIntegerToBuffer(p, DayCount, pos);
    pos = WriteLongWordToBuffer(p, CheckVal, pos);
    if (n) std::memcpy(p + pos, Data.data(), n);
    OutLen = finish(Buff, kToClient, Cmd, 0, n + 20, Options);
    return true;
}

}  // namespace

uint32_t TjmwPackToClient::HeartBeat(TjmwBuffer Buff, Options AOptions) {
    // A body of 0 makes this a pure check that the header fits.
    room(Buff, 0);
    return finish(Buff, kToClient, TCmdID::HeartBeat, 0, 0, AOptions);
}

uint32_t TjmwPackToClient::LoginSuccess(TjmwBuffer Buff, const TjmwLoginFields& Fields, Options AOptions) {
    // An empty Text is left out altogether, length field included, so the body ends after
    // LoginTime and the zero byte. Size and Write get the same flag to stay in step.
    const bool withText = !Fields.Text.empty();
    const uint32_t n = Fields.Size(withText);
    uint8_t* p = room(Buff, uint64_t{n} + 1);
    Fields.Write(p, H, withText);
    return finish(Buff, kToClient, TCmdID::Login, TCmdResult::Success, n + 1, AOptions);
}

// Passes the center's login answer on to the client without the 6 bytes of address and port. The
// tag is kept, so a refusal arrives as a refusal. Buff must not overlap CenterPacket, because room
// clears the new body before the old one is copied.
uint32_t TjmwPackToClient::LoginResult(TjmwBuffer Buff, const uint8_t* CenterPacket, uint32_t Len) {
    if (Len < H) throw EWireError("short center login packet");
    const auto& head = *reinterpret_cast<const TjmwFullHead*>(CenterPacket);
    // Takes the smaller of the received size and the length in the header, so neither surplus
    // bytes nor a header announcing too much leads to a read beyond the packet.
    const uint32_t total = std::min<uint32_t>(Len, uint32_t{head.Header.Length});
    if (total < H + 6) throw EWireError("short center login packet");
    // The test above keeps this from wrapping below zero. A center packet with empty strings has
    // 15 + 30 = 45 bytes, and 45 - 15 - 6 leaves 24: the 23 bytes of login fields and the closing
    // zero, the same body LoginSuccess builds without Text.
    const uint32_t n = total - H - 6;
    uint8_t* p = room(Buff, n);
    std::memcpy(p + H, CenterPacket + H + 6, n);
    return finish(Buff, kToClient, TCmdID::Login, head.CmdTag, n, TjmwPackageOptions::NONE);
}

uint32_t TjmwPackToClient::LoginResult(TjmwBuffer Buff, uint8_t Tag, Options AOptions) {
    room(Buff, 0);
    // The answer is carried by the tag alone; the body is empty.
    return finish(Buff, kToClient, TCmdID::Login, Tag, 0, AOptions);
}

uint32_t TjmwPackToClient::LoginSuccessNew(TjmwBuffer Buff,
                                           std::span<const TjmwResponse_LoginNew::TModuleType> Modules,
                                           const TjmwLoginFields& Fields, Options AOptions) {
    const uint16_t m = wordCount(Modules.size(), "a module list");
    const uint32_t fields = Fields.Size(false);
    // The module count (2), 24 bytes per module, the login fields and two counted zero bytes. One
    // module and empty strings give 24 + 23 + 4 = 51.
    uint8_t* p = room(Buff, uint64_t{m} * 24 + fields + 4);
    int32_t pos = WriteWordToBuffer(p, m, H);
    putList(p + pos, Modules);
    // putList returns no position, so the start of the login fields is computed from the module
    // count; 24 must remain the size of TModuleType.
    Fields.Write(p, pos + m * 24, false);
    return finish(Buff, kToClient, TCmdID::LoginNew, TCmdResult::Success, m * 24u + fields + 4, AOptions);
}

uint32_t TjmwPackToClient::ServerStatus(TjmwBuffer Buff,
                                        std::span<const TjmwServerStatus::TServerStatus> Status,
                                        Options AOptions) {
    const uint16_t n = wordCount(Status.size(), "a server list");
    uint8_t* p = room(Buff, n * 49u + 3);
    auto& list = *reinterpret_cast<TjmwServerStatus*>(p + H);
    for (const auto& s : Status) list.Add(s);
    return finish(Buff, kToClient, TCmdID::ServerStatus, 0, n * 49u + 3, AOptions);
}

uint32_t TjmwPackToClient::SQL(TjmwBuffer Buff, uint8_t Tag, int32_t WParam, int32_t LParam,
                               std::string_view ASQL, std::string_view Text, Options AOptions) {
    const uint32_t text = intStringSize(Text);
    // The head is 41 bytes, as this form has no Date and Time: WParam, LParam and the 33-byte
    // digest. One counted zero byte follows the text.
    uint8_t* p = room(Buff, 41 + uint64_t{text} + 1);
    int32_t pos = WriteIntegerToBuffer(p, WParam, H);
    pos = WriteIntegerToBuffer(p, LParam, pos);
    writeMD5(p + pos, ASQL);
    WriteIntegerLenghtWordAnsiStringToBuffer(p, Text, pos + 33);
    return finish(Buff, kToClient, TCmdID::SQL, Tag, text + 42, AOptions);
}

uint32_t TjmwPackToClient::SQL2(TjmwBuffer Buff, int32_t WParam, int32_t LParam, std::string_view ASQL,
                                uint32_t Date, uint32_t Time, std::string_view Text, Options AOptions) {
    return sql2Reply(Buff, kToClient, TCmdID::SQL2, TCmdTag::Request, WParam, LParam, ASQL, Date, Time, Text,
                     AOptions);
}

uint32_t TjmwPackToClient::SQLCacheTime(TjmwBuffer Buff, std::string_view ASQL, TDateTime DateTime,
                                        Options AOptions) {
    // The digest field (33) and an 8-byte date-time value; no zero byte is added.
    uint8_t* p = room(Buff, 41);
    writeMD5(p + H, ASQL);
    WriteDoubleToBuffer(p, DateTime, H + 33);
    return finish(Buff, kToClient, TCmdID::SQLCacheTime, 0, 41, AOptions);
}

uint32_t TjmwPackToClient::FullHQ(TjmwBuffer Buff, TstkMarket Market, bool Closed, uint32_t Date,
                                  uint32_t Time, std::span<const TstkDetailRec> Details, Options AOptions) {
    return quotes(Buff, TCmdID::FullHQ, Market, Closed, Date, Time, Details, 1, AOptions);
}

uint32_t TjmwPackToClient::SingleHQ(TjmwBuffer Buff, TstkMarket Market, bool Closed, uint32_t Date,
                                    uint32_t Time, std::span<const TstkDetailRec> Details, Options AOptions) {
    return quotes(Buff, TCmdID::SingleHQ, Market, Closed, Date, Time, Details, 0, AOptions);
}

uint32_t TjmwPackToClient::CodeName(TjmwBuffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                    std::span<const TstkCodeNameEx> Codes, Options AOptions) {
    return codeNames(Buff, TCmdID::CodeName, Market, Date, Time, Codes, AOptions);
}

uint32_t TjmwPackToClient::CodeName2(TjmwBuffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                     std::span<const TstkCodeNameEx> Codes, Options AOptions) {
    return codeNames(Buff, TCmdID::CodeName2, Market, Date, Time, Codes, AOptions);
}

uint32_t TjmwPackToClient::DayData(TjmwBuffer Buff, uint8_t Tag, TstkMarket Market, std::string_view Code,
                                   const TstkDayRec& Current, int32_t StartIndex,
                                   std::span<const TstkDayRec> Days, Options AOptions) {
    const auto n = static_cast<uint32_t>(Days.size());
    // The 47 bytes are Market, a 10-byte code, the 28 bytes of Current, StartIndex and the count.
    // Each day adds 28 and one counted zero byte closes the body: 2 days give 47 + 56 + 1 = 104.
    uint8_t* p = room(Buff, 47 + uint64_t{n} * 28 + 1);
    p[H] = Market;
    putLCode(p + H + 1, Code);
    std::memcpy(p + H + 11, &Current, sizeof Current);  // date and the six figures, in that order
    int32_t pos = WriteIntegerToBuffer(p, StartIndex, H + 39);
    pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), pos);
    putList(p + pos, Days);
    return finish(Buff, kToClient, TCmdID::DayData, Tag, n * 28 + 48, AOptions);
}

uint32_t TjmwPackToClient::DayDetail(TjmwBuffer Buff, TstkMarket Market, bool IsIndex, std::string_view Code,
                                     float Open, float High, float Low, float PrvClose,
                                     std::span<const TstkMinuteDetail> Minutes, Options AOptions) {
    return dayDetail(Buff, TCmdID::DayDetail, Market, IsIndex, Code, Open, High, Low, PrvClose, Minutes,
                     AOptions);
}

uint32_t TjmwPackToClient::DayDetail2(TjmwBuffer Buff, TstkMarket Market, bool IsIndex, std::string_view Code,
                                      float Open, float High, float Low, float PrvClose,
                                      std::span<const TstkMinuteDetail> Minutes, Options AOptions) {
    return dayDetail(Buff, TCmdID::DayDetail2, Market, IsIndex, Code, Open, High, Low, PrvClose, Minutes,
                     AOptions);
}

uint32_t TjmwPackToClient::MinuteData(TjmwBuffer Buff, TstkMarket Market, std::string_view Code,
                                      std::span<const TstkMinuteDetail> Minutes, Options AOptions) {
    uint32_t kept = 0;
    for (const auto& m : Minutes) kept += m.HourMinute != 0;
    // Unlike dayDetail, this sends the full 26-byte record of each kept minute. Market, a 10-byte
    // code and a 32-bit count take 15 bytes; minutes with HourMinute 0 are neither counted nor
    // sent.
    uint8_t* p = room(Buff, 15 + uint64_t{kept} * 26 + 1);
    p[H] = Market;
    putLCode(p + H + 1, Code);
    int32_t pos = WriteIntegerToBuffer(p, static_cast<int32_t>(kept), H + 11);
    for (const auto& m : Minutes) {
        if (m.HourMinute == 0) continue;
        std::memcpy(p + pos, &m, sizeof m);
        pos += sizeof m;
    }
    return finish(Buff, kToClient, TCmdID::MinuteData, TCmdTag::Request, kept * 26 + 16, AOptions);
}

uint32_t TjmwPackToClient::IlvoDayData(TjmwBuffer Buff, uint8_t Tag, TstkMarket Market, std::string_view Code,
                                       const TstkIlvoDataDay& LastDay, int32_t StartIndex,
                                       std::span<const TstkIlvoDataDay> Days, Options AOptions) {
    const auto n = static_cast<uint32_t>(Days.size());
    // Laid out like DayData but with 20-byte records: 1 + 10 + 20 + 4 + 4 = 39 bytes stand before
    // the list, and one counted zero byte after it.
    uint8_t* p = room(Buff, 39 + uint64_t{n} * 20 + 1);
    p[H] = Market;
    putLCode(p + H + 1, Code);
    std::memcpy(p + H + 11, &LastDay, sizeof LastDay);
    int32_t pos = WriteIntegerToBuffer(p, StartIndex, H + 31);
    pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), pos);
    putList(p + pos, Days);
    return finish(Buff, kToClient, TCmdID::IlvoDayData, Tag, n * 20 + 40, AOptions);
}

uint32_t TjmwPackToClient::IlvoDetailData(TjmwBuffer Buff, TstkMarket Market, const TstkIlvoRealtime& Rec,
                                          Options AOptions) {
    uint8_t* p = room(Buff, 35);
    p[H] = Market;
    std::memcpy(p + H + 1, &Rec, sizeof Rec);
    return finish(Buff, kToClient, TCmdID::IlvoRealtime, 0, 35, AOptions);
}

namespace {

// Here the count is a 32-bit integer directly behind Market and before Date and Time, so
// countedList, which puts a Word count last, cannot build it. Both callers send the IlvoDetailFull
// command and differ only in Pad: 0 for SingleIlvoHQ, 1 for IlvoDetailFull.
uint32_t ilvoList(TjmwBuffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                  std::span<const TstkIlvoDetail> Details, uint32_t Pad, TjmwPackageOptions Options) {
    const auto n = static_cast<uint32_t>(Details.size());
    uint8_t* p = room(Buff, 13 + uint64_t{n} * 26 + Pad);
    p[H] = Market;
    int32_t pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), H + 1);
    pos = WriteLongWordToBuffer(p, Date, pos);
    pos = WriteLongWordToBuffer(p, Time, pos);
    putList(p + pos, Details);
    return finish(Buff, TCmdType::ToClient, TCmdID::IlvoDetailFull, 0, n * 26 + 13 + Pad, Options);
}

}  // namespace

uint32_t TjmwPackToClient::SingleIlvoHQ(TjmwBuffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                        std::span<const TstkIlvoDetail> Details, Options AOptions) {
    return ilvoList(Buff, Market, Date, Time, Details, 0, AOptions);
}

uint32_t TjmwPackToClient::IlvoDetailFull(TjmwBuffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                          std::span<const TstkIlvoDetail> Details, Options AOptions) {
    return ilvoList(Buff, Market, Date, Time, Details, 1, AOptions);
}

uint32_t TjmwPackToClient::PlateCodeName(TjmwBuffer Buff, uint32_t Date, uint32_t Time,
                                         std::span<const TstkPlateCodeName> Codes, Options AOptions) {
    return datedList(Buff, TCmdID::PlateCodeName, Date, Time, Codes, AOptions, "a sector list");
}

uint32_t TjmwPackToClient::PlateFullHQ(TjmwBuffer Buff, uint32_t Date, uint32_t Time,
                                       std::span<const TstkPlateDetail> Details, Options AOptions) {
    // Full sector lists travel under the PlateSingleHQ command; the Ilvo form below likewise uses
    // PlateIlvoSingleHQ.
    return datedList(Buff, TCmdID::PlateSingleHQ, Date, Time, Details, AOptions, "a sector quote list");
}

uint32_t TjmwPackToClient::PlateIlvoFullHQ(TjmwBuffer Buff, uint32_t Date, uint32_t Time,
                                           std::span<const TstkPlateIlvoDetail> Details, Options AOptions) {
    return datedList(Buff, TCmdID::PlateIlvoSingleHQ, Date, Time, Details, AOptions, "a sector list");
}

uint32_t TjmwPackToClient::PlateStock(TjmwBuffer Buff, uint32_t Date, uint32_t Time,
                                      std::span<const TstkPlateStock> Plates, Options AOptions) {
    return datedList(Buff, TCmdID::PlateStock, Date, Time, Plates, AOptions, "a sector member list");
}

uint32_t TjmwPackToClient::PlateStockDetail(TjmwBuffer Buff, uint32_t Date, uint32_t Time,
                                            std::string_view PlateCode, std::span<const TstkMktCode> Members,
                                            Options AOptions) {
    // Date (4), Time (4) and the 6-byte sector code fill these 14 bytes exactly; with the count
    // the head is 16.
    uint8_t head[14];
    std::memcpy(head, &Date, 4);
    std::memcpy(head + 4, &Time, 4);
    putCode(head + 8, PlateCode);
    return countedList(Buff, TCmdID::PlateStockDetail, 0, head, 16, Members, 1, AOptions, "a sector");
}

uint32_t TjmwPackToClient::BuySellPoint(TjmwBuffer Buff, TstkMarket Market, std::string_view Code,
                                        int32_t StartIndex, uint32_t CheckDate,
                                        std::span<const TstkBuySellPointRec> Points, Options AOptions) {
    const auto n = static_cast<uint32_t>(Points.size());
    // Nothing follows the points, so the length is exactly 19 + 5n: one point gives 24.
    uint8_t* p = room(Buff, 19 + uint64_t{n} * 5);
    p[H] = Market;
    putCode(p + H + 1, Code);
    int32_t pos = WriteIntegerToBuffer(p, StartIndex, H + 7);
    pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), pos);
    pos = WriteLongWordToBuffer(p, CheckDate, pos);
    putList(p + pos, Points);
    return finish(Buff, kToClient, TCmdID::BuySellPoint, 0, n * 5 + 19, AOptions);
}

uint32_t TjmwPackToClient::Score(TjmwBuffer Buff, const TstkScore& Rec, uint16_t FullCount,
                                 Options AOptions) {
    uint8_t* p = room(Buff, 25);
    std::memcpy(p + H, &Rec, sizeof Rec);
    // The score record occupies 23 bytes, which places FullCount directly behind it and makes the
    // body 25.
    WriteWordToBuffer(p, FullCount, H + 23);
    return finish(Buff, kToClient, TCmdID::Score, 0, 25, AOptions);
}

uint32_t TjmwPackToClient::ScoreFull(TjmwBuffer Buff, uint32_t Date, uint32_t Time,
                                     std::span<const TstkScore> Scores, Options AOptions) {
    const uint16_t n = wordCount(Scores.size(), "a score list");
    // Here the count comes before Date and Time, the same order as in ScoreUpdate. The three
    // fields take 10 bytes and one counted zero byte ends the body.
    uint8_t* p = room(Buff, 10 + n * 23u + 1);
    int32_t pos = WriteWordToBuffer(p, n, H);
    pos = WriteLongWordToBuffer(p, Date, pos);
    pos = WriteLongWordToBuffer(p, Time, pos);
    putList(p + pos, Scores);
    return finish(Buff, kToClient, TCmdID::ScoreFull, 0, n * 23u + 11, AOptions);
}

uint32_t TjmwPackToClient::ScoreDayData(TjmwBuffer Buff, TstkMarket Market, std::string_view Code,
                                        uint32_t CheckDate, int32_t Index,
                                        std::span<const TstkScoreDayRec> Days, Options AOptions) {
    const auto n = static_cast<uint32_t>(Days.size());
    // The length counts 29 bytes beyond the records; they go out as zeros.
    uint8_t* p = room(Buff, uint64_t{n} * 10 + 48);
    p[H] = Market;
    putCode(p + H + 1, Code);
    // CheckDate comes before Index and the count in this reply, while BuySellPoint puts it after
    // them. The order cannot be carried over from one to the other.
    int32_t pos = WriteLongWordToBuffer(p, CheckDate, H + 7);
    pos = WriteIntegerToBuffer(p, Index, pos);
    pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), pos);
    putList(p + pos, Days);
    return finish(Buff, kToClient, TCmdID::ScoreDayData, 0, n * 10 + 48, AOptions);
}

uint32_t TjmwPackToClient::CQ(TjmwBuffer Buff, uint32_t Date, int32_t Index,
                              std::span<const TstkCQRec2> Events, Options AOptions) {
    // The count of this reply is a single byte, so 256 events would be announced as 0.
    if (Events.size() > 255) throw EWireError("more than 255 ex-rights events in one reply");
    const auto n = static_cast<uint32_t>(Events.size());
    // Date, Index and the one-byte count take 9 bytes, each event 27, and one counted zero byte
    // follows: 2 events give 9 + 54 + 1 = 64.
    uint8_t* p = room(Buff, 9 + uint64_t{n} * 27 + 1);
    int32_t pos = WriteLongWordToBuffer(p, Date, H);
    pos = WriteIntegerToBuffer(p, Index, pos);
    p[pos++] = static_cast<uint8_t>(n);
    putList(p + pos, Events);
    return finish(Buff, kToClient, TCmdID::CQ, 0, n * 27 + 10, AOptions);
}

uint32_t TjmwPackToClient::Drune(TjmwBuffer Buff, int32_t StartIndex, std::span<const TstkMktCode> Stocks,
                                 Options AOptions) {
    const auto n = static_cast<uint32_t>(Stocks.size());
    // StartIndex and a 32-bit count take 8 bytes, each stock 7 (market and 6-character code), and
    // one counted zero byte closes the body.
    uint8_t* p = room(Buff, 8 + uint64_t{n} * 7 + 1);
    int32_t pos = WriteIntegerToBuffer(p, StartIndex, H);
    pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), pos);
    putList(p + pos, Stocks);
    return finish(Buff, kToClient, TCmdID::Drune, 0, n * 7 + 9, AOptions);
}

uint32_t TjmwPackToClient::Drune_HQ(TjmwBuffer Buff, uint32_t Date_SH, uint32_t Time_SH, uint32_t Date_SZ,
                                    uint32_t Time_SZ, std::span<const TjmwResponse_Drune_HQ::TData> Entries,
                                    Options AOptions) {
    // The length counts whole 127-byte entries (market and quote), so that a reader checking the
    // count against the body accepts every entry.
    uint8_t head[16];
    std::memcpy(head, &Date_SH, 4);
    std::memcpy(head + 4, &Time_SH, 4);
    std::memcpy(head + 8, &Date_SZ, 4);
    std::memcpy(head + 12, &Time_SZ, 4);
    // Two date and time pairs fill 16 bytes and the count makes 18. Two entries give a body of 18
    // + 254 + 1 = 273.
    return countedList(Buff, TCmdID::DruneHQ, 0, head, 18, Entries, 1, AOptions, "a pool quote reply");
}

bool TjmwPackToClient::MActDay(TjmwBuffer Buff, TstkMarket Market, std::string_view Code, int32_t StartIndex,
                               int32_t DayCount, uint32_t CheckVal, std::span<const uint8_t> Data,
                               uint32_t& OutLen, Options AOptions) {
    return activityDays(Buff, TCmdID::MActDay, Market, Code, StartIndex, DayCount, CheckVal, Data, OutLen,
                        AOptions);
}

bool TjmwPackToClient::PEDay(TjmwBuffer Buff, TstkMarket Market, std::string_view Code, int32_t StartIndex,
                             int32_t DayCount, uint32_t CheckVal, std::span<const uint8_t> Data,
                             uint32_t& OutLen, Options AOptions) {
    return activityDays(Buff, TCmdID::PEDay, Market, Code, StartIndex, DayCount, CheckVal, Data, OutLen,
                        AOptions);
}

// Returns a client's packet to it with the route changed. It does not use CmdHeader, so tag,
// options and body stay as received. Packet must already be decrypted: encryption is applied again
// at the end, and a second RC4 pass with the same key would undo the first.
uint32_t TjmwPackToClient::Echo(TjmwBuffer Buff, const uint8_t* Packet, uint32_t Len) {
    if (Len < H) throw EWireError("short packet: nothing to echo");
    const auto& in = *reinterpret_cast<const TjmwFullHead*>(Packet);
    // The header's length decides how much is echoed, limited by what was actually received. The
    // test against H that follows also keeps n - 7 from wrapping further down.
    const uint32_t n = std::min<uint32_t>(Len, uint32_t{in.Header.Length});
    if (n < H) throw EWireError("short packet: nothing to echo");
    if (Buff.size() < n) throw EWireError("echo does not fit its buffer");
    std::memcpy(Buff.data(), Packet, n);
    auto& out = *reinterpret_cast<TjmwFullHead*>(Buff.data());
    out.CmdType = kToClient;
    // Needs the new route and the still unencrypted bytes, so it stands between the route change
    // and the encryption.
    out.CalcCheckResult();
    // The first 7 bytes of the header stay in plain form and everything behind them is encrypted
    // in place, which leaves the length n unchanged.
    if (out.Header.DataOptions.Compare(kEncrypt)) DoRC4(Buff.data() + 7, n - 7, GetPackageKey());
    return n;
}
