// The information site end to end. scripts/run (offscreen, over this build, the real terminal
// with its web windows allowed) writes the sample site, starts quote-server with it and names it
// in the program folder's Config/Marrowby.ini. This program takes that settings file as its own
// (it runs from a folder of its own), logs in to the same server, and opens each web window of
// the terminal by its command: the start page, the home and help windows, the maker's page, the
// statistics menu's pages, a money-flow report and the index-futures window. Each must show its
// page's heading, read inside the page, and no error page; the statistics pages must show the
// database's rows and what the grids beside them show. The site must refuse a wrong daily token,
// escapes from its folder, other methods, and answer a missing page with its Chinese page.
// Each process of the suite (CTest starts the tests side by side) has a program folder of its
// own, so the settings one writes are read by no other.
// Pictures of the start page and of a statistics page go to artifacts/site/.
#include "pluginE2E.h"

#include "ArticleCommands.h"
#include "ConfigPaths.h"
#include "Kessa.Plugin.h"
#include "KessaForms.h"
#include "Ruvok.Plugin.h"
#include "RuvokForms.h"
#include "WebFormBase.h"
#include "WebKey.h"
#include "WebWindows.h"
#include "cjkFonts.h"
#include "programPath.h"
#include "rawHttp.h"
#include "runScriptDriver.h"
#include "ufmAbout.h"
#include "ufmHelp.h"
#include "ufmHome.h"
#include "ufmQuestion.h"

#include <QDateEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <regex>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

QString Q(const std::string& AText) {
    return QString::fromStdString(AText);
}

// What a script gives in a page once it has run (its result as text); empty after the wait.
QString inPage(QWebEngineView* AView, const QString& AScript) {
    auto result = std::make_shared<std::pair<bool, QString>>(false, QString());
    AView->page()->runJavaScript(AScript, [result](const QVariant& v) { *result = {true, v.toString()}; });
    testsupport::waitUntil([&] { return result->first; }, 30000);
    return result->second;
}

// Waits until the page in AView shows AHeading as its heading; the heading it showed last when not.
::testing::AssertionResult showsHeading(QWebEngineView* AView, const QString& AHeading) {
    if (!AView) return ::testing::AssertionFailure() << "no browser";
    QString last;
    const bool ok = testsupport::waitUntil(
        [&] {
            last = inPage(AView, QStringLiteral("(document.querySelector('h1')||{}).textContent||''"));
            return last == AHeading && AView->title() == AHeading;
        },
        60000);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the page at " << AView->url().toString().toStdString() << " shows \"" << last.toStdString()
           << "\", title \"" << AView->title().toStdString() << "\", not \"" << AHeading.toStdString()
           << "\"";
}

