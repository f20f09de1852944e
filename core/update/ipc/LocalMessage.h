#pragma once
// Window messages between the main program and the update program, over local sockets in the
// user's runtime folder: the update request record to the running update program (its socket is
// named after its window, "TfmHttpDown") and the update-ready question to the main window (named
// "TfmMarrowby." + the handle the main program passed on the command line). A message is a
// 16-byte head {Msg, WParam, LParam, DataLen} (little-endian 32-bit) and DataLen bytes; the
// answer is the 32-bit result. The receiver sees the sender's process credentials.
#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace updateipc {

#pragma pack(push, 1)
struct TMessageHead {
    uint32_t Msg;
    uint32_t WParam;
    uint32_t LParam;
    uint32_t DataLen;
};
#pragma pack(pop)
static_assert(sizeof(TMessageHead) == 16);

// Largest message body accepted (the request record is 4,120 bytes).
constexpr uint32_t kMaxMessageData = 64 * 1024;

struct TPeerCred {
    pid_t pid = 0;
    uid_t uid = uid_t(-1);
};

// $XDG_RUNTIME_DIR/velmora, or /tmp/velmora-<uid>; created private (0700) and refused when it
// belongs to another user or others may write into it. Empty when no such folder can be had.
QString RuntimeFolder();
QString UpdaterServerName();
QString MainWindowServerName(uint32_t appHandle);
// The single-instance lock of the update program (the named mutex "HttpDown").
QString UpdaterLockFile();

// Whether an update program of this user is running (it holds its lock): the main program then
// sends it an update request instead of starting another one.
bool UpdaterRunning();

struct TSendResult {
    bool sent = false;  // an answer came back
    int32_t result = 0;
    TPeerCred peer;  // the process that answered
    QString error;
};

// Whether a live program listens on the name (a connection is made and dropped at once).
bool ServerListening(const QString& serverName, int timeoutMs);

// Connects, sends and waits for the answer, each step at most `timeoutMs`.
TSendResult SendWindowMessage(const QString& serverName, uint32_t msg, uint32_t wParam, uint32_t lParam,
                              const QByteArray& data, int timeoutMs);

struct TWindowMessage {
    uint32_t Msg = 0;
    uint32_t WParam = 0;
    uint32_t LParam = 0;
    QByteArray Data;
    TPeerCred Peer;
};

// Listens on a name and answers each message with what the handler returns. Connections from
// another user are closed unanswered.
class TMessageServer : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<int32_t(const TWindowMessage&)>;
    explicit TMessageServer(QObject* parent = nullptr);
    ~TMessageServer() override;
    // Takes the name over from a server that no longer runs; false when a live one holds it.
    bool Listen(const QString& serverName);
    void Close();
    void SetHandler(THandler h) { FHandler = std::move(h); }
    QString ErrorText() const { return FError; }

private:
    void Accept();
    QLocalServer FServer;
    THandler FHandler;
    QString FError;
};

// Credentials of the process at the other end of a connected local socket.
TPeerCred PeerCredentials(qintptr socketDescriptor);

}  // namespace updateipc
