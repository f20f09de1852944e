#include "stkFiles.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// The client quote is the date, time and closed flag, then the 126 bytes of the quote.
static_assert(offsetof(TstkDetailClientRec, Code) == 9 &&
              sizeof(TstkDetailClientRec) == 9 + sizeof(TstkDetailRec));
static_assert(sizeof(TstkPlateCodeName) == 22 && sizeof(TstkPlateStock) == 3510 &&
              sizeof(TstkPlateDetail) == 34 && sizeof(TstkPlateIlvoDetail) == 14);

namespace {

template <class F>
void openIndexed(F& AFile, TstkQuickIndex* AIndex) {
    AFile.SetIndex(AIndex);
    AFile.Init(0);
    AFile.BuildIndex(false);
}

// What a companion holds against the code list of ADate with ACount codes: empty when it holds
// that list's day and count, otherwise what it holds instead.
std::string codeListDifference(const TstkDataHeaderFull* AHead, uint64_t AMapped, uint64_t ARecSize,
                               uint32_t ADate, int ACount) {
    if (!AHead) return "no header";
    const uint64_t count = AHead->Count, date = AHead->Date;
    if (AHead->DataPos == sizeof(TstkDataHeaderFull) && date == ADate && count == uint64_t(ACount) &&
        AMapped == sizeof(TstkDataHeaderFull) + count * ARecSize)
        return {};
    return "Count=" + std::to_string(count) + ", Date=" + std::to_string(date);
}

// One companion takes the code list unless it holds it already (see SetUpCodeList). AWrite
// writes the file (the minute kinds write only the codes), ABuildIndex says whether the file is
// indexed at once. True when it was set up.
template <class F, class FCode, class FWrite>
bool setUpCompanion(F& AFile, const TstkCodeNameEx* ACodes, int ACount, uint32_t ADate, TDateTime ADateTime,
                    std::string_view AWhy, bool ABuildIndex, FCode ACodeOf, FWrite AWrite) {
    TWriteLock<F> lock(AFile);
    const std::string had =
        codeListDifference(AFile.Head(), AFile.MappedSize(), sizeof(typename F::TRecord), ADate, ACount);
    if (had.empty()) return false;
    const bool sameDay = AFile.Head() && AFile.Head()->Date == ADate;
    AFile.SetRecordCount(ACount);
    AFile.ResetBuffer(ADate);
    // The same day with another count: no record may keep the data of the code it held before.
    if (sameDay) AFile.ResetBuffer();
    for (int i = 0; i < ACount; ++i) ACodeOf(AFile.Buff(i)) = ACodes[i].Code.ToString();
    AWrite(AFile);
    AFile.WriteHead(ADate, 0, ADateTime, false);
    if (ABuildIndex) AFile.BuildIndex(true);
    bufferfile::LogSetUp(size_t(ACount), ADate, AFile.FileName(), std::string(AWhy) + "; it held " + had);
    return true;
}

}  // namespace

// ---- TClientFileManater ----------------------------------------------------------------------

TClientStorePaths TClientStorePaths::ForMarket(uint8_t AMarket, const std::string& ABase) {
    if (AMarket != MARKET_SH && AMarket != MARKET_SZ) throw std::invalid_argument("market must be 1 or 2");
    const std::string m = ABase + (AMarket == MARKET_SH ? "data/sh/" : "data/sz/");
    return {m + "CodeNameEx.dat", m + "Detail.dat",     m + "Minute.dat", m + "Day/",
            m + "IlvoDetail.dat", m + "IlvoMinute.dat", m + "IlvoDay/",   m + "Score/"};
}

