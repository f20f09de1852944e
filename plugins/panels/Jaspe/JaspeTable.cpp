#include "JaspeTable.h"
#include "NewsColumn.h"

#include "ArticleCommands.h"
#include "GridTable.h"
#include "QolmUtils.h"
#include "cxGridExt.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

TfmJaspeTable* fmJaspeTable = nullptr;

QString JaspeRequest(int AUserLv) {
    return QString::fromUtf8("sp_JMW_专家团 0,%1").arg(AUserLv);
}

QString JaspeCacheText() {
    return JaspeRequest(16);
}

void JaspeParseRow(TJaspeRec* ARow, const QString& ARowText) {
    ARow->ID = GetDataByIndex(ARowText, 0, 0);
    ARow->AppendDate = ReplyDateValue(GetDataByIndex(ARowText, 1));
    ARow->Summary = GetDataByIndex(ARowText, 2);
    ARow->Title = GetDataByIndex(ARowText, 3);
}

QString JaspeDateText(double AAppendDate, double ANow) {
    return NewsListDate(AAppendDate, ANow);
}

QVariant TfmJaspeTable::TCustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TJaspeRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagDate:
            return JaspeDateText(r.AppendDate, QolmNow());
        case tagTitle:
            return r.Title;
        default:
            return {};
    }
}

TfmJaspeTable::TfmJaspeTable(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    ds = new TCustDataSource(this);
    ds->AddColumn(tagDate, QString::fromUtf8("时间"));
    ds->AddColumn(tagTitle, QString::fromUtf8("标题"));
    DataSource = ds;

    grdtvgrd1TableView1 =
        NewGridTable(this, QStringLiteral("grdtvgrd1TableView1"), ds,
                     [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
                         return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
                     });
    grdtvgrd1TableView1->setShowGrid(false);
    grdtvgrd1TableView1->horizontalHeader()->hide();
    grdtvgrd1TableView1->horizontalHeader()->setMinimumSectionSize(40);
    grdtvgrd1TableView1->setColumnWidth(0, 54);
    grdtvgrd1TableView1->horizontalHeader()->setStretchLastSection(true);
    OnRowDblClick(grdtvgrd1TableView1, this, [this](int ARecord) { OpenArticle(ARecord); });

    FillForm(this, grdtvgrd1TableView1);
    resize(470, 230);
    TPluginBase::InitStyles(this);
}

TfmJaspeTable::~TfmJaspeTable() {
    if (fmJaspeTable == this) fmJaspeTable = nullptr;
    delete grdtvgrd1TableView1;
    grdtvgrd1TableView1 = nullptr;
}

bool TfmJaspeTable::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    switch (ColIndex) {
        case tagDate:
            AStyle = Styles[stDate][sttNormal];
            break;
        case tagName:
            AStyle = Styles[stName][sttNormal];
            break;
        case tagTitle:
            AStyle = Styles[stDefText][sttNormal];
            break;
        default:
            break;
    }
    return true;
}

void TfmJaspeTable::LoadConfig() {
    TTableViewHelper(grdtvgrd1TableView1).LoadConfig(ModuleHandleOf(&fmJaspeTable), QStringLiteral("1.1"));
}

void TfmJaspeTable::SaveConfig() {
    TTableViewHelper(grdtvgrd1TableView1).SaveConfig(ModuleHandleOf(&fmJaspeTable), QStringLiteral("1.1"));
}

void TfmJaspeTable::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdtvgrd1TableView1, 7);
}

void TfmJaspeTable::OpenArticle(int ARecordIndex) {
    if (ARecordIndex < 0 || ARecordIndex >= ds->GetRecordCount()) return;
    ShowArticle(C_CMD_ARTICLE, C_JASPE_ARTICLE_TBL, ds->GetRecords(ARecordIndex).ID);
}
