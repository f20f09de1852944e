/*
 * Checks the dock panels, page sites and dock sites on real widgets, mostly by their geometry and
 * parent links. Qt applies layouts through events, so a test shows or resizes a widget and runs
 * the event loop once before it measures. Mouse drags are sent as synthetic events straight to the
 * splitter. Each test calls testApp() first, because no widget may exist before the application
 * object.
 */
#include "DockPanelDefine.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Sends the event synchronously, so the result can be checked right after the call. APos is local
// to the widget and is turned into a global point at that moment; once a drag has moved the
// widget, the same APos means another place on the screen.
void mouse(QWidget* AWidget, QEvent::Type AType, QPoint APos) {
    const QPoint global = AWidget->mapToGlobal(APos);
    // A release names the left button as its cause but reports no button as still down, as Qt does
    // for a real release.
    QMouseEvent e(AType, QPointF(APos), QPointF(global), Qt::LeftButton,
                  AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &e);
}

// The panel shown at a given size with its layout settled.
template <class T>
void showAt(T& w, int AWidth, int AHeight) {
    w.resize(AWidth, AHeight);
    w.show();
    // Show and resize only queue layout work; without this pass the tests would read sizes from
    // before the layout.
    QApplication::processEvents();
}

// The tab widget takes ownership of the page, so callers don't delete the returned pointer.
QWidget* addPage(QTabWidget* APage, const QString& ACaption) {
    auto* w = new QLabel(ACaption);
    APage->addTab(w, ACaption);
    return w;
}

}  // namespace

TEST(DockPanels, GridBoxesTakeIntegerThirds) {
    testApp();
    struct Case {
        int width, left, middle, right;
    };
    // The middle box gets width / 3 rounded down and each side box 2 less: 301 gives 100 and 98,
    // with the spare pixel left as a gap. At 7 the third is 2, so the side boxes shrink to 0.
    const Case cases[] = {
        {300, 98, 100, 98}, {7, 0, 2, 0}, {600, 198, 200, 198}, {301, 98, 100, 98}, {6, 0, 2, 0}};
    for (const auto& c : cases) {
        TDockGridPagePanel p(nullptr, 3);
        showAt(p, c.width, 200);
        EXPECT_EQ(p.GridPanel[0]->width(), c.left) << c.width;
        EXPECT_EQ(p.GridPanel[1]->width(), c.middle) << c.width;
        EXPECT_EQ(p.GridPanel[2]->width(), c.right) << c.width;
        // Left box at the left edge, right box at the right edge, middle between them.
        EXPECT_EQ(p.GridPanel[0]->x(), 0);
        // A box of width 0 has a right() one below its x, so the edge is checked only for boxes
        // that have a width.
        if (c.right > 0) {
            EXPECT_EQ(p.GridPanel[2]->geometry().right(), c.width - 1);
        }
        // QRect's right() is the last pixel inside the box, x + width - 1. For a panel of 300 the
        // left box ends at 97, so the middle one may start no earlier than that.
        EXPECT_GE(p.GridPanel[1]->x(), p.GridPanel[0]->geometry().right());
    }
}

// The width the boxes get never becomes a width the panel needs: a window manager honours the
// minimum size, so a minimum that follows the width makes the main window grow by itself.
TEST(DockPanels, GridBoxesLeaveThePanelsMinimumAlone) {
    testApp();
    TDockGridPagePanel p(nullptr, 1);
    for (QGroupBox* box : p.GridPanel) {
        // Forty wide characters give each box a large width hint of its own, which would show in
        // the panel's minimum if the panel passed it on.
        auto* wide = new QLabel(QString(40, QChar(u'宽')));
        box->layout()->addWidget(wide);
    }
    showAt(p, 1000, 200);
    // Taken after the first layout at 1000, this is the value that every later width must
    // reproduce. The loop both widens and narrows, so a minimum that follows the width in either
    // direction would differ from it.
    const QSize first = p.minimumSizeHint();
    EXPECT_LT(first.width(), 200);
    for (int width : {1600, 2400, 700, 120}) {
        p.resize(width, 200);
        QApplication::processEvents();
        EXPECT_EQ(p.minimumSizeHint(), first) << width;
        // Zero means that no explicit minimum was set on the panel, which is separate from the
        // hint checked above.
        EXPECT_EQ(p.minimumSize().width(), 0) << width;
        // The boxes still share out the width, however wide their content would like to be.
        EXPECT_EQ(p.GridPanel[1]->width(), width / 3) << width;
        EXPECT_EQ(p.GridPanel[2]->geometry().right(), width - 1) << width;
    }
}

