// quote-server end to end: the program started on 127.0.0.1 and a free port over a sample
// database, terminals played by the project's own socket client (TSocketClientEx), requests
// built with the wire library, and every reply checked field by field against the database.
// Reply fields are read at their documented offsets, independently of the server's builders.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "MemRW.h"
#include "e2eTerminal.h"
#include "gbkText.h"
#include "peerProcess.h"
#include "quoteDatabase.h"
#include "quoteServerProcess.h"
#include "sampleGenerator.h"
#include "sampleServer.h"
#include "socketClient.h"

using namespace quoteserver;

using testpeers::app;
using testpeers::waitUntil;

namespace {
using namespace e2eterminal;

// A query opened by its constructor, so a temporary can be read at once, as in Row(db,
// sql).AsString(0). The cursor starts on the first record; loops advance it with Next() and test
// Eof(). The SQL text is run as given, with values already joined into it.
struct Row : TDBQuery {
    Row(TDBConnection& db, const std::string& sql) : TDBQuery(&db) {
        SQL = sql;
        Open();
    }
};

// One server and one database serve the whole suite, so what a test changes stays for the tests
// after it. A test that alters settings or the reply delay puts them back before it ends. Expected
// values are read from the database at test time rather than written down, which keeps the
// comparisons valid after another test has updated a quote.
class QuoteServerE2E : public ::testing::Test {
protected:
    // The order matters: the sample is created, its rows for Free are replaced through the suite's
    // own connection, and the server is started last, so it finds the replaced rows from its first
    // request.
    static void SetUpTestSuite() {
        sample = new testsupport::TSampleServer(
            "velmora-e2e-server-", {20, 120, {"demo:demo:16", "alice:pw:8", "bob:pw:16", "carol:pw:16"}});
        const std::string path = sample->db().string();
        db = new TDBConnection();
        openQuoteDatabase(*db, path, false);
        // Rows of its own in place of the sample's for the procedure Free.
        db->ExecuteDirect(
            "DELETE FROM sp_reply_rows WHERE name = 'Free'; DELETE FROM sp_procedures WHERE name = 'Free';"
            "INSERT INTO sp_procedures(name, data_date, data_time) VALUES('Free', 20240614, 150000);"
            "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES"
            " ('Free', '1', 1, json_array('600000', '强势')), ('Free', '1', 2, json_array('600001', '')),"
            " ('Free', '', 1, json_array('any'));");
        // A push interval of 300 ms lets the push tests see a changed quote well within their
        // waiting time.
        sample->start({"--push-ms", "300", "--threads", "2"});
        server = &sample->process();
    }
    // Stops the server first, then frees the connection, and frees the sample it was opened on
    // last. A non-empty result from stop() fails the suite even when each test passed.
    static void TearDownTestSuite() {
        // SIGTERM stops the server cleanly.
        EXPECT_EQ(sample->stop(), "");
        delete db;
        delete sample;
    }
    // A terminal logged in as demo.
    std::unique_ptr<Terminal> loggedIn(const std::string& user = "demo", const std::string& pw = "demo") {
        // Tag 255 in the login reply means accepted. The check does not abort, so after a refused
        // login the caller still gets a terminal and fails at its next expectation.
        auto t = std::make_unique<Terminal>(server->port());
        EXPECT_EQ(t->login(user, pw), 255);
        return t;
    }
    // Created in SetUpTestSuite and freed in TearDownTestSuite. The server pointer refers to the
    // process inside the sample and is not deleted on its own.
    static testsupport::TSampleServer* sample;
    static TDBConnection* db;
    static QuoteServerProcess* server;
};
testsupport::TSampleServer* QuoteServerE2E::sample = nullptr;
TDBConnection* QuoteServerE2E::db = nullptr;
QuoteServerProcess* QuoteServerE2E::server = nullptr;

// The wire carries 32-bit floats while the database yields doubles. Narrowing the expected value
// the same way allows an exact comparison: 123.45 as a double differs from 123.45f, but f(123.45)
// equals it.
float f(double v) {
    return static_cast<float>(v);
}

}  // namespace

TEST_F(QuoteServerE2E, LoginAcceptedWithTheUserLevel) {
    Terminal t(server->port());
    t.send([](std::span<uint8_t> b) { return TjmwPackFromClient::Login_Free(b, "alice", "pw", "2.0.1", 3); });
    const auto p = t.expect(TCmdID::Login);
    ASSERT_EQ(tagOf(p), 255);
    EXPECT_EQ(p[11], 2);  // route: server to client
    // Three word-length strings, a 32-bit number, the level, the login time, a final string.
    int32_t pos = 15;
    // Each read below moves pos past the field it took, so fields that are not checked must still
    // be read, in wire order, or the later ones would be taken from the wrong place.
    const auto len = static_cast<uint32_t>(p.size());
    EXPECT_EQ(ReadWordLengthAnsiStringFromBuffer(p.data(), len, pos), "alice");
    ReadWordLengthAnsiStringFromBuffer(p.data(), len, pos);
    EXPECT_EQ(ReadWordLengthAnsiStringFromBuffer(p.data(), len, pos), "2.0.1");
    ReadLongwordFromBuffer(p.data(), len, pos);
    // The level given to alice in the suite's account list, "alice:pw:8".
    EXPECT_EQ(ReadWordFromBuffer(p.data(), len, pos), 8);
    EXPECT_GT(ReadDoubleFromBuffer(p.data(), len, pos), 40000.0);
    EXPECT_FALSE(ReadIntegerLengthAnsiStringFromBuffer(p.data(), len, pos).empty());
}

