// The quote server under load on loopback, beside redis-server measured in the same run by
// redis-benchmark (PING, 64 connections): a mature event-driven server on this machine.
//   BM_QuoteServerIdle10k: 10,000 logged-in connections; the server's resident memory per
//     connection, then one keep-alive round trip on every connection.
//   BM_QuoteServerPing64: 64 connections, each sending a keep-alive and waiting for its reply.
//   BM_QuoteServerProcedures64: 64 connections, each sending stored-procedure requests of the
//     analysis windows (lists, items, an article) one after the other and reading each whole reply.
//   BM_RedisPing64: redis-benchmark -t ping -c 64 against a redis-server started here.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "JMW_Protocol_V2_Requests.h"
#include "gbkText.h"
#include "quoteDatabase.h"
#include "quoteServerProcess.h"
#include "sampleGenerator.h"

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Each idle connection costs one descriptor here and one in the server, which is why
// BM_QuoteServerIdle10k raises the file limit before it starts anything.
constexpr int kIdleConnections = 10000;
constexpr int kPingConnections = 64;
// Divides evenly by the connections: 200000 / 64 = 3125 round trips each. Keep it a multiple of
// 64, because the rate uses this total and not the number really sent.
constexpr int kPingRequests = 200000;
// The same rule holds here: 64000 / 64 = 1000 requests on each connection.
constexpr int kProcedureRequests = 64000;

// One sample database serves all the quote server benchmarks, while startServer gives each
// iteration a new process on it, so memory figures do not carry over from an earlier run.
struct Fixture {
    std::filesystem::path dir;
    std::string db;
    std::optional<quoteserver::QuoteServerProcess> server;

