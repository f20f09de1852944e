/*
 * Exercises memory-mapped files, lists of named mappings and the file stream with its sharing
 * locks, using real files in a temporary folder for each test. A mapping object is built with a
 * name and mode, and OpenMapFile then opens, sizes and maps it; the tests check the outcome
 * through the view, the file on disk and the kernel's list of mappings. Order matters where locks
 * are involved: a holder has to let go before a conflicting open can succeed. The folder for named
 * mappings is shared static state, so the tests that set it clear it at the end.
 */
#include "MemMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>

#include "FileStream.h"
#include "testUtil.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRW = fmOpenReadWrite | fmShareDenyWrite;  // how the store's buffer files open

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// test opens it.
void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// A plain ifstream takes no lock, so this works even while a TFileStream or mapping holds the
// file.
std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Permissions of the mapping that starts at p, from /proc/self/maps ("rw-s", "r--s", ...).
std::string mapPerms(const void* p) {
    // A line looks like "7f12a000-7f12b000 rw-s ...". The dash in the search text makes the whole
    // start address match, and the four characters after the first space are the permissions. A
    // pointer into the middle of a mapping finds nothing and gives an empty string.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    char start[32];
    std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(p));
    while (std::getline(maps, line))
        if (line.rfind(start, 0) == 0) return line.substr(line.find(' ') + 1, 4);
    return {};
}

}  // namespace

TEST(MemMap, EmptyFileCannotBeMappedAtItsPresentSize) {
    testutil::TempDir dir;
    const auto name = dir.file("empty.dat");
    writeFile(name, "");
    TMemMapFile m(name, kRW, "");
    // Size 0 asks for the file's present length, and a mapping of no bytes cannot exist. The
    // failed call must also close the file it opened, hence handle -1 and no stream.
    EXPECT_FALSE(m.OpenMapFile(0));
    EXPECT_EQ(m.FileStream(), nullptr);
    EXPECT_EQ(m.Data(), nullptr);
    EXPECT_EQ(m.MapHandle(), 0);
    EXPECT_EQ(m.FileHandle(), -1);

    TMemMapFile missing(dir.file("missing.dat"), kRW, "");
    // kRW opens an existing file only; the failed call must not leave a new one behind.
    EXPECT_FALSE(missing.OpenMapFile(100));
    EXPECT_FALSE(fs::exists(dir.file("missing.dat")));
}

TEST(MemMap, LargerSizeExtendsTheFileWithZeros) {
    testutil::TempDir dir;
    const auto name = dir.file("grow.dat");
    writeFile(name, "");
    TMemMapFile m(name, kRW, "");
    ASSERT_TRUE(m.OpenMapFile(1000));
    // Size reports the bytes asked for, not the whole pages the kernel maps.
    EXPECT_EQ(m.Size(), 1000u);
    EXPECT_EQ(fs::file_size(name), 1000u);
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(m.Data()[i], 0) << i;
    // The final s means shared: writes reach the file. A private mapping would show p.
    EXPECT_EQ(mapPerms(m.Data()), "rw-s");
    EXPECT_NE(m.MapHandle(), 0);
    EXPECT_GE(m.FileHandle(), 0);
}

TEST(MemMap, ModeZeroMapsReadOnlyAtTheFileSize) {
    testutil::TempDir dir;
    const auto name = dir.file("ro.dat");
    writeFile(name, std::string(500, 'x'));
    TMemMapFile m(name, 0, "");
    ASSERT_TRUE(m.OpenMapFile(0));
    EXPECT_EQ(m.Size(), 500u);
    EXPECT_EQ(m.Data()[499], 'x');
    EXPECT_EQ(mapPerms(m.Data()), "r--s");
    m.FreeMapping();
    // A read-only mapping cannot extend its file.
    TMemMapFile bigger(name, 0, "");
    EXPECT_FALSE(bigger.OpenMapFile(600));
    EXPECT_EQ(fs::file_size(name), 500u);
    // A smaller size maps the first bytes only.
    TMemMapFile smaller(name, kRW, "");
    ASSERT_TRUE(smaller.OpenMapFile(100));
    EXPECT_EQ(smaller.Size(), 100u);
    EXPECT_EQ(fs::file_size(name), 500u);
}

