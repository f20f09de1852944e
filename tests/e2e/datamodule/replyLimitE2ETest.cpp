// The terminal against a hostile quote server on 127.0.0.1 (quote-server cannot be made to send
// such replies): a reply announcing more than the largest reply the protocol carries to a
// terminal, plainly or as what a compressed reply inflates to, ends the connection with one line
// in the log, and the main window is told to log in again as after any lost connection. The
// terminal's memory, read from /proc, does not follow what the peer announces or sends.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"

#include "DataModuleTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Replies.h"
#include "programPath.h"

using namespace dmtest;

namespace {

constexpr size_t kMiB = 1024 * 1024;

// A peer on 127.0.0.1 that takes one connection and sends AHead, then AMore bytes of filler in
// chunks for as long as the connection takes them. It reads nothing.
class THostilePeer {
public:
    THostilePeer(std::string AHead, size_t AMore) : FHead(std::move(AHead)), FMore(AMore) {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
            ::listen(FListen, 1) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            throw std::runtime_error("hostile peer: no socket");
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~THostilePeer() {
        ::shutdown(FListen, SHUT_RDWR);
        if (const int c = FConn.load(); c >= 0) ::shutdown(c, SHUT_RDWR);
        if (FThread.joinable()) FThread.join();
        if (FConn >= 0) ::close(FConn);
        ::close(FListen);
    }
    uint16_t Port() const { return FPort; }
    // Bytes the connection took; the peer is done once it sent all or the connection broke.
    size_t Sent() const { return FSent; }
    bool Done() const { return FDone; }

private:
    void Run() {
        const int c = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        FConn = c;
        if (c >= 0) {
            std::string chunk(kMiB, '\x55');
            bool ok = SendAll(c, FHead);
            for (size_t left = FMore; ok && left > 0;) {
                const size_t n = std::min(left, chunk.size());
                ok = SendAll(c, std::string_view(chunk).substr(0, n));
                left -= n;
            }
            // Until the terminal closes its side (nothing to read, only the end); the socket is
            // closed by the destructor.
            char b;
            while (::recv(c, &b, 1, 0) > 0) {
            }
        }
        FDone = true;
    }
    bool SendAll(int c, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            FSent += size_t(n);
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }

    std::string FHead;
    size_t FMore;
    int FListen = -1;
    std::atomic<int> FConn{-1};
    uint16_t FPort = 0;
    std::atomic<size_t> FSent{0};
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

// The packet header of a reply: tag, Length, options 0, check value, route 2, command, tag 0.
std::string replyHead(uint32_t length, uint16_t cmd) {
    std::string h(15, '\0');
    h[0] = h[1] = char(0xF0);
    std::memcpy(&h[2], &length, 4);
    const uint32_t check = 2u + cmd;
    std::memcpy(&h[7], &check, 4);
    h[11] = 2;
    std::memcpy(&h[12], &cmd, 2);
    return h;
}

// A compression wrapper whose zlib data inflate to AInflated zero bytes and which says so,
// deflated a piece at a time (the test's own memory must not hold what it announces).
std::string zeroBomb(uint32_t AInflated) {
    z_stream zs{};
    deflateInit(&zs, 9);
    std::string data, out(256 * 1024, '\0');
    const std::vector<uint8_t> zeros(kMiB, 0);
    for (uint32_t left = AInflated; left > 0 || zs.avail_in > 0;) {
        const uint32_t n = std::min<uint32_t>(left, uint32_t(zeros.size()));
        left -= n;
        zs.next_in = const_cast<Bytef*>(zeros.data());
        zs.avail_in = n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = uInt(out.size());
            deflate(&zs, flush);
            data.append(out.data(), out.size() - zs.avail_out);
        } while (zs.avail_out == 0);
        if (flush == Z_FINISH) break;
    }
    deflateEnd(&zs);
    std::string p = replyHead(uint32_t(15 + 8 + data.size() + 1), TCmdID::Compress);
    const uint32_t fields[2] = {AInflated, uint32_t(data.size())};
    p.append(reinterpret_cast<const char*>(fields), sizeof fields);
    return p + data + '\0';
}

// The process's peak resident memory in KiB since the last ResetPeak.
long peakKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class ReplyLimitE2E : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        Dm = std::make_unique<TdmMain>(Dir, nullptr);
        UseTestClock();
        ASSERT_TRUE(Dm->InitSocketEnv()) << Dm->LastError().toStdString();
    }
};

}  // namespace

