// The buffer-file family through the client quote file (code at byte 9) and the code table:
// opening, whole writes at the exact size, the header, the quick index and by-code access, and
// files found damaged on disk.
#include "stkBufferFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <atomic>
#include <mutex>
#include <thread>

#include "stkRealtimeFiles.h"
#include "storeTestUtil.h"
#include "testUtil.h"

using namespace storetest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kQ = sizeof(TstkDetailClientRec);  // 135

// WriteHead(20240105, 150000, 45296.625, True) of two quotes of Shenzhen (storeFixtures.py).
constexpr const char* kClientDetailHead =
    "01000000030000000e010000950000000200000000141ee6400200000001e9d63401f04902000000000000000000000000000000"
    "000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000";

// A quote file of the given codes written the way the writer does it, under the write lock.
void writeQuotes(TBufferFile_ClientDetail& f, std::initializer_list<const char*> codes, float close = 10.0f,
                 bool withHead = true) {
    TWriteLock<TBufferFile_ClientDetail> lock(f);
    f.SetRecordCount(int(codes.size()));
    int i = 0;
    for (const char* c : codes) {
        f.Buff(i) = quote(c, close + float(i + 1));
        ++i;
    }
    f.WriteBuffer();
    if (withHead) f.WriteHead(20240105, 150000, 45296.625, true);
}

struct QuoteStore {
    testutil::TempDir dir;
    TstkQuickIndex index;
    std::string file = dir.file("data/sz/Detail.dat");
    std::unique_ptr<TBufferFile_ClientDetail> f;

    QuoteStore() { open(); }
    void open() {
        f.reset();
        f = std::make_unique<TBufferFile_ClientDetail>(2, file);
        f->SetIndex(&index);
        f->Init(0);
        f->BuildIndex(false);
    }
    bool read(std::string_view code, TstkDetailClientRec& out) {
        TReadLock<TBufferFile_ClientDetail> lock(*f);
        return f->ReadRecordBufferByCode(code, &out, sizeof out, nullptr);
    }
    std::vector<uint8_t> bytes() const { return readBytes(file); }
};

// The market's code table over the same index, written and indexed whole.
void writeNames(TBufferFile_CodeNameEx& names, std::initializer_list<const char*> codes) {
    TWriteLock<TBufferFile_CodeNameEx> lock(names);
    names.SetRecordCount(int(codes.size()));
    int i = 0;
    for (const char* c : codes) names.Buff(i++) = codeName(c);
    names.WriteBuffer();
    names.BuildIndex(true);
}

void writeQuotes(QuoteStore& s, std::initializer_list<const char*> codes, float close = 10.0f,
                 bool withHead = true) {
    writeQuotes(*s.f, codes, close, withHead);
}

// Every Detail pointer of the index is null or addresses a whole record inside f's view.
void expectNoPointerOutsideTheView(const TstkQuickIndex& index, const TBufferFile_ClientDetail& f) {
    const uint8_t* lo = f.Data() ? f.Data() + 149 : nullptr;
    const uint8_t* hi = f.Data() ? f.Data() + f.MappedSize() : nullptr;
    for (uint32_t n = 0; n < index.SlotCount(); ++n) {
        const auto* e = index.Slot(n);
        if (!e || !e->Get(qiDetail)) continue;
        auto* p = static_cast<const uint8_t*>(e->Get(qiDetail));
        ASSERT_TRUE(lo && p >= lo && p + kQ <= hi) << "entry points outside the view";
        ASSERT_EQ((p - lo) % kQ, 0) << "entry points inside a record";
    }
}

}  // namespace

