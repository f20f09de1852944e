/*
 * Lays out fixed-size message bodies as packed structs, so that a record and its bytes in a packet
 * are the same thing, and declares the functions that build packets from such records or take
 * packets apart. A caller fills a record, its texts through TjmwText::Assign, hands it with a
 * buffer to the builder named for sender and receiver, and sends as many bytes as the builder
 * returns. The Unpack functions go the other way and fill variables of the caller. Login fields
 * vary in length and so pass through TjmwLoginFields. The builder structs hold no state; only the
 * user list needs an order of calls.
 */
#pragma once
// The server side of the second-generation protocol: messages between quote servers, user
// servers, a center server and a notifier (routes 3 to 7), local messages inside a server
// (route 0), and their records. Every builder writes its body at offset 15 of the caller's
// buffer, finishes the packet with TjmwPackCommon::CmdHeader and returns the number of bytes to
// send; a buffer too small for the packet is refused with EWireError before anything is
// written. Bytes a length counts beyond the written body are zero.
//
// The replies to clients (route 2, TjmwPackToClient in JMW_Protocol_V2_Replies.h) and the local
// messages of TjmwPackCommon are declared with those structs; their bodies are here too.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "JMW_Protocol_V2.h"
#include "stkType.h"

#pragma pack(push, 1)

// A fixed zero-terminated 8-bit text field of N bytes.
template <size_t N>
struct TjmwText {
    // The field takes all N bytes in a packet however short the text is. ToString hands N to the
    // search for the zero, so that a field without one still has an end.
    char Data[N];
    std::string ToString() const { return std::string(stktext::untilNul(Data, N)); }
    // Cut to N - 1 bytes, zero-filled behind.
    void Assign(std::string_view S);
};

// Check-in of a user at the center.
struct TjmwRequestCenter_CheckIn {
    uint32_t RemoteIP_Addr;  // network order
    uint16_t RemotePort;
    TjmwText<256> UserID;
    TjmwText<256> UserName;
    TjmwText<256> Version;
    // Packing puts this number at 6 + 3 * 256 = 774 and LoginTime at 778, neither a multiple of
    // its own size. Read and assign such members through the struct; an ordinary pointer to one of
    // them would be misaligned.
    int32_t UserGroup;
    TDateTime LoginTime;
    TDateTime ValidDate;

    std::string RemoteIP() const;
};

// Check-out and center logins: an address prefix, then the data.
struct TjmwRequestCenter_CheckOut {
    // These 6 bytes are a prefix: in a check-login packet the body starts at 15, so the client's
    // login body begins at 15 + 6 = 21. A field added here would move everything behind it.
    uint32_t RemoteIP_Addr;
    uint16_t RemotePort;
};
using TjmwRequestCenter_Login = TjmwRequestCenter_CheckOut;
// Adds a method but no field, so the size stays 6 and the data behind the prefix keeps its place.
struct TjmwResponseCenter_Login : TjmwRequestCenter_CheckOut {
    std::string RemoteIP() const;
};

struct TjmwRequest_TableChange {
    // One byte shorter than the other texts: with OpType behind it the pair fills 256 bytes, and
    // SubjectName starts at 256. Assign keeps at most 254 bytes here.
    TjmwText<255> SubjectID;
    uint8_t OpType;
    TjmwText<256> SubjectName;
    TjmwText<256> TableName;
    int32_t ID;
};

struct TjmwRequest_ServerLogin {
    // Each of the three texts holds up to 255 bytes and its zero. They are fixed in size, unlike
    // the word-length strings of a client login, so the record is 3 * 256 = 768 bytes whatever
    // they contain.
    TjmwText<256> ServerID;
    TjmwText<256> Password;
    TjmwText<256> Version;
};

struct TjmwResponse_ServerLogin {
    uint8_t LoginResult;
    // BooleanEx has to stay one byte wide, or the reply would no longer be the 2 bytes asserted
    // below.
    BooleanEx SaveCache;
};

struct TjmwRequest_Kick {
    TjmwText<256> UserCode;
};

