// The sample information site, written from a sample database of the size scripts/run makes:
// a page for every address the terminal builds (found by the site server's own rules), the
// pages' rows against the database's stored rows, the picture, a rewrite over an old site, and
// no real firm or source anywhere in the database or the site.
#include "sampleSite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../server/serverTestDb.h"
#include "WebKey.h"
#include "procedureCall.h"
#include "quoteDatabase.h"
#include "sampleGenerator.h"
#include "sampleNames.h"
#include "sitePages.h"

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

namespace {

constexpr uint32_t kDay = 20240105;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string unescape(std::string t) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at; (at = t.find(from)) != std::string::npos;) t.replace(at, std::strlen(from), to);
    return t;
}

// The text between the first AOpen (from AFrom on) and the next AClose.
std::string between(const std::string& AText, const std::string& AOpen, const std::string& AClose,
                    size_t AFrom = 0) {
    const size_t a = AText.find(AOpen, AFrom);
    if (a == std::string::npos) return {};
    const size_t b = AText.find(AClose, a + AOpen.size());
    return b == std::string::npos ? std::string() : AText.substr(a + AOpen.size(), b - a - AOpen.size());
}

// The data cells of the table of class AClass in a page, row by row.
Rows tableRows(const std::string& AHtml, const std::string& AClass) {
    const std::string table = between(AHtml, "<table class=\"" + AClass + "\">", "</table>");
    Rows rows;
    for (size_t r = 0; (r = table.find("<tr>", r)) != std::string::npos; ++r) {
        const std::string row = between(table, "<tr>", "</tr>", r);
        std::vector<std::string> cells;
        for (size_t c = 0; (c = row.find("<td", c)) != std::string::npos;) {
            const size_t open = row.find('>', c) + 1, close = row.find("</td>", open);
            cells.push_back(unescape(row.substr(open, close - open)));
            c = close;
        }
        if (!cells.empty()) rows.push_back(cells);
    }
    return rows;
}

std::string fixed2(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
    return b;
}

class SampleSite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new servertest::TempDir();
        sample::generateSample(dir->file("quotes.db"), sample::SampleOptions{});
        sample::writeSampleSite(dir->file("quotes.db"), site());
        db = new TDBConnection();
        quoteserver::openQuoteDatabase(*db, dir->file("quotes.db"), true);
    }
    static void TearDownTestSuite() {
        delete db;
        delete dir;
    }
    static fs::path site() { return fs::path(dir->file("site")); }
    static quoteserver::SitePages pages() {
        return quoteserver::SitePages(site(), C_DEFAULT_WEB_KEY_PREFIX, [] { return kDay; });
    }
    // The stored fields of a procedure's rows, in order.
    static Rows stored(const std::string& AName, const std::string& AArgs) {
        TDBQuery q(db);
        q.SQL = "SELECT fields FROM sp_reply_rows WHERE name = ?1 AND args = ?2 ORDER BY row_no";
        q.SetParam(1, AName);
        q.SetParam(2, AArgs);
        Rows out;
        for (q.Open(); !q.Eof(); q.Next()) {
            std::vector<std::string> f;
            EXPECT_TRUE(quoteserver::parseFieldArray(q.AsString(0), f));
            out.push_back(f);
        }
        return out;
    }
    // The page a request path of the terminal gets, with the day's token.
    static std::string page(const std::string& APath) {
        const auto a = pages().answer("GET", APath, {{"pwd", WebKeyOfDay(C_DEFAULT_WEB_KEY_PREFIX, kDay)}});
        EXPECT_EQ(a.status, 200) << APath << " " << a.reason;
        return a.status == 200 ? readFile(a.file) : std::string();
    }
    inline static servertest::TempDir* dir = nullptr;
    inline static TDBConnection* db = nullptr;
};

TEST_F(SampleSite, EveryAddressTheTerminalBuildsHasItsPage) {
    // The paths the terminal's windows ask for, the heading each page shows, and whether the
    // daily token opens it.
    const struct {
        const char* path;
        const char* heading;
        bool token;
    } cases[] = {
        {"/", "预约云端诊股器", false},              // [Web] StartUrl, the start page
        {"/script/lhpc.aspx", "服务首页", true},     // the home window
        {"/jmw2011/", "帮助主题", false},            // the help window
        {"/notes/", "我要帮助", false},              // the help window of the user's questions
        {"/maker/", "Velmora 智能财经终端", false},  // the maker's page of the about box
        {"/script/article/jdzx.aspx", "焦点资讯", false},
        {"/dxf/dp.aspx", "大小非解禁", true},
        {"/script/forecast.aspx", "盈亏全景", true},
        {"/script/cwyq.aspx", "财务引擎", true},
        {"/topwin2/", "Ilvo数据", true},
        {"/script/rating.aspx", "研报索骥", true},
        {"/script/StockJDPH.aspx", "涨跌淘宝", false},
        {"/IF/", "期指数据", false},
        {"/zjl/sczjl.aspx", "资金监测", true},  // the money-flow reports
        {"/script/Repassword.aspx", "修改密码", false},
    };
    const auto site = pages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string html = page(c.path);
        EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(html.find("<html lang=\"zh-CN\">"), std::string::npos);
        EXPECT_EQ(between(html, "<title>", "</title>"), c.heading);
        EXPECT_EQ(between(html, "<h1>", "</h1>"), c.heading);
        const auto without = site.answer("GET", c.path, {{"css", "jmw2010"}});
        EXPECT_EQ(without.status, c.token ? 403 : 200);
        if (c.token) {
            EXPECT_NE(without.body.find("<h1>访问被拒绝</h1>"), std::string::npos) << without.body;
        }
    }
    EXPECT_NE(site.answer("GET", "/no/such/page.aspx", {}).body.find("<h1>页面不存在</h1>"),
              std::string::npos);
    const auto picture = site.answer("GET", "/images/article_bg.jpg", {});
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/jpeg");
}

