/*
 * Supplies the request texts, column tables and windows through which headlines are shown. A
 * ticker reply is loaded into a data set, read out as plain rows, and returns as three finished
 * cards for the pane. The table's reply goes into its column source, whose change signals rebuild
 * the merged group cells. The detail's reply goes into another column source that a small model
 * turns on its side, so that columns become rows. Double-clicks lead from the pane to the table
 * and from there to the detail, both through VekkoCallCmd.
 */
#include "VekkoForms.h"

#include "ArticleCommands.h"
#include "EditRepository.h"
#include "GridCardView.h"
#include "GridTable.h"
#include "MemDataSet.h"
#include "PanelForms.h"
#include "QolmUtils.h"
#include "cxGridExt.h"
#include "udmMain.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

// Null while there is no detail card. The form's destructor clears it, so users have to test it
// before each use.
TfmVekkoDetail* fmVekkoDetail = nullptr;

// AID matters for the detail alone: level 3 and headline 25 give "16,3,25", while the table at
// level 3 gives "15,3" whatever AID holds.
QString VekkoRequest(int ACmd, int AUserLv, int AID) {
    const QString head = QString::fromUtf8("sp_JMW_今日头条 ");
    switch (ACmd) {
        case C_VEKKO_CMD_TICKER:
            return head + QStringLiteral("12,%1").arg(AUserLv);
        case C_VEKKO_CMD_TABLE:
            return head + QStringLiteral("15,%1").arg(AUserLv);
        case C_VEKKO_CMD_DETAIL:
            return head + QStringLiteral("16,%1,%2").arg(AUserLv).arg(AID);
        default:
            return {};
    }
}

// With the level replaced, users of different levels look up the same text: the table at level 3
// asks for "15,3" but is looked up as "15,16". An unknown command stays empty here too.
QString VekkoCacheText(int ACmd, int AUserLv, int AID) {
    return ACmd == C_VEKKO_CMD_DETAIL ? VekkoRequest(ACmd, AUserLv, AID) : VekkoRequest(ACmd, 16, AID);
}

// The order of the fields is a contract with VekkoTickerRows, which reads them by position: five
// integers at 0 to 4, then three strings at 5 to 7. With a null parent the caller owns the set.
TMemDataSet* NewVekkoTickerSet(QObject* AParent) {
    auto* set = new TMemDataSet(AParent);
    set->setObjectName(QStringLiteral("md1"));
    for (const char* name : {"ID", "ImportID", "More", "No", "Cnt"})
        set->AddField(QString::fromLatin1(name), TFieldType::ftInteger);
    for (const char* name : {"STitle1", "STitle2", "STitle3"})
        set->AddField(QString::fromLatin1(name), TFieldType::ftString);
    return set;
}

