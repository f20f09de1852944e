#include "socketClient.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>

#include <time.h>

#include "gbkText.h"

namespace {

constexpr const char* kProxyTimedOut = "代理服务器应答超时!";

// Milliseconds since boot in 32 bits, wrapping like the tick count the rates were defined on.
quint32 tickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
}

// Handlers belong to the owner; an exception escaping one must not unwind the socket layer.
template <class F, class... Args>
void raise(const F& handler, Args&&... args) {
    if (!handler) return;
    try {
        handler(std::forward<Args>(args)...);
    } catch (...) {
    }
}

std::string hostBytes(const QString& host) {
    return platform::utf8ToGbk(host.toStdString());
}

}  // namespace

TSocketClient::TSocketClient(QObject* AOwner) : QObject(AOwner) {
    FHeartBeatTimer.setInterval(kDefaultHeartBeatInterval);
    connect(&FHeartBeatTimer, &QTimer::timeout, this, [this] { DoHeartBeat(); });
    FProxyTimer.setSingleShot(true);
    connect(&FProxyTimer, &QTimer::timeout, this, [this] { ProxyTimedOut(); });
}

TSocketClient::~TSocketClient() {
    FHeartBeatTimer.stop();
    TSocketClient::FreeRes();
}

bool TSocketClient::UsesProxy() const {
    return FProxy.FProxyType >= TProxy::ptHTTP11 && FProxy.FProxyType <= TProxy::ptSocks5;
}

void TSocketClient::Connect() {
    Connect(FHost, FPort);
}

void TSocketClient::Connect(const QString& AHost, quint16 APort) {
    if (FConnected || FSocket || FLookupId >= 0) FreeRes();
    FProxy.SetState(TProxy::psDisconnect);
    FHost = AHost;
    FPort = APort;
    FViaProxy = UsesProxy();
    if (!FViaProxy) return StartSocket(FHost, FPort);

    FProxy.FAddrInfo_SockAddr = sockaddr_in{};
    QHostAddress literal;
    if (!ResolveTargetLocally() ||
        (literal.setAddress(FHost) && literal.protocol() != QAbstractSocket::IPv4Protocol)) {
        StartSocket(QString::fromStdString(platform::gbkToUtf8(FProxy.FProxyHost)), FProxy.FProxyPort);
    } else if (literal.protocol() == QAbstractSocket::IPv4Protocol) {
        QHostInfo info;
        info.setAddresses({literal});
        TargetResolved(info);
    } else {
        // The target's name is looked up without blocking; a failure leaves the name to the proxy.
        const quint64 generation = FGeneration;
        FLookupId = QHostInfo::lookupHost(FHost, this, [this, generation](const QHostInfo& info) {
            if (generation != FGeneration) return;
            FLookupId = -1;
            TargetResolved(info);
        });
    }
}

void TSocketClient::TargetResolved(const QHostInfo& info) {
    for (const QHostAddress& a : info.addresses()) {
        bool ok = false;
        const quint32 v4 = a.toIPv4Address(&ok);
        if (!ok) continue;
        sockaddr_in& sa = FProxy.FAddrInfo_SockAddr;
        sa.sin_family = AF_INET;
        sa.sin_port = htons(FPort);
        sa.sin_addr.s_addr = htonl(v4);
        break;
    }
    StartSocket(QString::fromStdString(platform::gbkToUtf8(FProxy.FProxyHost)), FProxy.FProxyPort);
}

void TSocketClient::StartSocket(const QString& host, quint16 port) {
    FSocket = new QTcpSocket(this);
    FSocket->setProxy(QNetworkProxy::NoProxy);
    QTcpSocket* s = FSocket;
    connect(s, &QTcpSocket::connected, this, [this] { SocketConnected(); });
    connect(s, &QTcpSocket::readyRead, this, [this] { DoReceive(); });
    connect(s, &QTcpSocket::disconnected, this, [this] { SocketDisconnected(); });
    connect(s, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { SocketError(int(e)); });
    connect(s, &QTcpSocket::bytesWritten, this, [this](qint64 n) {
        FSentBytes += quint64(n);
        DoSend();
    });
    FProxy.SetState(TProxy::psConnecting);
    s->connectToHost(host, port, QIODevice::ReadWrite,
                     FIPVersion == ipVer6 ? QAbstractSocket::AnyIPProtocol : QAbstractSocket::IPv4Protocol);
}

void TSocketClient::Disconnect() {
    FreeRes();
}

