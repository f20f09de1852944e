#pragma once
// Per-stock files of a market: a day file per stock (Day/<code>.day, TstkDayRec bars) and a
// big-order day file per stock (IlvoDay/<code>.ivd, TstkIlvoDataDay records), each the 149-byte
// header and the records in ascending date order. TCachedFileManager is the folder with its lock;
// the day and big-order managers also own the market's quote/minute and big-order buffer files.
//
// Files are opened and closed inside each call. The manager's lock is taken inside every append
// (write) and read (read), so a reader never sees a half-written file; callers may hold it around
// several calls as well (the lock is re-entrant). Between processes the opens keep the files'
// sharing rules: a writer excludes readers and other writers, and a conflicting open fails.
//
// A stock code becomes part of a file name only when it is a plain code: six ASCII letters or
// digits. Anything else is refused (readers answer False, writers raise EInvalidStockCode).
// Names are looked up without regard to case: a file another program wrote as 600000.DAY is the
// stock's file, and no second spelling is created beside it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "MREWSync.h"
#include "stkQuickIndex.h"
#include "stkRealtimeFiles.h"
#include "stkType.h"

// A code that is not a plain stock code where a file name is to be made of it.
class EInvalidStockCode : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Six characters, each an ASCII digit or letter.
bool IsPlainStockCode(std::string_view ACode) noexcept;
// A name that may become one folder of a path (a user id): 1 to 32 ASCII letters, digits, '_'
// or '-'.
bool IsPlainFolderName(std::string_view AName) noexcept;

// Most records one per-stock file may hold (a write past it is refused): far beyond any
// stock's trading days, and it bounds what a damaged header can make a reader allocate.
constexpr int64_t MAX_STOCK_FILE_RECORDS = 1000000;

class TCachedFileManager {
public:
    // The folder (under the spelling an existing one has), created when missing.
    explicit TCachedFileManager(const std::string& ADayPath);
    virtual ~TCachedFileManager() = default;
    TCachedFileManager(const TCachedFileManager&) = delete;
    TCachedFileManager& operator=(const TCachedFileManager&) = delete;

    void LockRead() { FMREW.BeginRead(); }
    void UnlockRead() { FMREW.EndRead(); }
    void LockWrite() { FMREW.BeginWrite(); }
    void UnlockWrite() { FMREW.EndWrite(); }

    static constexpr uint32_t SizeHead() noexcept { return sizeof(TstkDataHeaderFull); }
    // The folder, ending in '/'.
    const std::string& CachePath() const noexcept { return FCachePath; }

    // The whole file AName (a plain code, a dot and an extension of letters and digits, e.g.
    // "600000.day"). False when the name is not such a name or the file is missing or unreadable.
    bool ReadFile(std::string_view AName, std::vector<uint8_t>& ABytes);

    // The path of ACode's file with extension AExt (".day"): the spelling an existing file has,
    // else code + AExt in the folder. EInvalidStockCode when ACode is not a plain code.
    std::string StockFileName(std::string_view ACode, std::string_view AExt) const;

protected:
    // code + AExt after the checks of StockFileName.
    static std::string checkedName(std::string_view ACode, std::string_view AExt);

    // The per-stock file kinds of a folder (AExt ".day", ".ivd", ...): whether the file exists;
    // its header under the read lock (False when missing or shorter than a header, or for a
    // code that is not plain); the header's Date and Count.
    bool StockExists(std::string_view ACode, std::string_view AExt) const;
    bool ReadStockHeader(std::string_view ACode, std::string_view AExt, TstkDataHeaderFull& AHead);
    bool StockLastDate(std::string_view ACode, std::string_view AExt, uint32_t& ADate, uint32_t& ACount);
    // ACount records of ARecSize bytes (each beginning with its yyyymmdd date) into ACode's file
    // under the write lock, as the day files' Append describes. EInvalidStockCode for a code
    // that is not plain.
    bool AppendStockRecords(std::string_view ACode, std::string_view AExt, uint8_t AMarket, const void* AData,
                            uint32_t ARecSize, int AIndex, int ACount);

    // The per-stock stores (ex-rights, buy/sell points, scores, valuation, activity) keep their
    // files' trailing bytes and take a record only after the last date; all under the write lock
    // (reads under the read lock) and EInvalidStockCode for a code that is not plain.
    //
    // ARec (ARecSize bytes, beginning with its yyyymmdd date) after the stored records, only when
    // its date is later than the header's Date. A missing file, or one shorter than a header,
    // starts as AFreshHead. False when the record is dropped.
    bool AppendStockRecord(std::string_view ACode, std::string_view AExt, const void* ARec, uint32_t ARecSize,
                           const TstkDataHeaderFull& AFreshHead);
    // ACount records at record AIndex; then Count = AIndex + ACount, Len to match, Date = ADate,
    // CheckVal = ACheckVal. Bytes of records past the new Count stay in the file, uncounted.
    // False, writing nothing, for AIndex past the stored records (a gap would count records never
    // written) or a count out of range.
    bool WriteStockBatch(std::string_view ACode, std::string_view AExt, int AIndex, int ACount,
                         const void* AData, uint32_t ARecSize, uint32_t ADate, uint32_t ACheckVal);
    // The header and the bytes of its Count records. False (ABytes empty) when the file is missing
    // or, unless AShortIsError, shorter than a header; EReadError when the file holds fewer
    // records than the header says (or a short file with AShortIsError).
    bool ReadStockRecords(std::string_view ACode, std::string_view AExt, uint32_t ARecSize,
                          TstkDataHeaderFull& AHead, std::vector<uint8_t>& ABytes,
                          bool AShortIsError = false);
    // Removes ACode's file when it exists.
    void DeleteStockFile(std::string_view ACode, std::string_view AExt);

