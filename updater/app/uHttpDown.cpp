/*
 * Runs an update: fetches the update list, checks its signature when a public key is set, compares
 * versions, downloads the listed files and installs them. Events drive it: actUpdateExecute() or
 * HandleWindowMessage() requests the list, HttpFinishPack() sorts response pieces by request ID,
 * HandleList() fills lstJob and queues the files, and the last FileComplete() starts
 * InstallUpdate(). FSettings.Updating marks a run in progress; ReportError() clears it and empties
 * the queue. A file request's ID is its row number in lstJob, so rows must keep their places while
 * requests are pending.
 */
#include "uHttpDown.h"

#include "CodeSiteHelper.h"
#include "HttpUtils.h"
#include "UpdateFiles.h"
#include "UpdateList.h"
#include "gbkText.h"
#include "uHttpDownAbout.h"
#include "uHttpDownProxyCfg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <tuple>

#include "Quillon.h"

namespace fs = std::filesystem;

// ---- prompt ----------------------------------------------------------------------------------

void TUpdatePrompt::Information(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox::information(parent, caption, text);
}

bool TUpdatePrompt::Question(QWidget* parent, const QString& text, const QString& caption) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool TUpdatePrompt::StartProgram(const QString& program, const QString& workDir) {
    return QProcess::startDetached(program, {}, workDir);
}

