// The grid window driven by a column table: reading rows by the table (worked-out columns, strict
// dates), the cells' texts, tags of the shown columns, each grid's cells taking the styles their
// columns' rules choose, card views, double-clicks by record and the hints of cut-off cells.
#include "ColumnGrid.h"

#include "GridTable.h"
#include "StyleRepository.h"
#include "qtTestApp.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using F = TGridFieldType;
using C = TCellFormat;

// Each entry gives the reply field it reads, its type, caption, format, style and, optionally, a
// width. A null caption keeps a column out of the view, though its value is still held. Fields 0,
// 1 and 3 are read by several entries, so a value's place in the row follows this table and not
// the reply: the hidden integer is value 1 although it comes from field 0.
const TGridColumn kMixed[] = {
    {2, F::Text, "文本", C::AsIs, stName, 90},
    {0, F::Integer, nullptr, C::AsIs, stDefNum},  // read, not shown
    {1, F::Double, "两位", C::Fixed2, stDefNum},
    {1, F::Double, "四位", C::Fixed4, stDefNum},
    {3, F::Date, "日期", C::DateYYYYMMDD, stDate},
    {3, F::Date, "短日期", C::DateYYMMDD, stDate},
    {3, F::Date, "月日", C::DateMMDD, stDate},
    {3, F::Date, "报告", C::ReportTitle, stDefText},
    {0, F::Integer, "整数或空", C::NumberOrEmpty, stDefNum},
    {1, F::Double, "两位或空", C::Fixed2OrEmpty, stDefNum},
};

// Sends one reply through the data source and collects the display texts of record 0 in model
// column order. The hidden entry has no model column, so ten table entries give nine texts.
QStringList shownRow(const QString& reply) {
    TColumnDataSource ds(kMixed, nullptr);
    ds.Fill(reply);
    QStringList out;
    for (int c = 0; c < ds.columnCount(); ++c) out << ds.data(ds.index(0, c)).toString();
    return out;
}

}  // namespace

// A field ends with "Г" and a row with "ГΕ". Numbers that are unreadable, "nan" or too large for a
// double (1e400) become 0, which the fixed formats show as 0.00 and the OrEmpty formats as
// nothing. 2026-02-30 does not exist, and 1899-12-30 is day 0, which stands for no date, so both
// leave the date cells empty.
TEST(ColumnGrid, RowsAreReadByTheTableAndShownInTheirFormats) {
    testsupport::app();
    struct Case {
        const char* row;
        const char* cells;
    } cases[] = {
        {"42Г3.14159Г 名称 Г2026-07-03 15:05:09ГΕ",
         "名称|3.14|3.1416|2026-07-03|26-07-03|07-03|07月03日 15:05资金监测|42|3.14"},
        // Missing fields: empty text, 0 numbers, no date (never the day count's origin).
        {"7ГΕ", "|0.00|0.0000|||||7|"},
        {"xГyГzГnot a dateГΕ", "z|0.00|0.0000||||||"},
        {"0Гnan ГaГ2026-02-30ГΕ", "a|0.00|0.0000||||||"},
        {"0Г1e400ГaГ1899-12-30ГΕ", "a|0.00|0.0000||||||"},
        // A value that rounds to zero shows no minus sign.
        {"-5Г-0.004ГaГ2000-01-01ГΕ",
         "a|0.00|-0.0040|2000-01-01|00-01-01|01-01|01月01日 00:00资金监测|-5|0.00"},
        {"-5Г-0.00004ГaГ2000-01-01ГΕ",
         "a|0.00|0.0000|2000-01-01|00-01-01|01-01|01月01日 00:00资金监测|-5|0.00"},
    };
    // The row text goes into the failure message, since the cases share one assertion. Joining
    // with a bar keeps empty cells visible, so a text that slipped into the neighbouring column
    // would show.
    for (const auto& c : cases)
        EXPECT_EQ(shownRow(QString::fromUtf8(c.row)).join(QLatin1Char('|')), QString::fromUtf8(c.cells))
            << c.row;
}

