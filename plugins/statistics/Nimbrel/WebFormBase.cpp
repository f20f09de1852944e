/*
 * Writes server HTML into a private folder and shows it, or pages of the information site, in web
 * windows. ShowWeb saves the page as a file, then opens or renames a window and browses to the
 * file's URL; Browse sees that the URL is local and picks the strict settings and the request
 * guard. SaveWebToFile only writes files: the page itself and a frame template filled with its
 * address. Page set-up and browsing both wait through AfterFirstPaint, and the set-up has to be
 * queued first, since Browse uses the page it makes. The folder and site overrides are shared by
 * all callers and read afresh on each call.
 */
#include "WebFormBase.h"

#include "AppHost.h"
#include "CustomMessages.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "JMWProtocol_V1.h"
#include "NimbrelPages.h"
#include "PluginBase.h"
#include "ResUtils.h"
#include "gbkText.h"
#include "programPath.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QPalette>
#include <QQuickWidget>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <sys/stat.h>
#include <unistd.h>
#include <string>

TWebForm* WebForm = nullptr;
TWebForm* fmWelcome = nullptr;
TWebForm* fmWelcome2 = nullptr;
TWebForm* fmArticleJZForm = nullptr;

namespace {

// Empty means the default folder under the user's cache location.
QString g_pageFolder;
// Empty means that the site is read from the settings file.
QUrl g_siteOverride;

constexpr const char* kDefaultSiteUrl = "http://info.velmora.cn/";
constexpr const char* kDefaultArticleBackground = "images/article_bg.jpg";

// Compares scheme, host and port and ignores the path. A missing port counts as the scheme's
// default, so http without a port equals http with port 80, while https on the same host is
// another site.
bool SameSite(const QUrl& AUrl, const QUrl& ASite) {
    return AUrl.scheme().compare(ASite.scheme(), Qt::CaseInsensitive) == 0 &&
           AUrl.host().compare(ASite.host(), Qt::CaseInsensitive) == 0 &&
           AUrl.port(AUrl.scheme() == QLatin1String("https") ? 443 : 80) ==
               ASite.port(ASite.scheme() == QLatin1String("https") ? 443 : 80);
}

// Pages of local files hold server HTML: what they load stays local or on the information site.
class TLocalPageGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Returning without a call to block lets the request through, so each early return below is a
    // permission and the last line catches whatever is left.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("file") || scheme == QLatin1String("data")) return;
        // The site is looked up for each request, so the guard follows a changed setting or
        // override without being made anew.
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            SameSite(url, InfoSiteUrl()))
            return;
        info.block(true);
    }
};

class TWebPage : public QWebEnginePage {
public:
    // The page keeps a bare pointer to the form. That holds because the page is a child of the
    // form's view, which the form deletes in its own destructor.
    TWebPage(TWebForm* AForm, QObject* AParent) : QWebEnginePage(AParent), FForm(AForm) {}

protected:
    // The engine calls this when a page asks for a new window and loads the target into the page
    // returned; a null result drops the request.
    QWebEnginePage* createWindow(WebWindowType) override {
        if (!FForm->AllowsNewWindows()) return nullptr;  // refused
        auto* view = new QWebEngineView;
        // The view has no parent, so closing it is what frees it.
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->resize(FForm->size());
        view->show();
        return view->page();
    }

private:
    TWebForm* FForm;
};

// The result serves both as a folder name and as the start of a file name, so no trailing slash
// may remain: "blue\" becomes "blue", which later gives "blue_temp.html" and not
// "blue/_temp.html".
QString ExpandSkinDir(QString ASkinDir) {
    ASkinDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (ASkinDir.endsWith(QLatin1Char('/'))) ASkinDir.chop(1);
    return ASkinDir;
}

// A private folder: a real folder (no link), ours, readable by us alone.
bool MakePrivateFolder(const QString& APath) {
    // This also succeeds when the path is already there, whoever made it, hence the checks that
    // follow.
    if (!QDir().mkpath(APath)) return false;
    const QByteArray native = QFile::encodeName(APath);
    struct stat st {};
    // lstat does not follow a link in the last part of the path, so a link to a folder fails the
    // S_ISDIR test. The owner is compared too, because the owner of a folder can change its mode
    // again at any time.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // A folder of our own with a wider mode is narrowed rather than refused: 0755 differs from
    // 0700 and is changed, and only a failing chmod gives up.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) return false;
    return true;
}

}  // namespace