    std::string FCachePath;
    TMultiReadExclusiveWriteSynchronizer FMREW;
};

// ---- day files -------------------------------------------------------------------------------

class TCachedFile_DayData : public TCachedFileManager {
public:
    // The day folder, then for each non-empty name in this order a buffer file of AMarket given
    // AIndex, Init(0) and BuildIndex(False): the server's quote file, the client quote file and
    // (always) the minute file.
    TCachedFile_DayData(uint8_t AMarket, const std::string& ADetailFile, const std::string& AClientDetailFile,
                        const std::string& AMinuteFile, const std::string& ADayPath, TstkQuickIndex* AIndex);
    ~TCachedFile_DayData() override;

    TBufferFile_ClientDetail* ClientDetail() const noexcept { return FClientDetail.get(); }
    TBufferFile_Detail* Detail() const noexcept { return FDetail.get(); }
    TBufferFile_MinuteKData* Minutes() const noexcept { return FMinutes.get(); }

    // ACount bars from ADayData into ACode's day file: at bar AIndex, or (AIndex -1) after the
    // last bar, replacing it when the first new bar has its date. False, writing nothing, when
    // the first bar has a zero price or (AIndex -1) is older than the last bar, and for a count
    // or index out of range; True for ACount 0 (nothing is opened). File errors are raised
    // (EStreamError), and EInvalidStockCode for a code that is not a plain code.
    bool Append(std::string_view ACode, uint8_t AMarket, const TstkDayRec* ADayData, int AIndex, int ACount);
    // A bar made of a quote (FDate = ADate), appended after the last bar.
    bool Append(const TstkDetailRec& ADetail, uint32_t ADate, uint8_t AMarket);

    bool Exists(std::string_view ACode) const;
    // The header's Date and Count; False when the file is missing or shorter than a header.
    bool GetLastDate(std::string_view ACode, uint32_t& ADate, uint32_t& ACount);
    bool ReadFile(std::string_view ACode, TstkDataHeaderFull& AHead);
    // The header and Count bars filled with Len bytes. False (ABuffer empty) when the file is
    // missing, unreadable, holds fewer bytes than Len, or Len exceeds Count bars.
    bool ReadFile(std::string_view ACode, TstkDataHeaderFull& AHead, std::vector<TstkDayRec>& ABuffer);
    using TCachedFileManager::ReadFile;

private:
    std::unique_ptr<TBufferFile_ClientDetail> FClientDetail;
    std::unique_ptr<TBufferFile_Detail> FDetail;  // null in the terminal
    std::unique_ptr<TBufferFile_MinuteKData> FMinutes;
};

// ---- big-order day files ---------------------------------------------------------------------

class TCachedFile_IlvoDataDay : public TCachedFileManager {
public:
    // The folder, then the big-order minute file and the big-order totals file, each of AMarket
    // given AIndex, Init(0) and BuildIndex(False).
    TCachedFile_IlvoDataDay(uint8_t AMarket, const std::string& AIlvoFile, const std::string& AMinFile,
                            const std::string& ADayPath, TstkQuickIndex* AIndex);
    ~TCachedFile_IlvoDataDay() override;

    TBufferFile_IlvoDataMinute* IlvoMinutes() const noexcept { return FIlvoMinutes.get(); }
    TBufferFile_IlvoDetail* IlvoDetail() const noexcept { return FIlvoDetail.get(); }

    // As the day files' Append, with 20-byte records in ".ivd" files. False, nothing opened, when
    // ACount is below 1 or the first record's Buys is 0. ALastData is not stored.
    bool Append(std::string_view ACode, uint8_t AMarket, const TstkIlvoDataDay& ALastData,
                const TstkIlvoDataDay* ADayData, int AIndex, int ACount);
    // A day record of a big-order minute record's day totals; False when Buys or Sells is 0.
    bool Append(const TstkIlvoDataMinuteDatas& ADetail, uint32_t ADate, uint8_t AMarket,
                const TstkIlvoDataDay& ALastData);

    bool Exists(std::string_view ACode) const;
    bool GetLastDate(std::string_view ACode, uint32_t& ADate, uint32_t& ACount);
    // False when the file is missing or shorter than a header.
    bool ReadByCode(std::string_view ACode, TstkDataHeaderFull& AHead);
    // The header and Count records. False (ABuff empty) as above; a file holding fewer than Count
    // records raises EReadError.
    bool ReadByCode(std::string_view ACode, TstkDataHeaderFull& AHead, std::vector<TstkIlvoDataDay>& ABuff);

private:
    std::unique_ptr<TBufferFile_IlvoDataMinute> FIlvoMinutes;
    std::unique_ptr<TBufferFile_IlvoDetail> FIlvoDetail;
};
