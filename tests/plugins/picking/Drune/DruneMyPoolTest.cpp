// The user's pool file: the bytes written, the round trip, the keys read but never written, and
// damaged files reported and kept aside with the sound entries still read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DruneFakeStore.h"
#include "DruneMyPool.h"
#include "testDir.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the line ends as they are on disk, since the tests compare bytes. A file that
// cannot be opened reads as empty text.
std::string ReadAll(const fs::path& AFile) {
    std::ifstream in(AFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& AFile, const std::string& AText) {
    // An ofstream does not create folders, and a fresh temporary directory holds no UserData/demo
    // yet.
    fs::create_directories(AFile.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a loader opens it.
    std::ofstream(AFile, std::ios::binary) << AText;
}

TDruneListRec Entry(const char* ACode, uint8_t AMarket, int ADate, float APrice, int ASort) {
    TDruneListRec r{};
    DruneSetText(r.Code, ACode);
    r.Market = AMarket;
    r.TDate = DruneIntToDate(ADate);
    r.LastPrice = APrice;
    // ASort is a bit mask: 1 | 8 sets Sort1 and Sort4. Bit 32 is not looked at, so Sort6 stays
    // unset here.
    r.Sort1 = ASort & 1;
    r.Sort2 = ASort & 2;
    r.Sort3 = ASort & 4;
    r.Sort4 = ASort & 8;
    r.Sort5 = ASort & 16;
    // Built from the marks, so it has to come after them.
    r.SortText = DruneSortText(r, false);
    return r;
}

fs::path PoolFile(const testsupport::TempDir& ADir) {
    // The file name constant is read as UTF-8. Only the path is built here; no folder is made.
    return ADir.path() / "UserData" / "demo" / fs::u8path(C_DRUNE_MYPOOL_FILE);
}

}  // namespace

TEST(DruneMyPool, WritesTheKeysOfEachEntryAndTheCountLast) {
    // Market 1 is written as SH and 2 as SZ. The mask 1 | 8 gives Sort1_0 and Sort4_0, and 16
    // gives Sort5_1 alone.
    const std::string text = DruneMyPoolText(
        {Entry("600000", 1, 20261215, 10.5f, 1 | 8), Entry("000001", 2, 20261201, 12.25f, 16)});
    EXPECT_EQ(text,
              "[Data]\r\n"
              "Stock0=SH600000\r\nLastDate0=20261215\r\nLastPrice0=10.5\r\n"
              "Sort1_0=1\r\nSort2_0=0\r\nSort3_0=0\r\nSort4_0=1\r\nSort5_0=0\r\n"
              "Stock1=SZ000001\r\nLastDate1=20261201\r\nLastPrice1=12.25\r\n"
              "Sort1_1=0\r\nSort2_1=0\r\nSort3_1=0\r\nSort4_1=0\r\nSort5_1=1\r\n"
              "Count=2\r\n");
    EXPECT_EQ(DruneMyPoolText({}), "[Data]\r\nCount=0\r\n");
}

TEST(DruneMyPool, RoundTripKeepsEntriesAndNamesThemFromTheStore) {
    testsupport::TempDir dir("drune-");
    TFakeDruneStore store;
    store.SetName(1, "600000", kGbkPufa);
    // 31 sets all five marks. 3.1f has no exact binary form, so the price comes back equal only if
    // the text carries enough digits.
    const std::vector<TDruneListRec> rows = {Entry("600000", 1, 20261215, 10.5f, 1 | 8),
                                             Entry("000001", 2, 20261201, 3.1f, 31)};
    // No folder is made first, so the save has to create UserData/demo itself.
    DruneSaveMyPool(PoolFile(dir), rows);
    const TDruneMyPoolLoad got = DruneLoadMyPool(PoolFile(dir), &store);
    EXPECT_TRUE(got.Problem.empty()) << got.Problem;
    ASSERT_EQ(got.Rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(DruneText(got.Rows[i].Code), DruneText(rows[i].Code));
        EXPECT_EQ(got.Rows[i].Market, rows[i].Market);
        // The unary plus yields a plain value, so the reference parameters of EXPECT_EQ bind to a
        // temporary and not to the record's field.
        EXPECT_EQ(+got.Rows[i].TDate, +rows[i].TDate);
        EXPECT_EQ(+got.Rows[i].LastPrice, +rows[i].LastPrice);
        EXPECT_EQ(+got.Rows[i].SortText, +rows[i].SortText);
    }
    EXPECT_EQ(std::string(DruneText(got.Rows[0].Name)), kGbkPufa);
    EXPECT_TRUE(std::string(DruneText(got.Rows[1].Name)).empty());
    // The write leaves no temporary file beside the pool.
    int files = 0;
    for (const auto& e : fs::directory_iterator(PoolFile(dir).parent_path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(DruneMyPool, MissingFileOrCountZeroIsAnEmptyPool_OtherMarketTextsAreShenzhen) {
    testsupport::TempDir dir("drune-");
    EXPECT_TRUE(DruneLoadMyPool(PoolFile(dir), nullptr).Rows.empty());
    // Stock0 is sound, yet Count decides how many entries are read.
    WriteAll(PoolFile(dir), "[Data]\r\nCount=0\r\nStock0=SH600000\r\n");
    auto zero = DruneLoadMyPool(PoolFile(dir), nullptr);
    EXPECT_TRUE(zero.Rows.empty());
    EXPECT_TRUE(zero.Problem.empty());

    // Bare \n ends, an unknown market prefix, an unreadable price and a missing date are no
    // damage: the price and the date become 0 and the entry stays.
    WriteAll(PoolFile(dir),
             "[Data]\nCount=2\nStock0=sh600000\nStock1=XX000001\nSort6_1=1\nLastPrice1=oops\n");
    auto got = DruneLoadMyPool(PoolFile(dir), nullptr);
    EXPECT_TRUE(got.Problem.empty()) << got.Problem;
    ASSERT_EQ(got.Rows.size(), 2u);
    EXPECT_EQ(got.Rows[0].Market, 2) << "only \"SH\" is Shanghai";
    EXPECT_EQ(got.Rows[1].Market, 2);
    EXPECT_TRUE(got.Rows[1].Sort6);
    EXPECT_EQ(+got.Rows[1].LastPrice, 0.0f);
    EXPECT_EQ(+got.Rows[1].TDate, 0.0);

    // Sort6 is read but never written: after a save and a reload it is gone.
    DruneSaveMyPool(PoolFile(dir), got.Rows);
    EXPECT_EQ(ReadAll(PoolFile(dir)).find("Sort6"), std::string::npos);
    EXPECT_FALSE(DruneLoadMyPool(PoolFile(dir), nullptr).Rows[1].Sort6);
}

TEST(DruneMyPool, DamagedFileIsReportedAndSetAsideWithItsSoundEntriesRead) {
    struct Case {
        const char* text;
        size_t rows;
        const char* problem;
    };
    // A bad Count yields no rows. A bad entry is skipped and reading goes on, so Count=3 with
    // entry 1 damaged still gives entries 0 and 2.
    const Case cases[] = {
        {"[Data]\r\nCount=abc\r\nStock0=SH600000\r\n", 0, "Count"},
        {"[Data]\r\nCount=-1\r\n", 0, "Count"},
        {"[Data]\r\nCount=99999999\r\n", 0, "Count"},
        {"[Data]\r\nCount=3\r\nStock0=SH600000\r\nStock1=SH60000'; drop\r\nStock2=SZ000001\r\n", 2,
         "entry 1"},
        {"[Data]\r\nCount=2\r\nStock0=SH600000\r\n", 1, "entry 1"},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so the name of the kept copy is .bad.2 every time.
        testsupport::TempDir dir("drune-");
        const fs::path file = PoolFile(dir);
        WriteAll(file, c.text);
        // The name .bad is taken beforehand, so the loader has to move on to the next one and
        // leave the older copy alone.
        WriteAll(file.string() + ".bad", "an earlier damaged copy");
        const TDruneMyPoolLoad got = DruneLoadMyPool(file, nullptr);
        EXPECT_NE(got.Problem.find(c.problem), std::string::npos) << c.text << " -> " << got.Problem;
        EXPECT_EQ(got.Rows.size(), c.rows) << c.text;
        EXPECT_FALSE(fs::exists(file)) << "set aside, so that no save overwrites it";
        EXPECT_EQ(got.SetAside, fs::path(file.string() + ".bad.2"));
        EXPECT_EQ(ReadAll(got.SetAside), c.text);
        EXPECT_EQ(ReadAll(file.string() + ".bad"), "an earlier damaged copy");
    }
}
