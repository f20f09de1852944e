// The per-stock stores: one table over the kinds for batch writes, appends, reads, damaged files
// and other markets; then what only some kinds have (journals, header files, check stamps).
#include "stkStockStores.h"

#include <gtest/gtest.h>

#include <memory>

#include "storeTestUtil.h"
#include "testUtil.h"

using namespace storetest;
namespace fs = std::filesystem;

namespace {

// The size of the file header in bytes, and so the offset of the first record in a store's file.
constexpr uint32_t kHead = 149;

// One kind seen through raw records: recSize bytes each, beginning with the date.
struct KindOps {
    // The objects are destroyed through a pointer to this base, so the destructor must be virtual
    // for the store inside to be freed.
    virtual ~KindOps() = default;
    virtual bool batch(const std::string& code, uint8_t mk, int index, int count, uint32_t date,
                       uint32_t check, const std::vector<uint8_t>& data) = 0;
    virtual bool read(const std::string& code, uint8_t mk, TstkDataHeaderFull& h,
                      std::vector<uint8_t>& out) = 0;
    // Single-record append of a record dated `date`; false where the kind has none.
    virtual bool hasAppend() const { return false; }
    virtual bool append(const std::string&, uint8_t, uint32_t) { return false; }
};

// Turns raw bytes into a manager's typed records and back, so one set of tests can run over stores
// whose record types have nothing in common.
template <class M>
struct ManagerOps : KindOps {
    using R = typename M::TRecord;
    std::unique_ptr<M> m;
    // Takes over the pointer; the manager lives as long as this adapter.
    explicit ManagerOps(M* p) : m(p) {}
    bool batch(const std::string& code, uint8_t mk, int index, int count, uint32_t date, uint32_t check,
               const std::vector<uint8_t>& data) override {
        // The cast is unchecked: data must hold at least count records of sizeof(R) bytes. With a
        // count of 0 the vector may be empty and the pointer null.
        return m->AppendData(code, mk, index, count, date, check, reinterpret_cast<const R*>(data.data()));
    }
    bool read(const std::string& code, uint8_t mk, TstkDataHeaderFull& h,
              std::vector<uint8_t>& out) override {
        std::vector<R> recs;
        const bool ok = m->ReadByCode(code, mk, h, recs);
        // The output is replaced even when the read returns false, so stale bytes from the caller
        // do not pass for records. If ReadByCode throws, this line is not reached and the output
        // stays as it was.
        out.assign(reinterpret_cast<const uint8_t*>(recs.data()),
                   reinterpret_cast<const uint8_t*>(recs.data()) + recs.size() * sizeof(R));
        return ok;
    }
};

struct CQOps : ManagerOps<TstkCQManager> {
    using ManagerOps::ManagerOps;
    bool hasAppend() const override { return true; }
    bool append(const std::string& code, uint8_t mk, uint32_t date) override {
        return m->AppendData(code, mk, date, 0.1f, 0.2f, 0.3f, 0.4f, 5.5f);
    }
};
struct BSPOps : ManagerOps<TstkBSPManager> {
    using ManagerOps::ManagerOps;
    bool hasAppend() const override { return true; }
    bool append(const std::string& code, uint8_t mk, uint32_t date) override {
        // The type is wider than the single byte left in a 5-byte record after the 4-byte date, so
        // the low byte 0x02 is what can be kept of 0x102.
        return m->AppendData(code, mk, date, 0x102);
    }
};
// The score store belongs to one market: market 1 is its folder, every other market is refused
// here so that the table's market rules hold for it too.
struct ScoreOps : KindOps {
    std::unique_ptr<TCachedFile_ScoreDay> m;
    explicit ScoreOps(TCachedFile_ScoreDay* p) : m(p) {}
    bool batch(const std::string& code, uint8_t mk, int index, int count, uint32_t date, uint32_t check,
               const std::vector<uint8_t>& data) override {
        if (mk != 1) return false;
        return m->AppendData(code, mk, index, count, date, check,
                             reinterpret_cast<const TstkScoreDayRec*>(data.data()));
    }
    bool read(const std::string& code, uint8_t mk, TstkDataHeaderFull& h,
              std::vector<uint8_t>& out) override {
        // Cleared before the market check, because a refused market returns early and must leave
        // an empty result as the other kinds do.
        out.clear();
        if (mk != 1) return false;
        std::vector<TstkScoreDayRec> recs;
        const bool ok = m->ReadByCode(code, h, recs);
        out.assign(reinterpret_cast<const uint8_t*>(recs.data()),
                   reinterpret_cast<const uint8_t*>(recs.data()) + recs.size() * sizeof(TstkScoreDayRec));
        return ok;
    }
    bool hasAppend() const override { return true; }
    bool append(const std::string& code, uint8_t mk, uint32_t date) override {
        return mk == 1 && m->AppendData(code, date, 77.5f, 3);
    }
};

// One row of the table. recSize must equal the size of the store's record type, since the tests
// build records and compute file sizes from it. make is a plain function pointer, so the lambdas
// given for it cannot capture anything.
struct Kind {
    const char* name;
    uint32_t recSize;
    const char* ext;
    std::unique_ptr<KindOps> (*make)(const std::string& dir);
};

// Lets the test framework print a parameter by its name in place of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Kind& k) {
    return os << k.name;
}

