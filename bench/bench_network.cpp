// The socket client on loopback, each figure beside its reference in the same run:
// - connect-and-first-byte time direct and through each real proxy (microsocks, Dante, the npm
//   socks4 server, tinyproxy, ncat, all on 127.0.0.1); each proxy's counter "x_direct" is its
//   time over the direct one, and the run ends with a table of them;
// - bytes per second the client receives from a loopback server, beside a bare QTcpSocket reader.
#include <QNetworkProxy>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "proxyPeers.h"
#include "socketClient.h"

namespace {

using namespace testpeers;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 5000;  // every wait of an iteration ends here at the latest

// A server on 127.0.0.1 in a thread of its own, so that the client's event loop is the only
// one measured. Answerer: one byte back for the first bytes of each connection, which stays open
// until the client goes. Streamer: `streamBytes` as fast as the client takes them, then a close.
class LoopbackServer {
public:
    explicit LoopbackServer(size_t streamBytes = 0) : FStreamBytes(streamBytes) {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 128) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(FListen);
            FListen = -1;
            return;
        }
        FPort = ntohs(a.sin_port);
        if (::pipe2(FWake, O_CLOEXEC) != 0) return;
        FThread = std::thread([this] { Run(); });
    }
    ~LoopbackServer() {
        if (FThread.joinable()) {
            const char stop = 0;
            (void)!::write(FWake[1], &stop, 1);
            FThread.join();
        }
        for (int fd : {FListen, FWake[0], FWake[1]})
            if (fd >= 0) ::close(fd);
    }
    quint16 port() const { return FPort; }

private:
    void Run() {
        std::map<int, bool> clients;  // descriptor, answered
        for (;;) {
            std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
            for (const auto& [c, answered] : clients) fds.push_back({c, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
            if (fds[0].revents) break;
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                const int c = fds[i].fd;
                char sink[4096];
                if (::read(c, sink, sizeof sink) <= 0) {  // the client went
                    ::close(c);
                    clients.erase(c);
                } else if (!std::exchange(clients[c], true)) {
                    (void)!::send(c, "A", 1, MSG_NOSIGNAL);
                }
            }
            if (!(fds[1].revents & POLLIN)) continue;
            const int c = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            const int on = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (FStreamBytes == 0) {
                clients[c] = false;
            } else {
                Stream(c);
                ::close(c);
            }
        }
        for (const auto& [c, answered] : clients) ::close(c);
    }
    void Stream(int c) {
        static const std::vector<char> block(256 * 1024, 'q');
        for (size_t left = FStreamBytes; left > 0;) {
            const ssize_t n = ::send(c, block.data(), std::min(left, block.size()), MSG_NOSIGNAL);
            if (n <= 0) return;
            left -= size_t(n);
        }
    }

    size_t FStreamBytes;
    int FListen = -1;
    int FWake[2] = {-1, -1};
    quint16 FPort = 0;
    std::thread FThread;
};

// ---- connect and first byte -----------------------------------------------------------------

// A client that leaves the target's name to the proxy when asked to.
class BenchClient : public TSocketClient {
public:
    bool resolveLocally = true;

protected:
    bool ResolveTargetLocally() const override { return resolveLocally; }
};

struct Route {
    const char* name;
    bool direct;
    ProxyPeer peer;
    TProxy::TProxyType type;
    bool login;
    const char* host;  // the server's host as the client is given it
    bool resolveLocally;
};

// The proxies, each started once for the whole run and stopped at its end.
std::map<ProxyPeer, std::unique_ptr<PeerProcess>> gPeers;
std::map<ProxyPeer, quint16> gPeerPorts;
// Mean connect-and-first-byte seconds of each route, the direct one first.
std::vector<std::pair<std::string, double>> gMeans;

quint16 proxyPort(ProxyPeer peer, QString& why) {
    if (auto it = gPeerPorts.find(peer); it != gPeerPorts.end()) return it->second;
    auto process = std::make_unique<PeerProcess>();
    const quint16 port = freePort();
    if (port == 0 || startProxyPeer(*process, peer, port, why) != PeerStart::Started) return 0;
    gPeers[peer] = std::move(process);
    return gPeerPorts[peer] = port;
}

