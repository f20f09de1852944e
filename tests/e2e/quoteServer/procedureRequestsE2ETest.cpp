// The request-text table of the analysis windows sent to a running quote-server as SQL
// requests: each reply carries the request's cache name (checked against md5sum of the prepared
// text), the procedure's date and time and rows of the columns the window reads; an unknown
// procedure gets an empty reply and a line in the server's log.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "MemRW.h"
#include "e2eTerminal.h"
#include "gbkText.h"
#include "peerProcess.h"
#include "procedureRequestTable.h"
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

struct Sql2Reply {
    int32_t wparam = 0, lparam = 0;
    std::string md5;
    uint32_t date = 0, time = 0;
    std::string text;  // GBK
};

Sql2Reply sql2(Terminal& t, int id, const std::string& gbk) {
    t.send([&](std::span<uint8_t> b) { return TjmwPackFromClient::SQL2(b, 7, id, 0, 0, gbk, 3); });
    const auto p = t.expect(TCmdID::SQL2);
    // Body fields at their documented offsets, 15 bytes into the packet.
    Sql2Reply r;
    std::memcpy(&r.wparam, p.data() + 15, 4);
    std::memcpy(&r.lparam, p.data() + 15 + 4, 4);
    r.md5.assign(reinterpret_cast<const char*>(p.data()) + 15 + 8, 32);
    std::memcpy(&r.date, p.data() + 15 + 41, 4);
    std::memcpy(&r.time, p.data() + 15 + 45, 4);
    int32_t pos = 15 + 49;
    r.text = ReadIntegerLengthAnsiStringFromBuffer(p.data(), static_cast<uint32_t>(p.size()), pos);
    return r;
}

// The cache name by the outside tool: md5sum of the text without blanks, in upper case, in GBK.
std::string md5sumOf(const std::string& utf8, const std::filesystem::path& dir) {
    std::string t;
    for (char c : utf8)
        if (c != ' ') t.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    const auto file = dir / "text.bin";
    std::ofstream(file, std::ios::binary) << platform::utf8ToGbk(t);
    std::string out;
    if (FILE* p = popen(("md5sum '" + file.string() + "'").c_str(), "r")) {
        char buf[128];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out.substr(0, 32);
}

class ProcedureRequestsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::TSampleOptions options;
        options.stocks = 30;
        options.days = 100;
        sample = std::make_unique<testsupport::TSampleServer>("velmora-e2e-procedures-", options);
        dir = sample->dir();
        sample->start();
        server = &sample->process();
        terminal = std::make_unique<Terminal>(server->port());
        terminal->send([](std::span<uint8_t> b) {
            return TjmwPackFromClient::Login_Free(b, "demo", "demo", "2.0.1", 3);
        });
        terminal->expect(TCmdID::Login);
    }
    void TearDown() override {
        terminal.reset();
        // A clean exit: also what a sanitizer's report would change.
        EXPECT_EQ(sample->stop(), "");
        sample.reset();
    }
    std::string ask(const std::string& utf8) {
        return platform::gbkToUtf8(sql2(*terminal, ++FId, platform::utf8ToGbk(utf8)).text);
    }

    std::unique_ptr<testsupport::TSampleServer> sample;
    std::filesystem::path dir;
    QuoteServerProcess* server = nullptr;
    std::unique_ptr<Terminal> terminal;
    int FId = 0;
};

}  // namespace

TEST_F(ProcedureRequestsE2E, EveryTableTextAnsweredWithItsCacheNameAndColumns) {
    const auto table = proctable::loadRequestTable(PROCEDURE_REQUESTS);
    int graveReplies = 0;
    for (const auto& c : table) {
        SCOPED_TRACE("table line " + std::to_string(c.line) + ": " + c.text);
        const std::string text = proctable::prepare(c, [&](const std::string& s) { return ask(s); });
        const int id = ++FId;
        const Sql2Reply r = sql2(*terminal, id, platform::utf8ToGbk(text));
        EXPECT_EQ(r.wparam, 7);
        EXPECT_EQ(r.lparam, id);
        EXPECT_EQ(r.md5, md5sumOf(text, dir));
        EXPECT_GT(r.date, 20000000u);
        EXPECT_GE(r.time, 150000u);
        std::string why;
        const auto rows = proctable::replyRows(platform::gbkToUtf8(r.text), c.mark, &why);
        ASSERT_FALSE(rows.empty()) << why;
        for (const auto& row : rows) EXPECT_EQ(static_cast<int>(row.size()), c.columns);
        if (c.mark == "`") {
            // The grave accent is the one byte 0x60 between the fields; the row mark stays A6 A5.
            EXPECT_EQ(r.text.find("\xA7\xA4"), std::string::npos);
            EXPECT_EQ(r.text.substr(r.text.size() - 3), "`\xA6\xA5");
            ++graveReplies;
        }
    }
    EXPECT_GT(graveReplies, 10);
}

TEST_F(ProcedureRequestsE2E, UnknownProcedureGetsAnEmptyReplyAndALogLine) {
    const Sql2Reply r = sql2(*terminal, 1, platform::utf8ToGbk("sp_JMW_没有的过程 1,16"));
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.date, 0u);
    EXPECT_TRUE(waitUntil(
        [&] { return server->log().find("unknown procedure: 没有的过程") != std::string::npos; }, kWaitMs))
        << server->log();
    // The connection goes on serving.
    EXPECT_FALSE(ask("sp_jmw_Free 2").empty());
}