    Fixture() {
        char tmpl[] = "/tmp/velmora-bench-server-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array and not
        // a pointer to a literal.
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        db = (dir / "quotes.db").string();
        sample::SampleOptions o;
        o.stocksPerMarket = 10;
        o.tradingDays = 60;
        sample::generateSample(db, o);
        TDBConnection d;
        quoteserver::openQuoteDatabase(d, db, false);
        quoteserver::setSetting(d, "free_login", "1");  // every load connection is an account of its own
    }
    // The server goes first because it works on the database inside dir. The error_code overload
    // keeps a failed removal from throwing out of the destructor.
    ~Fixture() {
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Callers must ask for port() and residentKiB() after this call, since every start makes a new
    // process object.
    void startServer() {
        server.reset();
        quoteserver::QuoteServerProcess::Options o;
        o.exe = QUOTE_SERVER_EXE;
        o.db = db;
        o.extraArgs = {"--quiet", "--push-ms", "0", "--idle-seconds", "0"};
        server.emplace(o);
        server->start();
    }
};

// Built on first use, so a run filtered down to the redis benchmark generates no database. As a
// static it is destroyed at normal exit, which removes the directory.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Lifts the soft limit to the hard one, which needs no privilege. Child processes inherit limits,
// so this must come before the server is started.
void raiseFileLimit() {
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
}

std::vector<uint8_t> keepAlive() {
    std::vector<uint8_t> b(64);
    // HeartBeat fills the buffer and returns the length used; the resize cuts the 64 bytes down to
    // the packet itself.
    b.resize(TjmwPackFromClient::HeartBeat(b, 3));
    return b;
}

std::vector<uint8_t> login(int i) {
    std::vector<uint8_t> b(256);
    char user[32];
    // Zero padding gives fixed-width, distinct names: 7 becomes load00007 and 9999 becomes
    // load09999.
    std::snprintf(user, sizeof user, "load%05d", i);
    b.resize(TjmwPackFromClient::Login_Free(b, user, "x", "1.0", 3));
    return b;
}

// Reads one whole packet (its length from the header).
void readPacket(tcp::socket& s, std::vector<uint8_t>& buf) {
    buf.resize(6);
    asio::read(s, asio::buffer(buf));
    uint32_t len;
    // The length counts the whole packet, including the 6 bytes already read: a packet of 15
    // leaves 9 to read.
    std::memcpy(&len, buf.data() + 2, 4);
    // The lower bound keeps len - 6 from wrapping and guarantees that buf[14], which
    // connectAndLogin checks, exists. The upper bound stops a garbled length from asking for more
    // than 1 MiB.
    if (len < 15 || len > (1u << 20)) throw std::runtime_error("bad reply length");
    buf.resize(len);
    asio::read(s, asio::buffer(buf.data() + 6, len - 6));
}

// Handlers keep raw pointers to a Conn, so it is held by unique_ptr and stays put when the vector
// grows. A keep-alive reply is read as exactly 15 bytes; one of another length would put every
// later read on that socket out of step.
struct Conn {
    explicit Conn(asio::io_context& io) : s(io) {}
    tcp::socket s;
    std::array<uint8_t, 15> reply{};
    int left = 0;
};

// Keeps Conns busy with keep-alive round trips until each has made its share; returns seconds.
double pingPong(asio::io_context& io, std::vector<std::unique_ptr<Conn>>& conns, int perConn, int threads) {
    // Asio does not copy the bytes it sends. This one buffer is only read, so all connections can
    // share it, and being static it outlives every write.
    static const std::vector<uint8_t> ping = keepAlive();
    std::atomic<long> done{0};
    // A std::function lets the lambda call itself from the read handler. The handlers hold
    // references to it and to done, which is valid because every io.run() has returned before
    // pingPong does.
    std::function<void(Conn*)> next = [&](Conn* c) {
        // Counts down before each send: with left = 2 it sends at 2 and at 1, then stops at 0.
        // That leaves -1, so left must be set again before the next round.
        if (c->left-- == 0) return;
        asio::async_write(c->s, asio::buffer(ping), [&, c](const std::error_code& ec, size_t) {
            // An error just ends this connection's chain; the missing round trips show up in the
            // total checked at the end.
            if (ec) return;
            // A connection has one operation pending at a time, so its fields need no lock even
            // though either thread may run its next handler. Only done is shared between chains.
            asio::async_read(c->s, asio::buffer(c->reply), [&, c](const std::error_code& ec2, size_t) {
                if (ec2) return;
                done.fetch_add(1, std::memory_order_relaxed);
                next(c);
            });
        });
    };
    const auto t0 = Clock::now();
    for (auto& c : conns) {
        c->left = perConn;
        next(c.get());
    }
    // A context that has run out of work stays stopped and run() would return at once, so the
    // measured round after a warm-up needs this. The first writes are queued before it, otherwise
    // run() would find nothing to do.
    io.restart();
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread runs the context too: threads = 2 adds one.
    for (int i = 1; i < threads; ++i) pool.emplace_back([&] { io.run(); });
    io.run();
    for (auto& t : pool) t.join();
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    // Every chain must have finished its share, for example 64 * 3125 = 200000; otherwise the rate
    // would be computed from work that was not done.
    if (done.load() != static_cast<long>(conns.size()) * perConn)
        throw std::runtime_error("round trips lost");
    return secs;
}

// Uses blocking calls, so io need not be running. All logins are sent before the first reply is
// read, which lets the server work on many at once; each reply waits in its own socket until its
// turn.
std::vector<std::unique_ptr<Conn>> connectAndLogin(asio::io_context& io, uint16_t port, int count) {
    std::vector<std::unique_ptr<Conn>> conns;
    const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
    std::vector<uint8_t> buf;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<Conn>(io);
        c->s.connect(ep);
        // Without this, Nagle's algorithm could hold back small packets and the figures would show
        // that delay.
        c->s.set_option(tcp::no_delay(true));
        asio::write(c->s, asio::buffer(login(i)));
        conns.push_back(std::move(c));
    }
    for (auto& c : conns) {
        readPacket(c->s, buf);
        // Byte 14 is the last of the 15 that readPacket guarantees; a login counts as accepted
        // only when it is 255.
        if (buf[14] != 255) throw std::runtime_error("login refused");
    }
    return conns;
}

