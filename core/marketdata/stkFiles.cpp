#include "stkFiles.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>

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
