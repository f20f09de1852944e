// The block-structured day file of many stocks: layout bytes, block allocation, reads, and
// files whose counts do not fit their layout.
#include "stkBlockStream.h"

#include <gtest/gtest.h>

#include "storeTestUtil.h"
#include "testUtil.h"

using namespace storetest;
namespace fs = std::filesystem;

namespace {

// The head takes the first 24 bytes; the index area starts here and runs up to kDataPos.
constexpr int kIndexPos = 64;
// An entry is 214 bytes: 10 for the code, 4 for the day count and 100 block numbers of 2 bytes.
// The sum is 920, or 0x398, seen as 98030000 in the head.
constexpr int kDataPos = 64 + 4 * 214;  // room for four stocks
// 256 records of 28 bytes.
constexpr int kBlock = 7168;

// After AddStock("600000", 0) on a new file (storeFixtures.py).
constexpr const char* kBlockHead = "000000000000000000000000010000009803000001000000";
constexpr const char* kBlockEntry = "36303030303000000000000000000000";  // code, count 0, block 0; then 0xFF

// The date is a running number and not a real day, so each record can be recognised after it is
// read back.
TstkDayRec rec(int i) {
    return TstkDayRec::Create(20000000u + uint32_t(i), float(i) + 1, 0, 0, 0, 0, 0);
}

// The members depend on their order: file needs dir and f needs file. Destruction runs backwards,
// so f goes before its folder does.
struct BlockFile {
    testutil::TempDir dir;
    std::string file = dir.file("blocks/Day.dat");
    TstkFileLargeDayData f{file};
    BlockFile() { f.Open(kIndexPos, kDataPos); }
};

}  // namespace

TEST(BlockStream, ANewFileAndItsFirstStockByteForByte) {
    BlockFile b;
    EXPECT_EQ(fs::file_size(b.file), size_t(kDataPos));
    auto bytes = readBytes(b.file);
    EXPECT_EQ(hexOf(bytes, 0, 24), "000000000000000000000000000000009803000000000000");
    // Unused index space is 0xFF and not zero, because zero is a valid block number. Two hex
    // digits stand for each byte.
    EXPECT_EQ(hexOf(bytes, kIndexPos), std::string(2 * (kDataPos - kIndexPos), 'f'));

    ASSERT_TRUE(b.f.AddStock("600000", 0));
    EXPECT_EQ(b.f.GetLastBlockNo(), 1) << "a stock without records still gets a block";
    bytes = readBytes(b.file);
    // 920 + 7168 = 8088: the block is added to the file in full although it holds no record yet.
    EXPECT_EQ(bytes.size(), size_t(kDataPos + kBlock));
    EXPECT_EQ(hexOf(bytes, 0, 24), kBlockHead);
    EXPECT_EQ(hexOf(bytes, kIndexPos, 16), kBlockEntry);
    EXPECT_EQ(hexOf(bytes, kIndexPos + 16, kDataPos - kIndexPos - 16),
              std::string(2 * (kDataPos - kIndexPos - 16), 'f'));
    EXPECT_FALSE(b.f.AddStock("600000", 0)) << "a known code";
    EXPECT_EQ(b.f.StockCount(), 1);
    EXPECT_EQ(b.f.GetIndexByStockCode("600000"), 0);
    EXPECT_EQ(b.f.GetIndexByStockCode("600004"), -1);
    // StockHeader raises for an unknown code where GetIndexByStockCode gives -1.
    EXPECT_THROW(b.f.StockHeader("600004"), std::out_of_range);
}

