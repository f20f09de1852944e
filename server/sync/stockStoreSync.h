#pragma once
// The synchronisation of the per-stock stores (ex-rights, buy/sell points, PE bands, activity)
// with the database: a pass per data kind rebuilds or extends each stock's file by the check
// values of its state row, and the ex-rights pass extends the journal of events by date.
//
// Work reaches the synchronisation as local data-type messages (command 190: byte 15 the data
// kind, byte 16 the operation), one worker thread taking them in order. Every work item taken
// from the pool goes back to it exactly once, whatever its pass did.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stkStockStores.h"
#include "syncDatabase.h"

namespace storesync {

struct TSyncStores {
    TstkCQManager* CQ = nullptr;
    TstkBSPManager* BSP = nullptr;
    TstkPEManager* PE = nullptr;
    TstkMActManager* MAct = nullptr;
};

using TSyncLog = std::function<void(const std::string& AText)>;

class TStockStoreSync {
public:
    // ATodayProc: today's yyyymmdd (the local date unless a test gives its own).
    TStockStoreSync(ISyncDatabase& ADb, TSyncStores AStores, TSyncLog ALog = nullptr,
                    std::function<uint32_t()> ATodayProc = nullptr);

    // The ex-rights pass: the journal, then the stocks to correct.
    void RunCQ();
    // The pass of BSP, PE or MAct. A stock that fails is logged and the pass goes on.
    void RunKind(TSyncKind AKind);
    // One data-type message: the pass its kind and operation ask for (operation 0; 1 and 2 are
    // the item's own processing, which has nothing to do here). False for a message too short
    // to hold both bytes or of an unknown kind.
    bool Handle(const uint8_t* AMessage, size_t ALength);

    // The message asking for a pass of AKind (operation 0).
    static std::vector<uint8_t> Request(TSyncKind AKind, uint8_t AOp = 0);

private:
    template <class TRec, class TMgr, class Fetch>
    void SyncStock(TSyncKind AKind, TMgr& AMgr, const TSyncState& AState, const char* AName, Fetch AFetch);
    void Log(const std::string& AText) const;

    ISyncDatabase& FDb;
    TSyncStores FStores;
    TSyncLog FLog;
    std::function<uint32_t()> FToday;
};

// Work items: message buffers lent by a pool; each is returned once, the count shows the ones
// still out.
class TSyncWorkPool {
public:
    struct TItem {
        std::vector<uint8_t> Data;
    };
    TItem* Take();
    // False (nothing done) for an item that is not out of this pool.
    bool Return(TItem* AItem);
    int Outstanding() const;
    uint64_t Returned() const;

private:
    mutable std::mutex FLock;
    std::vector<std::unique_ptr<TItem>> FFree;
    std::vector<std::unique_ptr<TItem>> FOut;
    uint64_t FReturned = 0;
};

// The one worker thread of the synchronisation.
class TSyncWorker {
public:
    TSyncWorker(TStockStoreSync& ASync, TSyncWorkPool& APool, TSyncLog ALog = nullptr);
    ~TSyncWorker();
    void Start();
    // Hands an item taken from the pool to the worker, which returns it.
    void Post(TSyncWorkPool::TItem* AItem);
    // Takes an item, fills it with the request and posts it.
    void PostRequest(TSyncKind AKind);
    int Pending() const;

private:
    void Run();

    TStockStoreSync& FSync;
    TSyncWorkPool& FPool;
    TSyncLog FLog;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TSyncWorkPool::TItem*> FQueue;
    int FBusy = 0;
    bool FStop = false;
    std::thread FThread;
};

}  // namespace storesync
