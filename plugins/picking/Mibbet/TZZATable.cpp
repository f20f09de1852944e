#include "TZZATable.h"

#include "ArticleCommands.h"
#include "GridTable.h"
#include "cxGridExt.h"

#include <QDateTime>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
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

    grdtvgrd1TableView1 =
        NewGridTable(this, QStringLiteral("grdtvgrd1TableView1"), ds,
                     [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
                         return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
                     });
    TTableViewHelper(grdtvgrd1TableView1).SetColumnSorting(0, false);
    grdtvgrd1TableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    grdtvgrd1TableView1->horizontalHeader()->hide();
    grdtvgrd1TableView1->horizontalHeader()->setStretchLastSection(true);
    grdtvgrd1TableView1->setShowGrid(false);
    grdtvgrd1TableView1->viewport()->installEventFilter(this);  // cell hints
    // The selection shows only while the list has the focus.
    QPalette pal = grdtvgrd1TableView1->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::Text));
    grdtvgrd1TableView1->setPalette(pal);
    OnRowDblClick(grdtvgrd1TableView1, this, [this](int ARecord) { OpenArticle(ARecord); });

    FillForm(this, grdtvgrd1TableView1);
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

QString TfmTZZATable::CellHint(const QModelIndex& AIndex) const {
    if (!AIndex.isValid()) return QString();
    const QString text = AIndex.data().toString();
    const QRect cell = grdtvgrd1TableView1->visualRect(AIndex);
    // The item's own margins take a few pixels of the cell.
    const int room =
        cell.width() - 2 * (grdtvgrd1TableView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    return grdtvgrd1TableView1->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool TfmTZZATable::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::ToolTip && grdtvgrd1TableView1 &&
        AWatched == grdtvgrd1TableView1->viewport()) {
        auto* help = static_cast<QHelpEvent*>(AEvent);
        const QString hint = CellHint(grdtvgrd1TableView1->indexAt(help->pos()));
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, grdtvgrd1TableView1->viewport());
        return true;
    }
    return TPluginStockFormBase::eventFilter(AWatched, AEvent);
}

void TfmTZZATable::OpenArticle(int ARecordIndex) {
    if (ARecordIndex < 0 || ARecordIndex >= ds->GetRecordCount()) return;
    ShowArticle(C_CMD_ARTICLE, ArticleTable, ds->GetRecords(ARecordIndex).ID);
}
