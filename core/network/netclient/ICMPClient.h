#pragma once
// ICMP echo ("ping") over Linux's unprivileged datagram ICMP socket (SOCK_DGRAM, IPPROTO_ICMP).
// The kernel fills in the identifier and checksum of each request and hands a socket only the
// replies to its own requests, so every echo gets a socket of its own. Such sockets are open to
// the groups in net.ipv4.ping_group_range only.
//
// TICMPClient pings one host at a time on the calling thread (PingSync), or every host of its
// target list at once on its worker thread (PingAsync), reporting each target through OnReply.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The system does not let this process ping.
class EICMPError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace icmpecho {

inline constexpr const char* kPingGroupRangeFile = "/proc/sys/net/ipv4/ping_group_range";

// Opens a datagram ICMP socket (-1 with errno set when the system refuses one).
using TSocketOpener = std::function<int()>;
int OpenSystemSocket();

// A non-blocking datagram ICMP socket from AOpen with the given TTL (0: the system's); -1 and
// AWhy on failure.
int OpenEchoSocket(const TSocketOpener& AOpen, int ATtl, std::string* AWhy = nullptr);
// Whether this process may open one.
bool Allowed();

// Why AOpen gives no socket, in the text the pinger raises: "加载ICMP数据报套接字失败!" and what is
// missing (the ping group range ARangeFile, or the system's reason); empty when it gives one.
std::string Refusal(const TSocketOpener& AOpen, const std::string& ARangeFile = kPingGroupRangeFile);

// An echo request: the ICMP header (type 8, code 0, identifier and checksum left to the kernel),
// ASequence, then AData.
std::vector<uint8_t> EchoRequest(uint16_t ASequence, std::span<const uint8_t> AData);
// Whether ABytes, as a datagram ICMP socket receives them (no IP header), are the echo reply
// carrying ASequence.
bool IsEchoReply(std::span<const uint8_t> ABytes, uint16_t ASequence) noexcept;

// Sends the request on AFd to the dotted IPv4 text AHost; 0 or the errno of the failure
// (EINVAL for a text that is no IPv4 address).
int SendEcho(int AFd, std::string_view AHost, const std::vector<uint8_t>& ARequest);

}  // namespace icmpecho

class TICMPClient {
public:
    static constexpr uint32_t kDefaultTimeout = 5000;  // ms
    static constexpr int kDefaultTTL = 124;
    static constexpr int kDefaultDataSize = 32;  // blanks, as the system's ping sends them

    // A target's outcome, on the worker thread: its text, its place in the list, the echo time in
    // milliseconds (-1 without a reply) and whether it timed out (no reply came).
    using TReplyEvent = std::function<void(const std::string& AIP, int AIndex, int AEchoMs, bool ATimedOut)>;

    // The worker starts at once. EICMPError "加载ICMP数据报套接字失败! ..." naming what is missing
    // when the system gives this process no datagram ICMP socket. AOpen and ARangeFile replace
    // the system's socket and range file (tests).
    TICMPClient();
    explicit TICMPClient(icmpecho::TSocketOpener AOpen,
                         std::string ARangeFile = icmpecho::kPingGroupRangeFile);
    ~TICMPClient();  // ends the cycle in flight without reporting the rest, then the worker
    TICMPClient(const TICMPClient&) = delete;
    TICMPClient& operator=(const TICMPClient&) = delete;

    uint32_t Timeout() const noexcept { return FTimeout.load(); }
    void SetTimeout(uint32_t AMs) noexcept { FTimeout = AMs; }
    int TTL() const noexcept { return FTTL.load(); }
    void SetTTL(int AValue) noexcept { FTTL = AValue; }

    // Dotted IPv4 texts. A change reaches the next cycle, not the one in flight.
    void SetTargets(std::vector<std::string> ATargets);
    void AddTarget(std::string ATarget);
    void ClearTargets();
    std::vector<std::string> Targets() const;
    // Set before PingAsync; called on the worker thread.
    void SetOnReply(TReplyEvent AEvent);

    // One echo to the dotted IPv4 text AHost, waiting for the reply: its time in ms, or -1 when
    // none came within the timeout (or the request could not be sent).
    int PingSync(const std::string& AHost, const void* AData, size_t ALength);
    int PingSync(const std::string& AHost);
    int PingSync(const std::string& AHost, const std::string& ADataText);

    // Pings every target at once: False (nothing sent) without targets or while a cycle is in
    // flight. Each send that fails is logged ("<target>: Fail!" and the code) and reported as
    // timed out; every target is reported once.
    bool PingAsync(const void* AData, size_t ALength);
    bool PingAsync();
    // A cycle is in flight.
    bool Busy() const noexcept { return FInFlight.load() > 0; }

private:
    void Run();
    void Cycle(const std::vector<std::string>& ATargets, const std::vector<uint8_t>& AData, uint32_t ATimeout,
               int ATtl, const TReplyEvent& AOnReply);

    icmpecho::TSocketOpener FOpen;
    std::atomic<uint32_t> FTimeout{kDefaultTimeout};
    std::atomic<int> FTTL{kDefaultTTL};
    std::atomic<int> FInFlight{0};
    std::atomic<uint16_t> FSequence{0};

    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::vector<std::string> FTargets;
    TReplyEvent FOnReply;
    bool FStart = false;  // a cycle handed to the worker
    bool FStop = false;
    std::vector<uint8_t> FData;
    int FStopFd = -1;  // an eventfd that wakes the worker's waits
    std::thread FWorker;
};