TWebForm::TWebForm(QWidget* AOwner) : TPluginForm(AOwner) {
    setWindowTitle(QStringLiteral("WebForm"));
    resize(577, 390);
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(12);
    setFont(f);
    wb1 = new QWebEngineView(this);
    FLocalGuard = new TLocalPageGuard(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(3, 3, 3, 3);
    lay->addWidget(wb1);
    // Every page browsed to before the page is made waits for it.
    SetUpViewAfterFirstPaint(wb1, [this] {
        // The page is set before the failure handler is attached, because the handler binds to the
        // page the view has at that moment.
        wb1->setPage(new TWebPage(this, wb1));
        ShowOwnPageOnLoadFailure(wb1);
    });
}

TWebForm::~TWebForm() {
    WebForm = nullptr;
    // The page goes before the guard it may still consult.
    delete wb1;
    wb1 = nullptr;
}

// The title alone decides, so renaming a window through OpenOrRename also changes whether its
// pages may open new windows.
bool TWebForm::AllowsNewWindows() const {
    return windowTitle() == QString::fromUtf8(C_START_PAGE_CAPTION);
}

void TWebForm::Browse(const QUrl& AUrl) {
    // The URL is captured by value, as this call may return long before the work runs.
    AfterFirstPaint(this, [this, AUrl] {
        const bool local = AUrl.isLocalFile();
        QWebEngineSettings* s = wb1->page()->settings();
        // One window may show a local file now and a site page next, so every setting that depends
        // on the origin is set again on each call.
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, !local);
        // This concerns windows a script opens by itself; a link that asks for a new window still
        // reaches createWindow.
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, local);  // the guard limits it
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        // The guard is in place before setUrl, so that it sees the very first request of a local
        // page. For other pages the null pointer takes an earlier guard off again.
        wb1->page()->setUrlRequestInterceptor(local ? FLocalGuard : nullptr);
        wb1->setUrl(AUrl);
    });
}

// Looks up the exact number first and falls back to the error's domain, which says less: -102
// reads as a refused connection, while an unlisted number in the connection domain reads only as a
// server that cannot be reached. The number is appended to the text for support.
QString LoadFailureReason(QWebEngineLoadingInfo::ErrorDomain ADomain, int ACode) {
    QString reason;
    switch (ACode) {  // Chromium's network error numbers
        case -105:
        case -137:
            reason = QString::fromUtf8("找不到服务器的地址");
            break;
        case -102:
            reason = QString::fromUtf8("服务器拒绝了连接");
            break;
        case -7:
        case -118:
            reason = QString::fromUtf8("连接超时");
            break;
        case -106:
            reason = QString::fromUtf8("网络未连接");
            break;
        case -101:
        case -100:
        case -324:
            reason = QString::fromUtf8("连接被服务器中断");
            break;
        case -130:
        case -111:
        case -115:
            reason = QString::fromUtf8("代理服务器无法连接");
            break;
        default:
            break;
    }
    if (reason.isEmpty()) {
        switch (ADomain) {
            case QWebEngineLoadingInfo::CertificateErrorDomain:
                reason = QString::fromUtf8("服务器的证书无效");
                break;
            case QWebEngineLoadingInfo::HttpStatusCodeDomain:
                // Returns at once because the text already carries the number: 404 gives "HTTP
                // 404" without a second mention as an error code.
                return QString::fromUtf8("服务器回答 HTTP %1").arg(ACode);
            case QWebEngineLoadingInfo::DnsErrorDomain:
                reason = QString::fromUtf8("找不到服务器的地址");
                break;
            case QWebEngineLoadingInfo::ConnectionErrorDomain:
                reason = QString::fromUtf8("无法连接服务器");
                break;
            default:
                reason = QString::fromUtf8("页面载入失败");
                break;
        }
    }
    return reason + QString::fromUtf8("（错误代码 %1）").arg(ACode);
}

void ShowOwnPageOnLoadFailure(QWebEngineView* AView) {
    if (!AView) return;
    QWebEnginePage* page = AView->page();
    // With the browser's own error page on, it would compete with the page set below.
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The view is the context object, so the connection ends with the view and the captured
    // pointer is not used after it.
    QObject::connect(
        page, &QWebEnginePage::loadingChanged, AView, [AView, page](const QWebEngineLoadingInfo& info) {
            constexpr int kAborted = -3;  // another load took this one's place
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.errorCode() == kAborted)
                return;
            // Address and reason are copied out here because the queued call below runs after this
            // report has ended.
            const QString address = info.url().toString();
            const QString reason = LoadFailureReason(info.errorDomain(), info.errorCode());
            FrameworkLog("web page: " + address.toStdString() + " could not be loaded (" +
                         info.errorString().toStdString() + ", " + std::to_string(info.errorCode()) +
                         "): the terminal's page says so");
            // Not inside the browser's own report of the failed load.
            QMetaObject::invokeMethod(
                AView,
                [AView, page, address, reason] {
                    // The view may have been given another page while the call was queued, and the
                    // old one may be gone; the pointer is compared before it is used.
                    if (AView->page() == page) page->setHtml(nimbrel::LoadFailedPage(address, reason));
                },
                Qt::QueuedConnection);
        });
}

