/*
 * Checks how the store turns database rows into the lists the server works with. Each test fills a
 * fresh schema by SQL, builds a store on that same connection and reads back through it. Rows go
 * in out of order, so a result in insertion order would fail. Markets share codes in places, which
 * shows that a lookup needs both market and code.
 */
#include "quoteStore.h"

#include <gtest/gtest.h>

#include "serverTestDb.h"

using namespace quoteserver;

TEST(QuoteStore, ExRightsComeInDatedBatchesOfAtMostFifty) {
    servertest::SchemaDb t;
    auto add = [&](int market, const std::string& code, int64_t date) {
        TDBQuery ins(&t.db);
        ins.SQL = "INSERT INTO ex_rights(market, code, date, dividend) VALUES(?1, ?2, ?3, 0.1)";
        ins.SetParam(1, static_cast<int64_t>(market));
        ins.SetParam(2, code);
        ins.SetParam(3, date);
        ins.ExecSQL();
    };
    // Codes 600000 to 600119 share one date: 120 rows must split into 50, 50 and 20.
    for (int i = 0; i < 120; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%06d", 600000 + i);
        add(1, code, 20240105);
    }
    // The earlier date is inserted after the 120 rows yet must come first, and a new date starts a
    // new batch even when the last one has room.
    add(2, "000001", 20230301);
    add(2, "000002", 20240301);
    QuoteStore store(t.db);
    auto batches = store.exRightBatches();
    ASSERT_EQ(batches.size(), 5u);
    EXPECT_EQ(batches[0].date, 20230301u);
    EXPECT_EQ(batches[0].rows.size(), 1u);
    EXPECT_EQ(batches[1].date, 20240105u);
    EXPECT_EQ(batches[1].rows.size(), 50u);
    EXPECT_EQ(batches[2].rows.size(), 50u);
    EXPECT_EQ(batches[3].rows.size(), 20u);
    // 600000 + 119, so the split loses no row at the end and keeps code order.
    EXPECT_EQ(batches[3].rows.back().code, "600119");
    EXPECT_EQ(batches[4].date, 20240301u);
}

TEST(QuoteStore, CodeTableInTableOrderWithGbkNames) {
    servertest::SchemaDb t;
    // The last column holds 2, 0, 1 in insertion order; the table must come back as 0, 1, 2.
    t.exec(
        "INSERT INTO stocks VALUES(1, '600001', '乙公司', 'YGS', 0, 2), (1, '000001', '上证指数', 'SZZS', 1, "
        "0),"
        " (1, '600000', '甲', 'J', 0, 1), (2, '000001', '深甲', 'SJ', 0, 0)");
    QuoteStore store(t.db);
    auto sh = store.codeTable(1);
    ASSERT_EQ(sh.size(), 3u);
    EXPECT_EQ(sh[0].code, "000001");
    EXPECT_TRUE(sh[0].isIndex);
    EXPECT_EQ(sh[0].nameGbk, "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD");  // 上证指数
    EXPECT_EQ(sh[1].code, "600000");
    EXPECT_EQ(sh[2].code, "600001");
    // An unknown code gives an empty result, to be tested before it is dereferenced.
    EXPECT_FALSE(store.stock(1, "999999"));
    EXPECT_EQ(store.stock(2, "000001")->simpCode, "SJ");
}

TEST(QuoteStore, QuotesOfAMarketInTableOrder) {
    servertest::SchemaDb t;
    t.exec(
        "INSERT INTO stocks VALUES(1, '600001', 'B', 'B', 0, 2), (1, '000001', 'I', 'I', 1, 0), (1, "
        "'600000', 'A', 'A', 0, 1);"
        "INSERT INTO quotes(market, code, close) VALUES(1, '600001', 2.5), (1, '600000', 1.5), (1, '000001', "
        "3000),"
        " (2, '000001', 9)");
    QuoteStore store(t.db);
    const auto q = store.quotes(1);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].code, "000001");
    EXPECT_EQ(q[1].code, "600000");
    EXPECT_DOUBLE_EQ(q[1].v[4], 1.5);  // Close
    EXPECT_EQ(q[2].code, "600001");
    EXPECT_FALSE(store.quote(1, "999999"));
    EXPECT_DOUBLE_EQ(store.quote(2, "000001")->v[4], 9.0);
}

TEST(QuoteStore, BigOrderDaysOfOneStockInDateOrder) {
    servertest::SchemaDb t;
    // The rows with 9s and 8s differ from the wanted stock only in market or only in code, so
    // either one leaking in would change the count.
    t.exec(
        "INSERT INTO ilvo_days VALUES(1, '600000', 20240103, 3, 4, 30, 40), (1, '600000', 20240102, 1, 2, "
        "10, 20),"
        " (2, '600000', 20240102, 9, 9, 9, 9), (1, '600001', 20240102, 8, 8, 8, 8)");
    QuoteStore store(t.db);
    const auto rows = store.ilvoDays(1, "600000");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].date, 20240102u);
    EXPECT_DOUBLE_EQ(rows[0].bigBuy, 1);
    EXPECT_DOUBLE_EQ(rows[0].bigSell, 2);
    EXPECT_DOUBLE_EQ(rows[0].buys, 10);
    EXPECT_DOUBLE_EQ(rows[0].sells, 20);
    EXPECT_EQ(rows[1].date, 20240103u);
    EXPECT_TRUE(store.ilvoDays(1, "999999").empty());
}
