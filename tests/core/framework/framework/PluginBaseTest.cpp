// TPluginBase's own behaviour, with plug-in classes of the test program itself.
#include "PluginBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <cmath>

namespace {

// The journal is shared by plug-ins and windows, so the order of entries from different objects
// can be compared in one list.
std::vector<std::string>& events() {
    return journalLines();
}

class TRecordingPlugin : public TPluginBase {
public:
    // Notes the direction, the number and exactly ALen bytes of data, or "-" for null. The answer
    // ACmd + 1 lets a test see that the result is passed back: command 5 must return 6.
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        events().push_back(std::string(AIsSend ? "cmd " : "data ") + std::to_string(ACmd) + " " +
                           (AData ? std::string(static_cast<const char*>(AData), ALen) : std::string("-")));
        return ACmd + 1;
    }
    void StyleChanged() override { events().push_back("style"); }

    using TPluginBase::CreateDetailForm;
    using TPluginBase::CreateTableForm;
    // These return references to the protected pointers, so a test can fill a role directly or put
    // one window into two roles.
    TPluginForm*& detail() { return FDetailForm; }
    TPluginForm*& grid() { return FGridForm; }
    TPluginForm*& table() { return FTableForm; }
    TPluginForm*& list() { return FListForm; }
};

// Leaves Myself as inherited, for the test of the error text.
class TPluginWithoutMyself : public TPluginBase {};

// Declares the detail role and no other, so the same class can show both a role that is found and
// one that is not.
class TfmNamed : public TPluginForm, public IPluginDetail {
    Q_OBJECT
public:
    explicit TfmNamed(QWidget* AOwner = nullptr) : TPluginForm(AOwner) {}
    // The name can still be read here because the QObject base is destroyed only after this body.
    ~TfmNamed() override { events().push_back("destroyed " + objectName().toStdString()); }
};

class TfmOtherKind : public TPluginForm {
    Q_OBJECT
public:
    using TPluginForm::TPluginForm;
};

class PluginBase : public ::testing::Test {
protected:
    // Qt needs the application object before any widget is made. The journal outlives a single
    // test, so it is emptied here.
    void SetUp() override {
        testApp();
        events().clear();
    }
};

}  // namespace

TEST_F(PluginBase, CommandsAndDataBothEndInPluginProc) {
    TRecordingPlugin plugin;
    IPluginBase& intf = plugin;
    EXPECT_EQ(intf.CallCmd(5, const_cast<char*>("xy"), 2), 6);
    // WriteData passes through PluginProc first and StyleChanged after it, which is why "style"
    // comes last. The caller still gets PluginProc's answer, 1003.
    EXPECT_EQ(intf.WriteData(1002, "quote", 5), 1003);
    EXPECT_EQ(events(), (std::vector<std::string>{"cmd 5 xy", "data 1002 quote", "style"}));
}

TEST_F(PluginBase, BaseAnswersAreEmpty) {
    TPluginBase plugin;
    for (TPluginsSupportType t : {pstGrid, pstTable, pstList, pstDetail, pstThreadExec, pstCommand})
        EXPECT_FALSE(plugin.GetSupport(t));
    EXPECT_EQ(plugin.GetGridForm(), nullptr);
    EXPECT_EQ(plugin.GetTableForm(), nullptr);
    EXPECT_EQ(plugin.GetListForm(), nullptr);
    EXPECT_EQ(plugin.GetDetailForm(), nullptr);
    EXPECT_EQ(plugin.CallCmd(1, nullptr, 0), 0);
    EXPECT_EQ(TPluginBase::Version(), "1.0");
    EXPECT_EQ(plugin.GetIndex(), 0) << "a class that is in no plug-in list routes nowhere";
}

TEST_F(PluginBase, FixedFailureTexts) {
    TPluginMetaClassOf<TPluginWithoutMyself> cls("TPluginWithoutMyself");
    // The exception is caught by hand so that its text can be compared; ADD_FAILURE covers the
    // case where nothing is thrown.
    try {
        cls.Myself();
        ADD_FAILURE() << "Myself must raise";
    } catch (const EPluginError& e) {
        EXPECT_STREQ(e.what(), "未override 方法 class function TPluginBase.Myself: PPluginBase; ");
    }
    TPluginBase plugin;
    try {
        plugin.DoTimer(nullptr);
        ADD_FAILURE() << "DoTimer must raise";
    } catch (const EPluginError& e) {
        EXPECT_STREQ(e.what(), "开启了自动执行功能却未重载DoTimer方法");
    }
}

TEST_F(PluginBase, NextTimerAndSendHookState) {
    TPluginBase plugin;
    plugin.SetNextTimer(45000.5);
    EXPECT_EQ(plugin.NextTimer(), 45000.5);
    // The hook is static and thus shared by all plug-ins. With none set, DoSendData reports false
    // instead of calling through null.
    TPluginBase::FSendData = nullptr;
    EXPECT_FALSE(TPluginBase::DoSendData(nullptr, 1, "x", 1, nullptr, 0));
}

