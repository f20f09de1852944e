/*
 * Checks path lookup under a base folder where letter case and separator style don't matter, the
 * making of folders there, and the moving of a file out of the way. The fixture gives each of its
 * tests a fresh tree with one known file, so the results can be compared with the exact spelling
 * on disk.
 */
#include "programPath.h"

#include <gtest/gtest.h>
#include <fstream>

#include "testDir.h"

namespace fs = std::filesystem;
using namespace platform;

class ProgramPath : public ::testing::Test {
protected:
    void SetUp() override {
        base = freshTestDir("velmora-path-");
        fs::create_directories(base / "Data" / "sh" / "Day");
        std::ofstream(base / "Data" / "sh" / "Day" / "600000.day") << "x";
    }
    void TearDown() override { fs::remove_all(base); }
    fs::path base;
};

TEST_F(ProgramPath, FindsExistingEntriesWhateverTheSpelling) {
    EXPECT_EQ(resolvePath(base, "data/SH/day/600000.DAY"), base / "Data/sh/Day/600000.day");
    // A trailing separator would count as an empty last element when paths are compared, so this
    // also shows that the result has none.
    EXPECT_EQ(resolvePath(base, "data\\sh\\Day\\"), base / "Data/sh/Day");
}

TEST_F(ProgramPath, KeepsGivenSpellingFromFirstMissingComponent) {
    // "data" finds Data, but sz does not exist, so the rest stays as given even though Data/sh has
    // a Day of its own.
    EXPECT_EQ(resolvePath(base, "data/sz/Day/000001.day"), base / "Data/sz/Day/000001.day");
    // The existing Data is reused for DATA; only Cache is new.
    fs::path made = ensureDir(base, "DATA/Cache");
    EXPECT_EQ(made, base / "Data/Cache");
    EXPECT_TRUE(fs::is_directory(made));
}

// Folders that differ only in case: the one that holds the file is found, whichever is listed
// or asked for first; a missing file keeps to a folder that exists.
TEST_F(ProgramPath, AFolderInAnotherCaseNeverHidesTheFile) {
    fs::create_directories(base / "config");
    fs::create_directories(base / "Config");
    std::ofstream(base / "Config" / "styles.xml") << "x";
    fs::create_directories(base / "config" / "Skins");
    std::ofstream(base / "config" / "Skins" / "a.png") << "x";
    const struct {
        const char* asked;
        fs::path found;
    } cases[] = {
        {"config/styles.xml", "Config/styles.xml"},  {"CONFIG/Styles.XML", "Config/styles.xml"},
        {"Config/styles.xml", "Config/styles.xml"},  {"Config/skins/A.png", "config/Skins/a.png"},
        {"config\\styles.xml", "Config/styles.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolvePath(base, c.asked), base / c.found) << c.asked;
    // Both folders exist and neither holds the file, so either one is accepted.
    const fs::path missing = resolvePath(base, "config/Marrowby.ini");
    EXPECT_TRUE(missing == base / "config/Marrowby.ini" || missing == base / "Config/Marrowby.ini")
        << missing;
}

TEST_F(ProgramPath, RefusesPathsThatLeaveTheBase) {
    EXPECT_THROW(resolvePath(base, "../etc/passwd"), std::invalid_argument);
    // The first ".." only cancels Data; the second one climbs out of the base.
    EXPECT_THROW(resolvePath(base, "Data/../../x"), std::invalid_argument);
    EXPECT_THROW(resolvePath(base, "/etc/passwd"), std::invalid_argument);
}

TEST_F(ProgramPath, SetAsideKeepsEveryEarlierCopy) {
    const fs::path f = base / "LoginInfo.xml";
    auto content = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const char* copies[] = {"first", "second", "third"};
    const char* names[] = {"LoginInfo.xml.bad", "LoginInfo.xml.bad.2", "LoginInfo.xml.bad.3"};
    for (int i = 0; i < 3; ++i) {
        // The last round moved the file away, so it is written anew; the taken names push the
        // suffix on from .bad to .bad.2 and .bad.3.
        std::ofstream(f) << copies[i];
        std::error_code ec;
        const fs::path aside = setAside(f, ".bad", ec);
        EXPECT_FALSE(ec) << ec.message();
        EXPECT_EQ(aside, base / names[i]);
        EXPECT_FALSE(fs::exists(f));
    }
    // Read after all rounds, so that a later copy overwriting an earlier one would show.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(content(base / names[i]), copies[i]);
    // Nothing to set aside: an error, no name.
    std::error_code ec;
    EXPECT_TRUE(setAside(base / "missing.xml", ".bad", ec).empty());
    EXPECT_TRUE(ec);
}

TEST(ProgramDir, IsTheExecutablesFolder) {
    EXPECT_TRUE(fs::exists(programDir() / "test_platform"));
}
