/*
 * Joins the file watcher, the two market workers, the sector worker and one database connection. A
 * changed file goes to its market's worker, whose converted snapshot updates the quotes, is pushed
 * to the listener and then triggers a sector pass, which writes its own quotes back. These steps
 * arrive through callbacks, so FDbLock guards the shared connection and FLast, the quotes last
 * written. Receivers are started before their senders, and on the way down senders stop first.
 */
#include "feedService.h"

#include <cstring>
#include <stdexcept>

#include "MREWSync.h"
#include "quoteDatabase.h"
#include "quoteStore.h"
#include "serverioLog.h"

namespace quoteserver {

namespace {

void logFeed(const std::string& text) {
    // With position 0, rfind can match only at the very start, so "error: x" is logged as an error
    // while a text with the word further on stays informational.
    const bool error = text.rfind("error: ", 0) == 0;
    ServerIOLog(error ? ServerIOLogLevel::Error : ServerIOLogLevel::Info, "feed: " + text);
}

// The quote columns in the order of the table (after market and code).
void bindQuote(TDBQuery& q, const TstkDetailRec& r) {
    // This order must stay that of the column list in converted(), since the values are bound by
    // position: YClose goes to ?3 and OuterMarket, the 29th value, to ?31.
    const float v[] = {r.YClose, r.Open, r.High,  r.Low,         r.Close,      r.Volume, r.Amount, r.B1,
                       r.B1Vol,  r.B2,   r.B2Vol, r.B3,          r.B3Vol,      r.B4,     r.B4Vol,  r.B5,
                       r.B5Vol,  r.S1,   r.S1Vol, r.S2,          r.S2Vol,      r.S3,     r.S3Vol,  r.S4,
                       r.S4Vol,  r.S5,   r.S5Vol, r.InnerMarket, r.OuterMarket};
    for (size_t i = 0; i < std::size(v); ++i) q.SetParam(int(i) + 3, double(v[i]));
}

// The substitute has no source of big orders: each market's big-order minute file holds the
// day's codes with zero sums, so that the sector pass finds it.
void prepareBigOrders(TServerFileManager& fm, const quotefeed::TFeedSnapshot& s,
                      std::span<const TstkDetailRec> recs) {
    auto& m = *fm.GetIlvoMinute();
    TWriteLock<TBufferFile_IlvoDataMinute> l(m);
    const TstkDataHeaderFull* h = m.Head();
    // A file that already has this date and record count is left alone, so later snapshots of the
    // same day normally cost just this test.
    if (h && h->Date == s.Date && h->Count == recs.size()) return;
    m.SetRecordCount(int(recs.size()));
    m.ResetBuffer();
    auto buf = m.Buff();
    for (size_t i = 0; i < recs.size(); ++i) buf[i].Code = recs[i].Code;
    m.WriteCode();
    // The head goes last because its date and count are what the test above looks for on the next
    // snapshot.
    m.WriteHead(s.Date, s.Time, s.DateTime, s.IsClosed);
}

}  // namespace

FeedService::FeedService(const std::string& AFeedDir, const std::string& AStorePath,
                         const std::string& ADbPath, TPushChanged APush)
    : FFeedDir(AFeedDir), FPush(std::move(APush)) {
    openQuoteDatabase(FDb, ADbPath, false);
    const std::string store = AStorePath.empty() || AStorePath.back() == '/' ? AStorePath : AStorePath + '/';
    FSH = std::make_unique<quotefeed::TDBFThreadPool>(1, store + "sh/");
    FSZ = std::make_unique<quotefeed::TDBFThreadPool>(2, store + "sz/");
    // The handlers are in place before start() runs the workers. They capture this, so the workers
    // must be stopped before the members they use are gone.
    for (auto* f : {FSH.get(), FSZ.get()}) {
        quotefeed::TDBFFeedEvents ev;
        ev.OnLog = logFeed;
        ev.OnAppendDayData = [this](std::vector<uint8_t> m) { appendDays(m); };
        ev.OnAfterConvert = [this](uint8_t m, const quotefeed::TFeedSnapshot& s,
                                   std::span<const TstkDetailRec> r) { converted(m, s, r); };
        f->SetEvents(std::move(ev));
    }
    FPlate = std::make_unique<quotefeed::TPlateThreadPool>(store + "plate/");
    FPlate->SetOnLog(logFeed);
    // The sector worker's events reach its pool directly: while the service goes, FPlate is
    // already empty when the worker finishes its last pass.
    quotefeed::TPlateThreadPool* plate = FPlate.get();
    FPlate->SetOnNewDay([plate](uint32_t, uint32_t) { plate->ResetForNewDay(); });
    FPlate->SetOnFinish([this](quotefeed::TPlateThreadPool& APlate) { sectorsDone(APlate); });
    // The sector lists are read from the database here and nowhere else in the class, before the
    // sector worker starts.
    loadSectors();
}

// Stores the message's closing quotes as day bars in one transaction: either all its bars are kept
// or, after an exception, none.
void FeedService::appendDays(const std::vector<uint8_t>& AMessage) {
    // Packet header (15 bytes), market, record count, date, the records (and one spare byte).
    constexpr size_t kHead = 15, kRecords = kHead + 9;
    // 24 bytes cover the header, market (1), count (4) and date (4), so the fixed fields below can
    // be read without passing the end.
    if (AMessage.size() < kRecords) throw std::runtime_error("day-append message too short");
    const uint8_t market = AMessage[kHead];
    int32_t count;
    uint32_t date;
    // memcpy makes no demand on alignment; the numbers are taken in the host's byte order.
    std::memcpy(&count, AMessage.data() + kHead + 1, 4);
    std::memcpy(&date, AMessage.data() + kHead + 5, 4);
    // Dividing the remaining bytes, instead of multiplying count, cannot overflow, and the spare
    // byte disappears in the division. A negative count is refused before the cast would turn it
    // into a huge one.
    if (count < 0 || (AMessage.size() - kRecords) / sizeof(TstkDetailRec) < size_t(count))
        throw std::runtime_error("day-append message shorter than its records");
    std::lock_guard<std::mutex> g(FDbLock);
    // The write lock is requested at once, so a busy database fails here, outside the try, where
    // there is no transaction to roll back.
    FDb.ExecuteDirect("BEGIN IMMEDIATE");
    try {
        TDBQuery q(&FDb);
        q.SQL =
            "INSERT OR REPLACE INTO day_bars(market, code, date, open, high, low, close, volume, amount) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
        for (int32_t i = 0; i < count; ++i) {
            TstkDetailRec r;
            std::memcpy(&r, AMessage.data() + kRecords + size_t(i) * sizeof r, sizeof r);
            const std::string code(r.Code.View());
            // A stock that did not trade that day has no bar.
            if (code.empty() || float(r.Close) == 0) continue;
            q.ClearParams();
            q.SetParam(1, int64_t(market));
            q.SetParam(2, code);
            q.SetParam(3, int64_t(date));
            const float v[] = {r.Open, r.High, r.Low, r.Close, r.Volume, r.Amount};
            for (int k = 0; k < 6; ++k) q.SetParam(k + 4, double(v[k]));
            q.ExecSQL();
        }
        FDb.ExecuteDirect("COMMIT");
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that caused it.
        try {
            FDb.ExecuteDirect("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

void FeedService::loadSectors() {
    std::vector<SectorRow> rows;
    {
        // The lock covers just the read; building the records below needs no database.
        std::lock_guard<std::mutex> g(FDbLock);
        QuoteStore store(FDb);
        rows = store.sectors(true);
    }
    std::vector<TstkPlateCodeName> names(rows.size());
    std::vector<TstkPlateStock> lists(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        names[i] = TstkPlateCodeName{};
        names[i].Code.Assign(rows[i].code);
        names[i].Name.Assign(rows[i].nameGbk);
        names[i].SimpCode.Assign(rows[i].simpCode);
        lists[i] = TstkPlateStock{};
        lists[i].Code.Assign(rows[i].code);
        // Members beyond PLATE_STOCK_MAX are dropped, and Count tells how many entries of
        // StockCodes are filled.
        const size_t n = std::min<size_t>(rows[i].members.size(), PLATE_STOCK_MAX);
        lists[i].Count = int32_t(n);
        for (size_t j = 0; j < n; ++j) {
            lists[i].StockCodes[j].Market = uint8_t(rows[i].members[j].first);
            lists[i].StockCodes[j].Code.Assign(rows[i].members[j].second);
        }
    }
    FPlate->WriteMembers(names, lists);
}

// Copies the sector quotes out under the file's read lock and releases it before taking FDbLock,
// so the two locks are not held together here. Every sector is written on each pass, changed or
// not.
void FeedService::sectorsDone(quotefeed::TPlateThreadPool& APlate) {
    std::vector<TstkPlateDetail> details;
    {
        auto& f = *APlate.GetDetail();
        TReadLock<TBufferFile_PlateDetail> l(f);
        f.ReadBuffer(details);
    }
    std::lock_guard<std::mutex> g(FDbLock);
    FDb.ExecuteDirect("BEGIN IMMEDIATE");
    try {
        TDBQuery q(&FDb);
        q.SQL =
            "INSERT OR REPLACE INTO sector_quotes(code, open, high, low, close, yclose, volume, amount) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
        for (const auto& d : details) {
            q.ClearParams();
            q.SetParam(1, d.Code.ToString());
            // Here YClose follows Close, unlike in bindQuote, to match this statement's columns:
            // Open is ?2, YClose ?6, Amount ?8.
            const float v[] = {d.Open, d.High, d.Low, d.Close, d.YClose, d.Volume, d.Amount};
            for (int k = 0; k < 7; ++k) q.SetParam(k + 2, double(v[k]));
            q.ExecSQL();
        }
        FDb.ExecuteDirect("COMMIT");
    } catch (...) {
        try {
            FDb.ExecuteDirect("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

FeedService::~FeedService() {
    // No file reaches a worker that is going away. The feed workers post to the sector worker,
    // which reads their stores: they stop first, their stores stay until the sector worker is gone.
    FWatcher.reset();
    FSH->Stop();
    FSZ->Stop();
    FPlate.reset();
    FSH.reset();
    FSZ.reset();
}

// The sector worker starts first because a converted snapshot posts to it, and the watcher comes
// last because its callback posts to the market workers.
void FeedService::start() {
    FPlate->Start();
    FSH->Start();
    FSZ->Start();
    FWatcher = std::make_unique<quotefeed::TQuoteFileWatcher>(
        FFeedDir, [this](uint8_t m, const std::string& path) { feed(m).PostFileChange(path); });
    // Done after the watch is set up: a file written in between may be posted twice, but is not
    // missed. A repeat with the same quotes changes no quote row and pushes nothing.
    FWatcher->PostExisting();
}

// Writes the quotes that differ from those in FLast, then pushes their codes. An exception before
// the commit leaves FLast as it was, so the next snapshot finds the same quotes changed and tries
// them again.
void FeedService::converted(uint8_t AMarket, const quotefeed::TFeedSnapshot& ASnap,
                            std::span<const TstkDetailRec> ARec) {
    std::set<std::string> changed;
    {
        std::lock_guard<std::mutex> g(FDbLock);
        // The map is empty for a market's first snapshot, so every quote with a code then counts
        // as changed.
        auto& last = FLast[AMarket];
        std::map<std::string, TstkDetailRec> written;
        FDb.ExecuteDirect("BEGIN IMMEDIATE");
        try {
            TDBQuery m(&FDb);
            // The market's date and time are updated even when no quote changed. Being an UPDATE,
            // it has no effect unless the market's row exists.
            m.SQL = "UPDATE markets SET trade_date = ?1, trade_time = ?2, closed = ?3 WHERE market = ?4";
            m.SetParam(1, int64_t(ASnap.Date));
            m.SetParam(2, int64_t(ASnap.Time));
            m.SetParam(3, int64_t(ASnap.IsClosed ? 1 : 0));
            m.SetParam(4, int64_t(AMarket));
            m.ExecSQL();
            TDBQuery q(&FDb);
            q.SQL =
                "INSERT OR REPLACE INTO quotes(market, code, yclose, open, high, low, close, volume, amount, "
                "b1, "
                "b1vol, b2, b2vol, b3, b3vol, b4, b4vol, b5, b5vol, s1, s1vol, s2, s2vol, s3, s3vol, s4, "
                "s4vol, "
                "s5, s5vol, inner_vol, outer_vol) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                "?13, "
                "?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31)";
            for (const TstkDetailRec& r : ARec) {
                const std::string code(r.Code.View());
                if (code.empty()) continue;
                auto it = last.find(code);
                // The whole record is compared byte by byte, so a difference in any field makes
                // the quote count as changed.
                if (it != last.end() && std::memcmp(&it->second, &r, sizeof r) == 0) continue;
                q.ClearParams();
                q.SetParam(1, int64_t(AMarket));
                q.SetParam(2, code);
                bindQuote(q, r);
                q.ExecSQL();
                written[code] = r;
            }
            FDb.ExecuteDirect("COMMIT");
            // FLast moves on only once the commit has succeeded; otherwise a rolled-back quote
            // would look already stored and be skipped next time.
            for (auto& [code, r] : written) {
                last[code] = r;
                changed.insert(code);
            }
        } catch (...) {
            try {
                FDb.ExecuteDirect("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
    }
    // Called after the commit and outside FDbLock, so a slow listener does not hold up the other
    // market's database work, and whoever reads after the push finds the new quotes.
    if (!changed.empty() && FPush) FPush(AMarket, changed);
    prepareBigOrders(feed(AMarket).FileManager(), ASnap, ARec);
    // Both stores are passed whichever market changed, since a sector's member list carries a
    // market for each stock.
    FPlate->Post(&FSH->FileManager(), &FSZ->FileManager());
}

}  // namespace quoteserver
