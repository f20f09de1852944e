/*
 * Builds the dockable layout: pages of dock sites, panels set side by side in nested splitters,
 * and tabbed panels, one of them with three boxes in a row. A panel enters through DockTo, which
 * fills an empty site or splits the place of the widget already there. Splitter shares come from
 * the panels' size hints, and a panel's hint is the size it was last assigned or had while
 * visible. Tabbed panels turn the page control's signals into virtual calls that descendants
 * override. A page site is resized by a separate handle widget that calls its SetExtent.
 */
#include "DockPanelDefine.h"

#include <QMouseEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

TPageTabBar::TPageTabBar(QWidget* AParent) : QTabBar(AParent) {}

void TPageTabBar::SetTabWidth(int AWidth) {
    if (AWidth == FTabWidth) return;
    // Zero stands for no fixed width: tabSizeHint then keeps Qt's own width. Negative widths end
    // up as zero too.
    FTabWidth = std::max(0, AWidth);
    // Make the bar lay its tabs out again with the new hint.
    setIconSize(iconSize());
    updateGeometry();
    update();
}

QSize TPageTabBar::tabSizeHint(int AIndex) const {
    QSize s = QTabBar::tabSizeHint(AIndex);
    if (FTabWidth > 0) s.setWidth(FTabWidth);
    return s;
}

