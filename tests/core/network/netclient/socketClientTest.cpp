// The socket client on loopback: event order, counters and rates, sends that cannot complete,
// sends from another thread, the heartbeat, and the proxy faults no real proxy produces (a reply
// in 1-byte pieces, a hang-up in mid-reply, a proxy that says nothing) from a scripted listener.
#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "clientRecorder.h"
#include "testServers.h"

using namespace testpeers;

namespace {

using Events = std::vector<std::string>;

// Matches the text ClientRecorder stores for a socket error, so an expected list can be compared
// with rec.events as plain strings; code 5 gives "error 5".
std::string err(int code) {
    return "error " + std::to_string(code);
}

// Walks the array by length, so zero bytes inside a binary reply are kept: the 8-byte SOCKS4 reply
// becomes 8 pieces, its zeros included.
QList<QByteArray> bytePieces(const QByteArray& whole) {
    QList<QByteArray> out;
    for (char c : whole) out.push_back(QByteArray(1, c));
    return out;
}

TEST(SocketClient, DirectConnectionRaisesConnectReceiveDisconnectInOrder) {
    EchoServer echo("HI");
    TSocketClient client;
    ClientRecorder rec;
    rec.attach(client);
    client.Connect("127.0.0.1", echo.port());
    ASSERT_TRUE(waitUntil([&] { return rec.connects == 1 && rec.received == "HI"; })) << rec.trace();
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.Proxy().State(), TProxy::psConnected);

    ASSERT_EQ(client.SendBuffer("abc", 3), 0);
    ASSERT_TRUE(waitUntil([&] { return rec.received == "HIabc"; })) << rec.trace();
    // With no proxy set there are no handshake bytes in the counters: 3 sent, and 2 of greeting
    // plus 3 echoed make 5 received.
    EXPECT_EQ(client.SentBytes(), 3u);
    EXPECT_EQ(client.ReceivedBytes(), 5u);

    // A hang-up by the server raises OnDisconnect, whereas the client's own Disconnect() raises
    // nothing. The greeting and the echo come in separate chunks, but the recorder folds
    // neighbouring chunks into one "receive".
    echo.closeAll();
    ASSERT_TRUE(waitUntil([&] { return rec.disconnects == 1; })) << rec.trace();
    EXPECT_EQ(rec.events, (Events{"connect", "receive", "disconnect"}));
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Proxy().State(), TProxy::psDisconnect);
}

TEST(SocketClient, PeerToPeerClientIsAFullClientThatKeepsItsPartnersPort) {
    EchoServer echo;
    TP2PTcpClient client;
    EXPECT_EQ(client.P2PPort(), 0);
    // 65535 is the highest port number, so a signed 16-bit field anywhere on the way would give
    // back a different value.
    client.SetP2PPort(65535);
    ClientRecorder rec;
    rec.attach(client);
    client.Connect("127.0.0.1", echo.port());
    ASSERT_TRUE(waitUntil([&] { return rec.connects == 1; })) << rec.trace();
    ASSERT_EQ(client.SendBuffer("p2p", 3), 0);
    ASSERT_TRUE(waitUntil([&] { return rec.received == "p2p"; })) << rec.trace();
    client.Disconnect();
    EXPECT_EQ(client.P2PPort(), 65535);  // the partner's port is no part of the server's connection
    EXPECT_EQ(client.Port(), echo.port());
}

TEST(SocketClient, RefusedConnectIsASocketErrorAndNoConnect) {
    TSocketClient client;
    ClientRecorder rec;
    rec.attach(client);
    ClosedPort closed;
    client.Connect("127.0.0.1", closed.port());
    ASSERT_TRUE(waitUntil([&] { return rec.settled(); })) << rec.trace();
    // settled() turns true on the first outcome, so the loop runs a little longer to catch a
    // disconnect or a second error following it.
    spin(50);
    EXPECT_EQ(rec.events, (Events{err(int(QAbstractSocket::ConnectionRefusedError))}));
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.ErrorText().isEmpty());
}

