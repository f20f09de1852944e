// The whole output of the feed (the store files and Bulk.txt after every file of a day) held
// against what the conversion wrote before its field readers were reworked: any change of a
// byte, in the dbffile fixtures or in files full of odd field texts, fails here.
//
// The expected digests in fixtures/converted/ were written by this test from the conversion as
// it stood (VELMORA_WRITE_CONVERTED=1 ./test_serverfeed --gtest_filter='DbfConvertOutput.*').
// Rewrite them only for a change of the output that is meant, and say so in its commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbfFeed.h"
#include "feedTestUtil.h"
#include "testDir.h"

using namespace quotefeed;
using feedtest::fixtureBytes;

namespace {

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Number texts the exchanges never write but a damaged or foreign file may hold: signs,
// exponents, blanks inside, NULs, digits beyond a double's exact range, words, GBK bytes.
const std::vector<std::string> kOddNumbers = {
    "10.55",
    "+1.5",
    "-2.25",
    "1.5e2",
    "1e-400",
    "1E+02",
    "2e",
    ".5",
    "5.",
    "1 2",
    "",
    "0.000",
    "-0.000",
    "inf",
    "nan",
    "0x1A",
    "1.2.3",
    "-",
    "+-1",
    "00012",
    "\t12\t",
    std::string("1e5\0zz", 6),
    std::string("\0\0\0", 3),
    "12345678901234567",
    "9007199254740993",
    "99999999999999999",
    "-9999999",
    "123.000",
    "1,5",
    "\xA3\xB1\xA3\xB2",
    "3e38",
    "1e39",
    "4.9e-324",
    "1e-310",
    "0.1",
    "0.3",
    "3055.75",
    "99999.999",
    "-0",
    "+",
    "e5",
    "9223372036854775807",
    "9223372036854775808",
    "18446744073709551616",
    "  7  ",
    "\x7f\x31\x32",  // DEL, then 12
    "1234567.891",
    "0.0001",
    "-.5",
    "1111111111",
    "4294967296",
    "2147483648",
    "-2147483649",
};

// Names (8 bytes): GBK, blanks around, bytes that are no GBK, the user-defined area, a cut-off
// lead byte, full-width and ideographic spaces.
const std::vector<std::string> kOddNames = {
    "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0",  // 浦发银行
    " \xC6\xD6\xB7\xA2 ",
    "\x81 ab",
    "\xFF\xFE\x80",
    "\xAA\xA1\xAA\xA2",
    "ab\xB0",
    "ABC",
    "  x  ",
    "",
    "\xA1\xA1\xC6\xD6\xA1\xA1",
    "\xA1\xA4\xA8\x44",
    "\x80\x41",
    "\xA3\xC1\xA3\xC2\xA2\xF1",
    "\xD6\xD0\x7F\xB9\xFA",
    "\t\xB9\xFA",
    "\xB0\xA1\xB0",
};

// Codes (6 bytes), with the index codes that the conversion looks for.
const std::vector<std::string> kOddCodes = {
    "600000",
    "000001",
    "39 001",
    " 60000",
    "\xB0\xA1\xB0\xA1\x31\x32",
    "000000",
    "ab",
    "3\x81\x40",
    "395001",
    "395002",
    "395003",
    "395004",
    "395099",
    "399001",
    "399002",
    "399003",
    "000300",
    "900901",
    "60",
    "",
    "\xFF\x30\x30\x30\x30\x30",
};

// `text` in a field of `width` bytes: right-aligned after blanks, or its first `width` bytes.
void put(uint8_t* field, size_t width, const std::string& text) {
    if (text.size() >= width) {
        std::memcpy(field, text.data(), width);
        return;
    }
    std::memset(field, ' ', width - text.size());
    std::memcpy(field + width - text.size(), text.data(), text.size());
}

// A number field of a row: its offset and width.
struct Column {
    size_t offset, width;
};

// A file of `rows` odd rows after the snapshot row of `base` (a fixture of the market), with
// its row 0 time field set to `time`.
std::vector<uint8_t> oddFile(const char* base, size_t rowLength, const std::vector<Column>& numbers,
                             size_t timeOffset, size_t timeWidth, const std::string& time, int rows) {
    const auto b = fixtureBytes(base);
    EXPECT_EQ(numbers.back().offset + numbers.back().width, rowLength);
    uint16_t headerLength = 0;
    std::memcpy(&headerLength, b.data() + 8, 2);
    std::vector<uint8_t> f(b.begin(), b.begin() + headerLength + rowLength);  // up to row 0
    const uint32_t count = uint32_t(rows) + 1;
    std::memcpy(f.data() + 4, &count, 4);
    put(f.data() + headerLength + timeOffset, timeWidth, time);
    for (int k = 0; k < rows; ++k) {
        std::vector<uint8_t> row(b.begin() + headerLength + rowLength,
                                 b.begin() + headerLength + 2 * rowLength);
        std::string code = kOddCodes[size_t(k) % kOddCodes.size()];
        code.resize(6, '\0');
        std::memcpy(row.data() + 1, code.data(), 6);
        std::string name = kOddNames[size_t(k) % kOddNames.size()];
        name.resize(8, ' ');
        std::memcpy(row.data() + 7, name.data(), 8);
        for (size_t j = 0; j < numbers.size(); ++j) {
            // Every third row keeps the fixture's sound texts in most fields, so the records
            // also carry real quotes next to the odd ones.
            if (k % 3 == 2 && j % 4 != 0) continue;
            put(row.data() + numbers[j].offset, numbers[j].width,
                kOddNumbers[(size_t(k) * 7 + j) % kOddNumbers.size()]);
        }
        f.insert(f.end(), row.begin(), row.end());
    }
    return f;
}

// The number fields of a row: every field after code and name, back to back.
std::vector<Column> numberColumns(const std::vector<size_t>& widths) {
    std::vector<Column> c;
    size_t at = 1 + 6 + 8;
    for (size_t w : widths) {
        c.push_back({at, w});
        at += w;
    }
    return c;
}

const std::vector<Column>& shColumns() {
    static const auto c = numberColumns(
        {8, 8, 12, 8, 8, 8, 8, 8, 10, 8, 10, 8, 10, 8, 10, 10, 8, 10, 8, 10, 8, 10, 8, 10, 8, 10, 8, 10});
    return c;
}

const std::vector<Column>& szColumns() {
    static const auto c = numberColumns({9, 9,  9, 12, 17, 9,  9, 9,  7, 7,  9, 9,  12, 9,  12, 9, 12,
                                         9, 12, 9, 12, 9,  12, 9, 12, 9, 12, 9, 12, 9,  12, 9,  12});
    return c;
}

// One input of a day: a name for the manifest and the bytes.
struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Input> fixtures(std::initializer_list<const char*> names) {
    std::vector<Input> v;
    for (const char* n : names) v.push_back({n, fixtureBytes(n)});
    return v;
}

// Feeds the inputs in order into one fresh store and notes, after each, the size and digest of
// every file the feed writes.
std::string manifest(uint8_t market, const std::vector<Input>& inputs) {
    const auto dir = freshTestDir("feedout");
    TDBFThreadPool feed(market, (dir / "m").string());
    std::ostringstream out;
    for (const auto& in : inputs) {
        const bool converted = feed.ProcessFile(in.name, in.bytes);
        out << "after " << in.name << (converted ? "" : " (dropped)") << "\n";
        for (const char* f : {"CodeNameEx.dat", "Detail.dat", "Minute.dat", "Bulk.txt"}) {
            const std::string bytes = readWholeFile(dir / "m" / f);
            char line[96];
            std::snprintf(line, sizeof line, "  %-14s %8zu %016llx\n", f, bytes.size(),
                          static_cast<unsigned long long>(fnv1a(bytes)));
            out << line;
        }
    }
    return out.str();
}

void checkAgainstConverted(const std::string& name, const std::string& actual) {
    const auto file = feedtest::fixture("converted") / (name + ".txt");
    if (std::getenv("VELMORA_WRITE_CONVERTED")) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, readWholeFile(file)) << name;
}

}  // namespace

