// The readers the feature plug-ins use: QString fields, the dataset and unbound-grid loaders,
// the row-record data source, and the daily web token.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTableView>
#include <stdexcept>

#include "../../core/framework/framework/TestSupport.h"
#include "GridCardView.h"
#include "JMWProtocol_V1.h"
#include "MemDataSet.h"
#include "UnboundDataSource.h"

namespace {

// "|" for "Г", "$" for "Ε".
QString R(const char* utf8) {
    // Lets the tests write replies in plain characters: the first mark ends a field and the second
    // a row, so "1|a|$" is one row of two fields. Neither character can be part of a test value,
    // since every one is replaced.
    QString s = QString::fromUtf8(utf8);
    s.replace(QLatin1Char('|'), QChar(0x0413));
    s.replace(QLatin1Char('$'), QChar(0x0395));
    return s;
}

// Counts a model's signals of one kind.
struct TSignalCount {
    int count = 0;
    template <class Model, class Signal>
    TSignalCount(Model* m, Signal s) {
        // The lambda keeps this object's address and the connection has no context object to end
        // it. The counter must therefore stay where it was built, and the model must not signal
        // once the counter is gone.
        QObject::connect(m, s, [this](auto&&...) { ++count; });
    }
};

// The members follow the order of the text fields that the parser in RowRecordSource reads: 0, 1
// and 2.
struct THeadline {
    int ID;
    QString Title;
    double Score;
};

}  // namespace

TEST(ReplyReaders, QStringOverloads) {
    const QString row = R("a| b|12|x|1.25|True|$");
    // Indexes start at 0, and this overload trims: field 1 is " b" in the row. The type of the
    // third argument picks the other overloads, and its value is returned when the field is absent
    // or does not convert.
    EXPECT_EQ(GetDataByIndex(row, 1), QStringLiteral("b"));
    EXPECT_EQ(GetDataByIndex(row, 6), QString());
    EXPECT_EQ(GetDataByIndex(row, 2, -1), 12);
    EXPECT_EQ(GetDataByIndex(row, 3, -1), -1);
    EXPECT_EQ(GetDataByIndex(row, 9, -1), -1);
    EXPECT_DOUBLE_EQ(GetDataByIndex(row, 4, 0.0), 1.25);
    // The default is false, so a true can come from nothing but the text.
    EXPECT_TRUE(GetDataByIndex(row, 5, false));
    // 40 is more than the 16 bytes of this GBK text, and the result still ends with the text.
    EXPECT_EQ(ReplyTextToString("600000\xA7\xA4\xC6\xD6\xB7\xA2\xA7\xA4\xA6\xA5", 40), R("600000|浦发|$"));
    QDateTime dt;
    ASSERT_TRUE(TryReplyTextToDateTime(QStringLiteral("2011-05-03 14:22:10"), dt));
    EXPECT_EQ(dt, QDateTime(QDate(2011, 5, 3), QTime(14, 22, 10)));
}

class MemDataSetFill : public ::testing::Test {
protected:
    // Seven fields, one of them calculated, so a full row has six texts. The field after the
    // calculated one takes the third text, not the fourth.
    void SetUp() override {
        testApp();
        ds.AddField("ID", TFieldType::ftInteger);
        ds.AddField("Title", TFieldType::ftString);
        ds.AddField("Shown", TFieldType::ftString, true);  // calculated: takes no text field
        ds.AddField("Price", TFieldType::ftFloat);
        ds.AddField("Amount", TFieldType::ftBCD);
        ds.AddField("Day", TFieldType::ftDateTime);
        ds.AddField("Flag", TFieldType::ftBoolean);
    }
    TMemDataSet ds;
};