TEST(SocketClient, ConnectWhileConnectedReleasesTheOldSocketSilently) {
    EchoServer first, second;
    TSocketClient client;
    ClientRecorder rec;
    rec.attach(client);
    client.Connect("127.0.0.1", first.port());
    ASSERT_TRUE(waitUntil([&] { return rec.connects == 1; })) << rec.trace();
    // There is no Disconnect() in between: Connect itself has to drop the live socket. Waiting for
    // the second "connect" makes sure that the byte sent next goes to the second server.
    client.Connect("127.0.0.1", second.port());
    ASSERT_TRUE(waitUntil([&] { return rec.connects == 2; })) << rec.trace();
    ASSERT_EQ(client.SendBuffer("x", 1), 0);
    ASSERT_TRUE(waitUntil([&] { return rec.received == "x"; })) << rec.trace();
    EXPECT_EQ(rec.events, (Events{"connect", "connect", "receive"}));
    EXPECT_EQ(second.connections(), 1);

    client.Disconnect();  // silent as well
    spin(100);
    EXPECT_EQ(rec.events, (Events{"connect", "connect", "receive"}));
    EXPECT_FALSE(client.Connected());
}

TEST(SocketClient, SendWithoutAConnectionIsReportedAndNotCounted) {
    TSocketClient client;
    ClientRecorder rec;
    rec.attach(client);
    EXPECT_EQ(client.SendBuffer("abc", 3), TSocketClient::secNotConnected);
    // The event is raised inside the SendBuffer call, as no event loop runs between the call and
    // this check. On the owner thread a failed send is therefore both returned and reported.
    EXPECT_EQ(rec.events, (Events{err(TSocketClient::secNotConnected)}));
    // The raw send only answers.
    EXPECT_EQ(client.SimpSend("abc", 3), TSocketClient::secNotConnected);
    EXPECT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(client.SentBytes(), 0u);
}

TEST(SocketClient, SendsThePeerDoesNotTakeAreRefusedAndNeverCountedAsSent) {
    SilentServer silent;
    TSocketClient client;
    // 1 MiB equals four of the 256 KiB chunks below, so the refusal comes soon after the kernel's
    // buffers stop taking data.
    client.SetSendBacklogLimit(1 << 20);
    ClientRecorder rec;
    rec.attach(client);
    client.Connect("127.0.0.1", silent.port());
    ASSERT_TRUE(waitUntil([&] { return rec.connects == 1; })) << rec.trace();

    const QByteArray chunk(256 * 1024, 'z');
    // Adds up only the chunks SendBuffer answered with 0. That is the upper bound for SentBytes(),
    // because an accepted chunk may still sit in the client's queue.
    quint64 accepted = 0;
    int rc = 0;
    for (int i = 0; i < 400 && rc == 0; ++i) {  // at most 100 MiB; the kernel takes a few MiB
        rc = client.SendBuffer(chunk.constData(), int(chunk.size()));
        if (rc == 0) accepted += quint64(chunk.size());
        // Lets the queue drain into the kernel between sends. Without it the backlog would grow
        // simply because the event loop had no turn, whether or not the peer reads.
        spin(2);
    }
    ASSERT_EQ(rc, TSocketClient::secSendBacklog);
    EXPECT_EQ(rec.events, (Events{"connect", err(TSocketClient::secSendBacklog)}));
    spin(100);
    EXPECT_LT(client.SentBytes(), accepted);

    // What was still queued when the connection went is lost, and not counted either.
    const quint64 before = client.SentBytes();
    silent.closeAll();
    // The backlog refusal already counts as one socket error, so "> 1" waits for one more event.
    // Either kind will do, since closing with unread data can reach the client as a reset instead
    // of an orderly end.
    ASSERT_TRUE(waitUntil([&] { return rec.disconnects + rec.socketErrors > 1; })) << rec.trace();
    EXPECT_LT(client.SentBytes(), accepted);
    EXPECT_GE(client.SentBytes(), before);
}

