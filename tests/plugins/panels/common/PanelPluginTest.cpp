// The panel shape across the library border: a test panel plug-in loaded by class name, its
// requests caught by a recording send hook, cached replies laid out by hand in a scratch cache
// folder, replies delivered through WriteData as the dispatcher does, the docked windows in a
// real tab widget, and the article hand-off reaching the real article plug-in.
#include "PanelForms.h"
#include "PanelPlugin.h"
#include "TestPanelPlugin.h"
#include "TestSupport.h"

#include "Global.h"
#include "JMWData.h"
#include "gbkText.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QTabWidget>
#include <QTableView>

#include <cstring>

namespace {

// One recorded request. Equality compares the tag, the command and the text together, so a right
// text sent by the wrong plug-in still fails.
struct TSent {
    int Tag, ID;
    QString SQL;
    bool operator==(const TSent&) const = default;
};
// GoogleTest finds this function through the namespace of TSent, so it has to stay beside the
// type. Without it a failed comparison would not print readable fields.
void PrintTo(const TSent& s, std::ostream* os) {
    *os << "{" << s.Tag << ", " << s.ID << ", " << s.SQL.toStdString() << "}";
}

// The send hook captures nothing and so can't reach the fixture. It records into this one list,
// which outlives single tests and must be cleared in SetUp.
std::vector<TSent>& sent() {
    static std::vector<TSent> v;
    return v;
}

// The clock counts in days, as the 2.0 / 1440.0 in the timer test shows. Expected times are worked
// out from this variable, so its starting value doesn't matter to them.
double g_now = 46000.25;
double fixedNow() {
    return g_now;
}

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class PanelShape : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::webEngineApp();  // the article plug-in shows its pages in Qt WebEngine
        savedCache = Global().G_Path_Cache;
        Global().G_Path_Cache = QString::fromStdString((scratch.path() / "Cache").string()) + "/";
        Global().G_UserLv = 16;
        sent().clear();
        // The hook stands in for the connection. It checks the protocol and the record size before
        // reading the record, then keeps its own copy of the three fields. It is installed before
        // the plug-in list exists, so a request sent while loading would be recorded as well.
        TPluginBase::FSendData = [](QObject*, int protocol, const void* data, int len, const void*, int) {
            EXPECT_EQ(protocol, 1);
            EXPECT_EQ(len, int(sizeof(TJMWData_V1)));
            const auto* r = static_cast<const TJMWData_V1*>(data);
            sent().push_back({r->Tag, r->ID, r->SQL});
        };
        Plugins = new TPluginList();
    }
    // The order matters. The test clock is taken back while the plug-in can still be called, the
    // plug-ins go before the tab widget, and the hook is removed after them, so a request sent
    // during their destruction would still find it. The user level and cache path are shared with
    // other tests and are put back last.
    void TearDown() override {
        if (Plugins)
            if (TPluginLib* entry = Plugins->FindPlugin(QStringLiteral("TTestPanelPlugin"));
                entry && entry->Plugin())
                entry->Plugin()->CallCmd(C_TEST_PANEL_SET_CLOCK, nullptr, 0);
        delete Plugins;
        Plugins = nullptr;
        delete site;
        TPluginBase::FSendData = nullptr;
        Global().G_UserLv = 0;
        Global().G_Path_Cache = savedCache;
    }
    // The article plug-in first when asked (tag 1), then the panel (tag 2).
    TPanelPluginBase* load(bool withArticles = false) {
        // An unloaded entry holds the first place when articles are not wanted. The panel thus has
        // tag 2 either way, which the expected requests rely on.
        Plugins->Add(withArticles
                         ? TPluginLib::Create(QStringLiteral("Nimbrel"), QStringLiteral("TPluginArticles"))
                         : TPluginLib::Unloaded(QStringLiteral("Nimbrel")));
        Plugins->Add(
            TPluginLib::Create(QStringLiteral("TestPanelPlugin"), QStringLiteral("TTestPanelPlugin")));
        TPluginLib* entry = Plugins->FindPlugin(QStringLiteral("TTestPanelPlugin"));
        auto* p = entry ? dynamic_cast<TPanelPluginBase*>(entry->Plugin()) : nullptr;
        // The tab widget is made only once the plug-in is there to dock into it. A failed load
        // returns null, which the tests assert on.
        if (p) {
            site = new QTabWidget;
            site->addTab(new QWidget, u("图表"));
            p->SetDetailDockSite(site);
        }
        return p;
    }
    void cache(const QString& sql, const char* textUtf8) {
        pluginhost::cacheReply(sql, QString::fromUtf8(textUtf8));
    }
    static void reply(TPluginBase* p, int cmd, const char* textUtf8) {
        const std::string t = platform::utf8ToGbk(textUtf8);  // the server's text comes without its zero
        // The length is counted in GBK bytes and not in characters: 甲 counts as two.
        p->WriteData(cmd, t.data(), int(t.size()));
    }
    // Gives the first two fields of each record as a text such as 7|甲. A missing window, another
    // kind of form or one without a data source gives an empty list, the same as no records.
    static QStringList titles(TPluginForm* form) {
        QStringList out;
        auto* panel = dynamic_cast<TPanelFormBase*>(form);
        if (!panel || !panel->DataSource) return out;
        TCustomDataSourceBase* ds = panel->DataSource;
        for (int r = 0; r < ds->GetRecordCount(); ++r)
            out << ds->DoGetValue(r, 1).toString() + QLatin1Char('|') + ds->DoGetValue(r, 2).toString();
        return out;
    }

    ScratchDir scratch{"panelshape"};
    QString savedCache;
    QTabWidget* site = nullptr;
};

}  // namespace

