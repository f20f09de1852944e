// The information site's rules without a socket: which file or error each request gets, over a
// small folder made here (pages, a folder page, a token page, the site's error pages, a hidden
// file, links that stay inside and links that lead out of the folder).
#include "sitePages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "serverTestDb.h"

namespace fs = std::filesystem;
using quoteserver::SiteAnswer;
using quoteserver::SitePages;

namespace {

// MD5 of "jmw20240105" and of "金20241231" in GBK (Python hashlib), the terminal's token of those days.
constexpr const char* kToken20240105 = "3b8a49708f648a3c2f552c1bc2a98428";
constexpr const char* kGoldToken20241231 = "e6204571ff3a5e0d8be4699f78771ff8";

using servertest::writeFile;

class SitePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(dir.file("site"));
        outside = fs::path(dir.file("outside"));
        writeFile(root / "index.html", "<h1>首页</h1>");
        writeFile(root / "script/page.aspx", "page");
        writeFile(root / "IF/index.html", "futures");
        writeFile(root / "dxf/dp.aspx", "lock-ups");
        writeFile(root / "dxf/dp.aspx.token", "");
        writeFile(root / "picture.jpg", "\xFF\xD8");
        writeFile(root / "errors/403.html", "<h1>访问被拒绝</h1>");
        writeFile(root / "errors/404.html", "<h1>页面不存在</h1>");
        writeFile(root / ".writing-abc", "half a page");
        fs::create_directories(root / "empty");
        writeFile(outside / "secret.txt", "secret");
        writeFile(outside / "index.html", "secret folder");
        fs::create_symlink(root / "script/page.aspx", root / "alias.aspx");  // stays inside
        fs::create_symlink(root / "dxf/dp.aspx", root / "alias-dp.aspx");    // a token page by another name
        fs::create_symlink(outside / "secret.txt", root / "leak.txt");       // leads out
        fs::create_symlink(outside, root / "leakdir");                       // a folder out
        fs::create_symlink("../outside/secret.txt", root / "relative-leak.txt");
    }
    SitePages pages(const char* prefix = "jmw") const {
        return SitePages(root, prefix, [] { return uint32_t(20240105); });
    }
    servertest::TempDir dir;
    fs::path root, outside;
};

