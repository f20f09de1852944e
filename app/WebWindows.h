#pragma once
// The main window's web windows (the home page and the help pages) come from the program, which
// carries the embedded browser; the main window's library and its tests do without it.
using TWebWindowProc = void (*)();
void SetWebWindowProcs(TWebWindowProc AHome, TWebWindowProc AHelp);
// Each does nothing while no window is registered.
void OpenHomeWindow();
void OpenHelpWindow();
bool WebWindowsRegistered();
