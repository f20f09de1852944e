/*
 * Offers the version file functions to callers through a C interface. Text comes in and goes out
 * as GBK, while the versionfile functions work in UTF-8, so each call converts on the way in, the
 * way out or both. Exceptions must not cross the C boundary; each function turns them into false,
 * and the reason is lost.
 */
#include "Quillon.h"

#include "VersionFile.h"
#include "gbkText.h"

#include <cstring>
#include <string>

#define QUILLON_EXPORT __attribute__((visibility("default")))

namespace {

std::filesystem::path filePath(const char* AFile) {
    return std::filesystem::path(platform::gbkToUtf8(AFile));
}

// Cuts the text to maxLen bytes and then adds the terminator, so the buffer needs maxLen + 1
// bytes: "1.2.3" with a maxLen of 3 gives "1.2" and fills four. A maxLen of zero or less gives an
// empty string. A cut text still counts as success.
bool copyOut(const std::string& utf8, char* buffer, int32_t maxLen) {
    if (!buffer) return false;
    std::string gbk = platform::utf8ToGbk(utf8);
    size_t n = maxLen > 0 ? std::min(gbk.size(), size_t(maxLen)) : 0;
    std::memcpy(buffer, gbk.data(), n);
    buffer[n] = '\0';
    return true;
}

}  // namespace

extern "C" {

QUILLON_EXPORT bool HD_ChangeVersion(const char* AFile, const char* ANewVersion,
                                     const char* ANewVersionDate) {
    try {
        // The date may be null; it then becomes an empty text, which empties the update element
        // instead of keeping the old date.
        if (!AFile || !ANewVersion) return false;
        versionfile::ChangeVersion(filePath(AFile), platform::gbkToUtf8(ANewVersion),
                                   ANewVersionDate ? platform::gbkToUtf8(ANewVersionDate) : std::string());
        return true;
    } catch (...) {
        return false;
    }
}

QUILLON_EXPORT bool HD_GetVersion(const char* AFile, char* AVerBuff, int32_t AVerBuffLen) {
    try {
        if (!AFile || !AVerBuff) return false;
        return copyOut(versionfile::ReadVersion(filePath(AFile)), AVerBuff, AVerBuffLen);
    } catch (...) {
        return false;
    }
}

QUILLON_EXPORT bool HD_GetProxyConfig(const char* AFile, int32_t* AProxyType, char* AProxyHost,
                                      int32_t AProxyHostLen, uint16_t* AProxyPort, bool* AProxyAuth,
                                      char* AProxyUser, int32_t AProxyUserLen, char* AProxyPswd,
                                      int32_t AProxyPswdLen) {
    try {
        // Checked before the file is read, so a call with a null pointer writes nothing to the
        // other outputs.
        if (!AFile || !AProxyType || !AProxyHost || !AProxyPort || !AProxyAuth || !AProxyUser || !AProxyPswd)
            return false;
        // Values are handed out in their order as they convert: a later failure keeps the earlier ones.
        versionfile::TProxyConfig cfg;
        bool copied = true;
        // The callback runs after each field is set in cfg. If ProxyPort is not a number, the
        // caller already has type and host, the later outputs are untouched and the result is
        // false.
        versionfile::ReadProxyConfig(filePath(AFile), cfg, [&](versionfile::TProxyField f) {
            switch (f) {
                case versionfile::pfType:
                    *AProxyType = cfg.ProxyType;
                    break;
                case versionfile::pfHost:
                    copied &= copyOut(cfg.ProxyHost, AProxyHost, AProxyHostLen);
                    break;
                case versionfile::pfPort:
                    *AProxyPort = cfg.ProxyPort;
                    break;
                case versionfile::pfAuth:
                    *AProxyAuth = cfg.ProxyAuth;
                    break;
                case versionfile::pfUser:
                    copied &= copyOut(cfg.ProxyUser, AProxyUser, AProxyUserLen);
                    break;
                case versionfile::pfPassword:
                    copied &= copyOut(cfg.ProxyPassword, AProxyPswd, AProxyPswdLen);
                    // Overwrites the clear password in cfg as soon as the caller's buffer has it.
                    std::fill(cfg.ProxyPassword.begin(), cfg.ProxyPassword.end(), '\0');
                    break;
            }
        });
        return copied;
    } catch (...) {
        return false;
    }
}
}
