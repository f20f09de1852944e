#pragma once
// Dock panels and dock page sites: the pieces the main window builds its docked layout from.
// A dock page site is one area of the layout (a side or the lower edge) holding several pages,
// each a dock site; dock panels go into those sites and hold plug-in windows, directly or on
// pages of their own.
#include <QGroupBox>
#include <QLayout>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QSplitter;
class TDockPageSite;

// Docking types of the layout file's `client` `align`: how a panel docks to its target. The
// target is a page's dock site or the layout slot of a panel already docked (GetLayoutDockSite);
// a panel docked to an empty dock site fills it, otherwise it splits the target's place: left of,
// above, right of or below it (dtClient stacks it below).
enum TDockingType : int { dtClient = 0, dtLeft = 1, dtTop = 2, dtRight = 3, dtBottom = 4 };

// A tab bar whose tabs can be given one fixed width (0: each tab its natural width).
class TPageTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TPageTabBar(QWidget* AParent = nullptr);
    void SetTabWidth(int AWidth);
    int TabWidth() const { return FTabWidth; }

protected:
    QSize tabSizeHint(int AIndex) const override;

private:
    int FTabWidth = 0;
};

// The page control of the panels and sites: no frame, tabs on the fixed-width tab bar.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* AParent = nullptr);
    TPageTabBar* PageTabBar() const { return FTabBar; }
    // The tab strip shown or hidden as a whole.
    void SetTabsHidden(bool AHidden);
    bool TabsHidden() const { return FTabsHidden; }

signals:
    void Resized();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TPageTabBar* FTabBar;
    bool FTabsHidden = false;
};

// The three boxes of a grid page panel: left box at the left edge, right box at the right edge,
// (W - 6) div 3 wide each, and the middle box W div 3 wide between them, for the width W the
// layout is given. The widths follow the room; they never ask for it: the layout needs no width
// of its own, so a panel can be made narrower than its boxes' content (which is then cut) and a
// width given to the boxes never comes back as a width the panel must have.
class TGridBoxLayout : public QLayout {
    Q_OBJECT
public:
    explicit TGridBoxLayout(QWidget* AParent = nullptr);
    ~TGridBoxLayout() override;
    // Left, middle, right: in the order added; a fourth is refused.
    void addItem(QLayoutItem* AItem) override;
    int count() const override;
    QLayoutItem* itemAt(int AIndex) const override;
    QLayoutItem* takeAt(int AIndex) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& ARect) override;
    // The widths the three boxes take in a width of AWidth.
    static std::array<int, 3> BoxWidths(int AWidth);

private:
    QList<QLayoutItem*> FItems;
};

class TDockPanel : public QWidget {
    Q_OBJECT
public:
    // AClientType is the layout client type the main window keeps with SetStyle; not stored here.
    // The main window names each panel by its place in the layout (a stable object name is what
    // finds a panel's saved state again).
    TDockPanel(QWidget* AOwner, int AClientType);
    int Style() const { return FStyle; }
    void SetStyle(int AValue) { FStyle = AValue; }

    // Docks the panel to ATarget (a TDockSite or another panel's GetLayoutDockSite) with
    // ADockingType (TDockingType; AIndex is not used: panels always go beside their target).
    // False, nothing changed, for no target, the panel itself or a type outside 0..4.
    bool DockTo(QWidget* ATarget, int ADockingType, int AIndex);
    // The place the panel holds in its site; docking to it splits that place.
    QWidget* GetLayoutDockSite() { return this; }
    // 0 until docked; then the docking type + 1 (1 filling, 2 left, 3 top, 4 right, 5 bottom).
    uint8_t DockingCode() const { return FDockingCode; }
    // The size the layout gives the panel: its size now and what its splitter starts from.
    void SetDockSize(int AWidth, int AHeight);
    // The size on screen while shown; otherwise the size last given or last shown (a hidden
    // splitter lays its panels out in whatever room it has, which says nothing of their sizes).
    QSize DockSize() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

    int FStyle = 0;

private:
    QSize FDockSize;
    uint8_t FDockingCode = 0;
};

class TDockPagePanel : public TDockPanel {
    Q_OBJECT
public:
    TDockPagePanel(QWidget* AOwner, int AClientType);
    ~TDockPagePanel() override;
    TPageControl* Page() const { return FPage; }

protected:
    virtual void DoResize();
    virtual void DoPageChange(int AIndex);
    // ACanClose False keeps the page whose close button was pressed.
    virtual void DoPageClose(int AIndex, bool& ACanClose);

