#pragma once
// The day-data file and the ex-rights file of another vendor's quote program: a block-indexed
// day file (TDZHDayFile through the store's block stream, TDZHMemMap over the file's bytes) and
// an ex-rights list (TCQDataList). Records are packed and little-endian, text 8-bit. Every read
// is bounded by the bytes there are: a short or lying file gives the records it holds and an
// error text, never a read past its end.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dateTime.h"
#include "stkBlockStream.h"

#pragma pack(push, 1)
struct TDZHIndexRec {
    char StockCode[10];
    int32_t DayCount;
    uint16_t Records[25];
};

struct TDZHDayData {
    int32_t FDate;  // seconds since 1970-01-01 00:00
    float Open, High, Low, Close, Volume, Amount;
    uint16_t Up, Down;

    TDateTime Date() const noexcept;
    // Open in fixed notation with 10 significant digits and ADecimals decimals.
    std::string OpenToStr(int ADecimals) const;
    std::string HighToStr(int ADecimals) const;
    std::string LowToStr(int ADecimals) const;
    std::string CloseToStr(int ADecimals) const;
    std::string VolumeToStr(int ADecimals) const;
    std::string AmountToStr(int ADecimals) const;
};

struct TCQRec {
    int32_t FDate;   // seconds since 1970-01-01
    float SG_ZZ;     // bonus and converted shares per share
    float PG;        // rights shares per share
    float PG_Price;  // price of a rights share
    float FH;        // cash dividend per share

    TDateTime Date() const noexcept;
};
#pragma pack(pop)
static_assert(sizeof(TDZHIndexRec) == 64);
static_assert(sizeof(TDZHDayData) == 32);
static_assert(sizeof(TCQRec) == 20);

// 1970-01-01 plus ASeconds as a date-time.
TDateTime UnixSecondsToDateTime(int64_t ASeconds) noexcept;
// yyyymmdd of a seconds-since-1970 date (the store's date form).
uint32_t UnixSecondsToIntDate(int64_t ASeconds) noexcept;

// Where the block stream keeps this kind of file's index and blocks.
constexpr int DZH_POS_STOCKINDEX = 24;
constexpr int DZH_INDEX_CAPACITY = 4096;
constexpr int DZH_POS_STOCKDATA = DZH_POS_STOCKINDEX + DZH_INDEX_CAPACITY * int(sizeof(TDZHIndexRec));

class TDZHDayFile : public TstkBlockIndexFileStream<TDZHIndexRec, TDZHDayData> {
public:
    using TstkBlockIndexFileStream::TstkBlockIndexFileStream;
    void Open(bool AReadOnly = true) {
        TstkBlockIndexFileStream::Open(DZH_POS_STOCKINDEX, DZH_POS_STOCKDATA, AReadOnly);
    }
    using TstkBlockIndexFileStream::Open;
    // The stock's records (bounded by the entry and the file); False when it holds fewer than
    // its count or is unknown.
    bool ReadStock(std::string_view ACode, std::vector<TDZHDayData>& AOut);

protected:
    void DoCopyCodeToBuff(std::string_view ACode, TDZHIndexRec& AIndex) override;
    std::string DoGetCodeFromIndex(const TDZHIndexRec& AIndex) override;
    int32_t DoGetCountFromIndex(const TDZHIndexRec& AIndex) override;
    void DoSetCountToIndex(TDZHIndexRec& AIndex, int32_t ACount) override;
    uint16_t DoGetBlockIDFromIndex(const TDZHIndexRec& AIndex, int ABlock) override;
    void DoSetBlockIDToIndex(TDZHIndexRec& AIndex, int ABlock, uint16_t AID) override;
    int DoGetBlockCapacity() const override { return 25; }
};

// The same kind of file held in memory, read through bounds-checked positions.
class TDZHMemMap {
public:
    TDZHMemMap() = default;
    // Reads the whole file (False and an error text when it cannot) and indexes it.
    bool Open(const std::string& AFileName);
    // Indexes a copy of AData. False with an error text when the header does not fit; the
    // entries that lie inside the bytes are kept.
    bool Load(std::span<const uint8_t> AData);

    const std::string& Error() const noexcept { return FError; }
    int GetCount() const noexcept { return int(FHashTbl.size()); }
    int GetLastBlockNo() const noexcept { return FLastBlockNo; }
    std::vector<std::string> Codes() const;
    // The stock's index entry; std::out_of_range for an unknown code.
    const TDZHIndexRec& GetStockHeader(std::string_view ACode) const;
    // Offset of the block that holds record AIndex of the stock; -1 when the stock, the entry
    // or the bytes do not have it.
    int64_t GetBlockPos(std::string_view ACode, int AIndex) const;
    // Record AIndex of the stock; False outside its records or the bytes.
    bool GetStockData(std::string_view ACode, int AIndex, TDZHDayData& AOut) const;
    bool GetLastStockData(std::string_view ACode, TDZHDayData& AOut) const;
    // The stock's records as far as the file holds them; False (with Error()) when fewer than
    // its count.
    bool ReadStockData(std::string_view ACode, std::vector<TDZHDayData>& AOut);

private:
    std::vector<uint8_t> FData;
    std::map<std::string, TDZHIndexRec, std::less<>> FHashTbl;
    int FLastBlockNo = 0;
    std::string FError;
};

struct TCQData {
    std::string Code;
    std::vector<TCQRec> CQData;
};

// The ex-rights file: 8 bytes skipped, then entries: FFFFFFFF and a 16-byte code start a
// stock, any other 20 bytes are one TCQRec of the current stock (records before the first
// stock are skipped).
class TCQDataList {
public:
    // False with an error text when the file cannot be read, or ends inside an entry (the
    // entries before it are kept).
    bool LoadFromFile(const std::string& AFileName);
    bool LoadFromBytes(std::span<const uint8_t> AData);

    const std::string& Error() const noexcept { return FError; }
    int Count() const noexcept { return int(FList.size()); }
    // The i-th stock in file order; std::out_of_range outside.
    const TCQData& GetDatas(int AIndex) const { return *FList.at(size_t(AIndex)); }
    // The stock of a code; null when absent (the first of a repeated code).
    const TCQData* Find(std::string_view ACode) const;

private:
    std::vector<std::unique_ptr<TCQData>> FList;
    std::map<std::string, TCQData*, std::less<>> FDict;
    std::string FError;
};

// The vendor's events as the chart's ex-rights events (date as yyyymmdd).
struct TstkCQData;
std::vector<TstkCQData> ToChartEvents(const TCQData& AData);
