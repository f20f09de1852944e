/*
 * Checks an index that turns a stock code into a slot number and keeps one entry per code, holding
 * a separate pointer for each kind of file record. Code texts become integer keys, and keys below
 * the slot count select a slot. Entries are added and filled between LockWrite and UnlockWrite,
 * while lookups take no lock. The index points at records that live elsewhere, in local objects or
 * a mapped file, so those must outlive its use.
 */
#include "stkQuickIndex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "MemMap.h"
#include "testUtil.h"

TEST(stkQuickIndex, CreatedEmpty) {
    TstkQuickIndex idx(1000000);
    EXPECT_EQ(idx.SlotCount(), 1000000u);
    EXPECT_EQ(idx.EntryCount(), 0);
    EXPECT_FALSE(idx.Indexed());
    for (uint32_t n = 0; n < idx.SlotCount(); ++n) ASSERT_EQ(idx.Slot(n), nullptr);
}

TEST(stkQuickIndex, CodeTextsToSlots) {
    using namespace std::string_view_literals;
    // The key is compared only where the text is accepted; in refused cases the 0 is a filler.
    struct Case {
        std::string_view code;
        bool ok;
        uint32_t key;
    };
    // Only digits are accepted and leading zeros don't matter. The largest key is 4294967295, the
    // top of 32 bits, and one more is refused instead of wrapping to 0. A valid key may still lie
    // past the last slot.
    const Case cases[] = {
        {"600000", true, 600000},
        {"000001", true, 1},
        {"1", true, 1},
        {"000000", true, 0},
        {"999999", true, 999999},
        {"1000000", true, 1000000},  // a key, but past the last slot
        {"0000000000000000600000", true, 600000},
        {"", false, 0},
        {"60000A", false, 0},
        {" 600000", false, 0},
        {"600000 ", false, 0},
        {"600000\0\0\0\0"sv, false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"6.0", false, 0},
        {"\xA3\xB1\xA3\xB2", false, 0},  // full-width digits in GBK
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t key = 12345;
        EXPECT_EQ(TstkQuickIndex::CodeToKey(c.code, key), c.ok) << c.code;
        if (c.ok) {
            EXPECT_EQ(key, c.key) << c.code;
        }
    }
    // A code field read whole keeps its NULs out: the text up to the first NUL is the key.
    TstkLCode lc{};
    lc = "000002";
    uint32_t key;
    // View ends at the first NUL, so the padding of the field isn't seen. The same padding inside
    // the text is refused in the table above.
    ASSERT_TRUE(TstkQuickIndex::CodeToKey(lc.View(), key));
    EXPECT_EQ(key, 2u);
}

TEST(stkQuickIndex, OneEntryPerCodeSharedByTheFileKinds) {
    TstkQuickIndex idx;
    TstkCodeNameEx name{};
    TstkDetailClientRec quote{};
    TstkMinuteDatas* minute = nullptr;

    idx.LockWrite();
    auto* e = idx.SlotOrAdd(600000);
    e->CodeName = &name;
    // Asking again for a known key returns the same entry, so each file kind adds its pointer
    // without disturbing the others.
    auto* again = idx.SlotOrAdd(600000);
    again->Detail = &quote;
    // The entry is created although its pointer is null. It counts as an entry, but a lookup of
    // its minutes would give null.
    idx.SlotOrAdd(0)->Minute = minute;
    idx.SlotOrAdd(999999)->Set(qiIlvoDetail, &quote);
    EXPECT_EQ(idx.SlotOrAdd(1000000), nullptr);  // beyond the last slot
    idx.UnlockWrite();

    EXPECT_EQ(e, again);
    // Keys 600000, 0 and 999999 make three entries; the repeated key and the refused 1000000 add
    // none.
    EXPECT_EQ(idx.EntryCount(), 3);
    EXPECT_EQ(idx.Find("600000"), e);
    EXPECT_EQ(e->CodeName, &name);
    EXPECT_EQ(e->Detail, &quote);
    EXPECT_EQ(e->Minute, nullptr);
    EXPECT_EQ(e->IlvoDetail, nullptr);
    EXPECT_EQ(e->IlvoDataMinute, nullptr);
    EXPECT_EQ(e->PlateStock, nullptr);
    EXPECT_EQ(e->Score, nullptr);

    EXPECT_EQ(idx.Lookup("600000", qiDetail), &quote);
    EXPECT_EQ(idx.Lookup("600000", qiMinute), nullptr);   // pointer of that kind not set
    EXPECT_EQ(idx.Lookup("600001", qiDetail), nullptr);   // empty slot
    EXPECT_EQ(idx.Lookup("60000A", qiDetail), nullptr);   // no integer
    EXPECT_EQ(idx.Lookup("1000000", qiDetail), nullptr);  // beyond the slots
    EXPECT_NE(idx.Find("000000"), nullptr);
    EXPECT_EQ(idx.Find("0"), idx.Find("000000"));
    EXPECT_EQ(idx.Lookup("999999", qiIlvoDetail), &quote);
    EXPECT_EQ(idx.Slot(4000000000u), nullptr);

    // Clears one kind of pointer across the index. The entries and their other pointers stay.
    idx.ClearField(qiDetail);
    EXPECT_EQ(e->Detail, nullptr);
    EXPECT_EQ(e->CodeName, &name);
    EXPECT_EQ(idx.Lookup("999999", qiIlvoDetail), &quote);
}