TClientFileManater::TClientFileManater(uint8_t AMarket, const std::string& ACodeNameFile,
                                       const std::string& ADetailFile, const std::string& AMinuteFile,
                                       const std::string& ADayPath, const std::string& AIlvoDetailFile,
                                       const std::string& AIlvoMinuteFile, const std::string& AIlvoDayPath,
                                       const std::string& AScorePath)
    : FIndex(std::make_unique<TstkQuickIndex>(TstkQuickIndex::DefaultSlotCount)), FMarket(AMarket) {
    FCodeName = std::make_unique<TBufferFile_CodeNameEx>(AMarket, ACodeNameFile);
    openIndexed(*FCodeName, FIndex.get());
    FDay = std::make_unique<TCachedFile_DayData>(AMarket, std::string(), ADetailFile, AMinuteFile, ADayPath,
                                                 FIndex.get());
    FIlvoDay = std::make_unique<TCachedFile_IlvoDataDay>(AMarket, AIlvoDetailFile, AIlvoMinuteFile,
                                                         AIlvoDayPath, FIndex.get());
    FScoreDay = std::make_unique<TCachedFile_ScoreDay>(std::string(), AScorePath);
    FScoreDay->RemapFile();
    // A process killed between the code table and its companions, or a companion set aside as
    // damaged, would otherwise leave the day's quotes and minutes without records until the
    // next day: the server sends no code table while ours is as new as its own.
    FollowCodeTable();
}

TClientFileManater::TClientFileManater(uint8_t AMarket, const TClientStorePaths& P)
    : TClientFileManater(AMarket, P.CodeNameFile, P.DetailFile, P.MinuteFile, P.DayPath, P.IlvoDetailFile,
                         P.IlvoMinuteFile, P.IlvoDayPath, P.ScorePath) {}

TClientFileManater::~TClientFileManater() {
    FScoreDay.reset();
    FCodeName.reset();
    FDay.reset();
    FIlvoDay.reset();
    FIndex.reset();
}

int TClientFileManater::SetUpCodeList(const TstkCodeNameEx* ACodes, int ACount, uint32_t ADate,
                                      TDateTime ADateTime, std::string_view AWhy) {
    if (ACount < 0 || (ACount > 0 && !ACodes)) return 0;
    int n = 0;
    n += setUpCompanion(
        *Minute(), ACodes, ACount, ADate, ADateTime, AWhy, true,
        [](TstkMinuteDatas& m) -> TstkLCode& { return m.Code; },
        [](TBufferFile_MinuteKData& f) { f.WriteCode(); });
    n += setUpCompanion(
        *Detail(), ACodes, ACount, ADate, ADateTime, AWhy, true,
        [](TstkDetailClientRec& m) -> TstkLCode& { return m.Code; },
        [](TBufferFile_ClientDetail& f) { f.WriteBuffer(); });
    n += setUpCompanion(
        *IlvoDetail(), ACodes, ACount, ADate, ADateTime, AWhy, false,
        [](TstkIlvoRealtime& m) -> TstkLCode& { return m.Code; },
        [](TBufferFile_IlvoDetail& f) { f.WriteBuffer(); });
    n += setUpCompanion(
        *IlvoMinute(), ACodes, ACount, ADate, ADateTime, AWhy, false,
        [](TstkIlvoDataMinuteDatas& m) -> TstkLCode& { return m.Code; },
        [](TBufferFile_IlvoDataMinute& f) { f.WriteBuffer(); });
    return n;
}

int TClientFileManater::FollowCodeTable() {
    // The code table's list, copied under its read lock: the companions take their own locks.
    std::vector<TstkCodeNameEx> codes;
    uint32_t date = 0, count = 0;
    TDateTime dateTime = 0;
    {
        TReadLock<TBufferFile_CodeNameEx> lock(*FCodeName);
        const TstkDataHeaderFull* h = FCodeName->Head();
        // A header never written (a table cut before its first whole write) holds no day's list.
        if (!h || h->DataPos != sizeof(TstkDataHeaderFull) || h->Date == 0) return 0;
        date = h->Date;
        count = h->Count;
        dateTime = h->HQDateTime;
        if (uint64_t(count) > uint64_t(INT32_MAX)) return 0;
        codes.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const TstkCodeNameEx* rec = FCodeName->GetRecords(int(i));
            if (!rec) return 0;  // not all in the view: opened as damaged, asked for again
            codes[i] = *rec;
        }
    }
    return SetUpCodeList(codes.data(), int(count), date, dateTime, "it did not follow its code table");
}

