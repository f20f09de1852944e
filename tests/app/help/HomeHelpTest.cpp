// The home page and the help pages: their addresses (the daily web token of a fixed day, the user
// id encoded whole, only http and https sites), and both windows loading from a local nginx that
// stands in for the information site; choosing the help pages twice keeps one window.
#include "ufmHelp.h"
#include "ufmHome.h"

#include "AppHost.h"
#include "Global.h"
#include "JMWProtocol_V1.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "qtTestApp.h"

namespace {

QApplication* app() {
    return &testsupport::webEngineApp();
}
using testsupport::waitUntil;

// The token computed apart from the code under test: MD5 of the prefix and the day, lower-case hex.
QString token(const char* day) {
    // The day follows the prefix directly, with no separator, and the digest becomes 32 hex
    // digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(C_DEFAULT_WEB_KEY_PREFIX) + day, QCryptographicHash::Md5)
            .toHex());
}

TEST(HomeHelp, AddressesOfTheHomeAndHelpPages) {
    app();
    const QDate day(2012, 5, 1);
    // The day has to be written as yyyyMMdd to match: 1 May 2012 is 20120501, with month and day
    // padded to two digits.
    const QString t = token("20120501");
    // The second base has no slash at its end, and one is put in before the path is added. Its
    // user id "a&b=c d" must come out as a%26b%3Dc%20d, or the ampersand would start a new
    // parameter and cut the id down to "a". Bases that are not http or https give an empty address
    // for both pages.
    struct {
        const char* base;
        const char* user;
        QString home;
        const char* help;
    } cases[] = {
        {"http://info.example.cn/", "Mac_0011",
         "http://info.example.cn/script/lhpc.aspx?pwd=" + t + "&code=Mac_0011",
         "http://info.example.cn/jmw2011/"},
        {"https://info.example.cn/site", "a&b=c d",
         "https://info.example.cn/site/script/lhpc.aspx?pwd=" + t + "&code=a%26b%3Dc%20d",
         "https://info.example.cn/site/jmw2011/"},
        {"ftp://info.example.cn/", "x", QString(), ""},
        {"not a url", "x", QString(), ""},
    };
    for (const auto& c : cases) {
        // FullyEncoded keeps escapes such as %20 in the text; the default form may show them
        // decoded, and the comparison would then miss an encoding error.
        EXPECT_EQ(TfmHome::HomeUrl(QString::fromUtf8(c.base), day, QString::fromUtf8(c.user))
                      .toString(QUrl::FullyEncoded)
                      .toStdString(),
                  c.home.toStdString())
            << c.base;
        EXPECT_EQ(TfmHelp::HelpTopicsUrl(QString::fromUtf8(c.base)).toString().toStdString(), c.help)
            << c.base;
    }
    // Two days, two tokens; one day, one token for every user.
    const QString base = QStringLiteral("http://h.example.cn/");
    const QUrl a = TfmHome::HomeUrl(base, day, QStringLiteral("u1"));
    const QUrl b = TfmHome::HomeUrl(base, day.addDays(1), QStringLiteral("u1"));
    const QUrl c = TfmHome::HomeUrl(base, day, QStringLiteral("u2"));
    // The part before the first ampersand is the pwd parameter alone, so the differing user ids in
    // a and c do not disturb the comparison.
    EXPECT_NE(a.query().section('&', 0, 0), b.query().section('&', 0, 0));
    EXPECT_EQ(a.query().section('&', 0, 0), c.query().section('&', 0, 0));
    EXPECT_TRUE(b.query().contains(token("20120502")));
}

