/*
 * Fills the run settings in layers: LoadIni sets the base values from update.ini, then
 * ApplyCommandLine or ApplyUpdateRequest overwrites part of them once the caller's ID matches.
 * LoadIni has to run first, because both compare against the ID it read. File names are resolved
 * against AppPath, so the folder is set before the names. Ini and request texts are converted from
 * GBK, while command-line values are taken as UTF-8.
 */
#include "uHttpDownGlobal.h"

#include "IniFiles.h"
#include "gbkText.h"
#include "programPath.h"

#include <QDir>

namespace {

// "D:\App" becomes "D:/App/", so a file name can be appended directly.
QString withSlash(QString p) {
    p.replace('\\', '/');
    if (!p.endsWith('/')) p += '/';
    return p;
}

QString fromGbk(const std::string& s) {
    return QString::fromStdString(platform::gbkToUtf8(s));
}

}  // namespace

// An empty result means either not set or refused; the exception stops here, so callers need only
// test for empty.
QString ResolveRelative(const QString& base, const QString& relative) {
    if (relative.isEmpty()) return {};
    try {
        return QString::fromStdString(
            platform::resolvePath(base.toStdString(), relative.toStdString()).string());
    } catch (const std::exception&) {
        // A name that leaves the folder is not used.
        return {};
    }
}

void THttpDownSettings::LoadIni(const QString& programDir) {
    ProgramDir = withSlash(programDir);
    IniFile = ProgramDir + "update.ini";
    TMemIniFile ini(IniFile.toStdString());
    IDText = fromGbk(ini.ReadString("Config", "ID", kDefaultUpdateCallerID));
    ID = StringToGUID(IDText.toStdString()).value_or(TGUID{});
    TestHost = fromGbk(ini.ReadString("Config", "TestHost", ""));
    TestPort = uint16_t(ini.ReadInteger("Config", "TestPort", 0));
    ListPublicKey = fromGbk(ini.ReadString("Config", "ListPublicKey", ""));
    // The value is in MiB: 512 becomes 512 << 20 = 536870912 bytes. An absent, zero or negative
    // value keeps the field's default.
    if (int mb = ini.ReadInteger("Config", "MaxInflatedMB", 0); mb > 0) MaxInflatedSize = uint64_t(mb) << 20;
    if (int mb = ini.ReadInteger("Config", "MaxDownloadMB", 0); mb > 0) MaxDownloadSize = uint64_t(mb) << 20;
    if (int ms = ini.ReadInteger("Config", "ResponseTimeout", 0); ms > 0) ResponseTimeoutMs = ms;
    if (int ms = ini.ReadInteger("Config", "AnswerTimeout", 0); ms > 0) AnswerTimeoutMs = ms;
    AppPath = ProgramDir;
    UpdatePath = AppPath + "update/";
    UpdateList = fromGbk(ini.ReadString("Recent", "UpdateList", ""));
    auto rel = [&](const char* key) {
        return ResolveRelative(AppPath, fromGbk(ini.ReadString("Recent", key, "")));
    };
    UpdateDll = rel("UpdateDll");
    VersionFile = rel("VersionFile");
    ProxyFile = rel("ProxyFile");
    ExecApp = rel("ExecApp");
}

void THttpDownSettings::ReloadUpdateList() {
    TMemIniFile ini(IniFile.toStdString());
    UpdateList = fromGbk(ini.ReadString("Recent", "UpdateList", ""));
}

void THttpDownSettings::SetAppPath(const QString& path) {
    AppPath = withSlash(path);
    UpdatePath = AppPath + "Update/";
}

bool THttpDownSettings::ApplyCommandLine(const std::map<std::string, std::string>& params) {
    auto get = [&](const char* name) -> const std::string* {
        auto it = params.find(name);
        return it == params.end() ? nullptr : &it->second;
    };
    const std::string* id = get("ID");
    // Compared as exact text, case included, and before any field changes, so a false return
    // leaves the settings untouched.
    if (!id || IDText.isEmpty() || QString::fromStdString(*id) != IDText) return false;
    if (const std::string* v = get("APPPATH")) SetAppPath(QString::fromStdString(*v));
    bool ok = false;
    if (const std::string* v = get("APPHANDLE")) {
        uint32_t h = QString::fromStdString(*v).toUInt(&ok);
        if (ok) AppHandle = h;
    }
    if (const std::string* v = get("APPMESSAGE")) {
        uint32_t m = QString::fromStdString(*v).toUInt(&ok);
        if (ok) FinishWM = m;
    }
    auto rel = [&](const char* name, QString& target) {
        // A parameter that is present replaces the ini path, even with an empty one; an absent
        // parameter keeps it.
        if (const std::string* v = get(name)) target = ResolveRelative(AppPath, QString::fromStdString(*v));
    };
    rel("UPDATEDLL", UpdateDll);
    rel("VERFILE", VersionFile);
    rel("PROXYFILE", ProxyFile);
    rel("EXEAPP", ExecApp);
    return true;
}

bool THttpDownSettings::ApplyUpdateRequest(const QByteArray& record, uint32_t senderHandle) {
    // The exact size must be checked before the memcpy below, which always reads a whole record.
    if (record.size() != int(sizeof(TUpdateNotifyRec)) || Updating) return false;
    TUpdateNotifyRec r;
    std::memcpy(&r, record.constData(), sizeof r);
    if (IDText.isEmpty() || !(r.ID == ID)) return false;
    ReloadUpdateList();
    SetAppPath(fromGbk(RecText(r.AppPath)));
    AppHandle = senderHandle;
    FinishWM = uint32_t(r.FinishWM);
    // These three are overwritten unconditionally, so an empty name clears the earlier path;
    // ExecApp keeps its value.
    UpdateDll = ResolveRelative(AppPath, fromGbk(RecText(r.VerUpdateDLL)));
    VersionFile = ResolveRelative(AppPath, fromGbk(RecText(r.VersionFile)));
    ProxyFile = ResolveRelative(AppPath, fromGbk(RecText(r.ProxyFile)));
    return true;
}
