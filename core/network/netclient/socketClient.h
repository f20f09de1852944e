#pragma once
// The terminal's TCP client: event-driven over a QTcpSocket on the thread that owns it (the main
// thread), reaching its server directly or through an HTTP CONNECT, SOCKS4, SOCKS4A or SOCKS5
// proxy. The proxy handshakes are our own code over the raw stream (TProxy); Qt's own proxy
// support is switched off for the socket.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>

#include "BuffToPackage.h"
#include "proxyHandshake.h"

#include <memory>

class QTcpSocket;
class QHostInfo;

class TSocketClient : public QObject {
    Q_OBJECT

public:
    enum TIPVersion : uint8_t { ipVer4 = 0, ipVer6 = 1 };

    // Codes raised on OnSocketError: QAbstractSocket::SocketError values, and these of our own.
    static constexpr int secNotConnected = 1001;  // a send with no connection
    static constexpr int secSendBacklog = 1002;   // the peer takes nothing and the send queue is full
    static constexpr int secWriteFailed = 1003;   // the socket refused the bytes

    using TConnectEvent = std::function<void(TSocketClient* Sender)>;
    using TDisconnectEvent = std::function<void(TSocketClient* Sender)>;
    // The buffer is the client's own and valid only during the call: copy what is kept.
    using TReceiveEvent = std::function<void(TSocketClient* Sender, const char* Buffer, int Length)>;
    using TSendEvent = std::function<void(TSocketClient* Sender, const char* Buffer, int Length)>;
    using TProxyErrorEvent =
        std::function<void(TSocketClient* Sender, TProxy::TProxyState State, const QString& Text)>;
    using TSocketErrorEvent = std::function<void(TSocketClient* Sender, int ErrorCode)>;

    static constexpr int kReceiveChunk = 128 * 1024;
    static constexpr int kDefaultHeartBeatInterval = 20000;
    static constexpr int kDefaultProxyTimeout = 30000;
    static constexpr qint64 kDefaultSendBacklogLimit = 16 * 1024 * 1024;

    explicit TSocketClient(QObject* AOwner = nullptr);
    ~TSocketClient() override;

    // Starts a connection; the outcome arrives as OnConnect, OnSocketError or OnProxyError.
    // A connection that exists is released first, without OnDisconnect.
    void Connect(const QString& AHost, quint16 APort);
    void Connect();
    // Releases the connection silently.
    void Disconnect();

    // Hands the bytes to the socket; they are counted as sent once the socket has written them.
    // 0 on success; otherwise OnSocketError is raised and its code returned. From another
    // thread the bytes are copied and handed to the owner thread, and 0 is returned: a failure
    // there is raised on OnSocketError.
    int SendBuffer(const void* Buffer, int Length);
    // As SendBuffer, but a failure is only returned, never raised.
    int SimpSend(const void* Buffer, int Length);

    void BeginHeartBeat();
    void EndHeartBeat();
    int GetHeartBeatInterval() const;
    void SetHeartBeatInterval(int Ms);

    // Kilobytes per second since the previous query of the same direction.
    float GetReceiveKBPS();
    float GetSendKBPS();
    void ResetRecord();
    quint64 SentBytes() const { return FSentBytes.load(); }
    quint64 ReceivedBytes() const { return FReceivedBytes.load(); }

    bool Connected() const { return FConnected.load(); }
    QString Host() const { return FHost; }
    void SetHost(const QString& AHost) { FHost = AHost; }
    quint16 Port() const { return FPort; }
    void SetPort(quint16 APort) { FPort = APort; }
    TProxy& Proxy() { return FProxy; }
    const TProxy& Proxy() const { return FProxy; }
    QObject* GetOwner() const { return parent(); }
    TIPVersion IPVersion() const { return FIPVersion; }
    void SetIPVersion(TIPVersion V) { FIPVersion = V; }
    // Text of the last socket error, for the log.
    QString ErrorText() const { return FErrorText; }
    // A proxy that does not finish its handshake within this time is given up (0: wait forever).
    int ProxyTimeout() const { return FProxyTimeout; }
    void SetProxyTimeout(int Ms) { FProxyTimeout = Ms; }
    // Bytes the peer has not taken yet beyond which a send is refused.
    qint64 SendBacklogLimit() const { return FSendBacklogLimit; }
    void SetSendBacklogLimit(qint64 Bytes) { FSendBacklogLimit = Bytes; }

