#pragma once
// The local store of one market (TClientFileManater: code table, quotes, minutes, day bars,
// big orders and scores under one quick index), the sector store (TPlateFileManater) and the
// store's two files nobody creates in the terminal (SAR and channel files).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "stkBufferFiles.h"
#include "stkDayFiles.h"
#include "stkQuickIndex.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"
#include "stkType.h"

namespace Stock::CQ {
class TstkCQManager;
}

// ---- a market --------------------------------------------------------------------------------

// The paths of a market's files relative to the program folder (market 1 data/sh/, 2 data/sz/).
struct TClientStorePaths {
    std::string CodeNameFile, DetailFile, MinuteFile, DayPath, IlvoDetailFile, IlvoMinuteFile, IlvoDayPath,
        ScorePath;
    // AMarket 1 or 2 under ABase (the program folder, ending in '/'); std::invalid_argument otherwise.
    static TClientStorePaths ForMarket(uint8_t AMarket, const std::string& ABase);
};

class TClientFileManater {
public:
    // Creates the missing folders and (empty) files, maps and indexes them.
    TClientFileManater(uint8_t AMarket, const std::string& ACodeNameFile, const std::string& ADetailFile,
                       const std::string& AMinuteFile, const std::string& ADayPath,
                       const std::string& AIlvoDetailFile, const std::string& AIlvoMinuteFile,
                       const std::string& AIlvoDayPath, const std::string& AScorePath);
    TClientFileManater(uint8_t AMarket, const TClientStorePaths& APaths);
    ~TClientFileManater();
    TClientFileManater(const TClientFileManater&) = delete;
    TClientFileManater& operator=(const TClientFileManater&) = delete;

    uint8_t Market() const noexcept { return FMarket; }
    TstkQuickIndex* Index() const noexcept { return FIndex.get(); }
    TBufferFile_CodeNameEx* CodeName() const noexcept { return FCodeName.get(); }
    TCachedFile_DayData* Day() const noexcept { return FDay.get(); }
    TCachedFile_IlvoDataDay* IlvoDay() const noexcept { return FIlvoDay.get(); }
    TCachedFile_ScoreDay* ScoreDay() const noexcept { return FScoreDay.get(); }
    TBufferFile_ClientDetail* Detail() const noexcept { return FDay->ClientDetail(); }
    TBufferFile_MinuteKData* Minute() const noexcept { return FDay->Minutes(); }
    TBufferFile_IlvoDetail* IlvoDetail() const noexcept { return FIlvoDay->IlvoDetail(); }
    TBufferFile_IlvoDataMinute* IlvoMinute() const noexcept { return FIlvoDay->IlvoMinutes(); }

    // Not owned; null unless set (nothing in the terminal sets them).
    TstkCQManager* CQManager() const noexcept { return FCQManager; }
    void SetCQManager(TstkCQManager* Value) noexcept { FCQManager = Value; }
    TstkPEManager* PEManager() const noexcept { return FPEManager; }
    void SetPEManager(TstkPEManager* Value) noexcept { FPEManager = Value; }
    TstkMActManager* MActManager() const noexcept { return FMActManager; }
    void SetMActManager(TstkMActManager* Value) noexcept { FMActManager = Value; }
    // The older in-memory ex-rights table (Stock.CQ.h); not owned, null unless set. The K-line
    // chart asks it for a stock's events before the per-stock ex-rights files.
    Stock::CQ::TstkCQManager* CQTable() const noexcept { return FCQTable; }
    void SetCQTable(Stock::CQ::TstkCQManager* Value) noexcept { FCQTable = Value; }

    // The four files that follow the code table, one record per code of the day's list: minutes,
    // quotes, big-order totals and big-order minutes. Each takes the code list ACodes (ACount
    // records) of ADate unless its header already holds that day and that count: its records
    // are emptied and given their codes, the file is written, its header stamped with ADate,
    // time 0 and ADateTime, and it is indexed. Each under its own write lock; each file set up is
    // one line in the store's log, with AWhy. Returns how many were set up.
    int SetUpCodeList(const TstkCodeNameEx* ACodes, int ACount, uint32_t ADate, TDateTime ADateTime,
                      std::string_view AWhy);
    // The four against the code table as it stands: those without its day and its count are set
    // up again from its records (what its code-table reply would have made of them). Nothing
    // when the code table holds no day's list. Run when the store opens; returns how many.
    int FollowCodeTable();