TEST(SocketClient, SendFromAnotherThreadIsWrittenByTheOwnerThread) {
    // Static because the message handler is a plain function pointer and its lambda can capture
    // nothing. The lock is needed as Qt may call the handler from either thread.
    static std::mutex warningsLock;
    static QStringList warnings;
    // The list outlives a single run of the test, so a repeated run in the same process has to
    // empty it first.
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            // Qt reports the use of a socket from a thread other than its own as a warning, which
            // makes an empty list part of the proof that the owner thread did the writing.
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
                std::lock_guard<std::mutex> g(warningsLock);
                warnings << m;
            }
        });

    EchoServer echo;
    TSocketClient client;
    ClientRecorder rec;
    rec.attach(client);
    client.Connect("127.0.0.1", echo.port());
    ASSERT_TRUE(waitUntil([&] { return rec.connects == 1; })) << rec.trace();

    // The keep-alive comes from the timer thread this way.
    constexpr int kSends = 500;
    std::atomic<int> failures{0};
    std::thread timerThread([&] {
        for (int i = 0; i < kSends; ++i) {
            // Eight digits and the terminating zero; only the eight digits are sent, so i = 42
            // goes out as "00000042".
            char packet[9];
            std::snprintf(packet, sizeof packet, "%08d", i);
            if (client.SendBuffer(packet, 8) != 0) ++failures;
        }
    });
    // The result is kept and asserted only after join(): an ASSERT returning from the test with
    // the thread still joinable would end the process through std::terminate.
    const bool done = waitUntil([&] { return rec.received.size() >= kSends * 8; }, 10000);
    timerThread.join();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(done) << rec.received.size();

    QByteArray expected;
    // The fixed width makes the whole stream predictable, 500 packets of 8 bytes or 4000 in all,
    // so a lost, torn or swapped packet shows up as a difference.
    for (int i = 0; i < kSends; ++i) expected += QByteArray::number(i).rightJustified(8, '0');
    EXPECT_EQ(rec.received, expected);  // every packet whole and in order
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(client.SentBytes(), quint64(kSends * 8));
    EXPECT_EQ(rec.socketErrors, 0);
    std::lock_guard<std::mutex> g(warningsLock);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(SocketClient, SendFromAnotherThreadAfterTheConnectionWentIsReportedOnTheOwnerThread) {
    TSocketClient client;
    ClientRecorder rec;
    rec.attach(client);
    // The client is not connected at all here. On the owner thread this send would return
    // secNotConnected; from another thread 0 means only that the bytes were passed on, and the
    // failure follows as an event.
    std::thread other([&] { EXPECT_EQ(client.SendBuffer("late", 4), 0); });  // handed over, not yet tried
    other.join();
    // The owner thread has to run its event loop for the handed-over send to be tried, and this
    // wait does that.
    ASSERT_TRUE(waitUntil([&] { return rec.socketErrors == 1; })) << rec.trace();
    EXPECT_EQ(rec.events, (Events{err(TSocketClient::secNotConnected)}));
    EXPECT_EQ(client.SentBytes(), 0u);
}

TEST(SocketClient, RatesFollowTheCountersAndSurviveAReset) {
    EchoServer echo;
    TSocketClient client;
    ClientRecorder rec;
    rec.attach(client);
    // Nothing moved yet: the first query measures over the time since boot.
    EXPECT_EQ(client.GetReceiveKBPS(), 0.0f);
    client.Connect("127.0.0.1", echo.port());
    ASSERT_TRUE(waitUntil([&] { return rec.connects == 1; })) << rec.trace();
    const QByteArray block(200 * 1024, 'r');
    ASSERT_EQ(client.SendBuffer(block.constData(), int(block.size())), 0);
    ASSERT_TRUE(waitUntil([&] { return rec.received.size() == block.size(); })) << rec.received.size();
    EXPECT_EQ(client.SentBytes(), quint64(block.size()));
    EXPECT_EQ(client.ReceivedBytes(), quint64(block.size()));

    // Lets time pass after the transfer, so that the rates are taken over a measurable interval in
    // which the counters moved.
    spin(20);
    EXPECT_GT(client.GetReceiveKBPS(), 0.0f);
    EXPECT_GT(client.GetSendKBPS(), 0.0f);
    // A query right after the previous one: a finite figure, never a division by zero.
    EXPECT_TRUE(std::isfinite(client.GetReceiveKBPS()));
    EXPECT_TRUE(std::isfinite(client.GetReceiveKBPS()));

    // The last rate query saw 204800 bytes. With the counter back at 0, an unsigned difference
    // against that old mark would wrap to about 1.8e19, so the reset has to cover the mark as
    // well.
    client.ResetRecord();
    EXPECT_EQ(client.SentBytes(), 0u);
    EXPECT_EQ(client.ReceivedBytes(), 0u);
    spin(5);
    EXPECT_EQ(client.GetReceiveKBPS(), 0.0f);  // not the wrap-around of a negative count
    EXPECT_EQ(client.GetSendKBPS(), 0.0f);
}

