/*
 * Checks a string list with "name=value" entries: lookup, changes by index, and saving in three
 * encodings. Lookups follow the public CaseSensitive switch, which is off at first.
 */
#include "StringList.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(TStringList, LooksUpTextsAndNamesWithoutRegardToCaseByDefault) {
    TStringList list;
    list.Add(QStringLiteral("Server=127.0.0.1"));
    list.Add(QStringLiteral("port=8000"));
    list.Add(QStringLiteral("no value here"));
    // Inserting in front moves the rest up by one: Server is now at 1 and port at 2.
    list.Insert(0, QStringLiteral("first"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("FIRST")), 0);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("PORT")), 2);
    EXPECT_EQ(list.Values(QStringLiteral("server")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(list.Names(1), QStringLiteral("Server"));
    // An entry without "=" has no name and can't be found by one.
    EXPECT_EQ(list.IndexOfName(QStringLiteral("no value here")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("missing")), -1);
    list.CaseSensitive = true;
    EXPECT_EQ(list.IndexOf(QStringLiteral("FIRST")), -1);
    list.Exchange(0, 3);
    EXPECT_EQ(list.Strings(0), QStringLiteral("no value here"));
    list.Delete(0);
    EXPECT_EQ(list.Count(), 3);
    // Three entries are left, so 3 is the first index past the end.
    EXPECT_THROW(list.Delete(3), std::out_of_range);
    EXPECT_THROW(list.Exchange(0, -1), std::out_of_range);
}

TEST(TStringList, SavesEachEntryWithCrLfInTheChosenEncoding) {
    // The process id keeps runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("velmora-strings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    TStringList list;
    list.Add(QStringLiteral("中文"));
    list.Add(QStringLiteral("a"));
    struct Case {
        TTextEncoding encoding;
        std::string bytes;
    };
    // ANSI means GBK bytes here. UTF-8 and UTF-16 start with their byte order marks. The UTF-16
    // text holds zero bytes, so its length of 16 is given, and the literal is split because the
    // "e" would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {TTextEncoding::teANSI, "\xD6\xD0\xCE\xC4\r\na\r\n"},
        {TTextEncoding::teUTF8, "\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\r\na\r\n"},
        {TTextEncoding::teUnicode, std::string("\xFF\xFE-N\x87"
                                               "e\r\0\n\0a\0\r\0\n\0",
                                               16)},
    };
    for (const Case& c : cases) {
        list.SaveToFile(dir / "list.txt", c.encoding);
        EXPECT_EQ(readBytes(dir / "list.txt"), c.bytes) << static_cast<int>(c.encoding);
    }
    // With no encoding named, ANSI is used.
    list.SaveToFile(dir / "default.txt");
    EXPECT_EQ(readBytes(dir / "default.txt"), cases[0].bytes);
    fs::remove_all(dir);
}