    // One quote into the stock's record of the client quote file, under its write lock. When the
    // stored quote is the close of an earlier day it first becomes that day's bar. A quote of
    // the stored date and time, or of a code missing from the file, changes nothing (False).
    // Errors of the day file reach the caller.
    bool WriteDetail(bool AMarketClosed, uint32_t ADate, uint32_t ATime, const TstkDetailRec& ARec);

private:
    std::unique_ptr<TstkQuickIndex> FIndex;
    std::unique_ptr<TCachedFile_IlvoDataDay> FIlvoDay;
    std::unique_ptr<TCachedFile_DayData> FDay;
    std::unique_ptr<TBufferFile_CodeNameEx> FCodeName;
    uint8_t FMarket;
    TstkCQManager* FCQManager = nullptr;
    std::unique_ptr<TCachedFile_ScoreDay> FScoreDay;
    TstkPEManager* FPEManager = nullptr;
    TstkMActManager* FMActManager = nullptr;
    Stock::CQ::TstkCQManager* FCQTable = nullptr;
};

// ---- sectors ---------------------------------------------------------------------------------

// A sector file: market 0, FileType 30, the sector code at byte 0.
template <class T, TQuickIndexField F>
class TBufferFilePlate : public TBufferFileHQ<T> {
public:
    static constexpr uint32_t KFileType = 30;
    explicit TBufferFilePlate(const std::string& AFile) : TBufferFileHQ<T>(MARKET_NONE, AFile) {}
    std::string GetCodeByIndex(int Index) const override { return this->CodeAt(Index, &T::Code); }
    int GetIndexPointer() const override { return F; }
    uint32_t HeadFileType() const noexcept override { return KFileType; }
};
using TBufferFile_PlateCodeName = TBufferFilePlate<TstkPlateCodeName, qiCodeName>;
using TBufferFile_PlateStock = TBufferFilePlate<TstkPlateStock, qiPlateStock>;
using TBufferFile_PlateDetail = TBufferFilePlate<TstkPlateDetail, qiDetail>;
using TBufferFile_PlateIlvoDetail = TBufferFilePlate<TstkPlateIlvoDetail, qiIlvoDetail>;

class TPlateFileManater {
public:
    // The five files in APath (with or without the final separator), created when missing.
    explicit TPlateFileManater(const std::string& APath);
    ~TPlateFileManater();
    TPlateFileManater(const TPlateFileManater&) = delete;
    TPlateFileManater& operator=(const TPlateFileManater&) = delete;

    uint8_t Market() const noexcept { return MARKET_NONE; }
    TstkQuickIndex* Index() const noexcept { return FIndex.get(); }
    TBufferFile_PlateCodeName* CodeName() const noexcept { return FCodeName.get(); }
    TBufferFile_PlateStock* PlateStock() const noexcept { return FPlateStock.get(); }
    TBufferFile_PlateDetail* Detail() const noexcept { return FPlateDetail.get(); }
    TBufferFile_PlateIlvoDetail* IlvoDetail() const noexcept { return FPlateIlvoDetail.get(); }
    TBufferFile_MinuteKData* Minute() const noexcept { return FPlateMinute.get(); }

    // Sectors take no quotes this way.
    bool WriteDetail(bool, uint32_t, uint32_t, const TstkDetailRec&) { return false; }

private:
    std::unique_ptr<TstkQuickIndex> FIndex;
    std::unique_ptr<TBufferFile_PlateCodeName> FCodeName;
    std::unique_ptr<TBufferFile_PlateStock> FPlateStock;
    std::unique_ptr<TBufferFile_PlateDetail> FPlateDetail;
    std::unique_ptr<TBufferFile_PlateIlvoDetail> FPlateIlvoDetail;
    std::unique_ptr<TBufferFile_MinuteKData> FPlateMinute;
};

// ---- SAR and channel files (no deliverable creates them) -------------------------------------

struct TSarRecord {
    float Sar_Today;
    float Sar_Tomorrow;
};
static_assert(sizeof(TSarRecord) == 8);

class TBufferFile_SAR : public TBufferFileHQ<TSarRecord> {
public:
    using TBufferFileHQ::TBufferFileHQ;
    int GetIndexPointer() const override { return NoIndexField; }
    // The record holds no code: there is nothing to find by it.
    int IndexOf(std::string_view) const noexcept { return -1; }
};

class TCachedFile_SAR : public TCachedFileManager {
public:
    TCachedFile_SAR(uint8_t AMarket, const std::string& ARealTime, const std::string& ADayPath);
    TBufferFile_SAR* RealTime() const noexcept { return FBF_RealTime.get(); }

private:
    std::unique_ptr<TBufferFile_SAR> FBF_RealTime;
};

class TCachedFile_Channel : public TCachedFileManager {
public:
    TCachedFile_Channel(uint8_t /*AMarket*/, const std::string& ADayPath) : TCachedFileManager(ADayPath) {}
    bool Exists(std::string_view ACode) const { return StockExists(ACode, ".day"); }
    // The header's Date and Count; False (both unchanged) when missing or shorter than a header.
    bool GetLastDate(std::string_view ACode, uint32_t& ADate, uint32_t& ACount) {
        return StockLastDate(ACode, ".day", ADate, ACount);
    }
    // Writes nothing.
    bool Append(std::string_view, uint8_t, int, uint32_t, const TstkBuySellPointRec*) { return false; }
};
