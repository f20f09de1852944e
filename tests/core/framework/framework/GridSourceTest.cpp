// Grid data sources: the code list of both markets, the grid's sorting (keys read once per
// sort must order rows exactly as the proxy's own comparison does) and cell reads.
#include "TestSupport.h"
#include "cxGridExt.h"
#include "gbkText.h"

#include <gtest/gtest.h>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// 22-byte code-table records as they come from the store and the code-table reply (the
// literal's own terminating NUL is the record's last byte).
TstkCodeNameEx record(const char (&bytes)[22]) {
    static_assert(sizeof(TstkCodeNameEx) == 22);
    TstkCodeNameEx r;
    std::memcpy(&r, bytes, sizeof r);
    return r;
}

// Six bytes of code, eight of name, then the pinyin letters padded with zeros. The code has no
// terminator, and neither has a name of four Chinese characters, so a reader must limit itself to
// the field width.
const TstkCodeNameEx kPufa = record("600000\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0PFYH\0\0\0");    // 浦发银行
const TstkCodeNameEx kMaotai = record("600519\xB9\xF3\xD6\xDD\xC3\xA9\xCC\xA8GZMT\0\0\0");  // 贵州茅台
const TstkCodeNameEx kPingan = record("000001\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0PAYH\0\0\0");  // 平安银行
const TstkCodeNameEx kVanke = record("000002\xCD\xF2\xBF\xC6\xA3\xC1\0\0WKA\0\0\0\0");      // 万科Ａ

class CodeList : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        list.AddColumn(TStockCodeList::tagMarketCode, QStringLiteral("代码"));
        list.AddColumn(TStockCodeList::tagName, QStringLiteral("名称"));
        list.AddColumn(TStockCodeList::tagSimpCode, QStringLiteral("拼音"));
    }
    // The counts have to be set first, because they size the arrays that the copies write into.
    // DataChanged comes last and publishes both markets together.
    void fill(std::vector<TstkCodeNameEx> sh, std::vector<TstkCodeNameEx> sz) {
        list.SetCount_SH(static_cast<int>(sh.size()));
        std::copy(sh.begin(), sh.end(), list.Records_SH.begin());
        list.SetCount_SZ(static_cast<int>(sz.size()));
        std::copy(sz.begin(), sz.end(), list.Records_SZ.begin());
        list.DataChanged();
    }
    QByteArray value(int record, int tag) const { return list.DoGetValue(record, tag).toByteArray(); }

    TStockCodeList list;
};

}  // namespace

