// Plug-in windows: MDI children and the window lists, lifetime ties, property and method
// access by name, the messages they post, scroll-bar sizes.
#include "CustomMessages.h"
#include "PluginBase.h"
#include "TestSupport.h"
#include "cxGridExt.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

// Class names decide the place in the window lists.
class TfmHome : public TPluginForm {
    Q_OBJECT
public:
    using TPluginForm::TPluginForm;
};
// Goes to position 0 of both window lists, ahead of a TfmHome that is already there.
class TfmVoskList : public TPluginForm {
    Q_OBJECT
public:
    using TPluginForm::TPluginForm;
};
// Goes to position 1 when the lists hold at least one entry. In an empty list it becomes the first
// entry.
class TfmDruneList3 : public TPluginForm {
    Q_OBJECT
public:
    using TPluginForm::TPluginForm;
};
// Stands for a class with no fixed place: its windows go to the end of the lists.
class TfmQuotes : public TPluginForm, public IPluginMDIChild {
    Q_OBJECT
    Q_PROPERTY(int extra READ extra WRITE setExtra)  // a descendant's property: not reachable by name
public:
    using TPluginForm::TPluginForm;
    int extra() const { return FExtra; }
    void setExtra(int v) { FExtra = v; }
    Q_INVOKABLE int descendantOnly() { return 7; }

private:
    int FExtra = 0;
};
// Not the home page: class names compare exactly.
class TFMHOME : public TPluginForm {
    Q_OBJECT
public:
    using TPluginForm::TPluginForm;
};
// A window that is not a plug-in window.
class TfmPlain : public QWidget {
    Q_OBJECT
public:
    explicit TfmPlain(QWidget* parent = nullptr) : QWidget(parent) { setWindowTitle(QStringLiteral("普通")); }
};

namespace {

// Data source with one int per row. Only column tag 1 has a value; other tags give an invalid
// QVariant. The row index is not checked here, so it must lie between 0 and the count less one.
class TNumbers : public TCustomDynAryDataSource<int> {
public:
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override {
        return AColumnTag == 1 ? QVariant(FRecordArray[static_cast<size_t>(ARecordIndex)]) : QVariant();
    }
    void fill(int n) {
        SetCount(n);
        // Mixes the order so that sorting has something to do. With n = 200, row 28 holds 196 and
        // row 29 holds 203 % 200 = 3. As 7 and 200 share no factor, each value from 0 to 199
        // occurs once.
        for (int i = 0; i < n; ++i) FRecordArray[static_cast<size_t>(i)] = (i * 7) % n;
        // Comes after the loop, so the change is announced when the rows already hold their final
        // values.
        DataChanged();
    }
};

class TfmGrid : public TPluginForm {
    Q_OBJECT
public:
    // The view is a child of the form, so Qt deletes it with the form. The source is filled before
    // it is attached to the view.
    explicit TfmGrid(QWidget* AOwner = nullptr) : TPluginForm(AOwner), view(new QTableView(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(view);
        source.AddColumn(1, QStringLiteral("数"));
        source.fill(200);
        TTableViewHelper(view).SetDataSource(&source);
        // Keeps the bar present whatever the window size, so that its width can be measured.
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // Applies a size of 7 and counts the calls, which lets a test see that showing or resizing the
    // window led here.
    void DoChangeScrollBarSize() override {
        ++passes;
        ChangeScrollBarSize(view, 7);
    }
    void LoadConfig() override {
        if (failConfig) throw std::runtime_error("damaged settings");
    }
    // Counts before it can throw, so a failed save is counted as well.
    void SaveConfig() override {
        ++saves;
        if (failConfig) throw std::runtime_error("disk full");
    }

    TNumbers source;
    QTableView* view;
    int passes = 0;
    int saves = 0;
    // Static because LoadConfig already runs inside CreateMDIChild, before a test has an object on
    // which to set the flag. All grid windows share it, so a test that sets it must put it back.
    static inline bool failConfig = false;
};

// Main window stand-in: records the messages it receives.
class TMainWindow : public QWidget {
public:
    std::vector<int> received;

protected:
    // Takes every event in Qt's user range, which includes the message numbers such as 0x8001, and
    // does not pass it on to QWidget. The type is recorded in order of arrival.
    bool event(QEvent* e) override {
        if (e->type() >= QEvent::User && e->type() <= QEvent::MaxUser) {
            received.push_back(e->type());
            // Answers with a value that depends on the parameter, so the sender can prove the
            // result came back: WParam 5 gives 33104 + 5 = 33109. User events of other classes are
            // recorded without an answer.
            if (auto* m = dynamic_cast<TMessageEvent*>(e)) m->Result = 33104 + static_cast<int>(m->WParam);
            return true;
        }
        return QWidget::event(e);
    }
};

QStringList texts(const TWindowList& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) out << list.Strings(i);
    return out;
}

class PluginForms : public ::testing::Test {
protected:
    // The application object must exist before the first widget. The main window and the MDI area
    // are then made known to the framework, which CreateMDIChild relies on since it is not given
    // either of them.
    void SetUp() override {
        testApp();
        main = new TMainWindow;
        area = new QMdiArea(main);
        area->setViewMode(QMdiArea::TabbedView);
        auto* layout = new QVBoxLayout(main);
        layout->addWidget(area);
        main->resize(800, 500);
        main->show();
        SetAppMainForm(main);
        SetAppMDIArea(area);
    }
    // Deleting the main window also deletes the area and the child windows in it. The lists and
    // form variables are members of the fixture and still exist at that moment, so windows can
    // take out their entries and clear their variables.
    void TearDown() override {
        delete main;
        QCoreApplication::processEvents();
    }

