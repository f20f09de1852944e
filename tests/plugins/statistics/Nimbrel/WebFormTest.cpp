// The web-page windows: the private page folder and its files, window reuse and captions, the
// send side of the article commands, and one real render offscreen through Qt WebEngine of an
// article page whose background picture comes from a local nginx standing in for the site
// while its script and its picture from another site must not run or load; the framed article
// window's frame and browser places.
#include "ArticleJZForm.h"
#include "Nimbrel.Plugin.h"
#include "NimbrelPages.h"
#include "WebFormBase.h"

#include "AppHost.h"
#include "CustomMessages.h"
#include "Global.h"
#include "JMWData.h"
#include "gbkText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include "qtTestApp.h"

namespace {

// Widgets and the web engine need the application object to exist first; the fixture's SetUp calls
// this before it creates anything else.
QApplication* app() {
    return &testsupport::webEngineApp();
}
using testsupport::waitUntil;

// Listening on port 0 lets the system pick an unused port. The server object closes when the
// function returns, which leaves the number free for nginx to bind, or for a test that wants an
// address where nothing answers.
int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask keeps
// just the permission bits. If the call fails, the zeroed struct gives 0, which matches none of
// the modes expected below.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// A file that can't be opened reads as empty, so a log may be asked for before nginx has created
// it.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the messages the main window receives.
class TMainProbe : public QWidget {
public:
    int Unpins = 0;

protected:
    // The window message arrives as a Qt event whose type MessageEventType derives from the
    // message number. It is counted here and still handed to QWidget, so the probe otherwise
    // behaves as a plain window.
    bool event(QEvent* e) override {
        if (e->type() == MessageEventType(WM_UNPIN_QUOTE_APP)) ++Unpins;
        return QWidget::event(e);
    }
};

// nginx in the foreground on two loopback ports: the information site and another site, each
// with its own access log.
class TTwoSites {
public:
    // The information site on ASitePort (0: a free port).
    explicit TTwoSites(const QString& root, int ASitePort = 0) {
        // A fixed port lets a test bring the site up at an address it has already browsed to; the
        // other site takes a free port either way.
        SitePort = ASitePort ? ASitePort : freePort();
        OtherPort = freePort();
        const QString d = Dir.path();
        QDir().mkpath(d + "/tmp");
        // The temp paths lie inside Dir because nginx's built-in ones may not be writable for an
        // ordinary user. As root the workers must stay root, or they would drop to an account that
        // can't enter the private temporary folders. The html type matters too: under the default
        // type the browser would download a page instead of showing it. Both servers share one
        // root, and their logs tell them apart.
        const QString conf =
            QString(
                "%1worker_processes 1;\npid %2/nginx.pid;\nerror_log %2/error.log;\n"
                "events { worker_connections 64; }\n"
                "http {\n  client_body_temp_path %2/tmp/body;\n  proxy_temp_path %2/tmp/proxy;\n"
                "  fastcgi_temp_path %2/tmp/fastcgi;\n  uwsgi_temp_path %2/tmp/uwsgi;\n"
                "  scgi_temp_path %2/tmp/scgi;\n  default_type application/octet-stream;\n"
                "  types { image/jpeg jpg; image/png png; text/html html; }\n"
                "  server { listen 127.0.0.1:%3; root %5; access_log %2/site.log; }\n"
                "  server { listen 127.0.0.1:%4; root %5; access_log %2/other.log; }\n"
                "}\n")
                .arg(::geteuid() == 0 ? "user root;\n" : "", d, QString::number(SitePort),
                     QString::number(OtherPort), root);
        QFile f(d + "/nginx.conf");
        if (f.open(QIODevice::WriteOnly)) f.write(conf.toUtf8());
        f.close();
        // Error output joins standard output, so the readAll() in a failed start's message also
        // shows what nginx complained about.
        Proc.setProcessChannelMode(QProcess::MergedChannels);
        // With the daemon switched off nginx stays a child of Proc. Otherwise the started process
        // would exit at once and the destructor would have no valid process to signal.
        Proc.start(QStringLiteral("nginx"), {"-p", d, "-c", d + "/nginx.conf", "-g", "daemon off;"});
        // A started process isn't yet a listening one, so Started turns true only after a
        // connection to SitePort succeeds, tried for up to ten seconds. Tests must assert it
        // before they use the sites.
        Started =
            Proc.waitForStarted() && waitUntil(
                                         [&] {
                                             QTcpSocket s;
                                             s.connectToHost(QHostAddress::LocalHost, quint16(SitePort));
                                             return s.waitForConnected(200);
                                         },
                                         10000);
    }
    // SIGTERM lets the nginx master stop its workers before it exits. Killing it outright could
    // leave workers behind that still hold the ports, so that comes only after five seconds
    // without an exit.
    ~TTwoSites() {
        if (Proc.state() != QProcess::NotRunning) {
            ::kill(pid_t(Proc.processId()), SIGTERM);
            if (!Proc.waitForFinished(5000)) Proc.kill();
        }
    }
    QByteArray SiteLog() const { return readAll(Dir.path() + "/site.log"); }
    QByteArray OtherLog() const { return readAll(Dir.path() + "/other.log"); }