bool TClientFileManater::WriteDetail(bool AMarketClosed, uint32_t ADate, uint32_t ATime,
                                     const TstkDetailRec& ARec) {
    // A client record is the stored date, time and close flag followed by the quote itself.
    constexpr size_t kHead = offsetof(TstkDetailClientRec, Code);
    static_assert(kHead == 9 && sizeof(TstkDetailClientRec) == kHead + sizeof(TstkDetailRec));
    TBufferFile_ClientDetail* file = Detail();
    const std::string code = bufferfile::codeText(ARec.Code);
    TWriteLock<TBufferFile_ClientDetail> lock(*file);
    // Changed in place through one lookup: only the head is read, the quote written over.
    auto* mapped = reinterpret_cast<uint8_t*>(file->MappedRecordByCode(code));
    if (!mapped) return false;
    TstkDetailClientRec stored;
    std::memcpy(static_cast<void*>(&stored), mapped, kHead);
    if (stored.Date == ADate && stored.Time == ATime) return false;
    if (stored.Date != ADate && stored.MarketClosed) {
        // The close of an earlier day becomes its bar.
        TstkDetailRec close;
        std::memcpy(static_cast<void*>(&close), mapped + kHead, sizeof close);
        FDay->Append(close, stored.Date, FMarket);
        // The day files share the index with the quote file: look the record up again.
        mapped = reinterpret_cast<uint8_t*>(file->MappedRecordByCode(code));
        if (!mapped) return false;
    }
    stored.Date = ADate;
    stored.Time = ATime;
    stored.MarketClosed = AMarketClosed;
    std::memcpy(mapped, static_cast<const void*>(&stored), kHead);
    std::memcpy(mapped + kHead, &ARec, sizeof ARec);
    return true;
}

// ---- TPlateFileManater -----------------------------------------------------------------------

TPlateFileManater::TPlateFileManater(const std::string& APath)
    : FIndex(std::make_unique<TstkQuickIndex>(TstkQuickIndex::DefaultSlotCount)) {
    std::string p = APath;
    if (p.empty() || (p.back() != '/' && p.back() != '\\')) p += '/';
    FCodeName = std::make_unique<TBufferFile_PlateCodeName>(p + "CodeNameEx.dat");
    openIndexed(*FCodeName, FIndex.get());
    FPlateStock = std::make_unique<TBufferFile_PlateStock>(p + "PlateStock.dat");
    openIndexed(*FPlateStock, FIndex.get());
    FPlateDetail = std::make_unique<TBufferFile_PlateDetail>(p + "Detail.dat");
    openIndexed(*FPlateDetail, FIndex.get());
    FPlateIlvoDetail = std::make_unique<TBufferFile_PlateIlvoDetail>(p + "IlvoDetail.dat");
    openIndexed(*FPlateIlvoDetail, FIndex.get());
    FPlateMinute = std::make_unique<TBufferFile_MinuteKData>(MARKET_NONE, p + "Minute.dat");
    openIndexed(*FPlateMinute, FIndex.get());
}

TPlateFileManater::~TPlateFileManater() {
    FCodeName.reset();
    FPlateStock.reset();
    FPlateDetail.reset();
    FPlateIlvoDetail.reset();
    FPlateMinute.reset();
    FIndex.reset();
}

// ---- SAR -------------------------------------------------------------------------------------

TCachedFile_SAR::TCachedFile_SAR(uint8_t AMarket, const std::string& ARealTime, const std::string& ADayPath)
    : TCachedFileManager(ADayPath), FBF_RealTime(std::make_unique<TBufferFile_SAR>(AMarket, ARealTime)) {}
