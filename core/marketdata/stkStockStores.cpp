/*
 * Keeps dated per-stock records (ex-rights, buy/sell points, valuation, activity, scores) and the
 * journals that go with them. A journal is a mapped file of one header followed by batches of a
 * fixed size; RemapFile must have mapped it before its header can be read or a batch appended.
 * Received entries are split into batches and appended whole, while single records go through the
 * base classes to the stock's own file. The header's Len must match the file size, and that check
 * decides at mapping time whether a journal is kept or set aside.
 */
#include "stkStockStores.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "dateTime.h"
#include "stkBufferFiles.h"
#include "storeCrashPoint.h"

namespace fs = std::filesystem;

// Records are stored as raw bytes, so a changed size would shift every record after the first in
// files already written.
static_assert(sizeof(TstkCQRec) == 24 && sizeof(TstkBuySellPointRec) == 5 && sizeof(TstkScoreDayRec) == 10 &&
              sizeof(TstkPERec) == 16 && sizeof(TstkMActRec) == 32);
static_assert(sizeof(TstkCQRec2_Data) == 1355 && sizeof(TstkBuySellPointRec2_Data) == 8197);
// Every record of these stores begins with its yyyymmdd date.
static_assert(offsetof(TstkCQRec, Date) == 0 && offsetof(TstkBuySellPointRec, Date) == 0 &&
              offsetof(TstkScoreDayRec, Date) == 0 && offsetof(TstkPERec, Date) == 0 &&
              offsetof(TstkMActRec, Date) == 0);

namespace {

constexpr uint32_t kHead = sizeof(TstkDataHeaderFull);

// localtime_r fills the caller's own structure, so calls on several threads do not share a result.
std::tm localNow() noexcept {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0: 5 March 2024 is 124, 2 and 5, which gives 20240305.
uint32_t TodayIntDate() noexcept {
    const std::tm tm = localNow();
    return uint32_t(tm.tm_year + 1900) * 10000 + uint32_t(tm.tm_mon + 1) * 100 + uint32_t(tm.tm_mday);
}

TDateTime NowDateTime() noexcept {
    const std::tm tm = localNow();
    TDateTime d = 0, t = 0;
    TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, d);
    // tm_sec can be 60 on a leap second, hence the cap at 59.
    TryEncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0, t);
    return CombineDateTime(d, t);
}

TstkDataHeaderFull EmptyStoreHead() noexcept {
    TstkDataHeaderFull h{};
    // Even a header without records needs this position: journalDisagreement rejects a journal
    // whose DataPos is not 149.
    h.DataPos = kHead;
    return h;
}

TstkDataHeaderFull StampedStoreHead() noexcept {
    TstkDataHeaderFull h = EmptyStoreHead();
    h.CheckDateTime = NowDateTime();
    h.CheckVal = TodayIntDate();
    return h;
}

// ---- TStoreHeaderFile ------------------------------------------------------------------------

namespace {

// Why a journal of ASize bytes disagrees with its header; empty when it agrees (batches are only
// ever appended, so the file ends where the header's Len says).
std::string journalDisagreement(uint64_t ASize, const TstkDataHeaderFull* AHead) {
    if (!AHead) return std::to_string(ASize) + " bytes, shorter than the 149-byte header";
    if (AHead->DataPos != kHead)
        return "records at " + std::to_string(AHead->DataPos) + ", not after the header";
    // Two ex-rights batches make Len 2710, so the file must be 2859 bytes long. The sum is taken
    // in 64 bits, as a large Len could wrap in 32.
    if (uint64_t(kHead) + AHead->Len != ASize)
        return std::to_string(ASize) + " bytes, the header says " + std::to_string(kHead) + " + " +
               std::to_string(AHead->Len);
    return {};
}

// Writes the header alone, with Count, Date and Len zero; 149 bytes with Len 0 pass the check on
// the next mapping.
void createEmptyJournal(const std::string& AFile) {
    TFileStream f(AFile, fmCreate | fmShareExclusive);
    const TstkDataHeaderFull h = EmptyStoreHead();
    f.WriteBuffer(&h, kHead);
}

}  // namespace

