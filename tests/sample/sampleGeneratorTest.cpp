/*
 * Generates sample market databases into scratch folders and judges them by what can be read back,
 * mostly through SQL that counts rows breaking a rule and expects zero. The plain tests make small
 * databases of their own to vary the options or call the calendar directly. The fixture tests
 * share one database built with the default options, so their exact figures (150 stocks a market,
 * 485 days, last day 20240614) hang on those defaults. Figures stored in several tables, such as a
 * day's bar, its minutes and its quote, are joined and compared with each other.
 */
#include "sampleGenerator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include <memory>
#include "../server/serverTestDb.h"
#include "IMCode.h"
#include "gbkText.h"
#include "quoteDatabase.h"
#include "userStore.h"

using namespace quoteserver;

namespace {

// Every row of the market tables as one text, for comparing two databases.
std::string dumpRows(TDBConnection& db) {
    // A table takes part in the comparison only when it is named in this list. The sort on the
    // first three columns makes the text independent of insertion order, and needs at least three
    // columns in each table.
    std::string out;
    for (const char* table : {"markets", "stocks", "quotes", "day_bars", "minutes", "ex_rights", "bs_points",
                              "score_days", "sectors", "sector_quotes", "sector_members", "pool_members"}) {
        TDBQuery st(&db);
        st.SQL = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3";
        for (st.Open(); !st.Eof(); st.Next()) {
            // The bar after each field keeps the borders visible: fields 1 and 23 give "1|23|",
            // while 12 and 3 give "12|3|".
            for (int c = 0; c < st.FieldCount(); ++c) out += st.AsString(c) + "|";
            out += "\n";
        }
    }
    return out;
}

std::unique_ptr<TDBConnection> openRead(const std::string& path) {
    auto db = std::make_unique<TDBConnection>();
    openQuoteDatabase(*db, path, true);
    return db;
}

// A query opened on its first row.
struct Rows : TDBQuery {
    // The query runs during construction, so a loop over the rows starts with the Eof test and
    // needs no Open or First.
    Rows(TDBConnection& db, const std::string& sql) : TDBQuery(&db) {
        SQL = sql;
        Open();
    }
};

// The database is generated once for the whole suite, not once per test. Tests on this fixture
// must therefore only read: a changed row would reach the tests that run later.
class SampleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new servertest::TempDir();
        sample::SampleOptions o;
        sample::generateSample(dir->file("a.db"), o);
        // release() hands the connection to the raw static pointer, which makes TearDownTestSuite
        // responsible for deleting it.
        db = openRead(dir->file("a.db")).release();
    }
    static void TearDownTestSuite() {
        // The connection is closed before the folder object behind its file goes.
        delete db;
        delete dir;
    }
    static servertest::TempDir* dir;
    static TDBConnection* db;
};
servertest::TempDir* SampleTest::dir = nullptr;
TDBConnection* SampleTest::db = nullptr;

}  // namespace

TEST(SampleCalendar, TradingDaysAreWeekdaysOutsideHolidays) {
    auto days = sample::tradingCalendar(20240614, 485);
    ASSERT_EQ(days.size(), 485u);
    EXPECT_EQ(days.back(), 20240614u);
    // This bound shows that holidays are skipped. Counting weekdays alone, 485 days back from
    // Friday 20240614 begin on 20220808; a start before 20220701 needs at least 27 weekdays left
    // out.
    EXPECT_LT(days.front(), 20220701u);
    for (size_t i = 0; i < days.size(); ++i) {
        using namespace std::chrono;
        const uint32_t d = days[i];
        const year_month_day ymd{year(static_cast<int>(d / 10000)), month(d / 100 % 100), day(d % 100)};
        // This has to stop the test at once, since the weekday worked out below means nothing for
        // a month such as 13.
        ASSERT_TRUE(ymd.ok()) << d;
        const weekday wd{sys_days(ymd)};
        EXPECT_TRUE(wd != Saturday && wd != Sunday) << d;
        // The remainder is month and day, so 20231002 gives 1002 and falls in the closed week of 1
        // to 7 October.
        EXPECT_FALSE(d % 10000 >= 1001 && d % 10000 <= 1007) << d;
        // The first day has no predecessor, and i - 1 would wrap around at zero. Strict order also
        // rules out duplicates.
        if (i) {
            EXPECT_LT(days[i - 1], d);
        }
    }
}

