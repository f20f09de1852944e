#include "WebWindows.h"

#include <QUrl>

#include "ArticleCommands.h"
#include "ConfigPaths.h"
#include "FrameworkLog.h"
#include "IniFiles.h"
#include "PluginBase.h"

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
