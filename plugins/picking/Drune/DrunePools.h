#pragma once
// The stock picker's five pools and what its commands do with them, without Qt: the pool
// query, the pool codes, the gain recompute, the recheck of the picker window's pool, the two
// hand-overs into the picker and three-pool windows, the index filter of the landing window and
// the criteria filters of both picker windows. The windows hold plain vectors of these records;
// the plug-in copies them into its grids' data sources.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DruneRecords.h"

constexpr int C_DRUNE_POOLS = 5;

struct TDrunePools {
    std::array<std::vector<TDrunePoolRec>, C_DRUNE_POOLS> DS;
    std::array<std::u16string, C_DRUNE_POOLS> Captions;  // caption prefix of each pool
    std::array<int, C_DRUNE_POOLS> Dates{};              // pick date yyyymmdd of each pool
};

// The pools' reply into APools: every pool is replaced by its rows of the reply, in reply order
// (a pool without rows is emptied, its caption and day cleared); a pool's caption and day come
// from its first row. Rows that name no pool are left out and counted. A walk refused on a
// malformed row keeps the rows before it; ARefusal (when given) then gets one log line.
struct TDrunePoolFill {
    int Placed = 0;
    int Skipped = 0;  // rows naming no pool 0 .. 4
};
TDrunePoolFill DruneFillPools(TDrunePools& APools, std::u16string_view AReply, IDruneStore* AStore,
                              std::string* ARefusal = nullptr);
// "SH"/"SZ" + code of every row of pools 1 .. 4, each once, in pool and row order: what the
// chart registers for live quotes.
std::vector<std::string> DrunePoolCodeList(const TDrunePools& APools);

// Buffer of the pool-quote request.
constexpr uint32_t C_DRUNE_HQ_BUFFER = 204800;
// The pool-quote request (command 202, compressed and enciphered) for the rows of APool: one
// entry of market and code a row, rows of another market left out, at most as many entries as
// the buffer takes. Its length in ABuff; 0 when no row is of either market.
uint32_t DrunePoolQuotePacket(const std::vector<TDrunePoolRec>& APool, std::span<uint8_t> ABuff);

// The pool ALen, or null for an index that names no pool.
const std::vector<TDrunePoolRec>* DrunePool(const TDrunePools& APools, int AIndex);

// Whether ACode (text up to its zero byte) is in pool 4; the other pools are not searched.
bool DrunePoolHas(const TDrunePools& APools, std::string_view ACode);
// Appends "SH"/"SZ" + code of every row of pools 1 .. 4 that AList does not hold yet; rows of
// another market add nothing.
void DrunePoolCodes(const TDrunePools& APools, std::vector<std::string>& AList);
// Every row's gain since picked and today's change from the quote files, then each pool sorted
// by gain, largest first. Stops between pools once ATerm is set; AChanged(i) runs after pool i.
void DruneRecompute(TDrunePools& APools, IDruneStore* AStore, const std::atomic<bool>* ATerm,
                    const std::function<void(int)>& AChanged);

// The picker window's lists.
struct TDrunePickerLists {
    std::vector<TDruneListRec> DS1, DS_Select, DS_LH, DS_Remove;
};
// The picker's criteria boxes: chk1 .. chk6.
struct TDrunePickerChecks {
    bool Chk1 = false;  // Ilvo资金选股, Sort1
    bool Chk2 = false;  // 趋势选股, Sort2
    bool Chk3 = false;  // 机构选股, Sort3
    bool Chk4 = false;  // 公告选股, Sort4
    bool Chk5 = false;  // 热点选股, Sort5
    bool Chk6 = false;  // 研报选股, Sort6
};

// The recheck against the previous close: DS_LH and DS_Remove rebuilt from DS1 (thresholds
// are fractions of the pick price: +5 % and -5 %, both included).
void DruneRecheck(TDrunePickerLists& ALists, IDruneStore* AStore);
// Hand-over of pool AIndex to the picker window. False (lists left as they were) for an empty
// pool or an index that names none.
bool DruneHandOverPicker(const TDrunePools& APools, int AIndex, const TDrunePickerChecks& AChecks,
                         IDruneStore* AStore, TDrunePickerLists& ALists);

// The three-pool window's nine lists: [pool][0 main, 1 leaders, 2 isolation]; pool 0 hot,
// 1 steady, 2 super.
using TDruneThreePools = std::array<std::array<std::vector<TDruneList2Rec>, 3>, 3>;
// Hand-over of pool AIndex to the three-pool window; false (lists left as they were) as above.
bool DruneHandOverThreePools(const TDrunePools& APools, int AIndex, IDruneStore* AStore,
                             TDruneThreePools& ALists);

// The index filter over layout C rows: keeps the rows whose five-day gain beats the Shanghai
// index's and puts the index row first. Without the index quote or at least seven day bars the
// rows stay as they are. True when the index row was added.
bool DruneIndexFilter(std::vector<TDruneSYRec>& ARows, IDruneStore* AStore);

// Criteria filters. The picker window combines the ticked boxes with AND, the three-pool window
// with OR; no box ticked lets every row through.
bool DrunePickerMainPasses(const TDruneListRec& ARec, const TDrunePickerChecks& AChecks);
bool DrunePickerSelectPasses(const TDruneListRec& ARec, const TDrunePickerChecks& AChecks);
// The three-pool boxes as a mask of flags: bit k set means Sort(k+1) is asked for.
bool DruneThreePoolPasses(const TDruneList2Rec& ARec, int ASortMask);

// My pool: adds ARec unless a row of the same code and market is there. A row there with another
// pick date is overwritten. Answers whether DS2 changed (and so is to be saved); AAdded tells a
// new row, which may also go to the leaders or isolation list.
bool DruneAddToMyPool(std::vector<TDruneListRec>& ADS2, std::vector<TDruneListRec>& ALHB2,
                      std::vector<TDruneListRec>& ARemove2, const TDruneListRec& ARec,
                      bool* AAdded = nullptr);
