#include "marrowbyHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "JMW_Protocol_Const.h"
#include "JMW_Protocol_V2.h"
#include "sampleGenerator.h"

namespace fs = std::filesystem;

namespace marrowbytest {

fs::path ShortTempDir(const char* prefix) {
    std::string templ = std::string("/tmp/") + prefix + "XXXXXX";
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

std::unique_ptr<quoteserver::QuoteServerProcess> StartSampleServer(const fs::path& home) {
    sample::SampleOptions o;
    o.stocksPerMarket = 20;
    o.tradingDays = 120;
    o.freeLoginLevel = 16;
    sample::generateSample((home / "quotes.db").string(), o);
    quoteserver::QuoteServerProcess::Options po;
    po.exe = QUOTE_SERVER_EXE;
    po.db = (home / "quotes.db").string();
    auto server = std::make_unique<quoteserver::QuoteServerProcess>(po);
    server->start();
    return server;
}

void WriteServers(const fs::path& folder, uint16_t port) {
    fs::create_directories(folder / "Config");
    std::ofstream(folder / "Config" / "Servers.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Servers>\n  <area name=\"本机行情服务器\">\n"
        << "    <Srv host=\"127.0.0.1\" port=\"" << port << "\" />\n  </area>\n</Servers>\n";
}

bool PrepareProgramFolder(const fs::path& folder, const fs::path& binDir, const fs::path& standInDir, uint16_t port) {
    fs::create_directories(folder / "Config");
    const auto copy = fs::copy_options::overwrite_existing;
    fs::copy_file(binDir / "Marrowby", folder / "Marrowby", copy);
    fs::copy_file(binDir / "libTessel.so", folder / "libTessel.so", copy);
    const bool real = fs::exists(binDir / "libCaddow.so") && fs::exists(binDir / "libBrasko.so");
    const fs::path protocols = real ? binDir : standInDir;
    for (const char* lib : {"libBrasko.so", "libCaddow.so"}) fs::copy_file(protocols / lib, folder / lib, copy);
    fs::copy_file(binDir / "Config" / "Version.xml", folder / "Config" / "Version.xml", copy);
    WriteServers(folder, port);
    return real;
}

// ---- the program ----

TMarrowbyProcess::~TMarrowbyProcess() {
    Stop(2000);
    if (FOut >= 0) ::close(FOut);
}

void TMarrowbyProcess::Start(const fs::path& folder, const std::vector<std::string>& args, const fs::path& home) {
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    FErrFile = home / "marrowby.stderr";
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string exe = (folder / "Marrowby").string();
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string runtime = "XDG_RUNTIME_DIR=" + (home / "run").string();
    const std::string config = "XDG_CONFIG_HOME=" + (home / "cfg").string();
    FStarted = TClock::now();
    FPid = ::fork();
    if (FPid == 0) {
        ::dup2(out[1], 1);
        int err = ::open(FErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) ::dup2(err, 2);
        ::setpgid(0, 0);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // In a sanitizer build, fontconfig's process-long caches under Qt are not the program's leaks.
        ::setenv("LSAN_OPTIONS", "suppressions=" MARROWBY_LSAN_SUPPRESSIONS, 1);
        ::putenv(const_cast<char*>(runtime.c_str()));
        ::putenv(const_cast<char*>(config.c_str()));
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(exe.c_str(), a.data());
        ::_exit(127);
    }
    ::close(out[1]);
    FOut = out[0];
    if (FPid < 0) throw std::runtime_error("fork failed");
}

std::string TMarrowbyProcess::WaitLine(const std::string& prefix, int timeoutMs) {
    const auto until = TClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t nl;
        while ((nl = FPending.find('\n')) != std::string::npos) {
            std::string line = FPending.substr(0, nl);
            FPending.erase(0, nl + 1);
            FLines.push_back(line);
            if (line.rfind(prefix, 0) == 0) return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
        if (left <= 0 || FOut < 0) return "";
        pollfd p{FOut, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(FOut, buf, sizeof buf);
        if (n <= 0) {
            ::close(FOut);
            FOut = -1;
            continue;
        }
        FPending.append(buf, size_t(n));
    }
}

int TMarrowbyProcess::Stop(int timeoutMs) {
    if (FPid <= 0) return -1;
    ::kill(FPid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-FPid, SIGKILL);
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    return status;
}

int TMarrowbyProcess::WaitExit(int timeoutMs) {
    if (FPid <= 0) return -1;
    int status = 0;
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::string TMarrowbyProcess::StdErr() const {
    std::ifstream in(FErrFile);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---- the relay ----

namespace {

int listenLoopback(uint16_t& port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0)
        throw std::runtime_error("relay cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

int connectLoopback(uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

bool sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace

TPacketTap::TPacketTap(uint16_t serverPort) : FServerPort(serverPort) {
    FListen = listenLoopback(FPort);
    if (::pipe2(FWake, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    FThread = std::thread([this] { Run(); });
}

TPacketTap::~TPacketTap() {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(FWake[1], &c, 1);
    FThread.join();
    ::close(FListen);
    ::close(FWake[0]);
    ::close(FWake[1]);
}

std::vector<TPacketTap::TPacket> TPacketTap::Packets() const {
    std::lock_guard lock(FLock);
    return FPackets;
}

void TPacketTap::Run() {
    struct TPair {
        int Client;
        int Server;
        int Connection;
        std::string FromClient;  // bytes not yet split into packets
    };
    std::vector<TPair> pairs;
    for (;;) {
        std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
        for (const TPair& p : pairs) {
            fds.push_back({p.Client, POLLIN, 0});
            fds.push_back({p.Server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
        if (fds[0].revents) break;
        // Only the pairs polled above: a connection accepted below is polled from the next round.
        const size_t polled = pairs.size();
        std::vector<size_t> closed;
        for (size_t i = 0; i < polled; ++i) {
            TPair& p = pairs[i];
            const pollfd& fc = fds[2 + 2 * i];
            const pollfd& fs = fds[3 + 2 * i];
            char buf[65536];
            bool gone = false;
            if (fc.revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = ::recv(p.Client, buf, sizeof buf, 0);
                if (n <= 0 || !sendAll(p.Server, buf, size_t(n))) {
                    gone = true;
                } else {
                    p.FromClient.append(buf, size_t(n));
                    const auto now = TClock::now();
                    while (p.FromClient.size() >= C_PACKAGE_HEAD_SIZE) {
                        uint32_t len;
                        std::memcpy(&len, p.FromClient.data() + 2, 4);
                        if (len < C_PACKAGE_HEAD_SIZE || p.FromClient.size() < len) break;
                        std::vector<uint8_t> d;
                        uint16_t cmd = 0xffff;
                        try {
                            DecodePackage(reinterpret_cast<const uint8_t*>(p.FromClient.data()), len, d);
                            if (d.size() >= C_PACKAGE_HEAD_SIZE) std::memcpy(&cmd, d.data() + 12, 2);
                        } catch (...) {
                        }
                        {
                            std::lock_guard lock(FLock);
                            FPackets.push_back({cmd, p.Connection, now});
                        }
                        p.FromClient.erase(0, len);
                    }
                }
            }
            if (!gone && (fs.revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = ::recv(p.Server, buf, sizeof buf, 0);
                if (n <= 0 || !sendAll(p.Client, buf, size_t(n))) gone = true;
            }
            if (gone) closed.push_back(i);
        }
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            ::close(pairs[*it].Client);
            ::close(pairs[*it].Server);
            pairs.erase(pairs.begin() + long(*it));
        }
        if (fds[1].revents & POLLIN) {
            int c = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                int s = connectLoopback(FServerPort);
                if (s < 0)
                    ::close(c);
                else
                    pairs.push_back({c, s, ++FConnections, {}});
            }
        }
    }
    for (const TPair& p : pairs) {
        ::close(p.Client);
        ::close(p.Server);
    }
}

}  // namespace marrowbytest