// Only %d takes a value, from left to right. With the single value 5 the text %d,%d becomes 5,%d,
// and a lone percent sign or %s stays as it is.
TEST(PanelRequestText, FillsEachPlaceholderInOrderAndKeepsEverythingElse) {
    struct Case {
        const char* format;
        std::initializer_list<int> values;
        const char* text;
    } cases[] = {
        {"sp_JMW_重要指数 0,%d", {16}, "sp_JMW_重要指数 0,16"},
        {"sp_JMW_重要指数 1,%d,%d", {8, 1234}, "sp_JMW_重要指数 1,8,1234"},
        {"sp_JMW_关键趋势 4,%d, %d", {16, 77}, "sp_JMW_关键趋势 4,16, 77"},
        {"sp_JMW_机构晨会 0, %d", {16}, "sp_JMW_机构晨会 0, 16"},
        {"sp_JMW_x %d,%d", {-3, 0}, "sp_JMW_x -3,0"},
        {"sp_JMW_x %d,%d", {5}, "sp_JMW_x 5,%d"},  // a missing value leaves its placeholder
        {"100% %s %d", {1}, "100% %s 1"},
        {"no placeholder ", {1}, "no placeholder "},
    };
    for (const auto& c : cases) EXPECT_EQ(PanelRequestText(c.format, c.values), u(c.text)) << c.format;
}

TEST(PanelItemID, ReadsTheIntegerAtTheAddressWhateverTheLength) {
    int id = -1;
    // A null address is refused and the caller's variable is left alone, which is why it starts at
    // -1 and not at 0.
    EXPECT_FALSE(PanelItemID(nullptr, id));
    EXPECT_EQ(id, -1);
    // Low byte first, D2 04 00 00 is 210 + 4 * 256 = 1234. The FF and EE around it would spoil the
    // number if the read began one byte early or late. The odd start means the bytes can't simply
    // be read as an aligned integer.
    const unsigned char bytes[6] = {0xFF, 0xD2, 0x04, 0x00, 0x00, 0xEE};  // 1234 at an odd address
    ASSERT_TRUE(PanelItemID(bytes + 1, id));
    EXPECT_EQ(id, 1234);
    const int32_t negative = -7;
    ASSERT_TRUE(PanelItemID(&negative, id));
    EXPECT_EQ(id, -7);
}

TEST_F(PanelShape, SupportsThePaneAndTheTimerOnly) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    for (auto [type, want] : {std::pair{pstGrid, true},
                              {pstThreadExec, true},
                              {pstTable, false},
                              {pstList, false},
                              {pstDetail, false},
                              {pstCommand, false}})
        EXPECT_EQ(p->GetSupport(type), want) << int(type);
    // Asking for the window does not make it; only GetGridForm does. Several tests below rely on
    // this to deliver replies while there is no pane.
    EXPECT_EQ(p->GridFormWindow(), nullptr) << "the pane waits for the host";
    IPluginGrid* grid = p->GetGridForm();
    ASSERT_NE(grid, nullptr);
    TPluginForm* pane = p->GridFormWindow();
    EXPECT_EQ(p->GetGridForm(), grid) << "made once";
    EXPECT_EQ(p->GridFormWindow(), pane);
    EXPECT_EQ(pane->objectName(), QStringLiteral("fmTestPane"));
    EXPECT_EQ(p->NextTimer(), 0.0) << "the first timer pass asks at once";
}