TEST(BufferFile, OpeningAMissingFileCreatesItEmptyAndMapsNothing) {
    testutil::TempDir dir;
    TstkQuickIndex index;
    TBufferFile_ClientDetail f(2, dir.file("data/sz/Detail.dat"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "data/sz"));  // the folder comes with construction
    EXPECT_FALSE(fs::exists(f.FileName()));                 // the file with Init
    f.SetIndex(&index);
    EXPECT_FALSE(f.Init(0));
    EXPECT_TRUE(f.Initialized());
    EXPECT_TRUE(fs::exists(f.FileName()));
    EXPECT_EQ(fs::file_size(f.FileName()), 0u);
    EXPECT_EQ(f.RecordCount(), 0);
    EXPECT_EQ(f.Head(), nullptr);
    EXPECT_EQ(f.Data(), nullptr);
    EXPECT_FALSE(f.BuildIndex(false));
    TstkDetailClientRec q;
    EXPECT_FALSE(f.ReadRecordBufferByCode("000001", &q, sizeof q));
    std::vector<TstkDetailClientRec> all;
    EXPECT_FALSE(f.ReadBuffer(all));
}

TEST(BufferFile, WholeWriteHasTheExactSizeAndTheHeaderComesFromWriteHead) {
    QuoteStore s;
    {
        TWriteLock<TBufferFile_ClientDetail> lock(*s.f);
        s.f->SetRecordCount(100);
        s.f->WriteBuffer();
    }
    EXPECT_EQ(fs::file_size(s.file), 149u + 100 * kQ);
    auto bytes = s.bytes();
    EXPECT_TRUE(allZero(bytes.data(), 149)) << "header before WriteHead";

    writeQuotes(s, {"000001", "300750"}, 10.0f, false);
    bytes = s.bytes();
    ASSERT_EQ(bytes.size(), 149u + 2 * kQ);
    EXPECT_TRUE(allZero(bytes.data(), 149)) << "a new count recreates the file: old header gone";
    EXPECT_EQ(hexOf(bytes, 149), hexOf(s.f->Buff().data(), 2 * kQ));

    {
        TWriteLock<TBufferFile_ClientDetail> lock(*s.f);
        s.f->WriteHead(20240105, 150000, 45296.625, true);
    }
    EXPECT_EQ(hexOf(s.bytes(), 0, 149), kClientDetailHead);
}

TEST(BufferFile, SameCountKeepsFileAndHeaderAnotherCountRecreatesBoth) {
    QuoteStore s;
    writeQuotes(s, {"000001", "300750"});
    struct stat before {};
    ASSERT_EQ(::stat(s.file.c_str(), &before), 0);

    writeQuotes(s, {"000001", "300750"}, 20.0f, false);  // same count, no new header
    struct stat after {};
    ASSERT_EQ(::stat(s.file.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    auto bytes = s.bytes();
    EXPECT_EQ(hexOf(bytes, 0, 149), kClientDetailHead);
    TstkDetailClientRec q;
    ASSERT_TRUE(s.read("300750", q));
    EXPECT_EQ(float(q.Close), 22.0f);

    writeQuotes(s, {"000001", "300750", "000002"}, 20.0f, false);
    bytes = s.bytes();
    EXPECT_EQ(bytes.size(), 149u + 3 * kQ);
    EXPECT_TRUE(allZero(bytes.data(), 149));
}

TEST(BufferFile, ResetBufferZeroesOnlyOnAnotherDate) {
    QuoteStore s;
    writeQuotes(s, {"000001", "300750"});
    ASSERT_FALSE(s.f->NeedRebuildIndex());
    s.f->ResetBuffer(20240105);  // the stored date
    EXPECT_EQ(s.f->Buff(1).Code.ToString(), "300750");
    EXPECT_FALSE(s.f->NeedRebuildIndex());
    EXPECT_FALSE(s.f->BuildIndex(false));

    s.f->ResetBuffer(20240108);
    EXPECT_EQ(s.f->RecordCount(), 2);
    EXPECT_TRUE(allZero(s.f->Buff().data(), 2 * kQ));
    EXPECT_TRUE(s.f->NeedRebuildIndex());
    EXPECT_TRUE(s.f->BuildIndex(false));
}

// The diagnostics lines reach the receiver the program sets, worded as the log readers know them;
// without a receiver nothing is formatted.
std::mutex g_lines_lock;
std::vector<std::string> g_lines;
void noteLine(std::string_view AText) {
    std::lock_guard lock(g_lines_lock);
    g_lines.emplace_back(AText);
}

TEST(BufferFile, DiagnosticsGoToTheLogReceiver) {
    QuoteStore s;
    writeQuotes(s, {"000001", "300750"});
    g_lines.clear();
    ASSERT_EQ(bufferfile::SetBuffFileLogProc(&noteLine), nullptr);
    struct TRestore {
        ~TRestore() { bufferfile::SetBuffFileLogProc(nullptr); }
    } restore;

    s.open();                    // Init(0) of the two-record file, then its index
    s.f->ResetBuffer(20240108);  // a day change
    const std::string quoted = "\"" + s.file + "\"";
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0],
              "BuffFile is resized (Count=2, Size=" + std::to_string(149 + 2 * kQ) + ") => " + quoted);
    EXPECT_TRUE(g_lines[1].starts_with("(") && g_lines[1].ends_with(")BuffFile is BuildIndex => " + quoted))
        << g_lines[1];
    EXPECT_EQ(g_lines[2], "BuffFile is ResetBuffer (Count=2)=>" + s.file);

    bufferfile::SetBuffFileLogProc(nullptr);
    s.f->ResetBuffer(20240109);
    EXPECT_EQ(g_lines.size(), 3u);
}

