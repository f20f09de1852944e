// The statistics menu: every request kind and variant byte for byte against the server's table
// of request texts, the column tables and cell formats of the ten grid windows, the page
// addresses on a fixed day, and the windows with libKessa.so and libNimbrel.so loaded by name:
// menu entries, replies into their grids, the query panels, the report double-click, and a web
// window browsing a local nginx that stands in for the information site.
#include "Kessa.Plugin.h"
#include "NimbrelPages.h"

#include "Global.h"
#include "JMWData.h"
#include "ResUtils.h"
#include "gbkText.h"
#include "peerProcess.h"
#include "pluginHost.h"
#include "programPath.h"
#include "qtTestApp.h"
#include "testDir.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QWebEngineView>

#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <set>

namespace {

using testsupport::waitUntil;

// Qt needs its one application object before a model or widget is made, so the tests that build
// either call this first. It returns the shared object, and calling it again is harmless.
QApplication* app() {
    return &testsupport::webEngineApp();
}

// Counts days from 1899-12-30, the zero day of the date doubles used here: 1900-01-01 is 2 and
// 2012-03-05 is 40973. A fraction added to the result is a time of day, so 0.75 means 18:00.
double dayValue(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// The statistics rows of the server's request table (UTF-8 texts as the table writes them).
std::set<std::string> tableTexts() {
    // If the file cannot be opened the loop never runs and the set comes back empty. The request
    // test then stops at its first lookup in the table instead of passing with nothing compared.
    std::ifstream in(PROCEDURE_REQUESTS);
    std::set<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The request text ends at the first tab. On a line without a tab find gives npos, and
        // substr then keeps the whole line.
        const std::string text = line.substr(0, line.find('\t'));
        // Here rfind with position 0 means "starts with". The blank at the end of each prefix
        // makes it match the whole procedure name and not a longer name that begins the same way.
        if (text.rfind("sp_jmw_大事早知 ", 0) == 0 || text.rfind("sp_jmw_百宝箱 ", 0) == 0 ||
            text.rfind("sp_jmw_Ilvo综合 ", 0) == 0)
            out.insert(text);
    }
    // Being a set, the result drops repeated texts and can be compared directly with the texts the
    // cases have covered.
    return out;
}

// A table text filled as the table's readme says: %d is the level, a %s value goes in single
// quotes with inner quotes doubled.
std::string fill(std::string text, int level, const std::string& value) {
    // Only the first %d and the first %s are replaced, and a text without them passes through
    // unchanged. "sp_jmw_百宝箱 15,%d,%s" with 16 and 600036 becomes "sp_jmw_百宝箱 15,16,'600036'".
    auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(level));
    // The search starts over because filling in the level may have moved the rest of the text. The
    // value goes in last, so a "%d" inside a value would stay as it is.
    at = text.find("%s");
    if (at != std::string::npos) {
        std::string q = "'";
        // A quote inside the value is written twice: a'b ends up as 'a''b' once the outer quotes
        // are added.
        for (char c : value) q += c == '\'' ? std::string("''") : std::string(1, c);
        text.replace(at, 2, q + "'");
    }
    return text;
}

// The code is passed on exactly as given, blanks and bad characters included, since trimming and
// refusing it is the job of KessaRequest and is what the tests check.
TKessaArg codeArg(const char* c) {
    TKessaArg a;
    a.What = TKessaArg::ByCode;
    a.Code = QString::fromUtf8(c);
    return a;
}
// Takes a day count as dayValue makes it. Zero, NaN and values with a time of day are let through
// on purpose, so that the tests can hand them to KessaRequest.
TKessaArg dateArg(double d) {
    TKessaArg a;
    a.What = TKessaArg::ByDate;
    a.Day = d;
    return a;
}

}  // namespace

// The check runs in both directions: a case whose text is missing from the table stops the test,
// and a table text that no case uses fails the last comparison. A new statistics row in the table
// therefore needs a case here.
TEST(KessaRequests, EveryKindAndVariantMatchesTheServersTable) {
    struct Case {
        int kind;
        TKessaArg arg;
        const char* tableText;
        const char* value;  // the %s value
    };
    const double march5 = dayValue(2012, 3, 5);
    // Two rows hold more than a plain value. march5 + 0.75 must be sent as 2012-03-05, so the time
    // of day is dropped, and the code with blanks around it must be sent as 002594.
    const Case cases[] = {
        {0, {}, "sp_jmw_大事早知 2,16", ""},
        {0, codeArg("600000"), "sp_jmw_大事早知 3,%d,%s", "600000"},
        {0, dateArg(march5), "sp_jmw_大事早知 5,%d,%s", "2012-03-05"},
        {1, {}, "sp_jmw_大事早知 9,%d", ""},
        {2, {}, "sp_jmw_百宝箱 2,%d", ""},
        {2, codeArg("000001"), "sp_jmw_百宝箱 102,%d,%s", "000001"},
        {3, {}, "sp_jmw_百宝箱 12,%d", ""},
        {4, {}, "sp_jmw_百宝箱 20,%d", ""},
        {5, {}, "sp_jmw_百宝箱 21,%d", ""},
        {6, {}, "sp_jmw_百宝箱 15,%d", ""},
        {6, codeArg("600036"), "sp_jmw_百宝箱 15,%d,%s", "600036"},
        {6, dateArg(march5), "sp_jmw_百宝箱 16,%d,%s", "2012-03-05"},
        {7, {}, "sp_jmw_百宝箱 6,%d", ""},
        {7, codeArg("300750"), "sp_jmw_百宝箱 107,%d,%s", "300750"},
        {7, dateArg(march5 + 0.75), "sp_jmw_百宝箱 7,%d,%s", "2012-03-05"},
        {8, {}, "sp_jmw_百宝箱 11,%d", ""},
        {9, {}, "sp_jmw_Ilvo综合 0,%d", ""},
        {10, {}, "sp_jmw_百宝箱 4,%d", ""},
        {10, codeArg("600000"), "sp_jmw_百宝箱 105,%d,%s", "600000"},
        {10, dateArg(dayValue(2026, 12, 31)), "sp_jmw_百宝箱 5,%d,%s", "2026-12-31"},
        {11, {}, "sp_jmw_百宝箱 3,%d", ""},
        {11, codeArg(" 002594 "), "sp_jmw_百宝箱 103,%d,%s", "002594"},
    };
    const std::set<std::string> table = tableTexts();
    std::set<std::string> covered;
    // Two different levels show that the level is really put into the text. With 16 alone, a
    // request that had 16 written into it would pass too.
    for (int level : {16, 3}) {
        for (const Case& c : cases) {
            // The lookup uses the unfilled text, with %d and %s still in it, because that is how
            // the table stores it. ASSERT is used since a comparison with a text the server does
            // not know would prove nothing.
            ASSERT_TRUE(table.count(c.tableText)) << c.tableText << " is not in the server's table";
            covered.insert(c.tableText);
            const std::optional<QString> got = KessaRequest(c.kind, level, c.arg);
            ASSERT_TRUE(got) << c.tableText;
            // Both sides are turned into GBK before they are compared, so the check is on bytes
            // and not on QString's own characters.
            EXPECT_EQ(platform::utf8ToGbk(got->toStdString()),
                      platform::utf8ToGbk(fill(c.tableText, level, c.value)))
                << c.kind << " " << c.tableText << " level " << level;
        }
    }
    // A set comparison fails on a text missing from either side, so a row added to the table
    // without a matching case shows up here.
    EXPECT_EQ(covered, table) << "every statistics text of the table is sent by some kind";
}

