#pragma once
// The version file (config/Version.xml: root `lastversion` with the children `version` and
// `update`) and the proxy settings of the login file's first `User` entry, read and changed
// for the version library and for the main program's pending-update step, through the shared
// bindings of those files (core/config). Texts are UTF-8 here, the callers convert at their border.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace versionfile {

class EVersionFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of the document element's first child `version`. Raises EVersionFileError when the
// file is missing or malformed, has no document element or no `version` child.
std::string ReadVersion(const std::filesystem::path& file);

// Sets the texts of the document element's children `version` and `update` and saves the file
// through a temporary file renamed into place. When either child is missing, or anything fails,
// raises EVersionFileError and the file keeps its old content.
void ChangeVersion(const std::filesystem::path& file, const std::string& version, const std::string& date);

struct TProxyConfig {
    int32_t ProxyType = 0;
    std::string ProxyHost;
    uint16_t ProxyPort = 0;
    bool ProxyAuth = false;
    std::string ProxyUser;
    std::string ProxyPassword;  // in clear
};

// The proxy attributes of the first `User` child of the document element; absent attributes
// give 0, empty or False. The password is undone from its protected form (an older clear-text
// value is taken as it is; a sealed value that does not unseal raises instead of being handed
// out as a password). Values are stored into `out` in the order of the struct; a value
// that does not convert raises EVersionFileError and leaves the values before it stored.
// `stored`, when given, is called with the field's index right after each value is stored.
enum TProxyField { pfType, pfHost, pfPort, pfAuth, pfUser, pfPassword };
void ReadProxyConfig(const std::filesystem::path& file, TProxyConfig& out,
                     const std::function<void(TProxyField)>& stored = {});

}  // namespace versionfile
