#include "PanelForms.h"

#include "GridTable.h"
#include "QolmUtils.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Any address inside the library this copy of the panel windows is linked into: the table
// layouts are stored per plug-in library.
const char g_moduleAnchor = 0;

constexpr int C_SCROLL_BAR = 7;

}  // namespace

TCardViewOptions PanelPaneCardOptions() {
    TCardViewOptions o;
    o.CardAutoWidth = true;
    o.CardBorderWidth = 1;
    o.CardIndent = 0;
    o.SeparatorWidth = 1;
    o.FocusRect = false;
    o.HideSelection = true;
    return o;
}

TCardRow PanelPaneRow(int ATag) {
    TCardRow row;
    row.Tag = ATag;
    row.ShowCaption = false;
    row.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    return row;
}

// ---------------------------------------------------------------------------------------------

TPanelFormBase::TPanelFormBase(QWidget* AOwner) : TPluginStockFormBase(AOwner) {}
TPanelFormBase::~TPanelFormBase() = default;

bool TPanelFormBase::GetStyle(QObject*, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
    if (FCellStyle) AStyle = FCellStyle(ColIndex, RecordIndex);
    return true;
}

void TPanelFormBase::SetDataSource(TCustomDataSourceBase* ASource) {
    DataSource = ASource;
    TTableViewHelper(GridView()).SetDataSource(ASource);
}

void TPanelFormBase::DoChangeScrollBarSize() {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(GridView())) ChangeScrollBarSize(area, C_SCROLL_BAR);
}

void TPanelFormBase::FillWithGrid(QWidget* AGrid) {
    FillForm(this, AGrid);
}

void TPanelFormBase::ReportDblClick(int ARecordIndex) {
    if (ARecordIndex >= 0 && OnRecordDblClick) OnRecordDblClick(ARecordIndex);
}

// ---------------------------------------------------------------------------------------------

namespace {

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

void TPanelTableForm::SetConfigOwner(const void* AModuleAnchor, const QString& AVersion) {
    FModuleAnchor = AModuleAnchor;
    FVersion = AVersion;
}

void TPanelTableForm::LoadConfig() {
    if (!tvTable || !TTableViewHelper(tvTable).DataSource()) return;
    TTableViewHelper(tvTable).LoadConfig(ModuleHandleOf(FModuleAnchor ? FModuleAnchor : &g_moduleAnchor),
                                         FVersion);
}

void TPanelTableForm::SaveConfig() {
    if (!tvTable || !TTableViewHelper(tvTable).DataSource()) return;
    TTableViewHelper(tvTable).SaveConfig(ModuleHandleOf(FModuleAnchor ? FModuleAnchor : &g_moduleAnchor),
                                         FVersion);
}

// ---------------------------------------------------------------------------------------------

TPanelDetailForm::TPanelDetailForm(QWidget* AOwner) : TPanelFormBase(AOwner) {
    cvCards = new TGridCardView(this);
    cvCards->setObjectName(QStringLiteral("cvCards"));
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
    delete cvCards;
    cvCards = nullptr;
}

QAbstractItemView* TPanelDetailForm::GridView() const {
    return cvCards;
}

// ---------------------------------------------------------------------------------------------

TPanelNumberDelegate::TPanelNumberDelegate(QObject* ASender, TGetStyleEvent AGetStyle, QString AFormat,
                                           QObject* AParent)
    : TGridStyleDelegate(ASender, std::move(AGetStyle), AParent), FFormat(std::move(AFormat)) {}

QString TPanelNumberDelegate::displayText(const QVariant& AValue, const QLocale& ALocale) const {
    if (AValue.typeId() == QMetaType::Double) return FormatFloatPattern(AValue.toDouble(), FFormat);
    return TGridStyleDelegate::displayText(AValue, ALocale);
}

QTableView* NewPanelTable(QWidget* AForm, TCustomDataSourceBase* ASource, const TGetStyleEvent& AStyle) {
    QTableView* view = NewGridTable(AForm, QStringLiteral("grdtvgrd1TableView1"), ASource, AStyle);
    view->verticalHeader()->setDefaultSectionSize(20);
    return view;
}

TGridCardView* NewPanelPaneView(QWidget* AForm, TCustomDataSourceBase* ASource,
                                const std::vector<int>& ATags) {
    auto* view = new TGridCardView(AForm);
    view->setObjectName(QStringLiteral("grdcvgrd1CardView1"));
    view->SetOptions(PanelPaneCardOptions());
    std::vector<TCardRow> rows;
    for (int tag : ATags) rows.push_back(PanelPaneRow(tag));
    view->SetRows(rows);
    view->SetDataSource(ASource);
    view->viewport()->installEventFilter(AForm);
    FillForm(AForm, view);
    return view;
}

bool IsViewportDblClick(const QAbstractItemView* AView, const QObject* AWatched, const QEvent* AEvent) {
    return AEvent->type() == QEvent::MouseButtonDblClick && AView && AWatched == AView->viewport();
}

int DblClickRecord(const QAbstractItemView* AView, const QEvent* AEvent, Qt::MouseButton* AButton) {
    const auto* me = static_cast<const QMouseEvent*>(AEvent);
    if (AButton) *AButton = me->button();
    const QModelIndex at = AView->indexAt(me->position().toPoint());
    return at.isValid() ? at.row() : -1;
}

TTitleCardSource::TTitleCardSource(QObject* AParent) : TCustomDataSource_JMWV1<TTitleCardRec>(AParent) {
    AddColumn(tagTit1, QString());
    AddColumn(tagTit2, QString());
    AddColumn(tagTit3, QString());
}

void TTitleCardSource::ParseRow(TTitleCardRec* ARow, const QString& AText) {
    ARow->ID = GetDataByIndex(AText, 0, 0);
    ARow->Tit1 = GetDataByIndex(AText, 1);
    ARow->Tit2 = GetDataByIndex(AText, 2);
    ARow->Tit3 = GetDataByIndex(AText, 3);
}

QVariant TTitleCardSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TTitleCardRec& r = *FRecordList[static_cast<size_t>(ARecordIndex)];
    switch (AColumnTag) {
        case tagTit1:
            return r.Tit1;
        case tagTit2:
            return r.Tit2;
        case tagTit3:
            return r.Tit3;
        default:
            return {};
    }
}