// Covers one refusal per result code: 1 for an unknown user, 2 for a wrong password, 3 and 4 for a
// version that is too old. Each refusal must also end the connection.
TEST_F(QuoteServerE2E, LoginRefusedWithEachResultCodeAndClosed) {
    // The two limits are written while the server is running, so it has to consult them at login.
    // With 1.5 and 2.0 set, version 1.9 passes the lower limit but not the upper and gives 3;
    // version 1.0 is below both and gives 4, so the lower limit decides first.
    setSetting(*db, "min_update_version", "1.5");
    setSetting(*db, "min_version", "2.0");
    struct Case {
        const char* user;
        const char* pw;
        const char* version;
        uint8_t tag;
    } cases[] = {{"nobody", "x", "2.0", 1},
                 {"demo", "wrong", "2.0", 2},
                 {"demo", "demo", "1.9", 3},
                 {"demo", "demo", "1.0", 4}};
    for (const auto& c : cases) {
        Terminal t(server->port());
        EXPECT_EQ(t.login(c.user, c.pw, c.version), c.tag) << c.user << " " << c.version;
        EXPECT_TRUE(t.closedByServer()) << c.user;
    }
    // Clears both limits for the tests that follow; the last login proves it, since version 1.0,
    // refused with 4 above, is now accepted.
    setSetting(*db, "min_update_version", "");
    setSetting(*db, "min_version", "");
    EXPECT_EQ(Terminal(server->port()).login("demo", "demo", "1.0"), 255);
}

// Uses bob, an account no other test logs in with, because a second login under the same name ends
// the first session. The earlier terminal must get a login packet with tag 5 before its connection
// closes.
TEST_F(QuoteServerE2E, SecondLoginKicksTheEarlierSessionOff) {
    auto first = loggedIn("bob", "pw");
    auto second = loggedIn("bob", "pw");
    const auto kicked = first->expect(TCmdID::Login);
    EXPECT_EQ(tagOf(kicked), 5);
    EXPECT_TRUE(first->closedByServer());
    // The newer session has to survive the kick. A heartbeat reply is the bare 15-byte header with
    // no body.
    second->keepAlive();
    EXPECT_EQ(second->expect(TCmdID::HeartBeat).size(), 15u);
}

TEST_F(QuoteServerE2E, KeepAliveIsAnswered) {
    auto t = loggedIn();
    t->keepAlive();
    const auto p = t->expect(TCmdID::HeartBeat);
    EXPECT_EQ(p.size(), 15u);
    // The route byte, with the same value as in the login reply: server to client.
    EXPECT_EQ(p[11], 2);
}

// Three faulty connections are opened beside a healthy one: a request before login, bytes that are
// no packet, and a header with an excessive length. Each must be closed, and the healthy session,
// opened first, must still be answered at the end.
TEST_F(QuoteServerE2E, RequestBeforeLoginAndGarbageCloseOnlyTheirConnection) {
    auto good = loggedIn("carol", "pw");
    Terminal early(server->port());
    early.send([](std::span<uint8_t> b) { return TjmwPackFromClient::CodeName2(b, 1, 0, 0, 3); });
    EXPECT_TRUE(early.closedByServer());
    Terminal garbage(server->port());
    garbage.sendRaw({'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'});
    EXPECT_TRUE(garbage.closedByServer());
    Terminal huge(server->port());
    // After the two F0 marks the length is stored low byte first: 00 00 00 40 is 0x40000000, or
    // 1,073,741,824 bytes. Just these seven bytes are sent, so the server has to close on the
    // announced length instead of waiting for a body.
    std::vector<uint8_t> h = {0xF0, 0xF0, 0, 0, 0, 0x40, 3};  // announces 1 GiB
    huge.sendRaw(h);
    EXPECT_TRUE(huge.closedByServer());
    good->keepAlive();
    EXPECT_EQ(good->expect(TCmdID::HeartBeat).size(), 15u);
}

// Compares each market's code table with the stocks table in seq order. An entry takes 22 bytes: 6
// for the code, 8 for the GBK name and 8 for the short code, starting at body offset 11.
TEST_F(QuoteServerE2E, CodeTablesMatchTheDatabase) {
    auto t = loggedIn();
    for (uint8_t market : {1, 2}) {
        t->send([market](std::span<uint8_t> b) { return TjmwPackFromClient::CodeName2(b, market, 0, 0, 3); });
        const auto p = t->expect(TCmdID::CodeName2);
        EXPECT_EQ(field<uint8_t>(p, 0), market);
        EXPECT_EQ(field<uint32_t>(p, 1), 20240614u);
        const uint16_t count = field<uint16_t>(p, 9);
        ASSERT_EQ(count, scalar(*db, "SELECT count(*) FROM stocks WHERE market = " + std::to_string(market)));
        // Proves the packet holds all the announced entries before the loop reads them: the
        // 15-byte header, 11 bytes ahead of the list, then 22 for each entry.
        ASSERT_GE(p.size(), 15u + 11 + count * 22u);
        Row r(*db, "SELECT code, name, simp_code FROM stocks WHERE market = " + std::to_string(market) +
                       " ORDER BY seq");
        for (int i = 0; i < count; ++i, r.Next()) {
            const size_t off = 11 + i * 22;
            EXPECT_EQ(text(p, off, 6), r.AsString(0));
            EXPECT_EQ(text(p, off + 6, 8), platform::utf8ToGbk(r.AsString(1)));
            EXPECT_EQ(text(p, off + 14, 8), r.AsString(2));
        }
    }
    // A terminal holding the current table gets none: the keep-alive sent after it comes first.
    t->send([](std::span<uint8_t> b) { return TjmwPackFromClient::CodeName2(b, 1, 20240614, 91500, 3); });
    t->keepAlive();
    const auto first = t->next();
    ASSERT_TRUE(first);
    EXPECT_EQ(cmdOf(*first), TCmdID::HeartBeat);
}

