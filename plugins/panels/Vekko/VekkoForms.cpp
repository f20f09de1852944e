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

TfmGrdVekko* fmGrdVekko = nullptr;
TfmVekkoTable* fmVekkoTable = nullptr;
TfmVekkoDetail* fmVekkoDetail = nullptr;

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

QString VekkoCacheText(int ACmd, int AUserLv, int AID) {
    return ACmd == C_VEKKO_CMD_DETAIL ? VekkoRequest(ACmd, AUserLv, AID) : VekkoRequest(ACmd, 16, AID);
}

void VekkoParseTableRow(TVekkoTableRec* ARow, const QString& ARowText) {
    ARow->ID = GetDataByIndex(ARowText, 0, 0);
    ARow->TableID = GetDataByIndex(ARowText, 1, 0);
    ARow->ArtID = GetDataByIndex(ARowText, 2, 0);
    ARow->Title = GetDataByIndex(ARowText, 3);
    ARow->ImportID = GetDataByIndex(ARowText, 4, 0);
    ARow->More = GetDataByIndex(ARowText, 5, 0);
}

void VekkoParseDetailRow(TVekkoDetailRec* ARow, const QString& ARowText) {
    ARow->Title = GetDataByIndex(ARowText, 0);
    ARow->Source = GetDataByIndex(ARowText, 1);
    ARow->CDate = ReplyDateValue(GetDataByIndex(ARowText, 2));
    ARow->Info = GetDataByIndex(ARowText, 3);
    ARow->Plate1 = GetDataByIndex(ARowText, 4);
    ARow->Plate2 = GetDataByIndex(ARowText, 5);
    ARow->ID = GetDataByIndex(ARowText, 6, 0);
    ARow->StockList = GetDataByIndex(ARowText, 7);
}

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
// The ticker pane

QVariant TfmGrdVekko::TCardSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= 3 || AColumnTag < 1 || AColumnTag > 3) return {};
    return FLines[ARecordIndex][AColumnTag - 1];
}

void TfmGrdVekko::TCardSource::SetCard(int ACard, const TVekkoCard& AValue) {
    if (ACard < 0 || ACard >= 3) return;
    for (int l = 0; l < 3; ++l) FLines[ACard][l] = AValue.Lines[l];
}

QString TfmGrdVekko::TCardSource::Line(int ACard, int ALine) const {
    return ACard >= 0 && ACard < 3 && ALine >= 0 && ALine < 3 ? FLines[ACard][ALine] : QString();
}

TfmGrdVekko::TfmGrdVekko(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(9);
    setFont(f);
    md1 = new TMemDataSet(this);
    md1->setObjectName(QStringLiteral("md1"));
    for (const char* name : {"ID", "ImportID", "More", "No", "Cnt"})
        md1->AddField(QString::fromLatin1(name), TFieldType::ftInteger);
    for (const char* name : {"STitle1", "STitle2", "STitle3"})
        md1->AddField(QString::fromLatin1(name), TFieldType::ftString);

    Cards = new TCardSource(this);
    for (int tag = 1; tag <= 3; ++tag) Cards->AddColumn(tag, QString());
    DataSource = Cards;
    if (const TGridStyle* grey = TdmMain::TextStyle(QString::fromUtf8("灰Song"))) FGreySong = *grey;

    grdcv1 = new TGridCardView(this);
    grdcv1->setObjectName(QStringLiteral("grdcv1"));
    grdcv1->SetDataSource(Cards);
    std::vector<TCardRow> rows;
    for (int tag = 1; tag <= 3; ++tag) rows.push_back(PanelPaneRow(tag));
    grdcv1->SetRows(rows);
    grdcv1->SetOptions(PanelPaneCardOptions());
    grdcv1->SetGetStyle([this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
        return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
    });
    grdcv1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdcv1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(grdcv1, &QAbstractItemView::doubleClicked, this,
            [](const QModelIndex&) { VekkoCallCmd(C_VEKKO_CMD_TABLE, nullptr, 0); });

    FillForm(this, grdcv1);
    TPluginBase::InitStyles(this);
}

