#pragma once
// The substitute information site over HTTP, beside the quote port: cpp-httplib reads the
// requests (its own thread and a small pool of workers), SitePages decides every answer. Each
// request is logged with its status; refusals say why.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "sitePages.h"

namespace httplib {
class Server;
}

namespace quoteserver {

class SiteServer {
public:
    explicit SiteServer(SitePages APages);
    ~SiteServer();  // stops
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // Binds AHost:APort (0: a free port) and serves until stop(); throws std::runtime_error when
    // the address cannot be bound.
    void start(const std::string& AHost, uint16_t APort);
    uint16_t port() const { return FPort; }
    // Stops listening and waits for the requests under way; idle connections close within a second.
    void stop();

private:
    SitePages FPages;
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    uint16_t FPort = 0;
};

}  // namespace quoteserver