TEST(SampleGenerator, SameSeedSameRowsOtherSeedOtherRows) {
    servertest::TempDir dir;
    sample::SampleOptions o;
    o.stocksPerMarket = 12;
    o.tradingDays = 80;
    sample::generateSample(dir.file("a.db"), o);
    sample::generateSample(dir.file("b.db"), o);
    // Only the seed differs from the first two runs, so any difference in the third dump comes
    // from it.
    o.seed += 1;
    sample::generateSample(dir.file("c.db"), o);
    auto a = openRead(dir.file("a.db")), b = openRead(dir.file("b.db")), c = openRead(dir.file("c.db"));
    const std::string da = dumpRows(*a);
    // Two empty dumps would be equal too; the size check keeps the comparison below from passing
    // on nothing.
    EXPECT_GT(da.size(), 10000u);
    EXPECT_EQ(da, dumpRows(*b));
    EXPECT_NE(da, dumpRows(*c));
}

TEST(SampleGenerator, FreeLoginIsOffUnlessAsked) {
    servertest::TempDir dir;
    sample::SampleOptions o;
    o.stocksPerMarket = 2;
    o.tradingDays = 60;
    sample::generateSample(dir.file("a.db"), o);
    o.freeLoginLevel = 12;
    sample::generateSample(dir.file("b.db"), o);
    auto a = openRead(dir.file("a.db")), b = openRead(dir.file("b.db"));
    // The same unknown name with an empty password is tried on both databases. It is refused in
    // the first and let in by the second, at the level given in the options.
    EXPECT_EQ(checkLogin(*a, "0011223344AA", "", "1.0").result, lrNoSuchUser);
    const auto out = checkLogin(*b, "0011223344AA", "", "1.0");
    EXPECT_EQ(out.result, lrAccepted);
    EXPECT_EQ(out.level, 12);
    // Free login does not open the named accounts: a wrong password for an existing user is still
    // refused.
    EXPECT_EQ(checkLogin(*b, "demo", "wrong", "1.0").result, lrWrongPassword);
}

TEST(SampleGenerator, RefusesBadOptions) {
    servertest::TempDir dir;
    sample::SampleOptions o;
    o.today = 20240615;  // a Saturday
    EXPECT_THROW(sample::generateSample(dir.file("x.db"), o), std::runtime_error);
    o.today = 20241341;
    EXPECT_THROW(sample::generateSample(dir.file("x.db"), o), std::runtime_error);
    // The date is made valid again, so that the refusal can only come from the stock count.
    o.today = 20240614;
    o.stocksPerMarket = 0;
    EXPECT_THROW(sample::generateSample(dir.file("x.db"), o), std::runtime_error);
}

TEST_F(SampleTest, AFewHundredStocksAndIndexesOfBothMarkets) {
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM stocks WHERE market = 1 AND is_index = 0"), 150);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM stocks WHERE market = 2 AND is_index = 0"), 150);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM stocks WHERE is_index = 1"), 6);
    // The GLOB pattern matches a code holding at least one character that is not a digit.
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM stocks WHERE length(code) <> 6 OR code GLOB '*[^0-9]*'"), 0);
    EXPECT_EQ(
        scalar(*db, "SELECT count(*) FROM stocks WHERE market = 1 AND is_index = 0 AND code NOT LIKE '60%'"),
        0);
    // 150 + 150 + 6 indexes: names are unique across both markets, not just within one.
    EXPECT_EQ(scalar(*db, "SELECT count(DISTINCT name) FROM stocks"), 306);
    // Names fit the 8-byte name field in GBK; the pinyin initials are upper-case letters and digits.
    Rows st(*db, "SELECT name, simp_code FROM stocks");
    for (; !st.Eof(); st.Next()) {
        // The length counts after conversion, because a Chinese character takes two bytes in GBK
        // but three in UTF-8: 上证指数 is 8 bytes here and would be 12 unconverted.
        const std::string gbk = platform::utf8ToGbk(st.AsString(0));
        EXPECT_LE(gbk.size(), 8u) << st.AsString(0);
        EXPECT_EQ(gbk.find('?'), std::string::npos) << st.AsString(0);
        const std::string simp = st.AsString(1);
        EXPECT_LE(simp.size(), 8u);
        for (char c : simp) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << simp;
        // The same initials the quote-file feed makes.
        EXPECT_EQ(simp, MakeSpellCode(gbk, imKeepAll, 255)) << st.AsString(0);
    }
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM stocks WHERE name = '上证指数' AND simp_code = 'SZZS'"), 1);
    // Each market's table order is its code order.
    EXPECT_EQ(scalar(*db,
                     "SELECT count(*) FROM stocks a JOIN stocks b ON a.market = b.market AND a.seq < b.seq "
                     "AND a.code > b.code"),
              0);
}

