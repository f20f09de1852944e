/*
 * Turns the stores of two markets into sector quotes, big-order sums and minute bars. Post queues
 * a pair of stores and wakes the worker in Run, which hands the pair to Compute; that takes copies
 * through Snapshot, lets ComputeSectors do the sums and writes the results under the sector files'
 * write locks. FLock guards the queue, the busy count and the stop flag, while the files have
 * locks of their own. Stored sector quotes are both input and output, since the day's open, high
 * and low are carried from pass to pass.
 */
#include "plateThread.h"

#include <algorithm>
#include <cstring>

#include "MREWSync.h"
#include "stkUtils.h"

namespace quotefeed {

namespace {

// Times are plain hhnnss numbers, so 09:30:00 is 93000; a leading zero would make the literal
// octal.
constexpr uint32_t kOpening = 93000;

bool codeNumber(std::string_view ACode, uint32_t& AKey) {
    return bufferfile::codeKey(ACode, AKey);
}

std::string codeOf(const TstkCode& c) {
    return std::string(stktext::untilNul(c.Data, sizeof c.Data));
}

// The record holds 500 members whatever its count says.
int memberCount(const TstkPlateStock& s) {
    const int32_t n = s.Count;  // a copy: the packed field is not aligned
    // A count of 700 becomes 500 and -1 becomes 0, which keeps the member loop inside StockCodes.
    return std::clamp<int32_t>(n, 0, PLATE_STOCK_MAX);
}

}  // namespace

// Clears both maps first, so it can be run again after the vectors change; the positions hold only
// as long as the vectors stay as they are.
void TSectorMarketSnapshot::BuildPositions() {
    DetailPos.clear();
    IlvoPos.clear();
    uint32_t key;
    // Codes that give no number are left out, and for a duplicate code emplace keeps the first
    // position.
    for (uint32_t i = 0; i < Details.size(); ++i)
        if (codeNumber(Details[i].Code.View(), key)) DetailPos.emplace(key, i);
    for (uint32_t i = 0; i < IlvoMinutes.size(); ++i)
        if (codeNumber(IlvoMinutes[i].Code.View(), key)) IlvoPos.emplace(key, i);
}

void ComputeSectors(const TSectorMarketSnapshot& ASH, const TSectorMarketSnapshot& ASZ,
                    std::span<const TstkPlateStock> AMembers, std::vector<TstkPlateDetail>& ADetails,
                    std::vector<TstkPlateIlvoDetail>& AIlvo, const TSectorLog& ALog) {
    auto log = [&](const std::string& t) {
        if (ALog) ALog(t);
    };
    const size_t n = AMembers.size();
    const size_t had = ADetails.size();
    // Records already stored survive the resize because their Open, High and Low are needed below;
    // surplus ones at the end are dropped.
    ADetails.resize(n);
    for (size_t i = had; i < n; ++i) {
        ADetails[i] = TstkPlateDetail{};
        ADetails[i].Code = AMembers[i].Code;
    }
    AIlvo.assign(n, TstkPlateIlvoDetail{});
    for (size_t i = 0; i < n; ++i) {
        const TstkPlateStock& list = AMembers[i];
        TstkPlateDetail& d = ADetails[i];
        // A zero Open marks a sector without a price so far today. ResetForNewDay brings this
        // state about, and the first pass with a nonzero open ends it.
        const bool first = float(d.Open) == 0;
        // Sums run in double and are narrowed to float once at the end, so small members are not
        // rounded away against a large total.
        double openSum = 0, closeSum = 0, volume = 0, amount = 0, bought = 0, sold = 0;
        const int count = memberCount(list);
        for (int j = 0; j < count; ++j) {
            const TstkMktCode& m = list.StockCodes[j];
            const TSectorMarketSnapshot* snap = m.Market == MARKET_SH   ? &ASH
                                                : m.Market == MARKET_SZ ? &ASZ
                                                                        : nullptr;
            // Ends only this sector's member loop: the sums gathered so far are still written, and
            // the next sector is computed as usual.
            if (!snap) {
                log("Bf=nil");
                break;
            }
            const std::string code = codeOf(m.Code);
            uint32_t key;
            if (!codeNumber(code, key)) {
                log("sCode=" + code);
                break;
            }
            const auto at = snap->DetailPos.find(key);
            if (at == snap->DetailPos.end()) continue;
            const TstkDetailRec& q = snap->Details[at->second];
            // A member with no open yet counts with its previous close, so Open 0 and YClose 12.5
            // add 12.5. Without this a stock that has not traded would pull the average down.
            if (first) openSum += float(q.Open) != 0 ? float(q.Open) : float(q.YClose);
            closeSum += float(q.Close) != 0 ? float(q.Close) : float(q.YClose);
            volume += float(q.Volume);
            amount += float(q.Amount);
            // A member without a big-order record adds nothing to the big-order sums.
            if (const auto il = snap->IlvoPos.find(key); il != snap->IlvoPos.end()) {
                bought += float(snap->IlvoMinutes[il->second].AllBuy);
                sold += float(snap->IlvoMinutes[il->second].AllSell);
            }
        }
        // The test avoids 0/0 for an empty list. Two members at 10 and 20 give a sector close of
        // 15.
        const float close = count < 1 ? 0.0f : float(closeSum / count);
        if (first) {
            const float open = count < 1 ? 0.0f : float(openSum / count);
            d.Open = open;
            // The previous close is the members' average like every other price of the sector.
            d.YClose = open;
            // High and Low track the sector average as seen by the passes, not the members' own
            // extremes. Open 10 and close 10.5 give 10.5 and 10; a later close of 9.8 moves only
            // Low.
            d.High = std::max(open, close);
            d.Low = std::min(open, close);
        } else {
            if (close > float(d.High)) d.High = close;
            if (close < float(d.Low)) d.Low = close;
        }
        d.Close = close;
        d.Volume = float(volume);
        d.Amount = float(amount);
        AIlvo[i].Code = list.Code;
        AIlvo[i].Amount_Buy = float(bought);
        AIlvo[i].Amount_Sell = float(sold);
    }
}

TPlateThreadPool::TPlateThreadPool(const std::string& APath)
    : FFileManager(std::make_unique<TPlateFileManater>(APath)) {}

TPlateThreadPool::~TPlateThreadPool() {
    {
        // Setting the flag under the lock keeps the worker from missing the wake between testing
        // its condition and going to sleep.
        std::lock_guard<std::mutex> g(FLock);
        FStop = true;
    }
    FWake.notify_all();
    // Waits for a pass in progress to end; pairs still queued are dropped, because Run tests FStop
    // before it takes one.
    if (FThread.joinable()) FThread.join();
}

void TPlateThreadPool::Start() {
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
}

// Only the pointers are queued. The files are read when the pass runs, so it sees their contents
// at that time, and equal pairs are not merged.
void TPlateThreadPool::Post(TServerFileManager* ASH, TServerFileManager* ASZ) {
    {
        std::lock_guard<std::mutex> g(FLock);
        FQueue.emplace_back(ASH, ASZ);
    }
    FWake.notify_one();
}

int TPlateThreadPool::Pending() const {
    std::lock_guard<std::mutex> g(FLock);
    // Run moves a pair from the queue to FBusy within one hold of the lock, so unfinished work is
    // counted throughout.
    return int(FQueue.size()) + FBusy;
}

// Swallows whatever the handler throws: Run logs from inside a catch block, where an escaping
// exception would end the process.
void TPlateThreadPool::Log(const std::string& AText) const {
    if (!FOnLog) return;
    try {
        FOnLog(AText);
    } catch (...) {
    }
}

void TPlateThreadPool::Run() {
    for (;;) {
        std::pair<TServerFileManager*, TServerFileManager*> item;
        {
            std::unique_lock<std::mutex> g(FLock);
            FWake.wait(g, [this] { return FStop || !FQueue.empty(); });
            if (FStop) return;
            item = FQueue.front();
            FQueue.pop_front();
            ++FBusy;
        }
        // Runs without FLock, so Post and Pending do not wait for a pass. A standard exception
        // costs this pass only.
        try {
            Compute(*item.first, *item.second);
        } catch (const std::exception& e) {
            Log(std::string("error: sector pass: ") + e.what());
        }
        std::lock_guard<std::mutex> g(FLock);
        --FBusy;
    }
}

// On false AOut may be partly filled and must not be used. Date and Time come from the quote
// file's header under the same lock as its rows, so they belong together.
bool TPlateThreadPool::Snapshot(TServerFileManager& AFm, const char* ADetailNil, const char* AIlvoNil,
                                TSectorMarketSnapshot& AOut) {
    {
        TBufferFile_Detail& f = *AFm.GetDetail();
        TReadLock<TBufferFile_Detail> l(f);
        const TstkDataHeaderFull* h = f.Head();
        if (!h) {
            Log(std::string("error: ") + ADetailNil);
            return false;
        }
        AOut.Date = h->Date;
        AOut.Time = h->Time;
        if (!f.ReadBuffer(AOut.Details)) return false;
    }
    {
        TBufferFile_IlvoDataMinute& f = *AFm.GetIlvoMinute();
        TReadLock<TBufferFile_IlvoDataMinute> l(f);
        if (!f.Head()) {
            Log(std::string("error: ") + AIlvoNil);
            return false;
        }
        if (!f.ReadBuffer(AOut.IlvoMinutes)) return false;
    }
    AOut.BuildPositions();
    return true;
}

bool TPlateThreadPool::Compute(TServerFileManager& ASH, TServerFileManager& ASZ) {
    TSectorMarketSnapshot sh, sz;
    // Operators search the log for these texts: Shanghai's missing big-order minutes have always
    // been reported under the totals file's name.
    if (!Snapshot(ASH, "AFm_SH.Detail.Head=nil", "AFm_SH.IlvoDetail.Head=nil", sh) || sh.Time < kOpening)
        return false;
    // Sectors can mix members of both markets, so both snapshots must be of one date and past the
    // opening.
    if (!Snapshot(ASZ, "AFm_SZ.Detail.Head=nil", "AFm_SZ.IlvoMinute.Head=nil", sz) || sz.Date != sh.Date ||
        sz.Time < kOpening)
        return false;
    // The later market sets the time of the pass: 93005 and 93010 give 93010.
    const uint32_t D = sh.Date, T = std::max(sh.Time, sz.Time);
    TDateTime dt = 0;
    if (!stkUtils::TryIntToDateTime(D, T, dt)) return false;

    TBufferFile_PlateDetail& detail = *FFileManager->Detail();
    TBufferFile_PlateIlvoDetail& ilvo = *FFileManager->IlvoDetail();
    TBufferFile_PlateStock& members = *FFileManager->PlateStock();
    TBufferFile_MinuteKData& minute = *FFileManager->Minute();

    bool newDay;
    {
        TReadLock<TBufferFile_PlateDetail> l(detail);
        const TstkDataHeaderFull* h = detail.Head();
        // A missing header counts as a new day. The header written below carries D, so later
        // passes of that date skip the handler.
        newDay = !h || h->Date != D;
    }
    // The handler prepares the sector files and so takes their write locks: none is held here.
    if (newDay && FOnNewDay) {
        try {
            FOnNewDay(D, T);
        } catch (...) {
            Log("error: Plate.FOnNewDay() 异常");
        }
    }

    std::vector<TstkPlateStock> lists;
    std::vector<TstkPlateDetail> details;
    std::vector<TstkPlateIlvoDetail> ilvos;
    {
        // Both outputs stay locked until both are written, and the read lock keeps the member
        // lists unchanged meanwhile.
        TWriteLock<TBufferFile_PlateDetail> ld(detail);
        TWriteLock<TBufferFile_PlateIlvoDetail> li(ilvo);
        TReadLock<TBufferFile_PlateStock> lm(members);
        members.ReadBuffer(lists);
        // Read after the new-day handler has run, so records it has cleared are seen as cleared.
        detail.ReadBuffer(details);
        ComputeSectors(sh, sz, lists, details, ilvos, [this](const std::string& t) { Log(t); });
        // The count has to be set before the copy, which relies on Buff having room for every
        // record.
        detail.SetRecordCount(int(details.size()));
        std::copy(details.begin(), details.end(), detail.Buff().begin());
        detail.WriteBuffer();
        detail.WriteHead(D, T, dt, false);
        ilvo.SetRecordCount(int(ilvos.size()));
        std::copy(ilvos.begin(), ilvos.end(), ilvo.Buff().begin());
        ilvo.WriteBuffer();
        ilvo.WriteHead(D, T, dt, false);
    }
    try {
        TWriteLock<TBufferFile_MinuteKData> l(minute);
        const int n = int(details.size());
        minute.SetRecordCount(n);
        minute.ResetBuffer(D);
        auto buf = minute.Buff();
        for (int i = 0; i < n; ++i) {
            const TstkPlateDetail& d = details[size_t(i)];
            // Zeroing first leaves no old bytes behind the code. The copy has the length of the
            // source field, so the target field must be at least as long.
            std::memset(buf[size_t(i)].Code.Data, 0, sizeof buf[size_t(i)].Code.Data);
            std::memcpy(buf[size_t(i)].Code.Data, d.Code.Data, sizeof d.Code.Data);
            minute.UpdateMinuteData(i, D, T, d.Open, d.High, d.Low, d.Close, d.Volume, d.Amount, false);
        }
        const TstkDataHeaderFull* h = minute.Head();
        // Codes are rewritten only for a missing header, another date or another count. The test
        // must precede WriteHead, which stores the new date.
        if (!h || h->Date != D || int(h->Count) != n) minute.WriteCode();
        minute.WriteBuffer(TBufferFile_MinuteKData::DateTimeToIndex(T));
        minute.WriteHead(D, T, dt, false);
    } catch (const std::exception& e) {
        Log(std::string("error: 更新Plate_Minute Error! ") + e.what());
        // The quote and big-order files are already written here; rethrowing skips FOnFinish and
        // tells a direct caller of the failure.
        throw;
    }
    // All file locks are released by now, so the handler can take them itself.
    if (FOnFinish) {
        try {
            FOnFinish(*this);
        } catch (...) {
        }
    }
    return true;
}

// Both spans must be in the same sector order. Writing the lists waits for a pass that holds their
// read lock.
void TPlateThreadPool::WriteMembers(std::span<const TstkPlateCodeName> ANames,
                                    std::span<const TstkPlateStock> AMembers) {
    const TDateTime now = NowDateTime();
    const uint32_t today = TodayIntDate();
    auto& names = *FFileManager->CodeName();
    {
        TWriteLock<TBufferFile_PlateCodeName> l(names);
        names.SetRecordCount(int(ANames.size()));
        std::copy(ANames.begin(), ANames.end(), names.Buff().begin());
        names.WriteBuffer();
        names.WriteHead(today, 0, now, false);
    }
    auto& members = *FFileManager->PlateStock();
    {
        TWriteLock<TBufferFile_PlateStock> l(members);
        members.SetRecordCount(int(AMembers.size()));
        std::copy(AMembers.begin(), AMembers.end(), members.Buff().begin());
        members.WriteBuffer();
        members.WriteHead(today, 0, now, false);
    }
}

// Takes the quote file's write lock itself, so the caller must not hold it. The zeroed Open makes
// the next ComputeSectors start the day afresh.
void TPlateThreadPool::ResetForNewDay() {
    auto& detail = *FFileManager->Detail();
    TWriteLock<TBufferFile_PlateDetail> l(detail);
    std::vector<TstkPlateDetail> d;
    detail.ReadBuffer(d);
    for (auto& r : d) {
        const TstkCode code = r.Code;
        r = TstkPlateDetail{};
        r.Code = code;
    }
    detail.SetRecordCount(int(d.size()));
    std::copy(d.begin(), d.end(), detail.Buff().begin());
    detail.WriteBuffer();
    // Keeps the old date and time in the header; the next pass puts in the new ones.
    if (const TstkDataHeaderFull* h = detail.Head()) detail.WriteHead(h->Date, h->Time, h->HQDateTime, false);
}

}  // namespace quotefeed
