/*
 * Builds each configuration path from one program folder at the moment of the call, so a folder
 * set later applies to the next lookup but not to paths already handed out. Problems with these
 * files are reported through the log and a message box.
 */
#include "ConfigPaths.h"

#include "AppHost.h"
#include "FrameworkLog.h"
#include "programPath.h"

namespace configpaths {

namespace {
std::filesystem::path g_folder;
}

std::filesystem::path ProgramFolder() {
    return g_folder.empty() ? platform::programDir() : g_folder;
}
void SetProgramFolder(const std::filesystem::path& AFolder) {
    // An empty path brings back the executable's folder.
    g_folder = AFolder;
}

std::filesystem::path ServersFile() {
    return platform::resolvePath(ProgramFolder(), "Config/Servers.xml");
}
std::filesystem::path LoginInfoFile() {
    return platform::resolvePath(ProgramFolder(), "UserData/LoginInfo.xml");
}
std::filesystem::path VersionFile() {
    return platform::resolvePath(ProgramFolder(), "Config/Version.xml");
}

std::filesystem::path LayoutFile() {
    return platform::resolvePath(ProgramFolder(), "Config/layout.xml");
}
std::filesystem::path LayoutConfigFile() {
    return platform::resolvePath(ProgramFolder(), "Config/layoutConfig.xml");
}

QPixmap SkinPicture(const char* ARelative) {
    // QPixmap needs the GUI application object to exist already.
    return QPixmap(QString::fromStdString(platform::resolvePath(ProgramFolder(), ARelative).string()));
}

}  // namespace configpaths

void ReportConfigProblem(const QString& AText) {
    FrameworkLog(AText.toStdString());
    AppMessageBox(AText, QString::fromUtf8("系统提示"), TMsgIcon::Warning);
}
