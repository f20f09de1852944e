// The news columns as their descriptors say: every request text and cache key (byte for byte,
// also against the server's table of request texts), what each plug-in supports, which reply
// column fills which field, and how cells are shown and styled.
#include "NewsColumnList.h"

#include "Global.h"
#include "TestSupport.h"
#include "gbkText.h"
#include "procedureRequestTable.h"

#include <gtest/gtest.h>
#include <QDate>
#include <map>

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct TTableRow {
    std::string Fill;
    int Columns = 0;
    std::string Mark;
};

// The server's request table: text (UTF-8, as written) -> its row.
std::map<std::string, TTableRow> requestTable() {
    // The text is the key, so of two rows with the same text the later one is kept.
    std::map<std::string, TTableRow> out;
    for (const auto& c : proctable::loadRequestTable(PROCEDURE_REQUESTS))
        out[c.text] = {c.fill, c.columns, c.mark};
    return out;
}

// An unknown class name throws, so a typing error in a case fails the test at once. The reference
// points into the static descriptors and stays valid.
const TNewsColumn& column(const char* AClass) {
    for (const TNewsColumn* c : NewsColumns())
        if (std::string(c->ClassName) == AClass) return *c;
    throw std::invalid_argument(AClass);
}

// Gives the window a command's reply goes to, or null when there is none to check: a web page, or
// a list the column does not have. An item index outside Items throws through at().
const TNewsWindow* targetWindow(const TNewsColumn& AColumn, const TNewsCommand& ACmd) {
    switch (ACmd.Target) {
        case ntPane:
            return &AColumn.Pane;
        case ntList:
            return AColumn.List ? &*AColumn.List : nullptr;
        case ntItem:
            return &AColumn.Items.at(size_t(ACmd.Item));
        case ntWebPage:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

TEST(NewsColumns, RequestTextsAndCacheKeysAtAnyLevel) {
    // class, command, level, item, the text sent, the cache key looked up
    struct Case {
        const char* cls;
        int cmd, level, id;
        const char* sql;
        const char* key;
    } cases[] = {
        {"TPluginPomret", 0, 16, 0, "sp_JMW_重要指数 0,16", "sp_JMW_重要指数 0,16"},
        {"TPluginPomret", 0, 8, 0, "sp_JMW_重要指数 0,8", "sp_JMW_重要指数 0,16"},
        {"TPluginPomret", 1, 8, 0, "sp_JMW_重要指数 2,8", "sp_JMW_重要指数 2,16"},
        {"TPluginPomret", 2, 16, 1234, "sp_JMW_重要指数 1,16,1234", "sp_JMW_重要指数 1,16,1234"},
        {"TPluginPomret", 2, 8, 1234, "sp_JMW_重要指数 1,8,1234", "sp_JMW_重要指数 1,8,1234"},
        {"TPluginOmbrel", 0, 8, 0, "sp_JMW_重要期货 0,8", "sp_JMW_重要期货 0,16"},
        {"TPluginOmbrel", 1, 8, 0, "sp_JMW_重要期货 2,8", "sp_JMW_重要期货 2,16"},
        {"TPluginOmbrel", 2, 8, 5, "sp_JMW_重要期货 1,8,5", "sp_JMW_重要期货 1,8,5"},
        {"TPluginSelmar", 0, 8, 0, "sp_JMW_重要指数期货 0,8", "sp_JMW_重要指数期货 0,16"},
        {"TPluginSelmar", 1, 8, 0, "sp_JMW_重要指数期货 1,8", "sp_JMW_重要指数期货 1,16"},
        {"TPluginSelmar", 2, 8, 9, "sp_JMW_重要指数 1,8,9", "sp_JMW_重要指数 1,8,9"},
        {"TPluginSelmar", 3, 8, 9, "sp_JMW_重要期货 1,8,9", "sp_JMW_重要期货 1,8,9"},
        {"TPluginHaskel", 0, 8, 0, "sp_JMW_关键趋势 2,8", "sp_JMW_关键趋势 2,8"},
        {"TPluginHaskel", 1, 8, 0, "sp_JMW_关键趋势 0,8", "sp_JMW_关键趋势 0,8"},
        {"TPluginHaskel", 2, 16, 77, "sp_JMW_关键趋势 4,16, 77", "sp_JMW_关键趋势 4,16, 77"},
        {"TPluginLurin", 0, 8, 0, "sp_JMW_Ilvo点津 0,8", "sp_JMW_Ilvo点津 0,16"},
        {"TPluginLurin", 1, 8, 0, "sp_JMW_Ilvo点津 1,8", "sp_JMW_Ilvo点津 1,16"},
        {"TPluginLurin", 2, 8, 3, "sp_JMW_Ilvo点津 2,8,3", "sp_JMW_Ilvo点津 2,8,3"},
        {"TPluginCravo", 0, 8, 0, "sp_JMW_三顾茅庐 0,8", "sp_JMW_三顾茅庐 0,8"},
        {"TPluginCravo", 1, 8, 0, "sp_JMW_三顾茅庐 1,8", "sp_JMW_三顾茅庐 1,8"},
        {"TPluginCravo", 2, 8, 5021, "sp_JMW_三顾茅庐 2,8,5021", "sp_JMW_三顾茅庐 2,8,5021"},
        {"TPluginSabrel", 0, 16, 0, "sp_JMW_机构晨会 0, 16", "sp_JMW_机构晨会 0,16"},
        {"TPluginSabrel", 1, 8, 0, "sp_JMW_机构晨会 1, 8", "sp_JMW_机构晨会 1,16"},
        {"TPluginSabrel", 2, 8, 4, "sp_JMW_机构晨会 2, 8,4", "sp_JMW_机构晨会 2, 8,4"},
        {"TPluginTavin", 0, 8, 0, "sp_JMW_公告速递 13,8", "sp_JMW_公告速递 13,16"},
        {"TPluginTavin", 1, 8, 0, "sp_JMW_公告速递 0,8", "sp_JMW_公告速递 0,16"},
        {"TPluginTavin", 2, 8, 6, "sp_JMW_公告速递 1,8,6", "sp_JMW_公告速递 1,8,6"},
        {"TPluginZHJJ", 3, 8, 0, "sp_JMW_公告速递 14,8", "sp_JMW_公告速递 14,16"},
    };
    for (const auto& c : cases) {
        TPanelRequest r;
        ASSERT_TRUE(NewsRequest(column(c.cls), c.cmd, c.level, c.id, r)) << c.cls << " " << c.cmd;
        // The text is compared in GBK, the bytes the server's table is checked in, so a character
        // lost in that conversion would show here.
        EXPECT_EQ(platform::utf8ToGbk(r.SQL.toStdString()), platform::utf8ToGbk(c.sql))
            << c.cls << " " << c.cmd;
        // An empty CacheSQL means that the key is the sent text itself, as with Haskel's "2,8".
        const QString key = r.CacheSQL.isEmpty() ? r.SQL : r.CacheSQL;
        EXPECT_EQ(key, u(c.key)) << c.cls << " " << c.cmd;
        EXPECT_TRUE(r.OfferCache);
    }
    // Sabrel's key and text differ by a blank only, so they name the same cached reply.
    EXPECT_EQ(ReplyCacheName(u("sp_JMW_机构晨会 0,16")), ReplyCacheName(u("sp_JMW_机构晨会 0, 16")));
    // Commands a column does not have send nothing.
    TPanelRequest none;
    // ZHJJ shares Tavin's library but not its commands 0 and 1; it has command 3 alone. Naming
    // std::pair in the first entry gives the braces after it their type.
    for (const auto& [cls, cmd] : {std::pair{"TPluginPomret", 3},
                                   {"TPluginZHJJ", 0},
                                   {"TPluginZHJJ", 1},
                                   {"TPluginCravo", 3},
                                   {"TPluginTavin", -1}})
        EXPECT_FALSE(NewsRequest(column(cls), cmd, 16, 1, none)) << cls << " " << cmd;
}

TEST(NewsColumns, EveryTextIsInTheServersTableWithTheColumnsItsWindowReads) {
    const auto table = requestTable();
    // Stops here if the table could not be read, rather than reporting each text as missing.
    ASSERT_FALSE(table.empty());
    int checked = 0;
    for (const TNewsColumn* c : NewsColumns()) {
        for (const TNewsCommand& cmd : c->Commands) {
            const std::string text = cmd.Text;
            // The lookup uses the text with its placeholders still in it, as the table lists it.
            auto row = table.find(text);
            ASSERT_NE(row, table.end()) << c->ClassName << " " << cmd.Cmd << ": " << text;
            // The text as sent at level 16, byte for byte in GBK, is what the table's text gives.
            std::string filled = text;
            // The first "%d" is the level, and a text without one would make replace() throw.
            // Texts that take an item have a second number as well, so they are left out of the
            // comparison below.
            filled.replace(filled.find("%d"), 2, "16");
            TPanelRequest r;
            // The item number 1234 is passed for every command; those that take no item ignore it,
            // as the comparison shows.
            ASSERT_TRUE(NewsRequest(*c, cmd.Cmd, 16, 1234, r));
            if (!cmd.TakesItem)
                EXPECT_EQ(platform::utf8ToGbk(r.SQL.toStdString()), platform::utf8ToGbk(filled));
            // A level-16 key of its own is a text of the table too (a cached reply the server gives).
            if (!r.CacheSQL.isEmpty() && r.CacheSQL != r.SQL)
                EXPECT_TRUE(table.count(r.CacheSQL.toStdString())) << r.CacheSQL.toStdString();
            // The pane's reply marks fields with grave accents, every other reply with "Г".
            EXPECT_EQ(row->second.Mark, cmd.Target == ntPane ? "`" : "Г") << text;
            // The reply needs one column more than the highest index read. Pomret's item window
            // reads up to column 5, so its reply must have at least 6. A field with column -1 adds
            // 0, and spare columns in the reply are allowed.
            if (const TNewsWindow* w = targetWindow(*c, cmd)) {
                int widest = 0;
                for (const TNewsField& f : w->Fields) widest = std::max(widest, f.Column + 1);
                EXPECT_LE(widest, row->second.Columns) << c->ClassName << " " << text;
            }
            ++checked;
        }
    }
    // Selmar has 4 commands, ZHJJ 1 and the other seven columns 3 each: 4 + 1 + 21 = 26. The count
    // catches a command that drops out of a descriptor, which the loop alone would miss.
    EXPECT_EQ(checked, 26);
}

TEST(NewsColumns, SupportsNamesRefreshAndRestyledWindows) {
    // A column without a name of its own goes by its class name, as Ombrel does, while Pomret and
    // Selmar have a Chinese one. The last three flags say which windows the column restyles.
    // Sabrel has no item window and so nothing to restyle there.
    struct Case {
        const char* cls;
        const char* library;
        std::vector<TPluginsSupportType> supports;
        const char* name;
        int refresh;
        bool pane, list, items;
    } cases[] = {
        {"TPluginPomret", "Pomret", {pstGrid, pstThreadExec}, "重要指数", 0, true, true, true},
        {"TPluginOmbrel", "Ombrel", {pstGrid, pstThreadExec}, "TPluginOmbrel", 0, true, true, true},
        {"TPluginSelmar", "Selmar", {pstGrid, pstThreadExec}, "重要指数期货", 0, false, true, true},
        {"TPluginHaskel", "Haskel", {pstGrid, pstThreadExec}, "TPluginHaskel", 0, false, true, true},
        {"TPluginLurin", "Lurin", {pstGrid, pstThreadExec}, "TPluginLurin", 0, false, true, true},
        {"TPluginCravo",
         "Cravo",
         {pstGrid, pstTable, pstDetail, pstThreadExec},
         "TPluginCravo",
         0,
         false,
         true,
         true},
        {"TPluginSabrel",
         "Sabrel",
         {pstGrid, pstTable, pstThreadExec},
         "TPluginSabrel",
         0,
         false,
         true,
         false},
        {"TPluginTavin", "Tavin", {pstGrid, pstThreadExec}, "TPluginTavin", 0, false, true, true},
        {"TPluginZHJJ", "Tavin", {pstGrid, pstThreadExec}, "TPluginZHJJ", 3, false, false, false},
    };
    // Makes a newly added column fail here until it gets a case of its own.
    ASSERT_EQ(NewsColumns().size(), std::size(cases));
    for (const auto& c : cases) {
        const TNewsColumn& col = column(c.cls);
        EXPECT_STREQ(col.Library, c.library);
        EXPECT_EQ(col.Supports, c.supports) << c.cls;
        EXPECT_EQ(NewsPluginName(col, c.cls), u(c.name));
        EXPECT_EQ(col.RefreshCmd, c.refresh) << c.cls;
        EXPECT_EQ(col.StylesPane, c.pane) << c.cls;
        EXPECT_EQ(col.StylesList, c.list) << c.cls;
        EXPECT_EQ(col.StylesItems, c.items) << c.cls;
        // The refresh command must exist and must fill the pane. For ZHJJ that is command 3, so a
        // fixed 0 would find nothing.
        ASSERT_NE(FindNewsCommand(col, c.refresh), nullptr) << c.cls;
        EXPECT_EQ(FindNewsCommand(col, c.refresh)->Target, ntPane) << c.cls;
    }
}

namespace {

// "Name:column ..." of a window's record.
std::string columnMap(const TNewsWindow& AWindow) {
    std::string out;
    for (const TNewsField& f : AWindow.Fields) {
        if (!out.empty()) out += ' ';
        out += std::string(f.Name) + ':' + (f.Column < 0 ? std::string("-") : std::to_string(f.Column));
    }
    return out;
}

}  // namespace

TEST(NewsColumns, ReplyColumnsOfEveryRecord) {
    // Record order and reply order can differ: Selmar's pane names TableID last but reads it from
    // column 4, ahead of its titles. Its item windows skip column 4 altogether. A wrong number
    // here would put one field's text under another's heading without any error.
    struct Case {
        const char* window;
        const TNewsWindow* w;
        const char* map;
    } cases[] = {
        {"fmPomretGrid", &C_NewsPomret.Pane, "ID:0 UserGroup:1 Tag2:2 Flag:3 Tit1:4 Tit2:5 Tit3:6"},
        {"fmPomretTable", &*C_NewsPomret.List, "ID:0 Tag1:1 Dt:2 Tag3:3 Tit1:4"},
        {"fmPomretDetail", &C_NewsPomret.Items[0],
         "Title:0 Src:1 Dt:2 Info1:3 Info2:- Plate1:4 Plate2:5 Info3:-"},
        {"fmOmbrelGrid", &C_NewsOmbrel.Pane, "ID:0 UserGroup:1 Tag2:2 Flag:3 Tit1:4 Tit2:5 Tit3:6"},
        {"fmOmbrelTable", &*C_NewsOmbrel.List, "ID:0 Tag1:1 Dt:2 Tag3:3 Tit1:4"},
        {"fmOmbrelDetail", &C_NewsOmbrel.Items[0],
         "Title:0 Src:1 Dt:2 Info1:3 Info2:4 Plate1:5 Plate2:6 Info3:7"},
        {"fmSelmarGrid", &C_NewsSelmar.Pane, "ID:0 UserGroup:1 Tag2:2 Flag:3 Tit1:5 Tit2:6 Tit3:7 TableID:4"},
        {"fmSelmarTable", &*C_NewsSelmar.List, "ID:0 UserGroup:1 Dt:2 Flat:3 Title:4 TableID:5"},
        {"fmSelmarDetail", &C_NewsSelmar.Items[0],
         "Title:0 Src:1 Dt:2 Info1:3 Info2:- Plate1:5 Plate2:6 Info3:-"},
        {"fmSelmarDetail2", &C_NewsSelmar.Items[1],
         "Title:0 Src:1 Dt:2 Info1:3 Info2:- Plate1:5 Plate2:6 Info3:7"},
        {"fmHaskelGrid", &C_NewsHaskel.Pane, "ID:0 Ug:1 Tit1:2 Tit2:3 Tit3:4"},
        {"fmHaskelTable", &*C_NewsHaskel.List, "ID:0 Dt:1 Tit1:2"},
        {"fmHaskelDetail", &C_NewsHaskel.Items[0], "Tit1:0 Summary:1 Dt:2"},
        {"fmLurinGrid", &C_NewsLurin.Pane, "ID:0 Ug:1 Tit1:2 Tit2:3 Tit3:4"},
        {"fmLurinTable", &*C_NewsLurin.List, "ID:0 Dt:1 Tit1:2"},
        {"fmLurinDetail", &C_NewsLurin.Items[0], "Tit1:0 Dt:1 Content:2"},
        {"fmCravoGrid", &C_NewsCravo.Pane, "ID:0 Ug:1 Tit1:2 Tit2:3 Tit3:4"},
        {"fmCravoTable", &*C_NewsCravo.List, "ID:0 Dt:1 Title:2"},
        {"fmCravoDetail", &C_NewsCravo.Items[0], "ID:0 Title:1 Dt:2 Source:3 Author:4 LookTrend:5 Summary:6"},
        {"fmSabrelGrid", &C_NewsSabrel.Pane, "ID:0 Ug:1 Tit1:2 Tit2:3 Tit3:4"},
        {"fmSabrelTable", &*C_NewsSabrel.List, "ID:0 AppendDate:1 Title:2"},
        {"fmTavinGrid", &C_NewsTavin.Pane,
         "ID:0 StockCode:1 StockName:2 Tit1:3 RiseRange:4 Tag:5 LastPrice:6"},
        {"fmTavinTable", &*C_NewsTavin.List,
         "ID:0 StockCode:1 StockName:2 Tit1:3 RiseRange:4 Tag:5 LastPrice:6"},
        {"fmTavinDetail", &C_NewsTavin.Items[0],
         "StockCode:0 StockName:1 LastPrice:2 RiseRange:3 Tit1:4 Tit2:5 Tit3:6 ID:7 OrID:8"},
        {"fmTavin_GGJJ", &C_NewsZHJJ.Pane, "ID:0 Tit1:1 Tit2:2 Tit3:3"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.w->Name, c.window);
        EXPECT_EQ(columnMap(*c.w), c.map) << c.window;
        // Every cell shows a field of its record.
        for (const TNewsCell& cell : c.w->Cells) {
            bool known = false;
            for (const TNewsField& f : c.w->Fields) known = known || std::string(f.Name) == cell.Field;
            EXPECT_TRUE(known) << c.window << " " << cell.Field;
        }
    }
    // The loop above passes a window without cells, so Sabrel's list is checked for having some.
    EXPECT_FALSE(C_NewsSabrel.List->Cells.empty());
    EXPECT_TRUE(C_NewsSabrel.Items.empty()) << "Sabrel's list opens articles, it has no item window";
    EXPECT_FALSE(C_NewsZHJJ.List.has_value());
}

TEST(NewsColumns, RowsReadTheirColumnsWithDefaultsForWhatIsMissing) {
    // One record is reused for different windows, so each parse has to replace what the one before
    // left. The second parse shows it: ID must fall from 41 to 0.
    TNewsRec r;
    NewsParseRow(C_NewsSelmar.Pane, r, u("41Г1Г0Г1Г2Г一Г二Г三ГΕ"));
    EXPECT_EQ(NewsFieldValue(C_NewsSelmar.Pane, r, "ID").toInt(), 41);
    // Column 4 holds the 2, between the flag in column 3 and the first title in column 5.
    EXPECT_EQ(NewsFieldValue(C_NewsSelmar.Pane, r, "TableID").toInt(), 2);
    EXPECT_EQ(NewsFieldValue(C_NewsSelmar.Pane, r, "Flag").toBool(), true);
    EXPECT_EQ(NewsFieldValue(C_NewsSelmar.Pane, r, "Tit3").toString(), u("三"));
    // A short row: the missing fields take 0, False and the empty text.
    NewsParseRow(C_NewsPomret.Pane, r, u("x7Г1ГΕ"));
    // "x7" is no number and reads as 0, the same as a missing field, while the good field after it
    // is still taken.
    EXPECT_EQ(NewsFieldValue(C_NewsPomret.Pane, r, "ID").toInt(), 0);
    EXPECT_EQ(NewsFieldValue(C_NewsPomret.Pane, r, "UserGroup").toInt(), 1);
    EXPECT_EQ(NewsFieldValue(C_NewsPomret.Pane, r, "Flag").toBool(), false);
    EXPECT_EQ(NewsFieldValue(C_NewsPomret.Pane, r, "Tit1").toString(), QString());
    // Fields no column fills keep their default even when the reply has more columns.
    NewsParseRow(C_NewsPomret.Items[0], r, u("题Г源Г2026-12-17 09:35Г要点Г涨者Г跌者Г多余Г更多ГΕ"));
    EXPECT_EQ(NewsFieldValue(C_NewsPomret.Items[0], r, "Plate1").toString(), u("涨者"));
    EXPECT_EQ(NewsFieldValue(C_NewsPomret.Items[0], r, "Plate2").toString(), u("跌者"));
    // The reply has a column 7, but in Pomret's item Info3 is bound to none, so it stays empty.
    // Ombrel's item and Selmar's second one do read column 7 into it.
    EXPECT_EQ(NewsFieldValue(C_NewsPomret.Items[0], r, "Info3").toString(), QString());
    // An Ombrel item of eight columns: key information from column 3, focus from column 7.
    NewsParseRow(C_NewsOmbrel.Items[0], r, u("题Г源Г2026-12-17Г要点Г四Г五Г六Г聚焦ГΕ"));
    EXPECT_EQ(NewsFieldValue(C_NewsOmbrel.Items[0], r, "Info1").toString(), u("要点"));
    EXPECT_EQ(NewsFieldValue(C_NewsOmbrel.Items[0], r, "Info3").toString(), u("聚焦"));
    NewsParseRow(C_NewsSelmar.Items[1], r, u("题Г源Г2026-12-17Г要点Г四Г五Г六Г聚焦ГΕ"));
    EXPECT_EQ(NewsFieldValue(C_NewsSelmar.Items[1], r, "Info1").toString(), u("要点"));
    EXPECT_EQ(NewsFieldValue(C_NewsSelmar.Items[1], r, "Info3").toString(), u("聚焦"));
}

TEST(NewsDates, ValuesListDatesAndPatterns) {
    // A date is a count of days from 1899-12-30, with the time of day as the fraction. 09:35:10 is
    // 34510 seconds, so it adds 34510 / 86400, about 0.3994.
    const double day = double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 17)));
    struct Value {
        const char* text;
        double value;
    } values[] = {
        {"2026-12-17 09:35:10", day + (9 * 3600 + 35 * 60 + 10) / 86400.0},
        {"2026-12-17", day},
        {"", 0},
        {"   ", 0},
        {"不是日期", 0},
        {"2026-13-40 10:00", 0},
    };
    // A bad date gives 0 for the whole value, even when the time after it is good. The tolerance
    // of 1e-7 days is under a hundredth of a second, so a wrong second would fail.
    for (const auto& v : values) EXPECT_NEAR(NewsDateValue(u(v.text)), v.value, 1e-7) << v.text;

    const double now = day + 0.75;  // 18:00 of that day
    struct List {
        double date;
        const char* shown;
    } lists[] = {
        {day + (9 * 60 + 5) / 1440.0, "09:05"},  // today: hours and minutes
        {day - 1 + 0.5, "12-16"},                // an earlier day: month and day
        {day - 400, "11-12"},
        {0, ""},  // no date: nothing
    };
    for (const auto& l : lists) EXPECT_EQ(NewsListDate(l.date, now), u(l.shown)) << l.date;

    struct Pattern {
        double date;
        const char* pattern;
        const char* shown;
    } patterns[] = {
        {day + (14 * 60 + 7) / 1440.0, "MM-DD HH:NN", "12-17 14:07"},
        {day + (14 * 60 + 7) / 1440.0, "YY-MM-DD", "26-12-17"},
        {day + (14 * 60 + 7) / 1440.0, "HH:nn", "14:07"},
        {0, "MM-DD HH:NN", "12-30 00:00"},  // a missing date is shown as day 0
        {0, "YY-MM-DD", "99-12-30"},
    };
    for (const auto& p : patterns) EXPECT_EQ(NewsPatternDate(p.date, u(p.pattern)), u(p.shown)) << p.pattern;
}

