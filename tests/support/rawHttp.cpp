/*
 * Makes one exchange over a new IPv4 loopback socket: connect, send the request, gather what comes
 * back in raw, then cut raw into status, headers and body. Parsing starts only once the socket is
 * closed. Every early return leaves status at 0, and raw keeps whatever had arrived by then.
 */
#include "rawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>

namespace testsupport {

THttpAnswer rawHttpExchange(uint16_t APort, const std::string& ARequest, int ATimeoutMs) {
    THttpAnswer a;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return a;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(APort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return a;
    }
    size_t sent = 0;
    while (sent < ARequest.size()) {
        // With MSG_NOSIGNAL a server that has already closed makes send fail instead of ending the
        // test program with SIGPIPE; what it answered is still read below.
        const ssize_t n = ::send(fd, ARequest.data() + sent, ARequest.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        // Wakes every 200 ms to look at the deadline again, so a silent server cannot hold the
        // test.
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[8192];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        a.raw.append(buf, size_t(n));
    }
    ::close(fd);
    const size_t end = a.raw.find("\r\n\r\n");
    if (a.raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return a;
    a.status = std::stoi(a.raw.substr(9, 3));
    // Without headers, "HTTP/1.1 200 OK\r\n\r\n" gives end 15 and a first line at 17, so the loop
    // does not run.
    for (size_t line = a.raw.find("\r\n") + 2; line < end;) {
        const size_t next = a.raw.find("\r\n", line);
        const std::string h = a.raw.substr(line, next - line);
        const size_t colon = h.find(':');
        if (colon != std::string::npos) {
            std::string name = h.substr(0, colon);
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            const size_t value = h.find_first_not_of(' ', colon + 1);
            a.headers.emplace(name, value == std::string::npos ? std::string() : h.substr(value));
        }
        line = next + 2;
    }
    a.body = a.raw.substr(end + 4);
    return a;
}

std::string httpRequest(const std::string& ATarget, const char* AMethod) {
    return std::string(AMethod) + " " + ATarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

}  // namespace testsupport