TGridBoxLayout::TGridBoxLayout(QWidget* AParent) : QLayout(AParent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// takeAt returns null once the list is empty, which ends the loop; the widgets belong to their
// parent and are not deleted with the items.
TGridBoxLayout::~TGridBoxLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TGridBoxLayout::addItem(QLayoutItem* AItem) {
    // setGeometry has places for three items only. The layout owns whatever it is handed, so a
    // further item is deleted here, but its widget stays alive.
    if (FItems.size() >= 3) {
        delete AItem;
        return;
    }
    FItems.append(AItem);
}

int TGridBoxLayout::count() const {
    return int(FItems.size());
}

QLayoutItem* TGridBoxLayout::itemAt(int AIndex) const {
    return AIndex >= 0 && AIndex < FItems.size() ? FItems[AIndex] : nullptr;
}

// Ownership of the item passes to the caller.
QLayoutItem* TGridBoxLayout::takeAt(int AIndex) {
    return AIndex >= 0 && AIndex < FItems.size() ? FItems.takeAt(AIndex) : nullptr;
}

QSize TGridBoxLayout::sizeHint() const {
    QSize s(0, 0);
    for (const QLayoutItem* item : FItems) {
        const QSize h = item->sizeHint();
        // The boxes stand in a row, so widths add up and the tallest sets the height: 100x20,
        // 80x50 and 100x30 give 280x50. An invalid hint of -1 counts as zero.
        s.rwidth() += std::max(0, h.width());
        s.setHeight(std::max(s.height(), h.height()));
    }
    return s;
}

QSize TGridBoxLayout::minimumSize() const {
    // A zero minimum keeps the contents of the boxes from stopping the panel from being made
    // narrower.
    return {0, 0};
}

std::array<int, 3> TGridBoxLayout::BoxWidths(int AWidth) {
    // For a width of 300 the sides get 294 / 3 = 98 and the middle gets 100. The 4 pixels left
    // over become the two gaps of 2 pixels that setGeometry leaves around the middle box.
    const int side = std::max(0, (AWidth - 6) / 3);
    return {side, std::max(0, AWidth / 3), side};
}

void TGridBoxLayout::setGeometry(const QRect& ARect) {
    QLayout::setGeometry(ARect);
    const std::array<int, 3> w = BoxWidths(ARect.width());
    // QRect::right() is left + width - 1, hence the + 1. At width 300 from 0 the boxes start at 0,
    // 100 and 202.
    const int x[3] = {ARect.left(), ARect.left() + (ARect.width() - w[1]) / 2, ARect.right() + 1 - w[2]};
    // Placed directly: a box's own layout must not widen it beyond its share.
    for (int i = 0; i < FItems.size(); ++i)
        if (QWidget* box = FItems[i]->widget())
            box->setGeometry(QRect(x[i], ARect.top(), w[size_t(i)], ARect.height()));
}

TPageControl::TPageControl(QWidget* AParent) : QTabWidget(AParent), FTabBar(new TPageTabBar(this)) {
    // Qt requires the tab bar to be replaced before the first page is added.
    setTabBar(FTabBar);
    setDocumentMode(true);  // no frame
    setUsesScrollButtons(true);
}

void TPageControl::SetTabsHidden(bool AHidden) {
    FTabsHidden = AHidden;
    FTabBar->setVisible(!AHidden);
}

void TPageControl::resizeEvent(QResizeEvent* AEvent) {
    // The base class lays out the pages first, so receivers of Resized find the new geometry in
    // place.
    QTabWidget::resizeEvent(AEvent);
    emit Resized();
}

TDockObjectList<TDockPageSite>* DockPageSites = nullptr;
TDockObjectList<TDockPanel>* DockPagePanels = nullptr;

namespace {

int alongOf(const QWidget* AWidget, Qt::Orientation AOrientation) {
    // The hint is preferred to the current size because a widget not yet laid out has no
    // meaningful size, whereas a panel's hint is its remembered dock size.
    const QSize s = AWidget->sizeHint().isValid() ? AWidget->sizeHint() : AWidget->size();
    return AOrientation == Qt::Horizontal ? s.width() : s.height();
}

// A splitter starts from the sizes its panels were given, not from an even share.
void resetSplitterSizes(QSplitter* ASplitter) {
    QList<int> sizes;
    for (int i = 0; i < ASplitter->count(); ++i)
        sizes << std::max(1, alongOf(ASplitter->widget(i), ASplitter->orientation()));
    // Qt treats these as relative weights when they do not add up to the splitter's length: 200
    // and 600 in a 400 pixel splitter become roughly 100 and 300. A size of 0 would hide a widget,
    // hence the minimum of 1 above.
    ASplitter->setSizes(sizes);
}

QSplitter* newDockSplitter(Qt::Orientation AOrientation) {
    auto* s = new QSplitter(AOrientation);
    s->setObjectName(QStringLiteral("DockSplitter"));
    // The user can then not drag a panel down to nothing.
    s->setChildrenCollapsible(false);
    s->setHandleWidth(3);
    return s;
}

// Puts APanel beside AAnchor, in AAnchor's place: into the splitter that holds AAnchor when it
// runs the same way, otherwise into a new splitter that takes AAnchor's place.
void splitPlace(QWidget* AAnchor, QWidget* APanel, int AType) {
    // An occupied place cannot be filled a second time, so a client panel goes below the anchor.
    if (AType == dtClient) AType = dtBottom;
    const Qt::Orientation o = (AType == dtLeft || AType == dtRight) ? Qt::Horizontal : Qt::Vertical;
    const bool before = AType == dtLeft || AType == dtTop;
    QWidget* parent = AAnchor->parentWidget();
    auto* holder = qobject_cast<QSplitter*>(parent);
    if (holder && holder->orientation() == o) {
        const int i = holder->indexOf(AAnchor);
        // With the anchor at index 1, docking left or top inserts at 1 and pushes the anchor to 2;
        // right or bottom inserts at 2.
        holder->insertWidget(before ? i : i + 1, APanel);
        APanel->show();
        resetSplitterSizes(holder);
        return;
    }
    QSplitter* split = newDockSplitter(o);
    // The new splitter must take over the anchor's position before the anchor is moved into it.
    // Once addWidget has reparented the anchor, its old holder or layout could no longer find it.
    if (holder) {
        holder->replaceWidget(holder->indexOf(AAnchor), split);  // hides AAnchor
    } else if (parent && parent->layout()) {
        // The layout returns the item that held the anchor and leaves it to the caller; deleting
        // it does not delete the anchor.
        delete parent->layout()->replaceWidget(AAnchor, split);
    } else {
        split->setParent(parent);
    }
    split->addWidget(before ? APanel : AAnchor);
    split->addWidget(before ? AAnchor : APanel);
    AAnchor->show();
    APanel->show();
    resetSplitterSizes(split);
    // This comes last because the outer splitter weighs the new one by its size hint, which
    // depends on the two widgets just added.
    if (holder) resetSplitterSizes(holder);
}

}  // namespace

TDockPanel::TDockPanel(QWidget* AOwner, int /*AClientType*/) : QWidget(AOwner) {}

bool TDockPanel::DockTo(QWidget* ATarget, int ADockingType, int /*AIndex*/) {
    // A refused call changes nothing, neither the panel's place nor its docking code.
    if (!ATarget || ATarget == this || ADockingType < dtClient || ADockingType > dtBottom) return false;
    if (auto* site = qobject_cast<TDockSite*>(ATarget)) {
        // After a first split the site's content is the splitter itself, so a later panel docked
        // to the site goes beside the whole group. To go beside one particular panel, pass that
        // panel as the target.
        if (QWidget* content = site->Content())
            splitPlace(content, this, ADockingType);
        else
            site->Dock(this);
    } else {
        splitPlace(ATarget, this, ADockingType);
    }
    FDockingCode = static_cast<uint8_t>(ADockingType + 1);
    show();  // a panel is made hidden until it has its place
    return true;
}

void TDockPanel::SetDockSize(int AWidth, int AHeight) {
    FDockSize = QSize(std::max(0, AWidth), std::max(0, AHeight));
    resize(FDockSize);
    updateGeometry();
    // A splitter keeps the shares it has when a hint changes, so they are set anew from the hints.
    if (auto* holder = qobject_cast<QSplitter*>(parentWidget())) resetSplitterSizes(holder);
}

QSize TDockPanel::DockSize() const {
    // A hidden panel's real size may not have been settled by a layout yet, so the remembered size
    // is reported if there is one.
    return isVisible() || !FDockSize.isValid() ? size() : FDockSize;
}

QSize TDockPanel::sizeHint() const {
    return FDockSize.isValid() ? FDockSize : QWidget::sizeHint();
}

// Resizes of a hidden panel are ignored, so they do not overwrite the size set by SetDockSize.
void TDockPanel::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    // What the user (or the window) made of the panel is what a splitter starts from next time.
    if (isVisible()) FDockSize = size();
}