    // Members are destroyed in reverse order, so Proc goes before Dir, and the folder with the
    // configuration and logs is removed after the server is gone.
    QTemporaryDir Dir;
    QProcess Proc;
    int SitePort = 0, OtherPort = 0;
    bool Started = false;
};

class WebForms : public ::testing::Test {
protected:
    // Each test gets its own page folder below a fresh temporary directory and its own main
    // window. The application comes first, since the probe is a widget.
    void SetUp() override {
        app();
        ASSERT_TRUE(scratch.isValid());
        SetWebPageFolder(scratch.path() + "/pages");
        main = std::make_unique<TMainProbe>();
        SetAppMainForm(main.get());
    }
    void TearDown() override {
        // WebForm must be first in this list: deleting any web window clears WebForm, so a later
        // place would find it null and leave its window alive. The loop goes through pointers to
        // the globals, because a window's deletion changes them.
        for (TWebForm** var : {&WebForm, &fmWelcome2, &fmArticleJZForm, &fmWelcomeCmd10}) delete *var;
        if (WaitingForFirstPaint()) FirstPaintDone();  // a test that stopped half-way
        // The probe is destroyed with the fixture, after TearDown, so the global reference to it
        // is dropped first. The other settings are global too and would otherwise carry over into
        // the next test.
        SetAppMainForm(nullptr);
        SetWebPageFolder(QString());
        SetInfoSiteUrl(QUrl());
        TPluginBase::FSendData = nullptr;
    }
    QTemporaryDir scratch;
    std::unique_ptr<TMainProbe> main;
};

}  // namespace

TEST_F(WebForms, PagesGoToAPrivateFolderAsUtf8) {
    const QString folder = WebPageFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(modeOf(folder), 0700u);
    ASSERT_TRUE(WritePageFile(folder + "p.html", QString::fromUtf8("<p>浦发</p>")));
    EXPECT_EQ(modeOf(folder + "p.html"), 0600u);
    // The text given had no charset, so the file starts with the added declaration, and the two
    // characters are stored as three UTF-8 bytes each.
    EXPECT_EQ(readAll(folder + "p.html"),
              QByteArray("<meta charset=\"utf-8\"><p>\xE6\xB5\xA6\xE5\x8F\x91</p>"));

    // A folder that is a link (someone else's trap) is refused: no page is written there.
    ASSERT_TRUE(QDir().mkpath(scratch.path() + "/elsewhere"));
    ASSERT_TRUE(QFile::link(scratch.path() + "/elsewhere", scratch.path() + "/linked"));
    // The link leads to a real, usable folder, so the refusal can only come from its being a link.
    // An empty folder name is how WebPageFolder reports it.
    SetWebPageFolder(scratch.path() + "/linked");
    EXPECT_TRUE(WebPageFolder().isEmpty());
}

