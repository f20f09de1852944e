/*
 * Puts the process-wide state that the program reads into a known condition before each test: a
 * program folder, a runtime folder, two environment variables, the closing flag and the connection
 * settings. Message boxes are diverted into a list on the fixture, so nothing waits for a click.
 * TearDown takes the hook out again and removes both folders. Files are read and written by paths
 * relative to the program folder.
 */
#include "appTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ConfigPaths.h"
#include "Global.h"
#include "PluginBase.h"
#include "testDir.h"

void AppTest::SetUp() {
    testApp();
    dir = freshTestDir("velmora-app-");
    // Socket paths are short (108 bytes): the runtime folder gets a short name of its own.
    runtime = std::filesystem::temp_directory_path() / ("vr" + std::to_string(::getpid()));
    // The name depends only on the process id, so tests of one process share it and a leftover
    // must go first.
    std::filesystem::remove_all(runtime);
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    configpaths::SetProgramFolder(dir);
    // The callback holds this fixture's pointer, so TearDown has to replace it before the fixture
    // is destroyed.
    SetMessageBoxProc([this](const QString& text, const QString& caption, TMsgIcon icon) {
        boxes.push_back({text, caption, icon});
    });
    G_AppIsTerm.store(false);
    TGlobalState& g = Global();
    g.G_SocketState = TSocketState::ssUnknow;
    g.G_ProxyType = 0;
    g.G_ProxyHost.clear();
    g.G_ProxyUser.clear();
    g.G_ProxyPswd.clear();
    g.G_ProxyPort = 0;
    g.G_ProxyAuth = false;
    g.G_MarrowbyExec.clear();
}

void AppTest::TearDown() {
    SetMessageBoxProc({});
    G_AppIsTerm.store(false);
    configpaths::SetProgramFolder({});
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(runtime);
}

void AppTest::writeFile(const std::string& relative, const std::string& text) {
    const std::filesystem::path p = dir / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string AppTest::readFile(const std::string& relative) const {
    std::ifstream in(dir / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
