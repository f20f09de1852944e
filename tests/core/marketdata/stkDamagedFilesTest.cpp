// Store files found damaged on disk: a file whose size disagrees with its header is reported once
// and set aside (renamed, never deleted), and the store opens as it would without it, so that
// its data are asked for whole again. Fixture files come from damagedStoreFiles.py (Python
// struct), written apart from the store code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileStream.h"
#include "stkBufferFiles.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"
#include "storeTestUtil.h"
#include "testUtil.h"

namespace fs = std::filesystem;
using storetest::readBytes;

namespace {

std::mutex g_lock;
std::vector<std::string> g_log;
void note(std::string_view text) {
    std::lock_guard lock(g_lock);
    g_log.emplace_back(text);
}

struct LogCapture {
    LogCapture() {
        g_log.clear();
        bufferfile::SetBuffFileLogProc(&note);
    }
    ~LogCapture() { bufferfile::SetBuffFileLogProc(nullptr); }
    // Lines reporting damage.
    std::vector<std::string> damaged() const {
        std::vector<std::string> out;
        for (const auto& l : g_log)
            if (l.find("is damaged") != std::string::npos) out.push_back(l);
        return out;
    }
};

const testutil::TempDir& fixtures() {
    static const testutil::TempDir dir;
    static const bool made = [] {
        const std::string cmd =
            std::string("python3 '") + DAMAGED_STORE_SCRIPT + "' '" + dir.path().string() + "'";
        return std::system(cmd.c_str()) == 0;
    }();
    EXPECT_TRUE(made) << "damagedStoreFiles.py failed";
    return dir;
}

// Opens a buffer file of one kind the way the store does, and answers its record count and
// whether something is mapped.
struct Opened {
    int records = 0;
    bool mapped = false;
};
using Opener = std::function<Opened(const std::string& file)>;

template <class F>
Opened openKind(const std::string& file) {
    TstkQuickIndex index(TstkQuickIndex::DefaultSlotCount);
    F f(2, file);
    f.SetIndex(&index);
    f.Init(0);
    f.BuildIndex(false);
    return {f.RecordCount(), f.Data() != nullptr};
}

struct Kind {
    const char* name;
    Opener open;
};
const Kind kKinds[] = {
    {"codename", &openKind<TBufferFile_CodeNameEx>},
    {"detail", &openKind<TBufferFile_ClientDetail>},
    {"minute", &openKind<TBufferFile_MinuteKData>},
    {"ilvominute", &openKind<TBufferFile_IlvoDataMinute>},
};
const char* const kDamages[] = {"short", "half", "tiny", "garbage", "count"};

}  // namespace

TEST(DamagedStoreFiles, SoundFilesLoadWithoutAWord) {
    for (const auto& k : kKinds) {
        testutil::TempDir dir;
        const std::string file = dir.file("data/sz/store.dat");
        fs::create_directories(fs::path(file).parent_path());
        fs::copy_file(fixtures().path() / (std::string(k.name) + ".good"), file);
        LogCapture log;
        const Opened o = k.open(file);
        EXPECT_EQ(o.records, 2) << k.name;
        EXPECT_TRUE(o.mapped) << k.name;
        EXPECT_TRUE(log.damaged().empty()) << k.name;
        EXPECT_FALSE(fs::exists(file + ".bad")) << k.name;
    }
}

TEST(DamagedStoreFiles, DamagedBufferFilesAreReportedOnceAndSetAside) {
    for (const auto& k : kKinds) {
        for (const char* damage : kDamages) {
            SCOPED_TRACE(std::string(k.name) + "." + damage);
            testutil::TempDir dir;
            const std::string file = dir.file("data/sz/store.dat");
            fs::create_directories(fs::path(file).parent_path());
            const fs::path fixture = fixtures().path() / (std::string(k.name) + "." + damage);
            fs::copy_file(fixture, file);
            const auto damagedBytes = readBytes(fixture);
            LogCapture log;
            const Opened o = k.open(file);
            // Opened as a missing file: no record of the damaged one is used.
            EXPECT_EQ(o.records, 0);
            EXPECT_FALSE(o.mapped);
            ASSERT_EQ(log.damaged().size(), 1u);
            EXPECT_NE(log.damaged()[0].find(file + ".bad"), std::string::npos) << log.damaged()[0];
            EXPECT_EQ(readBytes(file + ".bad"), damagedBytes);
            // The next start finds a fresh file: nothing more to report.
            k.open(file);
            EXPECT_EQ(log.damaged().size(), 1u);
            // Damaged again later: the earlier copy is kept, the new one goes beside it.
            fs::remove(file);
            fs::copy_file(fixture, file);
            k.open(file);
            EXPECT_EQ(log.damaged().size(), 2u);
            EXPECT_EQ(readBytes(file + ".bad"), damagedBytes);
            EXPECT_EQ(readBytes(file + ".bad.2"), damagedBytes);
        }
    }
}