TEST_F(CodeList, ShanghaiFirstThenShenzhenWithMarketPrefixes) {
    fill({kPufa, kMaotai}, {kPingan, kVanke});
    EXPECT_EQ(list.GetCount_SH(), 2);
    EXPECT_EQ(list.GetCount_SZ(), 2);
    ASSERT_EQ(list.rowCount(), 4);
    ASSERT_EQ(list.GetCount(), 4);

    // A record number below the Shanghai count indexes that market directly; from there on the
    // count is subtracted. Record 3 with two Shanghai records is therefore Shenzhen record 1.
    struct Case {
        int record;
        QByteArray code, name, simp;
    } cases[] = {
        {0, "SH600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "PFYH"},
        {1, "SH600519", "\xB9\xF3\xD6\xDD\xC3\xA9\xCC\xA8", "GZMT"},
        {2, "SZ000001", "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0", "PAYH"},  // exactly GetCount_SH: Shenzhen
        {3, "SZ000002", "\xCD\xF2\xBF\xC6\xA3\xC1", "WKA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(value(c.record, TStockCodeList::tagMarketCode), c.code);
        EXPECT_EQ(value(c.record, TStockCodeList::tagName), c.name) << "8-bit text, a full field without NUL";
        EXPECT_EQ(value(c.record, TStockCodeList::tagSimpCode), c.simp);
        // Tags that were not added as columns yield an invalid value rather than an empty text.
        EXPECT_FALSE(list.DoGetValue(c.record, 4).isValid());
        EXPECT_FALSE(list.DoGetValue(c.record, 0).isValid());
    }
    // The grid shows the names converted.
    EXPECT_EQ(list.index(1, 1).data().toString(), QStringLiteral("贵州茅台"));
    // The second argument of index is a column position, not a tag: column 1 is the name because
    // it was added second.
    EXPECT_EQ(list.index(3, 1).data().toString(), QStringLiteral("万科Ａ"));
    // Readers take records by position: whole 22-byte records, Shanghai first.
    TstkCodeNameEx third = list.GetRecords(2);
    EXPECT_EQ(std::memcmp(&third, &kPingan, sizeof third), 0);
    EXPECT_FALSE(list.DoGetValue(4, 1).isValid());
    EXPECT_FALSE(list.DoGetValue(-1, 1).isValid());
}

TEST_F(CodeList, WithoutShenzhenRecordsOnlyShanghaiIsShown) {
    fill({kPufa, kMaotai}, {});
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(value(1, 1), "SH600519");
    // With no Shenzhen records, the first number past Shanghai must not reach into the empty
    // second array.
    EXPECT_FALSE(list.DoGetValue(list.GetCount_SH(), 1).isValid()) << "out of range: no value";
    // The opposite case: a Shanghai count of 0 makes record 0 a Shenzhen one.
    fill({}, {kPingan});
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(value(0, 1), "SZ000001");
}

TEST_F(CodeList, GridsSeeTheNewListOnlyAtDataChanged) {
    fill({kPufa}, {kPingan, kVanke});
    QTableView view;
    TTableViewHelper helper(&view);
    helper.SetDataSource(&list);
    view.setCurrentIndex(view.model()->index(2, 0));
    ASSERT_EQ(helper.GetValueAsString(0), QStringLiteral("SZ000002"));

    // A refill of market 1 with one more record, not yet announced.
    list.SetCount_SH(2);
    list.Records_SH[1] = kMaotai;
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_EQ(value(1, 1), "SZ000001") << "prefixes follow the list the grids show";
    list.DataChanged();
    EXPECT_EQ(view.model()->rowCount(), 4);
    EXPECT_EQ(value(1, 1), "SH600519");
    EXPECT_EQ(value(2, 1), "SZ000001");

    // Same count, new content: the focused row stays.
    view.setCurrentIndex(view.model()->index(3, 0));
    // Row 3 is Shenzhen record 1 now that Shanghai has two, so this replaces the record under the
    // focus.
    list.Records_SZ[1] = kPingan;
    list.DataChanged();
    EXPECT_EQ(helper.GetRecordIndex(), 3);
    EXPECT_EQ(helper.GetValueAsString(0), QStringLiteral("SZ000001"));
    EXPECT_EQ(helper.GetValueAsString(1), QStringLiteral("平安银行"));
}

// ---------------------------------------------------------------------------------------------
// Sorting

namespace {

// The tags are one higher than the column positions, so tagDouble is column 1 in the sorts below.
enum { tagInt = 1, tagDouble = 2, tagName = 3, tagCase = 4, tagMixed = 5, tagSparse = 6 };

struct TRow {
    int I;
    double D;
    QByteArray Name;  // GBK
    QByteArray Word;
    int Mixed;
    bool HasSparse;
};

// Generates a table with the value types that make sorting difficult: numbers, GBK bytes, words
// differing just in case, a column of mixed types and one with gaps. It counts its reads, which
// lets the tests tell how often the grid asks for values.
class TMixedSource : public TCustomDynAryDataSource<TRow> {
public:
    TMixedSource() {
        AddColumn(tagInt, "int");
        AddColumn(tagDouble, "double");
        AddColumn(tagName, "name");
        AddColumn(tagCase, "word");
        AddColumn(tagMixed, "mixed");
        AddColumn(tagSparse, "sparse");
    }
    QVariant DoGetValue(int r, int tag) const override {
        // Counted before anything else, so reads of missing values and unknown tags count too. The
        // counter is mutable because this method is const.
        ++reads;
        const TRow& row = FRecordArray.at(static_cast<size_t>(r));
        switch (tag) {
            case tagInt:
                return row.I;
            case tagDouble:
                return row.D;
            case tagName:
                return row.Name;
            case tagCase:
                return row.Word;
            case tagMixed:
                // Multiples of 3 come back as text and the rest as integers, so a sort of this
                // column has to compare values of different types.
                return row.Mixed % 3 == 0 ? QVariant(QByteArray::number(row.Mixed)) : QVariant(row.Mixed);
            case tagSparse:
                return row.HasSparse ? QVariant(row.D) : QVariant();
            default:
                return {};
        }
    }
    void fill(int count, unsigned seed) {
        // A fixed seed gives the same rows on every run, so a failure can be repeated.
        std::mt19937 rng(seed);
        const char* names[] = {"浦发银行", "平安银行", "贵州茅台", "五粮液",
                               "中国平安", "万科Ａ",   "ST华仪",   "*ST长油"};
        const char* words[] = {"alpha", "Alpha", "beta", "BETA", "Gamma", "gamma", "delta", ""};
        SetCount(count);
        for (TRow& row : FRecordArray) {
            // The remainder is cast before 20 is subtracted; in unsigned arithmetic the negative
            // results would wrap. The values run from -20 to 19, so 300 rows contain many ties,
            // and how ties are ordered is part of what the tests compare.
            row.I = static_cast<int>(rng() % 40) - 20;
            row.D = static_cast<double>(rng() % 50) / 4.0 - 5.0;
            row.Name = QByteArray::fromStdString(platform::utf8ToGbk(names[rng() % 8]));
            row.Word = words[rng() % 8];
            row.Mixed = static_cast<int>(rng() % 30);
            row.HasSparse = rng() % 3 != 0;
        }
        DataChanged();
    }
    TRow& at(int r) { return FRecordArray.at(static_cast<size_t>(r)); }
    mutable int reads = 0;
};

// Element i is the source record shown in proxy row i, which makes two proxies over one source
// directly comparable.
std::vector<int> order(const QAbstractProxyModel* proxy) {
    std::vector<int> records;
    for (int r = 0; r < proxy->rowCount(); ++r)
        records.push_back(proxy->mapToSource(proxy->index(r, 0)).row());
    return records;
}

// Puts the helper's proxy and a plain Qt proxy over the same source. Members are built in the
// order declared, so the application exists before the view and the view before its helper; the
// helper is destroyed before the view and the source.
class GridSorting : public ::testing::Test {
protected:
    void SetUp() override {
        source.fill(300, 7);
        helper.SetDataSource(&source);
        reference.setSourceModel(&source);
    }
    QSortFilterProxyModel* ours() const { return helper.SortProxy(); }

    QApplication* app = testApp();  // before the first widget
    TMixedSource source;
    QTableView view;
    TTableViewHelper helper{&view};
    QSortFilterProxyModel reference;  // the proxy's own comparison, value by value
};

}  // namespace

TEST_F(GridSorting, OrdersRowsAsTheProxysOwnComparison) {
    // The same sequence of sorts on both: equal values keep the order the previous sort left.
    for (int round = 0; round < 2; ++round) {
        // Six columns in two directions make twelve sorts a round. The first round compares with
        // regard to case, the second without, where alpha and Alpha become ties. Both proxies must
        // go through identical steps, since an earlier sort shows in the order of ties.
        for (int column = 0; column < source.columnCount(); ++column) {
            for (Qt::SortOrder o : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                SCOPED_TRACE(testing::Message() << "column " << column << " order " << o);
                ours()->sort(column, o);
                reference.sort(column, o);
                ASSERT_EQ(order(ours()), order(&reference));
            }
        }
        ours()->setSortCaseSensitivity(Qt::CaseInsensitive);
        reference.setSortCaseSensitivity(Qt::CaseInsensitive);
    }
}

TEST_F(GridSorting, KeysAreReadOncePerSort) {
    source.reads = 0;
    ours()->sort(1);
    // Exactly one read for each of the 300 rows. Reading inside the comparison would cost two
    // reads for every pair compared.
    EXPECT_EQ(source.reads, source.rowCount());
}

TEST_F(GridSorting, ChangedValuesAreSortedAgain) {
    ours()->sort(1, Qt::AscendingOrder);
    reference.sort(1, Qt::AscendingOrder);
    // New values, same count: the grid keeps sorting by them, not by the old keys.
    for (int r = 0; r < source.rowCount(); ++r) source.at(r).D = -source.at(r).D + (r % 7);
    source.DataChanged();
    EXPECT_EQ(order(ours()), order(&reference));

    source.fill(120, 99);  // another count
    EXPECT_EQ(ours()->rowCount(), 120);
    EXPECT_EQ(order(ours()), order(&reference));

    // Only a few rows change.
    source.at(5).D = 1e9;
    source.at(6).D = -1e9;
    // This announces rows 5 and 6 alone, without a reset, so keys kept from the earlier sort must
    // be renewed for a partial change as well. Both new values lie far outside the generated range
    // of -5 to 7.25, which puts the records at the two ends.
    emit source.dataChanged(source.index(5, 0), source.index(6, source.columnCount() - 1));
    EXPECT_EQ(order(ours()), order(&reference));
    EXPECT_EQ(order(ours()).front(), 6);
    EXPECT_EQ(order(ours()).back(), 5);
}

TEST_F(GridSorting, NaNAndMissingValuesHaveFixedPlaces) {
    struct TSparse : TCustomDynAryDataSource<double> {
        TSparse() { AddColumn(1, "v"); }
        QVariant DoGetValue(int r, int) const override {
            double v = FRecordArray.at(static_cast<size_t>(r));
            // -999 stands for a missing value in this source. NaN compares unequal to it and is
            // passed on as a number.
            return v == -999 ? QVariant() : QVariant(v);
        }
        void set(std::vector<double> v) {
            SetCount(static_cast<int>(v.size()));
            std::copy(v.begin(), v.end(), FRecordArray.begin());
            DataChanged();
        }
    } sparse;
    const double nan = std::nan("");
    // NaN is neither less than nor greater than any number, so a plain comparison gives it no
    // consistent place. The negative infinity checks that NaN sorts even before the smallest
    // number.
    sparse.set({3, nan, -999, 1, -HUGE_VAL, nan, 2, -999});
    QTableView grid;
    TTableViewHelper h(&grid);
    h.SetDataSource(&sparse);
    h.SortProxy()->sort(0, Qt::AscendingOrder);
    EXPECT_EQ(order(h.SortProxy()), (std::vector<int>{1, 5, 4, 3, 6, 0, 2, 7})) << "NaN first, missing last";
    h.SortProxy()->sort(0, Qt::DescendingOrder);
    // The groups are reversed but the ties are not: 2 stays before 7 among the missing values, and
    // 1 before 5 among the NaNs.
    EXPECT_EQ(order(h.SortProxy()), (std::vector<int>{2, 7, 0, 6, 3, 4, 1, 5}));
}

TEST_F(GridSorting, OneReadServesEveryRoleOfACell) {
    // Sorting first keeps the reads for the sort keys out of the count taken below.
    ours()->sort(2);
    QModelIndex cell = ours()->index(0, 2);  // GBK name
    QModelRoleData roles[] = {QModelRoleData(Qt::FontRole),
                              QModelRoleData(Qt::TextAlignmentRole),
                              QModelRoleData(Qt::ForegroundRole),
                              QModelRoleData(Qt::DisplayRole),
                              QModelRoleData(TCustomDataSourceBase::ValueRole),
                              QModelRoleData(TCustomDataSourceBase::RecordIndexRole)};
    source.reads = 0;
    ours()->multiData(cell, roles);
    EXPECT_EQ(source.reads, 1);
    // Asking for each role singly must give the same answers. This has to follow the count check,
    // because these calls read the source again.
    for (const QModelRoleData& d : roles) EXPECT_EQ(d.data(), cell.data(d.role())) << d.role();
    EXPECT_EQ(roles[3].data().toString(),
              QString::fromStdString(platform::gbkToUtf8(source.at(order(ours())[0]).Name.toStdString())));

    QModelIndex number = ours()->index(0, 1);
    // The same array is used again, so values left from the name cell have to be overwritten. A
    // numeric cell is aligned to the right.
    ours()->multiData(number, roles);
    EXPECT_EQ(roles[1].data().toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    // An invalid index must clear each entry, not leave the previous cell's values standing.
    ours()->multiData(QModelIndex(), roles);
    for (const QModelRoleData& d : roles) EXPECT_FALSE(d.data().isValid());
}