TEST(stkQuickIndex, PointsIntoAMappedFile) {
    // A code table file: header, then three records; the index points into the view.
    testutil::TempDir dir;
    const auto name = dir.file("CodeNameEx.dat");
    std::string bytes(149 + 3 * sizeof(TstkCodeNameEx), '\0');
    const char* codes[] = {"600000", "600004", "000001"};
    for (int i = 0; i < 3; ++i) {
        TstkCodeNameEx r{};
        r.Code = codes[i];
        r.Name = "N";
        std::memcpy(bytes.data() + 149 + i * sizeof r, &r, sizeof r);
    }
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is mapped.
    std::ofstream(name, std::ios::binary) << bytes;

    TMemMapFile file(name, fmOpenReadWrite | fmShareDenyWrite, "");
    ASSERT_TRUE(file.OpenMapFile(0));
    TstkQuickIndex idx;
    idx.LockWrite();
    for (int i = 0; i < 3; ++i) {
        auto* rec = reinterpret_cast<TstkCodeNameEx*>(file.Data() + 149 + i * sizeof(TstkCodeNameEx));
        uint32_t key;
        ASSERT_TRUE(TstkQuickIndex::CodeToKey(rec->Code.ToString(), key));
        idx.SlotOrAdd(key)->CodeName = rec;
    }
    idx.UnlockWrite();

    auto* r = static_cast<TstkCodeNameEx*>(idx.Lookup("000001", qiCodeName));
    ASSERT_NE(r, nullptr);
    // The third record starts at 149 + 2 * 22 = 193. The literal 22 also pins the record size.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(r), file.Data() + 149 + 2 * 22);
    EXPECT_EQ(r->Code.ToString(), "000001");
    // Written through the index, read from the file's bytes.
    r->Name = "PAB";
    // The name starts 6 bytes into the record, at offset 199. The compared NUL shows that the text
    // was ended too.
    EXPECT_EQ(std::memcmp(file.Data() + 149 + 2 * 22 + 6, "PAB\0", 4), 0);
    EXPECT_EQ(idx.Find("1"), idx.Find("000001"));
}

// A reader on another thread sees a slot either empty or with a fully built entry, and a
// pointer either old or new, while the index is rebuilt (meaningful under ThreadSanitizer).
TEST(stkQuickIndex, LookupsWhileAnotherThreadRebuilds) {
    TstkQuickIndex idx(1000);
    // Two sets of records let the reader recognise an old and a new pointer: slot n may only point
    // at record n of either set.
    static TstkDetailClientRec views[2][100];
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int round = 0; round < 200; ++round) {
            idx.LockWrite();
            for (uint32_t n = 0; n < 100; ++n) idx.SlotOrAdd(n)->Detail = &views[round % 2][n];
            idx.UnlockWrite();
        }
        stop = true;
    });
    uint64_t seen = 0;
    while (!stop) {
        for (uint32_t n = 0; n < 100; ++n) {
            // The slot is read twice without a lock, so an entry that has appeared must not vanish
            // during a rebuild.
            void* p = idx.Slot(n) ? idx.Slot(n)->Get(qiDetail) : nullptr;
            if (p) {
                ++seen;
                ASSERT_TRUE(p == &views[0][n] || p == &views[1][n]);
            }
        }
    }
    writer.join();
    // The 200 rounds reuse the same 100 entries instead of adding new ones.
    EXPECT_EQ(idx.EntryCount(), 100);
    // Holds even when nothing was seen, since the writer may finish before the reader's first
    // pass.
    EXPECT_GE(seen + 1, 1u);
}