TEST(NewsColumns, CellTexts) {
    const double now = double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 17))) + 0.5;
    // Parses the row with the window's own columns and formats one cell of it. The fixed now, noon
    // of 2026-12-17, makes rows of that day count as today whatever day the test runs. A cell
    // index that does not exist throws.
    auto text = [now](const TNewsWindow& w, int cell, const char* row) {
        TNewsRec r;
        NewsParseRow(w, r, u(row));
        return NewsCellText(w, w.Cells.at(size_t(cell)), r, now);
    };
    const TNewsWindow& cravo = C_NewsCravo.Items[0];
    // Cravo's column 5 turns 0, 1 and 2 into words and shows any other number as it is. Its cell 6
    // shows a fixed word in place of the summary text. Tavin's list blanks price and rise when the
    // price is 0 and adds no percent sign, while its pane and item window show the rise with one.
    // Lurin's item splits one date over two cells, so "2026-12-17 14:07" gives "26-12-17" and
    // "14:07".
    struct Case {
        const TNewsWindow* w;
        int cell;
        const char* row;
        const char* shown;
    } cases[] = {
        {&cravo, 4, "5021Г题Г2026-12-17Г源Г者Г0Г评ГΕ", "看多"},
        {&cravo, 4, "5021Г题Г2026-12-17Г源Г者Г1Г评ГΕ", "看空"},
        {&cravo, 4, "5021Г题Г2026-12-17Г源Г者Г2Г评ГΕ", "看平"},
        {&cravo, 4, "5021Г题Г2026-12-17Г源Г者Г7Г评ГΕ", "7"},
        {&cravo, 6, "5021Г题Г2026-12-17Г源Г者Г7Г评ГΕ", "查看"},
        {&cravo, 1, "5021Г题Г2026-12-17 08:30Г源Г者Г7Г评ГΕ", "08:30"},
        // A list row without a price shows neither price nor rise; the pane shows the rise.
        {&*C_NewsTavin.List, 1, "1Г600001Г浦发Г公告Г2.5Г0Г0ГΕ", ""},
        {&*C_NewsTavin.List, 2, "1Г600001Г浦发Г公告Г2.5Г0Г0ГΕ", ""},
        {&*C_NewsTavin.List, 1, "1Г600001Г浦发Г公告Г-1.234Г0Г10.5ГΕ", "10.50"},
        {&*C_NewsTavin.List, 2, "1Г600001Г浦发Г公告Г-1.234Г0Г10.5ГΕ", "-1.23"},
        {&C_NewsTavin.Pane, 2, "1Г600001Г浦发Г公告Г2.5Г0Г0ГΕ", "2.50%"},
        {&C_NewsTavin.Items[0], 3, "600001Г浦发Г10.5Г-3Г题Г利好Г机会Г1Г2ГΕ", "-3.00%"},
        {&C_NewsLurin.Items[0], 1, "题Г2026-12-17 14:07Г内容ГΕ", "26-12-17"},
        {&C_NewsLurin.Items[0], 2, "题Г2026-12-17 14:07Г内容ГΕ", "14:07"},
        {&C_NewsHaskel.Items[0], 1, "题Г摘要Г2026-11-02 14:07ГΕ", "11-02 14:07"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(*c.w, c.cell, c.row), u(c.shown)) << c.w->Name << " " << c.row;
}