TEST(BufferFile, ByCodeAccessChecksEveryStep) {
    QuoteStore s;
    writeQuotes(s, {"000001", "300750", "600000"});
    struct Case {
        std::string_view code;
        uint32_t bufLen;
        bool found;
    };
    const Case cases[] = {
        {"300750", kQ, true},      {"000001", kQ, true}, {"1", kQ, true},  // "000001" and "1" share a slot
        {"300750", kQ - 1, false},                                         // buffer shorter than a record
        {"30075A", kQ, false},     {"", kQ, false},      {" 300750", kQ, false},  // not a decimal integer
        {"1000000", kQ, false},                                                   // beyond the last slot
        {"000002", kQ, false},                                                    // no entry
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> buf(kQ + 16, 0xAB);
        TReadLock<TBufferFile_ClientDetail> lock(*s.f);
        EXPECT_EQ(s.f->ReadRecordBufferByCode(c.code, buf.data(), c.bufLen), c.found) << c.code;
        if (c.found) {
            EXPECT_EQ(hexOf(buf, kQ, 16), "abababababababababababababababab")
                << "exactly one record is copied";
        }
    }
    // The code table indexes slot 600000 too; its entry has no quote pointer for the other kind.
    TBufferFile_CodeNameEx names(2, s.dir.file("data/sz/CodeNameEx.dat"));
    names.SetIndex(&s.index);
    names.Init(0);
    writeNames(names, {"000002"});
    TstkDetailClientRec q;
    EXPECT_FALSE(s.read("000002", q)) << "an entry without this kind's record";
    TstkCodeNameEx n;
    EXPECT_TRUE(names.ReadRecordBufferByCode("000002", &n, sizeof n));

    // One record written by code; its neighbours and the header stay as they were.
    const auto before = s.bytes();
    TstkDetailClientRec upd = quote("300750", 99.0f);
    {
        TWriteLock<TBufferFile_ClientDetail> lock(*s.f);
        EXPECT_FALSE(s.f->WriteRecordBufferByCode("300750", &upd, kQ - 1));
        EXPECT_FALSE(s.f->WriteRecordBufferByCode("300751", &upd, kQ));
        EXPECT_TRUE(s.f->WriteRecordBufferByCode("300750", &upd, kQ));
    }
    const auto after = s.bytes();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(hexOf(after, 0, 149 + kQ), hexOf(before, 0, 149 + kQ));
    EXPECT_EQ(hexOf(after, 149 + kQ, kQ), hexOf(&upd, kQ));
    EXPECT_EQ(hexOf(after, 149 + 2 * kQ), hexOf(before, 149 + 2 * kQ));
}

