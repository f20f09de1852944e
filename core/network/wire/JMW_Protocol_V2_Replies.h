#pragma once
// Replies the server sends to a client (route 2): records laid over the body at offset 15 of a
// decoded packet, with accessors for their entries.
//
// A body is read only through ReadReply, which checks that it holds the record's fields and
// every entry its counts announce, and refuses it with EWireError otherwise; the accessors
// then stay inside the body for every index below the counts.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Server.h"
#include "MemRW.h"
#include "stkType.h"

namespace jmwreply {
// Bytes a record with Count entries of EntrySize needs; a negative count can never fit.
constexpr uint64_t need(size_t Fixed, int64_t Count, size_t EntrySize) {
    return Count < 0 ? std::numeric_limits<uint64_t>::max() : Fixed + uint64_t(Count) * EntrySize;
}
[[noreturn]] void refuse(const char* Name, uint64_t Needed, uint32_t BodyLen);
[[noreturn]] void outOfRange(const char* Text);
}  // namespace jmwreply

// The record T over a reply body of BodyLen bytes.
template <class T>
const T& ReadReply(const uint8_t* Body, uint32_t BodyLen) {
    if (BodyLen < sizeof(T)) jmwreply::refuse(T::Name, sizeof(T), BodyLen);
    const T& r = *reinterpret_cast<const T*>(Body);
    const uint64_t needed = r.RequiredLength();
    if (needed > BodyLen) jmwreply::refuse(T::Name, needed, BodyLen);
    return r;
}

// The record T over the body of a decoded packet of Len bytes.
template <class T>
const T& ReadReplyPackage(const uint8_t* Packet, uint32_t Len) {
    if (Len < C_PACKAGE_HEAD_SIZE) throw EWireError("short packet: no room for a reply body");
    return ReadReply<T>(Packet + C_PACKAGE_HEAD_SIZE, Len - C_PACKAGE_HEAD_SIZE);
}

#pragma pack(push, 1)

// Address of entry Index of a record whose entries start at Offset.
#define JMW_ENTRY(TEntry, Offset, Index) \
    (reinterpret_cast<const TEntry*>(reinterpret_cast<const uint8_t*>(this) + (Offset)) + (Index))

// ---- login ---------------------------------------------------------------------------------

// Command 7, tag 255: module entries, then the fields of the login reply without its last string.
struct TjmwResponse_LoginNew {
    struct TModuleType {
        char Name[20];
        uint32_t Date;
    };
    static constexpr const char* Name = "TjmwResponse_LoginNew";
    uint16_t ModuleCount;

    uint64_t RequiredLength() const { return jmwreply::need(2, ModuleCount, sizeof(TModuleType)); }
    const TModuleType* GetModules(int Index) const {
        return Index >= 0 && Index < ModuleCount ? JMW_ENTRY(TModuleType, 2, Index) : nullptr;
    }
    // Just behind the module entries, where the login fields start.
    const uint8_t* GetExtData() const {
        return reinterpret_cast<const uint8_t*>(this) + 2 + size_t{ModuleCount} * sizeof(TModuleType);
    }
};

// ---- SQL -----------------------------------------------------------------------------------

// Command 90: the reply text is an integer-length string at 41 (TextLength, then the text).
struct TjmwResponse_SQL {
    static constexpr const char* Name = "TjmwResponse_SQL";
    int32_t WParam;
    int32_t LParam;
    char MD5Buf[33];
    int32_t TextLength;  // text length + 1

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), TextLength, 1); }
    std::string MD5() const { return std::string(stktext::untilNul(MD5Buf, sizeof MD5Buf)); }
    // The reply text (GBK): up to its zero byte, never beyond TextLength bytes.
    std::string ReadData() const;
    // Server side: the text as an integer-length string, the digest of the request's SQL text.
    // The caller's buffer holds the record and the text.
    void WriteData(std::string_view Text);
    void WriteMD5(std::string_view SQL);
};