namespace {

// Reads quote pushes until one satisfies `done`; false when none does within the wait.
template <class Done>
bool untilQuote(Terminal& t, Done done) {
    QElapsedTimer timer;
    timer.start();
    // The clock is looked at between packets, so the wait inside expect() comes on top of the
    // limit. Packets that do not satisfy the condition are consumed and lost to the caller.
    while (timer.elapsed() < kWaitMs)
        if (done(t.expect(TCmdID::SingleHQ))) return true;
    return false;
}

// Checks one 126-byte quote record at body offset off: a 10-byte code, then 29 floats. The SELECT
// lists its columns in wire order, so column i belongs at off + 10 + 4 * i; close is column 4 and
// sits at record offset 26. A new column must go into the same place in both.
void expectQuote(const std::vector<uint8_t>& p, size_t off, TDBConnection& db, int market) {
    // The record's own code picks the database row. This proves the values belong to that code,
    // not that the code is the one asked for, which callers check where it matters.
    const std::string code = text(p, off, 10);
    Row r(
        db,
        "SELECT yclose, open, high, low, close, volume, amount, b1, b1vol, b2, b2vol, b3, b3vol, b4, b4vol, "
        "b5, b5vol, s1, s1vol, s2, s2vol, s3, s3vol, s4, s4vol, s5, s5vol, inner_vol, outer_vol FROM quotes "
        "WHERE market = " +
            std::to_string(market) + " AND code = '" + code + "'");
    // An ASSERT in a helper leaves the helper alone; the calling test goes on with its next
    // record.
    ASSERT_FALSE(r.Eof()) << code;
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(field<float>(p, off + 10 + 4 * i), f(r.AsFloat(i))) << code << " field " << i;
}

}  // namespace

// The full and the single reply share one layout: the count at body offset 10 and 126-byte records
// from offset 12, so record 1 starts at 138. That is why the same helper checks both.
TEST_F(QuoteServerE2E, FullAndSingleQuotesMatchTheDatabase) {
    auto t = loggedIn();
    t->send([](std::span<uint8_t> b) { return TjmwPackFromClient::FullHQ(b, 2, 0, 3); });
    const auto p = t->expect(TCmdID::FullHQ);
    EXPECT_EQ(field<uint8_t>(p, 0), 2);
    EXPECT_EQ(field<uint8_t>(p, 1), 1);  // the sample's market is closed
    EXPECT_EQ(field<uint32_t>(p, 6), 150000u);
    const uint16_t count = field<uint16_t>(p, 10);
    EXPECT_EQ(count, scalar(*db, "SELECT count(*) FROM quotes WHERE market = 2"));
    for (int i = 0; i < count; ++i) expectQuote(p, 12 + i * 126, *db, 2);

    t->send([](std::span<uint8_t> b) { return TjmwPackFromClient::SingleHQ(b, 1, "000001", 3); });
    const auto s = t->expect(TCmdID::SingleHQ);
    // The code and quote below are read from the first record, so the test stops here unless there
    // is exactly one.
    ASSERT_EQ(field<uint16_t>(s, 10), 1);
    EXPECT_EQ(text(s, 12, 10), "000001");
    expectQuote(s, 12, *db, 1);
}

// Registers one stock of each market, takes the immediate replies, then changes a price in the
// database and waits for a push that shows it.
TEST_F(QuoteServerE2E, RegisteredQuotesArePushedWithTheirChanges) {
    auto t = loggedIn();
    const std::string sh =
        Row(*db, "SELECT code FROM stocks WHERE market = 1 AND is_index = 0 LIMIT 1").AsString(0);
    const std::string sz =
        Row(*db, "SELECT code FROM stocks WHERE market = 2 AND is_index = 0 LIMIT 1").AsString(0);
    // Begin, AddStock and End all work on the same buffer b, and End yields the result that send()
    // needs, so the three must stay inside one callback.
    t->send([&](std::span<uint8_t> b) {
        auto list = TjmwPackFromClient::RegisteHQ_Begin(b);
        list.AddStock(1, sh);
        list.AddStock(2, sz);
        return TjmwPackFromClient::RegisteHQ_End(b, 3);
    });
    // At once, one reply per market.
    std::set<int> markets;
    // The two replies may come in either order, so the markets are gathered in a set and compared
    // afterwards.
    for (int i = 0; i < 2; ++i) {
        const auto p = t->expect(TCmdID::SingleHQ);
        markets.insert(field<uint8_t>(p, 0));
        ASSERT_EQ(field<uint16_t>(p, 10), 1);
    }
    EXPECT_EQ(markets, (std::set<int>{1, 2}));
    // A changed quote reaches the terminal with a later push.
    TDBQuery up(db);
    // Written straight to the database behind the running server, which therefore has to read
    // quotes again for its pushes. The new price stays for later tests.
    up.SQL = "UPDATE quotes SET close = 123.45 WHERE market = 1 AND code = ?1";
    up.SetParam(1, sh);
    up.ExecSQL();
    // Pushes carrying the old price may still arrive first, so packets are read until one shows
    // the new price. Records start at body offset 12, which puts close at 12 + 26 = 38.
    EXPECT_TRUE(untilQuote(*t, [](const std::vector<uint8_t>& p) {
        return field<uint8_t>(p, 0) == 1 && field<float>(p, 12 + 26) == 123.45f;  // Close at record offset 26
    }));
}

