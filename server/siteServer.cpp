#include "siteServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>

#include <httplib.h>

#include "serverioLog.h"

namespace quoteserver {

namespace {

// Requests are small and few (one terminal's web windows); a handful of workers is plenty.
constexpr size_t kWorkers = 4;
constexpr size_t kMaxRequestBody = 64 * 1024;
// Idle keep-alive connections are dropped after this long, which also bounds stop().
constexpr time_t kKeepAliveSeconds = 1;

// Why the request of this worker was refused, for its log line.
thread_local std::string t_reason;

// A path or target as it may stand in a log line: bytes outside printable ASCII as %XX.
std::string loggable(const std::string& AText) {
    std::string out;
    for (unsigned char c : AText) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out.push_back(static_cast<char>(c));
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

// The query part of a request target, with its "?"; empty when there is none.
std::string queryOf(const std::string& ATarget) {
    const size_t q = ATarget.find('?');
    return q == std::string::npos ? std::string() : ATarget.substr(q);
}

// False when the file cannot be opened (it went since it was looked up).
bool sendFile(httplib::Response& res, const SiteAnswer& a) {
    const int fd = ::open(a.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    res.status = 200;
    res.set_content_provider(
        static_cast<size_t>(st.st_size), a.contentType,
        [fd](size_t offset, size_t length, httplib::DataSink& sink) {
            char buf[16384];
            const size_t want = std::min(length, sizeof buf);
            const ssize_t n = ::pread(fd, buf, want, static_cast<off_t>(offset));
            if (n <= 0) return false;  // the file shrank: the connection ends short
            return sink.write(buf, static_cast<size_t>(n));
        },
        [fd](bool) { ::close(fd); });
    return true;
}

}  // namespace

SiteServer::SiteServer(SitePages APages) : FPages(std::move(APages)) {}

SiteServer::~SiteServer() {
    stop();
}

void SiteServer::start(const std::string& AHost, uint16_t APort) {
    if (FServer) throw std::runtime_error("site: already started");
    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    server->set_payload_max_length(kMaxRequestBody);
    server->set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-cache"}});
    // The library would also set SO_REUSEPORT, letting a second server share a port in use: only
    // the address is reused (a restart finds it free at once).
    server->set_socket_options([](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Every request is answered here: nothing reaches the library's file handler. The methods that
    // may carry a body first let the library read it (a body left unread would be taken for the
    // next request on the connection), then come back here through their handlers.
    auto answer = [this](const httplib::Request& req, httplib::Response& res) {
        SiteAnswer a = FPages.answer(req.method, req.path, req.params);
        if (a.status == 200 && sendFile(res, a)) {
            t_reason.clear();
            return httplib::Server::HandlerResponse::Handled;
        }
        if (a.status == 200) a = FPages.error(404, "the page went while it was asked for");
        t_reason = a.reason;
        res.status = a.status;
        if (a.status == 301) {
            res.set_header("Location", a.location + queryOf(req.target));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (a.status == 405) res.set_header("Allow", "GET, HEAD");
        res.set_content(a.body, a.contentType);
        return httplib::Server::HandlerResponse::Handled;
    };
    server->set_pre_routing_handler([answer](const httplib::Request& req, httplib::Response& res) {
        static const std::set<std::string> withBody = {"POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
        const bool body = req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
        if (withBody.count(req.method) && body) return httplib::Server::HandlerResponse::Unhandled;
        return answer(req, res);
    });
    const httplib::Server::Handler refuse = [answer](const httplib::Request& req, httplib::Response& res) {
        answer(req, res);
    };
    server->Post(".*", refuse)
        .Put(".*", refuse)
        .Patch(".*", refuse)
        .Delete(".*", refuse)
        .Options(".*", refuse);
    // Errors the library answers by itself (a request it cannot read) get a page too.
    server->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty() || res.has_header("Content-Length"))
                return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(
                "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>请求无效</title>"
                "</head><body><h1>请求无效</h1></body></html>\n",
                "text/html; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }));
    server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::string line =
            "site " + std::to_string(res.status) + " " + loggable(req.method) + " " + loggable(req.target);
        if (res.status >= 400 && !t_reason.empty()) line += " (" + t_reason + ")";
        t_reason.clear();  // an error the library answers by itself has no reason of ours
        ServerIOLog(ServerIOLogLevel::Info, line);
    });

    int port = APort;
    if (APort == 0)
        port = server->bind_to_any_port(AHost);
    else if (!server->bind_to_port(AHost, APort))
        port = -1;
    if (port <= 0) throw std::runtime_error("site: cannot listen on " + AHost + ":" + std::to_string(APort));
    FPort = static_cast<uint16_t>(port);
    FServer = std::move(server);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    FThread = std::thread([s = FServer.get(), ended] {
        s->listen_after_bind();
        ended->store(true);
    });
    // stop() only reaches a server whose loop runs: wait until it does (or has already ended).
    while (!FServer->is_running() && !ended->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SiteServer::stop() {
    if (!FServer) return;
    FServer->stop();
    if (FThread.joinable()) FThread.join();
    FServer.reset();
}

}  // namespace quoteserver
