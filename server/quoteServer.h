#pragma once
// The substitute quote server: accepts terminals on a TCP port, logs them in against the
// accounts of its database, answers their requests from the database and pushes the quotes they
// registered on a timer. Its sockets and timers run on the worker threads of the server pool.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "IOCPConnection.h"
#include "IOCPPerIOData.h"
#include "IOCPThread.h"
#include "JMW_Protocol_V2.h"
#include "quoteStore.h"
#include "serverControl.h"

namespace quoteserver {

class QuoteConnection;

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port
    std::string dbPath;
    int threads = 4;
    int maxUsers = 20000;
    int initConnections = 16;
    uint32_t maxPacket = 1u << 20;  // a request longer than this closes its connection
    int pushMillis = 3000;          // quote pushes to registered terminals
    int idleSeconds = 120;          // a connection silent this long is closed
    // Before the login a packet longer than this closes its connection (a login is under 1 KiB).
    uint32_t maxLoginPacket = 4096;
    // A compressed request may inflate to no more than this, after the login too (before it a
    // compressed request is refused unread); a terminal builds every request in a 16385-byte buffer.
    uint32_t maxInflate = 20480;
    // A packet whose first byte came this long ago and that is still not whole closes its
    // connection (0: no deadline). A slow sender is not silent, so the idle limit misses it.
    int packetSeconds = 30;
    // Bytes of all packets still arriving, over every connection; a packet that would pass it
    // closes its connection.
    uint64_t receiveBudget = 256ull << 20;
};

struct ServerStats {
    int connections = 0;
    int sessions = 0;
    int pooledConnections = 0;
    uint64_t requests = 0;
    uint64_t refusedPackets = 0;
    uint64_t receiveBudgetUsed = 0;  // bytes of packets still arriving
};

class QuoteServer {
public:
    explicit QuoteServer(ServerOptions options);
    ~QuoteServer();
    QuoteServer(const QuoteServer&) = delete;
    QuoteServer& operator=(const QuoteServer&) = delete;

    // Opens the database once to check it, binds and starts the workers. Throws on failure.
    void start();
    uint16_t port() const { return FPort; }
    // Closes every connection and stops the workers; safe to call more than once, from any
    // thread but a worker of the server.
    void stop();
    // Asks for the stop without waiting for it (the control command "quit", a stop signal): the
    // thread in waitUntilStopped carries it out.
    void requestStop();
    // Blocks until the server has stopped, stopping it itself when requestStop asked.
    void waitUntilStopped();
    bool stopping() const { return FStopping.load(); }

    // A control command; output (stats) goes to out when given.
    void control(const ControlCommand& command, std::ostream* out = nullptr);
    ServerStats stats();
    // Sends the quotes of these codes of AMarket now to every terminal that registered one of
    // them (the live feed's changes); returns at once.
    void pushChanged(uint8_t AMarket, const std::set<std::string>& ACodes);
    // What the control command "sync" starts; set before start.
    void setOnSync(std::function<void()> AProc) { FOnSync = std::move(AProc); }

    // Called by a connection for each whole packet it received.
    void handlePacket(QuoteConnection& conn, const uint8_t* packet, uint32_t len);

    // Builds a packet with Build (given a buffer, returns the bytes used; EWireError when the
    // buffer is too short) and sends it to the connection, after the reply delay when one is set.
    // Last closes the connection once the packet is out.
    using Builder = std::function<uint32_t(std::span<uint8_t>)>;
    void send(QuoteConnection& conn, const Builder& build, size_t sizeHint, bool last = false);
    // Registers the session of an accepted login; earlier sessions of the account are told they
    // were logged in elsewhere and closed.
    void loginAccepted(QuoteConnection& conn, const std::string& user);
    // The database reads of the calling worker thread.
    QuoteStore& store();
    const ServerOptions& options() const { return FOptions; }
    TIOCPConnectionPool& connections() { return *FConnections; }

private:
    friend class QuoteConnection;
    void accept();
    void onDisconnect(TIOCPConnection* conn);
    void pushQuotes();
    void schedulePush();
    void sweepIdle();
    int sweepSeconds() const;
    void scheduleSweep();
    void closeUser(const std::string& user, bool kick);
    void closeAll();
    void sendQuotes(QuoteConnection& conn, const std::vector<std::pair<uint8_t, std::string>>& list);

    asio::io_context& io() { return FPort_->Context(); }

    ServerOptions FOptions;
    // The worker pool runs every socket, timer and request of the server on the context of its
    // completion port; the server holds the port a little longer than the pool, until everything
    // made on its context is gone.
    TIOCPThreadPool::TOptions FPoolOptions;
    std::unique_ptr<TIOCPThreadPool> FPool;
    TIOCP* FPort_ = nullptr;
    std::unique_ptr<TIOCPPerIODataPool> FBuffers;
    std::unique_ptr<TIOCPByteBudget> FReceiveBudget;
    std::unique_ptr<TIOCPConnectionPool> FConnections;
    std::unique_ptr<asio::ip::tcp::acceptor> FAcceptor;
    std::unique_ptr<asio::steady_timer> FPushTimer;
    std::unique_ptr<asio::steady_timer> FSweepTimer;
    uint16_t FPort = 0;
    std::atomic<uint64_t> FNextSession{1};
    std::atomic<int64_t> FDelayMillis{0};
    std::atomic<uint64_t> FRequests{0};
    std::atomic<uint64_t> FRefused{0};
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FStarted{false};
    std::mutex FSessionsLock;
    std::map<std::string, std::set<QuoteConnection*>> FSessions;  // account -> its connections
    void waitForStop();                                           // until a stop() has finished

    std::mutex FStopLock;
    std::condition_variable FStopped;
    bool FStopDone = false;   // under FStopLock
    bool FStopAsked = false;  // under FStopLock
    std::function<void()> FOnSync;
};

}  // namespace quoteserver