// An empty name stays empty and creates no file. Otherwise the parent folder has to exist before
// the journal can be created; an existing journal is left as it is and is not judged until
// RemapFile.
TStoreHeaderFile::TStoreHeaderFile(const std::string& AFile, uint32_t ABatchSize)
    : FFileName(AFile.empty() ? AFile : bufferfile::resolveStoreFile(AFile)), FBatchSize(ABatchSize) {
    if (FFileName.empty()) return;
    bufferfile::ensureParentDir(FFileName);
    std::error_code ec;
    if (!fs::exists(FFileName, ec)) createEmptyJournal(FFileName);
}

void TStoreHeaderFile::RemapFile() {
    // The old mapping goes first, because its own share mode would stand in the way of a second
    // open. Pointers obtained from GetHead or GetRecords are invalid from here on.
    FMapFile.reset();
    FMapFile = std::make_unique<TMemMapFile>(FFileName, fmOpenReadWrite | fmShareDenyWrite, std::string());
    if (FFileName.empty()) return;
    FMapFile->OpenMapFile(0);
    std::error_code ec;
    // An empty file has no view either, so without one the size comes from the file system; that
    // tells an empty journal from one that could not be opened.
    const uint64_t size = FMapFile->Data() ? FMapFile->Size() : fs::file_size(FFileName, ec);
    if (ec) return;
    if (size == 0) {
        // Cut before its header was written: as good as missing.
        FMapFile.reset();
        createEmptyJournal(FFileName);
        FMapFile =
            std::make_unique<TMemMapFile>(FFileName, fmOpenReadWrite | fmShareDenyWrite, std::string());
        FMapFile->OpenMapFile(0);
        return;
    }
    if (!FMapFile->Data()) {
        // Not opened (another open holds its lock, e.g. a killed predecessor whose last mapping
        // the system has not yet let go of): nothing was read, so nothing is judged or set aside.
        // The next RemapFile tries again.
        FMapFile.reset();
        bufferfile::LogCannotOpen(FFileName);
        return;
    }
    const std::string why = journalDisagreement(size, GetHead());
    if (why.empty()) return;
    // Damaged: kept aside for the user, and an empty journal in its place asks the server for
    // everything again.
    FMapFile.reset();
    // If the damaged file cannot be moved, it stays in place and nothing is mapped: GetHead then
    // returns null and WriteHead and AppendBatch do nothing.
    if (!bufferfile::setAsideDamaged(FFileName, why)) return;
    createEmptyJournal(FFileName);
    FMapFile = std::make_unique<TMemMapFile>(FFileName, fmOpenReadWrite | fmShareDenyWrite, std::string());
    FMapFile->OpenMapFile(0);
}

// Null stands for every state without a usable header: not mapped, no view, or a view under 149
// bytes. The other methods test this before they touch the file.
TstkDataHeaderFull* TStoreHeaderFile::GetHead() const noexcept {
    if (!FMapFile || !FMapFile->Data() || FMapFile->Size() < kHead) return nullptr;
    return reinterpret_cast<TstkDataHeaderFull*>(FMapFile->Data());
}

void TStoreHeaderFile::WriteHead(uint32_t ADate, uint32_t ATime, uint32_t ACount) {
    TstkDataHeaderFull* mapped = GetHead();
    if (!mapped) return;
    // Date and Count are asked for together after the next login: they go in with one copy, not
    // one by one, so that a process killed in between leaves the old pair or the new one.
    TstkDataHeaderFull h;
    std::memcpy(static_cast<void*>(&h), mapped, kHead);
    h.Date = ADate;
    h.Time = ATime;
    // Count only grows here: a header at 5 stays at 5 when ACount is 3. Len and the batches are
    // not touched.
    if (ACount > h.Count) h.Count = ACount;
    h.CheckVal = ADate;
    std::memcpy(static_cast<void*>(mapped), &h, kHead);
    storecrash::ReachedFile(FFileName, "journal");
}

uint8_t* TStoreHeaderFile::GetRecords(int Index) const noexcept {
    if (!GetHead() || Index < 0 || FBatchSize == 0) return nullptr;
    // Batch 2 of 1355 bytes starts at 149 + 2710 = 2859 and needs a view of at least 4214 bytes.
    // The bound is the view's size, not the header's Count.
    const uint64_t pos = kHead + uint64_t(Index) * FBatchSize;
    if (pos + FBatchSize > FMapFile->Size()) return nullptr;
    return FMapFile->Data() + pos;
}