void TSocketClient::FreeRes() {
    ++FGeneration;
    FProxyTimer.stop();
    if (FLookupId >= 0) {
        QHostInfo::abortHostLookup(FLookupId);
        FLookupId = -1;
    }
    if (FSocket) {
        QTcpSocket* s = FSocket;
        FSocket = nullptr;
        s->disconnect(this);
        // What the kernel takes now still goes out and counts as sent; the rest is dropped uncounted.
        const qint64 pending = s->bytesToWrite();
        s->flush();
        FSentBytes += quint64(pending - s->bytesToWrite());
        s->abort();
        s->deleteLater();
    }
    FConnected = false;
    FProxy.Reset();
}

void TSocketClient::SocketConnected() {
    if (!FViaProxy) FProxy.SetState(TProxy::psConnected);
    DoConnect();
}

void TSocketClient::DoConnect() {
    if (!FViaProxy || FProxy.State() == TProxy::psConnected) {
        FConnected = true;
        raise(FOnConnect, this);
        return;
    }
    if (FProxyTimeout > 0) FProxyTimer.start(FProxyTimeout);
    Apply(FProxy.Start(hostBytes(FHost), FPort));
}

// Carries out the handshake's actions in order, stopping as soon as one released the socket
// (an error, or a handler that disconnected or reconnected).
void TSocketClient::Apply(const TProxy::TActions& actions) {
    const quint64 generation = FGeneration;
    for (const TProxy::TAction& a : actions) {
        if (generation != FGeneration) return;
        switch (a.Kind) {
            case TProxy::TAction::akSend:
                if (int rc = Write(a.Data.data(), qint64(a.Data.size())); rc != 0) {
                    FreeRes();
                    DoError(rc);
                    return;
                }
                break;
            case TProxy::TAction::akEvent:
                DoProxyEvent(a.State, QString::fromStdString(a.Data));
                break;
            case TProxy::TAction::akError:
                DoProxyError(a.State, QString::fromStdString(a.Data));
                if (generation == FGeneration) FreeRes();
                return;
            case TProxy::TAction::akConnected:
                FProxyTimer.stop();
                DoConnect();
                break;
            case TProxy::TAction::akServerData:
                DispatchReceive(a.Data.data(), int(a.Data.size()));
                break;
        }
    }
}

void TSocketClient::ProxyTimedOut() {
    if (!FSocket || !FViaProxy || FProxy.State() == TProxy::psConnected) return;
    const quint64 generation = FGeneration;
    DoProxyError(FProxy.State(), QString::fromUtf8(kProxyTimedOut));
    if (generation == FGeneration) FreeRes();
}

void TSocketClient::DoReceive() {
    QTcpSocket* s = FSocket;
    if (!s) return;
    const quint64 generation = FGeneration;
    // Qt has buffered everything that arrived; it is handed on in chunks of at most 128 KB.
    char buffer[kReceiveChunk];
    while (generation == FGeneration && s->bytesAvailable() > 0) {
        const qint64 n = s->read(buffer, sizeof buffer);
        if (n < 0) {
            FErrorText = s->errorString();
            const int code = int(s->error());
            FreeRes();
            DoError(code);
            return;
        }
        if (n == 0) return;
        FReceivedBytes += quint64(n);
        if (FViaProxy && FProxy.State() != TProxy::psConnected)
            Apply(FProxy.Receive(buffer, size_t(n)));
        else
            DispatchReceive(buffer, int(n));
    }
}

void TSocketClient::DispatchReceive(const char* Buffer, int Length) {
    raise(FOnReceive, this, Buffer, Length);
}

void TSocketClient::SocketDisconnected() {
    DoReceive();  // bytes that came with the close are delivered before it
    if (FSocket) DoDisconnect();
}

void TSocketClient::DoDisconnect() {
    FConnected = false;
    if (FViaProxy && FProxy.State() != TProxy::psConnected) {
        // Reported at once as a proxy failure: the login must not wait for a tunnel that is gone.
        Apply(FProxy.Closed());
        return;
    }
    FProxy.SetState(TProxy::psDisconnect);
    raise(FOnDisconnect, this);
}

void TSocketClient::SocketError(int code) {
    // A peer's close is reported by disconnected(), which follows.
    if (code == int(QAbstractSocket::RemoteHostClosedError)) return;
    if (FSocket) FErrorText = FSocket->errorString();
    FreeRes();
    DoError(code);
}

// Empty on purpose: the socket's own buffer sends whatever SendBuffer could not write at once.
void TSocketClient::DoSend() {}

