// Every request text of the analysis windows (the table procedureRequests.tsv) answered by the
// server's procedure layer over a generated sample database: the texts go in as GBK bytes and are
// read back the way the server reads them, the replies come out as GBK with their marks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "gbkText.h"
#include "procedureReplies.h"
#include "procedureRequestTable.h"
#include "quoteDatabase.h"
#include "sampleGenerator.h"
#include "serverTestDb.h"

using namespace quoteserver;
using proctable::replyRows;

namespace {

// One sample database serves the whole suite, because it is generated once in SetUpTestSuite. The
// tests must leave its contents alone, or a later test would see the change.
class ProcedureRequests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new servertest::TempDir();
        path = new std::string(dir->file("quotes.db"));
        sample::SampleOptions o;
        o.stocksPerMarket = 40;
        o.tradingDays = 120;
        // The sample is complete before the connection to it is opened, and the tests share that
        // connection.
        sample::generateSample(*path, o);
        db = new TDBConnection();
        openQuoteDatabase(*db, *path, false);
        table = new std::vector<proctable::RequestCase>(proctable::loadRequestTable(PROCEDURE_REQUESTS));
    }
    static void TearDownTestSuite() {
        delete table;
        // The connection goes before the folder that holds its database file.
        delete db;
        delete path;
        delete dir;
    }

    // As the server does: GBK request text in, GBK reply text out (nothing for an unknown
    // procedure or a text that is no call).
    static std::optional<ProcedureReply> askGbk(const std::string& gbk) {
        auto call = parseProcedureCall(platform::gbkToUtf8(gbk));
        if (!call) return std::nullopt;
        return answerProcedure(*db, *call);
    }
    // Gives an empty string both for no reply and for an empty one. Tests that must tell the two
    // apart call askGbk.
    static std::string ask(const std::string& utf8) {
        auto r = askGbk(platform::utf8ToGbk(utf8));
        return r ? platform::gbkToUtf8(r->text) : std::string();
    }
    static int64_t count(const std::string& sql) { return scalar(*db, sql); }

    static servertest::TempDir* dir;
    static std::string* path;
    static TDBConnection* db;
    static std::vector<proctable::RequestCase>* table;
};
servertest::TempDir* ProcedureRequests::dir = nullptr;
std::string* ProcedureRequests::path = nullptr;
TDBConnection* ProcedureRequests::db = nullptr;
std::vector<proctable::RequestCase>* ProcedureRequests::table = nullptr;

}  // namespace

TEST_F(ProcedureRequests, TableNamesEveryProcedureOfTheService) {
    std::set<std::string> named;
    for (const auto& c : *table) {
        // Keeps the text up to the first space and puts a plain 0 behind it, so the name is parsed
        // whatever arguments the table line has: [sp_JMW_Ilvo资金] 11, 16 becomes [sp_JMW_Ilvo资金] 0.
        auto call = parseProcedureCall(c.text.substr(0, c.text.find(' ')) + " 0");
        ASSERT_TRUE(call) << c.text;
        named.insert(call->name);
    }
    // Both ways: a procedure the sample answers that no window asks, and one a window asks that
    // the sample does not know, are each a mistake of one of the two files.
    std::set<std::string> known;
    TDBQuery q(db);
    q.SQL = "SELECT name FROM sp_procedures";
    for (q.Open(); !q.Eof(); q.Next()) known.insert(q.AsString(0));
    // Two empty sets would be equal, so a table that failed to load has to be caught here.
    EXPECT_GT(named.size(), 20u);
    EXPECT_EQ(known, named);
}