TEST_F(PanelShape, PaneCommandOffersTheLevel16CacheThenSendsTheUsersLevel) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    p->GetGridForm();
    // The X after the last record mark belongs to no record and must not show up as a row. The
    // entry for level 8 in the next line is a decoy: it would appear if the cache were looked up
    // by the user's own level.
    cache(u("sp_JMW_重要指数 0,16"), "1Г缓存`0`ΕX");  // grave accents, as the pane's replies come
    cache(u("sp_JMW_重要指数 0,8"), "2Г不该出现ГΕ");
    for (int level : {16, 8}) {
        sent().clear();
        Global().G_UserLv = level;
        EXPECT_EQ(p->CallCmd(C_PANEL_CMD_PANE, nullptr, 0), 0);
        EXPECT_EQ(titles(p->GridFormWindow()), QStringList{u("1|缓存")}) << level;
        // The cached rows don't replace the request. It still goes out with the real level, so at
        // level 8 the pane shows the level 16 cache while the text sent ends in 0,8.
        EXPECT_EQ(sent(), (std::vector<TSent>{{2, 0, PanelRequestText("sp_JMW_重要指数 0,%d", {level})}}))
            << level;
    }
}

TEST_F(PanelShape, GraveAccentsAreFieldMarksOnlyInThePanesReply) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    p->GetGridForm();
    reply(p, C_PANEL_CMD_PANE, "7`甲`0`Ε8`乙`1`Ε");
    EXPECT_EQ(titles(p->GridFormWindow()), (QStringList{u("7|甲"), u("8|乙")}));
    reply(p, C_PANEL_CMD_PANE, "7Г甲ГΕ");
    EXPECT_EQ(titles(p->GridFormWindow()), QStringList{u("7|甲")}) << "the second reply replaces the first";
    // The table reads its reply as it comes: grave accents are text, so no row ends.
    reply(p, C_PANEL_CMD_TABLE, "7`甲`0`Ε");
    ASSERT_NE(p->TableFormWindow(), nullptr);
    EXPECT_TRUE(titles(p->TableFormWindow()).isEmpty());
    // The accent inside the title must survive. Turning it into a field mark, as is done for the
    // pane, would cut the title off after 带.
    reply(p, C_PANEL_CMD_TABLE, "9Г带`的标题ГΕ");
    EXPECT_EQ(titles(p->TableFormWindow()), QStringList{u("9|带`的标题")});
}

TEST_F(PanelShape, RepliesForWindowsThatDoNotExistAreDropped) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    // The reply must not create the pane. Were it kept for later instead of dropped, its row would
    // appear after GetGridForm below.
    reply(p, C_PANEL_CMD_PANE, "1Г无窗ГΕ");  // the layout never asked for the pane
    EXPECT_EQ(p->GridFormWindow(), nullptr);
    p->GetGridForm();
    EXPECT_TRUE(titles(p->GridFormWindow()).isEmpty()) << "the dropped rows went nowhere";
    // A closed pane: the late reply is dropped, and nothing else happens.
    delete p->GridFormWindow();
    EXPECT_EQ(p->GridFormWindow(), nullptr);
    reply(p, C_PANEL_CMD_PANE, "1Г迟到ГΕ");
    EXPECT_EQ(p->GridFormWindow(), nullptr);
    // Unknown commands do nothing on either side and answer 0.
    sent().clear();
    for (int cmd : {3, 4, 7, -1, 1000}) {
        EXPECT_EQ(p->CallCmd(cmd, nullptr, 0), 0);
        reply(p, cmd, "1Г无ГΕ");
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(p->TableFormWindow(), nullptr);
    EXPECT_EQ(p->DetailFormWindow(), nullptr);
}

