#pragma once
// The older ex-rights table: every stock's events held in memory under a key of eight
// characters ("SH" or "SZ" and the six-digit code), each key's events in ascending date order,
// saved to and loaded from one file of its own:
//
//   the 149-byte header (zero except DataPos = 149 and Count = the number of keys), then per key
//   in list order: the key (8 bytes), the number of its events (4 bytes), the events (20 bytes
//   each, TstkCQData).
//
// A file is taken whole or not at all: a save with a key of another length writes nothing, and
// a load that meets a truncated key, count or event, a key twice, or a header that does not count
// the keys found keeps the table as it was. Each refusal is written to the framework log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dateTime.h"
#include "stkType.h"

#pragma pack(push, 1)
// One ex-rights event as the table and the charts keep it.
struct TstkCQData {
    uint32_t FDate = 0;            // yyyymmdd, the ex-rights day
    float v1_Dividend = 0;         // cash per share
    float v2_Bonus_Extension = 0;  // bonus plus converted shares per share
    float v4_Issue = 0;            // rights shares per share
    float v5_IssuePrice = 0;       // price of a rights share

    // An event of the per-stock ex-rights files, bonus and conversion shares added together.
    static TstkCQData FromStore(const TstkCQRec& ARec) noexcept;
};
#pragma pack(pop)
static_assert(sizeof(TstkCQData) == 20);
static_assert(offsetof(TstkCQData, v2_Bonus_Extension) == 8);
static_assert(offsetof(TstkCQData, v5_IssuePrice) == 16);

namespace Stock::CQ {

class TstkCQManager {
public:
    static constexpr size_t KeyLength = 8;
    static constexpr size_t RecSize = sizeof(TstkCQData);

    TstkCQManager() = default;
    TstkCQManager(const TstkCQManager&) = delete;
    TstkCQManager& operator=(const TstkCQManager&) = delete;

    // The position of key ACode (keys compare without regard to ASCII case); a missing key is
    // added at the end with no events.
    int Add(std::string_view ACode);
    // Adds one event to key ACode (added when missing) before its first event dated on or after
    // ADate, so among equal dates the newest comes first; returns the event's position.
    int Add(std::string_view ACode, int ADate, float AFH, float ASG, float APG, float APGPrice);
    // The same with the day of a date-time value.
    int Add(std::string_view ACode, TDateTime ADate, float AFH, float ASG, float APG, float APGPrice);
    void Clear();

    // The events of ACode in market AMarket ("SH" + ACode for market 1, "SZ" + ACode for any
    // other), in date order; False with AData empty when the table has no such key.
    bool GetDataByCode(std::string_view ACode, uint8_t AMarket, std::vector<TstkCQData>& AData) const;

    // Writes the table to AFile (through a temporary file that replaces it). False, with
    // nothing written, when a key is not eight bytes long; the stream's errors otherwise raise.
    bool SaveToFile(const std::string& AFile) const;
    // Reads the table from AFile in place of what it holds. False when there is no such file
    // (the table unchanged) and when the file is refused (logged; the table unchanged); the
    // stream's EFOpenError when another program holds the file for writing.
    bool LoadFromFile(const std::string& AFile);

    int Count() const noexcept { return static_cast<int>(FList.size()); }
    const std::string& Keys(int Index) const { return FList.at(size_t(Index)).first; }
    const std::vector<TstkCQData>& Records(int Index) const { return FList.at(size_t(Index)).second; }
    int IndexOf(std::string_view ACode) const;

    // Why AData (a whole file) is no table, or empty when it is one; AKeys receives the keys
    // and events in file order when it is.
    static std::string ParseFile(std::string_view AData,
                                 std::vector<std::pair<std::string, std::vector<TstkCQData>>>& AKeys);

private:
    void Reindex();

    std::vector<std::pair<std::string, std::vector<TstkCQData>>> FList;
    std::unordered_map<std::string, int> FIndex;  // upper-cased key -> position
};

}  // namespace Stock::CQ