// Command 93: as command 90 with the date and time of the data; the text starts at 49.
struct TjmwResponse_SQL2 {
    static constexpr const char* Name = "TjmwResponse_SQL2";
    int32_t WParam;
    int32_t LParam;
    char MD5Buf[33];
    uint32_t Date;
    uint32_t Time;
    int32_t TextLength;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), TextLength, 1); }
    std::string MD5() const { return std::string(stktext::untilNul(MD5Buf, sizeof MD5Buf)); }
    std::string ReadData() const;
    void WriteData(std::string_view Text);
    void WriteMD5(std::string_view SQL);
};

struct TjmwResponse_SQLCacheTime {
    static constexpr const char* Name = "TjmwResponse_SQLCacheTime";
    char MD5Buf[33];
    TDateTime DateTime;

    uint64_t RequiredLength() const { return sizeof(*this); }
};

// ---- quotes and code tables ----------------------------------------------------------------

// Commands 100 and 102.
struct TjmwResponse_FullHQ {
    static constexpr const char* Name = "TjmwResponse_FullHQ";
    TstkMarket MarketID;
    BooleanEx MarketClosed;
    uint32_t Date;
    uint32_t Time;
    uint16_t StockCount;

    uint64_t RequiredLength() const {
        return jmwreply::need(sizeof(*this), StockCount, sizeof(TstkDetailRec));
    }
    const TstkDetailRec* GetStockDetail(int Index) const {
        return Index >= 0 && Index < StockCount ? JMW_ENTRY(TstkDetailRec, 12, Index) : nullptr;
    }
    // Server side: appends a record in the caller's buffer.
    void Add(const TstkDetailRec& Detail);
    uint32_t GetLength() const { return 12 + uint32_t{StockCount} * sizeof(TstkDetailRec); }
};

// Commands 101 and 108.
struct TjmwResponse_CodeName {
    static constexpr const char* Name = "TjmwResponse_CodeName";
    TstkMarket MarketID;
    uint32_t Date;
    uint32_t Time;
    uint16_t StockCount;

    uint64_t RequiredLength() const {
        return jmwreply::need(sizeof(*this), StockCount, sizeof(TstkCodeNameEx));
    }
    const TstkCodeNameEx* GetCodeNames(int Index) const {
        return Index >= 0 && Index < StockCount ? JMW_ENTRY(TstkCodeNameEx, 11, Index) : nullptr;
    }
};

// Command 202: pool quotes of both markets.
struct TjmwResponse_Drune_HQ {
    struct TData {
        TstkMarket Market;
        TstkDetailRec Detail;
    };
    static constexpr const char* Name = "TjmwResponse_Drune_HQ";
    uint32_t Date_SH;
    uint32_t Time_SH;
    uint32_t Date_SZ;
    uint32_t Time_SZ;
    uint16_t StockCount;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), StockCount, sizeof(TData)); }
    const TData* GetRecords(int Index) const { return JMW_ENTRY(TData, 18, Index); }
};

// Command 201: the pool list.
struct TjmwResponse_Drune {
    static constexpr const char* Name = "TjmwResponse_Drune";
    int32_t StartIndex;
    int32_t DayCount;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), DayCount, sizeof(TstkMktCode)); }
    const TstkMktCode* GetRecords(int Index) const { return JMW_ENTRY(TstkMktCode, 8, Index); }
};

// ---- days and minutes ----------------------------------------------------------------------

// Command 104: the current day's figures, then DayCount day bars from StartIndex.
struct TjmwResponse_DayData {
    static constexpr const char* Name = "TjmwResponse_DayData";
    TstkMarket MarketID;
    TstkLCode Code;
    uint32_t Date;
    float Open, High, Low, Close, Volume, Amount;
    int32_t StartIndex;
    int32_t DayCount;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), DayCount, sizeof(TstkDayRec)); }
    const TstkDayRec* GetDayData(int Index) const { return JMW_ENTRY(TstkDayRec, 47, Index); }
};

// One minute of today: its hhnn, close, volume and amount.
struct TjmwDayDetailItem {
    uint16_t HourMinute;
    float Price;
    float Volume;
    float Amount;
};

// Command 105: today's minutes of a stock.
struct TjmwResponse_DayDetail {
    static constexpr const char* Name = "TjmwResponse_DayDetail";
    TstkMarket MarketID;
    BooleanEx IsIndex;
    TstkLCode Code;
    float Open, High, Low, PrvClose;
    uint16_t Count;