TEST(MemMap, CreatedGrownRemappedAndReadBackByASecondMapping) {
    testutil::TempDir dir;
    const auto name = dir.file("store.dat");
    {
        // Created anew (a file that was there is emptied first).
        writeFile(name, "old bytes");
        // The block ends the first mapping's life, so its lock is gone before the file is opened
        // again below. fmCreate must drop "old bytes": without that, the first byte would be 'o'
        // instead of 0.
        TMemMapFile m(name, fmCreate | fmShareDenyWrite, "");
        ASSERT_TRUE(m.OpenMapFile(4096));
        EXPECT_EQ(m.Data()[0], 0);
        // The cast keeps the low 8 bits, so i = 37 stores 259 - 256 = 3. Since 7 is odd, all 256
        // byte values occur before the pattern repeats, which exposes data shifted by less than
        // that.
        for (uint32_t i = 0; i < 4096; ++i) m.Data()[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_EQ(fs::file_size(name), 4096u);
    TMemMapFile m(name, kRW, "");
    ASSERT_TRUE(m.OpenMapFile(8192));  // grown
    for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(m.Data()[i], static_cast<uint8_t>(i * 7)) << i;
    for (uint32_t i = 4096; i < 8192; ++i) ASSERT_EQ(m.Data()[i], 0) << i;
    std::memcpy(m.Data() + 8000, "VIEW", 4);
    // Written through the stream past the view: the file grows, the view stays.
    m.SetPosition(8192);
    // Six bytes written at 8192 end at 8198, just behind the mapped range.
    m.WriteBuffer("STREAM", 6);
    EXPECT_EQ(m.GetPosition(), 8198);
    EXPECT_EQ(fs::file_size(name), 8198u);
    // Remap keeps the size the mapping was opened with, 8192, although the file now has 8198
    // bytes. What was written through the old view must still be there.
    ASSERT_TRUE(m.Remap());
    EXPECT_EQ(m.Size(), 8192u);
    EXPECT_EQ(std::memcmp(m.Data() + 8000, "VIEW", 4), 0);

    // While the first holds the file denying writes, an open that wants it alone is refused.
    TMemMapFile other(name, 0, "");
    EXPECT_FALSE(other.OpenMapFile(0));
    // This gives up the file as well as the view; without it, the open of second would be refused
    // like the one above.
    m.FreeMapping();
    EXPECT_EQ(m.Data(), nullptr);
    m.FreeMapping();  // closed: nothing to do

    TMemMapFile second(name, 0, "");
    ASSERT_TRUE(second.OpenMapFile(0));
    // Size 0 now takes in the whole file, including the six bytes the earlier view could not show.
    ASSERT_EQ(second.Size(), 8198u);
    for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(second.Data()[i], static_cast<uint8_t>(i * 7)) << i;
    EXPECT_EQ(std::memcmp(second.Data() + 8000, "VIEW", 4), 0);
    EXPECT_EQ(std::memcmp(second.Data() + 8192, "STREAM", 6), 0);
}

TEST(MemMap, SharedMappingsSeeEachOthersWrites) {
    testutil::TempDir dir;
    const auto name = dir.file("shared.dat");
    writeFile(name, std::string(64, '\0'));
    // Both opens have to deny nothing; with kRW the second would be refused while the first holds
    // the file.
    TMemMapFile a(name, fmOpenReadWrite | fmShareDenyNone, "");
    TMemMapFile b(name, fmOpenReadWrite | fmShareDenyNone, "");
    ASSERT_TRUE(a.OpenMapFile(0));
    ASSERT_TRUE(b.OpenMapFile(0));
    std::memcpy(a.Data() + 10, "600000", 6);
    EXPECT_EQ(std::memcmp(b.Data() + 10, "600000", 6), 0);
    // An ordinary read sees the write without a flush, because on Linux shared mappings and file
    // reads use the same page cache.
    EXPECT_EQ(readFile(name).substr(10, 6), "600000");
}

TEST(MemMap, StreamWithoutOpenFileIsAnError) {
    // The constructor opens nothing, so stream calls before a successful OpenMapFile have no file
    // to work on and throw.
    TMemMapFile m("", 2, "");
    EXPECT_THROW(m.WriteBuffer("x", 1), EMMFError);
    EXPECT_THROW(m.SetPosition(1), EMMFError);
    EXPECT_FALSE(m.OpenMapFile(0));  // neither a file nor a name
}

TEST(MemMap, NamedMappingsWithoutAFile) {
    testutil::TempDir dir;
    // The folder applies to all mapping objects in the process, so it is set before any are opened
    // and cleared at the end.
    TMemMapFile::SetNamedMappingFolder(dir.path());
    TMemMapFile writer("", fmOpenReadWrite, "HQ_SH");
    // The writer has to come first: Add opens existing mappings and does not create them.
    // FileHandle stays -1 even though the mapping is backed by HQ_SH.mmf in the folder.
    ASSERT_TRUE(writer.OpenMapFile(4096));
    EXPECT_EQ(writer.FileHandle(), -1);
    std::memcpy(writer.Data(), "HEAD", 4);

    TMemMapFileList list;
    EXPECT_EQ(list.Add("HQ_SH"), 0);
    // Add answers the new index, or -1 when nothing was added; after three refusals Count is still
    // 1.
    EXPECT_EQ(list.Add("HQ_SZ"), -1);    // no such mapping
    EXPECT_EQ(list.Add("../evil"), -1);  // never leaves the folder
    EXPECT_EQ(list.Add(".."), -1);
    EXPECT_EQ(list.Count(), 1);
    // Names in the list are found without regard to case.
    EXPECT_EQ(list.IndexOf("hq_sh"), 0);
    TMemMapFile* reader = list.GetObjects(0);
    EXPECT_EQ(reader->Size(), 4096u);
    EXPECT_EQ(std::memcmp(reader->Data(), "HEAD", 4), 0);
    EXPECT_EQ(mapPerms(reader->Data()), "r--s");
    EXPECT_TRUE(fs::exists(dir.path() / "HQ_SH.mmf"));
    // A local list does not install itself as the global one.
    EXPECT_EQ(MMFList, nullptr);
    TMemMapFile::SetNamedMappingFolder({});
}

TEST(MemMap, MappingListFromTheConfigurationsHQElement) {
    testutil::TempDir dir;
    TMemMapFile::SetNamedMappingFolder(dir.path());
    // Keeps both writers open until the test ends, so the names exist while the lists look them
    // up.
    std::vector<std::unique_ptr<TMemMapFile>> writers;
    for (const char* n : {"HQ_SH", "HQ_SZ"}) {
        writers.push_back(std::make_unique<TMemMapFile>("", fmOpenReadWrite, n));
        ASSERT_TRUE(writers.back()->OpenMapFile(4096));
        std::memcpy(writers.back()->Data(), n, 5);
    }
    const auto cfg = dir.file("mmf.xml");
    // Comments and text between the elements are no children; an unknown name is left out.
    writeFile(cfg,
              "<?xml version=\"1.0\"?>\n<Config><Other><Map MapName=\"HQ_OTHER\"/></Other>\n"
              "<HQ>\n  <!-- both markets -->\n  <SH MapName=\"HQ_SH\"/>text<Missing MapName=\"HQ_NONE\"/>\n"
              "  <SZ MapName=\"HQ_SZ\" Size=\"4096\"/>\n</HQ></Config>\n");
    TMemMapFileList list;
    // Of the three children of HQ, the one without a mapping is skipped and leaves no gap: HQ_SZ
    // gets index 1. HQ_OTHER is not considered, as it stands under another element.
    EXPECT_EQ(list.LoadMMFConfig(cfg), 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(0), "HQ_SH");
    EXPECT_EQ(list.Strings(1), "HQ_SZ");
    EXPECT_EQ(std::memcmp(list.GetObjects(1)->Data(), "HQ_SZ", 5), 0);
    EXPECT_EQ(mapPerms(list.GetObjects(0)->Data()), "r--s");

    // Each message must contain the configuration's path and the text in why. For broken XML only
    // the start is fixed, since the rest is the parser's wording. Element names are matched by
    // case, so <hq> does not count, and children are numbered from 1.
    struct {
        const char* name;
        const char* xml;  // null: no file at all
        const char* why;
    } bad[] = {
        {"no file", nullptr, "no such file"},
        {"not XML", "<Config><HQ>", "mmf.xml\": "},
        {"no HQ element", "<Config><hq><SH MapName=\"HQ_SH\"/></hq></Config>", "no element \"HQ\""},
        {"HQ below another element", "<Config><X><HQ><SH MapName=\"HQ_SH\"/></HQ></X></Config>",
         "no element \"HQ\""},
        {"a child without the attribute",
         "<Config><HQ><SH MapName=\"HQ_SH\"/><SZ Name=\"HQ_SZ\"/></HQ></Config>",
         "element 2 <SZ> of \"HQ\" has no attribute \"MapName\""},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file, so that a null xml really means there is none.
        fs::remove(cfg);
        if (c.xml) writeFile(cfg, c.xml);
        TMemMapFileList l;
        try {
            l.LoadMMFConfig(cfg);
            // ADD_FAILURE records the failure and carries on, so the count below is checked as
            // well.
            ADD_FAILURE() << "accepted";
        } catch (const EMMFError& e) {
            EXPECT_NE(std::string(e.what()).find(cfg), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        EXPECT_EQ(l.Count(), 0);  // a bad list adds nothing, not even the names before the fault
    }
    list.GetObjects(0)->FreeMapping();
    TMemMapFile::SetNamedMappingFolder({});
}

TEST(FileStream, SharingModesBetweenOpens) {
    testutil::TempDir dir;
    const auto name = dir.file("day.dat");
    writeFile(name, "0123456789");
    struct Case {
        uint16_t first, second;
        bool secondOpens;
    };
    // The rows follow shared and exclusive locks: a reader denying writes shares, while a writer
    // or an exclusive open wants the file alone. fmShareDenyNone stays out of it, neither refused
    // by a holder nor blocking a later exclusive open.
    const Case cases[] = {
        {fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite,
         false},  // writer holds: reader refused
        {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyWrite,
         false},                                                               // reader holds: writer refused
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},  // two readers
        {fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},  // a reader that allows all
        {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
        {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareExclusive, true},
    };
    for (const auto& c : cases) {
        // first is rebuilt in each round and lets go at its end, so no lock carries over to the
        // next case.
        TFileStream first(name, c.first);
        bool opened = true;
        try {
            TFileStream second(name, c.second);
        } catch (const EFOpenError&) {
            opened = false;
        }
        EXPECT_EQ(opened, c.secondOpens) << std::hex << c.first << " / " << c.second;
    }
    // A refused create leaves the holder's bytes alone.
    {
        TFileStream holder(name, fmOpenReadWrite | fmShareDenyWrite);
        // The file may be emptied only once the lock is won; truncating as part of the open would
        // lose the holder's data even though the create fails.
        EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
    }
    EXPECT_EQ(readFile(name), "0123456789");
}

// A program opening its store right after a crash waits a bounded time for the lock a killed
// predecessor's last mapping still holds, and fails as before when the holder stays.
TEST(FileStream, OpenWaitsForAConflictingLockOnlyAsLongAsTheLockWait) {
    testutil::TempDir dir;
    const auto name = dir.file("day.dat");
    writeFile(name, "0123456789");
    {
        // The wait is in force while this object lives. It is short because the holder stays put
        // here, so the full time has to run out.
        const TFileLockWait wait(std::chrono::milliseconds(20));
        TFileStream holder(name, fmOpenReadWrite | fmShareDenyWrite);
        EXPECT_THROW(TFileStream(name, fmOpenReadWrite | fmShareDenyWrite), EFOpenError);
    }

    // One minute is an upper limit, not a delay: the open goes on once the holder is gone. It is
    // set before the task starts so that the task's open falls under it.
    const TFileLockWait wait(std::chrono::minutes(1));
    auto holder = std::make_unique<TFileStream>(name, fmOpenReadWrite | fmShareDenyWrite);
    std::promise<void> started;
    // A deferred task would not start before get(), and the wait on started would then never end.
    auto opened = std::async(std::launch::async, [&] {
        // Tells only that the task is running, not that it is already waiting for the lock. Either
        // order must end in a successful open.
        started.set_value();
        TFileStream second(name, fmOpenReadWrite | fmShareDenyWrite);
        return readFile(name);
    });
    started.get_future().wait();
    holder.reset();
    // get() passes on an exception from the task, so an open that gave up would fail the test
    // here.
    EXPECT_EQ(opened.get(), "0123456789");
}

TEST(FileStream, ReadWriteSeekAndErrors) {
    testutil::TempDir dir;
    const auto name = dir.file("s.dat");
    TFileStream s(name, fmCreate);
    s.WriteBuffer("abcdef", 6);
    EXPECT_EQ(s.Size(), 6);
    // Two back from the end of 6 is 4, leaving "ef". Read may return fewer bytes than asked for,
    // while ReadBuffer throws when it cannot fill the request.
    EXPECT_EQ(s.Seek(-2, soEnd), 4);
    // The zeros close the string after a short read, which EXPECT_STREQ relies on.
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 2u);
    EXPECT_STREQ(buf, "ef");
    s.SetPosition(0);
    EXPECT_THROW(s.ReadBuffer(buf, 7), EReadError);
    // Cutting the file to 3 bytes also leaves the position at the new end.
    s.SetSize(3);
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Position(), 3);
    // s still has the file open, so this reader must deny nothing to get in.
    TFileStream ro(name, fmOpenRead | fmShareDenyNone);
    EXPECT_THROW(ro.WriteBuffer("x", 1), EWriteError);
    EXPECT_THROW(TFileStream(dir.file("none"), fmOpenRead), EFOpenError);
    // Linux lets a directory be opened for reading, so the stream has to refuse it by itself.
    EXPECT_THROW(TFileStream(dir.path().string(), fmOpenRead | fmShareDenyNone), EFOpenError);
}