TEST_F(WebForms, ExistingWindowIsReusedAndRenamed) {
    // ShowWeb takes the window variable by reference: it creates the window when the variable is
    // null and otherwise reuses it. The HTML goes through a file in the page folder, which is why
    // the browser's address is a local file, and scripts are off for it.
    ShowWeb(WebForm, QStringLiteral("<p>one</p>"), QStringLiteral("第一篇"));
    ASSERT_NE(WebForm, nullptr);
    TWebForm* first = WebForm;
    EXPECT_EQ(first->windowTitle(), QStringLiteral("第一篇"));
    EXPECT_EQ(main->Unpins, 0) << "a new window tells the main window nothing";
    EXPECT_FALSE(first->Browser()->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    EXPECT_TRUE(first->Browser()->url().isLocalFile());

    ShowWeb(WebForm, QStringLiteral("<p>two</p>"), QString());
    EXPECT_EQ(WebForm, first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("第一篇")) << "an empty caption keeps the old one";
    EXPECT_EQ(main->Unpins, 1);
    // Both calls write the same temp.html, so the second page replaces the first. The check looks
    // at the end only, because the charset declaration stands in front.
    EXPECT_TRUE(readAll(WebPageFolder() + "temp.html").endsWith("<p>two</p>"));

    // What matters here is the setting, not the load: going from a local page to a site address
    // must turn scripts on again in the same window.
    ShowWebURL(WebForm, QStringLiteral("http://127.0.0.1:9/"), QString());
    EXPECT_EQ(main->Unpins, 1) << "ShowWebURL tells the main window nothing";
    EXPECT_TRUE(first->Browser()->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled))
        << "the site's own pages keep their scripts";

    // Closing any web window clears WebForm: the next article opens a second window.
    ShowWebURL(fmArticleJZForm, QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("报告"));
    // Here first is still open, yet WebForm becomes null with the other window's deletion. From
    // then on no global leads to first, so the test deletes it itself. As it is alive during the
    // comparison, the new window can't share its address.
    delete fmArticleJZForm;
    EXPECT_EQ(fmArticleJZForm, nullptr);
    EXPECT_EQ(WebForm, nullptr);
    ShowWeb(WebForm, QStringLiteral("<p>three</p>"), QStringLiteral("第二篇"));
    EXPECT_NE(WebForm, first);
    delete first;
}

// A window opened while the main window holds its first screen's work (before its first
// picture) is in place without a page, so without starting the web engine; its page, with the
// last address browsed to meanwhile and that address's rules, follows the picture.
TEST_F(WebForms, AWindowOpenedBeforeTheFirstPictureGetsItsPageAfterIt) {
    HoldForFirstPaint();
    // Two addresses are asked for while work is held, first a site page and then a local one. Only
    // the last may be loaded afterwards, with scripts off as its kind requires, while the caption
    // of the first call stays because the second gives none.
    ShowWebURL(WebForm, QStringLiteral("http://127.0.0.1:9/"), QString::fromUtf8("文章"));
    ShowWeb(WebForm, QStringLiteral("<p>local</p>"), QString());
    ASSERT_NE(WebForm, nullptr);
    QWebEngineView* view = WebForm->Browser();
    EXPECT_TRUE(view->isHidden()) << "a view that shows makes a page of its own";
    // The page is looked for among the view's children, since calling page() or url() on the view
    // would itself create one and spoil the check.
    EXPECT_TRUE(view->findChildren<QWebEnginePage*>().isEmpty());
    // A blank stand-in holds the view's place meanwhile.
    ASSERT_EQ(WebForm->layout()->count(), 1);
    EXPECT_EQ(WebForm->layout()->indexOf(view), -1);
    QWidget* standIn = WebForm->layout()->itemAt(0)->widget();
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(WebForm->windowTitle(), QString::fromUtf8("文章"));

    FirstPaintDone();
    EXPECT_FALSE(view->isHidden());
    ASSERT_EQ(WebForm->layout()->count(), 1);
    EXPECT_EQ(WebForm->layout()->indexOf(view), 0);
    ASSERT_EQ(view->findChildren<QWebEnginePage*>().size(), 1);
    EXPECT_TRUE(view->url().isLocalFile()) << view->url().toString().toStdString();
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
}