void SetUpViewAfterFirstPaint(QWebEngineView* AView, std::function<void()> ASetUp) {
    if (!WaitingForFirstPaint()) {
        ASetUp();
        return;
    }
    // A view that shows makes a page of its own, and with it starts the web engine: it stays
    // hidden, and in its place in the layout a stand-in shows what an empty page shows.
    QWidget* standIn = nullptr;
    if (QWidget* parent = AView->parentWidget(); parent && parent->layout()) {
        standIn = new QWidget(parent);
        standIn->setAutoFillBackground(true);
        QPalette palette = standIn->palette();
        palette.setColor(QPalette::Window, Qt::white);
        standIn->setPalette(palette);
        // It takes the focus where the view would have (a window activated meanwhile gives it to
        // the first that takes it), and hands it on to the view.
        standIn->setFocusPolicy(Qt::StrongFocus);
        if (QLayoutItem* item = parent->layout()->replaceWidget(AView, standIn)) {
            delete item;
        } else {
            delete standIn;
            standIn = nullptr;
        }
    }
    AView->hide();
    // The page draws through a Qt Quick widget, and a window in which the first such widget comes
    // after it is on the screen is made anew by the system (a new window for the window manager,
    // keys sent to the old one lost). A hidden one in the view tells the window now, before it
    // shows, as the page did when it came at once.
    auto* surface = new QQuickWidget(AView);
    surface->hide();
    AfterFirstPaint(AView, [AView, standIn, surface, setUp = std::move(ASetUp)] {
        setUp();
        delete surface;
        AView->show();
        QWidget* focus = AView->window()->focusWidget();
        // A window activated meanwhile that kept the focus itself, the view being hidden, gives
        // it to the view as it would have had the view been there.
        if (focus && (focus == standIn || focus->isAncestorOf(AView))) AView->setFocus(Qt::OtherFocusReason);
        if (standIn) {
            if (QLayout* lay = standIn->parentWidget()->layout())
                if (QLayoutItem* item = lay->replaceWidget(standIn, AView)) delete item;
            delete standIn;
        }
    });
}

QString WebPageFolder() {
    QString path = g_pageFolder;
    if (path.isEmpty()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        // Without this test the path would start at the root of the file system.
        if (cache.isEmpty()) return QString();
        path = cache + QStringLiteral("/Velmora/pages");
    }
    // Checked on each call and not just at creation, so a folder whose mode or owner has changed
    // since is put right or refused before the next page is written.
    if (!MakePrivateFolder(path)) {
        FrameworkLog("web pages: no private folder at " + path.toStdString());
        return QString();
    }
    // Callers append a bare file name, so they rely on this slash.
    return QDir(path).absolutePath() + QLatin1Char('/');
}