// Appends one batch of FBatchSize bytes, which ABatch must provide. The batch is written before
// the header that counts it: a process killed in between leaves a file longer than its header
// says, which RemapFile detects and sets aside.
bool TStoreHeaderFile::AppendBatch(const void* ABatch, uint32_t ADate) {
    TstkDataHeaderFull* mapped = GetHead();
    if (!mapped || FBatchSize == 0) return false;
    // A copy is changed and written back, so the mapped pointer is not used again once the file
    // has grown.
    TstkDataHeaderFull h = *mapped;
    // A header whose length disagrees with its count would place the batch over others.
    if (uint64_t(h.Len) != uint64_t(h.Count) * FBatchSize || uint64_t(h.Len) + FBatchSize > UINT32_MAX)
        return false;
    FMapFile->SetPosition(int64_t(kHead) + h.Len);
    FMapFile->WriteBuffer(ABatch, FBatchSize);
    storecrash::ReachedFile(FFileName, "records");
    h.DataPos = kHead;
    h.Count += 1;
    h.Date = ADate;
    h.Len += FBatchSize;
    FMapFile->SetPosition(0);
    FMapFile->WriteBuffer(&h, kHead);
    storecrash::ReachedFile(FFileName, "journal");
    return true;
}

// ---- ex-rights -------------------------------------------------------------------------------

std::vector<TstkCQRec2_Data> SplitCQJournal(uint32_t ADate, std::span<const TstkCQRec2> AEntries) {
    // Cuts the entries into batches in their given order. One entry more than a full batch gives
    // two batches, the second with Count 1; no entries give no batch at all.
    std::vector<TstkCQRec2_Data> out;
    for (size_t i = 0; i < AEntries.size(); i += CQ_BATCH_ENTRIES) {
        TstkCQRec2_Data& b = out.emplace_back();
        // A short last batch is still written at full size, so its unused entries must be zero.
        b = TstkCQRec2_Data{};
        b.Date = ADate;
        const size_t n = std::min<size_t>(CQ_BATCH_ENTRIES, AEntries.size() - i);
        b.Count = static_cast<uint8_t>(n);
        std::copy_n(AEntries.begin() + i, n, b.Datas);
    }
    return out;
}

TstkCQManager::TstkCQManager(platform::IWorkerPool* AWorkers, std::string AConnStr,
                             const std::string& ASHPath, const std::string& ASZPath, const std::string& AFile)
    : TstkPerStockManager(EXT_CQ, AWorkers, std::move(AConnStr), ASHPath, ASZPath, AFile,
                          sizeof(TstkCQRec2_Data)) {}

// Stores one ex-rights record for one stock; the journal is not touched. The header passed along
// carries no check time or date, unlike that of the buy/sell points.
bool TstkCQManager::AppendData(std::string_view ACode, uint8_t AMarket, uint32_t ADate, float ADvid,
                               float ABonus, float AExten, float AIssue, float APrice) {
    const TstkCQRec rec{ADate, ADvid, ABonus, AExten, AIssue, APrice};
    return AppendOne(ACode, AMarket, rec, EmptyStoreHead());
}

bool TstkCQManager::AppendData(const TstkCQRec2_Data& ABuff) {
    // A Count beyond the array would send whoever walks the entries past the end of Datas, so such
    // a batch is refused before it reaches the journal.
    if (ABuff.Count > CQ_BATCH_ENTRIES) return false;
    return FHeader.AppendBatch(&ABuff, ABuff.Date);
}

// ---- buy/sell points -------------------------------------------------------------------------

std::vector<TstkBuySellPointRec2_Data> SplitBSPJournal(uint32_t ADate,
                                                       std::span<const TstkBuySellPointRec2> AEntries) {
    std::vector<TstkBuySellPointRec2_Data> out;
    for (size_t i = 0; i < AEntries.size(); i += BSP_BATCH_ENTRIES) {
        // Each batch takes 8197 bytes; it is built on the heap, copied into the result and freed
        // at the end of the round.
        auto b = std::make_unique<TstkBuySellPointRec2_Data>();
        *b = TstkBuySellPointRec2_Data{};
        b->Date = ADate;
        const size_t n = std::min<size_t>(BSP_BATCH_ENTRIES, AEntries.size() - i);
        b->Count = static_cast<uint8_t>(n);
        std::copy_n(AEntries.begin() + i, n, b->Datas);
        out.push_back(*b);
    }
    return out;
}