TfmGrdVekko::~TfmGrdVekko() {
    if (fmGrdVekko == this) fmGrdVekko = nullptr;
    delete grdcv1;
    grdcv1 = nullptr;
}

bool TfmGrdVekko::GetStyle(QObject*, int, int RecordIndex, TGridStyle*& AStyle) {
    // The card's colour says its group: bullish, neutral, bearish.
    switch (RecordIndex) {
        case 0:
            AStyle = Styles[stDefText][sttGood];
            break;
        case 1:
            AStyle = FGreySong.Name.isEmpty() ? nullptr : &FGreySong;
            break;
        case 2:
            AStyle = Styles[stDefText][sttBad];
            break;
        default:
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The headline table

QVariant TfmVekkoTable::TVekkoDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TVekkoTableRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagMore:
            return VekkoMoreText(r.More);
        case tagTitle:
            return r.Title;
        default:
            return {};
    }
}

void TfmVekkoTable::TVekkoDataSource::DataChanged() {
    TCustomDataSource_JMWV1<TVekkoTableRec>::DataChanged();
    if (!View) return;
    std::vector<int> more;
    for (int i = 0; i < GetRecordCount(); ++i) more.push_back(GetRecords(i).More);
    View->clearSpans();
    for (const auto& [first, count] : VekkoMergeRuns(more)) View->setSpan(first, 0, count, 1);
}

TfmVekkoTable::TfmVekkoTable(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setWindowTitle(QString::fromUtf8("今日头条"));
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(9);
    setFont(f);
    dsVekkoTable = new TVekkoDataSource(this);
    dsVekkoTable->AddColumn(tagMore, QString::fromUtf8("类别"));
    dsVekkoTable->AddColumn(tagTitle, QString::fromUtf8("标题"));
    DataSource = dsVekkoTable;

    grdtvgrd1TableView1 =
        NewGridTable(this, QStringLiteral("grdtvgrd1TableView1"), dsVekkoTable,
                     [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
                         return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
                     });
    // Merged group cells stand over the rows in the server's order: no sorting.
    TTableViewHelper helper(grdtvgrd1TableView1);
    helper.SetColumnSorting(0, false);
    helper.SetColumnSorting(1, false);
    dsVekkoTable->View = grdtvgrd1TableView1;
    grdtvgrd1TableView1->horizontalHeader()->hide();
    grdtvgrd1TableView1->horizontalHeader()->setStretchLastSection(true);
    grdtvgrd1TableView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdtvgrd1TableView1->setStyleSheet(QStringLiteral("QTableView { gridline-color: #c0c0c0; }"));
    grdtvgrd1TableView1->setColumnWidth(0, 48);
    grdtvgrd1TableView1->setMouseTracking(true);
    OnRowDblClick(grdtvgrd1TableView1, this, [this](int ARecord) { OpenDetail(ARecord); });

    FillForm(this, grdtvgrd1TableView1);
    TPluginBase::InitStyles(this);
}

TfmVekkoTable::~TfmVekkoTable() {
    // The plug-in's window field is tied to the window; this variable is cleared here.
    if (fmVekkoTable == this) fmVekkoTable = nullptr;
    dsVekkoTable->View = nullptr;
    delete grdtvgrd1TableView1;
    grdtvgrd1TableView1 = nullptr;
}

bool TfmVekkoTable::GetStyle(QObject*, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
    AStyle = Styles[stDefText][sttNormal];
    if (ColIndex == tagMore && RecordIndex >= 0 && RecordIndex < dsVekkoTable->GetRecordCount()) {
        const int more = dsVekkoTable->GetRecords(RecordIndex).More;
        if (more == C_VEKKO_BEARISH)
            AStyle = Styles[stDefText][sttBad];
        else if (more == C_VEKKO_BULLISH)
            AStyle = Styles[stDefText][sttGood];
    }
    return true;
}

void TfmVekkoTable::LoadConfig() {
    TTableViewHelper(grdtvgrd1TableView1).LoadConfig(ModuleHandleOf(&fmVekkoTable), QStringLiteral("1.0"));
}

