// The hot-sector panels loaded by name: the movement phrases as a table, the request texts byte
// for byte against the server's table, the panes, the sector table and the sector detail filled
// from replies, and the double-clicks that ask for them or open articles.
#include "Neskar.Plugin.h"
#include "Neskar.Plugin_2.h"

#include "Global.h"
#include "GridCardView.h"
#include "JMWData.h"
#include "TestSupport.h"
#include "cjkFonts.h"
#include "gbkText.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>

namespace {

using pluginhost::gbk;
using pluginhost::TSent;

}  // namespace

// The cases pin two rules: which band a change falls in, and that the record index runs through
// the band's phrases and then starts over. With x = 2.5 there are five phrases, so index 5 gives
// the first again; with x = 4 there are six, and index 6 does.
TEST(Neskar, MovementPhrasesByBandAndPosition) {
    // The edges matter: 3 already belongs to the stronger rise and 2.999 does not, while -3 and -6
    // still belong to the milder fall and -3.01 and -6.01 to the next one. Zero and NaN have no
    // phrase.
    struct Case {
        double x;
        std::vector<const char*> phrases;  // at record indexes 0, 1, 2 ...
    } cases[] = {
        {2.5, {"微幅上涨", "小幅上扬", "稳步攀升", "悄然拉抬", "震荡爬升", "微幅上涨"}},
        {4, {"急速拉升", "大幅上涨", "急速上扬", "快速上涨", "大幅拉升", "盘中拉高", "急速拉升"}},
        {6, {"强势上攻", "快速飙升", "强势井喷", "发力狂拉", "一飞冲天", "强势上攻"}},
        {3, {"急速拉升"}},
        {2.999, {"微幅上涨"}},
        {0.01, {"微幅上涨"}},
        {0, {"", "", "", "", "", "", ""}},
        {-0.01, {"小幅下挫", "微幅下跌", "小幅滑落", "今日回调", "微幅下调", "小幅下挫"}},
        {-3, {"小幅下挫"}},
        {-3.01, {"大幅下跌", "急速下挫", "快速下行", "展开调整", "盘中急挫", "大幅下跌"}},
        {-6, {"大幅下跌"}},
        {-6.01, {"大幅暴跌", "盘中狂跌", "加速下行", "深幅下调", "大幅跳水", "大幅暴跌"}},
        {std::nan(""), {""}},
    };
    for (const auto& c : cases)
        for (size_t r = 0; r < c.phrases.size(); ++r)
            EXPECT_EQ(NeskarPhrase(c.x, int(r)), QString::fromUtf8(c.phrases[r])) << c.x << " at " << r;
}

TEST(Neskar, RequestTextsMatchTheServersTable) {
    const QString code = QStringLiteral("BK0007");
    // The order must be that of the server's table, because the vectors are compared whole. The
    // flag true asks for the cache text, and the sector code must equal the one given to
    // tableTexts.
    const std::vector<std::string> mine = {
        gbk(TPluginNeskar::RequestText(0, 16, QString(), true)),
        gbk(TPluginNeskar::RequestText(0, 16)),
        gbk(TPluginNeskar::RequestText(2, 16, QString(), true)),
        gbk(TPluginNeskar::RequestText(2, 16)),
        gbk(TPluginNeskar::RequestText(3, 16, code)),
        gbk(TPluginNeskar::RequestText(4, 16, code)),
        gbk(TPluginNeskar_2::RequestText(16, true)),
        gbk(TPluginNeskar_2::RequestText(16)),
    };
    EXPECT_EQ(mine, pluginhost::tableTexts("热点解密", "BK0007"));
    // Other levels: the fixed cache texts keep 16, the sector texts carry the level.
    EXPECT_EQ(TPluginNeskar::RequestText(0, 8), QStringLiteral("sp_JMW_热点解密 4,8"));
    EXPECT_EQ(TPluginNeskar::RequestText(0, 8, QString(), true), QStringLiteral("sp_JMW_热点解密 4,16"));
    // The cache flag changes nothing for a sector text: the level stays 8.
    EXPECT_EQ(TPluginNeskar::RequestText(3, 8, QStringLiteral("BK1"), true),
              QStringLiteral("sp_JMW_热点解密 5,8,'BK1'"));
    // A quote in the code is doubled, so a'b becomes 'a''b' and stays within the SQL literal.
    EXPECT_EQ(TPluginNeskar::RequestText(4, 8, QStringLiteral("a'b")),
              QStringLiteral("sp_JMW_热点解密 9,8,'a''b'"));
    EXPECT_EQ(TPluginNeskar::RequestText(3, 8, QStringLiteral("  ")), QString());
    EXPECT_EQ(TPluginNeskar::RequestText(1, 16), QString());
    EXPECT_EQ(TPluginNeskar_2::RequestText(8), QStringLiteral("sp_JMW_热点解密 10,8"));
}