TEST(SocketClient, HeartBeatTicksOnlyWhileConnected) {
    EchoServer echo;
    TSocketClient client;
    EXPECT_EQ(client.GetHeartBeatInterval(), 20000);
    ClientRecorder rec;
    rec.attach(client);
    client.SetHeartBeatInterval(10);
    // Begun before there is a connection: 60 ms would hold about six ticks of 10 ms, yet none may
    // be raised. The ticks then start with the connection, without a second BeginHeartBeat().
    client.BeginHeartBeat();
    spin(60);
    EXPECT_EQ(rec.heartbeats, 0);
    client.Connect("127.0.0.1", echo.port());
    ASSERT_TRUE(waitUntil([&] { return rec.heartbeats >= 2; })) << rec.trace();
    client.EndHeartBeat();
    spin(30);
    // The count is taken 30 ms after the stop, so a tick already on its way does not fail the
    // test. The connection is still up during the second wait, so the silence comes from
    // EndHeartBeat() alone.
    const int stopped = rec.heartbeats;
    spin(60);
    EXPECT_EQ(rec.heartbeats, stopped);
}

TEST(SocketClient, ExceptionsFromHandlersStayInTheHandlers) {
    EchoServer echo("G");
    TSocketClient client;
    int receives = 0, disconnects = 0;
    // The greeting must still be delivered after this throw, and the later echo and hang-up after
    // the throws in OnReceive: a faulty handler may not cost the client its connection or its
    // later events.
    client.SetOnConnect([](TSocketClient*) { throw std::runtime_error("handler fault"); });
    client.SetOnReceive([&](TSocketClient*, const char*, int) {
        ++receives;
        // An int is not derived from std::exception, so a client that caught only that type would
        // let this one escape into the event loop.
        throw 42;
    });
    client.SetOnDisconnect([&](TSocketClient*) { ++disconnects; });
    client.Connect("127.0.0.1", echo.port());
    ASSERT_TRUE(waitUntil([&] { return receives == 1; }));
    ASSERT_EQ(client.SendBuffer("y", 1), 0);
    ASSERT_TRUE(waitUntil([&] { return receives == 2; }));
    echo.closeAll();
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
}

// ---- proxy faults from a scripted listener ----------------------------------------------------

void useProxy(TSocketClient& c, TProxy::TProxyType type, quint16 port) {
    // Has to run before Connect. FProxyAuth is left as it is, so a test that wants a login sets it
    // and the credentials afterwards.
    c.Proxy().FProxyType = type;
    c.Proxy().FProxyHost = "127.0.0.1";
    c.Proxy().FProxyPort = port;
}

// Recorded progress events common to the handshakes.
const std::string up = "proxy event 代理服务器连接成功!";
const std::string methods = "proxy event 获取 Socks5 支持的认证方式!";

// A client of the given proxy type pointed at a scripted proxy, its events recorded.
struct ThroughScripted {
    // Wires up the three parts but does not connect, which leaves a test room to set credentials
    // or a timeout, or to replace a handler, before it calls connect().
    ThroughScripted(TProxy::TProxyType type, int expect, QList<QByteArray> reply, bool closeAfter = false)
        : fake(expect, std::move(reply), 1, closeAfter) {
        // The port is known once the listener exists, so fake has to be constructed before this
        // call.
        useProxy(client, type, fake.port());
        rec.attach(client);
    }
    // Nothing needs to listen on 7709: the client dials the proxy's port, and the fake answers
    // from its script without opening a tunnel.
    void connect() { client.Connect("127.0.0.1", 7709); }

    // The tests unpack this struct as [fake, client, rec], so adding or reordering members changes
    // what those names mean or stops them compiling.
    ScriptedProxy fake;
    TSocketClient client;
    ClientRecorder rec;
};

