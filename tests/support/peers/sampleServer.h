#pragma once
// quote-server over a sample database, for the end-to-end tests and benchmarks: the database
// written by the sample-gen program (so that a test linking libTessel.so links no second copy of
// its parts) into a private folder, the server on a free port of 127.0.0.1.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quoteServerProcess.h"
#include "testDir.h"

namespace testsupport {

struct TSampleOptions {
    int stocks = 20;  // per market
    int days = 120;
    std::vector<std::string> users;  // "ID:PASSWORD[:LEVEL]"; empty: the sample's own account
    int freeLoginLevel = 0;          // above 0: unknown accounts are let in at this level
};

// Writes the sample database `db`; throws std::runtime_error when sample-gen fails.
void writeSampleDatabase(const std::filesystem::path& db, const TSampleOptions& o);

// A private folder with a sample database in it, and quote-server over that database.
class TSampleServer {
public:
    // Makes the folder /tmp/<prefix>XXXXXX and the database (throws); the server waits for start().
    explicit TSampleServer(const char* prefix, const TSampleOptions& o = {});
    ~TSampleServer();
    TSampleServer(const TSampleServer&) = delete;
    TSampleServer& operator=(const TSampleServer&) = delete;

    // Starts quote-server with further options (--push-ms 200, ...) and waits for its port; throws.
    void start(const std::vector<std::string>& serverArgs = {});
    // Stops the server with SIGTERM: "" when it ended cleanly, else its status and log.
    std::string stop();

    const std::filesystem::path& dir() const { return FDir.path(); }
    std::filesystem::path db() const { return FDir.path() / "quotes.db"; }
    uint16_t port() const { return FServer ? FServer->port() : 0; }
    quoteserver::QuoteServerProcess& process() { return *FServer; }

private:
    TempDir FDir;
    std::unique_ptr<quoteserver::QuoteServerProcess> FServer;
};

}  // namespace testsupport