void TUpdatePrompt::EndProgram() {
    // A direct exit() has no effect before the event loop runs. The zero timer waits for the loop,
    // so an end asked for during Start() still counts.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

// ---- output of one download ------------------------------------------------------------------

namespace {

// The open output of a download, made in its folder of the program folder and never through a
// link. A download that does not complete (refused, cut short, the run cancelled) leaves nothing
// behind: the file goes with the sink unless it was kept.
class TDownloadSink : public TKelvMissionObject {
public:
    // Shared, so that FileComplete() can go on removing files in the folder after the sink is
    // gone.
    std::shared_ptr<TUpdateFolder> Folder;
    std::string Name;
    int Fd = -1;
    // Fed piece by piece as the bytes are written, so the finished file need not be read again for
    // its digest.
    TMd5Stream Md5;
    uint64_t Written = 0;
    bool Keep = false;
    QString FileName() const { return QString::fromStdString((Folder->Path() / Name).string()); }
    // Closes the file; false when the last of its bytes could not be written.
    bool Close() {
        if (Fd < 0) return true;
        // Fd is forgotten even when close() fails: Linux has released the descriptor by then, and
        // a second close could hit a descriptor opened since.
        const bool ok = ::close(Fd) == 0;
        Fd = -1;
        return ok;
    }
    ~TDownloadSink() override {
        // A negative Fd means that no file was made, or that FileComplete() has closed it and
        // decides itself whether it stays.
        if (Fd < 0) return;
        Close();
        if (!Keep) Folder->Remove(Name);
    }
};

QString text8(const std::string& s) {
    return QString::fromStdString(s);
}

// The folder of `file` inside the program folder, and the file's name in it; raises
// EUpdateFileError when the file would not lie inside the program folder.
std::pair<std::shared_ptr<TUpdateFolder>, std::string> folderOf(const QString& appPath, const QString& file) {
    // Compares the paths as text, without looking at the disk. With the root /opt/app, the file
    // /opt/app/Update/x/../a.dll becomes Update/a.dll, split into the folder Update and the name
    // a.dll. The file /opt/app/../b becomes ../b and is refused, as is a path that ends in a slash
    // and so has no file name.
    const fs::path root = appPath.toStdString();
    const fs::path rel =
        fs::path(file.toStdString()).lexically_normal().lexically_relative(root.lexically_normal());
    if (rel.empty() || *rel.begin() == ".." || !rel.has_filename())
        throw EUpdateFileError(file.toStdString() + " is outside the program folder",
                               EUpdateFileError::TKind::Outside);
    return {std::make_shared<TUpdateFolder>(root, rel.parent_path(), TUpdateFolder::TOpen::Create),
            rel.filename().string()};
}

// Why a file could not be written, as the user reads it.
QString writeFailure(const EUpdateFileError& e) {
    switch (e.Kind()) {
        case EUpdateFileError::TKind::DiskFull:
            return QString::fromUtf8("磁盘已满");
        case EUpdateFileError::TKind::Outside:
            return QString::fromUtf8("指向程序目录之外");
        default:
            return QString::fromStdString(e.what());
    }
}

QIcon stateIcon(QStyle* st, int picture) {
    // Job states and log pictures share this switch, so their values must not overlap. Whatever is
    // not listed, lpError included, gets the critical icon.
    switch (picture) {
        case TfmHttpDown::jsWaiting:
            return st->standardIcon(QStyle::SP_FileIcon);
        case TfmHttpDown::jsDownloading:
            return st->standardIcon(QStyle::SP_ArrowDown);
        case TfmHttpDown::jsDone:
            return st->standardIcon(QStyle::SP_DialogApplyButton);
        case TfmHttpDown::jsFailed:
            return st->standardIcon(QStyle::SP_DialogCancelButton);
        case TfmHttpDown::lpInfo:
            return st->standardIcon(QStyle::SP_MessageBoxInformation);
        default:
            return st->standardIcon(QStyle::SP_MessageBoxCritical);
    }
}

// Indexed by the job state, so the order of the texts must follow the values of jsWaiting,
// jsDownloading, jsDone and jsFailed.
const char* kStateText[] = {"等待", "下载中", "完成", "下载失败"};

}  // namespace

// ---- window ----------------------------------------------------------------------------------

TfmHttpDown::TfmHttpDown(const QString& programDir, TUpdatePrompt* prompt, QWidget* parent)
    : QWidget(parent), FPrompt(prompt ? prompt : new TUpdatePrompt) {
    setObjectName("TfmHttpDown");
    setWindowTitle(QString::fromUtf8("Velmora更新器"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(12);
    setFont(f);
    resize(548, 363);

    lstJob = new QTreeWidget(this);
    lstJob->setObjectName("lstJob");
    lstJob->setColumnCount(7);
    lstJob->setHeaderLabels({QString::fromUtf8("文件"), QString::fromUtf8("大小(KB)"),
                             QString::fromUtf8("完成度"), QString::fromUtf8("状态"), "src", "src_MD5",
                             "dest_MD5"});
    lstJob->setRootIsDecorated(false);
    lstJob->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstJob->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstJob->setColumnWidth(jcFile, 310);
    lstJob->setColumnWidth(jcSize, 70);
    lstJob->setColumnWidth(jcState, 63);
    // The hidden columns are working storage: HandleList() reads the URL and the digests back from
    // them to queue a request, and FileComplete() reads the digests to check the result.
    for (int c : {jcSrc, jcSrcMD5, jcDestMD5}) lstJob->setColumnHidden(c, true);

    lstLog = new QTreeWidget(this);
    lstLog->setObjectName("lstLog");
    lstLog->setColumnCount(2);
    lstLog->setHeaderLabels({QString::fromUtf8("时间"), QString::fromUtf8("内容")});
    lstLog->setRootIsDecorated(false);
    lstLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstLog->setColumnWidth(0, 150);
    lstLog->setColumnWidth(1, 340);

    prgbrCur = new QProgressBar(this);
    prgbrCur->setObjectName("prgbrCur");
    prgbrCur->setRange(0, 100);
    prgbrCur->setValue(0);
    prgbrAll = new QProgressBar(this);
    prgbrAll->setObjectName("prgbrAll");
    // The maximum is 1 rather than 0 because a QProgressBar whose range is 0 to 0 shows a moving
    // busy bar.
    prgbrAll->setRange(0, 1);
    prgbrAll->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstJob, 3);
    layout->addWidget(lstLog, 2);
    auto* curRow = new QHBoxLayout;
    curRow->addWidget(new QLabel(QString::fromUtf8("当前任务"), this));
    curRow->addWidget(prgbrCur, 1);
    layout->addLayout(curRow);
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(new QLabel(QString::fromUtf8("总 进 程"), this));
    allRow->addWidget(prgbrAll, 1);
    layout->addLayout(allRow);

    actUpdate = new QAction(QString::fromUtf8("更新"), this);
    connect(actUpdate, &QAction::triggered, this, [this] { actUpdateExecute(); });

    pm1 = new QMenu(this);
    pm1->addAction(QString::fromUtf8("更新(&U)"), this, [this] {
        if (!FSettings.Updating) actUpdateExecute();
    });
    pm1->addAction(QString::fromUtf8("设置(&P)"), this, [this] { OpenProxyDialog(); });
    pm1->addSeparator();
    pm1->addAction(QString::fromUtf8("关于(&A)"), this, [this] { OpenAboutBox(); });
    pm1->addSeparator();
    pm1->addAction(QString::fromUtf8("退出(&X)"), this, [this] {
        if (FPrompt->Question(this, QString::fromUtf8("确定要退出自动更新程序吗?"),
                              QString::fromUtf8("系统提示")))
            FPrompt->EndProgram();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon1 = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_BrowserReload), this);
        TrayIcon1->setContextMenu(pm1);
        TrayIcon1->setToolTip(windowTitle());
        connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
                show();
                raise();
                activateWindow();
            }
        });
        TrayIcon1->show();
    }

    // The setting for a start by hand. Start() with arguments and HandleWindowMessage() switch it
    // off, after which errors and the up-to-date notice go to the log without a message box and do
    // not end the program.
    FSettings.Interactive = true;
    FSettings.LoadIni(programDir);

    FServedWatch = new QTimer(this);
    FServedWatch->setInterval(kServedWatchMs);
    connect(FServedWatch, &QTimer::timeout, this, [this] { CheckServedProgram(); });
    FServedWatch->start();

    // Made without a parent, because the destructor has to delete it before the window's child
    // widgets go: its handlers write to the rows and bars.
    FHttp = new TKelvHttpClient(nullptr);
    FHttp->SetResponseTimeout(FSettings.ResponseTimeoutMs);
    FHttp->SetOnFinishPack([this](TKelvBuffToHttpResponse*, const TKelvHttpMission& h,
                                  std::unique_ptr<TKelvMissionObject>& obj, const char* b, uint32_t n,
                                  void*) { HttpFinishPack(h, obj, b, n); });
    FHttp->SetOnGetFail([this](QObject*, int code, const QString& text) {
        // The detailed text is put in the log here, since GetFail() reports the code alone.
        if (!text.isEmpty()) AddLogRow(text, lpError);
        GetFail(code, text);
    });
}

TfmHttpDown::~TfmHttpDown() {
    delete FHttp;
    CodeSiteHelper::FreeCodeSiteDestination();
}

bool TfmHttpDown::ListenForRequests(const QString& serverName) {
    if (!FServer) {
        FServer = new updateipc::TMessageServer(this);
        FServer->SetHandler([this](const updateipc::TWindowMessage& m) { return HandleWindowMessage(m); });
    }
    return FServer->Listen(serverName);
}

bool TfmHttpDown::Start(const QStringList& args) {
    if (!args.isEmpty()) {
        std::vector<std::string> list;
        for (const QString& a : args) list.push_back(a.toStdString());
        // False tells main() to leave without entering the event loop, because the arguments did
        // not make a usable request.
        if (!FSettings.ApplyCommandLine(ParseExecParams(list))) return false;
        // Reads the library and proxy file paths from FSettings, so it follows the command line;
        // it also precedes the list request, which is the first to use the proxy.
        ApplyProxy();
        FSettings.Interactive = false;
    }
    actUpdateExecute();
    return true;
}

