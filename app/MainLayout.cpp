/*
 * Builds the docked part of the main window from a layout file and looks after its sizes. Load
 * drops the earlier layout, creates sites, panels and plug-ins, then menus, and PlaceSites nests
 * the sites around the MDI area. The lists of sites, panels, plug-ins and menu actions are not
 * members but shared variables, created on the first Load. Saved sizes are matched to sites and
 * panels by index alone, so the order of creation must follow the file. Most faults go to Report
 * and leave a gap instead of ending the build.
 */
#include "MainLayout.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>

#include <algorithm>

#include "DataBindingLayout.h"
#include "DockPanelDefine.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "PluginBase.h"

using namespace databinding;
namespace lo = databinding::layout;
namespace lc = databinding::layoutconfig;

namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The number comes from the layout file; one outside the enum's range becomes dalNone.
TDockAlign siteAlign(int AAlign) {
    return AAlign >= dalNone && AAlign <= dalClient ? TDockAlign(AAlign) : dalNone;
}

// A top or bottom site is resized by its height, the others by their width.
bool horizontalSite(const TDockPageSite* ASite) {
    return ASite->GetAlign() == dalTop || ASite->GetAlign() == dalBottom;
}

// The size given is kept with the site: until the window shows, its layout may place the site
// anywhere, and the size to store is the one given.
const char* const kGivenSize = "layoutSize";

// Sizes come from files: what a widget can take.
int widgetSize(int AValue) {
    return std::clamp(AValue, 0, QWIDGETSIZE_MAX);
}

// The alignment must be set before this call because it decides the extent: 300 by 900 gives a
// left site the extent 300 and a top site 900.
void setSiteSize(TDockPageSite* ASite, int AWidth, int AHeight) {
    AWidth = widgetSize(AWidth);
    AHeight = widgetSize(AHeight);
    ASite->resize(AWidth, AHeight);
    ASite->SetExtent(horizontalSite(ASite) ? AHeight : AWidth);
    ASite->setProperty(kGivenSize, QSize(AWidth, AHeight));
}

// A visible site reports its real size, including what the user dragged it to. A hidden one
// reports the size last given to setSiteSize, or its widget size when none was given.
QSize siteSize(const TDockPageSite* ASite) {
    const QVariant given = ASite->property(kGivenSize);
    return ASite->isVisible() || !given.isValid() ? ASite->size() : given.toSize();
}

