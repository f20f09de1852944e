// quote-server under hostile peers: the real program on 127.0.0.1 and a free port, plain sockets
// that send what no terminal sends (compression bombs, long packets before the login, packets
// that trickle in), and the server's memory read from /proc while it happens. Frames are written
// here byte by byte from their documented layout, apart from the wire library's builders; only
// the login request comes from the wire library, as a terminal would send it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "JMW_Protocol_V2_Requests.h"
#include "quotePeer.h"
#include "quoteServerProcess.h"
#include "sampleGenerator.h"

using namespace quoteserver;
using testsupport::frame;
using testsupport::put16;
using testsupport::put32;

namespace {

// Polls a condition (every 10 ms) until it holds or the time is up.
bool waitUntil(const std::function<bool()>& cond, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A compression wrapper (command 10000) whose zlib data inflate to an inner packet of inner
// bytes: a keep-alive header followed by zeros. The zlib data are small: zeros compress 1000 to 1.
std::vector<uint8_t> bomb(uint32_t inner) {
    std::vector<uint8_t> head = frame(0, inner);  // keep-alive, as long as the whole inner packet
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 9), Z_OK);
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(1 << 16);
    const std::vector<uint8_t> zeros(1 << 20, 0);
    auto pump = [&](const uint8_t* in, uInt n, int flush) {
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = n;
        do {
            zs.next_out = chunk.data();
            zs.avail_out = static_cast<uInt>(chunk.size());
            deflate(&zs, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    pump(head.data(), 15, Z_NO_FLUSH);
    uint64_t left = inner - 15;
    while (left > 0) {
        const uInt n = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
        left -= n;
        pump(zeros.data(), n, left ? Z_NO_FLUSH : Z_FINISH);
    }
    deflateEnd(&zs);
    const uint32_t body = 8 + static_cast<uint32_t>(out.size()) + 1;
    std::vector<uint8_t> p = frame(10000, 15 + body);
    p[11] = 2;  // the wrapper's own route, as servers write it
    put32(p, 7, 2u + 10000);
    p.resize(15 + body);
    put32(p, 15, inner);
    put32(p, 19, static_cast<uint32_t>(out.size()));
    std::memcpy(p.data() + 23, out.data(), out.size());
    return p;
}

// Logs in as u0 .. u99 in turn (password pw), each login another account.
class Peer : public testsupport::QuotePeer {
public:
    using QuotePeer::QuotePeer;
    bool login() {
        static int next = 0;
        return loginAs("u" + std::to_string(next++ % 100), "pw");
    }
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class QuoteServerLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/velmora-e2e-limits-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = new std::filesystem::path(tmpl);
        dbPath = new std::string((*dir / "quotes.db").string());
        sample::SampleOptions o;
        o.stocksPerMarket = 400;
        o.tradingDays = 120;
        o.users.clear();
        for (int i = 0; i < 100; ++i) o.users.push_back({"u" + std::to_string(i), "pw", 16});
        sample::generateSample(*dbPath, o);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
        delete dir;
        delete dbPath;
    }
    void TearDown() override {
        if (server) {
            const int status = server->stop(20000);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }
    // A server with its own log (named after the test, and `name` when a test starts several).
    void start(std::vector<std::string> args, const std::string& name = {}) {
        QuoteServerProcess::Options po;
        po.exe = QUOTE_SERVER_EXE;
        po.db = *dbPath;
        po.logFile = (*dir / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                              name + ".log"))
                         .string();
        args.insert(args.end(), {"--threads", "2", "--push-ms", "0"});
        po.extraArgs = std::move(args);
        server = std::make_unique<QuoteServerProcess>(po);
        server->start();
    }
    bool logHas(const std::string& what) {
        return waitUntil([&] { return server->log().find(what) != std::string::npos; });
    }
    static std::filesystem::path* dir;
    static std::string* dbPath;
    std::unique_ptr<QuoteServerProcess> server;
};
std::filesystem::path* QuoteServerLimits::dir = nullptr;
std::string* QuoteServerLimits::dbPath = nullptr;

TEST_F(QuoteServerLimits, CompressedRequestBeforeLoginIsRefusedWithoutInflating) {
    start({});
    // 3 MiB from about 3 KiB: small enough to pass the packet limit before the login, so that
    // only the refusal to inflate stands between it and the server's memory.
    const auto b = bomb(3u << 20);
    ASSERT_LT(b.size(), 4096u);
    const long before = server->residentKiB();
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(std::make_unique<Peer>(server->port()));
        peers.back()->send(b);
    }
    for (auto& p : peers) EXPECT_TRUE(p->closedByServer());
    EXPECT_TRUE(logHas("compressed request before the login"));
    EXPECT_EQ(count(server->log(), "compressed request before the login"), 4u) << server->log();
    EXPECT_LT(server->residentKiB() - before, 32 * 1024);
    Peer after(server->port());
    EXPECT_TRUE(after.login());
}

TEST_F(QuoteServerLimits, InflatingIsCappedAfterTheLoginToo) {
    start({});
    Peer attacker(server->port()), other(server->port());
    ASSERT_TRUE(attacker.login());
    ASSERT_TRUE(other.login());
    const long before = server->residentKiB();
    ASSERT_TRUE(attacker.send(bomb(256u << 20)));
    EXPECT_TRUE(attacker.closedByServer());
    EXPECT_TRUE(logHas("more than the 20480 a packet may have"));
    EXPECT_LT(server->residentKiB() - before, 32 * 1024);
    EXPECT_TRUE(other.alive());
    // A compressed request within the cap is still read after the login.
    Peer fine(server->port());
    ASSERT_TRUE(fine.login());
    ASSERT_TRUE(fine.send(bomb(4000)));
    EXPECT_EQ(fine.nextCommand(), 0);
}

TEST_F(QuoteServerLimits, LongPacketBeforeTheLoginClosesAtTheHeader) {
    start({});
    const long before = server->residentKiB();
    // Many anonymous peers each announcing a 1 MiB packet and sending part of it: each would
    // hold 1 MiB until its packet is whole.
    std::vector<std::unique_ptr<Peer>> peers;
    auto head = frame(1, 1u << 20);
    head.resize(4000, 0x55);
    for (int i = 0; i < 200; ++i) {
        peers.push_back(std::make_unique<Peer>(server->port()));
        peers.back()->send(head);
    }
    for (auto& p : peers) EXPECT_TRUE(p->closedByServer());
    EXPECT_TRUE(logHas("packet of 1048576 bytes before the login, more than the 4096 allowed"));
    EXPECT_LT(server->residentKiB() - before, 32 * 1024);
    // A login of ordinary size still goes through, and after it longer packets are read.
    Peer terminal(server->port());
    ASSERT_TRUE(terminal.login());
    auto ignored = frame(9999, 100000);
    ignored.resize(100000, 0);
    ASSERT_TRUE(terminal.send(ignored));
    EXPECT_TRUE(terminal.alive());
}

TEST_F(QuoteServerLimits, PacketTricklingInIsClosedAtItsDeadline) {
    // The idle limit is far away: the peer is never silent, yet its packet never completes.
    start({"--packet-seconds", "1", "--idle-seconds", "600"});
    Peer slow(server->port());
    auto head = frame(1, 4000);
    head.resize(3000, 0x20);
    ASSERT_TRUE(slow.send(head));
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        const uint8_t one = 0x20;
        if (!slow.send(&one, 1)) break;
        closed = slow.closedByServer(100);
    }
    EXPECT_TRUE(closed || slow.closedByServer(1000));
    EXPECT_TRUE(logHas("a packet still not whole 1 s after its first byte"));
    // A terminal between packets is not touched by the deadline.
    Peer terminal(server->port());
    ASSERT_TRUE(terminal.login());
    EXPECT_TRUE(terminal.alive());
}

