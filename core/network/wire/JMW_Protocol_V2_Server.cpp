#include "JMW_Protocol_V2_Server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MD5.h"
#include "MemRW.h"
#include "JMW_Protocol_V2_Requests.h"
#include "RC4.h"

namespace {

constexpr uint32_t H = C_PACKAGE_HEAD_SIZE;
const TjmwPackageOptions kCompress = TjmwPackageOptions::COMPRESS;
const TjmwPackageOptions kEncrypt = TjmwPackageOptions::ENCRYPT;

// Refuses a buffer that cannot hold a packet whose body takes Body bytes (the written fields or
// the counted length, whichever is larger), and zero-fills that body.
uint8_t* room(TjmwBuffer Buff, uint64_t Body) {
  if (Buff.size() < H + Body) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "packet of %llu bytes does not fit a buffer of %zu",
                  static_cast<unsigned long long>(H + Body), Buff.size());
    throw EWireError(msg);
  }
  std::memset(Buff.data() + H, 0, static_cast<size_t>(Body));
  return Buff.data();
}

uint32_t finish(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, uint8_t Tag, uint32_t DataLength,
                TjmwPackageOptions Options) {
  return TjmwPackCommon::CmdHeader(Buff.data(), Route, Cmd, Tag, DataLength, Options);
}

std::string dotted(uint32_t addr) {
  const auto* b = reinterpret_cast<const uint8_t*>(&addr);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// Bytes of the word-length and the integer-length string forms.
uint32_t wordStringSize(std::string_view S) {
  if (S.size() >= 0xFFFF) throw EWireError("text too long for a word-length string");
  return static_cast<uint32_t>(S.size()) + 3;
}
uint32_t intStringSize(std::string_view S) { return static_cast<uint32_t>(S.size()) + 5; }

void writeMD5(uint8_t* at, std::string_view SQL) {
  const std::string hex = SQLDigest(SQL);
  std::memcpy(at, hex.data(), std::min<size_t>(hex.size(), 32));
  at[32] = 0;
}

// The SQL3 form: WParam, LParam, Date, Time, then the text as a word-length string at 16.
uint32_t sql3(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, uint8_t Tag, int32_t WParam, int32_t LParam,
              uint32_t Date, uint32_t Time, std::string_view SQL, TjmwPackageOptions Options) {
  const uint32_t text = wordStringSize(SQL);
  uint8_t* p = room(Buff, 16 + text + 4);
  int32_t pos = WriteIntegerToBuffer(p, WParam, H);
  pos = WriteIntegerToBuffer(p, LParam, pos);
  pos = WriteLongWordToBuffer(p, Date, pos);
  pos = WriteLongWordToBuffer(p, Time, pos);
  WriteWordLengthAnsiStringToBuffer(p, SQL, pos);
  return finish(Buff, Route, Cmd, Tag, text + 20, Options);
}

// The SQL2 reply form: WParam, LParam, digest, Date, Time, the text as an integer-length string.
uint32_t sql2Reply(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, uint8_t Tag, int32_t WParam, int32_t LParam,
                   std::string_view SQL, uint32_t Date, uint32_t Time, std::string_view Text,
                   TjmwPackageOptions Options) {
  const uint32_t text = intStringSize(Text);
  uint8_t* p = room(Buff, 49 + text + 1);
  int32_t pos = WriteIntegerToBuffer(p, WParam, H);
  pos = WriteIntegerToBuffer(p, LParam, pos);
  writeMD5(p + pos, SQL);
  pos += 33;
  pos = WriteLongWordToBuffer(p, Date, pos);
  pos = WriteLongWordToBuffer(p, Time, pos);
  WriteIntegerLenghtWordAnsiStringToBuffer(p, Text, pos);
  return finish(Buff, Route, Cmd, Tag, text + 50, Options);
}

template <class T>
uint32_t fixedRecord(TjmwBuffer Buff, uint8_t Route, uint16_t Cmd, uint8_t Tag, const T& Rec,
                     TjmwPackageOptions Options) {
  uint8_t* p = room(Buff, sizeof(T));
  std::memcpy(p + H, &Rec, sizeof(T));
  return finish(Buff, Route, Cmd, Tag, sizeof(T), Options);
}

std::string readWordString(const uint8_t* Packet, uint32_t Len, int32_t& Pos) {
  return ReadWordLengthAnsiStringFromBuffer(Packet, Len, Pos);
}

}  // namespace

