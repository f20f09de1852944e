// quote-server --site as a program: the site's address on its own line after the quote port, the
// token pages answered with the token of the prefix it was given and of its local date, a stop
// that ends it cleanly, and the refusals of a site folder or an address it cannot use.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "WebKey.h"
#include "quoteServerProcess.h"
#include "rawHttp.h"
#include "sampleGenerator.h"
#include "sampleSite.h"
#include "testDir.h"

namespace fs = std::filesystem;
using quoteserver::QuoteServerProcess;

namespace {

// Packs the local date into one decimal number, year first. tm_year counts from 1900 and tm_mon
// from 0, hence the two additions: 5 March 2024 gives 2024 * 10000 + 3 * 100 + 5 = 20240305.
uint32_t localDay() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return uint32_t((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
}

// The database and the site are built once for the suite, while each test runs server processes of
// its own over them.
class QuoteServerSite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir("velmora-site-");
        sample::SampleOptions o;
        o.stocksPerMarket = 12;
        o.tradingDays = 80;
        sample::generateSample(dir->file("quotes.db"), o);
        sample::writeSampleSite(fs::path(dir->file("quotes.db")), dir->file("site"));
    }
    static void TearDownTestSuite() { delete dir; }
    // Every server gets the same log path, so two of them should not run at once in this suite.
    static QuoteServerProcess::Options options(std::vector<std::string> AArgs) {
        QuoteServerProcess::Options o;
        o.exe = QUOTE_SERVER_EXE;
        o.db = dir->file("quotes.db");
        o.logFile = dir->file("server.log");
        o.extraArgs = std::move(AArgs);
        return o;
    }
    // Null until SetUpTestSuite has run and dangling after TearDownTestSuite; only code that runs
    // between the two may use it.
    inline static testsupport::TempDir* dir = nullptr;
};

TEST_F(QuoteServerSite, ServesTheSiteWithTheTokenOfItsPrefix) {
    QuoteServerProcess server(options({"--site", dir->file("site"), "--token-prefix", "金"}));
    server.start();
    // The match results point into this string, so it has to outlive m.
    const std::string line = server.readLine(10000);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex("site http://127\\.0\\.0\\.1:([0-9]+)/"))) << line;
    const auto port = uint16_t(std::stoi(m[1]));
    EXPECT_NE(port, server.port());
    // The day may turn between the token and the answer: then once more.
    testsupport::THttpAnswer a;
    // The day is read before the request and again after it. If midnight fell between, say
    // 20240305 before and 20240306 after, the second pass builds a token for the new day.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t day = localDay();
        a = testsupport::rawHttpExchange(
            port, testsupport::httpRequest("/dxf/dp.aspx?css=jmw2010&pwd=" + WebKeyOfDay("金", day)));
        if (localDay() == day) break;
    }
    EXPECT_EQ(a.status, 200) << a.raw.substr(0, 300);
    EXPECT_NE(a.body.find("<h1>大小非解禁</h1>"), std::string::npos);
    // Only the prefix differs from the accepted request, so the refusal must come from it. No
    // second try is needed: a change of day cannot make this token right.
    const auto builtIn = testsupport::rawHttpExchange(
        port, testsupport::httpRequest("/dxf/dp.aspx?css=jmw2010&pwd=" +
                                       WebKeyOfDay(C_DEFAULT_WEB_KEY_PREFIX, localDay())));
    EXPECT_EQ(builtIn.status, 403) << "the token of another prefix";
    const int status = server.stop(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << server.log();
    EXPECT_NE(server.log().find("site 403 GET /dxf/dp.aspx"), std::string::npos) << server.log();
}

TEST_F(QuoteServerSite, RefusesAFolderOrAnAddressItCannotUse) {
    // The second path exists but is a file. Then come an address without a port and a port above
    // 65535, both refused as usage; the last is well formed but reserved for documentation, so
    // only listening fails.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--site", dir->file("missing")}, 1, "site: no folder"},
        {{"--site", dir->file("quotes.db")}, 1, "site: no folder"},
        {{"--site", dir->file("site"), "--site-listen", "127.0.0.1"}, 2, "usage"},
        {{"--site", dir->file("site"), "--site-listen", "127.0.0.1:99999"}, 2, "usage"},
        {{"--site", dir->file("site"), "--site-listen", "192.0.2.1:0"}, 1, "site: cannot listen"},
    };
    for (const auto& c : cases) {
        // The last argument differs in each case, so it identifies a failing one.
        SCOPED_TRACE(c.args.back());
        QuoteServerProcess server(options(c.args));
        EXPECT_THROW(server.start(), std::runtime_error);
        std::string log = server.log();
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
    }
}

}  // namespace