TEST_F(PanelShape, TableAndDetailDockAsTheLastPageAndAreReused) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    p->GetGridForm();
    reply(p, C_PANEL_CMD_PANE, "11Г头条ГΕ");
    // A double-click on the pane asks for the table.
    auto* pane = dynamic_cast<TPanelGridForm*>(p->GridFormWindow());
    ASSERT_NE(pane, nullptr);
    sent().clear();
    emit pane->cvCards->doubleClicked(pane->cvCards->model()->index(0, 0));
    EXPECT_EQ(sent(), (std::vector<TSent>{{2, 1, u("sp_JMW_重要指数 2,16")}}));

    reply(p, C_PANEL_CMD_TABLE, "101Г甲ГΕ102Г乙ГΕ");
    TPluginForm* table = p->TableFormWindow();
    ASSERT_NE(table, nullptr);
    // The chart page made in load is the first page and the table the second; the item window
    // makes it three.
    EXPECT_EQ(site->count(), 2);
    EXPECT_EQ(site->currentWidget(), table);
    EXPECT_TRUE(table->isVisibleTo(site));

    // A double-click on the second row asks for its item.
    auto* tv = dynamic_cast<TPanelTableForm*>(table)->tvTable;
    sent().clear();
    emit tv->doubleClicked(tv->model()->index(1, 1));
    // The row's first field, 102, becomes the last number of the request, after the level 16.
    EXPECT_EQ(sent(), (std::vector<TSent>{{2, 2, u("sp_JMW_重要指数 1,16,102")}}));
    reply(p, C_PANEL_CMD_DETAIL, "102Г乙的内容ГΕ");
    TPluginForm* detail = p->DetailFormWindow();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(site->count(), 3);
    EXPECT_EQ(site->currentWidget(), detail);

    // Replies again: the same windows, rows replaced, the last page active again.
    site->setCurrentIndex(0);
    reply(p, C_PANEL_CMD_DETAIL, "103Г丙的内容ГΕ");
    EXPECT_EQ(p->DetailFormWindow(), detail);
    EXPECT_EQ(titles(detail), QStringList{u("103|丙的内容")});
    EXPECT_EQ(site->count(), 3);
    EXPECT_EQ(site->currentIndex(), 2);
    reply(p, C_PANEL_CMD_TABLE, "");
    EXPECT_EQ(p->TableFormWindow(), table);
    EXPECT_TRUE(titles(table).isEmpty()) << "an empty reply empties the list";

    // A closed table comes back on its next reply.
    delete table;
    // The plug-in notices that its window is gone and forgets it. The next reply therefore makes a
    // new one and does not write to the deleted form.
    EXPECT_EQ(p->TableFormWindow(), nullptr);
    reply(p, C_PANEL_CMD_TABLE, "104Г丁ГΕ");
    ASSERT_NE(p->TableFormWindow(), nullptr);
    EXPECT_EQ(titles(p->TableFormWindow()), QStringList{u("104|丁")});
}

TEST_F(PanelShape, DetailCommandWithoutAnItemSendsNothing) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    // The length of 1 is given on purpose with a null address: the missing address decides,
    // whatever the length says.
    EXPECT_EQ(p->CallCmd(C_PANEL_CMD_DETAIL, nullptr, 1), 0);
    EXPECT_TRUE(sent().empty());
    int id = 1234;
    Global().G_UserLv = 8;
    p->CallCmd(C_PANEL_CMD_DETAIL, &id, 1);
    EXPECT_EQ(sent(), (std::vector<TSent>{{2, 2, u("sp_JMW_重要指数 1,8,1234")}}));
}

TEST_F(PanelShape, TimerRunsTheRefreshCommandAndAsksAgainInTwoMinutes) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    // The clock crosses the library border as a plain function address in the data pointer, so it
    // must be an ordinary function with exactly this signature.
    p->CallCmd(C_TEST_PANEL_SET_CLOCK, reinterpret_cast<void*>(&fixedNow), 0);
    p->DoTimer(nullptr);
    EXPECT_EQ(sent(), (std::vector<TSent>{{2, 0, u("sp_JMW_重要指数 0,16")}}));
    // Two minutes are 2 / 1440 of a day. The sum is a floating-point number, hence the comparison
    // that allows for rounding.
    EXPECT_DOUBLE_EQ(p->NextTimer(), g_now + 2.0 / 1440.0);
    // Without a connection nothing goes out, and the next run is still two minutes ahead.
    TPluginBase::FSendData = nullptr;
    // Moving the clock by a whole day makes a stale result visible: if the failed send left the
    // old time in place, the next run would lie in the past.
    g_now += 1;
    p->DoTimer(nullptr);
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_DOUBLE_EQ(p->NextTimer(), g_now + 2.0 / 1440.0);
}