// Sends a registration as two packets, tag 0 for the first part and tag 1 for the second, and
// checks that the second part does not displace the first.
TEST_F(QuoteServerE2E, RegistrationInSeveralPacketsKeepsEveryPart) {
    auto t = loggedIn();
    const std::string sh =
        Row(*db, "SELECT code FROM stocks WHERE market = 1 AND is_index = 0 LIMIT 1").AsString(0);
    const std::string sz =
        Row(*db, "SELECT code FROM stocks WHERE market = 2 AND is_index = 0 LIMIT 1").AsString(0);
    auto registration = [&](uint8_t tag, uint8_t market, const std::string& code) {
        t->send([&](std::span<uint8_t> b) {
            auto list = TjmwPackFromClient::RegisteHQ_Begin(b);
            list.AddStock(market, code);
            // The header is written here instead of by RegisteHQ_End, because the tag has to be
            // chosen. The body length must match what was added: 2 bytes ahead of the list plus
            // one 7-byte entry. A second AddStock would make it 2 + 14.
            return TjmwPackCommon::CmdHeader(b.data(), TCmdType::FromClient, TCmdID::RegisteHQ, tag, 2 + 7,
                                             3);
        });
        // The registration's own reply; a push of what was registered before may come first.
        EXPECT_TRUE(untilQuote(*t, [&](const std::vector<uint8_t>& p) {
            return field<uint8_t>(p, 0) == market;
        })) << int(market);
    };
    registration(0, 1, sh);
    registration(1, 2, sz);  // adds to the list
    // Later pushes carry both markets' quotes.
    std::set<int> pushed;
    // The return value can be ignored: the set comparison below fails just the same and shows
    // which market is missing. Had the second packet replaced the list, market 1 would drop out of
    // the pushes.
    untilQuote(*t, [&](const std::vector<uint8_t>& p) {
        pushed.insert(field<uint8_t>(p, 0));
        return pushed.size() == 2;
    });
    EXPECT_EQ(pushed, (std::set<int>{1, 2}));
}

// A terminal states how many bars it holds and the date of its last one. The reply continues after
// them if that date fits the server's own bar at that position, and otherwise starts from 0.
TEST_F(QuoteServerE2E, DayBarsWholeAndContinued) {
    auto t = loggedIn();
    const std::string code =
        Row(*db, "SELECT code FROM stocks WHERE market = 2 AND is_index = 0 LIMIT 1").AsString(0);
    std::vector<std::array<double, 7>> bars;
    for (Row r(*db,
               "SELECT date, open, high, low, close, volume, amount FROM day_bars WHERE market = 2 AND code "
               "= '" +
                   code + "' ORDER BY date");
         !r.Eof(); r.Next())
        bars.push_back({r.AsFloat(0), r.AsFloat(1), r.AsFloat(2), r.AsFloat(3), r.AsFloat(4), r.AsFloat(5),
                        r.AsFloat(6)});
    const auto n = static_cast<uint32_t>(bars.size());
    // Guards the unsigned arithmetic below: with fewer than 6 bars, n - 6 would wrap around and
    // index far outside the vector.
    ASSERT_GT(n, 10u);
    struct Case {
        uint32_t dayCount, lastDate;
        int32_t start;
    } cases[] = {{0, 0, 0},
                 {n - 5, static_cast<uint32_t>(bars[n - 6][0]), static_cast<int32_t>(n - 5)},
                 {n - 5, 19990101, 0}};
    for (const auto& c : cases) {
        t->send([&](std::span<uint8_t> b) {
            return TjmwPackFromClient::DayData(b, 2, code, c.dayCount, c.lastDate, 3);
        });
        const auto p = t->expect(TCmdID::DayData);
        EXPECT_EQ(text(p, 1, 10), code);
        EXPECT_EQ(field<int32_t>(p, 39), c.start);
        const int32_t count = field<int32_t>(p, 43);
        ASSERT_EQ(count, static_cast<int32_t>(n) - c.start);
        for (int i = 0; i < count; ++i) {
            const auto& want = bars[static_cast<size_t>(c.start + i)];
            // A bar takes 28 bytes from body offset 47: a 4-byte date and six floats, so value k
            // lies 4 * k bytes into the bar, in the order of the SELECT above.
            EXPECT_EQ(field<uint32_t>(p, 47 + i * 28), static_cast<uint32_t>(want[0]));
            for (int k = 1; k < 7; ++k) EXPECT_EQ(field<float>(p, 47 + i * 28 + 4 * k), f(want[k]));
        }
        EXPECT_EQ(field<uint32_t>(p, 11), 20240614u);  // the current day
        // The header repeats the close of the newest bar, whichever part of the bars was sent.
        EXPECT_EQ(field<float>(p, 27), f(bars.back()[4]));
    }
}

