#include "TZZATable.h"

#include "ArticleCommands.h"
#include "cxGridExt.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

void TZZAParseRow(TTZZARec* ARow, const QString& ARowText) {
    ARow->ID = GetDataByIndex(ARowText, 0, 0);
    ARow->Title = GetDataByIndex(ARowText, 1);
}

QVariant TfmTZZATable::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TTZZARec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagAppendDate:
            return r.AppendDate;
        case tagTitle:
            return r.Title;
        default:
            return {};
    }
}

TfmTZZATable::TfmTZZATable(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmTZZATable"));
    resize(300, 230);

    ds = new TcustDataSource(this);
    ds->AddColumn(tagTitle, QString::fromUtf8("标题"));
    DataSource = ds;

    grdtvgrd1TableView1 = new QTableView(this);
    grdtvgrd1TableView1->setObjectName(QStringLiteral("grdtvgrd1TableView1"));
    TTableViewHelper helper(grdtvgrd1TableView1);
    helper.SetDataSource(ds);
    helper.SetColumnSorting(0, false);
    helper.SetGetStyle([this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
        return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
    });
    grdtvgrd1TableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdtvgrd1TableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdtvgrd1TableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    grdtvgrd1TableView1->horizontalHeader()->hide();
    grdtvgrd1TableView1->verticalHeader()->hide();
    grdtvgrd1TableView1->horizontalHeader()->setStretchLastSection(true);
    grdtvgrd1TableView1->setShowGrid(false);
    grdtvgrd1TableView1->setMouseTracking(true);  // cell hints
    connect(grdtvgrd1TableView1, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        OpenArticle(TTableViewHelper(grdtvgrd1TableView1).GetRecordIndex());
    });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(grdtvgrd1TableView1);
    TPluginBase::InitStyles(this);
}

TfmTZZATable::~TfmTZZATable() {
    // The grid goes before its data source.
    delete grdtvgrd1TableView1;
    grdtvgrd1TableView1 = nullptr;
}

bool TfmTZZATable::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    if (ColIndex == tagTitle) AStyle = Styles[stDefText][sttNormal];
    return true;
}

void TfmTZZATable::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdtvgrd1TableView1, 7);
}

void TfmTZZATable::OpenArticle(int ARecordIndex) {
    if (ARecordIndex < 0 || ARecordIndex >= ds->GetRecordCount()) return;
    TArticleKey key{ArticleTable, ds->GetRecords(ARecordIndex).ID};
    CallPluginCmd(QString::fromLatin1(C_ARTICLES_CLASS), C_CMD_ARTICLE, &key, 0);
}
