#pragma once
// Requests a client sends to the quote server (route 1): the request bodies and their builders.
// Every builder writes its body at offset 15 of the caller's buffer, finishes the packet with
// TjmwPackCommon::CmdHeader and returns the number of bytes to send. A buffer too small for the
// packet is refused with EWireError before anything is written.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "JMW_Protocol_V2.h"
#include "stkType.h"

// The digest a request carries for its SQL text, which also names the reply cache file: blanks
// removed, ASCII letters upper-cased (GBK characters left whole), MD5 as 32 lower-case digits.
std::string SQLDigest(std::string_view SQL);

#pragma pack(push, 1)

// Quote registration: a Word count, then Market + 6-character code entries.
struct TjmwRequest_SingleHQ {
    struct TRegistedStock {
        TstkMarket Market;
        TstkCode Code;
    };
    uint16_t StockCount;

    uint32_t GetLength() const { return uint32_t{StockCount} * sizeof(TRegistedStock) + 2; }
    TRegistedStock* GetStocks(int Index) { return reinterpret_cast<TRegistedStock*>(this + 1) + Index; }
    const TRegistedStock* GetStocks(int Index) const {
        return reinterpret_cast<const TRegistedStock*>(this + 1) + Index;
    }
};

// Pool quotes: a Word count, then Market + 10-character code entries.
struct TjmwRequest_Drune_HQ {
    struct THQ {
        TstkMarket Market;
        TstkLCode Code;
    };
    uint16_t StockCount;

    THQ* GetRecords(int Index) { return reinterpret_cast<THQ*>(this + 1) + Index; }
    const THQ* GetRecords(int Index) const { return reinterpret_cast<const THQ*>(this + 1) + Index; }
};

// SQL request: the SQL text follows as a word-length string at 41.
struct TjmwRequest_SQL {
    int32_t WParam;
    int32_t LParam;
    char MD5Buf[33];  // 32 lower-case hexadecimal digits and a zero byte

    std::string CmdID() const { return std::string(stktext::untilNul(MD5Buf, sizeof MD5Buf)); }
};

// SQL request with the date and time of the cached reply; SQLLength and the text form one
// word-length string.
struct TjmwRequest_SQL2 {
    int32_t WParam;
    int32_t LParam;
    char MD5Buf[33];
    uint32_t Date;
    uint32_t Time;
    uint16_t SQLLength;  // text length + 1; text and a zero byte follow

    std::string CmdID() const { return std::string(stktext::untilNul(MD5Buf, sizeof MD5Buf)); }
};

// The server side's form without a digest.
struct TjmwRequest_SQL3 {
    int32_t WParam;
    int32_t LParam;
    uint32_t Date;
    uint32_t Time;
    uint16_t SQLLength;
};

struct TjmwRequest_BSPoint {
    TstkMarket MarketID;
    TstkCode Code;
    uint32_t Count;
    uint32_t LastDate;
    uint32_t CheckDate;
};
using TjmwRequest_ScoreDayData = TjmwRequest_BSPoint;

struct TjmwRequest_DayData {
    TstkMarket MarketID;
    TstkLCode Code;
    uint32_t DayCount;
    uint32_t LastDate;
};
using TjmwRequest_IlvoDayData = TjmwRequest_DayData;

struct TjmwRequest_CodeName2 {
    TstkMarket MarketID;
    uint32_t Date;
    uint32_t Time;
};
using TjmwRequest_IlvoDetailFull = TjmwRequest_CodeName2;

struct TjmwRequest_CQ {
    uint32_t Date;
    uint32_t Count;
};

struct TjmwRequest_Drune {
    uint32_t Count;
    uint32_t Date;
};

struct TjmwRequest_PlateFullHQ {
    uint32_t Date;
    uint32_t Time;
};
using TjmwRequest_PlateCodeName = TjmwRequest_PlateFullHQ;
using TjmwRequest_PlateIlvoFullHQ = TjmwRequest_PlateFullHQ;

struct TjmwRequest_DayDetail {
    TstkMarket MarketID;
    TstkLCode Code;
};
using TjmwRequest_IlvoDayDetail = TjmwRequest_DayDetail;

struct TjmwRequest_Score {
    TstkLCode Code;
    TstkMarket Market;
};

struct TjmwRequest_CodeName {
    TstkMarket MarketID;
    TDateTime LastTradeTime;
};
using TjmwRequest_FullHQ = TjmwRequest_CodeName;

struct TjmwRequest_MinuteData {
    TstkMarket MarketID;
    TstkLCode Code;
    uint32_t MinuteCount;
    uint32_t LastTime;
};

struct TjmwRequest_MActDay {
    TstkMarket MarketID;
    TstkCode Code;
    uint32_t DayCount;
    uint32_t LastDate;
    uint32_t CheckVal;
};
using TjmwRequest_PEDay = TjmwRequest_MActDay;

struct TjmwRequest_MActRealtime {
    TstkMarket MarketID;
    TstkCode Code;
    uint32_t LastDate;
    uint32_t LastTime;
};

