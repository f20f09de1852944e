#pragma once
// The sector pass of the server: the current quotes and big-order minutes of both markets' feed
// stores turned into one quote record, one big-order record and one minute bar per sector of
// the sector store (member lists in PlateStock.dat; record i of every sector file belongs to
// member list i).
//
// Each market's files are copied out under their own read lock, one at a time; the sums are
// then taken over those copies only (a member is found by its code inside the copy, never
// through pointers into a file that another thread may remap meanwhile).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "serverFileManager.h"
#include "stkFiles.h"

namespace quotefeed {

// One market's inputs of a pass.
struct TSectorMarketSnapshot {
    uint32_t Date = 0, Time = 0;
    std::vector<TstkDetailRec> Details;
    std::vector<TstkIlvoDataMinuteDatas> IlvoMinutes;
    // Code number -> position in Details / IlvoMinutes.
    std::unordered_map<uint32_t, uint32_t> DetailPos, IlvoPos;
    void BuildPositions();
};

using TSectorLog = std::function<void(const std::string& AText)>;

// One sector pass over copies: ADetails (the stored sector quotes, one per member list; a
// missing one starts zeroed with the list's code) and AIlvo are filled in place. Members beyond
// the record's room (500) or a negative count are not read.
void ComputeSectors(const TSectorMarketSnapshot& ASH, const TSectorMarketSnapshot& ASZ,
                    std::span<const TstkPlateStock> AMembers, std::vector<TstkPlateDetail>& ADetails,
                    std::vector<TstkPlateIlvoDetail>& AIlvo, const TSectorLog& ALog = nullptr);

class TPlateThreadPool {
public:
    // The sector store under APath (created when missing).
    explicit TPlateThreadPool(const std::string& APath);
    ~TPlateThreadPool();
    TPlateThreadPool(const TPlateThreadPool&) = delete;
    TPlateThreadPool& operator=(const TPlateThreadPool&) = delete;

    // Set before Start. OnNewDay runs on the worker with no lock of the sector store held.
    void SetOnFinish(std::function<void(TPlateThreadPool&)> A) { FOnFinish = std::move(A); }
    void SetOnNewDay(std::function<void(uint32_t ADate, uint32_t ATime)> A) { FOnNewDay = std::move(A); }
    void SetOnLog(TSectorLog A) { FOnLog = std::move(A); }
    void Start();

    // Queues a pass over the two markets' stores (which outlive the pool's work).
    void Post(TServerFileManager* ASH, TServerFileManager* ASZ);
    // One pass on the calling thread. True when the sector files were written.
    bool Compute(TServerFileManager& ASH, TServerFileManager& ASZ);
    int Pending() const;

    // Member lists and names into the store (the server's sector table); new sectors' quote
    // records start zeroed with their code.
    void WriteMembers(std::span<const TstkPlateCodeName> ANames, std::span<const TstkPlateStock> AMembers);
    // Clears every sector's prices and sums for the new day, codes kept.
    void ResetForNewDay();

    TPlateFileManater& FileManager() noexcept { return *FFileManager; }
    TBufferFile_PlateCodeName* GetCodeName() const noexcept { return FFileManager->CodeName(); }
    TBufferFile_PlateDetail* GetDetail() const noexcept { return FFileManager->Detail(); }
    TBufferFile_PlateStock* GetPlateStock() const noexcept { return FFileManager->PlateStock(); }

private:
    void Run();
    void Log(const std::string& AText) const;
    // ADetailNil, AIlvoNil: what is logged when the market's quote or big-order minute file has
    // no header.
    bool Snapshot(TServerFileManager& AFm, const char* ADetailNil, const char* AIlvoNil,
                  TSectorMarketSnapshot& AOut);

    std::unique_ptr<TPlateFileManater> FFileManager;
    std::function<void(TPlateThreadPool&)> FOnFinish;
    std::function<void(uint32_t, uint32_t)> FOnNewDay;
    TSectorLog FOnLog;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::pair<TServerFileManager*, TServerFileManager*>> FQueue;
    int FBusy = 0;
    bool FStop = false;
    std::thread FThread;
};

}  // namespace quotefeed