// One record serves the logout and kickoff builders of several routes and the local logout, so a
// change of its layout touches all of them at once. The address follows the three texts at 768 and
// the port at 772, giving 774 bytes.
struct TjmwResponse_Kick {
    TjmwText<256> UserCode;
    TjmwText<256> CheckInServer;
    TjmwText<256> LoginServer;
    uint32_t RemoteIP;
    uint16_t RemotePort;
};

// Only Count is a member; the entries are not, so sizeof is 2 and copying this struct copies no
// entry. Work on it by reference, inside the packet buffer.
struct TjmwRequest_UserInfo {
    struct TUserInfo {
        TjmwText<256> UserID;
        TjmwText<256> UserName;
        TjmwText<256> Version;
        uint32_t IP;
        uint16_t Port;
        TDateTime CheckInTime;
    };
    // A Word, so one list can count no more than 65,535 entries. AddInfo is given no buffer size
    // and cannot check the room: ten entries need at least 15 + 2 + 10 * 782 = 7,837 bytes.
    uint16_t Count;

    // Appends an entry in the caller's buffer (which must have room).
    void AddInfo(std::string_view UserID, std::string_view UserName, std::string_view Version, uint32_t IP,
                 uint16_t Port, TDateTime CheckInTime);
    // Null outside 0 .. Count - 1.
    const TUserInfo* GetInfo(int Index) const;
};

// Built like the user list: a 16-bit count is the only member, and the 49-byte records are reached
// through ServerStatus rather than through an array member.
struct TjmwServerStatus {
    struct TServerStatus {
        uint32_t IP_Addr;
        int32_t ConnCount;
        TDateTime SHTime;
        TDateTime SZTime;
        int32_t ExceptCount;
        // Holds 20 characters and the zero. Its odd length makes the record 28 + 21 = 49 bytes, so
        // in a row of records the second starts at 49 and its numbers are unaligned.
        TjmwText<21> RunTime;

        std::string IP() const;
    };
    uint16_t ServerCount;

    void Add(const TServerStatus& Status);
    const TServerStatus* ServerStatus(int Index) const;
};

// The record in front of a block of file data on the way from the center server to a data server.
// Both identifiers have room for 32 characters and a zero, which puts FileID at 4 + 33 = 37 and
// DataLen at 70.
struct TjmwTransFile {
    int32_t ID;
    TjmwText<33> CheckID;
    TjmwText<33> FileID;
    uint32_t DataLen;
};

// Used by TjmwPackFromCenter::TransFile. It is not interchangeable with TjmwTransFile: this one
// names the file by path and has 1,028 bytes, the other has identifiers and 74 bytes.
struct TjmwTrans_HQFile {
    TjmwText<512> RelaPath;
    TjmwText<512> FileName;
    uint32_t FileSize;
};

struct TjmwNotify_DataChanged {
    int32_t CmdID;
    TjmwText<256> Title;
    TjmwText<256> Table;
    int32_t ID;
    // Ten characters and a zero. The 11 bytes put Market at 520 + 11 = 531 and DateTime at 532, so
    // a change of this length shifts every later field.
    TjmwText<11> Code;
    TstkMarket Market;
    TDateTime DateTime;
    int32_t ExtData1;
    int32_t ExtData2;
    TjmwText<256> ExtData3;
    uint8_t ExtData4;
};

struct TjmwNotify_Account {
    // Room for 32 characters; Assign would cut a longer identifier to its first 32, which could
    // then match another user.
    TjmwText<33> UserID;
};

struct TjmwNotify_Drune {
    struct TjmwDrune {
        TstkMarket Market;
        // TstkLCode takes 10 bytes, one less than the text code in TjmwNotify_DataChanged, so
        // LastPrice lies at 1 + 10 = 11 and the record ends at 18.
        TstkLCode Code;
        float LastPrice;
        uint16_t AType;
        uint8_t State;
    };
};

struct TjmwRequest_Publish {
    // Request and response share this one type through the alias, so overload resolution cannot
    // tell them apart.
    int32_t DataID;
};
using TjmwResponse_Publish = TjmwRequest_Publish;

struct TjmwRequest_FullSQL {
    int32_t TypeID;
    int32_t Param1;
    int32_t Param2;
    // Each text keeps at most 1,024 bytes. Assign cuts a longer statement without an error, so a
    // caller has to check the length first if a shortened statement would do harm.
    TjmwText<1025> SQLExec;
    TjmwText<1025> SQLCmd;
};