struct TjmwRequest_SQLCacheTime {
    char MD5Buf[33];
};

// The builder writes ExtData from 357, where this record puts TransHQ; nothing receives the
// message, so both readings are kept.
struct TjmwRequest_ConnectionType {
    char UserID[256];
    char Version[101];
    uint8_t TransHQ;
    uint8_t ExtData[154];
};

#pragma pack(pop)

static_assert(sizeof(TjmwRequest_SingleHQ) == 2 && sizeof(TjmwRequest_SingleHQ::TRegistedStock) == 7);
static_assert(sizeof(TjmwRequest_Drune_HQ) == 2 && sizeof(TjmwRequest_Drune_HQ::THQ) == 11);
static_assert(sizeof(TjmwRequest_SQL) == 41);
static_assert(sizeof(TjmwRequest_SQL2) == 51 && offsetof(TjmwRequest_SQL2, Date) == 41 &&
              offsetof(TjmwRequest_SQL2, Time) == 45 && offsetof(TjmwRequest_SQL2, SQLLength) == 49);
static_assert(sizeof(TjmwRequest_SQL3) == 18 && offsetof(TjmwRequest_SQL3, SQLLength) == 16);
static_assert(sizeof(TjmwRequest_BSPoint) == 19 && offsetof(TjmwRequest_BSPoint, Count) == 7 &&
              offsetof(TjmwRequest_BSPoint, LastDate) == 11 &&
              offsetof(TjmwRequest_BSPoint, CheckDate) == 15);
static_assert(sizeof(TjmwRequest_DayData) == 19 && offsetof(TjmwRequest_DayData, DayCount) == 11 &&
              offsetof(TjmwRequest_DayData, LastDate) == 15);
static_assert(sizeof(TjmwRequest_CodeName2) == 9 && offsetof(TjmwRequest_CodeName2, Time) == 5);
static_assert(sizeof(TjmwRequest_CQ) == 8 && sizeof(TjmwRequest_Drune) == 8 &&
              sizeof(TjmwRequest_PlateFullHQ) == 8);
static_assert(sizeof(TjmwRequest_DayDetail) == 11 && sizeof(TjmwRequest_Score) == 11 &&
              offsetof(TjmwRequest_Score, Market) == 10);
static_assert(sizeof(TjmwRequest_CodeName) == 9 && offsetof(TjmwRequest_CodeName, LastTradeTime) == 1);
static_assert(sizeof(TjmwRequest_MinuteData) == 19 && offsetof(TjmwRequest_MinuteData, LastTime) == 15);
static_assert(sizeof(TjmwRequest_MActDay) == 19 && offsetof(TjmwRequest_MActDay, DayCount) == 7 &&
              offsetof(TjmwRequest_MActDay, LastDate) == 11 && offsetof(TjmwRequest_MActDay, CheckVal) == 15);
static_assert(sizeof(TjmwRequest_MActRealtime) == 15);
static_assert(sizeof(TjmwRequest_SQLCacheTime) == 33);
static_assert(sizeof(TjmwRequest_ConnectionType) == 512 &&
              offsetof(TjmwRequest_ConnectionType, Version) == 256 &&
              offsetof(TjmwRequest_ConnectionType, TransHQ) == 357 &&
              offsetof(TjmwRequest_ConnectionType, ExtData) == 358);

// A registration list growing in a request buffer: entries are added behind the Word count,
// each zeroed first; adding beyond the buffer's end or beyond 65,535 entries raises EWireError.
template <class TEntry>
class TjmwStockListWriter {
public:
    explicit TjmwStockListWriter(std::span<uint8_t> Buff);
    TEntry& Add();
    // A zeroed entry with the market and the code (8-bit text, cut to the code's width).
    TEntry& AddStock(TstkMarket Market, std::string_view Code);
    uint16_t Count() const;

private:
    std::span<uint8_t> FBuff;
};
using TjmwSingleHQWriter = TjmwStockListWriter<TjmwRequest_SingleHQ::TRegistedStock>;
using TjmwDruneHQWriter = TjmwStockListWriter<TjmwRequest_Drune_HQ::THQ>;

// Builders of route 1. Text parameters are 8-bit (GBK) text; the overloads taking UTF-16 text
// convert it to GBK first.
struct TjmwPackFromClient {
    using Buffer = std::span<uint8_t>;
    using Options = TjmwPackageOptions;

