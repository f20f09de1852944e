#include "RuvokForms.h"

#include "ArticleCommands.h"
#include "GridCardView.h"
#include "GridTable.h"
#include "PanelForms.h"
#include "QolmUtils.h"
#include "WebFormBase.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QWebEngineView>

QPointer<TfmRuvokGrid> fmRuvokGrid;
TfmRuvok_Index* fmRuvok_Index = nullptr;
TfmRuvok_QZYB* fmRuvok_QZYB = nullptr;
TfmRuvok_QZXY* fmRuvok_QZXY = nullptr;

void RuvokOpenCommand(int ACmd);  // Ruvok.Plugin.cpp

namespace {

// The windows' tables centre their header captions.
QTableView* NewTable(QWidget* AForm, TCustomDataSourceBase* ASource, const TGetStyleEvent& AStyle) {
    QTableView* view = NewPanelTable(AForm, ASource, AStyle);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    return view;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pane

TfmRuvokGrid::TfmRuvokGrid(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmRuvokGrid"));
    ds = new TcustDataSource(this);
    DataSource = ds;
    grdcvgrd1CardView1 = NewPanelPaneView(this, ds, {tagTit1, tagTit2, tagTit3});
}

TfmRuvokGrid::~TfmRuvokGrid() {
    DeleteWatchedView(grdcvgrd1CardView1);
}

void TfmRuvokGrid::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdcvgrd1CardView1, 7);
}

bool TfmRuvokGrid::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (IsViewportDblClick(grdcvgrd1CardView1, AWatched, AEvent)) {
        const int rec = DblClickRecord(grdcvgrd1CardView1, AEvent);
        if (rec >= 0) CardDblClick(rec);
        return true;
    }
    return TPluginStockFormBase::eventFilter(AWatched, AEvent);
}

void TfmRuvokGrid::CardDblClick(int ARecord) {
    if (ARecord < 0 || ARecord >= ds->GetRecordCount()) return;
    const int id = ds->GetRecords(ARecord).ID;
    if (id >= 1 && id <= 3) RuvokOpenCommand(id);
}

// ---------------------------------------------------------------------------------------------
// Quote table with the index-futures page

void TfmRuvok_Index::ParseRow(TRec* ARow, const QString& AText) {
    ARow->Code = GetDataByIndex(AText, 0);
    ARow->Name = GetDataByIndex(AText, 1);
    ARow->LastPrice = GetDataByIndex(AText, 2, 0.0);
    ARow->Open = GetDataByIndex(AText, 3, 0.0);
    ARow->High = GetDataByIndex(AText, 4, 0.0);
    ARow->Low = GetDataByIndex(AText, 5, 0.0);
    ARow->YClose = GetDataByIndex(AText, 6, 0.0);
    ARow->Rise = ARow->LastPrice - ARow->YClose;
    ARow->RiseRange = ARow->YClose != 0 ? ARow->Rise * 100 / ARow->YClose : 0;
}

QUrl TfmRuvok_Index::PageUrl() {
    return InfoSiteUrl().resolved(QUrl(QStringLiteral("/IF/?css=jmw2010")));
}

QVariant TfmRuvok_Index::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagCode:
            return r.Code;
        case tagName:
            return r.Name;
        case tagLast:
            return r.LastPrice;
        case tagRise:
            return r.Rise;
        case tagOpen:
            return r.Open;
        case tagHigh:
            return r.High;
        case tagLow:
            return r.Low;
        case tagYClose:
            return r.YClose;
        case tagRiseRange:
            return r.RiseRange;
        default:
            return {};
    }
}

TfmRuvok_Index::TfmRuvok_Index(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmRuvok_Index"));
    setWindowTitle(QStringLiteral("股指期货"));
    resize(616, 508);
    ds = new TcustDataSource(this);
    const char* captions[] = {"代码", "名称", "最新", "涨跌", "开盘", "最高", "最低", "前收", "涨幅"};
    for (int tag = tagCode; tag <= tagRiseRange; ++tag)
        ds->AddColumn(tag, QString::fromUtf8(captions[tag - 1]));
    DataSource = ds;
    TGetStyleEvent style = [this](QObject* S, int C, int R, TGridStyle*& A) { return GetStyle(S, C, R, A); };
    grdtvgrd1TableView1 = NewTable(this, ds, style);
    for (int tag = tagLast; tag <= tagRiseRange; ++tag)
        grdtvgrd1TableView1->setItemDelegateForColumn(
            ds->ColumnOfTag(tag), new TPanelNumberDelegate(grdtvgrd1TableView1, style, QStringLiteral("0.00"),
                                                           grdtvgrd1TableView1));

    grdtvgrd1TableView1->setColumnWidth(0, 70);
    grdtvgrd1TableView1->setColumnWidth(1, 140);
    for (int col = 2; col < ds->columnCount(); ++col) grdtvgrd1TableView1->setColumnWidth(col, 56);

    spl1 = new QSplitter(Qt::Vertical, this);
    spl1->setObjectName(QStringLiteral("spl1"));
    spl1->setHandleWidth(8);
    spl1->addWidget(grdtvgrd1TableView1);
    wb1 = new QWebEngineView(spl1);
    wb1->setObjectName(QStringLiteral("wb1"));
    ShowOwnPageOnLoadFailure(wb1);
    spl1->addWidget(wb1);
    spl1->setSizes({137, 508 - 137 - 8});
    spl1->setStretchFactor(1, 1);
    FillForm(this, spl1);
    TPluginBase::InitStyles(this);
    wb1->setUrl(PageUrl());
}

