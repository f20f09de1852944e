#pragma once
// The receiving side of the second-generation protocol without Qt: one received packet is
// decoded (wrapper inflated, cipher undone), checked against its body length, and written into
// the local store; everything the store cannot hold (login results, reply texts, broadcasts,
// the code list, the chart, the sector index, the reply cache) leaves through IReplySink, which
// the protocol plug-in implements with the framework and the tests with a recorder.
//
// A reply is validated whole before anything is written: a count that runs past the body, a
// code that cannot name a file, an impossible running number drop the packet (logged through
// the sink) and leave the store as it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "JMW_Protocol_V2_Replies.h"
#include "stkFiles.h"
#include "stkStockStores.h"
#include "stkType.h"

class TMemIniFile;

// Broadcast numbers sent to every plug-in after the store took a reply.
inline constexpr int C_CMD_DETAIL_CHANGED = 1002;   // WriteData: the quote record, ALen = market
inline constexpr int C_CMD_QUOTE_ARRIVED = 1003;    // CallCmd: the code (zero-terminated), ALen = market
inline constexpr int C_CMD_ILVODAY_ARRIVED = 1004;  // CallCmd: the code (zero-terminated), ALen = market
inline constexpr int C_CMD_BSP_CHANGED = 1005;      // WriteData: the code (zero-terminated), ALen = market
// Told to the stock picker after pool quotes arrived.
inline constexpr int C_CMD_POOL_RECHECK = 103;

// The stores a reply may be written into; a null member makes its replies be ignored.
struct TReplyStores {
    TClientFileManater* SH = nullptr;
    TClientFileManater* SZ = nullptr;
    TPlateFileManater* Plate = nullptr;
    TstkCQManager* CQ = nullptr;
    TstkBSPManager* BSP = nullptr;

    // The market store of a market byte: 1 Shanghai, 2 Shenzhen, null otherwise.
    TClientFileManater* Market(uint8_t AMarket) const noexcept {
        return AMarket == MARKET_SH ? SH : AMarket == MARKET_SZ ? SZ : nullptr;
    }
};

// One minute-detail reply (command 105) as the intraday chart takes it; Details point into the
// packet and are valid during the call only.
struct TDayDetailData {
    std::string Code;
    float Open = 0, High = 0, Low = 0, PrvClose = 0;
    const TstkRealtimeRec* Details = nullptr;
    int Count = 0;
    uint8_t Market = 0;
    bool IsIndex = false;
};

// Where the dispatcher's effects outside the store go. Called on the dispatcher's thread,
// in the order the replies ask for; pointers are valid during the call only.
class IReplySink {
public:
    virtual ~IReplySink() = default;

    // Login replies (commands 1 and 7). ATag 1 to 4: refused, AText is the message (UTF-8).
    virtual void LoginRefused(uint8_t ATag, std::string_view AText) = 0;
    // ATag 5: the account logged in elsewhere.
    virtual void LoginKickedOff() = 0;
    // ATag 255: accepted; AUserLevel is the level the reply carries.
    virtual void LoginAccepted(int32_t AUserLevel) = 0;
    // An SQL reply with WParam 0 and LParam 1: the login is complete.
    virtual void SQLLoginComplete() = 0;

    // A reply text (GBK, zero-terminated at AText[ALen]) for the plug-in at position
    // AWParam (1-based, not 0) under its request number ALParam.
    virtual void DeliverReply(int32_t AWParam, int32_t ALParam, const char* AText, int ALen) = 0;
    // The decoded SQL2 reply packet for the reply cache; AName is 32 lower-case hex digits.
    virtual void WriteReplyCache(const std::string& AName, const uint8_t* APacket, uint32_t ALen) = 0;

    // Broadcasts.
    virtual void DetailChanged(const TstkDetailRec& ARec, uint8_t AMarket) = 0;  // 1002
    virtual void QuoteArrived(const char* ACode, uint8_t AMarket) = 0;           // 1003
    virtual void IlvoDayArrived(const char* ACode, uint8_t AMarket) = 0;         // 1004
    virtual void BSPChanged(const char* ACode, uint8_t AMarket) = 0;             // 1005
    virtual void PoolQuotesArrived() = 0;                                        // 103 to the stock picker

    // A market's new code table, for the code list of the key wizard.
    virtual void CodeListChanged(uint8_t AMarket, const TstkCodeNameEx* ARecords, int ACount) = 0;
    // One sector's members, already checked (see WritePlateMembers): for the sector index.
    virtual void PlateMembers(const std::string& APlateCode, int ACount,
                              const std::vector<std::string>& AMembers) = 0;