// A file found on disk in a bad state loads no record it cannot vouch for: one whose size
// disagrees with its header is set aside (stkDamagedFilesTest has every kind) and the file opens
// as a missing one; either way nothing is indexed past the view, and the next write makes it
// whole.
TEST(BufferFile, DamagedFilesOpenEmptyOrAreSetAsideAndAreReplacedAtTheNextWrite) {
    const TstkDetailClientRec a = quote("000001", 1.0f), b = quote("300750", 2.0f);
    auto head = [](uint32_t count, uint32_t len) {
        TstkDataHeaderFull h = header(3, count, kQ, 2, 20240105);
        h.Len = len;
        return h;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool mapped;
        int records;          // buffer length after opening
        bool loaded;          // buffer holds the file's records
        int foundAfterBuild;  // codes found by code after BuildIndex(True)
        bool readAll;         // ReadBuffer(vector) succeeds
    };
    std::vector<uint8_t> cut = concat(head(2, 2 * kQ), a, b);
    cut.resize(149 + kQ + 50);
    const Case cases[] = {
        {"consistent", concat(head(2, 2 * kQ), a, b), true, 2, true, 2, true},
        {"empty", {}, false, 0, false, 0, false},
        {"header only", concat(head(0, 0)), true, 0, true, 0, true},
        // Set aside: opened as a missing file.
        {"shorter than a header", std::vector<uint8_t>(100, 0x11), false, 0, false, 0, false},
        {"Len disagrees with Count", concat(head(2, kQ), a, b), false, 0, false, 0, false},
        {"Count past the records (truncated)", concat(head(3, 3 * kQ), a, b), false, 0, false, 0, false},
        {"Count absurd", concat(head(0xFFFFFFFFu, 0xFFFFFFFFu), a, b), false, 0, false, 0, false},
        {"cut inside a record", cut, false, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuoteStore s;
        s.f.reset();
        writeBytes(s.file, c.bytes);
        s.open();
        const bool setAside = fs::exists(s.file + ".bad");
        EXPECT_EQ(setAside, !c.mapped && !c.bytes.empty());
        if (setAside) {
            EXPECT_EQ(readBytes(s.file + ".bad"), c.bytes);
        }
        EXPECT_EQ(s.f->Data() != nullptr, c.mapped);
        EXPECT_EQ(s.f->RecordCount(), c.records);
        if (c.records > 0) {
            if (c.loaded) {
                EXPECT_EQ(s.f->Buff(0).Code.ToString(), "000001");
            } else {
                EXPECT_TRUE(allZero(s.f->Buff().data(), size_t(c.records) * kQ));
            }
        }
        TstkDetailClientRec q;
        EXPECT_EQ(s.read("000001", q), c.loaded && c.records > 0) << "indexed at opening only when loaded";
        {
            TWriteLock<TBufferFile_ClientDetail> lock(*s.f);
            s.f->BuildIndex(true);
        }
        EXPECT_EQ(int(s.read("000001", q)) + int(s.read("300750", q)), c.foundAfterBuild);
        expectNoPointerOutsideTheView(s.index, *s.f);
        std::vector<TstkDetailClientRec> all;
        EXPECT_EQ(s.f->ReadBuffer(all), c.readAll);

        writeQuotes(*s.f, {"000001", "300750"});
        const auto bytes = s.bytes();
        ASSERT_EQ(bytes.size(), 149 + 2 * kQ);
        EXPECT_EQ(hexOf(bytes, 0, 149), kClientDetailHead);
        ASSERT_TRUE(s.read("300750", q));
        EXPECT_EQ(float(q.Close), 12.0f);
    }
}

TEST(BufferFile, RangedReadsAndWritesStayInsideTheView) {
    QuoteStore s;
    writeQuotes(s, {"000001", "300750"});
    const uint32_t size = 149 + 2 * kQ;
    uint8_t buf[160];
    s.f->ReadBuffer(0, buf, 149);
    EXPECT_EQ(hexOf(buf, 149), kClientDetailHead);
    s.f->ReadBuffer(size - 10, buf, 10);

    struct Case {
        int64_t pos;
        uint32_t len;
    };
    for (const Case c : {Case{size - 10, 11}, Case{400, 40}, Case{-1, 4}, Case{int64_t(size), 1}}) {
        try {
            s.f->ReadBuffer(c.pos, buf, c.len);
            ADD_FAILURE() << "read at " << c.pos << " did not raise";
        } catch (const EBufferFileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "读文件异常 File=" + s.f->FileName() + " Pos=" + std::to_string(c.pos) +
                          " Len=" + std::to_string(c.len) + " FileSize=" + std::to_string(size));
        }
    }
    EXPECT_THROW(s.f->WriteBuffer(size - 4, buf, 5), EBufferFileError);
    EXPECT_EQ(fs::file_size(s.file), size) << "a refused write does not grow the file";

    // A file nobody has opened yet is mapped by the read itself.
    TBufferFile_ClientDetail other(2, s.dir.file("data/sz/Other.dat"));
    storetest::writeBytes(other.FileName(), std::vector<uint8_t>(149 + 8, 0x5A));
    other.ReadBuffer(149, buf, 8);
    EXPECT_EQ(hexOf(buf, 8), "5a5a5a5a5a5a5a5a");
}