TEST(SocketClientProxy, ReplyInOneBytePiecesIsGatheredAndTheServerBytesBehindItDelivered) {
    struct Case {
        const char* name;
        TProxy::TProxyType type;
        // Bytes of the client's request the fake waits for. A SOCKS5 greeting offering one method
        // has 3 bytes (version, count, method), and a SOCKS4 request with an empty user has 9 (8
        // fixed and the closing zero).
        int expect;
        QByteArray reply;
        Events progress;
    } cases[] = {
        {"http",
         TProxy::ptHTTP11,
         120,
         "HTTP/1.1 200 Connection established\r\nVia: x\r\n\r\n",
         {"代理服务器连接成功!"}},
        {"socks4",
         TProxy::ptSocks4,
         9,
         QByteArray("\x00\x5a\x00\x00\x00\x00\x00\x00", 8),
         {"代理服务器连接成功!", "Socks4 连接成功"}},
        {"socks5, replies sent ahead",
         TProxy::ptSocks5,
         3,
         QByteArray("\x05\x00\x05\x00\x00\x01\x7f\x00\x00\x01\x1e\x1d", 12),
         {"代理服务器连接成功!", "获取 Socks5 支持的认证方式!", "Socks5 连接远程主机成功!"}},
    };
    for (const Case& c : cases) {
        // The final piece mixes the reply's last byte with server data, so the client must cut
        // between them; "+MORE" then follows as ordinary data after the handshake.
        QList<QByteArray> pieces = bytePieces(c.reply);
        pieces.back() += "SERVER-FIRST";  // the server's first bytes ride on the reply's last piece
        pieces.push_back("+MORE");
        ScriptedProxy fake(c.expect, pieces, 3, false);
        TSocketClient client;
        useProxy(client, c.type, fake.port());
        ClientRecorder rec;
        rec.attach(client);
        client.Connect("127.0.0.1", 7709);
        // 17 is the 12 bytes of "SERVER-FIRST" plus the 5 of "+MORE".
        ASSERT_TRUE(waitUntil([&] { return rec.received.size() >= 17; })) << c.name << ": " << rec.trace();
        EXPECT_EQ(rec.received, "SERVER-FIRST+MORE") << c.name;
        EXPECT_EQ(rec.proxyEvents, c.progress) << c.name;
        // Progress events were compared above and differ between the proxy types; without them the
        // order is the same as for a direct connection.
        Events order;
        for (const std::string& e : rec.events)
            if (e.rfind("proxy event", 0) != 0) order.push_back(e);
        EXPECT_EQ(order, (Events{"connect", "receive"})) << c.name << ": " << rec.trace();
        // The counters include the handshake: for SOCKS4, 8 reply bytes and 17 of data give 25.
        // Nothing is sent after the tunnel stands, so the bytes sent are just the requests the
        // fake received.
        EXPECT_EQ(client.ReceivedBytes(), quint64(c.reply.size() + 17)) << c.name;
        EXPECT_EQ(client.SentBytes(), quint64(fake.received().size())) << c.name;
    }
}

TEST(SocketClientProxy, HangUpInMidReplyIsAnErrorAtOnce) {
    ThroughScripted t(TProxy::ptHTTP11, 120, {"HTTP/1.1 200 Conn"}, true);
    // Names for t's own members, not copies: rec has to be the recorder the client's handlers
    // write to.
    auto& [fake, client, rec] = t;
    t.connect();
    ASSERT_TRUE(waitUntil([&] { return rec.proxyErrors == 1; }, 20000))
        << rec.trace();  // well before the 30 s proxy timeout
    EXPECT_EQ(rec.events,
              (Events{"proxy event 代理服务器连接成功!", "proxy event 代理服务器未能连接目标服务器!",
                      "proxy error 代理服务器未能连接目标服务器!"}));
    // The handler is told the stage at which the handshake broke, while State() afterwards already
    // reads psDisconnect.
    EXPECT_EQ(rec.proxyErrorStates, (std::vector<TProxy::TProxyState>{TProxy::psConnHost}));
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Proxy().State(), TProxy::psDisconnect);
}

