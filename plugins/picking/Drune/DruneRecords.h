#pragma once
// The stock picker's row records and the five reply layouts that fill them, without Qt.
//
// Records without text objects are packed and byte-exact, as the windows keep them; the ones
// that carry free text (report titles, verdicts) hold it as UTF-16 strings. Fixed-width code and
// name fields hold GBK bytes, as the store does.
//
// Names come from the code table of the row's market through IDruneStore; a market other than
// 1 or 2, or a code the table does not hold, leaves the name empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dateTime.h"
#include "stkType.h"

// What the picker reads from the local store. Each call takes and releases the read lock of the
// file it reads.
class IDruneStore {
public:
    virtual ~IDruneStore() = default;
    // The GBK short name of ACode in the code table of AMarket (1 or 2).
    virtual bool ReadName(uint8_t AMarket, std::string_view ACode, std::string& AName) = 0;
    // The stock's record of the market's quote file.
    virtual bool ReadQuote(uint8_t AMarket, std::string_view ACode, TstkDetailClientRec& AQuote) = 0;
    // The stock's day bars, oldest first.
    virtual bool ReadDayBars(uint8_t AMarket, std::string_view ACode, std::vector<TstkDayRec>& ABars) = 0;
};

class TClientFileManater;

// IDruneStore over the terminal's two market stores (either may be null: nothing is found).
class TDruneStoreReader : public IDruneStore {
public:
    TDruneStoreReader(TClientFileManater* ASH, TClientFileManater* ASZ) : FSH(ASH), FSZ(ASZ) {}
    bool ReadName(uint8_t AMarket, std::string_view ACode, std::string& AName) override;
    bool ReadQuote(uint8_t AMarket, std::string_view ACode, TstkDetailClientRec& AQuote) override;
    bool ReadDayBars(uint8_t AMarket, std::string_view ACode, std::vector<TstkDayRec>& ABars) override;

private:
    TClientFileManater* Market(uint8_t AMarket) const;
    TClientFileManater* FSH;
    TClientFileManater* FSZ;
};

// The name of ACode in AMarket, or empty (market not 1 or 2, code not found, no store).
std::string DruneNameOf(IDruneStore* AStore, uint8_t AMarket, std::string_view ACode);

#pragma pack(push, 1)

// One row of the panel's pool lists.
struct TDrunePoolRec {
    TstkLCode Code;
    TstkName Name;
    TstkMarket Market;
    uint32_t TDate;  // pick date yyyymmdd
    int32_t PoolNo;  // three-pool bits: 1 hot, 2 steady, 4 super
    float LastPrice;
    float LJRise;  // gain since picked, percent
    float ZLW;     // take-profit level
    float ZSW;     // stop-loss level
    float ZLCB;    // main-force cost
    float NowRise;
    int32_t Sort;  // criteria bits 0 .. 5
    bool Sort1, Sort2, Sort3, Sort4, Sort5, Sort6;
    char Time[6];
    char UserType[21];
};

// One row of the picker window's lists.
struct TDruneListRec {
    char Code[7];
    char Name[9];
    uint8_t Market;
    TDateTime TDate;
    int32_t SortText;  // 1 Sort1, 2 Sort2, 4 Sort3, 8 Sort4, 16 Sort5, 32 Sort6
    bool Sort1, Sort2, Sort3, Sort4, Sort5;
    float LastPrice;
    float LJRise;
    float YLW;  // take-profit level (a pool row's ZLW)
    float ZCW;  // stop-loss level (a pool row's ZSW)
    int32_t IsRecomm;
    bool Sort6;
    float ZLCB;
};

// One row of the three-pool window's lists.
struct TDruneList2Rec {
    TstkLCode Code;
    TstkName Name;
    uint8_t Market;
    uint32_t TDate;
    float LastPrice;
    float LJRise;
    float ZLW;  // take-profit level
    float ZSW;  // stop-loss level
    float ZLCB;
    int32_t Sort;
    bool Sort1, Sort2, Sort3, Sort4, Sort5, Sort6;
    char Time[6];
};

// One row of the landing window's index-filter list (layout C).
struct TDruneSYRec {
    TstkLCode Code;
    TstkName Name;
    uint8_t Mkt;
    float D3;  // gain over three days, percent
    float D5;  // gain over five days, percent
    TDateTime Date;
};

#pragma pack(pop)