// What a panel shows in place of a plug-in whose library or class is not there.
QWidget* missingPart(const QString& AName) {
    auto* label = new QLabel(QString::fromUtf8("%1 未加载").arg(AName));
    label->setObjectName(QStringLiteral("MissingPlugin"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #808080; background: #141414;"));
    return label;
}

// The layout is made on first use. HostLib relies on this: a plain panel that already has a layout
// gets no second label for a missing plug-in.
void putInto(QWidget* AArea, QWidget* AWidget) {
    QLayout* lay = AArea->layout();
    if (!lay) {
        lay = new QVBoxLayout(AArea);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    lay->addWidget(AWidget);
}

}  // namespace

TMainLayout::TMainLayout(QMainWindow* AMain, QWidget* AClientArea, QMdiArea* AMDIArea, QMenuBar* AMenuBar,
                         QAction* AFixedLinks)
    : QObject(AMain),
      FMain(AMain),
      FClientArea(AClientArea),
      FMDIArea(AMDIArea),
      FMenuBar(AMenuBar),
      FFixedLinks(AFixedLinks) {
    // The page tabs choose which page every site shows; the window keeps them hidden.
    FTabCtrl = new QTabBar(AMain);
    FTabCtrl->setObjectName(QStringLiteral("tabCtrl1"));
    FTabCtrl->hide();
    // This also fires while Load adds the tabs, before the new sites exist; PlaceSites therefore
    // calls ShowPage once more at the end.
    connect(FTabCtrl, &QTabBar::currentChanged, this, &TMainLayout::ShowPage);
}

TMainLayout::~TMainLayout() = default;

void TMainLayout::Report(const QString& AText) {
    FProblems << AText;
    FrameworkLog(("layout: " + AText).toStdString());
}

void TMainLayout::StateText(const QString& AText) {
    if (IPluginStateForm* s = Global().StateFormIntf) s->SetStateText(AText);
}

void TMainLayout::StepProgress() {
    if (IPluginStateForm* s = Global().StateFormIntf) s->SetPos(s->GetPos() + 1);
}

// A site with fewer tabs than the index asks for stays on the page it shows, and a negative index
// changes nothing.
void TMainLayout::ShowPage(int AIndex) {
    if (!DockPageSites) return;
    for (int i = 0; i < DockPageSites->Count(); ++i)
        if (TDockPageSite* s = DockPageSites->Items(i); s && AIndex >= 0 && AIndex < s->count())
            s->setCurrentIndex(AIndex);
}

// Takes the old layout apart from the menus inwards. Load calls it before it empties Plugins, so
// the actions and panels that use plug-ins go before the plug-ins themselves. It needs
// DockPagePanels and the other lists only if they exist.
void TMainLayout::Clear() {
    if (DynActionList) {
        // The actions are children of the main window, so they would outlive the menus that show
        // them if they were not deleted here.
        qDeleteAll(*DynActionList);
        DynActionList->clear();
    }
    for (QMenu* m : FMenus) delete m;
    FMenus.clear();
    if (DockPagePanels) DockPagePanels->Clear();
    if (DockPageSites) DockPageSites->Clear();
    while (FTabCtrl->count() > 0) FTabCtrl->removeTab(FTabCtrl->count() - 1);
    // The MDI area goes back to the client area before the old nest of boxes goes.
    if (FFrame) {
        // replaceWidget hands back the layout item of the replaced widget, which the caller must
        // delete. It also moves the MDI area out of the frame, which would otherwise delete it as
        // a child.
        delete FClientArea->layout()->replaceWidget(FFrame, FMDIArea);
        FMDIArea->show();
        delete FFrame.data();
    }
}

// Adds one entry to Plugins whether or not the library loads. Callers use the result without a
// null check, so every path here has to produce an entry; they find out about a failure when
// entry->Plugin() is null.
TPluginLib* TMainLayout::LoadLib(const QString& APlugin, const QString& AName) {
    std::unique_ptr<TPluginLib> lib = TPluginLib::Create(APlugin, AName);
    if (!lib) {
        // Create logged why; the entry keeps its place so later plug-ins keep their tags.
        Report(QStringLiteral("plug-in library %1 (%2) could not be loaded; started without it")
                   .arg(APlugin, AName));
        lib = TPluginLib::Unloaded(APlugin);
    } else if (!lib->PluginClass) {
        Report(QStringLiteral("plug-in library %1 has no class %2").arg(APlugin, AName));
    }
    // Taken before the move, after which lib is empty; the list owns the entry.
    TPluginLib* entry = lib.get();
    Plugins->Add(std::move(lib));
    return entry;
}

// Returns false only when the file is missing or cannot be used, and then the layout on screen is
// still the old one. A site or menu that fails later is reported and the result is still true.
bool TMainLayout::Load(const std::filesystem::path& AFile, int AIndex) {
    StateText(QString::fromUtf8("加载用户配置..."));
    std::unique_ptr<lo::IXMLLayoutType> doc;
    std::error_code ec;
    if (!std::filesystem::exists(AFile, ec)) {
        Report(QStringLiteral("%1 is missing: the window has no docked panels")
                   .arg(QString::fromStdString(AFile)));
        return false;
    }
    try {
        // The document and the wanted scheme are both tried here, before anything is cleared.
        doc = lo::LoadLayoutDocument(AFile);
        (void)doc->scheme(AIndex);
    } catch (const std::exception& e) {
        const QString text =
            QStringLiteral("the layout file cannot be used: %1").arg(QString::fromUtf8(e.what()));
        Report(text);
        if (FReport) FReport(text);
        return false;
    }
    // Painting is off until the end of the build; any new return below this line has to turn it on
    // again.
    FMain->setUpdatesEnabled(false);
    if (!Plugins) Plugins = new TPluginList();
    if (!DynActionList) DynActionList = new QList<TPluginCommandAction*>();
    if (!DockPageSites) DockPageSites = new TDockObjectList<TDockPageSite>();
    if (!DockPagePanels) DockPagePanels = new TDockObjectList<TDockPanel>();
    Clear();
    Plugins->Clear();

    const lo::IXMLSchemeType scheme = doc->scheme(AIndex);
    const lo::IXMLPagesType pages = scheme.pages();
    for (int i = 0; i < pages.Count(); ++i) FTabCtrl->addTab(fromUtf8(pages.PageProp(i).caption()));
    // The progress range is the number of plug-ins in the scheme, so it is set before the first of
    // them loads.
    if (IPluginStateForm* s = Global().StateFormIntf) s->SetMax(lo::CountLayoutLibs(scheme));

    const lo::IXMLSitesType sites = scheme.sites();
    for (int i = 0; i < sites.Count(); ++i) {
        const lo::IXMLSiteType site = sites.site(i);
        try {
            // Each site gets one tab per page of the scheme. A site that lists more pages than
            // that has no dock site for the extra ones, which BuildLayoutSite reports.
            auto* dockSite = new TDockPageSite(FMain, pages.Count());
            dockSite->setObjectName(QStringLiteral("DockPageSite%1").arg(i));
            // Listed before its values are read: if one of them throws, the site still holds its
            // index and the sites after it keep theirs for the saved sizes.
            DockPageSites->Add(dockSite);
            dockSite->SetParent(FMain);
            dockSite->SetAlign(siteAlign(site.align()));
            setSiteSize(dockSite, site.width(), site.height());
            BuildLayoutSite(site, dockSite);
        } catch (const std::exception& e) {
            Report(QStringLiteral("site %1 left incomplete: %2").arg(i).arg(QString::fromUtf8(e.what())));
        }
    }

    const lo::IXMLSysModelsType sys = scheme.sysmodels();
    for (int i = 0; i < sys.Count(); ++i) {
        const QString name = fromUtf8(sys.lib(i).name());
        LoadLib(fromUtf8(sys.lib(i).plugin()), name);
        StateText(QString::fromUtf8("加载%1...").arg(name));
        StepProgress();
    }

    // Menus come after the sites and system plug-ins, so that a menu item can use a plug-in loaded
    // there instead of loading it again.
    const lo::IXMLMenusType menus = scheme.menus();
    for (int i = 0; i < menus.Count(); ++i) {
        const lo::IXMLMenuType menu = menus.menu(i);
        if (!menu.IsSubmenu()) continue;  // a leaf on the bar itself makes no item
        try {
            AddLayoutMenu(menu, nullptr, 1);
        } catch (const std::exception& e) {
            Report(QStringLiteral("menu %1 left incomplete: %2").arg(i).arg(QString::fromUtf8(e.what())));
        }
    }

    Global().G_Load_OK = true;
    StateText(QString::fromUtf8("正在启动界面..."));
    PlaceSites();
    FMain->setUpdatesEnabled(true);
    return true;
}

// Creates the panels of one site page by page and hosts their plug-ins. Panels are appended to
// DockPagePanels in file order over all sites, and that running index is the one used for object
// names and saved sizes.
void TMainLayout::BuildLayoutSite(const lo::IXMLSiteType& ASite, TDockPageSite* ADockSite) {
    for (int p = 0; p < ASite.Count(); ++p) {
        const lo::IXMLPageType page = ASite.page(p);
        TDockSite* pageSite = ADockSite->GetDockSite(p);
        if (!pageSite)
            Report(QStringLiteral("%1 page %2 has no page tab: its panels are not shown")
                       .arg(ADockSite->objectName())
                       .arg(p));
        for (int c = 0; c < page.Count(); ++c) {
            const lo::IXMLclientType client = page.client(c);
            int type = client.type();
            TDockPanel* panel = nullptr;
            switch (type) {
                case lo::lctTable:
                    panel = new TDockTablePagePanel(FMain, type);
                    break;
                case lo::lctGrid:
                    panel = new TDockGridPagePanel(FMain, type);
                    break;
                case lo::lctPlain:
                    panel = new TDockPanel(FMain, type);
                    break;
                default:
                    Report(
                        QStringLiteral("client type %1 is not 0, 1 or 2: a plain panel is used").arg(type));
                    panel = new TDockPanel(FMain, type);
                    // From here on the client counts as plain, so HostLib takes its plain branch,
                    // although the panel was constructed with the number from the file.
                    type = lo::lctPlain;
                    break;
            }
            panel->setObjectName(QStringLiteral("DockPanel%1").arg(DockPagePanels->Count()));
            // Hidden first, so that the panel does not show up in the main window before it is
            // docked.
            panel->hide();
            panel->SetDockSize(widgetSize(client.width()), widgetSize(client.height()));
            if (auto* pp = qobject_cast<TDockPagePanel*>(panel)) pp->Page()->setCurrentIndex(0);
            DockPagePanels->Add(panel);
            // The last of two or more clients goes beside the page's first panel; the others
            // into the page's dock site.
            QWidget* target = pageSite;
            // The panel is already in the list, so Count - c - 1 is the page's first panel. With
            // three clients on the page and 8 panels in the list, c is 2 and the index is 5, the
            // first of 5, 6 and 7.
            if (page.Count() > 1 && c == page.Count() - 1)
                target = DockPagePanels->Items(DockPagePanels->Count() - c - 1)->GetLayoutDockSite();
            // Without a page site the panel is not docked, yet it is still created, listed and
            // filled, which keeps the panel indices in step with the file.
            if (pageSite && !panel->DockTo(target, client.align(), -1))
                Report(QStringLiteral("%1: docking type %2 is not 0..4; the panel is not shown")
                           .arg(panel->objectName())
                           .arg(client.align()));
            const int libs = client.Count();
            // Only a table panel with a single plug-in may hide its tabs; with two or more the
            // user needs them to switch.
            const bool tabHide = type == lo::lctTable && libs == 1 && client.tabhide();
            for (int i = 0; i < libs; ++i) HostLib(panel, type, i, libs, tabHide, client.lib(i));
        }
    }
}

// Loads one plug-in and docks its form into the panel: as a tab for a table, into one of three
// boxes for a grid, or straight into a plain panel. The plug-in is loaded even if no place is left
// for it, since LoadLib adds the entry first.
void TMainLayout::HostLib(TDockPanel* APanel, int AType, int AIndex, int ALibCount, bool ATabHide,
                          const lo::IXMLLibType& ALib) {
    const QString name = fromUtf8(ALib.name());
    const QString caption = fromUtf8(ALib.caption());
    TPluginLib* entry = LoadLib(fromUtf8(ALib.plugin()), name);
    StateText(QString::fromUtf8("加载%1...").arg(name));
    auto* pagePanel = qobject_cast<TDockPagePanel*>(APanel);
    auto* gridPanel = qobject_cast<TDockGridPagePanel*>(APanel);
    TPluginBase* plugin = entry->Plugin();
    if (!plugin) {
        // The label shows the caption the user would have seen, or the class name when the layout
        // gives none.
        QWidget* missing = missingPart(caption.isEmpty() ? name : caption);
        if (AType == lo::lctTable && pagePanel)
            pagePanel->Page()->addTab(missing, caption);
        else if (AType == lo::lctGrid && gridPanel && AIndex < 3)
            putInto(gridPanel->GridPanel[size_t(AIndex)], missing);
        else if (AType == lo::lctPlain && APanel->layout() == nullptr)
            putInto(APanel, missing);
        else
            delete missing;
        return;
    }
    if (!entry->OwnsPlugin()) {
        // One instance per class: docking its window again would only move it out of the panel
        // that holds it.
        Report(QStringLiteral("%1 is named twice; %2 keeps its window").arg(name, APanel->objectName()));
        return;
    }
    if (pagePanel) plugin->SetDetailDockSite(pagePanel->Page());
    APanel->SetStyle(AType);
    try {
        // Both calls go by method name. Docking comes first, so the form is already in its panel
        // when it is shown.
        auto dock = [](IPluginForm* AForm, QWidget* ASite) {
            AForm->CallMethod(QStringLiteral("ManualDock"), {QVariant::fromValue<QWidget*>(ASite)});
            AForm->CallMethod(QStringLiteral("Show"), {});
        };
        if (AType == lo::lctTable) {
            if (plugin->GetSupport(pstTable)) {
                if (IPluginTable* form = plugin->GetTableForm()) {
                    form->SetProperty(QStringLiteral("windowTitle"), caption);
                    dock(form, pagePanel->Page());
                }
                if (ALibCount == 1) static_cast<TDockTablePagePanel*>(APanel)->SetHideTabs(ATabHide);
            }
        } else if (AType == lo::lctGrid) {
            // A fourth or later plug-in of a grid has no box: GridPanel is used with the indices 0
            // to 2 only, and its form is not asked for.
            if (plugin->GetSupport(pstGrid) && AIndex < 3)
                if (IPluginGrid* form = plugin->GetGridForm()) {
                    gridPanel->GridPanel[size_t(AIndex)]->setTitle(caption);
                    dock(form, gridPanel->GridPanel[size_t(AIndex)]);
                }
        } else if (plugin->GetSupport(pstGrid)) {
            if (IPluginGrid* form = plugin->GetGridForm()) dock(form, APanel);
        }
        plugin->StyleChanged();
        StepProgress();
    } catch (const std::exception& e) {
        FrameworkLog(std::string("this error ") + e.what());
    }
}

// Adds one menu entry, calling itself for the children of a submenu. Leaves need a parent menu;
// Load makes sure of that by skipping leaves on the bar itself.
void TMainLayout::AddLayoutMenu(const lo::IXMLMenuType& AMenu, QMenu* AParent, int ADepth) {
    const QString caption = fromUtf8(AMenu.caption());
    if (AMenu.IsSubmenu()) {
        // Bounds the recursion. First-level menus start at depth 1, so a submenu at depth 65
        // throws.
        if (ADepth > 64) throw EConfigError("menus nest deeper than 64");
        QMenu* sub = nullptr;
        if (AParent) {
            sub = AParent->addMenu(caption);
        } else {
            // First-level menus go before the bar's fixed links, in file order.
            sub = new QMenu(caption, FMenuBar);
            FMenuBar->insertMenu(FFixedLinks, sub);
            // Only first-level menus are kept for Clear; deeper ones belong to their parent menu
            // and go with it.
            FMenus.push_back(sub);
        }
        for (int i = 0; i < AMenu.Count(); ++i) AddLayoutMenu(AMenu.menu(i), sub, ADepth + 1);
        return;
    }
    const QString plugin = fromUtf8(AMenu.plugin());
    // Matched by library name only: items of the same library share one entry, and a library is
    // loaded here just when nothing has loaded it yet.
    TPluginLib* entry = CheckPluginLoaded(plugin);
    if (!entry) entry = LoadLib(plugin, fromUtf8(AMenu.name()));
    TPluginBase* instance = entry->Plugin();
    if (instance && !Supports<IPluginCommand>(instance)) {
        Report(
            QStringLiteral("menu %1: %2 offers no menu commands; the item is left out").arg(caption, plugin));
        return;
    }
    QAction* action = nullptr;
    if (instance) {
        IPluginCommand* commands = Supports<IPluginCommand>(instance);
        // Stays -1 when reading the id throws, so the fault is reported once and the item falls
        // through to the greyed caption.
        int id = -1;
        try {
            id = AMenu.id();
        } catch (const std::exception& e) {
            Report(QStringLiteral("menu %1: %2").arg(caption, QString::fromUtf8(e.what())));
        }
        if (id >= 0 && id <= commands->GetCount()) {
            if (PPluginCommand command = commands->GetCommand(id)) {
                auto* a = new TPluginCommandAction(FMain, command);
                DynActionList->append(a);
                action = a;
            }
        } else if (id >= 0) {
            Report(QStringLiteral("menu %1: %2 has no command %3").arg(caption, plugin).arg(id));
        }
    }
    if (action) {
        AParent->addAction(action);
    } else {
        // The layout's caption, greyed: the command it names is not there.
        AParent->addAction(caption)->setEnabled(false);
    }
}

void TMainLayout::PlaceSites() {
    // Each site takes its whole side of what the sites before it left, so site 0 spans the full
    // height (or width); the splitter lies on the site's inner edge.
    QWidget* inner = FMDIArea;
    // Starts without a parent; replaceWidget below puts it into the client area in the place of
    // the MDI area.
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("pnlLayout"));
    QWidget* outer = frame;
    std::vector<TDockPageSite*> sites;
    for (int i = 0; i < DockPageSites->Count(); ++i)
        if (TDockPageSite* s = DockPageSites->Items(i)) sites.push_back(s);
    delete FClientArea->layout()->replaceWidget(FMDIArea, frame);
    // Each round splits outer into the site and a rest, and the next site divides that rest. For a
    // left site followed by a bottom one, the frame holds the left site and a rest beside it, and
    // that rest holds the MDI area above the bottom site.
    for (size_t n = 0; n < sites.size(); ++n) {
        TDockPageSite* site = sites[n];
        const TDockAlign a = site->GetAlign();
        const bool horizontal = a == dalTop || a == dalBottom;
        auto* box = new QBoxLayout(horizontal ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, outer);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        // The last site gets the MDI area itself as its rest, which ends the nesting.
        QWidget* rest = n + 1 < sites.size() ? new QWidget(outer) : inner;
        rest->setParent(outer);
        site->Splitter()->setParent(outer);
        // Bottom and right sites come after the rest; any other alignment puts the site first.
        // Only the rest has a stretch factor, so it takes the spare space when the window grows.
        if (a == dalBottom || a == dalRight) {
            box->addWidget(rest, 1);
            box->addWidget(site->Splitter());
            box->addWidget(site);
        } else {
            box->addWidget(site);
            box->addWidget(site->Splitter());
            box->addWidget(rest, 1);
        }
        // Changing a widget's parent hides it, so each part has to be shown again.
        site->Splitter()->show();
        site->show();
        rest->show();
        outer = rest;
    }
    if (sites.empty()) {
        auto* box = new QVBoxLayout(frame);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(FMDIArea);
    }
    FMDIArea->show();
    FFrame = frame;
    // With no tabs the current index is -1; it is raised to 0, and sites without pages ignore
    // that.
    ShowPage(std::max(0, FTabCtrl->currentIndex()));
}

// A null entry is stored as 0 by 0 instead of being skipped, so that position i in the result
// stays position i in the list.
lc::TLayoutSizes TMainLayout::CurrentSizes() const {
    lc::TLayoutSizes s;
    if (DockPageSites)
        for (int i = 0; i < DockPageSites->Count(); ++i) {
            const TDockPageSite* site = DockPageSites->Items(i);
            const QSize size = site ? siteSize(site) : QSize(0, 0);
            s.Sites.push_back({size.width(), size.height()});
        }
    if (DockPagePanels)
        for (int i = 0; i < DockPagePanels->Count(); ++i) {
            const TDockPanel* p = DockPagePanels->Items(i);
            const QSize size = p ? p->DockSize() : QSize(0, 0);
            s.Panels.push_back({size.width(), size.height()});
        }
    return s;
}

// Shrinks sizes in ASizes so that the sites leave room for the central area; it never enlarges a
// site except up to the splitter's minimum, and the widgets are not touched. Widths and heights
// are fitted in separate passes.
void TMainLayout::FitToScreen(lc::TLayoutSizes& ASizes, const QRect& AScreen) const {
    if (!DockPageSites || AScreen.isEmpty()) return;
    const QSize central = FMDIArea->minimumSizeHint().expandedTo(QSize(0, 0));
    int chrome = 0;  // the top strip and the status line take height from the central area
    if (QWidget* strip = FMain->menuWidget()) chrome += strip->sizeHint().height();
    if (QWidget* bar = FMain->findChild<QWidget*>(QStringLiteral("stbrMain"), Qt::FindDirectChildrenOnly))
        chrome += bar->sizeHint().height();
    std::vector<size_t> fitted;
    for (const bool horizontal : {false, true}) {
        // The sites whose extent runs this way: left and right ones for widths, top and bottom
        // ones for heights.
        std::vector<int*> extents;
        std::vector<size_t> which;
        for (size_t i = 0; i < ASizes.Sites.size(); ++i) {
            const TDockPageSite* site = DockPageSites->Items(int(i));
            if (!site || site->GetAlign() == dalNone || site->GetAlign() == dalClient) continue;
            if (horizontalSite(site) != horizontal) continue;
            extents.push_back(horizontal ? &ASizes.Sites[i].Height : &ASizes.Sites[i].Width);
            which.push_back(i);
        }
        if (extents.empty()) continue;
        const int screen = horizontal ? AScreen.height() : AScreen.width();
        // The central area keeps a third of the screen, or its own minimum when that is larger;
        // for heights the strip and status line are added to that minimum.
        const int keep = std::max(screen / 3, horizontal ? central.height() + chrome : central.width());
        const int splitters = 3 * int(extents.size());
        // On a very small screen the difference can fall below zero; the lower bound still leaves
        // every site its minimum.
        const int room = std::max(int(extents.size()) * TDockSplitter::kMinSize, screen - keep - splitters);
        int64_t total = 0;
        for (const int* e : extents) total += std::max(0, *e);
        if (total <= room) continue;
        // All extents shrink by the same ratio. On a width of 1920 with 640 kept and two sites,
        // room is 1920 - 640 - 6 = 1274; widths of 1000 and 800 become 707 and 566. The product is
        // formed in 64 bits because sizes from a file can be large enough to overflow an int.
        for (int* e : extents)
            *e = std::max<int>(TDockSplitter::kMinSize, int(int64_t(std::max(0, *e)) * room / total));
        fitted.insert(fitted.end(), which.begin(), which.end());
    }
    // The panels of a fitted site span its new extent at most.
    for (size_t k = 0; DockPagePanels && k < ASizes.Panels.size(); ++k) {
        const TDockPanel* panel = DockPagePanels->Items(int(k));
        // Only panels inside a site that was shrunk are limited, and only in the direction that
        // shrank.
        for (const size_t i : fitted) {
            const TDockPageSite* site = DockPageSites->Items(int(i));
            if (!panel || !site || !site->isAncestorOf(panel)) continue;
            if (site->GetAlign() == dalLeft || site->GetAlign() == dalRight)
                ASizes.Panels[k].Width = std::min(ASizes.Panels[k].Width, ASizes.Sites[i].Width);
            else if (horizontalSite(site))
                ASizes.Panels[k].Height = std::min(ASizes.Panels[k].Height, ASizes.Sites[i].Height);
        }
    }
}

// Works on a copy, so the caller's sizes stay as they were. Entries beyond the sites or panels
// that exist should not occur, as the lists are filled from CurrentSizes.
void TMainLayout::SetSizes(const lc::TLayoutSizes& ASizes) {
    lc::TLayoutSizes sizes = ASizes;
    if (const QScreen* screen = FMain->screen()) FitToScreen(sizes, screen->availableGeometry());
    for (size_t i = 0; DockPageSites && i < sizes.Sites.size(); ++i)
        if (TDockPageSite* site = DockPageSites->Items(int(i)))
            setSiteSize(site, sizes.Sites[i].Width, sizes.Sites[i].Height);
    for (size_t i = 0; DockPagePanels && i < sizes.Panels.size(); ++i)
        if (TDockPanel* p = DockPagePanels->Items(int(i)))
            p->SetDockSize(widgetSize(sizes.Panels[i].Width), widgetSize(sizes.Panels[i].Height));
}

bool TMainLayout::ApplySizes(const std::filesystem::path& AFile, int AScheme) {
    // Starting from the present sizes means that whatever the file does not give keeps its value.
    // It stands outside the try block because the handler applies it too.
    lc::TLayoutSizes sizes = CurrentSizes();
    try {
        auto doc = lc::LoadLayoutConfigDocument(AFile);
        const int walked = lc::ReadLayoutSizes(*doc, AScheme, sizes);
        // A different count means the file was saved for another layout; this is reported, but the
        // sizes read are still applied by index.
        if (walked != int(sizes.Panels.size()))
            Report(QStringLiteral("%1 holds %2 panel sizes for %3 panels")
                       .arg(QString::fromStdString(AFile))
                       .arg(walked)
                       .arg(sizes.Panels.size()));
    } catch (const std::exception& e) {
        Report(QStringLiteral("saved sizes not applied: %1").arg(QString::fromUtf8(e.what())));
        SetSizes(sizes);  // what was read before the fault
        return false;
    }
    SetSizes(sizes);
    return true;
}

// The document is loaded first and changed in place, so the rest of its content is there when it
// is saved. The result is also true when WriteLayoutSizes returns false and nothing is saved.
bool TMainLayout::SaveSizes(const std::filesystem::path& AFile, int AScheme) {
    try {
        auto doc = lc::LoadLayoutConfigDocument(AFile);
        // What the window could not have held on this screen is not what the next start gets.
        lc::TLayoutSizes sizes = CurrentSizes();
        if (const QScreen* screen = FMain->screen()) FitToScreen(sizes, screen->availableGeometry());
        if (lc::WriteLayoutSizes(*doc, AScheme, sizes)) doc->Save();
        return true;
    } catch (const std::exception& e) {
        Report(QStringLiteral("sizes not saved: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// Lets CorrectLayoutSizes adjust the panel sizes to the present size of the main window, using the
// docking code of each panel.
void TMainLayout::CorrectSizes() {
    lc::TLayoutSizes sizes = CurrentSizes();
    std::vector<uint8_t> codes;
    for (int i = 0; DockPagePanels && i < DockPagePanels->Count(); ++i) {
        const TDockPanel* p = DockPagePanels->Items(i);
        // A null panel gets the code 0, so that codes and sizes.Panels have the same length and
        // order.
        codes.push_back(p ? p->DockingCode() : 0);
    }
    lc::CorrectLayoutSizes(codes, FMain->width(), FMain->height(), sizes);
    // With no sites left in the copy, FitToScreen finds nothing to shrink and SetSizes leaves the
    // sites alone.
    sizes.Sites.clear();  // only panels change
    SetSizes(sizes);
}