// Copies the records in their order. The braces fill TVekkoTickerRow by member order, so a member
// moved or inserted there shifts the values without an error wherever the types still fit.
std::vector<TVekkoTickerRow> VekkoTickerRows(const TMemDataSet& ADataSet) {
    std::vector<TVekkoTickerRow> rows;
    // A field that did not convert is null and reads as 0 (or empty).
    auto i = [&](int r, int f) { return ADataSet.Value(r, f).toInt(); };
    auto s = [&](int r, int f) { return ADataSet.Value(r, f).toString(); };
    for (int r = 0; r < ADataSet.RecordCount(); ++r)
        rows.push_back({i(r, 0), i(r, 1), i(r, 2), i(r, 3), i(r, 4), s(r, 5), s(r, 6), s(r, 7)});
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Column windows

namespace {

using F = TGridFieldType;
using C = TCellFormat;
using S = TCellStyle;

// The pane's cards, by group: bullish, the data module's grey text, bearish.
TGridStyle* cardStyle(const TPluginStockFormBase& AForm, const TGridValues& AValues) {
    // Element 0 is the group that SetVekkoCards puts in front of the three lines. A group outside
    // the three gets no style from here.
    switch (AValues[0].toInt()) {
        case C_VEKKO_BULLISH:
            return AForm.Styles[stDefText][sttGood];
        case C_VEKKO_NEUTRAL:
            return PanelGreyStyle();
        case C_VEKKO_BEARISH:
            return AForm.Styles[stDefText][sttBad];
        default:
            return nullptr;
    }
}

const TGridColumn kCards[] = {
    {0, F::Integer, nullptr, C::AsIs, stDefText},  // the group
    {1, F::Text, "", C::AsIs, stDefText, 0, nullptr, S::Custom, -1, nullptr, nullptr, cardStyle},
    {2, F::Text, "", C::AsIs, stDefText, 0, nullptr, S::Custom, -1, nullptr, nullptr, cardStyle},
    {3, F::Text, "", C::AsIs, stDefText, 0, nullptr, S::Custom, -1, nullptr, nullptr, cardStyle},
};

QString groupText(const QVariant& AMore, int) {
    return VekkoMoreText(AMore.toInt());
}

// The group is element 1 here, because the headline's ID comes first in kHeadlines. Neutral and
// unknown groups both take the normal style, unlike the grey of the pane's neutral card.
TGridStyle* groupStyle(const TPluginStockFormBase& AForm, const TGridValues& AValues) {
    const int more = AValues[1].toInt();
    return AForm.Styles[stDefText][more == C_VEKKO_BEARISH   ? sttBad
                                   : more == C_VEKKO_BULLISH ? sttGood
                                                             : sttNormal];
}

// The first column has no caption and only carries the ID for the double-click. It is not counted
// among the view's columns, so the group is column 1 of the source but column 0 of the view.
const TGridColumn kHeadlines[] = {
    {0, F::Integer, nullptr, C::AsIs, stDefText},  // the headline
    {5, F::Integer, "类别", C::Custom, stDefText, 0, nullptr, S::Custom, -1, groupText, nullptr, groupStyle},
    {3, F::Text, "标题", C::AsIs, stDefText},
};

// The detail's rows in display order; the last is the source article.
const TGridColumn kDetail[] = {
    {0, F::Text, "标题", C::AsIs, stDefText},
    {1, F::Text, "来源", C::AsIs, stDefText},
    {2, F::Date, "日期", C::DatePattern, stDefText, 0, "yyyy-mm-dd hh:nn"},
    {3, F::Text, "摘要", C::AsIs, stDefText},
    {4, F::Text, "利多", C::AsIs, stDefText},
    {5, F::Text, "利空", C::AsIs, stDefText},
    {7, F::Text, "个股", C::AsIs, stDefText},
    {6, F::Integer, "原文", C::AsIs, stDefText},
};

// The layouts of the table are kept under this library.
const char g_layouts = 0;

void setSongFont(QWidget* AForm) {
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(9);
    AForm->setFont(f);
}

// Neighbouring rows of one group share one group cell.
void mergeGroups(QTableView* AView, const TColumnDataSource* AList) {
    std::vector<int> more;
    for (int i = 0; i < AList->GetRecordCount(); ++i) more.push_back(AList->Value(i, 1).toInt());
    // Old spans would otherwise stay on rows whose groups have changed. Rows without an equal
    // neighbour get no span at all.
    AView->clearSpans();
    for (const auto& [first, count] : VekkoMergeRuns(more)) AView->setSpan(first, 0, count, 1);
}

}  // namespace

TColumnGridForm* NewVekkoPane() {
    auto* form = new TColumnPaneForm;
    form->setObjectName(QStringLiteral("fmGrdVekko"));
    setSongFont(form);
    form->AddCards(QStringLiteral("grdcv1"), kCards, TGridKind::Pane);
    TGridCardView* cards = form->Cards(0);
    cards->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Puts in three blank cards, one per group, so the pane has its records before the first
    // ticker reply arrives.
    SetVekkoCards(form, {});
    form->OnDblClick(0, [](int ARecord, Qt::MouseButton) {
        if (ARecord >= 0) VekkoCallCmd(C_VEKKO_CMD_TABLE, nullptr, 0);
    });
    FillForm(form, cards);
    TPluginBase::InitStyles(form);
    return form;
}

// Replaces all the rows at once. The group goes into column 0 even for a blank card, since
// cardStyle reads its colour from there; the lines follow in columns 1 to 3 as kCards expects.
void SetVekkoCards(TColumnGridForm* APane, const TVekkoCard (&ACards)[3]) {
    std::vector<TGridValues> rows;
    for (int c = 0; c < 3; ++c)
        rows.push_back({C_VekkoCardGroup[c], ACards[c].Lines[0], ACards[c].Lines[1], ACards[c].Lines[2]});
    APane->Source(0)->SetRows(rows);
    APane->View(0)->viewport()->update();
}

TColumnGridForm* NewVekkoTable() {
    auto* form = new TColumnTableForm;
    form->setObjectName(QString::fromLatin1(C_VEKKO_TABLE));
    form->setWindowTitle(QString::fromUtf8("今日头条"));
    setSongFont(form);
    QTableView* view = form->Grid(form->AddGrid(QStringLiteral("grdtvgrd1TableView1"), kHeadlines));
    // Merged group cells stand over the rows in the server's order: no sorting.
    TTableViewHelper helper(view);
    helper.SetColumnSorting(0, false);
    helper.SetColumnSorting(1, false);
    view->horizontalHeader()->hide();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setStyleSheet(QStringLiteral("QTableView { gridline-color: #c0c0c0; }"));
    view->setColumnWidth(0, 48);
    view->setMouseTracking(true);
    const TColumnDataSource* list = form->Source(0);
    // A new reply can change any group, so the spans are rebuilt after a reset as well as after
    // changed data. Using the view as context ends both connections when it is destroyed.
    QObject::connect(list, &QAbstractItemModel::modelReset, view, [view, list] { mergeGroups(view, list); });
    QObject::connect(list, &QAbstractItemModel::dataChanged, view, [view, list] { mergeGroups(view, list); });
    form->OnDblClick(0, [list](int ARecord, Qt::MouseButton) {
        // Values gives null for a record that does not exist, such as a double-click beside the
        // rows; then no detail is asked for.
        if (!list->Values(ARecord)) return;
        // The address of this local is handed over, so the ID has to be read before VekkoCallCmd
        // returns.
        int id = list->Value(ARecord, 0).toInt();
        VekkoCallCmd(C_VEKKO_CMD_DETAIL, &id, 1);
    });
    // The address of g_layouts is what matters here, not its value: it tells ModuleHandleOf which
    // library is meant.
    form->SetConfigOwner(ModuleHandleOf(&g_layouts), QStringLiteral("1.0"));
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    FillForm(form, view);
    TPluginBase::InitStyles(form);
    return form;
}

// ---------------------------------------------------------------------------------------------
// The detail card

TfmVekkoDetail::TCardRows::TCardRows(TColumnDataSource* ASource, QObject* AParent)
    : QAbstractTableModel(AParent), FSource(ASource) {}

// The table is turned on its side: each of the source's columns is a row here, and the one column
// stands for the one record shown. Children of a valid index count as none, as a flat table model
// has to answer.
int TfmVekkoDetail::TCardRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FSource->columnCount();
}

