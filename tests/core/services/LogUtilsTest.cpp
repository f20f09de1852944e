/*
 * Checks a log that appends entries to one file per day under the Log folder, reports them through
 * an event, and goes on without throwing when the file can't be had. The tests set the log's
 * clock, so the file name and the stamp are known, and then compare the raw bytes on disk. File
 * access is tested as well: exclusive and shared logs on the same file, the change of day, reading
 * back, and entries from several threads. Reports about unwritable logs are kept outside the log
 * object, so the tests that count them reset them before and after.
 */
#include "LogUtils.h"
#include "UnwritableReport.h"

#include "messageCapture.h"

#include <gtest/gtest.h>

#include "testDir.h"

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The fixed time behind both the stamp below and the default file name 20240105.log.
const QDateTime kMorning(QDate(2024, 1, 5), QTime(9, 8, 7));
const std::string kStamp = "2024-01-05 09:08:07";

// Binary mode and no decoding, so line ends and encoding are compared byte for byte.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A log made inside a test is destroyed before TearDown runs, so its file is closed by the time
// the folder is removed.
class TLogSystemTest : public ::testing::Test {
protected:
    void SetUp() override { base = freshTestDir("velmora-log-"); }
    void TearDown() override { fs::remove_all(base); }

    // The clock holds its own copy of the time, so every entry of this log gets the same stamp; a
    // test that needs time to move sets its own clock.
    std::unique_ptr<TLogSystem> makeLog(bool exclusive = true, QDateTime at = kMorning) {
        auto log = std::make_unique<TLogSystem>(base, exclusive);
        log->SetClock([at] { return at; });
        return log;
    }
    fs::path dayFile(const char* name = "20240105.log") const { return base / "Log" / name; }

    fs::path base;
};

// One event as the handler received it, kept for checking after the calls.
struct Event {
    int type;
    QDateTime time;
    QString info;
};

}  // namespace

// The files are for people on Linux: UTF-8 text, LF line ends, the texts as the system has them.
TEST_F(TLogSystemTest, WritesStampTabAndUtf8TextWithLfIntoTheDaysFile) {
    auto log = makeLog();
    EXPECT_FALSE(fs::exists(dayFile()));  // nothing is opened before the first entry
    // The three flags are: put the stamp and a tab in front, end the line, and suppress the event.
    log->AddLog(QStringLiteral("中文 x"), true, true, false);
    log->AddLog(QStringLiteral("系统提示"), true, true, false);
    EXPECT_EQ(log->GetLogFileName(), dayFile());
    // The file starts directly with the stamp, with no byte order mark.
    EXPECT_EQ(readBytes(dayFile()), kStamp + "\t\xE4\xB8\xAD\xE6\x96\x87 x\n" + kStamp +
                                        "\t\xE7\xB3\xBB\xE7\xBB\x9F\xE6\x8F\x90\xE7\xA4\xBA\n");
}

TEST_F(TLogSystemTest, FlagsControlStampAndLineEnd) {
    auto log = makeLog();
    log->AddLog(QStringLiteral("x"), false, false, false);
    EXPECT_EQ(readBytes(dayFile()), "x");  // just the one byte
    log->AddLog(QStringLiteral("y"), false, true, false);
    log->AddEof();
    // "y" brings its own line end and AddEof adds another, hence the two.
    EXPECT_EQ(readBytes(dayFile()), "xy\n\n");  // the end of file ends the open line
}

