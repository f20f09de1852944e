/*
 * Puts the ini classes through their paces in memory and on disk. Text goes in through SetText or
 * from the file named in the constructor, is changed through the Write, DeleteKey and EraseSection
 * calls, and is checked with GetText or the Read calls. The disk tests build their file in a
 * ScratchDir and call UpdateFile to store the changes; a second object on the same path then shows
 * what was really written. The thread-safe class gets the same treatment, with its lock held
 * around each group of steps.
 */
#include "IniFiles.h"

#include "TestSupport.h"
#include "testDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <climits>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller opens it again. Binary mode keeps mixed line ends as they stand.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file as another program wrote it: mixed line ends, comments, blanks, duplicates, GBK.
const std::string kSample =
    "stray=before any section\r\n"
    "; comment\r\n"
    "[Plugins]\r\n"
    "  Key One  =  value with blanks  \r\n"
    "quoted=\"kept\"\n"
    "empty=\r"
    "noequals\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "[ Other ]\r\n"
    "name=\xC4\xFA\xBA\xC3\r\n"
    "[broken\r\n"
    "after=broken header\r\n"
    "[plugins]\r\n"
    "later=in duplicate section\r\n";

}  // namespace

TEST(IniFile, ReadsWindowsProfileSemantics) {
    TMemIniFile ini;
    ini.SetText(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Plugins", "Key One", "value with blanks"},  // names and values trimmed
        {"PLUGINS", "key one", "value with blanks"},  // ASCII case ignored
        {"Plugins", "quoted", "\"kept\""},            // quotes are ordinary characters
        {"Plugins", "empty", ""},
        {"Plugins", "dup", "first"},            // first occurrence wins
        {"Other", "name", "\xC4\xFA\xBA\xC3"},  // GBK bytes untouched
        {"other", "NAME", "\xC4\xFA\xBA\xC3"},
        {"Other", "after", "broken header"},  // "[broken" is no section header
        {"Plugins", "later", "<none>"},       // only the first same-named section is read
        {"Plugins", "noequals", "<none>"},
        {"", "stray", "<none>"},  // lines before any section belong to none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.expected);
    }
    // The second [plugins] header adds no entry, and names come back trimmed but in the spelling
    // of the file.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Plugins", "Other"}));
    // The line without "=", the repeated DUP and the key under the second [plugins] are all left
    // out.
    EXPECT_EQ(ini.ReadSection("plugins"), (std::vector<std::string>{"Key One", "quoted", "empty", "dup"}));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.ValueExists("Other", "missing"));
}

// 99 is the default and no stored value, so it marks text that was refused. Hex is taken as a
// 32-bit pattern: $FFFFFFFF gives -1, while $100000000 needs 33 bits and is refused. Decimal must
// fit the signed range, so 2147483648, one above INT32_MAX, is refused too.
TEST(IniFile, ReadsIntegersAndBooleans) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"12", 12},
        {" -7 ", -7},
        {"+5", 5},
        {"$1F", 31},
        {"0x1f", 31},
        {"$FFFFFFFF", -1},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", 99},
        {"$100000000", 99},
        {"12abc", 99},
        {"", 99},
        {"-", 99},
        {"1.5", 99},
    };
    TMemIniFile ini;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ini.SetText(std::string("[s]\nv=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("s", "v", 99), c.expected);
    }
    ini.SetText("[s]\nzero=0\none=1\ntwo=2\nword=yes\n");
    EXPECT_FALSE(ini.ReadBool("s", "zero", true));
    EXPECT_TRUE(ini.ReadBool("s", "one", false));
    EXPECT_TRUE(ini.ReadBool("s", "two", false));
    // "yes" is not a number, so the default decides; asking with both defaults proves it.
    EXPECT_TRUE(ini.ReadBool("s", "word", true));
    EXPECT_FALSE(ini.ReadBool("s", "word", false));
    EXPECT_TRUE(ini.ReadBool("s", "missing", true));
}

TEST(IniFile, WritingKeepsEveryOtherLine) {
    TMemIniFile ini;
    ini.SetText("; header comment\r\n[Plugins]\r\nOld=1\r\n; inside\r\n\r\n[Other]\r\nx=y\r\n");
    ini.WriteString("plugins", "OLD", "2");    // existing key keeps its spelling
    ini.WriteString("Plugins", "New", " 3 ");  // new key after the last non-blank line, trimmed
    ini.WriteInteger("Fresh", "n", -4);        // new section at the end
    ini.WriteBool("Other", "flag", true);
    EXPECT_EQ(
        ini.GetText(),
        "; header comment\r\n[Plugins]\r\nOld=2\r\n; inside\r\nNew=3\r\n\r\n[Other]\r\nx=y\r\nflag=1\r\n"
        "[Fresh]\r\nn=-4\r\n");
    // Erasing [Other] takes its header and keys, including the new flag. The blank line above that
    // header belongs to [Plugins] and stays.
    ini.DeleteKey("PLUGINS", "new");
    ini.EraseSection("other");
    EXPECT_EQ(ini.GetText(), "; header comment\r\n[Plugins]\r\nOld=2\r\n; inside\r\n\r\n[Fresh]\r\nn=-4\r\n");
}