// After a rewrite with another count, or with other codes, no entry keeps an address in the old
// view (or in a record that now holds another stock). Run under AddressSanitizer.
TEST(BufferFile, RebuildWithAnotherCountLeavesNoPointerIntoTheOldView) {
    QuoteStore s;
    TBufferFile_CodeNameEx names(2, s.dir.file("data/sz/CodeNameEx.dat"));
    names.SetIndex(&s.index);
    names.Init(0);
    writeNames(names, {"000001", "000002", "000003"});
    writeQuotes(s, {"000001", "000002", "000003"});
    const uint8_t* oldView = s.f->Data();

    writeQuotes(s, {"000002", "000004"}, 50.0f);
    expectNoPointerOutsideTheView(s.index, *s.f);
    TstkDetailClientRec q;
    EXPECT_FALSE(s.read("000001", q));
    EXPECT_FALSE(s.read("000003", q));
    ASSERT_TRUE(s.read("000002", q));
    EXPECT_EQ(float(q.Close), 51.0f);
    ASSERT_TRUE(s.read("000004", q));
    EXPECT_EQ(float(q.Close), 52.0f);
    EXPECT_EQ(s.index.Slot(1)->Get(qiDetail), nullptr);
    (void)oldView;

    // Same count, another code: the view stays, so the writer rebuilds (as its cycle does), and
    // the leaving code no longer finds the newcomer's record.
    writeQuotes(s, {"000002", "000005"}, 60.0f);
    {
        TWriteLock<TBufferFile_ClientDetail> lock(*s.f);
        s.f->BuildIndex(true);
    }
    EXPECT_FALSE(s.read("000004", q));
    ASSERT_TRUE(s.read("000005", q));
    EXPECT_EQ(q.Code.ToString(), "000005");
    expectNoPointerOutsideTheView(s.index, *s.f);

    // The other kind's pointers are untouched and still read the code table.
    TstkCodeNameEx n;
    TReadLock<TBufferFile_CodeNameEx> lock(names);
    ASSERT_TRUE(names.ReadRecordBufferByCode("000003", &n, sizeof n));
    EXPECT_EQ(n.Code.ToString(), "000003");
}