void BM_QuoteServerIdle10k(benchmark::State& state) {
    raiseFileLimit();
    auto& f = fixture();
    for (auto _ : state) {
        f.startServer();
        asio::io_context io;
        // Taken before any client connects, so the difference to the later reading is what the
        // connections added.
        const long before = f.server->residentKiB();
        auto conns = connectAndLogin(io, f.server->port(), kIdleConnections);
        // Gives the server time to finish what it still does after the last login reply, before
        // its memory is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long after = f.server->residentKiB();
        const double secs = pingPong(io, conns, 1, 2);
        state.SetIterationTime(secs);
        // Growth of 40000 KiB, for instance, would give 4 KiB per connection.
        state.counters["KiB_per_connection"] = static_cast<double>(after - before) / kIdleConnections;
        state.counters["server_RSS_MiB"] = after / 1024.0;
        state.counters["keepalives_per_s"] = kIdleConnections / secs;
        conns.clear();
        f.server->stop();
    }
}
// Manual time reports only what SetIterationTime received, leaving out server start and logins.
// One iteration is enough, since each already covers the full load.
BENCHMARK(BM_QuoteServerIdle10k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QuoteServerPing64(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        f.startServer();
        asio::io_context io;
        auto conns = connectAndLogin(io, f.server->port(), kPingConnections);
        // 200 round trips on each connection, 12800 in all, are left out of the time. The measured
        // round goes on over the same sockets.
        pingPong(io, conns, 200, 2);  // warm-up
        const double secs = pingPong(io, conns, kPingRequests / kPingConnections, 2);
        state.SetIterationTime(secs);
        state.counters["replies_per_s"] = kPingRequests / secs;
        conns.clear();
        f.server->stop();
    }
}
BENCHMARK(BM_QuoteServerPing64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Request texts the windows send, answered from the sample's procedure tables.
std::vector<std::vector<uint8_t>> procedureRequests(const std::string& db) {
    TDBConnection d;
    quoteserver::openQuoteDatabase(d, db, true);
    TDBQuery q(&d);
    q.SQL = "SELECT code FROM pool_members ORDER BY idx LIMIT 1";
    q.Open();
    // Taking a code from the sample itself makes the requests with a stock parameter ask for one
    // it contains; the fixed code is used only when the table is empty.
    const std::string code = q.Eof() ? "600000" : q.AsString(0);
    const std::string texts[] = {
        "sp_jmw_Free 2",
        "sp_JMW_选股器 0,16",
        "sp_JMW_重要指数 0,16",
        "sp_JMW_Harrowin资讯 7,16",
        "sp_JMW_Ilvo资金 7,16",
        "sp_JMW_强弱异常 1,8",
        "sp_JMW_热点解密 6,16",
        "sp_jmw_百宝箱 12,16",
        "sp_JMW_显示文章 2,10001",
        "sp_JMW_今日头条 12,16",
        "sp_JMW_外围行情 1,16",
        "[sp_JMW_Ilvo资金] 11, 16",
        "sp_jmw_诊股器 11,16,'" + code + "' ",
        "sp_JMW_选股器 9,16,'" + code + "'",
        "sp_JMW_重要指数 1,16,5001",
        "sp_JMW_未知过程 1,16",
    };
    std::vector<std::vector<uint8_t>> out;
    int id = 0;
    for (const auto& t : texts) {
        std::vector<uint8_t> b(4096);
        // The literals are UTF-8 and the request carries GBK, so the text is converted first. Ids
        // run from 1 to 16, and a text keeps its id each time it is sent.
        b.resize(TjmwPackFromClient::SQL2(b, 1, ++id, 0, 0, platform::utf8ToGbk(t), 3));
        out.push_back(std::move(b));
    }
    return out;
}

// Unlike Conn, the reply buffer grows to fit, and next remembers which text this connection sends
// next.
struct ProcConn {
    explicit ProcConn(asio::io_context& io) : s(io) {}
    tcp::socket s;
    std::vector<uint8_t> buf;
    int left = 0;
    size_t next = 0;
};

// Each connection sends one request, reads its whole reply, sends the next; returns seconds.
double procedureRounds(asio::io_context& io, std::vector<std::unique_ptr<ProcConn>>& conns, int perConn,
                       const std::vector<std::vector<uint8_t>>& requests) {
    std::atomic<long> done{0};
    std::function<void(ProcConn*)> step = [&](ProcConn* c) {
        if (c->left-- == 0) return;
        // Wraps around the 16 texts: a connection starting at 5 sends 5 to 15, then 0. The
        // reference stays valid because the caller's vector outlives the run.
        const auto& req = requests[c->next++ % requests.size()];
        asio::async_write(c->s, asio::buffer(req), [&, c](const std::error_code& ec, size_t) {
            if (ec) return;
            c->buf.resize(6);
            asio::async_read(c->s, asio::buffer(c->buf), [&, c](const std::error_code& ec2, size_t) {
                if (ec2) return;
                uint32_t len;
                std::memcpy(&len, c->buf.data() + 2, 4);
                // Same bounds as readPacket, but here a bad length ends the chain quietly and the
                // final count reports it.
                if (len < 15 || len > (1u << 20)) return;
                // Growing may move the buffer but keeps the 6 header bytes, so the pointer for the
                // second read is taken after it.
                c->buf.resize(len);
                asio::async_read(c->s, asio::buffer(c->buf.data() + 6, len - 6),
                                 [&, c](const std::error_code& ec3, size_t) {
                                     if (ec3) return;
                                     done.fetch_add(1, std::memory_order_relaxed);
                                     step(c);
                                 });
            });
        });
    };
    const auto t0 = Clock::now();
    for (size_t i = 0; i < conns.size(); ++i) {
        conns[i]->left = perConn;
        // 1000 requests are not a whole number of rounds of 16, but the spread starts even it out:
        // each text is sent 4000 times in total.
        conns[i]->next = i;  // the connections start at different texts
        step(conns[i].get());
    }
    io.restart();
    std::vector<std::thread> pool;
    pool.emplace_back([&] { io.run(); });
    io.run();
    for (auto& t : pool) t.join();
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    if (done.load() != static_cast<long>(conns.size()) * perConn) throw std::runtime_error("replies lost");
    return secs;
}

void BM_QuoteServerProcedures64(benchmark::State& state) {
    auto& f = fixture();
    const auto requests = procedureRequests(f.db);
    for (auto _ : state) {
        f.startServer();
        asio::io_context io;
        auto logged = connectAndLogin(io, f.server->port(), kPingConnections);
        std::vector<std::unique_ptr<ProcConn>> conns;
        for (auto& c : logged) {
            auto p = std::make_unique<ProcConn>(io);
            // Moving the socket keeps the logged-in connection open; logged is left with empty
            // shells.
            p->s = std::move(c->s);
            conns.push_back(std::move(p));
        }
        procedureRounds(io, conns, 20, requests);  // warm-up
        const double secs = procedureRounds(io, conns, kProcedureRequests / kPingConnections, requests);
        state.SetIterationTime(secs);
        state.counters["requests_per_s"] = kProcedureRequests / secs;
        conns.clear();
        f.server->stop();
    }
}
BENCHMARK(BM_QuoteServerProcedures64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Binding to port 0 lets the kernel pick a port. The acceptor closes on return, which leaves the
// port to redis-server.
uint16_t freePort() {
    asio::io_context io;
    tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

// Collects standard output only and drops the exit status, so callers judge success by the text; a
// failed popen gives an empty string.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

void BM_RedisPing64(benchmark::State& state) {
    for (auto _ : state) {
        const uint16_t port = freePort();
        const pid_t pid = fork();
        if (pid == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string p = std::to_string(port);
            // Staying in the foreground keeps the server in this very process, so the pid from
            // fork is the one to signal and wait for.
            execlp("redis-server", "redis-server", "--port", p.c_str(), "--bind", "127.0.0.1", "--save", "",
                   "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning",
                   static_cast<char*>(nullptr));
            // Reached only if exec fails. A plain exit would run static destructors in the child,
            // and the Fixture's would delete the directory the parent is still using.
            _exit(127);
        }
        // Wait until it answers.
        for (int i = 0; i < 200; ++i) {
            // Each try starts a redis-cli. After 200 tries, at least 4 seconds of sleeping, the
            // run goes on anyway, and a server that never came up ends in the error below.
            if (run("redis-cli -h 127.0.0.1 -p " + std::to_string(port) + " ping 2>/dev/null").find("PONG") !=
                std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const auto t0 = Clock::now();
        const std::string out =
            run("redis-benchmark -h 127.0.0.1 -p " + std::to_string(port) + " -t ping -c " +
                std::to_string(kPingConnections) + " -n " + std::to_string(kPingRequests) + " -q");
        // This time covers the start of redis-benchmark and all its tests. The rates come from its
        // own output, so compare those and not the time.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        kill(pid, SIGTERM);
        // Reaps the child, so no zombie remains and the server has ended before the benchmark
        // returns.
        waitpid(pid, nullptr, 0);
        // "PING_INLINE: 123456.79 requests per second, p50=..." and PING_MBULK likewise.
        std::regex re("(PING_\\w+): ([0-9.]+) requests per second");
        // Zero doubles as the sign that no line matched. Otherwise the faster test counts: 150000
        // inline and 160000 bulk give requests_per_s = 160000.
        double best = 0;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it) {
            const double rps = std::stod((*it)[2]);
            state.counters[(*it)[1].str() + "_per_s"] = rps;
            best = std::max(best, rps);
        }
        if (best == 0) state.SkipWithError(("redis-benchmark gave no figure: " + out).c_str());
        state.counters["requests_per_s"] = best;
    }
}
BENCHMARK(BM_RedisPing64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