    uint64_t RequiredLength() const {
        return jmwreply::need(sizeof(*this), Count, sizeof(TjmwDayDetailItem));
    }
    const TjmwDayDetailItem* Details(int Index) const {
        return Index >= 0 && Index < Count ? JMW_ENTRY(TjmwDayDetailItem, 30, Index) : nullptr;
    }
};

// Command 109: the same layout.
struct TjmwResponse_DayDetail2 : TjmwResponse_DayDetail {
    static constexpr const char* Name = "TjmwResponse_DayDetail2";
};

// Command 106.
struct TjmwResponse_MinuteData {
    static constexpr const char* Name = "TjmwResponse_MinuteData";
    TstkMarket MarketID;
    TstkLCode Code;
    int32_t Count;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), Count, sizeof(TstkMinuteDetail)); }
    const TstkMinuteDetail* Details(int Index) const { return JMW_ENTRY(TstkMinuteDetail, 15, Index); }
};

// ---- big orders ----------------------------------------------------------------------------

// Command 124.
struct TjmwResponse_IlvoDayData {
    static constexpr const char* Name = "TjmwResponse_IlvoDayData";
    TstkMarket MarketID;
    TstkLCode Code;
    TstkIlvoDataDay LastDay;
    int32_t StartIndex;
    int32_t DayCount;

    uint64_t RequiredLength() const {
        return jmwreply::need(sizeof(*this), DayCount, sizeof(TstkIlvoDataDay));
    }
    const TstkIlvoDataDay* GetDayData(int Index) const { return JMW_ENTRY(TstkIlvoDataDay, 39, Index); }
};

// Command 126: bytes 1 to 34 are one TstkIlvoRealtime.
struct TjmwResponse_IlvoRealtime {
    static constexpr const char* Name = "TjmwResponse_IlvoRealtime";
    TstkMarket MarketID;
    uint32_t Date;
    uint32_t Time;
    TstkLCode Code;
    float BigBuySum, BigSellSum, Buys, Sells;

    uint64_t RequiredLength() const { return sizeof(*this); }
    const TstkIlvoRealtime& Record() const { return *JMW_ENTRY(TstkIlvoRealtime, 1, 0); }
};

// Command 127.
struct TjmwResponse_IlvoDetaill_Full {
    static constexpr const char* Name = "TjmwResponse_IlvoDetaill_Full";
    TstkMarket MarketID;
    int32_t Count;
    uint32_t Date;
    uint32_t Time;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), Count, sizeof(TstkIlvoDetail)); }
    const TstkIlvoDetail* GetRecords(int Index) const { return JMW_ENTRY(TstkIlvoDetail, 13, Index); }
    // Server side: appends an entry in the caller's buffer.
    void Add(const TstkIlvoDetail& Detail);
    uint32_t GetLength() const { return 13 + uint32_t(Count) * sizeof(TstkIlvoDetail); }
};

// ---- sectors -------------------------------------------------------------------------------

// Command 141.
struct TjmwResponse_PlateCodeName {
    static constexpr const char* Name = "TjmwResponse_PlateCodeName";
    uint32_t Date;
    uint32_t Time;
    uint16_t Count;

    uint64_t RequiredLength() const {
        return jmwreply::need(sizeof(*this), Count, sizeof(TstkPlateCodeName));
    }
    const TstkPlateCodeName* GetRecords(int Index) const {
        return Index >= 0 && Index < Count ? JMW_ENTRY(TstkPlateCodeName, 10, Index) : nullptr;
    }
};

// Command 142.
struct TjmwResponse_PlateSingleHQ {
    static constexpr const char* Name = "TjmwResponse_PlateSingleHQ";
    uint32_t Date;
    uint32_t Time;
    uint16_t Count;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), Count, sizeof(TstkPlateDetail)); }
    const TstkPlateDetail* GetRecords(int Index) const {
        return Index >= 0 && Index < Count ? JMW_ENTRY(TstkPlateDetail, 10, Index) : nullptr;
    }
};

// Command 151.
struct TjmwResponse_PlateIlvoSingleHQ {
    static constexpr const char* Name = "TjmwResponse_PlateIlvoSingleHQ";
    uint32_t Date;
    uint32_t Time;
    uint16_t Count;