TEST(BufferFile, AFailedRecreationRaisesAndLeavesNoPointerBehind) {
    QuoteStore s;
    writeQuotes(s, {"000001", "300750"});
    // Another program puts a folder where the file was: the file cannot be made again.
    fs::remove(s.file);
    fs::create_directories(fs::path(s.file) / "blocker");
    try {
        writeQuotes(s, {"000001", "300750", "600000"});
        ADD_FAILURE() << "no exception";
    } catch (const EBufferFileError& e) {
        EXPECT_EQ(std::string(e.what()), s.f->FileName() + " 初始化文件异常");
    }
    for (uint32_t n = 0; n < s.index.SlotCount(); ++n) {
        if (const auto* e = s.index.Slot(n)) {
            EXPECT_EQ(e->Get(qiDetail), nullptr);
        }
    }
    TstkDetailClientRec q;
    EXPECT_FALSE(s.read("300750", q));
    EXPECT_EQ(s.f->Data(), nullptr);
}

TEST(BufferFile, OneWriterPerFile) {
    QuoteStore s;
    writeQuotes(s, {"000001", "300750"});
    TBufferFile_ClientDetail second(2, s.file);
    second.SetIndex(&s.index);
    EXPECT_FALSE(second.Init(0)) << "writing is denied to others while the file is open";
    EXPECT_EQ(second.RecordCount(), 0);
    EXPECT_EQ(second.Head(), nullptr);
}

TEST(BufferFile, NamesResolveToTheSpellingOnDisk) {
    testutil::TempDir dir;
    const TstkDetailClientRec a = quote("000001", 1.0f);
    writeBytes(dir.path() / "Data/SZ/detail.DAT", concat(header(3, 1, kQ, 2), a));
    TstkQuickIndex index;
    TBufferFile_ClientDetail f(2, dir.file("data/sz/Detail.dat"));
    EXPECT_EQ(f.FileName(), (dir.path() / "Data/SZ/detail.DAT").string());
    f.SetIndex(&index);
    EXPECT_TRUE(f.Init(0));
    f.BuildIndex(false);
    TstkDetailClientRec q;
    EXPECT_TRUE(f.ReadRecordBufferByCode("000001", &q, sizeof q));
    writeQuotes(f, {"000001", "000002"});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "Data/SZ"), fs::directory_iterator()), 1);
}

// Readers under the read lock keep finding whole, right records while the writer resizes the
// file under the write lock (each resize replaces the view).
TEST(BufferFile, ReadersNeverMeetAStaleViewWhileTheWriterResizes) {
    QuoteStore s;
    auto codeOf = [](int i) {
        char c[8];
        std::snprintf(c, sizeof c, "%06d", i);
        return std::string(c);
    };
    auto write = [&](int n) {
        TWriteLock<TBufferFile_ClientDetail> lock(*s.f);
        s.f->SetRecordCount(n);
        for (int i = 0; i < n; ++i) s.f->Buff(i) = quote(codeOf(i + 1).c_str(), float(i + 1));
        s.f->WriteBuffer();
        s.f->WriteHead(20240105, 93000, 0, false);
    };
    write(40);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, hits{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            for (int k = 0; !stop; ++k) {
                const int i = (k * 7 + r) % 80;
                TstkDetailClientRec q;
                if (s.read(codeOf(i + 1), q)) {
                    ++hits;
                    if (q.Code.ToString() != codeOf(i + 1) || float(q.Close) != float(i + 1)) ++wrong;
                }
            }
        });
    }
    for (int round = 0; round < 200; ++round) write(round % 2 ? 40 : 80);
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(hits, 0);
}

TEST(BufferFile, ADestroyedFileLeavesNoPointerBehind) {
    QuoteStore s;
    writeQuotes(s, {"000001", "300750"});
    TBufferFile_CodeNameEx names(2, s.dir.file("data/sz/CodeNameEx.dat"));
    names.SetIndex(&s.index);
    names.Init(0);
    writeNames(names, {"300750"});
    ASSERT_NE(s.index.Slot(300750)->Get(qiDetail), nullptr);
    s.f.reset();
    EXPECT_EQ(s.index.Slot(300750)->Get(qiDetail), nullptr);
    EXPECT_EQ(s.index.Slot(1)->Get(qiDetail), nullptr);
    EXPECT_NE(s.index.Slot(300750)->Get(qiCodeName), nullptr) << "the other kinds keep theirs";
}
