/*
 * Drives server connections over real loopback sockets, then checks the work-item pool alone. Rig
 * accepts a socket, takes it into the connection pool and starts its receive; EchoConnection sizes
 * each frame from its header and sends the finished packet back to a blocking Client. Server
 * handlers run on the io_context's threads, so tests poll their state or check it in a handler
 * posted there. A closed connection leaves the used count at once but becomes free only when
 * nothing is outstanding. The work-item tests need no threads and follow buffers through the
 * pools' counts.
 */
#include "IOCPConnection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <asio/bind_executor.hpp>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/strand.hpp>
#include <asio/write.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "IOCPWorkData.h"
#include "waitUntil.h"

using asio::ip::tcp;

namespace {

// Builds a frame: two 0xF0 marks, then the length of the whole packet in host byte order, then the
// fill. The length must be at least 6, or the header would overrun the vector. On a little-endian
// machine packet(15, 1) is F0 F0 0F 00 00 00 followed by nine bytes of 01.
std::vector<uint8_t> packet(uint32_t length, uint8_t fill) {
    std::vector<uint8_t> p(length, fill);
    p[0] = 0xF0;
    p[1] = 0xF0;
    std::memcpy(&p[2], &length, 4);
    return p;
}

// Echoes every whole packet back; refuses anything that is not a frame.
class EchoConnection : public TIOCPConnection {
public:
    using TIOCPConnection::TIOCPConnection;
    // Returns the length of the whole packet, header included, or 0 to refuse the stream. There is
    // no upper limit here, so an oversized length has to be caught by the base class.
    uint32_t DoProcessPackageHeaderEvent(TIOCPBufferToPackage*, const uint8_t* h, void*) override {
        if (h[0] != 0xF0 || h[1] != 0xF0) return 0;
        uint32_t n;
        // Copied out because the length sits at offset 2, where a direct 32-bit read could be
        // misaligned.
        std::memcpy(&n, h + 2, 4);
        return n >= 15 ? n : 0;
    }
    // The received buffer itself goes out again, with no copy into a new one.
    void DoFinishPackEvent(TIOCPBufferToPackage*, PIOCPPerIOData io, void*) override { SendBuffer(io); }
    // Adds to the throttle's counters (the real sends count beside).
    void AddSendState(int64_t bytes, int32_t sends) {
        // A negative amount wraps to its 32-bit complement, so adding it takes the earlier amount
        // off again on a counter that wraps at 32 bits: 716801 + (2^32 - 716801) gives 0.
        SendingBytesCount.fetch_add(static_cast<uint32_t>(bytes));
        _Ref_Sending.fetch_add(sends);
    }
};

// A server on 127.0.0.1 with threads (two unless told) on its io_context.
struct Rig {
    // Members are destroyed in reverse order, so the declarations matter: the connection pool goes
    // before the buffer pool it was given, and the io_context outlives both as well as the
    // acceptor.
    asio::io_context io;
    // Keeps run() from returning while no operation is pending.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};
    TIOCPPerIODataPool buffers{nullptr};
    TIOCPConnectionPool pool;
    // Port 0 lets the system pick a free port, which port() then reads back.
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    // An acceptor is not safe to use from two threads at once: its accepts and its close go
    // through one strand.
    asio::strand<asio::io_context::executor_type> acceptStrand{asio::make_strand(io)};
    std::vector<std::thread> threads;
    std::atomic<int> disconnects{0};
    std::atomic<int> refused{0};