TEST_F(SampleTest, DayBarsAreConsistent) {
    EXPECT_EQ(scalar(*db,
                     "SELECT count(*) FROM day_bars WHERE high < low OR high < open OR high < close "
                     "OR low > open OR low > close OR low <= 0 OR volume <= 0 OR amount <= 0"),
              0);
    EXPECT_EQ(scalar(*db, "SELECT max(date) FROM day_bars"), 20240614);
    // The market belongs in the condition, as a stock is identified by market and code together.
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM day_bars WHERE code = '000001' AND market = 1"), 485);
    // Two years of history for most stocks; some were listed later.
    EXPECT_GT(
        scalar(
            *db,
            "SELECT count(*) FROM (SELECT market, code FROM day_bars GROUP BY 1, 2 HAVING count(*) = 485)"),
        250);
}

TEST_F(SampleTest, TodaysMinutesMakeTodaysBarAndQuote) {
    // Columns 0 to 4 are the day bar, 5 to 9 the same figures built from the minutes, 10 the
    // number of minutes and 11 to 13 the quote. The minutes are not filtered by date, so the table
    // must hold a single day.
    Rows st(*db,
            "SELECT d.open, d.high, d.low, d.close, d.volume, m.o, m.h, m.l, m.c, m.v, m.n, q.close, "
            "q.volume, q.open "
            "FROM day_bars d JOIN (SELECT market, code, max(high) h, min(low) l, sum(volume) v, count(*) n, "
            "  (SELECT open FROM minutes x WHERE x.market = y.market AND x.code = y.code AND hour_minute = "
            "931) o, "
            "  (SELECT close FROM minutes x WHERE x.market = y.market AND x.code = y.code AND hour_minute = "
            "1500) c "
            "  FROM minutes y GROUP BY market, code) m ON m.market = d.market AND m.code = d.code "
            "JOIN quotes q ON q.market = d.market AND q.code = d.code WHERE d.date = 20240614");
    int rows = 0;
    for (; !st.Eof(); st.Next()) {
        ++rows;
        EXPECT_DOUBLE_EQ(st.AsFloat(0), st.AsFloat(5));
        EXPECT_DOUBLE_EQ(st.AsFloat(1), st.AsFloat(6));
        EXPECT_DOUBLE_EQ(st.AsFloat(2), st.AsFloat(7));
        EXPECT_DOUBLE_EQ(st.AsFloat(3), st.AsFloat(8));
        EXPECT_DOUBLE_EQ(st.AsFloat(4), st.AsFloat(9));
        // Minutes carry their end time: 931 to 1130 and 1301 to 1500 are 120 each.
        EXPECT_EQ(st.AsInteger(10), 240);
        EXPECT_DOUBLE_EQ(st.AsFloat(11), st.AsFloat(3));
        EXPECT_DOUBLE_EQ(st.AsFloat(12), st.AsFloat(4));
        EXPECT_DOUBLE_EQ(st.AsFloat(13), st.AsFloat(0));
    }
    // The inner joins drop a stock lacking minutes, a quote or today's bar, and only this count
    // would reveal it.
    EXPECT_EQ(rows, 306);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM minutes WHERE hour_minute IN (1131, 1200, 1300, 930)"), 0);
}