TEST(DbfConvertOutput, AShanghaiDayOfFixtures) {
    checkAgainstConverted("sh_day", manifest(1, fixtures({"sh_prevday.dbf", "sh_0925.dbf", "sh_0930.dbf",
                                                          "sh_0935.dbf", "sh_0935.dbf", "sh_0936.dbf",
                                                          "sh_closed.dbf", "sh_snapshot_only.dbf"})));
}

TEST(DbfConvertOutput, AShenzhenDayOfFixtures) {
    checkAgainstConverted(
        "sz_day", manifest(2, fixtures({"sz_0935.dbf", "sz_no395003.dbf", "sz_closed.dbf", "sz_0935.dbf"})));
}

TEST(DbfConvertOutput, OddFieldTexts) {
    // Two snapshots each, the second counting inner and outer volume from the first.
    const int rows = 160;
    checkAgainstConverted(
        "sh_odd",
        manifest(1, {{"sh_odd_0935", oddFile("sh_0935.dbf", 265, shColumns(), 7, 8, "93500", rows)},
                     {"sh_odd_0936", oddFile("sh_0935.dbf", 265, shColumns(), 7, 8, "93603", rows)}}));
    checkAgainstConverted(
        "sz_odd", manifest(2, {{"sz_odd_0935", oddFile("sz_0935.dbf", 352, szColumns(),
                                                       1 + 6 + 8 + 9 * 3 + 12 + 17, 9, "93500", rows)},
                               {"sz_odd_0936", oddFile("sz_0935.dbf", 352, szColumns(),
                                                       1 + 6 + 8 + 9 * 3 + 12 + 17, 9, "93603", rows)}}));
}