// nginx on a free loopback port over a small site; the requests land in its access log.
class Site : public ::testing::Test {
protected:
    // The order matters: nginx needs its folders and configuration before it starts, and the site
    // address and the window area must be in place before a test opens a window.
    void SetUp() override {
        app();
        ASSERT_TRUE(dir.isValid());
        // nginx's workers drop to another user when started as root: the site must be readable.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup);
        const QString nginx =
            QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"});
        ASSERT_FALSE(nginx.isEmpty()) << "nginx missing: run scripts/setup";
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe is closed again because nginx has to
        // bind that same port itself.
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        QDir(dir.path()).mkpath(QStringLiteral("www/script"));
        QDir(dir.path()).mkpath(QStringLiteral("www/jmw2011"));
        // The title is what the tests wait for, as it shows that this page was loaded and not an
        // error page. The types entry in the configuration has the aspx file served as HTML, so
        // the browser renders it.
        write("www/script/lhpc.aspx",
              "<html><head><meta charset='utf-8'><title>home-ok</title></head><body>首页</body></html>");
        write("www/jmw2011/index.html",
              "<html><head><meta charset='utf-8'><title>help-ok</title></head><body>帮助</body></html>");
        const QString d = dir.path();
        // Every path lies in the test's own folder, so nginx needs no write access to its usual
        // system folders. %1 is that folder, wherever it occurs, and %2 the port.
        write("nginx.conf",
              QStringLiteral("pid %1/nginx.pid; error_log %1/error.log; events {}\n"
                             "http { access_log %1/access.log; client_body_temp_path %1/t1; "
                             "proxy_temp_path %1/t2; fastcgi_temp_path %1/t3; uwsgi_temp_path %1/t4; "
                             "scgi_temp_path %1/t5; types { text/html html aspx; }\n"
                             "server { listen 127.0.0.1:%2; root %1/www; } }\n")
                  .arg(d)
                  .arg(port)
                  .toUtf8());
        // With the daemon switched off nginx stays the direct child of this QProcess, so the kill
        // in TearDown reaches it.
        server.start(nginx, {"-p", d, "-c", d + "/nginx.conf", "-g", "daemon off;"});
        ASSERT_TRUE(server.waitForStarted());
        // A started process need not be listening yet, so connections are tried, each for up to
        // 100 ms, until one succeeds or ten seconds have passed.
        ASSERT_TRUE(waitUntil(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                return s.waitForConnected(100);
            },
            10000));
        SetSiteAddress(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        area = new QMdiArea;
        area->setViewMode(QMdiArea::TabbedView);
        area->resize(800, 500);
        area->show();  // the browser loads what is shown
        SetAppMDIArea(area);
        Global().G_UserID = QStringLiteral("Mac_00AB");
    }
    // The area goes first and takes the windows still inside it along, while the server is
    // running; only then are the global pointer, the site address and the user id reset for the
    // next test.
    void TearDown() override {
        delete area;
        SetAppMDIArea(nullptr);
        SetSiteAddress(QString());
        server.kill();
        server.waitForFinished();
        Global().G_UserID.clear();
    }
    void write(const char* rel, const QByteArray& text) {
        QFile f(dir.path() + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A log that cannot be opened yet reads as empty, so callers that poll simply find no match
    // and try again.
    QByteArray accessLog() {
        QFile f(dir.path() + "/access.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    QMdiArea* area = nullptr;
};

TEST_F(Site, HomeWindowOpensTheUsersPageWithTodaysToken) {
    ShowHomeWindow();
    ASSERT_NE(fmHome, nullptr);
    TfmHome* home = fmHome;
    ShowHomeWindow();
    EXPECT_EQ(fmHome, home);  // at most one
    EXPECT_EQ(home->windowTitle().toStdString(), "服务首页");
    ASSERT_TRUE(waitUntil([&] { return home->EmbeddedWB1->title() == "home-ok"; }))
        << home->EmbeddedWB1->url().toString().toStdString() << " title "
        << home->EmbeddedWB1->title().toStdString() << "\n"
        << accessLog().toStdString();
    // The space at the end is the one that follows the address in the request line, so the user id
    // must end exactly there; Mac_00AB1 would not match.
    const QByteArray expected = "GET /script/lhpc.aspx?pwd=" + GetWebKey().toLatin1() + "&code=Mac_00AB ";
    // nginx logs a request once it has been answered, so the title can be there before the log
    // line is; hence the second wait.
    EXPECT_TRUE(waitUntil([&] { return accessLog().contains(expected); }, 60000))
        << accessLog().toStdString();
    // The condition never holds, so this runs the event loop for the full 500 ms and gives the
    // page time to be painted before the picture is taken.
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(home->grab().save(QDir::currentPath() + "/artifacts/home-window.png"));
    // The window clears fmHome when it is destroyed, so a later ShowHomeWindow does not find a
    // dangling pointer.
    delete home;
    EXPECT_EQ(fmHome, nullptr);
}

TEST_F(Site, HelpTopicsTwiceKeepOneWindowAndNavigateAgain) {
    ShowHelpWindow();
    ASSERT_NE(fmHelp, nullptr);
    TfmHelp* help = fmHelp;
    EXPECT_EQ(help->windowTitle().toStdString(), "帮助");
    ASSERT_TRUE(waitUntil([&] { return help->WebBrowser1->title() == "help-ok"; }));
    // Leaving the page first makes the later wait meaningful: otherwise the title of the first
    // load would satisfy it at once, even if the second call loaded nothing.
    help->WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(waitUntil([&] { return help->WebBrowser1->title() != "help-ok"; }));
    ShowHelpWindow();
    EXPECT_EQ(fmHelp, help);
    EXPECT_EQ(area->subWindowList().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return help->WebBrowser1->title() == "help-ok"; }));
    // One request for each ShowHelpWindow call. The space after the slash counts only requests for
    // the folder itself, not for files below it.
    EXPECT_EQ(accessLog().count("GET /jmw2011/ "), 2) << accessLog().toStdString();
    delete help;
}

}  // namespace
