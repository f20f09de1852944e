/*
 * Runs a TCP quote service on a pool of worker threads that share one I/O context. The accept
 * handler gives a new socket to a pooled connection, whose packets come back through handlePacket,
 * are answered from the calling thread's own database connection, and leave through send.
 * Logged-in sessions are kept by user name in a map under a mutex, which login, disconnect and the
 * control commands all use. Two self-renewing timers push quotes and close idle or stalled
 * clients. Construct, then start, then stop or waitUntilStopped; the port's context outlives the
 * worker pool until the destructor frees it.
 */
#include "quoteServer.h"

#include <asio/post.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "JMW_Protocol_V2_Replies.h"
#include "MemRW.h"
#include "quoteConnection.h"
#include "quoteDatabase.h"
#include "quoteRequests.h"

namespace quoteserver {

namespace {

// One read-only database connection per worker thread, for the server that thread serves.
struct ThreadDb {
    // Compared with the calling server to decide whether this thread's connection can be reused;
    // it is not dereferenced here.
    const QuoteServer* owner = nullptr;
    std::unique_ptr<TDBConnection> db;
    // Declared after db because it is built on *db: members are destroyed in reverse order, so the
    // store goes first.
    std::unique_ptr<QuoteStore> store;
};
thread_local ThreadDb t_db;

// Grows to the largest reply this thread has tried to build and is not shrunk by send, so later
// replies of that size need no allocation.
thread_local std::vector<uint8_t> t_scratch;

// 65536 bytes.
constexpr uint32_t kLargestPooledBuffer = 64u << 10;

// A terminal builds every request in a 16385-byte buffer: a packet this long (a login, any request
// of a terminal) is never refused for the receive budget, so that peers holding the budget with
// long packets cannot lock honest clients out.
constexpr uint32_t kAlwaysAdmittedPacket = 20u << 10;

// For Info lines only; failed requests and failed pushes go to ServerIOLog directly at Error
// level.
void log(const std::string& text) {
    ServerIOLog(ServerIOLogLevel::Info, text);
}

}  // namespace

// Prepares the pool, port and timers but opens nothing and starts no thread; a thread count of
// zero or less becomes 1. FPort_ is held apart from FPool because stop drops the pool while the
// acceptor, timers and connections still stand on the port's context.
QuoteServer::QuoteServer(ServerOptions options) : FOptions(std::move(options)) {
    FPoolOptions.Name = "quote-server";
    FPoolOptions.ThreadCount = FOptions.threads > 0 ? FOptions.threads : 1;
    FPool = std::make_unique<TIOCPThreadPool>(this, &FPoolOptions, TIOCPThreadPool::OptionsLength());
    FPort_ = TIOCP::Attach(FPool->IOCP());
    FPushTimer = std::make_unique<asio::steady_timer>(io());
    FSweepTimer = std::make_unique<asio::steady_timer>(io());
}

QuoteServer::~QuoteServer() {
    stop();
    // Everything made on the port's context goes before the port.
    FAcceptor.reset();
    FPushTimer.reset();
    FSweepTimer.reset();
    FConnections.reset();
    FBuffers.reset();
    if (FPort_) FPort_->Free();
}

// Opens the database on a thread's first call, or again when the thread last served another
// server. The old store is reset before its connection is replaced, since it refers to that
// connection. owner is set last, so an open that throws on a first call is tried again at the next
// one. The reference belongs to the calling thread and must not be passed to another.
QuoteStore& QuoteServer::store() {
    if (t_db.owner != this || !t_db.db) {
        t_db.store.reset();
        t_db.db = std::make_unique<TDBConnection>();
        openQuoteDatabase(*t_db.db, FOptions.dbPath, true);
        t_db.store = std::make_unique<QuoteStore>(*t_db.db);
        t_db.owner = this;
    }
    return *t_db.store;
}

// Throws when the database, the listening address or the worker pool fails. The listener, the
// first accept and both timers are set up before the workers start, so their handlers find the
// buffers, budget and connection pool in place.
void QuoteServer::start() {
    {
        // A database that cannot be read stops the start here rather than at the first request.
        TDBConnection check;
        openQuoteDatabase(check, FOptions.dbPath, true);
        QuoteStore s(check);
        if (!s.market(1) || !s.market(2))
            throw EDBError("the database has no markets table rows: " + FOptions.dbPath);
        // Done before the listener opens, so the key is in place when the first packet arrives. A
        // missing or empty setting makes no call.
        if (auto key = setting(check, "packet_key"); key && !key->empty()) SetPackageKey(*key);
    }
    FBuffers = std::make_unique<TIOCPPerIODataPool>(this);
    // Replies and requests of a terminal are a few KiB; the rare long one (a code table, a long
    // registration) gets a buffer of its own that goes back to the heap afterwards.
    FBuffers->SetLargestPooled(kLargestPooledBuffer);
    FReceiveBudget = std::make_unique<TIOCPByteBudget>(FOptions.receiveBudget, kAlwaysAdmittedPacket);
    // Takes a plain pointer to FBuffers, so the buffers are made first here and released after the
    // connections in the destructor.
    FConnections = std::make_unique<TIOCPConnectionPool>(
        this, FBuffers.get(), poolableClass<QuoteConnection>(), FOptions.initConnections, FOptions.maxUsers);
    FConnections->SetOnDisconnect([this](TIOCPConnection* c) { onDisconnect(c); });
    // A connection keeps reading only by asking again after each receive; a failed receive, or a
    // failure to ask again, closes it.
    FConnections->SetOnReceived([](TIOCPConnection* c, bool ok) {
        if (!ok || !c->ReadyToRecv()) c->GetOwner()->CloseConnection(nullptr, c);
    });
    asio::ip::tcp::endpoint ep(asio::ip::make_address(FOptions.host), FOptions.port);
    FAcceptor = std::make_unique<asio::ip::tcp::acceptor>(io());
    FAcceptor->open(ep.protocol());
    FAcceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true));
    FAcceptor->bind(ep);
    FAcceptor->listen(asio::socket_base::max_listen_connections);
    // Read back from the socket because a configured port 0 makes the system choose a free one.
    FPort = FAcceptor->local_endpoint().port();
    accept();
    schedulePush();
    scheduleSweep();
    if (!FPool->Init() || !FPool->Start()) throw std::runtime_error("the worker pool did not start");
    FStarted = true;
}

