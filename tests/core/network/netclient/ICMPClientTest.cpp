// The ICMP pinger on the kernel's datagram ICMP socket against 127.0.0.1: the request bytes, one
// echo on the calling thread, a cycle over a target list on the worker thread, the TTL on the
// socket, replies that never come (the kernel drops them through a socket filter the test
// attaches), and a system that refuses the socket (through the socket seam). THREADED.
//
// Where the machine's ping group range leaves this process out and the process may make a
// network namespace (root), the program moves into one of its own before any test runs: its
// loopback up and its own range open to every group. The machine's setting is never touched.
#include "ICMPClient.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "FrameworkLog.h"
#include "testDir.h"
#include "waitUntil.h"

namespace {

bool enterOwnNetwork() {
    if (icmpecho::Allowed()) return true;
    if (::unshare(CLONE_NEWNET) != 0) return false;
    std::ofstream(icmpecho::kPingGroupRangeFile) << "0 2147483647\n";
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s >= 0) {
        ifreq ifr{};
        std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
        if (::ioctl(s, SIOCGIFFLAGS, &ifr) == 0) {
            ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP);
            ::ioctl(s, SIOCSIFFLAGS, &ifr);
        }
        ::close(s);
    }
    return icmpecho::Allowed();
}
// Before main: the only thread there is moves, and every thread made later starts inside.
const bool g_ownNetwork = enterOwnNetwork();

std::mutex g_logLock;
std::vector<std::string> g_log;
void logLine(std::string_view s) {
    std::lock_guard<std::mutex> g(g_logLock);
    g_log.emplace_back(s);
}