// The data cells of the rows of a page's table (a CSS selector), row by row, joined by '|'.
QStringList pageTable(QWebEngineView* AView, const QString& ASelector) {
    const QString json =
        inPage(AView, QStringLiteral("JSON.stringify(Array.from(document.querySelectorAll('%1 tr'))"
                                     ".map(r=>Array.from(r.querySelectorAll('td')).map(c=>c.textContent))"
                                     ".filter(r=>r.length))")
                          .arg(ASelector));
    QStringList rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(json.toUtf8()).array()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray()) cells << c.toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList joined(const e2esample::TRows& ARows) {
    QStringList out;
    for (const auto& r : ARows) {
        QStringList cells;
        for (const auto& c : r) cells << Q(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A list as one text, a row a line, for readable failures.
std::string text(const QStringList& ARows) {
    return ARows.join(QLatin1Char('\n')).toStdString();
}

std::string fixed2(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
    return b;
}

// A picture of the window once its page is painted: the site's gold heading and the header cells of
// a table show.
void picture(QWidget* AWindow, const QString& AName) {
    QImage shot;
    const bool painted = testsupport::waitUntil(
        [&] {
            shot = AWindow->grab().toImage();
            bool heading = false, table = false;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < std::min(300, shot.width()); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    heading = heading || (c.red() > 200 && c.green() > 150 && c.blue() < 110);
                    table = table || (std::abs(c.red() - 0x16) < 4 && std::abs(c.green() - 0x25) < 4 &&
                                      std::abs(c.blue() - 0x3b) < 4);
                }
            return heading && table;
        },
        30000);
    EXPECT_TRUE(painted) << AName.toStdString();
    QDir().mkpath(QStringLiteral("artifacts/site"));
    EXPECT_TRUE(shot.save(QStringLiteral("artifacts/site/") + AName));
}

class SiteE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testsupport::webEngineApp();
        InstallCjkFontSubstitutes();
        Home = new fs::path(testsupport::makeTempDir("vsite-"));
        fs::create_directories(*Home / "xdg");
        fs::permissions(*Home / "xdg", fs::perms::owner_all);
        // A program folder whose settings already have a token prefix of their own, another site
        // and a setting of something else: the script keeps the prefix (the server takes it too)
        // and the other setting, and names its site.
        fs::create_directories(*Home / "prog" / "Config");
        std::ofstream(*Home / "prog" / "Config" / "Marrowby.ini")
            << "[Other]\nKept=1\n[Web]\nTokenPrefix=金\nSiteUrl=http://info.example.invalid/\n";
        Run = new marrowbytest::TRunScript();
        // The real terminal opens its start page and home window too, from the site just started.
        Run->Start(*Home, "prog", {"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"});
        Ready = Run->WaitLine("ready", 300000);
        std::smatch m;
        const std::regex site("run: information site http://127\\.0\\.0\\.1:([0-9]+)/");
        const std::regex quotes("run: quote-server listening on 127\\.0\\.0\\.1:([0-9]+)");
        if (std::regex_search(Run->Output, m, site)) SitePort = uint16_t(std::stoi(m[1]));
        if (std::regex_search(Run->Output, m, quotes)) QuotePort = uint16_t(std::stoi(m[1]));
        // The plug-ins read the settings the script wrote below the program folder: this process
        // takes a program folder of its own, holding links to the plug-in libraries beside the
        // test program and a copy of those settings; the main program's readers read the script's
        // folder.
        const fs::path own = *Home / "own";
        fs::create_directories(own / "Config");
        std::error_code ec;
        for (const fs::directory_entry& e :
             fs::directory_iterator(QCoreApplication::applicationDirPath().toStdString(), ec))
            if (e.is_regular_file() && e.path().extension() == ".so")
                fs::create_symlink(e.path(), own / e.path().filename(), ec);
        fs::copy_file(Run->Prog / "Config" / "Marrowby.ini", own / "Config" / "Marrowby.ini",
                      fs::copy_options::overwrite_existing, ec);
        platform::SetProgramDirForTests(own);
        configpaths::SetProgramFolder(Run->Prog);
        SetWebWindowProcs(&ShowHomeWindow, &ShowHelpWindow);
    }
    static void TearDownTestSuite() {
        SetWebWindowProcs(nullptr, nullptr);
        configpaths::SetProgramFolder({});
        platform::SetProgramDirForTests({});
        if (Run && Run->Pid() > 0) {
            ::kill(Run->Pid(), SIGTERM);
            Run->WaitExit(30000);
        }
        delete Run;
        Run = nullptr;
        std::error_code ec;
        fs::remove_all(*Home, ec);
        delete Home;
    }

    void SetUp() override {
        ASSERT_TRUE(Ready) << Run->Output;
        ASSERT_NE(SitePort, 0) << Run->Output;
        // The script (and with it the server) still runs: it ends only when its terminal does.
        ASSERT_EQ(Run->WaitExit(0), -1) << "scripts/run ended\n" << Run->Output;
        PluginE2ETest::SetUp();
        Area = new QMdiArea;
        Area->setViewMode(QMdiArea::TabbedView);
        Area->resize(900, 640);
        Area->show();  // the browsers load what is shown
        SetAppMDIArea(Area);
        Plugins->Add(TPluginLib::Create(QStringLiteral("Nimbrel"), QString::fromLatin1(C_ARTICLES_CLASS)));
    }
    void TearDown() override {
        delete Area;
        SetAppMDIArea(nullptr);
        CloseModule();
        DataModuleTest::TearDown();
    }
    // The data module logged in to the server scripts/run started, as the sample's demo account.
    ::testing::AssertionResult logIn() {
        Dm->Login(QStringLiteral("127.0.0.1"), QuotePort);
        if (waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, 30000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no login to 127.0.0.1:" << QuotePort << "\n" << AppLog();
    }
    static TPluginBase* load(const char* ALibrary, const char* AClass) {
        Plugins->Add(TPluginLib::Create(QString::fromLatin1(ALibrary), QString::fromLatin1(AClass)));
        TPluginLib* e = Plugins->FindPlugin(QString::fromLatin1(AClass));
        return e ? e->Plugin() : nullptr;
    }
    static e2esample::TSampleDb db() { return e2esample::TSampleDb(*Home / "quotes.db", true); }
    static std::string siteUrl() { return "http://127.0.0.1:" + std::to_string(SitePort) + "/"; }

    QMdiArea* Area = nullptr;
    inline static fs::path* Home = nullptr;
    inline static marrowbytest::TRunScript* Run = nullptr;
    inline static bool Ready = false;
    inline static uint16_t SitePort = 0, QuotePort = 0;
};

}  // namespace

