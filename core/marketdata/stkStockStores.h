#pragma once
// The per-stock stores of both markets: ex-rights events (.cq), buy/sell points (.bsp),
// valuation bands (.pe), buy/sell activity (.MAct) and, per market, the score history (.sco).
// Every file is the 149-byte header and fixed records in ascending date order; a batch write at
// an index sets Count to index + count, a single-record append takes only a date later than the
// file's last date. One manager (TstkPerStockManager) does this for any record kind; the named
// classes add what only their kind has.
//
// No operation takes the manager's lock: callers bracket their work with LockWrite/UnlockWrite or
// LockRead/UnlockRead. Each file write itself still excludes other writers and readers of the
// file, in this process and others (stkDayFiles.h).
//
// A market other than 1 or 2 makes every per-stock operation return at once. Codes that are not
// plain stock codes raise EInvalidStockCode on writes and read as nothing.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "MREWSync.h"
#include "MemMap.h"
#include "stkDayFiles.h"
#include "stkType.h"
#include "workerPool.h"

// The one spelling each kind is written under; readers also find other spellings.
inline constexpr std::string_view EXT_CQ = ".cq", EXT_BSP = ".bsp", EXT_SCORE = ".sco", EXT_PE = ".pe",
                                  EXT_MACT = ".MAct";

// yyyymmdd and date-time of the moment of the call (local time).
uint32_t TodayIntDate() noexcept;
TDateTime NowDateTime() noexcept;

// A header that is zero except DataPos = 149.
TstkDataHeaderFull EmptyStoreHead() noexcept;
// The same with CheckDateTime = now and CheckVal = today: how the single-record appends of the
// buy/sell points and the scores create their files.
TstkDataHeaderFull StampedStoreHead() noexcept;

// A header file of a store, mapped whole: the header and, on a server, journal batches of one
// fixed size after it. Created holding only an empty header when named and missing.
class TStoreHeaderFile {
public:
    // AFile empty: no header file; GetHead stays null. ABatchSize: bytes of one journal batch.
    TStoreHeaderFile(const std::string& AFile, uint32_t ABatchSize);
    TStoreHeaderFile(const TStoreHeaderFile&) = delete;
    TStoreHeaderFile& operator=(const TStoreHeaderFile&) = delete;

    const std::string& FileName() const noexcept { return FFileName; }
    // Maps the file again, whole, read-write; others may not write it meanwhile.
    void RemapFile();
    // Null unless the mapping covers a header.
    TstkDataHeaderFull* GetHead() const noexcept;
    // Date, Time and CheckVal (= ADate); Count only when ACount is larger (it never shrinks).
    void WriteHead(uint32_t ADate, uint32_t ATime, uint32_t ACount);
    // Journal batch Index in the mapping; null when it does not lie wholly inside it.
    uint8_t* GetRecords(int Index) const noexcept;
    // ABatch (one batch) after the counted batches through the file stream; the header follows.
    // The mapping does not grow: RemapFile before reading the new batch. False without a mapped
    // header or when the header's Len does not match its Count.
    bool AppendBatch(const void* ABatch, uint32_t ADate);

private:
    std::string FFileName;
    uint32_t FBatchSize;
    std::unique_ptr<TMemMapFile> FMapFile;
};

// One market folder of per-stock files.
class TStockFileFolder : public TCachedFileManager {
public:
    using TCachedFileManager::AppendStockRecord;
    using TCachedFileManager::DeleteStockFile;
    using TCachedFileManager::ReadStockHeader;
    using TCachedFileManager::ReadStockRecords;
    using TCachedFileManager::TCachedFileManager;
    using TCachedFileManager::WriteStockBatch;
};

// The records of a read into a typed array.
template <class TRec>
void CopyRecords(const std::vector<uint8_t>& ABytes, std::vector<TRec>& ABuff) {
    ABuff.resize(ABytes.size() / sizeof(TRec));
    if (!ABuff.empty())
        std::memcpy(static_cast<void*>(ABuff.data()), ABytes.data(), ABuff.size() * sizeof(TRec));
}

// The two-market store of one record kind.
template <class TRec>
class TstkPerStockManager {
public:
    using TRecord = TRec;
    static constexpr uint32_t RecSize = sizeof(TRec);

    // AWorkers: the pool of the database worker; null in the terminal, which posts nothing.
    // The folders are created when missing; so is the header file when one is named.
    TstkPerStockManager(std::string_view AExt, platform::IWorkerPool* AWorkers, std::string AConnStr,
                        const std::string& ASHPath, const std::string& ASZPath, const std::string& AFile = {},
                        uint32_t ABatchSize = 0)
        : FExt(AExt),
          FConnStr(std::move(AConnStr)),
          FSH(ASHPath),
          FSZ(ASZPath),
          FHeader(AFile, ABatchSize),
          FWorkers(AWorkers) {}
    virtual ~TstkPerStockManager() = default;
    TstkPerStockManager(const TstkPerStockManager&) = delete;
    TstkPerStockManager& operator=(const TstkPerStockManager&) = delete;