TEST(DockPanels, OnePageTabSpansThePanel) {
    testApp();
    TDockPagePanel p(nullptr, 1);
    addPage(p.Page(), "甲");
    showAt(p, 240, 100);
    // The single tab is 2 pixels narrower than the panel: 240 gives 238, and 400 gives 398 below.
    EXPECT_EQ(p.Page()->tabBar()->tabRect(0).width(), 238);
    p.resize(400, 100);
    QApplication::processEvents();
    EXPECT_EQ(p.Page()->tabBar()->tabRect(0).width(), 398);
    // With two pages the tabs keep the width they had.
    addPage(p.Page(), "乙");
    p.resize(300, 100);
    QApplication::processEvents();
    // The panel is now 300 wide, yet the width stays at 398 from the one-page layout instead of
    // becoming 298.
    EXPECT_EQ(p.Page()->PageTabBar()->TabWidth(), 398);
}

TEST(DockPanels, GridTabStripFollowsTheActivePage) {
    testApp();
    TDockGridPagePanel p(nullptr, 3);
    showAt(p, 300, 200);
    QTabBar* bar = p.Page()->tabBar();
    // Only the three boxes: no tab strip.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(p.Page()->tabsClosable());

    addPage(p.Page(), "明细");
    addPage(p.Page(), "报表");
    // Page 0 holds the three boxes, so index 2 is the second of the added pages.
    p.Page()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(p.Page()->tabsClosable());
    EXPECT_FALSE(bar->isTabVisible(0));
    EXPECT_TRUE(bar->isTabVisible(1));

    p.Page()->setCurrentIndex(0);
    QApplication::processEvents();
    // Back on the boxes the whole strip is hidden, while the tab of page 0 gets its own visible
    // flag back; the two flags are independent.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(bar->isTabVisible(0));
}

TEST(DockPanels, ClosingAnyExtraPageClosesThemAll) {
    testApp();
    // Index 0 is the page with the boxes, so the extra pages are 1 to 3. A new panel for each
    // index lets every one of them be the page that triggers the closing.
    for (int closed : {1, 2, 3}) {
        TDockGridPagePanel p(nullptr, 3);
        showAt(p, 300, 200);
        // A QPointer turns null when its widget is destroyed, which proves the pages were freed
        // and not merely taken out of the tab widget.
        QPointer<QWidget> pages[3] = {addPage(p.Page(), "一"), addPage(p.Page(), "二"),
                                      addPage(p.Page(), "三")};
        p.Page()->setCurrentIndex(closed);
        QApplication::processEvents();
        // Emitting the signal directly stands for a click on the close button, without having to
        // find the button's position.
        emit p.Page()->tabCloseRequested(closed);
        QApplication::processEvents();
        EXPECT_EQ(p.Page()->count(), 1) << closed;
        EXPECT_EQ(p.Page()->currentIndex(), 0);
        for (auto& w : pages) EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(p.Page()->tabBar()->isTabVisible(0));
        EXPECT_FALSE(p.Page()->tabBar()->isVisible());
        // The three boxes are still there.
        EXPECT_EQ(p.GridPanel[1]->parentWidget(), p.Page()->widget(0));
    }
}

TEST(DockPanels, TablePanelHidesTabsAndKeepsTabWidth) {
    testApp();
    TDockTablePagePanel p(nullptr, 2);
    addPage(p.Page(), "表");
    showAt(p, 300, 100);
    EXPECT_EQ(p.Page()->PageTabBar()->TabWidth(), 0);  // the one-page width rule does not apply
    EXPECT_FALSE(p.GetHideTabs());
    p.SetHideTabs(true);
    EXPECT_TRUE(p.GetHideTabs());
    EXPECT_FALSE(p.Page()->tabBar()->isVisible());
    p.SetHideTabs(false);
    EXPECT_TRUE(p.Page()->tabBar()->isVisible());
}