TEST_F(ProcedureRequests, EveryTextGetsRowsOfTheColumnsItsWindowReads) {
    ASSERT_GT(table->size(), 100u);
    for (const auto& c : *table) {
        SCOPED_TRACE("table line " + std::to_string(c.line) + ": " + c.text);
        std::string asked;
        // prepare gets ask so that it can query the server while it builds the text. It hands back
        // in asked the value that the echo column of the reply must repeat.
        const std::string text = proctable::prepare(c, ask, &asked);
        const std::string gbk = platform::utf8ToGbk(text);
        // A character that GBK lacks would not survive the way there and back, and the request
        // would then ask for something else.
        ASSERT_EQ(platform::gbkToUtf8(gbk), text) << "not a GBK text";
        const auto reply = askGbk(gbk);
        ASSERT_TRUE(reply);
        EXPECT_GT(reply->date, 20000000u);
        // Dates are yyyymmdd and times hhmmss numbers, so this asks for 15:00:00 or later.
        EXPECT_GE(reply->time, 150000u);
        // GBK bytes of the marks: field A7 A4 (or a grave accent), row A6 A5.
        const std::string fieldBytes = c.mark == "`" ? "`" : "\xA7\xA4";
        // Without this check a shorter reply would make the subtraction below wrap around and
        // substr throw.
        ASSERT_GE(reply->text.size(), fieldBytes.size() + 2);
        EXPECT_EQ(reply->text.substr(reply->text.size() - fieldBytes.size() - 2), fieldBytes + "\xA6\xA5");
        const std::string utf8 = platform::gbkToUtf8(reply->text);
        std::string why;
        const auto rows = replyRows(utf8, c.mark, &why);
        ASSERT_FALSE(rows.empty()) << why;
        if (c.mark == "`")
            EXPECT_EQ(utf8.find(proctable::kFieldMark), std::string::npos) << "mixed field marks";
        // One row with a field too many or too few fails, since the windows read fields by
        // position. A negative echo means that no column repeats the argument.
        for (const auto& r : rows) {
            ASSERT_EQ(static_cast<int>(r.size()), c.columns) << utf8.substr(0, 300);
            if (c.echo >= 0) EXPECT_EQ(r[static_cast<size_t>(c.echo)], asked);
        }
    }
}

TEST_F(ProcedureRequests, TextsAreMatchedTolerantly) {
    // Code and item are taken from replies, so the test does not depend on what the generator
    // invents. at() throws on an empty reply and fails the test there.
    const std::string code = replyRows(ask("sp_jmw_Free 2"), "Г").at(0).at(0);
    const std::string item = replyRows(ask("sp_JMW_重要指数 2,16"), "Г").at(0).at(0);
    // Each variant must bring the same reply as its canonical text. Signs and leading zeros drop
    // out when numbers are parsed, so +9,016 is 9,16 and 000 before an item changes nothing.
    struct Case {
        std::string canonical, variant;
    } cases[] = {
        {"sp_jmw_Free 2", "SP_JMW_FREE 2"},
        {"sp_jmw_Free 2", "[sp_jmw_Free] 2"},
        {"sp_jmw_Free 2", "  sp_JMW_Free(2);  "},
        {"sp_JMW_选股器 9,16,'" + code + "'", "sp_jmw_选股器 9 , 16 ,  '" + code + "' "},
        {"sp_JMW_选股器 9,16,'" + code + "'", "[SP_jmw_选股器] (9,16,N'" + code + "')"},
        {"sp_JMW_选股器 9,16,'" + code + "'", "sp_JMW_选股器 +9,016,'" + code + "'"},
        {"sp_JMW_热点解密 4,16", "sp_JMW_热点解密 4,8"},  // another user level gets the same list
        {"sp_JMW_机构晨会 1,16", "sp_JMW_机构晨会 1, 16"},
        {"sp_JMW_重要指数 1,16," + item, "sp_JMW_重要指数 1,16,000" + item},
        {"sp_JMW_Ilvo资金 11,16", "[sp_JMW_Ilvo资金] 11, 16"},
        {"sp_JMW_股指期货 1,16,''", "sp_JMW_股指期货 1,16"},
    };
    for (const auto& c : cases) {
        const std::string a = ask(c.canonical);
        // Two empty replies would compare equal and prove nothing.
        EXPECT_FALSE(a.empty()) << c.canonical;
        EXPECT_EQ(ask(c.variant), a) << c.variant;
    }
}

// These procedures are known, so the reply exists and its text is empty. An unknown procedure
// gives no reply at all.
TEST_F(ProcedureRequests, UnknownItemsCodesAndDatesGetNoRecord) {
    const char* texts[] = {
        "sp_JMW_显示文章 2,99999",           "sp_JMW_重要指数 1,16,99999",
        "sp_JMW_今日头条 16,16,1",           "sp_JMW_公告速递 1,16,0",
        "sp_jmw_诊股器 11,16,'999999'",      "sp_JMW_选股器 9,16,'999999'",
        "sp_jmw_百宝箱 15,16,'999999'",      "sp_jmw_百宝箱 16,16,'1999-01-01'",
        "sp_JMW_热点解密 5,16,'000000'",     "sp_JMW_Ilvo资金 13, 16, '000000' ",
        "sp_jmw_选股器_专属报告 1,'999999'", "sp_JMW_基本数据 2,'999999'",
    };
    for (const char* t : texts) {
        auto r = askGbk(platform::utf8ToGbk(t));
        ASSERT_TRUE(r) << t;
        EXPECT_EQ(r->text, "") << t;
    }
    EXPECT_FALSE(askGbk(platform::utf8ToGbk("sp_JMW_未知过程 1,16")));
}