const Kind kKinds[] = {
    {"cq", 24, ".cq",
     [](const std::string& d) -> std::unique_ptr<KindOps> {
         // Market 1 keeps its files in the sh folder and market 2 in sz; the tests over this table
         // look for theirs in sh.
         return std::make_unique<CQOps>(new TstkCQManager(nullptr, "", d + "/sh", d + "/sz", ""));
     }},
    {"bsp", 5, ".bsp",
     [](const std::string& d) -> std::unique_ptr<KindOps> {
         return std::make_unique<BSPOps>(new TstkBSPManager(nullptr, "", d + "/sh", d + "/sz", ""));
     }},
    {"pe", 16, ".pe",
     [](const std::string& d) -> std::unique_ptr<KindOps> {
         return std::make_unique<ManagerOps<TstkPEManager>>(
             new TstkPEManager(nullptr, "", d + "/sh", d + "/sz"));
     }},
    {"mact", 32, ".MAct",
     [](const std::string& d) -> std::unique_ptr<KindOps> {
         return std::make_unique<ManagerOps<TstkMActManager>>(
             new TstkMActManager(nullptr, "", d + "/sh", d + "/sz"));
     }},
    {"score", 10, ".sco",
     [](const std::string& d) -> std::unique_ptr<KindOps> {
         // The folder is given directly, as this store knows no market number. Using sh puts its
         // files where the fixture's file() expects them.
         return std::make_unique<ScoreOps>(new TCachedFile_ScoreDay("", d + "/sh"));
     }},
};

// n records of recSize bytes, dated from `first` on, the rest of each filled with a marker.
std::vector<uint8_t> records(uint32_t recSize, int n, uint32_t first, uint8_t marker) {
    std::vector<uint8_t> out(size_t(n) * recSize, marker);
    for (int i = 0; i < n; ++i) {
        const uint32_t d = first + uint32_t(i);
        std::memcpy(out.data() + size_t(i) * recSize, &d, 4);
    }
    return out;
}

// A file too short for a header gives an all-zero one, so a test fails on its values and does not
// read past the end of the vector.
TstkDataHeaderFull headOf(const std::vector<uint8_t>& file) {
    TstkDataHeaderFull h{};
    if (file.size() >= kHead) std::memcpy(&h, file.data(), kHead);
    return h;
}

class PerStockKind : public ::testing::TestWithParam<Kind> {
protected:
    // dir must be declared before ops: members are built in this order and ops needs the folder's
    // path. They are destroyed in reverse, so the store is gone before its folder is.
    testutil::TempDir dir;
    std::unique_ptr<KindOps> ops = GetParam().make(dir.path().string());
    uint32_t rs = GetParam().recSize;
    // The path for market 1, with the extension spelled as in the table.
    fs::path file(const char* code = "600000") const {
        return dir.path() / "sh" / (std::string(code) + GetParam().ext);
    }
};

}  // namespace

