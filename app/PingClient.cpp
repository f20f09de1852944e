/*
 * Measures how long a server takes to answer one request, by an ICMP echo or by the opening of a
 * TCP connection. Ping looks the host name up, Resolved picks the transport, and the reply, a
 * socket error or the timer ends in Finish, which tears the request down and emits Replied.
 * Release raises FGeneration each time, so a lookup that answers for a dropped request is
 * recognised and ignored.
 */
#include "PingClient.h"

#include <QHostInfo>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "FrameworkLog.h"
#include "ICMPClient.h"

namespace {
// The echo data of the original client's requests.
constexpr int kPacketSize = 1024;
}  // namespace

QString PingReplyText(TPingStatus AStatus, int AMs) {
    if (AStatus == TPingStatus::psTimeout) return QString::fromUtf8("超时");
    // The clock counts whole milliseconds, so 0 means less than one.
    if (AMs <= 0) return QString::fromUtf8("<1 毫秒");
    return QString::number(AMs) + QString::fromUtf8(" 毫秒");
}

TPingClient::TPingClient(QObject* AOwner) : QObject(AOwner) {
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this,
            [this] { Finish(TPingStatus::psTimeout, QStringLiteral("no reply")); });
}

TPingClient::~TPingClient() {
    Release();
}

bool TPingClient::IcmpAvailable() {
    return icmpecho::Allowed();
}

void TPingClient::Release() {
    ++FGeneration;
    FTimer.stop();
    delete FNotifier;
    FNotifier = nullptr;
    // Closed after the notifier is gone, so that it never watches a closed descriptor number.
    if (FIcmpFd >= 0) ::close(FIcmpFd);
    FIcmpFd = -1;
    if (FTcp) {
        // Disconnected before the abort, so that no signal of the dropped socket reaches Finish.
        // deleteLater is needed because Release can run inside one of this socket's own signals.
        FTcp->disconnect(this);
        FTcp->abort();
        FTcp->deleteLater();
        FTcp = nullptr;
    }
    FBusy = false;
}

void TPingClient::Cancel() {
    Release();
}

void TPingClient::Ping(const QString& AHost, quint16 APort, int ASequence) {
    Release();
    FBusy = true;
    FSequence = ASequence;
    FPort = APort;
    FError.clear();
    FUsedIcmp = false;
    FClock.start();
    FTimer.start(FTimeout);  // the lookup counts against the timeout as well
    // Taken after Release has raised it, so it belongs to this request alone.
    const quint64 generation = FGeneration;
    QHostAddress literal;
    if (literal.setAddress(AHost)) {
        // Reported from the event loop like every other outcome, never from inside Ping.
        QTimer::singleShot(0, this, [this, generation, literal] { Resolved(generation, literal, {}); });
        return;
    }
    QHostInfo::lookupHost(AHost, this, [this, generation](const QHostInfo& info) {
        // Stays null when the lookup fails or gives only IPv6 addresses; Resolved turns that into
        // a request without a reply.
        QHostAddress v4;
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                v4 = a;
                break;
            }
        Resolved(generation, v4,
                 info.error() == QHostInfo::NoError ? QStringLiteral("no IPv4 address") : info.errorString());
    });
}

void TPingClient::Resolved(quint64 AGeneration, const QHostAddress& AAddress, const QString& AError) {
    if (AGeneration != FGeneration || !FBusy) return;
    if (AAddress.isNull()) {
        Finish(TPingStatus::psTimeout, AError);
        return;
    }
    // Restarted so that the time reported leaves the lookup out; FTimer is not restarted and still
    // covers both.
    FClock.start();
    // In pmAuto a failed ICMP start falls through to TCP, in pmIcmp it ends the request, and pmTcp
    // never tries ICMP.
    if (FMode != TMode::pmTcp && StartIcmp(AAddress)) return;
    if (FMode == TMode::pmIcmp) {
        Finish(TPingStatus::psTimeout, QStringLiteral("ICMP socket not allowed"));
        return;
    }
    StartTcp(AAddress);
}

bool TPingClient::StartIcmp(const QHostAddress& AAddress) {
    std::string why;
    const int fd = icmpecho::OpenEchoSocket(icmpecho::OpenSystemSocket, 0, &why);
    if (fd < 0) return false;
    std::vector<uint8_t> data(kPacketSize);
    // The pattern wraps with the byte: position 255 holds 255, position 256 holds 0 again.
    for (int i = 0; i < kPacketSize; ++i) data[size_t(i)] = static_cast<uint8_t>(i);
    // The sequence number is cut to 16 bits here and in IcmpReadable alike: 65537 is sent, and
    // expected back, as 1.
    const int e = icmpecho::SendEcho(fd, AAddress.toString().toStdString(),
                                     icmpecho::EchoRequest(static_cast<uint16_t>(FSequence), data));
    if (e != 0) {
        FError = QString::fromLocal8Bit(std::strerror(e));
        ::close(fd);
        return false;
    }
    FIcmpFd = fd;
    FUsedIcmp = true;
    FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TPingClient::IcmpReadable);
    return true;
}

void TPingClient::IcmpReadable() {
    // Room for the 8-byte ICMP header, the 1024 data bytes and 64 more.
    unsigned char buf[8 + kPacketSize + 64];
    for (;;) {
        const ssize_t n = ::recv(FIcmpFd, buf, sizeof buf, 0);
        if (n < 0) return;  // EAGAIN: wait for the next datagram
        // A late reply of an earlier request carries another sequence number: not ours.
        if (!icmpecho::IsEchoReply(std::span<const uint8_t>(buf, size_t(n)),
                                   static_cast<uint16_t>(FSequence)))
            continue;
        // Finish closes FIcmpFd, so the loop must not read again after it.
        Finish(TPingStatus::psReply);
        return;
    }
}

void TPingClient::StartTcp(const QHostAddress& AAddress) {
    FTcp = new QTcpSocket(this);
    // Through a proxy the time measured would be that of reaching the proxy.
    FTcp->setProxy(QNetworkProxy::NoProxy);
    connect(FTcp, &QTcpSocket::connected, this, [this] { Finish(TPingStatus::psReply); });
    // A refused or unreachable server gives no response time: it counts as no reply.
    connect(FTcp, &QTcpSocket::errorOccurred, this,
            [this] { Finish(TPingStatus::psTimeout, FTcp->errorString()); });
    FTcp->connectToHost(AAddress, FPort);
}

void TPingClient::Finish(TPingStatus AStatus, const QString& AError) {
    if (!FBusy) return;
    const int ms = static_cast<int>(FClock.elapsed());
    const int sequence = FSequence;
    if (AStatus != TPingStatus::psReply) {
        FError = AError;
        FrameworkLog(QStringLiteral("ping %1: %2").arg(sequence).arg(AError).toStdString());
    }
    Release();
    // Emitted last, from local copies: a slot may call Ping at once, and that new request must not
    // be torn down by this one.
    emit Replied(sequence, AStatus, ms);
}