    uint64_t RequiredLength() const {
        return jmwreply::need(sizeof(*this), Count, sizeof(TstkPlateIlvoDetail));
    }
    const TstkPlateIlvoDetail* GetRecords(int Index) const {
        return Index >= 0 && Index < Count ? JMW_ENTRY(TstkPlateIlvoDetail, 10, Index) : nullptr;
    }
};

// Command 152.
struct TjmwResponse_PlateStock {
    static constexpr const char* Name = "TjmwResponse_PlateStock";
    uint32_t Date;
    uint32_t Time;
    uint16_t Count;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), Count, sizeof(TstkPlateStock)); }
    // std::out_of_range "TjmwResponse_PlateStock 索引超出范围" outside 0 .. Count - 1.
    const TstkPlateStock* GetRecords(int Index) const;
};

// Command 153: the members of one sector.
struct TjmwResponse_PlateStockDetail {
    static constexpr const char* Name = "TjmwResponse_PlateStockDetail";
    uint32_t Date;
    uint32_t Time;
    TstkCode Code;
    uint16_t Count;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), Count, sizeof(TstkMktCode)); }
    // std::out_of_range "TjmwResponse_PlateStockDetail 索引超出范围" outside 0 .. Count - 1.
    const TstkMktCode* GetRecords(int Index) const;
};

// ---- buy/sell points, scores, ex-rights, activity ------------------------------------------

// Command 160.
struct TjmwResponse_BSPoint {
    static constexpr const char* Name = "TjmwResponse_BSPoint";
    TstkMarket MarketID;
    TstkCode Code;
    int32_t StartIndex;
    int32_t Count;
    uint32_t CheckDate;

    uint64_t RequiredLength() const {
        return jmwreply::need(sizeof(*this), Count, sizeof(TstkBuySellPointRec));
    }
    const TstkBuySellPointRec* GetDayData(int Index) const {
        return JMW_ENTRY(TstkBuySellPointRec, 19, Index);
    }
};

// Command 170.
struct TjmwResponse_Score {
    static constexpr const char* Name = "TjmwResponse_Score";
    TstkLCode Code;
    TstkMarket Market;
    float Score;
    uint16_t Train;
    float YScore;
    uint16_t YTrain;
    uint16_t FullCount;

    uint64_t RequiredLength() const { return sizeof(*this); }
};

// Command 171.
struct TjmwUpdate_Score {
    static constexpr const char* Name = "TjmwUpdate_Score";
    uint16_t Count;
    uint32_t Date;
    uint32_t Time;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), Count, sizeof(TstkScore)); }
    const TstkScore* GetRecords(int Index) const { return JMW_ENTRY(TstkScore, 10, Index); }
};

// Command 172.
struct TjmwResponse_ScoreDayData {
    static constexpr const char* Name = "TjmwResponse_ScoreDayData";
    TstkMarket MarketID;
    TstkCode Code;
    uint32_t CheckDate;
    int32_t Index;
    int32_t DayCount;

    uint64_t RequiredLength() const {
        return jmwreply::need(sizeof(*this), DayCount, sizeof(TstkScoreDayRec));
    }
    const TstkScoreDayRec* GetDayData(int AIndex) const { return JMW_ENTRY(TstkScoreDayRec, 19, AIndex); }
};

// Command 182: one day's ex-rights events.
struct TjmwResponse_CQ {
    static constexpr const char* Name = "TjmwResponse_CQ";
    uint32_t Date;
    int32_t Index;
    uint8_t Count;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), Count, sizeof(TstkCQRec2)); }
    // std::out_of_range "TjmwResponse_CQ.GetRecords 超出索引" outside 0 .. Count - 1.
    const TstkCQRec2* GetRecords(int AIndex) const;
};

// Commands 210 and 220.
struct TjmwResponse_MActDay {
    static constexpr const char* Name = "TjmwResponse_MActDay";
    TstkMarket MarketID;
    TstkCode Code;
    int32_t StartIndex;
    int32_t DayCount;
    uint32_t CheckVal;

    uint64_t RequiredLength() const { return jmwreply::need(sizeof(*this), DayCount, sizeof(TstkMActRec)); }
    const TstkMActRec* GetDayData(int Index) const { return JMW_ENTRY(TstkMActRec, 19, Index); }
};
struct TjmwResponse_PEDay : TjmwResponse_MActDay {
    static constexpr const char* Name = "TjmwResponse_PEDay";
};

