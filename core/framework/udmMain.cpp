// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"
#include "stkVoskHisFile.h"

#include "udmMain.h"

#include <QFile>
#include <QScreen>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "AppHost.h"
#include "BuffToPackage.h"
#include "CustomMessages.h"
#include "EditRepository.h"
#include "FileStream.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "IniFiles.h"
#include "JMW_Protocol_V2_Replies.h"
#include "LogUtils.h"
#include "PluginBase.h"
#include "StyleRepository.h"
#include "SystemInit.h"
#include "UnwritableReport.h"
#include "UpdateCheck.h"
#include "cxGridExt.h"
#include "gbkText.h"
#include "programPath.h"
#include "skinLoader.h"
#include "socketClient.h"

static_assert(sizeof(TstkCodeNameEx) == 22);

TdmMain* dmMain = nullptr;

namespace {

const QString kCaption = QStringLiteral("系统提示");

QString describe(const std::exception_ptr& e) {
    return QString::fromStdString(DescribeException(e));
}

// Framework log lines go to the application log once it exists.
void appLogProc(std::string_view utf8Text) {
    TLogSystem* log = Global().G_Log;
    if (!log) return;
    log->AddLog(QString::fromUtf8(utf8Text.data(), qsizetype(utf8Text.size())), true, true, false);
}

// The connection as a user debugging it needs it: never a password.
QString describeRoute(const TGlobalState& g) {
    static const char* const kinds[] = {"direct", "HTTP/1.1 proxy", "SOCKS4 proxy", "SOCKS4A proxy",
                                        "SOCKS5 proxy"};
    const uint8_t type = g.G_ProxyType <= TProxy::ptSocks5 ? g.G_ProxyType : 0;
    if (type == TProxy::ptNone) return QString::fromLatin1(kinds[0]);
    return QStringLiteral("%1 %2:%3%4")
        .arg(QString::fromLatin1(kinds[type]), QString::fromStdString(platform::gbkToUtf8(g.G_ProxyHost)))
        .arg(g.G_ProxyPort)
        .arg(g.G_ProxyAuth && !g.G_ProxyUser.empty()
                 ? QStringLiteral(" as ") + QString::fromStdString(platform::gbkToUtf8(g.G_ProxyUser))
                 : QString());
}

std::string withSlash(const std::filesystem::path& p) {
    std::string s = p.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

TdmMain::TdmMain(QObject* parent) : TdmMain(platform::programDir(), parent) {}

TdmMain::TdmMain(const std::filesystem::path& AProgramDir, QObject* parent)
    : QObject(parent), FProgramDir(AProgramDir) {
    if (!dmMain) dmMain = this;
    tmr1.setInterval(kLoginTimeoutMs);
    tmr1.setSingleShot(false);
    // A coarse timer may fire up to 5 % early; the login gets its full five seconds.
    tmr1.setTimerType(Qt::PreciseTimer);
    connect(&tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
    // The log before the store: what opening the store finds (a damaged file set aside, a file
    // set up again from its code table) is in it.
    OpenLog();
    {
        // Started again right after a crash, the store's files may still be locked for a moment.
        const TFileLockWait wait(kStoreFileLockWait);
        DataModuleCreate();
    }
}

TdmMain::~TdmMain() {
    tmr1.stop();
    if (FSocketEnv) UninitSocketEnv();
    DataModuleDestroy();
    if (!FMemoryStore.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(FMemoryStore, ec);
    }
    CloseLog();
    if (dmMain == this) dmMain = nullptr;
}

void TdmMain::OpenLog() {
    TGlobalState& g = Global();
    if (!g.G_Log) {
        g.G_Log = new TLogSystem(FProgramDir, true);
        FOwnsLog = true;
        FPrevLogProc = SetFrameworkLogProc(appLogProc);
    }
    // The store's own diagnostics join the log.
    FPrevStoreLogProc = bufferfile::SetBuffFileLogProc([](std::string_view text) { FrameworkLog(text); });
}

void TdmMain::CloseLog() {
    bufferfile::SetBuffFileLogProc(FPrevStoreLogProc);
    FPrevStoreLogProc = nullptr;
    if (FOwnsLog) {
        SetFrameworkLogProc(FPrevLogProc);
        delete Global().G_Log;
        Global().G_Log = nullptr;
        FOwnsLog = false;
    }
}

// ---- fixed text styles -----------------------------------------------------------------------

TEditRepository& TdmMain::cxdtrpstry1() {
    return EditRepository();
}

const TGridStyle* TdmMain::TextStyle(const QString& AName) {
    struct TDef {
        const char* Name;
        const char* Font;
        int Height;  // pixels
        bool Bold;
        uint32_t Color;  // 0x00BBGGRR
    };
    // The names are the module's own, spellings included.
    static const TDef defs[] = {
        {"大红System", "黑体", 16, true, 1776895}, {"大红Song", "宋体", 16, false, 1776895},
        {"淡蓝Song", "宋体", 16, false, 16645970}, {"淡蓝Sytem", "黑体", 16, true, 16645970},
        {"黄System", "黑体", 16, true, 5505023},   {"黄Song", "宋体", 16, false, 5505023},
        {"灰Song", "宋体", 15, false, 7763574},    {"灰System", "System", 11, false, 7763574},
        {"白Song", "宋体", 16, false, 14277081},   {"淡红Systom", "黑体", 16, true, 7434468},
        {"淡红Song", "宋体", 16, false, 7434468},  {"淡绿System", "黑体", 16, true, 8256902},
        {"淡绿Song", "宋体", 16, false, 8256902},
    };
    static const std::vector<TGridStyle> styles = [] {
        std::vector<TGridStyle> v;
        for (const TDef& d : defs) {
            TGridStyle s;
            s.Name = QString::fromUtf8(d.Name);
            s.TextColor =
                QColor(int(d.Color & 0xFF), int((d.Color >> 8) & 0xFF), int((d.Color >> 16) & 0xFF));
            s.HasFont = true;
            s.Font = QFont(QString::fromUtf8(d.Font));
            s.Font.setPixelSize(d.Height);
            s.Font.setBold(d.Bold);
            v.push_back(s);
        }
        return v;
    }();
    for (const TGridStyle& s : styles)
        if (s.Name == AName) return &s;
    return nullptr;
}

// ---- store -----------------------------------------------------------------------------------

void TdmMain::DataModuleCreate() {
    FStoreDir = FProgramDir;
    if (OpenStore(FStoreDir)) return;
    if (::access(FProgramDir.c_str(), W_OK) == 0) {  // another reason: start-up ends on it
        FrameworkLog(FLastError.toStdString());
        return;
    }
    // A program folder without write rights: the market data of this run is kept in a private
    // folder of its own (what the program folder holds is copied there first), and the user is
    // told once that it is not kept.
    const QString reason = FStoreError;
    char pattern[] = "/tmp/velmora-store-XXXXXX";
    const QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    std::string where = (!base.isEmpty() && base.startsWith('/') ? base.toStdString() : std::string("/tmp")) +
                        "/velmora-store-XXXXXX";
    std::vector<char> buffer(where.begin(), where.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    if (!made) made = ::mkdtemp(pattern);
    if (!made) {
        FrameworkLog(FLastError.toStdString());
        return;
    }
    FMemoryStore = made;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(FProgramDir, ec))
        if (e.is_directory(ec) && platform::equalsIgnoreAsciiCase(e.path().filename().string(), "data"))
            std::filesystem::copy(e.path(), FMemoryStore / e.path().filename(),
                                  std::filesystem::copy_options::recursive, ec);
    DataModuleDestroy();
    FStoreDir = FMemoryStore;
    if (OpenStore(FStoreDir)) {
        FLastError.clear();
        Global().G_Path_Cache =
            QString::fromStdString(platform::resolvePath(FStoreDir, "Data/Cache").string()) +
            QLatin1Char('/');
        ReportUnwritable(QString::fromUtf8("行情数据（本次运行只保存在内存中）"),
                         platform::resolvePath(FProgramDir, "Data"), reason);
    } else {
        FrameworkLog(FLastError.toStdString());
    }
}

bool TdmMain::OpenStore(const std::filesystem::path& ABase) {
    TGlobalState& g = Global();
    const std::string base = withSlash(ABase);
    try {
        g.G_CQ = new TstkCQManager(nullptr, std::string(), base + "Data/sh/cq/", base + "Data/sz/cq/",
                                   base + "Data/other/CQData.Dat");
        g.G_CQ->RemapFile();
        g.G_BSPMng = new TstkBSPManager(nullptr, std::string(), base + "data/sh/bsp", base + "data/sz/bsp",
                                        std::string());
        g.G_BSPMng->RemapFile();
        g.G_FileManager_SH = new TClientFileManater(MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, base));
        g.G_FileManager_SZ = new TClientFileManater(MARKET_SZ, TClientStorePaths::ForMarket(MARKET_SZ, base));
        FillStockCodeList();
        const auto plateIndex = platform::resolvePath(ABase, "data/Plate/PlateIndex.ini");
        if (std::filesystem::is_regular_file(plateIndex)) g.G_PlateIndex = new TMemIniFile(plateIndex);
        const auto stockPlateIndex = platform::resolvePath(ABase, "data/Plate/StockPlateIndex.ini");
        if (std::filesystem::is_regular_file(stockPlateIndex))
            g.G_StockPlateIndex = new TMemIniFile(stockPlateIndex);
        g.G_Plate = new TPlateFileManater(base + "data/other/");
        FStoreOpened = true;
    } catch (...) {
        // Another instance holding the files, a folder that cannot be created: nothing is
        // written, and InitSocketEnv reports it so that start-up ends.
        FStoreError = describe(std::current_exception());
        FLastError = QStringLiteral("本地数据无法打开: ") + FStoreError;
        FStoreOpened = false;
    }
    return FStoreOpened;
}

// The code list from the code tables as the files hold them. Only records that lie inside both
// the header's Len and the mapping are taken: a damaged Count gives fewer rows, never a read
// past the file or a huge list.
void TdmMain::FillStockCodeList() {
    TGlobalState& g = Global();
    TStockCodeList* list = g.G_StockCodeList;
    if (!list) return;
    auto fill = [](TClientFileManater* m, std::vector<TstkCodeNameEx>& rows) {
        rows.clear();
        TBufferFile_CodeNameEx* f = m ? m->CodeName() : nullptr;
        if (!f) return;
        f->LockRead();
        try {
            const TstkDataHeaderFull* h = f->Head();
            const uint8_t* data = f->Data();
            const uint64_t mapped = f->MappedSize();
            if (h && data) {
                const uint64_t count = h->Count, len = h->Len, pos = h->DataPos;
                uint64_t bytes = std::min(count * sizeof(TstkCodeNameEx), len);
                bytes = pos <= mapped ? std::min(bytes, mapped - pos) : 0;
                const size_t n = size_t(bytes / sizeof(TstkCodeNameEx));
                rows.resize(n);
                if (n) std::memcpy(static_cast<void*>(rows.data()), data + pos, n * sizeof(TstkCodeNameEx));
            }
        } catch (...) {
            f->UnlockRead();
            throw;
        }
        f->UnlockRead();
    };
    fill(g.G_FileManager_SH, list->Records_SH);
    fill(g.G_FileManager_SZ, list->Records_SZ);
    list->DataChanged();
}

void TdmMain::DataModuleDestroy() {
    TGlobalState& g = Global();
    delete g.G_BSPMng;
    g.G_BSPMng = nullptr;
    delete g.G_CQ;
    g.G_CQ = nullptr;
    delete g.G_Plate;
    g.G_Plate = nullptr;
    delete g.G_Vosk_His;
    g.G_Vosk_His = nullptr;
    delete g.G_FileManager_SH;
    g.G_FileManager_SH = nullptr;
    delete g.G_FileManager_SZ;
    g.G_FileManager_SZ = nullptr;
    delete g.G_PlateIndex;
    g.G_PlateIndex = nullptr;
    delete g.G_StockPlateIndex;
    g.G_StockPlateIndex = nullptr;
}

// ---- socket environment ----------------------------------------------------------------------

void TdmMain::Fail(const QString& AText) {
    FLastError = AText;
    FrameworkLog(AText.toStdString());
    AppMessageBox(AText, kCaption, TMsgIcon::Error);
}

bool TdmMain::LoadProtocol(int AIndex) {
    TGlobalState& g = Global();
    const QString& lib = ProtocolLibrary[AIndex];
    const QString& cls = ProtocolClass[AIndex];
    std::unique_ptr<TPluginLib> plugin = TPluginLib::Create(lib, cls);
    if (!plugin) {
        Fail(QStringLiteral("无法加载协议插件库 lib%1.so (原因见日志)").arg(lib));
        return false;
    }
    if (!plugin->PluginClass) {
        Fail(QStringLiteral("协议插件库 lib%1.so 中没有类 %2").arg(lib, cls));
        return false;
    }
    IPluginProtocol* intf = Supports<IPluginProtocol>(plugin->Plugin());
    if (!intf) {
        Fail(QStringLiteral("类 %1 不是协议插件").arg(cls));
        return false;
    }
    g.G_Protocols[AIndex].Handle = plugin->Handle;
    g.G_Protocols[AIndex].Intf = intf;
    FProtocolLibs[AIndex] = std::move(plugin);
    return true;
}

bool TdmMain::InitSocketEnv() {
    TGlobalState& g = Global();
    if (FSocketEnv) return true;
    FSocketEnv = true;

    if (!FStoreOpened) {
        Fail(FLastError);
        return false;
    }
    if (!LoadProtocol(0) || !LoadProtocol(1)) return false;
    g.G_Protocols[0].Intf->SetLoginSuccessEvent([this] { LoginSucceeded(false); });
    g.G_Protocols[1].Intf->SetLoginSuccessEvent([this] { LoginSucceeded(true); });

    FB2P = std::make_unique<TBuffToPackage>(6, nullptr);
    IPluginProtocol* second = g.G_Protocols[1].Intf;
    TFinishPackEvent finish = second->GetFinishEvent();
    TProcessPackageHeaderEvent header = second->GetProcHeadEvent();
    // A reply is taken only up to the largest one the protocol carries to a terminal: neither
    // the length a packet announces nor what a compressed one inflates to may make the terminal
    // set aside more. A reply past it ends the connection (OnReceive).
    FB2P->SetOnFinishPack(
        [this, finish](TBuffToPackage&, const uint8_t* Buffer, uint32_t BufferLen, void* AData) {
            if (!FReplyRefused.empty()) return;  // the connection is being dropped
            FReplyRefused = ReplyLimitRefusal(Buffer, BufferLen);
            if (FReplyRefused.empty() && finish) finish(this, Buffer, BufferLen, AData);
        });
    FB2P->SetOnProcessPackageHeader(
        [this, header](TBuffToPackage&, const uint8_t* P, void* AData) -> uint32_t {
            const uint32_t length = header ? header(this, P, AData) : 0;
            if (length <= C_MAX_REPLY_LENGTH) return length;
            FReplyRefused = "a reply announcing " + std::to_string(length) + " bytes, more than the " +
                            std::to_string(C_MAX_REPLY_LENGTH) + " a reply may take";
            return 0;
        });

    TPluginBase::FSendData = second->GetSendDataEvent();

    auto* client = new TSocketClientEx(this);
    client->SetOnReceive([this](TSocketClient* s, const char* b, int n) { OnReceive(s, b, n); });
    client->SetOnSocketError([this](TSocketClient* s, int code) { OnError(s, code); });
    client->SetOnConnect([this](TSocketClient* s) { OnConnect(s); });
    client->SetOnDisconnect([this](TSocketClient* s) { OnDisconn(s); });
    client->SetOnProxyError([](TSocketClient*, TProxy::TProxyState, const QString& Text) {
        FrameworkLog((QStringLiteral("代理错误: ") + Text).toStdString());
    });
    g.Client = client;
    return true;
}

void TdmMain::UninitSocketEnv() {
    TGlobalState& g = Global();
    tmr1.stop();
    ResetStyles(StyleRepository());
    if (g.Client) g.Client->Disconnect();
    FB2P.reset();
    TPluginBase::FSendData = nullptr;
    for (int i = 1; i >= 0; --i) {
        if (g.G_Protocols[i].Intf) g.G_Protocols[i].Intf->SetLoginSuccessEvent(nullptr);
        g.G_Protocols[i] = TProtocolRec{};
        FProtocolLibs[i].reset();
    }
    delete g.Client;
    g.Client = nullptr;
    FSocketEnv = false;
}

void TdmMain::LoadSkin() {
    // Never raises for bad files: what had to be replaced by built-in defaults is logged.
    ::LoadSkin(FProgramDir, SkinController(), StyleRepository());
}

// ---- login -----------------------------------------------------------------------------------

bool TdmMain::Login(const QString& Host, quint16 Port) {
    TGlobalState& g = Global();
    g.G_SocketState = TSocketState::ssLoging;
    g.G_LoginError.clear();
    FLogingTime = QDateTime::currentDateTime();
    FLoginStarted = FClock();
    tmr1.start(kLoginTimeoutMs);
    FServer = QStringLiteral("%1:%2").arg(Host).arg(Port);
    if (!g.G_UseCustomSocket || !g.Client) return true;
    FrameworkLog(
        QStringLiteral("login: %1 (%2), user %3").arg(FServer, describeRoute(g), g.G_UserID).toStdString());
    TSocketClient* c = g.Client;
    c->Disconnect();
    if (FB2P) FB2P->Reset();
    TProxy& p = c->Proxy();
    p.FProxyType = g.G_ProxyType <= TProxy::ptSocks5 ? TProxy::TProxyType(g.G_ProxyType) : TProxy::ptNone;
    p.FProxyHost = g.G_ProxyHost;
    p.FProxyPort = g.G_ProxyPort > 0 && g.G_ProxyPort <= 65535 ? uint16_t(g.G_ProxyPort) : 0;
    p.FProxyAuth = g.G_ProxyAuth;
    p.FProxyUser = g.G_ProxyUser;
    p.FProxyPass = g.G_ProxyPswd;
    c->Connect(Host, Port);
    return true;
}

void TdmMain::tmr1Timer() {
    TGlobalState& g = Global();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        FLoginStarted + std::chrono::milliseconds(kLoginTimeoutMs) - FClock());
    if (left.count() > 0) {
        tmr1.start(int(std::min<int64_t>(left.count(), kLoginTimeoutMs)));
        return;
    }
    tmr1.stop();
    if (g.G_SocketState == TSocketState::ssLogon) return;
    if (g.Client) g.Client->Disconnect();
    // A refusal or a kick-off set a state of its own, which stays.
    TSocketState expected = TSocketState::ssLoging;
    if (g.G_SocketState.compare_exchange_strong(expected, TSocketState::ssUnknow)) {
        if (g.G_LoginError.isEmpty())
            g.G_LoginError =
                QStringLiteral("no answer from %1 within %2 s").arg(FServer).arg(kLoginTimeoutMs / 1000);
        FrameworkLog(("login failed: " + g.G_LoginError).toStdString());
    }
}

void TdmMain::LoginSucceeded(bool ACheckUpdate) {
    FrameworkLog(QStringLiteral("login accepted by %1, user level %2")
                     .arg(FServer)
                     .arg(Global().G_UserLv.load())
                     .toStdString());
    if (!SystemInit::InitData(FStoreDir)) {
        // The requests did not go out: the login is not complete. The login dialog may try
        // again; a half-open connection is not kept.
        if (Global().Client) Global().Client->Disconnect();
        return;
    }
    // From an event of its own: the reply being dispatched is not held up by a process start
    // or a wait for the update program's answer.
    if (ACheckUpdate)
        QMetaObject::invokeMethod(
            this, [this] { CheckUpdate(); }, Qt::QueuedConnection);
}

// ---- socket events ---------------------------------------------------------------------------

void TdmMain::OnConnect(TSocketClient* Sender) {
    TGlobalState& g = Global();
    // A new connection starts with a new stream: nothing of the previous one is held.
    if (FB2P) FB2P->Reset();
    FReplyRefused.clear();
    FLinkUp = true;
    IPluginProtocol* intf = g.G_Protocols[1].Intf;
    if (!intf) return;
    const std::string user = platform::utf8ToGbk(g.G_UserID.toStdString());
    const std::string pswd = platform::utf8ToGbk(g.G_UserPswd.toStdString());
    const std::string version = platform::utf8ToGbk(g.G_Version.toStdString());
    std::lock_guard lock(g.G_Send_Locker);
    const uint32_t len = intf->GetLoginBuffer(g.s_buffer, int(C_SEND_BUFFER_SIZE), user.c_str(), pswd.c_str(),
                                              version.c_str());
    if (len == 0 || len > C_SEND_BUFFER_SIZE) {
        FrameworkLog("login packet could not be built");
        return;
    }
    if (!SendData(g.s_buffer, len)) FrameworkLog("login packet could not be sent");
}

void TdmMain::OnReceive(TSocketClient* Sender, const char* Buffer, int BufferLen) {
    try {
        if (!FB2P || BufferLen <= 0 || !FReplyRefused.empty()) return;
        const bool taken = FB2P->PushBuff(Buffer, uint32_t(BufferLen));
        if (!FReplyRefused.empty()) {
            FrameworkLog(FReplyRefused + " from " + FServer.toStdString() + "; connection dropped");
            DropConnection();
            return;
        }
        if (taken) return;
        // The stream no longer splits into packets: what follows would be read at the wrong
        // place. The chunk is kept for diagnosis and the connection starts over.
        WriteDump(Buffer, BufferLen);
        FrameworkLog("received bytes refused by the reassembler (Log/dump.dat); connection dropped");
        DropConnection();
    } catch (...) {
    }
}

void TdmMain::WriteDump(const char* Buffer, int BufferLen) {
    try {
        const auto dir = platform::ensureDir(FProgramDir, "Log");
        QFile f(QString::fromStdString((dir / "dump.dat").string()));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(Buffer, BufferLen);
    } catch (...) {
    }
}

void TdmMain::OnDisconn(TSocketClient* Sender) {
    ConnectionLost();
}

void TdmMain::OnError(TSocketClient* Sender, int ErrorCode) {
    const QString text = QStringLiteral("socket error %1 (%2): %3")
                             .arg(ErrorCode)
                             .arg(FServer, Sender ? Sender->ErrorText() : QString());
    FrameworkLog(text.toStdString());
    if (Global().G_SocketState.load() == TSocketState::ssLoging) Global().G_LoginError = text;
    ConnectionLost();
}

void TdmMain::ConnectionLost() {
    // A socket error and the disconnect after it are one loss.
    if (FLinkUp) {
        FLinkUp = false;
        FrameworkLog(QStringLiteral("connection to %1 lost").arg(FServer).toStdString());
    }
    // Queued: the main window runs its login dialog from its own event, never inside the
    // socket's signal.
    if (!PostMessage(AppMainForm(), WM_RELOGIN, 0, 0))
        FrameworkLog("connection lost; no main window to log in again");
}

void TdmMain::DropConnection() {
    if (Global().Client) Global().Client->Disconnect();
    ConnectionLost();
}

void TdmMain::AppEvent1Restore() {
    QWidget* form = AppMainForm();
    if (!form) return;
    if (const QScreen* screen = form->screen())
        form->resize(form->width(), screen->availableGeometry().height());
}

bool GetStyleByName(const QString& AName, TGridStyle*& AStyle) {
    TGridStyle* s = StyleRepository().Find(AName);
    if (s) AStyle = s;
    return s != nullptr;
}

// ---- update check ----------------------------------------------------------------------------

void TdmMain::CheckUpdate() {
    if (UpdateCheck::UpdateProgramRunning()) {
        NotifyCheckUpdate();
        return;
    }
    QString error;
    if (!UpdateCheck::StartUpdateProgram(FProgramDir, UpdateCheck::CallerID(FProgramDir),
                                         uint32_t(Global().G_hMarrowby), &error) &&
        error != FLastUpdateProblem) {
        // Every login checks again; a reason already told is not repeated.
        FLastUpdateProblem = error;
        FrameworkLog(("update program not started: " + error).toStdString());
    }
}

void TdmMain::NotifyCheckUpdate() {
    QString error;
    if (!UpdateCheck::NotifyUpdateProgram(FProgramDir, UpdateCheck::CallerID(FProgramDir),
                                          uint32_t(Global().G_hMarrowby), &error))
        FrameworkLog(("update program not notified: " + error).toStdString());
}