    void SetOnConnect(TConnectEvent E) { FOnConnect = std::move(E); }
    void SetOnDisconnect(TDisconnectEvent E) { FOnDisconnect = std::move(E); }
    void SetOnReceive(TReceiveEvent E) { FOnReceive = std::move(E); }
    void SetOnSend(TSendEvent E) { FOnSend = std::move(E); }
    void SetOnProxyError(TProxyErrorEvent E) { FOnProxyError = std::move(E); }
    void SetOnSocketError(TSocketErrorEvent E) { FOnSocketError = std::move(E); }
    void SetOnHeartBeat(TConnectEvent E) { FOnHeartBeat = std::move(E); }
    void SetOnProxyEvent(TProxyErrorEvent E) { FOnProxyEvent = std::move(E); }

protected:
    virtual void DoHeartBeat();
    virtual void FreeRes();
    virtual void DoConnect();
    virtual void DoDisconnect();
    virtual void DoReceive();
    virtual void DoSend();
    virtual void DoError(int ErrorCode);
    virtual void DoProxyError(TProxy::TProxyState State, const QString& Text);
    virtual void DoProxyEvent(TProxy::TProxyState State, const QString& Text);
    // Whether the target's host name is resolved here for a SOCKS4A or SOCKS5 proxy; when it is
    // not, the proxy gets the name.
    virtual bool ResolveTargetLocally() const { return true; }

    // Where server bytes go: OnReceive here.
    virtual void DispatchReceive(const char* Buffer, int Length);
    bool OnReceiveAssigned() const { return bool(FOnReceive); }

private:
    bool UsesProxy() const;
    void StartSocket(const QString& host, quint16 port);
    void TargetResolved(const QHostInfo& info);
    void Apply(const TProxy::TActions& actions);
    int Write(const char* data, qint64 len);
    void SocketConnected();
    void SocketDisconnected();
    void SocketError(int code);
    void ProxyTimedOut();
    float Rate(const std::atomic<quint64>& total, quint64& last, quint32& ticks);

    QTcpSocket* FSocket = nullptr;
    quint64 FGeneration = 0;  // changes whenever the socket is released: stale work sees it
    int FLookupId = -1;
    bool FViaProxy = false;  // this connection runs a proxy handshake
    QString FHost;
    quint16 FPort = 0;
    TProxy FProxy;
    TIPVersion FIPVersion = ipVer4;
    std::atomic<bool> FConnected{false};
    QTimer FHeartBeatTimer;
    QTimer FProxyTimer;
    int FProxyTimeout = kDefaultProxyTimeout;
    qint64 FSendBacklogLimit = kDefaultSendBacklogLimit;
    QString FErrorText;

    std::atomic<quint64> FSentBytes{0};
    std::atomic<quint64> FReceivedBytes{0};
    quint64 FLastSentBytes = 0;
    quint64 FLastReceivedBytes = 0;
    quint32 FSendTicks = 0;
    quint32 FReceiveTicks = 0;

    TConnectEvent FOnConnect;
    TReceiveEvent FOnReceive;
    TDisconnectEvent FOnDisconnect;
    TSendEvent FOnSend;
    TProxyErrorEvent FOnProxyError;
    TSocketErrorEvent FOnSocketError;
    TConnectEvent FOnHeartBeat;
    TProxyErrorEvent FOnProxyEvent;
};

// The socket client with a packet reassembler of its own (header length 6): a received chunk
// goes to OnReceive when a handler is set, else into the reassembler.
class TSocketClientEx : public TSocketClient {
    Q_OBJECT

public:
    static constexpr uint32_t kHeaderLength = 6;

    explicit TSocketClientEx(QObject* AOwner = nullptr);
    ~TSocketClientEx() override;

    TBuffToPackage& B2p() { return *FB2p; }

protected:
    void DispatchReceive(const char* Buffer, int Length) override;
    // Bytes held from a dropped connection are no start of the next one's first packet.
    void FreeRes() override;

private:
    std::unique_ptr<TBuffToPackage> FB2p;
};

// The socket client with the port of a peer-to-peer partner kept beside the server's.
class TP2PTcpClient : public TSocketClient {
    Q_OBJECT

public:
    explicit TP2PTcpClient(QObject* AOwner = nullptr) : TSocketClient(AOwner) {}

    quint16 P2PPort() const { return FP2PPort; }
    void SetP2PPort(quint16 Value) { FP2PPort = Value; }

private:
    quint16 FP2PPort = 0;
};
