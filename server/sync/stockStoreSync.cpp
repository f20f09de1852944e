/*
 * Turns request messages into passes that bring per-stock files up to the database. PostRequest
 * takes a pooled item, fills it and queues it; the worker thread hands its bytes to Handle, which
 * picks RunCQ or RunKind, and then returns the item. A pass compares check values: equal ones mean
 * the file can be extended after its last record, different ones mean it is written anew. The
 * managers' files are touched under their read or write locks, while publishing happens after the
 * lock is released.
 */
#include "stockStoreSync.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "JMW_Protocol_Const.h"

namespace storesync {

namespace {

constexpr size_t kKindByte = 15, kOpByte = 16;

template <class M>
struct ReadGuard {
    M& m;
    explicit ReadGuard(M& x) : m(x) { m.LockRead(); }
    ~ReadGuard() { m.UnlockRead(); }
};
template <class M>
struct WriteGuard {
    M& m;
    explicit WriteGuard(M& x) : m(x) { m.LockWrite(); }
    ~WriteGuard() { m.UnlockWrite(); }
};

}  // namespace

TStockStoreSync::TStockStoreSync(ISyncDatabase& ADb, TSyncStores AStores, TSyncLog ALog,
                                 std::function<uint32_t()> ATodayProc)
    : FDb(ADb), FStores(AStores), FLog(std::move(ALog)), FToday(std::move(ATodayProc)) {
    if (!FToday) FToday = [] { return TodayIntDate(); };
}

void TStockStoreSync::Log(const std::string& AText) const {
    if (!FLog) return;
    // Log is called from catch blocks, so a throwing logger must not end the pass for the
    // remaining stocks.
    try {
        FLog(AText);
    } catch (...) {
    }
}

std::vector<uint8_t> TStockStoreSync::Request(TSyncKind AKind, uint8_t AOp) {
    std::vector<uint8_t> m(17, 0);
    const uint32_t len = uint32_t(m.size());
    const uint16_t tag = C_TAG_PACKAGE, cmd = 190;
    std::memcpy(m.data(), &tag, 2);
    std::memcpy(m.data() + 2, &len, 4);
    std::memcpy(m.data() + 12, &cmd, 2);
    m[kKindByte] = uint8_t(AKind);
    m[kOpByte] = AOp;
    return m;
}

bool TStockStoreSync::Handle(const uint8_t* AMessage, size_t ALength) {
    if (!AMessage || ALength <= kOpByte) {
        Log("error: data-type message of " + std::to_string(ALength) + " bytes");
        return false;
    }
    const uint8_t kind = AMessage[kKindByte], op = AMessage[kOpByte];
    switch (TSyncKind(kind)) {
        case TSyncKind::CQ:
            RunCQ();  // the operation byte is not looked at
            return true;
        case TSyncKind::BSP:
        case TSyncKind::PE:
        case TSyncKind::MAct:
            if (op == 0) RunKind(TSyncKind(kind));
            return true;
        default:
            Log("error: data kind " + std::to_string(kind));
            return false;
    }
}

void TStockStoreSync::RunCQ() {
    TstkCQManager* cq = FStores.CQ;
    if (!cq) return;
    // 1. The check value of the ex-rights data.
    int64_t check;
    if (const auto v = FDb.CQCheckValue()) {
        check = *v;
    } else {
        // The first pass makes the value from the date and stores it for later passes: 20240315
        // gives 2024031500, which still fits 32 bits.
        check = int64_t(FToday()) * 100;
        FDb.InsertCQCheckValue(check);
    }
    const uint32_t check32 = uint32_t(check);

    // 2., 3. The journal: batches by date after the journal's date, at most 50 events each.
    {
        // The lock spans the query too, so no reader holding the read lock meets a reset header
        // before its events are written again.
        WriteGuard<TstkCQManager> w(*cq);
        uint32_t start = 0;
        if (TstkDataHeaderFull* h = cq->GetHead()) {
            if (h->CheckVal == check32) {
                // A matching check value continues from the journal's date; otherwise the header
                // is emptied and start stays 0, so the events are read from the beginning.
                start = h->Date;
            } else {
                h->DataPos = DATA_HEADER_SIZE;
                h->Len = 0;
                h->Count = 0;
                h->Date = 0;
            }
        }
        const auto rows = FDb.CQSince(start);
        if (!rows.empty()) {
            size_t i = 0;
            // Events of the journal's own date are in it already.
            while (i < rows.size() && rows[i].Date == start) ++i;
            while (i < rows.size()) {
                const uint32_t date = rows[i].Date;
                std::vector<TstkCQRec2> entries;
                for (; i < rows.size() && rows[i].Date == date; ++i) {
                    TstkCQRec2 e{};
                    e.Code.Assign(rows[i].Code);
                    e.Market = rows[i].Market;
                    e.Dividend = rows[i].Dividend;
                    e.Bonus = rows[i].Bonus;
                    e.Extension = rows[i].Extension;
                    e.Issue = rows[i].Issue;
                    e.IssuePrice = rows[i].IssuePrice;
                    entries.push_back(e);
                }
                for (const auto& batch : SplitCQJournal(date, entries))
                    if (!cq->AppendData(batch))
                        Log("error: CQ: journal batch of " + std::to_string(date) + " not written");
            }
            cq->RemapFile();
            if (TstkDataHeaderFull* h = cq->GetHead()) h->CheckVal = check32;
        }
    }

    // 4. Stocks whose files are to be corrected, one at a time; one that fails does not stop
    // the others.
    const auto stocks = FDb.CQStocksToCorrect();
    if (!stocks.empty()) Log("CQ: 需要校准" + std::to_string(stocks.size()) + "支股票");
    for (const auto& s : stocks) {
        try {
            TstkDataHeaderFull head{};
            bool exists;
            {
                ReadGuard<TstkCQManager> r(*cq);
                exists = cq->ReadByCode(s.Code, s.Market, head);
            }
            if (!exists) head = TstkDataHeaderFull{};
            if (exists && head.CheckVal != check32) {
                Log("CQ: CheckVal不匹配  当前值=" + std::to_string(head.CheckVal) +
                    "最新值=" + std::to_string(check));
                // Zero date and count make the query fetch the whole history and the append start
                // at record 0. head.CheckVal keeps the old value, because the test before Delete
                // needs to see the mismatch.
                head.Date = 0;
                head.Count = 0;
            }
            const uint32_t from = exists ? head.Date : 0;
            const auto recs = FDb.CQOfStock(s.Code, s.Market, from);
            // Leaving here keeps the present file, even one with an old check value, and
            // recs.back() below relies on at least one record.
            if (recs.empty()) {
                Log("CQ: " + s.Code + "没有可供更新的数据");
                continue;
            }
            {
                WriteGuard<TstkCQManager> w(*cq);
                // Delete and append share one write lock, so a reader taking the read lock cannot
                // see the stock between the two.
                if (head.CheckVal != check32) cq->Delete(s.Code, s.Market);
                if (!cq->AppendData(s.Code, s.Market, int(head.Count), int(recs.size()), recs.back().Date,
                                    check32, recs.data()))
                    throw std::runtime_error("batch write refused");
            }
            Log("CQ: " + s.Code + "更新追加" + std::to_string(recs.size()) + "条记录");
        } catch (const std::exception& e) {
            Log("error: CQ: " + s.Code + ": " + e.what());
        }
    }
    Log("CQ: Finish!!");
}

// Brings one stock's file in line with its state row. AFetch gets nullopt for all records or a
// date for later ones, and must return them in date order, since the last one's date is taken as
// the newest. A refused write throws, and RunKind catches it for that stock.
template <class TRec, class TMgr, class Fetch>
void TStockStoreSync::SyncStock(TSyncKind AKind, TMgr& AMgr, const TSyncState& AState, const char* AName,
                                Fetch AFetch) {
    int64_t valCur = AState.ValCur, valNew = AState.ValNew;
    uint32_t dateCur = AState.DateCur, dateNew = AState.DateNew;
    // The new row gets today's value twice, but the local valCur is set to 0, which forces the
    // full rebuild below in this same pass.
    if (!AState.HasState) {
        const int64_t today = int64_t(FToday()) * 100;
        FDb.InsertState(AKind, AState.Code, AState.Market, today, today, 0, 0);
        valCur = 0;
        valNew = today;
        dateCur = dateNew = 0;
    }
    const std::string code = AState.Code;
    const uint8_t market = AState.Market;
    // Example: 2024031500 against 2024031600 rebuilds and stamps the file with 2024031600;
    // UpdateState then makes both equal, so a later pass that finds them unchanged appends.
    if (valCur == 0 || valCur != valNew) {
        // Full rebuild from the first record.
        std::vector<TRec> recs = AFetch(std::nullopt);
        for (const auto& r : recs) dateNew = r.Date;
        {
            WriteGuard<TMgr> w(AMgr);
            if (!AMgr.AppendData(code, market, 0, int(recs.size()), dateNew, uint32_t(valNew), recs.data()))
                throw std::runtime_error("batch write refused");
        }
        // Publishing comes after the write lock is dropped, so the callback does not run under it.
        // The second argument is 2 for a rebuild and 1 for an append.
        if (auto pub = AMgr.OnPublish())
            pub(AMgr.PublishContext(), 2, uint32_t(valNew), dateNew, 0, code, market, 0, int(recs.size()),
                recs.data(), uint32_t(recs.size() * sizeof(TRec)));
        Log(std::string("生成") + AName + "数据: " + code + " 共" + std::to_string(recs.size()));
    } else {
        // Append after the stock's last record.
        std::vector<TRec> recs = AFetch(dateCur);
        for (const auto& r : recs) dateCur = r.Date;
        int index = 0;
        {
            WriteGuard<TMgr> w(AMgr);
            TstkDataHeaderFull h{};
            // The position comes from the file's own header, read under the same lock as the
            // append so that no other writer can move it between; without a file it stays 0.
            if (AMgr.ReadByCode(code, market, h)) index = int(h.Count);
            if (!AMgr.AppendData(code, market, index, int(recs.size()), dateCur, uint32_t(valCur),
                                 recs.data()))
                throw std::runtime_error("batch write refused");
        }
        if (auto pub = AMgr.OnPublish())
            pub(AMgr.PublishContext(), 1, uint32_t(valNew), dateNew, uint32_t(index), code, market, index,
                int(recs.size()), recs.data(), uint32_t(recs.size() * sizeof(TRec)));
        Log(std::string("追加") + AName + "数据: " + code + " 共" + std::to_string(recs.size()));
    }
    // Reached only when the write did not throw: a failed stock does not get its check values
    // levelled here, and a later pass tries it again.
    FDb.UpdateState(AKind, code, market, valNew, dateNew);
}

void TStockStoreSync::RunKind(TSyncKind AKind) {
    // The rows are read as a whole first, as SyncStock changes them during the loop. A failure
    // here ends the pass, unlike one inside the loop.
    const auto states = FDb.States(AKind);
    for (const auto& s : states) {
        try {
            switch (AKind) {
                case TSyncKind::BSP:
                    if (FStores.BSP)
                        SyncStock<TstkBuySellPointRec>(
                            AKind, *FStores.BSP, s, "BPS",
                            [&](std::optional<uint32_t> f) { return FDb.Points(s.Code, s.Market, f); });
                    break;
                case TSyncKind::PE:
                    if (FStores.PE)
                        SyncStock<TstkPERec>(AKind, *FStores.PE, s, "PE", [&](std::optional<uint32_t> f) {
                            return FDb.PEBands(s.Code, s.Market, f);
                        });
                    break;
                case TSyncKind::MAct:
                    if (FStores.MAct)
                        SyncStock<TstkMActRec>(
                            AKind, *FStores.MAct, s, "MAct",
                            [&](std::optional<uint32_t> f) { return FDb.Activity(s.Code, s.Market, f); });
                    break;
                default:
                    return;
            }
        } catch (const std::exception& e) {
            Log("error: " + std::to_string(int(AKind)) + ": " + s.Code + ": " + e.what());
        }
    }
}

// ---- work items --------------------------------------------------------------------------------

TSyncWorkPool::TItem* TSyncWorkPool::Take() {
    std::lock_guard<std::mutex> g(FLock);
    std::unique_ptr<TItem> item;
    if (FFree.empty()) {
        item = std::make_unique<TItem>();
    } else {
        item = std::move(FFree.back());
        FFree.pop_back();
    }
    item->Data.clear();
    FOut.push_back(std::move(item));
    // The pointer stays good while FOut grows or shrinks, because the vector moves the owning
    // unique_ptr and not the item.
    return FOut.back().get();
}

bool TSyncWorkPool::Return(TItem* AItem) {
    std::lock_guard<std::mutex> g(FLock);
    // A second return of the same item is not found in FOut, so it cannot enter FFree twice.
    const auto it = std::find_if(FOut.begin(), FOut.end(), [&](const auto& p) { return p.get() == AItem; });
    if (it == FOut.end()) return false;
    FFree.push_back(std::move(*it));
    FOut.erase(it);
    ++FReturned;
    return true;
}

int TSyncWorkPool::Outstanding() const {
    std::lock_guard<std::mutex> g(FLock);
    return int(FOut.size());
}

uint64_t TSyncWorkPool::Returned() const {
    std::lock_guard<std::mutex> g(FLock);
    return FReturned;
}

TSyncWorker::TSyncWorker(TStockStoreSync& ASync, TSyncWorkPool& APool, TSyncLog ALog)
    : FSync(ASync), FPool(APool), FLog(std::move(ALog)) {}

TSyncWorker::~TSyncWorker() {
    {
        // The flag is set under the lock so that the worker cannot miss it between testing the
        // condition and going to sleep. A running pass is finished before join returns.
        std::lock_guard<std::mutex> g(FLock);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
    // Items that never reached the worker go back too.
    for (auto* item : FQueue) FPool.Return(item);
}

void TSyncWorker::Start() {
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
}

void TSyncWorker::Post(TSyncWorkPool::TItem* AItem) {
    {
        std::lock_guard<std::mutex> g(FLock);
        FQueue.push_back(AItem);
    }
    FWake.notify_one();
}

void TSyncWorker::PostRequest(TSyncKind AKind) {
    auto* item = FPool.Take();
    item->Data = TStockStoreSync::Request(AKind);
    Post(item);
}

int TSyncWorker::Pending() const {
    std::lock_guard<std::mutex> g(FLock);
    // Queued items plus the one being handled, so 0 means that the posted work is done.
    return int(FQueue.size()) + FBusy;
}

void TSyncWorker::Run() {
    for (;;) {
        TSyncWorkPool::TItem* item = nullptr;
        {
            std::unique_lock<std::mutex> g(FLock);
            FWake.wait(g, [this] { return FStop || !FQueue.empty(); });
            if (FStop) return;
            item = FQueue.front();
            FQueue.pop_front();
            // Counted under the lock that removes the item, so Pending has no gap: of 4 posted, 3
            // queued and 1 busy still make 4.
            ++FBusy;
        }
        try {
            FSync.Handle(item->Data.data(), item->Data.size());
        } catch (const std::exception& e) {
            if (FLog) FLog(std::string("error: synchronisation: ") + e.what());
        }
        // The worker returns every item it took, also after a failed pass.
        FPool.Return(item);
        // The item is returned before the count falls, so once Pending is 0 nothing handled is
        // still out of the pool.
        std::lock_guard<std::mutex> g(FLock);
        --FBusy;
    }
}

}  // namespace storesync
