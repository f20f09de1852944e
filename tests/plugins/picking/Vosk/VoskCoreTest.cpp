// The diagnoser's request texts byte for byte against the server's table, the codes it refuses
// to put into a request, the pool and score replies, their display formats and the history file.
#include "VoskCore.h"

#include "TestSupport.h"
#include "gbkText.h"
#include "pluginHost.h"
#include "testDir.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

// The request texts of the server's table as the terminal sends them (GBK), %d filled with 16
// and %s with the quoted code.
std::map<std::string, std::string> tableTexts() {
    std::ifstream in(PROCEDURE_REQUESTS);
    std::map<std::string, std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string text = line.substr(0, line.find('\t'));
        out[text] = text;
    }
    return out;
}

std::string fill(std::string text, const std::string& code) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, "'" + code + "'");
    return platform::utf8ToGbk(text);
}

using pluginhost::gbk;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(VoskRequests, TextsAreTheServersTableByteForByte) {
    const auto table = tableTexts();
    struct Case {
        const char* row;  // the table's text
        std::optional<QString> sent;
        const char* code;
    } cases[] = {
        {"sp_jmw_Free 1", VoskPoolRequest(), ""},
        {"sp_jmw_Free 5", VoskStatusRequest(), ""},
        {"sp_jmw_诊股器 11,16,%s ", VoskScoreRequest(QStringLiteral("600000")), "600000"},
        {"sp_jmw_诊股器 11,16,%s ", VoskScoreRequest(QStringLiteral(" 000001 ")), "000001"},
        {"sp_JMW_选股器 9,16,%s", VoskPickedRequest(QStringLiteral("300750")), "300750"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(table.count(c.row)) << c.row << " is not in the server's table";
        ASSERT_TRUE(c.sent.has_value()) << c.row;
        EXPECT_EQ(gbk(*c.sent), fill(c.row, c.code)) << c.row;
    }
    // The score text keeps its trailing blank: the cache file and the server both key on it.
    EXPECT_TRUE(VoskScoreRequest(QStringLiteral("600000"))->endsWith(QLatin1Char(' ')));
}

TEST(VoskRequests, OnlySixDigitCodesReachARequest) {
    const char* refused[] = {"",          "   ",       "60000",    "6000001",        "60000A",
                             "600000'--", "'600000'",  "600000,1", "６００００００", "600 000",
                             "SH600000",  "600000\n1", "0x6000"};
    for (const char* code : refused) {
        EXPECT_FALSE(VoskScoreRequest(QString::fromUtf8(code)).has_value()) << code;
        EXPECT_FALSE(VoskPickedRequest(QString::fromUtf8(code)).has_value()) << code;
    }
}

TEST(VoskRequests, MarketFollowsTheFirstDigit) {
    const std::pair<const char*, int> cases[] = {
        {"600000", 1}, {"688001", 1}, {"000001", 2}, {"300750", 2}, {"900901", 2}, {"", 2},
    };
    for (const auto& [code, market] : cases)
        EXPECT_EQ(VoskMarketOf(QString::fromLatin1(code)), market) << code;
}

TEST(VoskPool, RecordsInReplyOrder) {
    struct Row {
        const char* code;
        int market, date;
        double rise;
        const char* pool;
    };
    struct Case {
        const char* text;
        std::vector<Row> rows;
    } cases[] = {
        {"600000Г1Г20261215Г龙虎池Г12.34ГΕ000002Г2Г20261201Г潜力池Г-3.05ГΕ300750Г2Г20261130Г稳健池Г0ГΕ",
         {{"600000", 1, 20261215, 12.34, "龙虎池"},
          {"000002", 2, 20261201, -3.05, "潜力池"},
          {"300750", 2, 20261130, 0, "稳健池"}}},
        {"", {}},
        {"Ε", {}},
        {"600000Г1Г20261215Г龙虎池Г1.5Г", {}},  // no record end: nothing
        // Text after the last record end is no record.
        {"600000Г3Г20261215Г龙虎池Г1.5ГΕ000002Г2", {{"600000", 3, 20261215, 1.5, "龙虎池"}}},
        // Fields that are no numbers read as 0.
        {"600001ГxГyГ池ГzГΕ", {{"600001", 0, 0, 0, "池"}}},
        // A row whose end mark does not follow a field end stops the list: the records before it
        // stay, none after it is read.
        {"600000Г1Г20261215Г龙虎池Г1.5ГΕ坏行Ε000002Г2Г20261201Г潜力池Г-3.05ГΕ",
         {{"600000", 1, 20261215, 1.5, "龙虎池"}}},
        {"Ε600000Г1Г20261215Г龙虎池Г1.5ГΕ", {}},
        // Blanks and line ends after the last record are no record and no fault.
        {"600000Г1Г20261215Г龙虎池Г1.5ГΕ\r\n ", {{"600000", 1, 20261215, 1.5, "龙虎池"}}},
    };
    for (const auto& c : cases) {
        const std::vector<TVoskPoolRow> got = VoskParsePool(QString::fromUtf8(c.text));
        ASSERT_EQ(got.size(), c.rows.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Code, QString::fromUtf8(c.rows[i].code)) << c.text;
            EXPECT_EQ(got[i].Market, c.rows[i].market) << c.text;
            EXPECT_EQ(got[i].Date, c.rows[i].date) << c.text;
            EXPECT_DOUBLE_EQ(got[i].Rise, c.rows[i].rise) << c.text;
            EXPECT_EQ(got[i].Pool, QString::fromUtf8(c.rows[i].pool)) << c.text;
        }
    }
}