// Checks one index and one stock, since both number their codes in market 1 and the reply has to
// tell them apart by the IsIndex byte.
TEST_F(QuoteServerE2E, TodaysMinutesMatchTheDatabase) {
    auto t = loggedIn();
    for (const std::string code : {"000001", "600000"}) {
        const bool exists =
            scalar(*db, "SELECT count(*) FROM stocks WHERE market = 1 AND code = '" + code + "'") > 0;
        // A code that this sample does not contain is skipped, not reported as a failure.
        if (!exists) continue;
        t->send([&](std::span<uint8_t> b) { return TjmwPackFromClient::DayDetail(b, 1, code, 3); });
        const auto p = t->expect(TCmdID::DayDetail);
        EXPECT_EQ(tagOf(p), 1);
        EXPECT_EQ(field<uint8_t>(p, 1), code == "000001" ? 1 : 0);  // IsIndex
        EXPECT_EQ(
            field<float>(p, 24),
            f(Row(*db, "SELECT yclose FROM quotes WHERE market = 1 AND code = '" + code + "'").AsFloat(0)));
        const uint16_t count = field<uint16_t>(p, 28);
        ASSERT_EQ(count, 240);
        // Volume and amount are the day's running totals at each minute.
        Row r(*db, "SELECT hour_minute, close, volume, amount FROM minutes WHERE market = 1 AND code = '" +
                       code + "' ORDER BY hour_minute");
        // Summed as doubles and narrowed just for each comparison, so rounding to float does not
        // build up over the 240 minutes.
        double volume = 0, amount = 0;
        for (int i = 0; i < count; ++i, r.Next()) {
            // A minute takes 14 bytes: a 2-byte hour and minute, then price, running volume and
            // running amount as floats.
            const size_t off = 30 + i * 14;
            volume += r.AsFloat(2);
            amount += r.AsFloat(3);
            EXPECT_EQ(field<uint16_t>(p, off), r.AsInteger(0));
            EXPECT_EQ(field<float>(p, off + 2), f(r.AsFloat(1)));
            EXPECT_EQ(field<float>(p, off + 6), f(volume));
            EXPECT_EQ(field<float>(p, off + 10), f(amount));
        }
        // The running volume of the last minute must equal the day's volume in the quotes table.
        // For 240 minutes it is read at 30 + 239 * 14 + 6 = 3382.
        const double dayVolume =
            Row(*db, "SELECT volume FROM quotes WHERE market = 1 AND code = '" + code + "'").AsFloat(0);
        EXPECT_EQ(field<float>(p, 30 + (count - 1) * 14 + 6), f(dayVolume));
    }
}

// Follows the same rule for continuing as the day bars, here with 20-byte records of a date and
// four floats, and adds a code without any records.
TEST_F(QuoteServerE2E, BigOrderDaysWholeAndContinued) {
    auto t = loggedIn();
    const std::string code =
        Row(*db, "SELECT code FROM stocks WHERE market = 1 AND is_index = 0 LIMIT 1").AsString(0);
    std::vector<std::array<double, 5>> rows;
    for (Row r(*db,
               "SELECT date, big_buy, big_sell, buys, sells FROM ilvo_days WHERE market = 1 AND code = '" +
                   code + "' ORDER BY date");
         !r.Eof(); r.Next())
        rows.push_back({r.AsFloat(0), r.AsFloat(1), r.AsFloat(2), r.AsFloat(3), r.AsFloat(4)});
    const auto n = static_cast<uint32_t>(rows.size());
    // Keeps n - 4, an unsigned value, from wrapping around in the cases below.
    ASSERT_GT(n, 10u);
    struct Case {
        std::string code;
        uint32_t dayCount, lastDate;
        int32_t start, count;
    } cases[] = {{code, 0, 0, 0, static_cast<int32_t>(n)},
                 {code, n - 3, static_cast<uint32_t>(rows[n - 4][0]), static_cast<int32_t>(n - 3), 3},
                 {code, n - 3, 19990101, 0, static_cast<int32_t>(n)},
                 {"000001", 0, 0, 0, 0}};  // an index has no big-order days
    for (const auto& c : cases) {
        t->send([&](std::span<uint8_t> b) {
            return TjmwPackFromClient::IlvoDayData(b, 1, c.code, c.dayCount, c.lastDate, 3);
        });
        const auto p = t->expect(TCmdID::IlvoDayData);
        EXPECT_EQ(field<uint8_t>(p, 0), 1);
        EXPECT_EQ(text(p, 1, 10), c.code);
        EXPECT_EQ(field<int32_t>(p, 31), c.start);
        // Must hold before the loop, which indexes both the packet and rows by this count. For the
        // index it is 0 and the loop does not run.
        ASSERT_EQ(field<int32_t>(p, 35), c.count);
        for (int i = 0; i < c.count; ++i) {
            const auto& want = rows[static_cast<size_t>(c.start + i)];
            EXPECT_EQ(field<uint32_t>(p, 39 + i * 20), static_cast<uint32_t>(want[0]));
            for (int k = 1; k < 5; ++k) EXPECT_EQ(field<float>(p, 39 + i * 20 + 4 * k), f(want[k]));
        }
        // The current day is the last one.
        EXPECT_EQ(field<uint32_t>(p, 11), c.count ? static_cast<uint32_t>(rows.back()[0]) : 0u);
    }
}

