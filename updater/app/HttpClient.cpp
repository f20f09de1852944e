/*
 * Queues GET requests and sends them one at a time over a connection that is kept open between
 * requests to the same host and port. Get() queues a request and calls SendNextRequest(), which
 * connects first when needed; OnConnected() calls it again, and so does the response reader FB2P
 * when it is ready for the next one. Received bytes go through Recv() to FB2P. Failures meet in
 * Failed(), which resets the reader and tells the owner. FConnecting and FB2P's waiting flag keep
 * a second request off the wire.
 */
#include "HttpClient.h"

#include "CodeSiteHelper.h"
#include "HttpUtils.h"
#include "gbkText.h"

TKelvHttpClient::TKelvHttpClient(QObject* AOwner) : TSocketClient(AOwner) {
    SetOnConnect([this](TSocketClient*) { OnConnected(); });
    SetOnReceive([this](TSocketClient*, const char* b, int n) { Recv(b, n); });
    SetOnDisconnect([this](TSocketClient*) { Closed(); });
    SetOnSocketError([this](TSocketClient*, int code) { Failed(code, ErrorText()); });
    SetOnProxyError([this](TSocketClient*, TProxy::TProxyState, const QString& text) {
        // The socket client releases the connection after this event.
        Failed(kProxyFailed, text);
    });
    FB2P.SetCheckReadyToList([this] { SendNextRequest(); });
    FB2P.SetOnHeader([](size_t headerLen, uint64_t bodyLen) {
        CodeSiteHelper::SafeSend(QString("Len: %1, header %2").arg(bodyLen).arg(headerLen));
    });
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // Disconnected first, so that a late answer cannot be read as the response to a later
        // request.
        Disconnect();
        Failed(kTimedOut, "no answer within " + QString::number(FResponseTimeout) + " ms");
    });
}

TKelvHttpClient::~TKelvHttpClient() {
    FTimer.stop();
    FB2P.Clear();
}

void TKelvHttpClient::Get(const QString& AURL, const QString& AFile, const QString& AURLMD5,
                          const QString& ADestMD5, int AID, int AFrom, int ATo, const QString& AReferer,
                          const QString& ACookie) {
    Get(AURL, AFile, AURLMD5, ADestMD5, nullptr, AID, AFrom, ATo, AReferer, ACookie);
}

void TKelvHttpClient::Get(const QString& AURL, const QString& AFile, const QString& AURLMD5,
                          const QString& ADestMD5, void* AExtPtr, int AID, int AFrom, int ATo,
                          const QString& AReferer, const QString& ACookie) {
    auto m = std::make_unique<TKelvHttpMission>();
    const std::string url = AURL.toStdString();
    std::string path;
    if (!SplitUrl(url, m->Host, m->Port, path)) {
        // Reported even with nothing queued: the caller is waiting for this request.
        CodeSiteHelper::SafeSend("bad URL: " + AURL);
        // The handler runs before Get() returns, so a caller that queues several requests has to
        // check after each call whether its run was ended.
        if (FOnGetFail) FOnGetFail(this, kBadUrl, "bad URL: " + AURL);
        return;
    }
    m->ExtPtr = AExtPtr;
    m->URL = url;
    m->ID = AID;
    m->URLMD5 = AURLMD5.toStdString();
    m->DestMD5 = ADestMD5.toStdString();
    m->DestFile = AFile.toStdString();
    m->iFrom = AFrom;
    m->iTo = ATo;
    // The size sent later is that of these GBK bytes, which differs from the UTF-8 size when a
    // path, referer or cookie holds Chinese text.
    m->HTTP_Request = platform::utf8ToGbk(
        BuildRequest(m->Host, m->Port, path, AFrom, ATo, AReferer.toStdString(), ACookie.toStdString()));
    FB2P.Enqueue(std::move(m));
    SendNextRequest();
}

void TKelvHttpClient::OpenFor(const TKelvHttpMission& m) {
    FConnHost = m.Host;
    FConnPort = m.Port;
    FConnecting = true;
    ++FConnectCount;
    ArmTimer();
    Connect(QString::fromStdString(m.Host), m.Port);
}

void TKelvHttpClient::ArmTimer() {
    // Starting a running timer begins its interval again, so the limit counts silence, not the
    // whole download: with 30000 ms, a server that sends something each 20 seconds does not time
    // out.
    if (FResponseTimeout > 0) FTimer.start(FResponseTimeout);
}

void TKelvHttpClient::SendNextRequest() {
    TKelvHttpMission* head = FB2P.Head();
    if (!head) {
        FTimer.stop();
        return;
    }
    // Called from several events, so a call that comes while a request is out or a connection is
    // being made has to do nothing.
    if (FB2P.WaitForResponse() || FConnecting) return;
    if (Connected() && (head->Host != FConnHost || head->Port != FConnPort)) Disconnect();
    if (!Connected()) {
        OpenFor(*head);
        return;
    }
    ++head->Attempts;
    // Set before the bytes go out, so that a nested call during SendBuffer() stops at the check
    // above.
    FB2P.SetWaitForResponse(true);
    ArmTimer();
    if (SendBuffer(head->HTTP_Request.data(), int(head->HTTP_Request.size())) != 0) {
        // The socket client has raised its error: Failed() has run.
        return;
    }
}

void TKelvHttpClient::Cancel() {
    FTimer.stop();
    FB2P.Clear();
    FConnecting = false;
    Disconnect();
}

void TKelvHttpClient::OnConnected() {
    // Has to be cleared before SendNextRequest(), which returns at once while a connection is
    // being made.
    FConnecting = false;
    FB2P.Reset();
    SendNextRequest();
}

void TKelvHttpClient::Recv(const char* Buffer, int Length) {
    CodeSiteHelper::SafeSendHex(QString::number(Length), Buffer, Length);
    if (FB2P.WaitForResponse()) ArmTimer();
    if (!FB2P.PushBuff(Buffer, size_t(Length))) {
        const QString why = QString::fromStdString(FB2P.LastError());
        Disconnect();
        FB2P.Reset();
        Failed(kBadResponse, why);
    }
}

void TKelvHttpClient::Closed() {
    FConnecting = false;
    TKelvHttpMission* head = FB2P.Head();
    if (FB2P.WaitForResponse() && head) {
        // A kept-alive connection the server closed just as the request went out: sent once more
        // on a new connection. A close inside a response is a failure.
        const bool nothingYet = !FB2P.InResponse();
        Disconnect();
        FB2P.Reset();
        // Attempts goes up at each send, so a request that reaches 2 is not sent a third time.
        if (nothingYet && head->Attempts < 2) {
            SendNextRequest();
            return;
        }
        Failed(0, "the server closed the connection");
        return;
    }
    // Closed between requests: the next request opens a new connection.
    Disconnect();
    FB2P.Reset();
    if (FB2P.Head()) SendNextRequest();
}

void TKelvHttpClient::Failed(int code, const QString& text) {
    FTimer.stop();
    FConnecting = false;
    // Reset() leaves the queue in place: the failed request is still its head when the handler
    // runs, and the handler decides whether to call Cancel().
    FB2P.Reset();
    CodeSiteHelper::SafeSend(QString("HTTP failure %1: %2").arg(code).arg(text));
    // With nothing asked for, a dropped idle connection concerns nobody.
    if (!FB2P.Head()) return;
    if (FOnGetFail) FOnGetFail(this, code, text);
}