TEST_F(ProcedureRequests, QuotedArgumentsNeverActAsSql) {
    const std::string code = replyRows(ask("sp_jmw_Free 2"), "Г").at(0).at(0);
    // Counted before the requests and compared after them, to show that neither table gained or
    // lost rows.
    const int64_t rows = count("SELECT count(*) FROM sp_reply_rows");
    const int64_t users = count("SELECT count(*) FROM users");
    // These parse as ordinary text arguments and simply match no stored key. The quoted '*' keeps
    // its quotes in the key 5,16,'*', so it differs from the bare star that stands for any value.
    const std::string texts[] = {
        "sp_JMW_选股器 9,16,'" + code + "'' OR ''1''=''1'",
        "sp_JMW_选股器 9,16,'x'' OR 1=1 --'",
        "sp_jmw_诊股器 11,16,'x''; DROP TABLE sp_reply_rows; --'",
        "sp_JMW_显示文章 2,'1 OR 1=1'",
        "sp_JMW_热点解密 5,16,'%'",
        "sp_JMW_热点解密 5,16,'*'",
    };
    for (const auto& t : texts) {
        auto r = askGbk(platform::utf8ToGbk(t));
        ASSERT_TRUE(r) << t;
        EXPECT_EQ(r->text, "") << t;
    }
    // Statements after the call are no call at all.
    EXPECT_FALSE(askGbk("sp_jmw_Free 2; DELETE FROM sp_reply_rows"));
    EXPECT_FALSE(askGbk("sp_jmw_Free 2 UNION SELECT * FROM users"));
    EXPECT_EQ(count("SELECT count(*) FROM sp_reply_rows"), rows);
    EXPECT_EQ(count("SELECT count(*) FROM users"), users);
}

TEST_F(ProcedureRequests, MoneyFlowsAddUp) {
    // The 1-day sector table, the sector chart and each sector's stocks tell the same flows.
    const auto table1 = replyRows(ask("sp_JMW_Ilvo资金 7,16"), "Г");
    // The table has net, inflow and outflow in fields 2 to 4, the chart has inflow and outflow in
    // fields 2 and 3. Both must list the sectors in the same order, as they are compared row by
    // row.
    const auto chart = replyRows(ask("[sp_JMW_Ilvo资金] 11, 16"), "Г");
    ASSERT_EQ(table1.size(), chart.size());
    ASSERT_GT(table1.size(), 3u);
    // Above any real flow, so the first row passes; from then on each net may not exceed the one
    // before it.
    double lastNet = 1e30;
    for (size_t i = 0; i < table1.size(); ++i) {
        const auto& t = table1[i];
        const long long net = std::stoll(t[2]), in = std::stoll(t[3]), out = std::stoll(t[4]);
        EXPECT_EQ(net, in - out) << t[1];
        EXPECT_LE(static_cast<double>(net), lastNet) << "largest inflow first";
        lastNet = static_cast<double>(net);
        EXPECT_EQ(chart[i][0], t[0]);
        EXPECT_EQ(std::stoll(chart[i][2]), in);
        EXPECT_EQ(std::stoll(chart[i][3]), out);
        // The amounts are whole numbers and compared exactly, so a sector's flows have to be the
        // sums of its stocks' flows as shown, with no separate rounding.
        long long sumIn = 0, sumOut = 0;
        const auto stocks = replyRows(ask("sp_JMW_Ilvo资金 13, 16, '" + t[0] + "' "), "Г");
        EXPECT_EQ(static_cast<int64_t>(stocks.size()),
                  count("SELECT count(*) FROM sector_members WHERE sector_code = '" + t[0] + "'"));
        for (const auto& s : stocks) {
            sumIn += std::stoll(s[3]);
            sumOut += std::stoll(s[4]);
        }
        EXPECT_EQ(sumIn, in) << t[1];
        EXPECT_EQ(sumOut, out) << t[1];
    }
    // Longer periods hold more money.
    const auto table7 = replyRows(ask("sp_JMW_Ilvo资金 10,16"), "Г");
    // Compares the inflow of the whole market over the two periods; a single sector is not
    // required to grow.
    long long in1 = 0, in7 = 0;
    for (const auto& t : table1) in1 += std::stoll(t[3]);
    for (const auto& t : table7) in7 += std::stoll(t[3]);
    EXPECT_GT(in7, in1);
}