TDockPagePanel::TDockPagePanel(QWidget* AOwner, int AClientType) : TDockPanel(AOwner, AClientType) {
    FPage = new TPageControl(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(FPage);
    // The site decides the panel's size, however narrow.
    lay->setSizeConstraint(QLayout::SetNoConstraint);
    // Virtual calls go through the signals, so descendants' overrides apply.
    connect(FPage, &TPageControl::Resized, this, [this] { DoResize(); });
    // Qt also emits this when the first page is added and, with -1, when the last one goes, so
    // overrides must cope with both.
    connect(FPage, &QTabWidget::currentChanged, this, [this](int i) { DoPageChange(i); });
    connect(FPage, &QTabWidget::tabCloseRequested, this, &TDockPagePanel::PageCloseRequested);
}

TDockPagePanel::~TDockPagePanel() {
    // The page control goes first; its page-change signals must not reach a half-destroyed panel.
    disconnect(FPage, nullptr, this, nullptr);
    delete FPage;
    FPage = nullptr;
}

// A lone tab spans nearly the whole panel: a width of 300 gives a tab of 298.
void TDockPagePanel::DoResize() {
    // With more pages each tab keeps the width it had.
    if (FPage->count() == 1) FPage->PageTabBar()->SetTabWidth(width() - 2);
}

void TDockPagePanel::DoPageChange(int) {}

// An override clears the flag to keep the page, or when it has done the closing itself.
void TDockPagePanel::DoPageClose(int, bool&) {}

void TDockPagePanel::PageCloseRequested(int AIndex) {
    bool canClose = true;
    DoPageClose(AIndex, canClose);
    // The index is checked only after DoPageClose, which may have removed pages.
    if (canClose && AIndex >= 0 && AIndex < FPage->count()) {
        QWidget* w = FPage->widget(AIndex);
        FPage->removeTab(AIndex);
        // removeTab only takes the page out of the control, so the widget has to be deleted
        // separately.
        delete w;
    }
}

TDockGridPagePanel::TDockGridPagePanel(QWidget* AOwner, int AClientType)
    : TDockPagePanel(AOwner, AClientType) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("GridSheet"));
    auto* lay = new TGridBoxLayout(sheet);
    static const char* const kNames[3] = {"GridPanelLeft", "GridPanelMiddle", "GridPanelRight"};
    for (size_t i = 0; i < 3; ++i) {
        GridPanel[i] = new QGroupBox(sheet);
        GridPanel[i]->setObjectName(QString::fromLatin1(kNames[i]));
        GridPanel[i]->setAlignment(Qt::AlignHCenter);
        GridPanel[i]->setFlat(true);
        GridPanel[i]->setAutoFillBackground(true);
        auto* box = new QVBoxLayout(GridPanel[i]);
        box->setContentsMargins(0, 0, 0, 0);
        // The box takes the width it is given, whatever its window would like.
        box->setSizeConstraint(QLayout::SetNoConstraint);
        lay->addWidget(GridPanel[i]);
    }
    // The sheet was made without a parent; the page control takes it over here. It must stay page
    // 0, which the methods below treat as the page of the three boxes.
    FPage->addTab(sheet, QString());
    DoPageChange(0);
}