TEST_F(QuoteServerLimits, ArrivingPacketsShareOneBudget) {
    start({"--receive-budget-mb", "1"});
    Peer first(server->port()), second(server->port());
    ASSERT_TRUE(first.login());
    ASSERT_TRUE(second.login());
    // 700 KB held by the first packet; the second's 700 KB would pass 1 MiB.
    auto part = frame(9999, 700000);
    part.resize(1000, 0);
    ASSERT_TRUE(first.send(part));
    ASSERT_TRUE(waitUntil([&] {
        server->command("stats");
        const std::string line = server->readLine(1000);
        return line.find("arriving 700000") != std::string::npos;
    }));
    ASSERT_TRUE(second.send(part));
    EXPECT_TRUE(second.closedByServer());
    EXPECT_TRUE(logHas("budget for arriving packets is spent"));
    // The first finishes its packet and is still served; its bytes are given back to the budget.
    std::vector<uint8_t> rest(700000 - 1000, 0);
    ASSERT_TRUE(first.send(rest));
    EXPECT_TRUE(first.alive());
    Peer third(server->port());
    ASSERT_TRUE(third.login());
    ASSERT_TRUE(third.send(part));
    rest.assign(700000 - 1000, 0);
    ASSERT_TRUE(third.send(rest));
    EXPECT_TRUE(third.alive());
}