// The program folder names the site for every web address the terminal reads, and keeps the rest.
TEST_F(SiteE2E, TheSettingsNameTheSiteForEveryAddress) {
    std::ifstream in(Run->Prog / "Config" / "Marrowby.ini");
    std::stringstream text;
    text << in.rdbuf();
    const std::string ini = text.str();
    const std::string site = siteUrl();
    for (const std::string& line :
         {"SiteUrl=" + site, "StartUrl=" + site, "BaseUrl=" + site, "MakerUrl=" + site + "maker/",
          std::string("ArticleBackground=images/article_bg.jpg")})
        EXPECT_NE(ini.find(line + "\n"), std::string::npos) << line << "\n" << ini;
    for (const char* kept : {"[Other]\nKept=1\n", "TokenPrefix=金\n"})
        EXPECT_NE(ini.find(kept), std::string::npos) << kept << "\n" << ini;
    EXPECT_EQ(ini.find("example.invalid"), std::string::npos) << ini;
    // Every page that carries the token takes the prefix of the settings, which the site knows.
    EXPECT_EQ(DailyWebToken(),
              QString::fromStdString(WebKeyOfDay(
                  "金", uint32_t(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toUInt()))));
    EXPECT_EQ(InfoSiteUrl().toString().toStdString(), site);
    EXPECT_EQ(TfmQuestion::BaseAddress().toStdString(), site);
    EXPECT_EQ(TfmAbout::MakerAddress().toStdString(), site + "maker/");
    EXPECT_EQ(StartPageAddress().toStdString(), site);
    // The article background is a picture of the site.
    const testsupport::THttpAnswer bg = testsupport::rawHttpExchange(
        SitePort, testsupport::httpRequest("/" + ArticleBackgroundUrl().path().mid(1).toStdString()));
    EXPECT_EQ(bg.status, 200) << bg.raw.substr(0, 300);
    EXPECT_TRUE(QImage::fromData(QByteArray::fromStdString(bg.body), "JPG").width() == 64);
}