TEST_F(WebForms, OnlyTheStartPageMayOpenWindows) {
    // Address and window are the same in both calls; only the caption differs. The permission
    // therefore follows the caption and is worked out again at each call, also for a reused
    // window.
    ShowWebURL(WebForm, QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("文章"));
    EXPECT_FALSE(WebForm->AllowsNewWindows());
    ShowWebURL(WebForm, QStringLiteral("http://127.0.0.1:9/"), QString::fromUtf8(C_START_PAGE_CAPTION));
    EXPECT_TRUE(WebForm->AllowsNewWindows());
}

TEST_F(WebForms, ArticleCommandsSendTheirRequestText) {
    std::vector<std::pair<int, QString>> sent;
    // Stands in for the connection and keeps the ID and text of each request in order. It refers
    // to the local vector, so it must not be called after the test body; TearDown clears it.
    TPluginBase::FSendData = [&](QObject*, int, const void* data, int, const void*, int) {
        const auto* r = static_cast<const TJMWData_V1*>(data);
        sent.emplace_back(r->ID, r->SQL);
    };
    TPluginArticles plugin;
    TArticleKey key{2, 7701};
    // The key's two numbers go into the request text as they are, so {2, 7701} ends in "2,7701"
    // and a minus sign is kept. Both article commands share one procedure and differ in the ID,
    // which lets their replies be told apart.
    plugin.CallCmd(C_CMD_ARTICLE, &key, 0);
    key = {5, -3};
    plugin.CallCmd(C_CMD_ARTICLE_SKIN, &key, 0);
    TWebPageArgs args{QStringLiteral("skins/Welcome/welcome_src.htm"), QStringLiteral("欢迎")};
    plugin.CallCmd(C_CMD_WELCOME, &args, 0);
    plugin.CallCmd(C_CMD_WELCOME2, &args, 0);
    plugin.CallCmd(C_CMD_ARTICLE, nullptr, 0);  // no key: nothing
    plugin.CallCmd(3, &key, 0);                 // not a command
    const std::vector<std::pair<int, QString>> expected = {
        {8, QString::fromUtf8("sp_JMW_显示文章 2,7701")},
        {9, QString::fromUtf8("sp_JMW_显示文章 5,-3")},
        {10, QStringLiteral("sp_jmw_Welcome 0")},
        {11, QStringLiteral("sp_jmw_Welcome 1")},
    };
    // Whole lists are compared, so a wrong order fails, and so does anything sent for the null key
    // or for number 3.
    EXPECT_EQ(sent, expected);
}

TEST_F(WebForms, WelcomeWithoutTemplateShowsNothing) {
    TPluginArticles plugin;
    TWebPageArgs args{scratch.path() + "/missing.htm", QStringLiteral("欢迎")};
    TPluginBase::FSendData = [](QObject*, int, const void*, int, const void*, int) {};
    plugin.CallCmd(C_CMD_WELCOME2, &args, 0);
    // Replies reach the plugin as GBK bytes, so the test converts its UTF-8 literal first. The row
    // itself is well formed: the missing template alone is the reason no window appears.
    const std::string reply = platform::utf8ToGbk("JMW_SWZSГ甲Г1ГΕ");
    plugin.WriteData(C_CMD_WELCOME2, reply.data(), int(reply.size()));
    EXPECT_EQ(fmWelcome2, nullptr);
}

