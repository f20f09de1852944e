#include "WebWindows.h"

namespace {
TWebWindowProc g_home = nullptr;
TWebWindowProc g_help = nullptr;
}  // namespace

void SetWebWindowProcs(TWebWindowProc AHome, TWebWindowProc AHelp) {
    g_home = AHome;
    g_help = AHelp;
}

void OpenHomeWindow() {
    if (g_home) g_home();
}

void OpenHelpWindow() {
    if (g_help) g_help();
}

bool WebWindowsRegistered() {
    return g_home && g_help;
}
