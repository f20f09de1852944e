/*
 * Relays TCP connections on the loopback address and keeps a copy of each whole packet sent by the
 * client side. The constructor opens the listening socket and a wake-up pipe and then starts one
 * thread, whose poll loop does the accepting, forwarding and splitting. Bytes are forwarded first
 * and split into packets afterwards, so recording never holds traffic back. The packet list is
 * shared with callers under FLock, and a byte in the pipe ends the loop when the object is
 * destroyed.
 */
#include "packetTap.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "JMW_Protocol_V2.h"

namespace {

int listenLoopback(uint16_t& port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one at bind; getsockname then reads it back for
    // the caller.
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

// send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an error
// return instead of a SIGPIPE that would end the process.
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
    // Started last, because Run uses the listening socket and the pipe at once.
    FThread = std::thread([this] { Run(); });
}

TPacketTap::~TPacketTap() {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(FWake[1], &c, 1);
    // The thread has to be finished before the descriptors it polls are closed.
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
        // Built anew each round, since pairs come and go: pair i sits at 2 + 2i (client) and 3 +
        // 2i (server), behind the two fixed entries.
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
                    // Taken once per read: packets arriving together share it, and a packet spread
                    // over several reads gets the time of its last piece.
                    const auto now = TClock::now();
                    while (p.FromClient.size() >= C_PACKAGE_HEAD_SIZE) {
                        uint32_t len;
                        std::memcpy(&len, p.FromClient.data() + 2, 4);
                        // The length at offset 2 includes the head. An incomplete packet stays in
                        // FromClient until more bytes arrive.
                        if (len < C_PACKAGE_HEAD_SIZE || p.FromClient.size() < len) break;
                        std::vector<uint8_t> d;
                        // Remains 0xffff when decoding throws or yields less than a head, so such
                        // a packet is still recorded.
                        uint16_t cmd = 0xffff;
                        try {
                            DecodePackage(reinterpret_cast<const uint8_t*>(p.FromClient.data()), len, d);
                            if (d.size() >= C_PACKAGE_HEAD_SIZE) std::memcpy(&cmd, d.data() + 12, 2);
                        } catch (...) {
                        }
                        {
                            std::lock_guard lock(FLock);
                            FPackets.push_back({cmd, p.Connection, now, p.FromClient.substr(0, len)});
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
        // From the back, so that erasing one pair does not shift the indexes still to come: with 0
        // and 2 closed, 2 goes first.
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            ::close(pairs[*it].Client);
            ::close(pairs[*it].Server);
            pairs.erase(pairs.begin() + long(*it));
        }
        if (fds[1].revents & POLLIN) {
            int c = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                // The server side is connected before the pair is numbered, so a client dropped
                // here uses up no connection number.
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
