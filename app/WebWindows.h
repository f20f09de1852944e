#pragma once
#include <QString>

// The main window's web windows (the home page and the help pages) come from the program, which
// carries the embedded browser; the main window's library and its tests do without it.
using TWebWindowProc = void (*)();
void SetWebWindowProcs(TWebWindowProc AHome, TWebWindowProc AHelp);
// Each does nothing while no window is registered.
void OpenHomeWindow();
void OpenHelpWindow();
bool WebWindowsRegistered();

// Shows AUrl (a web address; empty: the information site's own page) in the terminal's shared web
// window under ACaption, through the article plug-in. False when the program has no embedded
// browser (as root without the sandbox flag) or the article plug-in is not loaded.
bool ShowSitePage(const QString& AUrl, const QString& ACaption);
// [ASection] AKey of Config/Marrowby.ini below the program folder when it is a web address (http
// or https with a host); empty otherwise. ARaw, when given, receives the value as written.
QString WebAddressSetting(const char* ASection, const char* AKey, QString* ARaw = nullptr);
// The start page's address: [Web] StartUrl when it is a web address (the page may open windows,
// so never a local file); empty, the site's own page, otherwise.
QString StartPageAddress();