// ---- records ----

template <size_t N>
void TjmwText<N>::Assign(std::string_view S) {
  std::memset(Data, 0, N);
  std::memcpy(Data, S.data(), std::min(S.size(), N - 1));
}
template struct TjmwText<11>;
template struct TjmwText<21>;
template struct TjmwText<33>;
template struct TjmwText<255>;
template struct TjmwText<256>;
template struct TjmwText<512>;
template struct TjmwText<1025>;

std::string TjmwRequestCenter_CheckIn::RemoteIP() const { return dotted(RemoteIP_Addr); }
std::string TjmwResponseCenter_Login::RemoteIP() const { return dotted(RemoteIP_Addr); }
std::string TjmwServerStatus::TServerStatus::IP() const { return dotted(IP_Addr); }

void TjmwRequest_UserInfo::AddInfo(std::string_view UserID, std::string_view UserName, std::string_view Version,
                                   uint32_t IP, uint16_t Port, TDateTime CheckInTime) {
  auto* e = reinterpret_cast<TUserInfo*>(this + 1) + Count;
  std::memset(static_cast<void*>(e), 0, sizeof(TUserInfo));
  e->UserID.Assign(UserID);
  e->UserName.Assign(UserName);
  e->Version.Assign(Version);
  e->IP = IP;
  e->Port = Port;
  e->CheckInTime = CheckInTime;
  ++Count;
}

const TjmwRequest_UserInfo::TUserInfo* TjmwRequest_UserInfo::GetInfo(int Index) const {
  return Index >= 0 && Index < Count ? reinterpret_cast<const TUserInfo*>(this + 1) + Index : nullptr;
}

void TjmwServerStatus::Add(const TServerStatus& Status) {
  std::memcpy(reinterpret_cast<TServerStatus*>(this + 1) + ServerCount, &Status, sizeof Status);
  ++ServerCount;
}

const TjmwServerStatus::TServerStatus* TjmwServerStatus::ServerStatus(int Index) const {
  return Index >= 0 && Index < ServerCount ? reinterpret_cast<const TServerStatus*>(this + 1) + Index : nullptr;
}

const TstkDetailRec* TjmwLocal_AppendDay::GetDetail(int Index) const {
  return Index >= 0 && Index < Count ? reinterpret_cast<const TstkDetailRec*>(this + 1) + Index : nullptr;
}

uint32_t TjmwLoginFields::Size(bool WithText) const {
  return wordStringSize(UserID) + wordStringSize(UserName) + wordStringSize(Version) + 4 + 2 + 8 +
         (WithText ? intStringSize(Text) : 0);
}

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
  uint8_t* p = room(Buff, uint64_t{n} + 7);
  int32_t pos = WriteLongWordToBuffer(p, RemoteIP, H);
  pos = WriteWordToBuffer(p, RemotePort, pos);
  WriteBuffToBuff(p, LoginBody.data(), n, pos);
  return finish(Buff, TCmdType::ToCenter, TCmdID::Login, 0, n + 7, Options);
}

uint32_t TjmwPackToCenter::CheckIn(TjmwBuffer Buff, const TjmwRequestCenter_CheckIn& Info, TjmwPackageOptions Options) {
  return fixedRecord(Buff, TCmdType::ToCenter, TCmdID::CheckIn, 255, Info, Options);
}

uint32_t TjmwPackToCenter::CheckOut(TjmwBuffer Buff, uint32_t RemoteIP, uint16_t RemotePort,
                                    TjmwPackageOptions Options) {
  uint8_t* p = room(Buff, 7);
  WriteWordToBuffer(p, RemotePort, WriteLongWordToBuffer(p, RemoteIP, H));
  return finish(Buff, TCmdType::ToCenter, TCmdID::CheckIn, 0, 7, Options);
}