TEST_F(TLogSystemTest, FixedEntriesWriteTheirTextsAndReturnTheirResults) {
    auto log = makeLog();
    std::vector<QString> events;
    log->SetOnAddLog(
        [&](TLogSystem*, int, const QDateTime&, const QString& info) { events.push_back(info); });
    struct Case {
        std::function<bool()> call;
        bool result;
        std::string bytes;
        bool event;
    };
    // AddLogTrue_Fail swaps the words but not the result: given true it writes "Fail:" and still
    // returns true. The calls differ in other ways too: AddLogOk has a stamp, no line end and no
    // event, while AddLogFail has no stamp, ends its line and fires the event.
    const Case cases[] = {
        {[&] { return log->AddLogTrue_OK(true, QStringLiteral("a")); }, true, kStamp + "\tOk: a", true},
        {[&] { return log->AddLogTrue_OK(false, QStringLiteral("a")); }, false, kStamp + "\tFail: a", true},
        {[&] { return log->AddLogTrue_Fail(true, QStringLiteral("a")); }, true, kStamp + "\tFail:a", true},
        {[&] { return log->AddLogTrue_Fail(false, QStringLiteral("a")); }, false, kStamp + "\tOk:a", true},
        {[&] { return log->AddLogOk(); }, true, kStamp + "\tOk", false},
        {[&] { return log->AddLogFail(); }, false, "Fail\n", true},
        {[&] { return log->AddLog(true, QStringLiteral("T"), QStringLiteral("F"), false, true); }, true,
         "T\n", true},
        {[&] { return log->AddLog(false, QStringLiteral("T"), QStringLiteral("F"), false, true); }, false,
         "F\n", true},
    };
    std::string expected;
    for (const Case& c : cases) {
        std::size_t before = events.size();
        EXPECT_EQ(c.call(), c.result) << c.bytes;
        // All cases write to the same file, so the expected bytes pile up; entries without a line
        // end run on into the next one.
        expected += c.bytes;
        EXPECT_EQ(readBytes(dayFile()), expected);
        EXPECT_EQ(events.size(), before + (c.event ? 1 : 0)) << c.bytes;
    }
}

TEST_F(TLogSystemTest, EventGetsStampedTextWithoutLineEndAndFiresSuppressedOnlyInDebugMode) {
    auto log = makeLog();
    std::vector<Event> events;
    log->SetOnAddLog([&](TLogSystem* sender, int type, const QDateTime& time, const QString& info) {
        EXPECT_EQ(sender, log.get());
        events.push_back({type, time, info});
    });
    log->AddLog(QStringLiteral("one"), true, true, false);
    log->AddLog(QStringLiteral("two"), true, true, true);  // suppressed
    log->SetDebugMode(true);
    // Suppressed like "two", but debug mode is on by now, so its event fires. Without the stamp
    // flag the event text is the bare text.
    log->AddLog(QStringLiteral("three"), false, true, true);
    ASSERT_EQ(events.size(), 2u);
    // Entries without a type of their own report -1.
    EXPECT_EQ(events[0].type, -1);
    EXPECT_EQ(events[0].time, kMorning);
    EXPECT_EQ(events[0].info, QString::fromStdString(kStamp) + QStringLiteral("\tone"));
    EXPECT_EQ(events[1].info, QStringLiteral("three"));
}

// A log that cannot be written (its folder cannot be made: a file stands in its place) says so
// once, with the place, however many entries come; every entry goes on trying, and the first
// one that can be written is.
TEST_F(TLogSystemTest, UnwritableLogIsSaidOnceWithItsPlace) {
    // The reports outlive a single log, so leftovers from another test would spoil the count.
    ResetUnwritableReports();
    std::ofstream(base / "Log") << "not a folder";
    auto log = makeLog();
    for (int i = 0; i < 44; ++i) log->AddLog(QStringLiteral("entry %1").arg(i), true, true, false);
    const QStringList said = UnwritableReports();
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QString::fromUtf8("无法写入日志: "))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QString::fromStdString(dayFile().string()))) << said[0].toStdString();
    fs::remove(base / "Log");
    // With the obstacle gone, this entry makes the folder and opens the file. The 44 lost entries
    // are not written later: the file holds "kept" alone.
    log->AddLog(QStringLiteral("kept"), false, true, false);
    EXPECT_EQ(readBytes(dayFile()), "kept\n");
    EXPECT_EQ(UnwritableReports().size(), 1);
    ResetUnwritableReports();
}

TEST_F(TLogSystemTest, FailingEventHandlerIsDroppedAndTheEntryKept) {
    auto log = makeLog();
    // AddLog keeps a handler's exception from its caller and still writes the entry. AddLogTyped
    // differs: it lets the exception through.
    log->SetOnAddLog(
        [](TLogSystem*, int, const QDateTime&, const QString&) { throw std::runtime_error("boom"); });
    EXPECT_NO_THROW(log->AddLog(QStringLiteral("kept"), false, true, false));
    EXPECT_EQ(readBytes(dayFile()), "kept\n");
}

