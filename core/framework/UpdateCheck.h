#pragma once
// The main program's side of the update check: the update program `update` in the program
// folder is started detached with its command line, or, when one of this user's runs, handed an
// update request record over its local socket (in the user's private runtime folder).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <string>

#include "updateCallerID.h"

namespace UpdateCheck {

// The caller's proof the update program checks against its own update.ini [Config] ID: a setting,
// config/Marrowby.ini [Update] ID, with the default both programs share.
inline constexpr const char* kDefaultUpdateID = kDefaultUpdateCallerID;
std::string CallerID(const std::filesystem::path& AProgramDir);

// Names the update program is handed, relative to the program folder.
inline constexpr const char* kExeApp = "Marrowby";
inline constexpr const char* kVersionFile = "config\\Version.xml";
inline constexpr const char* kUpdateDll = "libQuillon.so";
inline constexpr const char* kProxyFile = "UserData\\LoginInfo.xml";
inline constexpr const char* kUpdateProgram = "update";
inline constexpr uint32_t kUpdateReadyMessage = 0x8150;  // WM_UPDATE_READY
inline constexpr int kNotifyTimeoutMs = 2000;

// The program folder as handed over: with a trailing '/'.
std::string AppPath(const std::filesystem::path& AProgramDir);

// The update program's arguments: the eight Key=value pieces of its command line.
QStringList UpdateArguments(const std::string& AID, const std::filesystem::path& AProgramDir,
                            uint32_t AAppHandle);

// Whether an update program of this user runs.
bool UpdateProgramRunning();

// Starts <program>/update detached in the program folder; False (and why in AError) when the
// ID is malformed, the program is missing or could not be started.
bool StartUpdateProgram(const std::filesystem::path& AProgramDir, const std::string& AID, uint32_t AAppHandle,
                        QString* AError);

// The 4,120-byte update request record (GBK texts) of this program folder; empty when the ID is
// malformed or the folder does not fit its 1,024-byte field (a cut path would name another
// folder).
QByteArray UpdateRequest(const std::filesystem::path& AProgramDir, const std::string& AID);

// Sends the request to the running update program (wParam the main window's handle). False, and
// why, when there is none or it did not answer.
bool NotifyUpdateProgram(const std::filesystem::path& AProgramDir, const std::string& AID,
                         uint32_t AAppHandle, QString* AError);

}  // namespace UpdateCheck