TEST_F(MemDataSetFill, RowsGoToTheFieldsInOrder) {
    // The second row holds one text per type that cannot be converted, among them 30 February, a
    // well-formed date that does not exist. The third row stops after the title.
    const QString reply = R("1| 头条 |10.5|7|2011-05-03|1|$2||x|y|2011-02-30|maybe|$3|只有标题|$");
    // The result says whether records were there before the fill, not whether the fill worked;
    // here the dataset was still empty.
    EXPECT_FALSE(FillGridDB(reply, &ds));
    ASSERT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 0);
    // Record 1: every type converted; the string keeps its blanks; the calculated field is null.
    EXPECT_EQ(ds.FieldValue(0, "ID"), QVariant(1));
    // The field was added as "Title", so the lookup ignores case.
    EXPECT_EQ(ds.FieldValue(0, "title"), QVariant(QStringLiteral(" 头条 ")));
    EXPECT_FALSE(ds.FieldValue(0, "Shown").isValid());
    EXPECT_EQ(ds.FieldValue(0, "Price"), QVariant(10.5));
    EXPECT_EQ(ds.FieldValue(0, "Amount"), QVariant(7.0));
    EXPECT_EQ(ds.FieldValue(0, "Day").toDateTime(), QDateTime(QDate(2011, 5, 3), QTime(0, 0)));
    EXPECT_EQ(ds.FieldValue(0, "Flag"), QVariant(true));
    // Record 2: texts that do not convert are null; an empty string field is an empty string.
    EXPECT_EQ(ds.FieldValue(1, "Title"), QVariant(QString()));
    EXPECT_TRUE(ds.FieldValue(1, "Title").isValid());
    for (const char* f : {"Price", "Amount", "Day", "Flag"}) EXPECT_FALSE(ds.FieldValue(1, f).isValid()) << f;
    // Record 3: the row's fields ran out.
    EXPECT_EQ(ds.FieldValue(2, "Title"), QVariant(QStringLiteral("只有标题")));
    EXPECT_FALSE(ds.FieldValue(2, "Price").isValid());
    // The second fill reports that records were there, and replaces them.
    EXPECT_TRUE(FillGridDB(R("9|$"), &ds));
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(MemDataSetFill, EmptyIntegerFieldIsNull) {
    FillGridDB(R("|t|$"), &ds);
    ASSERT_EQ(ds.RecordCount(), 1);
    // Null and not 0, so a missing number can be told from a real zero. An empty string field, by
    // contrast, stays a valid empty string.
    EXPECT_FALSE(ds.FieldValue(0, "ID").isValid());
}

TEST_F(MemDataSetFill, ReplyWithoutRowsLeavesItEmpty) {
    FillGridDB(R("1|a|$"), &ds);
    // The row has no end mark, so nothing is read, yet the earlier record is gone. The result is
    // true because that record was there when the call began.
    EXPECT_TRUE(FillGridDB(R("1|a|"), &ds));
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecNo(), -1);
}

TEST_F(MemDataSetFill, GridsAreToldOnceAndMalformedRowsAreLogged) {
    LogCapture log;
    TSignalCount resets(&ds, &QAbstractItemModel::modelReset);
    TSignalCount inserts(&ds, &QAbstractItemModel::rowsInserted);
    // Reading stops at the third row, which has no field mark. The well-formed row after it is not
    // read either, which leaves two records.
    FillGridDB(R("1|a|$2|b|$broken$3|c|$"), &ds);
    EXPECT_EQ(resets.count, 1);
    EXPECT_EQ(inserts.count, 0);
    EXPECT_EQ(ds.RecordCount(), 2);
    // The fill suspends the controls while it works and must release them even when it stops
    // early, or the grids would stay frozen.
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_TRUE(log.contains("FillGridDB: reply row 3 refused"))
        << (LogCapture::lines().empty() ? "" : LogCapture::lines().back());
    EXPECT_THROW(FillGridDB(R("1|$"), nullptr), std::invalid_argument);
}

TEST(UnboundGrid, FillsItemsWhileThereAreItems) {
    testApp();
    TUnboundDataSource src;
    src.AddColumn(10, "A");
    src.AddColumn(20, "B");
    QTableView view;
    TTableViewHelper(&view).SetDataSource(&src);
    TSignalCount resets(&src, &QAbstractItemModel::modelReset);

    // The first row has three texts for two columns, and the third is dropped. The second row
    // starts with an empty text.
    FillGridView(&view, R("a1| b1 |c1|$|b2|$"));
    EXPECT_EQ(resets.count, 1);
    ASSERT_EQ(src.GetRecordCount(), 2);
    EXPECT_EQ(src.Value(0, 0), QVariant(QStringLiteral("a1")));
    EXPECT_EQ(src.Value(0, 1), QVariant(QStringLiteral(" b1 ")));  // not trimmed
    EXPECT_FALSE(src.Value(1, 0).isValid());                       // empty text is null
    // Value takes the column's position, while DoGetValue takes the number given to AddColumn,
    // here 20 for the column at position 1.
    EXPECT_EQ(src.DoGetValue(1, 20), QVariant(QStringLiteral("b2")));
    EXPECT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(view.model()->index(0, 1).data().toString(), QStringLiteral(" b1 "));
    EXPECT_THROW(src.Value(0, 2), std::out_of_range);

    // Filled through the source itself this time. A reply without a row end empties it, and the
    // update must still be closed.
    FillGridView(&src, R("no rows|"));
    EXPECT_EQ(src.GetRecordCount(), 0);
    EXPECT_FALSE(src.Updating());

    // A card view shows the same kind of data.
    TGridCardView cards;
    cards.SetDataSource(&src);
    FillGridView(&cards, R("x|y|$"));
    EXPECT_EQ(src.GetRecordCount(), 1);

    // A view over another kind of data source is refused.
    TCustomDataSource_JMWV1<THeadline> other;
    QTableView wrong;
    TTableViewHelper(&wrong).SetDataSource(&other);
    EXPECT_THROW(FillGridView(&wrong, R("x|$")), std::invalid_argument);
}

