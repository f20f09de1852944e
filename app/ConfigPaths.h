#pragma once
// The configuration files of the main program, below its program folder, and how their faults
// reach the user: written to the log and shown in one message box.
#include <QPixmap>
#include <QString>

#include <filesystem>

namespace configpaths {
// The program folder the files are looked up in: the executable's folder unless set (tests).
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& AFolder);
std::filesystem::path ServersFile();       // Config/Servers.xml
std::filesystem::path LoginInfoFile();     // UserData/LoginInfo.xml
std::filesystem::path VersionFile();       // Config/Version.xml
std::filesystem::path LayoutFile();        // Config/layout.xml
std::filesystem::path LayoutConfigFile();  // Config/layoutConfig.xml
// A picture below the program folder (skins/...); a null picture when it is missing.
QPixmap SkinPicture(const char* ARelative);
}  // namespace configpaths

void ReportConfigProblem(const QString& AText);