TEST_F(PluginBase, CreatePluginFormReplacesOnlyAWindowOfAnotherClass) {
    TPluginForm* var = nullptr;
    TfmOtherKind* other = TPluginBase::CreatePluginForm<TfmOtherKind>(var);
    ASSERT_EQ(var, other);
    // The QPointer turns null when the window is destroyed; the raw pointer "other" must not be
    // used after the next call.
    QPointer<QWidget> otherGuard(other);

    TfmNamed* named = TPluginBase::CreatePluginForm<TfmNamed>(var);
    EXPECT_TRUE(otherGuard.isNull()) << "the window of the other class is freed first";
    EXPECT_EQ(var, named);
    EXPECT_EQ(named->objectName(), "fmNamed") << "component name defaults from the class";
    EXPECT_EQ(TPluginBase::CreatePluginForm<TfmNamed>(var), named) << "same class: returned unchanged";
    delete named;
    EXPECT_EQ(var, nullptr) << "the window clears its variable";
}

TEST_F(PluginBase, DockedDetailWindowBecomesTheActiveLastPage) {
    TRecordingPlugin plugin;
    QTabWidget site;
    site.addTab(new QWidget, "one");
    site.addTab(new QWidget, "two");
    // Starting from the first page makes sure that index 2 below comes from docking the window.
    site.setCurrentIndex(0);
    plugin.SetDetailDockSite(&site);

    TfmNamed* detail = nullptr;
    plugin.CreateDetailForm(detail, true);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(plugin.detail(), detail);
    EXPECT_EQ(site.count(), 3);
    EXPECT_EQ(site.widget(2), detail);
    EXPECT_EQ(site.currentIndex(), 2);
    // The cast is needed because the interface is a second base of the window, so its address can
    // differ from that of the form.
    EXPECT_EQ(plugin.GetDetailForm(), static_cast<IPluginDetail*>(detail));

    site.setCurrentIndex(1);
    TfmNamed* table = nullptr;
    plugin.CreateTableForm(table, true);
    EXPECT_EQ(site.count(), 4);
    EXPECT_EQ(site.currentIndex(), 3);
    EXPECT_EQ(plugin.GetTableForm(), nullptr) << "the window does not declare the table role";
}

// The windows are made in the reverse of the expected order, so the result can't come from the
// order of creation. Each gets its own name, which its destructor writes to the journal.
TEST_F(PluginBase, DestructorFreesWindowsInOrderAndEachOnce) {
    auto* plugin = new TRecordingPlugin;
    auto make = [](const char* name, TPluginForm*& var) {
        TPluginBase::CreatePluginForm<TfmNamed>(var);
        var->setObjectName(name);
    };
    make("list", plugin->list());
    make("table", plugin->table());
    make("grid", plugin->grid());
    make("detail", plugin->detail());
    delete plugin;
    EXPECT_EQ(events(), (std::vector<std::string>{"destroyed detail", "destroyed grid", "destroyed table",
                                                  "destroyed list"}));

    events().clear();
    plugin = new TRecordingPlugin;
    make("both", plugin->grid());
    // Freeing each field without regard to the others would delete this window twice; a single
    // journal entry shows that it went once.
    plugin->list() = plugin->grid();  // one window in two roles
    delete plugin;
    EXPECT_EQ(events(), (std::vector<std::string>{"destroyed both"}));
}

TEST_F(PluginBase, MenuCommandActions) {
    LogCapture log;
    std::vector<std::tuple<int, void*, int>> calls;
    TPluginCommand command{QStringLiteral("选股"),
                           [&](int id, void* data, int len) { calls.emplace_back(id, data, len); }, 17};
    TPluginCommandAction action(nullptr, &command);
    EXPECT_EQ(action.text(), QStringLiteral("选股"));
    // Both trigger() and Execute() must reach the handler, which makes two calls, each with the
    // command's id 17, null data and length 0.
    action.trigger();
    EXPECT_TRUE(action.Execute());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_tuple(17, static_cast<void*>(nullptr), 0));

    TPluginCommand failing{QStringLiteral("坏"),
                           [](int, void*, int) { throw std::runtime_error("menu broke"); }, 3};
    TPluginCommandAction failingAction(nullptr, &failing);
    // The exception stays inside Execute, which still returns true; the log entry names the
    // command's id and the message.
    EXPECT_TRUE(failingAction.Execute());
    EXPECT_TRUE(log.contains("menu command 3: menu broke"));

    // An action without a command has nothing to run, and Execute must cope with the null pointer.
    TPluginCommandAction empty(nullptr, nullptr);
    EXPECT_TRUE(empty.Execute());
}