TEST(BlockStream, RecordsFillBlocksOf256) {
    BlockFile b;
    ASSERT_TRUE(b.f.AddStock("600000", 0));
    ASSERT_TRUE(b.f.AddStock("600004", 0));
    // An index equal to the current count appends, so records have to be added in order from 0.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(b.f.AddStockData("600000", i, rec(i)), 1);
    EXPECT_EQ(b.f.GetLastBlockNo(), 2);
    EXPECT_EQ(+b.f.GetLastData("600000").FDate, +rec(255).FDate);
    ASSERT_EQ(b.f.AddStockData("600000", 256, rec(256)), 1);
    EXPECT_EQ(b.f.GetLastBlockNo(), 3) << "257 records need a second block";
    // Blocks 0 and 1 went to the two stocks when they were added, so the second block of 600000 is
    // number 2. The blocks of one stock need not lie side by side. The unary plus passes a value
    // to the macro instead of a reference to a field that may be unaligned.
    EXPECT_EQ(+b.f.StockHeader("600000")->Records[1], 2);
    EXPECT_EQ(+b.f.StockHeader("600000")->DayCount, 257);

    // Index checks of AddStockData.
    EXPECT_EQ(b.f.AddStockData("600008", 0, rec(0)), -1);
    EXPECT_EQ(b.f.AddStockData("600000", -1, rec(0)), 0);
    EXPECT_EQ(b.f.AddStockData("600000", 258, rec(0)), 0) << "no gap past the count";
    EXPECT_EQ(b.f.AddStockData("600000", 5, rec(500)), 1) << "an existing record is overwritten";

    // A stock that starts with room for 257 records gets two blocks at once.
    ASSERT_TRUE(b.f.AddStock("600006", 257));
    // Three blocks were in use and 257 records need two more.
    EXPECT_EQ(b.f.GetLastBlockNo(), 5);
    // 100 blocks of 256 hold 25600 records, so this is the first count that doesn't fit an entry.
    EXPECT_FALSE(b.f.AddStock("600007", 25601)) << "more than 100 blocks";
    EXPECT_FALSE(b.f.AddStock("600007", -1));
    EXPECT_FALSE(b.f.AddStock("12345678901", 0)) << "a code the entry cannot hold";
    ASSERT_TRUE(b.f.AddStock("600007", 0));
    EXPECT_FALSE(b.f.AddStock("600009", 0)) << "the index area holds four stocks";

    // Everything reads back after the file is opened again.
    TstkFileLargeDayData again(b.file);
    // Opened for reading while b.f still has the file open for writing, so what was added must be
    // visible without closing the writer.
    again.Open(kIndexPos, kDataPos, true);
    EXPECT_EQ(again.StockCount(), 4);
    std::vector<TstkDayRec> out(300);
    int count = 0, length = 0;
    ASSERT_TRUE(again.ReadStockData("600000", out.data(), int64_t(out.size() * 28), count, length));
    EXPECT_EQ(count, 257);
    EXPECT_EQ(length, 257 * 28);
    // Record 5 was overwritten with rec(500). The order across the two separate blocks must come
    // out as it was added.
    for (int i = 0; i < 257; ++i) EXPECT_EQ(+out[size_t(i)].FDate, +rec(i == 5 ? 500 : i).FDate) << i;
    // The records need 7196 bytes, and one byte less is refused instead of returning a part.
    EXPECT_FALSE(again.ReadStockData("600000", out.data(), 257 * 28 - 1, count, length))
        << "buffer too short";
    EXPECT_FALSE(again.ReadStockData("600009", out.data(), int64_t(out.size() * 28), count, length));
    // A buffer length of 0 is enough for a stock without records, and the read still succeeds.
    ASSERT_TRUE(again.ReadStockData("600004", out.data(), 0, count, length));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(+again.GetLastData("600004").FDate, 0u) << "no records: a zero record";
    EXPECT_EQ(+again.GetLastData("600009").FDate, 0u);
    EXPECT_THROW(again.AddStock("600009", 0), EBlockFileError) << "opened for reading only";
    EXPECT_THROW(again.AddStockData("600000", 257, rec(0)), EBlockFileError);
}

// Block files whose head does not fit the layout are refused when opened; entries that point
// at blocks the file does not hold read as False. Nothing is read past the file.
TEST(BlockStream, DamagedFiles) {
    // The file is read while b.f is still open, and the folder goes with b, so the bytes are all
    // that is left.
    auto base = [] {
        BlockFile b;
        b.f.AddStock("600000", 300);  // blocks 0 and 1
        b.f.AddStockData("600000", 0, rec(0));
        return readBytes(b.file);
    };
    // The vector is taken by value, so good stays unchanged for the next case. The copy goes
    // through memcpy because the day count at byte 74 is not aligned for an int32_t.
    auto put32 = [](std::vector<uint8_t> v, size_t at, int32_t x) {
        std::memcpy(v.data() + at, &x, 4);
        return v;
    };
    auto put16 = [](std::vector<uint8_t> v, size_t at, uint16_t x) {
        std::memcpy(v.data() + at, &x, 2);
        return v;
    };
    const auto good = base();
    const size_t entry = kIndexPos;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
        bool reads;
    };
    std::vector<uint8_t> shortBlocks = good;
    // 920 + 7168 + 100 = 8188 bytes: block 0 is whole and block 1 has only its first 100 bytes.
    shortBlocks.resize(kDataPos + kBlock + 100);  // the second block is cut
    // Head fields lie at byte 12 (stock count), 16 (data position) and 20 (block count), and
    // errors there stop Open. In the entry, +10 is the day count and +16 the second block number,
    // 10 + 4 + 2; errors there leave the file open but make the read fail. Block 4000 fits 16
    // bits, yet the file has two blocks.
    const Case cases[] = {
        {"good", good, true, true},
        {"stock count negative", put32(good, 12, -1), false, false},
        {"stock count past the index area", put32(good, 12, 5), false, false},
        {"another data position", put32(good, 16, kDataPos + 1), false, false},
        {"block count negative", put32(good, 20, -3), false, false},
        {"block count past 16 bits", put32(good, 20, 70000), false, false},
        {"day count negative", put32(good, entry + 10, -5), true, false},
        {"day count past 100 blocks", put32(good, entry + 10, 25601), true, false},
        {"block number past the file", put16(good, entry + 16, 4000), true, false},
        {"second block cut short", shortBlocks, true, false},
        {"empty file", {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        writeBytes(dir.path() / "Day.dat", c.bytes);
        // Reading only comes first, so that pass sees the bytes as written here, whatever an open
        // for writing may change.
        for (bool readOnly : {true, false}) {
            TstkFileLargeDayData f(dir.file("Day.dat"));
            if (!c.opens) {
                EXPECT_THROW(f.Open(kIndexPos, kDataPos, readOnly), EBlockFileError);
                // After the exception the object must not count as open.
                EXPECT_FALSE(f.Active());
                EXPECT_EQ(readBytes(dir.path() / "Day.dat"), c.bytes) << "a refused file is left as it was";
                continue;
            }
            f.Open(kIndexPos, kDataPos, readOnly);
            // Room for 400 records, more than the 300 the stock was added with, so the good file
            // can't fail for want of buffer.
            std::vector<TstkDayRec> out(400);
            int count = 0, length = 0;
            EXPECT_EQ(f.ReadStockData("600000", out.data(), int64_t(out.size() * 28), count, length),
                      c.reads);
            // The result is dropped on purpose: with a damaged entry the call just has to return
            // without raising.
            f.GetLastData("600000");
        }
    }
}
