// Marrowby: the main program.
#include <QCoreApplication>

#include "MarrowbyMain.h"
#include "StartPhases.h"
#ifdef VELMORA_WEB_WINDOWS
#include <unistd.h>

#include "WebWindows.h"

namespace {
// Chromium refuses to run as root inside its sandbox. The sandbox is not switched off here on
// the program's own account: as root, the web windows are there only when the user has said so.
bool webWindowsCanRun() {
    if (::geteuid() != 0) return true;
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
           qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}
}  // namespace
#endif

int main(int argc, char** argv) {
    MarkStartPhase("main");
#ifdef VELMORA_WEB_WINDOWS
    const bool showWebWindows = webWindowsCanRun();
    // The embedded browser shares its GL context; it must be said before the application exists.
    if (showWebWindows) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WantWebWindowLibrary(showWebWindows);
#endif
    return MarrowbyMain(argc, argv);
}