TstkBSPManager::TstkBSPManager(platform::IWorkerPool* AWorkers, std::string AConnStr,
                               const std::string& ASHPath, const std::string& ASZPath,
                               const std::string& AFile)
    : TstkPerStockManager(EXT_BSP, AWorkers, std::move(AConnStr), ASHPath, ASZPath, AFile,
                          sizeof(TstkBuySellPointRec2_Data)) {}

bool TstkBSPManager::AppendData(std::string_view ACode, uint8_t AMarket, uint32_t ADate, int AZType) {
    TstkBuySellPointRec rec{};
    rec.Date = ADate;
    // Only the low byte is kept: 258 is stored as 2, and -1 as 255.
    rec.ZType = static_cast<uint8_t>(AZType & 0xFF);
    return AppendOne(ACode, AMarket, rec, StampedStoreHead());
}

bool TstkBSPManager::AppendData(const TstkBuySellPointRec2_Data& ABuff) {
    // The batch's own date becomes the journal's Date. False means nothing was appended, for
    // example because no journal is mapped.
    return FHeader.AppendBatch(&ABuff, ABuff.Date);
}

// ---- valuation and activity ------------------------------------------------------------------

TstkPEManager::TstkPEManager(platform::IWorkerPool* AWorkers, std::string AConnStr,
                             const std::string& ASHPath, const std::string& ASZPath)
    : TstkPerStockManager(EXT_PE, AWorkers, std::move(AConnStr), ASHPath, ASZPath) {}

// Like the valuation store, this one passes neither a journal name nor a batch size.
TstkMActManager::TstkMActManager(platform::IWorkerPool* AWorkers, std::string AConnStr,
                                 const std::string& ASHPath, const std::string& ASZPath)
    : TstkPerStockManager(EXT_MACT, AWorkers, std::move(AConnStr), ASHPath, ASZPath) {}

// ---- scores ----------------------------------------------------------------------------------

TCachedFile_ScoreDay::TCachedFile_ScoreDay(const std::string& AFile, const std::string& ADayPath)
    : TCachedFileManager(ADayPath), FHeader(AFile, 0) {}

// Adds one score to the stock's file. The score journal is built with batch size 0, so it serves
// as a header only: its GetRecords returns null and its AppendBatch returns false.
bool TCachedFile_ScoreDay::AppendData(std::string_view ACode, uint32_t ADate, float AScore, uint16_t ATrain) {
    const TstkScoreDayRec rec{ADate, AScore, ATrain};
    return AppendStockRecord(ACode, EXT_SCORE, &rec, sizeof rec, StampedStoreHead());
}

// AMarket is ignored. The base receives the records untyped, so their size goes with them.
bool TCachedFile_ScoreDay::AppendData(std::string_view ACode, uint8_t /*AMarket*/, int AIndex, int ACount,
                                      uint32_t ADate, uint32_t ACheckDate, const TstkScoreDayRec* AData) {
    return WriteStockBatch(ACode, EXT_SCORE, AIndex, ACount, AData, sizeof(TstkScoreDayRec), ADate,
                           ACheckDate);
}

// For callers that need no header: it is read into a local and dropped.
bool TCachedFile_ScoreDay::ReadByCode(std::string_view ACode, std::vector<TstkScoreDayRec>& ABuff) {
    TstkDataHeaderFull h;
    return ReadByCode(ACode, h, ABuff);
}

bool TCachedFile_ScoreDay::ReadByCode(std::string_view ACode, TstkDataHeaderFull& AHead,
                                      std::vector<TstkScoreDayRec>& ABuff) {
    // Cleared before anything can fail, so a false result leaves no records of an earlier stock in
    // ABuff. When the code is refused, AHead is not written.
    ABuff.clear();
    if (!IsPlainStockCode(ACode)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadStockRecords(ACode, EXT_SCORE, sizeof(TstkScoreDayRec), AHead, bytes)) return false;
    CopyRecords(bytes, ABuff);
    return true;
}