// A page site makes one dock site per page, each a child of its page. An index outside the range,
// negative or equal to the count, gives null and no failure.
TEST(DockPageSites, PagesAndDockSites) {
    testApp();
    QWidget owner;
    TDockPageSite none(&owner, 0);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.DockSiteCount(), 0);
    EXPECT_EQ(none.GetDockSite(0), nullptr);

    TDockPageSite three(&owner, 3);
    EXPECT_EQ(three.count(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(three.GetDockSite(i), nullptr);
        EXPECT_EQ(three.GetDockSite(i)->parentWidget(), three.widget(i));
    }
    EXPECT_EQ(three.GetDockSite(3), nullptr);
    EXPECT_EQ(three.GetDockSite(-1), nullptr);
    // The site is never shown, so isVisible() would be false in any case; isVisibleTo tells
    // whether the bar itself has been hidden.
    EXPECT_FALSE(three.tabBar()->isVisibleTo(&three));
}

TEST(DockPageSites, SplitterFollowsEdgeAlignments) {
    testApp();
    QWidget owner;
    TDockPageSite site(&owner, 1);
    site.SetParent(&owner);
    EXPECT_EQ(site.Splitter()->parentWidget(), &owner);
    struct Case {
        TDockAlign align, edge;
    };
    // One site goes through all rows, so their order matters: dalClient and dalNone name no edge
    // and keep the last one. The first dalClient therefore expects dalTop, left by the row before
    // it, and the last expects dalBottom.
    const Case cases[] = {{dalLeft, dalLeft},    {dalTop, dalTop},       {dalClient, dalTop},
                          {dalRight, dalRight},  {dalBottom, dalBottom}, {dalNone, dalBottom},
                          {dalClient, dalBottom}};
    for (const auto& c : cases) {
        site.SetAlign(c.align);
        EXPECT_EQ(site.GetAlign(), c.align);
        EXPECT_EQ(site.Splitter()->Edge(), c.edge) << c.align;
    }
    site.SetAlign(dalLeft);
    // The splitter is 3 pixels thick across its edge: the limit is on the width for a left or
    // right edge, and on the height for a top or bottom one.
    EXPECT_EQ(site.Splitter()->maximumWidth(), 3);
    site.SetAlign(dalBottom);
    EXPECT_EQ(site.Splitter()->maximumHeight(), 3);
}

TEST(DockPageSites, SplitterResizesButNeverCollapses) {
    testApp();
    QWidget owner;
    auto* lay = new QHBoxLayout(&owner);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* site = new TDockPageSite(&owner, 1);
    site->SetParent(&owner);
    site->SetAlign(dalLeft);
    lay->addWidget(site);
    lay->addWidget(site->Splitter());
    // The stretch of 1 lets this filler take the spare room, so the site starts at its extent of
    // 200.
    lay->addWidget(new QWidget, 1);
    site->SetExtent(200);
    owner.resize(800, 300);
    owner.show();
    QApplication::processEvents();
    TDockSplitter* sp = site->Splitter();
    EXPECT_EQ(sp->width(), 3);

    // The drag runs from x 1 to x 51 of the splitter, a shift of 50, which turns the site's 200
    // into 250.
    mouse(sp, QEvent::MouseButtonPress, QPoint(1, 10));
    mouse(sp, QEvent::MouseMove, QPoint(51, 10));
    EXPECT_EQ(site->width(), 250);
    // Far past the site's own edge: it stops at the minimum and stays there.
    mouse(sp, QEvent::MouseMove, QPoint(-400, 10));
    EXPECT_EQ(site->width(), TDockSplitter::kMinSize);
    mouse(sp, QEvent::MouseButtonRelease, QPoint(-400, 10));
    QApplication::processEvents();
    // Checked again after the release and another layout pass, since either could still collapse
    // the site.
    EXPECT_EQ(site->width(), TDockSplitter::kMinSize);
}

TEST(DockPanels, DockingTypesSplitTheTargetsPlace) {
    testApp();
    struct Case {
        int type;
        Qt::Orientation orientation;
        bool before;  // the new panel comes before its target
    };
    const Case cases[] =
        {
            {dtLeft, Qt::Horizontal, true},   {dtTop, Qt::Vertical, true},
            {dtRight, Qt::Horizontal, false}, {dtBottom, Qt::Vertical, false},
            {dtClient, Qt::Vertical, false},  // on an occupied site: stacked below
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TDockSite site;
        TDockPanel first(nullptr, 2), second(nullptr, 2);
        ASSERT_TRUE(first.DockTo(&site, dtRight, -1));  // an empty site: filled whatever the type
        EXPECT_EQ(site.Content(), &first);
        // The code is the docking type plus 1, so 0 is left for a panel that was never docked,
        // even though the types themselves start at 0.
        EXPECT_EQ(first.DockingCode(), dtRight + 1);
        ASSERT_TRUE(second.DockTo(&site, c.type, -1));
        auto* split = qobject_cast<QSplitter*>(site.Content());
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->orientation(), c.orientation);
        EXPECT_EQ(split->indexOf(&second), c.before ? 0 : 1);
        EXPECT_EQ(split->indexOf(&first), c.before ? 1 : 0);
        EXPECT_EQ(second.DockingCode(), c.type + 1);
        // Freed before the splitter that holds them.
        second.setParent(nullptr);
        first.setParent(nullptr);
    }
}