// Two outcomes are kept apart. An argument that is wrong for a kind that reads it gives no
// request, while an argument the kind does not read is ignored and the plain list request is sent.
TEST(KessaRequests, ArgumentsThatCannotBeSentSendNothing_OthersFallBackToTheList) {
    struct Case {
        int kind;
        TKessaArg arg;
        const char* want;  // nullptr: nothing is sent
    };
    // Kind 6 reads both codes and dates, so the refusals are tried on it. The last two rows lie
    // just outside the valid kinds, which run from 0 to 11.
    const Case cases[] = {
        {6, codeArg("60000"), nullptr},              // five digits
        {6, codeArg("6000001"), nullptr},            // seven
        {6, codeArg("60'000"), nullptr},             // a quote never reaches the text
        {6, codeArg("600000' OR '1'='1"), nullptr},  //
        {6, codeArg("６０００００"), nullptr},       // full-width digits
        {6, codeArg("   "), "sp_jmw_百宝箱 15,16"},  // an empty edit asks for the list
        {6, dateArg(0), nullptr},                    // no date
        {6, dateArg(std::numeric_limits<double>::quiet_NaN()), nullptr},
        {1, codeArg("600000"), "sp_jmw_大事早知 9,16"},            // the calendar reads no argument
        {2, dateArg(dayValue(2012, 3, 5)), "sp_jmw_百宝箱 2,16"},  // no date query of holders
        {11, dateArg(dayValue(2012, 3, 5)), "sp_jmw_百宝箱 3,16"},
        {8, codeArg("600000"), "sp_jmw_百宝箱 11,16"},
        {12, {}, nullptr},
        {-1, {}, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> got = KessaRequest(c.kind, 16, c.arg);
        if (!c.want) {
            // The streamed message is evaluated only when the expectation fails, which is when got
            // holds a value, so reading through got is valid here.
            EXPECT_FALSE(got) << c.kind << " " << c.arg.Code.toStdString() << " -> " << got->toStdString();
        } else {
            ASSERT_TRUE(got) << c.kind;
            EXPECT_EQ(*got, QString::fromUtf8(c.want));
        }
    }
    // The events' list is asked for level 16 whatever the user's level; a code query uses it.
    EXPECT_EQ(KessaRequest(0, 3, {}), QString::fromUtf8("sp_jmw_大事早知 2,16"));
    // The same level 3 goes into the code query, where it appears as the second number: the fixed
    // 16 belongs to the plain list alone.
    EXPECT_EQ(KessaRequest(0, 3, codeArg("600000")), QString::fromUtf8("sp_jmw_大事早知 3,3,'600000'"));
}

// ArgOf has only a pointer and a number to tell the arguments apart. Length 0 with a text that is
// not empty is a code, length 1 with a pointer is a date, and the other pairs tried here count as
// no argument.
TEST(KessaRequests, CallArgumentsAreReadByTheirLength) {
    char code[] = "600000";
    char empty[] = "";
    double day = dayValue(2012, 3, 5);
    struct Case {
        void* data;
        int len;
        // The real length of a text is not what marks it as a code: the code with length 7, its
        // six digits and the closing zero, is read as Plain. A null pointer must give Plain with
        // length 1 too, not be read as a double.
        TKessaArg::TWhat what;
    } cases[] = {
        {nullptr, 0, TKessaArg::Plain}, {empty, 0, TKessaArg::Plain}, {code, 0, TKessaArg::ByCode},
        {&day, 1, TKessaArg::ByDate},   {code, 7, TKessaArg::Plain},  {nullptr, 1, TKessaArg::Plain},
    };
    for (const Case& c : cases) EXPECT_EQ(TPluginKessa::ArgOf(c.data, c.len).What, c.what) << c.len;
    EXPECT_EQ(TPluginKessa::ArgOf(code, 0).Code, QStringLiteral("600000"));
    // The double is compared exactly, which holds because it is a whole number of days that is
    // only copied and never calculated with.
    EXPECT_EQ(TPluginKessa::ArgOf(&day, 1).Day, day);
    // A text longer than any code is not cut down to one.
    std::string longText(200, '6');
    // ArgOf may keep the 200 digits as a code, but KessaRequest must then refuse them. Cutting
    // them to six would send a query for 666666, which nobody asked for.
    EXPECT_FALSE(KessaRequest(6, 16, TPluginKessa::ArgOf(longText.data(), 0)));
}

namespace {

// Captions and the cells of the first row, each joined with '|'.
struct TShown {
    QString captions, cells;
};
// Feeds one reply through the same data source the windows use and reads back the display texts.
// No parent is given, so the source lives and dies in this function.
TShown shown(TGridColumns columns, const QString& reply) {
    app();
    TColumnDataSource ds(columns, nullptr);
    ds.Fill(reply);
    TShown out;
    for (int c = 0; c < ds.columnCount(); ++c) {
        // The bar goes before each column but the first, so an empty cell shows as two bars side
        // by side and an empty first cell as a leading bar.
        out.captions += (c ? "|" : "") + ds.headerData(c, Qt::Horizontal).toString();
        // With no complete row in the reply, cells stays empty while the captions are still
        // filled.
        if (ds.rowCount() > 0) out.cells += (c ? "|" : "") + ds.data(ds.index(0, c)).toString();
    }
    return out;
}

}  // namespace

// In these replies Г follows each field and Ε closes the row. The expected cells show which fields
// become columns, how numbers are rounded (-12.345 is shown as -12.35) and what unreadable numbers
// and dates turn into.
TEST(KessaColumns, EachWindowShowsItsFieldsInItsFormats) {
    struct Case {
        int window, grid;
        const char* row;
        const char* captions;
        const char* cells;
    };
    // Rows whose captions are nullptr repeat a grid that an earlier row has already checked by its
    // captions. The daily row shows that fields can be skipped: of its ten fields the first,
    // third, fourth and seventh reach no column.
    const Case cases[] = {
        {kgBlockTrades, 0, "2026-12-17Г600000Г浦发银行Г9.5Г120Г1140.456Г甲营业部Г乙营业部Г9.876Г-3.8ГΕ",
         "日期|代码|名称|成交价|成交量(万股)|金额(万元)|买方营业部|卖方营业部|收盘价|折溢价(%)",
         "2026-12-17|600000|浦发银行|9.50|120.00|1140.46|甲营业部|乙营业部|9.88|-3.80"},
        // A block trade without a date shows an empty cell, not the day count's origin.
        {kgBlockTrades, 0, "Г600000Г浦发银行Гx9Г1Г2Г甲Г乙Г3Г4ГΕ", nullptr,
         "|600000|浦发银行|0.00|1.00|2.00|甲|乙|3.00|4.00"},
        {kgEvents, 0, " 600000 Г浦发银行Г召开股东大会Г1Г2026-12-17 09:30ГΕ", "代码|名称|事件|日期",
         "600000|浦发银行|召开股东大会|26-12-17"},
        {kgInsiders, 0, "600000Г浦发银行Г李明Г董事Г-12.345Г9.5Г88Г2026-01-02Г二级市场买卖ГΕ",
         "代码|名称|高管名称|职务|变动(万股)|均价(元)|现持(万股)|日期|变动原因",
         "600000|浦发银行|李明|董事|-12.35|9.50|88.00|26-01-02|二级市场买卖"},
        {kgInsiders, 0, "600000Г浦发银行Г李明Г董事Г1Г2Г3ГГ赠与ГΕ", nullptr,
         "600000|浦发银行|李明|董事|1.00|2.00|3.00||赠与"},
        // Field 5 of an H-share row is nobody's column: text there leaves no trace; the date is field 6.
        {kgHShares, 0, "600000Г浦发银行Г摩根大通Г-250.5Г9.1Г2026-11-11Г2026-12-17ГΕ",
         "代码|名称|大行名称|增减(万股)|均价|日期", "600000|浦发银行|摩根大通|-250.50|9.10|26-12-17"},
        {kgHolders, 0, "2026-12-20Г2026-12-17Г600000Г浦发银行Г某基金Г9.5Г100Г1.234Г5.5Г增持ГΕ",
         "起始日|结束日|代码|名称|股东|价格|数量(万股)|比例(%)|最终比例(%)|备注",
         "26-12-20|26-12-17|600000|浦发银行|某基金|9.50|100.00|1.23|5.50|增持"},
        {kgHolders, 1, "2025-12-17Г600000Г浦发银行Г2026-12-17Г1000Г12.5Г十二个月内不转让ГΕ",
         "承诺日|代码|名称|解禁日|解禁数量(万股)|解禁比例(%)|承诺事项",
         "25-12-17|600000|浦发银行|26-12-17|1000.00|12.50|十二个月内不转让"},
        {kgDaily, 0, "7Г2026-07-03Г1234.5Г-3.2Г45Г6Г38000Г12Г3Г7.1234ГΕ",
         "日期|新高数|新低数|涨停数|跌停数|汇率", "07-03|45|6|12|3|7.1234"},
        {kgDaily, 0, "7ГxГ1Г2ГaГbГ3Г4Г5Г6ГΕ", nullptr, "|0|0|4|5|6.0000"},
        {kgWeekly, 0, "202651Г10Г0Г3Г1Г150000ГΕ", "周数|新高数|新低数|涨停数|跌停数|开户数",
         "202651|10|0|3|1|150000"},
        // Months: 新高 shows 0, every later column shows nothing for 0.
        {kgMonthly, 0, "2026-12Г0Г0Г0Г0Г0Г0Г0Г0ГΕ", "月份|新高|新低数|涨停数|跌停数|开户数|CPI|PPI|信贷数据",
         "2026-12|0|||||||"},
        {kgMonthly, 0, "2026-11Г5Г6Г7Г8Г900000Г2.1Г-1.456Г8800ГΕ", nullptr,
         "2026-11|5|6|7|8|900000|2.10|-1.46|8800"},
        {kgCalendar, 0, "央行公布LPRГ1Г2026-12-20ГΕ", "事件|日期", "央行公布LPR|26-12-20"},
        {kgFundReports, 0, "3001Г2026-12-17 15:05ГΕ", "标题", "12月17日 15:05资金监测"},
        {kgFundReports, 0, "3002ГГΕ", nullptr, ""},
    };
    for (const Case& c : cases) {
        // The window number picks the grid description and the grid number its column table. Only
        // kgHolders is used with grid 1 here, its lower grid.
        const TShown s = shown(C_KessaGrids[c.window].Columns[c.grid], QString::fromUtf8(c.row));
        if (c.captions) {
            EXPECT_EQ(s.captions, QString::fromUtf8(c.captions)) << c.row;
        }
        EXPECT_EQ(s.cells, QString::fromUtf8(c.cells)) << c.row;
    }
}

// The two strings of a case run in step with the shown columns, one character for each, so adding
// or moving a column means editing both strings at the same place.
TEST(KessaColumns, NumbersStandRightAndEachTagTakesItsColumnsStyle) {
    app();
    struct Case {
        int window, grid;
        const char* rightAligned;  // per shown column: 'r' right, '.' as the grid likes
        const char* styles;        // per shown column: the style tag's number
    } cases[] = {
        {kgBlockTrades, 0, "...rrr..rr", "5342221122"},
        {kgEvents, 0, "....", "3415"},
        {kgHShares, 0, "...rr.", "341225"},
        {kgHolders, 1, "....rr.", "5345221"},
        {kgDaily, 0, ".rrrrr", "522222"},
        {kgMonthly, 0, ".rrrrrrrr", "522222222"},
        {kgCalendar, 0, "..", "15"},
    };
    for (const auto& c : cases) {
        TColumnDataSource ds(C_KessaGrids[c.window].Columns[c.grid], nullptr);
        // One row with ten fields is enough for the widest case, as the alignment is read from a
        // cell and needs a row to exist.
        ds.Fill(QStringLiteral("1Г2Г3Г4Г5Г6Г7Г8Г9Г10ГΕ"));
        // The length of the style string is the expected number of columns. It is asserted first
        // because the loop below indexes both strings by column.
        ASSERT_EQ(ds.columnCount(), int(strlen(c.styles))) << c.window;
        for (int col = 0; col < ds.columnCount(); ++col) {
            const QVariant a = ds.data(ds.index(0, col), Qt::TextAlignmentRole);
            // An invalid variant means the column sets no alignment and counts as not right. A '.'
            // passes with no alignment or with another one, but fails if the right flag is set.
            EXPECT_EQ(a.isValid() && (a.toInt() & Qt::AlignRight), c.rightAligned[col] == 'r')
                << c.window << ":" << col;
            const TGridColumn* column = ds.ColumnOfTag(ds.ColumnTag(col));
            ASSERT_NE(column, nullptr);
            // Tags count from 1 and columns from 0, so column 0 has tag 1. The lookup through
            // ColumnOfTag must lead back to a column that exists.
            EXPECT_EQ(ds.ColumnTag(col), col + 1);
            // Taking '0' from the digit gives the style's number: '5' becomes 5. This works only
            // while style numbers have a single digit.
            EXPECT_EQ(int(column->Style), c.styles[col] - '0') << c.window << ":" << col;
        }
    }
}

// The day is passed in, so the token and with it the addresses are the same whenever the test
// runs.
TEST(KessaPages, AddressesOnAFixedDay) {
    app();
    SetInfoSiteUrl(QUrl(QStringLiteral("http://127.0.0.1:8080/")));
    const QDate day(2024, 1, 5);
    const QString token = QStringLiteral("3b8a49708f648a3c2f552c1bc2a98428");  // md5("jmw20240105")
    // The order must follow C_KessaWebs, because both are read with the same index. The entries
    // without pwd are pages called without a token, and the two empty ones are windows that have
    // no page.
    const char* want[C_KESSA_WEBS] = {
        "http://127.0.0.1:8080/script/article/jdzx.aspx?css=jmw2010",
        "http://127.0.0.1:8080/dxf/dp.aspx?css=jmw2010&pwd=3b8a49708f648a3c2f552c1bc2a98428",
        "http://127.0.0.1:8080/script/forecast.aspx?css=jmw2010&pwd=3b8a49708f648a3c2f552c1bc2a98428",
        "http://127.0.0.1:8080/script/cwyq.aspx?css=jmw2010&pwd=3b8a49708f648a3c2f552c1bc2a98428",
        "http://127.0.0.1:8080/topwin2/?css=jmw2010&pwd=3b8a49708f648a3c2f552c1bc2a98428",
        "http://127.0.0.1:8080/script/rating.aspx?css=jmw2010&pwd=3b8a49708f648a3c2f552c1bc2a98428",
        "http://127.0.0.1:8080/script/StockJDPH.aspx?css=jmw2010",
        "http://127.0.0.1:8080/IF/?css=jmw2010",
        "",
        "",
    };
    for (int w = 0; w < C_KESSA_WEBS; ++w)
        EXPECT_EQ(KessaPageUrl(C_KessaWebs[w], day), QString::fromUtf8(want[w])) << w;
    // The level goes out as a and the report's number as b. Different values, 16 and 3001, make
    // sure that swapping the two would be noticed.
    EXPECT_EQ(KessaReportUrl(16, 3001, day),
              "http://127.0.0.1:8080/zjl/sczjl.aspx?pwd=" + token + "&a=16&b=3001&css=jmw2010");
    // A site below a folder keeps it; the token changes with the day.
    SetInfoSiteUrl(QUrl(QStringLiteral("https://info.example/sub/")));
    EXPECT_EQ(KessaPageUrl(C_KessaWebs[kwbFutures], day),
              QStringLiteral("https://info.example/sub/IF/?css=jmw2010"));
    EXPECT_NE(DailyWebToken(day.addDays(1)), token);
    // The site address outlives the test, so it is cleared here; otherwise later tests in the same
    // process would start with info.example.
    SetInfoSiteUrl(QUrl());
}

TEST(KessaPages, TheTokenPrefixIsASettingOfTheProgram) {
    app();
    // A program folder of this process's own: the folder of the test programs is read by every
    // test CTest runs beside this one, and a prefix written there changes their tokens.
    testsupport::TempDir program("vkessa-");
    // From here GetAppPath leads into the temporary folder, so this must come before the path of
    // the ini file is built.
    platform::SetProgramDirForTests(program.path());
    const QString ini = GetAppPath() + QStringLiteral("Config/Marrowby.ini");
    QDir().mkpath(GetAppPath() + QStringLiteral("Config"));
    {
        // The braces matter: QSettings writes its changes at the latest when it is destroyed, and
        // the token below must be made after the file holds the new prefix.
        QSettings s(ini, QSettings::IniFormat);
        // A prefix outside ASCII also covers the way from the file's text to the bytes that are
        // hashed, which a plain Latin prefix would not test.
        s.setValue(QStringLiteral("Web/TokenPrefix"), QString::fromUtf8("金"));
    }
    EXPECT_EQ(DailyWebToken(QDate(2024, 12, 31)), QStringLiteral("e6204571ff3a5e0d8be4699f78771ff8"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.remove(QStringLiteral("Web/TokenPrefix"));
    }
    // With the key gone the built-in prefix counts again, without a restart: the result is the
    // token the fixed day has in the test of the page addresses.
    EXPECT_EQ(DailyWebToken(QDate(2024, 1, 5)), QStringLiteral("3b8a49708f648a3c2f552c1bc2a98428"));
    // The program folder is set for the whole process, so the override is taken back before the
    // tests that follow use it.
    platform::SetProgramDirForTests({});
}

namespace {

using pluginhost::TSent;

// The base class supplies the host side: the sent list, the Plugins object and the loading of
// libraries. This class adds the things shared by the statistics windows, a page folder of its own
// and a clean site address for each test.
class KessaWindows : public pluginhost::TPluginHostTest {
protected:
    // The application must exist before the base sets up its host, and the page folder is set
    // before a plug-in can write an article. The ASSERT leaves SetUp early if there is no folder
    // to write to.
    void SetUp() override {
        app();
        ASSERT_TRUE(scratch.isValid());
        SetWebPageFolder(scratch.path() + "/pages");
        TPluginHostTest::SetUp();
    }
    // Runs the other way round: the host goes first, and only then are the site and the page
    // folder reset, so nothing still open sees them change.
    void TearDown() override {
        TPluginHostTest::TearDown();
        SetInfoSiteUrl(QUrl());
        SetWebPageFolder(QString());
    }
    // The articles first (tag 1), then the statistics (tag 2).
    TPluginBase* load(bool withArticles = true) {
        if (withArticles)
            pluginhost::load("Nimbrel", "TPluginArticles");
        else
            pluginhost::loadNothing("Nimbrel");
        return pluginhost::load("Kessa", "TPluginKessa");
    }
    void reply(TPluginBase* p, int kind, const QString& text) { pluginhost::reply(p, kind, text); }
    // Gives one string for each row, cells joined with '|' in the order the view's model has them,
    // so sorting shows up in the result.
    static QStringList rows(QTableView* view) { return pluginhost::modelRows(view->model()); }
    // The 2 is the tag the statistics get from the loading order in load. If that order changed,
    // the comparisons with sent would fail although the texts were right.
    TSent req(int kind, const char* text) { return {2, kind, QString::fromUtf8(text)}; }
    QTemporaryDir scratch;
};

}  // namespace

// The layout file names menu entries by number and the plug-in answers by the same number, so
// captions are compared entry by entry to catch the two drifting apart.
TEST_F(KessaWindows, MenuEntriesMatchTheLayoutFile) {
    TPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    IPluginCommand* cmds = Supports<IPluginCommand>(p);
    ASSERT_NE(cmds, nullptr);
    EXPECT_TRUE(p->GetSupport(pstCommand));
    EXPECT_FALSE(p->GetSupport(pstThreadExec));
    EXPECT_EQ(cmds->GetCount(), 19);
    // Numbers beyond the last entry and below zero must give a null pointer, not an entry from the
    // edge of the list.
    EXPECT_EQ(cmds->GetCommand(20), nullptr);
    EXPECT_EQ(cmds->GetCommand(-1), nullptr);
    EXPECT_TRUE(cmds->GetEnabled(0));

    QFile layout(QStringLiteral(VELMORA_SOURCE_DIR "/config/layout.xml"));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(layout.readAll());
    // The caption is the first capture and the id the second, and id must follow caption directly.
    // Because [^>]* cannot cross a closing bracket, the name has to stand in the same tag.
    static const QRegularExpression menu(
        QStringLiteral("<menu caption=\"([^\"]*)\" id=\"(\\d+)\"[^>]*name=\"TPluginKessa\""));
    std::map<int, QString> layoutCaptions;
    for (auto it = menu.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        layoutCaptions[m.captured(2).toInt()] = m.captured(1);
    }
    // Without this check a pattern that no longer fits the file would find nothing, and the loop
    // would pass without comparing a caption.
    ASSERT_FALSE(layoutCaptions.empty());
    for (const auto& [id, caption] : layoutCaptions) {
        PPluginCommand c = cmds->GetCommand(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->Capton, caption) << id;
        // The ID is 0 for the entries of the layout, so it cannot tell them apart. The command
        // object carries the choice, and Call is given this ID.
        EXPECT_EQ(c->ID, 0);
    }
}

// Choosing an entry again must not open a second window, but it must ask the server again, so an
// open window can be refreshed from the menu.
TEST_F(KessaWindows, GridEntriesOpenOneWindowAndAskEachTimeTheyAreChosen) {
    TPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    struct Case {
        int entry, window;
        std::vector<TSent> asks;
    };
    // The holders' entry sends two requests because its window has two grids, each filled by a
    // reply of its own kind: 2 for the upper and 11 for the lower.
    const Case cases[] = {
        {1, kgEvents, {req(0, "sp_jmw_大事早知 2,16")}},
        {2, kgBlockTrades, {req(6, "sp_jmw_百宝箱 15,16")}},
        {5, kgHolders, {req(2, "sp_jmw_百宝箱 2,16"), req(11, "sp_jmw_百宝箱 3,16")}},
        {6, kgInsiders, {req(7, "sp_jmw_百宝箱 6,16")}},
        {7, kgHShares, {req(10, "sp_jmw_百宝箱 4,16")}},
        {9, kgDaily, {req(3, "sp_jmw_百宝箱 12,16")}},
        {13, kgFundReports, {req(9, "sp_jmw_Ilvo综合 0,16")}},
        {15, kgCalendar, {req(1, "sp_jmw_大事早知 9,16")}},
        {16, kgWeekly, {req(4, "sp_jmw_百宝箱 20,16")}},
        {17, kgMonthly, {req(5, "sp_jmw_百宝箱 21,16")}},
    };
    IPluginCommand* cmds = Supports<IPluginCommand>(p);
    for (const Case& c : cases) {
        sent.clear();
        PPluginCommand cmd = cmds->GetCommand(c.entry);
        cmd->Call(cmd->ID, nullptr, 0);
        TfmKessaGrid* first = KessaGridForms[c.window];
        ASSERT_NE(first, nullptr) << c.entry;
        EXPECT_EQ(first->windowTitle(), QString::fromUtf8(C_KessaGrids[c.window].Caption));
        cmd->Call(cmd->ID, nullptr, 0);  // chosen again: the same window asks again
        EXPECT_EQ(KessaGridForms[c.window], first);
        // The expected list is the case's requests written twice in a row. For entry 5 the kinds
        // run 2, 11, 2, 11, so the order within one choice is checked as well.
        std::vector<TSent> twice = c.asks;
        twice.insert(twice.end(), c.asks.begin(), c.asks.end());
        EXPECT_EQ(sent, twice) << c.entry;
    }
    EXPECT_EQ(KessaGridForms[kgBlockTrades]->size(), QSize(655, 418));
    EXPECT_EQ(KessaGridForms[kgHolders]->GridCount(), 2);
    // A hidden panel and a missing one are different: block trades have a query panel that starts
    // hidden, while the daily list has none and its pointer is null.
    EXPECT_TRUE(KessaGridForms[kgBlockTrades]->cxgrpbx1->isHidden());
    EXPECT_EQ(KessaGridForms[kgBlockTrades]->edtDate1->date(), QDate::currentDate());
    EXPECT_TRUE(KessaGridForms[kgBlockTrades]->rb1->isChecked());
    EXPECT_EQ(KessaGridForms[kgDaily]->cxgrpbx1, nullptr);
    EXPECT_EQ(KessaGridForms[kgHShares]->Grid(0)->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);

    // The policy entry opens no window of its own and asks for the article.
    sent.clear();
    cmds->GetCommand(8)->Call(0, nullptr, 0);
    EXPECT_EQ(sent, std::vector<TSent>{req(8, "sp_jmw_百宝箱 11,16")});

    // The plug-in frees its windows with it.
    delete Plugins;
    // The host object has just been deleted, so the global is cleared here to leave no dangling
    // pointer for the fixture's TearDown.
    Plugins = nullptr;
    for (TfmKessaGrid* f : KessaGridForms) EXPECT_EQ(f, nullptr);
}

// A reply is matched to its grid by its kind alone, not by the order of the requests, so the
// second answer may overtake the first.
TEST_F(KessaWindows, RepliesFillTheirGridsInWhateverOrderTheyArrive) {
    TPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    TPluginKessa::RunEntry(5);
    TPluginKessa::RunEntry(2);
    TfmKessaGrid* holders = KessaGridForms[kgHolders];
    ASSERT_NE(holders, nullptr);
    // The lower grid's reply first.
    reply(p, 11, QString::fromUtf8("2025-12-17Г600000Г浦发银行Г2026-12-17Г1000Г12.5Г不转让ГΕ"));
    // The second row starts with Г, which makes its first field empty. The row must keep its place
    // in the columns and show an empty start date, not move one column to the left.
    reply(p, 2,
          QString::fromUtf8("2026-12-20Г2026-12-17Г600000Г浦发银行Г某基金Г9.5Г100Г1.2Г5.5Г增持ГΕ"
                            "Г2026-12-16Г000001Г平安银行Г某社保Г11Г20Г0.5Г3Г减持ГΕ"));
    EXPECT_EQ(
        rows(holders->Grid(0)),
        (QStringList{QString::fromUtf8("26-12-20|26-12-17|600000|浦发银行|某基金|9.50|100.00|1.20|5.50|增持"),
                     QString::fromUtf8("|26-12-16|000001|平安银行|某社保|11.00|20.00|0.50|3.00|减持")}));
    EXPECT_EQ(rows(holders->Grid(1)),
              QStringList{QString::fromUtf8("25-12-17|600000|浦发银行|26-12-17|1000.00|12.50|不转让")});
    // A reply without a complete row empties its grid only.
    reply(p, 2, QStringLiteral("garbage"));
    EXPECT_TRUE(rows(holders->Grid(0)).isEmpty());
    EXPECT_EQ(rows(holders->Grid(1)).size(), 1);

    // A reply for a closed window goes nowhere; the next entry opens a fresh, empty window.
    delete KessaGridForms[kgBlockTrades];
    ASSERT_EQ(KessaGridForms[kgBlockTrades], nullptr);
    reply(p, 6, QString::fromUtf8("2026-12-17Г600000Г浦发银行Г1Г2Г3Г甲Г乙Г4Г5ГΕ"));
    EXPECT_EQ(KessaGridForms[kgBlockTrades], nullptr);
    TPluginKessa::RunEntry(2);
    EXPECT_TRUE(rows(KessaGridForms[kgBlockTrades]->Grid(0)).isEmpty());
}

// The requests pile up in sent through the whole sequence and are compared at the end, so an extra
// request anywhere in between fails the test too.
TEST_F(KessaWindows, QueryPanelsAskByDateOrCode) {
    TPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    TPluginKessa::RunEntry(2);
    TfmKessaGrid* w = KessaGridForms[kgBlockTrades];
    ASSERT_NE(w, nullptr);
    sent.clear();
    w->edtDate1->setDate(QDate(2012, 3, 5));
    // The date query is chosen in a fresh window, so the first click asks by the date without a
    // radio button being touched.
    w->btn1->click();
    w->rb2->setChecked(true);
    w->edt1->setText(QStringLiteral("600036"));
    w->btn1->click();
    EXPECT_EQ(w->HandleKeyWizzard(), 1) << "the code query is chosen: the key wizard fills the code";
    // SetCode fills the edit and asks at once: the third expected request, for 000001, comes from
    // this call and not from a click.
    w->SetCode("000001", 2);
    w->edt1->setText(QStringLiteral("60003"));  // not a code: nothing is sent
    w->btn1->click();
    w->edt1->clear();  // an empty code asks for the list
    w->btn1->click();
    // Five attempts leave four requests. The one for 60003 is missing, as five digits are no code.
    EXPECT_EQ(sent, (std::vector<TSent>{
                        req(6, "sp_jmw_百宝箱 16,16,'2012-03-05'"), req(6, "sp_jmw_百宝箱 15,16,'600036'"),
                        req(6, "sp_jmw_百宝箱 15,16,'000001'"), req(6, "sp_jmw_百宝箱 15,16")}));

    // With the date query chosen, a code from the key wizard stays in the edit and the day is asked.
    TPluginKessa::RunEntry(6);
    TfmKessaGrid* g = KessaGridForms[kgInsiders];
    g->edtDate1->setDate(QDate(2026, 12, 31));
    sent.clear();
    // The radio button decides what is asked, even when a code has just been set: the request
    // carries the day and kind 7, with no trace of 300750.
    g->SetCode("300750", 2);
    EXPECT_EQ(g->edt1->text(), QStringLiteral("300750"));
    EXPECT_EQ(sent, std::vector<TSent>{req(7, "sp_jmw_百宝箱 7,16,'2026-12-31'")});

    // The holders' code query asks both grids.
    TPluginKessa::RunEntry(5);
    sent.clear();
    // One code goes out in two requests, one for each grid. This window has no radio buttons to
    // choose by, so a code is always what SetCode asks for here.
    KessaGridForms[kgHolders]->SetCode("600000", 1);
    EXPECT_EQ(sent, (std::vector<TSent>{req(2, "sp_jmw_百宝箱 102,16,'600000'"),
                                        req(11, "sp_jmw_百宝箱 103,16,'600000'")}));
    EXPECT_EQ(KessaGridForms[kgHolders]->rb1, nullptr);
    EXPECT_EQ(KessaGridForms[kgHolders]->HandleKeyWizzard(), 0);
}

TEST_F(KessaWindows, AReportRowOpensItsPageAndThePolicyReplyShowsAnArticle) {
    TPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    // Only the address of the web window is compared, so no server has to answer at this port.
    SetInfoSiteUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    TPluginKessa::RunEntry(13);
    TfmKessaGrid* w = KessaGridForms[kgFundReports];
    ASSERT_NE(w, nullptr);
    reply(p, 9, QStringLiteral("3001Г2026-12-17 15:05ГΕ3002Г2026-12-17 11:35ГΕ"));
    ASSERT_EQ(rows(w->Grid(0)).size(), 2);
    EXPECT_EQ(w->Grid(0)->columnWidth(0), 173);
    // The grid sorts by its title: the row under the click is found through the sorting.
    w->Grid(0)->sortByColumn(0, Qt::AscendingOrder);
    const QModelIndex first = w->Grid(0)->model()->index(0, 0);
    ASSERT_EQ(first.data().toString(), QString::fromUtf8("12月17日 11:35资金监测"));
    // The signal is sent directly, so the test needs neither a visible window nor a mouse position
    // over the row.
    emit w->Grid(0)->doubleClicked(first);
    ASSERT_NE(WebForm, nullptr);
    EXPECT_EQ(WebForm->windowTitle(), QString::fromUtf8("12月17日 11:35资金监测"));
    EXPECT_EQ(WebForm->Browser()->url(),
              QUrl("http://127.0.0.1:9/zjl/sczjl.aspx?pwd=" + GetWebKey() + "&a=16&b=3002&css=jmw2010"));
    emit w->Grid(0)->doubleClicked(QModelIndex());  // outside the rows: nothing
    EXPECT_EQ(WebForm->windowTitle(), QString::fromUtf8("12月17日 11:35资金监测"));

    // Closing a web window of the menu leaves the shared web window where it is (they are no
    // article windows).
    TWebForm* shared = WebForm;
    TPluginKessa::RunEntry(19);
    ASSERT_NE(KessaWebForms[kwbFutures], nullptr);
    delete KessaWebForms[kwbFutures];
    EXPECT_EQ(KessaWebForms[kwbFutures], nullptr);
    EXPECT_EQ(WebForm, shared);

    // The policy reply becomes the article window's page, under the article's title.
    reply(p, 8, QString::fromUtf8("每日必读：货币政策Г作者Г2026-12-17Г600000Г来源Г出处Г<p>正文</p>ГΕ"));
    EXPECT_EQ(WebForm->windowTitle(), QString::fromUtf8("每日必读：货币政策"));
    EXPECT_TRUE(WebForm->Browser()->url().isLocalFile());
}

// The policy reply has no grid of its own and depends on the article plug-in to show it. Without
// that plug-in no web window may appear, and the reply must do no harm.
TEST_F(KessaWindows, ThePolicyReplyWithoutTheArticlePluginIsDropped) {
    TPluginBase* p = load(false);
    ASSERT_NE(p, nullptr);
    reply(p, 8, QString::fromUtf8("标题Г作者Г2026-12-17Г600000Г来源Г出处Г<p>正文</p>ГΕ"));
    EXPECT_EQ(WebForm, nullptr);
}

TEST_F(KessaWindows, GridWindowPicture) {
    TPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    TPluginKessa::RunEntry(2);
    TfmKessaGrid* w = KessaGridForms[kgBlockTrades];
    // The panel starts hidden, so it is shown here to be part of the picture.
    w->cxgrpbx1->show();
    reply(p, 6,
          QString::fromUtf8(
              "2026-12-17Г600000Г浦发银行Г9.5Г120Г1140Г中信证券上海分公司Г机构专用Г9.88Г-3.85ГΕ"
              "2026-12-16Г000001Г平安银行Г11.2Г300.5Г3365.6Г机构专用Г华泰证券深圳益田路Г11.02Г1.63ГΕ"
              "Г300750Г宁德时代Г180Г20Г3600Г国泰君安总部Г机构专用Г182.5Г-1.37ГΕ"));
    w->show();
    // Lets pending layout and paint work finish before the window is grabbed.
    testsupport::settle();
    // The folder is made first because QImage's save creates no folders and would return false.
    // The path is relative to the directory the test runs in.
    QDir().mkpath("artifacts/kessa");
    const QImage shot = w->grab().toImage();
    EXPECT_TRUE(shot.save("artifacts/kessa/dzjy.png"));
    EXPECT_EQ(rows(w->Grid(0)).size(), 3);
}

TEST_F(KessaWindows, WebEntriesBrowseTheSiteWithTheTokenOfTheDay) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("IF"));
    ASSERT_TRUE(QDir(root.path()).mkpath("dxf"));
    // The page is made for the pixel check further down: one flat dark background, #102040, and
    // text light enough to stand out from it.
    ASSERT_TRUE(
        testpeers::writeText(root.path() + "/IF/index.html",
                             QString::fromUtf8("<html><head><meta charset='utf-8'></head><body "
                                               "style='background:#102040;color:#f0f0f0'><h1>期指数据</h1>"
                                               "<p>IF2612 升水 12.4 点</p></body></html>")
                                 .toUtf8()));
    ASSERT_TRUE(testpeers::writeText(root.path() + "/dxf/dp.aspx", "<html><body>dxf</body></html>"));
    testpeers::PeerProcess nginx;
    ASSERT_TRUE(testpeers::startNginx(nginx, root.path())) << nginx.error().toStdString();
    // The port is known only once nginx has started, so the address is set after that and before
    // an entry builds its page address from it.
    SetInfoSiteUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(nginx.port())));

    TPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    TPluginKessa::RunEntry(19);
    TfmKessaWeb* w = KessaWebForms[kwbFutures];
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("期指数据"));
    bool loaded = false;
    // A load that ends with ok false leaves the flag false, so the wait below runs out and reports
    // the address instead of going on with an error page.
    QObject::connect(w->Browser(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    w->resize(520, 300);
    ASSERT_TRUE(waitUntil([&] { return loaded; })) << w->Browser()->url().toString().toStdString();
    QImage shot;
    // A finished load does not mean the page is painted, so the window is grabbed again on each
    // try until the pixels are right. The last grab stays in shot and is the one saved.
    EXPECT_TRUE(waitUntil([&] {
        shot = w->grab().toImage();
        // Tests the middle of the window, 20 pixels above the lower edge, where the page has
        // background and no text. An exact match shows that the page's own style was applied.
        if (shot.pixelColor(shot.width() / 2, shot.height() - 20) != QColor(0x10, 0x20, 0x40)) return false;
        // The heading's light text, inside the page (the window's light frame is left out).
        for (int y = 20; y < std::min(120, shot.height()); ++y)
            for (int x = 20; x < shot.width() / 2; ++x)
                if (qGray(shot.pixel(x, y)) > 200 && qBlue(shot.pixel(x, y)) > 200) return true;
        return false;
    })) << "the page's heading is painted";
    QDir().mkpath("artifacts/kessa");
    EXPECT_TRUE(shot.save("artifacts/kessa/qzsj.png"));

    // The token page: chosen twice, one window, asked twice with today's token.
    TPluginKessa::RunEntry(3);
    TfmKessaWeb* dxf = KessaWebForms[kwbLockUps];
    ASSERT_NE(dxf, nullptr);
    TPluginKessa::RunEntry(3);
    EXPECT_EQ(KessaWebForms[kwbLockUps], dxf);
    // The blank after the token ends the match, so the logged address must stop right there. The
    // log is polled because nginx writes it from its own process.
    const QByteArray line = "GET /dxf/dp.aspx?css=jmw2010&pwd=" + GetWebKey().toLatin1() + " ";
    EXPECT_TRUE(waitUntil([&] {
        return testpeers::readText(nginx.dir() + "/access.log").toUtf8().count(line) >= 1;
    })) << testpeers::readText(nginx.dir() + "/access.log").toStdString();
    // The web windows offer the key wizard through an interface, so the cast goes sideways from
    // the window to it. The answer depends on the page: 0 for this one and 2 for the finance page.
    EXPECT_EQ(dynamic_cast<IPluginKeyWizzard*>(KessaWebForms[kwbLockUps])->HandleKeyWizzard(), 0);
    TPluginKessa::RunEntry(10);
    EXPECT_EQ(dynamic_cast<IPluginKeyWizzard*>(KessaWebForms[kwbFinance])->HandleKeyWizzard(), 2);
    // The empty window of the menu shows no page.
    TPluginKessa::RunEntry(11);
    ASSERT_NE(KessaWebForms[kwbEmpty1], nullptr);
    EXPECT_TRUE(KessaWebForms[kwbEmpty1]->Browser()->url().isEmpty());
}

// A site that cannot be reached shows the terminal's own page in the window, not the browser's.
TEST_F(KessaWindows, AnUnreachableSiteShowsTheTerminalsOwnPage) {
    // Holds a port number at which no server answers, so the connection fails on this machine and
    // no outside network is involved.
    testpeers::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    SetInfoSiteUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.port())));
    ASSERT_NE(load(), nullptr);
    TPluginKessa::RunEntry(19);
    TfmKessaWeb* w = KessaWebForms[kwbFutures];
    ASSERT_NE(w, nullptr);
    w->resize(520, 300);
    w->show();
    // The title is what tells the pages apart: only the terminal's own page carries
    // C_LoadFailedTitle, so the wait ends when that page has replaced the failed one.
    EXPECT_TRUE(waitUntil([&] {
        return w->Browser()->title() == QString::fromUtf8(nimbrel::C_LoadFailedTitle);
    })) << w->Browser()->title().toStdString();
}