// Shows a message in the window and writes it to the day file. The window drops its oldest rows
// above kMaxLogRows, the file keeps them.
void TfmHttpDown::AddLogRow(const QString& text, int picture) {
    auto* item = new QTreeWidgetItem(lstLog);
    item->setText(0, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
    item->setText(1, text);
    item->setIcon(0, stateIcon(style(), picture));
    item->setData(0, Qt::UserRole, picture);
    lstLog->setCurrentItem(item);
    lstLog->scrollToItem(item);
    while (lstLog->topLevelItemCount() > kMaxLogRows) delete lstLog->takeTopLevelItem(0);
    CodeSiteHelper::SafeSend(text);
}

// Ends a run that has failed. The order matters: Updating is cleared and the queue emptied before
// the message box opens, because the box runs an event loop in which further responses would be
// handled. Cancel() also drops the request being answered, so callers take what they need from its
// Header beforehand and return straight after. When Interactive is false the program stays up and
// can take another request.
void TfmHttpDown::ReportError(const QString& text) {
    FSettings.Updating = false;
    // The run is over: what is still queued would only write into a run that no longer counts.
    FHttp->Cancel();
    AddLogRow(text, lpError);
    if (FSettings.Interactive) {
        FPrompt->Information(this, text, QString::fromUtf8("系统提示"));
        Finish();
    }
}

void TfmHttpDown::Finish() {
    // Closing the window, the watch timer and the end of a run can each get here; the flag lets
    // EndProgram() run once.
    if (FEnded) return;
    FEnded = true;
    FPrompt->EndProgram();
}

void TfmHttpDown::CheckServedProgram() {
    // An AppHandle of 0 means there is no main window to watch. During a run the check is skipped,
    // because InstallUpdate() may itself end the main program and has work left to do after that.
    if (FEnded || FSettings.AppHandle == 0 || FSettings.Updating) return;
    if (updateipc::ServerListening(updateipc::MainWindowServerName(FSettings.AppHandle), 500)) return;
    AddLogRow(QString::fromUtf8("主程序已退出, 更新程序结束"), lpInfo);
    FServedWatch->stop();
    Finish();
}

void TfmHttpDown::GetFail(int code, const QString&) {
    ReportError(QString::fromUtf8("网络发生错误 SocketError: ") + QString::number(code));
}

void TfmHttpDown::ApplyProxy() {
    TProxyCfg cfg;
    // When no configuration can be read, the proxy settings in use stay as they are.
    if (!GetProxyCfg(FSettings.UpdateDll.toStdString(), FSettings.ProxyFile.toStdString(), cfg,
                     FSettings.ProgramDir.toStdString()))
        return;
    FSettings.ProxyType = cfg.ProxyType;
    // FSettings holds the text as UTF-8 converted from GBK, while the socket client's TProxy
    // further down gets the bytes as they were read.
    FSettings.ProxyHost = QString::fromStdString(platform::gbkToUtf8(cfg.ProxyHost));
    FSettings.ProxyPort = cfg.ProxyPort;
    FSettings.ProxyAuth = cfg.ProxyAuth;
    FSettings.ProxyUser = QString::fromStdString(platform::gbkToUtf8(cfg.ProxyUser));
    FSettings.ProxyPassword = QString::fromStdString(platform::gbkToUtf8(cfg.ProxyPassword));
    TProxy& p = FHttp->Proxy();
    // The number comes from a configuration, so one outside the known types is taken as no proxy
    // instead of being cast to a value the enum lacks.
    p.FProxyType = cfg.ProxyType >= TProxy::ptNone && cfg.ProxyType <= TProxy::ptSocks5
                       ? TProxy::TProxyType(cfg.ProxyType)
                       : TProxy::ptNone;
    p.FProxyHost = cfg.ProxyHost;
    p.FProxyPort = cfg.ProxyPort;
    p.FProxyAuth = cfg.ProxyAuth;
    p.FProxyUser = cfg.ProxyUser;
    p.FProxyPass = cfg.ProxyPassword;
}

void TfmHttpDown::RequestList() {
    QString name = text8(UrlFileName(FSettings.UpdateList.toStdString()));
    // The name from the URL becomes a local file name. One that is empty, not a safe relative path
    // or followed by a query, such as List.xml?v=2, is replaced.
    if (name.isEmpty() || !IsSafeRelativePath(name.toStdString()) || name.contains('?'))
        name = "UpdateList.xml";
    // kListID and kSignatureID must stay apart from the row numbers, since HttpFinishPack() tells
    // the three kinds of request apart by ID alone.
    FHttp->Get(FSettings.UpdateList, FSettings.UpdatePath + name, {}, {}, kListID, 0, 0);
}

void TfmHttpDown::actUpdateExecute() {
    // One run at a time: a second one would refill lstJob while requests still refer to its rows
    // by number.
    if (FSettings.Updating) return;
    if (FSettings.UpdateList.isEmpty()) {
        ReportError(QString::fromUtf8("无法下载更新列表文件!"));
        return;
    }
    FSettings.Updating = true;
    AddLogRow(QString::fromUtf8("请求更新列表..."), lpInfo);
    RequestList();
}

int32_t TfmHttpDown::HandleWindowMessage(const updateipc::TWindowMessage& m) {
    if (m.Msg != WM_COPYDATA) return 0;
    // A request that cannot be applied is ignored. The sender gets 0 either way, so the answer
    // does not tell whether a run began.
    if (!FSettings.ApplyUpdateRequest(m.Data, m.WParam)) return 0;
    AddLogRow(QString::fromUtf8("下载更新列表..."), lpInfo);
    // Has to come before RequestList(), which may connect at once.
    ApplyProxy();
    FSettings.Updating = true;
    FSettings.Interactive = false;
    RequestList();
    return 0;
}

void TfmHttpDown::closeEvent(QCloseEvent* e) {
    e->accept();
    // main() turns off quitting with the last window, so closing this one has to end the program
    // itself.
    Finish();
}

void TfmHttpDown::OpenProxyDialog() {
    // exec() runs its own event loop, so a download in progress goes on behind the dialog.
    TfmHttpDownProxyCfg dlg(FSettings, this);
    dlg.exec();
}

void TfmHttpDown::OpenAboutBox() {
    TfmHttpDownAbout dlg(this);
    dlg.exec();
}

// ---- responses -------------------------------------------------------------------------------

void TfmHttpDown::HttpFinishPack(const TKelvHttpMission& Header, std::unique_ptr<TKelvMissionObject>& AObj,
                                 const char* Buffer, uint32_t BufferLen) {
    // ReceivedLenth does not yet include this piece, hence the added BufferLen. With a body of
    // 3000 bytes, 2000 received and a piece of 1000, have is 3000 and the piece is the last. An
    // empty body gives 0 >= 0 and is complete at once. The casts make the sums 64 bits wide.
    const uint64_t have = uint64_t(Header.iFrom) + Header.ReceivedLenth + BufferLen;
    const uint64_t total = uint64_t(Header.iFrom) + Header.BodyLength;
    const bool last = have >= total;
    const QString code = text8(Header.ResponseCode);
    QTreeWidgetItem* row = Header.ID >= 0 ? lstJob->topLevelItem(Header.ID) : nullptr;

    // The three Get() calls of this class pass 0 for both ends of the range, so a partial answer
    // (206) is not expected and counts as a failure like other codes.
    if (code != "200") {
        // Read to its end, then reported, so that the connection stays usable.
        if (!last) return;
        if (Header.ID == kListID) {
            ReportError(code == "400" ? QString::fromUtf8("下载更新列表失败!") : "ResponseCode = " + code);
        } else if (Header.ID == kSignatureID) {
            ReportError(QString::fromUtf8("更新列表没有签名, 更新取消! ResponseCode = ") + code);
        } else {
            QString caption = row ? row->text(jcFile) : text8(Header.URL);
            if (row) SetRowState(row, jsFailed, QString::fromUtf8(kStateText[jsFailed]));
            ReportError(caption + QString::fromUtf8(" 下载失败 ResponseCode: ") + code);
        }
        return;
    }

    if (!AObj) {
        auto sink = std::make_unique<TDownloadSink>();
        QString dest = text8(Header.DestFile);
        // A file with a destination digest arrives compressed. It is stored under that digest,
        // which leaves the real name in the same folder free for the inflated file: a.dll with
        // digest D is downloaded as D and inflated to a.dll.
        if (!Header.DestMD5.empty()) dest = QFileInfo(dest).path() + "/" + text8(Header.DestMD5);
        try {
            std::tie(sink->Folder, sink->Name) = folderOf(FSettings.AppPath, dest);
            // The announced length is refused before a byte is written: a server must not choose
            // how much of the disk an update takes.
            const uint64_t room = FreeDiskSpace(sink->Folder->Fd());
            if (Header.BodyLength > FSettings.MaxDownloadSize || Header.BodyLength > room) {
                QString caption = row ? row->text(jcFile) : text8(Header.URL);
                if (row) SetRowState(row, jsFailed, QString::fromUtf8(kStateText[jsFailed]));
                ReportError(
                    caption + QString::fromUtf8(" 下载失败: 长度 ") + QString::number(Header.BodyLength) +
                    (Header.BodyLength > FSettings.MaxDownloadSize
                         ? QString::fromUtf8(" 字节, 超过上限 ") + QString::number(FSettings.MaxDownloadSize)
                         : QString::fromUtf8(" 字节, 磁盘只余 ") + QString::number(room)) +
                    QString::fromUtf8(" 字节"));
                return;
            }
            sink->Fd = sink->Folder->CreateFile(sink->Name, 0644);
        } catch (const EUpdateFileError& e) {
            WriteFailed(row, Header, dest, e);
            return;
        }
        if (row) row->setText(jcSize, QString::asprintf("%.1f", double(Header.BodyLength) / 1024.0));
        // Handed over only once the file is open. On the early returns above, the sink goes with a
        // negative Fd and has nothing to remove.
        AObj = std::move(sink);
    }
    auto* sink = static_cast<TDownloadSink*>(AObj.get());
    if (BufferLen) {
        // Counts the bytes that really arrive, besides the announced length checked at the first
        // piece. With a limit of 1000 and 900 written, a piece of 200 is refused before any of it
        // is written.
        if (sink->Written + BufferLen > FSettings.MaxDownloadSize) {
            QString caption = row ? row->text(jcFile) : text8(Header.URL);
            if (row) SetRowState(row, jsFailed, QString::fromUtf8(kStateText[jsFailed]));
            ReportError(caption + QString::fromUtf8(" 下载失败: 超过上限 ") +
                        QString::number(FSettings.MaxDownloadSize) + QString::fromUtf8(" 字节"));
            return;
        }
        sink->Written += BufferLen;
        // write() may take only part of the piece: if it takes 1000 of 4096 bytes, the next turn
        // starts at 1000 with 3096 left. An interrupted call is repeated. A result of 0 is
        // reported as EIO, since it sets no errno and repeating it could loop for ever.
        for (uint32_t at = 0; at < BufferLen;) {
            const ssize_t n = ::write(sink->Fd, Buffer + at, BufferLen - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : EIO;
                WriteFailed(
                    row, Header, sink->FileName(),
                    EUpdateFileError(sink->FileName().toStdString() + ": " + std::strerror(error), error));
                return;
            }
            at += uint32_t(n);
        }
        // Covers the bytes as received, before inflating, so this digest is comparable with
        // src_MD5 and not with dest_MD5.
        sink->Md5.Update(Buffer, BufferLen);
    }

    if (Header.ID == kListID || Header.ID == kSignatureID) {
        if (Header.BodyLength > kMaxListSize) {
            // Keep is not set here, so this also removes the part already written.
            AObj.reset();
            ReportError(QString::fromUtf8("更新列表文件异常, 更新取消! (") +
                        QString::number(Header.BodyLength) + " bytes)");
            return;
        }
        if (!last) return;
        // Taken before the reset, which destroys the sink that knows the name. The reset also
        // closes the file, so the handlers below open it complete, and Keep stops the destructor
        // from removing it.
        const QString file = sink->FileName();
        sink->Keep = true;
        AObj.reset();
        if (Header.ID == kListID)
            ListReceived(file);
        else
            SignatureReceived(file);
        return;
    }
    // topLevelItem() gives null for a number that has no row, so a response whose row is gone is
    // dropped here.
    if (!row) return;

    // An empty file has a total of 0 and counts as 100 percent, which avoids dividing by zero; 512
    // of 2048 bytes give 25.0.
    const double pct = total ? double(have) * 100.0 / double(total) : 100.0;
    prgbrCur->setValue(int(pct));
    row->setText(jcPercent, QString::asprintf("%.1f%%", pct));
    lstJob->setCurrentItem(row);
    lstJob->scrollToItem(row);
    if (!last) {
        // The state changes at the first piece only, so the log gets one downloading row per file
        // and not one per piece. A file that arrives in a single piece goes straight to its
        // completion.
        if (row->data(0, Qt::UserRole).toInt() != jsDownloading) {
            SetRowState(row, jsDownloading, QString::fromUtf8(kStateText[jsDownloading]));
            AddLogRow(row->text(jcFile) + QString::fromUtf8(" 下载中..."), lpInfo);
        }
        return;
    }
    // A row already done must not be completed again: FDone would count it twice and reach FJobs
    // before the other files are there.
    if (row->data(0, Qt::UserRole).toInt() == jsDone) return;
    FileComplete(Header, AObj, Header.ID);
}

// Checks a finished download and counts it. src_MD5 is compared with the bytes as received and
// dest_MD5 with the inflated file. Without src_MD5 the first check is skipped; without dest_MD5
// nothing is inflated and the download itself is the file to install. A failed check removes what
// was written and ends the run.
void TfmHttpDown::FileComplete(const TKelvHttpMission& Header, std::unique_ptr<TKelvMissionObject>& AObj,
                               int r) {
    QTreeWidgetItem* row = lstJob->topLevelItem(r);
    auto* sink = static_cast<TDownloadSink*>(AObj.get());
    const QString downloaded = sink->FileName();
    // Holding the folder here keeps Remove() usable after AObj.reset() has destroyed the sink.
    const std::shared_ptr<TUpdateFolder> folder = sink->Folder;
    const std::string downloadedName = sink->Name;
    const QString digest = QString::fromStdString(sink->Md5.HexDigest());
    const bool written = sink->Close();
    // Read directly after Close(), before another call can change errno. It has a meaning only
    // when written is false.
    const int closeError = errno;
    sink->Keep = true;
    AObj.reset();
    const QString caption = row->text(jcFile);
    const QString srcMd5 = row->text(jcSrcMD5);
    const QString destMd5 = row->text(jcDestMD5);
    const QString verify = QString::fromUtf8("校验错误");

    // close() can be the first call to report that earlier bytes did not reach the disk, so a
    // failure here counts as a failed download even though each write() succeeded.
    if (!written) {
        folder->Remove(downloadedName);
        WriteFailed(
            row, Header, downloaded,
            EUpdateFileError(downloaded.toStdString() + ": " + std::strerror(closeError), closeError));
        return;
    }
    if (!srcMd5.isEmpty() && !SameMD5(digest.toStdString(), srcMd5.toStdString())) {
        SetRowState(row, jsFailed, verify);
        folder->Remove(downloadedName);
        ReportError(caption + QString::fromUtf8(" 校验失败(1): ") + digest);
        return;
    }
    if (!destMd5.isEmpty()) {
        // Inflated beside the download, in the folder already opened for it.
        const std::string name = fs::path(Header.DestFile).filename().string();
        std::string inflated;
        try {
            // The result is the digest of the inflated bytes, compared with dest_MD5 below. The
            // size limit is passed along because a small download can inflate to a very large
            // file.
            inflated = InflateFile(downloaded.toStdString(), *folder, name, FSettings.MaxInflatedSize);
        } catch (const EUpdateFileError& e) {
            SetRowState(row, jsFailed, verify);
            folder->Remove(downloadedName);
            ReportError(caption + QString::fromUtf8(" 校验失败(2): ") +
                        (e.Kind() == EUpdateFileError::TKind::DiskFull
                             ? writeFailure(e) + " (" + QString::fromStdString(e.what()) + ")"
                             : QString::fromStdString(e.what())));
            return;
        } catch (const std::exception& e) {
            SetRowState(row, jsFailed, verify);
            folder->Remove(downloadedName);
            ReportError(caption + QString::fromUtf8(" 校验失败(2): ") + QString::fromStdString(e.what()));
            return;
        }
        // Both files are removed, so no content with a wrong digest stays in the update folder
        // under the name the installation would use.
        if (!SameMD5(inflated, destMd5.toStdString())) {
            SetRowState(row, jsFailed, verify);
            folder->Remove(downloadedName);
            folder->Remove(name);
            ReportError(caption + QString::fromUtf8(" 校验失败(2): ") + QString::fromStdString(inflated));
            return;
        }
        // The inflated file is the one to install, so the compressed one has served its purpose.
        folder->Remove(downloadedName);
    }
    ++FDone;
    prgbrAll->setValue(FDone);
    SetRowState(row, jsDone, QString::fromUtf8(kStateText[jsDone]));
    // HandleList() has already counted the rows that needed no download. With 5 rows of which 2
    // were ready, FDone starts at 2 and the third finished download makes it 5, which starts the
    // installation.
    if (FDone == FJobs) {
        // This runs inside a network event, and an exception must not pass through Qt's event
        // loop. Errors thrown while installing are therefore turned into a report here.
        try {
            InstallUpdate();
        } catch (const std::exception& e) {
            ReportError(QString::fromStdString(e.what()));
        }
    }
}

void TfmHttpDown::WriteFailed(QTreeWidgetItem* row, const TKelvHttpMission& Header, const QString& file,
                              const EUpdateFileError& e) {
    const QString caption = row ? row->text(jcFile) : text8(Header.URL);
    if (row) SetRowState(row, jsFailed, QString::fromUtf8(kStateText[jsFailed]));
    // The technical reason goes to the log first; the report that follows gives the file and a
    // short reason for the user.
    AddLogRow(QString::fromStdString(e.what()), lpError);
    ReportError(caption + QString::fromUtf8(" 无法写入 ") + file + " (" + writeFailure(e) + ")");
}

void TfmHttpDown::SetRowState(QTreeWidgetItem* item, int state, const QString& text) {
    // The number stored in the item is what the code tests later; icon and text are only for
    // display.
    item->setData(0, Qt::UserRole, state);
    item->setIcon(0, stateIcon(style(), state));
    item->setText(jcState, text);
}

// ---- update list -----------------------------------------------------------------------------

void TfmHttpDown::ListReceived(const QString& file) {
    AddLogRow(QString::fromUtf8("更新列表下载完成, 检测列表文件!"), lpInfo);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ReportError(QString::fromUtf8("更新列表文件异常, 更新取消! (") + f.errorString() + ")");
        return;
    }
    // The signature applies to these exact bytes, so they are kept and later parsed from memory.
    // Reading the file again after the check could give different content.
    FListBytes = f.readAll();
    if (!FSettings.ListPublicKey.isEmpty()) {
        // A key that is set but unusable ends the run. Going on as if there were no key would
        // accept an unsigned list where a signature was asked for.
        if (!IsValidListPublicKey(FSettings.ListPublicKey.toStdString())) {
            ReportError(QString::fromUtf8("更新列表公钥无效, 更新取消!"));
            return;
        }
        // The list is held back until this second response arrives; SignatureReceived() then
        // passes it on to HandleList().
        FHttp->Get(FSettings.UpdateList + ".sig", file + ".sig", {}, {}, kSignatureID, 0, 0);
        return;
    }
    AddLogRow(QString::fromUtf8("更新列表未签名 (未设置公钥)"), lpInfo);
    HandleList(FListBytes);
}

