#pragma once
// Process-wide state shared by the main program, the data module, the protocol plug-ins and the
// feature plug-ins through libTessel.so, and the one path by which bytes reach the server.
//
// All of it lives in one object built on first use (Global()), so nothing depends on the order
// in which libraries run their static initialisers. The timer thread reads the login state and
// the user level; those two are atomic. Everything else is written on the main thread.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "JMWData.h"
#include "PluginBaseIntf.h"

class TSocketClientEx;
class TClientFileManater;
class TPlateFileManater;
class TstkCQManager;
class TstkBSPManager;
class TMemIniFile;
class TVoskHisFile;
class TStockCodeList;
class TLogSystem;
class TThreadTimer;
class TWindowList;
class QObject;
class QWidget;

enum class TSocketState : uint8_t {
    ssUnknow = 0,    // idle, not logged in
    ssLoging = 1,    // connecting and logging in
    ssInitData = 2,  // login accepted, initial requests about to go out
    ssLogon = 3,     // logged in, initial requests sent
    ssError = 4,     // declared, never set
    ssKickoff = 5,   // the account logged in elsewhere
};

// Capacity handed out with s_buffer (the array has one byte more).
constexpr uint32_t C_SEND_BUFFER_SIZE = 0x80000;

struct TGlobalState {
    std::atomic<TSocketState> G_SocketState{TSocketState::ssUnknow};
    bool G_UseCustomSocket = true;  // the data module connects only while set
    bool G_Load_OK = false;         // the main window's layout is loaded
    int G_LayoutSchemeID = 0;

    QString G_UserID;
    QString G_UserPswd;  // held in memory for the login packet only; never written anywhere
    QString G_Version;
    std::atomic<int> G_UserLv{0};
    int G_UserIndex = 0;
    // Why the last login did not succeed (refusal text, time-out, socket error); cleared when a
    // login starts. Main thread only.
    QString G_LoginError;

    // Proxy settings, numbered as TProxy::TProxyType: 0 none, 1 HTTP/1.1, 2 SOCKS4, 3 SOCKS4A, 4 SOCKS5.
    uint8_t G_ProxyType = 0;
    std::string G_ProxyHost;
    std::string G_ProxyUser;
    std::string G_ProxyPswd;
    int G_ProxyPort = 0;
    bool G_ProxyAuth = false;

    QString G_Path_Cache;  // reply-cache folder, with a trailing '/'

    TSocketClientEx* Client = nullptr;   // owned by the data module
    std::recursive_mutex G_Send_Locker;  // held while a packet is built in s_buffer and sent
    uint8_t s_buffer[C_SEND_BUFFER_SIZE + 1] = {};

    TProtocolRec G_Protocols[2];  // 0 first generation, 1 second generation

    TClientFileManater* G_FileManager_SH = nullptr;
    TClientFileManater* G_FileManager_SZ = nullptr;
    TstkCQManager* G_CQ = nullptr;
    TstkBSPManager* G_BSPMng = nullptr;
    TPlateFileManater* G_Plate = nullptr;
    TMemIniFile* G_PlateIndex = nullptr;
    TMemIniFile* G_StockPlateIndex = nullptr;
    TVoskHisFile* G_Vosk_His = nullptr;
    TStockCodeList* G_StockCodeList = nullptr;
    TLogSystem* G_Log = nullptr;
    TThreadTimer* G_TimerThread = nullptr;

    IPluginStateForm* StateFormIntf = nullptr;
    IPluginKeyWizzard* G_intfKeyWizzard = nullptr;
    int G_iKeyWizHandleID = 0;

    // The main window's opened windows and MDI tab texts (entry i of both names the same
    // window); owned by the main window, null while it does not exist.
    TWindowList* G_List1 = nullptr;
    TWindowList* G_List2 = nullptr;
    int G_ListIndex = 0;

    QString sstbrMain;  // scrolling text of the main window's status line
    int G_MarrowbyID = 0;
    QString G_MarrowbyExec;
    uintptr_t G_hMarrowby = 0;
};

TGlobalState& Global();

// Start and end of the process: InitGlobal creates <program>/data/other/ and points the reply
// cache at <program>/Data/Cache/.
void InitGlobal();
void UninitGlobal();

// The one place bytes go to the server, serialised by G_Send_Locker; a send from a thread other
// than the socket's is handed to the socket's thread as a copy, so no caller ever waits on the
// network. False when there is no connected client: nothing was sent and the caller knows it.
bool SendData(const void* Data, uint32_t Len);

// Reply cache. A request text names its file by the MD5 of the text without blanks, ASCII letters
// upper-cased, in GBK: the same digest the request packet carries.
std::string ReplyCacheName(const QString& ASQL);
// G_Path_Cache + Name; empty unless Name is exactly 32 lower-case hexadecimal digits.
QString ReplyCacheFile(const std::string& Name);
bool ReadReplyCacheFile(const std::string& Name, QByteArray& Bytes);
// Written to a temporary file and renamed over the old one, so readers never see half a reply.
bool WriteReplyCacheFile(const std::string& Name, const void* Data, uint32_t Len);
// The cached reply text of a request (GBK) followed by one zero byte; False when there is none or
// it is unreadable, AData then untouched.
bool LoadLocalData(const QString& ASQL, QByteArray& AData);

// The day's commentary phrase for a diagnosis score; AFlag: the score went up.
QString GetTextResult(const QString& ACode, float AScore, bool AFlag);
// The same for a given day of the year (1..366), so tests need no clock.
QString GetTextResultForDay(const QString& ACode, float AScore, bool AFlag, int ADayOfYear);
