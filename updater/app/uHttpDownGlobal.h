#pragma once
// Run settings of the update program: update.ini, the command line and the update request
// record all end up here.
#include <QString>

#include <cstdint>
#include <map>
#include <string>

#include "uHttpDownIntf.h"

struct THttpDownSettings {
    QString IniFile;                                     // update.ini in the program folder
    QString ProgramDir;                                  // the update program's folder, ending with "/"
    QString AppPath;                                     // installation folder, ending with "/"
    QString UpdatePath;                                  // update folder, ending with "/"
    QString UpdateList;                                  // URL of the update list
    QString UpdateDll, VersionFile, ProxyFile, ExecApp;  // full paths, empty when not set
    TGUID ID{};
    QString IDText;  // [Config] ID as written
    uint32_t AppHandle = 0;
    uint32_t FinishWM = 0;
    int32_t ProxyType = 0;
    QString ProxyHost;
    uint16_t ProxyPort = 0;
    bool ProxyAuth = false;
    QString ProxyUser, ProxyPassword;  // 8-bit texts of the proxy, held only in memory
    QString TestHost;
    uint16_t TestPort = 0;
    QString NewVersion, LastTime;
    bool Updating = false;
    bool Interactive = true;
    // Set-up of our own (update.ini [Config]): the Ed25519 public key the list must be signed
    // with (Base64; empty: lists are taken unsigned), the largest size a compressed file may
    // inflate to and a download may have (MaxInflatedMB, MaxDownloadMB), and the time a server
    // may stay silent.
    QString ListPublicKey;
    uint64_t MaxInflatedSize = uint64_t(1) << 30;
    uint64_t MaxDownloadSize = uint64_t(1) << 30;
    int ResponseTimeoutMs = 30000;
    int AnswerTimeoutMs = 10 * 60 * 1000;  // the main program asks its user before it answers

    // update.ini from `programDir` (FormCreate step 2).
    void LoadIni(const QString& programDir);
    // The [Recent] UpdateList value again (an update request re-reads it).
    void ReloadUpdateList();
    // Command-line parameters by upper-cased name. False when ID is missing or differs from the
    // [Config] ID text: the program then ends.
    bool ApplyCommandLine(const std::map<std::string, std::string>& params);
    // An update request: false when it is to be ignored (wrong size, busy, other ID).
    bool ApplyUpdateRequest(const QByteArray& record, uint32_t senderHandle);
    void SetAppPath(const QString& path);  // appends "/" and sets UpdatePath to AppPath + "Update/"
};

// A path relative to `base` as written by a Windows caller ("config\\Version.xml"), resolved
// without regard to case where it exists.
QString ResolveRelative(const QString& base, const QString& relative);