TEST_F(SiteE2E, StartHomeHelpAndMakerWindowsShowTheirPages) {
    Global().G_UserID = QStringLiteral("demo");
    // As in a program just started: no page has made a token yet.
    SetWebKeyPrefix(QString::fromLatin1(C_DEFAULT_WEB_KEY_PREFIX));
    // The start page, as the main window opens it at its first show.
    ASSERT_TRUE(ShowSitePage(StartPageAddress(), QString::fromUtf8(C_START_PAGE_CAPTION)));
    ASSERT_NE(WebForm, nullptr);
    EXPECT_TRUE(showsHeading(WebForm->Browser(), QString::fromUtf8("预约云端诊股器")));
    const QStringList pool = pageTable(WebForm->Browser(), QStringLiteral("table.pool"));
    EXPECT_EQ(pool.size(), int(db().storedRows("Free", "1").size())) << pool.join('/').toStdString();
    WebForm->resize(880, 600);
    picture(WebForm, QStringLiteral("start.png"));

    // The home window: the user's page with the day's token, greeting the account.
    ShowHomeWindow();
    ASSERT_NE(fmHome, nullptr);
    EXPECT_TRUE(showsHeading(fmHome->EmbeddedWB1, QString::fromUtf8("服务首页")));
    EXPECT_TRUE(inPage(fmHome->EmbeddedWB1, QStringLiteral("document.getElementById('user').textContent"))
                    .startsWith(QStringLiteral("用户 demo")));

    // The help window, a topic opened from it, and the topics again from the menu.
    ShowHelpWindow();
    ASSERT_NE(fmHelp, nullptr);
    EXPECT_TRUE(showsHeading(fmHelp->WebBrowser1, QString::fromUtf8("帮助主题")));
    const QString topic =
        inPage(fmHelp->WebBrowser1, QStringLiteral("document.querySelector('li a').textContent"));
    ASSERT_FALSE(topic.isEmpty());
    inPage(fmHelp->WebBrowser1, QStringLiteral("document.querySelector('li a').click(), ''"));
    EXPECT_TRUE(showsHeading(fmHelp->WebBrowser1, topic));
    ShowHelpWindow();
    EXPECT_TRUE(showsHeading(fmHelp->WebBrowser1, QString::fromUtf8("帮助主题")));

    // The maker's page of the about box and the menu "Velmora", in the terminal's own window.
    OpenMakerSite();
    ASSERT_NE(WebForm, nullptr);
    EXPECT_EQ(WebForm->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_TRUE(showsHeading(WebForm->Browser(), QString::fromUtf8("Velmora 智能财经终端")));
    delete fmHome;
    delete fmHelp;
}

TEST_F(SiteE2E, StatisticsMenuPagesShowTheirHeadingsAndTheDatabasesRows) {
    ASSERT_NE(load("Kessa", "TPluginKessa"), nullptr) << "libKessa.so by name";
    const struct {
        int entry;
        int window;
        const char* heading;
    } cases[] = {
        {0, kwbFocus, "焦点资讯"},    {3, kwbLockUps, "大小非解禁"}, {4, kwbProfits, "盈亏全景"},
        {10, kwbFinance, "财务引擎"}, {12, kwbIlvo, "Ilvo数据"},     {14, kwbReports, "研报索骥"},
        {18, kwbMovers, "涨跌淘宝"},  {19, kwbFutures, "期指数据"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        TPluginKessa::RunEntry(c.entry);
        TfmKessaWeb* w = KessaWebForms[c.window];
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(showsHeading(w->Browser(), QString::fromUtf8(c.heading)));
    }
    const e2esample::TSampleDb sample = db();
    // The lock-up expiries the holders' window lists below.
    TfmKessaWeb* lockUps = KessaWebForms[kwbLockUps];
    EXPECT_EQ(text(pageTable(lockUps->Browser(), QStringLiteral("table.lockups"))),
              text(joined(sample.storedRows("百宝箱", "3,*"))));
    // The sector money flows of the fund-flow tables, in hundreds of millions.
    for (int p = 0; p < 4; ++p) {
        e2esample::TRows want;
        for (const auto& r : sample.storedRows("Ilvo资金", std::to_string(7 + p) + ",*"))
            want.push_back({r[1], fixed2(std::stod(r[3]) / 1e8), fixed2(std::stod(r[4]) / 1e8),
                            fixed2(std::stod(r[2]) / 1e8)});
        EXPECT_EQ(
            text(pageTable(KessaWebForms[kwbIlvo]->Browser(), QStringLiteral("table.flow%1").arg(2 * p + 1))),
            text(joined(want)))
            << p;
    }
    lockUps->resize(760, 420);
    lockUps->show();
    picture(lockUps, QStringLiteral("lockups.png"));
}

TEST_F(SiteE2E, AMoneyFlowReportShowsTheBigTradesTheTradesWindowShows) {
    ASSERT_NE(load("Kessa", "TPluginKessa"), nullptr);
    ASSERT_TRUE(logIn());
    const e2esample::TSampleDb sample = db();
    const auto reports = sample.storedRows("Ilvo综合", "0,*");
    ASSERT_FALSE(reports.empty());
    TPluginKessa::RunEntry(13);
    TfmKessaGrid* list = KessaGridForms[kgFundReports];
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->Grid(0)->model()->rowCount() == int(reports.size()); }, 30000));
    // A report of a day before the last one.
    const int row = 3;
    const QString caption = list->Grid(0)->model()->index(row, 0).data().toString();
    list->OpenReport(row);
    ASSERT_NE(WebForm, nullptr);
    EXPECT_EQ(WebForm->windowTitle(), caption);
    EXPECT_TRUE(showsHeading(WebForm->Browser(), caption));
    const QStringList pageTrades =
        pageTable(WebForm->Browser(), QStringLiteral("section.report:not([hidden]) table.trades"));
    WebForm->resize(880, 560);
    picture(WebForm, QStringLiteral("moneyflow.png"));

    // The trades window asked for the report's day shows the same rows.
    const std::string day = reports[row][1].substr(0, 10);
    TPluginKessa::RunEntry(2);
    TfmKessaGrid* trades = KessaGridForms[kgBlockTrades];
    ASSERT_NE(trades, nullptr);
    trades->edtDate1->setDate(QDate::fromString(Q(day), Qt::ISODate));
    trades->rb1->setChecked(true);
    trades->btn1->click();
    const QStringList want = joined(sample.storedRows("百宝箱", "16,*,'" + day + "'"));
    ASSERT_FALSE(want.isEmpty());
    EXPECT_EQ(text(pageTrades), text(want));
    EXPECT_TRUE(waitUntil([&] { return e2esample::cells(trades->Grid(0)->model()) == want; }, 30000))
        << text(e2esample::cells(trades->Grid(0)->model()));
}