TEST_F(TLogSystemTest, TypedEntryStartsWithTheLittleEndianTypeId) {
    auto log = makeLog();
    std::vector<Event> events;
    log->SetOnAddLog([&](TLogSystem*, int type, const QDateTime& time, const QString& info) {
        events.push_back({type, time, info});
    });
    log->AddLogTyped(0x01020304, QStringLiteral("中文"));
    log->AddLogTyped(-2, QStringLiteral("b"));
    // The type id is four raw bytes, lowest first: 0x01020304 gives 04 03 02 01, and -2 gives FE
    // FF FF FF in two's complement. The stamp follows at once, then " | " instead of the tab.
    EXPECT_EQ(readBytes(dayFile()), std::string("\x04\x03\x02\x01") + kStamp +
                                        " | \xE4\xB8\xAD\xE6\x96\x87\n" + "\xFE\xFF\xFF\xFF" + kStamp +
                                        " | b\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 0x01020304);
    EXPECT_EQ(events[0].info, QStringLiteral("中文"));  // the bare text, no stamp
    log->SetOnAddLog(
        [](TLogSystem*, int, const QDateTime&, const QString&) { throw std::runtime_error("typed"); });
    EXPECT_THROW(log->AddLogTyped(1, QStringLiteral("c")), std::runtime_error);
    // Suppressed, so the throwing handler set above is not called; a lock still held from the
    // failed call would block here.
    log->AddLog(QStringLiteral("d"), false, false, true);  // the lock was released
    EXPECT_EQ(readBytes(dayFile()).back(), 'd');
}

TEST_F(TLogSystemTest, EntriesAcrossMidnightGoToTwoFilesAndTheFirstIsReleased) {
    auto log = std::make_unique<TLogSystem>(base, true);
    QDateTime now(QDate(2024, 1, 5), QTime(23, 59, 59));
    // Captured by reference, so assigning to now moves the log's clock.
    log->SetClock([&now] { return now; });
    log->AddLog(QStringLiteral("before"), true, true, false);
    // The day of the entry picks the file, so one second later a new file is opened.
    now = QDateTime(QDate(2024, 1, 6), QTime(0, 0, 0));
    log->AddLog(QStringLiteral("after"), true, true, false);
    EXPECT_EQ(readBytes(dayFile("20240105.log")), "2024-01-05 23:59:59\tbefore\n");
    EXPECT_EQ(readBytes(dayFile("20240106.log")), "2024-01-06 00:00:00\tafter\n");
    // An exclusive log can open the first file again only when the first log has let it go.
    auto other = makeLog(true, QDateTime(QDate(2024, 1, 5), QTime(12, 0, 0)));
    // Its clock is set back to the first day, so this entry goes to the end of the first file.
    other->AddLog(QStringLiteral("other"), false, true, false);
    EXPECT_EQ(readBytes(dayFile("20240105.log")), "2024-01-05 23:59:59\tbefore\nother\n");
}

TEST_F(TLogSystemTest, ExclusiveLogKeepsOthersOutWithoutThrowingAndTheyRetryLater) {
    MessageCapture capture("velmora.log");
    auto first = makeLog(true);
    auto second = makeLog(true);
    auto shared = makeLog(false);
    // The file is opened at the first entry, so the log that writes first holds it, not the one
    // made first.
    first->AddLog(QStringLiteral("first"), false, true, false);
    EXPECT_NO_THROW(second->AddLog(QStringLiteral("second"), false, true, false));
    // A log that would share is kept out as well; exclusive means nobody else gets in.
    EXPECT_NO_THROW(shared->AddLog(QStringLiteral("shared"), false, true, false));
    EXPECT_EQ(readBytes(dayFile()), "first\n");
    EXPECT_FALSE(capture.messages().empty());
    first.reset();
    // The second log tries again with each entry and gets in now, but its earlier entry stays
    // lost.
    second->AddLog(QStringLiteral("second again"), false, true, false);
    EXPECT_EQ(readBytes(dayFile()), "first\nsecond again\n");
}

TEST_F(TLogSystemTest, NonExclusiveLogsShareTheDaysFile) {
    auto a = makeLog(false);
    auto b = makeLog(false);
    a->AddLog(QStringLiteral("a"), false, true, false);
    b->AddLog(QStringLiteral("b"), false, true, false);
    // After b has written, a must go to the present end of the file; writing at its own old
    // position would overwrite the "b" line.
    a->AddLog(QStringLiteral("a"), false, true, false);
    EXPECT_EQ(readBytes(dayFile()), "a\nb\na\n");
}

TEST_F(TLogSystemTest, UsesAnExistingLogFolderOfAnotherSpelling) {
    // The lookup ignores case, so the existing "log" is used and no second folder "Log" appears
    // beside it.
    fs::create_directories(base / "log");
    auto log = makeLog();
    log->AddLog(QStringLiteral("x"), false, false, false);
    EXPECT_EQ(readBytes(base / "log" / "20240105.log"), "x");
    EXPECT_FALSE(fs::exists(base / "Log"));
}

TEST_F(TLogSystemTest, UnusableFolderLosesEntriesWithoutThrowing) {
    ResetUnwritableReports();
    std::ofstream(base / "Log") << "a file where the folder should be";
    std::unique_ptr<TLogSystem> log;
    ASSERT_NO_THROW(log = makeLog());
    EXPECT_NO_THROW(log->AddLog(QStringLiteral("lost"), true, true, false));
    // Typed entries fail as quietly as plain ones, and the two failures together make a single
    // report.
    EXPECT_NO_THROW(log->AddLogTyped(3, QStringLiteral("lost")));
    EXPECT_EQ(log->GetLogSize(), 0);
    EXPECT_EQ(UnwritableReports().size(), 1);  // said, once
    ResetUnwritableReports();
}

TEST_F(TLogSystemTest, ReadLogAndSizeSeeTheOpenFileOnly) {
    auto log = makeLog();
    char buf[16] = {};
    EXPECT_EQ(log->GetLogSize(), 0);
    EXPECT_FALSE(log->ReadLog(buf, 1));  // no file opened yet
    log->AddLog(QStringLiteral("hello"), false, true, false);
    // Five letters and the line end make 6 bytes.
    EXPECT_EQ(log->GetLogSize(), 6);
    ASSERT_TRUE(log->ReadLog(buf, 6));
    EXPECT_EQ(std::string(buf, 6), "hello\n");
    // Asking for 7 of the 6 bytes fails as a whole; there is no shortened read.
    EXPECT_FALSE(log->ReadLog(buf, 7));                     // more than the file holds
    log->AddLog(QStringLiteral("!"), false, false, false);  // still appended at the end
    EXPECT_EQ(readBytes(dayFile()), "hello\n!");
}

TEST_F(TLogSystemTest, EntriesFromSeveralThreadsNeverInterleave) {
    auto log = std::make_unique<TLogSystem>(base, true);  // the real clock
    // Each thread writes 400 entries, which makes 1600 lines in all.
    const int threads = 4, perThread = 400;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&log, t] {
            for (int i = 0; i < perThread; ++i)
                log->AddLog(QStringLiteral("thread %1 entry %2 ").arg(t).arg(i) + QString(40, QChar(u'中')),
                            true, true, false);
        });
    for (auto& w : workers) w.join();
    std::string bytes = readBytes(log->GetLogFileName());
    std::vector<int> next(threads, 0);
    std::size_t pos = 0;
    int lines = 0;
    std::string tail;
    // The ending of each entry as UTF-8: 40 characters of three bytes, 120 bytes in all. A line
    // cut short or mixed with another would not end this way.
    for (int k = 0; k < 40; ++k) tail += "\xE4\xB8\xAD";
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        ASSERT_GT(line.size(), 20u);
        EXPECT_EQ(line[19], '\t');
        int t = -1, i = -1;
        // The stamp takes 19 characters and the tab sits at index 19, so the text begins at index
        // 20.
        ASSERT_EQ(std::sscanf(line.c_str() + 20, "thread %d entry %d ", &t, &i), 2) << line;
        // Must stop the test on a bad number, because t is used as an index right after.
        ASSERT_TRUE(t >= 0 && t < threads);
        // Lines of different threads may alternate in any order, but within one thread the numbers
        // must run 0, 1, 2 and so on without a gap.
        EXPECT_EQ(i, next[t]++);  // each thread's entries whole and in its own order
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
        ++lines;
    }
    EXPECT_EQ(lines, threads * perThread);
}