int TfmVekkoDetail::TCardRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TfmVekkoDetail::TCardRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The card shows the reply's first record, the one the server sends; the article row only
    // its button.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // Without a record the cells are empty but the rows and their captions remain, as rowCount
        // depends on the columns alone.
        if (index.row() == C_ArticleRow || !FSource->Values(0)) return {};
        return FSource->CellText(0, index.row() + 1);
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignTop);
    return {};
}

// A row's caption is the source's horizontal caption of the same number: section 3 gives "摘要". All
// other requests go to the base class.
QVariant TfmVekkoDetail::TCardRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < rowCount())
        return FSource->headerData(section, Qt::Horizontal);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Nothing is stored here, so an empty reset is enough to make the view read everything again. The
// model does not listen to its source, which is why Fill has to call this.
void TfmVekkoDetail::TCardRows::Refresh() {
    beginResetModel();
    endResetModel();
}

TfmVekkoDetail::TfmVekkoDetail(QWidget* AOwner) : TPluginForm(AOwner) {
    setWindowTitle(QString::fromUtf8("详细资料"));
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(9);
    setFont(f);
    // The source has to exist before the rows model, which keeps a pointer to it. Both are
    // children of the form.
    ds = new TColumnDataSource(kDetail, this);
    Rows = new TCardRows(ds, this);

    grdcvgrd1CardView1 = new QTableView(this);
    grdcvgrd1CardView1->setObjectName(QStringLiteral("grdcvgrd1CardView1"));
    grdcvgrd1CardView1->setModel(Rows);
    grdcvgrd1CardView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdcvgrd1CardView1->setSelectionMode(QAbstractItemView::NoSelection);
    grdcvgrd1CardView1->setFocusPolicy(Qt::NoFocus);
    grdcvgrd1CardView1->horizontalHeader()->hide();
    grdcvgrd1CardView1->horizontalHeader()->setStretchLastSection(true);
    grdcvgrd1CardView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdcvgrd1CardView1->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdcvgrd1CardView1->setWordWrap(true);
    grdcvgrd1CardView1->setStyleSheet(QStringLiteral("QTableView { gridline-color: #c0c0c0; }"));
    // Heights follow the font: a font height of 12 gives rows of 16 pixels and 48 for the summary.
    // The header is fixed, so long texts wrap within these heights and do not stretch their rows.
    const int line = grdcvgrd1CardView1->fontMetrics().height() + 4;
    grdcvgrd1CardView1->verticalHeader()->setDefaultSectionSize(line);
    grdcvgrd1CardView1->setRowHeight(C_InfoRow, line * 3);
    ArticleButton =
        TdmMain::cxdtrpstry1().CreateDelegate(QString::fromLatin1(kEllipsisButtonItem), grdcvgrd1CardView1);
    // Without a delegate the card still works, but its article row stays empty.
    if (ArticleButton) {
        grdcvgrd1CardView1->setItemDelegateForRow(C_ArticleRow, ArticleButton);
        connect(ArticleButton, &TEditItemDelegate::ButtonClick, this,
                [this](const QModelIndex&, int) { OpenArticle(); });
    }

    FillForm(this, grdcvgrd1CardView1);
}

// Clears the global pointer only if it means this form, so that another card's pointer survives.
// The view is deleted here, ahead of the models it shows, which go later as children of the form.
TfmVekkoDetail::~TfmVekkoDetail() {
    if (fmVekkoDetail == this) fmVekkoDetail = nullptr;
    delete grdcvgrd1CardView1;
    grdcvgrd1CardView1 = nullptr;
}

// The order matters: the rows model reads from ds, so it may be reset only after ds holds the new
// reply.
void TfmVekkoDetail::Fill(const QString& AText) {
    ds->Fill(AText);
    Rows->Refresh();
}

// The position in kDetail counts here, not the reply's field number: column 7 is "原文", which is
// filled from field 6. Without a record there is no article to open.
void TfmVekkoDetail::OpenArticle() {
    if (ds->GetRecordCount() == 0) return;
    ShowArticle(C_CMD_ARTICLE, 1, ds->Value(0, C_ArticleRow).toInt());
}

void TfmVekkoDetail::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdcvgrd1CardView1, 7);
}