struct TjmwLocal_AppendDay {
    TstkMarket Market;
    // Signed, unlike the counts of the lists above: with zero or a negative number no index is in
    // range and GetDetail gives null. The records are not members, so sizeof covers only these 9
    // bytes.
    int32_t Count;
    uint32_t Date;

    // Null outside 0 .. Count - 1.
    const TstkDetailRec* GetDetail(int Index) const;
};

// The three aliases below name this same type. A handler learns from the message around the
// record, not from the record, which kind of update it holds.
struct TjmwLocal_UpdateDate {
    uint32_t Date;
};
using TjmwLocal_UpdateBSP = TjmwLocal_UpdateDate;
using TjmwLocal_UpdateCQ = TjmwLocal_UpdateDate;
using TjmwLocal_UpdatePlateCode = TjmwLocal_UpdateDate;

struct TjmwLocal_UpdateScore {
    uint32_t Date;
    TstkMarket Market;
};

// Describes a block of data that Update_DTypeRec takes as a separate span. The fields are packed
// in declaration order: the two bytes put CheckVal at 2, and the 10-byte Code at 18 puts Market at
// 28 and Index at 29.
struct TjmwLocal_DType {
    uint8_t DType;
    uint8_t Op_Type;
    uint32_t CheckVal;
    uint32_t LastDate;
    uint32_t FullCount;
    uint32_t Count;
    TstkLCode Code;
    TstkMarket Market;
    int32_t Index;
    uint32_t DataLen;
};

#pragma pack(pop)

// The asserts from here on pin the layout shared with the peers. If one fails after an edit, the
// struct has left the wire format; adjusting the number would only hide that from the compiler.
static_assert(sizeof(TjmwRequestCenter_CheckIn) == 794 && offsetof(TjmwRequestCenter_CheckIn, UserID) == 6 &&
              offsetof(TjmwRequestCenter_CheckIn, UserName) == 262 &&
              offsetof(TjmwRequestCenter_CheckIn, Version) == 518 &&
              offsetof(TjmwRequestCenter_CheckIn, UserGroup) == 774 &&
              offsetof(TjmwRequestCenter_CheckIn, LoginTime) == 778 &&
              offsetof(TjmwRequestCenter_CheckIn, ValidDate) == 786);
// Equal sizes show that the derived login record adds no bytes to the address prefix.
static_assert(sizeof(TjmwRequestCenter_CheckOut) == 6 && sizeof(TjmwResponseCenter_Login) == 6);
static_assert(sizeof(TjmwRequest_TableChange) == 772 && offsetof(TjmwRequest_TableChange, OpType) == 255 &&
              offsetof(TjmwRequest_TableChange, SubjectName) == 256 &&
              offsetof(TjmwRequest_TableChange, TableName) == 512 &&
              offsetof(TjmwRequest_TableChange, ID) == 768);
static_assert(sizeof(TjmwRequest_ServerLogin) == 768 && sizeof(TjmwResponse_ServerLogin) == 2);
static_assert(sizeof(TjmwRequest_Kick) == 256);
static_assert(sizeof(TjmwResponse_Kick) == 774 && offsetof(TjmwResponse_Kick, RemoteIP) == 768 &&
              offsetof(TjmwResponse_Kick, RemotePort) == 772);
// An entry is 3 * 256 + 4 + 2 + 8 = 782 bytes. This is also the step from one entry to the next,
// so it matters for the whole list and not just for one record.
static_assert(sizeof(TjmwRequest_UserInfo) == 2 && sizeof(TjmwRequest_UserInfo::TUserInfo) == 782 &&
              offsetof(TjmwRequest_UserInfo::TUserInfo, IP) == 768 &&
              offsetof(TjmwRequest_UserInfo::TUserInfo, Port) == 772 &&
              offsetof(TjmwRequest_UserInfo::TUserInfo, CheckInTime) == 774);
