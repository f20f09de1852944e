// The grid window driven by a column table: reading rows by the table, the cells' texts, tags of
// the shown columns, and each grid's cells taking their own table's styles.
#include "ColumnGrid.h"

#include "qtTestApp.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QTableView>
#include <cmath>
#include <limits>

namespace {

using F = TGridFieldType;
using C = TCellFormat;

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

QStringList shownRow(const QString& reply) {
    TColumnDataSource ds(kMixed, nullptr);
    ds.Fill(reply);
    QStringList out;
    for (int c = 0; c < ds.columnCount(); ++c) out << ds.data(ds.index(0, c)).toString();
    return out;
}

}  // namespace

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
    for (const auto& c : cases)
        EXPECT_EQ(shownRow(QString::fromUtf8(c.row)).join(QLatin1Char('|')), QString::fromUtf8(c.cells))
            << c.row;
}

TEST(ColumnGrid, DateValuesOutsideTheCalendarAreNoDate) {
    EXPECT_FALSE(GridDateTime(0).isValid());
    EXPECT_FALSE(GridDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(GridDateTime(std::numeric_limits<double>::infinity()).isValid());
    EXPECT_FALSE(GridDateTime(1e12).isValid());
    EXPECT_EQ(GridDateTime(45000.5), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    EXPECT_EQ(GridDateTime(-1), QDateTime(QDate(1899, 12, 29), QTime(0, 0)));
}

TEST(ColumnGrid, ShownColumnsTakeTagsInOrder_HiddenValuesStayReachable) {
    testsupport::app();
    TColumnDataSource ds(kMixed, nullptr);
    ds.Fill(QString::fromUtf8("3001Г1.5Г甲Г2026-12-17ГΕ3002Г2.5Г乙ГГΕ"));
    ASSERT_EQ(ds.columnCount(), 9);
    for (int col = 0; col < ds.columnCount(); ++col) EXPECT_EQ(ds.ColumnTag(col), col + 1);
    EXPECT_EQ(ds.ColumnOfTag(1), &kMixed[0]);
    EXPECT_EQ(ds.ColumnOfTag(2), &kMixed[2]) << "the hidden column takes no tag";
    EXPECT_EQ(ds.ColumnOfTag(0), nullptr);
    EXPECT_EQ(ds.ColumnOfTag(10), nullptr);
    EXPECT_FALSE(ds.DoGetValue(0, 10).isValid());
    EXPECT_EQ(ds.Value(1, 1).toInt(), 3002);
    EXPECT_FALSE(ds.Value(2, 1).isValid());
    EXPECT_FALSE(ds.Value(0, 10).isValid());
    EXPECT_FALSE(ds.Value(-1, 0).isValid());
    // Numbers right, texts and dates as the grid likes.
    EXPECT_FALSE(ds.data(ds.index(0, 0), Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(ds.data(ds.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(ds.data(ds.index(0, 3), Qt::TextAlignmentRole).isValid());
}

TEST(ColumnGrid, EachGridOfAWindowTakesItsOwnTablesStyles) {
    testsupport::app();
    static const TGridColumn upper[] = {{0, F::Text, "代码", C::AsIs, stCode},
                                        {1, F::Double, "价", C::Fixed2, stDefNum}};
    static const TGridColumn lower[] = {{0, F::Date, "日", C::DateYYMMDD, stDate},
                                        {1, F::Text, "事项", C::AsIs, stDefText, 120}};
    TColumnGridForm form;
    TGridStyle code, num, date, text;
    form.Styles[stCode][sttNormal] = &code;
    form.Styles[stDefNum][sttNormal] = &num;
    form.Styles[stDate][sttNormal] = &date;
    form.Styles[stDefText][sttNormal] = &text;
    ASSERT_EQ(form.AddGrid(QStringLiteral("grdTv1"), upper), 0);
    ASSERT_EQ(form.AddGrid(QStringLiteral("grdTv2"), lower), 1);
    EXPECT_EQ(form.DataSource, form.Source(0));
    struct Case {
        int grid, tag;
        TGridStyle* want;
    } cases[] = {{0, 1, &code}, {0, 2, &num}, {1, 1, &date}, {1, 2, &text}, {0, 3, nullptr}};
    for (const auto& c : cases) {
        TGridStyle* got = nullptr;
        form.GetStyle(form.Grid(c.grid), c.tag, 0, got);
        EXPECT_EQ(got, c.want) << c.grid << ":" << c.tag;
    }
    // A last column without a width takes the rest; one with a width keeps it.
    EXPECT_TRUE(form.Grid(0)->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(form.Grid(1)->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(form.Grid(1)->columnWidth(1), 120);
}

TEST(ColumnGrid, ColumnsSortByWhatTheyHold) {
    testsupport::app();
    static const TGridColumn columns[] = {{0, F::Double, "价", C::Fixed2, stDefNum},
                                          {1, F::Date, "日", C::DateMMDD, stDate},
                                          {2, F::Text, "名", C::AsIs, stName}};
    TColumnGridForm form;
    form.AddGrid(QStringLiteral("grdTv1"), columns);
    form.Source(0)->Fill(QString::fromUtf8("11.2Г2026-01-05Г乙ГΕ9.5Г2025-12-30Г甲ГΕ100Г2026-01-01Г丙ГΕ"));
    QTableView* view = form.Grid(0);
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
    EXPECT_EQ(view->model()->index(0, 1).data(TCustomDataSourceBase::ValueRole).toDouble(),
              double(QDate(1899, 12, 30).daysTo(QDate(2025, 12, 30))));
}