TEST_F(SitePagesTest, EachRequestGetsItsFileOrItsError) {
    const SitePages site = pages();
    const std::string real = fs::canonical(root).string();
    struct Case {
        const char* method;
        const char* path;
        const char* pwd;  // nullptr: no pwd in the query
        int status;
        const char* file;  // below the folder, for 200
    } cases[] = {
        {"GET", "/", nullptr, 200, "index.html"},
        {"HEAD", "/", nullptr, 200, "index.html"},
        {"GET", "/script/page.aspx", nullptr, 200, "script/page.aspx"},
        {"GET", "//script///./page.aspx", nullptr, 200, "script/page.aspx"},
        {"GET", "/IF/", nullptr, 200, "IF/index.html"},
        {"GET", "/alias.aspx", nullptr, 200, "script/page.aspx"},
        {"GET", "/picture.jpg", nullptr, 200, "picture.jpg"},
        // the day's token opens the token page, under its own name or another
        {"GET", "/dxf/dp.aspx", kToken20240105, 200, "dxf/dp.aspx"},
        {"GET", "/alias-dp.aspx", kToken20240105, 200, "dxf/dp.aspx"},
        {"GET", "/dxf/dp.aspx", nullptr, 403, nullptr},
        {"GET", "/dxf/dp.aspx", "", 403, nullptr},
        {"GET", "/dxf/dp.aspx", "3B8A49708F648A3C2F552C1BC2A98428", 403, nullptr},  // not the same text
        {"GET", "/dxf/dp.aspx", "7ae40519626e889912b505d3e4f908b6", 403, nullptr},  // another day's
        {"GET", "/alias-dp.aspx", nullptr, 403, nullptr},
        // methods
        {"POST", "/", nullptr, 405, nullptr},
        {"PUT", "/index.html", nullptr, 405, nullptr},
        {"DELETE", "/index.html", nullptr, 405, nullptr},
        {"OPTIONS", "/", nullptr, 405, nullptr},
        {"get", "/", nullptr, 405, nullptr},
        // escapes and what is not a page
        {"GET", "/../outside/secret.txt", nullptr, 400, nullptr},
        {"GET", "/script/../../outside/secret.txt", nullptr, 400, nullptr},
        {"GET", "/leak.txt", nullptr, 404, nullptr},
        {"GET", "/relative-leak.txt", nullptr, 404, nullptr},
        {"GET", "/leakdir/", nullptr, 404, nullptr},
        {"GET", "/leakdir/secret.txt", nullptr, 404, nullptr},
        {"GET", "/.writing-abc", nullptr, 404, nullptr},
        {"GET", "/dxf/dp.aspx.token", kToken20240105, 404, nullptr},
        {"GET", "/empty/", nullptr, 404, nullptr},
        {"GET", "/missing.aspx", nullptr, 404, nullptr},
        {"GET", "/script/page.aspx/", nullptr, 404, nullptr},
        {"GET", "", nullptr, 400, nullptr},
        {"GET", "index.html", nullptr, 400, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        std::multimap<std::string, std::string> query{{"css", "jmw2010"}};
        if (c.pwd) query.emplace("pwd", c.pwd);
        const SiteAnswer a = site.answer(c.method, c.path, query);
        EXPECT_EQ(a.status, c.status) << a.reason;
        if (c.status == 200) {
            EXPECT_EQ(a.file.string(), real + "/" + c.file);
        } else {
            EXPECT_TRUE(a.file.empty());
            EXPECT_NE(a.body.find("<h1>"), std::string::npos);
            EXPECT_EQ(a.body.find("secret"), std::string::npos);
            EXPECT_EQ(a.contentType, "text/html; charset=utf-8");
        }
    }
}

TEST_F(SitePagesTest, ErrorsCarryTheSitesPagesOrChineseOnesBuiltIn) {
    const SitePages site = pages();
    EXPECT_EQ(site.answer("GET", "/dxf/dp.aspx", {}).body, "<h1>访问被拒绝</h1>");
    EXPECT_EQ(site.answer("GET", "/nothing", {}).body, "<h1>页面不存在</h1>");
    // The site has no page of its own for these.
    const SiteAnswer method = site.answer("POST", "/", {});
    EXPECT_NE(method.body.find("不支持的请求方法"), std::string::npos) << method.body;
    EXPECT_NE(method.body.find("charset=\"utf-8\""), std::string::npos);
    EXPECT_NE(site.answer("GET", "/../x", {}).body.find("请求无效"), std::string::npos);
    // Without the site's pages (or with one that leads out), the built-in ones.
    fs::remove(root / "errors/404.html");
    fs::create_symlink(outside / "secret.txt", root / "errors/404.html");
    const SiteAnswer missing = site.answer("GET", "/nothing", {});
    EXPECT_NE(missing.body.find("页面不存在"), std::string::npos) << missing.body;
    EXPECT_EQ(missing.body.find("secret"), std::string::npos);
}

TEST_F(SitePagesTest, AFolderWithoutItsSlashIsRedirectedToItself) {
    fs::create_directories(root / "两 个");
    writeFile(root / "两 个/index.html", "x");
    const struct {
        const char* path;
        const char* location;
    } cases[] = {
        {"/IF", "/IF/"},
        {"//IF", "/IF/"},  // not "//IF/", which a browser would take for another host
        {"/./IF", "/IF/"},
        {"/两 个", "/%E4%B8%A4%20%E4%B8%AA/"},
    };
    for (const auto& c : cases) {
        const SiteAnswer a = pages().answer("GET", c.path, {});
        EXPECT_EQ(a.status, 301) << c.path;
        EXPECT_EQ(a.location, c.location) << c.path;
    }
}

TEST_F(SitePagesTest, TheTokenIsTheTerminalsOfThePrefixAndTheDay) {
    const SitePages gold(root, "金", [] { return uint32_t(20241231); });
    EXPECT_EQ(gold.answer("GET", "/dxf/dp.aspx", {{"pwd", kGoldToken20241231}}).status, 200);
    EXPECT_EQ(gold.answer("GET", "/dxf/dp.aspx", {{"pwd", kToken20240105}}).status, 403);
    // The day moves on: yesterday's token no longer opens the page.
    uint32_t day = 20240105;
    const SitePages moving(root, "jmw", [&day] { return day; });
    EXPECT_EQ(moving.answer("GET", "/dxf/dp.aspx", {{"pwd", kToken20240105}}).status, 200);
    day = 20240106;
    EXPECT_EQ(moving.answer("GET", "/dxf/dp.aspx", {{"pwd", kToken20240105}}).status, 403);
}

TEST_F(SitePagesTest, ContentTypesDeclareTheCharsetOfText) {
    struct {
        const char* name;
        const char* type;
    } cases[] = {{"a.html", "text/html; charset=utf-8"},
                 {"a.HTM", "text/html; charset=utf-8"},
                 {"dp.aspx", "text/html; charset=utf-8"},
                 {"s.css", "text/css; charset=utf-8"},
                 {"bg.jpg", "image/jpeg"},
                 {"x.png", "image/png"},
                 {"blob", "application/octet-stream"}};
    for (const auto& c : cases) EXPECT_EQ(quoteserver::siteContentType(c.name), c.type) << c.name;
}

TEST_F(SitePagesTest, AFolderThatIsNoneIsRefusedAtOnce) {
    EXPECT_THROW(SitePages(root / "missing", "jmw"), std::runtime_error);
    EXPECT_THROW(SitePages(root / "index.html", "jmw"), std::runtime_error);
}

}  // namespace