static_assert(sizeof(TjmwServerStatus::TServerStatus) == 49 &&
              offsetof(TjmwServerStatus::TServerStatus, SHTime) == 8 &&
              offsetof(TjmwServerStatus::TServerStatus, SZTime) == 16 &&
              offsetof(TjmwServerStatus::TServerStatus, ExceptCount) == 24 &&
              offsetof(TjmwServerStatus::TServerStatus, RunTime) == 28);
static_assert(sizeof(TjmwTransFile) == 74 && offsetof(TjmwTransFile, CheckID) == 4 &&
              offsetof(TjmwTransFile, FileID) == 37 && offsetof(TjmwTransFile, DataLen) == 70);
static_assert(sizeof(TjmwTrans_HQFile) == 1028 && offsetof(TjmwTrans_HQFile, FileName) == 512 &&
              offsetof(TjmwTrans_HQFile, FileSize) == 1024);
static_assert(sizeof(TjmwNotify_DataChanged) == 805 && offsetof(TjmwNotify_DataChanged, Title) == 4 &&
              offsetof(TjmwNotify_DataChanged, Table) == 260 && offsetof(TjmwNotify_DataChanged, ID) == 516 &&
              offsetof(TjmwNotify_DataChanged, Code) == 520 &&
              offsetof(TjmwNotify_DataChanged, Market) == 531 &&
              offsetof(TjmwNotify_DataChanged, DateTime) == 532 &&
              offsetof(TjmwNotify_DataChanged, ExtData1) == 540 &&
              offsetof(TjmwNotify_DataChanged, ExtData2) == 544 &&
              offsetof(TjmwNotify_DataChanged, ExtData3) == 548 &&
              offsetof(TjmwNotify_DataChanged, ExtData4) == 804);
static_assert(sizeof(TjmwNotify_Account) == 33);
static_assert(sizeof(TjmwNotify_Drune::TjmwDrune) == 18 &&
              offsetof(TjmwNotify_Drune::TjmwDrune, LastPrice) == 11 &&
              offsetof(TjmwNotify_Drune::TjmwDrune, AType) == 15 &&
              offsetof(TjmwNotify_Drune::TjmwDrune, State) == 17);
static_assert(sizeof(TjmwRequest_FullSQL) == 2062 && offsetof(TjmwRequest_FullSQL, SQLExec) == 12 &&
              offsetof(TjmwRequest_FullSQL, SQLCmd) == 1037);
static_assert(sizeof(TjmwLocal_AppendDay) == 9 && offsetof(TjmwLocal_AppendDay, Count) == 1 &&
              offsetof(TjmwLocal_AppendDay, Date) == 5);
static_assert(sizeof(TjmwLocal_UpdateScore) == 5);
static_assert(sizeof(TjmwLocal_DType) == 37 && offsetof(TjmwLocal_DType, CheckVal) == 2 &&
              offsetof(TjmwLocal_DType, LastDate) == 6 && offsetof(TjmwLocal_DType, FullCount) == 10 &&
              offsetof(TjmwLocal_DType, Count) == 14 && offsetof(TjmwLocal_DType, Code) == 18 &&
              offsetof(TjmwLocal_DType, Market) == 28 && offsetof(TjmwLocal_DType, Index) == 29 &&
              offsetof(TjmwLocal_DType, DataLen) == 33);

// The login fields of a login reply: three word-length strings, a 32-bit number, the user level
// (a Word), the login date-time, and (only when Text is not empty) an integer-length string.
struct TjmwLoginFields {
    // The strings make this an ordinary C++ object, declared outside the packed region. It must go
    // through Write and must not be copied to a packet as raw bytes.
    std::string UserID;
    std::string UserName;
    std::string Version;
    uint32_t A = 0;
    uint16_t UserLevel = 0;
    TDateTime LoginTime = 0;
    // Takes 4 bytes of length, the text and a zero, so "ok" adds 7 bytes.
    std::string Text;

    // Bytes the fields take; WithText false leaves the final string out.
    uint32_t Size(bool WithText) const;
    // Gets no buffer size, so the caller has to compare Size with the room first, using the same
    // WithText for both. For "u1", "Ann" and "1.0" the strings take 5 + 6 + 6 bytes and the
    // numbers 4 + 2 + 8, together 31 without Text.
    int32_t Write(uint8_t* Buffer, int32_t Pos, bool WithText) const;
};