TEST(DamagedStoreFiles, DamagedExRightsJournalIsSetAsideAndStartsEmpty) {
    const uint32_t kBatch = sizeof(TstkCQRec2_Data);
    {
        testutil::TempDir dir;
        const std::string file = dir.file("other/CQData.Dat");
        fs::create_directories(fs::path(file).parent_path());
        fs::copy_file(fixtures().path() / "cq.good", file);
        LogCapture log;
        TStoreHeaderFile j(file, kBatch);
        j.RemapFile();
        ASSERT_NE(j.GetHead(), nullptr);
        EXPECT_EQ(+j.GetHead()->Count, 17u);
        EXPECT_EQ(+j.GetHead()->Date, 20240105u);
        EXPECT_NE(j.GetRecords(1), nullptr);
        EXPECT_TRUE(log.damaged().empty());
    }
    for (const char* damage : kDamages) {
        SCOPED_TRACE(damage);
        testutil::TempDir dir;
        const std::string file = dir.file("other/CQData.Dat");
        fs::create_directories(fs::path(file).parent_path());
        const fs::path fixture = fixtures().path() / (std::string("cq.") + damage);
        fs::copy_file(fixture, file);
        LogCapture log;
        TStoreHeaderFile j(file, kBatch);
        j.RemapFile();
        // An empty journal: the next request asks for every ex-rights event again.
        ASSERT_NE(j.GetHead(), nullptr);
        EXPECT_EQ(+j.GetHead()->Count, 0u);
        EXPECT_EQ(+j.GetHead()->Date, 0u);
        EXPECT_EQ(+j.GetHead()->Len, 0u);
        EXPECT_EQ(j.GetRecords(0), nullptr);
        EXPECT_EQ(fs::file_size(file), 149u);
        ASSERT_EQ(log.damaged().size(), 1u);
        EXPECT_EQ(readBytes(file + ".bad"), readBytes(fixture));
        j.RemapFile();
        EXPECT_EQ(log.damaged().size(), 1u);
    }
}

// A sound journal another open holds locked (a killed server's last mapping the system has not yet
// let go of, or a second server on the same folder) was judged by a header it could not read and
// set aside: it is left as it is, and maps once the lock is gone.
TEST(DamagedStoreFiles, JournalInUseByAnotherOpenIsLeftAsItIs) {
    testutil::TempDir dir;
    const std::string file = dir.file("other/CQData.Dat");
    fs::create_directories(fs::path(file).parent_path());
    fs::copy_file(fixtures().path() / "cq.good", file);
    const auto before = readBytes(file);
    LogCapture log;
    TStoreHeaderFile j(file, sizeof(TstkCQRec2_Data));
    {
        TFileStream holder(file, fmOpenReadWrite | fmShareExclusive);
        j.RemapFile();
        EXPECT_EQ(j.GetHead(), nullptr);
        EXPECT_EQ(j.GetRecords(0), nullptr);
        EXPECT_FALSE(j.AppendBatch(std::vector<uint8_t>(sizeof(TstkCQRec2_Data)).data(), 20240108));
    }
    EXPECT_TRUE(log.damaged().empty());
    EXPECT_FALSE(fs::exists(file + ".bad"));
    EXPECT_EQ(readBytes(file), before);
    j.RemapFile();
    ASSERT_NE(j.GetHead(), nullptr);
    EXPECT_EQ(+j.GetHead()->Count, 17u);
}