namespace {

// Loading is left to each test rather than to SetUp, because one test runs without the article
// plug-in.
class NeskarPlugins : public pluginhost::TPluginHostTest {
protected:
    void SetUp() override {
        testsupport::webEngineApp();
        InstallCjkFontSubstitutes();
        TPluginHostTest::SetUp();
    }
    // The articles (tag 1, or a gap), then the two panels (tags 2 and 3).
    void load(bool AWithArticles) {
        if (AWithArticles)
            pluginhost::load("Nimbrel", "TPluginArticles");
        else
            pluginhost::loadNothing("Nimbrel");
        neskar = pluginhost::load("Neskar", "TPluginNeskar");
        neskar2 = pluginhost::load("Neskar", "TPluginNeskar_2");
    }
    static void reply(TPluginBase* p, int ACmd, const QString& AText) { pluginhost::reply(p, ACmd, AText); }
    // Goes through CellText, so the rows hold the text a card displays, with computed phrases and
    // number formats, not the raw values.
    static QStringList cards(TGridCardView* AView) {
        QStringList out;
        for (int r = 0; r < AView->DataSource()->GetRecordCount(); ++r) {
            QStringList row;
            for (int k = 0; k < int(AView->Rows().size()); ++k) row << AView->CellText(r, k);
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    static QStringList cells(QTableView* AView) { return pluginhost::shownRows(AView); }
    // The plug-ins' windows as they stand (null when not made or closed).
    static TColumnGridForm* window(TPluginBase* APlugin, TPluginForm* (TPanelPluginBase::*AField)() const) {
        // The getter comes as a member pointer so that one function serves the pane, table and
        // detail windows. The result is null for a plug-in that is no panel and for a window that
        // is not there, as a dynamic_cast of null gives null.
        auto* panel = dynamic_cast<TPanelPluginBase*>(APlugin);
        return panel ? dynamic_cast<TColumnGridForm*>((panel->*AField)()) : nullptr;
    }
    // Each call asks the plug-in again, since replies create the table and detail windows during a
    // test.
    TColumnGridForm* pane() const { return window(neskar, &TPanelPluginBase::GridFormWindow); }
    TColumnGridForm* table() const { return window(neskar, &TPanelPluginBase::TableFormWindow); }
    TColumnGridForm* detail() const { return window(neskar, &TPanelPluginBase::DetailFormWindow); }
    TColumnGridForm* reports() const { return window(neskar2, &TPanelPluginBase::GridFormWindow); }
    TPluginBase* neskar = nullptr;
    TPluginBase* neskar2 = nullptr;
};

const QString kSectors =
    QStringLiteral("BK01Г有色金属Г6.50ГΕBK02Г半导体Г4ГΕBK03Г券商Г2.5ГΕBK04Г银行Г0ГΕBK05Г煤炭Г-3ГΕ");
const QString kTable = QStringLiteral(
    "BK01Г有色金属Г6.5Г紫金矿业Г洛阳钼业ГΕBK03Г券商Г2.5Г中信证券Г华泰证券ГΕBK05Г煤炭Г-3Г中国神华Г陕西煤业ГΕ");

}  // namespace

TEST_F(NeskarPlugins, ThePaneShowsSectorsWithTheirPhrases) {
    load(true);
    ASSERT_NE(neskar, nullptr);
    ASSERT_NE(neskar2, nullptr);
    for (TPluginBase* p : {neskar, neskar2}) {
        EXPECT_TRUE(p->GetSupport(pstGrid));
        EXPECT_TRUE(p->GetSupport(pstThreadExec));
        for (auto t : {pstTable, pstList, pstDetail, pstCommand}) EXPECT_FALSE(p->GetSupport(t));
    }
    // This reply must come before GetGridForm. That it causes no request shows below, where the
    // timer's request is the only entry in sent.
    reply(neskar, 0, kSectors);  // no pane yet: dropped
    ASSERT_NE(neskar->GetGridForm(), nullptr);
    neskar->DoTimer(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 0, QStringLiteral("sp_JMW_热点解密 4,16")}}));
    reply(neskar, 0, kSectors);
    // A phrase depends on both change and record index: 半导体 has 4 at index 1 and so gets the
    // second phrase of its band, 煤炭 has -3 at index 4 and gets the fifth. A change of 0 leaves the
    // phrase empty but still prints 0.00%.
    EXPECT_EQ(cards(pane()->Cards(0)),
              (QStringList{QStringLiteral("有色金属|强势上攻|6.50%"), QStringLiteral("半导体|大幅上涨|4.00%"),
                           QStringLiteral("券商|稳步攀升|2.50%"), QStringLiteral("银行||0.00%"),
                           QStringLiteral("煤炭|微幅下调|-3.00%")}));
    // This pane keeps grave accents as they are.
    reply(neskar, 0, QStringLiteral("BK01`有色`1`") + QChar(0x0395));
    // Without a field mark the text forms no valid row, so the five earlier records are gone and
    // nothing replaces them.
    EXPECT_EQ(pane()->Source(0)->GetRecordCount(), 0);

    // Left double-click: the table; any other button nothing.
    sent.clear();
    pane()->DblClick(0, 0, Qt::RightButton);
    EXPECT_TRUE(sent.empty());
    pane()->DblClick(0, 0, Qt::LeftButton);
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 2, QStringLiteral("sp_JMW_热点解密 6,16")}}));
}