TEST(VoskPool, RiseTexts) {
    const std::pair<double, const char*> rises[] = {
        {12.34, "12.3%"}, {12.36, "12.4%"}, {0, "0.0%"}, {-3.05, "-3.0%"}, {-0.04, "-0.0%"}, {100, "100.0%"},
    };
    for (const auto& [v, text] : rises) EXPECT_EQ(VoskRiseText(v), QString::fromLatin1(text)) << v;
}

TEST(VoskScore, FieldsAndTheComparisonLine) {
    struct Case {
        const char* reply;
        double score;
        int rank;
        const char* scoreText;
        const char* line;
    } cases[] = {
        {"85.5Г120Г80.25Г150Г3000ГΕ", 85.5, 120, "85.50", "击败2880只股票，较昨日上升5.25分，上升30名。"},
        {"70Г200Г70Г200Г3000ГΕ", 70, 200, "70.00", "击败2800只股票，较昨日下降0.00分，下降0名。"},
        {"60.126Г900Г75Г450Г1000ГΕ", 60.126, 900, "60.13", "击败100只股票，较昨日下降14.87分，下降450名。"},
        // Only the first record counts.
        {"91Г3Г90Г5Г10ГΕ1Г1Г1Г1Г1ГΕ", 91, 3, "91.00", "击败7只股票，较昨日上升1.00分，上升2名。"},
    };
    for (const auto& c : cases) {
        const std::optional<TVoskScore> s = VoskParseScore(QString::fromUtf8(c.reply));
        ASSERT_TRUE(s.has_value()) << c.reply;
        EXPECT_DOUBLE_EQ(s->Score, c.score) << c.reply;
        EXPECT_EQ(s->Rank, c.rank) << c.reply;
        EXPECT_EQ(VoskScoreText(s->Score), QString::fromLatin1(c.scoreText)) << c.reply;
        EXPECT_EQ(VoskCompareLine(*s), QString::fromUtf8(c.line)) << c.reply;
    }
    // No first row: an empty reply, fields without a row end, a first row that is malformed.
    for (const char* none : {"", "Ε", "85.5", "85.5Г120Г80.25Г150Г3000Г", "85.5Г120Ε80.25Г150Г3000ГΕ"}) {
        EXPECT_FALSE(VoskParseScore(QString::fromUtf8(none)).has_value()) << none;
        EXPECT_FALSE(VoskFirstField(QString::fromUtf8(none)).has_value()) << none;
    }
    EXPECT_EQ(VoskFirstField(QString::fromUtf8("已入选龙虎池ГΕ其他ГΕ")), QString::fromUtf8("已入选龙虎池"));
    EXPECT_EQ(VoskFirstField(QString::fromUtf8("ГΕ")), QString());
}