TEST_P(PerStockKind, BatchWritesSetCountFromTheIndexAndKeepTrailingBytes) {
    const auto ten = records(rs, 10, 20240101, 0xA1);
    ASSERT_TRUE(ops->batch("600000", 1, 0, 10, 20240110, 777, ten));
    auto bytes = readBytes(file());
    ASSERT_EQ(bytes.size(), kHead + 10 * rs);
    TstkDataHeaderFull h = headOf(bytes);
    EXPECT_EQ(+h.DataPos, kHead);
    EXPECT_EQ(+h.Count, 10u);
    EXPECT_EQ(+h.Len, 10 * rs);
    EXPECT_EQ(+h.Date, 20240110u);
    EXPECT_EQ(+h.CheckVal, 777u);

    // Index 3, two records: Count 5; records 5 to 9 stay on disk after them, uncounted.
    const auto two = records(rs, 2, 20240201, 0xB2);
    // The count becomes index + count = 3 + 2 = 5 even though ten records were stored, so a batch
    // in the middle cuts the valid part off after itself. The file is not made shorter; its size
    // must not be used to tell how many records count.
    ASSERT_TRUE(ops->batch("600000", 1, 3, 2, 20240202, 778, two));
    bytes = readBytes(file());
    ASSERT_EQ(bytes.size(), kHead + 10 * rs);
    h = headOf(bytes);
    EXPECT_EQ(+h.Count, 5u);
    EXPECT_EQ(+h.Len, 5 * rs);
    EXPECT_EQ(+h.Date, 20240202u);
    EXPECT_EQ(+h.CheckVal, 778u);
    EXPECT_EQ(hexOf(bytes, kHead + 3 * rs, 2 * rs), hexOf(two));
    // Compares from record 5 to the end of the file with the same stretch of the first batch.
    EXPECT_EQ(hexOf(bytes, kHead + 5 * rs), hexOf(ten, 5 * rs));

    TstkDataHeaderFull rh{};
    std::vector<uint8_t> got;
    ASSERT_TRUE(ops->read("600000", 1, rh, got));
    EXPECT_EQ(+rh.Count, 5u);
    // A read stops at Count: three records of the first batch, then the two new ones, and none of
    // the five leftovers.
    std::vector<uint8_t> expect(ten.begin(), ten.begin() + 3 * rs);
    expect.insert(expect.end(), two.begin(), two.end());
    EXPECT_EQ(hexOf(got), hexOf(expect));

    // At index = Count with no records: only Date and CheckVal move.
    ASSERT_TRUE(ops->batch("600000", 1, 5, 0, 20240301, 779, {}));
    h = headOf(readBytes(file()));
    EXPECT_EQ(+h.Count, 5u);
    EXPECT_EQ(+h.Date, 20240301u);
    EXPECT_EQ(+h.CheckVal, 779u);
}

TEST_P(PerStockKind, ABatchPastTheStoredRecordsIsRefused) {
    ASSERT_TRUE(ops->batch("600000", 1, 0, 2, 20240102, 1, records(rs, 2, 20240101, 1)));
    const auto before = readBytes(file());
    // Two records are stored, so index 2 would continue them, while 3 would leave a hole at record
    // 2. A refused batch must not touch the header either, hence the comparison of the whole file.
    EXPECT_FALSE(ops->batch("600000", 1, 3, 1, 20240110, 2, records(rs, 1, 20240110, 2)));
    EXPECT_FALSE(ops->batch("600000", 1, -1, 1, 20240110, 2, records(rs, 1, 20240110, 2)));
    EXPECT_EQ(readBytes(file()), before);
}

// A record is taken only if it is later than what the file has, so sending the same day again is
// harmless. Of the first four calls two are refused, and the file holds two records.
TEST_P(PerStockKind, SingleAppendsTakeOnlyLaterDates) {
    if (!ops->hasAppend()) GTEST_SKIP() << "no single-record append";
    EXPECT_TRUE(ops->append("600000", 1, 20240105));
    EXPECT_FALSE(ops->append("600000", 1, 20240105));  // the same date twice: one record
    EXPECT_FALSE(ops->append("600000", 1, 20240101));
    EXPECT_TRUE(ops->append("600000", 1, 20240108));
    const auto bytes = readBytes(file());
    ASSERT_EQ(bytes.size(), kHead + 2 * rs);
    const TstkDataHeaderFull h = headOf(bytes);
    EXPECT_EQ(+h.Count, 2u);
    EXPECT_EQ(+h.Len, 2 * rs);
    EXPECT_EQ(+h.Date, 20240108u);
    uint32_t d;
    std::memcpy(&d, bytes.data() + kHead + rs, 4);
    EXPECT_EQ(d, 20240108u);

    // After a batch of 250 the next append lands right after them.
    ASSERT_TRUE(ops->batch("600001", 1, 0, 250, 20240300, 9, records(rs, 250, 20230101, 3)));
    EXPECT_TRUE(ops->append("600001", 1, 20240301));
    const auto b2 = readBytes(file("600001"));
    ASSERT_EQ(b2.size(), kHead + 251 * rs);
    std::memcpy(&d, b2.data() + kHead + 250 * rs, 4);
    EXPECT_EQ(d, 20240301u);

    // Date 0 on a new file: the header alone.
    EXPECT_FALSE(ops->append("600002", 1, 0));
    EXPECT_EQ(readBytes(file("600002")).size(), kHead);
}