// A proxy that accepts and then says nothing, or stops in mid-reply, at each step of each
// handshake: the client gives up with an error once the timeout has passed, never earlier.
TEST(SocketClientProxy, ProxyThatFallsSilentAtAnyStepIsGivenUp) {
    const std::string login = "proxy event Socks5 登录认证成功!";
    struct Case {
        const char* name;
        TProxy::TProxyType type;
        bool auth;
        // 1 << 20 is far more than a handshake sends, so with that value the fake stays silent.
        int expect;  // bytes the fake proxy waits for before it says its piece
        // In handshake order: 05 02 selects the user/password login, 01 00 accepts it. A list that
        // ends early leaves the client waiting at the next step.
        QList<QByteArray> reply;
        // psGetSupport while the method reply is due, psAuthing during the login, and psConnHost
        // for the answer to the connect request; HTTP and SOCKS4 have only that last wait.
        TProxy::TProxyState state;  // where the handshake stood when it was given up
        Events progress;
    } cases[] = {
        {"http, no reply", TProxy::ptHTTP11, false, 1 << 20, {}, TProxy::psConnHost, {up}},
        {"http, head without its blank line",
         TProxy::ptHTTP11,
         false,
         1,
         {"HTTP/1.1 200 OK\r\n"},
         TProxy::psConnHost,
         {up}},
        {"socks4, no reply", TProxy::ptSocks4, false, 1 << 20, {}, TProxy::psConnHost, {up}},
        {"socks4, half a reply",
         TProxy::ptSocks4,
         false,
         9,
         {QByteArray("\x00\x5a\x00", 3)},
         TProxy::psConnHost,
         {up}},
        {"socks5, no method reply", TProxy::ptSocks5, false, 1 << 20, {}, TProxy::psGetSupport, {up}},
        {"socks5, one byte of the method reply",
         TProxy::ptSocks5,
         false,
         3,
         {"\x05"},
         TProxy::psGetSupport,
         {up}},
        {"socks5, no login reply", TProxy::ptSocks5, true, 4, {"\x05\x02"}, TProxy::psAuthing, {up, methods}},
        {"socks5, no connect reply",
         TProxy::ptSocks5,
         false,
         3,
         {QByteArray("\x05\x00", 2)},
         TProxy::psConnHost,
         {up, methods}},
        {"socks5, no connect reply after the login",
         TProxy::ptSocks5,
         true,
         4,
         {"\x05\x02", QByteArray("\x01\x00", 2)},
         TProxy::psConnHost,
         {up, methods, login}},
        {"socks5, connect reply cut in the bound address",
         TProxy::ptSocks5,
         false,
         3,
         {QByteArray("\x05\x00", 2), QByteArray("\x05\x00\x00\x01\x7f\x00", 6)},
         TProxy::psConnHost,
         {up, methods}},
    };
    // The cases below set their own timeout, so the default is checked here on a fresh client.
    EXPECT_GT(TSocketClient().ProxyTimeout(), 0) << "by default a silent proxy must be given up too";
    // Milliseconds. Each of the ten cases has to wait it out in full, which adds up to about 3 s.
    constexpr int kTimeout = 300;
    for (const Case& c : cases) {
        ThroughScripted t(c.type, c.expect, c.reply);
        auto& [fake, client, rec] = t;
        // With credentials the greeting offers two methods and grows from 3 to 4 bytes, which is
        // why the login cases expect 4.
        if (c.auth) {
            client.Proxy().FProxyAuth = true;
            client.Proxy().FProxyUser = "user";
            client.Proxy().FProxyPass = "pass";
        }
        client.SetProxyTimeout(kTimeout);
        // Started before connect(), so the measured time includes the whole wait and cannot come
        // out shorter than the client's own timer.
        QElapsedTimer clock;
        clock.start();
        t.connect();
        ASSERT_TRUE(waitUntil([&] { return rec.proxyErrors > 0; }, 60000)) << c.name << ": " << rec.trace();
        // The 20 ms margin allows for a timer that fires slightly early: 280 ms passes, while
        // giving up at once does not.
        EXPECT_GE(clock.elapsed(), kTimeout - 20) << c.name;
        spin(50);  // nothing follows the error
        // Unlike a hang-up, a timeout adds no progress event of its own; the error directly
        // follows the last step reached.
        Events expected = c.progress;
        expected.push_back("proxy error 代理服务器应答超时!");
        EXPECT_EQ(rec.events, expected) << c.name;
        EXPECT_EQ(rec.proxyErrorStates, (std::vector<TProxy::TProxyState>{c.state})) << c.name;
        EXPECT_FALSE(client.Connected()) << c.name;
        EXPECT_EQ(client.Proxy().State(), TProxy::psDisconnect) << c.name;
    }
}

