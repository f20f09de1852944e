#pragma once
// The terminal's web-page window and the routines that show pages in it. The main program and
// other plug-in libraries link this library and call these routines on the main thread.
//
// Pages built here go to a per-user private folder (mode 0700 under the user's cache folder),
// never to the program folder or a shared temporary name. A page of local files carries server
// HTML: it is shown with JavaScript off, and no request of it leaves for any site but the
// information site (its pictures). Pages of the information site itself are shown as they are.
// Requests to open new windows are refused, except on the start page.
#include "PluginBase.h"

#include <QDate>
#include <QString>
#include <QUrl>
#include "ArticleCommands.h"

#include <QWebEngineLoadingInfo>

#include <functional>

class QWebEngineView;
class QWebEngineUrlRequestInterceptor;

class TWebForm : public TPluginForm {
    Q_OBJECT
public:
    explicit TWebForm(QWidget* AOwner = nullptr);
    // Also clears WebForm, whichever variable held this window.
    ~TWebForm() override;

    // Browses to AUrl; a local file is shown under the rules for server HTML.
    void Browse(const QUrl& AUrl);
    QWebEngineView* Browser() const { return wb1; }
    // Whether the page may open a new window (only the start page may).
    bool AllowsNewWindows() const;

    QWebEngineView* wb1 = nullptr;

private:
    QWebEngineUrlRequestInterceptor* FLocalGuard = nullptr;
};

// Every web view of the terminal shows its own page where a page cannot be loaded, never the
// browser's: the browser's error page is switched off, and a failed load of the main page is
// replaced by nimbrel::LoadFailedPage (the address, the reason, a retry link) and logged. A load
// that another one cut short is no failure. Call it once the view has its page.
void ShowOwnPageOnLoadFailure(QWebEngineView* AView);
// The reason in the words of that page.
QString LoadFailureReason(QWebEngineLoadingInfo::ErrorDomain ADomain, int ACode);
// Runs ASetUp, which gives AView its page, at once, or after the main window's first picture
// while the main window holds such work (AfterFirstPaint): the first page starts the web engine,
// which the first picture does without. Until then the view stays hidden, a blank stand-in of an
// empty page's colour in its place in its parent's layout. Call it once the view is in that
// layout.
void SetUpViewAfterFirstPaint(QWebEngineView* AView, std::function<void()> ASetUp);

// Makes the window of a ShowWeb call (nullptr: a plain TWebForm).
using TWebFormFactory = TWebForm* (*)(TWebForm*& AVar);

// Window variables; each is null while its window does not exist.
extern TWebForm* WebForm;          // articles and the shared web pages
extern TWebForm* fmWelcome;        // kept for callers; nothing opens it
extern TWebForm* fmWelcome2;       // the second welcome page
extern TWebForm* fmArticleJZForm;  // the skinned article

// Writes the page (markers stripped) as temp.html into the page folder, opens the window in
// AForm (or renames it when ACaption is not empty and tells the main window WM_UNPIN_QUOTE_APP),
// browses to the file and shows the window. Nothing is shown when the page cannot be written.
void ShowWeb(TWebForm*& AForm, const QString& AHtml, const QString& ACaption,
             TWebFormFactory AFactory = nullptr);
// Opens or renames the window in AForm and browses to AURL (an address, or a local file path).
void ShowWebURL(TWebForm*& AForm, const QString& AURL, const QString& ACaption);
// Writes the page (markers stripped) as InnerFrame.html into the page folder, fills the frame
// template skins/<ASkinDir>/<ATemplateFile> of the program folder with its address and writes the
// result as <ASkinDir>temp.html into the page folder. Returns that path; empty on failure.
QString SaveWebToFile(const QString& ASkinDir, const QString& ATemplateFile, const QString& AHtml);
QString GetNullHtmlBody(const QString& AHtml);

// The per-user private folder of the generated pages, with a trailing '/'; created with mode
// 0700. Empty when it cannot be made private (then no page is written).
QString WebPageFolder();
// Tests point the folder elsewhere; an empty path goes back to the default.
void SetWebPageFolder(const QString& APath);
// A template's text: UTF-8 (a byte-order mark dropped), or GBK when the bytes are no UTF-8.
QString TemplateText(const QByteArray& ABytes);
// Writes AHtml as UTF-8 with a charset declaration to APath (replaced whole); false on failure.
bool WritePageFile(const QString& APath, const QString& AHtml);

// The information site (setting Web/SiteUrl of Config/Marrowby.ini; a default otherwise) and the
// article background picture on it (Web/ArticleBackground, relative to the site).
QUrl InfoSiteUrl();
QUrl ArticleBackgroundUrl();
// Tests set the site; an empty URL goes back to the setting.
void SetInfoSiteUrl(const QUrl& AUrl);
// The address of APath (a path with its query, "/" first or not) on the information site: the
// site's address with exactly one "/" between it and the path.
QString InfoSitePageUrl(const QString& APath);

// The daily web token of ADay with the prefix of the setting Web/TokenPrefix of
// Config/Marrowby.ini; the built-in prefix when the setting is unset (GetWebKeyOfSetting, which the
// home page of the main program takes too).
QString DailyWebToken(const QDate& ADay);
QString DailyWebToken();  // today, local time