struct TjmwResponse_MActRealtime {
    static constexpr const char* Name = "TjmwResponse_MActRealtime";
    TstkMarket MarketID;
    TstkCode Code;
    TstkMActRec Data;

    uint64_t RequiredLength() const { return sizeof(*this); }
};

#undef JMW_ENTRY
#pragma pack(pop)

static_assert(sizeof(TjmwResponse_LoginNew) == 2 && sizeof(TjmwResponse_LoginNew::TModuleType) == 24);
static_assert(offsetof(TjmwResponse_SQL, MD5Buf) == 8 && offsetof(TjmwResponse_SQL, TextLength) == 41 &&
              sizeof(TjmwResponse_SQL) == 45);
static_assert(offsetof(TjmwResponse_SQL2, Date) == 41 && offsetof(TjmwResponse_SQL2, Time) == 45 &&
              offsetof(TjmwResponse_SQL2, TextLength) == 49 && sizeof(TjmwResponse_SQL2) == 53);
static_assert(offsetof(TjmwResponse_SQLCacheTime, DateTime) == 33 && sizeof(TjmwResponse_SQLCacheTime) == 41);
static_assert(offsetof(TjmwResponse_FullHQ, Date) == 2 && offsetof(TjmwResponse_FullHQ, Time) == 6 &&
              offsetof(TjmwResponse_FullHQ, StockCount) == 10 && sizeof(TjmwResponse_FullHQ) == 12);
static_assert(offsetof(TjmwResponse_CodeName, Time) == 5 &&
              offsetof(TjmwResponse_CodeName, StockCount) == 9 && sizeof(TjmwResponse_CodeName) == 11);
static_assert(offsetof(TjmwResponse_Drune_HQ, StockCount) == 16 && sizeof(TjmwResponse_Drune_HQ) == 18 &&
              sizeof(TjmwResponse_Drune_HQ::TData) == 127);
static_assert(sizeof(TjmwResponse_Drune) == 8);
static_assert(offsetof(TjmwResponse_DayData, Date) == 11 && offsetof(TjmwResponse_DayData, Open) == 15 &&
              offsetof(TjmwResponse_DayData, Amount) == 35 &&
              offsetof(TjmwResponse_DayData, StartIndex) == 39 &&
              offsetof(TjmwResponse_DayData, DayCount) == 43 && sizeof(TjmwResponse_DayData) == 47);
static_assert(sizeof(TjmwDayDetailItem) == 14);
static_assert(offsetof(TjmwResponse_DayDetail, Code) == 2 && offsetof(TjmwResponse_DayDetail, Open) == 12 &&
              offsetof(TjmwResponse_DayDetail, PrvClose) == 24 &&
              offsetof(TjmwResponse_DayDetail, Count) == 28 && sizeof(TjmwResponse_DayDetail) == 30 &&
              sizeof(TjmwResponse_DayDetail2) == 30);
static_assert(offsetof(TjmwResponse_MinuteData, Count) == 11 && sizeof(TjmwResponse_MinuteData) == 15);
static_assert(offsetof(TjmwResponse_IlvoDayData, LastDay) == 11 &&
              offsetof(TjmwResponse_IlvoDayData, StartIndex) == 31 &&
              offsetof(TjmwResponse_IlvoDayData, DayCount) == 35 && sizeof(TjmwResponse_IlvoDayData) == 39);
static_assert(offsetof(TjmwResponse_IlvoRealtime, Code) == 9 &&
              offsetof(TjmwResponse_IlvoRealtime, BigBuySum) == 19 &&
              offsetof(TjmwResponse_IlvoRealtime, Sells) == 31 && sizeof(TjmwResponse_IlvoRealtime) == 35);
static_assert(offsetof(TjmwResponse_IlvoDetaill_Full, Count) == 1 &&
              offsetof(TjmwResponse_IlvoDetaill_Full, Date) == 5 &&
              offsetof(TjmwResponse_IlvoDetaill_Full, Time) == 9 &&
              sizeof(TjmwResponse_IlvoDetaill_Full) == 13);