// Replies no real proxy gives, from the scripted listener: each is a proxy error with its text,
// the socket is released, and nothing reaches OnConnect or OnReceive.
TEST(SocketClientProxy, OddRepliesAreProxyErrorsAndReleaseTheSocket) {
    const std::string gone = "代理服务器未能连接目标服务器!";
    struct Case {
        const char* name;
        TProxy::TProxyType type;
        int expect;
        QByteArray reply;
        bool closeAfter;
        // The "methods" event comes once both bytes of the method reply are in and before they are
        // judged, so 04 00 and 05 ff show it while a single byte and a hang-up do not. The SSH
        // banner contains a blank line, so its head is complete and is refused for its content.
        Events events;
    } cases[] = {
        {"socks5, wrong version",
         TProxy::ptSocks5,
         3,
         QByteArray("\x04\x00server", 8),
         false,
         {up, methods, "proxy error Socks5 不支持提供的认证方法!"}},
        {"socks5, no acceptable method",
         TProxy::ptSocks5,
         3,
         "\x05\xff",
         false,
         {up, methods, "proxy error Socks5 不支持提供的认证方法!"}},
        {"socks5, one byte and a hang-up",
         TProxy::ptSocks5,
         3,
         "\x05",
         true,
         {up, "proxy event " + gone, "proxy error " + gone}},
        {"socks4, one byte and a hang-up",
         TProxy::ptSocks4,
         9,
         QByteArray("\x00", 1),
         true,
         {up, "proxy event " + gone, "proxy error " + gone}},
        {"http, a reply without HTTP/",
         TProxy::ptHTTP11,
         1,
         "SSH-2.0-OpenSSH_9.2\r\n\r\nserver",
         false,
         {up, "proxy error 代理服务器应答无效!"}},
    };
    for (const Case& c : cases) {
        // The whole reply goes out as one piece, so the word "server" after a bad reply is already
        // with the client when it rejects the reply, and must be dropped.
        ThroughScripted t(c.type, c.expect, {c.reply}, c.closeAfter);
        auto& [fake, client, rec] = t;
        t.connect();
        ASSERT_TRUE(waitUntil([&] { return rec.proxyErrors > 0; })) << c.name << ": " << rec.trace();
        spin(50);  // nothing follows the error
        EXPECT_EQ(rec.events, c.events) << c.name;
        EXPECT_TRUE(rec.received.isEmpty()) << c.name;
        EXPECT_FALSE(client.Connected()) << c.name;
        EXPECT_EQ(client.Proxy().State(), TProxy::psDisconnect) << c.name;
    }
}

TEST(SocketClientProxy, WrongReplyReleasesTheSocketAndDropsWhatFollows) {
    // 5b is the SOCKS4 code for a refused request. The 8 reply bytes and the 8 of "trailing"
    // arrive together, so the client holds surplus data at the moment it fails.
    ThroughScripted t(TProxy::ptSocks4, 9, {QByteArray("\x00\x5b\x00\x00\x00\x00\x00\x00trailing", 16)});
    auto& [fake, client, rec] = t;
    t.connect();
    ASSERT_TRUE(waitUntil([&] { return rec.proxyErrors == 1; })) << rec.trace();
    spin(100);
    EXPECT_EQ(rec.events, (Events{"proxy event 代理服务器连接成功!", "proxy error Socks4 连接失败!"}));
    EXPECT_TRUE(rec.received.isEmpty());
}

TEST(SocketClientProxy, HandlerThatDisconnectsOnConnectGetsNoStaleServerBytes) {
    ThroughScripted t(TProxy::ptSocks4, 9, {QByteArray("\x00\x5a\x00\x00\x00\x00\x00\x00server", 14)});
    auto& [fake, client, rec] = t;
    // Replaces the recorder's own handler, so no "connect" enters rec.events and the count is kept
    // by hand. The 6 bytes of "server" are already there when Disconnect() runs, so the client
    // must look at its state again after the handler returns.
    client.SetOnConnect([&rec](TSocketClient* c) {
        ++rec.connects;
        c->Disconnect();
    });
    t.connect();
    ASSERT_TRUE(waitUntil([&] { return rec.connects == 1; })) << rec.trace();
    spin(100);
    EXPECT_TRUE(rec.received.isEmpty());
    EXPECT_EQ(rec.disconnects + rec.socketErrors + rec.proxyErrors, 0) << rec.trace();
}

// ---- the client with its own reassembler ---------------------------------------------------

// Test packets: "VP", then the whole length as a little-endian 32-bit number, then the body.
QByteArray packet(const QByteArray& body) {
    QByteArray p("VP");
    // The length covers the 6 header bytes too: "first body" has 10, so the number is 16 and is
    // written as 10 00 00 00 in hex. An empty body gives 6.
    const quint32 len = quint32(6 + body.size());
    for (int i = 0; i < 4; ++i) p += char((len >> (8 * i)) & 0xff);
    return p + body;
}

