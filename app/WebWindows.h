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

// The home and help windows live in libMarrowbyWeb.so, and Qt WebEngine behind it. Loading those
// libraries takes longer than the rest of the start up to the login, so the program does not link
// them: they load on a thread of their own while the main window is built and the user logs in.
// The dynamic loader is one lock, so the load starts once the data module has loaded what it
// needs, and the layout waits for it before it loads plug-ins that link the same libraries.
// WantWebWindowLibrary: this program carries the library (main, before the application exists);
// AShowWindows: its windows may be shown (as root only with the sandbox flag). Without, the
// library still brings the article plug-in.
void WantWebWindowLibrary(bool AShowWindows);
void StartWebWindowLibraryLoad();
// Waits for the load and registers the windows it brings (once; nothing when nothing was
// started). A library that cannot be loaded is logged: the program runs without web windows.
void FinishWebWindowLibraryLoad();
// Only waits: for a start that ends before the layout.
void WaitWebWindowLibraryLoad();
// The name libMarrowbyWeb.so gives its entry: it hands out the home and help windows' procs.
inline constexpr const char* C_WEB_WINDOWS_ENTRY = "MarrowbyWebWindows";
using TWebWindowsEntry = void (*)(TWebWindowProc* AHome, TWebWindowProc* AHelp);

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