TEST_P(PerStockKind, ShortAndDamagedFilesReadAsNothingOrAReadError) {
    TstkDataHeaderFull h{};
    // The output starts with one byte in it, so a failed read that left it alone would be noticed.
    std::vector<uint8_t> got{1};
    EXPECT_FALSE(ops->read("600000", 1, h, got));  // missing
    EXPECT_TRUE(got.empty());

    writeBytes(file(), std::vector<uint8_t>(100, 0x5A));
    got = {1};
    // 100 bytes are less than the 149 of a header. Reading treats this like a missing file and
    // returns false without raising.
    EXPECT_FALSE(ops->read("600000", 1, h, got));
    EXPECT_TRUE(got.empty());
    if (ops->hasAppend()) {  // a file shorter than a header is taken as a new one
        EXPECT_TRUE(ops->append("600000", 1, 20240105));
        EXPECT_EQ(+headOf(readBytes(file())).Count, 1u);
    }

    // A header promising more records than the file holds: a read error, the file untouched.
    auto bad = concat(header(0, 4000000, rs));
    auto recs = records(rs, 2, 20240101, 7);
    bad.insert(bad.end(), recs.begin(), recs.end());
    writeBytes(file("600003"), bad);
    EXPECT_THROW(ops->read("600003", 1, h, got), EReadError);
    EXPECT_EQ(readBytes(file("600003")), bad);
    // A batch over it appends after the records present, never past them.
    ASSERT_TRUE(ops->batch("600003", 1, 2, 1, 20240110, 5, records(rs, 1, 20240110, 8)));
    EXPECT_EQ(readBytes(file("600003")).size(), kHead + 3 * rs);
    ASSERT_TRUE(ops->read("600003", 1, h, got));
    EXPECT_EQ(got.size(), 3 * rs);
}

// The numbers tried are neither 1 nor 2, the two markets that have folders. Batch, append and read
// all answer false for them and do not raise.
TEST_P(PerStockKind, OtherMarketsAndUnplainCodesTouchNothing) {
    const auto one = records(rs, 1, 20240101, 1);
    TstkDataHeaderFull h{};
    std::vector<uint8_t> got;
    for (uint8_t mk : {0, 3, 255}) {
        EXPECT_FALSE(ops->batch("600000", mk, 0, 1, 20240101, 1, one));
        EXPECT_FALSE(ops->append("600000", mk, 20240101));
        EXPECT_FALSE(ops->read("600000", mk, h, got));
    }
    // A code that could lead out of the folder raises on a write but is merely not found on a
    // read. Callers that write must be ready for the exception.
    EXPECT_THROW(ops->batch("../../x", 1, 0, 1, 20240101, 1, one), EInvalidStockCode);
    EXPECT_FALSE(ops->read("../../x", 1, h, got));
    size_t files = 0;
    // Walks the whole tree, so a file created in any folder below would be counted, whatever its
    // name.
    for (auto& e : fs::recursive_directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 0u);
}

TEST_P(PerStockKind, OneSpellingOnDiskAndOtherSpellingsAreRead) {
    // A file written by another program under upper case is the stock's file.
    std::string upper = std::string("600000") + GetParam().ext;
    // The cast is needed because toupper is undefined for a negative char.
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto bytes = concat(header(0, 1, rs, 0, 20240101));
    auto recs = records(rs, 1, 20240101, 9);
    bytes.insert(bytes.end(), recs.begin(), recs.end());
    writeBytes(dir.path() / "sh" / upper, bytes);
    TstkDataHeaderFull h{};
    std::vector<uint8_t> got;
    ASSERT_TRUE(ops->read("600000", 1, h, got));
    EXPECT_EQ(hexOf(got), hexOf(recs));
    // The batch continues at index 1 in the file found under the other spelling. Had it made a
    // file of its own in the usual spelling, the folder would hold two and the old record would be
    // split from the new.
    ASSERT_TRUE(ops->batch("600000", 1, 1, 1, 20240102, 1, records(rs, 1, 20240102, 9)));
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir.path() / "sh")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(+headOf(readBytes(dir.path() / "sh" / upper)).Count, 2u);
}

