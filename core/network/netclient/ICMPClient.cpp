/*
 * Sends ICMP echoes and matches the replies by sequence number. The icmpecho functions open a
 * socket, build a request and recognise its answer. TICMPClient combines them in PingSync, which
 * blocks its caller, and in Cycle, which runs on the worker thread. PingAsync stores the payload,
 * marks a cycle in flight and wakes Run, which copies the shared settings under FLock and calls
 * Cycle without holding it. Shutdown needs two signals: FWake for the condition waits and FStopFd
 * for poll.
 */
#include "ICMPClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "FrameworkLog.h"

namespace icmpecho {

namespace {

constexpr const char* kRefused = "加载ICMP数据报套接字失败! ";

std::string errnoText(int e) {
    return std::string(std::strerror(e)) + " (" + std::to_string(e) + ")";
}

}  // namespace

int OpenSystemSocket() {
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// The caller owns the returned descriptor and must close it. O_NONBLOCK is set here even for a
// custom opener, because drainForReply reads until recv has nothing left and would otherwise hang.
int OpenEchoSocket(const TSocketOpener& AOpen, int ATtl, std::string* AWhy) {
    const int fd = AOpen ? AOpen() : OpenSystemSocket();
    if (fd < 0) {
        if (AWhy) *AWhy = errnoText(errno);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        (ATtl > 0 && ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ATtl, sizeof ATtl) != 0)) {
        // Saved before close, which may overwrite errno.
        const int e = errno;
        ::close(fd);
        if (AWhy) *AWhy = errnoText(e);
        return -1;
    }
    return fd;
}

bool Allowed() {
    const int fd = OpenSystemSocket();
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Opens a socket as a probe and closes it at once. Permission errors are explained through the
// group range; other errors, such as an unsupported protocol, give the system's text alone.
std::string Refusal(const TSocketOpener& AOpen, const std::string& ARangeFile) {
    const int fd = AOpen ? AOpen() : OpenSystemSocket();
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int e = errno;
    if (e != EACCES && e != EPERM) return kRefused + errnoText(e);
    // The kernel opens these sockets to the groups of the range only.
    std::ifstream in(ARangeFile);
    long lo = 0, hi = 0;
    const std::string gid = std::to_string(::getegid());
    if (in >> lo >> hi)
        return kRefused + std::string("net.ipv4.ping_group_range 为 \"") + std::to_string(lo) + " " +
               std::to_string(hi) + "\", 不含本进程的组 " + gid;
    return kRefused + std::string("net.ipv4.ping_group_range 不允许本进程的组 ") + gid + ": " + errnoText(e);
}

// The zero fill leaves identifier and checksum at 0. The sequence goes out in network byte order,
// so 0x0102 is sent as 01 02; 32 data bytes make a 40-byte request.
std::vector<uint8_t> EchoRequest(uint16_t ASequence, std::span<const uint8_t> AData) {
    std::vector<uint8_t> p(sizeof(icmphdr) + AData.size(), 0);
    auto* h = reinterpret_cast<icmphdr*>(p.data());
    h->type = ICMP_ECHO;
    h->code = 0;
    h->un.echo.sequence = htons(ASequence);
    if (!AData.empty()) std::memcpy(p.data() + sizeof(icmphdr), AData.data(), AData.size());
    return p;
}

bool IsEchoReply(std::span<const uint8_t> ABytes, uint16_t ASequence) noexcept {
    if (ABytes.size() < sizeof(icmphdr)) return false;
    icmphdr h;
    // Copied out because the receive buffer need not be aligned for icmphdr.
    std::memcpy(&h, ABytes.data(), sizeof h);
    return h.type == ICMP_ECHOREPLY && ntohs(h.un.echo.sequence) == ASequence;
}

int SendEcho(int AFd, std::string_view AHost, const std::vector<uint8_t>& ARequest) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // inet_pton needs a terminated string, which a string_view does not promise. It returns 1 for
    // a valid address, and host names are not looked up.
    if (::inet_pton(AF_INET, std::string(AHost).c_str(), &to.sin_addr) != 1) return EINVAL;
    if (::sendto(AFd, ARequest.data(), ARequest.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        return errno;
    return 0;
}

}  // namespace icmpecho

namespace {

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point t) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Takes every datagram waiting on AFd; True when one of them is the reply to ASequence.
bool drainForReply(int AFd, uint16_t ASequence) {
    // Large enough for any IPv4 datagram, so no reply is cut short.
    uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::recv(AFd, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;  // EAGAIN: nothing more yet; other errors: an ICMP error for this socket
        }
        if (icmpecho::IsEchoReply(std::span<const uint8_t>(buf, size_t(n)), ASequence)) return true;
    }
}

}  // namespace

TICMPClient::TICMPClient() : TICMPClient(icmpecho::TSocketOpener{}) {}