void TfmHttpDown::SignatureReceived(const QString& file) {
    QFile f(file);
    QByteArray sig;
    // A file that cannot be opened leaves sig empty and goes to the same check. No more than 4096
    // bytes are read.
    if (f.open(QIODevice::ReadOnly)) sig = f.read(4096);
    if (!VerifyListSignature(FListBytes.toStdString(), sig.toStdString(),
                             FSettings.ListPublicKey.toStdString())) {
        ReportError(QString::fromUtf8("更新列表签名无效, 更新取消!"));
        return;
    }
    AddLogRow(QString::fromUtf8("更新列表签名有效"), lpInfo);
    HandleList(FListBytes);
}

void TfmHttpDown::HandleList(const QByteArray& bytes) {
    try {
        TUpdateList list = ParseUpdateList(std::string_view(bytes.constData(), size_t(bytes.size())));
        if (!list.hasRoot) {
            ReportError(QString::fromUtf8("列表文件不可用!"));
            return;
        }
        // A list without a version leaves the NewVersion set earlier in place.
        if (list.version) FSettings.NewVersion = text8(*list.version);
        const QString installed =
            text8(GetAppVer(FSettings.VersionFile.toStdString(), FSettings.UpdateDll.toStdString(),
                            FSettings.ProgramDir.toStdString()));
        // Without the installed version neither comparison below is possible, so the run is ended
        // through the catch block at the end.
        if (installed.isEmpty()) throw EInstallError("获取版本号失败");
        // Compared for equality, not for order: with 1.5 installed, a list that names 1.4 does not
        // count as up to date and the run goes on.
        if (FSettings.NewVersion == installed) {
            FSettings.Updating = false;
            AddLogRow(QString::fromUtf8("当前已是最新版本 Cur=") + installed + " New=" + FSettings.NewVersion,
                      lpInfo);
            if (FSettings.Interactive) {
                FPrompt->Information(this, QString::fromUtf8("当前已是最新版本"),
                                     QString::fromUtf8("系统提示"));
                Finish();
            }
            return;
        }
        AddLogRow("Cur=" + installed + " New=" + FSettings.NewVersion, lpInfo);
        if (list.baseVersions) {
            // The installed version is upper-cased before the search, so 1.2b is looked up as 1.2B
            // and the entries must be in upper case to match. A list without base versions accepts
            // whatever is installed.
            const std::string up = platform::asciiUpper(installed.toStdString());
            if (std::find(list.baseVersions->begin(), list.baseVersions->end(), up) ==
                list.baseVersions->end()) {
                ReportError(QString::fromUtf8("当前版本不支持更新"));
                return;
            }
        }
        // The window appears without taking the keyboard focus from the program the user is
        // working in.
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
        if (list.lastTime) FSettings.LastTime = text8(*list.lastTime);
        if (list.files) {
            lstJob->clear();
            for (const TUpdateFileEntry& e : *list.files)
                AddJob(text8(e.dest), text8(e.dest_MD5), text8(e.src), text8(e.src_MD5), 0);
            // Counts rows, not list entries, because AddJob() adds no row for a file that is
            // already installed. The rows are all in place before the first request goes out, as
            // its ID is a row number.
            FJobs = lstJob->topLevelItemCount();
            FDone = 0;
            prgbrAll->setRange(0, std::max(FJobs, 1));
            prgbrAll->setValue(0);
            for (int i = 0; i < FJobs; ++i) {
                QTreeWidgetItem* row = lstJob->topLevelItem(i);
                // Ready since an earlier run: counted as done at once and not requested.
                if (row->data(0, Qt::UserRole).toInt() == jsDone) {
                    prgbrAll->setValue(++FDone);
                    continue;
                }
                const QString dest = ResolveRelative(FSettings.UpdatePath, row->text(jcFile));
                FHttp->Get(row->text(jcSrc), dest, row->text(jcSrcMD5), row->text(jcDestMD5), row, i, 0, 0);
                if (!FSettings.Updating) return;  // a URL the client refused ended the run
            }
        }
        SaveRecent();
        // When no download was needed, no FileComplete() will follow, so the installation starts
        // here. With no rows at all, 0 == 0 also leads there, and the version number is still
        // brought up to date.
        if (FDone == FJobs) InstallUpdate();
    } catch (const std::exception& e) {
        ReportError(QString::fromUtf8("更新列表文件异常, 更新取消! (") + QString::fromUtf8(e.what()) + ")");
    }
}