static_assert(sizeof(TDrunePoolRec) == 88);
static_assert(offsetof(TDrunePoolRec, TDate) == 19 && offsetof(TDrunePoolRec, PoolNo) == 23);
static_assert(offsetof(TDrunePoolRec, ZSW) == 39 && offsetof(TDrunePoolRec, Sort) == 51);
static_assert(offsetof(TDrunePoolRec, Sort1) == 55 && offsetof(TDrunePoolRec, Time) == 61);
static_assert(offsetof(TDrunePoolRec, UserType) == 67);
static_assert(sizeof(TDruneListRec) == 59);
static_assert(offsetof(TDruneListRec, TDate) == 17 && offsetof(TDruneListRec, SortText) == 25);
static_assert(offsetof(TDruneListRec, LastPrice) == 34 && offsetof(TDruneListRec, IsRecomm) == 50);
static_assert(offsetof(TDruneListRec, Sort6) == 54 && offsetof(TDruneListRec, ZLCB) == 55);
static_assert(sizeof(TDruneList2Rec) == 59);
static_assert(offsetof(TDruneList2Rec, LastPrice) == 23 && offsetof(TDruneList2Rec, Sort) == 43);
static_assert(offsetof(TDruneList2Rec, Sort1) == 47 && offsetof(TDruneList2Rec, Time) == 53);
static_assert(sizeof(TDruneSYRec) == 35);
static_assert(offsetof(TDruneSYRec, D3) == 19 && offsetof(TDruneSYRec, Date) == 27);

// Report title (layout B).
struct TDruneZSBGRec {
    int Tbl1 = 0;
    int ID1 = 0;
    std::u16string Title1;
};

// Score and limits of a picked stock (layouts D and E; the texts are layout D's only).
struct TDruneYXBRec {
    TDateTime Date = 0;
    TstkCode Code{};
    std::string Name;  // GBK
    uint8_t Mkt = 1;
    float Score = 0, IncSco = 0, Uplimit = 0, DownLimit = 0;
    std::u16string Remark;
    std::u16string ScoreText;  // "%.0f(%.1f)" of Score and IncSco
    std::u16string LimitText;  // "%.1f/%.1f" of Uplimit and DownLimit
};

// The bytes of a fixed text field up to its first zero byte.
template <size_t N>
std::string_view DruneText(const char (&AField)[N]) {
    return stktext::untilNul(AField, N);
}
// Writes AText into a fixed field: at most N - 1 bytes and a zero, the rest zeroed.
template <size_t N>
void DruneSetText(char (&AField)[N], std::string_view AText) {
    std::fill(AField, AField + N, '\0');
    std::copy_n(AText.data(), std::min(AText.size(), N - 1), AField);
}

// A date yyyymmdd as a date-time value; 0 for a value that is no date.
TDateTime DruneIntToDate(int ADate);
// Criteria bits 0 .. 4 (and 5 when AWithSort6) of the flags as the picker's bit mask.
int32_t DruneSortText(const TDruneListRec& ARec, bool AWithSort6);

// The layouts; ARow is one reply row with its "ГΕ".
void DruneParseA(IDruneStore* AStore, TDruneListRec* ARec, std::u16string_view ARow);
void DruneParseB(TDruneZSBGRec* ARec, std::u16string_view ARow);
void DruneParseC(IDruneStore* AStore, TDruneSYRec* ARec, std::u16string_view ARow);
void DruneParseD(IDruneStore* AStore, TDruneYXBRec* ARec, std::u16string_view ARow);
void DruneParseE(IDruneStore* AStore, TDruneYXBRec* ARec, std::u16string_view ARow);

// One row of the panel's table (the reply of "sp_jmw_Free 2").
struct TDrunePanelRow {
    std::u16string Code, PoolText;
    std::string Name;  // GBK
    uint8_t Market = 0;
    int Date = 0;  // yyyymmdd
    double Rise = 0;
};
void DruneParsePanelRow(IDruneStore* AStore, TDrunePanelRow* ARec, std::u16string_view ARow);

// One row of the pools' reply ("sp_JMW_选股器 13,16"): the pool it belongs to with that pool's
// caption and day, then the pool row.
//   0 pool (0 .. 4)   1 caption prefix   2 pool day yyyymmdd
//   3 code   4 market   5 pick day yyyymmdd   6 three-pool bits (1 hot, 2 steady, 4 super)
//   7 pick price   8 take-profit level   9 stop-loss level   10 main-force cost
//   11 criteria bits (bit 0 .. 5: Sort1 .. Sort6)   12 pick time ("09:45")   13 kind of pick
// The gains stay 0 until the quotes are read; the name comes from the code table.
struct TDrunePoolReplyRow {
    int Pool = -1;  // -1 when field 0 is no number
    std::u16string Caption;
    int PoolDate = 0;
    TDrunePoolRec Rec{};
};
void DruneParsePoolRow(IDruneStore* AStore, TDrunePoolReplyRow* ARec, std::u16string_view ARow);
