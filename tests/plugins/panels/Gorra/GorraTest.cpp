// The overseas-market tables: request texts byte for byte against the server's table, the row
// parser and cell texts, the menu entries (the count is the highest index), and the tables
// filled from replies with their bands, columns and number styles.
#include "Gorra.Plugin.h"

#include "Global.h"
#include "GridBandedTableView.h"
#include "TestSupport.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QDir>

using namespace pluginhost;

// Both sides are GBK bytes, so a difference in spacing or encoding fails too. The order counts as
// well: the concept table's text stands before the premium table's.
TEST(Gorra, RequestTextsMatchTheServersTable) {
    EXPECT_EQ(tableTexts("外围行情"), (std::vector<std::string>{gbk(GorraRequest(C_GORRA_CMD_GNG)),
                                                                gbk(GorraRequest(C_GORRA_CMD_AHDB))}));
    // The level stays the literal 16 whatever the user's level.
    Global().G_UserLv = 3;
    // With the user at level 3, a text built from the user's level would end in 1,3.
    EXPECT_EQ(GorraRequest(C_GORRA_CMD_AHDB), QString::fromUtf8("sp_JMW_外围行情 1,16"));
    Global().G_UserLv = 0;
    // 0 and 3 lie just outside the two commands and give no text.
    EXPECT_TRUE(GorraRequest(0).isEmpty());
    EXPECT_TRUE(GorraRequest(3).isEmpty());
}