    static uint32_t HeartBeat(Buffer Buff, Options AOptions);
    static uint32_t Login(Buffer Buff, std::string_view UserID, std::string_view Password,
                          std::string_view Version, Options AOptions);
    static uint32_t Login_New(Buffer Buff, std::string_view UserID, std::string_view Password,
                              std::string_view Version, Options AOptions);
    static uint32_t Login_Free(Buffer Buff, std::string_view UserID, std::string_view Password,
                               std::string_view Version, Options AOptions);
    static uint32_t Login_Free(Buffer Buff, std::u16string_view UserID, std::u16string_view Password,
                               std::u16string_view Version, Options AOptions);
    static uint32_t ConnectionType(Buffer Buff, uint8_t Kind, std::string_view UserID,
                                   std::string_view Version, std::span<const uint8_t> ExtData,
                                   Options AOptions);
    static uint32_t ServerStatus(Buffer Buff, Options AOptions);
    static uint32_t SQL(Buffer Buff, uint8_t Tag, int32_t WParam, int32_t LParam, std::string_view ASQL,
                        Options AOptions);
    static uint32_t SQLCacheTime(Buffer Buff, std::string_view ASQL, Options AOptions);
    static uint32_t SQL2(Buffer Buff, int32_t WParam, int32_t LParam, uint32_t Date, uint32_t Time,
                         std::string_view ASQL, Options AOptions);
    static uint32_t FullHQ(Buffer Buff, TstkMarket Market, TDateTime LastTradeTime, Options AOptions);
    static uint32_t CodeName(Buffer Buff, TstkMarket Market, TDateTime LastTradeTime, Options AOptions);
    static uint32_t SingleHQ(Buffer Buff, TstkMarket Market, std::string_view Code, Options AOptions);
    static TjmwSingleHQWriter RegisteHQ_Begin(Buffer Buff);
    static uint32_t RegisteHQ_End(Buffer Buff, Options AOptions);
    static uint32_t DayData(Buffer Buff, TstkMarket Market, std::string_view Code, uint32_t DayCount,
                            uint32_t LastDate, Options AOptions);
    static uint32_t DayDetail(Buffer Buff, TstkMarket Market, std::string_view Code, Options AOptions);
    static uint32_t DayMinuteData(Buffer Buff, TstkMarket Market, std::string_view Code, Options AOptions);
    static uint32_t CodeName2(Buffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time, Options AOptions);
    static uint32_t DayDetail2(Buffer Buff, TstkMarket Market, std::string_view Code, Options AOptions);
    static TjmwSingleHQWriter RegisteIlvoHQ_Begin(Buffer Buff);
    static uint32_t RegisteIlvoHQ_End(Buffer Buff, Options AOptions);
    static uint32_t IlvoDayData(Buffer Buff, TstkMarket Market, std::string_view Code, uint32_t DayCount,
                                uint32_t LastDate, Options AOptions);
    static uint32_t IlvoDetailFull(Buffer Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                   Options AOptions);
    static uint32_t PlateFullHQ(Buffer Buff, uint32_t Date, uint32_t Time, Options AOptions);
    static uint32_t PlateCodeName(Buffer Buff, uint32_t Date, uint32_t Time, Options AOptions);
    static uint32_t PlateIlvoFillHQ(Buffer Buff, uint32_t Date, uint32_t Time, Options AOptions);
    static uint32_t BuySellPoint(Buffer Buff, std::string_view Code, TstkMarket Market, uint32_t LastDate,
                                 uint32_t Count, uint32_t CheckDate, Options AOptions);
    static uint32_t BuySellPoint(Buffer Buff, std::u16string_view Code, TstkMarket Market, uint32_t LastDate,
                                 uint32_t Count, uint32_t CheckDate, Options AOptions);
    static uint32_t Score(Buffer Buff, std::string_view Code, TstkMarket Market, Options AOptions);
    static uint32_t Score(Buffer Buff, std::u16string_view Code, TstkMarket Market, Options AOptions);
    static uint32_t ScoreDayData(Buffer Buff, TstkMarket Market, std::string_view Code, uint32_t CheckDate,
                                 uint32_t LastDate, uint32_t Count, Options AOptions);
    static uint32_t CQ(Buffer Buff, uint32_t Date, uint32_t Count, Options AOptions);
    static uint32_t Drune(Buffer Buff, uint32_t Count, uint32_t Date, Options AOptions);
    static TjmwDruneHQWriter Drune_HQ_Begin(Buffer Buff);
    static uint32_t Drune_HQ_End(Buffer Buff, Options AOptions);
    // An empty buffer only reports the room a packet needs (OutLen 35) and answers True; a buffer
    // of 34 bytes or less answers False. CheckVal is not sent.
    static bool MActDay(Buffer Buff, TstkMarket Market, std::string_view Code, uint32_t LastDate,
                        uint32_t DayCount, uint32_t CheckVal, uint32_t& OutLen, Options AOptions);
    static bool PEDay(Buffer Buff, TstkMarket Market, std::string_view Code, uint32_t LastDate,
                      uint32_t DayCount, uint32_t CheckVal, uint32_t& OutLen, Options AOptions);
    // A Word Length, then the first Length bytes of the UTF-16 text.
    static uint32_t Broadcast(Buffer Buff, std::u16string_view Text, uint16_t Length, Options AOptions);

    // The server's side: the three word-length strings of a login request body.
    static void Unpack_Login(const uint8_t* Body, uint32_t BodyLen, std::string& UserID,
                             std::string& Password, std::string& Version);
};
