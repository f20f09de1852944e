/*
 * Shows Hong Kong and mainland share quotes side by side in a banded grid, one class serving both
 * tables with a flag for the extra premium column. GorraParseRow turns a reply row into a record,
 * and the grid then asks for it cell by cell: GorraCellText gives the text and GorraStyleValue the
 * number whose sign picks the colour. Column tags tie these together, so a new column needs its
 * caption, width, band and an entry in each switch.
 */
#include "GorraTables.h"

#include "GridBandedTableView.h"
#include "GridTable.h"
#include "QolmUtils.h"
#include "cxGridExt.h"

#include <QHeaderView>
#include <QVBoxLayout>

// Null while the table is closed. The plug-in tests these both to avoid opening a second window
// and to find the one a reply belongs to.
TfmGorraGNG* fmGorraGNG = nullptr;
TfmGorraAHDB* fmGorraAHDB = nullptr;

QString GorraRequest(int ACmd) {
    // Both lists are the same for every user: the level is written as the literal 16.
    switch (ACmd) {
        case C_GORRA_CMD_GNG:
            return QString::fromUtf8("sp_JMW_外围行情 0,16");
        case C_GORRA_CMD_AHDB:
            return QString::fromUtf8("sp_JMW_外围行情 1,16");
        default:
            return {};
    }
}

void GorraParseRow(bool AWithPremium, TGorraRec* ARow, const QString& ARowText) {
    ARow->HCode = GetDataByIndex(ARowText, 0);
    ARow->HName = GetDataByIndex(ARowText, 1);
    // The 0.0 selects the overload that reads a number and is its default.
    ARow->HPrice = GetDataByIndex(ARowText, 2, 0.0);
    ARow->HRise = GetDataByIndex(ARowText, 3, 0.0);
    ARow->Code = GetDataByIndex(ARowText, 4);
    ARow->Name = GetDataByIndex(ARowText, 5);
    ARow->Price = GetDataByIndex(ARowText, 6, 0.0);
    ARow->Rise = GetDataByIndex(ARowText, 7, 0.0);
    ARow->V1 = GetDataByIndex(ARowText, 8, 0.0);
    // The concept list has no such field or column, so the value is set to 0 rather than read.
    ARow->V2 = AWithPremium ? GetDataByIndex(ARowText, 9, 0.0) : 0.0;
}

// A price is coloured by its change, since its own sign would tell nothing: a price of 3.25 with a
// rise of -1.2 gets the style of a fall.
double GorraStyleValue(const TGorraRec& ARow, int AColumnTag) {
    switch (AColumnTag) {
        case TfmGorraTable::tagHPrice:
        case TfmGorraTable::tagHRise:
            return ARow.HRise;
        case TfmGorraTable::tagPrice:
        case TfmGorraTable::tagRise:
            return ARow.Rise;
        case TfmGorraTable::tagV1:
            return ARow.V1;
        case TfmGorraTable::tagV2:
            return ARow.V2;
        default:
            return 0;
    }
}

QString GorraCellText(const TGorraRec& ARow, int AColumnTag) {
    const QString two = QStringLiteral("0.00");
    switch (AColumnTag) {
        case TfmGorraTable::tagHCode:
            return ARow.HCode;
        case TfmGorraTable::tagHName:
            return ARow.HName;
        case TfmGorraTable::tagHPrice:
            // The Hong Kong price keeps three decimals, as 0.385 would lose a digit in the
            // two-decimal pattern used elsewhere.
            return FormatFloatPattern(ARow.HPrice, QStringLiteral("0.000"));
        case TfmGorraTable::tagHRise:
            return FormatFloatPattern(ARow.HRise, two);
        case TfmGorraTable::tagCode:
            return ARow.Code;
        case TfmGorraTable::tagName:
            return ARow.Name;
        case TfmGorraTable::tagPrice:
            return FormatFloatPattern(ARow.Price, two);
        case TfmGorraTable::tagRise:
            return FormatFloatPattern(ARow.Rise, two);
        case TfmGorraTable::tagV1:
            return FormatFloatPattern(ARow.V1, two);
        case TfmGorraTable::tagV2:
            return FormatFloatPattern(ARow.V2, two);
        default:
            return {};
    }
}

QVariant TfmGorraTable::TCustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    return GorraCellText(GetRecords(ARecordIndex), AColumnTag);
}

// Number columns are found by exclusion, so a new text column must be added here or it will stand
// right-aligned.
bool TfmGorraTable::TCustDataSource::IsNumberCell(const QModelIndex& index) const {
    if (!IsCellIndex(index)) return false;
    const int tag = ColumnTag(index.column());
    return tag != tagHCode && tag != tagHName && tag != tagCode && tag != tagName;
}

QVariant TfmGorraTable::TCustDataSource::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole && IsNumberCell(index)) return int(Qt::AlignRight | Qt::AlignVCenter);
    return TCustomDataSource_JMWV1<TGorraRec>::data(index, role);
}