TEST_F(SampleSite, EveryHelpTopicIsLinkedAndShowsItsTitle) {
    const std::string index = page("/jmw2011/");
    int topics = 0;
    for (size_t at = 0; (at = index.find("<li><a href=\"", at)) != std::string::npos; ++at) {
        const std::string href = between(index, "<a href=\"", "\"", at);
        const std::string title = between(index, "\">", "</a>", at);
        SCOPED_TRACE(href);
        const std::string topic = page("/jmw2011/" + href);
        EXPECT_EQ(between(topic, "<h1>", "</h1>"), title);
        EXPECT_NE(topic.find("<a href=\"./\">"), std::string::npos) << "a way back to the topics";
        ++topics;
    }
    EXPECT_GE(topics, 8);
}

TEST_F(SampleSite, PagesShowTheRowsTheWindowsShow) {
    // Lock-up expiries: the lower grid of the holders' window.
    EXPECT_EQ(tableRows(page("/dxf/dp.aspx"), "lockups"), stored("百宝箱", "3,*"));
    // Sector money flows of 1, 3, 5 and 7 days, as the fund-flow table shows them (in 1e8 yuan).
    const std::string flows = page("/topwin2/");
    for (int p = 0; p < 4; ++p) {
        Rows expected;
        for (const auto& r : stored("Ilvo资金", std::to_string(7 + p) + ",*"))
            expected.push_back({r[1], fixed2(std::stod(r[3]) / 1e8), fixed2(std::stod(r[4]) / 1e8),
                                fixed2(std::stod(r[2]) / 1e8)});
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(tableRows(flows, "flow" + std::to_string(p * 2 + 1)), expected) << p;
    }
    // Index futures: the quote table of the futures window, with its change worked out.
    Rows futures;
    for (const auto& r : stored("股指期货", "1,*")) {
        const double last = std::stod(r[2]), yclose = std::stod(r[6]);
        futures.push_back({r[0], r[1], fixed2(last), fixed2(last - yclose), fixed2(std::stod(r[3])),
                           fixed2(std::stod(r[4])), fixed2(std::stod(r[5])), fixed2(yclose),
                           fixed2((last - yclose) * 100 / yclose)});
    }
    ASSERT_EQ(futures.size(), 4u);
    EXPECT_EQ(tableRows(page("/IF/"), "quotes"), futures);
    // Each money-flow report: its title as the report list shows it, and the big trades of its day.
    const std::string reports = page("/zjl/sczjl.aspx");
    const Rows list = stored("Ilvo综合", "0,*");
    ASSERT_EQ(list.size(), 12u);
    for (const auto& r : list) {
        SCOPED_TRACE(r[0]);
        const std::string when = r[1];  // yyyy-mm-dd hh:nn:ss
        const size_t at = reports.find("<section class=\"report\" id=\"r" + r[0] + "\"");
        ASSERT_NE(at, std::string::npos);
        const std::string section = reports.substr(at, reports.find("</section>", at) - at);
        EXPECT_EQ(between(section, "data-title=\"", "\""),
                  when.substr(5, 2) + "月" + when.substr(8, 2) + "日 " + when.substr(11, 5) + "资金监测");
        const Rows trades = stored("百宝箱", "16,*,'" + when.substr(0, 10) + "'");
        EXPECT_EQ(tableRows(section, "trades"), trades);
        for (const auto& t : trades) {
            EXPECT_TRUE(t[6] == sample::names::kInstitutionSeat || t[6].find("营业部") != std::string::npos)
                << t[6];
        }
    }
    // Rises and falls from the quotes.
    TDBQuery q(db);
    q.SQL =
        "SELECT s.code FROM stocks s JOIN quotes q ON q.market = s.market AND q.code = s.code "
        "WHERE s.is_index = 0 ORDER BY q.close / q.yclose DESC LIMIT 3";
    std::vector<std::string> top;
    for (q.Open(); !q.Eof(); q.Next()) top.push_back(q.AsString(0));
    const Rows gainers = tableRows(page("/script/StockJDPH.aspx"), "gainers");
    ASSERT_GE(gainers.size(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(gainers[k][0], top[k]);
    // Research reports: the report pane's rows, each by an invented research house.
    const Rows reportRows = tableRows(page("/script/rating.aspx"), "reports");
    const Rows pane = stored("热点解密", "10,*");
    ASSERT_EQ(reportRows.size(), pane.size());
    const auto houses = sample::names::ResearchHouses();
    for (size_t k = 0; k < pane.size(); ++k) {
        EXPECT_EQ(reportRows[k][0], pane[k][3]);
        EXPECT_EQ(reportRows[k][2], pane[k][1]);
        EXPECT_NE(std::find(houses.begin(), houses.end(), pane[k][3]), houses.end()) << pane[k][3];
    }
}

TEST_F(SampleSite, ThePictureIsABaselineJpegOfItsSize) {
    const std::string jpeg = readFile(site() / "images/article_bg.jpg");
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    const size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Length 17, precision 8, height 64, width 64, three components.
    EXPECT_EQ(jpeg.substr(sof + 2, 8), std::string("\x00\x11\x08\x00\x40\x00\x40\x03", 8));
}

TEST_F(SampleSite, ARewriteReplacesTheOldSiteWhole) {
    servertest::TempDir other;
    const fs::path copy = fs::path(other.file("site"));
    fs::copy(site(), copy, fs::copy_options::recursive);
    std::ofstream(copy / "IF/index.html") << "stale";
    std::ofstream(copy / "IF/index.html.token") << "";  // the futures page needs no token
    fs::remove(copy / "dxf/dp.aspx.token");             // the lock-ups page does
    sample::writeSampleSite(*db, copy);
    EXPECT_EQ(readFile(copy / "IF/index.html"), readFile(site() / "IF/index.html"));
    EXPECT_FALSE(fs::exists(copy / "IF/index.html.token"));
    EXPECT_TRUE(fs::exists(copy / "dxf/dp.aspx.token"));
    for (const auto& e : fs::recursive_directory_iterator(copy))
        EXPECT_EQ(e.path().filename().string().rfind(".writing-", 0), std::string::npos) << e.path();
    // Without a sample there is no site.
    servertest::SchemaDb empty;
    EXPECT_THROW(sample::writeSampleSite(empty.db, other.file("none")), std::runtime_error);
    EXPECT_THROW(sample::writeSampleSite(fs::path(other.file("missing.db")), other.file("none")),
                 std::runtime_error);
}

// Nothing in the sample is pinned on a real firm or source: the names the sample once used and
// the other big ones of their kinds appear in no table and on no page.
TEST_F(SampleSite, NoRealFirmOrSourceAppearsAnywhere) {
    std::set<std::string> real(sample::names::ExcludedNames().begin(), sample::names::ExcludedNames().end());
    for (const char* n :
         {"中信证券上海溧阳路营业部", "国泰君安深圳益田路营业部", "华泰证券南京中山路营业部",
          "招商证券北京建国路营业部", "东方财富证券拉萨团结路营业部", "证券时报", "上海证券报", "中国证券报",
          "证券日报", "全国社保基金", "中央汇金", "香港中央结算", "中国人寿"})
        real.insert(n);
    size_t texts = 0;
    auto check = [&](const std::string& AText, const std::string& AWhere) {
        ++texts;
        for (const std::string& n : real)
            EXPECT_EQ(AText.find(n), std::string::npos)
                << n << " in " << AWhere << ": " << AText.substr(0, 200);
    };
    TDBQuery tables(db);
    tables.SQL = "SELECT name FROM sqlite_master WHERE type = 'table'";
    for (tables.Open(); !tables.Eof(); tables.Next()) {
        const std::string table = tables.AsString(0);
        TDBQuery rows(db);
        rows.SQL = "SELECT * FROM \"" + table + "\"";
        for (rows.Open(); !rows.Eof(); rows.Next())
            for (int c = 0; c < rows.FieldCount(); ++c) check(rows.AsString(c), table);
    }
    for (const auto& e : fs::recursive_directory_iterator(site()))
        if (e.is_regular_file()) check(readFile(e.path()), e.path().string());
    EXPECT_GT(texts, 100000u);
    // Stock names are a head and an industry word of the table.
    TDBQuery names(db);
    names.SQL = "SELECT name FROM stocks WHERE is_index = 0";
    std::set<std::string> heads(sample::names::StockHeads().begin(), sample::names::StockHeads().end());
    for (names.Open(); !names.Eof(); names.Next())
        EXPECT_TRUE(heads.count(names.AsString(0).substr(0, 6))) << names.AsString(0);
}

}  // namespace