// Runs each PerStockKind test once for each row of the table and puts the row's name in the test's
// name. Names there must consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, PerStockKind, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what only some kinds have -------------------------------------------------------------

TEST(StockStores, NewFilesOfSingleAppendsCarryTheirCheckStamp) {
    testutil::TempDir dir;
    TstkBSPManager bsp(nullptr, "", dir.file("sh"), dir.file("sz"), "");
    TCachedFile_ScoreDay score("", dir.file("score"));
    TstkCQManager cq(nullptr, "", dir.file("sh"), dir.file("sz"), "");
    ASSERT_TRUE(bsp.AppendData("000001", 2, 20240105, 1));
    ASSERT_TRUE(score.AppendData("000001", 20240105, 1.5f, 2));
    ASSERT_TRUE(cq.AppendData("000001", 2, 20240105, 1, 2, 3, 4, 5));
    const uint32_t today = TodayIntDate();
    // Market 2 was given to the point store, so its file is in sz, while the score store uses its
    // one folder.
    for (const fs::path& p : {dir.path() / "sz/000001.bsp", dir.path() / "score/000001.sco"}) {
        const TstkDataHeaderFull h = headOf(readBytes(p));
        EXPECT_EQ(+h.CheckVal, today) << p;
        EXPECT_GT(+h.CheckDateTime, 40000.0) << p;
    }
    const TstkDataHeaderFull h = headOf(readBytes(dir.path() / "sz/000001.cq"));
    EXPECT_EQ(+h.CheckVal, 0u);
    EXPECT_EQ(+h.CheckDateTime, 0.0);
    // The 5-byte point keeps the low byte of its type.
    std::vector<TstkBuySellPointRec> pts;
    bsp.ReadByCode("000001", 2, pts);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(+pts[0].ZType, 1);
}

// The same 100-byte file gets two answers: ReadByCode returns false, but LoadBSP raises. For a
// missing file or an unknown market LoadBSP returns false too, so the exception tells a damaged
// file from an absent one.
TEST(StockStores, LoadBSPRaisesOnAFileShorterThanItsHeader) {
    testutil::TempDir dir;
    TstkBSPManager bsp(nullptr, "", dir.file("sh"), dir.file("sz"), "");
    TstkPEManager pe(nullptr, "", dir.file("sh"), dir.file("sz"));
    writeBytes(dir.path() / "sh/600000.bsp", std::vector<uint8_t>(100, 1));
    writeBytes(dir.path() / "sh/600000.pe", std::vector<uint8_t>(100, 1));
    TstkCode code600000{}, code600009{};
    code600000 = "600000";
    code600009 = "600009";
    TstkDataHeaderFull h;
    std::vector<TstkBuySellPointRec> b;
    std::vector<TstkPERec> p;
    EXPECT_FALSE(bsp.ReadByCode("600000", 1, h, b));
    EXPECT_THROW(bsp.LoadBSP(1, code600000, h, b), EReadError);
    EXPECT_THROW(pe.LoadBSP(1, code600000, h, p), EReadError);
    EXPECT_FALSE(bsp.LoadBSP(0, code600000, h, b));
    EXPECT_FALSE(bsp.LoadBSP(1, code600009, h, b));
}

TEST(StockStores, HeaderFileOfTheExRightsStore) {
    testutil::TempDir dir;
    const std::string hf = dir.file("other/CQData.Dat");
    TstkCQManager cq(nullptr, "", dir.file("sh"), dir.file("sz"), hf);
    EXPECT_EQ(cq.GetHead(), nullptr);  // nothing mapped before RemapFile
    // The constructor has already created the file with an empty header, although GetHead gives
    // nothing until RemapFile.
    ASSERT_EQ(hexOf(readBytes(hf)), hexOf(testutil::bytesOf(EmptyStoreHead())));
    cq.RemapFile();
    ASSERT_NE(cq.GetHead(), nullptr);
    cq.WriteHead(20240105, 0, 7, 45000.0);
    // The second call passes 3, below the stored 7, and the count stays at 7. Date is still taken
    // from this call, and CheckVal follows it.
    cq.WriteHead(20240106, 0, 3, 45001.0);  // the count never shrinks
    EXPECT_EQ(+cq.GetHead()->Date, 20240106u);
    EXPECT_EQ(+cq.GetHead()->Count, 7u);
    EXPECT_EQ(+cq.GetHead()->CheckVal, 20240106u);

    // Without a header file: nothing mapped, WriteHead does nothing.
    TstkBSPManager bsp(nullptr, "", dir.file("sh"), dir.file("sz"), "");
    bsp.RemapFile();
    EXPECT_EQ(bsp.GetHead(), nullptr);
    // Must be harmless without a mapped header, so callers need not ask first whether the store
    // has a header file.
    bsp.WriteHead(1, 2, 3);
    EXPECT_EQ(bsp.GetIOCP(), nullptr);
}