TEST_F(SampleTest, ExRightsEventsOfEachKindGapThePrice) {
    EXPECT_GT(scalar(*db, "SELECT count(*) FROM ex_rights WHERE bonus > 0"), 0);
    EXPECT_GT(scalar(*db, "SELECT count(*) FROM ex_rights WHERE issue > 0 AND issue_price > 0"), 0);
    EXPECT_GT(
        scalar(*db, "SELECT count(*) FROM ex_rights WHERE dividend > 0 AND bonus = 0 AND extension = 0"), 0);
    EXPECT_GT(scalar(*db, "SELECT count(*) FROM ex_rights WHERE extension > 0"), 0);
    // The day before an event closes near the event's reference price times the share factor.
    Rows st(
        *db,
        "SELECT e.dividend, e.bonus, e.extension, e.issue, e.issue_price, "
        "  (SELECT close FROM day_bars p WHERE p.market = e.market AND p.code = e.code AND p.date < e.date "
        "   ORDER BY date DESC LIMIT 1), "
        "  (SELECT open FROM day_bars t WHERE t.market = e.market AND t.code = e.code AND t.date = e.date) "
        "FROM ex_rights e");
    int checked = 0;
    for (; !st.Eof(); st.Next()) {
        // A subquery without a match yields null: no bar before the event, or none on its day.
        // Such events have no gap to measure.
        if (st.IsNull(5) || st.IsNull(6)) continue;
        // With a close of 10, dividend 0.5, bonus 0.2, extension 0.3 and issue 0.1 at 5, this is
        // (10 - 0.5 + 0.5) / 1.6 = 6.25. The open may then lie within 15 percent, about 5.31 to
        // 7.19.
        const double ref = (st.AsFloat(5) - st.AsFloat(0) + st.AsFloat(3) * st.AsFloat(4)) /
                           (1 + st.AsFloat(1) + st.AsFloat(2) + st.AsFloat(3));
        // The floor of 0.5 keeps the ratio meaningful when a large dividend pushes the reference
        // price near or below zero.
        EXPECT_NEAR(st.AsFloat(6) / std::max(ref, 0.5), 1.0, 0.15);
        ++checked;
    }
    // Guards against the skip above leaving the loop with hardly anything tested.
    EXPECT_GT(checked, 50);
}

TEST_F(SampleTest, PointsScoresSectorsPoolAndAccount) {
    EXPECT_GT(scalar(*db, "SELECT count(*) FROM bs_points"), 5000);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM bs_points WHERE ztype NOT IN (1, 2, 3, 4)"), 0);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM score_days WHERE score < 0 OR score > 100 OR train < 0"), 0);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sectors"), 15);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sector_members"), 300);
    // The left join keeps members without a stock and leaves s.code null for them, so this counts
    // sector members pointing at no listed stock.
    EXPECT_EQ(scalar(*db,
                     "SELECT count(*) FROM sector_members m LEFT JOIN stocks s ON s.market = m.market "
                     "AND s.code = m.code WHERE s.code IS NULL"),
              0);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sector_quotes"), 15);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM pool_members"), 12);
    // Every procedure has rows, and no rows are filed under a procedure the sample does not name
    // (tests/server checks the names against the windows' request texts).
    EXPECT_GT(scalar(*db, "SELECT count(*) FROM sp_procedures"), 20);
    EXPECT_EQ(scalar(*db,
                     "SELECT count(*) FROM sp_procedures p WHERE NOT EXISTS (SELECT 1 FROM sp_reply_rows r "
                     "WHERE r.name = p.name)"),
              0);
    EXPECT_EQ(scalar(*db,
                     "SELECT count(*) FROM sp_reply_rows r WHERE NOT EXISTS (SELECT 1 FROM sp_procedures p "
                     "WHERE p.name = r.name)"),
              0);
    EXPECT_EQ(checkLogin(*db, "demo", "demo", "1.0").result, lrAccepted);
}

TEST_F(SampleTest, BigOrderDaysSplitEachDaysAmount) {
    // One row per day bar of every stock that is not an index, none for indexes.
    EXPECT_EQ(
        scalar(*db, "SELECT count(*) FROM ilvo_days"),
        scalar(*db,
               "SELECT count(*) FROM day_bars d JOIN stocks s ON s.market = d.market AND s.code = d.code "
               "WHERE s.is_index = 0"));
    // The equal totals above could hide an index row making up for a missing stock row; this
    // excludes it.
    EXPECT_EQ(
        scalar(*db,
               "SELECT count(*) FROM ilvo_days i JOIN stocks s ON s.market = i.market AND s.code = i.code "
               "WHERE s.is_index = 1"),
        0);
    // Buys and sells make the day's amount; big orders are a part of each side.
    EXPECT_EQ(scalar(*db,
                     "SELECT count(*) FROM ilvo_days i JOIN day_bars d ON d.market = i.market AND "
                     "d.code = i.code AND d.date = i.date WHERE abs(i.buys + i.sells - d.amount) > 0.5 "
                     "OR i.big_buy <= 0 OR i.big_sell <= 0 OR i.big_buy > i.buys OR i.big_sell > i.sells"),
              0);
}