void TfmHttpDown::AddJob(const QString& AFile, const QString& AMD5_Dest, const QString& AURL,
                         const QString& AMD5_Src, float APercent) {
    const std::string destMd5 = AMD5_Dest.toStdString();
    const QString installed = ResolveRelative(FSettings.AppPath, AFile);
    // The installed file already has the wanted content, so it gets no row. Without a destination
    // digest there is nothing to compare, and the file is downloaded in each run.
    if (!destMd5.empty() && QFileInfo(installed).isFile() &&
        SameMD5(FileMD5(installed.toStdString()), destMd5))
        return;
    int state = jsWaiting;
    QString size = QString::fromUtf8("未知");
    const QString local = ResolveRelative(FSettings.UpdatePath, AFile);
    // An earlier run may have left the right file in the update folder, for example when the main
    // program put off the installation. The digest is checked again, so a damaged file is fetched
    // anew.
    if (!destMd5.empty() && QFileInfo(local).isFile() && SameMD5(FileMD5(local.toStdString()), destMd5)) {
        state = jsDone;
        size = QString::asprintf("%.1f", double(QFileInfo(local).size()) / 1024.0);
    }
    auto* row = new QTreeWidgetItem(lstJob);
    row->setText(jcFile, AFile);
    row->setText(jcSize, size);
    row->setText(jcPercent, state == jsDone ? "100%" : QString::asprintf("%.1f%%", double(APercent)));
    row->setText(jcSrc, AURL);
    row->setText(jcSrcMD5, AMD5_Src);
    row->setText(jcDestMD5, AMD5_Dest);
    SetRowState(row, state, QString::fromUtf8(kStateText[state]));
}