TEST_F(PanelShape, StylesReachEveryWindowThatExists) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    for (const char* name : {"Table默认", "Table标题2", "Table默认利多"}) StyleRepository().Add(u(name));
    p->StyleChanged();  // no window yet: nothing to do, nothing breaks
    p->GetGridForm();
    reply(p, C_PANEL_CMD_PANE, "1Г热Г1ГΕ2Г冷Г0ГΕ");
    reply(p, C_PANEL_CMD_TABLE, "1Г热Г1ГΕ");
    auto* pane = dynamic_cast<TPanelGridForm*>(p->GridFormWindow());
    ASSERT_NE(pane, nullptr);
    // After every reply the style table is filled from the scheme, so the cell styles answer
    // the scheme's entries.
    ASSERT_NE(TPluginBase::GetStyleByName(u("Table默认利多")), nullptr);
    // The same pointer is expected, not an equal style: the form's table refers to the entries of
    // the scheme.
    EXPECT_EQ(pane->Styles[stDefText][sttGood], TPluginBase::GetStyleByName(u("Table默认利多")));
    EXPECT_EQ(pane->cvCards->ContentStyle(), TPluginBase::GetStyleByName(u("Table默认")));
    TGridStyle* style = nullptr;
    // The arguments are the view, the cell's tag and the record. Record 0 has 1 in its third field
    // and gets the good style, record 1 has 0 and gets the normal one. The variable still holds
    // the good style before the second call, so that call has to overwrite it.
    pane->GetStyle(pane->cvCards, 2, 0, style);
    EXPECT_EQ(style, pane->Styles[stDefText][sttGood]);
    pane->GetStyle(pane->cvCards, 2, 1, style);
    EXPECT_EQ(style, pane->Styles[stDefText][sttNormal]);
}

TEST_F(PanelShape, PaneShowsOneCardPerRecordWithCaptionlessCentredRows) {
    TPanelPluginBase* p = load();
    ASSERT_NE(p, nullptr);
    p->GetGridForm();
    reply(p, C_PANEL_CMD_PANE, "1Г沪指震荡ГΕ2Г期指贴水ГΕ");
    auto* pane = dynamic_cast<TPanelGridForm*>(p->GridFormWindow());
    ASSERT_NE(pane, nullptr);
    // Rows() describes the lines on one card, while the model's rows are the records. Two records
    // therefore give one line here and a row count of 2 below.
    ASSERT_EQ(pane->cvCards->Rows().size(), 1u);
    EXPECT_FALSE(pane->cvCards->Rows()[0].ShowCaption);
    // The alignment also holds vertical flags, so it is masked down to its horizontal part before
    // comparing.
    EXPECT_EQ(pane->cvCards->Rows()[0].Alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(pane->cvCards->Options().CardAutoWidth);
    EXPECT_EQ(pane->cvCards->Options().CardIndent, 0);
    EXPECT_EQ(pane->cvCards->Options().SeparatorWidth, 1);
    EXPECT_EQ(pane->cvCards->model()->rowCount(), 2);
    // The card comes first and the line on it second, so this is the title of the second record.
    EXPECT_EQ(pane->cvCards->CellText(1, 0), u("期指贴水"));
}

#ifdef HAVE_ARTICLES
TEST_F(PanelShape, ArticlesOpenThroughTheArticlePluginWhenItIsLoaded) {
    // Both rounds run the same steps from a fresh list, the second with the first place unloaded,
    // so a different outcome can only come from the article plug-in.
    for (bool withArticles : {true, false}) {
        TearDown();
        SetUp();
        TPanelPluginBase* p = load(withArticles);
        ASSERT_NE(p, nullptr);
        reply(p, C_PANEL_CMD_TABLE, "501Г甲ГΕ502Г乙ГΕ");
        auto* tv = dynamic_cast<TPanelTableForm*>(p->TableFormWindow())->tvTable;
        // The article command is given no ID. The current row has to be set first, and the second
        // record's 502 is what ends up in the request.
        tv->setCurrentIndex(tv->model()->index(1, 0));
        sent().clear();
        p->CallCmd(C_TEST_PANEL_ARTICLE, nullptr, 0);
        // The result is fetched by a second command and tells whether the article was handed on.
        // It is checked beside the recorded request so that success can't be reported without one
        // being sent.
        EXPECT_EQ(p->CallCmd(C_TEST_PANEL_ARTICLE_RESULT, nullptr, 0), withArticles ? 1 : 0);
        if (withArticles)
            EXPECT_EQ(sent(), (std::vector<TSent>{{1, 8, u("sp_JMW_显示文章 2,502")}}));
        else
            EXPECT_TRUE(sent().empty());
    }
}
#endif
