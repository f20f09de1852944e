// The first generation's code-table file: bytes against Python struct, the 3,001-record table,
// and a reply that must not replace the stored table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CodeTableFile_V1.h"
#include "FirstGenFixtures.h"
#include "testDir.h"

namespace fs = std::filesystem;

namespace {

std::string asString(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// The rows of the fixture, with blanks the reader trims around the first code.
const std::u16string kReply3 =
    u"600000\u0413浦发银行\u0413PFYH\u0413\u0395"
    u"600004\u0413A上海浦东\u0413SHPD\u0413\u0395"
    u" 600005 \u0413武钢股份\u0413WGGF\u0413\u0395";

}  // namespace

TEST(CodeTableFile, BytesMatchIndependentLayout) {
    const TCodeTableBuild b = BuildCodeTableFile(kReply3);
    EXPECT_EQ(b.Records, 3);
    EXPECT_TRUE(b.Refusal.empty());
    EXPECT_EQ(b.Bytes, asString(kCodeTable3));
}

TEST(CodeTableFile, WrittenWholeAndNamedWhateverTheFolderSpelling) {
    const fs::path dir = freshTestDir("brasko-codetable-");
    fs::create_directories(dir / "Data" / "SH");
    const fs::path sh = CodeTableFileName(dir, 1);
    EXPECT_EQ(sh, dir / "Data" / "SH" / "codenameex.dat");
    // "data" is found as "Data"; the missing "sz" keeps its given spelling.
    EXPECT_EQ(CodeTableFileName(dir, 2), dir / "Data" / "sz" / "codenameex.dat");
    EXPECT_TRUE(CodeTableFileName(dir, 0).empty());

    std::string log;
    ASSERT_TRUE(WriteCodeTableFile(sh, kReply3, log)) << log;
    EXPECT_TRUE(log.empty()) << log;
    EXPECT_EQ(readWholeFile(sh), asString(kCodeTable3));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(sh.parent_path()), fs::directory_iterator()), 1);

    // A missing market folder is created.
    ASSERT_TRUE(WriteCodeTableFile(CodeTableFileName(dir, 2), kReply3, log));
    EXPECT_EQ(readWholeFile(dir / "Data" / "sz" / "codenameex.dat"), asString(kCodeTable3));
    fs::remove_all(dir);
}

TEST(CodeTableFile, RepliesWithoutReadableRowsLeaveTheStoredTable) {
    const fs::path dir = freshTestDir("brasko-codetable-");
    const fs::path file = CodeTableFileName(dir, 1);
    std::string log;
    ASSERT_TRUE(WriteCodeTableFile(file, kReply3, log));

    struct Case {
        const char* name;
        std::u16string reply;
        const char* logged;
    };
    const Case cases[] = {
        {"empty reply", u"", "reply without rows"},
        {"no row mark", u"600000\u0413浦发银行\u0413", "reply without rows"},
        {"first row malformed", u"600000\u0413浦发银行\u0395600004\u0413\u0413\u0395",
         "no row could be read"},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(WriteCodeTableFile(file, c.reply, log)) << c.name;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(readWholeFile(file), asString(kCodeTable3)) << c.name;
    }

    // A malformed row later on keeps the rows before it, and says so.
    log.clear();
    const std::u16string partial = u"600000\u0413浦发银行\u0413PFYH\u0413\u0395broken\u0395";
    ASSERT_TRUE(WriteCodeTableFile(file, partial, log));
    EXPECT_NE(log.find("row 2 refused"), std::string::npos) << log;
    EXPECT_EQ(readWholeFile(file),
              asString(kCodeTable3).substr(0, 4 + 22).replace(0, 4, std::string("\x16\0\0\0", 4)));
    fs::remove_all(dir);
}

TEST(CodeTableFile, KeepsAtMostTheRecordsTheTableHolds) {
    std::u16string reply;
    const int rows = C_CODE_TABLE_CAPACITY + 4;
    for (int i = 0; i < rows; ++i) {
        const std::string code = std::to_string(600000 + i);
        reply += std::u16string(code.begin(), code.end()) + u"\u0413名\u0413M\u0413\u0395";
    }
    const TCodeTableBuild b = BuildCodeTableFile(reply);
    EXPECT_EQ(b.Records, 3001);
    EXPECT_EQ(b.RowsLeftOut, 4);
    ASSERT_EQ(b.Bytes.size(), 4u + 3001 * 22);
    uint32_t count = 0;
    std::memcpy(&count, b.Bytes.data(), 4);
    EXPECT_EQ(count, 3001u * 22);
    EXPECT_EQ(b.Bytes.substr(4 + 3000 * 22, 6), "603000");  // the last record kept

    const fs::path dir = freshTestDir("brasko-codetable-");
    std::string log;
    ASSERT_TRUE(WriteCodeTableFile(CodeTableFileName(dir, 1), reply, log));
    EXPECT_NE(log.find("4 row(s) past the 3001 records"), std::string::npos) << log;
    fs::remove_all(dir);
}
