// The quote server in this process, so that the thread checker sees its workers, its sweep and
// its stop at work: plain sockets on 127.0.0.1 against a sample database. What each limit does is
// pinned against the real program in tests/e2e/quoteServer; here they all run at once, on every
// worker.
#include "quoteServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quotePeer.h"
#include "sampleGenerator.h"
#include "serverTestDb.h"
#include "serverioLog.h"
#include "waitUntil.h"

using namespace quoteserver;
using testsupport::frame;
using testsupport::QuotePeer;

namespace {

// The server's log lines, from whichever thread writes them.
class LogLines {
public:
    LogLines() {
        FOld = SetServerIOLogSink([this](ServerIOLogLevel, std::string_view text) {
            std::lock_guard<std::mutex> g(FLock);
            FLines.emplace_back(text);
        });
    }
    ~LogLines() { SetServerIOLogSink(FOld); }
    size_t count(const std::string& what) {
        std::lock_guard<std::mutex> g(FLock);
        size_t n = 0;
        for (const auto& l : FLines) n += l.find(what) != std::string::npos;
        return n;
    }
    std::string all() {
        std::lock_guard<std::mutex> g(FLock);
        std::string text;
        for (const auto& l : FLines) text += l + "\n";
        return text;
    }

private:
    std::mutex FLock;
    std::vector<std::string> FLines;
    ServerIOLogSink FOld;
};

class InProcessServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new servertest::TempDir;
        sample::SampleOptions o;
        // Small: the thread checker runs the test program many times slower.
        o.stocksPerMarket = 60;
        o.tradingDays = 60;
        o.users.clear();
        for (int i = 0; i < kAccounts; ++i) o.users.push_back({"u" + std::to_string(i), "pw", 16});
        sample::generateSample(dir->file("quotes.db"), o);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static ServerOptions options() {
        ServerOptions o;
        o.dbPath = dir->file("quotes.db");
        o.pushMillis = 0;
        return o;
    }
    // Each login another account.
    static bool login(QuotePeer& p) {
        static std::atomic<int> next{0};
        return p.loginAs("u" + std::to_string(next++ % kAccounts), "pw");
    }

    static constexpr int kAccounts = 100;
    static servertest::TempDir* dir;
};
servertest::TempDir* InProcessServer::dir = nullptr;

TEST_F(InProcessServer, QuitAsksForTheStopThatTheWaitingThreadCarriesOut) {
    QuoteServer server(options());
    server.start();
    QuotePeer peer(server.port());
    ASSERT_TRUE(login(peer));
    // As the control input does, from a thread of its own; the stop runs on this one.
    ControlCommand quit;
    quit.kind = ControlCommand::Kind::Quit;
    std::thread control([&] { server.control(quit); });
    server.waitUntilStopped();
    control.join();
    EXPECT_TRUE(server.stopping());
    EXPECT_TRUE(peer.closedByServer());
    server.stop();  // again: nothing more to do
}

// Peers holding the receive budget with long packets and taking the place of each one closed, a
// client that never reads, and honest clients logging in and asking on several threads, all at
// once on four workers.
TEST_F(InProcessServer, HonestClientsAreServedAmongHostileOnesOnEveryWorker) {
    LogLines log;
    ServerOptions o = options();
    o.threads = 4;
    o.receiveBudget = 1u << 20;
    o.maxPacket = 256u << 10;
    o.packetSeconds = 1;
    o.idleSeconds = 600;
    QuoteServer server(o);
    server.start();

    auto part = frame(9999, o.maxPacket);
    part.resize(o.maxPacket - 1000, 0x33);
    std::vector<std::unique_ptr<QuotePeer>> attackers;
    for (int i = 0; i < 4; ++i) {
        attackers.push_back(std::make_unique<QuotePeer>(server.port()));
        ASSERT_TRUE(login(*attackers.back()));
        ASSERT_TRUE(attackers.back()->send(part));
    }
    ASSERT_TRUE(eventually([&] { return server.stats().receiveBudgetUsed == o.receiveBudget; }));

    QuotePeer reader(server.port(), 4096);
    ASSERT_TRUE(login(reader));
    // The whole quotes of both markets, again and again: more than the reader's window takes.
    for (int i = 0; i < 16; ++i) {
        const uint8_t market = static_cast<uint8_t>(1 + i % 2);
        auto fullQuotes = frame(100, 24);  // FullHQ: market, date-time
        fullQuotes.resize(24, 0);
        fullQuotes[15] = market;
        ASSERT_TRUE(reader.send(fullQuotes));
    }

    std::atomic<bool> attacking{true};
    std::thread refill([&] {
        // A new long packet for each one closed, while the honest clients come.
        std::vector<std::unique_ptr<QuotePeer>> more;
        while (attacking) {
            more.push_back(std::make_unique<QuotePeer>(server.port()));
            if (!login(*more.back()) || !more.back()->send(part)) continue;
            eventually([&] { return server.stats().receiveBudgetUsed >= o.receiveBudget || !attacking; });
        }
    });
    std::atomic<int> served{0};
    std::vector<std::thread> honest;
    for (int t = 0; t < 4; ++t) {
        honest.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                QuotePeer p(server.port());
                if (login(p) && p.alive()) ++served;
            }
        });
    }
    for (auto& t : honest) t.join();
    attacking = false;
    refill.join();
    EXPECT_EQ(served.load(), 20) << log.all();
    EXPECT_GE(log.count("holding the most"), 1u);
    EXPECT_EQ(log.count("holding the most"), log.count("its packet of 262144 bytes")) << log.all();
    // Given up at the deadline (read nothing before: reading would take the replies).
    EXPECT_TRUE(eventually([&] { return log.count("网络延时过大 数据未能发送") == 1; })) << log.all();
    EXPECT_TRUE(reader.closedByServer());
    server.stop();
    EXPECT_EQ(server.stats().receiveBudgetUsed, 0u);
}

}  // namespace
