/*
 * Runs TCP servers on the loopback address that echo, stay silent or play a fixed script, all
 * driven by Qt signals in the thread that owns them. Nothing is accepted or answered unless that
 * thread's event loop runs. The echo and scripted servers also collect what clients sent in
 * FReceived, across all their connections.
 */
#include "testServers.h"

#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace testpeers {

namespace {
// The application object exists before any test builds a socket or a server.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app(); }
};
[[maybe_unused]] auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
}  // namespace

EchoServer::EchoServer(QByteArray greeting) : FGreeting(std::move(greeting)) {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
        while (QTcpSocket* s = FServer.nextPendingConnection()) {
            ++FConnections;
            s->setParent(&FServer);
            if (!FGreeting.isEmpty()) s->write(FGreeting);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // readAll() empties the socket's buffer, so the bytes are kept once for both the
                // record and the echo.
                const QByteArray bytes = s->readAll();
                FReceived += bytes;
                s->write(bytes);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

void EchoServer::closeAll() {
    for (QTcpSocket* s : FServer.findChildren<QTcpSocket*>()) s->disconnectFromHost();
}

SilentServer::SilentServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
        while (QTcpSocket* s = FServer.nextPendingConnection()) {
            ++FConnections;
            s->setParent(&FServer);
            s->setReadBufferSize(1);  // take (almost) nothing: the kernel buffers fill up
        }
    });
}

void SilentServer::closeAll() {
    // abort() closes at once and discards unsent data, with no closing handshake to wait for.
    for (QTcpSocket* s : FServer.findChildren<QTcpSocket*>()) s->abort();
}

ScriptedProxy::ScriptedProxy(int expect, QList<QByteArray> reply, int pauseMs, bool closeAfter) {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [=, this] {
        QTcpSocket* s = FServer.nextPendingConnection();
        if (!s) return;
        s->setParent(&FServer);
        auto started = std::make_shared<bool>(false);
        QObject::connect(s, &QTcpSocket::readyRead, s, [=, this] {
            FReceived += s->readAll();
            // TCP may split the request, so this waits for the total: with expect = 10, chunks of
            // 4 and 6 bytes start the script on the second. Later data is only recorded.
            if (*started || FReceived.size() < expect) return;
            *started = true;
            // One piece now, the next ones on a timer, each flushed on its own.
            auto next = std::make_shared<int>(0);
            auto* timer = new QTimer(s);
            auto step = [=] {
                if (*next < reply.size()) {
                    s->write(reply[(*next)++]);
                    s->flush();
                }
                // Tested right after the write, so the last piece and the close fall in the same
                // step. An empty reply gets here on the first call and sends nothing.
                if (*next == reply.size()) {
                    timer->stop();
                    if (closeAfter) s->disconnectFromHost();
                }
            };
            QObject::connect(timer, &QTimer::timeout, s, step);
            timer->start(pauseMs);
            step();
        });
    });
}

}  // namespace testpeers