TfmRuvok_Index::~TfmRuvok_Index() {
    delete spl1;
    spl1 = nullptr;
    grdtvgrd1TableView1 = nullptr;
    wb1 = nullptr;
}

bool TfmRuvok_Index::GetStyle(QObject*, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
    if (RecordIndex < 0 || RecordIndex >= ds->GetRecordCount()) return true;
    const TRec r = ds->GetRecords(RecordIndex);
    switch (ColIndex) {
        case tagCode:
            AStyle = Styles[stCode][sttNormal];
            break;
        case tagName:
            AStyle = Styles[stName][sttNormal];
            break;
        case tagLast:
        case tagRise:
        case tagRiseRange:
            AStyle = GetStyle_RiseFall(r.Rise, sttNormal);
            break;
        case tagOpen:
            AStyle = GetStyle_RiseFall(r.Open, r.YClose, sttNormal);
            break;
        case tagHigh:
            AStyle = GetStyle_RiseFall(r.High, r.YClose, sttNormal);
            break;
        case tagLow:
            AStyle = GetStyle_RiseFall(r.Low, r.YClose, sttNormal);
            break;
        default:
            AStyle = Styles[stDefNum][sttNormal];
    }
    return true;
}

void TfmRuvok_Index::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdtvgrd1TableView1, 7);
}

void TfmRuvok_Index::LoadConfig() {
    TTableViewHelper(grdtvgrd1TableView1).LoadConfig(ModuleHandleOf(&fmRuvok_Index), QStringLiteral("1.0"));
}

void TfmRuvok_Index::SaveConfig() {
    TTableViewHelper(grdtvgrd1TableView1).SaveConfig(ModuleHandleOf(&fmRuvok_Index), QStringLiteral("1.0"));
}

// ---------------------------------------------------------------------------------------------
// Report and school lists

void TfmRuvokArticles::ParseRow(TRec* ARow, const QString& AText) {
    ARow->ID = GetDataByIndex(AText, 0, 0);
    ARow->AppendDate = ReplyDateValue(GetDataByIndex(AText, 1));
    ARow->Title = GetDataByIndex(AText, 2);
}

QVariant TfmRuvokArticles::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagDate:
            return Qolm_FormatDateTime(r.AppendDate, QStringLiteral("yyyy-mm-dd hh:nn"));
        case tagTitle:
            return r.Title;
        default:
            return {};
    }
}

TfmRuvokArticles::TfmRuvokArticles(const QString& ACaption, const QString& AName, QWidget* AOwner)
    : TPluginStockFormBase(AOwner) {
    setObjectName(AName);
    setWindowTitle(ACaption);
    resize(472, 243);
    ds = new TcustDataSource(this);
    ds->AddColumn(tagDate, QStringLiteral("日期"));
    ds->AddColumn(tagTitle, QStringLiteral("标题"));
    DataSource = ds;
    grdtvgrd1TableView1 =
        NewTable(this, ds, [this](QObject* S, int C, int R, TGridStyle*& A) { return GetStyle(S, C, R, A); });
    grdtvgrd1TableView1->setColumnWidth(0, 130);
    grdtvgrd1TableView1->horizontalHeader()->setStretchLastSection(true);
    OnRowDblClick(grdtvgrd1TableView1, this, [this](int ARecord) { RowDblClick(ARecord); });
    FillForm(this, grdtvgrd1TableView1);
    TPluginBase::InitStyles(this);
}

TfmRuvokArticles::~TfmRuvokArticles() {
    delete grdtvgrd1TableView1;
    grdtvgrd1TableView1 = nullptr;
}

bool TfmRuvokArticles::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    AStyle = ColIndex == tagDate ? Styles[stDate][sttNormal] : Styles[stDefText][sttNormal];
    return true;
}

void TfmRuvokArticles::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdtvgrd1TableView1, 7);
}

void TfmRuvokArticles::LoadConfig() {
    TTableViewHelper(grdtvgrd1TableView1).LoadConfig(ModuleHandleOf(&fmRuvok_QZYB), QStringLiteral("1.0"));
}

void TfmRuvokArticles::SaveConfig() {
    TTableViewHelper(grdtvgrd1TableView1).SaveConfig(ModuleHandleOf(&fmRuvok_QZYB), QStringLiteral("1.0"));
}

void TfmRuvokArticles::RowDblClick(int ARecord) {
    if (ARecord < 0 || ARecord >= ds->GetRecordCount()) return;
    ShowArticle(C_CMD_ARTICLE, 2, ds->GetRecords(ARecord).ID);
}

TfmRuvok_QZYB::TfmRuvok_QZYB(QWidget* AOwner)
    : TfmRuvokArticles(QStringLiteral("期指研报"), QStringLiteral("fmRuvok_QZYB"), AOwner) {}

TfmRuvok_QZXY::TfmRuvok_QZXY(QWidget* AOwner)
    : TfmRuvokArticles(QStringLiteral("期指学院"), QStringLiteral("fmRuvok_QZXY"), AOwner) {}