TEST_F(SiteE2E, TheFuturesWindowShowsTheFuturesPageAndItsQuotes) {
    TPluginBase* p = load("Ruvok", "TPluginRuvok");
    ASSERT_NE(p, nullptr) << "libRuvok.so by name";
    ASSERT_TRUE(logIn());
    const auto quotes = db().storedRows("股指期货", "1,*");
    p->CallCmd(1, nullptr, 0);
    ASSERT_TRUE(waitUntil(
        [&] { return fmRuvok_Index && fmRuvok_Index->Source(0)->GetRecordCount() == int(quotes.size()); },
        30000));
    EXPECT_TRUE(showsHeading(RuvokPage(fmRuvok_Index), QString::fromUtf8("期指数据")));
    fmRuvok_Index->resize(760, 560);
    picture(fmRuvok_Index, QStringLiteral("futures.png"));
    QTableView* grid = fmRuvok_Index->Grid(0);
    ASSERT_NE(grid, nullptr);
    // What the table holds: code, name, then the prices and changes as read, in the display format "0.00".
    QStringList shown;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells{m->index(r, 0).data().toString(), m->index(r, 1).data().toString()};
        for (int c = 2; c < m->columnCount(); ++c)
            cells << QString::number(m->index(r, c).data(TCustomDataSourceBase::ValueRole).toDouble(), 'f',
                                     2);
        shown << cells.join(QLatin1Char('|'));
    }
    ASSERT_EQ(m->columnCount(), 9);
    EXPECT_EQ(text(pageTable(RuvokPage(fmRuvok_Index), QStringLiteral("table.quotes"))), text(shown));
}