void recordMean(const std::string& name, double seconds) {
    for (auto& [n, s] : gMeans)
        if (n == name) return void(s = seconds);
    gMeans.emplace_back(name, seconds);
}

// One connect as a login makes it: once the tunnel stands the client sends its first request,
// and the time runs until the first byte of the answer.
void BM_ConnectFirstByte(benchmark::State& state, Route route) {
    static LoopbackServer answerer;
    if (answerer.port() == 0) return state.SkipWithError("no loopback server");
    BenchClient client;
    client.resolveLocally = route.resolveLocally;
    if (!route.direct) {
        QString why;
        const quint16 port = proxyPort(route.peer, why);
        if (port == 0) return state.SkipWithError(why.toStdString().c_str());
        TProxy& px = client.Proxy();
        px.FProxyType = route.type;
        px.FProxyHost = "127.0.0.1";
        px.FProxyPort = port;
        if (route.login) {
            const ProxyLogin login = peerLogin(route.peer);
            px.FProxyAuth = true;
            px.FProxyUser = login.user.toStdString();
            px.FProxyPass = login.pass.toStdString();
        }
    }
    static const QByteArray request(64, 'L');
    bool gotByte = false, failed = false;
    QString failure;
    client.SetOnConnect([&](TSocketClient* c) { c->SendBuffer(request.constData(), int(request.size())); });
    client.SetOnReceive([&](TSocketClient*, const char*, int) { gotByte = true; });
    client.SetOnSocketError([&](TSocketClient* c, int code) {
        failed = true;
        failure = QString("socket error %1 %2").arg(code).arg(c->ErrorText());
    });
    client.SetOnProxyError([&](TSocketClient*, TProxy::TProxyState, const QString& text) {
        failed = true;
        failure = "proxy error " + text;
    });
    // Seconds to the first byte, or a negative figure when it did not come.
    auto once = [&]() -> double {
        gotByte = failed = false;
        const auto t0 = Clock::now();
        client.Connect(route.host, answerer.port());
        const bool settled = waitUntil([&] { return gotByte || failed; }, kWaitMs);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        client.Disconnect();
        if (!settled) failure = "no first byte within the wait";
        return settled && !failed ? seconds : -1.0;
    };
    // A proxy's first sessions start its workers (Dante forks them): not part of the figure.
    for (int i = 0; i < 3; ++i)
        if (once() < 0) return state.SkipWithError(failure.toStdString().c_str());

    double total = 0;
    for (auto _ : state) {
        const double seconds = once();
        if (seconds < 0) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (state.iterations() == 0 || state.error_occurred()) return;
    const double mean = total / double(state.iterations());
    recordMean(route.name, mean);
    if (!route.direct && !gMeans.empty() && gMeans.front().first == "direct")
        state.counters["x_direct"] = mean / gMeans.front().second;
}

const Route kRoutes[] = {
    {"direct", true, {}, TProxy::ptNone, false, "127.0.0.1", true},
    {"microsocks_socks5", false, ProxyPeer::Microsocks, TProxy::ptSocks5, false, "127.0.0.1", true},
    {"microsocks_socks5_login", false, ProxyPeer::MicrosocksAuth, TProxy::ptSocks5, true, "127.0.0.1", true},
    {"dante_socks4", false, ProxyPeer::Dante, TProxy::ptSocks4, false, "127.0.0.1", true},
    {"dante_socks5", false, ProxyPeer::Dante, TProxy::ptSocks5, false, "127.0.0.1", true},
    {"npm_socks4", false, ProxyPeer::NodeSocks4, TProxy::ptSocks4, false, "127.0.0.1", true},
    {"npm_socks4a_name_at_proxy", false, ProxyPeer::NodeSocks4, TProxy::ptSocks4A, false, "localhost", false},
    {"tinyproxy_http", false, ProxyPeer::Tinyproxy, TProxy::ptHTTP11, false, "127.0.0.1", true},
    {"ncat_http", false, ProxyPeer::Ncat, TProxy::ptHTTP11, false, "127.0.0.1", true},
};

// ---- receive throughput ---------------------------------------------------------------------

constexpr size_t kStreamBytes = 64 << 20;

LoopbackServer& streamer() {
    static LoopbackServer server(kStreamBytes);
    return server;
}

// Runs `once` (seconds for the whole stream, negative when it did not arrive whole) after one
// round that warms both ends up.
void timeStreams(benchmark::State& state, const std::function<double()>& once) {
    if (streamer().port() == 0) return state.SkipWithError("no loopback server");
    if (once() < 0) return state.SkipWithError("the stream did not arrive whole");
    for (auto _ : state) {
        const double seconds = once();
        if (seconds < 0) {
            state.SkipWithError("the stream did not arrive whole");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}

void BM_Receive_Ours(benchmark::State& state) {
    TSocketClient client;
    quint64 bytes = 0;
    uint8_t touched = 0;
    bool closed = false, failed = false;
    client.SetOnReceive([&](TSocketClient*, const char* b, int n) {
        bytes += quint64(n);
        touched ^= uint8_t(b[n - 1]);  // a reader that looks at what it gets
    });
    client.SetOnDisconnect([&](TSocketClient*) { closed = true; });
    client.SetOnSocketError([&](TSocketClient*, int) { failed = true; });
    timeStreams(state, [&] {
        bytes = 0;
        closed = failed = false;
        const auto t0 = Clock::now();
        client.Connect("127.0.0.1", streamer().port());
        const bool done = waitUntil([&] { return closed || failed; }, kWaitMs);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        client.Disconnect();
        return done && !failed && bytes == kStreamBytes ? seconds : -1.0;
    });
    benchmark::DoNotOptimize(touched);
}

// The reference: a QTcpSocket read into one buffer, with nothing around it.
void BM_Receive_BareQTcpSocket(benchmark::State& state) {
    static char buffer[128 * 1024];
    uint8_t touched = 0;
    timeStreams(state, [&] {
        QTcpSocket s;
        s.setProxy(QNetworkProxy::NoProxy);
        quint64 bytes = 0;
        bool closed = false;
        QObject::connect(&s, &QTcpSocket::readyRead, [&] {
            for (qint64 n; (n = s.read(buffer, sizeof buffer)) > 0;) {
                bytes += quint64(n);
                touched ^= uint8_t(buffer[n - 1]);
            }
        });
        QObject::connect(&s, &QTcpSocket::disconnected, [&] { closed = true; });
        const auto t0 = Clock::now();
        s.connectToHost(QHostAddress::LocalHost, streamer().port());
        const bool done =
            waitUntil([&] { return closed || s.error() != QAbstractSocket::UnknownSocketError; }, kWaitMs);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        return done && bytes == kStreamBytes ? seconds : -1.0;
    });
    benchmark::DoNotOptimize(touched);
}

void registerAll() {
    for (const Route& r : kRoutes) {
        const QByteArray name = QByteArray("BM_ConnectFirstByte/") + r.name;
        benchmark::RegisterBenchmark(name.constData(), BM_ConnectFirstByte, r)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    // Long enough that the machine's other load evens out between the two.
    benchmark::RegisterBenchmark("BM_Receive_Ours", BM_Receive_Ours)
        ->UseManualTime()
        ->MinTime(1.0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Receive_BareQTcpSocket", BM_Receive_BareQTcpSocket)
        ->UseManualTime()
        ->MinTime(1.0)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

// Our own main (it takes the place of benchmark_main's): the proxies are stopped and the ratios
// printed once every benchmark has run (on stderr, so that a JSON report on stdout stays whole).
int main(int argc, char** argv) {
    app();
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gMeans.size() > 1 && gMeans.front().first == "direct") {
        std::fprintf(stderr, "\nconnect and first byte, mean over the run (ratio to direct):\n");
        for (const auto& [name, seconds] : gMeans)
            std::fprintf(stderr, "  %-28s %9.1f us  x%.2f\n", name.c_str(), seconds * 1e6,
                         seconds / gMeans.front().second);
    }
    gPeers.clear();
    return 0;
}