void TfmVekkoTable::SaveConfig() {
    TTableViewHelper(grdtvgrd1TableView1).SaveConfig(ModuleHandleOf(&fmVekkoTable), QStringLiteral("1.0"));
}

void TfmVekkoTable::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdtvgrd1TableView1, 7);
}

void TfmVekkoTable::OpenDetail(int ARecordIndex) {
    if (ARecordIndex < 0 || ARecordIndex >= dsVekkoTable->GetRecordCount()) return;
    int id = dsVekkoTable->GetRecords(ARecordIndex).ID;
    VekkoCallCmd(C_VEKKO_CMD_DETAIL, &id, 1);
}

// ---------------------------------------------------------------------------------------------
// The detail card

const int TfmVekkoDetail::RowItem[C_Rows] = {1, 2, 3, 4, 5, 6, 8, 7};
const char* const TfmVekkoDetail::RowCaption[C_Rows] = {"标题", "来源", "日期", "摘要",
                                                        "利多", "利空", "个股", "原文"};

QVariant TfmVekkoDetail::TVekkoDetailDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TVekkoDetailRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case 1:
            return r.Title;
        case 2:
            return r.Source;
        case 3:
            return Qolm_FormatDateTime(r.CDate, QStringLiteral("yyyy-mm-dd hh:nn"));
        case 4:
            return r.Info;
        case 5:
            return r.Plate1;
        case 6:
            return r.Plate2;
        case 7:
            return r.ID;
        case 8:
            return r.StockList;
        default:
            return {};
    }
}

TfmVekkoDetail::TCardRows::TCardRows(TVekkoDetailDataSource* ASource, QObject* AParent)
    : QAbstractTableModel(AParent), FSource(ASource) {}

int TfmVekkoDetail::TCardRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : C_Rows;
}

int TfmVekkoDetail::TCardRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TfmVekkoDetail::TCardRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= C_Rows) return {};
    // The card shows the reply's first record, the one the server sends.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QVariant v = FSource->DoGetValue(0, RowItem[index.row()]);
        return index.row() == C_ArticleRow ? QVariant() : v;
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignTop);
    return {};
}

QVariant TfmVekkoDetail::TCardRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < C_Rows)
        return QString::fromUtf8(RowCaption[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TfmVekkoDetail::TCardRows::Refresh() {
    beginResetModel();
    endResetModel();
}

TfmVekkoDetail::TfmVekkoDetail(QWidget* AOwner) : TPluginForm(AOwner) {
    setWindowTitle(QString::fromUtf8("详细资料"));
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(9);
    setFont(f);
    ds = new TVekkoDetailDataSource(this);
    for (int tag = 1; tag <= 8; ++tag) ds->AddColumn(tag, QString());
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
    const int line = grdcvgrd1CardView1->fontMetrics().height() + 4;
    grdcvgrd1CardView1->verticalHeader()->setDefaultSectionSize(line);
    grdcvgrd1CardView1->setRowHeight(C_InfoRow, line * 3);
    ArticleButton =
        TdmMain::cxdtrpstry1().CreateDelegate(QString::fromLatin1(kEllipsisButtonItem), grdcvgrd1CardView1);
    if (ArticleButton) {
        grdcvgrd1CardView1->setItemDelegateForRow(C_ArticleRow, ArticleButton);
        connect(ArticleButton, &TEditItemDelegate::ButtonClick, this,
                [this](const QModelIndex&, int) { OpenArticle(); });
    }

    FillForm(this, grdcvgrd1CardView1);
}

TfmVekkoDetail::~TfmVekkoDetail() {
    if (fmVekkoDetail == this) fmVekkoDetail = nullptr;
    delete grdcvgrd1CardView1;
    grdcvgrd1CardView1 = nullptr;
}

void TfmVekkoDetail::DataChanged() {
    ds->DataChanged();
    Rows->Refresh();
}

void TfmVekkoDetail::OpenArticle() {
    if (ds->GetRecordCount() == 0) return;
    ShowArticle(C_CMD_ARTICLE, 1, ds->GetRecords(0).ID);
}

void TfmVekkoDetail::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdcvgrd1CardView1, 7);
}
