/*
 * Builds one market's store files under one folder and takes them down again. A single quick index
 * is created first, and the code table, day store and big-order store all receive the same raw
 * pointer to it, so it has to outlive them.
 */
#include "serverFileManager.h"

// An empty path stays empty, so the file names are then relative; "data" becomes "data/".
TServerFileManager::TServerFileManager(uint8_t AMarket, const std::string& APath)
    : FPath(APath.empty() || APath.back() == '/' ? APath : APath + '/'),
      FIndex(std::make_unique<TstkQuickIndex>(1000000)),
      FMarket(AMarket) {
    FCodeName = std::make_unique<TBufferFile_CodeNameEx>(AMarket, FPath + "CodeNameEx.dat");
    FCodeName->SetIndex(FIndex.get());
    FCodeName->Init(0);
    FCodeName->BuildIndex(false);
    FDay = std::make_unique<TCachedFile_DayData>(AMarket, FPath + "Detail.dat", std::string(),
                                                 FPath + "Minute.dat", FPath + "Day/", FIndex.get());
    FIlvoDay = std::make_unique<TCachedFile_IlvoDataDay>(
        AMarket, FPath + "IlvoDetail.dat", FPath + "IlvoMinute.dat", FPath + "IlvoDay/", FIndex.get());
    FScoreDay = std::make_unique<TCachedFile_ScoreDay>(FPath + "ScoreHis.dat", FPath + "Score/");
    FScoreDay->RemapFile();
}

TServerFileManager::~TServerFileManager() {
    // Files before the index they point into.
    FScoreDay.reset();
    FCodeName.reset();
    FDay.reset();
    FIlvoDay.reset();
    FIndex.reset();
}
