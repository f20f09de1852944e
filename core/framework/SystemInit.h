#pragma once
// What runs once the server has accepted a login: the user's own diagnosis history file, and the
// code tables of both markets and the ex-rights, each asked for newer than the local copy.
#include <QString>

#include <cstdint>
#include <filesystem>

namespace SystemInit {

// Reopens <program>/UserData/<G_UserID>/vosk.dat (not opened, and logged, when the id cannot
// name a folder of its own there), sends the three requests and moves the login state to
// ssLogon. When a request could not be sent the login is not complete: the state becomes
// ssUnknow, the failure is logged and the answer is False.
bool InitData(const std::filesystem::path& AProgramDir);
bool InitData();

// The id names exactly one folder below UserData/: not empty, at most 255 bytes of UTF-8, not
// "." or "..", no separator ('/', '\\'), ':' or control character. Any other character,
// also one outside the 8-bit code page, is allowed.
bool IsUserFolderName(const QString& AUserID);

// The request buffer of each initial request.
constexpr uint32_t kRequestBufferSize = 1025;

}  // namespace SystemInit
