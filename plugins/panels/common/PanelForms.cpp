/*
 * Implements the panel windows: a common base and three forms that each fill themselves with one
 * view, either cards or a table. The base reaches the view only through GridView(), which each
 * form answers with its own. Cell styles travel from the view through a callback to GetStyle and
 * on to FCellStyle; double-clicks travel from the view's signal through ReportDblClick to
 * OnRecordDblClick. Each form deletes its view in its own destructor, while the form that the
 * callbacks point to is still there. The table form also loads and stores its layout, which needs
 * a data source to be set first.
 */
#include "PanelForms.h"

#include "GridTable.h"
#include "QolmUtils.h"
#include "udmMain.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Any address inside the library this copy of the panel windows is linked into: the table
// layouts are stored per plug-in library.
const char g_moduleAnchor = 0;

}  // namespace

// ---------------------------------------------------------------------------------------------

TPanelFormBase::TPanelFormBase(QWidget* AOwner) : TPluginStockFormBase(AOwner) {}
TPanelFormBase::~TPanelFormBase() = default;

// Without FCellStyle the answer is still true and AStyle stays as the caller passed it.
bool TPanelFormBase::GetStyle(QObject*, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
    if (FCellStyle) AStyle = FCellStyle(ColIndex, RecordIndex);
    return true;
}

// Needs the view to exist, so it can be called only once the derived constructor has run.
void TPanelFormBase::SetDataSource(TCustomDataSourceBase* ASource) {
    DataSource = ASource;
    TTableViewHelper(GridView()).SetDataSource(ASource);
}

void TPanelFormBase::DoChangeScrollBarSize() {
    // The cast also yields null for a null view, in which case nothing is resized.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(GridView()))
        ChangeScrollBarSize(area, C_PANEL_SCROLL_BAR);
}

void TPanelFormBase::FillWithGrid(QWidget* AGrid) {
    FillForm(this, AGrid);
}

void TPanelFormBase::ReportDblClick(int ARecordIndex) {
    // A negative index means no record was hit; row 0 is a valid one.
    if (ARecordIndex >= 0 && OnRecordDblClick) OnRecordDblClick(ARecordIndex);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The callback keeps a bare pointer to the form, so the view must not outlive it.
void setUpCards(TGridCardView* AView, TPanelFormBase* AForm) {
    AView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TTableViewHelper(AView).SetGetStyle(
        [AForm](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
            return AForm->GetStyle(Sender, ColIndex, RecordIndex, AStyle);
        });
}

}  // namespace

TPanelGridForm::TPanelGridForm(QWidget* AOwner) : TPanelFormBase(AOwner) {
    cvCards = new TGridCardView(this);
    cvCards->setObjectName(QStringLiteral("cvCards"));
    cvCards->SetOptions(PanelPaneCardOptions());
    cvCards->setSelectionMode(QAbstractItemView::NoSelection);
    setUpCards(cvCards, this);
    connect(cvCards, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& AIndex) { ReportDblClick(AIndex.isValid() ? AIndex.row() : -1); });
    FillWithGrid(cvCards);
}

TPanelGridForm::~TPanelGridForm() {
    // The grid goes before the data source its descendant owns.
    delete cvCards;
    cvCards = nullptr;
}

void TPanelGridForm::SetPaneRows(const std::vector<int>& ATags) {
    std::vector<TCardRow> rows;
    // The cards follow the order of ATags; a repeated tag gives a repeated row, and an empty list
    // leaves no rows.
    for (int tag : ATags) rows.push_back(PanelPaneRow(tag));
    cvCards->SetRows(std::move(rows));
}

QAbstractItemView* TPanelGridForm::GridView() const {
    return cvCards;
}

// ---------------------------------------------------------------------------------------------

TPanelTableForm::TPanelTableForm(QWidget* AOwner) : TPanelFormBase(AOwner) {
    tvTable = new QTableView(this);
    tvTable->setObjectName(QStringLiteral("tvTable"));
    tvTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvTable->setSelectionMode(QAbstractItemView::SingleSelection);
    tvTable->setShowGrid(false);
    tvTable->verticalHeader()->hide();
    tvTable->horizontalHeader()->setStretchLastSection(true);
    TTableViewHelper(tvTable).SetGetStyle(
        [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
            return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
        });
    connect(tvTable, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& AIndex) {
        // Makes the clicked row current first, because the record reported next is the focused one
        // and not the row of AIndex, as it is in the card forms.
        if (AIndex.isValid()) tvTable->setCurrentIndex(AIndex);
        ReportDblClick(FocusedRecord());
    });
    FillWithGrid(tvTable);
}

