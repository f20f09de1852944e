// The news-column libraries loaded by class name from their own files: panes filled from their
// replies (grave accents and all), the list and item windows docked and reused, the item kinds
// of the index-futures column, articles through the real article plug-in, cell styles, sorting,
// and pictures of the windows under artifacts/newscolumns/.
#include "NewsColumnList.h"

#include "Global.h"
#include "JMWData.h"
#include "TestSupport.h"
#include "WebFormBase.h"
#include "gbkText.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>

namespace {

using pluginhost::TSent;

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The sample rows each pane shows (grave accents where the server writes them).
const char* paneReply(const TNewsColumn& AColumn) {
    // Columns are told apart by address, so a caller must pass the C_News object itself; a copy
    // would fall through to the field-count test. In these texts a grave accent ends each field
    // and Ε ends each record, so the first row here is 31, 1, 0, 0, 2 and three texts.
    if (&AColumn == &C_NewsSelmar)
        return "31`1`0`0`2`沪深300期指`主力合约升水`成交放量`Ε32`0`0`0`1`恒指期货`夜盘走强`持仓增加`Ε";
    if (&AColumn == &C_NewsTavin)
        return "61`600001`浦发银行`年度分红预案`2.5`1`10.5`Ε62`000002`万科A`回购进展`-1.2`0`8.1`Ε";
    if (&AColumn == &C_NewsZHJJ) return "71`公告一`要点一`摘要一`Ε72`公告二`要点二`摘要二`Ε";
    // A column not named above whose pane has five fields gets five-field rows. What remains falls
    // through to the seven-field index rows, which a new column with another field count would
    // also receive.
    if (AColumn.Pane.Fields.size() == 5)
        return "41`0`券商观点`市场情绪回暖`关注量能`Ε42`0`机构晨报`两市震荡`板块轮动`Ε";
    return "11`1`0`0`上证指数`收涨0.8%`站上年线`Ε12`1`0`1`深证成指`收跌0.3%`量能不足`Ε13`0`0`1`创业板指`平收`"
           "观望`Ε";
}

// Fixture for the column plug-ins. The base class supplies the plug-in host and the list of sent
// requests; this class adds a scratch cache folder, a tab widget to dock into and the named styles
// the cell checks look up.
class NewsPanels : public pluginhost::TPluginHostTest {
protected:
    // The cache path is switched before the base class sets up, so nothing loaded later sees the
    // user's own folder. The slash is added by hand because the path's text ends without one. The
    // tab widget starts with one chart page, so a count of 3 later means chart, list and item.
    void SetUp() override {
        testsupport::webEngineApp();
        savedCache = Global().G_Path_Cache;
        Global().G_Path_Cache = QString::fromStdString((scratch.path() / "Cache").string()) + "/";
        TPluginHostTest::SetUp();
        site = new QTabWidget;
        site->addTab(new QWidget, u("图表"));
        for (const char* name :
             {"Table默认", "Table标题2", "Table标题1", "灰Song", "Table日期", "Table默认利多",
              "Table默认利空", "Table名称", "Table名称利多", "Table涨利多", "Table跌利多"})
            StyleRepository().Add(u(name));
    }
    // The base class goes first, while the tab widget that docked windows live in still exists.
    // Some tests call TearDown and SetUp themselves in a loop; the two must stay paired, because
    // the framework runs one more TearDown at the end and site keeps its old address until SetUp
    // replaces it.
    void TearDown() override {
        TPluginHostTest::TearDown();
        delete site;
        Global().G_Path_Cache = savedCache;
    }
    // The article plug-in first (tag 1) or its empty place, then the column's plug-in (tag 2).
    TNewsColumnPlugin* load(const TNewsColumn& AColumn, bool AWithArticles = true) {
        // Both branches fill the first place in the plug-in list. Skipping it when articles are
        // not wanted would move the column up to tag 1 and break the expected requests, which
        // count on tag 2.
        if (AWithArticles)
            pluginhost::load("Nimbrel", "TPluginArticles");
        else
            pluginhost::loadNothing("Nimbrel");
        auto* p = dynamic_cast<TNewsColumnPlugin*>(pluginhost::load(AColumn.Library, AColumn.ClassName));
        if (p) p->SetDetailDockSite(site);
        return p;
    }
    static void reply(TPluginBase* p, int cmd, const char* textUtf8) {
        pluginhost::reply(p, cmd, QString::fromUtf8(textUtf8));
    }
    // The cast gives null for a null form as well as for a window without these parts, so callers
    // can pass on whatever the plug-in returns.
    static TNewsWindowParts* parts(TPluginForm* f) { return dynamic_cast<TNewsWindowParts*>(f); }
    // The text of every cell, row by row ("a|b|c").
    static QStringList cells(TPluginForm* f) {
        // An empty list can mean no window, a window without the parts, or no records. Tests that
        // expect emptiness therefore check the window itself separately.
        QStringList out;
        TNewsWindowParts* w = parts(f);
        if (!w) return out;
        for (int r = 0; r < w->ds->GetRecordCount(); ++r) {
            QStringList row;
            // Records count from 0 but cell tags from 1, hence the + 1. A window with three cells
            // reads tags 1 to 3 and gives a line such as 上证指数|收涨0.8%|站上年线.
            for (size_t c = 0; c < w->Window().Cells.size(); ++c)
                row << w->ds->DoGetValue(r, int(c) + 1).toString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    static void shoot(QWidget* w, const QString& name, QSize size) {
        QDir().mkpath(QStringLiteral("artifacts/newscolumns"));
        w->resize(size);
        // The widget is shown and pending events are run before the grab, so that the new size has
        // reached the layout. The folder is relative to the working directory, and a picture that
        // can't be saved does not fail the test.
        w->show();
        QCoreApplication::processEvents();
        w->grab().save(QStringLiteral("artifacts/newscolumns/") + name + QStringLiteral(".png"));
    }

    // One folder serves the whole test, including the TearDown and SetUp pairs inside loops, so
    // files written in one round are still there in the next.
    ScratchDir scratch{"newspanels"};
    QString savedCache;
    QTabWidget* site = nullptr;
};

}  // namespace

TEST_F(NewsPanels, EveryColumnRefreshesAndFillsItsPaneFromGraveAccentedReplies) {
    for (const TNewsColumn* c : NewsColumns()) {
        // The framework has already run SetUp once. Undoing it and starting afresh gives each
        // column a new host, with its own tags and an empty tab widget, instead of adding to the
        // list of the column before.
        TearDown();
        SetUp();
        TNewsColumnPlugin* p = load(*c);
        ASSERT_NE(p, nullptr) << c->ClassName;
        EXPECT_EQ(p->NextTimer(), 0.0);
        ASSERT_NE(p->GetGridForm(), nullptr);
        TPluginForm* pane = p->GridFormWindow();
        EXPECT_EQ(pane->objectName(), QString::fromLatin1(c->Pane.Name));
        // The timer runs the refresh command: the pane's text at the user's level.
        p->DoTimer(nullptr);
        TPanelRequest r;
        // The expected text is built by NewsRequest for level 16 and no item, so this shows that
        // the timer sends what the column's table describes. The literal texts are pinned by the
        // tests further down.
        ASSERT_TRUE(NewsRequest(*c, c->RefreshCmd, 16, 0, r));
        EXPECT_EQ(sent, (std::vector<TSent>{{2, c->RefreshCmd, r.SQL}})) << c->ClassName;
        EXPECT_GT(p->NextTimer(), 0.0);
        reply(p, c->RefreshCmd, paneReply(*c));
        const QStringList shown = cells(pane);
        EXPECT_GE(shown.size(), 2) << c->ClassName;
        // 0x60 is the grave accent. One left in a cell would mean that a field mark had been taken
        // for text.
        for (const QString& row : shown) EXPECT_FALSE(row.contains(QChar(0x60))) << c->ClassName;
        shoot(pane, QString::fromLatin1(c->Pane.Name), QSize(300, 210));
        // A second reply replaces the rows, it does not add to them.
        reply(p, c->RefreshCmd, paneReply(*c));
        EXPECT_EQ(cells(pane), shown) << c->ClassName;
        // The pane of the article column answers only its own command.
        if (c == &C_NewsZHJJ) {
            // The commands that mean pane, list and item for other columns must do nothing here,
            // neither as requests nor, for 0, as a reply. This column's pane is filled by command
            // 3 in the article test below.
            sent.clear();
            for (int cmd : {0, 1, 2}) EXPECT_EQ(p->CallCmd(cmd, nullptr, 0), 0);
            reply(p, 0, paneReply(*c));
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(p->TableFormWindow(), nullptr);
        }
    }
}

TEST_F(NewsPanels, PaneTextsAndHighlightsOfTheIndexColumn) {
    TNewsColumnPlugin* p = load(C_NewsPomret);
    ASSERT_NE(p, nullptr);
    p->GetGridForm();
    reply(p, 0, paneReply(C_NewsPomret));
    TPluginForm* pane = p->GridFormWindow();
    // The leading numbers of each record stay out of the cells. They drive the highlights instead:
    // the first two records carry 1 in the second field and differ in the fourth, 0 and 1, while
    // the third has 0 in the second field.
    EXPECT_EQ(cells(pane), (QStringList{u("上证指数|收涨0.8%|站上年线"), u("深证成指|收跌0.3%|量能不足"),
                                        u("创业板指|平收|观望")}));
    auto* stock = dynamic_cast<TPluginStockFormBase*>(pane);
    ASSERT_NE(stock, nullptr);
    TGridStyle* good = StyleRepository().Find(u("Table默认利多"));
    TGridStyle* bad = StyleRepository().Find(u("Table默认利空"));
    TGridStyle* normal = StyleRepository().Find(u("Table默认"));
    // The styles must exist before they are compared. With a missing name both sides could be null
    // and the checks below would pass without proving anything.
    ASSERT_TRUE(good && bad && normal);
    // UserGroup 1 and Flag off: good; 1 and on: bad; 0: normal whatever the flag.
    for (int tag : {1, 2, 3}) {
        EXPECT_EQ(parts(pane)->CellStyle(tag, 0), good) << tag;
        EXPECT_EQ(parts(pane)->CellStyle(tag, 1), bad) << tag;
        EXPECT_EQ(parts(pane)->CellStyle(tag, 2), normal) << tag;
    }
    // A list reply with grave accents is read as it comes: no row ends, no rows.
    reply(p, 1, "1`0`2026-12-17 09:00`0`标题`Ε");
    // The list window is made by the reply even though no record could be read from it, so
    // existence and emptiness are checked apart.
    ASSERT_NE(p->TableFormWindow(), nullptr);
    EXPECT_TRUE(cells(p->TableFormWindow()).isEmpty());
}

TEST_F(NewsPanels, ListAndItemDockAndAreReusedAndAClosedPaneDropsItsReply) {
    TNewsColumnPlugin* p = load(C_NewsPomret);
    ASSERT_NE(p, nullptr);
    p->GetGridForm();
    reply(p, 0, paneReply(C_NewsPomret));
    auto* pane = dynamic_cast<TPanelGridForm*>(p->GridFormWindow());
    sent.clear();
    // The signal is emitted directly, which tests the path from the pane's handler to the request
    // without depending on mouse positions. The request carries the level, 16, and no item.
    emit pane->cvCards->doubleClicked(pane->cvCards->model()->index(0, 0));
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 1, u("sp_JMW_重要指数 2,16")}}));
    // The date column depends on the current day: a row of today shows its time, 09:35, another
    // day shows month and day, 2025-01-02 giving 01-02, and an empty date stays empty. The first
    // row must therefore be built from today's date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const std::string list = ("501Г0Г" + today +
                              " 09:35:10Г0Г沪指午后翻红ГΕ502Г0Г2025-01-02 08:00Г0Г两市成交放量ГΕ"
                              "503Г0ГГ0Г无日期ГΕ")
                                 .toStdString();
    reply(p, 1, list.c_str());
    auto* table = dynamic_cast<TPanelTableForm*>(p->TableFormWindow());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->windowTitle(), u("重要指数"));
    EXPECT_EQ(cells(table), (QStringList{u("09:35|沪指午后翻红"), u("01-02|两市成交放量"), u("|无日期")}));
    EXPECT_EQ(site->currentWidget(), table);
    EXPECT_TRUE(table->tvTable->horizontalHeader()->isHidden());
    EXPECT_EQ(table->tvTable->columnWidth(0), 76);

    sent.clear();
    // Row 1 is the second record, whose first field is 502. That ID is not shown in the list but
    // ends the item request.
    emit table->tvTable->doubleClicked(table->tvTable->model()->index(1, 1));
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 2, u("sp_JMW_重要指数 1,16,502")}}));
    reply(p, 2, "两市成交放量Г本站Г2026-12-16 14:05Г成交额突破万亿Г券商Г银行ГΕ");
    TPluginForm* detail = p->DetailFormWindow();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->windowTitle(), u("详细内容"));
    EXPECT_EQ(cells(detail), QStringList{u("两市成交放量|本站|12-16|成交额突破万亿|券商|银行")});
    EXPECT_EQ(site->count(), 3);
    // The item card: a fixed caption column without separator, the date beside the source, a
    // two-line memo, the falling plate beside the rising one.
    auto* card = dynamic_cast<TPanelDetailForm*>(detail);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->cvCards->Options().CaptionWidth, 34);
    EXPECT_TRUE(card->cvCards->Options().CaptionSeparator.isNull());
    std::vector<std::pair<int, bool>> placed;
    for (const TCardRow& row : card->cvCards->Rows()) placed.emplace_back(row.MemoLines, row.SameLine);
    EXPECT_EQ(placed, (std::vector<std::pair<int, bool>>{
                          {0, false}, {0, false}, {0, true}, {2, false}, {0, false}, {0, true}}));
    // Six rows take five lines: the title, the source with the date beside it, the memo's two
    // lines, and the two plates sharing one, so 1 + 1 + 2 + 1 = 5. The 2 is added once for the
    // whole card.
    EXPECT_EQ(card->cvCards->CardSize().height(), 2 + 5 * card->cvCards->RowHeight());
    shoot(site, QStringLiteral("pomret_dock"), QSize(500, 220));

    // Another item replaces the rows of the same window; double-clicking the pane again
    // refreshes the same list and brings its page back.
    reply(p, 2, "另一条Г来源Г2026-12-16Г要点Г甲Г乙ГΕ");
    EXPECT_EQ(p->DetailFormWindow(), detail);
    EXPECT_EQ(cells(detail).size(), 1);
    EXPECT_TRUE(cells(detail)[0].startsWith(u("另一条|")));
    // An empty text still counts as a reply. It clears the rows but keeps the window and its page,
    // so the same pointer and a count of 3 are expected.
    reply(p, 1, "");
    EXPECT_EQ(p->TableFormWindow(), table);
    EXPECT_EQ(site->count(), 3);
    EXPECT_TRUE(cells(table).isEmpty());

    // The pane closed (the layout dropped it): its late reply goes nowhere.
    delete p->GridFormWindow();
    reply(p, 0, paneReply(C_NewsPomret));
    EXPECT_EQ(p->GridFormWindow(), nullptr);
}