// Dates are held as a count of days from 1899-12-30, with the time of day as the fraction. The
// count comes from a double, so values that no calendar date can match have to be refused before
// any conversion.
TEST(ColumnGrid, DateValuesOutsideTheCalendarAreNoDate) {
    // Zero is what a missing date leaves in the row, so it must not turn into 1899-12-30.
    EXPECT_FALSE(GridDateTime(0).isValid());
    EXPECT_FALSE(GridDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(GridDateTime(std::numeric_limits<double>::infinity()).isValid());
    // Finite, but far beyond any usable date: the range needs its own check besides the ones for
    // NaN and infinity.
    EXPECT_FALSE(GridDateTime(1e12).isValid());
    // The fraction is a share of 24 hours: .5 is noon on day 45000.
    EXPECT_EQ(GridDateTime(45000.5), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    // Zero alone is taken out of the count. The day before the origin is an ordinary date.
    EXPECT_EQ(GridDateTime(-1), QDateTime(QDate(1899, 12, 29), QTime(0, 0)));
}

// Two numberings meet here. Tags count the shown columns from 1, while Value takes a record and a
// position in the whole table counted from 0, which is how hidden values are reached.
TEST(ColumnGrid, ShownColumnsTakeTagsInOrder_HiddenValuesStayReachable) {
    testsupport::app();
    TColumnDataSource ds(kMixed, nullptr);
    ds.Fill(QString::fromUtf8("3001Г1.5Г甲Г2026-12-17ГΕ3002Г2.5Г乙ГГΕ"));
    ASSERT_EQ(ds.columnCount(), 9);
    for (int col = 0; col < ds.columnCount(); ++col) EXPECT_EQ(ds.ColumnTag(col), col + 1);
    EXPECT_EQ(ds.ColumnOfTag(1), &kMixed[0]);
    // Position 1 of the table is hidden, so tag 2 skips to position 2. From there on a tag equals
    // its table position.
    EXPECT_EQ(ds.ColumnOfTag(2), &kMixed[2]) << "the hidden column takes no tag";
    EXPECT_EQ(ds.ColumnOfTag(0), nullptr);
    EXPECT_EQ(ds.ColumnOfTag(10), nullptr);
    // Tag 10 is one past the nine shown columns. The answer is an invalid variant, not a fault.
    EXPECT_FALSE(ds.DoGetValue(0, 10).isValid());
    // Record 1, table position 1: the hidden integer of the second row, which no tag leads to.
    EXPECT_EQ(ds.Value(1, 1).toInt(), 3002);
    // A record past the end, a position past the table and a negative record each give an invalid
    // variant, so callers can test the result and need not check the bounds first.
    EXPECT_FALSE(ds.Value(2, 1).isValid());
    EXPECT_FALSE(ds.Value(0, 10).isValid());
    EXPECT_FALSE(ds.Value(-1, 0).isValid());
    // Numbers right, texts and dates as the grid likes.
    EXPECT_FALSE(ds.data(ds.index(0, 0), Qt::TextAlignmentRole).isValid());
    // Model column 1 is the two-decimal number. Column 0 (text) and column 3 (date) return no
    // alignment and leave the choice to the view.
    EXPECT_EQ(ds.data(ds.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(ds.data(ds.index(0, 3), Qt::TextAlignmentRole).isValid());
}

// Both grids number their tags from 1, so a tag alone does not name a column. GetStyle has to find
// the table from the view it is given: tag 1 is the code style in the first grid and the date
// style in the second.
TEST(ColumnGrid, EachGridOfAWindowTakesItsOwnTablesStyles) {
    testsupport::app();
    static const TGridColumn upper[] = {{0, F::Text, "代码", C::AsIs, stCode},
                                        {1, F::Double, "价", C::Fixed2, stDefNum}};
    static const TGridColumn lower[] = {{0, F::Date, "日", C::DateYYMMDD, stDate},
                                        {1, F::Text, "事项", C::AsIs, stDefText, 120}};
    TColumnGridForm form;
    TGridStyle code, num, date, text;
    // The form's style table is indexed by style and then by state, and holds pointers to the
    // test's own objects. Comparing addresses therefore shows which entry was chosen.
    form.Styles[stCode][sttNormal] = &code;
    form.Styles[stDefNum][sttNormal] = &num;
    form.Styles[stDate][sttNormal] = &date;
    form.Styles[stDefText][sttNormal] = &text;
    // The returned number is the handle that Grid, Source and the other calls take, counted in the
    // order of adding.
    ASSERT_EQ(form.AddGrid(QStringLiteral("grdTv1"), upper), 0);
    ASSERT_EQ(form.AddGrid(QStringLiteral("grdTv2"), lower), 1);
    // The form's single DataSource stays with the first grid after a second one is added.
    EXPECT_EQ(form.DataSource, form.Source(0));
    struct Case {
        int grid, tag;
        TGridStyle* want;
    } cases[] = {{0, 1, &code}, {0, 2, &num}, {1, 1, &date}, {1, 2, &text}, {0, 3, nullptr}};
    for (const auto& c : cases) {
        // Starts as null because tag 3 has no column and GetStyle then has nothing to put here.
        TGridStyle* got = nullptr;
        form.GetStyle(form.Grid(c.grid), c.tag, 0, got);
        EXPECT_EQ(got, c.want) << c.grid << ":" << c.tag;
    }
    // A last column without a width takes the rest; one with a width keeps it.
    EXPECT_TRUE(form.Grid(0)->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(form.Grid(1)->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(form.Grid(1)->columnWidth(1), 120);
}

// The values are picked so that sorting by the shown texts would fail: as texts, 100.00 comes
// before 11.20 and 9.50, and 12-30 comes after 01-05 although it lies in the earlier year.
TEST(ColumnGrid, ColumnsSortByWhatTheyHold) {
    testsupport::app();
    static const TGridColumn columns[] = {{0, F::Double, "价", C::Fixed2, stDefNum},
                                          {1, F::Date, "日", C::DateMMDD, stDate},
                                          {2, F::Text, "名", C::AsIs, stName}};
    TColumnGridForm form;
    form.AddGrid(QStringLiteral("grdTv1"), columns);
    form.Source(0)->Fill(QString::fromUtf8("11.2Г2026-01-05Г乙ГΕ9.5Г2025-12-30Г甲ГΕ100Г2026-01-01Г丙ГΕ"));
    QTableView* view = form.Grid(0);
    // Reads through the view's model, which has the sorted order. The data source keeps the order
    // of the reply.
    auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out << view->model()->index(r, c).data().toString();
        return out.join(QLatin1Char(' '));
    };
    view->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(column(0), QStringLiteral("9.50 11.20 100.00")) << "numbers, not texts";
    view->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(column(1), QStringLiteral("12-30 01-01 01-05")) << "days, not month-day texts";
    // ValueRole hands out the stored day count behind the month-day text. After the sort, row 0 is
    // 2025-12-30, day 46021.
    EXPECT_EQ(view->model()->index(0, 1).data(TCustomDataSourceBase::ValueRole).toDouble(),
              double(QDate(1899, 12, 30).daysTo(QDate(2025, 12, 30))));
}

namespace {

// A text function for a Custom column. It puts both of its arguments into the text, so "42@7"
// proves that the value and the record number arrive.
QString sharePercent(const QVariant& AValue, int ARecord) {
    return QStringLiteral("%1@%2").arg(AValue.toInt()).arg(ARecord);
}

// Works out a column from others of the same row. The indexes are table positions, and both
// columns read must already hold their values: 10.5 and 3 give 7.5.
QVariant spread(const TGridValues& AValues) {
    return AValues[0].toDouble() - AValues[1].toDouble();
}

}  // namespace

// The current time is passed in, so the list dates do not depend on the day the test runs.
// ListDate goes by calendar day and not by elapsed hours: 10:20 today shows the time, while 23:00
// yesterday, only 16 hours before "now", shows 12-16. Patterns do not scale the value: -2.5 with
// "0.00%" is -2.50%, and text such as 亿 is added as it stands.
TEST(ColumnGrid, PatternsListDatesAndTextFunctionsMakeTheCellText) {
    // 2026-12-17 15:00 is "today"; 46373 is that day.
    const double now = 46373 + 15.0 / 24;
    struct Case {
        // After the width come the pattern, the style rule, the column that rule looks at (-1 for
        // none), the text function, the function that works out the value and the style function.
        TGridColumn column;
        QVariant value;
        int record;
        const char* text;
        bool number;  // right-aligned
    } cases[] = {
        {{0, F::Double, "", C::Pattern, stDefNum, 0, "0.00"}, 3.14159, 0, "3.14", true},
        {{0, F::Double, "", C::Pattern, stDefNum, 0, "0.00%"}, -2.5, 0, "-2.50%", true},
        {{0, F::Double, "", C::Pattern, stDefNum, 0, "0.0亿"}, 3.23456789, 0, "3.2亿", true},
        {{0, F::Date, "", C::DatePattern, stDate, 0, "yyyy-mm-dd hh:nn"},
         46373 + 9.5 / 24,
         0,
         "2026-12-17 09:30",
         false},
        {{0, F::Date, "", C::DatePattern, stDate, 0, "YY-MM-DD HH:NN"}, 46372.25, 0, "26-12-16 06:00", false},
        {{0, F::Date, "", C::DatePattern, stDate, 0, "yyyy-mm-dd hh:nn"}, 0.0, 0, "", false},
        {{0, F::Date, "", C::ListDate, stDate}, 46373 + 10.0 / 24 + 20.0 / 1440, 0, "10:20", false},
        {{0, F::Date, "", C::ListDate, stDate}, 46372 + 23.0 / 24, 0, "12-16", false},
        {{0, F::Date, "", C::ListDate, stDate}, 0.0, 0, "", false},
        {{0, F::Integer, "", C::Custom, stDefText, 0, nullptr, TCellStyle::Tag, -1, sharePercent},
         42,
         7,
         "42@7",
         false},
        {{0, F::Integer, "", C::Custom, stDefText}, 42, 7, "", false},
    };
    for (const auto& c : cases) {
        // A Custom column without a text function gives an empty text, not the plain number.
        EXPECT_EQ(GridCellText(c.column, c.value, c.record, now), QString::fromUtf8(c.text)) << c.text;
        // Alignment follows the format as well as the type: an integer shown by a Custom format
        // does not count as a number column.
        EXPECT_EQ(IsNumberColumn(c.column), c.number) << c.text;
    }
}

TEST(ColumnGrid, WorkedOutColumnsAndStrictDatesAreReadWithTheRow) {
    // Field -1 means that the reply holds nothing for this column. The value comes from the
    // column's function, or stays empty when there is none. The second entry is hidden but must be
    // read, because the difference needs it.
    static const TGridColumn columns[] = {
        {0, F::Double, "价", C::Fixed2, stDefNum},
        {1, F::Double, nullptr, C::AsIs, stDefNum},
        {-1, F::Double, "差", C::Fixed2, stDefNum, 0, nullptr, TCellStyle::Tag, -1, nullptr, spread},
        {-1, F::Text, "无", C::AsIs, stDefText},  // no reply field, nothing works it out
        {2, F::StrictDate, "日", C::DateYYYYMMDD, stDate},
    };
    struct Case {
        const char* row;
        bool raises;
        const char* cells;
    } cases[] = {
        {"10.5Г3Г2026-12-17ГΕ", false, "10.50|7.50||2026-12-17"},
        {"xГ3Г2026-12-17 09:30ГΕ", false, "0.00|-3.00||2026-12-17"},
        {"10.5Г3ГГΕ", true, ""},
        {"10.5Г3Г2026-13-40ГΕ", true, ""},
    };
    for (const auto& c : cases) {
        // A fresh row for each case, so no value of the previous case can pass for one read now.
        TGridRow row;
        bool raised = false;
        try {
            // An ordinary date that cannot be read becomes an empty cell, but a strict one raises,
            // whether the field is empty or names an impossible day such as 2026-13-40. A time
            // after the date is accepted. The unreadable price "x" still counts as 0, so the
            // difference is 0 - 3 = -3.00.
            ParseGridRow(columns, &row, QString::fromUtf8(c.row));
        } catch (const std::invalid_argument&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises) << c.row;
        // A refused row has no cells to compare.
        if (raised) continue;
        QStringList cells;
        // Values are kept for hidden columns too, so i is the position in the whole table and only
        // the output skips them.
        for (size_t i = 0; i < std::size(columns); ++i)
            if (columns[i].Caption) cells << GridCellText(columns[i], row.Values[i]);
        EXPECT_EQ(cells.join(QLatin1Char('|')), QString::fromUtf8(c.cells)) << c.row;
    }
    // In a reply a strict date that is no date ends the rows there.
    testsupport::app();
    TColumnDataSource ds(columns, nullptr);
    // The second row has an empty strict date. Fill catches that itself, keeps the row before it
    // and drops the third row too, although its date is good.
    ds.Fill(QString::fromUtf8("1Г0Г2026-12-17ГΕ2Г0ГГΕ3Г0Г2026-12-18ГΕ"));
    EXPECT_EQ(ds.GetRecordCount(), 1);
}

// RiseFall takes the sign of the column it names, or of its own value when it names none.
// RiseFallVs compares its own value with the named column. Both fall back to the column's normal
// style when there is no difference. In the first row the open of 9 is below the close of 10, so
// it takes the fall style while the price, with a change of 1, takes the rise style.
TEST(ColumnGrid, EachStyleRuleChoosesFromTheWindowsTable) {
    testsupport::app();
    static const TGridColumn columns[] = {
        {0, F::Text, "代码", C::AsIs, stCode},
        {1, F::Double, "价", C::Fixed2, stDefNum, 0, nullptr, TCellStyle::RiseFall, 3},
        {2, F::Double, "开", C::Fixed2, stDefNum, 0, nullptr, TCellStyle::RiseFallVs, 4},
        {3, F::Double, "涨", C::Fixed2, stDefNum, 0, nullptr, TCellStyle::RiseFall},
        {4, F::Double, "收", C::Fixed2, stDefNum, 0, nullptr, TCellStyle::None},
        {5, F::Integer, "组", C::AsIs, stDefText, 0, nullptr, TCellStyle::Custom, -1, nullptr, nullptr,
         [](const TPluginStockFormBase& AForm, const TGridValues& AValues) {
             // A style function gets the form and the row's values, and may pick a state other
             // than normal. Position 5 is the group: 1 in the first and third rows, 0 in the
             // second.
             return AForm.Styles[stDefText][AValues[5].toInt() == 1 ? sttGood : sttBad];
         }},
    };
    TColumnGridForm form;
    TGridStyle code, rise, fall, plain, good, bad;
    form.Styles[stCode][sttNormal] = &code;
    form.Styles[stRise][sttNormal] = &rise;
    form.Styles[stFall][sttNormal] = &fall;
    form.Styles[stDefNum][sttNormal] = &plain;
    form.Styles[stDefText][sttGood] = &good;
    form.Styles[stDefText][sttBad] = &bad;
    form.AddGrid(QStringLiteral("grdTv1"), columns);
    // code, price, open, change, close, group
    form.Source(0)->Fill(QString::fromUtf8("A1Г10Г9Г1Г10Г1ГΕA2Г8Г11Г-2Г10Г0ГΕA3Г10Г10Г0Г10Г1ГΕ"));
    // Record 9 lies past the three rows. A fixed style is still found there, but a rule that needs
    // values gives null.
    struct Case {
        int tag, record;
        TGridStyle* want;
    } cases[] = {
        {1, 0, &code},   {1, 9, &code},    // a fixed style needs no row
        {2, 0, &rise},   {2, 1, &fall},    // the price by the sign of the change
        {2, 2, &plain},  {2, 9, nullptr},  // no change: the plain number; no row: none
        {3, 0, &fall},   {3, 1, &rise},    // the open against the close
        {3, 2, &plain},  {4, 1, &fall},    // equal: plain; the change by its own sign
        {5, 0, nullptr}, {6, 0, &good},    // none; the window's own rule
        {6, 1, &bad},    {7, 0, nullptr},  // a tag without a column
    };
    for (const auto& c : cases) {
        // Starts as a real style, so a null written by GetStyle can be told from a variable it
        // left alone. Tag 5 has a column with no style and is set to null; tag 7 has no column and
        // keeps the start value.
        TGridStyle* got = &code;
        form.GetStyle(form.Grid(0), c.tag, c.record, got);
        // For tag 7 the table's null is not the expected result: the start value must survive.
        EXPECT_EQ(got, c.tag == 7 ? &code : c.want) << c.tag << "/" << c.record;
    }
}

TEST(ColumnGrid, CaptionsFollowTheReplyAndRowsComeFromElsewhere) {
    testsupport::app();
    static const TGridColumn columns[] = {{0, F::Text, "名", C::AsIs, stName},
                                          {1, F::Double, "", C::Fixed2, stDefNum}};
    TColumnDataSource ds(columns, nullptr);
    int told = 0;
    // Adds up the columns each signal covers, so one caption change must announce exactly one
    // column.
    QObject::connect(&ds, &QAbstractItemModel::headerDataChanged,
                     [&](Qt::Orientation, int first, int last) { told += last - first + 1; });
    ds.SetCaption(2, QStringLiteral("3日流入"));
    // Two columns are shown, so tag 3 does not exist: the call changes nothing and sends no
    // signal.
    ds.SetCaption(3, QStringLiteral("no such column"));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(ds.headerData(0, Qt::Horizontal).toString(), QStringLiteral("名"));
    // The table gives this column an empty caption, not a null one, so it is shown and can be
    // named later.
    EXPECT_EQ(ds.headerData(1, Qt::Horizontal).toString(), QStringLiteral("3日流入"));

    // Values are given in table order and already typed, so no reply text is parsed. The formats
    // still apply: -2.0 is shown as -2.00.
    ds.SetRows({{QStringLiteral("甲"), 1.5}, {QStringLiteral("乙"), -2.0}});
    ASSERT_EQ(ds.GetRecordCount(), 2);
    EXPECT_EQ(ds.CellText(1, 1), QStringLiteral("乙"));
    EXPECT_EQ(ds.CellText(1, 2), QStringLiteral("-2.00"));
    // A record past the end gives an empty text.
    EXPECT_EQ(ds.CellText(2, 1), QString());
    // SetRows replaces the rows and does not add to them, so an empty list clears the source.
    ds.SetRows({});
    EXPECT_EQ(ds.GetRecordCount(), 0);
}

namespace {

// A double-click as a user makes it: the press, release, double-click and release events.
void doubleClick(QWidget* AViewport, QPoint AAt, Qt::MouseButton AButton) {
    // The event carries the position both within the viewport and on the screen.
    const QPointF at(AAt), global(AViewport->mapToGlobal(AAt));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        // A mouse event names the button that changed and, separately, the buttons held after it.
        // On a release none is held any more.
        const bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, at, global, AButton, down ? AButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the event can live on the stack and the
        // handlers have run when doubleClick ends.
        QCoreApplication::sendEvent(AViewport, &e);
    }
}

}  // namespace

TEST(ColumnGrid, DoubleClicksReportTheRecordUnderTheMouse) {
    testsupport::app();
    static const TGridColumn columns[] = {{0, F::Integer, "号", C::AsIs, stDefNum},
                                          {1, F::Text, "名", C::AsIs, stName}};
    TColumnGridForm form;
    // High enough to leave empty space under the three rows and under the cards, which the clicks
    // near the bottom edge need.
    form.resize(300, 400);
    const int table = form.AddGrid(QStringLiteral("grdTv1"), columns);
    // Tables and card views share one numbering, so View, Source and OnDblClick take either
    // handle.
    const int cards = form.AddCards(QStringLiteral("grdCv1"), columns, TGridKind::Pane);
    auto* lay = new QVBoxLayout(&form);
    lay->addWidget(form.View(table));
    lay->addWidget(form.View(cards));
    const QString rows = QString::fromUtf8("30Г丙ГΕ10Г甲ГΕ20Г乙ГΕ");
    form.Source(table)->Fill(rows);
    form.Source(cards)->Fill(rows);
    form.show();
    // The cell rectangles used below exist only once the shown form has been laid out.
    testsupport::settle();
    std::vector<std::pair<int, Qt::MouseButton>> got;
    // Both handlers write to one list. Cards add 100 to the record, so the order and the origin of
    // each click can be read from it.
    form.OnDblClick(table, [&](int ARecord, Qt::MouseButton AButton) { got.emplace_back(ARecord, AButton); });
    form.OnDblClick(cards,
                    [&](int ARecord, Qt::MouseButton AButton) { got.emplace_back(ARecord + 100, AButton); });

    // A sorted table: the view's first row is the source's second record.
    QTableView* view = form.Grid(table);
    // The reply order is 30, 10, 20. Sorted, 10 comes first, and that is record 1 of the source:
    // the number a handler needs to look up values.
    view->sortByColumn(0, Qt::AscendingOrder);
    doubleClick(view->viewport(), view->visualRect(view->model()->index(0, 1)).center(), Qt::LeftButton);
    // Below the last row nothing is double-clicked.
    doubleClick(view->viewport(), QPoint(5, view->viewport()->height() - 2), Qt::LeftButton);
    // Cards: the card under the mouse with its button; off every card, -1.
    TGridCardView* pane = form.Cards(cards);
    doubleClick(pane->viewport(), pane->visualRect(pane->model()->index(2, 0)).center(), Qt::RightButton);
    doubleClick(pane->viewport(), QPoint(5, pane->viewport()->height() - 2), Qt::LeftButton);
    // Three entries for four double-clicks: the one below the table's rows adds none. The table
    // reports NoButton even for a left click, while cards pass on the real button. 99 is -1 + 100,
    // the click off every card.
    EXPECT_EQ(got, (std::vector<std::pair<int, Qt::MouseButton>>{
                       {1, Qt::NoButton}, {102, Qt::RightButton}, {99, Qt::LeftButton}}));
}

// Both kinds are built from the same column table and differ in the rows and options made from it.
// The hidden integer gets no card row, so the three columns give two rows.
TEST(ColumnGrid, PanesShowCaptionlessCentredRows_CardsTheirCaptions) {
    testsupport::app();
    static const TGridColumn columns[] = {{0, F::Integer, nullptr, C::AsIs, stDefNum},
                                          {1, F::Text, "名称", C::AsIs, stName},
                                          {2, F::Double, "涨幅", C::Pattern, stDefNum, 0, "0.00%"}};
    TColumnGridForm form;
    const int pane = form.AddCards(QStringLiteral("grdCv1"), columns, TGridKind::Pane);
    const int cards = form.AddCards(QStringLiteral("grdCv2"), columns, TGridKind::Cards);
    // A card view has no table behind its handle, so Grid returns null and callers must use Cards
    // or View.
    EXPECT_EQ(form.Grid(pane), nullptr);
    EXPECT_EQ(form.Kind(pane), TGridKind::Pane);
    EXPECT_EQ(form.Kind(cards), TGridKind::Cards);
    const std::vector<TCardRow> paneRows = form.Cards(pane)->Rows();
    const std::vector<TCardRow> cardRows = form.Cards(cards)->Rows();
    ASSERT_EQ(paneRows.size(), 2u);
    ASSERT_EQ(cardRows.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(paneRows[i].ShowCaption);
        EXPECT_EQ(paneRows[i].Alignment, Qt::AlignHCenter | Qt::AlignVCenter);
        EXPECT_TRUE(cardRows[i].ShowCaption);
        EXPECT_EQ(cardRows[i].Tag, int(i) + 1);
    }
    EXPECT_EQ(cardRows[1].Caption, QStringLiteral("涨幅"));
    EXPECT_TRUE(form.Cards(pane)->Options().CardAutoWidth);
    EXPECT_EQ(form.Cards(pane)->Options().CardIndent, 0);
    EXPECT_FALSE(form.Cards(cards)->Options().CardAutoWidth);
    form.Source(pane)->Fill(QString::fromUtf8("1Г甲Г2.5ГΕ"));
    // The second argument is the card row counted from 0, not a tag: row 1 is the percentage,
    // which has tag 2.
    EXPECT_EQ(form.Cards(pane)->CellText(0, 1), QStringLiteral("2.50%"));

    // The scheme's looks: panes take card style 0, cards style 1 (silver separators).
    StyleRepository().Add(QStringLiteral("Table默认"));
    // The views were made before the style was added, so they must be told to look it up again.
    form.Restyle();
    EXPECT_EQ(form.Cards(pane)->ContentStyle(), TPluginBase::GetStyleByName(QStringLiteral("Table默认")));
    EXPECT_EQ(form.Cards(cards)->Options().SeparatorColor, QColor(0xC0, 0xC0, 0xC0));
    EXPECT_NE(form.Cards(pane)->Options().SeparatorColor, QColor(0xC0, 0xC0, 0xC0));
}

TEST(ColumnGrid, ATableHintsTheWholeTextOfACellItCutsOff) {
    testsupport::app();
    static const TGridColumn columns[] = {{0, F::Text, "标题", C::AsIs, stDefText, 60},
                                          {1, F::Text, "备注", C::AsIs, stDefText}};
    TColumnGridForm form;
    form.resize(300, 200);
    // The column is 60 pixels wide in a 300 pixel form, so the long title cannot fit while the
    // one-character texts can.
    FillForm(&form, form.View(form.AddGrid(QStringLiteral("grdTv1"), columns)));
    form.SetCellHints(0);
    const QString longTitle = QString::fromUtf8("两市成交放量，券商板块午后集体拉升");
    form.Source(0)->Fill(longTitle + QString::fromUtf8("Г短ГΕ短ГΕ"));
    form.show();
    testsupport::settle();
    // Hints are asked for by an index of the view's own model, not of the data source.
    QAbstractItemModel* m = form.Grid(0)->model();
    EXPECT_EQ(form.CellHint(m->index(0, 0)), longTitle);
    // A text that fits needs no hint, so the answer is empty.
    EXPECT_EQ(form.CellHint(m->index(1, 0)), QString());
    EXPECT_EQ(form.CellHint(QModelIndex()), QString());
    // An index of another model is none of the form's.
    static const TGridColumn other[] = {{0, F::Text, "标题", C::AsIs, stDefText, 60}};
    // Holds the same long text at the same row and column, so a lookup by position alone would
    // wrongly give a hint.
    TColumnDataSource elsewhere(other, nullptr);
    elsewhere.Fill(longTitle + QString::fromUtf8("ГΕ"));
    EXPECT_EQ(form.CellHint(elsewhere.index(0, 0)), QString());
}