TPanelTableForm::~TPanelTableForm() {
    BeforeDestruction();  // the layout is stored while the grid still exists
    delete tvTable;
    tvTable = nullptr;
}

QAbstractItemView* TPanelTableForm::GridView() const {
    return tvTable;
}

int TPanelTableForm::FocusedRecord() const {
    return TTableViewHelper(tvTable).GetRecordIndex();
}

// Only stores the values, so it has to be called before LoadConfig to affect which layout is read.
// A null anchor falls back to g_moduleAnchor, the library this code is linked into.
void TPanelTableForm::SetConfigOwner(const void* AModuleAnchor, const QString& AVersion) {
    FModuleAnchor = AModuleAnchor;
    FVersion = AVersion;
}

void TPanelTableForm::LoadConfig() {
    // With no data source the call does nothing and isn't repeated later, so SetDataSource must
    // come first.
    if (!tvTable || !TTableViewHelper(tvTable).DataSource()) return;
    TTableViewHelper(tvTable).LoadConfig(ModuleHandleOf(FModuleAnchor ? FModuleAnchor : &g_moduleAnchor),
                                         FVersion);
}

// Uses the same module and version as LoadConfig. If SetConfigOwner changes them in between, the
// layout is stored under another pair than the one it was loaded from.
void TPanelTableForm::SaveConfig() {
    if (!tvTable || !TTableViewHelper(tvTable).DataSource()) return;
    TTableViewHelper(tvTable).SaveConfig(ModuleHandleOf(FModuleAnchor ? FModuleAnchor : &g_moduleAnchor),
                                         FVersion);
}

// ---------------------------------------------------------------------------------------------

TPanelDetailForm::TPanelDetailForm(QWidget* AOwner) : TPanelFormBase(AOwner) {
    cvCards = new TGridCardView(this);
    cvCards->setObjectName(QStringLiteral("cvCards"));
    // Starts from the pane's options, so that the two card forms differ in the separator and the
    // hidden scroll bars but otherwise follow the same settings.
    TCardViewOptions o = PanelPaneCardOptions();
    o.CaptionSeparator = QChar();
    cvCards->SetOptions(o);
    cvCards->setSelectionMode(QAbstractItemView::NoSelection);
    cvCards->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cvCards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUpCards(cvCards, this);
    connect(cvCards, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& AIndex) { ReportDblClick(AIndex.isValid() ? AIndex.row() : -1); });
    FillWithGrid(cvCards);
}

TPanelDetailForm::~TPanelDetailForm() {
    // Deleting a child widget also takes it off its parent's list, so QWidget's destructor won't
    // delete it a second time.
    delete cvCards;
    cvCards = nullptr;
}

QAbstractItemView* TPanelDetailForm::GridView() const {
    return cvCards;
}

// ---------------------------------------------------------------------------------------------

TGridStyle* PanelGreyStyle() {
    // The cast is there because style callbacks hand out a non-const TGridStyle pointer; callers
    // should still treat the style as read-only.
    return const_cast<TGridStyle*>(TdmMain::TextStyle(QStringLiteral("灰Song")));
}

void SetPanelTableLook(QTableView* AView) {
    // In a QTableView the vertical header's section size is the row height, even while that header
    // is hidden, as in TPanelTableForm.
    AView->verticalHeader()->setDefaultSectionSize(20);
}

// The integer column stops after stDefText and takes defaults for the rest, while the text columns
// set TCellStyle::None themselves. The array size is part of the type, so adding a column means
// changing it too.
const std::array<TGridColumn, 4> C_PanelTitleCards = {{
    {0, TGridFieldType::Integer, nullptr, TCellFormat::AsIs, stDefText},
    {1, TGridFieldType::Text, "", TCellFormat::AsIs, stDefText, 0, nullptr, TCellStyle::None},
    {2, TGridFieldType::Text, "", TCellFormat::AsIs, stDefText, 0, nullptr, TCellStyle::None},
    {3, TGridFieldType::Text, "", TCellFormat::AsIs, stDefText, 0, nullptr, TCellStyle::None},
}};
