// The synchronisation of the per-stock stores over a scratch SQLite database and real store
// files: check values, the ex-rights journal in batches, full rebuilds and appends, the state
// rows, and work items that always go back to their pool.
#include "stockStoreSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testDir.h"

using namespace storesync;

namespace {

// The synchroniser gets this day from the fixture's callback in place of the real date, so values
// derived from the day are the same on every run.
constexpr uint32_t kToday = 20261217;
// 20261217 * 100 = 2026121700, multiplied in 64 bits because one() returns int64_t. It still fits
// a uint32_t, which the comparison with a file header's CheckVal needs.
constexpr int64_t kTodayCheck = int64_t(kToday) * 100;

// Member order matters: sync is built from raw pointers to the managers and a reference to *sdb,
// and being declared last it is destroyed first. Its log callback captures this, so a Fixture has
// to stay where it was constructed.
struct Fixture {
    std::filesystem::path dir;
    TDBConnection db;
    std::unique_ptr<TSqliteSyncDatabase> sdb;
    std::unique_ptr<TstkCQManager> cq;
    std::unique_ptr<TstkBSPManager> bsp;
    std::unique_ptr<TstkPEManager> pe;
    std::unique_ptr<TstkMActManager> mact;
    std::vector<std::string> log;
    std::unique_ptr<TStockStoreSync> sync;

