/*
 * Starts or notifies the separate update program on behalf of this one. Both ways begin with the
 * caller ID, which must parse as a GUID, and with the program folder ending in a slash.
 * StartUpdateProgram passes them as command-line arguments, while NotifyUpdateProgram packs them
 * into a fixed-size record and sends it to an updater that already runs. Failures come back as
 * False with a text in AError, which may be null.
 */
#include "UpdateCheck.h"

#include <QFileInfo>
#include <QProcess>

#include <exception>

#include "IniFiles.h"
#include "LocalMessage.h"
#include "gbkText.h"
#include "programPath.h"
#include "uHttpDownIntf.h"

// The header repeats the message number as a literal; a mismatch with the shared message
// definition stops the build here.
static_assert(UpdateCheck::kUpdateReadyMessage == WM_UPDATE_READY);

namespace UpdateCheck {

namespace {

void setError(QString* AError, const QString& AText) {
    if (AError) *AError = AText;
}

}  // namespace

std::string CallerID(const std::filesystem::path& AProgramDir) {
    // An exception while resolving or reading the settings file yields the same default ID as a
    // missing entry does.
    try {
        const TMemIniFile ini(platform::resolvePath(AProgramDir, "config/Marrowby.ini"));
        return ini.ReadString("Update", "ID", kDefaultUpdateID);
    } catch (const std::exception&) {
        return kDefaultUpdateID;
    }
}

std::string AppPath(const std::filesystem::path& AProgramDir) {
    std::string s = AProgramDir.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

QStringList UpdateArguments(const std::string& AID, const std::filesystem::path& AProgramDir,
                            uint32_t AAppHandle) {
    // The line is built as one string and then split again, so the arguments follow the same
    // quoting rules as the updater's textual command line.
    const std::string line = GetExecParamStr(AID, AppPath(AProgramDir), kExeApp, kVersionFile, kUpdateDll,
                                             kProxyFile, AAppHandle, kUpdateReadyMessage);
    QStringList args;
    for (const std::string& a : SplitCommandLine(line)) args << QString::fromStdString(a);
    return args;
}

bool UpdateProgramRunning() {
    return updateipc::UpdaterRunning();
}

bool StartUpdateProgram(const std::filesystem::path& AProgramDir, const std::string& AID, uint32_t AAppHandle,
                        QString* AError) {
    if (!StringToGUID(AID)) {
        setError(AError, QStringLiteral("malformed update ID setting"));
        return false;
    }
    QString program;
    try {
        program = QString::fromStdString(platform::resolvePath(AProgramDir, kUpdateProgram).string());
    } catch (const std::exception& e) {
        setError(AError, QString::fromUtf8(e.what()));
        return false;
    }
    // Checked before the start so that a missing or non-executable file gets its own error text,
    // apart from a failed launch.
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        setError(AError, QStringLiteral("no update program at ") + program);
        return false;
    }
    // Arguments go to the program as they are: no shell sees them.
    if (!QProcess::startDetached(program, UpdateArguments(AID, AProgramDir, AAppHandle),
                                 QString::fromStdString(AppPath(AProgramDir)))) {
        setError(AError, QStringLiteral("cannot start ") + program);
        return false;
    }
    return true;
}

QByteArray UpdateRequest(const std::filesystem::path& AProgramDir, const std::string& AID) {
    const auto id = StringToGUID(AID);
    if (!id) return {};
    const std::string path = platform::utf8ToGbk(AppPath(AProgramDir));
    // The length is measured after conversion to GBK, with one byte kept for the terminator: 1,023
    // bytes fit the 1,024-byte field. 400 Chinese characters take 800 bytes here, though 1,200 in
    // UTF-8.
    if (path.size() > sizeof(TUpdateNotifyRec::AppPath) - 1) return {};
    const TUpdateNotifyRec r =
        MakeUpdateNotifyRec(*id, path, int32_t(kUpdateReadyMessage), kUpdateDll, kVersionFile, kProxyFile);
    // The record's memory is sent as it lies, so the layout of TUpdateNotifyRec is the message
    // format.
    return QByteArray(reinterpret_cast<const char*>(&r), qsizetype(sizeof r));
}

bool NotifyUpdateProgram(const std::filesystem::path& AProgramDir, const std::string& AID,
                         uint32_t AAppHandle, QString* AError) {
    const QByteArray record = UpdateRequest(AProgramDir, AID);
    // An empty record has two possible causes; parsing the ID once more tells which of them to
    // report.
    if (record.isEmpty()) {
        setError(AError, StringToGUID(AID) ? QStringLiteral("program folder too long for the update request")
                                           : QStringLiteral("malformed update ID setting"));
        return false;
    }
    const updateipc::TSendResult r = updateipc::SendWindowMessage(updateipc::UpdaterServerName(), WM_COPYDATA,
                                                                  AAppHandle, 0, record, kNotifyTimeoutMs);
    if (!r.sent) setError(AError, r.error);
    return r.sent;
}

}  // namespace UpdateCheck