TEST_F(ProcedureRequests, ContentAgreesWithTheSampleMarket) {
    const int64_t today = count("SELECT trade_date FROM markets WHERE market = 1");
    // The picker's pool is the pool of the pool list request, with the stocks' own markets.
    const auto pool = replyRows(ask("sp_jmw_Free 2"), "Г");
    ASSERT_EQ(static_cast<int64_t>(pool.size()), count("SELECT count(*) FROM pool_members"));
    for (const auto& p : pool) {
        // Code, market and date must belong to the same pool record, so a code listed under the
        // wrong market is caught.
        EXPECT_EQ(count("SELECT count(*) FROM pool_members WHERE code = '" + p[0] + "' AND market = " + p[1] +
                        " AND date = " + p[2]),
                  1)
            << p[0];
        EXPECT_LE(std::stoll(p[2]), today);
    }
    // A diagnosis carries the stock's latest score and rank among all scored stocks.
    const std::string code = pool[0][0];
    const auto diag = replyRows(ask("sp_jmw_诊股器 11,16,'" + code + "' "), "Г");
    ASSERT_EQ(diag.size(), 1u);
    const double score = std::stod(diag[0][0]);
    const int64_t latest = count("SELECT max(date) FROM score_days");
    const std::string at = " FROM score_days WHERE date = " + std::to_string(latest);
    // scalar returns whole numbers, so the stored score is fetched in hundredths and divided
    // again. The tolerance is a little over half a hundredth, which allows for the rounding of the
    // score shown.
    EXPECT_NEAR(
        score,
        scalar(*db, "SELECT CAST(round(score * 100) AS INTEGER)" + at + " AND code = '" + code + "'") / 100.0,
        0.006);
    EXPECT_EQ(std::stoll(diag[0][4]), count("SELECT count(*)" + at));
    // The rank: behind every better score, ahead of none of the worse (equal scores share the place).
    EXPECT_GE(std::stoll(diag[0][1]), 1 + count("SELECT count(*)" + at + " AND score > " + diag[0][0]));
    EXPECT_LE(std::stoll(diag[0][1]), count("SELECT count(*)" + at + " AND score >= " + diag[0][0]));
    // Sector cards count the rising and falling members.
    for (const auto& s : replyRows(ask("sp_JMW_热点解密 6,16"), "Г")) {
        const auto card = replyRows(ask("sp_JMW_热点解密 5,16,'" + s[0] + "'"), "Г").at(0);
        EXPECT_EQ(card[2], s[2]);
        // Not an equality, because a member may have neither risen nor fallen.
        EXPECT_LE(std::stoll(card[3]) + std::stoll(card[4]),
                  count("SELECT count(*) FROM sector_members WHERE sector_code = '" + s[0] + "'"));
    }
    // Dates of lists fall on the sample's trading days up to today.
    for (const auto& r : replyRows(ask("sp_JMW_Harrowin资讯 7,16"), "Г")) {
        // Takes the digits out of a date written like 2024-06-14 to get 20240614, the form of the
        // date column.
        const std::string d = r[1].substr(0, 4) + r[1].substr(5, 2) + r[1].substr(8, 2);
        EXPECT_EQ(count("SELECT count(*) FROM day_bars WHERE code = '000001' AND market = 1 AND date = " + d),
                  1)
            << r[1];
    }
    // Codes of the stock lists are codes of the code table.
    for (const char* t : {"sp_JMW_强弱异常 1,8", "sp_JMW_强弱异常 1,1", "sp_JMW_公告速递 0,16"})
        for (const auto& r : replyRows(ask(t), "Г"))
            EXPECT_EQ(
                count("SELECT count(*) FROM stocks WHERE code = '" + r[1] + "' AND name = '" + r[2] + "'"), 1)
                << t;
    // A rising run counts the days the close rose in a row.
    for (const auto& r : replyRows(ask("sp_JMW_强弱异常 1,8"), "Г")) {
        const int days = std::stoi(r[3]);
        ASSERT_GE(days, 3);
        TDBQuery q(db);
        q.SQL = "SELECT close FROM day_bars WHERE code = ?1 ORDER BY date DESC LIMIT ?2";
        q.SetParam(1, r[1]);
        // A run of 3 days needs 5 closes: four for the three rises, and one more to see that the
        // run did not begin earlier.
        q.SetParam(2, static_cast<int64_t>(days + 2));
        std::vector<double> c;
        for (q.Open(); !q.Eof(); q.Next()) c.push_back(q.AsFloat(0));
        for (int k = 0; k < days; ++k)
            EXPECT_GT(c[static_cast<size_t>(k)], c[static_cast<size_t>(k) + 1]) << r[1];
        // The day before the run must not have risen, otherwise the stated number of days would be
        // too small.
        EXPECT_LE(c[static_cast<size_t>(days)], c[static_cast<size_t>(days) + 1]) << r[1];
    }
}