TEST_F(WebForms, ArticleRendersWithTheSitePictureOnlyAndNoScript) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("images"));
    QImage bg(64, 64, QImage::Format_RGB32);
    bg.fill(QColor(0x20, 0x30, 0x90));
    ASSERT_TRUE(bg.save(root.path() + "/images/article_bg.jpg", "JPG"));
    // The picture really exists under the root both servers use, and a request for it would be
    // written to the other site's log. An empty result there means the browser never asked.
    ASSERT_TRUE(bg.save(root.path() + "/images/evil.png", "PNG"));
    TTwoSites sites(root.path());
    ASSERT_TRUE(sites.Started) << sites.Proc.readAll().toStdString();
    // Must come before the reply is handled, because the article page takes its background address
    // from this setting.
    SetInfoSiteUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(sites.SitePort)));

    const QString F(QChar(0x0413)), R(QChar(0x0395));
    const QString body = QStringLiteral(
                             "<p>营收同比增长三成，净息差企稳。</p><script>document.title='js-ran'</script>"
                             "<img src=\"http://127.0.0.1:%1/images/evil.png\">")
                             .arg(sites.OtherPort);
    // Fields are found by position, so the empty one between the source and the body has to be
    // there: without it the body would move from field 6 to field 5.
    const QString reply = QString::fromUtf8("浦发银行：季度业绩快评") + F + QString::fromUtf8("李明") + F +
                          QStringLiteral("2026-12-17 09:30") + F + QStringLiteral("600000") + F +
                          QString::fromUtf8("证券时报") + F + F + body + F + R;
    const std::string gbk = platform::utf8ToGbk(reply.toStdString());

    TPluginArticles plugin;
    plugin.WriteData(C_CMD_ARTICLE, gbk.data(), int(gbk.size()));
    ASSERT_NE(WebForm, nullptr);
    EXPECT_EQ(WebForm->windowTitle(), QString::fromUtf8("浦发银行：季度业绩快评"));
    bool loaded = false;
    // Connecting after WriteData still catches the signal, as loading goes on asynchronously and
    // reports back once waitUntil runs the event loop.
    QObject::connect(WebForm->Browser(), &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    WebForm->resize(900, 520);
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    ASSERT_TRUE(waitUntil([&] { return sites.SiteLog().contains("GET /images/article_bg.jpg"); }, 60000))
        << "the background picture comes from the information site";

    // Let the picture paint, then keep what the window shows.
    QImage shot;
    const QRgb blue = qRgb(0x20, 0x30, 0x90);
    // JPEG changes colours slightly, so red and blue may each be off by up to 11: blue 0x90 is
    // 144, and 133 to 155 pass. Every seventh pixel is enough for a background. The result isn't
    // asserted; this wait is there to give the saved picture its content.
    waitUntil(
        [&] {
            shot = WebForm->grab().toImage();
            for (int y = 0; y < shot.height(); y += 7)
                for (int x = 0; x < shot.width(); x += 7)
                    if (qAbs(qBlue(shot.pixel(x, y)) - qBlue(blue)) < 12 &&
                        qAbs(qRed(shot.pixel(x, y)) - qRed(blue)) < 12)
                        return true;
            return false;
        },
        10000);
    QDir().mkpath("artifacts/nimbrel");
    shot.save("artifacts/nimbrel/article.png");
    // The script in the body would have set this title, so any other title shows it did not run.
    EXPECT_NE(WebForm->Browser()->title(), QStringLiteral("js-ran")) << "server HTML runs no script";
    EXPECT_FALSE(sites.OtherLog().contains("evil.png")) << "server HTML reaches no other site";
}