TEST_F(ReplyLimitE2E, AReplyPastTheLargestAReplyCanBeEndsTheConnectionAndTheTerminalLogsInAgain) {
    const std::string cap = std::to_string(C_MAX_REPLY_LENGTH);
    struct Case {
        const char* name;
        std::string head;
        size_t more;
        const char* line;
    } cases[] = {
        {"a Length of 0xFFFFFFF0", replyHead(0xFFFFFFF0u, TCmdID::SQL2), 192 * kMiB,
         "a reply announcing 4294967280 bytes, more than the "},
        {"one byte more than a reply may be", replyHead(C_MAX_REPLY_LENGTH + 1, TCmdID::DayData), 64 * kMiB,
         "a reply announcing 28000063 bytes, more than the "},
        {"a compressed reply inflating to 256 MiB", zeroBomb(256 * kMiB), 0,
         "a compressed reply announcing 268435456 bytes inflated, more than the "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form.Messages.clear();
        const size_t logged = AppLog().size();
        THostilePeer peer(c.head, c.more);
        resetPeak();
        const long before = peakKiB();
        Dm->Login(QStringLiteral("127.0.0.1"), peer.Port());
        const bool dropped = waitUntil([&] { return peer.Done(); });
        EXPECT_TRUE(dropped) << "the connection stayed, " << peer.Sent() << " bytes taken";
        if (c.more) EXPECT_LT(peer.Sent(), c.head.size() + c.more) << "the terminal took all the peer sent";
        EXPECT_TRUE(dropped && waitUntil([&] { return Form.Count(WM_RELOGIN) == 1; }));
        EXPECT_FALSE(Connected());
        const long grown = peakKiB() - before;
        EXPECT_LT(grown, 48 * 1024) << "KiB more at the peak";

        const std::string log = AppLog().substr(logged);
        const std::string line = c.line + cap +
                                 " a reply may take from 127.0.0.1:" + std::to_string(peer.Port()) +
                                 "; connection dropped";
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(" a reply may take", at + line.size()), std::string::npos) << "logged twice\n"
                                                                                      << log;
    }
}

// The largest reply there is, a stock's day file filled to its 1,000,000 bars in one reply, is
// still taken whole.
TEST_F(ReplyLimitE2E, AReplyAsLargeAsAReplyCanBeIsTaken) {
    std::string body(47, '\0');
    body[0] = 1;
    std::memcpy(&body[1], "600000", 6);
    const int32_t start = 0, count = 1000000;
    std::memcpy(&body[39], &start, 4);
    std::memcpy(&body[43], &count, 4);
    body.reserve(body.size() + size_t(count) * sizeof(TstkDayRec));
    for (int i = 0; i < count; ++i) {
        const TstkDayRec bar = TstkDayRec::Create(uint32_t(10000101 + i), 1, 2, 0.5f, 1.5f, 100, 1000);
        body.append(reinterpret_cast<const char*>(&bar), sizeof bar);
    }
    const std::string packet = replyHead(uint32_t(15 + body.size()), TCmdID::DayData) + body;
    ASSERT_EQ(packet.size(), size_t(C_MAX_REPLY_LENGTH));
    THostilePeer peer(packet, 0);
    Dm->Login(QStringLiteral("127.0.0.1"), peer.Port());
    uint32_t date = 0, bars = 0;
    ASSERT_TRUE(
        waitUntil([&] { return Global().G_FileManager_SH->Day()->GetLastDate("600000", date, bars); }));
    EXPECT_EQ(bars, uint32_t(count));
    EXPECT_EQ(Form.Count(WM_RELOGIN), 0);
    EXPECT_TRUE(Connected());
}