    void LockRead() { FMREW.BeginRead(); }
    void UnlockRead() { FMREW.EndRead(); }
    void LockWrite() { FMREW.BeginWrite(); }
    void UnlockWrite() { FMREW.EndWrite(); }

    const std::string& Extension() const noexcept { return FExt; }
    const std::string& ConnectionString() const noexcept { return FConnStr; }
    const std::string& SHPath() const noexcept { return FSH.CachePath(); }
    const std::string& SZPath() const noexcept { return FSZ.CachePath(); }
    platform::ICompletionPort* GetIOCP() const { return FWorkers ? FWorkers->GetIOCP() : nullptr; }

    // Batch write at a record index (see TCachedFileManager::WriteStockBatch). False for another
    // market and for an index past the stored records.
    bool AppendData(std::string_view ACode, uint8_t AMarket, int AIndex, int ACount, uint32_t ADate,
                    uint32_t ACheckDate, const TRec* AData) {
        TStockFileFolder* f = Folder(AMarket);
        return f && f->WriteStockBatch(ACode, FExt, AIndex, ACount, AData, RecSize, ADate, ACheckDate);
    }
    void Delete(std::string_view ACode, uint8_t AMarket) {
        if (TStockFileFolder* f = Folder(AMarket); f && IsPlainStockCode(ACode))
            f->DeleteStockFile(ACode, FExt);
    }
    // The stock's records; empty when there are none.
    void ReadByCode(std::string_view ACode, uint8_t AMarket, std::vector<TRec>& ABuff) {
        TstkDataHeaderFull h;
        ReadByCode(ACode, AMarket, h, ABuff);
    }
    // The header alone: False for another market, a missing file or one shorter than a header.
    bool ReadByCode(std::string_view ACode, uint8_t AMarket, TstkDataHeaderFull& AHead) {
        TStockFileFolder* f = Folder(AMarket);
        return f && f->ReadStockHeader(ACode, FExt, AHead);
    }
    // Header and records: False as above; EReadError when the file holds fewer records than
    // its header says.
    bool ReadByCode(std::string_view ACode, uint8_t AMarket, TstkDataHeaderFull& AHead,
                    std::vector<TRec>& ABuff) {
        return Read(ACode, AMarket, AHead, ABuff, false);
    }
    // As ReadByCode, but a file shorter than a header is a read error too.
    bool LoadBSP(uint8_t AMarket, const TstkCode& ACode, TstkDataHeaderFull& AHead,
                 std::vector<TRec>& ABuff) {
        return Read(ACode.ToString(), AMarket, AHead, ABuff, true);
    }

    void RemapFile() { FHeader.RemapFile(); }
    TstkDataHeaderFull* GetHead() const noexcept { return FHeader.GetHead(); }
    // ACheckDate is not stored: CheckVal takes ADate.
    void WriteHead(uint32_t ADate, uint32_t ATime, uint32_t ACount, TDateTime /*ACheckDate*/ = 0) {
        FHeader.WriteHead(ADate, ATime, ACount);
    }

protected:
    TStockFileFolder* Folder(uint8_t AMarket) noexcept {
        return AMarket == MARKET_SH ? &FSH : AMarket == MARKET_SZ ? &FSZ : nullptr;
    }
    // One record after the last, when its date is later.
    bool AppendOne(std::string_view ACode, uint8_t AMarket, const TRec& ARec,
                   const TstkDataHeaderFull& AFresh) {
        TStockFileFolder* f = Folder(AMarket);
        return f && f->AppendStockRecord(ACode, FExt, &ARec, RecSize, AFresh);
    }
    bool Read(std::string_view ACode, uint8_t AMarket, TstkDataHeaderFull& AHead, std::vector<TRec>& ABuff,
              bool AShortIsError) {
        ABuff.clear();
        TStockFileFolder* f = Folder(AMarket);
        if (!f || !IsPlainStockCode(ACode)) return false;
        std::vector<uint8_t> bytes;
        if (!f->ReadStockRecords(ACode, FExt, RecSize, AHead, bytes, AShortIsError)) return false;
        CopyRecords(bytes, ABuff);
        return true;
    }

    std::string FExt;
    std::string FConnStr;
    TStockFileFolder FSH, FSZ;
    TStoreHeaderFile FHeader;
    TMultiReadExclusiveWriteSynchronizer FMREW;
    platform::IWorkerPool* FWorkers;  // not owned
};

// What a server publishes of a write: (op, check value, last date, full count, code, market,
// index, count, records, their bytes). Nothing in the terminal sets it.
using TPublishBSP = void (*)(void* AContext, uint8_t AOpType, uint32_t ACheckVal, uint32_t ALastDate,
                             uint32_t AFullCount, const std::string& ACode, uint8_t AMarket, int AIndex,
                             int ACount, const void* ABuff, uint32_t ABuffLen);

class TstkPublishingManagerBase {
public:
    void SetOnPublish(TPublishBSP AValue, void* AContext = nullptr) noexcept {
        FOnPublish = AValue;
        FPublishContext = AContext;
    }
    TPublishBSP OnPublish() const noexcept { return FOnPublish; }
    void* PublishContext() const noexcept { return FPublishContext; }

protected:
    TPublishBSP FOnPublish = nullptr;
    void* FPublishContext = nullptr;
};

