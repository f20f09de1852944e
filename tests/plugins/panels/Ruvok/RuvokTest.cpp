// The stock-index futures plug-in loaded by name: request texts byte for byte against the
// server's table, the quote rows' computed rise and its styles, the pane's menu opening the
// three windows, and the article lists reaching the article plug-in.
#include "Ruvok.Plugin.h"

#include "Global.h"
#include "GridCardView.h"
#include "JMWData.h"
#include "TestSupport.h"
#include "WebFormBase.h"
#include "cjkFonts.h"
#include "gbkText.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWebEngineView>

namespace {

using pluginhost::gbk;
using pluginhost::TSent;

}  // namespace

TEST(Ruvok, RequestTextsMatchTheServersTable) {
    // The fill column's value is the empty literal.
    const std::vector<std::string> table = pluginhost::tableTexts("股指期货", "");
    // The loop builds the texts in command order, 0 to 3, which must be the order of the server's
    // table.
    std::vector<std::string> mine;
    for (int cmd = 0; cmd <= 3; ++cmd) mine.push_back(gbk(TPluginRuvok::RequestText(cmd, 16)));
    EXPECT_EQ(mine, table);
    EXPECT_EQ(TPluginRuvok::RequestText(2, 8), QStringLiteral("sp_JMW_股指期货 2,8,''"));
    EXPECT_EQ(TPluginRuvok::RequestText(4, 16), QString());
}

TEST(Ruvok, QuoteRowsComputeTheirRise) {
    // The rise is the last price less the previous close, and the range is that rise in percent of
    // the previous close: 3010 - 3000 = 10, and 10 * 100 / 3000 is about 0.33. A previous close of
    // 0 gives range 0 instead of a division by zero, and an unreadable price counts as 0, hence
    // -3000 and -100.
    struct Case {
        const char* row;
        double rise, range;
    } cases[] = {
        {"IF2612Г沪深300指数期货2612Г3010Г2990Г3020Г2980Г3000ГΕ", 10, 10 * 100.0 / 3000},
        {"IF2701Г次月Г2950Г2990Г3020Г2940Г3000ГΕ", -50, -50 * 100.0 / 3000},
        {"IF2703Г无前收Г3010Г2990Г3020Г2980Г0ГΕ", 3010, 0},
        {"IF2706Г坏数Гx Г2990Г3020Г2980Г3000ГΕ", -3000, -100},
    };
    for (const auto& c : cases) {
        TGridRow r;
        ParseGridRow(RuvokQuoteColumns(), &r, QString::fromUtf8(c.row));
        EXPECT_DOUBLE_EQ(r.Values[C_RUVOK_RISE].toDouble(), c.rise) << c.row;
        EXPECT_DOUBLE_EQ(r.Values[C_RUVOK_RISE_RANGE].toDouble(), c.range) << c.row;
    }
}

namespace {

class RuvokPlugin : public pluginhost::TPluginHostTest {
protected:
    void SetUp() override {
        testsupport::webEngineApp();
        InstallCjkFontSubstitutes();
        // A site nothing answers on: the page fails on its own, the table does not care.
        SetInfoSiteUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        TPluginHostTest::SetUp();
        pluginhost::load("Nimbrel", "TPluginArticles");
        plugin = pluginhost::load("Ruvok", "TPluginRuvok");
    }
    void TearDown() override {
        TPluginHostTest::TearDown();
        // Puts the empty address back after the host is torn down, so the test address does not
        // carry over to other tests.
        SetInfoSiteUrl(QUrl());
    }
    void reply(int ACmd, const QString& AText) { pluginhost::reply(plugin, ACmd, AText); }
    static QStringList cells(QTableView* AView) { return pluginhost::shownRows(AView); }
    TColumnGridForm* pane() const {
        auto* panel = dynamic_cast<TPanelPluginBase*>(plugin);
        return panel ? dynamic_cast<TColumnGridForm*>(panel->GridFormWindow()) : nullptr;
    }
    TPluginBase* plugin = nullptr;
};

// The first field of each row is the card's ID. IDs 1 to 3 name a window and 4 names none.
const QString kPane = QStringLiteral(
    "1`股指期货`期指实时行情`主力合约一览`Ε2`期指研报`机构观点`策略周报`Ε"
    "3`期指学院`入门知识`套期保值`Ε4`其他`x`y`Ε");

}  // namespace

