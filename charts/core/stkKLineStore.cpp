/*
 * Reads one stock's records out of a market's file manager and hands them to the chart as vectors
 * the caller owns. Apart from the day bars, which pass straight through, each record list is
 * emptied first, so a failed read cannot leave the previous stock's records in it. Name and quote
 * reads hold a scoped read lock. Ex-rights, PE and MAct reads go through managers that are locked
 * and unlocked by hand, with exceptions swallowed in between so that the unlock is reached.
 * Buy/sell points bypass the manager and are parsed here from a file's raw bytes.
 */
#include "stkKLineStore.h"

#include <algorithm>
#include <cstring>

#include "MREWSync.h"
#include "Stock.CQ.h"
#include "stkFiles.h"

// The record count is the smaller of what the header claims and what the bytes hold. With a Count
// of 100 and bytes for three and a half records, held is 3 and three records come back, still with
// True. A header with no records behind it is also True, with an empty list.
bool ParseBuySellPointFile(std::span<const uint8_t> ABytes, std::vector<TstkBuySellPointRec>& ARecs) {
    ARecs.clear();
    if (ABytes.size() < sizeof(TstkDataHeaderFull)) return false;
    TstkDataHeaderFull h;
    // Copied instead of cast, because a byte span promises no alignment for the header type.
    std::memcpy(&h, ABytes.data(), sizeof h);
    // The size test above keeps this subtraction from wrapping; the division drops a partial
    // record at the end.
    const size_t held = (ABytes.size() - sizeof h) / sizeof(TstkBuySellPointRec);
    const size_t n = std::min<size_t>(h.Count, held);
    ARecs.resize(n);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (n)
        std::memcpy(static_cast<void*>(ARecs.data()), ABytes.data() + sizeof h,
                    n * sizeof(TstkBuySellPointRec));
    return true;
}

// Only a reference to AFiles is kept, so the file manager must outlive the reader.
TstkKLineStoreReader::TstkKLineStoreReader(TClientFileManater& AFiles, std::string ABuySellPath)
    : FFiles(AFiles), FBuySellPath(std::move(ABuySellPath)) {}

uint8_t TstkKLineStoreReader::Market() const {
    return FFiles.Market();
}

bool TstkKLineStoreReader::ReadDayBars(std::string_view ACode, std::vector<TstkDayRec>& ABars) {
    TstkDataHeaderFull h;
    return FFiles.Day()->ReadFile(ACode, h, ABars);
}

bool TstkKLineStoreReader::ReadName(std::string_view ACode, std::string& AName) {
    TBufferFile_CodeNameEx* f = FFiles.CodeName();
    // Held until the function returns, so it covers the read on both the found and the not-found
    // path.
    TReadLock<TBufferFile_CodeNameEx> lock(*f);
    TstkCodeNameEx rec;
    if (!f->ReadRecordBufferByCode(ACode, &rec, sizeof rec)) return false;
    AName = rec.Name.ToUtf8();
    return true;
}

bool TstkKLineStoreReader::ReadQuote(std::string_view ACode, TstkDetailClientRec& AQuote) {
    TBufferFile_ClientDetail* f = FFiles.Detail();
    TReadLock<TBufferFile_ClientDetail> lock(*f);
    return f->ReadRecordBufferByCode(ACode, &AQuote, sizeof AQuote);
}

void TstkKLineStoreReader::ReadExRights(std::string_view ACode, std::vector<TstkCQData>& AEvents) {
    AEvents.clear();
    // The in-memory table, where a program set one and it knows the stock, speaks for it.
    if (const Stock::CQ::TstkCQManager* table = FFiles.CQTable();
        table && table->GetDataByCode(ACode, FFiles.Market(), AEvents)) {
        // Stable, so that events of the same date keep the order the table gave them.
        std::stable_sort(AEvents.begin(), AEvents.end(),
                         [](const TstkCQData& a, const TstkCQData& b) { return a.FDate < b.FDate; });
        return;
    }
    // Reached when no table is set or the table does not know the stock; the stored event file is
    // asked instead.
    TstkCQManager* cq = FFiles.CQManager();
    if (!cq) return;
    std::vector<TstkCQRec> recs;
    TstkDataHeaderFull h;
    // Locked by hand, so nothing may leave the function between here and UnlockRead. The catch-all
    // below guarantees that: a throw would otherwise leave the read lock held.
    cq->LockRead();
    try {
        cq->ReadByCode(ACode, FFiles.Market(), h, recs);
    } catch (...) {
        // A damaged event file: the bars are shown unadjusted rather than not at all.
        recs.clear();
    }
    cq->UnlockRead();
    // recs is a local list, so converting and sorting need no lock.
    AEvents.reserve(recs.size());
    for (const TstkCQRec& r : recs) AEvents.push_back(TstkCQData::FromStore(r));
    std::stable_sort(AEvents.begin(), AEvents.end(),
                     [](const TstkCQData& a, const TstkCQData& b) { return a.FDate < b.FDate; });
}