// A batch has a fixed capacity: 50 records for ex-rights and 255 for buy/sell points. Longer lists
// become several batches in order, so 120 gives 50 + 50 + 20, and 600 gives 255 + 255 + 90.
TEST(StockStores, JournalBatchesAreSplitNeverWrapped) {
    std::vector<TstkCQRec2> cq(120);
    for (size_t i = 0; i < cq.size(); ++i) cq[i].Dividend = float(i);
    const auto cqb = SplitCQJournal(20240105, cq);
    ASSERT_EQ(cqb.size(), 3u);
    EXPECT_EQ(+cqb[0].Count, 50);
    EXPECT_EQ(+cqb[2].Count, 20);
    // The third batch starts at record 100, so its entry 19 is record 119, the last of the input.
    EXPECT_EQ(+cqb[2].Datas[19].Dividend, 119.0f);

    std::vector<TstkBuySellPointRec2> bp(600);
    const auto bpb = SplitBSPJournal(20240105, bp);
    ASSERT_EQ(bpb.size(), 3u);
    EXPECT_EQ(+bpb[0].Count, 255);
    EXPECT_EQ(+bpb[2].Count, 90);
    EXPECT_EQ(uint32_t(bpb[2].Date), 20240105u);

    testutil::TempDir dir;
    const std::string hf = dir.file("CQData.Dat");
    TstkCQManager m(nullptr, "", dir.file("sh"), dir.file("sz"), hf);
    EXPECT_FALSE(m.AppendData(cqb[0]));  // not mapped yet
    m.RemapFile();
    for (const auto& b : cqb) ASSERT_TRUE(m.AppendData(b));
    TstkCQRec2_Data over = cqb[0];
    // One more than a batch can hold. It must be refused, as taking the count at its word would
    // read past the 50 entries of Datas.
    over.Count = 51;
    EXPECT_FALSE(m.AppendData(over));
    // Mapped again so that the header and records looked at below include the batches just
    // appended.
    m.RemapFile();
    ASSERT_NE(m.GetHead(), nullptr);
    // Count here is the number of batches, 3, and not of the 120 records inside them. Len follows
    // as 3 × 1355 = 4065, and the file is 149 bytes longer; the refused batch added nothing.
    EXPECT_EQ(+m.GetHead()->Count, 3u);
    EXPECT_EQ(+m.GetHead()->Len, 3 * 1355u);
    ASSERT_NE(m.GetRecords(2), nullptr);
    EXPECT_EQ(int(m.GetRecords(2)->Count), 20);
    EXPECT_EQ(m.GetRecords(3), nullptr);
    EXPECT_EQ(readBytes(hf).size(), kHead + 3 * 1355u);
}

TEST(StockStores, DeleteRemovesOnlyTheStocksFile) {
    testutil::TempDir dir;
    TstkPEManager pe(nullptr, "", dir.file("sh"), dir.file("sz"));
    const TstkPERec r{20240101, 1, 2, 3};
    ASSERT_TRUE(pe.AppendData("600000", 1, 0, 1, 20240101, 0, &r));
    ASSERT_TRUE(pe.AppendData("600001", 1, 0, 1, 20240101, 0, &r));
    // Neither call may reach the file in sh: market 2 looks in the other folder, and a code with a
    // path in it is ignored without raising, unlike in a batch write.
    pe.Delete("600000", 2);
    pe.Delete("../sh", 1);
    EXPECT_TRUE(fs::exists(dir.path() / "sh/600000.pe"));
    pe.Delete("600000", 1);
    EXPECT_FALSE(fs::exists(dir.path() / "sh/600000.pe"));
    EXPECT_TRUE(fs::exists(dir.path() / "sh/600001.pe"));
}
