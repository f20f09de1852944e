/*
 * Runs SQL against a database file in a fresh temporary folder and checks what a query gives back,
 * how it fails and how it recovers. The fixture creates table t before each test; a test then ties
 * a TDBQuery to the shared connection, sets SQL and parameters, and calls ExecSQL for a change, or
 * Open, Eof and Next for rows. Parameters are numbered from 1, fields from 0.
 */
#include "dbConnection.h"

#include "netserverTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

class TDBQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = freshTestDir("velmora-db-");
        db.ConnectionString = (dir / "test.db").string();
        db.ExecuteDirect("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, price REAL, raw BLOB)");
    }
    void TearDown() override {
        // The connection lets go of the file first, so the folder is removed with nothing in it
        // still open.
        db.Close();
        fs::remove_all(dir);
    }

    fs::path dir;
    TDBConnection db;
};

TEST_F(TDBQueryTest, BoundValuesStayDataAndComeBackByType) {
    TDBQuery q(&db);
    q.SQL = "INSERT INTO t (name, price, raw) VALUES (?, ?, ?)";
    const std::string hostile = "x'); DROP TABLE t; --";
    const std::string gbk = "\xD6\xD0\xCE\xC4";
    q.SetParam(1, hostile);
    q.SetParam(2, 12.5);
    // The length is passed separately because the data starts with a zero byte, where a C string
    // would end.
    q.SetParamBlob(3, "\0\1\2", 3);
    EXPECT_EQ(q.ExecSQL(), 1);
    q.SetParam(1, gbk);
    q.SetParamNull(2);
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(db.LastInsertRowId(), 2);

    q.SQL = "SELECT name, price, raw FROM t WHERE id >= ? ORDER BY id";
    q.ClearParams();
    q.SetParam(1, std::int64_t{1});
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldCount(), 3);
    EXPECT_EQ(q.FieldName(1), "price");
    EXPECT_EQ(q.AsString(0), hostile);
    EXPECT_DOUBLE_EQ(q.AsFloat(1), 12.5);
    EXPECT_EQ(q.AsString(2), std::string("\0\1\2", 3));
    q.Next();
    EXPECT_EQ(q.AsString(0), gbk);
    EXPECT_TRUE(q.IsNull(1));
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.AsString(0), EDBError);
    EXPECT_THROW(q.FieldIndex("missing"), EDBError);
}

TEST_F(TDBQueryTest, FaultsRaiseEDBErrorAndLeaveTheQueryUsable) {
    TDBQuery q(&db);
    q.SQL = "SELECT * FROM no_such_table";
    EXPECT_THROW(q.Open(), EDBError);
    q.SQL = "SELECT ?";
    q.SetParam(2, std::int64_t{1});  // more parameters than the statement takes
    EXPECT_THROW(q.Open(), EDBError);
    EXPECT_THROW(q.SetParam(0, std::int64_t{1}), EDBError);
    q.ClearParams();
    q.SQL = "SELECT 41 + 1";
    q.Open();
    EXPECT_EQ(q.AsInteger(0), 42);

    // A query without a connection and a connection without a ConnectionString can both be made;
    // the error comes on Open.
    TDBQuery orphan;
    orphan.SQL = "SELECT 1";
    EXPECT_THROW(orphan.Open(), EDBError);
    TDBConnection unnamed;
    EXPECT_THROW(unnamed.Open(), EDBError);
}

TEST_F(TDBQueryTest, ClosingTheConnectionClosesItsQueries) {
    TDBQuery q(&db);
    q.SQL = "SELECT 1";
    q.Open();
    EXPECT_TRUE(q.Active());
    db.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(db.Connected());
    q.Open();  // opens the connection again on use
    EXPECT_TRUE(db.Connected());
}

TEST_F(TDBQueryTest, AStatementRunningPastItsCommandTimeoutIsInterrupted) {
    TDBQuery q(&db);
    q.CommandTimeout = 1;
    // The recursion has no end and count(*) gives no row before its input ends, so only the
    // interrupt can bring Open back.
    q.SQL = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    try {
        q.Open();
        FAIL() << "an endless statement finished";
    } catch (const EDBError& e) {
        EXPECT_NE(std::string(e.what()).find("command time-out"), std::string::npos);
    }
    q.SQL = "SELECT 1";
    q.Open();  // the connection is fine afterwards
    EXPECT_EQ(q.AsInteger(0), 1);
}
