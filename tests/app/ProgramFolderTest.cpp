// The program folder a build leaves: one configuration folder, and the program's lookups find the
// shipped style schemes and version file in it.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataBindingVersion.h"
#include "gbkText.h"
#include "programPath.h"
#include "styles.h"

namespace fs = std::filesystem;

TEST(ProgramFolder, HasOneConfigFolderWhereStylesAndVersionAreFound) {
    const fs::path bin = VELMORA_BIN_DIR;
    int configFolders = 0;
    for (const auto& e : fs::directory_iterator(bin))
        if (platform::equalsIgnoreAsciiCase(e.path().filename().string(), "config")) ++configFolders;
    EXPECT_EQ(configFolders, 1) << "config folders in " << bin;

    // The spellings the program's units ask for.
    for (const char* name : {"config/styles.xml", "Config/styles.xml"})
        EXPECT_TRUE(fs::is_regular_file(platform::resolvePath(bin, name))) << name;
    bool usedDefault = true;
    LoadStyleOrDefault(platform::resolvePath(bin, "config/styles.xml"), &usedDefault);
    EXPECT_FALSE(usedDefault) << "the shipped styles.xml was not read";
    for (const char* name : {"Config/Version.xml", "config/version.xml", "config\\Version.xml"}) {
        const fs::path file = platform::resolvePath(bin, name);
        ASSERT_TRUE(fs::is_regular_file(file)) << name;
        EXPECT_FALSE(databinding::LoadLastversion(file)->version().empty()) << name;
    }
}