// The path is built from the market and the code: with the folder "/data", Shenzhen and code
// 000001 it is "/data/sz/bsp/000001.bsp". Other markets have no such folder and give False, as
// does an empty data path.
bool TstkKLineStoreReader::ReadBuySellPoints(std::string_view ACode,
                                             std::vector<TstkBuySellPointRec>& ARecs) {
    ARecs.clear();
    const uint8_t m = FFiles.Market();
    if (FBuySellPath.empty() || (m != MARKET_SH && m != MARKET_SZ)) return false;
    std::string folder = FBuySellPath;
    // back() needs a non-empty string, which the test above has made certain.
    if (folder.back() != '/') folder += '/';
    folder += m == MARKET_SH ? "sh/bsp/" : "sz/bsp/";
    // With an error code the folder test returns false on a file system error instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    TStockFileFolder dir(folder);
    std::vector<uint8_t> bytes;
    // The code becomes part of a file name, so it is checked first; the short circuit keeps a
    // rejected code from reaching ReadFile.
    if (!IsPlainStockCode(ACode) || !dir.ReadFile(std::string(ACode) + ".bsp", bytes)) return false;
    return ParseBuySellPointFile(bytes, ARecs);
}

bool TstkKLineStoreReader::ReadScores(std::string_view ACode, std::vector<TstkScoreDayRec>& ARecs) {
    ARecs.clear();
    TCachedFile_ScoreDay* f = FFiles.ScoreDay();
    try {
        // Without a score file the pointer is null and the result is False; a throw gives the same
        // False with the list emptied again, in case it was partly filled.
        return f && f->ReadByCode(ACode, ARecs);
    } catch (...) {
        ARecs.clear();
        return false;
    }
}

namespace {
// The shared read for PE and MAct. Without a manager it returns False and leaves AHead untouched,
// so AHead means something only after True.
template <class TMgr, class TRec>
bool readManaged(TMgr* AMgr, std::string_view ACode, uint8_t AMarket, TstkDataHeaderFull& AHead,
                 std::vector<TRec>& ARecs) {
    ARecs.clear();
    if (!AMgr) return false;
    AMgr->LockRead();
    bool ok = false;
    try {
        // When this throws, the assignment never happens and ok stays false.
        ok = AMgr->ReadByCode(ACode, AMarket, AHead, ARecs);
    } catch (...) {
        ARecs.clear();
    }
    // Both the normal path and the swallowed exception come through here, so the lock is released
    // once for each LockRead.
    AMgr->UnlockRead();
    return ok;
}
}  // namespace

bool TstkKLineStoreReader::ReadPE(std::string_view ACode, TstkDataHeaderFull& AHead,
                                  std::vector<TstkPERec>& ARecs) {
    return readManaged(FFiles.PEManager(), ACode, FFiles.Market(), AHead, ARecs);
}

bool TstkKLineStoreReader::ReadMAct(std::string_view ACode, TstkDataHeaderFull& AHead,
                                    std::vector<TstkMActRec>& ARecs) {
    return readManaged(FFiles.MActManager(), ACode, FFiles.Market(), AHead, ARecs);
}

bool TstkKLineStoreReader::ReadIlvoDays(std::string_view ACode, TstkDataHeaderFull& AHead,
                                        std::vector<TstkIlvoDataDay>& ARecs) {
    ARecs.clear();
    TCachedFile_IlvoDataDay* f = FFiles.IlvoDay();
    try {
        // As for the scores, a null file or an exception is False. AHead is not reset on those
        // paths.
        return f && f->ReadByCode(ACode, AHead, ARecs);
    } catch (...) {
        ARecs.clear();
        return false;
    }
}
