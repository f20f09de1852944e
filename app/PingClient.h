#pragma once
// One echo request at a time to a server: an unprivileged ICMP datagram socket where the system
// allows one (net.ipv4.ping_group_range), otherwise the time a TCP connection to the server's own
// port takes. Everything runs on the owner's event loop, so a dialog stays responsive; a reply
// is matched to its request by the sequence number it carries.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;
class QTcpSocket;

enum class TPingStatus { psReply, psTimeout };

// The text of the response-time column: a request without a reply is "超时" whatever time was
// measured; a reply faster than a millisecond is "<1 毫秒".
QString PingReplyText(TPingStatus AStatus, int AMs);

class TPingClient : public QObject {
    Q_OBJECT
public:
    enum class TMode { pmAuto, pmIcmp, pmTcp };

    explicit TPingClient(QObject* AOwner = nullptr);
    ~TPingClient() override;

    // Starts one request; a request still running is dropped without a reply.
    void Ping(const QString& AHost, quint16 APort, int ASequence);
    void Cancel();
    bool Busy() const { return FBusy; }

    int Timeout() const { return FTimeout; }
    void SetTimeout(int AMs) { FTimeout = AMs; }
    TMode Mode() const { return FMode; }
    void SetMode(TMode AMode) { FMode = AMode; }
    // Whether this process may open an ICMP datagram socket.
    static bool IcmpAvailable();
    // What the last request used (for the log and the tests).
    bool LastUsedIcmp() const { return FUsedIcmp; }
    // Why the last request got no reply, for the log.
    QString LastError() const { return FError; }

signals:
    void Replied(int ASequence, TPingStatus AStatus, int AMs);

private:
    void Resolved(quint64 AGeneration, const QHostAddress& AAddress, const QString& AError);
    bool StartIcmp(const QHostAddress& AAddress);
    void IcmpReadable();
    void StartTcp(const QHostAddress& AAddress);
    void Finish(TPingStatus AStatus, const QString& AError = {});
    void Release();

    TMode FMode = TMode::pmAuto;
    int FTimeout = 5000;
    quint64 FGeneration = 0;
    bool FBusy = false;
    bool FUsedIcmp = false;
    int FSequence = 0;
    quint16 FPort = 0;
    QString FError;
    QElapsedTimer FClock;
    QTimer FTimer;
    int FIcmpFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    QTcpSocket* FTcp = nullptr;
};