class ICMPClient : public ::testing::Test {
protected:
    void SetUp() override {
        if (!icmpecho::Allowed())
            GTEST_SKIP() << "ICMP datagram sockets not allowed here (net.ipv4.ping_group_range)";
        prev = SetFrameworkLogProc(&logLine);
        std::lock_guard<std::mutex> g(g_logLock);
        g_log.clear();
    }
    void TearDown() override { SetFrameworkLogProc(prev); }
    static bool logged(const std::string& part) {
        std::lock_guard<std::mutex> g(g_logLock);
        for (const auto& l : g_log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    TFrameworkLogProc prev = nullptr;
};

// A real datagram ICMP socket whose incoming packets the kernel drops: requests leave, replies
// never arrive.
int deafSocket() {
    const int fd = icmpecho::OpenSystemSocket();
    if (fd < 0) return -1;
    sock_filter drop[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
    sock_fprog prog{1, drop};
    if (::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Replies {
    struct One {
        std::string ip;
        int ms;
        bool timedOut;
    };
    std::mutex lock;
    std::map<int, One> byIndex;
    int calls = 0;
    TICMPClient::TReplyEvent handler() {
        return [this](const std::string& ip, int index, int ms, bool timedOut) {
            std::lock_guard<std::mutex> g(lock);
            ++calls;
            byIndex[index] = {ip, ms, timedOut};
        };
    }
    int count() {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
};

TEST(ICMPEcho, RequestBytesAndWhatCountsAsTheReply) {
    // struct.pack('>BBHHH', 8, 0, 0, 0, 0x1234) + b'ab': identifier and checksum are the kernel's.
    const uint8_t data[] = {'a', 'b'};
    const auto req = icmpecho::EchoRequest(0x1234, data);
    const std::vector<uint8_t> want = {0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x61, 0x62};
    EXPECT_EQ(req, want);
    struct {
        std::vector<uint8_t> bytes;
        bool reply;
    } cases[] = {
        {{0x00, 0x00, 0xab, 0xcd, 0x77, 0x77, 0x12, 0x34}, true},  // any identifier, any checksum
        {{0x00, 0x00, 0xab, 0xcd, 0x77, 0x77, 0x12, 0x34, 0x61}, true},
        {{0x08, 0x00, 0xab, 0xcd, 0x77, 0x77, 0x12, 0x34}, false},  // a request
        {{0x00, 0x00, 0xab, 0xcd, 0x77, 0x77, 0x12, 0x35}, false},  // another request's reply
        {{0x03, 0x03, 0xab, 0xcd, 0x00, 0x00, 0x12, 0x34}, false},  // unreachable
        {{0x00, 0x00, 0xab, 0xcd, 0x77, 0x77, 0x12}, false},        // shorter than a header
    };
    for (const auto& c : cases) EXPECT_EQ(icmpecho::IsEchoReply(c.bytes, 0x1234), c.reply);
}

TEST(ICMPEcho, ASystemThatRefusesTheSocketIsNamedInTheError) {
    testsupport::TempDir dir("velmora-icmp-");
    const auto range = (dir.path() / "ping_group_range").string();
    std::ofstream(range) << "1\t0\n";
    auto refusing = [](int e) {
        return [e] {
            errno = e;
            return -1;
        };
    };
    const std::string gid = std::to_string(::getegid());
    struct {
        const char* name;
        int error;
        std::string rangeFile;
        std::string says;
    } cases[] = {
        {"group outside the range", EACCES, range,
         "net.ipv4.ping_group_range 为 \"1 0\", 不含本进程的组 " + gid},
        {"range not readable", EACCES, (dir.path() / "none").string(),
         "net.ipv4.ping_group_range 不允许本进程的组 " + gid},
        {"no ICMP sockets in the kernel", EPROTONOSUPPORT, range, std::strerror(EPROTONOSUPPORT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TICMPClient client(refusing(c.error), c.rangeFile);
            ADD_FAILURE() << "constructed";
        } catch (const EICMPError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("加载ICMP数据报套接字失败! ", 0), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

TEST_F(ICMPClient, PingSyncTimesAnEchoOfLoopbackAndFailsClearlyOtherwise) {
    TICMPClient client;
    EXPECT_EQ(client.Timeout(), 5000u);
    EXPECT_EQ(client.TTL(), 124);
    EXPECT_GE(client.PingSync("127.0.0.1"), 0);
    EXPECT_GE(client.PingSync("127.0.0.1", std::string(1000, 'x')), 0);
    for (const char* bad : {"localhost", "999.1.1.1", "", "127.0.0.1 "})
        EXPECT_EQ(client.PingSync(bad), -1) << bad;
}

TEST_F(ICMPClient, TheTTLIsSetOnEverySocket) {
    // The seam hands out the system's sockets and keeps a second descriptor of each.
    std::mutex lock;
    std::vector<int> kept;
    TICMPClient client([&] {
        const int fd = icmpecho::OpenSystemSocket();
        if (fd >= 0) {
            std::lock_guard<std::mutex> g(lock);
            kept.push_back(::dup(fd));
        }
        return fd;
    });
    ASSERT_GE(client.PingSync("127.0.0.1"), 0);
    client.SetTTL(7);
    ASSERT_GE(client.PingSync("127.0.0.1"), 0);
    std::vector<int> ttls;
    for (int fd : kept) {
        int ttl = 0;
        socklen_t n = sizeof ttl;
        EXPECT_EQ(::getsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, &n), 0);
        ttls.push_back(ttl);
        ::close(fd);
    }
    // The first socket is the constructor's look at whether the system allows one.
    EXPECT_EQ(ttls, (std::vector<int>{ttls.at(0), 124, 7}));
}

TEST_F(ICMPClient, ACycleReportsEveryTargetOnce) {
    TICMPClient client;
    Replies r;
    client.SetOnReply(r.handler());
    EXPECT_FALSE(client.PingAsync()) << "no targets";
    client.SetTargets({"127.0.0.1", "not-an-address", "127.0.0.2"});
    ASSERT_TRUE(client.PingAsync());
    ASSERT_TRUE(testsupport::eventually([&] { return r.count() == 3 && !client.Busy(); }));
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_EQ(r.byIndex[0].ip, "127.0.0.1");
    EXPECT_FALSE(r.byIndex[0].timedOut);
    EXPECT_GE(r.byIndex[0].ms, 0);
    EXPECT_EQ(r.byIndex[2].ip, "127.0.0.2");
    EXPECT_FALSE(r.byIndex[2].timedOut);
    EXPECT_EQ(r.byIndex[1].ip, "not-an-address");
    EXPECT_TRUE(r.byIndex[1].timedOut);
    EXPECT_EQ(r.byIndex[1].ms, -1);
    EXPECT_TRUE(logged("not-an-address: Fail! 22"));
}

TEST_F(ICMPClient, NoReplyWithinTheTimeoutIsATimeout) {
    TICMPClient client(deafSocket);
    client.SetTimeout(150);
    EXPECT_EQ(client.PingSync("127.0.0.1"), -1);
    Replies r;
    client.SetOnReply(r.handler());
    client.SetTargets({"127.0.0.1"});
    ASSERT_TRUE(client.PingAsync());
    ASSERT_TRUE(testsupport::eventually([&] { return r.count() == 1 && !client.Busy(); }));
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_TRUE(r.byIndex[0].timedOut);
    EXPECT_EQ(r.byIndex[0].ms, -1);
}

TEST_F(ICMPClient, OneCycleAtATimeAndTheDestructorEndsOneInFlight) {
    Replies r;
    {
        TICMPClient client(deafSocket);
        client.SetTimeout(600000);
        client.SetOnReply(r.handler());
        client.SetTargets({"127.0.0.1", "127.0.0.2"});
        ASSERT_TRUE(client.PingAsync());
        EXPECT_TRUE(client.Busy());
        EXPECT_FALSE(client.PingAsync()) << "a cycle is in flight";
    }  // returns without waiting out the timeout
    EXPECT_EQ(r.count(), 0);
}

}  // namespace