// ---- ex-rights -------------------------------------------------------------------------------

// The journal's batches hold at most 50 events; longer lists are split into several batches.
constexpr int CQ_BATCH_ENTRIES = 50;
std::vector<TstkCQRec2_Data> SplitCQJournal(uint32_t ADate, std::span<const TstkCQRec2> AEntries);

class TstkCQManager : public TstkPerStockManager<TstkCQRec> {
public:
    // The terminal: (nullptr, "", "Data/sh/cq/", "Data/sz/cq/", "Data/other/CQData.Dat").
    TstkCQManager(platform::IWorkerPool* AWorkers, std::string AConnStr, const std::string& ASHPath,
                  const std::string& ASZPath, const std::string& AFile);

    using TstkPerStockManager::AppendData;
    // One event after the stock's last; dropped (False) unless its date is later.
    bool AppendData(std::string_view ACode, uint8_t AMarket, uint32_t ADate, float ADvid, float ABonus,
                    float AExten, float AIssue, float APrice);
    // A journal batch (server). False without a mapped header, and for a batch claiming more
    // than 50 events (refused, never cut).
    bool AppendData(const TstkCQRec2_Data& ABuff);
    // Journal batch Index; null outside the mapping.
    const TstkCQRec2_Data* GetRecords(int Index) const noexcept {
        return reinterpret_cast<const TstkCQRec2_Data*>(FHeader.GetRecords(Index));
    }
};

// ---- buy/sell points -------------------------------------------------------------------------

// A batch has 1,024 slots but a one-byte count: lists are split into batches of at most 255.
constexpr int BSP_BATCH_ENTRIES = 255;
std::vector<TstkBuySellPointRec2_Data> SplitBSPJournal(uint32_t ADate,
                                                       std::span<const TstkBuySellPointRec2> AEntries);

class TstkBSPManager : public TstkPerStockManager<TstkBuySellPointRec>, public TstkPublishingManagerBase {
public:
    // The terminal: (nullptr, "", "data/sh/bsp", "data/sz/bsp", "").
    TstkBSPManager(platform::IWorkerPool* AWorkers, std::string AConnStr, const std::string& ASHPath,
                   const std::string& ASZPath, const std::string& AFile);

    using TstkPerStockManager::AppendData;
    // One point (the low byte of AZType) after the stock's last; a new file is stamped with
    // today's check value. Dropped (False) unless its date is later.
    bool AppendData(std::string_view ACode, uint8_t AMarket, uint32_t ADate, int AZType);
    // A journal batch (server); False without a mapped header.
    bool AppendData(const TstkBuySellPointRec2_Data& ABuff);
    const TstkBuySellPointRec2_Data* GetRecords(int Index) const noexcept {
        return reinterpret_cast<const TstkBuySellPointRec2_Data*>(FHeader.GetRecords(Index));
    }
};

// ---- valuation and activity ------------------------------------------------------------------

class TstkPEManager : public TstkPerStockManager<TstkPERec>, public TstkPublishingManagerBase {
public:
    TstkPEManager(platform::IWorkerPool* AWorkers, std::string AConnStr, const std::string& ASHPath,
                  const std::string& ASZPath);
};

class TstkMActManager : public TstkPerStockManager<TstkMActRec>, public TstkPublishingManagerBase {
public:
    TstkMActManager(platform::IWorkerPool* AWorkers, std::string AConnStr, const std::string& ASHPath,
                    const std::string& ASZPath);
};

// ---- scores ----------------------------------------------------------------------------------

// One market's score files; the instance belongs to one market.
class TCachedFile_ScoreDay : public TCachedFileManager {
public:
    // AFile: the header file (the server's ScoreHis.dat), empty in the terminal.
    TCachedFile_ScoreDay(const std::string& AFile, const std::string& ADayPath);

    // One record after the stock's last; a new file is stamped with today's check value.
    bool AppendData(std::string_view ACode, uint32_t ADate, float AScore, uint16_t ATrain);
    // Batch write at a record index; AMarket is not used.
    bool AppendData(std::string_view ACode, uint8_t AMarket, int AIndex, int ACount, uint32_t ADate,
                    uint32_t ACheckDate, const TstkScoreDayRec* AData);
    bool ReadByCode(std::string_view ACode, std::vector<TstkScoreDayRec>& ABuff);
    bool ReadByCode(std::string_view ACode, TstkDataHeaderFull& AHead, std::vector<TstkScoreDayRec>& ABuff);

    void RemapFile() { FHeader.RemapFile(); }
    TstkDataHeaderFull* GetHead() const noexcept { return FHeader.GetHead(); }
    void WriteHead(uint32_t ADate, uint32_t ATime, uint32_t ACount, TDateTime /*ACheckDate*/ = 0) {
        FHeader.WriteHead(ADate, ATime, ACount);
    }

private:
    TStoreHeaderFile FHeader;
};