TEST(VoskReplies, ARefusedRowWalkLeavesOneLogLine) {
    struct Case {
        const char* reply;
        std::function<void(const QString&)> read;
        const char* logged;  // nullptr: nothing logged
    } cases[] = {
        {"600000Г1Г20261215Г龙虎池Г1.5ГΕ", [](const QString& t) { VoskParsePool(t); }, nullptr},
        {"600000Г1Г20261215Г龙虎池Г1.5ГΕ \r\n", [](const QString& t) { VoskParsePool(t); }, nullptr},
        {"", [](const QString& t) { VoskParsePool(t); }, nullptr},
        {"600000Г1Г20261215Г龙虎池Г1.5ГΕ坏行Ε", [](const QString& t) { VoskParsePool(t); },
         "diagnosed pool: reply row 2 refused (its end mark does not follow a field end) at offset 27"},
        {"600000Г1Г20261215Г龙虎池Г1.5ГΕ000002Г2", [](const QString& t) { VoskParsePool(t); },
         "diagnosed pool: reply text after row 1 refused (a row without its end mark) at offset 27"},
        // Fields without any row end are an empty reply, not a refused one.
        {"85.5Г120Г80.25Г150Г3000Г", [](const QString& t) { VoskParseScore(t); }, nullptr},
        {"85.5Г120Ε80.25Г150Г3000ГΕ", [](const QString& t) { VoskParseScore(t); },
         "diagnosis score: reply row 1 refused"},
        // The first row is all these readers take: what follows it is not walked.
        {"91Г3Г90Г5Г10ГΕ坏Ε", [](const QString& t) { VoskParseScore(t); }, nullptr},
        {"已入选龙虎池Г", [](const QString& t) { VoskFirstField(t); }, nullptr},
        {"已入选龙虎池Ε其他ГΕ", [](const QString& t) { VoskFirstField(t); },
         "diagnoser reply: reply row 1 refused (its end mark does not follow a field end) at offset 0"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        c.read(QString::fromUtf8(c.reply));
        if (!c.logged) {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.reply << ": " << LogCapture::lines().front();
            continue;
        }
        ASSERT_EQ(LogCapture::lines().size(), 1u) << c.reply;
        EXPECT_TRUE(log.contains(c.logged)) << c.reply << ": " << LogCapture::lines().front();
    }
}

TEST(VoskHistoryFile, EntriesAppendAndReadBack) {
    testsupport::TempDir dir("vosk-core-");
    const auto file = TVoskHistory::FileOf(dir.path(), QStringLiteral("user_01"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, dir.path() / "UserData" / "user_01" / "voskHistory.ini");
    EXPECT_TRUE(TVoskHistory::Read(*file).empty()) << "a missing file holds no entry";

    const TVoskHistoryEntry a{20261217, 93501, 85.5, QStringLiteral("SH600000")};
    const TVoskHistoryEntry b{20261217, 140005, 62.25, QStringLiteral("SZ000002")};
    ASSERT_TRUE(TVoskHistory::Append(*file, a));
    ASSERT_TRUE(TVoskHistory::Append(*file, b));
    EXPECT_EQ(readAll(*file),
              "[Vosk]\r\nCount=2\r\nDate1=20261217\r\nTime1=93501\r\nScore1=85.5\r\nCode1=SH600000\r\n"
              "Date2=20261217\r\nTime2=140005\r\nScore2=62.25\r\nCode2=SZ000002\r\n");
    EXPECT_EQ(TVoskHistory::Read(*file), (std::vector<TVoskHistoryEntry>{a, b}));

    // Other sections and keys of the file stay as they were.
    {
        std::ofstream out(*file, std::ios::app | std::ios::binary);
        out << "[Other]\r\nKeep=1\r\n";
    }
    ASSERT_TRUE(TVoskHistory::Append(*file, a));
    EXPECT_EQ(TVoskHistory::Read(*file).size(), 3u);
    EXPECT_NE(readAll(*file).find("[Other]\r\nKeep=1\r\n"), std::string::npos);
}

TEST(VoskHistoryFile, UserIdsThatCouldLeaveTheFolderKeepNoHistory) {
    testsupport::TempDir dir("vosk-core-");
    for (const char* id : {"", "..", "../x", "a/b", "a\\b", "/etc", "a b", "用户"})
        EXPECT_FALSE(TVoskHistory::FileOf(dir.path(), QString::fromUtf8(id)).has_value()) << id;
}

TEST(VoskHistoryFile, AFileThatCannotBeWrittenIsReportedAndKept) {
    testsupport::TempDir dir("vosk-core-");
    // The user folder is a plain file: nothing can be created below it.
    const fs::path blocker = dir.path() / "UserData";
    { std::ofstream(blocker) << "keep"; }
    EXPECT_FALSE(TVoskHistory::Append(blocker / "u" / "voskHistory.ini",
                                      {20261217, 1, 1, QStringLiteral("SH600000")}));
    EXPECT_EQ(readAll(blocker), "keep");
}
