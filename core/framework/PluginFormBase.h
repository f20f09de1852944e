#pragma once
// TPluginForm: the base of every window a plug-in shows, docked or as an MDI child.
//
// Lifetime. Closing a window frees it. A window keeps the main window's window lists and the
// variable that holds it consistent: when it is destroyed it removes its first entry from each
// list and clears the variable. Its grid layouts are stored when it is closed or freed through
// FreeForm (C++ cannot reach a descendant's grids from the base destructor); a descendant that
// is deleted in other ways calls BeforeDestruction at the top of its own destructor.
#include "PluginBaseIntf.h"
#include "StyleRepository.h"

#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QTableView;
class TGridBandedTableView;
class TGridCardView;
class TWindowList;

class TPluginForm : public QWidget, public virtual IPluginForm {
    Q_OBJECT
public:
    explicit TPluginForm(QWidget* AOwner = nullptr);
    ~TPluginForm() override;

    // Property and method access by name, through the meta-object of TPluginForm itself: the
    // properties and invokable methods of TPluginForm and its bases, not those descendants add.
    // An unknown name (or a value that does not fit) is logged and changes nothing.
    bool SetProperty(const QString& APropName, const QVariant& Value) override;
    QVariant GetProperty(const QString& APropName) override;
    QVariant CallMethod(const QString& AName, const QVariantList& Args) override;

    // Style of one grid cell (ColIndex is the column tag); none here. Has the shape of
    // TGetStyleEvent, for TTableViewHelper::SetGetStyle.
    virtual bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle);
    // Runs after every show and resize, once the layout has settled; descendants call
    // ChangeScrollBarSize(view, 7) for each of their grids.
    virtual void DoChangeScrollBarSize();
    // Store and restore the grid layouts (TTableViewHelper::SaveConfig / LoadConfig).
    virtual void SaveConfig();
    virtual void LoadConfig();

    // Runs LoadConfig once, dropping any exception. CreateForm calls it after construction;
    // otherwise it runs when the window is first shown.
    void AfterConstruction();
    // Runs SaveConfig once, dropping any exception.
    void BeforeDestruction();

    // Sets the width of the vertical and the height of the horizontal scroll bar of AView to
    // ASize pixels (each only where that bar can appear), then relayouts the view.
    static void ChangeScrollBarSize(QAbstractScrollArea* AView, int ASize);
    // Header-click cycle of a grid column: a column sorted descending becomes unsorted and its
    // sorting is switched off; otherwise a column whose sorting is off gets it switched on.
    static void SortColumn(QTableView* AView, int AColumn);
    // The views keep the look the styles gave them; the table and card forms report true.
    bool LoadDefaultStyleSheet(QTableView* AView);
    bool LoadDefaultStyleSheet(TGridCardView* AView);
    void LoadDefaultStyleSheet(TGridBandedTableView* AView);

    // Puts the window into ASite, filling it: a page of a QTabWidget (which then shows it),
    // the widget of a QDockWidget, or the only child of a plain widget.
    Q_INVOKABLE void ManualDock(QWidget* ASite);
    Q_INVOKABLE void Show();

    // Ties the window to the variable that holds it: cleared when the window is destroyed.
    template <class V>
    void SetOwnVar(V** AVar) {
        POwnVar = {AVar, [](void* p) { *static_cast<V**>(p) = nullptr; }};
    }
    // The window lists it is registered in (either may be null).
    void SetWindowLists(TWindowList* AList1, TWindowList* AList2);
    TWindowList* SL1() const { return FSL1.data(); }
    TWindowList* SL2() const { return FSL2.data(); }

    bool FHandleKeyWizzard = false;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

    void FormActivate();

private:
    void PostScrollBarSize();
    void WatchSubWindow();

    QPointer<TWindowList> FSL1;
    QPointer<TWindowList> FSL2;
    struct TOwnVar {
        void* Var = nullptr;
        void (*Clear)(void*) = nullptr;
    } POwnVar;
    bool FConfigLoaded = false;
    bool FConfigSaved = false;
    bool FScrollBarSizePending = false;
    QPointer<QWidget> FWatchedSubWindow;
};

// Frees a window the way closing it does: its grid layouts are stored first.
void FreeForm(QWidget* AForm);