// Logged-in peers that each announce a long packet and keep it from completing hold the whole
// receive budget, and a new one takes the place of each one closed. Logins, small requests and an
// honest long request are served all the while, each by closing one of the peers holding the
// most, never an honest one; and the server's memory stays within the budget. Scaled down: 8 MiB
// for everyone, 1 MiB a packet.
TEST_F(QuoteServerLimits, HonestClientsAreServedWhileTrickledPacketsHoldTheBudget) {
    start({"--receive-budget-mb", "8", "--packet-seconds", "0"});
    constexpr uint64_t kBudget = 8u << 20;
    constexpr uint32_t kHeld = 1u << 20;  // the longest packet after the login
    auto arriving = [&] {
        server->command("stats");
        const std::string line = server->readLine(1000);
        const size_t at = line.find("arriving ");
        return at == std::string::npos ? ~0ull : std::stoull(line.substr(at + 9));
    };
    Peer session(server->port());
    ASSERT_TRUE(session.login());
    const long before = server->residentKiB();
    std::vector<std::unique_ptr<Peer>> attackers;
    auto part = frame(9999, kHeld);
    part.resize(kHeld - 4096, 0x33);  // nearly whole: the bytes are held in the server's memory
    auto attack = [&](int n) {
        const size_t first = attackers.size();
        for (int i = 0; i < n; ++i) {
            attackers.push_back(std::make_unique<Peer>(server->port()));
            ASSERT_TRUE(attackers.back()->login());
        }
        for (size_t i = first; i < attackers.size(); ++i) attackers[i]->send(part);
    };
    // Twice what the budget holds: eight packets fill it, the others would hold as much as any of
    // those and are refused.
    attack(16);
    ASSERT_TRUE(waitUntil([&] { return arriving() == kBudget; })) << server->log();
    EXPECT_TRUE(logHas("budget for arriving packets is spent"));
    const long attacked = server->residentKiB();

    int logins = 0, served = 0;
    constexpr int kHonest = 20;
    std::vector<std::unique_ptr<Peer>> honest;
    for (int i = 0; i < kHonest; ++i) {
        // The budget full again before each honest client comes.
        if (i > 0) attack(1);
        ASSERT_TRUE(waitUntil([&] { return arriving() == kBudget; })) << server->log();
        honest.push_back(std::make_unique<Peer>(server->port()));
        if (!honest.back()->login()) continue;
        ++logins;
        if (honest.back()->alive()) ++served;
    }
    EXPECT_EQ(logins, kHonest) << server->log();
    EXPECT_EQ(served, kHonest);
    // A small request of a session logged in before, and an honest long request (a long
    // registration), with the budget full.
    attack(1);
    ASSERT_TRUE(waitUntil([&] { return arriving() == kBudget; })) << server->log();
    EXPECT_TRUE(session.alive());
    attack(1);
    ASSERT_TRUE(waitUntil([&] { return arriving() == kBudget; })) << server->log();
    auto longRequest = frame(9999, 600000);
    longRequest.resize(600000, 0x44);
    ASSERT_TRUE(session.send(longRequest));
    EXPECT_TRUE(session.alive()) << server->log();
    // Only the peers holding the most were closed to make room, never an honest client.
    const std::string log = server->log();
    EXPECT_GE(count(log, "holding the most"), static_cast<size_t>(kHonest));
    EXPECT_EQ(count(log, "holding the most"), count(log, "its packet of 1048576 bytes")) << log;
    for (auto& h : honest) EXPECT_TRUE(h->alive());
    EXPECT_LE(arriving(), kBudget + kHonest * (20u << 10));
    const long after = server->residentKiB();
    std::printf(
        "receive budget under attack: %d of %d logins served, %d answered; resident %ld KiB "
        "before, %ld KiB attacked, %ld KiB after\n",
        logins, kHonest, served, before, attacked, after);
#if !defined(__SANITIZE_ADDRESS__)
    // What the peers sent beyond the budget was never taken in. (The sanitizer's allocator fills
    // every block it hands out and keeps freed ones in its quarantine: no measure there.)
    EXPECT_LT(after - before, 8 * 1024 + 12 * 1024) << after - before << " KiB more than before";
#endif
}