TEST_F(WebForms, WelcomeRepliesFillTheirTemplatesIntoThePageFolder) {
    TPluginBase::FSendData = [](QObject*, int, const void*, int, const void*, int) {};
    TPluginArticles plugin;
    const QString tmpl =
        QDir(QStringLiteral("../bin/skins/Welcome")).absoluteFilePath(QStringLiteral("welcome_src.htm"));
    TWebPageArgs args{tmpl, QStringLiteral("欢迎")};
    // The command remembers the template and caption; the window is made when the reply arrives
    // through WriteData. CallCmd sends through FSendData, hence the empty sender above.
    plugin.CallCmd(C_CMD_WELCOME, &args, 0);
    const std::string reply = platform::utf8ToGbk("祝福语Г冬日安好ГΕ");
    plugin.WriteData(C_CMD_WELCOME, reply.data(), int(reply.size()));
    ASSERT_NE(fmWelcomeCmd10, nullptr);
    EXPECT_EQ(fmWelcomeCmd10->windowTitle(), QStringLiteral("欢迎"));
    const QString page = WebPageFolder() + "welcome.htm";
    EXPECT_EQ(fmWelcomeCmd10->Browser()->url(), QUrl::fromLocalFile(page));
    const QString text = QString::fromUtf8(readAll(page));
    // The reply has a single row, so its text fills one place and the places without a row show 无.
    EXPECT_TRUE(text.contains(QStringLiteral("<p>冬日安好</p>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<p>无</p>")));
    EXPECT_FALSE(QFile::exists(QFileInfo(tmpl).dir().filePath("welcome.htm")))
        << "nothing beside the template";

    // A template written in GBK is read as GBK; the page is UTF-8 and says so.
    const QByteArray gbk =
        QByteArray::fromStdString(platform::utf8ToGbk("<meta http-equiv=Content-Type content=\"text/html; "
                                                      "charset=gb2312\"><b>JMW_SWZS_SName</b>JMW_SWZS_Rise"));
    QFile g(scratch.path() + "/w2.htm");
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(gbk);
    g.close();
    TWebPageArgs args2{g.fileName(), QStringLiteral("模块")};
    plugin.CallCmd(C_CMD_WELCOME2, &args2, 0);
    const std::string reply2 = platform::utf8ToGbk("JMW_SWZSГ三维战法Г1ГΕ");
    plugin.WriteData(C_CMD_WELCOME2, reply2.data(), int(reply2.size()));
    ASSERT_NE(fmWelcome2, nullptr);
    EXPECT_EQ(
        QString::fromUtf8(readAll(WebPageFolder() + "welcome2.htm")),
        QStringLiteral(
            "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"><b>三维战法</b>累积1.00%"));
}

// The frame pictures of the program folder (the build puts them beside the test program): the
// top band 800 x 90, the sides 24 wide (upper pieces 300 high, lower 200), the bottom band 36 high.
TEST_F(WebForms, FramedArticleWindowPlacesItsFrameAndItsBrowser) {
    TfmArticleJZForm w;
    ASSERT_EQ(w.bmpTop.size(), QSize(800, 90));
    ASSERT_EQ(w.bmpLeftTop.size(), QSize(24, 300));
    ASSERT_EQ(w.bmpRightTop.size(), QSize(24, 300));
    ASSERT_EQ(w.bmpLeftBottom.size(), QSize(24, 200));
    ASSERT_EQ(w.bmpRightBottom.size(), QSize(24, 200));
    ASSERT_EQ(w.bmpBottom.size(), QSize(800, 36));
    EXPECT_EQ(w.bmpLeftTitle.size(), QSize(120, 90)) << "read though never drawn";
    EXPECT_EQ(w.bmpRightTitle.size(), QSize(120, 90));
    EXPECT_TRUE(w.ShowTitle);
    EXPECT_EQ(w.TopMarg, 30);
    EXPECT_EQ(w.LeftMarg, 50);
    EXPECT_EQ(w.BottomMarg, 30);
    EXPECT_EQ(w.RightMarg, 50);

    // The frame keeps the top band's 800 pixels whatever the window's width, and x0 is half the
    // difference: (1000 - 800) / 2 = 100, and (700 - 800) / 2 = -50, which cuts both sides evenly.
    // At 801 the odd pixel is dropped and x0 is 0.
    struct Case {
        int width, height;
        int x0;  // the frame is centred on the top band's width
    } cases[] = {{800, 600, 0}, {1000, 700, 100}, {700, 500, -50}, {801, 400, 0}};
    w.show();  // a hidden window's layout places nothing
    for (const Case& c : cases) {
        w.resize(c.width, c.height);
        // Places the browser now instead of when the posted layout event is handled, so its
        // geometry belongs to the new size.
        w.layout()->activate();
        ASSERT_TRUE(waitUntil([&] { return w.size() == QSize(c.width, c.height); }));
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        // The browser: left by the upper left piece's width, right by the upper right piece's,
        // top by the top band's height, bottom by the bottom band's.
        EXPECT_EQ(w.wb1->geometry(), QRect(24, 90, c.width - 48, c.height - 90 - 36)) << what;
        // The frame moves with x0 but the browser doesn't: at 1000 wide the frame starts at 100
        // and the browser still at 24. Lower pieces hang from the bottom band, so at height 600
        // they begin at 600 - 36 - 200 = 364 and overlap the upper ones, which end at 390; at 700
        // they begin at 464.
        const TfmArticleJZForm::TFramePlaces at = w.FramePlaces();
        EXPECT_EQ(at.Top, QPoint(c.x0, 0)) << what;
        EXPECT_EQ(at.LeftTop, QPoint(c.x0, 90)) << what;
        EXPECT_EQ(at.LeftBottom, QPoint(c.x0, c.height - 36 - 200)) << what;
        EXPECT_EQ(at.RightTop, QPoint(c.x0 + 800 - 24, 90)) << what;
        EXPECT_EQ(at.RightBottom, QPoint(c.x0 + 800 - 24, c.height - 36 - 200)) << what;
        EXPECT_EQ(at.Bottom, QPoint(c.x0, c.height - 36)) << what;
        // The title strip is the top band less its margins: 800 - 50 - 50 = 700 wide and 90 - 30 -
        // 30 = 30 high.
        EXPECT_EQ(at.Title, QRect(c.x0 + 50, 30, 700, 30)) << what;
    }

    // What the window draws: the pictures where they belong, the title in its strip.
    w.setWindowTitle(QString::fromUtf8("浦发银行：季度业绩快评"));
    w.resize(800, 600);
    bool loaded = false;
    QObject::connect(w.Browser(), &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    w.Browser()->setHtml(
        QString::fromUtf8("<body style='background:#000;color:#CECE00;font-size:14px'><h1 "
                          "align=center>浦发银行：季度业绩快评</h1>"
                          "<p>营收同比增长三成，净息差企稳。</p></body>"));
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    // Let the page paint (its black ground inside the frame), then keep what the window shows.
    QImage shot;
    waitUntil(
        [&] {
            shot = w.grab().toImage();
            // The page's ground is black, so a dark pixel in the middle of the browser shows that
            // the page has been painted; loadFinished alone doesn't promise that.
            return shot.pixelColor(400, 400).value() < 40;
        },
        10000);
    // Each window point is paired with the picture point that should land there, at 800 x 600
    // where x0 is 0. For the lower right piece, which starts at (776, 364), the window point (790,
    // 554) is picture point (14, 190).
    struct Pixel {
        const char* what;
        QPoint at;
        const QImage* picture;
        QPoint from;
    } pixels[] = {
        {"top band", {400, 10}, &w.bmpTop, {400, 10}},
        {"upper left piece", {5, 150}, &w.bmpLeftTop, {5, 60}},
        {"upper right piece", {790, 150}, &w.bmpRightTop, {14, 60}},
        {"lower left piece", {5, 600 - 36 - 10}, &w.bmpLeftBottom, {5, 190}},
        {"lower right piece", {790, 600 - 36 - 10}, &w.bmpRightBottom, {14, 190}},
        {"bottom band", {300, 600 - 20}, &w.bmpBottom, {300, 16}},
    };
    for (const Pixel& p : pixels) EXPECT_EQ(shot.pixelColor(p.at), p.picture->pixelColor(p.from)) << p.what;
    int titleInk = 0;
    for (int y = 30; y < 60; ++y)
        for (int x = 50; x < 750; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Adds 1 for a strongly yellow pixel and 0 for any other. Smoothed letter edges fall
            // outside the limits, so the check asks for more than 50 pixels, not an exact number.
            titleInk += c.red() > 0xB0 && c.green() > 0xB0 && c.blue() < 0x40;
        }
    EXPECT_GT(titleInk, 50) << "the title is written in the top band";
    QDir().mkpath("artifacts/nimbrel");
    shot.save("artifacts/nimbrel/framed_article.png");

    // Without the title, its strip keeps the band's own picture.
    w.ShowTitle = false;
    // grab() paints the window anew, so the changed ShowTitle takes effect without an update. Row
    // 45 is the middle of the strip, and with x0 at 0 window and band coordinates are the same.
    const QImage plain = w.grab().toImage();
    for (int x = 50; x < 750; x += 5) ASSERT_EQ(plain.pixelColor(x, 45), w.bmpTop.pixelColor(x, 45)) << x;
}

// A page that cannot be loaded shows the terminal's own page, never the browser's: it names the
// address, and its "重试" loads the page once the site answers.
TEST_F(WebForms, UnloadablePageShowsOurPageWhoseRetryWorks) {
    const int port = freePort();  // nothing listens there yet
    const QString address = QStringLiteral("http://127.0.0.1:%1/start/index.html").arg(port);
    ShowWebURL(WebForm, address, QString::fromUtf8(C_START_PAGE_CAPTION));
    ASSERT_NE(WebForm, nullptr);
    QWebEngineView* view = WebForm->Browser();
    // The browser's built-in error page is switched off, so the title awaited below can come only
    // from the terminal's own page.
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::ErrorPageEnabled));
    WebForm->resize(900, 520);
    WebForm->show();
    ASSERT_TRUE(waitUntil([&] { return view->title() == QString::fromUtf8(nimbrel::C_LoadFailedTitle); }))
        << view->title().toStdString();
    // runJavaScript returns at once and hands its result to a callback, so this waits with the
    // event loop running until the callback has come, then gives the value as text.
    auto evaluate = [&](const QString& script) {
        QVariant result;
        bool done = false;
        view->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return result.toString();
    };
    // textContent gives the text after the browser has decoded the entities, so it must equal the
    // plain address. The reason tells of a refused connection because nothing listens on the port.
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('.address').textContent")), address);
    EXPECT_TRUE(evaluate(QStringLiteral("document.querySelector('.reason').textContent"))
                    .contains(QString::fromUtf8("服务器拒绝了连接")));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('retry').href")), address);
    // What the window shows: the page's dark background with its heading's colour on it.
    QImage shot;
    // Every third pixel both ways is looked at, about a ninth of the picture, so an eighteenth of
    // its area means about half the samples: at 900 x 520 some 26000 of 52200. The background must
    // match exactly, while the heading may vary because its letter edges are smoothed.
    const bool painted = waitUntil(
        [&] {
            shot = WebForm->grab().toImage();
            int heading = 0, dark = 0;
            for (int y = 0; y < shot.height(); y += 3)
                for (int x = 0; x < shot.width(); x += 3) {
                    const QColor c(shot.pixel(x, y));
                    if (qAbs(c.red() - 0xe8) < 24 && qAbs(c.green() - 0xc0) < 24 && c.blue() < 0x80)
                        ++heading;
                    if (c.red() == 0x18 && c.green() == 0x18 && c.blue() == 0x18) ++dark;
                }
            return heading > 5 && dark > shot.width() * shot.height() / 18;
        },
        20000);
    QDir().mkpath("artifacts/nimbrel");
    // Saved before the check, so the picture is there to look at when the check fails.
    shot.save("artifacts/nimbrel/load-failed.png");
    EXPECT_TRUE(painted) << "the terminal's page is not what the window shows";

    // The site comes up; the retry link loads the page.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("start"));
    QFile index(root.path() + "/start/index.html");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html><head><title>site-start</title></head><body>ok</body></html>");
    index.close();
    // Uses the port that refused before, so the address behind the retry link is now served.
    TTwoSites sites(root.path(), port);
    ASSERT_TRUE(sites.Started) << sites.Proc.readAll().toStdString();
    // The click only starts the navigation; the closing string gives evaluate a plain value to
    // return. The wait for the new title then shows that the page arrived.
    evaluate(QStringLiteral("document.getElementById('retry').click(); 'clicked'"));
    ASSERT_TRUE(waitUntil([&] { return view->title() == QStringLiteral("site-start"); }))
        << view->title().toStdString() << " " << view->url().toString().toStdString() << " "
        << sites.SiteLog().toStdString();
    // The window must end on the address first asked for, not on that of the page shown in its
    // place.
    EXPECT_EQ(view->url().toString(), address);
}
