#pragma once
// A plain socket client of the quote server for the server's tests: frames written from their
// documented layout (apart from the wire library's builders), packets read by their length field.
// Header only: the suites that include it link the wire library.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "JMW_Protocol_V2_Requests.h"

namespace testsupport {

inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    std::memcpy(b.data() + at, &v, 2);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// A 15-byte header: F0F0, whole length, options, check value, route 1, command, tag.
inline std::vector<uint8_t> frame(uint16_t cmd, uint32_t length, uint8_t tag = 0) {
    std::vector<uint8_t> p(15);
    put16(p, 0, 0xF0F0);
    put32(p, 2, length);
    p[6] = 0;
    put32(p, 7, 1u + cmd + tag);
    p[11] = 1;
    put16(p, 12, cmd);
    p[14] = tag;
    return p;
}

// A plain socket to a quote server on 127.0.0.1: frames written and read byte by byte, the
// login built by the wire library as a terminal sends it.
class QuotePeer {
public:
    // recvBuffer > 0: a receive buffer that small (a client that reads slowly fills it soon).
    explicit QuotePeer(uint16_t port, int recvBuffer = 0) {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (recvBuffer > 0) ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &recvBuffer, sizeof recvBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("no connection to the quote server");
        int one = 1;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~QuotePeer() { close(); }
    QuotePeer(const QuotePeer&) = delete;
    QuotePeer& operator=(const QuotePeer&) = delete;

    void close() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    // False when the server has closed the connection meanwhile.
    bool send(const uint8_t* b, size_t n) {
        while (n > 0) {
            const ssize_t k = ::send(FFd, b, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            b += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }
    bool send(const std::vector<uint8_t>& b) { return send(b.data(), b.size()); }
    // Reads what comes until the server closes; true once it has closed (within ms).
    bool closedByServer(int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const Read r = readMore(end);
            if (r != Read::Some) return r == Read::Closed;
        }
    }
    // The next whole packet's command and tag byte, read within ms; false when none came.
    bool nextPacket(uint16_t& cmd, uint8_t& tag, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (FReceived.size() >= 15) {
                uint32_t len;
                std::memcpy(&len, FReceived.data() + 2, 4);
                if (FReceived.size() >= len) {
                    std::memcpy(&cmd, FReceived.data() + 12, 2);
                    tag = FReceived[14];
                    FReceived.erase(FReceived.begin(), FReceived.begin() + len);
                    return true;
                }
            }
            if (readMore(end) != Read::Some) return false;
        }
    }
    // The next whole packet's command, read within ms; 0 when none came.
    uint16_t nextCommand(int ms = 10000) {
        uint16_t cmd = 0;
        uint8_t tag = 0;
        return nextPacket(cmd, tag, ms) ? cmd : 0;
    }
    // Logs in by name (an account logs in once, a second login of it closes the first); true when
    // the server accepted (login reply with tag 255).
    bool loginAs(const std::string& user, const std::string& password) {
        std::vector<uint8_t> b(1024);
        const uint32_t n = TjmwPackFromClient::Login_Free(b, user, password, "2.0.1", 0);
        b.resize(n);
        if (!send(b)) return false;
        uint16_t cmd = 0;
        uint8_t tag = 0;
        while (nextPacket(cmd, tag))
            if (cmd == 1) return tag == 255;  // the login reply
        return false;
    }
    // Bytes from the server wait to be read (within ms); nothing is read.
    bool readable(int ms = 10000) {
        pollfd p{FFd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }
    // A keep-alive is answered (the server still serves this connection).
    bool alive() {
        const auto p = frame(0, 15);
        return send(p) && nextCommand() == 0;
    }

private:
    enum class Read { Some, Closed, TimedOut };
    // Waits until `end` for bytes and keeps what comes.
    Read readMore(std::chrono::steady_clock::time_point end) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) return Read::TimedOut;
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            uint8_t buf[65536];
            const ssize_t k = ::recv(FFd, buf, sizeof buf, 0);
            if (k <= 0) return Read::Closed;
            FReceived.insert(FReceived.end(), buf, buf + k);
            return Read::Some;
        }
    }

    int FFd = -1;
    std::vector<uint8_t> FReceived;
};

}  // namespace testsupport