// A wrong token gets the site's refusal page, in the window that asked, and 403.
TEST_F(SiteE2E, AWrongDailyTokenIsRefused) {
    ASSERT_NE(load("Kessa", "TPluginKessa"), nullptr);
    TPluginKessa::RunEntry(3);
    TfmKessaWeb* w = KessaWebForms[kwbLockUps];
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(showsHeading(w->Browser(), QString::fromUtf8("大小非解禁")));
    const QString good = w->Browser()->url().toString();
    ASSERT_TRUE(good.contains(QStringLiteral("pwd=") + DailyWebToken())) << good.toStdString();
    QString wrong = good;
    wrong.replace(DailyWebToken(), DailyWebToken(QDate::currentDate().addDays(-1)));
    w->Browse(QUrl(wrong));
    EXPECT_TRUE(showsHeading(w->Browser(), QString::fromUtf8("访问被拒绝")));
    const QUrl url(wrong);
    const auto answer = testsupport::rawHttpExchange(
        SitePort, testsupport::httpRequest((url.path() + "?" + url.query()).toStdString()));
    EXPECT_EQ(answer.status, 403) << answer.raw.substr(0, 300);
    EXPECT_NE(answer.body.find("访问被拒绝"), std::string::npos);
}

// Escapes from the site's folder, other methods and a missing page, against the running server.
TEST_F(SiteE2E, TheSiteRefusesEscapesAndOtherMethods) {
    const fs::path secret = *Home / "secret.txt";
    std::ofstream(secret) << "top secret";
    std::error_code ec;
    fs::create_symlink(secret, *Home / "site" / "leak.txt", ec);
    ASSERT_FALSE(ec) << ec.message();
    const struct {
        const char* method;
        const char* target;
        int status;
        const char* heading;
    } cases[] = {
        {"GET", "/../secret.txt", 400, "请求无效"},
        {"GET", "/%2e%2e/secret.txt", 400, "请求无效"},
        {"GET", "/IF/..%2F..%2Fsecret.txt", 400, "请求无效"},
        {"GET", "/leak.txt", 404, "页面不存在"},
        {"GET", "//etc/passwd", 404, "页面不存在"},
        {"GET", "/%2Fetc%2Fpasswd", 404, "页面不存在"},
        {"GET", "/no/such/page.aspx?css=jmw2010", 404, "页面不存在"},
        {"POST", "/", 405, "不支持的请求方法"},
        {"PUT", "/index.html", 405, "不支持的请求方法"},
        {"DELETE", "/index.html", 405, "不支持的请求方法"},
        {"HEAD", "/IF/?css=jmw2010", 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        const auto a = testsupport::rawHttpExchange(SitePort, testsupport::httpRequest(c.target, c.method));
        EXPECT_EQ(a.status, c.status) << a.raw.substr(0, 300);
        EXPECT_EQ(a.raw.find("top secret"), std::string::npos);
        EXPECT_EQ(a.raw.find("root:"), std::string::npos);
        if (*c.heading) {
            EXPECT_NE(a.body.find(std::string("<h1>") + c.heading + "</h1>"), std::string::npos) << a.body;
        }
        EXPECT_EQ(a.header("content-type"), "text/html; charset=utf-8");
    }
    fs::remove(*Home / "site" / "leak.txt");
    EXPECT_TRUE(fs::exists(*Home / "site" / "index.html")) << "the site is untouched";
}