TjmwRequest_UserInfo& TjmwPackToCenter::UserInfo_Begin(TjmwBuffer Buff) {
  uint8_t* p = room(Buff, 2);
  auto& list = *reinterpret_cast<TjmwRequest_UserInfo*>(p + H);
  list.Count = 0;
  return list;
}

uint32_t TjmwPackToCenter::UserInfo_End(TjmwBuffer Buff, TjmwPackageOptions Options) {
  const auto& list = *reinterpret_cast<const TjmwRequest_UserInfo*>(Buff.data() + H);
  const uint32_t entries = uint32_t{list.Count} * sizeof(TjmwRequest_UserInfo::TUserInfo);
  if (Buff.size() < H + 2 + entries + 2) throw EWireError("user list does not fit its buffer");
  std::memset(Buff.data() + H + 2 + entries, 0, 2);
  return finish(Buff, TCmdType::ToCenter, TCmdID::UserInfo, 0, entries + 4, Options);
}

uint32_t TjmwPackToCenter::ServerStatus(TjmwBuffer Buff, std::span<const TjmwServerStatus::TServerStatus> Status,
                                        TjmwPackageOptions Options) {
  if (Status.size() > 0xFFFF) throw EWireError("too many servers");
  const auto n = static_cast<uint32_t>(Status.size());
  uint8_t* p = room(Buff, n * 49 + 3);
  auto& list = *reinterpret_cast<TjmwServerStatus*>(p + H);
  for (const auto& s : Status) list.Add(s);
  return finish(Buff, TCmdType::ToCenter, TCmdID::ServerStatus, 0, n * 49 + 3, Options);
}

uint32_t TjmwPackToCenter::TableChange(TjmwBuffer Buff, uint8_t Tag, const TjmwRequest_TableChange& Change,
                                       TjmwPackageOptions Options) {
  return fixedRecord(Buff, TCmdType::ToCenter, TCmdID::TableChange, Tag, Change, Options);
}

uint32_t TjmwPackToCenter::SQL_Publish(TjmwBuffer Buff, int32_t WParam, int32_t LParam, uint32_t Date, uint32_t Time,
                                       std::string_view SQL, TjmwPackageOptions Options) {
  const uint32_t text = wordStringSize(SQL);
  uint8_t* p = room(Buff, 49 + text + 3);
  int32_t pos = WriteIntegerToBuffer(p, WParam, H);
  pos = WriteIntegerToBuffer(p, LParam, pos);
  writeMD5(p + pos, SQL);
  pos += 33;
  pos = WriteLongWordToBuffer(p, Date, pos);
  pos = WriteLongWordToBuffer(p, Time, pos);
  WriteWordLengthAnsiStringToBuffer(p, SQL, pos);
  return finish(Buff, TCmdType::ToCenter, TCmdID::SQL2, 2, text + 52, Options);
}