TEST_F(NewsPanels, IndexFuturesItemsOpenInTheWindowOfTheirKind) {
    TNewsColumnPlugin* p = load(C_NewsSelmar);
    ASSERT_NE(p, nullptr);
    // The field after the title decides the kind: 2 sends the item request as command 2 to the
    // index texts, 1 sends it as command 3 to the futures texts. The third record ends before that
    // field.
    reply(p, 1, "901Г0Г2026-12-16 09:00Г0Г指数条目Г2ГΕ902Г0Г2026-12-16 10:00Г0Г期货条目Г1ГΕ903Г0ГГ0Г缺列ГΕ");
    auto* table = dynamic_cast<TPanelTableForm*>(p->TableFormWindow());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->windowTitle(), u("外盘透视"));
    struct Case {
        int row;
        TSent sent;
    } cases[] = {
        {0, {2, 2, u("sp_JMW_重要指数 1,16,901")}},
        {1, {2, 3, u("sp_JMW_重要期货 1,16,902")}},
        {2, {2, 3, u("sp_JMW_重要期货 1,16,903")}},  // no kind: a futures item
    };
    for (const auto& c : cases) {
        sent.clear();
        emit table->tvTable->doubleClicked(table->tvTable->model()->index(c.row, 0));
        EXPECT_EQ(sent, std::vector<TSent>{c.sent}) << c.row;
    }
    // Both item windows read this same eight-field reply but show different parts of it. The first
    // shows fields six and seven, 涨 and 跌, the second shows field eight, 聚焦, and neither shows the
    // fifth.
    const char* item = "题Г源Г2026-12-16 09:00Г要点Г四Г涨Г跌Г聚焦ГΕ";
    reply(p, 2, item);
    TPluginForm* first = p->DetailFormWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("fmSelmarDetail"));
    EXPECT_EQ(cells(first), QStringList{u("题|源|12-16|要点|涨|跌")});
    const int pages = site->count();
    reply(p, 3, item);
    TPluginForm* second = p->DetailFormWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), QStringLiteral("fmSelmarDetail2"));
    EXPECT_EQ(cells(second), QStringList{u("题|源|12-16|要点|聚焦")});
    EXPECT_EQ(site->count(), pages) << "one item window at a time";
    reply(p, 2, item);
    // The window is recognised by its object name and not by the earlier pointer, because the
    // second kind had taken over the single item page in between.
    EXPECT_EQ(p->DetailFormWindow()->objectName(), QStringLiteral("fmSelmarDetail"));
    EXPECT_EQ(site->count(), pages);
}