using TjmwBuffer = std::span<uint8_t>;

struct TjmwPackToCenter {
    // Route 3, command 1: the address of the client, then the body of its login request.
    static uint32_t CheckLogin(TjmwBuffer Buff, uint32_t RemoteIP, uint16_t RemotePort,
                               std::span<const uint8_t> LoginBody, TjmwPackageOptions Options);
    // Info is a complete record, address included, so the caller fills in the address itself;
    // CheckOut below takes it as separate arguments.
    static uint32_t CheckIn(TjmwBuffer Buff, const TjmwRequestCenter_CheckIn& Info,
                            TjmwPackageOptions Options);
    static uint32_t CheckOut(TjmwBuffer Buff, uint32_t RemoteIP, uint16_t RemotePort,
                             TjmwPackageOptions Options);
    // The user list grows at offset 15 between Begin and End.
    static TjmwRequest_UserInfo& UserInfo_Begin(TjmwBuffer Buff);
    // No count is passed, so it can only come from the list itself: Buff has to be the buffer
    // given to UserInfo_Begin, with nothing else written to it in between.
    static uint32_t UserInfo_End(TjmwBuffer Buff, TjmwPackageOptions Options);
    // Takes the finished records as a span, so there is no Begin and End pair as for the user
    // list. The count field is a Word, which limits one packet to 65,535 records.
    static uint32_t ServerStatus(TjmwBuffer Buff, std::span<const TjmwServerStatus::TServerStatus> Status,
                                 TjmwPackageOptions Options);
    static uint32_t TableChange(TjmwBuffer Buff, uint8_t Tag, const TjmwRequest_TableChange& Change,
                                TjmwPackageOptions Options);
    // Date and Time have the same type, as do WParam and LParam, so swapped arguments compile
    // without a warning. The other SQL builders do not all keep this order of parameters.
    static uint32_t SQL_Publish(TjmwBuffer Buff, int32_t WParam, int32_t LParam, uint32_t Date, uint32_t Time,
                                std::string_view SQL, TjmwPackageOptions Options);
    static uint32_t BuySellPoint(TjmwBuffer Buff, TstkMarket Market, std::string_view Code,
                                 int32_t StartIndex, uint32_t CheckDate,
                                 std::span<const TstkBuySellPointRec> Points, TjmwPackageOptions Options);
    // Data is passed on as bytes with its length in the span; DataID is the only thing here that
    // says what they are.
    static uint32_t PublishData(TjmwBuffer Buff, int32_t DataID, std::span<const uint8_t> Data,
                                TjmwPackageOptions Options);
    // Route 5, command 171.
    static uint32_t ScoreUpdate(TjmwBuffer Buff, uint32_t Date, uint32_t Time,
                                std::span<const TstkScore> Scores, TjmwPackageOptions Options);
    // A check-login packet: the three strings of the login, the client's address and port.
    static void Unpack_CheckLogin(const uint8_t* Packet, uint32_t Len, std::string& UserID,
                                  std::string& Password, std::string& Version, uint32_t& RemoteIP,
                                  uint16_t& RemotePort);
};

struct TjmwPackUserServerToDataServer {
    // Takes the full kick record, not just a user code, so the message also carries both servers
    // and the client's address.
    static uint32_t Logout(TjmwBuffer Buff, const TjmwResponse_Kick& User, TjmwPackageOptions Options);
    static uint32_t SQL(TjmwBuffer Buff, int32_t WParam, int32_t LParam, uint32_t Date, uint32_t Time,
                        std::string_view SQL, TjmwPackageOptions Options);
};

