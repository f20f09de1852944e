#include "programPath.h"

#include <fstream>
#include <gtest/gtest.h>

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
    EXPECT_EQ(resolvePath(base, "data\\sh\\Day\\"), base / "Data/sh/Day");
}

TEST_F(ProgramPath, KeepsGivenSpellingFromFirstMissingComponent) {
    EXPECT_EQ(resolvePath(base, "data/sz/Day/000001.day"), base / "Data/sz/Day/000001.day");
    fs::path made = ensureDir(base, "DATA/Cache");
    EXPECT_EQ(made, base / "Data/Cache");
    EXPECT_TRUE(fs::is_directory(made));
}

TEST_F(ProgramPath, RefusesPathsThatLeaveTheBase) {
    EXPECT_THROW(resolvePath(base, "../etc/passwd"), std::invalid_argument);
    EXPECT_THROW(resolvePath(base, "Data/../../x"), std::invalid_argument);
    EXPECT_THROW(resolvePath(base, "/etc/passwd"), std::invalid_argument);
}

TEST(ProgramDir, IsTheExecutablesFolder) {
    EXPECT_TRUE(fs::exists(programDir() / "test_platform"));
}