struct Packets {
    QList<QByteArray> got;
    void attach(TSocketClientEx& c) {
        // Answers with the length of the whole packet, or 0 when the bytes do not begin with "VP".
        // It reads h[0] to h[5], so all six header bytes must be present.
        c.B2p().SetOnProcessPackageHeader([](TBuffToPackage&, const uint8_t* h, void*) -> uint32_t {
            if (h[0] != 'V' || h[1] != 'P') return 0;
            // Each byte is widened before the shift; as a plain int, a top byte of 128 or more
            // shifted by 24 would not fit.
            return uint32_t(h[2]) | uint32_t(h[3]) << 8 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 24;
        });
        c.B2p().SetOnFinishPack([this](TBuffToPackage&, const uint8_t* b, uint32_t n, void*) {
            // Makes a deep copy, header included, so the list does not depend on the reassembler's
            // buffer and can be compared with what packet() built.
            got.push_back(QByteArray(reinterpret_cast<const char*>(b), int(n)));
        });
    }
};

// A TSocketClientEx with test packets, connected to an echo server.
class SocketClientEx : public ::testing::Test {
protected:
    void SetUp() override {
        // The handlers are in place before connecting, and OnReceive is left unset on purpose:
        // setting it would divert the chunks from the reassembler.
        packets.attach(client);
        client.SetOnConnect([this](TSocketClient*) { ++connects; });
        connectOnce();
    }
    void connectOnce() {
        // Counts from the current value, so the same helper serves the first connection and a
        // reconnect within a test.
        const int before = connects;
        client.Connect("127.0.0.1", echo.port());
        ASSERT_TRUE(waitUntil([&] { return connects == before + 1; }));
    }

    EchoServer echo;
    TSocketClientEx client;
    Packets packets;
    int connects = 0;
};

TEST_F(SocketClientEx, ChunksGoIntoTheReassemblerUnlessAReceiveHandlerIsSet) {
    // The packets have 16, 6 and 306 bytes, 328 together. Pieces of 1, 7, 13, 19 and so on start
    // at 0, 1, 8, 21: the first cuts a header after "V", and the third ends five bytes into the
    // second packet's header.
    const QList<QByteArray> sent = {packet("first body"), packet(""), packet(QByteArray(300, 'x'))};
    const QByteArray stream = sent[0] + sent[1] + sent[2];
    // Odd pieces, each echoed on its own, so headers and bodies arrive split.
    for (int pos = 0, step = 1; pos < stream.size(); pos += step, step += 6) {
        ASSERT_EQ(
            client.SendBuffer(stream.constData() + pos, int(std::min<qsizetype>(step, stream.size() - pos))),
            0);
        // Waits until this piece is back before sending the next, as TCP could otherwise join them
        // and the intended splits would be lost. The last piece is clipped, from 61 bytes to 48.
        ASSERT_TRUE(waitUntil([&] {
            return client.ReceivedBytes() >= quint64(std::min<qsizetype>(pos + step, stream.size()));
        }));
    }
    ASSERT_TRUE(waitUntil([&] { return packets.got.size() == 3; })) << packets.got.size();
    EXPECT_EQ(packets.got, sent);

    // With a receive handler the raw chunks go there instead.
    QByteArray raw;
    client.SetOnReceive([&](TSocketClient*, const char* b, int n) { raw.append(b, n); });
    ASSERT_EQ(client.SendBuffer(sent[0].constData(), int(sent[0].size())), 0);
    ASSERT_TRUE(waitUntil([&] { return raw == sent[0]; }));
    EXPECT_EQ(packets.got.size(), 3);
}

TEST_F(SocketClientEx, ANewConnectionStartsWithNoHeldBytes) {
    const QByteArray whole = packet("0123456789");
    ASSERT_EQ(client.SendBuffer(whole.constData(), 8), 0);  // half a packet, then the line drops
    // The 8 bytes, a header and "01", must have arrived before the reconnect, or there would be
    // nothing held to discard.
    ASSERT_TRUE(waitUntil([&] { return client.ReceivedBytes() == 8; }));

    connectOnce();
    // Were the old 8 bytes still held, they and the first 8 of this send would form a false
    // 16-byte packet, and the comparison below would fail.
    ASSERT_EQ(client.SendBuffer(whole.constData(), int(whole.size())), 0);
    ASSERT_TRUE(waitUntil([&] { return !packets.got.isEmpty(); }));
    spin(50);
    EXPECT_EQ(packets.got, QList<QByteArray>{whole});
}

}  // namespace