TEST_F(NeskarPlugins, TableRowsOpenTheSectorDetailWithItsArticles) {
    load(true);
    ASSERT_NE(neskar, nullptr);
    // Articles alone make no detail window.
    reply(neskar, 4, QStringLiteral("2Г7001Г标题ГГΕ"));
    EXPECT_EQ(detail(), nullptr);
    reply(neskar, 2, kTable);
    TColumnGridForm* fmNeskarTable = table();
    ASSERT_NE(fmNeskarTable, nullptr);
    EXPECT_EQ(fmNeskarTable->windowTitle(), QStringLiteral("热点直击"));
    EXPECT_EQ(cells(fmNeskarTable->Grid(0)),
              (QStringList{QStringLiteral("有色金属|6.50|紫金矿业"), QStringLiteral("券商|2.50|中信证券"),
                           QStringLiteral("煤炭|-3.00|中国神华")}));
    sent.clear();
    fmNeskarTable->DblClick(0, 1);
    // Row 1 is BK03. One double-click sends two requests, the sector first and its articles
    // second. The order suits the replies, as reply 3 makes the detail window that reply 4 fills.
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 3, QStringLiteral("sp_JMW_热点解密 5,16,'BK03'")},
                                        {2, 4, QStringLiteral("sp_JMW_热点解密 9,16,'BK03'")}}));
    reply(neskar, 3, QStringLiteral("BK03Г券商Г2.5Г31Г4ГΕ"));
    TColumnGridForm* fmNeskarDetail = detail();
    ASSERT_NE(fmNeskarDetail, nullptr);
    EXPECT_EQ(fmNeskarDetail->windowTitle(), QStringLiteral("相关信息"));
    EXPECT_EQ(cards(fmNeskarDetail->Cards(0)), QStringList{QStringLiteral("券商|2.50|31|4")});
    reply(neskar, 4, QStringLiteral("2Г7001Г券商：中信证券受资金追捧Г2020-03-04 10:20ГΕ5Г7002Г无日期ГxГΕ"));
    TColumnDataSource* articles = fmNeskarDetail->Source(C_NESKAR_ARTICLES);
    ASSERT_EQ(articles->GetRecordCount(), 2);
    // The unreadable date x is stored as 0, and the grid shows 0 as an empty cell.
    EXPECT_EQ(articles->Value(1, 2).toDouble(), 0) << "a date that is no date";
    EXPECT_EQ(cells(fmNeskarDetail->Grid(C_NESKAR_ARTICLES)),
              (QStringList{QStringLiteral("03-04|券商：中信证券受资金追捧"), QStringLiteral("|无日期")}));
    // The article of a row goes to the article plug-in (tag 1) with its own table and number.
    sent.clear();
    fmNeskarDetail->DblClick(C_NESKAR_ARTICLES, 1);
    // The first field of an article row becomes the first number of the request and the second
    // field the article number, here 5 and 7002.
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 8, QStringLiteral("sp_JMW_显示文章 5,7002")}}));
    sent.clear();
    // Row 7 lies past the two articles and -1 before the first row; both are ignored.
    fmNeskarDetail->DblClick(C_NESKAR_ARTICLES, 7);
    fmNeskarTable->DblClick(0, -1);
    EXPECT_TRUE(sent.empty());

    fmNeskarDetail->resize(360, 260);
    fmNeskarDetail->show();
    fmNeskarTable->resize(360, 200);
    fmNeskarTable->show();
    testsupport::settle();
    QDir().mkpath(QStringLiteral("artifacts/neskar"));
    EXPECT_TRUE(fmNeskarDetail->grab().save(QStringLiteral("artifacts/neskar/detail.png")));
    EXPECT_TRUE(fmNeskarTable->grab().save(QStringLiteral("artifacts/neskar/table.png")));
}