// ---- install ---------------------------------------------------------------------------------

int32_t TfmHttpDown::AskMainProgram() {
    // Cleared first, so that the peer of an earlier answer cannot vouch for a process ID in this
    // one.
    FAnswerPeer = {};
    // With no main window to ask, the answer is 1. InstallUpdate() goes ahead on 0 and 1, stops on
    // 2 and takes other values as the ID of a process to end.
    if (FSettings.AppHandle == 0) return 1;
    updateipc::TSendResult r =
        updateipc::SendWindowMessage(updateipc::MainWindowServerName(FSettings.AppHandle), FSettings.FinishWM,
                                     0, 0, {}, FSettings.AnswerTimeoutMs);
    if (!r.sent) {
        // No main window answers any more: nothing to end.
        AddLogRow(QString::fromUtf8("主程序没有应答: ") + r.error, lpInfo);
        return 0;
    }
    // Who sat at the other end of the socket; EndMainProgram() compares it with the process ID in
    // the answer.
    FAnswerPeer = r.peer;
    return r.result;
}

namespace {

bool processGone(pid_t pid) {
    // Signal 0 is not delivered and only tests whether the process can be signalled.
    if (::kill(pid, 0) != 0) return true;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = stat.readAll();
    // The state letter follows the command name, which stands in brackets and may itself contain a
    // bracket, so the last one counts: in 12 (a) b) Z 1 the letter two places after it is Z. Z
    // (ended but not yet collected by its parent) and X (dead) count as gone, although kill() may
    // still succeed for Z.
    const int close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() && (s[close + 2] == 'Z' || s[close + 2] == 'X');
}

}  // namespace

