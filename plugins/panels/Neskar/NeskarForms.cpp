#include "NeskarForms.h"
#include "NewsColumn.h"

#include "ArticleCommands.h"
#include "GridCardView.h"
#include "GridTable.h"
#include "PanelForms.h"
#include "QolmUtils.h"
#include "gbkText.h"
#include "udmMain.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

QPointer<TfmNeskarGrid> fmNeskarGrid;
QPointer<TfmNeskarTable> fmNeskarTable;
QPointer<TfmNeskarDetail> fmNeskarDetail;
QPointer<TfmNeskar_Neskar> fmNeskar_Neskar;

void NeskarOpenCommand(int ACmd, const QByteArray& ACode);  // Neskar.Plugin.cpp

QString NeskarPhrase(double x, int r) {
    static const char* const kPhrases[6][6] = {
        {"强势上攻", "快速飙升", "强势井喷", "发力狂拉", "一飞冲天", nullptr},
        {"急速拉升", "大幅上涨", "急速上扬", "快速上涨", "大幅拉升", "盘中拉高"},
        {"微幅上涨", "小幅上扬", "稳步攀升", "悄然拉抬", "震荡爬升", nullptr},
        {"小幅下挫", "微幅下跌", "小幅滑落", "今日回调", "微幅下调", nullptr},
        {"大幅下跌", "急速下挫", "快速下行", "展开调整", "盘中急挫", nullptr},
        {"大幅暴跌", "盘中狂跌", "加速下行", "深幅下调", "大幅跳水", nullptr},
    };
    if (x == 0 || std::isnan(x) || r < 0) return QString();  // 0 (and a gain that is no number) has no phrase
    int band;
    if (x >= 6)
        band = 0;
    else if (x >= 3)
        band = 1;
    else if (x > 0)
        band = 2;
    else if (x >= -3)
        band = 3;
    else if (x >= -6)
        band = 4;
    else
        band = 5;
    const int k = r % (band == 1 ? 6 : 5);
    return QString::fromUtf8(kPhrases[band][k]);
}

// ---------------------------------------------------------------------------------------------
// Hot-sector pane

void TfmNeskarGrid::ParseRow(TRec* ARow, const QString& AText) {
    ARow->Code = GetDataByIndex(AText, 0);
    ARow->Name = GetDataByIndex(AText, 1);
    ARow->RiseRange = GetDataByIndex(AText, 2, 0.0);
}

QVariant TfmNeskarGrid::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagName:
            return r.Name;
        case tagRise:
            return FormatFloatPattern(r.RiseRange, QStringLiteral("0.00%"));
        case tagPhrase:
            return NeskarPhrase(r.RiseRange, ARecordIndex);
        default:
            return {};
    }
}

TfmNeskarGrid::TfmNeskarGrid(QWidget* AOwner) : TPluginForm(AOwner) {
    setObjectName(QStringLiteral("fmNeskarGrid"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    ds = new TcustDataSource(this);
    ds->AddColumn(tagName, QString());
    ds->AddColumn(tagRise, QString());
    ds->AddColumn(tagPhrase, QString());
    grdcvgrd1CardView1 = NewPanelPaneView(this, ds, {tagName, tagPhrase, tagRise});
    grdcvgrd1CardView1->SetContentStyle(
        const_cast<TGridStyle*>(TdmMain::TextStyle(QStringLiteral("灰Song"))));
}

TfmNeskarGrid::~TfmNeskarGrid() {
    DeleteWatchedView(grdcvgrd1CardView1);
}

void TfmNeskarGrid::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdcvgrd1CardView1, 7);
}

bool TfmNeskarGrid::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (IsViewportDblClick(grdcvgrd1CardView1, AWatched, AEvent)) {
        Qt::MouseButton button = Qt::NoButton;
        const int rec = DblClickRecord(grdcvgrd1CardView1, AEvent, &button);
        CardDblClick(rec, button);
        return true;
    }
    return TPluginForm::eventFilter(AWatched, AEvent);
}

void TfmNeskarGrid::CardDblClick(int, Qt::MouseButton AButton) {
    if (AButton == Qt::LeftButton) NeskarOpenCommand(2, QByteArray());
}

// ---------------------------------------------------------------------------------------------
// Sector table

void TfmNeskarTable::ParseRow(TRec* ARow, const QString& AText) {
    ARow->Code = GetDataByIndex(AText, 0);
    ARow->Name = GetDataByIndex(AText, 1);
    ARow->Rise = GetDataByIndex(AText, 2, 0.0);
    ARow->Name1 = GetDataByIndex(AText, 3);
    ARow->Name2 = GetDataByIndex(AText, 4);
}

QVariant TfmNeskarTable::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagName:
            return r.Name;
        case tagRise:
            return r.Rise;
        case tagName1:
            return r.Name1;
        default:
            return {};
    }
}