void SetWebPageFolder(const QString& APath) {
    g_pageFolder = APath;
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a browser reading APath
// meets the old page or the new one, not half of one.
bool WritePageFile(const QString& APath, const QString& AHtml) {
    QSaveFile file(APath);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Set before any content is written, so the text does not sit under wider permissions
    // meanwhile.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = nimbrel::WithCharsetDeclaration(AHtml).toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString TemplateText(const QByteArray& ABytes) {
    QByteArray bytes = ABytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Stateless makes a character cut off at the end count as an error; otherwise the decoder
    // would wait for the rest in a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode works lazily and converts only when its result becomes a QString. Keep the explicit
    // type: with auto, hasError below would be asked before anything was decoded.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromStdString(
        platform::gbkToUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

// The override wins over the setting, and the setting over the default. The override is returned
// as given, without the slash step below.
QUrl InfoSiteUrl() {
    if (!g_siteOverride.isEmpty()) return g_siteOverride;
    const QSettings ini(GetAppPath() + QStringLiteral("Config/Marrowby.ini"), QSettings::IniFormat);
    QString v = ini.value(QStringLiteral("Web/SiteUrl")).toString().trimmed();
    if (v.isEmpty()) v = QString::fromLatin1(kDefaultSiteUrl);
    // resolved() replaces whatever follows the last slash. For a site path "/web", "images/a.jpg"
    // would become "/images/a.jpg"; with "/web/" it becomes "/web/images/a.jpg".
    if (!v.endsWith(QLatin1Char('/'))) v += QLatin1Char('/');
    return QUrl(v);
}

QUrl ArticleBackgroundUrl() {
    const QSettings ini(GetAppPath() + QStringLiteral("Config/Marrowby.ini"), QSettings::IniFormat);
    QString v = ini.value(QStringLiteral("Web/ArticleBackground")).toString().trimmed();
    if (v.isEmpty()) v = QString::fromLatin1(kDefaultArticleBackground);
    return InfoSiteUrl().resolved(QUrl(v));
}

void SetInfoSiteUrl(const QUrl& AUrl) {
    g_siteOverride = AUrl;
}

// Joins text instead of resolving, so a leading slash in APath does not discard the site's own
// path: "/web/" and "/a?id=1" give "/web/a?id=1".
QString InfoSitePageUrl(const QString& APath) {
    QString site = InfoSiteUrl().toString();
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    return APath.startsWith(QLatin1Char('/')) ? site + APath : site + QLatin1Char('/') + APath;
}

QString DailyWebToken(const QDate& ADay) {
    return GetWebKeyOfSetting(ADay);
}

QString DailyWebToken() {
    return DailyWebToken(QDate::currentDate());
}

namespace {

// Makes the window when the variable is null, otherwise reuses it. An empty caption leaves a
// reused window's title alone.
TWebForm* OpenOrRename(TWebForm*& AForm, const QString& ACaption, TWebFormFactory AFactory, bool ATellMain) {
    if (!AForm) {
        TWebForm* form = AFactory
                             ? AFactory(AForm)
                             : CreateMDIChild<TWebForm>(AForm, Global().G_List1, Global().G_List2, ACaption);
        // A factory is not told the caption, whereas CreateMDIChild received it above. This branch
        // returns, so a newly made window sends no WM_UNPIN_QUOTE_APP.
        if (form && AFactory && !ACaption.isEmpty()) form->setWindowTitle(ACaption);
        return form;
    }
    if (!ACaption.isEmpty()) {
        AForm->setWindowTitle(ACaption);
        // The window lists keep a name of their own for each window, so a new title has to be
        // written there as well; either list may be absent.
        for (TWindowList* list : {Global().G_List1, Global().G_List2})
            if (list) list->SetStrings(list->IndexOfObject(AForm), ACaption);
    }
    if (ATellMain) SendMessage(AppMainForm(), WM_UNPIN_QUOTE_APP);
    return AForm;
}

void BrowseAndShow(TWebForm* AForm, const QUrl& AUrl) {
    // Null when the window could not be made.
    if (!AForm) return;
    AForm->Browse(AUrl);
    AForm->show();
}

}  // namespace

void ShowWeb(TWebForm*& AForm, const QString& AHtml, const QString& ACaption, TWebFormFactory AFactory) {
    const QString folder = WebPageFolder();
    const QString path = folder + QStringLiteral("temp.html");
    // The folder is tested first: with an empty one, path would be a bare "temp.html" in the
    // working directory. A failure returns before any window is opened or renamed.
    if (folder.isEmpty() || !WritePageFile(path, nimbrel::StripMarkers(AHtml))) {
        FrameworkLog("web pages: the page could not be written to " + path.toStdString());
        return;
    }
    BrowseAndShow(OpenOrRename(AForm, ACaption, AFactory, true), QUrl::fromLocalFile(path));
}

void ShowWebURL(TWebForm*& AForm, const QString& AURL, const QString& ACaption) {
    // A leading slash marks a file path, which becomes a file URL and so falls under the rules for
    // local pages in Browse.
    const QUrl url = AURL.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(AURL) : QUrl(AURL);
    BrowseAndShow(OpenOrRename(AForm, ACaption, nullptr, false), url);
}

// Works in two steps: the page is saved as the inner frame, then the skin's template is filled
// with that file's address and saved beside it. The caller gets the path of the outer file and
// browses to it itself.
QString SaveWebToFile(const QString& ASkinDir, const QString& ATemplateFile, const QString& AHtml) {
    const QString folder = WebPageFolder();
    if (folder.isEmpty()) return QString();
    const QString inner = folder + QStringLiteral("InnerFrame.html");
    if (!WritePageFile(inner, nimbrel::StripMarkers(AHtml))) return QString();

    const QString skin = ExpandSkinDir(ASkinDir);
    std::filesystem::path templatePath;
    try {
        templatePath = platform::resolvePath(platform::programDir(),
                                             ("skins/" + skin + "/" + ATemplateFile).toStdString());
    } catch (const std::exception&) {
        return QString();  // a name that would leave the skins folder
    }
    QFile in(QString::fromStdString(templatePath.string()));
    if (!in.open(QIODevice::ReadOnly)) return QString();
    // The template receives a file URL and not a bare path, so special characters in the folder
    // name arrive encoded.
    const QString filled =
        nimbrel::FillFrameTemplate(TemplateText(in.readAll()), QUrl::fromLocalFile(inner).toString());
    const QString out = folder + skin + QStringLiteral("_temp.html");
    return WritePageFile(out, filled) ? out : QString();
}

QString GetNullHtmlBody(const QString& AHtml) {
    return nimbrel::GetNullHtmlBody(AHtml);
}