    explicit Rig(int maxUsers, int initCount = 0, int threadCount = 2)
        : pool(nullptr, &buffers, poolableClass<EchoConnection>(), initCount, maxUsers) {
        // The callback is set and the first accept posted before a thread runs the context, so no
        // handler can meet a half-built Rig.
        pool.SetOnDisconnect([this](TIOCPConnection*) { disconnects.fetch_add(1); });
        accept();
        for (int i = 0; i < threadCount; ++i) threads.emplace_back([this] { io.run(); });
    }
    ~Rig() {
        asio::post(acceptStrand, [this] {
            acceptor.close();
            std::vector<TIOCPConnection*> used;
            {
                // The used connections are copied under the lock and closed after it is released,
                // because closing takes a connection off the list being walked.
                std::lock_guard lock(pool.Mutex());
                for (auto* c : pool.UsedConnections()) used.push_back(c);
            }
            for (auto* c : used) pool.CloseConnection(nullptr, c);
        });
        // Let the closes complete before the pool goes.
        eventually([&] { return pool.GetCount() + (pool.GetFullCount() - pool.GetValidCount()) == 0; });
        work.reset();
        io.stop();
        // The threads run handlers that use the members, so they are joined before any member is
        // destroyed.
        for (auto& t : threads) t.join();
    }
    void accept() {
        acceptor.async_accept(
            asio::bind_executor(acceptStrand, [this](const std::error_code& ec, tcp::socket s) {
                // An error, such as the one closing the acceptor gives, ends the chain of accepts.
                if (ec) return;
                TIOCPConnection* c = nullptr;
                if (pool.AllocBuffer_Safe(c, std::move(s))) {
                    // The connection counts as used before this call has posted its receive, so a
                    // test that needs the receive must wait for GetRefReceiving as well.
                    c->ReadyToRecv();
                } else {
                    refused.fetch_add(1);
                }
                // Accepts again after a refusal too; otherwise one client over the limit would
                // shut out all later ones.
                accept();
            }));
    }
    uint16_t port() const { return acceptor.local_endpoint().port(); }
    template <class F>
    bool waitFor(F f) {
        return eventually(f);
    }
};

// A client that uses only synchronous calls, which is why its io_context is never run.
struct Client {
    asio::io_context io;
    tcp::socket s{io};
    explicit Client(uint16_t port) {
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        timeval tv{5, 0};
        setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    void send(const std::vector<uint8_t>& b) { asio::write(s, asio::buffer(b)); }
    std::vector<uint8_t> read(size_t n) {
        std::vector<uint8_t> b(n);
        std::error_code ec;
        const size_t got = asio::read(s, asio::buffer(b), ec);
        // If the stream ends early, the result holds only the bytes that came, so a comparison
        // with the expected packet fails instead of matching filler.
        b.resize(got);
        return b;
    }
    // True when the server closed the stream.
    bool closedByPeer() {
        uint8_t byte;
        std::error_code ec;
        s.read_some(asio::buffer(&byte, 1), ec);
        // A reset counts as closed too, since a socket closed with unread input may reset the
        // connection instead of ending it in order. A byte received means it is still open.
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }
};

}  // namespace

TEST(IOCPConnection, EchoesPacketsWhateverTheChunking) {
    Rig rig(8);
    Client c(rig.port());
    auto a = packet(15, 1), b = packet(20000, 2);
    std::vector<uint8_t> both(a);
    both.insert(both.end(), b.begin(), b.end());
    // Seven bytes hold the six header bytes and one byte of body. The other 8 bytes of the first
    // packet then arrive together with all 20000 of the second, so both a split packet and joined
    // packets are covered.
    c.send(std::vector<uint8_t>(both.begin(), both.begin() + 7));
    // The server has read the first piece on its own before the rest comes.
    ASSERT_TRUE(rig.waitFor([&] {
        const auto used = rig.pool.UsedConnections();
        return used.size() == 1 && used[0]->GetReceivedBytesCount() == 7u;
    }));
    c.send(std::vector<uint8_t>(both.begin() + 7, both.end()));
    EXPECT_EQ(c.read(both.size()), both);
}

TEST(IOCPConnection, UserLimitRefusesUntilAConnectionIsGivenBack) {
    Rig rig(2);
    auto one = std::make_unique<Client>(rig.port());
    Client two(rig.port());
    ASSERT_TRUE(rig.waitFor([&] { return rig.pool.GetCount() == 2; }));
    // Connecting succeeds even over the limit, because the refusal comes only after the accept;
    // hence the wait on the refusal counter.
    Client three(rig.port());
    ASSERT_TRUE(rig.waitFor([&] { return rig.refused.load() == 1; }));
    EXPECT_EQ(rig.pool.GetCount(), 2);
    one.reset();  // the server sees the close, closes and gives the connection back
    ASSERT_TRUE(rig.waitFor([&] { return rig.pool.GetCount() == 1 && rig.disconnects.load() == 1; }));
    Client four(rig.port());
    // Shows both that the freed place is usable and that accepting went on after the refusal.
    ASSERT_TRUE(rig.waitFor([&] { return rig.pool.GetCount() == 2; }));
    auto p = packet(15, 9);
    four.send(p);
    EXPECT_EQ(four.read(15), p);
}

TEST(IOCPConnection, GarbageClosesThatConnectionOnly) {
    Rig rig(8);
    Client good(rig.port()), bad(rig.port());
    // Eight bytes cover the six that the header check reads, and 'G' fails the test for 0xF0.
    bad.send(std::vector<uint8_t>{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T'});
    EXPECT_TRUE(bad.closedByPeer());
    // A length above the limit is garbage too.
    Client huge(rig.port());
    auto h = packet(15, 0);
    // This length passes the header event, which only asks for at least 15, so the close must come
    // from the base class's own limit.
    const uint32_t n = 0x40000000;
    std::memcpy(&h[2], &n, 4);
    huge.send(h);
    EXPECT_TRUE(huge.closedByPeer());
    auto p = packet(100, 3);
    // This client connected before the two faults, so its echo shows that its connection was left
    // alone.
    good.send(p);
    EXPECT_EQ(good.read(100), p);
    EXPECT_EQ(rig.buffers.GetBufferPoolDynamic_UsedCount(), 0);
}

TEST(IOCPConnection, ReusedConnectionStartsClean) {
    // One object is made in advance and one user is allowed, so the second client can only be
    // served by the object the first one used.
    Rig rig(1, 1);
    EXPECT_EQ(rig.pool.GetFullCount(), 1);
    {
        Client first(rig.port());
        auto p = packet(40, 1);
        // The 25 bytes hold a full header and lack 15 of the 40. If they survived the reuse, the
        // next client's 15-byte packet would complete the old one exactly, and the echo would
        // begin with the wrong bytes.
        first.send(std::vector<uint8_t>(p.begin(), p.begin() + 25));  // half a packet, then gone
        ASSERT_TRUE(rig.waitFor([&] {
            const auto used = rig.pool.UsedConnections();
            return used.size() == 1 && used[0]->GetReceivedBytesCount() == 25u;
        }));
    }
    // Waits for the free list as well as the used count, since a closed connection can be out of
    // use and not yet free.
    ASSERT_TRUE(rig.waitFor([&] { return rig.pool.GetCount() == 0 && rig.pool.GetValidCount() == 1; }));
    Client second(rig.port());
    ASSERT_TRUE(rig.waitFor([&] { return rig.pool.GetCount() == 1; }));
    EXPECT_EQ(rig.pool.GetFullCount(), 1);  // the same object serves again
    auto* conn = rig.pool.UsedConnections().at(0);
    auto q = packet(15, 7);
    second.send(q);
    EXPECT_EQ(second.read(15), q);
    // The count is 15 and not 40, so the received total starts again with each use.
    EXPECT_EQ(conn->GetReceivedBytesCount(), 15u);
    EXPECT_TRUE(
        rig.waitFor([&] { return conn->GetSentBytesCount() == 15u; }));  // counted when the send completes
    EXPECT_EQ(conn->GetRemoteIP(), "127.0.0.1");
    EXPECT_EQ(conn->GetLocalPort(), rig.port());
    EXPECT_NE(conn->GetRemotePort(), 0);
}

TEST(IOCPConnection, CloseWithAReceiveOutstandingGivesBackOnlyAfterItsCompletion) {
    Rig rig(4, 0, 1);  // one thread: the receive's completion cannot run while the check runs
    Client c(rig.port());
    ASSERT_TRUE(rig.waitFor([&] { return rig.pool.GetCount() == 1; }));
    auto* conn = rig.pool.UsedConnections().at(0);
    ASSERT_TRUE(rig.waitFor([&] { return conn->GetRefReceiving() == 1; }));  // the accept handler posts it
    // Read while the connection is in use, so its return must raise the number by exactly one.
    const int freeBefore = rig.pool.GetValidCount();
    std::promise<void> done;
    asio::post(rig.io, [&] {
        rig.pool.CloseConnection(nullptr, conn);
        // Released and told, but the receive is still outstanding: not back yet.
        EXPECT_EQ(rig.pool.GetCount(), 0);
        EXPECT_EQ(rig.disconnects.load(), 1);
        EXPECT_EQ(rig.pool.GetValidCount(), freeBefore);
        done.set_value();
    });
    // The posted handler refers to locals of this test, so the test must not go on before it has
    // finished.
    done.get_future().wait();
    ASSERT_TRUE(rig.waitFor([&] { return rig.pool.GetValidCount() == freeBefore + 1; }));
    EXPECT_EQ(conn->GetRefReceiving(), 0);
    // The disconnect callback ran at the close and is not repeated when the object is given back.
    EXPECT_EQ(rig.disconnects.load(), 1);
}

TEST(IOCPConnection, SendThrottle) {
    // The cases sit at the edges of the limits. With 716801 bytes pending, 99 sends pass and 100
    // are refused; with one byte less even 500 sends pass; and 5242881 bytes are refused with no
    // sends at all.
    struct Case {
        uint32_t bytes;
        int32_t sends;
        bool passes;
    } cases[] = {
        {716801, 99, true},
        {716801, 100, false},
        {716800, 500, true},
        {5242881, 0, false},
    };
    for (const auto& k : cases) {
        // Each case gets a server of its own, because a refused send closes the connection.
        Rig rig(4);
        Client c(rig.port());
        ASSERT_TRUE(rig.waitFor([&] { return rig.pool.GetCount() == 1; }));
        auto* conn = static_cast<EchoConnection*>(rig.pool.UsedConnections().at(0));
        std::promise<bool> result;
        asio::post(rig.io, [&] {
            conn->AddSendState(k.bytes, k.sends);
            PIOCPPerIOData b = nullptr;
            rig.buffers.AllocBuffer_Safe(b, 15);
            auto p = packet(15, 1);
            std::memcpy(b->GetData(), p.data(), 15);
            b->SetDataLen(15);
            const bool ok = conn->SendBuffer(b);
            // The raised counts must come off again: with them in place the connection looks as if
            // sends were outstanding and could not be given back. CompletionDone then repeats the
            // check that a completion in between would have failed.
            conn->AddSendState(-static_cast<int64_t>(k.bytes), -k.sends);
            rig.pool.CompletionDone(conn);  // a completion may have ended while the counts were raised
            result.set_value(ok);
        });
        EXPECT_EQ(result.get_future().get(), k.passes) << k.bytes << "/" << k.sends;
        if (k.passes) {
            EXPECT_EQ(c.read(15).size(), 15u);
        } else {
            EXPECT_TRUE(c.closedByPeer());
        }
    }
}

namespace {

// The requested length selects the outcome: 13 throws and any other length succeeds.
class CountingWork : public TIOCPWorkData {
public:
    using TIOCPWorkData::TIOCPWorkData;
    bool DoProcess() override {
        if (GetDataLength() == 13) throw std::runtime_error("unlucky");
        return true;
    }
};

}  // namespace

TEST(IOCPWorkData, GivingBackReturnsTheBoundBufferAndTheWholeChain) {
    TIOCPPerIODataPool buffers(nullptr);
    TIOCPWorkDataPool pool(nullptr, &buffers, 1, poolableClass<CountingWork>());
    TIOCPWorkData* w = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(w, 100));
    EXPECT_EQ(w->GetDataLength(), 100u);
    EXPECT_EQ(w->PerIOData()->GetType(), OP_Work);
    for (int i = 0; i < 3; ++i) {
        PIOCPPerIOData b = nullptr;
        ASSERT_TRUE(w->AllocBuffer(b, OP_Buffer, 2000));
        // Each new buffer becomes the head of the item's chain.
        EXPECT_EQ(w->ChainBegin(), b);
    }
    // Three chained buffers and the one bound to the item itself make 4.
    EXPECT_EQ(buffers.GetUsedCountAll(), 4);
    EXPECT_TRUE(w->Recycle_Safe());
    EXPECT_EQ(buffers.GetUsedCountAll(), 0);
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_FALSE(w->Recycle_Safe());  // a second give-back changes nothing
    EXPECT_EQ(pool.GetValidCount(), 1);
}

TEST(IOCPWorkData, CopyDataNeverOverrunsTheBuffer) {
    TIOCPPerIODataPool buffers(nullptr);
    TIOCPWorkDataPool pool(nullptr, &buffers, 0, poolableClass<CountingWork>());
    TIOCPWorkData* w = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(w, 1024));
    std::vector<uint8_t> big(2000, 0xAB);
    EXPECT_FALSE(w->CopyData(big.data(), 1025));
    // A copy one byte too long is refused as a whole, so the first byte is still 0 and not 0xAB.
    EXPECT_EQ(w->GetData()[0], 0);
    EXPECT_TRUE(w->CopyData(big.data(), 1024));
    EXPECT_EQ(w->GetData()[1023], 0xAB);
}

TEST(IOCPWorkData, FailingWorkIsReportedAndGivenBack) {
    TIOCPPerIODataPool buffers(nullptr);
    TIOCPWorkDataPool pool(nullptr, &buffers, 0, poolableClass<CountingWork>());
    std::vector<std::string> lines;
    auto old = SetServerIOLogSink([&](ServerIOLogLevel, std::string_view t) { lines.emplace_back(t); });
    TIOCPWorkData* w = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(w, 13));
    // A failing item is given back by DealProcess itself, so `w` must not be used or recycled
    // after this.
    EXPECT_FALSE(w->DealProcess());
    // The sink is global and writes to a local vector, so the old one goes back before the checks
    // that may end the test.
    SetServerIOLogSink(old);
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(buffers.GetUsedCountAll(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("unlucky"), std::string::npos);
    TIOCPWorkData* ok = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(ok, 10));
    EXPECT_TRUE(ok->DealProcess());
}