void TDockGridPagePanel::DoResize() {
    // The boxes' layout shares the width out as it changes (TGridBoxLayout).
}

void TDockGridPagePanel::DoPageChange(int AIndex) {
    // Index 0, or -1 for no page, shows the boxes without any tabs. Any other index shows closable
    // tabs and hides the tab of the boxes, so that page cannot be closed by its own button.
    if (AIndex <= 0) {
        FPage->setTabsClosable(false);
        FPage->SetTabsHidden(true);
        FPage->tabBar()->setTabVisible(0, true);
    } else {
        FPage->setTabsClosable(true);
        FPage->SetTabsHidden(false);
        FPage->tabBar()->setTabVisible(0, false);
    }
}

void TDockGridPagePanel::DoPageClose(int, bool& ACanClose) {
    // Any tab's close button closes every extra page and returns to the three boxes.
    // The first tab is made visible first: a tab bar whose only tab is hidden has no current page.
    if (FPage->count() > 0) FPage->tabBar()->setTabVisible(0, true);
    // Going from the back keeps the remaining indexes valid, and stopping at 1 spares the boxes:
    // with three extra pages, 3, 2 and 1 go.
    for (int i = FPage->count() - 1; i >= 1; --i) {
        QWidget* w = FPage->widget(i);
        FPage->removeTab(i);
        delete w;
    }
    if (FPage->count() > 0) {
        FPage->setCurrentIndex(0);
        // Called directly because setCurrentIndex emits no signal when page 0 is already current.
        DoPageChange(0);
    }
    // The pages are already gone, so PageCloseRequested must not remove whatever now has the
    // index.
    ACanClose = false;
}

TDockTablePagePanel::TDockTablePagePanel(QWidget* AOwner, int AClientType)
    : TDockPagePanel(AOwner, AClientType) {}

bool TDockTablePagePanel::GetHideTabs() const {
    return FPage->TabsHidden();
}

void TDockTablePagePanel::SetHideTabs(bool AValue) {
    FPage->SetTabsHidden(AValue);
}

TDockSite::TDockSite(QWidget* AParent) : QWidget(AParent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
}

void TDockSite::Dock(QWidget* APanel) {
    if (APanel) layout()->addWidget(APanel);
}