// One request brings a series of packets, each with a date, a running index from 0 and a one-byte
// event count. The number of packets is not announced, so the test reads on until the events add
// up to the table's row count.
TEST_F(QuoteServerE2E, ExRightsComeAsNumberedBatches) {
    auto t = loggedIn();
    const auto rows = scalar(*db, "SELECT count(*) FROM ex_rights");
    ASSERT_GT(rows, 0);
    t->send([](std::span<uint8_t> b) { return TjmwPackFromClient::CQ(b, 0, 0, 3); });
    std::vector<std::pair<uint32_t, int32_t>> batches;  // date, index
    int64_t events = 0;
    while (events < rows) {
        const auto p = t->expect(TCmdID::CQ);
        const uint8_t count = field<uint8_t>(p, 8);
        batches.emplace_back(field<uint32_t>(p, 0), field<int32_t>(p, 4));
        for (int i = 0; i < count; ++i) {
            // An event takes 27 bytes: a 6-byte code, the market byte and five floats. Its date is
            // not in the event but in the batch header, hence batches.back().first in the query.
            const size_t off = 9 + i * 27;
            Row r(*db,
                  "SELECT dividend, bonus, extension, issue, issue_price FROM ex_rights WHERE market = " +
                      std::to_string(field<uint8_t>(p, off + 6)) + " AND code = '" + text(p, off, 6) +
                      "' AND date = " + std::to_string(batches.back().first));
            ASSERT_FALSE(r.Eof());
            for (int k = 0; k < 5; ++k) EXPECT_EQ(field<float>(p, off + 7 + 4 * k), f(r.AsFloat(k)));
        }
        events += count;
    }
    EXPECT_EQ(events, rows);
    for (size_t i = 0; i < batches.size(); ++i) {
        EXPECT_EQ(batches[i].second, static_cast<int32_t>(i));
        if (i) {
            // Equal dates are allowed, as a single date may be spread over several batches; a date
            // may not go backwards.
            EXPECT_GE(batches[i].first, batches[i - 1].first);
        }
    }
    // Holding all but the last batch, the terminal gets the last one only.
    if (batches.size() >= 2) {
        // The terminal reports the number of batches it holds and the date of the last one. With 5
        // batches it holds 4, gives the date of index 3, and must receive index 4.
        const auto have = static_cast<uint32_t>(batches.size() - 1);
        const uint32_t date = batches[have - 1].first;
        t->send([&](std::span<uint8_t> b) { return TjmwPackFromClient::CQ(b, date, have, 3); });
        const auto p = t->expect(TCmdID::CQ);
        EXPECT_EQ(field<int32_t>(p, 4), static_cast<int32_t>(have));
        // The keep-alive acts as a fence: the next packet being the heartbeat shows that no
        // further batch followed.
        t->keepAlive();
        EXPECT_EQ(cmdOf(*t->next()), TCmdID::HeartBeat);
    }
}

// Takes one stock through three related requests: its buy and sell points, its score for each day,
// and the summary of its latest scores.
TEST_F(QuoteServerE2E, BuySellPointsScoresAndScoreDays) {
    auto t = loggedIn();
    // More than 3 points are required so that points[n - 2] exists and a continued reply differs
    // from a whole one.
    const std::string code =
        Row(*db, "SELECT code FROM bs_points WHERE market = 1 GROUP BY code HAVING count(*) > 3 LIMIT 1")
            .AsString(0);
    const auto check = static_cast<uint32_t>(settingInt(*db, "bsp_check", 0));
    std::vector<std::pair<uint32_t, int>> points;
    for (Row r(*db,
               "SELECT date, ztype FROM bs_points WHERE market = 1 AND code = '" + code + "' ORDER BY date");
         !r.Eof(); r.Next())
        points.emplace_back(static_cast<uint32_t>(r.AsInteger(0)), static_cast<int>(r.AsInteger(1)));
    const auto n = static_cast<uint32_t>(points.size());
    struct Case {
        uint32_t count, lastDate, checkDate;
        // Points are continued when count, last date and check date all fit. With n = 5 the second
        // case holds 4 points and gets index 4 alone. The third differs in the check date, so its
        // points count as outdated and all 5 are sent again.
        int32_t start;
    } cases[] = {{0, 0, 0, 0},
                 {n - 1, points[n - 2].first, check, static_cast<int32_t>(n - 1)},
                 {n - 1, points[n - 2].first, check + 1, 0}};
    for (const auto& c : cases) {
        t->send([&](std::span<uint8_t> b) {
            return TjmwPackFromClient::BuySellPoint(b, code, 1, c.lastDate, c.count, c.checkDate, 3);
        });
        const auto p = t->expect(TCmdID::BuySellPoint);
        EXPECT_EQ(text(p, 1, 6), code);
        EXPECT_EQ(field<int32_t>(p, 7), c.start);
        EXPECT_EQ(field<uint32_t>(p, 15), check);
        const int32_t count = field<int32_t>(p, 11);
        ASSERT_EQ(count, static_cast<int32_t>(n) - c.start);
        for (int i = 0; i < count; ++i) {
            // A point takes 5 bytes, a 4-byte date and a type byte, starting at body offset 19.
            EXPECT_EQ(field<uint32_t>(p, 19 + i * 5), points[static_cast<size_t>(c.start + i)].first);
            EXPECT_EQ(field<uint8_t>(p, 19 + i * 5 + 4), points[static_cast<size_t>(c.start + i)].second);
        }
    }

    t->send([&](std::span<uint8_t> b) { return TjmwPackFromClient::ScoreDayData(b, 1, code, 0, 0, 0, 3); });
    const auto sd = t->expect(TCmdID::ScoreDayData);
    const int32_t days = field<int32_t>(sd, 15);
    ASSERT_EQ(days,
              scalar(*db, "SELECT count(*) FROM score_days WHERE market = 1 AND code = '" + code + "'"));
    Row r(*db, "SELECT date, score, train FROM score_days WHERE market = 1 AND code = '" + code +
                   "' ORDER BY date");
    // A score day takes 10 bytes: the date, the score as a float and a 2-byte train value.
    for (int i = 0; i < days; ++i, r.Next()) {
        EXPECT_EQ(field<uint32_t>(sd, 19 + i * 10), r.AsInteger(0));
        EXPECT_EQ(field<float>(sd, 19 + i * 10 + 4), f(r.AsFloat(1)));
        EXPECT_EQ(field<uint16_t>(sd, 19 + i * 10 + 8), r.AsInteger(2));
    }

    t->send([&](std::span<uint8_t> b) { return TjmwPackFromClient::Score(b, code, 1, 3); });
    const auto s = t->expect(TCmdID::Score);
    // Newest day first: the first record gives the latest score and train value, and after Next()
    // the second gives the score of the day before.
    Row last(*db, "SELECT score, train FROM score_days WHERE market = 1 AND code = '" + code +
                      "' ORDER BY date DESC");
    EXPECT_EQ(field<float>(s, 11), f(last.AsFloat(0)));
    EXPECT_EQ(field<uint16_t>(s, 15), last.AsInteger(1));
    last.Next();
    EXPECT_EQ(field<float>(s, 17), f(last.AsFloat(0)));
    EXPECT_EQ(field<uint16_t>(s, 23), days);
}