void TfmHttpDown::EndMainProgram(int32_t pid, const updateipc::TPeerCred& peer) {
    // Only the process that answered on the main window's socket, when it runs the main program.
    const QString exe = QFileInfo(QString("/proc/%1/exe").arg(pid)).canonicalFilePath();
    // IDs of 0 and below address process groups in kill(), and 1 is the init process. An empty exe
    // is refused here, because canonicalFilePath() is also empty for a missing file and the two
    // would compare as equal below.
    bool trusted = pid > 1 && peer.pid == pid && peer.uid == ::getuid() && !exe.isEmpty();
    if (trusted) {
        // With a configured program the executable must be exactly that file; otherwise it must
        // lie directly in the program folder, not in a folder below it. Canonical paths are
        // compared, so links do not matter.
        if (!FSettings.ExecApp.isEmpty())
            trusted = exe == QFileInfo(FSettings.ExecApp).canonicalFilePath();
        else
            trusted = QFileInfo(exe).absolutePath() == QFileInfo(FSettings.AppPath).canonicalFilePath();
    }
    if (!trusted) throw EInstallError("主程序的应答无法确认 (进程 " + std::to_string(pid) + "), 更新取消!");
    ::kill(pid, SIGTERM);
    // Polls up to 100 times, 20 ms apart, so that the files are replaced after the program has let
    // go of them. The window does not react during this wait of about two seconds at most.
    for (int waited = 0; waited < 2000 && !processGone(pid); waited += 20) QThread::msleep(20);
}