    // The chart window. Quotes were written (reload the shown view and the quote panel).
    virtual void ChartQuotes() = 0;
    // Day bars of ACode were written into AStore (bind the K-line and the panel to them).
    virtual void ChartDayBars(TClientFileManater& AStore, const std::string& ACode) = 0;
    // Today's minutes of a stock for the intraday chart (the store keeps none).
    virtual void ChartDayDetail(const TDayDetailData& AData) = 0;
    // Data the K-line chart shows changed (buy/sell points, scores, big-order days).
    virtual void ChartKLineData() = 0;

    // One line about a dropped packet or a failed step (UTF-8).
    virtual void Log(std::string_view AText) = 0;
};

// A sink that drops everything: the base of sinks that watch one or two of the effects
// (benchmarks, views fed by hand).
class TNullReplySink : public IReplySink {
public:
    void LoginRefused(uint8_t, std::string_view) override {}
    void LoginKickedOff() override {}
    void LoginAccepted(int32_t) override {}
    void SQLLoginComplete() override {}
    void DeliverReply(int32_t, int32_t, const char*, int) override {}
    void WriteReplyCache(const std::string&, const uint8_t*, uint32_t) override {}
    void DetailChanged(const TstkDetailRec&, uint8_t) override {}
    void QuoteArrived(const char*, uint8_t) override {}
    void IlvoDayArrived(const char*, uint8_t) override {}
    void BSPChanged(const char*, uint8_t) override {}
    void PoolQuotesArrived() override {}
    void CodeListChanged(uint8_t, const TstkCodeNameEx*, int) override {}
    void PlateMembers(const std::string&, int, const std::vector<std::string>&) override {}
    void ChartQuotes() override {}
    void ChartDayBars(TClientFileManater&, const std::string&) override {}
    void ChartDayDetail(const TDayDetailData&) override {}
    void ChartKLineData() override {}
    void Log(std::string_view) override {}
};

// Texts of the refused logins, by result code 1 to 4; empty for other codes.
std::string_view LoginRefusedText(uint8_t ATag) noexcept;

// A reply-cache name: exactly 32 characters 0-9 and a-f.
bool IsReplyCacheName(std::string_view AName) noexcept;

// A name from server data that may become an ini section or key: not empty, no line break,
// no '[', ']' or '=', not starting with ';' (it must read back as the same name, not as
// another line or a comment).
bool IsPlainIniName(std::string_view AName) noexcept;

// The sector index of one sector's members, as the sector-member reply writes it into the
// in-memory ini file: section "PlateIndex", key = the sector code, value = the member count
// unless a non-zero count is there already; section = the sector code, rewritten with one key
// per member ("0", "1", ...) and the member's market text and code. The names were checked
// with IsPlainIniName by the dispatcher. The file is not written to disk here.
void WritePlateMembers(TMemIniFile& AIni, const std::string& APlateCode, int ACount,
                       const std::vector<std::string>& AMembers);

class TReplyDispatcher {
public:
    TReplyDispatcher(const TReplyStores& AStores, IReplySink& ASink) : FStores(AStores), FSink(ASink) {}

    // One received packet of ALen bytes. False when it was dropped (the reason is logged);
    // True when it was handled or is of a kind that is accepted without effect or ignored.
    // Never throws.
    bool Dispatch(const uint8_t* APacket, uint32_t ALen) noexcept;

private:
    void Handle(const std::vector<uint8_t>& APacket);

    void Login(const std::vector<uint8_t>& APacket, bool ANewForm);
    template <class T>
    void SQLReply(const std::vector<uint8_t>& APacket, bool ACache);
    void Quotes(const uint8_t* ABody, uint32_t ALen);
    void DayBars(const uint8_t* ABody, uint32_t ALen);
    void DayDetail(const uint8_t* ABody, uint32_t ALen);
    void CodeTable(const uint8_t* ABody, uint32_t ALen);
    void IlvoDays(const uint8_t* ABody, uint32_t ALen);
    void IlvoRealtime(const uint8_t* ABody, uint32_t ALen);
    void IlvoDetailFull(const uint8_t* ABody, uint32_t ALen);
    void PlateCodeNames(const uint8_t* ABody, uint32_t ALen);
    void PlateMembers(const uint8_t* ABody, uint32_t ALen);
    void BuySellPoints(const uint8_t* ABody, uint32_t ALen);
    void ScoreDays(const uint8_t* ABody, uint32_t ALen);
    void ExRights(const uint8_t* ABody, uint32_t ALen);
    void PoolQuotes(const uint8_t* ABody, uint32_t ALen);

    TReplyStores FStores;
    IReplySink& FSink;
};