TICMPClient::TICMPClient(icmpecho::TSocketOpener AOpen, std::string ARangeFile) : FOpen(std::move(AOpen)) {
    if (!FOpen) FOpen = icmpecho::OpenSystemSocket;
    // Probed before the eventfd and the thread exist, since the destructor does not run when a
    // constructor throws. The thread starts last because Run and Cycle use the members set up
    // above it.
    const std::string why = icmpecho::Refusal(FOpen, ARangeFile);
    if (!why.empty()) throw EICMPError(why);
    FStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FStopFd < 0)
        throw EICMPError("加载ICMP数据报套接字失败! eventfd: " + std::string(std::strerror(errno)));
    FWorker = std::thread([this] { Run(); });
}

TICMPClient::~TICMPClient() {
    {
        std::lock_guard<std::mutex> g(FLock);
        // Set under the lock so that a waiter cannot check FStop, miss the notification and then
        // sleep.
        FStop = true;
    }
    const uint64_t one = 1;
    // Wakes a worker blocked in poll, which the condition variable cannot reach. FStopFd is closed
    // after the join because Cycle still polls it until then.
    [[maybe_unused]] const ssize_t n = ::write(FStopFd, &one, sizeof one);
    FWake.notify_all();
    if (FWorker.joinable()) FWorker.join();
    ::close(FStopFd);
}

void TICMPClient::SetTargets(std::vector<std::string> ATargets) {
    std::lock_guard<std::mutex> g(FLock);
    FTargets = std::move(ATargets);
}

void TICMPClient::AddTarget(std::string ATarget) {
    std::lock_guard<std::mutex> g(FLock);
    FTargets.push_back(std::move(ATarget));
}

void TICMPClient::ClearTargets() {
    std::lock_guard<std::mutex> g(FLock);
    FTargets.clear();
}

std::vector<std::string> TICMPClient::Targets() const {
    std::lock_guard<std::mutex> g(FLock);
    return FTargets;
}

void TICMPClient::SetOnReply(TReplyEvent AEvent) {
    std::lock_guard<std::mutex> g(FLock);
    FOnReply = std::move(AEvent);
}

