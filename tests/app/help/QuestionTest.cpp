/*
 * Checks the help page address built from a base and a user id, then loads that page in the real
 * window. The first test needs no window, as the address comes from a static function. The second
 * serves a small page from a local nginx, points the window's browser at it and confirms the
 * result three ways: the load signal, the page title and the server's access log.
 */
#include "ufmQuestion.h"

#include "Global.h"
#include "peerProcess.h"
#include "qtTestApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

QApplication* app() {
    return &testsupport::webEngineApp();
}

using testsupport::waitUntil;

}  // namespace

TEST(Question, HelpUrlEncodesTheUserId) {
    struct Case {
        const char* base;
        const char* id;
        const char* expected;
    };
    // The slash at the end of the base is optional. The id must stay one query value: "&" becomes
    // %26, "/" becomes %2F, and "+" becomes %2B, since a bare plus is often read as a space. 张三 is
    // six UTF-8 bytes, hence six escapes. An empty id still gives an address, whereas a base that
    // is not http or https gives none.
    const Case cases[] = {
        {"http://info.example.cn/", "demo", "http://info.example.cn/notes/?id=demo"},
        {"http://info.example.cn", "demo", "http://info.example.cn/notes/?id=demo"},
        {"https://h.example.cn/help/", "a&b=c", "https://h.example.cn/help/notes/?id=a%26b%3Dc"},
        {"http://h.example.cn/", "x+y z#1", "http://h.example.cn/notes/?id=x%2By%20z%231"},
        {"http://h.example.cn/", "张三", "http://h.example.cn/notes/?id=%E5%BC%A0%E4%B8%89"},
        {"http://h.example.cn/", "../x?y", "http://h.example.cn/notes/?id=..%2Fx%3Fy"},
        {"http://h.example.cn/", "", "http://h.example.cn/notes/?id="},
        {"javascript:alert(1)//", "demo", ""},
        {"file:///etc/", "demo", ""},
        {"", "demo", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfmQuestion::HelpUrl(QString::fromUtf8(c.base), QString::fromUtf8(c.id))
                      .toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.expected))
            << c.base << " " << c.id;
}

// The window asks a real web server for the user's page.
TEST(Question, OpensTheUsersHelpPage) {
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("notes"));
    QFile page(dir.filePath("notes/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><meta charset='utf-8'><title>help-ok</title></head><body>帮助</body></html>");
    page.close();
    testpeers::PeerProcess server;
    ASSERT_TRUE(testpeers::startNginx(server, dir.path())) << server.error().toStdString();
    const int port = server.port();

    Global().G_UserID = QString::fromUtf8("张 三&x");
    TfmQuestion w;
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("我要帮助"));
    EXPECT_EQ(w.HandleKeyWizzard(), 2);
    EXPECT_EQ(w.GetPos(), QPoint(0, 0));
    // The window has already set its address from the global user id while being constructed,
    // which is why the id is assigned before w is declared.
    EXPECT_EQ(w.WebBrowser1->url(), TfmQuestion::HelpUrl(TfmQuestion::BaseAddress(), Global().G_UserID));

    bool loaded = false, ok = false;
    QObject::connect(w.WebBrowser1, &QWebEngineView::loadFinished, [&](bool AOk) {
        loaded = true;
        ok = AOk;
    });
    w.WebBrowser1->setUrl(
        TfmQuestion::HelpUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port), Global().G_UserID));
    w.show();
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(waitUntil([&] { return w.WebBrowser1->title() == "help-ok"; }));
    const QString log = server.dir() + "/access.log";
    ASSERT_TRUE(waitUntil([&] { return testpeers::readText(log).contains("GET /notes/"); }, 60000));
    // The space and the ampersand of the id must reach the server as %20 and %26; the final space
    // ends the address, so nothing may follow the x.
    EXPECT_TRUE(testpeers::readText(log).contains("GET /notes/?id=%E5%BC%A0%20%E4%B8%89%26x "))
        << testpeers::readText(log).toStdString();
    Global().G_UserID.clear();
}