namespace {

uint32_t bsPoints(TjmwBuffer Buff, uint8_t Route, TstkMarket Market, std::string_view Code, int32_t StartIndex,
                  uint32_t CheckDate, std::span<const TstkBuySellPointRec> Points, TjmwPackageOptions Options) {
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

uint32_t TjmwPackToCenter::BuySellPoint(TjmwBuffer Buff, TstkMarket Market, std::string_view Code, int32_t StartIndex,
                                        uint32_t CheckDate, std::span<const TstkBuySellPointRec> Points,
                                        TjmwPackageOptions Options) {
  return bsPoints(Buff, TCmdType::ToCenter, Market, Code, StartIndex, CheckDate, Points, Options);
}

uint32_t TjmwPackToCenter::PublishData(TjmwBuffer Buff, int32_t DataID, std::span<const uint8_t> Data,
                                       TjmwPackageOptions Options) {
  const auto n = static_cast<uint32_t>(Data.size());
  uint8_t* p = room(Buff, uint64_t{n} + 5);
  WriteBuffToBuff(p, Data.data(), n, WriteIntegerToBuffer(p, DataID, H));
  return finish(Buff, TCmdType::ToCenter, TCmdID::Publish, 0, n + 5, Options);
}

uint32_t TjmwPackToCenter::ScoreUpdate(TjmwBuffer Buff, uint32_t Date, uint32_t Time, std::span<const TstkScore> Scores,
                                       TjmwPackageOptions Options) {
  if (Scores.size() > 0xFFFF) throw EWireError("too many scores");
  const auto n = static_cast<uint32_t>(Scores.size());
  uint8_t* p = room(Buff, uint64_t{n} * 23 + 11);
  int32_t pos = WriteWordToBuffer(p, static_cast<uint16_t>(n), H);
  pos = WriteLongWordToBuffer(p, Date, pos);
  pos = WriteLongWordToBuffer(p, Time, pos);
  if (n) std::memcpy(p + pos, Scores.data(), n * sizeof(TstkScore));
  return finish(Buff, TCmdType::NotifierToCenter, TCmdID::ScoreFull, 0, n * 23 + 11, Options);
}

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
                                             uint32_t Time, std::string_view SQL, TjmwPackageOptions Options) {
  return sql3(Buff, TCmdType::ToCenter, TCmdID::SQL2, 0, WParam, LParam, Date, Time, SQL, Options - kCompress);
}

uint32_t TjmwPackDataServerToUserServer::Kickoff(TjmwBuffer Buff, const TjmwResponse_Kick& User,
                                                 TjmwPackageOptions Options) {
  return fixedRecord(Buff, TCmdType::FromCenter, TCmdID::Kickoff, 0, User, Options - kCompress);
}

// ---- route 4: from the center ----

uint32_t TjmwPackFromCenter::LoginSuccess(TjmwBuffer Buff, uint32_t RemoteIP, uint16_t RemotePort,
                                          const TjmwLoginFields& Fields, TjmwPackageOptions Options) {
  const uint32_t n = Fields.Size(false);
  uint8_t* p = room(Buff, uint64_t{n} + 7);
  int32_t pos = WriteLongWordToBuffer(p, RemoteIP, H);
  pos = WriteWordToBuffer(p, RemotePort, pos);
  Fields.Write(p, pos, false);
  return finish(Buff, TCmdType::FromCenter, TCmdID::Login, TCmdResult::Success, n + 7, Options);
}

uint32_t TjmwPackFromCenter::SQL_DEL(TjmwBuffer Buff, std::string_view SQL, TjmwPackageOptions Options) {
  uint8_t* p = room(Buff, 42);
  writeMD5(p + H + 8, SQL);
  return finish(Buff, TCmdType::FromCenter, TCmdID::SQL, 3, 42, Options);
}

uint32_t TjmwPackFromCenter::SQL(TjmwBuffer Buff, uint8_t Tag, int32_t WParam, int32_t LParam, std::string_view SQL,
                                 uint32_t Date, uint32_t Time, std::string_view Text, TjmwPackageOptions Options) {
  return sql2Reply(Buff, TCmdType::FromCenter, TCmdID::SQL2, Tag, WParam, LParam, SQL, Date, Time, Text, Options);
}

uint32_t TjmwPackFromCenter::BuySellPoint(TjmwBuffer Buff, TstkMarket Market, std::string_view Code,
                                          int32_t StartIndex, uint32_t CheckDate, const TstkBuySellPointRec& Point,
                                          TjmwPackageOptions Options) {
  return bsPoints(Buff, TCmdType::ToCenter, Market, Code, StartIndex, CheckDate, std::span(&Point, 1), Options);
}

uint32_t TjmwPackFromCenter::TransFile(TjmwBuffer Buff, const TjmwTrans_HQFile& File, std::span<const uint8_t> Data,
                                       TjmwPackageOptions Options) {
  const auto n = static_cast<uint32_t>(Data.size());
  uint8_t* p = room(Buff, uint64_t{n} + 1029);
  std::memcpy(p + H, &File, sizeof File);
  if (n) std::memcpy(p + H + sizeof File, Data.data(), n);
  return finish(Buff, TCmdType::FromCenter, TCmdID::TransFile, 0, n + 1029, Options - kEncrypt);
}

void TjmwPackFromCenter::Unpack_Login(const uint8_t* Packet, uint32_t Len, std::string& UserID, std::string& Password,
                                      std::string& Version) {
  int32_t pos = H + 6;
  UserID = readWordString(Packet, Len, pos);
  Password = readWordString(Packet, Len, pos);
  Version = readWordString(Packet, Len, pos);
}

void TjmwPackFromCenter::Unpack_LoginSuccess(const uint8_t* Packet, uint32_t Len, TjmwLoginFields& Fields) {
  int32_t pos = H + 6;
  Fields.UserID = readWordString(Packet, Len, pos);
  Fields.UserName = readWordString(Packet, Len, pos);
  Fields.Version = readWordString(Packet, Len, pos);
  Fields.A = ReadLongwordFromBuffer(Packet, Len, pos);
  Fields.UserLevel = ReadWordFromBuffer(Packet, Len, pos);
  Fields.LoginTime = ReadDoubleFromBuffer(Packet, Len, pos);
  Fields.Text.clear();
}

// ---- routes 5, 6 and 7 ----

uint32_t TjmwPackNotifierToCenter::Account(TjmwBuffer Buff, std::string_view UserID, TjmwPackageOptions Options) {
  TjmwNotify_Account rec{};
  rec.UserID.Assign(UserID);
  return fixedRecord(Buff, TCmdType::NotifierToCenter, TCmdID::Account, 0, rec, Options - kCompress);
}

uint32_t TjmwPackNotifierToCenter::SQL2(TjmwBuffer Buff, int32_t WParam, int32_t LParam, uint32_t Date, uint32_t Time,
                                        std::string_view SQL, TjmwPackageOptions Options) {
  return sql3(Buff, TCmdType::NotifierToCenter, TCmdID::SQL2, 0, WParam, LParam, Date, Time, SQL, Options - kCompress);
}

uint32_t TjmwPackNotifierToCenter::DataChanged(TjmwBuffer Buff, const TjmwNotify_DataChanged& Change,
                                               std::span<const uint8_t> Extra, TjmwPackageOptions Options) {
  const auto n = static_cast<uint32_t>(Extra.size());
  uint8_t* p = room(Buff, uint64_t{n} + sizeof Change);
  std::memcpy(p + H, &Change, sizeof Change);
  if (n) std::memcpy(p + H + sizeof Change, Extra.data(), n);
  return finish(Buff, TCmdType::NotifierToCenter, TCmdID::DataChanged, 0, n + sizeof Change, Options - kCompress);
}

uint32_t TjmwPackDataServerToCenterServer::ServerLogin(TjmwBuffer Buff, const TjmwRequest_ServerLogin& Login,
                                                       TjmwPackageOptions Options) {
  return fixedRecord(Buff, TCmdType::DataServerToCenterServer, TCmdID::ServerLogin, 0, Login, Options - kCompress);
}

uint32_t TjmwPackDataServerToCenterServer::Kickoff(TjmwBuffer Buff, std::string_view UserCode,
                                                   TjmwPackageOptions Options) {
  TjmwRequest_Kick rec{};
  rec.UserCode.Assign(UserCode);
  return fixedRecord(Buff, TCmdType::DataServerToCenterServer, TCmdID::Kickoff, 0, rec, Options - kCompress);
}

uint32_t TjmwPackDataServerToCenterServer::CheckIn(TjmwBuffer Buff, const TjmwRequestCenter_CheckIn& Info,
                                                   TjmwPackageOptions Options) {
  return fixedRecord(Buff, TCmdType::ToCenter, TCmdID::CheckIn, 255, Info, Options);
}

uint32_t TjmwPackCenterServerToDataServer::ServerLogin(TjmwBuffer Buff, uint8_t LoginResult, bool SaveCache,
                                                       TjmwPackageOptions Options) {
  TjmwResponse_ServerLogin rec{LoginResult, BooleanEx(SaveCache)};
  return fixedRecord(Buff, TCmdType::CenterServerToDataServer, TCmdID::ServerLogin, 0, rec, Options - kCompress);
}

uint32_t TjmwPackCenterServerToDataServer::Kickoff(TjmwBuffer Buff, const TjmwResponse_Kick& User,
                                                   TjmwPackageOptions Options) {
  return fixedRecord(Buff, TCmdType::CenterServerToDataServer, TCmdID::Kickoff, 0, User, Options - kCompress);
}

uint32_t TjmwPackCenterServerToDataServer::SQL2(TjmwBuffer Buff, int32_t WParam, int32_t LParam, std::string_view SQL,
                                                uint32_t Date, uint32_t Time, std::string_view Text,
                                                TjmwPackageOptions Options) {
  return sql2Reply(Buff, TCmdType::CenterServerToDataServer, TCmdID::SQL2, 0, WParam, LParam, SQL, Date, Time, Text,
                   Options - kCompress);
}

uint32_t TjmwPackCenterServerToDataServer::TransFile(TjmwBuffer Buff, const TjmwTransFile& File,
                                                     std::span<const uint8_t> Data, TjmwPackageOptions Options) {
  const auto n = static_cast<uint32_t>(Data.size());
  uint8_t* p = room(Buff, uint64_t{n} + 75);
  std::memcpy(p + H, &File, sizeof File);
  if (n) std::memcpy(p + H + sizeof File, Data.data(), n);
  return finish(Buff, TCmdType::CenterServerToDataServer, TCmdID::TransHQFile, 0, n + 75, Options - kCompress);
}

// ---- route 0 ----

uint32_t TjmwPackLocal::Logout(TjmwBuffer Buff, const TjmwResponse_Kick& User, TjmwPackageOptions Options) {
  return fixedRecord(Buff, TCmdType::Local, TCmdID::Logout, 0, User, Options - kCompress);
}

uint32_t TjmwPackLocal::Update_DTypeRec(TjmwBuffer Buff, const TjmwLocal_DType& Rec, std::span<const uint8_t> Data,
                                        TjmwPackageOptions Options) {
  const auto n = static_cast<uint32_t>(Data.size());
  uint8_t* p = room(Buff, uint64_t{n} + 38);
  std::memcpy(p + H, &Rec, sizeof Rec);
  if (n) std::memcpy(p + H + sizeof Rec, Data.data(), n);
  return finish(Buff, TCmdType::Local, TCmdID::DTypeRecUpdate, 0, n + 38, Options - kCompress);
}

uint32_t TjmwPackLocal::UpdateFullSQL(TjmwBuffer Buff, const TjmwRequest_FullSQL& Rec, TjmwPackageOptions Options) {
  return fixedRecord(Buff, TCmdType::Local, TCmdID::UpdateFullSQL, 0, Rec, Options - kCompress);
}

uint32_t TjmwPackCommon::AppendDay(std::span<uint8_t> Buff, TstkMarket Market, uint32_t Date,
                                   std::span<const TstkDetailRec> Details) {
  const auto n = static_cast<uint32_t>(Details.size());
  uint8_t* p = room(Buff, uint64_t{n} * sizeof(TstkDetailRec) + 10);
  p[H] = Market;
  int32_t pos = WriteIntegerToBuffer(p, static_cast<int32_t>(n), H + 1);
  pos = WriteLongWordToBuffer(p, Date, pos);
  if (n) std::memcpy(p + pos, Details.data(), n * sizeof(TstkDetailRec));
  return finish(Buff, TCmdType::Local, TCmdID::AppendDay, 0, n * sizeof(TstkDetailRec) + 10, TjmwPackageOptions::NONE);
}

namespace {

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
  p[WriteLongWordToBuffer(p, Date, H)] = Market;
  return finish(Buff, TCmdType::Local, TCmdID::UpdateScore, 0, 6, TjmwPackageOptions::NONE);
}

void TjmwPackCommon::LoginSuccess_to_LoginConfirm(uint8_t* Packet, uint32_t Len) {
  if (Len < H) throw EWireError("short packet: no header to turn into a check-in confirmation");
  auto* head = reinterpret_cast<TjmwFullHead*>(Packet);
  head->CmdType = TCmdType::ToCenter;
  head->CmdID = TCmdID::CheckIn;
  head->CalcCheckResult();
}