TEST(Gorra, RowsParseTrimmedWithNumbersDefaultingToZero) {
    // The flag picks the ten-field or the nine-field reading. In the last row "x" and "--" are not
    // numbers and the fields after "--" are missing, so all of them read 0, while the code in the
    // fifth field still lands in its place: empty fields keep their position.
    struct Case {
        bool premium;
        const char* row;
        TGorraRec want;
    } cases[] = {
        {true,
         " 00700 Г 腾讯 Г412.800Г1.25Г600000Г浦发银行Г8.12Г-0.49Г1.05Г12.34ГΕ",
         {"00700", "腾讯", 412.8, 1.25, "600000", "浦发银行", 8.12, -0.49, 1.05, 12.34}},
        // The concept table reads nine fields: a tenth is ignored.
        {false,
         "BABAГ阿里巴巴Г88.120Г-2.10Г000001Г平安银行Г10.00Г0.30Г-2.40Г99.99ГΕ",
         {"BABA", "阿里巴巴", 88.12, -2.1, "000001", "平安银行", 10.0, 0.3, -2.4, 0}},
        // Empty and broken numbers read 0; missing fields read empty.
        {true, "HKГГxГГ600001ГГ--ГΕ", {"HK", "", 0, 0, "600001", "", 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // A new record for each case, so no value of the row before can hide a field that was not
        // set.
        TGorraRec r;
        GorraParseRow(c.premium, &r, QString::fromUtf8(c.row));
        EXPECT_EQ(r.HCode, c.want.HCode) << c.row;
        EXPECT_EQ(r.HName, c.want.HName) << c.row;
        EXPECT_DOUBLE_EQ(r.HPrice, c.want.HPrice) << c.row;
        EXPECT_DOUBLE_EQ(r.HRise, c.want.HRise) << c.row;
        EXPECT_EQ(r.Code, c.want.Code) << c.row;
        EXPECT_EQ(r.Name, c.want.Name) << c.row;
        EXPECT_DOUBLE_EQ(r.Price, c.want.Price) << c.row;
        EXPECT_DOUBLE_EQ(r.Rise, c.want.Rise) << c.row;
        EXPECT_DOUBLE_EQ(r.V1, c.want.V1) << c.row;
        EXPECT_DOUBLE_EQ(r.V2, c.want.V2) << c.row;
    }
}

TEST(Gorra, CellTextsAndTheValueEachColumnIsColouredBy) {
    const TGorraRec r{"00700", "腾讯", 412.8, 0, "600000", "浦发银行", 8.126, -0.49, 1.05, 12.345};
    const struct {
        int tag;
        const char* text;
        double styleValue;
    } cases[] = {
        {TfmGorraTable::tagHCode, "00700", 0},    {TfmGorraTable::tagHName, "腾讯", 0},
        {TfmGorraTable::tagHPrice, "412.800", 0}, {TfmGorraTable::tagHRise, "0.00", 0},
        {TfmGorraTable::tagCode, "600000", 0},    {TfmGorraTable::tagName, "浦发银行", 0},
        {TfmGorraTable::tagPrice, "8.13", -0.49}, {TfmGorraTable::tagRise, "-0.49", -0.49},
        {TfmGorraTable::tagV1, "1.05", 1.05},     {TfmGorraTable::tagV2, "12.35", 12.345},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GorraCellText(r, c.tag), QString::fromUtf8(c.text)) << c.tag;
        // Codes and names are not coloured by a number, so the 0 in their table entries is not
        // checked.
        if (c.tag != TfmGorraTable::tagHCode && c.tag != TfmGorraTable::tagHName &&
            c.tag != TfmGorraTable::tagCode && c.tag != TfmGorraTable::tagName) {
            EXPECT_DOUBLE_EQ(GorraStyleValue(r, c.tag), c.styleValue) << c.tag;
        }
    }
}

namespace {

class GorraWindows : public TPluginHostTest {
protected:
    // The base SetUp creates the plug-in list, so load can only come after it. The application
    // comes first because the skins and windows need it.
    void SetUp() override {
        testApp();
        useBuiltInSkins();
        TPluginHostTest::SetUp();
        plugin = load("Gorra", "TPluginGorra");
        ASSERT_NE(plugin, nullptr);
    }
    // This name hides the free function inside the class, hence the qualified call.
    void reply(int cmd, const char* utf8) { pluginhost::reply(plugin, cmd, QString::fromUtf8(utf8)); }
    static QStringList row(TfmGorraTable* form, int r) {
        QStringList out;
        QAbstractItemModel* m = form->cxGrid1BandedTableView1->model();
        for (int c = 0; c < m->columnCount(); ++c) out << m->index(r, c).data().toString();
        return out;
    }
    // The style the window gives a cell, by column tag.
    static TGridStyle* style(TfmGorraTable* form, int tag, int record) {
        TGridStyle* s = nullptr;
        form->GetStyle(form->cxGrid1BandedTableView1, tag, record, s);
        return s;
    }
    TPluginBase* plugin = nullptr;
};

// The signs are mixed on purpose of the style checks: in the first record Hong Kong is flat while
// the A share falls, in the second Hong Kong falls while the A share rises. A column coloured by
// the wrong share would get the wrong style.
const char* kAH =
    "00700Г腾讯Г412.800Г0.00Г600000Г浦发银行Г8.12Г-0.49Г1.05Г12.34ГΕ"
    "02318Г中国平安Г45.100Г-1.20Г601318Г中国平安Г50.30Г2.10Г1.22Г-3.50ГΕ";

}  // namespace

// Covers the menu from its entries to the windows: each entry opens its table and asks once, and
// the tables differ in size, columns and captions.
TEST_F(GorraWindows, CountIsTheHighestIndexAndEachEntryOpensOneTable) {
    IPluginCommand* cmds = Supports<IPluginCommand>(plugin);
    ASSERT_NE(cmds, nullptr);
    EXPECT_TRUE(plugin->GetSupport(pstCommand));
    for (TPluginsSupportType t : {pstGrid, pstTable, pstList, pstDetail, pstThreadExec})
        EXPECT_FALSE(plugin->GetSupport(t)) << int(t);
    // Entries run from 0 to GetCount: two entries, count 1.
    EXPECT_EQ(cmds->GetCount(), 1);
    EXPECT_TRUE(cmds->GetEnabled(0));
    // 2 and -1 are the first indexes outside the range on either side.
    EXPECT_EQ(cmds->GetCommand(2), nullptr);
    EXPECT_EQ(cmds->GetCommand(-1), nullptr);
    const char* captions[] = {"中国概念股", "AH股对比"};
    std::vector<TSent> expected;
    // The loop includes GetCount itself; with < the second entry would be skipped.
    for (int i = 0; i <= cmds->GetCount(); ++i) {
        PPluginCommand c = cmds->GetCommand(i);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->Capton, QString::fromUtf8(captions[i]));
        EXPECT_EQ(c->ID, 0);
        // Chosen twice: one window, one request.
        c->Call(c->ID, nullptr, 0);
        c->Call(c->ID, nullptr, 0);
        // The tag is 1 because the plug-in is the first in its list, and the command is the
        // entry's index plus one.
        expected.push_back({1, i + 1, GorraRequest(i + 1)});
    }
    // Comparing the whole list also catches a second request from the repeated call.
    EXPECT_EQ(sent, expected);
    ASSERT_NE(fmGorraGNG, nullptr);
    ASSERT_NE(fmGorraAHDB, nullptr);
    EXPECT_EQ(fmGorraGNG->windowTitle(), QString::fromUtf8("中国概念股"));
    EXPECT_EQ(fmGorraAHDB->windowTitle(), QString::fromUtf8("AH股对比"));
    EXPECT_EQ(fmGorraGNG->size(), QSize(657, 326));
    EXPECT_EQ(fmGorraAHDB->size(), QSize(778, 326));
    // Bands and columns: the concept table has no premium column.
    QAbstractItemModel* gng = fmGorraGNG->cxGrid1BandedTableView1->model();
    QAbstractItemModel* ah = fmGorraAHDB->cxGrid1BandedTableView1->model();
    EXPECT_EQ(gng->columnCount(), 9);
    EXPECT_EQ(ah->columnCount(), 10);
    EXPECT_EQ(gng->headerData(8, Qt::Horizontal).toString(), QString::fromUtf8("当日涨幅对比"));
    EXPECT_EQ(ah->headerData(8, Qt::Horizontal).toString(), QString::fromUtf8("对比"));
    EXPECT_EQ(ah->headerData(9, Qt::Horizontal).toString(), QString::fromUtf8("溢价率"));
    TGridBandedHeader* bands = fmGorraAHDB->cxGrid1BandedTableView1->BandedHeader();
    ASSERT_EQ(bands->BandCount(), 3);
    EXPECT_EQ(bands->BandCaption(0), QString::fromUtf8("港股"));
    EXPECT_EQ(bands->BandCaption(1), QString::fromUtf8("A股"));
    EXPECT_EQ(bands->BandCaption(2), QString::fromUtf8("其它"));
    // Four Hong Kong columns, four of the A share, then the comparison and the premium.
    const int wantBand[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(bands->ColumnBand(c), wantBand[c]) << c;

    // The plug-in frees its windows with it.
    delete Plugins;
    // TearDown deletes the list again; without the null it would free it twice.
    Plugins = nullptr;
    EXPECT_EQ(fmGorraGNG, nullptr);
    EXPECT_EQ(fmGorraAHDB, nullptr);
}

// OpenTable takes the menu index, so 1 opens the table whose replies come under command 2.
TEST_F(GorraWindows, RepliesFillTheirTableWithNumbersStyledByTheirRise) {
    TPluginGorra::OpenTable(1);
    reply(C_GORRA_CMD_AHDB, kAH);
    ASSERT_EQ(fmGorraAHDB->ds->GetRecordCount(), 2);
    EXPECT_EQ(row(fmGorraAHDB, 1), (QStringList{"02318", "中国平安", "45.100", "-1.20", "601318", "中国平安",
                                                "50.30", "2.10", "1.22", "-3.50"}));
    // Column 2 is a price and stands to the right. The name in column 1 has no alignment of its
    // own, so the role answers an invalid value.
    EXPECT_EQ(fmGorraAHDB->ds->data(fmGorraAHDB->ds->index(0, 2), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(fmGorraAHDB->ds->data(fmGorraAHDB->ds->index(0, 1), Qt::TextAlignmentRole).isValid());

    // HRise 0: the Hong Kong price and rise stand in the plain number style whatever the A share
    // did; the A share's columns follow its own fall.
    TfmGorraTable* f = fmGorraAHDB;
    // Reference styles for no change, a rise and a fall, asked from the same window. The two
    // checks against plain matter: if all were one style, the comparisons below would pass
    // whatever the window chose.
    TGridStyle* plain = f->GetStyle_RiseFall(0, sttNormal);
    TGridStyle* rise = f->GetStyle_RiseFall(1, sttNormal);
    TGridStyle* fall = f->GetStyle_RiseFall(-1, sttNormal);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(rise, plain);
    ASSERT_NE(fall, plain);
    // The price is 412.8, but the rise of 0.00 decides.
    EXPECT_EQ(style(f, TfmGorraTable::tagHPrice, 0), plain);
    EXPECT_EQ(style(f, TfmGorraTable::tagHRise, 0), plain);
    EXPECT_EQ(style(f, TfmGorraTable::tagPrice, 0), fall);
    EXPECT_EQ(style(f, TfmGorraTable::tagRise, 0), fall);
    // The comparison and premium columns follow their own values, here 1.05 and 12.34, though the
    // A share fell.
    EXPECT_EQ(style(f, TfmGorraTable::tagV1, 0), rise);
    EXPECT_EQ(style(f, TfmGorraTable::tagV2, 0), rise);
    // In the second record the signs turn: -1.20 for Hong Kong, 2.10 for the A share, -3.50 for
    // the premium.
    EXPECT_EQ(style(f, TfmGorraTable::tagHPrice, 1), fall);
    EXPECT_EQ(style(f, TfmGorraTable::tagPrice, 1), rise);
    EXPECT_EQ(style(f, TfmGorraTable::tagV2, 1), fall);
    // Code and name columns take fixed styles by kind, whatever the numbers in the row.
    EXPECT_EQ(style(f, TfmGorraTable::tagHCode, 0), f->Styles[stCode][sttNormal]);
    EXPECT_EQ(style(f, TfmGorraTable::tagName, 1), f->Styles[stName][sttNormal]);

    // The picture goes to a folder below the working directory. Only the saving is checked, not
    // what the picture shows.
    f->show();
    QDir().mkpath("artifacts/gorra");
    EXPECT_TRUE(f->grab().save("artifacts/gorra/ahdb.png"));

    // The reply of the concept table while it is closed goes nowhere; no table opens for it.
    reply(C_GORRA_CMD_GNG, kAH);
    EXPECT_EQ(fmGorraGNG, nullptr);
    // A reply with no complete row leaves the table empty.
    reply(C_GORRA_CMD_AHDB, "00700Г腾讯Г412.800");
    // The two rows from before are gone too, so the reply was taken as an empty list and not
    // ignored.
    EXPECT_EQ(fmGorraAHDB->ds->GetRecordCount(), 0);
    // Unknown commands send and change nothing.
    sent.clear();
    EXPECT_EQ(plugin->CallCmd(0, nullptr, 0), 0);
    EXPECT_EQ(plugin->CallCmd(3, nullptr, 0), 0);
    EXPECT_TRUE(sent.empty());
}

// Closing has to free the window and clear its global pointer, or the menu would take the table as
// open and send nothing.
TEST_F(GorraWindows, ClosingATableLetsTheMenuOpenAndAskAgain) {
    TPluginGorra::OpenTable(0);
    reply(C_GORRA_CMD_GNG, kAH);
    EXPECT_EQ(fmGorraGNG->ds->GetRecordCount(), 2);
    // The reply carries 12.34 as its tenth field, which this table leaves unread.
    EXPECT_EQ(fmGorraGNG->ds->GetRecords(0).V2, 0);  // nine fields only
    fmGorraGNG->close();
    // The window need not be gone when close returns, so the test waits for the pointer to clear.
    ASSERT_TRUE(testsupport::waitUntil([] { return fmGorraGNG == nullptr; }));
    // Drops the request of the first opening, so the comparison below sees only the second.
    sent.clear();
    TPluginGorra::OpenTable(0);
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 1, GorraRequest(1)}}));
    // The new window starts without the two rows of the closed one.
    EXPECT_EQ(fmGorraGNG->ds->GetRecordCount(), 0);
}
