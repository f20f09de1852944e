#pragma once
// The store files of one market that the quote-file feed writes, under one folder: code table,
// quotes, minute bars and day files, big orders, scores, all under one quick index.
#include <cstdint>
#include <memory>
#include <string>

#include "stkDayFiles.h"
#include "stkQuickIndex.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"

class TServerFileManager {
public:
    // Creates the missing folders and files of AMarket under APath (a separator is added when
    // missing), maps and indexes them.
    TServerFileManager(uint8_t AMarket, const std::string& APath);
    ~TServerFileManager();
    TServerFileManager(const TServerFileManager&) = delete;
    TServerFileManager& operator=(const TServerFileManager&) = delete;

    uint8_t Market() const noexcept { return FMarket; }
    const std::string& Path() const noexcept { return FPath; }
    TstkQuickIndex* Index() const noexcept { return FIndex.get(); }
    TBufferFile_CodeNameEx* CodeName() const noexcept { return FCodeName.get(); }
    TCachedFile_DayData* Day() const noexcept { return FDay.get(); }
    TCachedFile_IlvoDataDay* IlvoDay() const noexcept { return FIlvoDay.get(); }
    TCachedFile_ScoreDay* ScoreDay() const noexcept { return FScoreDay.get(); }
    TBufferFile_Detail* GetDetail() const noexcept { return FDay->Detail(); }
    TBufferFile_MinuteKData* GetMinute() const noexcept { return FDay->Minutes(); }
    TBufferFile_IlvoDataMinute* GetIlvoMinute() const noexcept { return FIlvoDay->IlvoMinutes(); }

private:
    std::string FPath;
    std::unique_ptr<TstkQuickIndex> FIndex;
    std::unique_ptr<TCachedFile_IlvoDataDay> FIlvoDay;
    std::unique_ptr<TCachedFile_DayData> FDay;
    std::unique_ptr<TBufferFile_CodeNameEx> FCodeName;
    uint8_t FMarket;
    std::unique_ptr<TCachedFile_ScoreDay> FScoreDay;
};