void TfmGorraTable::TCustDataSource::multiData(const QModelIndex& index,
                                               QModelRoleDataSpan roleDataSpan) const {
    // Qt 6 delegates fetch their roles through multiData, so overriding data alone would not align
    // the cells. The base fills the span first, and the alignment is then written over its answer.
    TCustomDataSource_JMWV1<TGorraRec>::multiData(index, roleDataSpan);
    if (!IsNumberCell(index)) return;
    for (QModelRoleData& d : roleDataSpan)
        if (d.role() == Qt::TextAlignmentRole) d.setData(int(Qt::AlignRight | Qt::AlignVCenter));
}

TfmGorraTable::TfmGorraTable(bool AWithPremium, QWidget* AOwner)
    : TPluginStockFormBase(AOwner), FWithPremium(AWithPremium) {
    setWindowTitle(QString::fromUtf8(AWithPremium ? "AH股对比" : "中国概念股"));
    resize(AWithPremium ? 778 : 657, 326);

    ds = new TCustDataSource(this);
    const char* captions[] = {"代码",  "名称", "最新",
                              "涨幅",  "代码", "名称",
                              "最新",  "涨幅", AWithPremium ? "对比" : "当日涨幅对比",
                              "溢价率"};
    const int columns = AWithPremium ? 10 : 9;
    // Tags start at 1 while view columns start at 0, so tag 5 is column 4. With nine columns the
    // last caption and width are never reached.
    for (int i = 0; i < columns; ++i) ds->AddColumn(i + 1, QString::fromUtf8(captions[i]));
    DataSource = ds;

    cxGrid1BandedTableView1 = new TGridBandedTableView(this);
    cxGrid1BandedTableView1->setObjectName(QStringLiteral("cxGrid1BandedTableView1"));
    TTableViewHelper helper(cxGrid1BandedTableView1);
    helper.SetDataSource(ds);
    helper.SetGetStyle([this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
        return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
    });
    const int hk = cxGrid1BandedTableView1->AddBand(QString::fromUtf8("港股"));
    const int a = cxGrid1BandedTableView1->AddBand(QString::fromUtf8("A股"));
    const int other = cxGrid1BandedTableView1->AddBand(QString::fromUtf8("其它"));
    for (int c = 0; c < columns; ++c) {
        // Columns 0 to 3 go to the Hong Kong band, 4 to 7 to the A-share band, and 8 and 9 to the
        // last one.
        cxGrid1BandedTableView1->SetColumnBand(c, c < 4 ? hk : c < 8 ? a : other);
        // Sorting by the shown text would put "10.00" before "9.00"; the table keeps the
        // server's order.
        helper.SetColumnSorting(c, false);
    }
    cxGrid1BandedTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1BandedTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1BandedTableView1->verticalHeader()->hide();
    cxGrid1BandedTableView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cxGrid1BandedTableView1->setGridStyle(Qt::SolidLine);
    cxGrid1BandedTableView1->setStyleSheet(QStringLiteral("QTableView { gridline-color: #c0c0c0; }"));
    const int widths[] = {56, 80, 62, 56, 56, 72, 56, 56, 86, 60};
    // Widths can only be set once the data source has given the view its columns; a width for a
    // missing section is ignored.
    for (int c = 0; c < columns; ++c) cxGrid1BandedTableView1->setColumnWidth(c, widths[c]);
    // The last column takes the remaining space, whatever width it was given above.
    cxGrid1BandedTableView1->horizontalHeader()->setStretchLastSection(true);

    FillForm(this, cxGrid1BandedTableView1);
    TPluginBase::InitStyles(this);
}

// Left alone, Qt would delete the children in the order they were added, and the data source was
// created before the grid that reads from it.
TfmGorraTable::~TfmGorraTable() {
    // The grid goes before its data source.
    delete cxGrid1BandedTableView1;
    cxGrid1BandedTableView1 = nullptr;
}

// ColIndex is compared with column tags, not view positions. Code and name cells get their style
// even without a record; for the number cells a record out of range leaves AStyle as the caller
// set it. The range test relies on the number tags lying between tagHPrice and tagV2.
bool TfmGorraTable::GetStyle(QObject*, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
    switch (ColIndex) {
        case tagHCode:
        case tagCode:
            AStyle = Styles[stCode][sttNormal];
            break;
        case tagHName:
        case tagName:
            AStyle = Styles[stName][sttNormal];
            break;
        default:
            if (ColIndex >= tagHPrice && ColIndex <= tagV2 && RecordIndex >= 0 &&
                RecordIndex < ds->GetRecordCount())
                AStyle = GetStyle_RiseFall(GorraStyleValue(ds->GetRecords(RecordIndex), ColIndex), sttNormal);
            break;
    }
    return true;
}

void TfmGorraTable::DoChangeScrollBarSize() {
    ChangeScrollBarSize(cxGrid1BandedTableView1, 7);
}

// These classes only fix the premium flag, so that each table can be created from an owner alone.
TfmGorraGNG::TfmGorraGNG(QWidget* AOwner) : TfmGorraTable(false, AOwner) {}
TfmGorraGNG::~TfmGorraGNG() = default;
TfmGorraAHDB::TfmGorraAHDB(QWidget* AOwner) : TfmGorraTable(true, AOwner) {}
TfmGorraAHDB::~TfmGorraAHDB() = default;
