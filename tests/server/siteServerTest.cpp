// The information site over HTTP on 127.0.0.1: requests written byte for byte on plain sockets
// (so that escapes reach the server exactly as a hostile client would send them), the answers
// read back whole. THREADED: the server runs its own threads.
#include "siteServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "rawHttp.h"
#include "serverTestDb.h"
#include "serverioLog.h"

namespace fs = std::filesystem;
using quoteserver::SitePages;
using quoteserver::SiteServer;

namespace {

constexpr const char* kToken20240105 = "3b8a49708f648a3c2f552c1bc2a98428";  // MD5 "jmw20240105"

using testsupport::THttpAnswer;

THttpAnswer httpExchange(uint16_t APort, const std::string& ARequest) {
    return testsupport::rawHttpExchange(APort, ARequest);
}
std::string get(const std::string& ATarget, const char* AMethod = "GET") {
    return testsupport::httpRequest(ATarget, AMethod);
}

using servertest::writeFile;

class SiteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(dir.file("site"));
        writeFile(root / "index.html",
                  "<!DOCTYPE html><meta charset=\"utf-8\"><title>首页</title><h1>预约云端诊股器</h1>");
        writeFile(root / "IF/index.html", "<h1>期指数据</h1>");
        writeFile(root / "dxf/dp.aspx", "<h1>大小非解禁</h1>");
        writeFile(root / "dxf/dp.aspx.token", "");
        writeFile(root / "errors/403.html", "<h1>访问被拒绝</h1>");
        writeFile(root / "errors/404.html", "<h1>页面不存在</h1>");
        writeFile(fs::path(dir.file("outside")) / "secret.txt", "top secret");
        fs::create_symlink(fs::path(dir.file("outside")) / "secret.txt", root / "leak.txt");
        previousSink = SetServerIOLogSink([this](ServerIOLogLevel, std::string_view text) {
            std::lock_guard lock(logLock);
            log += std::string(text) + "\n";
        });
        server = std::make_unique<SiteServer>(SitePages(root, "jmw", [] { return uint32_t(20240105); }));
        server->start("127.0.0.1", 0);
    }
    void TearDown() override {
        server.reset();
        SetServerIOLogSink(previousSink);
    }
    std::string logText() {
        std::lock_guard lock(logLock);
        return log;
    }
    servertest::TempDir dir;
    fs::path root;
    std::unique_ptr<SiteServer> server;
    std::mutex logLock;
    std::string log;
    ServerIOLogSink previousSink;
};

