/*
 * Reads and rewrites the version texts, and reads the first user's proxy settings, on top of the
 * databinding loaders. The functions keep no state between calls: each loads its file afresh and
 * turns the binding layer's EConfigError into EVersionFileError, so a caller has one type to catch
 * for configuration faults.
 */
#include "VersionFile.h"

#include "DataBindingLoginInfo.h"
#include "DataBindingVersion.h"

namespace fs = std::filesystem;

namespace versionfile {

std::string ReadVersion(const fs::path& file) {
    try {
        auto v = databinding::LoadLastversion(file);
        if (!v->HasChild("version")) throw EVersionFileError(file.string() + ": no version element");
        return v->version();
    } catch (const databinding::EConfigError& e) {
        throw EVersionFileError(e.what());
    }
}

void ChangeVersion(const fs::path& file, const std::string& version, const std::string& date) {
    try {
        auto v = databinding::LoadLastversion(file);
        // Both children are tested before either is set, so a file lacking one is rejected with
        // nothing changed or saved.
        if (!v->HasChild("version") || !v->HasChild("update"))
            throw EVersionFileError(file.string() + ": no version or update element");
        v->Setversion(version);
        v->Setupdate(date);
        v->Save();
    } catch (const databinding::EConfigError& e) {
        throw EVersionFileError(e.what());
    }
}

void ReadProxyConfig(const fs::path& file, TProxyConfig& out,
                     const std::function<void(TProxyField)>& stored) {
    auto done = [&](TProxyField f) {
        if (stored) stored(f);
    };
    try {
        auto info = databinding::LoadUserInfo(file);
        // An empty list becomes an error here, before entry 0 is asked for.
        if (info->Count() == 0) throw EVersionFileError(file.string() + ": no User element");
        databinding::IXMLUserType user = info->User(0);
        out.ProxyType = user.ProxyType();
        done(pfType);
        out.ProxyHost = user.ProxyHost();
        done(pfHost);
        out.ProxyPort = uint16_t(user.ProxyPort());
        done(pfPort);
        out.ProxyAuth = user.ProxyAuth();
        done(pfAuth);
        out.ProxyUser = user.ProxyUser();
        done(pfUser);
        platform::TStoredPassword pw = user.ProxyPassword();
        // Tested before the move: an unreadable password throws with ProxyPassword untouched and
        // pfPassword unreported, while the five earlier fields stay stored.
        if (pw.Kind == platform::TStoredPasswordKind::Unreadable)
            throw EVersionFileError(file.string() +
                                    ": the proxy password cannot be unsealed with this user's key");
        out.ProxyPassword = std::move(pw.Clear);
        done(pfPassword);
    } catch (const databinding::EConfigError& e) {
        throw EVersionFileError(e.what());
    }
}

}  // namespace versionfile