// A single request is answered by the sector names and then by one member packet for each sector,
// so the loop below expects as many packets as the name table has entries.
TEST_F(QuoteServerE2E, SectorsWithMembersAndQuotes) {
    auto t = loggedIn();
    t->send([](std::span<uint8_t> b) { return TjmwPackFromClient::PlateCodeName(b, 0, 0, 3); });
    const auto names = t->expect(TCmdID::PlateCodeName);
    const uint16_t count = field<uint16_t>(names, 8);
    ASSERT_EQ(count, scalar(*db, "SELECT count(*) FROM sectors"));
    Row r(*db, "SELECT code, name FROM sectors ORDER BY seq");
    for (int i = 0; i < count; ++i, r.Next()) {
        EXPECT_EQ(text(names, 10 + i * 22, 6), r.AsString(0));
        EXPECT_EQ(text(names, 10 + i * 22 + 6, 8), platform::utf8ToGbk(r.AsString(1)));
    }
    for (int i = 0; i < count; ++i) {
        const auto m = t->expect(TCmdID::PlateStockDetail);
        // The packet names its own sector, and the expected members are looked up by that code, so
        // the packets need not come in seq order.
        const std::string sector = text(m, 8, 6);
        const uint16_t members = field<uint16_t>(m, 14);
        ASSERT_EQ(members,
                  scalar(*db, "SELECT count(*) FROM sector_members WHERE sector_code = '" + sector + "'"));
        Row mr(*db,
               "SELECT market, code FROM sector_members WHERE sector_code = '" + sector + "' ORDER BY idx");
        for (int k = 0; k < members; ++k, mr.Next()) {
            EXPECT_EQ(field<uint8_t>(m, 16 + k * 7), mr.AsInteger(0));
            EXPECT_EQ(text(m, 16 + k * 7 + 1, 6), mr.AsString(1));
        }
    }
    // The request is PlateFullHQ, yet the reply carries the command PlateSingleHQ.
    t->send([](std::span<uint8_t> b) { return TjmwPackFromClient::PlateFullHQ(b, 0, 0, 3); });
    const auto q = t->expect(TCmdID::PlateSingleHQ);
    ASSERT_EQ(field<uint16_t>(q, 8), count);
    // The columns stand in the order of the 34-byte record, a 6-byte code and seven floats. Here
    // yclose follows close, whereas the stock quote record begins with it. Column 0 is the code,
    // hence k + 1 in the loop.
    Row qr(*db,
           "SELECT s.code, q.open, q.high, q.low, q.close, q.yclose, q.volume, q.amount FROM sectors s "
           "JOIN sector_quotes q ON q.code = s.code ORDER BY s.seq");
    for (int i = 0; i < count; ++i, qr.Next()) {
        EXPECT_EQ(text(q, 10 + i * 34, 6), qr.AsString(0));
        for (int k = 0; k < 7; ++k) EXPECT_EQ(field<float>(q, 10 + i * 34 + 6 + 4 * k), f(qr.AsFloat(k + 1)));
    }
}