struct TjmwPackFromCenter {
    static uint32_t LoginSuccess(TjmwBuffer Buff, uint32_t RemoteIP, uint16_t RemotePort,
                                 const TjmwLoginFields& Fields, TjmwPackageOptions Options);
    static uint32_t SQL_DEL(TjmwBuffer Buff, std::string_view SQL, TjmwPackageOptions Options);
    // Here SQL comes before Date and Time, the reverse of SQL_Publish, and a second text follows.
    // Check the order when moving a call from one builder to the other.
    static uint32_t SQL(TjmwBuffer Buff, uint8_t Tag, int32_t WParam, int32_t LParam, std::string_view SQL,
                        uint32_t Date, uint32_t Time, std::string_view Text, TjmwPackageOptions Options);
    // Route 3: one point of one stock.
    static uint32_t BuySellPoint(TjmwBuffer Buff, TstkMarket Market, std::string_view Code,
                                 int32_t StartIndex, uint32_t CheckDate, const TstkBuySellPointRec& Point,
                                 TjmwPackageOptions Options);
    // Never enciphered.
    static uint32_t TransFile(TjmwBuffer Buff, const TjmwTrans_HQFile& File, std::span<const uint8_t> Data,
                              TjmwPackageOptions Options);
    // A center login behind its address prefix: its three strings.
    static void Unpack_Login(const uint8_t* Packet, uint32_t Len, std::string& UserID, std::string& Password,
                             std::string& Version);
    // A center login success: its fields (the final string is not read).
    static void Unpack_LoginSuccess(const uint8_t* Packet, uint32_t Len, TjmwLoginFields& Fields);
};

struct TjmwPackDataServerToUserServer {
    // Same record and signature as the center's Kickoff to a data server, but for another pair of
    // programs; choose by sender and receiver.
    static uint32_t Kickoff(TjmwBuffer Buff, const TjmwResponse_Kick& User, TjmwPackageOptions Options);
};

struct TjmwPackNotifierToCenter {
    static uint32_t Account(TjmwBuffer Buff, std::string_view UserID, TjmwPackageOptions Options);
    static uint32_t SQL2(TjmwBuffer Buff, int32_t WParam, int32_t LParam, uint32_t Date, uint32_t Time,
                         std::string_view SQL, TjmwPackageOptions Options);
    // Extra is separate from the ExtData fields of the record and may have any length that fits
    // the buffer, while those fields are fixed in size.
    static uint32_t DataChanged(TjmwBuffer Buff, const TjmwNotify_DataChanged& Change,
                                std::span<const uint8_t> Extra, TjmwPackageOptions Options);
};

struct TjmwPackDataServerToCenterServer {
    static uint32_t ServerLogin(TjmwBuffer Buff, const TjmwRequest_ServerLogin& Login,
                                TjmwPackageOptions Options);
    // The request names only the user; servers and address appear in TjmwResponse_Kick, which goes
    // the opposite way.
    static uint32_t Kickoff(TjmwBuffer Buff, std::string_view UserCode, TjmwPackageOptions Options);
    static uint32_t CheckIn(TjmwBuffer Buff, const TjmwRequestCenter_CheckIn& Info,
                            TjmwPackageOptions Options);
};

struct TjmwPackCenterServerToDataServer {
    // Takes the two reply values singly, with SaveCache as a plain bool, so callers need not deal
    // with BooleanEx.
    static uint32_t ServerLogin(TjmwBuffer Buff, uint8_t LoginResult, bool SaveCache,
                                TjmwPackageOptions Options);
    static uint32_t Kickoff(TjmwBuffer Buff, const TjmwResponse_Kick& User, TjmwPackageOptions Options);
    static uint32_t SQL2(TjmwBuffer Buff, int32_t WParam, int32_t LParam, std::string_view SQL, uint32_t Date,
                         uint32_t Time, std::string_view Text, TjmwPackageOptions Options);
    static uint32_t TransFile(TjmwBuffer Buff, const TjmwTransFile& File, std::span<const uint8_t> Data,
                              TjmwPackageOptions Options);
};

struct TjmwPackLocal {
    static uint32_t Logout(TjmwBuffer Buff, const TjmwResponse_Kick& User, TjmwPackageOptions Options);
    // Rec has length and count fields of its own beside the size of Data, so the caller should
    // fill them to agree with the span.
    static uint32_t Update_DTypeRec(TjmwBuffer Buff, const TjmwLocal_DType& Rec,
                                    std::span<const uint8_t> Data, TjmwPackageOptions Options);
    // The record alone is 2,062 bytes, however short its statements, so the buffer needs at least
    // 15 + 2,062 = 2,077.
    static uint32_t UpdateFullSQL(TjmwBuffer Buff, const TjmwRequest_FullSQL& Rec,
                                  TjmwPackageOptions Options);
};
