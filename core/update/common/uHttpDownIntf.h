#pragma once
// What the main program and the update program share: the update program's command line, the
// update request record handed to a running update program, and the callers' side of the
// version library (loaded by path for each call, only from the program folder).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VersionFile.h"
#include "updateCallerID.h"

#pragma pack(push, 1)
struct TGUID {
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];
    bool operator==(const TGUID&) const = default;
};

struct TUpdateNotifyRec {
    TGUID ID;
    char AppPath[1025];
    int32_t FinishWM;
    char VerUpdateDLL[1025];
    char VersionFile[1025];
    char ProxyFile[1025];
};
#pragma pack(pop)
using PUpdateNotifyRec = TUpdateNotifyRec*;

static_assert(sizeof(TGUID) == 16);
static_assert(sizeof(TUpdateNotifyRec) == 4120);
static_assert(offsetof(TUpdateNotifyRec, AppPath) == 16);
static_assert(offsetof(TUpdateNotifyRec, FinishWM) == 1041);
static_assert(offsetof(TUpdateNotifyRec, VerUpdateDLL) == 1045);
static_assert(offsetof(TUpdateNotifyRec, VersionFile) == 2070);
static_assert(offsetof(TUpdateNotifyRec, ProxyFile) == 3095);

constexpr uint32_t WM_UPDATE_READY = 0x8150;
constexpr uint32_t WM_COPYDATA = 0x004A;

// "{8-4-4-4-12}" hexadecimal text (either case) to a GUID; none for anything else.
std::optional<TGUID> StringToGUID(std::string_view text);
std::string GUIDToString(const TGUID& g);  // upper case, with braces

// The command line of the update program: eight "Key=value" pieces, each followed by a blank;
// the values of the last five in double quotes.
std::string GetExecParamStr(std::string_view ID, std::string_view AppPath, std::string_view ExeApp,
                            std::string_view VerFile, std::string_view UpdateDll, std::string_view ProxyFile,
                            uint32_t AppHandle, uint32_t AppMessage);
// Splits such a line into arguments as a shell would (blanks separate, double quotes group).
std::vector<std::string> SplitCommandLine(std::string_view line);
// Name=Value arguments by upper-cased name (the first of a name counts); surrounding double quotes
// of a value are removed. Arguments without "=" are ignored.
std::map<std::string, std::string> ParseExecParams(const std::vector<std::string>& args);

// The request record; texts are cut to 1,024 bytes and zero-filled behind.
TUpdateNotifyRec MakeUpdateNotifyRec(const TGUID& ID, std::string_view AppPath, int32_t FinishWM,
                                     std::string_view VerUpdateDLL, std::string_view VersionFile,
                                     std::string_view ProxyFile);
// A text field read up to its first zero (at most the field's size).
std::string RecText(const char (&field)[1025]);

// True when `file` is a file directly inside `folder` (both resolved through symbolic links).
bool IsInFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

// The installed version through the library's HD_GetVersion; empty on every failure (library
// missing, outside `libraryFolder`, export missing, false).
std::string GetAppVer(const std::string& AVerFile, const std::string& ADll,
                      const std::filesystem::path& libraryFolder);

// Texts as the library gives them (GBK).
using TProxyCfg = versionfile::TProxyConfig;
// The proxy settings through HD_GetProxyConfig; false on every failure, `out` then unchanged.
bool GetProxyCfg(const std::string& ADll, const std::string& AFile, TProxyCfg& out,
                 const std::filesystem::path& libraryFolder);
