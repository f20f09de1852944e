#include "DockPanelDefine.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

TPageTabBar::TPageTabBar(QWidget* AParent) : QTabBar(AParent) {}

void TPageTabBar::SetTabWidth(int AWidth) {
    if (AWidth == FTabWidth) return;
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

TPageControl::TPageControl(QWidget* AParent) : QTabWidget(AParent), FTabBar(new TPageTabBar(this)) {
    setTabBar(FTabBar);
    setDocumentMode(true);  // no frame
    setUsesScrollButtons(true);
}

void TPageControl::SetTabsHidden(bool AHidden) {
    FTabsHidden = AHidden;
    FTabBar->setVisible(!AHidden);
}

void TPageControl::resizeEvent(QResizeEvent* AEvent) {
    QTabWidget::resizeEvent(AEvent);
    emit Resized();
}

TDockPanel::TDockPanel(QWidget* AOwner, int /*AClientType*/) : QWidget(AOwner) {}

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
    connect(FPage, &QTabWidget::currentChanged, this, [this](int i) { DoPageChange(i); });
    connect(FPage, &QTabWidget::tabCloseRequested, this, &TDockPagePanel::PageCloseRequested);
}

TDockPagePanel::~TDockPagePanel() {
    // The page control goes first; its page-change signals must not reach a half-destroyed panel.
    disconnect(FPage, nullptr, this, nullptr);
    delete FPage;
    FPage = nullptr;
}

void TDockPagePanel::DoResize() {
    // With more pages each tab keeps the width it had.
    if (FPage->count() == 1) FPage->PageTabBar()->SetTabWidth(width() - 2);
}

void TDockPagePanel::DoPageChange(int) {}

void TDockPagePanel::DoPageClose(int, bool&) {}

void TDockPagePanel::PageCloseRequested(int AIndex) {
    bool canClose = true;
    DoPageClose(AIndex, canClose);
    if (canClose && AIndex >= 0 && AIndex < FPage->count()) {
        QWidget* w = FPage->widget(AIndex);
        FPage->removeTab(AIndex);
        delete w;
    }
}

TDockGridPagePanel::TDockGridPagePanel(QWidget* AOwner, int AClientType)
    : TDockPagePanel(AOwner, AClientType) {
    auto* sheet = new QWidget;
    auto* lay = new QHBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        GridPanel[i] = new QGroupBox(sheet);
        GridPanel[i]->setAlignment(Qt::AlignHCenter);
        GridPanel[i]->setFlat(true);
        GridPanel[i]->setAutoFillBackground(true);
        new QVBoxLayout(GridPanel[i]);
        GridPanel[i]->layout()->setContentsMargins(0, 0, 0, 0);
    }
    // Left box, middle box, right box: the middle one takes what the two sides leave.
    lay->addWidget(GridPanel[0]);
    lay->addStretch(1);
    lay->addWidget(GridPanel[1]);
    lay->addStretch(1);
    lay->addWidget(GridPanel[2]);
    FPage->addTab(sheet, QString());
    DoPageChange(0);
}

void TDockGridPagePanel::DoResize() {
    const int w = width();
    GridPanel[0]->setFixedWidth(std::max(0, (w - 6) / 3));
    GridPanel[1]->setFixedWidth(std::max(0, w / 3));
    GridPanel[2]->setFixedWidth(std::max(0, (w - 6) / 3));
}

void TDockGridPagePanel::DoPageChange(int AIndex) {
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
    for (int i = FPage->count() - 1; i >= 1; --i) {
        QWidget* w = FPage->widget(i);
        FPage->removeTab(i);
        delete w;
    }
    if (FPage->count() > 0) {
        FPage->setCurrentIndex(0);
        DoPageChange(0);
    }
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

TDockSplitter::TDockSplitter(QWidget* ASite)
    : QWidget(ASite ? ASite->parentWidget() : nullptr), FSite(ASite) {
    resize(3, 3);
    SetEdge(dalLeft);
}

void TDockSplitter::SetEdge(TDockAlign AEdge) {
    FEdge = AEdge;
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
    const QPoint p = AEvent->globalPosition().toPoint();
    FStartPos = (FEdge == dalTop || FEdge == dalBottom) ? p.y() : p.x();
    FStartExtent = site->Extent();
}

void TDockSplitter::mouseMoveEvent(QMouseEvent* AEvent) {
    auto* site = qobject_cast<TDockPageSite*>(FSite.data());
    if (!FDragging || !site) return;
    const QPoint p = AEvent->globalPosition().toPoint();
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
    for (auto& site : FDockSites) delete site.data();
    delete FSplitter.data();
}

TDockSite* TDockPageSite::GetDockSite(int AIndex) const {
    if (AIndex < 0 || AIndex >= DockSiteCount()) return nullptr;
    return FDockSites[static_cast<size_t>(AIndex)];
}

void TDockPageSite::SetAlign(TDockAlign AValue) {
    FAlign = AValue;
    if (FSplitter && (AValue == dalTop || AValue == dalBottom || AValue == dalLeft || AValue == dalRight))
        FSplitter->SetEdge(AValue);
}

void TDockPageSite::SetParent(QWidget* AParent) {
    setParent(AParent);
    if (FSplitter) FSplitter->setParent(AParent);
}

int TDockPageSite::Extent() const {
    return (FAlign == dalTop || FAlign == dalBottom) ? height() : width();
}

void TDockPageSite::SetExtent(int AExtent) {
    const int e = std::max(AExtent, static_cast<int>(TDockSplitter::kMinSize));
    if (FAlign == dalTop || FAlign == dalBottom)
        setFixedHeight(e);
    else
        setFixedWidth(e);
}