TEST_F(ProcedureRequests, ListsOpenArticlesThatExist) {
    // A request for a list and the position of the article number in its rows.
    struct Source {
        const char* text;
        size_t idField;
    } sources[] = {{"sp_jmw_炒股器 19", 0},      {"sp_JMW_Harrowin资讯 0,16", 0},
                   {"sp_JMW_专家团 0,16", 0},    {"sp_JMW_股指期货 2,16,''", 0},
                   {"sp_JMW_热点解密 10,16", 0}, {"sp_JMW_公告速递 14,16", 0}};
    for (const auto& s : sources) {
        std::string reply = ask(s.text);
        // Some lists close fields with a grave accent. Turning these into the usual mark lets one
        // replyRows call read them all. The loop ends because the replacement contains no accent.
        for (size_t p; (p = reply.find('`')) != std::string::npos;) reply.replace(p, 1, "Г");
        const auto rows = replyRows(reply, "Г");
        ASSERT_FALSE(rows.empty()) << s.text;
        for (const auto& r : rows) {
            // The number from the list has to open exactly one article, with something in its
            // first field and the formatted paragraph in field 6.
            const auto page = replyRows(ask("sp_JMW_显示文章 2," + r[s.idField]), "Г");
            ASSERT_EQ(page.size(), 1u) << s.text << " " << r[s.idField];
            EXPECT_FALSE(page[0][0].empty());
            EXPECT_NE(page[0][6].find("<p style=\"LINE-HEIGHT: 17pt\">"), std::string::npos);
        }
    }
    // The index-futures list opens index items (table 2) and futures items.
    for (const auto& r : replyRows(ask("sp_JMW_重要指数期货 1,16"), "Г")) {
        // Field 5 tells which of the two item requests opens the row; a number sent to the wrong
        // one could find nothing or another item.
        const std::string item =
            r[5] == "2" ? "sp_JMW_重要指数 1,16," + r[0] : "sp_JMW_重要期货 1,16," + r[0];
        EXPECT_EQ(replyRows(ask(item), "Г").size(), 1u) << item;
    }
}

TEST_F(ProcedureRequests, SameSeedSameContentOtherSeedOther) {
    // Reads the rows in a fixed order, so the order in which they were stored does not matter. The
    // separator after each field keeps "ab", "c" apart from "a", "bc".
    auto dump = [](const std::string& p) {
        TDBConnection d;
        openQuoteDatabase(d, p, true);
        TDBQuery q(&d);
        q.SQL = "SELECT name, args, row_no, fields, field_end FROM sp_reply_rows ORDER BY name, args, row_no";
        std::string out;
        for (q.Open(); !q.Eof(); q.Next())
            for (int i = 0; i < 5; ++i) out += q.AsString(i) + "\x1f";
        return out;
    };
    sample::SampleOptions o;
    // Must match the options in SetUpTestSuite, because the first dump is of the suite's own
    // database.
    o.stocksPerMarket = 40;
    o.tradingDays = 120;
    const std::string again = dir->file("again.db"), other = dir->file("other.db");
    sample::generateSample(again, o);
    // The seed is the one option that changes, so a difference in content can come from nothing
    // else.
    o.seed += 1;
    sample::generateSample(other, o);
    const std::string first = dump(*path);
    EXPECT_EQ(dump(again), first);
    EXPECT_NE(dump(other), first);
}
