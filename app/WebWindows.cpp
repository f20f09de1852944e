#include "WebWindows.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include <dlfcn.h>

#include <string>
#include <thread>

#include "ArticleCommands.h"
#include "ConfigPaths.h"
#include "FrameworkLog.h"
#include "IniFiles.h"
#include "PluginBase.h"
#include "programPath.h"

namespace {
TWebWindowProc g_home = nullptr;
TWebWindowProc g_help = nullptr;

bool g_webWanted = false;
bool g_webShown = false;
std::thread g_webLoad;
void* g_webLibrary = nullptr;  // never closed: the web engine does not survive being unloaded
std::string g_webLoadError;
bool g_webFinished = false;
}  // namespace

void WantWebWindowLibrary(bool AShowWindows) {
    g_webWanted = true;
    g_webShown = AShowWindows;
}

void StartWebWindowLibraryLoad() {
    if (!g_webWanted || g_webLoad.joinable() || g_webFinished) return;
    // Reading an image's format makes an instance of each image plug-in, a lookup in the dynamic
    // loader that would wait for the whole load: the menu bar's first icons do it. Done here,
    // before the load, they find the instances made.
    QBuffer probe;
    probe.setData(QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4AWNgAAAAAgABc3UBGAAAAABJRU5ErkJggg=="));
    (void)QImageReader(&probe).format();
    const std::string path = (platform::programDir() / "libMarrowbyWeb.so").string();
    g_webLoad = std::thread([path] {
        g_webLibrary = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!g_webLibrary) {
            const char* error = ::dlerror();  // the loading thread's own
            g_webLoadError = error ? error : "cannot load " + path;
        }
    });
}

void WaitWebWindowLibraryLoad() {
    if (g_webLoad.joinable()) g_webLoad.join();
}

void FinishWebWindowLibraryLoad() {
    WaitWebWindowLibraryLoad();
    if (!g_webWanted || g_webFinished) return;
    g_webFinished = true;
    if (!g_webLibrary) {
        if (!g_webLoadError.empty()) FrameworkLog("the web windows cannot be shown: " + g_webLoadError);
        return;
    }
    if (!g_webShown) return;
    auto entry = reinterpret_cast<TWebWindowsEntry>(::dlsym(g_webLibrary, C_WEB_WINDOWS_ENTRY));
    if (!entry) {
        FrameworkLog(std::string("libMarrowbyWeb.so has no ") + C_WEB_WINDOWS_ENTRY + ": no web windows");
        return;
    }
    TWebWindowProc home = nullptr, help = nullptr;
    entry(&home, &help);
    SetWebWindowProcs(home, help);
}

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

bool ShowSitePage(const QString& AUrl, const QString& ACaption) {
    TPluginLib* lib = Plugins ? Plugins->FindPlugin(QString::fromLatin1(C_ARTICLES_CLASS)) : nullptr;
    TPluginBase* articles = lib ? lib->Plugin() : nullptr;
    // The embedded browser runs only where the program allowed its web windows (as root only with
    // the sandbox flag; the GL context shared before the application existed).
    if (!articles || !WebWindowsRegistered()) return false;
    TWebPageArgs args{AUrl, ACaption};
    articles->CallCmd(C_CMD_WEB_URL, &args, 0);
    return true;
}

QString WebAddressSetting(const char* ASection, const char* AKey, QString* ARaw) {
    QString v;
    try {
        const TMemIniFile ini(configpaths::ProgramFolder() / "Config" / "Marrowby.ini");
        v = QString::fromStdString(ini.ReadString(ASection, AKey, "")).trimmed();
    } catch (const std::exception&) {
        // A missing or unreadable settings file sets nothing.
    }
    if (ARaw) *ARaw = v;
    const QUrl url(v, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (v.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return {};
    return v;
}

QString StartPageAddress() {
    QString written;
    const QString address = WebAddressSetting("Web", "StartUrl", &written);
    if (address.isEmpty() && !written.isEmpty())
        FrameworkLog("start page: [Web] StartUrl is not a web address, the site's page is shown: " +
                     written.toStdString());
    return address;
}