// The first caller does the work; a later one, such as the destructor after an explicit stop, only
// waits for FStopDone. FStopping is set before anything is closed, so handlers that check it do
// not renew their timers or the accept.
void QuoteServer::stop() {
    if (FStopping.exchange(true)) {
        waitForStop();
        return;
    }
    if (FStarted) {
        // Run on a worker, so the pool has to stay alive until the closes are done.
        asio::post(io(), [this] {
            std::error_code ec;
            if (FAcceptor) FAcceptor->close(ec);
            FPushTimer->cancel();
            FSweepTimer->cancel();
            closeAll();
        });
        // Let the closes complete before the workers go: every connection back, no buffer out.
        for (int i = 0; i < 2000; ++i) {
            {
                // The workers recycle connections under the pool's lock; count under it too.
                std::lock_guard<std::recursive_mutex> g(FConnections->Mutex());
                if (FConnections->GetFullCount() == FConnections->GetValidCount()) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    FPool.reset();
    {
        std::lock_guard<std::mutex> g(FStopLock);
        FStopDone = true;
    }
    FStopped.notify_all();
}

// Only raises a flag, so a control command returns at once; the thread inside waitUntilStopped
// then carries out the stop.
void QuoteServer::requestStop() {
    {
        std::lock_guard<std::mutex> g(FStopLock);
        FStopAsked = true;
    }
    FStopped.notify_all();
}

void QuoteServer::waitForStop() {
    std::unique_lock<std::mutex> g(FStopLock);
    FStopped.wait(g, [this] { return FStopDone; });
}

void QuoteServer::waitUntilStopped() {
    std::unique_lock<std::mutex> g(FStopLock);
    FStopped.wait(g, [this] { return FStopDone || FStopAsked; });
    if (FStopDone) return;
    // Released first because stop locks FStopLock itself to set FStopDone, and a std::mutex cannot
    // be locked twice by one thread.
    g.unlock();
    stop();
}

// Keeps one accept outstanding: the handler takes one socket and calls accept again, also when the
// user limit turned that socket away. The chain ends when the acceptor is closed or the server is
// stopping.
void QuoteServer::accept() {
    FAcceptor->async_accept([this](const std::error_code& ec, asio::ip::tcp::socket s) {
        if (ec) {
            if (ec == asio::error::operation_aborted || FStopping) return;
            // Out of descriptors and the like: try again shortly rather than spin.
            auto retry = std::make_shared<asio::steady_timer>(io(), std::chrono::milliseconds(50));
            // The handler holds the shared timer, which keeps it alive until it fires.
            retry->async_wait([this, retry](const std::error_code&) {
                if (!FStopping) accept();
            });
            return;
        }
        // A failure here is ignored: without no_delay the connection still works, only small
        // replies may wait longer.
        std::error_code optEc;
        s.set_option(asio::ip::tcp::no_delay(true), optEc);
        TIOCPConnection* c = nullptr;
        if (FConnections->AllocBuffer_Safe(c, std::move(s))) {
            auto* q = static_cast<QuoteConnection*>(c);
            // The limits and the session id are set before ReadyToRecv, so the first bytes already
            // arrive under them.
            q->B2P().SetMaxPackageLength(FOptions.maxPacket);
            q->B2P().SetBudget(FReceiveBudget.get());
            q->beginSession(this, FNextSession.fetch_add(1));
            if (!c->ReadyToRecv()) FConnections->CloseConnection(nullptr, c);
        } else {
            log("connection refused: user limit reached");
        }
        accept();
    });
}

// Removes only this connection from its user's set. For a session that a newer login has replaced,
// the erase finds nothing and the newer one stays. An emptied entry is dropped, so the map holds
// no users without sessions.
void QuoteServer::onDisconnect(TIOCPConnection* c) {
    auto* q = static_cast<QuoteConnection*>(c);
    const auto s = q->session();
    if (!s.loggedIn) return;
    std::lock_guard<std::mutex> g(FSessionsLock);
    auto it = FSessions.find(s.user);
    if (it == FSessions.end()) return;
    it->second.erase(q);
    if (it->second.empty()) FSessions.erase(it);
}

// Swaps the user's set for the new connection in one locked step, then sends the kick-offs from a
// copy with the lock released, because onDisconnect takes the same non-recursive mutex.
void QuoteServer::loginAccepted(QuoteConnection& conn, const std::string& user) {
    std::vector<QuoteConnection*> earlier;
    {
        std::lock_guard<std::mutex> g(FSessionsLock);
        auto& set = FSessions[user];
        earlier.assign(set.begin(), set.end());
        set.clear();
        set.insert(&conn);
    }
    // An account logs in once: its earlier sessions are told and closed.
    for (auto* old : earlier) {
        if (old == &conn) continue;
        log("kick-off of an earlier session of " + user);
        send(
            *old,
            [](std::span<uint8_t> b) { return TjmwPackToClient::LoginResult(b, TCmdResult::Kickoff, 0); }, 32,
            true);
    }
}

// Works on a copy of the set for the same reason as loginAccepted. With kick the client gets a
// Kickoff result as its last packet; without it the connection is closed with no word. An unknown
// user changes nothing.
void QuoteServer::closeUser(const std::string& user, bool kick) {
    std::vector<QuoteConnection*> list;
    {
        std::lock_guard<std::mutex> g(FSessionsLock);
        auto it = FSessions.find(user);
        if (it == FSessions.end()) return;
        list.assign(it->second.begin(), it->second.end());
    }
    for (auto* c : list) {
        if (kick) {
            send(
                *c,
                [](std::span<uint8_t> b) { return TjmwPackToClient::LoginResult(b, TCmdResult::Kickoff, 0); },
                32, true);
        } else {
            FConnections->CloseConnection(nullptr, c);
        }
    }
}

void QuoteServer::closeAll() {
    for (auto* c : FConnections->UsedConnections()) FConnections->CloseConnection(nullptr, c);
}

// Closing and pushing are posted to the workers with the user name copied, since command may be
// gone by then. Delay, Sync, Stats and Quit act on the caller's thread; a new delay affects only
// replies sent afterwards.
void QuoteServer::control(const ControlCommand& command, std::ostream* out) {
    using K = ControlCommand::Kind;
    switch (command.kind) {
        case K::Drop:
            asio::post(io(), [this, user = command.user] { closeUser(user, false); });
            break;
        case K::Kick:
            asio::post(io(), [this, user = command.user] { closeUser(user, true); });
            break;
        case K::DropAll:
            asio::post(io(), [this] { closeAll(); });
            break;
        case K::Delay:
            FDelayMillis = command.millis;
            break;
        case K::Push:
            asio::post(io(), [this] { pushQuotes(); });
            break;
        case K::Sync:
            if (FOnSync) FOnSync();
            break;
        case K::Stats:
            if (out) {
                const auto s = stats();
                *out << "connections " << s.connections << " sessions " << s.sessions << " requests "
                     << s.requests << " refused " << s.refusedPackets << " arriving " << s.receiveBudgetUsed
                     << std::endl;
            }
            break;
        case K::Quit:
            requestStop();
            break;
    }
}

// The figures are read one after another under different locks, so they need not describe a single
// moment. Works before start too, with zero for the budget.
ServerStats QuoteServer::stats() {
    ServerStats s;
    if (FConnections) {
        std::lock_guard<std::recursive_mutex> g(FConnections->Mutex());  // the workers change the lists
        s.connections = FConnections->GetCount();
        s.pooledConnections = FConnections->GetFullCount();
    }
    {
        std::lock_guard<std::mutex> g(FSessionsLock);
        for (const auto& [user, set] : FSessions) s.sessions += static_cast<int>(set.size());
    }
    s.requests = FRequests.load();
    s.refusedPackets = FRefused.load();
    s.receiveBudgetUsed = FReceiveBudget ? FReceiveBudget->GetUsed() : 0;
    return s;
}

// build may run several times for one reply, from the beginning each time, so it must not leave
// effects behind. A hint of 32 starts at 64 bytes and doubles on each EWireError: a 200-byte reply
// is tried at 64, 128 and 256. At 64 MiB the error goes to the caller.
void QuoteServer::send(QuoteConnection& conn, const Builder& build, size_t sizeHint, bool last) {
    // Built in the thread's scratch buffer, grown until the packet fits, then copied into a
    // buffer of its exact size.
    size_t size = std::max<size_t>(sizeHint, 64);
    uint32_t n = 0;
    for (;;) {
        if (t_scratch.size() < size) t_scratch.resize(size);
        try {
            n = build(std::span<uint8_t>(t_scratch.data(), size));
            break;
        } catch (const EWireError&) {
            if (size >= (64u << 20)) throw;
            size *= 2;
        }
    }
    PIOCPPerIOData buf = nullptr;
    if (!FBuffers->AllocBuffer_Safe(buf, n)) return;
    std::memcpy(buf->GetData(), t_scratch.data(), n);
    buf->SetDataLen(n);
    const int64_t delay = FDelayMillis.load();
    if (delay <= 0) {
        if (last)
            conn.SendLastBuffer(buf);
        else
            conn.SendBuffer(buf);
        return;
    }
    // Held back: sent only to the same session, which may have ended meanwhile.
    auto timer = std::make_shared<asio::steady_timer>(io(), std::chrono::milliseconds(delay));
    // Connection objects are pooled, so the pointer alone could by now stand for another client;
    // the session id tells them apart.
    const uint64_t id = conn.sessionId();
    QuoteConnection* target = &conn;
    timer->async_wait([this, timer, target, id, buf, last](const std::error_code& ec) {
        if (ec || target->sessionId() != id || target->Disconnected()) {
            // Until it is handed to the connection the buffer belongs to this handler, which must
            // give it back when the reply is dropped.
            FBuffers->RecycleBuffer_Safe(buf);
            return;
        }
        if (last)
            target->SendLastBuffer(buf);
        else
            target->SendBuffer(buf);
    });
}

// Refused and EWireError count as refused and cost the client its connection. Any other exception,
// such as a database error, is logged and the connection stays open, though that request may go
// unanswered. The std::exception handler has to come last, or it would catch Refused as well.
void QuoteServer::handlePacket(QuoteConnection& conn, const uint8_t* packet, uint32_t len) {
    FRequests.fetch_add(1);
    // The rest of what a closed connection sent in one read would only cost database work for
    // answers nobody can receive.
    if (conn.Disconnected()) return;
    try {
        QuoteRequests::handle(*this, conn, packet, len);
    } catch (const QuoteRequests::Refused& e) {
        // Bytes that are no request of a terminal, or a request before the login: this connection
        // is given up, the others go on.
        FRefused.fetch_add(1);
        log(std::string("connection closed: ") + e.what());
        FConnections->CloseConnection(nullptr, &conn);
    } catch (const EWireError& e) {
        FRefused.fetch_add(1);
        log(std::string("connection closed: ") + e.what());
        FConnections->CloseConnection(nullptr, &conn);
    } catch (const std::exception& e) {
        ServerIOLog(ServerIOLogLevel::Error, std::string("request failed: ") + e.what());
    }
}

void QuoteServer::sendQuotes(QuoteConnection& conn,
                             const std::vector<std::pair<uint8_t, std::string>>& list) {
    QuoteRequests::sendQuotes(*this, conn, list);
}

// A one-shot timer renewed after the push, so the interval runs from the end of one push to the
// start of the next: with 1000 ms and a push of 200 ms, pushes start about 1200 ms apart. Zero or
// less turns pushing off.
void QuoteServer::schedulePush() {
    if (FOptions.pushMillis <= 0) return;
    FPushTimer->expires_after(std::chrono::milliseconds(FOptions.pushMillis));
    FPushTimer->async_wait([this](const std::error_code& ec) {
        if (ec || FStopping) return;
        pushQuotes();
        schedulePush();
    });
}

void QuoteServer::pushQuotes() {
    for (auto* c : FConnections->UsedConnections()) {
        auto* q = static_cast<QuoteConnection*>(c);
        const auto s = q->session();
        if (!s.loggedIn || s.registered.empty() || q->Disconnected()) continue;
        // Caught per connection, so one failure neither skips the remaining clients nor ends the
        // timer chain.
        try {
            sendQuotes(*q, s.registered);
        } catch (const std::exception& e) {
            ServerIOLog(ServerIOLogLevel::Error, std::string("quote push failed: ") + e.what());
        }
    }
}

// May be called from another thread; the market and codes are copied into the posted handler. A
// session gets only those of its registered stocks that changed: registered for (1, A) and (2, B),
// a change of B in market 2 sends just B.
void QuoteServer::pushChanged(uint8_t AMarket, const std::set<std::string>& ACodes) {
    if (FStopping || !FConnections) return;
    asio::post(io(), [this, AMarket, ACodes] {
        if (FStopping) return;
        for (auto* c : FConnections->UsedConnections()) {
            auto* q = static_cast<QuoteConnection*>(c);
            const auto s = q->session();
            if (!s.loggedIn || q->Disconnected()) continue;
            std::vector<std::pair<uint8_t, std::string>> list;
            for (const auto& r : s.registered)
                if (r.first == AMarket && ACodes.count(r.second)) list.push_back(r);
            if (list.empty()) continue;
            try {
                sendQuotes(*q, list);
            } catch (const std::exception& e) {
                ServerIOLog(ServerIOLogLevel::Error, std::string("quote push failed: ") + e.what());
            }
        }
    });
}

// The shortest of 5 seconds and the enabled limits, so a short limit is not overshot by much: idle
// 60 and packet 2 give 2. A limit of zero or less is off and does not count.
int QuoteServer::sweepSeconds() const {
    int every = 5;
    if (FOptions.idleSeconds > 0) every = std::min(every, FOptions.idleSeconds);
    if (FOptions.packetSeconds > 0) every = std::min(every, FOptions.packetSeconds);
    return every;
}

void QuoteServer::scheduleSweep() {
    if (FOptions.idleSeconds <= 0 && FOptions.packetSeconds <= 0) return;
    FSweepTimer->expires_after(std::chrono::seconds(sweepSeconds()));
    FSweepTimer->async_wait([this](const std::error_code& ec) {
        if (ec || FStopping) return;
        sweepIdle();
        scheduleSweep();
    });
}

void QuoteServer::sweepIdle() {
    // Times from IOCPNow are in days, hence the division by 86400: 43200 seconds are 0.5.
    const double limit = IOCPNow() - FOptions.idleSeconds / 86400.0;
    const uint32_t now = IOCPTickCount();
    const uint32_t packetMillis = static_cast<uint32_t>(FOptions.packetSeconds) * 1000u;
    for (auto* c : FConnections->UsedConnections()) {
        if (FOptions.idleSeconds > 0 && c->GetLastReceiveTime() < limit) {
            log("connection closed: silent too long");
            FConnections->CloseConnection(nullptr, c);
            continue;
        }
        if (FOptions.packetSeconds <= 0) continue;
        const auto since = c->B2P().GetPendingSince();
        // Unsigned subtraction stays right when the 32-bit millisecond counter wraps: now 10 and
        // since 4294967290 give 16.
        if (since && now - *since > packetMillis) {
            log("connection closed: a packet still not whole " + std::to_string(FOptions.packetSeconds) +
                " s after its first byte");
            FConnections->CloseConnection(nullptr, c);
            continue;
        }
        // The same deadline the other way: replies the client has not taken a byte of for that
        // long, and the client is not reading.
        const auto stalled = c->SendStalledSince();
        if (stalled && now - *stalled > packetMillis) {
            c->ReportUnsent("用户被踢除： 网络延时过大 数据未能发送 (" + std::to_string(c->GetUnsentBytes()) +
                            " bytes of replies untaken for " + std::to_string(FOptions.packetSeconds) +
                            " s)");
            FConnections->CloseConnection(nullptr, c);
        }
    }
}

}  // namespace quoteserver
