#pragma once
// The main window's layout from config/layout.xml: page tabs, dock page sites around the MDI
// area, dock panels with the plug-in windows in them, the plug-ins without a window and the
// plug-in menus; and the sizes of config/layoutConfig.xml applied at start and stored at close.
//
// A fault in either file is reported and the program starts without that part: a file that is
// missing or malformed leaves the MDI area alone; a site, a lib or a menu the file gets wrong is
// left out; a library that cannot be loaded keeps its place in the plug-in list (so the request
// tags of the plug-ins after it stay) and its panel says it is missing.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "DataBindingLayoutConfig.h"

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;
class QMenuBar;
class QRect;
class QTabBar;
class QWidget;
class TDockPageSite;
class TDockPanel;
class TPluginLib;

namespace databinding::layout {
class IXMLSchemeType;
class IXMLSiteType;
class IXMLMenuType;
class IXMLLibType;
}  // namespace databinding::layout

class TMainLayout : public QObject {
    Q_OBJECT
public:
    // AClientArea is the main window's central widget, holding AMDIArea; the sites go around the
    // MDI area inside it. Plug-in menus go into AMenuBar before AFixedLinks (the bar's last links).
    TMainLayout(QMainWindow* AMain, QWidget* AClientArea, QMdiArea* AMDIArea, QMenuBar* AMenuBar,
                QAction* AFixedLinks);
    ~TMainLayout() override;

    // Builds scheme AIndex of AFile into DockPageSites, DockPagePanels and Plugins (cleared first)
    // and the menus. False when the file or the scheme could not be used (reported; nothing
    // built); true otherwise, also when parts were left out (reported one by one).
    bool Load(const std::filesystem::path& AFile, int AIndex);
    // Sizes of scheme AScheme of AFile onto the sites and panels; false (reported) when the file
    // cannot be used. The file is not written.
    bool ApplySizes(const std::filesystem::path& AFile, int AScheme);
    // The current sizes into scheme AScheme of AFile, written (atomically) only when a size
    // changed; false (reported) when the file cannot be read or written.
    bool SaveSizes(const std::filesystem::path& AFile, int AScheme);
    // The start-up corrections by docking code (CorrectLayoutSizes) against the main window's size.
    void CorrectSizes();

    databinding::layoutconfig::TLayoutSizes CurrentSizes() const;
    // Applies ASizes, the sites' extents fitted to the screen (FitToScreen).
    void SetSizes(const databinding::layoutconfig::TLayoutSizes& ASizes);
    // The sites' extents (width of a left or right site, height of a top or bottom one) made to
    // fit AScreen: the sites along one direction together leave the MDI area at least a third of
    // the screen and its own minimum, beside the top strip and the status line; extents over that
    // are scaled down together. A site's fixed extent is what the window must hold, so a size
    // saved on a larger screen (or grown by a fault) would otherwise push the window past the
    // screen's edges. Nothing else changes.
    void FitToScreen(databinding::layoutconfig::TLayoutSizes& ASizes, const QRect& AScreen) const;

    // The plug-in menus, the dock lists' content and the sites' place; Plugins is not touched.
    void Clear();

    QTabBar* tabCtrl1() const { return FTabCtrl; }
    // The first-level plug-in menus, in bar order.
    const std::vector<QMenu*>& Menus() const { return FMenus; }
    // What was reported while building or sizing (also written to the log).
    const QStringList& Problems() const { return FProblems; }
    // Ends every report; the main window shows a malformed file's report to the user.
    void SetReportProc(std::function<void(const QString&)> AProc) { FReport = std::move(AProc); }

private:
    void BuildLayoutSite(const databinding::layout::IXMLSiteType& ASite, TDockPageSite* ADockSite);
    void HostLib(TDockPanel* APanel, int AType, int AIndex, int ALibCount, bool ATabHide,
                 const databinding::layout::IXMLLibType& ALib);
    TPluginLib* LoadLib(const QString& APlugin, const QString& AName);
    void AddLayoutMenu(const databinding::layout::IXMLMenuType& AMenu, QMenu* AParent, int ADepth);
    void PlaceSites();
    void ShowPage(int AIndex);
    void Report(const QString& AText);
    void StateText(const QString& AText);
    void StepProgress();

    QMainWindow* FMain;
    QWidget* FClientArea;
    QMdiArea* FMDIArea;
    QMenuBar* FMenuBar;
    QPointer<QAction> FFixedLinks;
    QTabBar* FTabCtrl;
    QPointer<QWidget> FFrame;  // the nest of boxes that places the sites around the MDI area
    std::vector<QMenu*> FMenus;
    QStringList FProblems;
    std::function<void(const QString&)> FReport;
};