// The first item is the docked panel, or the splitter that took its place in splitPlace; null
// means the site is empty.
QWidget* TDockSite::Content() const {
    QLayoutItem* item = layout()->count() > 0 ? layout()->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

// The handle is a child of the site's parent, not of the site, so it can lie beside it. The site
// therefore has to move and delete it explicitly.
TDockSplitter::TDockSplitter(QWidget* ASite)
    : QWidget(ASite ? ASite->parentWidget() : nullptr), FSite(ASite) {
    resize(3, 3);
    SetEdge(dalLeft);
}

void TDockSplitter::SetEdge(TDockAlign AEdge) {
    FEdge = AEdge;
    // Every edge other than top and bottom gives an upright bar that is dragged sideways.
    const bool horizontal = AEdge == dalTop || AEdge == dalBottom;
    setCursor(horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    if (horizontal) {
        setMinimumSize(0, 3);
        setMaximumSize(QWIDGETSIZE_MAX, 3);
    } else {
        setMinimumSize(3, 0);
        setMaximumSize(3, QWIDGETSIZE_MAX);
    }
}

void TDockSplitter::mousePressEvent(QMouseEvent* AEvent) {
    auto* site = qobject_cast<TDockPageSite*>(FSite.data());
    if (AEvent->button() != Qt::LeftButton || !site) return;
    FDragging = true;
    // Global coordinates are used because the handle itself moves during the drag, which would
    // shift local ones.
    const QPoint p = AEvent->globalPosition().toPoint();
    FStartPos = (FEdge == dalTop || FEdge == dalBottom) ? p.y() : p.x();
    FStartExtent = site->Extent();
}

void TDockSplitter::mouseMoveEvent(QMouseEvent* AEvent) {
    auto* site = qobject_cast<TDockPageSite*>(FSite.data());
    if (!FDragging || !site) return;
    const QPoint p = AEvent->globalPosition().toPoint();
    // The distance is measured from the press, not from the last move, so stopping at the minimum
    // size adds no drift. From an extent of 200, moving 40 pixels left gives 240 for a
    // right-aligned site and 160 for a left-aligned one.
    const int d = ((FEdge == dalTop || FEdge == dalBottom) ? p.y() : p.x()) - FStartPos;
    // The splitter sits on the site's own edge, so the site's inner side follows the mouse.
    switch (FEdge) {
        case dalLeft:
        case dalTop:
            site->SetExtent(FStartExtent + d);
            break;
        case dalRight:
        case dalBottom:
            site->SetExtent(FStartExtent - d);
            break;
        default:
            break;
    }
}

void TDockSplitter::mouseReleaseEvent(QMouseEvent*) {
    FDragging = false;
}

TDockPageSite::TDockPageSite(QWidget* AOwner, int APageCount) : QTabWidget(AOwner) {
    setDocumentMode(true);
    // Without a visible tab bar, pages are switched only by code.
    tabBar()->hide();
    FSplitter = new TDockSplitter(this);
    FDockSites.resize(static_cast<size_t>(std::max(0, APageCount)));
    for (auto& site : FDockSites) {
        auto* sheet = new QWidget;
        auto* lay = new QVBoxLayout(sheet);
        lay->setContentsMargins(0, 0, 0, 0);
        site = new TDockSite(sheet);
        lay->addWidget(site);
        addTab(sheet, QString());
    }
}

TDockPageSite::~TDockPageSite() {
    // The dock sites go before the sheets that hold them, which the base class takes down later.
    for (auto& site : FDockSites) delete site.data();
    delete FSplitter.data();
}

TDockSite* TDockPageSite::GetDockSite(int AIndex) const {
    if (AIndex < 0 || AIndex >= DockSiteCount()) return nullptr;
    return FDockSites[static_cast<size_t>(AIndex)];
}

void TDockPageSite::SetAlign(TDockAlign AValue) {
    FAlign = AValue;
    // Other alignments are stored, but the handle keeps its last edge.
    if (FSplitter && (AValue == dalTop || AValue == dalBottom || AValue == dalLeft || AValue == dalRight))
        FSplitter->SetEdge(AValue);
}

// Use this instead of plain setParent, which would leave the handle behind with the old parent. Qt
// hides a widget when its parent is set, so both need showing again.
void TDockPageSite::SetParent(QWidget* AParent) {
    setParent(AParent);
    if (FSplitter) FSplitter->setParent(AParent);
}

int TDockPageSite::Extent() const {
    return (FAlign == dalTop || FAlign == dalBottom) ? height() : width();
}

void TDockPageSite::SetExtent(int AExtent) {
    // The extent is then fixed, so the surrounding layout cannot change it; the other dimension
    // stays free.
    const int e = std::max(AExtent, static_cast<int>(TDockSplitter::kMinSize));
    if (FAlign == dalTop || FAlign == dalBottom)
        setFixedHeight(e);
    else
        setFixedWidth(e);
}
