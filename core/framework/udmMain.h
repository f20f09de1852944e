#pragma once
// The data module: opens the local store of both markets when created, loads the two protocol
// plug-ins and wires the second-generation one to the reassembler, the request-send hook and
// the socket client, logs in with a 5,000 ms time limit, applies the look, and hands the update
// check to the update program after each accepted login.
//
// Everything here runs on the main thread. A lost connection or a socket error is posted to the
// main window as WM_RELOGIN (queued): the socket's own signal never runs a dialog.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct TGridStyle;
class TEditRepository;
class TBuffToPackage;
class TPluginLib;
class TSocketClient;

class TdmMain : public QObject {
    Q_OBJECT

public:
    static constexpr int kLoginTimeoutMs = 5000;

    // Opens the log (Log/ of the program folder, unless the process has one) and then the local
    // store of both markets under the program folder; both stay until the module goes.
    explicit TdmMain(QObject* parent = nullptr);
    // The same under AProgramDir (tests, or a program folder other than the executable's).
    TdmMain(const std::filesystem::path& AProgramDir, QObject* parent);
    ~TdmMain() override;
    TdmMain(const TdmMain&) = delete;
    TdmMain& operator=(const TdmMain&) = delete;

    // Both protocol plug-ins, reassembler, send hook, socket client. False, with the reason
    // shown (AppMessageBox) and logged, when the store could not be opened or a protocol library
    // or its class is missing: start-up must end then.
    bool InitSocketEnv();
    // Releases what InitSocketEnv set up (after the timer thread has stopped).
    void UninitSocketEnv();
    // The look: the style repository from the current scheme of config/styles.xml, the Qt look
    // from its theme and the THEME section of config/Marrowby.ini.
    void LoadSkin();
    // State ssLoging, the login timer started anew; when G_UseCustomSocket is set, a connection
    // with the global proxy settings. The outcome arrives through the socket events.
    bool Login(const QString& Host, quint16 Port);
    // Starts the update program (detached) or, when it runs, hands it an update request.
    void CheckUpdate();
    void NotifyCheckUpdate();

    // The application came back from the task bar: the main window takes the height of the
    // screen's work area.
    void AppEvent1Restore();

    // Drops the connection and posts WM_RELOGIN to the main window (the client's own Disconnect
    // is silent).
    void DropConnection();

    // The login timer's handler: five seconds after the last Login (by the module's clock; a
    // timer that fired early waits out the rest) it stops; unless logged on, disconnects and
    // turns a state still ssLoging into ssUnknow.
    void tmr1Timer();

    // The time source of the login timeout (default: the steady clock); for tests of the timeout.
    using TClock = std::chrono::steady_clock;
    void SetClock(std::function<TClock::time_point()> AClock) { FClock = std::move(AClock); }

    const std::filesystem::path& ProgramDir() const { return FProgramDir; }
    QDateTime LogingTime() const { return FLogingTime; }
    const QTimer& LoginTimer() const { return tmr1; }
    TBuffToPackage* B2P() const { return FB2P.get(); }
    // The store of both markets is open; when not, LastError says why.
    bool StoreOpened() const { return FStoreOpened; }
    // Where the local store lives: the program folder, or, when that cannot be written, a
    // private folder of this run (removed with the data module).
    const std::filesystem::path& StoreDir() const { return FStoreDir; }
    QString LastError() const { return FLastError; }

    // One of the module's thirteen fixed text styles ("大红System", "灰Song", ...) by its name
    // (with regard to case); nullptr for any other name. Background colour is not set.
    static const TGridStyle* TextStyle(const QString& AName);
    // The module's repository of grid cell editors that plug-in windows put on their columns by
    // name (EditRepository.h).
    static TEditRepository& cxdtrpstry1();

    // The protocol libraries (lib<Name>.so in the program folder) and their classes, first and
    // second generation; changed only before InitSocketEnv.
    QString ProtocolLibrary[2] = {QStringLiteral("Brasko"), QStringLiteral("Caddow")};
    QString ProtocolClass[2] = {QStringLiteral("TPluginBrasko"), QStringLiteral("TPluginCaddow")};

private:
    void OpenLog();
    void CloseLog();
    void DataModuleCreate();
    bool OpenStore(const std::filesystem::path& ABase);
    void DataModuleDestroy();
    void FillStockCodeList();
    bool LoadProtocol(int AIndex);
    void Fail(const QString& AText);

    // Socket events.
    void OnConnect(TSocketClient* Sender);
    void OnReceive(TSocketClient* Sender, const char* Buffer, int BufferLen);
    void OnDisconn(TSocketClient* Sender);
    void OnError(TSocketClient* Sender, int ErrorCode);
    void ConnectionLost();
    void WriteDump(const char* Buffer, int BufferLen);
    // Login-success callbacks of the first and the second generation.
    void LoginSucceeded(bool ACheckUpdate);

    std::filesystem::path FProgramDir;
    std::filesystem::path FStoreDir;
    std::filesystem::path FMemoryStore;  // the private folder of this run, when it was needed
    std::unique_ptr<TBuffToPackage> FB2P;
    std::unique_ptr<TPluginLib> FProtocolLibs[2];
    QTimer tmr1;
    QDateTime FLogingTime;
    std::function<TClock::time_point()> FClock = [] { return TClock::now(); };
    TClock::time_point FLoginStarted;
    bool FStoreOpened = false;
    bool FSocketEnv = false;
    bool FOwnsLog = false;
    void (*FPrevLogProc)(std::string_view) = nullptr;
    void (*FPrevStoreLogProc)(std::string_view) = nullptr;
    QString FLastError;
    QString FStoreError;         // why the store last failed to open
    QString FServer;             // host:port of the last login, for the log
    bool FLinkUp = false;        // connected since the last loss was logged
    std::string FReplyRefused;   // why a reply of this connection was refused (it is being dropped)
    QString FLastUpdateProblem;  // why the update program did not start, as last logged
};

// The style of that name (with regard to case) in the shared grid styles; False when none.
bool GetStyleByName(const QString& AName, TGridStyle*& AStyle);

// The data module of the process (set by the first TdmMain created, cleared when it goes).
extern TdmMain* dmMain;