// Uses its own socket and takes no lock, so it can run while a cycle is in flight. The two share
// the opener and the atomic settings and sequence counter.
int TICMPClient::PingSync(const std::string& AHost, const void* AData, size_t ALength) {
    const int fd = icmpecho::OpenEchoSocket(FOpen, TTL());
    if (fd < 0) return -1;
    // The 16-bit counter wraps from 65535 to 0; a number has to differ just from those of echoes
    // still waiting.
    const uint16_t seq = ++FSequence;
    const auto request = icmpecho::EchoRequest(
        seq, std::span<const uint8_t>(static_cast<const uint8_t*>(AData), AData ? ALength : 0));
    const auto sent = Clock::now();
    int result = -1;
    if (icmpecho::SendEcho(fd, AHost, request) == 0) {
        const auto deadline = sent + std::chrono::milliseconds(Timeout());
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left < 0) break;
            pollfd p{fd, POLLIN, 0};
            // The remaining time is cut to whole milliseconds, so 1 is added to keep poll from
            // waking just short of the deadline and spinning. The 60000 cap keeps the value within
            // int; longer timeouts go round the loop again.
            const int r = ::poll(&p, 1, int(std::min<long long>(left, 60000)) + 1);
            // An interrupted poll is repeated with the time that is left, not with the full
            // timeout.
            if (r < 0 && errno != EINTR) break;
            if (r > 0 && drainForReply(fd, seq)) {
                result = msSince(sent);
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

int TICMPClient::PingSync(const std::string& AHost) {
    const std::string blanks(kDefaultDataSize, ' ');
    return PingSync(AHost, blanks.data(), blanks.size());
}

int TICMPClient::PingSync(const std::string& AHost, const std::string& ADataText) {
    return PingSync(AHost, ADataText.data(), ADataText.size());
}

bool TICMPClient::PingAsync(const void* AData, size_t ALength) {
    std::lock_guard<std::mutex> g(FLock);
    if (FTargets.empty()) return false;
    int idle = 0;
    // Claims the single cycle slot by changing 0 to 1. The empty-list test comes first, as a claim
    // without a cycle would leave the client busy for good.
    if (!FInFlight.compare_exchange_strong(idle, 1)) return false;
    const auto* p = static_cast<const uint8_t*>(AData);
    FData.assign(p, p + (AData ? ALength : 0));
    FStart = true;
    FWake.notify_all();
    return true;
}

bool TICMPClient::PingAsync() {
    const std::string blanks(kDefaultDataSize, ' ');
    return PingAsync(blanks.data(), blanks.size());
}

void TICMPClient::Run() {
    for (;;) {
        std::vector<std::string> targets;
        std::vector<uint8_t> data;
        TReplyEvent onReply;
        {
            std::unique_lock<std::mutex> l(FLock);
            FWake.wait(l, [this] { return FStop || FStart; });
            // Tested before FStart is used, so a cycle requested just before shutdown is dropped.
            if (FStop) return;
            FStart = false;
            // Copies let the handler change targets or settings without a deadlock and without
            // disturbing this cycle.
            targets = FTargets;
            data = FData;
            onReply = FOnReply;
        }
        Cycle(targets, data, Timeout(), TTL(), onReply);
        // Released after the last report, so PingAsync called from within OnReply still returns
        // false.
        --FInFlight;
    }
}

// Works in two phases: it sends to each target in turn, then polls all open sockets together until
// each echo is answered or expires. A stop in either phase closes the sockets and returns without
// further reports.
void TICMPClient::Cycle(const std::vector<std::string>& ATargets, const std::vector<uint8_t>& AData,
                        uint32_t ATimeout, int ATtl, const TReplyEvent& AOnReply) {
    auto report = [&](const std::string& ip, int index, int ms, bool timedOut) {
        if (!AOnReply) return;
        // An exception leaving the worker's thread function would terminate the process, so it is
        // logged and the cycle goes on.
        try {
            AOnReply(ip, index, ms, timedOut);
        } catch (...) {
            FrameworkLog("ICMP OnReply: " + DescribeException(std::current_exception()));
        }
    };
    struct Echo {
        // Position in ATargets, which keeps repeated addresses apart in the reports.
        int index;
        int fd;
        uint16_t seq;
        Clock::time_point sent;
    };
    std::vector<Echo> waiting;
    auto closeAll = [&] {
        for (const Echo& e : waiting) ::close(e.fd);
        waiting.clear();
    };
    for (size_t i = 0; i < ATargets.size(); ++i) {
        if (i > 0) {
            // The requests leave a little apart, as the system's pinger sends them.
            std::unique_lock<std::mutex> l(FLock);
            // Returns true just when FStop is set; a spurious wake resumes the 10 ms pause.
            if (FWake.wait_for(l, std::chrono::milliseconds(10), [this] { return FStop; })) {
                l.unlock();
                closeAll();
                return;
            }
        }
        const std::string& ip = ATargets[i];
        std::string why;
        const int fd = icmpecho::OpenEchoSocket(FOpen, ATtl, &why);
        const uint16_t seq = ++FSequence;
        int e = 0;
        if (fd < 0) {
            FrameworkLog(ip + ": Fail! " + why);
        } else if ((e = icmpecho::SendEcho(fd, ip, icmpecho::EchoRequest(seq, AData))) != 0) {
            FrameworkLog(ip + ": Fail! " + std::to_string(e) + " " + std::strerror(e));
            ::close(fd);
        } else {
            // The echo now owns its socket, and its timeout runs from its own send time. A failed
            // target skips this branch and is reported below before the next one is sent.
            waiting.push_back({int(i), fd, seq, Clock::now()});
            continue;
        }
        report(ip, int(i), -1, true);
    }
    while (!waiting.empty()) {
        std::vector<pollfd> fds;
        // The stop descriptor takes slot 0, so the echo at waiting[k] is found at fds[k + 1].
        fds.push_back({FStopFd, POLLIN, 0});
        long long wait = 60000;
        for (const Echo& e : waiting) {
            fds.push_back({e.fd, POLLIN, 0});
            const auto deadline = e.sent + std::chrono::milliseconds(ATimeout);
            // Takes the nearest deadline. With a 5000 ms timeout and echoes sent 20 and 10 ms ago,
            // the wait is 4980 and poll gets 4981. A deadline already past counts as 0.
            wait = std::min<long long>(
                wait,
                std::max<long long>(
                    0,
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        }
        const int r = ::poll(fds.data(), fds.size(), int(wait) + 1);
        if (r < 0 && errno != EINTR) {
            FrameworkLog(std::string("ICMP poll: ") + std::strerror(errno));
            break;
        }
        if (fds[0].revents & POLLIN) {
            closeAll();
            return;
        }
        std::vector<Echo> still;
        for (size_t k = 0; k < waiting.size(); ++k) {
            const Echo& e = waiting[k];
            // The reply is looked for before the timeout is tested, so one that arrived as the
            // time ran out still counts.
            const bool replied = (fds[k + 1].revents & POLLIN) && drainForReply(e.fd, e.seq);
            if (replied) {
                report(ATargets[size_t(e.index)], e.index, msSince(e.sent), false);
            } else if (msSince(e.sent) >= int(ATimeout)) {
                report(ATargets[size_t(e.index)], e.index, -1, true);
            } else {
                // Unfinished echoes keep their sockets open for the next round; continue skips the
                // close below.
                still.push_back(e);
                continue;
            }
            ::close(e.fd);
        }
        waiting = std::move(still);
    }
    // A failed wait: what is left gets no reply.
    for (const Echo& e : waiting) report(ATargets[size_t(e.index)], e.index, -1, true);
    closeAll();
}
