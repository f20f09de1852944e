// The page builders: each generated page against its golden file (written by make_golden.py
// from the page rules alone), and the edge cases of marker stripping and the welcome rows.
#include "NimbrelPages.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace nimbrel;

namespace {

// Paths are relative, so the test must be started from a directory that holds
// fixtures/Nimbrel/golden. A file that won't open fails the test through EXPECT_TRUE, which
// doesn't stop it: the helper still returns, with an empty string, and the comparison that follows
// fails as well.
QString golden(const char* name) {
    QFile f(QStringLiteral("fixtures/Nimbrel/golden/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// Reads the skin from the program's own bin folder, not a fixture copy, so an edit to a shipped
// template shows up here as a difference from the golden page.
QString skin(const char* path) {
    QFile f(QStringLiteral("../bin/skins/") + QString::fromLatin1(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(f.readAll());
}

const QString kBackground = QStringLiteral("http://127.0.0.1:8080/images/article_bg.jpg");
// F (U+0413, Cyrillic) ends a field and R (U+0395, Greek) ends a row. R looks just like a Latin E
// but is another character, so these are built from their code points rather than typed.
const QString F(QChar(0x0413)), R(QChar(0x0395));

}  // namespace

// Each name stands for a pair of fixtures: NAME.reply goes in and NAME.html must come out,
// character for character. The title is taken from the same reply, and an empty reply gives an
// empty title.
TEST(NimbrelPages, ArticlePagesMatchTheirGoldenFiles) {
    for (const char* name : {"article", "article_sparse", "article_empty"}) {
        const QString reply = golden((std::string(name) + ".reply").c_str());
        EXPECT_EQ(ArticlePage(reply, kBackground), golden((std::string(name) + ".html").c_str())) << name;
    }
    EXPECT_EQ(ArticleTitle(golden("article.reply")), QString::fromUtf8("浦发银行：季度业绩快评"));
    EXPECT_EQ(ArticleTitle(QString()), QString());
}

TEST(NimbrelPages, WelcomePagesMatchTheirGoldenFiles) {
    // The day is passed in rather than read from the clock, so the golden pages stay valid
    // whenever the test runs.
    const QDate day(2026, 12, 7);
    EXPECT_EQ(FillWelcome(skin("Welcome/welcome_src.htm"), golden("welcome.reply"), day),
              golden("welcome.htm"));
    EXPECT_EQ(FillWelcome(skin("Welcome/welcome_src.htm"), golden("welcome_none.reply"), day),
              golden("welcome_none.htm"));
    EXPECT_EQ(FillWelcome2(skin("Welcome/welcome2_src.htm"), golden("welcome2.reply")),
              golden("welcome2.htm"));
    EXPECT_EQ(FillFrameTemplate(skin("ZSBG/src.dat"), QStringLiteral("file:///tmp/pages/InnerFrame.html")),
              golden("src_filled.dat"));
}

// A block runs from its opening FONT tag to the next closing tag, and its content goes with it:
// "a[block]b[block]e" gives "abe". The tag is matched with its case, so a lower-case font tag
// stays. An opening tag without its end takes the rest of the text with it, leaving "x".
TEST(NimbrelPages, MarkerBlocksAreRemoved) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<FONT id=pelvoAllRights x>c</FONT>b<FONT id=pelvoAllRights y>d</FONT>e", "abe"},
        {"<FONT id=pelvoAllRights>k</FONT>1<FONT id=pelvoAllRights>k</FONT>2", "12"},
        {"keep<font id=pelvoAllRights>lower case stays</font>",
         "keep<font id=pelvoAllRights>lower case stays</font>"},
        {"x<FONT id=pelvoAllRights>never closed", "x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripMarkers(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(NimbrelPages, ArticleFieldsIgnoreRowEnds) {
    // The text is " a ", "b", then R and "c", each closed by F. Field 0 loses its surrounding
    // blanks. R doesn't split anything here, so field 2 comes back with R still in front of its
    // "c". Field 3 would need a fourth F and is empty.
    const QString text = QStringLiteral(" a ") + F + QStringLiteral("b") + F + R + QStringLiteral("c") + F;
    EXPECT_EQ(ArticleField(text, 0), QStringLiteral("a"));
    EXPECT_EQ(ArticleField(text, 1), QStringLiteral("b"));
    EXPECT_EQ(ArticleField(text, 2), R + QStringLiteral("c"));
    EXPECT_EQ(ArticleField(text, 3), QString()) << "no field end after it";
}

TEST(NimbrelPages, Welcome2RiseStylesAndLeftovers) {
    // The reply below fills only the JMW_SWZS module. The JMW_GGJJ placeholder gets no row and
    // comes out as "Style", just as if its leading JMW_GGJJ_Rise had been blanked and the rest
    // left standing.
    const QString tmpl =
        QStringLiteral("[JMW_SWZS_SName|JMW_SWZS_RiseStyle|JMW_SWZS_Rise][JMW_GGJJ_RiseStyle]");
    // Only a rise above zero gets the style lz; zero, negative and unreadable values get ld. Text
    // that is no number counts as 0.00, and -0.001 rounds to 0.00 without keeping its minus sign.
    struct Case {
        const char* rise;
        const char* out;
    } cases[] = {
        {"-1.5", "[甲|ld|累积-1.50%][Style]"},  {"0", "[甲|ld|累积0.00%][Style]"},
        {"n/a", "[甲|ld|累积0.00%][Style]"},    {"2", "[甲|lz|累积2.00%][Style]"},
        {"-0.001", "[甲|ld|累积0.00%][Style]"},
    };
    for (const auto& c : cases) {
        const QString reply =
            QStringLiteral("JMW_SWZS") + F + QString::fromUtf8("甲") + F + QString::fromUtf8(c.rise) + F + R;
        EXPECT_EQ(FillWelcome2(tmpl, reply), QString::fromUtf8(c.out)) << c.rise;
    }
    // A row without a module code touches no module's placeholders.
    const QString blank = F + QString::fromUtf8("乙") + F + QStringLiteral("1") + F + R;
    EXPECT_EQ(FillWelcome2(QStringLiteral("JMW_SWZS_SName"), blank), QString());
}

TEST(NimbrelPages, WelcomeRowsStopAtARefusedRowAndLogIt) {
    // One placeholder for each of the two rows, so the page shows how far reading went: "[甲|]"
    // means the first row was used and the second was not.
    const QString tmpl = QStringLiteral("[JMW_SWZS_SName|JMW_VARQ_SName]");
    // The logged offset counts characters to the start of the refused text. The first row has 8
    // for the code, then a field end, the name, a field end, the digit, a field end and the row
    // end: 14 in all, so the next row begins at offset 14.
    struct Case {
        const char* reply;
        const char* page;
        const char* logged;  // nullptr: nothing logged
    } cases[] = {
        {"JMW_SWZSГ甲Г1ГΕJMW_VARQГ乙Г2ГΕ", "[甲|乙]", nullptr},
        {"JMW_SWZSГ甲Г1ГΕJMW_VARQГ乙Г2ГΕ\r\n", "[甲|乙]", nullptr},
        {"JMW_SWZSГ甲Г1Г", "[|]", nullptr},  // no row end at all: an empty reply
        // A row whose end mark does not follow a field end: the rows after it are not read.
        {"JMW_SWZSГ甲Г1ГΕ坏行ΕJMW_VARQГ乙Г2ГΕ", "[甲|]",
         "second welcome page: reply row 2 refused (its end mark does not follow a field end) at offset 14"},
        {"JMW_SWZSГ甲Г1ГΕJMW_VARQГ乙Г2Г", "[甲|]",
         "second welcome page: reply text after row 1 refused (a row without its end mark) at offset 14"},
    };
    for (const auto& c : cases) {
        // The capture lives for one pass of the loop, because the checks below count the lines of
        // this case alone.
        LogCapture log;
        EXPECT_EQ(FillWelcome2(tmpl, QString::fromUtf8(c.reply)), QString::fromUtf8(c.page)) << c.reply;
        if (!c.logged) {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.reply << ": " << LogCapture::lines().front();
            continue;
        }
        // ASSERT, not EXPECT: the message of the next check calls front(), which must not run on
        // an empty list.
        ASSERT_EQ(LogCapture::lines().size(), 1u) << c.reply;
        EXPECT_TRUE(log.contains(c.logged)) << c.reply << ": " << LogCapture::lines().front();
    }
    // The first welcome page reads its rows the same way.
    LogCapture log;
    // The first row fills ?text_1?. The second has no field end before its end mark, so reading
    // stops there, and the third row, though well formed, is not used: ?text_2? falls back to 无.
    const QString page =
        FillWelcome(QStringLiteral("?text_1?|?text_2?"),
                    QString::fromUtf8("祝福语Г冬日安好ГΕ坏行Ε历史上的今天Г一件事ГΕ"), QDate(2026, 12, 7));
    EXPECT_EQ(page, QString::fromUtf8("冬日安好|无"));
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_TRUE(log.contains("welcome page: reply row 2 refused")) << LogCapture::lines().front();
}

TEST(NimbrelPages, CharsetIsDeclaredAsUtf8) {
    // Without a declaration one is put in front of the page. An existing one is changed where it
    // stands, with only the charset name replaced: the tag's case, the other attributes and the
    // quote style remain.
    EXPECT_EQ(WithCharsetDeclaration(QStringLiteral("<p>x</p>")),
              QStringLiteral("<meta charset=\"utf-8\"><p>x</p>"));
    EXPECT_EQ(WithCharsetDeclaration(
                  QStringLiteral("<META http-equiv=Content-Type content=\"text/html; charset=gb2312\">")),
              QStringLiteral("<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"));
    EXPECT_EQ(WithCharsetDeclaration(QStringLiteral("<meta charset='GBK'>")),
              QStringLiteral("<meta charset='utf-8'>"));
}

// The terminal's page for a page that could not be loaded: the address and the reason as text,
// whatever they hold, and a retry link only to addresses a web view may go back to.
TEST(NimbrelPages, LoadFailedPageNamesTheAddressAndOffersARetry) {
    // The text and the link are encoded differently. In the text a quote and angle brackets become
    // entities; in the link they are percent-encoded, so neither can end the attribute or open a
    // tag. A javascript: address is still shown but gets no link.
    struct {
        const char* address;
        const char* shown;  // the address as the page's text holds it
        const char* href;   // the retry link; nullptr: none
    } cases[] = {
        {"http://127.0.0.1:8080/script/lhpc.aspx?pwd=ab&code=Mac_1",
         "http://127.0.0.1:8080/script/lhpc.aspx?pwd=ab&amp;code=Mac_1",
         "http://127.0.0.1:8080/script/lhpc.aspx?pwd=ab&amp;code=Mac_1"},
        {"https://info.example.cn/jmw2011/", "https://info.example.cn/jmw2011/",
         "https://info.example.cn/jmw2011/"},
        {"http://h/\"><script>x()</script>", "http://h/&quot;&gt;&lt;script&gt;x()&lt;/script&gt;",
         "http://h/%22%3E%3Cscript%3Ex()%3C/script%3E"},  // the link as the browser went there
        {"file:///tmp/p.html", "file:///tmp/p.html", "file:///tmp/p.html"},
        {"javascript:alert(1)", "javascript:alert(1)", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        const QString page =
            LoadFailedPage(QString::fromUtf8(c.address), QString::fromUtf8("服务器拒绝了<连接>"));
        EXPECT_TRUE(page.contains(QStringLiteral("<title>") + QString::fromUtf8(C_LoadFailedTitle)))
            << c.address;
        EXPECT_TRUE(
            page.contains(QStringLiteral("<p class=\"address\">") + QString::fromUtf8(c.shown) + "</p>"))
            << c.address << "\n"
            << page.toStdString();
        EXPECT_TRUE(page.contains(QString::fromUtf8("原因：服务器拒绝了&lt;连接&gt;"))) << c.address;
        EXPECT_FALSE(page.contains(QStringLiteral("<script>"))) << c.address;
        // The gtest macros are built to stand in an unbraced if/else, so the else here belongs to
        // this if.
        if (c.href)
            EXPECT_TRUE(page.contains(QStringLiteral("<a id=\"retry\" href=\"") + QString::fromUtf8(c.href) +
                                      QString::fromUtf8("\">重试</a>")))
                << c.address << "\n"
                << page.toStdString();
        else
            EXPECT_FALSE(page.contains(QStringLiteral("id=\"retry\""))) << c.address;
    }
}