    TMainWindow* main = nullptr;
    QMdiArea* area = nullptr;
    TWindowList list1, list2;
    // Form variables outlive the windows, as the globals and fields of the program do.
    TfmQuotes* quotes = nullptr;
    TfmQuotes* second = nullptr;
    TfmHome* home = nullptr;
    TfmDruneList3* drune = nullptr;
    TfmVoskList* vosk = nullptr;
    TfmPlain* plain = nullptr;
    TfmGrid* grid = nullptr;
};

}  // namespace

TEST_F(PluginForms, MDIChildrenTakeTheirPlaceInBothLists) {
    // The lists grow step by step: 行情 alone, then 首页 at 0 before it, then 股池 at 1 between the two,
    // then 诊股 at 0 before all. The second TfmQuotes is added at the end.
    CreateMDIChild<TfmQuotes>(quotes, &list1, &list2, QStringLiteral("行情"));
    CreateMDIChild<TfmHome>(home, &list1, &list2, QStringLiteral("首页"));
    CreateMDIChild<TfmDruneList3>(drune, &list1, &list2, QStringLiteral("股池"));
    CreateMDIChild<TfmVoskList>(vosk, &list1, &list2, QStringLiteral("诊股"));
    CreateMDIChild<TfmQuotes>(second, &list1, &list2);  // no caption: keeps its own

    const QStringList expected = {QStringLiteral("诊股"), QStringLiteral("首页"), QStringLiteral("股池"),
                                  QStringLiteral("行情"), QStringLiteral("PluginForm")};
    EXPECT_EQ(texts(list1), expected);
    EXPECT_EQ(texts(list2), expected);
    EXPECT_EQ(list1.Objects(0), vosk);
    EXPECT_EQ(list2.Objects(2), drune);
    EXPECT_EQ(area->subWindowList().size(), 5);
    // The parent of a child form is its QMdiSubWindow, so the maximized state is read there and
    // not from the form.
    EXPECT_TRUE(second->parentWidget()->isMaximized());
    EXPECT_EQ(home->windowTitle(), QStringLiteral("首页"));

    // An existing window in the variable is left untouched.
    TfmHome* before = home;
    // The variable is not null, so no second window is made and even the new caption is ignored.
    CreateMDIChild<TfmHome>(home, &list1, &list2, QStringLiteral("另一个"));
    EXPECT_EQ(home, before);
    EXPECT_EQ(home->windowTitle(), QStringLiteral("首页"));
    EXPECT_EQ(list1.Count(), 5);
    EXPECT_EQ(area->subWindowList().size(), 5);

    // Closing frees the window, clears the variable and removes it from both lists and the area.
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(drune->parentWidget());
    sub->close();
    // processEvents called outside an event loop does not carry out deferred deletes, so they are
    // sent explicitly. Until then the closed window may still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(drune, nullptr);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(list1.IndexOf(QStringLiteral("股池")), -1);
    EXPECT_EQ(list2.Count(), 4);
    EXPECT_EQ(area->subWindowList().size(), 4);

    // Deleting the window directly also takes its MDI frame along.
    sub = qobject_cast<QMdiSubWindow*>(second->parentWidget());
    // This is the opposite direction: the form dies at once, while its frame may go only with the
    // deferred deletes sent next.
    delete second;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(texts(list1),
              (QStringList{QStringLiteral("诊股"), QStringLiteral("首页"), QStringLiteral("行情")}));
}

TEST_F(PluginForms, WindowListRules) {
    // Where a new window goes in both lists, by its class and by what the lists hold already.
    TFMHOME* upper = nullptr;
    // One row of the table. For TfmDruneList3, one entry present gives position 1, which is the
    // end, and three entries also give 1, which is then in the middle.
    struct Case {
        const char* cls;
        int existing;  // entries in the lists before
        int at;        // where the window lands
        // The lambdas refer to the form variables themselves, because CreateMDIChild ties the
        // window to that variable and the check after closing needs to see it cleared.
        std::function<QWidget*()> open;
    } cases[] = {
        {"TfmHome", 0, 0, [&] { return CreateMDIChild<TfmHome>(home, &list1, &list2); }},
        {"TfmHome", 3, 0, [&] { return CreateMDIChild<TfmHome>(home, &list1, &list2); }},
        {"TfmVoskList", 0, 0, [&] { return CreateMDIChild<TfmVoskList>(vosk, &list1, &list2); }},
        {"TfmVoskList", 2, 0, [&] { return CreateMDIChild<TfmVoskList>(vosk, &list1, &list2); }},
        {"TfmDruneList3", 0, 0, [&] { return CreateMDIChild<TfmDruneList3>(drune, &list1, &list2); }},
        {"TfmDruneList3", 1, 1, [&] { return CreateMDIChild<TfmDruneList3>(drune, &list1, &list2); }},
        {"TfmDruneList3", 3, 1, [&] { return CreateMDIChild<TfmDruneList3>(drune, &list1, &list2); }},
        {"TfmQuotes", 0, 0, [&] { return CreateMDIChild<TfmQuotes>(quotes, &list1, &list2); }},
        {"TfmQuotes", 3, 3, [&] { return CreateMDIChild<TfmQuotes>(quotes, &list1, &list2); }},
        {"TFMHOME", 2, 2, [&] { return CreateMDIChild<TFMHOME>(upper, &list1, &list2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " after " << c.existing);
        QStringList before;
        for (int i = 0; i < c.existing; ++i) {
            before << QStringLiteral("窗口%1").arg(i);
            // The fillers carry no object, so a search by object can only find the new form.
            list1.AddObject(before.back(), nullptr);
            list2.AddObject(before.back(), nullptr);
        }
        // A guarded pointer, so that after closing it tells whether the form was really destroyed.
        QPointer<QWidget> form = c.open();
        ASSERT_TRUE(form);
        EXPECT_EQ(list1.IndexOfObject(form), c.at);
        EXPECT_EQ(list2.IndexOfObject(form), c.at);
        EXPECT_EQ(list1.Count(), c.existing + 1);
        EXPECT_EQ(list1.Strings(c.at), QStringLiteral("PluginForm"));
        // Closing takes it out of both lists again, and clears the variable.
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
        // The fillers must survive in their old order: the window takes out its own entry and
        // nothing else.
        EXPECT_EQ(texts(list1), before);
        EXPECT_EQ(texts(list2), before);
        EXPECT_TRUE(!home && !vosk && !drune && !quotes && !upper);
        // Each case counts from empty lists, so the fillers must not carry over into the next one.
        list1.Clear();
        list2.Clear();
    }
}

TEST_F(PluginForms, ShortListsAndWindowsThatAreNoPluginWindows) {
    // The second list may be null; the window is then entered in the first only.
    CreateMDIChild<TfmDruneList3>(drune, &list1, nullptr, QStringLiteral("股池"));
    EXPECT_EQ(texts(list1), QStringList{QStringLiteral("股池")}) << "position 1 of an empty list: appended";

    // No caption is given, so the entry takes the window title set by the constructor, 普通. It is
    // added at the end of each list.
    CreateMDIChild<TfmPlain>(plain, &list1, &list2);
    EXPECT_EQ(texts(list1), (QStringList{QStringLiteral("股池"), QStringLiteral("普通")}));
    EXPECT_EQ(texts(list2), QStringList{QStringLiteral("普通")});
    delete plain;  // no tie to the variable for a plain window, but its entries go
    EXPECT_EQ(texts(list1), QStringList{QStringLiteral("股池")});
    EXPECT_EQ(list2.Count(), 0);
}

TEST_F(PluginForms, DestroyingRemovesOnlyTheFirstRegistration) {
    auto* form = new TfmQuotes;
    list1.AddObject("a", form);
    list1.AddObject("b", nullptr);
    list1.AddObject("c", form);
    // The entries were made by hand, so the form has to be told which list to clean up when it is
    // destroyed.
    form->SetWindowLists(&list1, nullptr);
    delete form;
    // The form stood at positions 0 and 2 and only "a" is gone. The object stored with "c" is now
    // a dead pointer, so only the texts may be read.
    EXPECT_EQ(texts(list1), (QStringList{"b", "c"}));

    auto* loose = new TfmQuotes;  // in no list at all
    delete loose;
    EXPECT_EQ(list1.Count(), 2);
}

TEST_F(PluginForms, PropertiesAndMethodsByNameOfTheBaseClassOnly) {
    LogCapture log;
    auto* form = new TfmQuotes;
    IPluginForm* intf = form;

    EXPECT_TRUE(intf->SetProperty("windowTitle", QStringLiteral("标题")));
    EXPECT_EQ(intf->GetProperty("windowTitle").toString(), QStringLiteral("标题"));
    EXPECT_TRUE(intf->SetProperty("enabled", false));
    EXPECT_FALSE(form->isEnabled());

    // The property exists and is writable on TfmQuotes, yet access by name stops at the plug-in
    // form class and what that inherits, such as windowTitle and enabled from QWidget. The refused
    // call must leave the value at 0.
    EXPECT_FALSE(intf->SetProperty("extra", 5));
    EXPECT_EQ(form->extra(), 0);
    EXPECT_FALSE(intf->GetProperty("extra").isValid());
    EXPECT_FALSE(intf->SetProperty("noSuchProperty", 1));
    EXPECT_FALSE(intf->SetProperty("width", 10)) << "read-only";
    EXPECT_TRUE(log.contains("SetProperty: no property noSuchProperty"));

    EXPECT_FALSE(intf->CallMethod("descendantOnly", {}).isValid());
    EXPECT_FALSE(intf->CallMethod("Show", {1}).isValid()) << "wrong number of arguments";
    EXPECT_TRUE(log.contains("CallMethod: no method descendantOnly"));

    QTabWidget site;
    // The explicit QWidget* makes the variant hold that pointer type; without it the type would be
    // deduced as QTabWidget*.
    intf->CallMethod("ManualDock", {QVariant::fromValue<QWidget*>(&site)});
    EXPECT_EQ(site.indexOf(form), 0);
    form->hide();
    intf->CallMethod("Show", {});
    EXPECT_FALSE(form->isHidden());
    intf->CallMethod("close", {});  // an invokable of a base class: closing frees the window
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(site.count(), 0);
}

TEST_F(PluginForms, MessagesAreEventsNumberedLikeTheMessages) {
    // The message number is used unchanged as the event type: 0x8150 is 33104.
    EXPECT_EQ(MessageEventType(WM_CHILD_ACTIVATED), QEvent::Type(0x8001));
    EXPECT_EQ(MessageEventType(WM_UPDATE_READY), QEvent::Type(33104));
    // The numbers are reserved: Qt never hands them out to anyone else.
    EXPECT_NE(QEvent::registerEventType(0x8002), 0x8002);

    EXPECT_EQ(SendMessage(main, WM_UPDATE_READY, 5), 33109) << "a sent message answers at once";
    EXPECT_EQ(SendMessage(nullptr, WM_UPDATE_READY), 0);
    EXPECT_TRUE(PostMessage(main, WM_RELOGIN));
    // Only the sent message has arrived. The posted one waits in the event queue until
    // processEvents and therefore comes second, although nothing else lies between the two calls.
    EXPECT_EQ(main->received, std::vector<int>{0x8150});
    QCoreApplication::processEvents();
    EXPECT_EQ(main->received, (std::vector<int>{0x8150, 0x8002}));
}

TEST_F(PluginForms, ActivatingAChildTellsTheMainWindow) {
    CreateMDIChild<TfmQuotes>(quotes, &list1, &list2, "A");
    CreateMDIChild<TfmQuotes>(second, &list1, &list2, "B");
    QCoreApplication::processEvents();
    // Drops the messages caused by opening the two windows, so that what is found below comes from
    // the activation.
    main->received.clear();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(quotes->parentWidget()));
    QCoreApplication::processEvents();
    // Searches instead of comparing the whole list, so further messages may arrive beside this
    // one.
    EXPECT_NE(std::find(main->received.begin(), main->received.end(), int(WM_CHILD_ACTIVATED)),
              main->received.end());
}

TEST_F(PluginForms, ScrollBarSizeIsAppliedAfterShowAndResize) {
    CreateMDIChild<TfmGrid>(grid, &list1, &list2, QStringLiteral("网格"));
    QCoreApplication::processEvents();
    EXPECT_GE(grid->passes, 1);
    EXPECT_EQ(grid->view->verticalScrollBar()->sizeHint().width(), 7);
    EXPECT_EQ(grid->view->verticalScrollBar()->width(), 7);
    int before = grid->passes;
    // Two resizes come before events are processed. The test asks only for at least one further
    // pass, not for one per resize.
    main->resize(700, 450);
    main->resize(720, 460);
    QCoreApplication::processEvents();
    EXPECT_GT(grid->passes, before);
}

TEST_F(PluginForms, ConfigFailuresNeverStopAWindow) {
    LogCapture log;
    TfmGrid::failConfig = true;
    CreateMDIChild<TfmGrid>(grid, &list1, &list2);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(log.contains("damaged settings"));
    // Closing the frame leads to a save that throws. The window must still be freed, its variable
    // cleared and its entry removed.
    grid->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfmGrid::failConfig = false;
    EXPECT_EQ(grid, nullptr);
    EXPECT_TRUE(log.contains("disk full"));
    EXPECT_EQ(list1.Count(), 0);
}

TEST_F(PluginForms, ClosingAndFreeFormStoreTheLayoutOnce) {
    CreateForm<TfmGrid>(grid);
    // A plain copy of the address, which the framework does not clear as it does the variable
    // grid.
    TfmGrid* keep = grid;
    keep->show();
    keep->close();
    // The closed form can still be read here because its deletion is only pending. After FreeForm
    // nothing may be read through keep.
    EXPECT_EQ(keep->saves, 1);
    FreeForm(keep);  // the pending deferred delete dies with it
    EXPECT_EQ(grid, nullptr);

    CreateForm<TfmGrid>(grid);
    keep = grid;
    // The layout is stored on this path too, without the window having been shown or closed.
    keep->BeforeDestruction();
    EXPECT_EQ(keep->saves, 1);
    FreeForm(keep);
}

TEST_F(PluginForms, SortColumnCycle) {
    CreateForm<TfmGrid>(grid);
    QTableView* view = grid->view;
    TTableViewHelper helper(view);
    QSortFilterProxyModel* proxy = helper.SortProxy();
    ASSERT_NE(proxy, nullptr);

    // Emits the header's signal directly, which stands in for a mouse click on the column.
    view->horizontalHeader()->sectionClicked(0);  // ascending
    EXPECT_EQ(proxy->sortColumn(), 0);
    EXPECT_EQ(proxy->sortOrder(), Qt::AscendingOrder);
    TPluginForm::SortColumn(view, 0);  // ascending and switched on: nothing changes
    EXPECT_EQ(proxy->sortColumn(), 0);
    EXPECT_TRUE(helper.GetColumnSorting(0));

    view->horizontalHeader()->sectionClicked(0);  // descending
    EXPECT_EQ(proxy->sortOrder(), Qt::DescendingOrder);
    // Run on a descending column, this clears the sort and also switches sorting off for the
    // column, so the next header click has no effect.
    TPluginForm::SortColumn(view, 0);
    EXPECT_EQ(proxy->sortColumn(), -1) << "descending becomes unsorted";
    EXPECT_FALSE(helper.GetColumnSorting(0));
    view->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(proxy->sortColumn(), -1) << "sorting is off for the column";

    TPluginForm::SortColumn(view, 0);
    EXPECT_TRUE(helper.GetColumnSorting(0));
    EXPECT_EQ(proxy->sortColumn(), -1) << "switching it on does not sort";
    // The view and the proxy belong to this form's life, so neither pointer may be used after
    // this.
    FreeForm(grid);
}

#include "PluginFormTest.moc"