TEST_F(NeskarPlugins, ArticleDateShowsTheTimeForToday) {
    // The form is made directly, so no plug-in is loaded, and the pointer that owns it here
    // deletes it.
    std::unique_ptr<TColumnGridForm> form(NewNeskarDetail());
    const TGridColumn& date = *form->Source(C_NESKAR_ARTICLES)->ColumnOfTag(1);
    // 2026-12-17 is day 46373 after 1899-12-30.
    const double today = 46373 + 0.5;
    // 10.0 / 24 + 20.0 / 1440 is 10:20 on the same day, while 46372 + 0.25 is six o'clock on the
    // day before, so only its date shows.
    EXPECT_EQ(GridCellText(date, 46373 + 10.0 / 24 + 20.0 / 1440, 0, today), QStringLiteral("10:20"));
    EXPECT_EQ(GridCellText(date, 46372 + 0.25, 0, today), QStringLiteral("12-16"));
    EXPECT_EQ(GridCellText(date, 0.0, 0, today), QString());
}

TEST_F(NeskarPlugins, ReportPaneOpensReportsInTheSkinnedPage) {
    load(true);
    ASSERT_NE(neskar2, nullptr);
    ASSERT_NE(neskar2->GetGridForm(), nullptr);
    neskar2->DoTimer(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{3, 0, QStringLiteral("sp_JMW_热点解密 10,16")}}));
    // Here the grave accent does separate fields, unlike in the sector pane, while the row end
    // stays U+0395.
    reply(
        neskar2, 0,
        QStringLiteral("9001`浦发银行研究报告`业绩稳健`中信证券`Ε9002`贵州茅台研究报告`提价预期`国泰君安`Ε"));
    TColumnGridForm* fmNeskar_Neskar = reports();
    EXPECT_EQ(cards(fmNeskar_Neskar->Cards(0)),
              (QStringList{QStringLiteral("浦发银行研究报告|业绩稳健|中信证券"),
                           QStringLiteral("贵州茅台研究报告|提价预期|国泰君安")}));
    sent.clear();
    fmNeskar_Neskar->DblClick(0, 1);
    // Stops the test before sent[0] is read if nothing was sent. Reports go out as command 9,
    // where the other article lists use 8.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Tag, 1);
    EXPECT_EQ(sent[0].ID, 9);
    EXPECT_EQ(sent[0].SQL, QStringLiteral("sp_JMW_显示文章 2,9002"));
    fmNeskar_Neskar->resize(240, 200);
    fmNeskar_Neskar->show();
    testsupport::settle();
    QDir().mkpath(QStringLiteral("artifacts/neskar"));
    EXPECT_TRUE(fmNeskar_Neskar->grab().save(QStringLiteral("artifacts/neskar/reports.png")));
}

TEST_F(NeskarPlugins, WithoutTheArticlePluginDoubleClicksDoNothing) {
    load(false);
    ASSERT_NE(neskar2, nullptr);
    // The windows must exist before the double-clicks: the report pane is requested ahead of its
    // reply, and reply 3 precedes reply 4, since articles alone make no detail window.
    neskar2->GetGridForm();
    reply(neskar2, 0, QStringLiteral("9001`标题`副`来源`Ε"));
    reply(neskar, 2, kTable);
    reply(neskar, 3, QStringLiteral("BK03Г券商Г2.5Г31Г4ГΕ"));
    reply(neskar, 4, QStringLiteral("2Г7001Г标题Г2020-03-04ГΕ"));
    sent.clear();
    reports()->DblClick(0, 0);
    detail()->DblClick(C_NESKAR_ARTICLES, 0);
    EXPECT_TRUE(sent.empty());
}