void TfmHttpDown::ChangeVersion() {
    const std::string dll = FSettings.UpdateDll.toStdString();
    const QString name = FSettings.UpdateDll;
    if (!QFileInfo::exists(name)) throw EInstallError((name + QString::fromUtf8(" 不存在！")).toStdString());
    // A library outside the program folder is not loaded at all; it ends in the same error as one
    // that fails to load.
    void* lib = IsInFolder(dll, FSettings.ProgramDir.toStdString())
                    ? ::dlopen(dll.c_str(), RTLD_NOW | RTLD_LOCAL)
                    : nullptr;
    if (!lib)
        throw EInstallError((QString::fromUtf8("加载") + name + QString::fromUtf8("失败！")).toStdString());
    // Unloads the library on each way out of the function, the throws below included. fn must not
    // be used after that.
    struct TUnload {
        void* h;
        ~TUnload() { ::dlclose(h); }
    } unload{lib};
    auto fn = reinterpret_cast<TFnVerUpdate>(::dlsym(lib, "HD_ChangeVersion"));
    if (!fn) throw EInstallError(("无法定位 HD_ChangeVersion@" + name).toStdString());
    // The library expects GBK text. The converted strings are temporaries that live until the call
    // has returned, so their pointers are valid during it only. A zero result means failure.
    if (!fn(platform::utf8ToGbk(FSettings.VersionFile.toStdString()).c_str(),
            platform::utf8ToGbk(FSettings.NewVersion.toStdString()).c_str(),
            platform::utf8ToGbk(FSettings.LastTime.toStdString()).c_str()))
        throw EInstallError("更新版本号出错！");
    AddLogRow(QString::fromUtf8("更新完成！ "), lpInfo);
    FHttp->Disconnect();
    if (FPrompt->Question(this, QString::fromUtf8("已更新至最新版本, 确定要运行吗?"),
                          QString::fromUtf8("系统提示"))) {
        // The updater ends only if the program was really started. With no program configured or a
        // failed start, its window stays open.
        if (!FSettings.ExecApp.isEmpty() &&
            FPrompt->StartProgram(FSettings.ExecApp, QFileInfo(FSettings.ExecApp).absolutePath()))
            Finish();
    } else {
        Finish();
    }
}

// Asks the main program for leave, copies the files and then changes the version. Errors thrown on
// the way are reported by the callers, FileComplete() and HandleList().
void TfmHttpDown::InstallUpdate() {
    // Paints at once, because the calls that follow hold up the event loop that would otherwise do
    // it.
    repaint();
    const int32_t answer = AskMainProgram();
    // The main program put the installation off. The downloaded files stay in the update folder,
    // where AddJob() finds those with a matching digest in the next run.
    if (answer == 2) {
        FSettings.Updating = false;
        return;
    }
    show();
    if (answer != 0 && answer != 1) EndMainProgram(answer, FAnswerPeer);

    std::vector<std::string> dests;
    for (int i = 0; i < lstJob->topLevelItemCount(); ++i)
        dests.push_back(lstJob->topLevelItem(i)->text(jcFile).toStdString());
    const std::string self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    TInstallOutcome outcome =
        InstallFiles(FSettings.AppPath.toStdString(), FSettings.UpdatePath.toStdString(), dests, self,
                     [this](const std::string& dest) {
                         AddLogRow(QString::fromUtf8("更新 ") + FSettings.UpdatePath + text8(dest), lpInfo);
                     });
    // The version is not changed after a failure, so the next run still sees the old one and tries
    // the update again.
    if (!outcome.ok) {
        AddLogRow(QString::fromStdString(outcome.error), lpError);
        const QString file = FSettings.AppPath + text8(outcome.failedDest);
        switch (outcome.failure) {
            case EUpdateFileError::TKind::DiskFull:
                ReportError(QString::fromUtf8("更新文件失败，磁盘已满，无法写入") + file +
                            QString::fromUtf8("！"));
                break;
            case EUpdateFileError::TKind::Outside:
                ReportError(QString::fromUtf8("更新文件失败，") + file +
                            QString::fromUtf8("指向程序目录之外！"));
                break;
            default:
                ReportError(QString::fromUtf8("更新文件失败，") + file +
                            QString::fromUtf8("可能正在被使用！"));
                break;
        }
        return;
    }
    if (!FSettings.UpdateDll.isEmpty()) ChangeVersion();
    // Cleared last: the question in ChangeVersion() runs an event loop in which the watch timer
    // fires, and while Updating is set CheckServedProgram() does not take the ended main program
    // as a reason to quit.
    FSettings.Updating = false;
}
