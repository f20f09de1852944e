#pragma once
// The update program's HTTP/1.1 GET client: a first-in first-out queue of requests with at most
// one on the wire, over one kept-alive connection (directly or through any proxy of the socket
// client), body pieces handed to the owner as they arrive.
#include <QString>
#include <QTimer>

#include <functional>

#include "HttpClientCore.h"
#include "socketClient.h"

class TKelvHttpClient : public TSocketClient {
    Q_OBJECT

public:
    // Codes of our own on OnGetFail besides 0 (the server closed the connection mid-response)
    // and the socket's error codes.
    static constexpr int kBadResponse = 2001;  // the bytes could not be read as HTTP responses
    static constexpr int kTimedOut = 2002;     // no byte within the response time-out
    static constexpr int kBadUrl = 2003;       // a URL that is not http://host[:port]/path
    static constexpr int kProxyFailed = 2004;  // the proxy refused or failed its handshake
    static constexpr int kDefaultResponseTimeout = 30000;

    using TKelvHttpGetFailEvent = std::function<void(QObject* Sender, int SocketError, const QString& Text)>;

    explicit TKelvHttpClient(QObject* AOwner = nullptr);
    ~TKelvHttpClient() override;

    void Get(const QString& AURL, const QString& AFile, const QString& AURLMD5, const QString& ADestMD5,
             void* AExtPtr, int AID, int AFrom, int ATo, const QString& AReferer = {},
             const QString& ACookie = {});
    void Get(const QString& AURL, const QString& AFile, const QString& AURLMD5, const QString& ADestMD5,
             int AID, int AFrom, int ATo, const QString& AReferer = {}, const QString& ACookie = {});
    // Sends the head of the queue when nothing is awaited (connecting first when needed).
    void SendNextRequest();
    // Drops every queued request and the connection, silently.
    void Cancel();

    TKelvBuffToHttpResponse& B2P() { return FB2P; }
    void SetOnFinishPack(TKelvBuffToHttpResponse::TFinishPackEvent e) { FB2P.SetOnFinishPack(std::move(e)); }
    void SetOnGetFail(TKelvHttpGetFailEvent e) { FOnGetFail = std::move(e); }
    // Time without a byte while a response is awaited (or a connection is being made) after
    // which the request fails with kTimedOut.
    void SetResponseTimeout(int ms) { FResponseTimeout = ms; }
    int ResponseTimeout() const { return FResponseTimeout; }
    // How many connections the client has opened (for the log and the tests).
    int ConnectCount() const { return FConnectCount; }

private:
    void OnConnected();
    void Recv(const char* Buffer, int Length);
    void Closed();
    void Failed(int code, const QString& text);
    void OpenFor(const TKelvHttpMission& m);
    void ArmTimer();

    TKelvBuffToHttpResponse FB2P;
    TKelvHttpGetFailEvent FOnGetFail;
    QTimer FTimer;
    int FResponseTimeout = kDefaultResponseTimeout;
    bool FConnecting = false;
    std::string FConnHost;  // where the open (or opening) connection goes
    uint16_t FConnPort = 0;
    int FConnectCount = 0;
};