TEST_F(QuoteServerLimits, LongPacketBuffersGoBackAfterUse) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in its quarantine";
#endif
    start({});
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 40; ++i) {
        peers.push_back(std::make_unique<Peer>(server->port()));
        ASSERT_TRUE(peers.back()->login());
    }
    const long before = server->residentKiB();
    // Forty 900 KB requests at once, each in its own buffer; the command is one the server ignores.
    auto big = frame(9999, 900000);
    big.resize(900000, 0);
    std::vector<std::thread> senders;
    for (auto& p : peers) senders.emplace_back([&big, &p] { p->send(big); });
    for (auto& t : senders) t.join();
    for (auto& p : peers) EXPECT_TRUE(p->alive());
    EXPECT_TRUE(logHas("request ignored: command 9999"));
    // 36 MB came in; kept in the pool they would stay resident.
    EXPECT_TRUE(waitUntil([&] { return server->residentKiB() - before < 12 * 1024; }, 60000))
        << server->residentKiB() - before << " KiB more than before";
}

TEST_F(QuoteServerLimits, ReplyThatCannotBeSentIsLoggedOncePerConnection) {
    start({});
    constexpr int kClients = 5;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < kClients; ++i) {
        peers.push_back(std::make_unique<Peer>(server->port(), 4096));
        ASSERT_TRUE(peers.back()->login());
    }
    // Each asks for the whole market's quotes over and over and never reads an answer.
    std::vector<uint8_t> request;
    for (int k = 0; k < 400; ++k) {
        auto p = frame(100, 15 + 9);  // FullHQ: market, date-time
        p.resize(24, 0);
        p[15] = 1;
        request.insert(request.end(), p.begin(), p.end());
    }
    for (auto& p : peers) p->send(request);
    EXPECT_TRUE(waitUntil([&] { return count(server->log(), "网络延时过大") >= kClients; }, 60000))
        << server->log();
    // Let every queued reply meet the closed connection.
    Peer probe(server->port());
    ASSERT_TRUE(probe.login());
    EXPECT_TRUE(probe.alive());
    EXPECT_LE(count(server->log(), "网络延时过大"), static_cast<size_t>(kClients));
}

// A client that asks and never reads, far below the send throttle: its replies wait for a window
// that never opens. The line comes once the replies have stood still for the packet deadline (the
// client is given up), or when the client closes with replies unread, and once per connection.
TEST_F(QuoteServerLimits, ReplyThatCannotBeSentIsLoggedWithoutTheThrottle) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool clientCloses;
        const char* line;
    };
    const Case cases[] = {
        {"deadline", {"--packet-seconds", "1", "--idle-seconds", "600"}, false, "网络延时过大 数据未能发送"},
        {"close", {"--packet-seconds", "0", "--idle-seconds", "600"}, true, "数据未能发送"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (server) {
            EXPECT_EQ(server->stop(20000), 0);
        }
        start(c.args, c.name);
        Peer reader(server->port(), 4096);
        ASSERT_TRUE(reader.login());
        // The whole market's quotes: more than the reader's small window takes.
        auto request = frame(100, 15 + 9);  // FullHQ: market, date-time
        request.resize(24, 0);
        request[15] = 1;
        ASSERT_TRUE(reader.send(request));
        ASSERT_TRUE(reader.readable());
        if (c.clientCloses) reader.close();
        EXPECT_TRUE(logHas(c.line)) << server->log();
        // Any reply of the connection still queued meets the closed connection before this is done.
        Peer probe(server->port());
        ASSERT_TRUE(probe.login());
        EXPECT_TRUE(probe.alive());
        EXPECT_EQ(count(server->log(), "数据未能发送"), 1u) << server->log();
        EXPECT_EQ(count(server->log(), "网络延时过大"), c.clientCloses ? 0u : 1u) << server->log();
    }
}

}  // namespace