    explicit Fixture(const std::filesystem::path& d) : dir(d) {
        db.ConnectionString = (d / "sync.db").string();
        db.Open();
        sdb = std::make_unique<TSqliteSyncDatabase>(db);
        const std::string p = d.string() + "/";
        cq = std::make_unique<TstkCQManager>(nullptr, "", p + "sh/cq/", p + "sz/cq/", p + "CQData.Dat");
        bsp = std::make_unique<TstkBSPManager>(nullptr, "", p + "sh/bsp/", p + "sz/bsp/", "");
        pe = std::make_unique<TstkPEManager>(nullptr, "", p + "sh/pe/", p + "sz/pe/");
        mact = std::make_unique<TstkMActManager>(nullptr, "", p + "sh/mact/", p + "sz/mact/");
        cq->RemapFile();
        sync = std::make_unique<TStockStoreSync>(
            *sdb, TSyncStores{cq.get(), bsp.get(), pe.get(), mact.get()},
            [this](const std::string& t) { log.push_back(t); }, [] { return kToday; });
    }
    void sql(const std::string& s) { db.ExecuteDirect(s); }
    // First column of the first row as an integer. No row gives -1, which none of the expected
    // values equals, so a missing row shows up as a mismatch.
    int64_t one(const std::string& s) {
        TDBQuery q(&db);
        q.SQL = s;
        q.Open();
        return q.Eof() ? -1 : q.AsInteger(0);
    }
    // Matches a part of a line, so the tests need not know what else the line carries.
    bool logged(const std::string& part) const {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // The journal's batches: (date, count) each.
    std::vector<std::pair<uint32_t, int>> journal() {
        // Maps the file again before reading, since a pass may have written to it after the last
        // mapping. Tests that use GetHead() or GetRecords() directly call journal() first for the
        // same reason.
        cq->RemapFile();
        std::vector<std::pair<uint32_t, int>> out;
        const TstkDataHeaderFull* h = cq->GetHead();
        // A journal without a header counts as empty, not as an error.
        if (!h) return out;
        for (uint32_t i = 0; i < h->Count; ++i) {
            const TstkCQRec2_Data* b = cq->GetRecords(int(i));
            // A null batch ends the list early, so a header Count beyond the readable batches
            // gives a shorter list and not a null dereference.
            if (!b) break;
            out.emplace_back(uint32_t(b->Date), int(b->Count));
        }
        return out;
    }
};

// Names four columns and leaves any others to the table's defaults. The code is bound as a string,
// which keeps the leading zeros of "000001".
void exRight(Fixture& f, int market, const std::string& code, uint32_t date, double dividend) {
    TDBQuery q(&f.db);
    q.SQL = "INSERT INTO ex_rights(market, code, date, dividend) VALUES(?1, ?2, ?3, ?4)";
    q.SetParam(1, int64_t(market));
    q.SetParam(2, code);
    q.SetParam(3, int64_t(date));
    q.SetParam(4, dividend);
    q.ExecSQL();
}

}  // namespace

TEST(StoreSyncCQ, MissingCheckValueIsTodayTimesHundredAndInserted) {
    Fixture f(freshTestDir("sync"));
    f.sync->RunCQ();
    // The table was empty before the pass, so this row shows that RunCQ stored the value it made
    // up; one() would give -1 otherwise.
    EXPECT_EQ(f.one("SELECT check_val FROM sync_check_values WHERE data_name = 'CQ'"), kTodayCheck);
    EXPECT_TRUE(f.logged("CQ: Finish!!"));
    EXPECT_TRUE(f.journal().empty());
}

TEST(StoreSyncCQ, JournalBatchesHoldAtMostFiftyEventsOfOneDate) {
    Fixture f(freshTestDir("sync"));
    f.sql("INSERT INTO sync_check_values VALUES('CQ', 777)");
    exRight(f, 1, "600000", 20260105, 0.5);
    exRight(f, 2, "000001", 20260105, 0.25);
    // One transaction for the 120 inserts, because SQLite would otherwise commit each row by
    // itself.
    f.sql("BEGIN");
    for (int i = 0; i < 120; ++i) {
        char code[8];
        // Codes 600100 to 600219: six digits and the terminating zero fit the eight bytes.
        std::snprintf(code, sizeof code, "%06d", 600100 + i);
        exRight(f, 1, code, 20260310, 0.1);
    }
    f.sql("COMMIT");
    f.sync->RunCQ();
    // The 120 events of 20260310 split into 50 + 50 + 20. The two events of 20260105 keep a batch
    // of their own although it has 48 places left, because a batch carries a single date.
    const std::vector<std::pair<uint32_t, int>> want = {
        {20260105, 2}, {20260310, 50}, {20260310, 50}, {20260310, 20}};
    EXPECT_EQ(f.journal(), want);
    ASSERT_NE(f.cq->GetHead(), nullptr);
    EXPECT_EQ(uint32_t(f.cq->GetHead()->CheckVal), 777u);
    // The header carries the date of the last batch, the point from which a later pass goes on.
    EXPECT_EQ(uint32_t(f.cq->GetHead()->Date), 20260310u);
    const TstkCQRec2_Data* b0 = f.cq->GetRecords(0);
    EXPECT_EQ(b0->Datas[0].Code.ToString(), "600000");
    // Market 1 comes before market 2 here, although code 000001 is lower than 600000.
    EXPECT_EQ(int(b0->Datas[1].Market), 2);
    EXPECT_FLOAT_EQ(float(b0->Datas[1].Dividend), 0.25f);

    // A second pass adds only the dates after the journal's last.
    f.sync->RunCQ();
    EXPECT_EQ(f.journal(), want);
    // Later than the header's 20260310, so it becomes a fifth batch holding one event.
    exRight(f, 1, "600000", 20260401, 1);
    f.sync->RunCQ();
    EXPECT_EQ(f.journal().size(), 5u);
    EXPECT_EQ(f.journal().back(), std::make_pair(20260401u, 1));

    // Another check value in the database starts the journal over.
    f.sql("UPDATE sync_check_values SET check_val = 778");
    f.sync->RunCQ();
    // Five again: the same six dates-and-stocks groups are not the point, the count is. Batches
    // appended after the old ones would make ten.
    EXPECT_EQ(f.journal().size(), 5u);
    EXPECT_EQ(f.journal().front(), std::make_pair(20260105u, 2));
    EXPECT_EQ(uint32_t(f.cq->GetHead()->CheckVal), 778u);
}

TEST(StoreSyncCQ, StocksToCorrectAreRewrittenOrExtended) {
    Fixture f(freshTestDir("sync"));
    f.sql("INSERT INTO sync_check_values VALUES('CQ', 500)");
    for (uint32_t d : {20250101u, 20250601u, 20260101u}) exRight(f, 1, "600000", d, 0.1);
    exRight(f, 2, "000002", 20250301, 0.2);
    // 600000 holds a file of another check value: deleted and written again from index 0.
    const TstkCQRec old[] = {{20200101, 9, 9, 9, 9, 9}, {20210101, 9, 9, 9, 9, 9}};
    // Start index 0, two records, last date 20210101, check value 499. Were these records kept and
    // the three events of the database added, the file would hold five records instead of the
    // three expected below.
    ASSERT_TRUE(f.cq->AppendData("600000", 1, 0, 2, 20210101, 499, old));
    // 000002 holds a file of this check value with its first event: extended after it.
    const TstkCQRec first[] = {{20250301, 0.2f, 0, 0, 0, 0}};
    ASSERT_TRUE(f.cq->AppendData("000002", 2, 0, 1, 20250301, 500, first));
    exRight(f, 2, "000002", 20250901, 0.3);
    // Four rows for four cases: a file to replace, a file to extend, a stock without events, and a
    // code that is no stock code. The logged number of stocks to correct counts all four.
    f.sql("INSERT INTO sync_cq_corrections VALUES(1, '600000'), (2, '000002'), (1, '600009'), (1, 'x/../1')");
    f.sync->RunCQ();

    std::vector<TstkCQRec> recs;
    TstkDataHeaderFull h{};
    ASSERT_TRUE(f.cq->ReadByCode("600000", 1, h, recs));
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(uint32_t(recs[0].Date), 20250101u);
    EXPECT_EQ(uint32_t(h.CheckVal), 500u);
    EXPECT_EQ(uint32_t(h.Date), 20260101u);
    EXPECT_TRUE(f.logged("CQ: CheckVal不匹配  当前值=499最新值=500"));
    ASSERT_TRUE(f.cq->ReadByCode("000002", 2, h, recs));
    // The record written by hand stays at index 0 and only 20250901 is added; the check value 500
    // matches, so nothing is deleted.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(uint32_t(recs[1].Date), 20250901u);
    EXPECT_FLOAT_EQ(float(recs[1].Dividend), 0.3f);
    EXPECT_TRUE(f.logged("CQ: 600009没有可供更新的数据"));
    EXPECT_TRUE(f.logged("CQ: 需要校准4支股票"));
    EXPECT_TRUE(f.logged("CQ: Finish!!"));  // the bad code did not end the pass
}

TEST(StoreSyncKinds, StockWithoutStateRowIsRebuiltInFull) {
    Fixture f(freshTestDir("sync"));
    // Only source rows are inserted, none in sync_states: that absence is what calls for a full
    // build.
    f.sql(
        "INSERT INTO bs_points VALUES(1, '600000', 20250102, 1), (1, '600000', 20250203, 2), "
        "(2, '000001', 20250105, 2)");
    struct Published {
        uint8_t op;
        uint32_t check, date, full;
        int index, count;
    };
    // The hook is a lambda without captures, so it reaches the list through a static. A static
    // outlives one run of the test, hence the clear() before use.
    static std::vector<Published> published;
    published.clear();
    f.bsp->SetOnPublish([](void*, uint8_t op, uint32_t check, uint32_t date, uint32_t full,
                           const std::string&, uint8_t, int index, int count, const void*, uint32_t len) {
        published.push_back({op, check, date, full, index, count});
        // A BSP record takes five bytes, so the payload of two records is ten bytes long.
        EXPECT_EQ(len, uint32_t(count) * 5u);
    });
    f.sync->RunKind(TSyncKind::BSP);

    std::vector<TstkBuySellPointRec> recs;
    TstkDataHeaderFull h{};
    ASSERT_TRUE(f.bsp->ReadByCode("600000", 1, h, recs));
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(uint32_t(recs[1].Date), 20250203u);
    EXPECT_EQ(int(recs[1].ZType), 2);
    EXPECT_EQ(uint32_t(h.CheckVal), uint32_t(kTodayCheck));
    EXPECT_EQ(uint32_t(h.Date), 20250203u);
    // After a full build both check values in the state row are equal, which lets the next pass
    // append; the ACT test below makes them differ to force a rebuild.
    EXPECT_EQ(f.one("SELECT val_cur FROM sync_states WHERE kind = 1 AND code = '600000'"), kTodayCheck);
    EXPECT_EQ(f.one("SELECT val_new FROM sync_states WHERE kind = 1 AND code = '600000'"), kTodayCheck);
    EXPECT_EQ(f.one("SELECT date_cur FROM sync_states WHERE kind = 1 AND code = '600000'"), 20250203);
    ASSERT_EQ(published.size(), 2u);
    // Operation 2 goes with a full build, operation 1 with the append further down.
    EXPECT_EQ(published[0].op, 2);
    EXPECT_EQ(published[0].count, 2);
    EXPECT_EQ(published[0].date, 20250203u);
    EXPECT_TRUE(f.logged("生成BPS数据: 600000 共2"));

    // The next pass appends what came since, at the stored count.
    f.sql("INSERT INTO bs_points VALUES(1, '600000', 20250310, 1)");
    // The state row now holds date_cur 20250203, so of the three rows of 600000 only 20250310 is
    // new.
    f.sync->RunKind(TSyncKind::BSP);
    ASSERT_TRUE(f.bsp->ReadByCode("600000", 1, h, recs));
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(uint32_t(recs[2].Date), 20250310u);
    EXPECT_EQ(uint32_t(h.Date), 20250310u);
    EXPECT_TRUE(f.logged("追加BPS数据: 600000 共1"));
    ASSERT_EQ(published.size(), 4u);
    EXPECT_EQ(published[2].op, 1);
    // Index and full are both 2, the number of records before the append: the new record lands
    // right behind the existing ones.
    EXPECT_EQ(published[2].index, 2);
    EXPECT_EQ(published[2].full, 2u);
    EXPECT_EQ(published[2].count, 1);
}

TEST(StoreSyncKinds, ActivityAppendKeepsEachRowsDateAndANewCheckValueRebuilds) {
    Fixture f(freshTestDir("sync"));
    f.sql("INSERT INTO activity VALUES(2, '000001', 20250102, 1, 2, 3, 4, 5, 6)");
    // Creates the file with one record, so that the next pass has two days to append at once. Each
    // must keep its own date and not take that of the last row.
    f.sync->RunKind(TSyncKind::MAct);
    f.sql(
        "INSERT INTO activity VALUES(2, '000001', 20250103, 11, 12, 13, 14, 15, 16), "
        "(2, '000001', 20250106, 21, 22, 23, 24, 25, 26)");
    f.sync->RunKind(TSyncKind::MAct);
    std::vector<TstkMActRec> recs;
    f.mact->ReadByCode("000001", 2, recs);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(uint32_t(recs[1].Date), 20250103u);
    EXPECT_EQ(uint32_t(recs[2].Date), 20250106u);
    // Columns: buy1, sell1, buy2, sell2, buy3, sell3; All stays 0.
    EXPECT_FLOAT_EQ(float(recs[1].Buy1), 11);
    EXPECT_FLOAT_EQ(float(recs[1].Sell1), 12);
    EXPECT_FLOAT_EQ(float(recs[1].Buy2), 13);
    EXPECT_FLOAT_EQ(float(recs[1].Sell3), 16);
    EXPECT_FLOAT_EQ(float(recs[1].All), 0);

    // A new check value from the database: the file is rebuilt from its first record.
    f.sql("UPDATE sync_states SET val_new = 9 WHERE kind = 4");
    // Removing the middle day tells a rebuild from an append: a rebuild reads two rows, while an
    // append would leave the three old records in place.
    f.sql("DELETE FROM activity WHERE date = 20250103");
    f.sync->RunKind(TSyncKind::MAct);
    TstkDataHeaderFull h{};
    f.mact->ReadByCode("000001", 2, h, recs);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(uint32_t(h.CheckVal), 9u);
    // val_cur has caught up with val_new, so the rebuild is recorded as done.
    EXPECT_EQ(f.one("SELECT val_cur FROM sync_states WHERE kind = 4"), 9);
}

TEST(StoreSyncKinds, OneBadStockDoesNotEndThePass) {
    Fixture f(freshTestDir("sync"));
    // The bad code comes first both by insertion and by sort order, so the record of 600000 shows
    // that the pass went on after the error.
    f.sql("INSERT INTO pe_bands VALUES(1, '../etc', 20250102, 1, 2, 3), (1, '600000', 20250102, 1, 2, 3)");
    f.sync->RunKind(TSyncKind::PE);
    std::vector<TstkPERec> recs;
    f.pe->ReadByCode("600000", 1, recs);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_FLOAT_EQ(float(recs[0].PBUp), 3);
    EXPECT_TRUE(f.logged("error: 3: ../etc"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "etc.pe"));
}

TEST(StoreSyncWork, EveryItemGoesBackToItsPoolOnce) {
    Fixture f(freshTestDir("sync"));
    f.sql("INSERT INTO bs_points VALUES(1, '600000', 20250102, 1)");
    // Declared outside the inner block because it has to outlive the workers, and because its
    // counts are read after they are gone.
    TSyncWorkPool pool;
    {
        TSyncWorker worker(*f.sync, pool);
        worker.Start();
        for (auto k : {TSyncKind::BSP, TSyncKind::CQ, TSyncKind::PE, TSyncKind::MAct}) worker.PostRequest(k);
        auto* unknown = pool.Take();
        // A well-formed request of a kind outside the four posted above; its item must come back
        // like the others.
        unknown->Data = TStockStoreSync::Request(TSyncKind(9));
        worker.Post(unknown);
        auto* shortItem = pool.Take();
        // Three bytes where a full request has 17, so the kind cannot be read from it.
        shortItem->Data = {1, 2, 3};
        worker.Post(shortItem);
        auto* ownWork = pool.Take();
        ownWork->Data = TStockStoreSync::Request(TSyncKind::BSP, 1);
        worker.Post(ownWork);
        // The limit of 20 seconds turns a stuck worker into a failed expectation instead of a test
        // that never ends.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (worker.Pending() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        EXPECT_EQ(worker.Pending(), 0);
    }
    EXPECT_EQ(pool.Outstanding(), 0);
    // Four requests by kind plus the three items posted by hand. More than seven would mean an
    // item returned twice.
    EXPECT_EQ(pool.Returned(), 7u);
    // A null item is turned down and not counted: the total below goes from 7 to 8 through the
    // idle worker's item alone.
    EXPECT_FALSE(pool.Return(nullptr));
    // Items never taken by the worker are returned when it goes.
    {
        // Never started, so its request is still queued when the destructor runs.
        TSyncWorker idle(*f.sync, pool);
        idle.PostRequest(TSyncKind::PE);
    }
    EXPECT_EQ(pool.Outstanding(), 0);
    EXPECT_EQ(pool.Returned(), 8u);

    const auto m = TStockStoreSync::Request(TSyncKind::MAct, 0);
    ASSERT_EQ(m.size(), 17u);
    // A 16-bit number, low byte first: 190 is stored as the bytes 190 and 0.
    EXPECT_EQ(m[12] | (m[13] << 8), 190);
    // The same number that stands for this kind in the sync_states rows.
    EXPECT_EQ(m[15], 4);
    EXPECT_EQ(m[16], 0);
}