TEST_F(RuvokPlugin, PaneCardsOpenTheWindowTheirIdNames) {
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->GetSupport(pstGrid));
    EXPECT_TRUE(plugin->GetSupport(pstThreadExec));
    EXPECT_FALSE(plugin->GetSupport(pstTable));
    EXPECT_EQ(Plugins->FindPlugin(QStringLiteral("TPluginRuvok"))->PluginClass->PluginName(),
              QStringLiteral("重要指数"));
    ASSERT_NE(plugin->GetGridForm(), nullptr);
    plugin->DoTimer(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 0, QStringLiteral("sp_JMW_股指期货 0,16,''")}}));
    reply(0, kPane);
    TGridCardView* view = pane()->Cards(0);
    ASSERT_EQ(view->DataSource()->GetRecordCount(), 4);
    EXPECT_EQ(view->CellText(2, 0) + view->CellText(2, 1) + view->CellText(2, 2),
              QStringLiteral("期指学院入门知识套期保值"));
    // The rows stand in ID order, so card index plus one is both the ID and the expected command.
    // Clearing sent in each pass leaves only that card's request.
    for (int card = 0; card < 4; ++card) {
        sent.clear();
        pane()->DblClick(0, card);
        if (card < 3)
            EXPECT_EQ(sent, (std::vector<TSent>{{2, card + 1, TPluginRuvok::RequestText(card + 1, 16)}}))
                << card;
        else
            EXPECT_TRUE(sent.empty()) << "a card with ID 4";
    }
}

TEST_F(RuvokPlugin, QuoteWindowShowsTheTableAndTheSitesPage) {
    ASSERT_NE(plugin, nullptr);
    // No double-click is needed: the reply itself makes the window and sets the global pointer.
    reply(1, QStringLiteral("IF2612Г沪深300指数期货2612Г3010Г2990Г3020Г2980Г3000ГΕ"
                            "IF2701Г沪深300指数期货2701Г2950Г3010Г3020Г2940Г3000ГΕ"));
    ASSERT_NE(fmRuvok_Index, nullptr);
    EXPECT_EQ(fmRuvok_Index->windowTitle(), QStringLiteral("股指期货"));
    // The rise and its range are not in the reply. They are computed from it and appear in the
    // fourth and last cells: 2950 - 3000 = -50, and -50 * 100 / 3000 rounds to -1.67.
    EXPECT_EQ(
        cells(fmRuvok_Index->Grid(0)),
        (QStringList{
            QStringLiteral("IF2612|沪深300指数期货2612|3010.00|10.00|2990.00|3020.00|2980.00|3000.00|0.33"),
            QStringLiteral(
                "IF2701|沪深300指数期货2701|2950.00|-50.00|3010.00|3020.00|2940.00|3000.00|-1.67")}));
    ASSERT_NE(RuvokPage(fmRuvok_Index), nullptr);
    EXPECT_EQ(RuvokPage(fmRuvok_Index)->url(), QUrl(QStringLiteral("http://127.0.0.1:9/IF/?css=jmw2010")));
    // Styles: rise of 10 in the rise style for 最新, 涨跌, 涨幅; 开盘 2990 below 3000 falls.
    TPluginBase::InitStyles(fmRuvok_Index);
    // The columns' tags in order.
    enum : int { tagCode = 1, tagName, tagLast, tagRise, tagOpen, tagHigh, tagLow, tagYClose, tagRiseRange };
    // Prices are styled against the previous close of 3000: open 2990 and low 2980 fall, high 3020
    // rises. In record 1 the open of 3010 rises while the rise of -50 falls. The previous close
    // itself keeps the plain number style.
    struct Case {
        int tag, record;
        TGridStyle* style;
    } cases[] = {
        {tagCode, 0, fmRuvok_Index->Styles[stCode][sttNormal]},
        {tagName, 0, fmRuvok_Index->Styles[stName][sttNormal]},
        {tagLast, 0, fmRuvok_Index->Styles[stRise][sttNormal]},
        {tagRise, 0, fmRuvok_Index->Styles[stRise][sttNormal]},
        {tagRiseRange, 0, fmRuvok_Index->Styles[stRise][sttNormal]},
        {tagOpen, 0, fmRuvok_Index->Styles[stFall][sttNormal]},
        {tagHigh, 0, fmRuvok_Index->Styles[stRise][sttNormal]},
        {tagLow, 0, fmRuvok_Index->Styles[stFall][sttNormal]},
        {tagYClose, 0, fmRuvok_Index->Styles[stDefNum][sttNormal]},
        {tagRise, 1, fmRuvok_Index->Styles[stFall][sttNormal]},
        {tagOpen, 1, fmRuvok_Index->Styles[stRise][sttNormal]},
    };
    for (const auto& c : cases) {
        // Starts null, so a column left without a style fails. Pointers are compared, so the very
        // object from Styles is required.
        TGridStyle* got = nullptr;
        fmRuvok_Index->GetStyle(nullptr, c.tag, c.record, got);
        EXPECT_EQ(got, c.style) << c.tag << "/" << c.record;
    }
    // A reply after the window was closed makes it again.
    delete fmRuvok_Index;
    ASSERT_EQ(fmRuvok_Index, nullptr);
    reply(1, QStringLiteral("IF2612Г沪深300指数期货2612Г3010Г2990Г3020Г2980Г3000ГΕ"));
    ASSERT_NE(fmRuvok_Index, nullptr);
    fmRuvok_Index->showNormal();
    fmRuvok_Index->resize(616, 508);
    testsupport::settle();
    // Saving a pixmap creates no directories, so the path is made first.
    QDir().mkpath(QStringLiteral("artifacts/ruvok"));
    EXPECT_TRUE(fmRuvok_Index->grab().save(QStringLiteral("artifacts/ruvok/index.png")));
}