// Each case would change its meaning on the way back: key "a=b" with value "v" would be read as
// key "a" with value "b=v", and a line break would start a new line.
TEST(IniFile, RefusesNamesThatWouldReadBackDifferently) {
    TMemIniFile ini;
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "a=b", "v"},  {"S", "", "v"},    {"S", "  ", "v"}, {"S", "[x", "v"},  {"S", ";c", "v"},
        {"S", "a\nb", "v"}, {"a]b", "k", "v"}, {"", "k", "v"},   {"S\r", "k", "v"}, {"S", "k", "x\r\ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), std::invalid_argument);
    }
    // The names are checked before anything is changed, so not even the header of the valid
    // section "S" is left behind.
    EXPECT_EQ(ini.GetText(), "");
}

TEST(IniFile, UpdateFileReplacesWholeAndKeepsMode) {
    ScratchDir dir("ini");
    fs::path file = dir.path() / "settings.ini";
    writeFile(file, kSample);
    ::chmod(file.c_str(), 0640);

    TMemIniFile ini(file);
    ini.WriteString("Plugins", "dup", "changed");
    ini.UpdateFile();

    // A fresh object reads from the disk, so the checks don't rest on what the first one holds in
    // memory.
    TMemIniFile again(file);
    EXPECT_EQ(again.ReadString("Plugins", "dup", ""), "changed");
    EXPECT_EQ(again.ReadString("Other", "name", ""), "\xC4\xFA\xBA\xC3");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the file itself is left: no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(IniFile, FailedWriteLeavesOldFileIntact) {
    if (::geteuid() == 0) {
        // root writes into read-only folders; use a folder that does not exist instead
        ScratchDir dir("ini-fail");
        TMemIniFile ini;
        ini.SetFileName(dir.path() / "missing" / "x.ini");
        ini.WriteString("a", "b", "c");
        EXPECT_THROW(ini.UpdateFile(), std::system_error);
        return;
    }
    ScratchDir dir("ini-ro");
    fs::path file = dir.path() / "x.ini";
    writeFile(file, "[a]\r\nb=old\r\n");
    ::chmod(dir.path().c_str(), 0555);
    TMemIniFile ini(file);
    ini.WriteString("a", "b", "new");
    // The file itself is still writable; only its folder is closed to new entries, and that is
    // enough to make the update fail. The folder gets its write permission back afterwards so that
    // its entries can be removed.
    EXPECT_THROW(ini.UpdateFile(), std::system_error);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(readWholeFile(file), "[a]\r\nb=old\r\n");
}

TEST(IniFile, MissingFileIsEmpty) {
    ScratchDir dir("ini-missing");
    TMemIniFile ini(dir.path() / "none.ini");
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.ReadString("a", "b", "d"), "d");
}

// Threads that bracket their steps with the lock never lose an update: each reads a counter
// and writes it back one higher, and appends a key of its own, through a nested lock.
TEST(ThreadSafeIniFile, LockedStepsOfSeveralThreadsLoseNothing) {
    TThreadSafeIniFile ini;
    constexpr int kThreads = 4, kSteps = 500;
    std::vector<std::thread> threads;
    // Each thread takes t by value because the loop goes on changing it, while ini is shared by
    // reference.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ini, t] {
            for (int i = 0; i < kSteps; ++i) {
                // The lock must span both the read and the write. Without it two threads could
                // both read 7 and both write 8, and one step would be lost.
                std::lock_guard outer(ini);
                ini.WriteInteger("Count", "n", ini.ReadInteger("Count", "n", 0) + 1);
                // This needs a lock that its owner may take again; a plain mutex would hang here.
                ini.Lock();  // the same thread again
                ini.WriteInteger("Thread" + std::to_string(t), "last", i);
                ini.Unlock();
            }
        });
    for (std::thread& th : threads) th.join();
    // 4 threads with 500 steps each must give 2000, and the last i each thread wrote is 499.
    EXPECT_EQ(ini.ReadInteger("Count", "n", 0), kThreads * kSteps);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(ini.ReadInteger("Thread" + std::to_string(t), "last", -1), kSteps - 1);
}

TEST(ThreadSafeIniFile, ReadsAndWritesItsFileLikeTheIniFile) {
    ScratchDir dir("tsini");
    const fs::path file = dir.path() / "shared.ini";
    writeFile(file, "[A]\r\nx=1\r\n");
    TThreadSafeIniFile ini(file);
    std::lock_guard lock(ini);
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
    ini.WriteString("A", "y", "2");
    ini.UpdateFile();
    // The temporary object reads the file on its own, so the lock still held on ini doesn't block
    // it.
    EXPECT_EQ(TMemIniFile(file).ReadString("A", "y", ""), "2");
}