TfmNeskarTable::TfmNeskarTable(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmNeskarTable"));
    setWindowTitle(QStringLiteral("热点直击"));
    ds = new TcustDataSource(this);
    ds->AddColumn(tagName, QStringLiteral("板块"));
    ds->AddColumn(tagRise, QStringLiteral("领先涨幅"));
    ds->AddColumn(tagName1, QStringLiteral("龙头"));
    DataSource = ds;
    TGetStyleEvent style = [this](QObject* S, int C, int R, TGridStyle*& A) { return GetStyle(S, C, R, A); };
    grdtvgrd1TableView1 = NewPanelTable(this, ds, style);
    grdtvgrd1TableView1->setItemDelegateForColumn(
        ds->ColumnOfTag(tagRise),
        new TPanelNumberDelegate(grdtvgrd1TableView1, style, QStringLiteral("0.00"), grdtvgrd1TableView1));
    OnRowDblClick(grdtvgrd1TableView1, this, [this](int ARecord) { RowDblClick(ARecord); });
    FillForm(this, grdtvgrd1TableView1);
    TPluginBase::InitStyles(this);
}

TfmNeskarTable::~TfmNeskarTable() {
    delete grdtvgrd1TableView1;
    grdtvgrd1TableView1 = nullptr;
}

bool TfmNeskarTable::GetStyle(QObject*, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
    switch (ColIndex) {
        case tagName:
            AStyle = Styles[stOrg][sttNormal];
            break;
        case tagRise:
            if (RecordIndex >= 0 && RecordIndex < ds->GetRecordCount())
                AStyle = GetStyle_RiseFall(ds->GetRecords(RecordIndex).Rise, sttNormal);
            break;
        case tagName1:
            AStyle = Styles[stName][sttNormal];
            break;
        default:
            AStyle = Styles[stDefText][sttNormal];
    }
    return true;
}

void TfmNeskarTable::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdtvgrd1TableView1, 7);
}

void TfmNeskarTable::LoadConfig() {
    TTableViewHelper(grdtvgrd1TableView1).LoadConfig(ModuleHandleOf(&fmNeskarTable), QStringLiteral("1.0"));
}

void TfmNeskarTable::SaveConfig() {
    TTableViewHelper(grdtvgrd1TableView1).SaveConfig(ModuleHandleOf(&fmNeskarTable), QStringLiteral("1.0"));
}

void TfmNeskarTable::RowDblClick(int ARecord) {
    if (ARecord < 0 || ARecord >= ds->GetRecordCount()) return;
    const QByteArray code =
        QByteArray::fromStdString(platform::utf8ToGbk(ds->GetRecords(ARecord).Code.toStdString()));
    NeskarOpenCommand(3, code);
    NeskarOpenCommand(4, code);
}

// ---------------------------------------------------------------------------------------------
// Sector detail

void TfmNeskarDetail::ParseRow(TRec* ARow, const QString& AText) {
    ARow->Code = GetDataByIndex(AText, 0);
    ARow->Name = GetDataByIndex(AText, 1);
    ARow->Rise = GetDataByIndex(AText, 2, 0.0);
    ARow->RiCnt = GetDataByIndex(AText, 3, 0);
    ARow->FlCnt = GetDataByIndex(AText, 4, 0);
}

void TfmNeskarDetail::ParseArtRow(TRecArt* ARow, const QString& AText) {
    ARow->Tbl = GetDataByIndex(AText, 0, 0);
    ARow->ID = GetDataByIndex(AText, 1, 0);
    ARow->Title = GetDataByIndex(AText, 2);
    ARow->AppendDate = ReplyDateValue(GetDataByIndex(AText, 3));
}

QString TfmNeskarDetail::ArtDateText(double ADate, double ANow) {
    return NewsListDate(ADate, ANow);
}

QVariant TfmNeskarDetail::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagName:
            return r.Name;
        case tagRise:
            return FormatFloatPattern(r.Rise, QStringLiteral("0.00"));
        case tagRiCnt:
            return QString::number(r.RiCnt);
        case tagFlCnt:
            return QString::number(r.FlCnt);
        default:
            return {};
    }
}

QVariant TfmNeskarDetail::TcustArtDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRecArt r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagArtDate:
            return ArtDateText(r.AppendDate, QolmNow());
        case tagArtTitle:
            return r.Title;
        default:
            return {};
    }
}

