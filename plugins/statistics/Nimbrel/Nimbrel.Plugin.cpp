/*
 * Serves the article and welcome commands in two passes through PluginProc: the send pass turns a
 * command's arguments into a server request, and the reply pass turns the answer into a page and
 * shows it. A web address needs no request and opens during the send pass. The welcome commands
 * keep their template path and caption in members between the two passes, because the reply
 * handler takes only the reply text.
 */
#include "Nimbrel.Plugin.h"

#include "FrameworkLog.h"
#include "NimbrelPages.h"
#include "WebFormBase.h"
#include "programPath.h"

#include <QDate>
#include <QDir>
#include <QFile>

TWebForm* fmWelcomeCmd10 = nullptr;

namespace {

TPluginBase* g_articles = nullptr;

// A template path as the caller gave it: absolute, or below the program folder.
QString TemplatePath(const QString& APath) {
    // An absolute path skips resolvePath. When resolving throws, the result is empty, which
    // ShowWelcome treats as a missing template.
    if (QDir::isAbsolutePath(APath)) return APath;
    try {
        return QString::fromStdString(
            platform::resolvePath(platform::programDir(), APath.toStdString()).string());
    } catch (const std::exception&) {
        return QString();
    }
}

}  // namespace

TPluginArticles::TPluginArticles() = default;
TPluginArticles::~TPluginArticles() {
    // The windows' code leaves with this library when the host unloads it: they go first.
    for (TWebForm** var : {&fmWelcomeCmd10, &fmWelcome2, &fmArticleJZForm, &WebForm, &fmWelcome}) delete *var;
}

PPluginBase TPluginArticles::Myself() {
    return &g_articles;
}

QString TPluginArticles::ArticleRequest(const TArticleKey& AKey) {
    // Table 3 and article 120 give "sp_JMW_显示文章 3,120".
    return QString::fromUtf8("sp_JMW_显示文章 %1,%2").arg(AKey.Tbl).arg(AKey.ID);
}

int TPluginArticles::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (AIsSend) {
        switch (ACmd) {
            case C_CMD_WEB_URL:
                // Null arguments open nothing, while an empty address opens the information site.
                if (const auto* args = static_cast<const TWebPageArgs*>(AData))
                    ShowWebURL(WebForm, args->Text.isEmpty() ? InfoSiteUrl().toString() : args->Text,
                               args->Caption);
                return 0;
            case C_CMD_ARTICLE:
            case C_CMD_ARTICLE_SKIN:
                if (const auto* key = static_cast<const TArticleKey*>(AData))
                    SendRequest(ACmd, ArticleRequest(*key));
                return 0;
            case C_CMD_WELCOME:
            case C_CMD_WELCOME2: {
                const auto* args = static_cast<const TWebPageArgs*>(AData);
                // Checked before the members are written, so a call without arguments leaves the
                // stored path and caption alone. There is one pair per command: a second send
                // before the first reply replaces what that reply will use.
                if (!args) return 0;
                (ACmd == C_CMD_WELCOME ? FCMD10_p1 : FCMD11_p1) = args->Text;
                (ACmd == C_CMD_WELCOME ? FCMD10_p2 : FCMD11_p2) = args->Caption;
                // Both commands ask the same procedure, and its argument 0 or 1 tells the two
                // pages apart.
                SendRequest(ACmd,
                            ACmd == C_CMD_WELCOME ? QStringLiteral("sp_jmw_Welcome 0")
                                                  : QStringLiteral("sp_jmw_Welcome 1"),
                            false);
                return 0;
            }
            default:
                return 0;
        }
    }

    switch (ACmd) {
        case C_CMD_ARTICLE: {
            const QString reply = ReplyText(AData, ALen);
            // Uses the same window variable as C_CMD_WEB_URL, so articles and plain addresses
            // share WebForm.
            ShowWeb(WebForm, nimbrel::ArticlePage(reply, ArticleBackgroundUrl().toString()),
                    nimbrel::ArticleTitle(reply));
            return 0;
        }
        case C_CMD_ARTICLE_SKIN: {
            const QString reply = ReplyText(AData, ALen);
            // This variant is shown by address, so the page has to be on disk before the window
            // opens. An empty path shows nothing.
            const QString path =
                SaveWebToFile(QStringLiteral("ZSBG\\"), QStringLiteral("src.dat"),
                              nimbrel::ArticlePage(reply, ArticleBackgroundUrl().toString()));
            if (!path.isEmpty()) ShowWebURL(fmArticleJZForm, path, nimbrel::ArticleTitle(reply));
            return 0;
        }
        case C_CMD_WELCOME:
        case C_CMD_WELCOME2:
            ShowWelcome(ACmd, ReplyText(AData, ALen));
            return 0;
        default:
            return 0;
    }
}

void TPluginArticles::ShowWelcome(int ACmd, const QString& AReply) {
    // A missing template or a failed write ends the step without a page.
    const bool first = ACmd == C_CMD_WELCOME;
    // Template, page builder, file name, window and caption all follow the same flag; a change to
    // one choice has to keep the others in step.
    QFile in(TemplatePath(first ? FCMD10_p1 : FCMD11_p1));
    if (in.fileName().isEmpty() || !in.open(QIODevice::ReadOnly)) {
        FrameworkLog("TPluginArticles: no welcome template at " + in.fileName().toStdString());
        return;
    }
    const QString tmpl = TemplateText(in.readAll());
    const QString page = first ? nimbrel::FillWelcome(tmpl, AReply, QDate::currentDate())
                               : nimbrel::FillWelcome2(tmpl, AReply);
    // The file name is appended without a separator, so the folder must end with one. The two
    // pages have separate names and do not overwrite each other.
    const QString folder = WebPageFolder();
    const QString path = folder + (first ? QStringLiteral("welcome.htm") : QStringLiteral("welcome2.htm"));
    if (folder.isEmpty() || !WritePageFile(path, page)) return;
    if (first)
        ShowWebURL(fmWelcomeCmd10, path, FCMD10_p2);
    else
        ShowWebURL(fmWelcome2, path, FCMD11_p2);
}

REGISTER_PLUGIN(TPluginArticles)
