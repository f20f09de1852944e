/*
 * Converts the values passed between the two programs to and from GUID text, a command line and a
 * fixed-size record, and makes single calls into the version library. A line from GetExecParamStr
 * comes back through SplitCommandLine, which takes the quotes off, and then ParseExecParams, which
 * keys the pieces by upper-cased name; RecText reads the texts that MakeUpdateNotifyRec wrote.
 * GetAppVer and GetProxyCfg open the library through TVersionLibrary, which closes it when they
 * return, so their results have to be copies.
 */
#include "uHttpDownIntf.h"

#include "Quillon.h"
#include "gbkText.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

std::optional<TGUID> StringToGUID(std::string_view t) {
    // 38 is 32 digits, four dashes and two braces; with the length fixed, pos ends at 37, the
    // closing brace, and no index below leaves the text.
    if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
    static const int groups[] = {8, 4, 4, 4, 12};
    std::vector<uint8_t> bytes;
    size_t pos = 1;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (t[pos] != '-') return std::nullopt;
            ++pos;
        }
        for (int i = 0; i < groups[g]; i += 2) {
            auto hex = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            int hi = hex(t[pos]), lo = hex(t[pos + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes.push_back(uint8_t(hi * 16 + lo));
            pos += 2;
        }
    }
    TGUID g{};
    // The digits are read as a number, whatever the host's byte order: "01020304" gives D1
    // 0x01020304. D4 keeps its bytes in text order.
    g.D1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.D2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.D3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.D4, bytes.data() + 8, 8);
    return g;
}

std::string GUIDToString(const TGUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3,
                  g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

std::string GetExecParamStr(std::string_view ID, std::string_view AppPath, std::string_view ExeApp,
                            std::string_view VerFile, std::string_view UpdateDll, std::string_view ProxyFile,
                            uint32_t AppHandle, uint32_t AppMessage) {
    std::string s;
    auto plain = [&](std::string_view key, std::string_view value) {
        s.append(key).append(value).append(" ");
    };
    auto quoted = [&](std::string_view key, std::string_view value) {
        s.append(key).append("\"").append(value).append("\" ");
    };
    plain("ID=", ID);
    plain("AppHandle=", std::to_string(AppHandle));
    plain("AppMessage=", std::to_string(AppMessage));
    quoted("UpdateDll=", UpdateDll);
    quoted("VerFile=", VerFile);
    quoted("ProxyFile=", ProxyFile);
    quoted("ExeApp=", ExeApp);
    quoted("AppPath=", AppPath);
    return s;
}

// Quotes toggle grouping and are dropped, and the flag any marks that an argument has begun, so ""
// yields an empty argument while a run of blanks yields none. The line ExeApp="a b" ID=7 gives
// ExeApp=a b and ID=7; an unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuotes = false, any = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any) out.push_back(std::move(cur));
            cur.clear();
            any = false;
        } else {
            cur.push_back(c);
            any = true;
        }
    }
    if (any) out.push_back(std::move(cur));
    return out;
}

std::map<std::string, std::string> ParseExecParams(const std::vector<std::string>& args) {
    std::map<std::string, std::string> out;
    for (const std::string& a : args) {
        size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string value = a.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        out.emplace(platform::asciiUpper(a.substr(0, eq)), std::move(value));
    }
    return out;
}

namespace {
template <size_t N>
void putText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    // At most N - 1 bytes go over the zeros, so even a text longer than the field leaves a closing
    // zero.
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}
}  // namespace

TUpdateNotifyRec MakeUpdateNotifyRec(const TGUID& ID, std::string_view AppPath, int32_t FinishWM,
                                     std::string_view VerUpdateDLL, std::string_view VersionFile,
                                     std::string_view ProxyFile) {
    TUpdateNotifyRec r;
    std::memset(&r, 0, sizeof r);
    r.ID = ID;
    putText(r.AppPath, AppPath);
    r.FinishWM = FinishWM;
    putText(r.VerUpdateDLL, VerUpdateDLL);
    putText(r.VersionFile, VersionFile);
    putText(r.ProxyFile, ProxyFile);
    return r;
}

std::string RecText(const char (&field)[1025]) {
    return std::string(field, strnlen(field, sizeof field));
}

// Equality with the parent, not a prefix test, refuses files in subfolders; a link /app/a.so to
// /opt/a.so resolves to the parent /opt and is refused for /app. A missing file or folder sets an
// error code and gives false.
bool IsInFolder(const fs::path& file, const fs::path& folder) {
    std::error_code ec1, ec2;
    fs::path f = fs::canonical(file, ec1);
    fs::path d = fs::canonical(folder, ec2);
    return !ec1 && !ec2 && fs::is_regular_file(f) && f.parent_path() == d;
}

namespace {

// The library, opened for one call and closed again.
class TVersionLibrary {
public:
    TVersionLibrary(const std::string& dll, const fs::path& folder) {
        // The folder check must come before dlopen, because loading a library already runs its
        // initialisers.
        if (dll.empty() || !IsInFolder(dll, folder)) return;
        FHandle = ::dlopen(dll.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~TVersionLibrary() {
        if (FHandle) ::dlclose(FHandle);
    }
    // Null stands for both a library that was not opened and a missing export, so callers need one
    // test. The pointer is good just as long as this object lives.
    template <typename T>
    T Find(const char* name) const {
        return FHandle ? reinterpret_cast<T>(::dlsym(FHandle, name)) : nullptr;
    }

private:
    void* FHandle = nullptr;
};

}  // namespace

std::string GetAppVer(const std::string& AVerFile, const std::string& ADll, const fs::path& libraryFolder) {
    try {
        TVersionLibrary lib(ADll, libraryFolder);
        auto fn = lib.Find<TFnVerGet>("HD_GetVersion");
        if (!fn) return {};
        char buf[256] = {};
        // The library is told 255 of the zeroed 256 bytes, which leaves room for a closing zero;
        // strnlen bounds the read in any case.
        if (!fn(platform::utf8ToGbk(AVerFile).c_str(), buf, 255)) return {};
        return platform::gbkToUtf8(std::string(buf, strnlen(buf, sizeof buf)));
    } catch (...) {
        return {};
    }
}

bool GetProxyCfg(const std::string& ADll, const std::string& AFile, TProxyCfg& out,
                 const fs::path& libraryFolder) {
    try {
        TVersionLibrary lib(ADll, libraryFolder);
        auto fn = lib.Find<TFnGetProxyConfig>("HD_GetProxyConfig");
        if (!fn) return false;
        // The call writes to locals, since it may fail after filling some of them; out is not
        // touched until it has returned true.
        int32_t type = 0;
        uint16_t port = 0;
        bool auth = false;
        char host[256] = {}, user[256] = {}, pass[256] = {};
        if (!fn(platform::utf8ToGbk(AFile).c_str(), &type, host, 255, &port, &auth, user, 255, pass, 255))
            return false;
        out.ProxyType = type;
        out.ProxyPort = port;
        out.ProxyAuth = auth;
        out.ProxyHost.assign(host, strnlen(host, sizeof host));
        out.ProxyUser.assign(user, strnlen(user, sizeof user));
        out.ProxyPassword.assign(pass, strnlen(pass, sizeof pass));
        std::memset(pass, 0, sizeof pass);
        return true;
    } catch (...) {
        return false;
    }
}