TEST_F(SiteServerTest, PagesComeWithTheirTypeAndCharset) {
    ASSERT_NE(server->port(), 0);
    const THttpAnswer a = httpExchange(server->port(), get("/?css=jmw2010"));
    EXPECT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(a.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(a.header("x-content-type-options"), "nosniff");
    EXPECT_NE(a.body.find("<h1>预约云端诊股器</h1>"), std::string::npos) << a.body;
    // HEAD: the same head, no body.
    const THttpAnswer h = httpExchange(server->port(), get("/", "HEAD"));
    EXPECT_EQ(h.status, 200) << h.raw;
    EXPECT_EQ(h.header("content-length"), a.header("content-length"));
    EXPECT_TRUE(h.body.empty()) << h.raw;
    // A folder without its slash goes to it, query and all.
    const THttpAnswer r = httpExchange(server->port(), get("/IF?css=jmw2010"));
    EXPECT_EQ(r.status, 301) << r.raw;
    EXPECT_EQ(r.header("location"), "/IF/?css=jmw2010");
}

TEST_F(SiteServerTest, TheTokenPageNeedsTheDaysToken) {
    struct {
        std::string target;
        int status;
        const char* heading;
    } cases[] = {
        {"/dxf/dp.aspx?css=jmw2010&pwd=" + std::string(kToken20240105), 200, "大小非解禁"},
        {"/dxf/dp.aspx?pwd=" + std::string(kToken20240105) + "&css=jmw2010", 200, "大小非解禁"},
        {"/dxf/dp.aspx?css=jmw2010&pwd=00000000000000000000000000000000", 403, "访问被拒绝"},
        {"/dxf/dp.aspx?css=jmw2010", 403, "访问被拒绝"},
        {"/dxf/dp%2easpx?css=jmw2010", 403, "访问被拒绝"},  // the same page, encoded
    };
    for (const auto& c : cases) {
        const THttpAnswer a = httpExchange(server->port(), get(c.target));
        EXPECT_EQ(a.status, c.status) << c.target << "\n" << a.raw;
        EXPECT_NE(a.body.find(c.heading), std::string::npos) << c.target << "\n" << a.body;
        EXPECT_EQ(a.header("content-type"), "text/html; charset=utf-8") << c.target;
    }
    EXPECT_NE(logText().find("site 403 GET /dxf/dp.aspx?css=jmw2010 (no token)"), std::string::npos)
        << logText();
}

TEST_F(SiteServerTest, EscapesFromTheFolderAreRefused) {
    const char* targets[] = {
        "/../outside/secret.txt",
        "/%2e%2e/outside/secret.txt",
        "/%2E%2E%2Foutside%2Fsecret.txt",
        "/IF/..%2f..%2foutside/secret.txt",
        "/leak.txt",
        "//etc/passwd",
        "/%2fetc%2fpasswd",
        "/etc/passwd",
        "http://127.0.0.1/../outside/secret.txt",
        "/index.html%00.jpg",
    };
    for (const char* t : targets) {
        const THttpAnswer a = httpExchange(server->port(), get(t));
        EXPECT_TRUE(a.status == 400 || a.status == 404) << t << "\n" << a.raw;
        EXPECT_EQ(a.raw.find("top secret"), std::string::npos) << t;
        EXPECT_EQ(a.raw.find("root:"), std::string::npos) << t;
    }
    // The missing page is the site's own, in Chinese.
    const THttpAnswer missing = httpExchange(server->port(), get("/nothing.aspx"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.body.find("页面不存在"), std::string::npos) << missing.body;
}

TEST_F(SiteServerTest, OnlyGetAndHeadAreAnswered) {
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE"}) {
        // A body, then a second request on the same connection.
        const std::string request =
            std::string(method) +
            " /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello" + get("/IF/");
        const THttpAnswer a = httpExchange(server->port(), request);
        EXPECT_EQ(a.status, 405) << method << "\n" << a.raw;
        EXPECT_EQ(a.header("allow"), "GET, HEAD") << method;
        EXPECT_NE(a.body.find("不支持的请求方法"), std::string::npos) << method;
        // The body the request carried is not taken for the start of the next request: that one
        // is answered as itself, or the connection ends.
        EXPECT_EQ(a.raw.find("HTTP/1.1 400"), std::string::npos) << method << "\n" << a.raw;
        const size_t second = a.raw.find("HTTP/1.1 ", 8);
        if (second != std::string::npos) {
            EXPECT_EQ(a.raw.compare(second, 12, "HTTP/1.1 200"), 0) << a.raw;
        }
    }
    // Without a body, the same.
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        const THttpAnswer a = httpExchange(server->port(), get("/", method));
        EXPECT_EQ(a.status, 405) << method << "\n" << a.raw;
    }
    // A method the library does not know at all is a bad request, and answered as one.
    const THttpAnswer bad = httpExchange(server->port(), get("/", "BREW"));
    EXPECT_EQ(bad.status, 400) << bad.raw;
    EXPECT_EQ(fs::file_size(root / "index.html") > 0, true);
}

TEST_F(SiteServerTest, TheSecondStartAndAPortInUseFail) {
    SiteServer other(SitePages(root, "jmw"));
    EXPECT_THROW(other.start("127.0.0.1", server->port()), std::runtime_error);
    EXPECT_THROW(server->start("127.0.0.1", 0), std::runtime_error);
    // Stopping twice is harmless, and the port is free afterwards.
    const uint16_t port = server->port();
    server->stop();
    server->stop();
    SiteServer again(SitePages(root, "jmw"));
    EXPECT_NO_THROW(again.start("127.0.0.1", port));
    EXPECT_EQ(httpExchange(port, get("/IF/")).status, 200);
}

}  // namespace