static_assert(offsetof(TjmwResponse_PlateCodeName, Count) == 8 && sizeof(TjmwResponse_PlateCodeName) == 10);
static_assert(sizeof(TjmwResponse_PlateSingleHQ) == 10 && sizeof(TjmwResponse_PlateIlvoSingleHQ) == 10 &&
              sizeof(TjmwResponse_PlateStock) == 10);
static_assert(offsetof(TjmwResponse_PlateStockDetail, Code) == 8 &&
              offsetof(TjmwResponse_PlateStockDetail, Count) == 14 &&
              sizeof(TjmwResponse_PlateStockDetail) == 16);
static_assert(offsetof(TjmwResponse_BSPoint, StartIndex) == 7 &&
              offsetof(TjmwResponse_BSPoint, Count) == 11 &&
              offsetof(TjmwResponse_BSPoint, CheckDate) == 15 && sizeof(TjmwResponse_BSPoint) == 19);
static_assert(offsetof(TjmwResponse_Score, Market) == 10 && offsetof(TjmwResponse_Score, Score) == 11 &&
              offsetof(TjmwResponse_Score, Train) == 15 && offsetof(TjmwResponse_Score, YScore) == 17 &&
              offsetof(TjmwResponse_Score, YTrain) == 21 && offsetof(TjmwResponse_Score, FullCount) == 23 &&
              sizeof(TjmwResponse_Score) == 25);
static_assert(offsetof(TjmwUpdate_Score, Date) == 2 && offsetof(TjmwUpdate_Score, Time) == 6 &&
              sizeof(TjmwUpdate_Score) == 10);
static_assert(offsetof(TjmwResponse_ScoreDayData, CheckDate) == 7 &&
              offsetof(TjmwResponse_ScoreDayData, Index) == 11 &&
              offsetof(TjmwResponse_ScoreDayData, DayCount) == 15 && sizeof(TjmwResponse_ScoreDayData) == 19);
static_assert(offsetof(TjmwResponse_CQ, Index) == 4 && offsetof(TjmwResponse_CQ, Count) == 8 &&
              sizeof(TjmwResponse_CQ) == 9);
static_assert(offsetof(TjmwResponse_MActDay, StartIndex) == 7 &&
              offsetof(TjmwResponse_MActDay, DayCount) == 11 &&
              offsetof(TjmwResponse_MActDay, CheckVal) == 15 && sizeof(TjmwResponse_MActDay) == 19 &&
              sizeof(TjmwResponse_PEDay) == 19);
static_assert(offsetof(TjmwResponse_MActRealtime, Data) == 7 && sizeof(TjmwResponse_MActRealtime) == 39);

// The most bytes a reply to a terminal may take, announced as a packet's Length or, for a
// compression wrapper, as the length it inflates to: a day-bar reply (command 104) of 1,000,000
// bars, the most a stock's day file keeps: 15 + 47 + 1,000,000 x 28 bytes. Every other reply the
// terminal reads is smaller: those counted by a Word stop at 8,322,978 bytes (pool quotes,
// 65,535 x 127), the big-order details at 26,000,028 (a record per code of the 1,000,000 slots
// of the quick index), and a reply text shares the cap.
constexpr uint32_t C_MAX_REPLY_LENGTH = 28000062;

// Why a terminal does not take the received packet P of Len bytes: it announces a Length above
// AMax, or it is a compression wrapper announcing more than AMax inflated bytes. Empty when
// neither, and for bytes too few to tell (a packet's header is checked elsewhere).
std::string ReplyLimitRefusal(const uint8_t* P, uint32_t Len, uint32_t AMax = C_MAX_REPLY_LENGTH);

// Readers of the login replies (commands 1 and 7 with tag 255) on a decoded packet of Len bytes,
// and the builders of every reply of the server.
struct TjmwPackToClient {
    // Skips the three strings; returns the 32-bit number, the user level (a Word on the wire),
    // the login date-time and the final integer-length string.
    static void Unpack_Login(const uint8_t* Packet, uint32_t Len, uint32_t& A, int32_t& UserLevel,
                             TDateTime& LoginTime, std::string& Text);
    static void Unpack_Login_New(const uint8_t* Packet, uint32_t Len, uint32_t& A, int32_t& UserLevel,
                                 TDateTime& LoginTime);

