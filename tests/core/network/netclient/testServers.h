#pragma once
// Loopback servers of the socket client's tests, in the test's own event loop on 127.0.0.1:
// an echo server, a listener that takes nothing, and a scripted stand-in for a proxy.
#include <QByteArray>
#include <QList>
#include <QTcpServer>

#include "peerProcess.h"

namespace testpeers {

// Echoes every byte back on each connection; says `greeting` first when it is set.
class EchoServer {
public:
    explicit EchoServer(QByteArray greeting = {});
    quint16 port() const { return FServer.serverPort(); }
    int connections() const { return FConnections; }
    // Every byte received, over all connections, in arrival order.
    QByteArray received() const { return FReceived; }
    // Closes every accepted connection from the server side.
    void closeAll();

private:
    QTcpServer FServer;
    QByteArray FGreeting;
    QByteArray FReceived;
    int FConnections = 0;
};

// A listener that accepts and never reads: the client's sends pile up.
class SilentServer {
public:
    SilentServer();
    quint16 port() const { return FServer.serverPort(); }
    int connections() const { return FConnections; }
    void closeAll();

private:
    QTcpServer FServer;
    int FConnections = 0;
};

// A scripted stand-in for a proxy, for the faults no real proxy produces: once `expect` bytes
// arrived it answers with each piece of `reply` in turn, `pauseMs` apart, and then closes the
// connection when `closeAfter` is set.
class ScriptedProxy {
public:
    ScriptedProxy(int expect, QList<QByteArray> reply, int pauseMs, bool closeAfter);
    quint16 port() const { return FServer.serverPort(); }
    QByteArray received() const { return FReceived; }

private:
    QTcpServer FServer;
    QByteArray FReceived;
};

}  // namespace testpeers