// The pool list received first becomes the request for the pool's quotes, so the second half
// depends on the codes and markets read in the first.
TEST_F(QuoteServerE2E, PoolListAndPoolQuotes) {
    auto t = loggedIn();
    t->send([](std::span<uint8_t> b) { return TjmwPackFromClient::Drune(b, 0, 0, 3); });
    const auto list = t->expect(TCmdID::Drune);
    const int32_t count = field<int32_t>(list, 4);
    ASSERT_EQ(count, scalar(*db, "SELECT count(*) FROM pool_members"));
    std::vector<std::pair<uint8_t, std::string>> stocks;
    for (int i = 0; i < count; ++i)
        stocks.emplace_back(field<uint8_t>(list, 8 + i * 7), text(list, 8 + i * 7 + 1, 6));
    t->send([&](std::span<uint8_t> b) {
        auto w = TjmwPackFromClient::Drune_HQ_Begin(b);
        for (const auto& [m, c] : stocks) w.AddStock(m, c);
        return TjmwPackFromClient::Drune_HQ_End(b, 3);
    });
    const auto q = t->expect(TCmdID::DruneHQ);
    const uint16_t n = field<uint16_t>(q, 16);
    ASSERT_EQ(n, stocks.size());
    // Whole 127-byte entries, all inside the packet.
    ASSERT_GE(q.size(), 15u + 18 + n * 127u);
    for (int i = 0; i < n; ++i) {
        // Quotes must come back in the order they were asked for. An entry is the market byte
        // followed by the 126-byte quote record that expectQuote reads, 127 bytes in all.
        EXPECT_EQ(field<uint8_t>(q, 18 + i * 127), stocks[static_cast<size_t>(i)].first);
        expectQuote(q, 18 + i * 127 + 1, *db, stocks[static_cast<size_t>(i)].first);
    }
}

TEST_F(QuoteServerE2E, StoredProcedureRequestsAreAnsweredFromTheirTable) {
    auto t = loggedIn();
    // F ends a field and R ends a row, in the bytes of the GBK reply. They are terminators, not
    // separators: the row ('600001', '') becomes 600001 F F R.
    const std::string F = "\xA7\xA4", R = "\xA6\xA5";
    // The first request matches the rows stored with args '1'. The second has no rows for its
    // arguments and gets those stored with empty args; it also shows that letter case in the
    // prefix and name is ignored. An unknown procedure and text that is no procedure call both get
    // an empty reply with date 0.
    struct Case {
        const char* request;
        std::string reply;
        uint32_t date;
    } cases[] = {
        {"sp_jmw_Free 1", "600000" + F + platform::utf8ToGbk("强势") + F + R + "600001" + F + F + R,
         20240614},
        {"SP_JMW_free 7,16", "any" + F + R, 20240614},
        {"sp_JMW_未知过程 1", "", 0},
        {"select * from users", "", 0},
    };
    int tag = 1;
    for (const auto& c : cases) {
        const std::string req = platform::utf8ToGbk(c.request);
        t->send(
            [&](std::span<uint8_t> b) { return TjmwPackFromClient::SQL2(b, tag, 100 + tag, 0, 0, req, 3); });
        const auto p = t->expect(TCmdID::SQL2);
        // Both numbers given in the request come back unchanged, which lets a terminal match a
        // reply to what it asked.
        EXPECT_EQ(field<int32_t>(p, 0), tag);
        EXPECT_EQ(field<int32_t>(p, 4), 100 + tag);
        EXPECT_EQ(text(p, 8, 33), SQLDigest(req)) << c.request;
        EXPECT_EQ(field<uint32_t>(p, 41), c.date) << c.request;
        // The reply text follows the 4-byte date at 41 and the 4-byte time at 45, so its length
        // field is at body offset 49, counted here from the start of the packet.
        int32_t pos = 15 + 49;
        EXPECT_EQ(ReadIntegerLengthAnsiStringFromBuffer(p.data(), static_cast<uint32_t>(p.size()), pos),
                  c.reply)
            << c.request;
        ++tag;
    }
    EXPECT_NE(server->log().find("unknown procedure: 未知过程"), std::string::npos);
    // The users table is still there.
    EXPECT_GT(scalar(*db, "SELECT count(*) FROM users"), 0);
}

// Drives the server through its command input. Each block has its own login, because the command
// before it ended the session.
TEST_F(QuoteServerE2E, ControlCommandsDropKickAndDelay) {
    {
        auto t = loggedIn("carol", "pw");
        // Drop closes the connection without a login packet being expected first; kick, below,
        // sends tag 5 before closing.
        server->command("drop carol");
        EXPECT_TRUE(t->closedByServer());
    }
    {
        auto t = loggedIn("carol", "pw");
        server->command("kick carol");
        EXPECT_EQ(tagOf(t->expect(TCmdID::Login)), 5);
        EXPECT_TRUE(t->closedByServer());
    }
    {
        auto t = loggedIn("carol", "pw");
        server->command("delay 1500");
        server->command("stats");  // the command queue is read in order: once stats answers, delay is set
        EXPECT_EQ(server->readLine(kWaitMs).rfind("connections ", 0), 0u);
        t->keepAlive();
        // Nothing may arrive within 300 ms, as the reply is held for 1500; the longer wait that
        // follows then has to deliver it.
        EXPECT_FALSE(t->next(300));  // held back
        const auto p = t->next(kWaitMs);
        ASSERT_TRUE(p);
        EXPECT_EQ(cmdOf(*p), TCmdID::HeartBeat);
        // Takes the delay away again for the tests that follow. The second stats serves as the
        // same fence, and its line is read so that it does not stay behind as the answer to a
        // later command.
        server->command("delay 0");
        server->command("stats");
        server->readLine(kWaitMs);
        server->command("drop-all");
        EXPECT_TRUE(t->closedByServer());
    }
}
