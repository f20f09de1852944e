/*
 * Carries window-style messages between processes of one user over local sockets. A message is a
 * head of four 32-bit numbers (Msg, WParam, LParam, DataLen) and the data; the reply is one 32-bit
 * number. SendWindowMessage blocks through connect, write and reply, while TMessageServer works
 * from Qt signals and hands complete messages to FHandler. Server names lie in RuntimeFolder, and
 * an empty name, meaning no usable folder, is turned down by both sides.
 */
#include "LocalMessage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace updateipc {

namespace {

// The result of mkdir does not matter, since an existing folder will do; what counts is the state
// found afterwards. lstat does not follow a link, so a link in that place is refused, as is a
// folder of another user, which matters under /tmp, where others can create names first.
bool privateFolder(const QByteArray& path) {
    ::mkdir(path.constData(), 0700);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::getuid()) return false;
    if (st.st_mode & 0077) ::chmod(path.constData(), 0700);
    return true;
}

void putHead(QByteArray& out, const TMessageHead& h) {
    // Little-endian on the wire whatever the host.
    for (uint32_t v : {h.Msg, h.WParam, h.LParam, h.DataLen})
        for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}

// Each byte goes through uint8_t first, because a signed char such as 0x81 would otherwise spread
// its sign over the upper bytes; 50 81 00 00 reads as 0x8150.
uint32_t le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

}  // namespace

// Both programs work out the folder for themselves, so they need the same XDG_RUNTIME_DIR to
// arrive at the same names.
QString RuntimeFolder() {
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    if (!base.isEmpty() && base.startsWith('/')) {
        QByteArray dir = base + "/velmora";
        if (privateFolder(dir)) return QString::fromLocal8Bit(dir);
    }
    QByteArray dir = "/tmp/velmora-" + QByteArray::number(uint(::getuid()));
    if (privateFolder(dir)) return QString::fromLocal8Bit(dir);
    return {};
}

QString UpdaterServerName() {
    QString d = RuntimeFolder();
    return d.isEmpty() ? QString() : d + "/TfmHttpDown";
}

QString MainWindowServerName(uint32_t appHandle) {
    QString d = RuntimeFolder();
    return d.isEmpty() ? QString() : d + "/TfmMarrowby." + QString::number(appHandle);
}

QString UpdaterLockFile() {
    QString d = RuntimeFolder();
    return d.isEmpty() ? QString() : d + "/HttpDown.lock";
}

bool UpdaterRunning() {
    const QString name = UpdaterLockFile();
    if (name.isEmpty()) return false;
    QLockFile lock(name);
    // Failure means a running updater just when someone else holds the lock; errors such as
    // missing write permission count as not running. A lock obtained here is given back at once so
    // that a starting updater is not kept out.
    if (!lock.tryLock(0)) return lock.error() == QLockFile::LockFailedError;
    lock.unlock();
    return false;
}

TPeerCred PeerCredentials(qintptr fd) {
    TPeerCred c;
    ucred uc{};
    socklen_t len = sizeof uc;
    if (fd >= 0 && ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &uc, &len) == 0) {
        c.pid = uc.pid;
        c.uid = uc.uid;
    }
    return c;
}

TSendResult SendWindowMessage(const QString& serverName, uint32_t msg, uint32_t wParam, uint32_t lParam,
                              const QByteArray& data, int timeoutMs) {
    TSendResult r;
    if (serverName.isEmpty()) {
        r.error = "no runtime folder";
        return r;
    }
    QLocalSocket s;
    s.connectToServer(serverName);
    if (!s.waitForConnected(timeoutMs)) {
        r.error = s.errorString();
        return r;
    }
    r.peer = PeerCredentials(s.socketDescriptor());
    QByteArray out;
    putHead(out, {msg, wParam, lParam, uint32_t(data.size())});
    out += data;
    s.write(out);
    // The clock starts after the connect, so write and reply share a second timeoutMs. max keeps
    // each wait at 1 ms or more, as Qt takes -1 for waiting without end.
    QElapsedTimer t;
    t.start();
    while (s.bytesToWrite() > 0) {
        if (!s.waitForBytesWritten(std::max<int>(1, timeoutMs - int(t.elapsed())))) {
            r.error = "message not taken: " + s.errorString();
            return r;
        }
    }
    QByteArray answer;
    while (answer.size() < 4) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(std::max<int>(1, timeoutMs - int(t.elapsed())))) {
            r.error = "no answer: " + s.errorString();
            return r;
        }
        answer += s.read(4 - answer.size());
    }
    // Set once the four bytes are in: a message that was written but not answered in time is
    // reported through error, although the other side may have acted on it.
    r.sent = true;
    r.result = int32_t(le32(answer.constData()));
    s.disconnectFromServer();
    return r;
}

TMessageServer::TMessageServer(QObject* parent) : QObject(parent) {
    connect(&FServer, &QLocalServer::newConnection, this, &TMessageServer::Accept);
}

TMessageServer::~TMessageServer() {
    Close();
}

bool ServerListening(const QString& serverName, int timeoutMs) {
    if (serverName.isEmpty()) return false;
    QLocalSocket probe;
    probe.connectToServer(serverName);
    const bool live = probe.waitForConnected(timeoutMs);
    probe.abort();
    return live;
}

bool TMessageServer::Listen(const QString& serverName) {
    if (serverName.isEmpty()) {
        FError = "no runtime folder";
        return false;
    }
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (FServer.listen(serverName)) return true;
    // A name left behind by a program that ended is taken over; a live one is not.
    QLocalSocket probe;
    probe.connectToServer(serverName);
    if (probe.waitForConnected(500)) {
        FError = "already in use: " + serverName;
        return false;
    }
    QLocalServer::removeServer(serverName);
    if (FServer.listen(serverName)) return true;
    FError = FServer.errorString();
    return false;
}

void TMessageServer::Close() {
    FServer.close();
}

void TMessageServer::Accept() {
    while (QLocalSocket* s = FServer.nextPendingConnection()) {
        s->setParent(this);
        const TPeerCred peer = PeerCredentials(s->socketDescriptor());
        if (peer.uid != ::getuid()) {
            s->abort();
            s->deleteLater();
            continue;
        }
        auto buf = std::make_shared<QByteArray>();
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, s, [this, s, buf, peer] {
            *buf += s->readAll();
            if (buf->size() < int(sizeof(TMessageHead))) return;
            TWindowMessage m;
            m.Msg = le32(buf->constData());
            m.WParam = le32(buf->constData() + 4);
            m.LParam = le32(buf->constData() + 8);
            const uint32_t len = le32(buf->constData() + 12);
            // Tested before waiting for the data, so an announced length near 4 GiB is cut off
            // early instead of filling buf.
            if (len > kMaxMessageData) {
                s->abort();
                return;
            }
            if (uint32_t(buf->size()) < sizeof(TMessageHead) + len) return;
            m.Data = buf->mid(sizeof(TMessageHead), len);
            m.Peer = peer;
            buf->clear();
            // The handler may run an event loop of its own, in which a sender that gave up is
            // disconnected and its socket deleted; alive then turns null and no answer is written.
            QPointer<QLocalSocket> alive(s);
            int32_t result = 0;
            if (FHandler) result = FHandler(m);  // may ask the user first
            if (!alive) return;
            QByteArray answer;
            for (int i = 0; i < 4; ++i) answer.append(char((uint32_t(result) >> (8 * i)) & 0xff));
            s->write(answer);
            s->flush();
        });
    }
}

}  // namespace updateipc