// The result is three nested splitters: a and d stacked in a column, that column beside c in a
// row, and the row above b. Each docking replaces only the place of a.
TEST(DockPanels, DockingBesideAPanelSplitsOnlyItsPlace) {
    testApp();
    TDockSite site;
    // A QSplitter owns the widgets it holds, so the panels live on the heap and are not deleted
    // here.
    auto* a = new TDockPanel(nullptr, 2);
    auto* b = new TDockPanel(nullptr, 2);
    auto* c = new TDockPanel(nullptr, 2);
    auto* d = new TDockPanel(nullptr, 2);
    a->DockTo(&site, dtClient, -1);
    b->DockTo(&site, dtBottom, -1);                   // [a, b] top to bottom
    c->DockTo(a->GetLayoutDockSite(), dtRight, -1);   // a's place becomes [a | c]
    d->DockTo(a->GetLayoutDockSite(), dtBottom, -1);  // a's place again: [a / d] inside it
    auto* outer = qobject_cast<QSplitter*>(site.Content());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->orientation(), Qt::Vertical);
    // Still two entries: c and d went into splitters nested in the first place and were not added
    // to the outer one.
    ASSERT_EQ(outer->count(), 2);
    EXPECT_EQ(outer->widget(1), b);
    auto* row = qobject_cast<QSplitter*>(outer->widget(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->orientation(), Qt::Horizontal);
    EXPECT_EQ(row->widget(1), c);
    auto* column = qobject_cast<QSplitter*>(row->widget(0));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->widget(0), a);
    EXPECT_EQ(column->widget(1), d);
    // Nothing docks to nothing, to itself, or with a type outside 0..4.
    TDockPanel e(nullptr, 2);
    EXPECT_FALSE(e.DockTo(nullptr, dtClient, -1));
    EXPECT_FALSE(e.DockTo(&e, dtClient, -1));
    EXPECT_FALSE(e.DockTo(&site, 5, -1));
    EXPECT_FALSE(e.DockTo(&site, -1, -1));
    // Refused calls leave the code at 0, so a failed docking is not recorded.
    EXPECT_EQ(e.DockingCode(), 0);
}

TEST(DockPanels, HiddenPanelsKeepTheSizeTheyWereGiven) {
    testApp();
    TDockSite site;
    auto* a = new TDockPanel(nullptr, 2);
    auto* b = new TDockPanel(nullptr, 2);
    a->SetDockSize(240, 300);
    b->SetDockSize(240, 170);
    a->DockTo(&site, dtClient, -1);
    b->DockTo(&site, dtBottom, -1);
    // The hidden splitter lays its panels into whatever room it has; the given sizes stay.
    EXPECT_EQ(a->DockSize(), QSize(240, 300));
    EXPECT_EQ(b->DockSize(), QSize(240, 170));
    EXPECT_EQ(a->sizeHint(), QSize(240, 300));
    // Shown, the panels report what they got, and the splitter started from the given sizes.
    site.resize(240, 470 + 3);
    site.show();
    QApplication::processEvents();
    EXPECT_EQ(a->DockSize(), a->size());
    EXPECT_EQ(a->height(), 300);
    EXPECT_EQ(b->height(), 170);
}

TEST(DockPageSites, OwningListsSkipWhatTheirParentFreedFirst) {
    testApp();
    auto* parent = new QWidget;
    TDockObjectList<TDockPanel> list;
    list.Add(new TDockPanel(parent, 2));
    list.Add(new TDockPanel(nullptr, 2));
    delete parent;  // frees entry 0
    // A panel freed elsewhere keeps its slot, so the indexes of later entries don't shift. Items
    // gives null both for such a slot and for an index past the end, so callers must check the
    // pointer even below Count.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), nullptr);
    EXPECT_NE(list.Items(1), nullptr);
    EXPECT_EQ(list.Items(2), nullptr);
    list.Clear();  // frees entry 1 only
    EXPECT_EQ(list.Count(), 0);
}