// Two rules meet here: what counts is either the focused edit or the chosen radio button,
// depending on the window. Each step therefore sets the focus and the choice separately before
// asking.
TEST_F(KessaWindows, TheKeyWizardGoesWhereEachQueryWindowSays) {
    TPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    // Per window: the answer with no edit focused, with the code edit focused, with the date
    // edit focused; then with the code query chosen and nothing focused.
    struct Case {
        // A value of -1 means the window lacks that edit or the step does not apply, and the step
        // is skipped. Windows with a date answer must have rb1, because that step uses it without
        // a check.
        int entry, window;
        int none, code, date, codeChosen;
    } cases[] = {
        {2, kgBlockTrades, 0, 1, 2, 1},                              // the code query chosen is what counts
        {1, kgEvents, 0, 1, 2, 0},                                   // the focused edit is what counts
        {6, kgInsiders, 0, 1, 2, 0},    {7, kgHShares, 0, 2, 2, 0},  // never over an edit
        {5, kgHolders, 0, 1, -1, 0},                                 // code only
        {9, kgDaily, 0, -1, -1, -1},                                 // a list: the search bar's wizard
    };
    for (const Case& c : cases) {
        TPluginKessa::RunEntry(c.entry);
        TfmKessaGrid* w = KessaGridForms[c.window];
        ASSERT_NE(w, nullptr);
        // A hidden edit cannot take the focus, so the panel has to be open before the focus steps.
        if (w->cxgrpbx1) w->cxgrpbx1->show();
        w->show();
        w->activateWindow();
        // hasFocus is true only inside the active window, so the test waits for activation first;
        // otherwise the focus waits below would run out.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == w; })) << c.entry;
        // The focus goes to the grid so that neither edit has it, which is the starting point for
        // the first answer.
        w->Grid(0)->setFocus();
        ASSERT_TRUE(waitUntil([&] { return w->Grid(0)->hasFocus(); }));
        EXPECT_EQ(w->HandleKeyWizzard(), c.none) << c.entry;
        if (c.code >= 0) {
            w->edt1->setFocus();
            ASSERT_TRUE(waitUntil([&] { return w->edt1->hasFocus(); }));
            EXPECT_EQ(w->HandleKeyWizzard(), c.code) << c.entry;
            if (w->rb2) {
                EXPECT_TRUE(w->rb2->isChecked()) << "entering the code edit chooses the code query";
            }
        }
        if (c.date >= 0) {
            w->edtDate1->setFocus();
            ASSERT_TRUE(waitUntil([&] { return w->edtDate1->hasFocus(); }));
            EXPECT_EQ(w->HandleKeyWizzard(), c.date) << c.entry;
            EXPECT_TRUE(w->rb1->isChecked()) << "entering the date edit chooses the date query";
        }
        if (c.codeChosen >= 0) {
            // The date step has just switched the choice back to the date query, so the code query
            // is chosen again here. The focus then leaves the edits, and only the choice can give
            // the answer: 1 for block trades, 0 for the others.
            if (w->rb2) w->rb2->setChecked(true);
            w->Grid(0)->setFocus();
            ASSERT_TRUE(waitUntil([&] { return w->Grid(0)->hasFocus(); }));
            EXPECT_EQ(w->HandleKeyWizzard(), c.codeChosen) << c.entry;
        }
        if (w->edt1) {
            // The place for the wizard is 5 pixels under the lower left corner of the code edit,
            // in screen coordinates, so it does not cover what is typed.
            const QPoint below = w->edt1->mapToGlobal(QPoint(0, w->edt1->height() + 5));
            EXPECT_EQ(w->GetPos(), below);
        }
        // The window is closed before the next case so that it cannot compete for activation, and
        // its entry in KessaGridForms is cleared with it.
        delete w;
    }
}