TEST_F(NewsPanels, ArticlesOpenThroughTheArticlePluginOrNotAtAll) {
    for (bool withArticles : {true, false}) {
        TearDown();
        SetUp();
        // The commentary item's "查看" button: article 8 of table 2.
        TNewsColumnPlugin* cravo = load(C_NewsCravo, withArticles);
        ASSERT_NE(cravo, nullptr);
        // The item reply is delivered without a request before it; the window opens from the reply
        // alone. The cells don't follow the order of the fields: the author comes before the
        // source, the 1 is shown as 看空, and 查看 is the button's own text. The ID 5021 is not shown
        // but goes into the article request.
        reply(cravo, 2, "5021Г题目Г2026-12-16 09:00Г来源Г作者Г1Г点评内容ГΕ");
        auto* detail = dynamic_cast<TPanelDetailForm*>(cravo->DetailFormWindow());
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(cells(detail), QStringList{u("题目|12-16|作者|来源|看空|点评内容|查看")});
        EXPECT_EQ(detail->cvCards->Options().CaptionWidth, 0) << "as wide as its widest caption";
        shoot(site, QStringLiteral("cravo_detail"), QSize(420, 260));
        const QRect button = detail->cvCards->CellRect(0, 6);
        // An empty rectangle would send the click somewhere else, and the round without the
        // article plug-in would then pass for the wrong reason.
        ASSERT_FALSE(button.isEmpty());
        sent.clear();
        // A click elsewhere on the card opens nothing.
        for (int row : {6, 0}) {
            const QPointF at = detail->cvCards->CellRect(0, row).center();
            // A click needs both halves, with the button still held in the press and no longer
            // held in the release. They go to the viewport because that is the widget which
            // receives the mouse in a scrolling view.
            QMouseEvent press(QEvent::MouseButtonPress, at, detail->cvCards->viewport()->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, detail->cvCards->viewport()->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(detail->cvCards->viewport(), &press);
            QCoreApplication::sendEvent(detail->cvCards->viewport(), &release);
        }
        if (withArticles)
            EXPECT_EQ(sent, (std::vector<TSent>{{1, 8, u("sp_JMW_显示文章 2,5021")}}));
        else
            EXPECT_TRUE(sent.empty());
        TearDown();
        SetUp();

        // The morning-meeting list opens articles itself and sends nothing of its own.
        TNewsColumnPlugin* sabrel = load(C_NewsSabrel, withArticles);
        ASSERT_NE(sabrel, nullptr);
        reply(sabrel, 1, "801Г2026-12-16 07:30Г晨会纪要一ГΕ802Г2026-12-15 07:30Г晨会纪要二ГΕ");
        auto* table = dynamic_cast<TPanelTableForm*>(sabrel->TableFormWindow());
        ASSERT_NE(table, nullptr);
        sent.clear();
        // The request expected below has tag 1, so it comes from the article plug-in and not from
        // this column. Its ID, 802, is the first field of the second record.
        emit table->tvTable->doubleClicked(table->tvTable->model()->index(1, 1));
        if (withArticles)
            EXPECT_EQ(sent, (std::vector<TSent>{{1, 8, u("sp_JMW_显示文章 2,802")}}));
        else
            EXPECT_TRUE(sent.empty());
        TearDown();
        SetUp();

        // The announcement-article cards: the skinned article page, command 9.
        TNewsColumnPlugin* zhjj = load(C_NewsZHJJ, withArticles);
        ASSERT_NE(zhjj, nullptr);
        zhjj->GetGridForm();
        reply(zhjj, 3, paneReply(C_NewsZHJJ));
        auto* pane = dynamic_cast<TPanelGridForm*>(zhjj->GridFormWindow());
        sent.clear();
        emit pane->cvCards->doubleClicked(pane->cvCards->model()->index(1, 0));
        if (withArticles)
            EXPECT_EQ(sent, (std::vector<TSent>{{1, 9, u("sp_JMW_显示文章 2,72")}}));
        else
            EXPECT_TRUE(sent.empty());
    }
}

TEST_F(NewsPanels, AnnouncementListStylesByKindAndSortsByTheFieldBehindAnEmptyCell) {
    TNewsColumnPlugin* p = load(C_NewsTavin);
    ASSERT_NE(p, nullptr);
    // The fields are ID, code, name, kind of notice, rise, tag and price. A price of 0 blanks both
    // the price and the rise, so the first record shows neither although its rise is 2.5. Shown
    // numbers get two decimals, 8.1 becoming 8.10.
    reply(p, 1,
          "1Г600001Г浦发银行Г分红Г2.5Г0Г0ГΕ"
          "2Г000002Г万科A Г回购Г-1.5Г1Г8.1ГΕ"
          "3Г600003Г东北高速Г中标Г10.25Г0Г4.4ГΕ");
    auto* table = dynamic_cast<TPanelTableForm*>(p->TableFormWindow());
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->tvTable->horizontalHeader()->isHidden());
    EXPECT_EQ(cells(table),
              (QStringList{u("浦发银行|||分红"), u("万科A|8.10|-1.50|回购"), u("东北高速|4.40|10.25|中标")}));
    // Tag 1 and a fall: name in the good name style, price and rise in the good fall style.
    TNewsWindowParts* w = parts(table);
    // CellStyle takes the cell's tag, counted from 1, and then the record, counted from 0. Record
    // 1 is the one with tag 1 and a rise of -1.5.
    EXPECT_EQ(w->CellStyle(1, 1), StyleRepository().Find(u("Table名称利多")));
    EXPECT_EQ(w->CellStyle(2, 1), StyleRepository().Find(u("Table跌利多")));
    EXPECT_EQ(w->CellStyle(3, 1), StyleRepository().Find(u("Table跌利多")));
    EXPECT_EQ(w->CellStyle(1, 0), StyleRepository().Find(u("Table名称")));
    // Sorting by the rise orders by the rise, also for the row whose rise is not shown.
    QSortFilterProxyModel* proxy = TTableViewHelper(table->tvTable).SortProxy();
    ASSERT_NE(proxy, nullptr);
    // Column 2 is the rise. The order must be -1.5, 2.5, 10.25: comparing the shown texts would
    // misplace the blank cell, and comparing digits as text would put 10.25 before 2.5.
    proxy->sort(2, Qt::AscendingOrder);
    QStringList names;
    // Names are read through the proxy because sorting changes its row order and not that of the
    // records behind it.
    for (int r = 0; r < proxy->rowCount(); ++r) names << proxy->index(r, 0).data().toString();
    EXPECT_EQ(names, (QStringList{u("万科A"), u("浦发银行"), u("东北高速")}));
    EXPECT_EQ(proxy->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    shoot(site, QStringLiteral("tavin_list"), QSize(480, 180));
}

TEST_F(NewsPanels, MorningMeetingPagesGoThroughTheWebPageWindows) {
    const std::filesystem::path pages = scratch.path() / "pages";
    SetWebPageFolder(QString::fromStdString(pages.string()));
    TNewsColumnPlugin* p = load(C_NewsSabrel);
    ASSERT_NE(p, nullptr);
    int id = 7304;
    // The item ID is passed as the address of an integer. The length of 1 is not its size in
    // bytes; the whole number 7304 still has to reach the request.
    p->CallCmd(2, &id, 1);
    EXPECT_EQ(sent, (std::vector<TSent>{{2, 2, u("sp_JMW_机构晨会 2, 16,7304")}}));
    // The page window can't be reached through the plug-in, so the application's widgets are
    // searched by type. Only the difference is compared, which keeps windows left from earlier
    // tests out of the result.
    auto webForms = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets()) n += dynamic_cast<TWebForm*>(w) != nullptr;
        return n;
    };
    const int before = webForms();
    reply(p, 2, "<html><body><h3>晨会纪要</h3><p>市场情绪回暖</p></body></html>ГΕ");
    EXPECT_EQ(webForms(), before + 1);
    QFile page(QString::fromStdString((pages / "temp.html").string()));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // The test looks for the fragment inside the file and does not compare the whole, so the page
    // may wrap it in markup of its own.
    EXPECT_TRUE(html.contains(u("<h3>晨会纪要</h3><p>市场情绪回暖</p>"))) << html.toStdString();
    EXPECT_EQ(p->DetailFormWindow(), nullptr) << "no item window of its own";
    SetWebPageFolder(QString());
}