TEST(IOCPWorkData, ConnectionGivesItsItemsBackWhenItIsReset) {
    TIOCPPerIODataPool buffers(nullptr);
    TIOCPWorkDataPool work(nullptr, &buffers, 0, poolableClass<CountingWork>());
    TIOCPConnectionPool conns(nullptr, &buffers, poolableClass<EchoConnection>(), 1, 4);
    asio::io_context io;
    TIOCPConnection* c = nullptr;
    // The socket is never opened and the context never run; only the bookkeeping of the pools is
    // tested.
    ASSERT_TRUE(conns.AllocBuffer_Safe(c, tcp::socket(io)));
    TIOCPWorkData* a = nullptr;
    TIOCPWorkData* b = nullptr;
    ASSERT_TRUE(work.AllocBuffer_Safe(a, 10));
    ASSERT_TRUE(work.AllocBuffer_Safe(b, 10));
    a->SetConnection(c);
    b->SetConnection(c);
    EXPECT_EQ(c->WorkDataCount(), 2u);
    conns.CloseConnection(nullptr, c);  // nothing outstanding: given back at once
    EXPECT_EQ(conns.GetValidCount(), 1);
    // The connection and the item are read after being given back, which works because the pools
    // keep their objects for reuse.
    EXPECT_EQ(c->WorkDataCount(), 0u);
    EXPECT_EQ(work.GetCount(), 0);
    EXPECT_EQ(a->GetConnection(), nullptr);
    EXPECT_EQ(buffers.GetUsedCountAll(), 0);
}