TEST_F(RuvokPlugin, ArticleListsOpenTheirArticles) {
    ASSERT_NE(plugin, nullptr);
    // Both lists take the same reply layout, so one text serves commands 2 and 3. The second row's
    // date x cannot be read and leaves its date cell empty.
    const QString rows = QStringLiteral("8101Г2026-12-16 09:30Г股指期货策略：震荡偏强ГΕ8102ГxГ无日期ГΕ");
    reply(2, rows);
    reply(3, rows);
    ASSERT_NE(fmRuvok_QZYB, nullptr);
    ASSERT_NE(fmRuvok_QZXY, nullptr);
    EXPECT_EQ(fmRuvok_QZYB->windowTitle(), QStringLiteral("期指研报"));
    EXPECT_EQ(fmRuvok_QZXY->windowTitle(), QStringLiteral("期指学院"));
    for (TColumnGridForm* w : {fmRuvok_QZYB, fmRuvok_QZXY}) {
        EXPECT_EQ(cells(w->Grid(0)), (QStringList{QStringLiteral("2026-12-16 09:30|股指期货策略：震荡偏强"),
                                                  QStringLiteral("|无日期")}));
        sent.clear();
        w->DblClick(0, 1);
        EXPECT_EQ(sent, (std::vector<TSent>{{1, 8, QStringLiteral("sp_JMW_显示文章 2,8102")}}));
    }
    fmRuvok_QZYB->showNormal();
    fmRuvok_QZYB->resize(472, 243);
    testsupport::settle();
    QDir().mkpath(QStringLiteral("artifacts/ruvok"));
    EXPECT_TRUE(fmRuvok_QZYB->grab().save(QStringLiteral("artifacts/ruvok/reports.png")));
    // The plug-in closes its windows with it.
    delete Plugins;
    Plugins = nullptr;
    EXPECT_EQ(fmRuvok_QZYB, nullptr);
    EXPECT_EQ(fmRuvok_QZXY, nullptr);
}