namespace {

// The style goes into the shared repository, where InitStyles looks it up by name. The white text
// colour is the one TableViewStyles expects in the palette.
TGridStyle* addStyle(const QString& name, QColor color) {
    TGridStyle* s = StyleRepository().Add(name);
    s->Color = color;
    s->TextColor = Qt::white;
    return s;
}

}  // namespace

// InitStyles fills a table of style by tag from names put together from both parts: "Table涨利多"
// lands in [stRise][sttGood] and plain "Table涨" in [stRise][sttNormal]. The custom styles go
// without the "Table" prefix, and "Cust1_Num" fills their sttNum column.
TEST_F(PluginBase, StockFormStyleTable) {
    TGridStyle* riseGood = addStyle(QStringLiteral("Table涨利多"), Qt::red);
    TGridStyle* fall = addStyle(QStringLiteral("Table跌"), Qt::cyan);
    TGridStyle* rise = addStyle(QStringLiteral("Table涨"), Qt::red);
    TGridStyle* numGood = addStyle(QStringLiteral("Table数字利多"), Qt::gray);
    TGridStyle* num = addStyle(QStringLiteral("Table数字"), Qt::gray);
    TGridStyle* cust1 = addStyle(QStringLiteral("Cust1"), Qt::yellow);
    TGridStyle* cust1Num = addStyle(QStringLiteral("Cust1_Num"), Qt::yellow);
    addStyle(QStringLiteral("Table涨数值"), Qt::blue);  // the sttNum column is not filled from it

    TPluginStockFormBase form;
    form.Styles[stCust6][sttWarn] = rise;  // stale entries are cleared
    TPluginBase::InitStyles(&form);
    EXPECT_EQ(form.Styles[stRise][sttGood], riseGood);
    EXPECT_EQ(form.Styles[stRise][sttNormal], rise);
    EXPECT_EQ(form.Styles[stFall][sttNormal], fall);
    EXPECT_EQ(form.Styles[stRise][sttNum], nullptr);
    EXPECT_EQ(form.Styles[stCust1][sttNormal], cust1);
    EXPECT_EQ(form.Styles[stCust1][sttNum], cust1Num);
    EXPECT_EQ(form.Styles[stCust1][sttGood], nullptr);
    EXPECT_EQ(form.Styles[stCust6][sttWarn], nullptr);
    EXPECT_EQ(form.Styles[stOrg][sttBad], nullptr) << "a name without a style stays null";

    struct Case {
        double value, base;
        TStyleTagType type;
        TGridStyle* expected;
    } cases[] = {
        {1.5, 0, sttNormal, rise},  {-0.01, 0, sttNormal, fall},           {0.0, 0, sttGood, numGood},
        {0.0, 0, sttNormal, num},   {std::nan(""), 0, sttNormal, nullptr}, {3.0, 0, sttNum, nullptr},
        {5.0, 5.0, sttNormal, num}, {4.0, 5.0, sttNormal, fall},           {6.0, 5.0, sttGood, riseGood},
    };
    // A value above its base takes the rise row, below it the fall row, and an equal one the
    // number row, so 5.0 against 5.0 gives num. NaN is neither above, below nor equal and gets
    // null. 3.0 with sttNum also gets null, because that cell of the rise row is empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " vs " + std::to_string(c.base));
        EXPECT_EQ(form.GetStyle_RiseFall(c.value, c.base, c.type), c.expected);
        // The overload without a base must compare with 0, so it is checked only for those cases.
        if (c.base == 0) {
            EXPECT_EQ(form.GetStyle_RiseFall(c.value, c.type), c.expected);
        }
    }
    EXPECT_EQ(TPluginBase::GetStyleByName(QStringLiteral("table涨")), nullptr)
        << "names compare with regard to case";
}

TEST_F(PluginBase, TableViewStyles) {
    addStyle(QStringLiteral("Table默认"), QColor(0, 0, 0));
    addStyle(QStringLiteral("Table标题1"), QColor(30, 30, 30));
    addStyle(QStringLiteral("Table分隔线"), QColor(128, 0, 0));

    QTableView plain;
    TPluginBase::InitStyles(&plain, false);
    EXPECT_FALSE(plain.showGrid());
    EXPECT_EQ(plain.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(plain.palette().color(QPalette::Base), QColor(0, 0, 0));
    EXPECT_EQ(plain.palette().color(QPalette::Text), QColor(Qt::white));
    // #800000 is the separator colour (128, 0, 0) in hex; it is set through the style sheet,
    // unlike the palette colours above.
    EXPECT_TRUE(plain.styleSheet().contains("#800000"));

    QTableView ownOptions;
    // With true the view keeps its own options, here Qt's defaults of a visible grid and selection
    // by item, while the colours are still applied.
    TPluginBase::InitStyles(&ownOptions, true);
    EXPECT_TRUE(ownOptions.showGrid());
    EXPECT_EQ(ownOptions.selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_EQ(ownOptions.palette().color(QPalette::Base), QColor(0, 0, 0));
}

#include "PluginBaseTest.moc"