TEST(RowRecordSource, FillDataParsesEveryRowAndStopsAtAFailingParser) {
    testApp();
    LogCapture log;
    TCustomDataSource_JMWV1<THeadline> ds;
    // The record is already filled in when the exception is raised, so FillData has to discard it
    // for the count to be right.
    auto parser = [](THeadline* p, const QString& row) {
        p->ID = GetDataByIndex(row, 0, 0);
        p->Title = GetDataByIndex(row, 1);
        p->Score = GetDataByIndex(row, 2, 0.0);
        if (p->ID < 0) throw std::runtime_error("negative id");
    };
    ds.FillData(R("1|甲|1.5|$2|乙|2.5|$"), parser);
    ASSERT_EQ(ds.GetRecordCount(), 2);
    EXPECT_EQ(ds.GetRecords(1).Title, QStringLiteral("乙"));
    EXPECT_DOUBLE_EQ(ds.GetRecords(0).Score, 1.5);

    // A second delivery replaces the first; a parser that raises keeps the rows before it.
    ds.FillData(R("3|丙|0|$-1|坏|0|$4|丁|0|$"), parser);
    ASSERT_EQ(ds.GetRecordCount(), 1);
    EXPECT_EQ(ds.GetRecords(0).ID, 3);
    EXPECT_TRUE(log.contains("FillData: row 2 not parsed (negative id); 1 row(s) kept"));

    // A row without its end mark is reported, not silently dropped.
    ds.FillData(R("5|戊|0|$6|己|0|"), parser);
    EXPECT_EQ(ds.GetRecordCount(), 1);
    EXPECT_TRUE(log.contains("FillData: reply text after row 1 refused (a row without its end mark)"));

    ds.FillData(QString(), parser);
    EXPECT_EQ(ds.GetRecordCount(), 0);
}

TEST(WebKey, DigestOfPrefixAndDayInGbk) {
    // Expected values from md5sum / Python hashlib.
    EXPECT_EQ(WebKeyPrefix(), QStringLiteral("jmw"));
    EXPECT_EQ(GetWebKey(QDate(2024, 1, 5)), QStringLiteral("3b8a49708f648a3c2f552c1bc2a98428"));
    // A character outside ASCII shows the encoding: GBK gives it two bytes and UTF-8 three, so the
    // digest would differ.
    SetWebKeyPrefix(QStringLiteral("金"));
    EXPECT_EQ(GetWebKey(QDate(2024, 12, 31)), QStringLiteral("e6204571ff3a5e0d8be4699f78771ff8"));
    // The prefix is shared by the whole process, so it is put back before the key of today is
    // checked.
    SetWebKeyPrefix(QString::fromLatin1(C_DEFAULT_WEB_KEY_PREFIX));
    const QString today = GetWebKey();
    EXPECT_EQ(today.size(), 32);
    // Midnight may pass between the call above and this line, and then the key belongs to the day
    // before.
    EXPECT_TRUE(today == GetWebKey(QDate::currentDate()) ||
                today == GetWebKey(QDate::currentDate().addDays(-1)));
}

TEST(FirstGenSender, SendsNothingAndSaysSo) {
    // Covers both overloads, the one with two separate numbers and the one with a single 16-bit
    // number; each has to return false.
    EXPECT_FALSE(GRequestSQLData(0, 2, QString::fromUtf8("sp_jmw_获取股票代码表_SH")));
    EXPECT_FALSE(GRequestSQLData(uint16_t{0x0102}, QStringLiteral("x")));
}
