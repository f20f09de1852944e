#pragma once
// The update program's window: start-up from update.ini and the command line, update requests
// from the main program, the update list, the file downloads with their checks, and the install
// step with the question to the main program.
#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <stdexcept>

#include "HttpClient.h"
#include "LocalMessage.h"
#include "uHttpDownGlobal.h"

class EUpdateFileError;

// What the window asks of the user and of the system; tests put in their own.
class TUpdatePrompt {
public:
    virtual ~TUpdatePrompt() = default;
    virtual void Information(QWidget* parent, const QString& text, const QString& caption);
    virtual bool Question(QWidget* parent, const QString& text, const QString& caption);
    virtual bool StartProgram(const QString& program, const QString& workDir);
    // Ends the program once the current event is handled.
    virtual void EndProgram();
};

class EInstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TfmHttpDown : public QWidget {
    Q_OBJECT

public:
    enum TJobState { jsWaiting = 0, jsDownloading = 1, jsDone = 2, jsFailed = 3 };
    enum TLogPicture { lpInfo = 4, lpError = 5 };
    enum TJobColumn { jcFile, jcSize, jcPercent, jcState, jcSrc, jcSrcMD5, jcDestMD5 };
    static constexpr int kMaxLogRows = 100;
    static constexpr int kListID = -1;
    static constexpr int kSignatureID = -2;
    // An update list (or its signature) larger than this is refused before it is kept.
    static constexpr uint64_t kMaxListSize = 16 << 20;
    // How often the served program is looked for.
    static constexpr int kServedWatchMs = 1000;

    // Reads update.ini from `programDir` (FormCreate). The prompt is owned when given.
    explicit TfmHttpDown(const QString& programDir, TUpdatePrompt* prompt = nullptr,
                         QWidget* parent = nullptr);
    ~TfmHttpDown() override;

    // FormCreate steps 4 and 5: the command line (without the program name), then the first run.
    // False when the program must end at once (parameters without the right ID).
    bool Start(const QStringList& args);
    // Listens for update requests under the window's name.
    bool ListenForRequests(const QString& serverName);

    void AddLogRow(const QString& text, int picture);
    void ReportError(const QString& text);
    void actUpdateExecute();
    // A window message from another program (the update request).
    int32_t HandleWindowMessage(const updateipc::TWindowMessage& m);
    void OpenProxyDialog();
    void OpenAboutBox();

    THttpDownSettings& Settings() { return FSettings; }
    TKelvHttpClient* Http() const { return FHttp; }
    QTreeWidget* lstJob = nullptr;
    QTreeWidget* lstLog = nullptr;
    QProgressBar* prgbrCur = nullptr;
    QProgressBar* prgbrAll = nullptr;
    QAction* actUpdate = nullptr;
    int DoneCount() const { return FDone; }
    int JobCount() const { return FJobs; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void GetFail(int code, const QString& text);
    void HttpFinishPack(const TKelvHttpMission& Header, std::unique_ptr<TKelvMissionObject>& AObj,
                        const char* Buffer, uint32_t BufferLen);
    void ListReceived(const QString& file);
    void SignatureReceived(const QString& file);
    void HandleList(const QByteArray& bytes);
    void AddJob(const QString& AFile, const QString& AMD5_Dest, const QString& AURL, const QString& AMD5_Src,
                float APercent);
    void FileComplete(const TKelvHttpMission& Header, std::unique_ptr<TKelvMissionObject>& AObj, int row);
    void SetRowState(QTreeWidgetItem* item, int state, const QString& text);
    // A download's file could not be made or written: the row fails and the run ends, saying why.
    void WriteFailed(QTreeWidgetItem* row, const TKelvHttpMission& Header, const QString& file,
                     const EUpdateFileError& e);
    void InstallUpdate();
    int32_t AskMainProgram();
    void EndMainProgram(int32_t pid, const updateipc::TPeerCred& peer);
    void ChangeVersion();
    void ApplyProxy();
    void RequestList();
    void SaveRecent() {}
    void Finish();
    // The program this one serves (AppHandle) no longer listens on its main-window socket and
    // nothing is being fetched or installed: this program ends, as nothing would ask it again.
    void CheckServedProgram();

    THttpDownSettings FSettings;
    std::unique_ptr<TUpdatePrompt> FPrompt;
    TKelvHttpClient* FHttp = nullptr;
    updateipc::TMessageServer* FServer = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QTimer* FServedWatch = nullptr;
    QMenu* pm1 = nullptr;
    QByteArray FListBytes;
    int FJobs = 0;
    int FDone = 0;
    updateipc::TPeerCred FAnswerPeer;
    bool FEnded = false;
};