void TSocketClient::DoError(int ErrorCode) {
    raise(FOnSocketError, this, ErrorCode);
}

void TSocketClient::DoProxyError(TProxy::TProxyState State, const QString& Text) {
    raise(FOnProxyError, this, State, Text);
}

void TSocketClient::DoProxyEvent(TProxy::TProxyState State, const QString& Text) {
    raise(FOnProxyEvent, this, State, Text);
}

int TSocketClient::Write(const char* data, qint64 len) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState) {
        FErrorText = QStringLiteral("not connected");
        return secNotConnected;
    }
    if (FSocket->bytesToWrite() + len > FSendBacklogLimit) {
        FErrorText = QStringLiteral("send queue full: the peer takes no data");
        return secSendBacklog;
    }
    if (FSocket->write(data, len) != len) {
        FErrorText = FSocket->errorString();
        return secWriteFailed;
    }
    return 0;
}

int TSocketClient::SimpSend(const void* Buffer, int Length) {
    if (Length < 0) return secWriteFailed;
    if (QThread::currentThread() != thread()) {
        // QTcpSocket is not thread-safe: the owner thread writes the copy.
        QByteArray copy(static_cast<const char*>(Buffer), Length);
        QMetaObject::invokeMethod(
            this, [this, copy] { Write(copy.constData(), copy.size()); }, Qt::QueuedConnection);
        return 0;
    }
    return Write(static_cast<const char*>(Buffer), Length);
}

int TSocketClient::SendBuffer(const void* Buffer, int Length) {
    if (Length < 0) return secWriteFailed;
    if (QThread::currentThread() != thread()) {
        QByteArray copy(static_cast<const char*>(Buffer), Length);
        QMetaObject::invokeMethod(
            this, [this, copy] { SendBuffer(copy.constData(), int(copy.size())); }, Qt::QueuedConnection);
        return 0;
    }
    const int rc = Write(static_cast<const char*>(Buffer), Length);
    if (rc != 0) DoError(rc);
    return rc;
}

void TSocketClient::BeginHeartBeat() {
    FHeartBeatTimer.start();
}
void TSocketClient::EndHeartBeat() {
    FHeartBeatTimer.stop();
}
int TSocketClient::GetHeartBeatInterval() const {
    return FHeartBeatTimer.interval();
}
void TSocketClient::SetHeartBeatInterval(int Ms) {
    FHeartBeatTimer.setInterval(Ms);
}

void TSocketClient::DoHeartBeat() {
    if (!FConnected || !FOnHeartBeat) return;
    if (FViaProxy && FProxy.State() != TProxy::psConnected) return;
    raise(FOnHeartBeat, this);
}

float TSocketClient::Rate(const std::atomic<quint64>& total, quint64& last, quint32& ticks) {
    const quint32 now = tickCount();
    const quint32 elapsed = now - ticks;  // wraps like the tick count
    if (elapsed == 0) return 0.0f;        // no time to measure over: the next query covers this one
    const quint64 bytes = total.load();
    const quint64 diff = bytes >= last ? bytes - last : 0;
    ticks = now;
    last = bytes;
    return float(double(diff) / (double(elapsed) / 1000.0) / 1024.0);
}

float TSocketClient::GetReceiveKBPS() {
    return Rate(FReceivedBytes, FLastReceivedBytes, FReceiveTicks);
}
float TSocketClient::GetSendKBPS() {
    return Rate(FSentBytes, FLastSentBytes, FSendTicks);
}

void TSocketClient::ResetRecord() {
    FSentBytes = 0;
    FReceivedBytes = 0;
    // The previous query's totals go too, or the next rate would be taken over a negative count.
    FLastSentBytes = 0;
    FLastReceivedBytes = 0;
}

TSocketClientEx::TSocketClientEx(QObject* AOwner)
    : TSocketClient(AOwner), FB2p(std::make_unique<TBuffToPackage>(kHeaderLength, nullptr)) {}

TSocketClientEx::~TSocketClientEx() {
    // The socket goes first, while the reassembler it feeds still exists.
    TSocketClientEx::FreeRes();
}

void TSocketClientEx::DispatchReceive(const char* Buffer, int Length) {
    // Left idle on purpose in the terminal: its data module sets OnReceive and reassembles itself.
    if (OnReceiveAssigned()) return TSocketClient::DispatchReceive(Buffer, Length);
    FB2p->PushBuff(Buffer, uint32_t(Length));
}

void TSocketClientEx::FreeRes() {
    TSocketClient::FreeRes();
    FB2p->Reset();
}