    // The server's replies (JMW_Protocol_V2_Server.cpp); the lists of the replies are given whole.
    // Each refuses a buffer too small for its packet with EWireError before writing anything.
    using Options = TjmwPackageOptions;

    static uint32_t HeartBeat(std::span<uint8_t> Buff, Options AOptions);
    // Command 1, tag 255; the final string only when Fields.Text is not empty.
    static uint32_t LoginSuccess(std::span<uint8_t> Buff, const TjmwLoginFields& Fields, Options AOptions);
    // Command 1 with the tag of a center login packet and its body without the address prefix
    // (options 0).
    static uint32_t LoginResult(std::span<uint8_t> Buff, const uint8_t* CenterPacket, uint32_t Len);
    // Command 1 with a result code and no body (a refusal or a kick-off).
    static uint32_t LoginResult(std::span<uint8_t> Buff, uint8_t Tag, Options AOptions);
    // Command 7, tag 255: the modules, then the login fields without the final string.
    static uint32_t LoginSuccessNew(std::span<uint8_t> Buff,
                                    std::span<const TjmwResponse_LoginNew::TModuleType> Modules,
                                    const TjmwLoginFields& Fields, Options AOptions);
    static uint32_t ServerStatus(std::span<uint8_t> Buff,
                                 std::span<const TjmwServerStatus::TServerStatus> Status, Options AOptions);
    static uint32_t SQL(std::span<uint8_t> Buff, uint8_t Tag, int32_t WParam, int32_t LParam,
                        std::string_view ASQL, std::string_view Text, Options AOptions);
    // Command 93 (the SQL2 reply): the digest of the request's text, the data's date and time.
    static uint32_t SQL2(std::span<uint8_t> Buff, int32_t WParam, int32_t LParam, std::string_view ASQL,
                         uint32_t Date, uint32_t Time, std::string_view Text, Options AOptions);
    static uint32_t SQLCacheTime(std::span<uint8_t> Buff, std::string_view ASQL, TDateTime DateTime,
                                 Options AOptions);
    static uint32_t FullHQ(std::span<uint8_t> Buff, TstkMarket Market, bool Closed, uint32_t Date,
                           uint32_t Time, std::span<const TstkDetailRec> Details, Options AOptions);
    static uint32_t CodeName(std::span<uint8_t> Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                             std::span<const TstkCodeNameEx> Codes, Options AOptions);
    static uint32_t CodeName2(std::span<uint8_t> Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                              std::span<const TstkCodeNameEx> Codes, Options AOptions);
    // Command 102 (the single-quote and registration reply).
    static uint32_t SingleHQ(std::span<uint8_t> Buff, TstkMarket Market, bool Closed, uint32_t Date,
                             uint32_t Time, std::span<const TstkDetailRec> Details, Options AOptions);
    // Command 104: Current is the day so far, then the bars from StartIndex.
    static uint32_t DayData(std::span<uint8_t> Buff, uint8_t Tag, TstkMarket Market, std::string_view Code,
                            const TstkDayRec& Current, int32_t StartIndex, std::span<const TstkDayRec> Days,
                            Options AOptions);
    // Commands 105 and 109: one entry (hhnn, close, volume, amount) per minute whose hhnn is not 0.
    static uint32_t DayDetail(std::span<uint8_t> Buff, TstkMarket Market, bool IsIndex, std::string_view Code,
                              float Open, float High, float Low, float PrvClose,
                              std::span<const TstkMinuteDetail> Minutes, Options AOptions);
    static uint32_t DayDetail2(std::span<uint8_t> Buff, TstkMarket Market, bool IsIndex,
                               std::string_view Code, float Open, float High, float Low, float PrvClose,
                               std::span<const TstkMinuteDetail> Minutes, Options AOptions);
    // Command 106: the minutes whose first word is not 0.
    static uint32_t MinuteData(std::span<uint8_t> Buff, TstkMarket Market, std::string_view Code,
                               std::span<const TstkMinuteDetail> Minutes, Options AOptions);
    static uint32_t IlvoDayData(std::span<uint8_t> Buff, uint8_t Tag, TstkMarket Market,
                                std::string_view Code, const TstkIlvoDataDay& LastDay, int32_t StartIndex,
                                std::span<const TstkIlvoDataDay> Days, Options AOptions);
    static uint32_t IlvoDetailData(std::span<uint8_t> Buff, TstkMarket Market, const TstkIlvoRealtime& Rec,
                                   Options AOptions);
    // Command 127 as the registration reply (no pad) and as the full list (one pad byte).
    static uint32_t SingleIlvoHQ(std::span<uint8_t> Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                 std::span<const TstkIlvoDetail> Details, Options AOptions);
    static uint32_t IlvoDetailFull(std::span<uint8_t> Buff, TstkMarket Market, uint32_t Date, uint32_t Time,
                                   std::span<const TstkIlvoDetail> Details, Options AOptions);
    static uint32_t PlateCodeName(std::span<uint8_t> Buff, uint32_t Date, uint32_t Time,
                                  std::span<const TstkPlateCodeName> Codes, Options AOptions);
    static uint32_t PlateFullHQ(std::span<uint8_t> Buff, uint32_t Date, uint32_t Time,
                                std::span<const TstkPlateDetail> Details, Options AOptions);
    static uint32_t PlateIlvoFullHQ(std::span<uint8_t> Buff, uint32_t Date, uint32_t Time,
                                    std::span<const TstkPlateIlvoDetail> Details, Options AOptions);
    static uint32_t PlateStock(std::span<uint8_t> Buff, uint32_t Date, uint32_t Time,
                               std::span<const TstkPlateStock> Plates, Options AOptions);
    static uint32_t PlateStockDetail(std::span<uint8_t> Buff, uint32_t Date, uint32_t Time,
                                     std::string_view PlateCode, std::span<const TstkMktCode> Members,
                                     Options AOptions);
    static uint32_t BuySellPoint(std::span<uint8_t> Buff, TstkMarket Market, std::string_view Code,
                                 int32_t StartIndex, uint32_t CheckDate,
                                 std::span<const TstkBuySellPointRec> Points, Options AOptions);
    static uint32_t Score(std::span<uint8_t> Buff, const TstkScore& Rec, uint16_t FullCount,
                          Options AOptions);
    static uint32_t ScoreFull(std::span<uint8_t> Buff, uint32_t Date, uint32_t Time,
                              std::span<const TstkScore> Scores, Options AOptions);
    static uint32_t ScoreDayData(std::span<uint8_t> Buff, TstkMarket Market, std::string_view Code,
                                 uint32_t CheckDate, int32_t Index, std::span<const TstkScoreDayRec> Days,
                                 Options AOptions);
    // At most 255 events (the count is a byte).
    static uint32_t CQ(std::span<uint8_t> Buff, uint32_t Date, int32_t Index,
                       std::span<const TstkCQRec2> Events, Options AOptions);
    static uint32_t Drune(std::span<uint8_t> Buff, int32_t StartIndex, std::span<const TstkMktCode> Stocks,
                          Options AOptions);
    static uint32_t Drune_HQ(std::span<uint8_t> Buff, uint32_t Date_SH, uint32_t Time_SH, uint32_t Date_SZ,
                             uint32_t Time_SZ, std::span<const TjmwResponse_Drune_HQ::TData> Entries,
                             Options AOptions);
    // Commands 210 and 220: DayCount records of raw bytes. An empty buffer only reports success
    // (OutLen the packet's size); a buffer smaller than the data + 36 bytes gives false.
    static bool MActDay(std::span<uint8_t> Buff, TstkMarket Market, std::string_view Code, int32_t StartIndex,
                        int32_t DayCount, uint32_t CheckVal, std::span<const uint8_t> Data, uint32_t& OutLen,
                        Options AOptions);
    static bool PEDay(std::span<uint8_t> Buff, TstkMarket Market, std::string_view Code, int32_t StartIndex,
                      int32_t DayCount, uint32_t CheckVal, std::span<const uint8_t> Data, uint32_t& OutLen,
                      Options AOptions);
    // A received packet sent back: route 2, its check value recomputed, enciphered again when its
    // options ask for it.
    static uint32_t Echo(std::span<uint8_t> Buff, const uint8_t* Packet, uint32_t Len);
};