    QWidget* FDetailTab = nullptr;  // for descendants
    TPageControl* FPage = nullptr;

private:
    void PageCloseRequested(int AIndex);
};

class TDockGridPagePanel : public TDockPagePanel {
    Q_OBJECT
public:
    TDockGridPagePanel(QWidget* AOwner, int AClientType);
    QWidget* GetTabDetail() const { return FTabDetail; }
    QWidget* GetTabTable() const { return FTabTable; }
    // Left, middle and right box of the first page; the main window docks grid windows into them.
    std::array<QGroupBox*, 3> GridPanel{};

protected:
    void DoResize() override;
    void DoPageChange(int AIndex) override;
    void DoPageClose(int AIndex, bool& ACanClose) override;

    QWidget* FTabDetail = nullptr;  // for descendants
    QWidget* FTabTable = nullptr;
};

class TDockTablePagePanel : public TDockPagePanel {
    Q_OBJECT
public:
    TDockTablePagePanel(QWidget* AOwner, int AClientType);
    bool GetHideTabs() const;
    void SetHideTabs(bool AValue);

protected:
    void DoResize() override {}
};

// One page of a dock page site: the first panel docked fills it, later ones split it.
class TDockSite : public QWidget {
    Q_OBJECT
public:
    explicit TDockSite(QWidget* AParent = nullptr);
    // Stacks APanel below what the site holds.
    void Dock(QWidget* APanel);
    // What fills the site: the first panel docked, or the splitter that holds it; null when empty.
    QWidget* Content() const;
};

enum TDockAlign { dalNone, dalTop, dalBottom, dalLeft, dalRight, dalClient };

// The 3-pixel bar on a site's inner edge: dragging it resizes the site, which never collapses
// (it stops at kMinSize).
class TDockSplitter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinSize = 30;
    explicit TDockSplitter(QWidget* ASite);
    TDockAlign Edge() const { return FEdge; }
    void SetEdge(TDockAlign AEdge);

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    QPointer<QWidget> FSite;
    TDockAlign FEdge = dalLeft;
    bool FDragging = false;
    int FStartPos = 0, FStartExtent = 0;
};

class TDockPageSite : public QTabWidget {
    Q_OBJECT
public:
    // APageCount pages, each holding one dock site; the dock sites are children of their pages.
    TDockPageSite(QWidget* AOwner, int APageCount);
    ~TDockPageSite() override;
    // Null for an index outside 0..page count - 1.
    TDockSite* GetDockSite(int AIndex) const;
    int DockSiteCount() const { return static_cast<int>(FDockSites.size()); }
    TDockSplitter* Splitter() const { return FSplitter; }
    TDockAlign GetAlign() const { return FAlign; }
    // The four edges also put the splitter on that edge; other values leave it where it was.
    void SetAlign(TDockAlign AValue);
    // Parents the site and its splitter alike.
    void SetParent(QWidget* AParent);
    // Width (left, right) or height (top, bottom) as the splitter sets it, never below kMinSize.
    void SetExtent(int AExtent);
    int Extent() const;

private:
    QPointer<TDockSplitter> FSplitter;
    std::vector<QPointer<TDockSite>> FDockSites;
    TDockAlign FAlign = dalNone;
};

// Owning lists of the main window's layout (DockPageSites, DockPagePanels): an entry its Qt parent
// freed first is skipped, so the two ways of freeing never meet.
template <class T>
class TDockObjectList {
public:
    TDockObjectList() = default;
    ~TDockObjectList() { Clear(); }
    TDockObjectList(const TDockObjectList&) = delete;
    TDockObjectList& operator=(const TDockObjectList&) = delete;
    int Add(T* AItem) {
        FItems.emplace_back(AItem);
        return Count() - 1;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    T* Items(int AIndex) const {
        return AIndex >= 0 && AIndex < Count() ? FItems[static_cast<size_t>(AIndex)].data() : nullptr;
    }
    // Frees the entries, the last first.
    void Clear() {
        while (!FItems.empty()) {
            delete FItems.back().data();
            FItems.pop_back();
        }
    }

private:
    std::vector<QPointer<T>> FItems;
};

// Created, filled and freed by the main window; null while it does not exist.
extern TDockObjectList<TDockPageSite>* DockPageSites;
extern TDockObjectList<TDockPanel>* DockPagePanels;