TfmNeskarDetail::TfmNeskarDetail(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmNeskarDetail"));
    setWindowTitle(QStringLiteral("相关信息"));
    ds = new TcustDataSource(this);
    ds->AddColumn(tagName, QStringLiteral("板块"));
    ds->AddColumn(tagRise, QStringLiteral("领先涨幅"));
    ds->AddColumn(tagRiCnt, QStringLiteral("上涨家数"));
    ds->AddColumn(tagFlCnt, QStringLiteral("下跌家数"));
    DataSource = ds;
    dsArt = new TcustArtDataSource(this);
    dsArt->AddColumn(tagArtDate, QString());
    dsArt->AddColumn(tagArtTitle, QString());

    grdcvgrd2CardView1 = new TGridCardView(this);
    grdcvgrd2CardView1->setObjectName(QStringLiteral("grdcvgrd2CardView1"));
    TCardViewOptions o;
    o.CardAutoWidth = true;
    o.CardIndent = 7;
    o.HideSelection = true;
    o.FocusRect = false;
    grdcvgrd2CardView1->SetOptions(o);
    grdcvgrd2CardView1->SetRows(
        {TCardRow{tagName, QStringLiteral("板块")}, TCardRow{tagRise, QStringLiteral("领先涨幅")},
         TCardRow{tagRiCnt, QStringLiteral("上涨家数")}, TCardRow{tagFlCnt, QStringLiteral("下跌家数")}});
    grdcvgrd2CardView1->SetDataSource(ds);
    grdcvgrd2CardView1->SetGetStyle(
        [this](QObject*, int C, int R, TGridStyle*& A) { return GetCardStyle(C, R, A); });
    grdcvgrd2CardView1->setFixedHeight(grdcvgrd2CardView1->CardSize().height() + 2 * o.CardIndent + 4);

    TGetStyleEvent style = [this](QObject* S, int C, int R, TGridStyle*& A) { return GetStyle(S, C, R, A); };
    grdtvgrd1TableView1 = NewPanelTable(this, dsArt, style);
    grdtvgrd1TableView1->horizontalHeader()->hide();
    grdtvgrd1TableView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdtvgrd1TableView1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    OnRowDblClick(grdtvgrd1TableView1, this, [this](int ARecord) { ArticleDblClick(ARecord); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(grdcvgrd2CardView1);
    lay->addWidget(grdtvgrd1TableView1);
    TPluginBase::InitStyles(this);
}

TfmNeskarDetail::~TfmNeskarDetail() {
    delete grdtvgrd1TableView1;
    grdtvgrd1TableView1 = nullptr;
    delete grdcvgrd2CardView1;
    grdcvgrd2CardView1 = nullptr;
}

bool TfmNeskarDetail::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    AStyle = ColIndex == tagArtDate ? Styles[stDate][sttNormal] : Styles[stDefText][sttNormal];
    return true;
}

bool TfmNeskarDetail::GetCardStyle(int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
    if (ColIndex == tagName)
        AStyle = Styles[stOrg][sttNormal];
    else if (ColIndex == tagRise && RecordIndex >= 0 && RecordIndex < ds->GetRecordCount())
        AStyle = GetStyle_RiseFall(ds->GetRecords(RecordIndex).Rise, sttNormal);
    else
        AStyle = Styles[stDefNum][sttNormal];
    return true;
}

void TfmNeskarDetail::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdtvgrd1TableView1, 7);
}

void TfmNeskarDetail::LoadConfig() {
    TTableViewHelper(grdtvgrd1TableView1).LoadConfig(ModuleHandleOf(&fmNeskarDetail), QStringLiteral("1.0"));
    TTableViewHelper(grdcvgrd2CardView1).LoadConfig(ModuleHandleOf(&fmNeskarDetail), QStringLiteral("1.0"));
}

void TfmNeskarDetail::SaveConfig() {
    TTableViewHelper(grdtvgrd1TableView1).SaveConfig(ModuleHandleOf(&fmNeskarDetail), QStringLiteral("1.0"));
    TTableViewHelper(grdcvgrd2CardView1).SaveConfig(ModuleHandleOf(&fmNeskarDetail), QStringLiteral("1.0"));
}

void TfmNeskarDetail::ArticleDblClick(int ARecord) {
    if (ARecord < 0 || ARecord >= dsArt->GetRecordCount()) return;
    const TRecArt r = dsArt->GetRecords(ARecord);
    ShowArticle(C_CMD_ARTICLE, r.Tbl, r.ID);
}

// ---------------------------------------------------------------------------------------------
// Research-report pane

TfmNeskar_Neskar::TfmNeskar_Neskar(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmNeskar_Neskar"));
    ds = new TcustDataSource(this);
    DataSource = ds;
    grdcvgrd1CardView1 = NewPanelPaneView(this, ds, {tagTit1, tagTit2, tagTit3});
    grdcvgrd1CardView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

TfmNeskar_Neskar::~TfmNeskar_Neskar() {
    DeleteWatchedView(grdcvgrd1CardView1);
}

void TfmNeskar_Neskar::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdcvgrd1CardView1, 7);
}

bool TfmNeskar_Neskar::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (IsViewportDblClick(grdcvgrd1CardView1, AWatched, AEvent)) {
        CardDblClick(DblClickRecord(grdcvgrd1CardView1, AEvent));
        return true;
    }
    return TPluginStockFormBase::eventFilter(AWatched, AEvent);
}

void TfmNeskar_Neskar::CardDblClick(int ARecord) {
    if (ARecord < 0 || ARecord >= ds->GetRecordCount()) return;
    ShowArticle(C_CMD_ARTICLE_SKIN, 2, ds->GetRecords(ARecord).ID);
}
