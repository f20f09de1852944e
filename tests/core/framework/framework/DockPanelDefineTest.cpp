#include "DockPanelDefine.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

void mouse(QWidget* AWidget, QEvent::Type AType, QPoint APos) {
    const QPoint global = AWidget->mapToGlobal(APos);
    QMouseEvent e(AType, QPointF(APos), QPointF(global), Qt::LeftButton,
                  AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &e);
}

// The panel shown at a given size with its layout settled.
template <class T>
void showAt(T& w, int AWidth, int AHeight) {
    w.resize(AWidth, AHeight);
    w.show();
    QApplication::processEvents();
}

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
        if (c.right > 0) {
            EXPECT_EQ(p.GridPanel[2]->geometry().right(), c.width - 1);
        }
        EXPECT_GE(p.GridPanel[1]->x(), p.GridPanel[0]->geometry().right());
    }
}

TEST(DockPanels, OnePageTabSpansThePanel) {
    testApp();
    TDockPagePanel p(nullptr, 1);
    addPage(p.Page(), "甲");
    showAt(p, 240, 100);
    EXPECT_EQ(p.Page()->tabBar()->tabRect(0).width(), 238);
    p.resize(400, 100);
    QApplication::processEvents();
    EXPECT_EQ(p.Page()->tabBar()->tabRect(0).width(), 398);
    // With two pages the tabs keep the width they had.
    addPage(p.Page(), "乙");
    p.resize(300, 100);
    QApplication::processEvents();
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
    p.Page()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(p.Page()->tabsClosable());
    EXPECT_FALSE(bar->isTabVisible(0));
    EXPECT_TRUE(bar->isTabVisible(1));

    p.Page()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(bar->isTabVisible(0));
}

TEST(DockPanels, ClosingAnyExtraPageClosesThemAll) {
    testApp();
    for (int closed : {1, 2, 3}) {
        TDockGridPagePanel p(nullptr, 3);
        showAt(p, 300, 200);
        QPointer<QWidget> pages[3] = {addPage(p.Page(), "一"), addPage(p.Page(), "二"),
                                      addPage(p.Page(), "三")};
        p.Page()->setCurrentIndex(closed);
        QApplication::processEvents();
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
    const Case cases[] = {{dalLeft, dalLeft},    {dalTop, dalTop},       {dalClient, dalTop},
                          {dalRight, dalRight},  {dalBottom, dalBottom}, {dalNone, dalBottom},
                          {dalClient, dalBottom}};
    for (const auto& c : cases) {
        site.SetAlign(c.align);
        EXPECT_EQ(site.GetAlign(), c.align);
        EXPECT_EQ(site.Splitter()->Edge(), c.edge) << c.align;
    }
    site.SetAlign(dalLeft);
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
    lay->addWidget(new QWidget, 1);
    site->SetExtent(200);
    owner.resize(800, 300);
    owner.show();
    QApplication::processEvents();
    TDockSplitter* sp = site->Splitter();
    EXPECT_EQ(sp->width(), 3);

    mouse(sp, QEvent::MouseButtonPress, QPoint(1, 10));
    mouse(sp, QEvent::MouseMove, QPoint(51, 10));
    EXPECT_EQ(site->width(), 250);
    // Far past the site's own edge: it stops at the minimum and stays there.
    mouse(sp, QEvent::MouseMove, QPoint(-400, 10));
    EXPECT_EQ(site->width(), TDockSplitter::kMinSize);
    mouse(sp, QEvent::MouseButtonRelease, QPoint(-400, 10));
    QApplication::processEvents();
    EXPECT_EQ(site->width(), TDockSplitter::kMinSize);
}
