#include "ColumnGrid.h"

#include "GridTable.h"

#include <QDateTime>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);

double ReadDate(const QString& AText) {
    return AText.isEmpty() ? 0 : ReplyDateValue(AText);
}

// AValue with ADigits decimals; a value that rounds to zero shows no minus sign.
QString Fixed(double AValue, int ADigits) {
    QString s = QString::number(AValue, 'f', ADigits);
    if (s.startsWith(QLatin1Char('-')) && s.count(QLatin1Char('0')) == s.size() - 2) s.remove(0, 1);
    return s;
}

QString DateText(double AValue, const QString& AFormat) {
    const QDateTime dt = GridDateTime(AValue);
    return dt.isValid() ? dt.toString(AFormat) : QString();
}

}  // namespace

QDateTime GridDateTime(double AValue) {
    if (AValue == 0 || !std::isfinite(AValue) || std::fabs(AValue) > 3.0e6) return {};
    const double day = std::floor(AValue);
    const int ms = int(std::lround((AValue - day) * 86400000.0));
    return QDateTime(kEpoch.addDays(qint64(day)), QTime(0, 0)).addMSecs(ms);
}

void ParseGridRow(TGridColumns AColumns, TGridRow* ARow, const QString& ARowText) {
    ARow->Values.clear();
    ARow->Values.reserve(AColumns.size());
    for (const TGridColumn& c : AColumns) {
        switch (c.Type) {
            case TFieldType::Text:
                ARow->Values.emplace_back(GetDataByIndex(ARowText, c.Field));
                break;
            case TFieldType::Integer:
                ARow->Values.emplace_back(GetDataByIndex(ARowText, c.Field, 0));
                break;
            case TFieldType::Double: {
                const double v = GetDataByIndex(ARowText, c.Field, 0.0);
                ARow->Values.emplace_back(std::isfinite(v) ? v : 0.0);
                break;
            }
            case TFieldType::Date:
                ARow->Values.emplace_back(ReadDate(GetDataByIndex(ARowText, c.Field)));
                break;
        }
    }
}

QString GridCellText(const TGridColumn& AColumn, const QVariant& AValue) {
    switch (AColumn.Format) {
        case TCellFormat::AsIs:
            return AColumn.Type == TFieldType::Double ? QString::number(AValue.toDouble(), 'g', 15)
                                                      : AValue.toString();
        case TCellFormat::NumberOrEmpty:
            return AValue.toDouble() == 0 ? QString() : AValue.toString();
        case TCellFormat::Fixed2:
            return Fixed(AValue.toDouble(), 2);
        case TCellFormat::Fixed2OrEmpty:
            return AValue.toDouble() == 0 ? QString() : Fixed(AValue.toDouble(), 2);
        case TCellFormat::Fixed4:
            return Fixed(AValue.toDouble(), 4);
        case TCellFormat::DateYYYYMMDD:
            return DateText(AValue.toDouble(), QStringLiteral("yyyy-MM-dd"));
        case TCellFormat::DateYYMMDD:
            return DateText(AValue.toDouble(), QStringLiteral("yy-MM-dd"));
        case TCellFormat::DateMMDD:
            return DateText(AValue.toDouble(), QStringLiteral("MM-dd"));
        case TCellFormat::ReportTitle: {
            const QString when = DateText(AValue.toDouble(), QString::fromUtf8("MM月dd日 hh:mm"));
            return when.isEmpty() ? QString() : when + QString::fromUtf8("资金监测");
        }
    }
    return QString();
}

bool IsNumberColumn(const TGridColumn& AColumn) {
    switch (AColumn.Format) {
        case TCellFormat::NumberOrEmpty:
        case TCellFormat::Fixed2:
        case TCellFormat::Fixed2OrEmpty:
        case TCellFormat::Fixed4:
            return true;
        case TCellFormat::AsIs:
            return AColumn.Type == TFieldType::Integer || AColumn.Type == TFieldType::Double;
        default:
            return false;
    }
}

TColumnDataSource::TColumnDataSource(TGridColumns AColumns, QObject* AParent)
    : TCustomDataSource_JMWV1<TGridRow>(AParent), FColumns(AColumns) {
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (!FColumns[i].Caption) continue;
        FShown.push_back(int(i));
        AddColumn(int(FShown.size()), QString::fromUtf8(FColumns[i].Caption));
    }
}

const TGridColumn* TColumnDataSource::ColumnOfTag(int ATag) const {
    if (ATag < 1 || ATag > int(FShown.size())) return nullptr;
    return &FColumns[size_t(FShown[size_t(ATag - 1)])];
}

QVariant TColumnDataSource::Value(int ARecord, int AIndex) const {
    if (ARecord < 0 || ARecord >= GetRecordCount() || AIndex < 0 || AIndex >= int(FColumns.size())) return {};
    const TGridRow* row = FRecordList[size_t(ARecord)];
    return size_t(AIndex) < row->Values.size() ? row->Values[size_t(AIndex)] : QVariant();
}

void TColumnDataSource::Fill(const QString& AText) {
    const TGridColumns columns = FColumns;
    FillData(AText,
             [columns](TGridRow* ARow, const QString& ARowText) { ParseGridRow(columns, ARow, ARowText); });
    DataChanged();
}

QVariant TColumnDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    const TGridColumn* c = ColumnOfTag(AColumnTag);
    if (!c) return {};
    return GridCellText(*c, Value(ARecordIndex, FShown[size_t(AColumnTag - 1)]));
}

QVariant TColumnDataSource::RawValue(const QModelIndex& index) const {
    const int tag = ColumnTag(index.column());
    if (!IsCellIndex(index) || !ColumnOfTag(tag)) return {};
    return Value(index.row(), FShown[size_t(tag - 1)]);
}

QVariant TColumnDataSource::data(const QModelIndex& index, int role) const {
    if (role == ValueRole) return RawValue(index);
    if (role == Qt::TextAlignmentRole) {
        const TGridColumn* c = ColumnOfTag(ColumnTag(index.column()));
        return c && IsNumberColumn(*c) && IsCellIndex(index)
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant();
    }
    return TCustomDataSource_JMWV1<TGridRow>::data(index, role);
}

void TColumnDataSource::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    TCustomDataSource_JMWV1<TGridRow>::multiData(index, roleDataSpan);
    for (QModelRoleData& d : roleDataSpan)
        if (d.role() == Qt::TextAlignmentRole || d.role() == ValueRole) d.setData(data(index, d.role()));
}

TColumnGridForm::TColumnGridForm(QWidget* AOwner) : TPluginStockFormBase(AOwner) {}

TColumnGridForm::~TColumnGridForm() {
    // The grids go before their data sources.
    for (TGrid& g : FGrids) {
        delete g.View;
        g.View = nullptr;
    }
}

int TColumnGridForm::AddGrid(const QString& AName, TGridColumns AColumns) {
    auto* source = new TColumnDataSource(AColumns, this);
    QTableView* view = NewGridTable(
        this, AName, source, [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
            return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
        });
    // Columns sort by what they hold (numbers as numbers, dates by day), not by their text.
    if (QSortFilterProxyModel* proxy = TTableViewHelper(view).SortProxy())
        proxy->setSortRole(TCustomDataSourceBase::ValueRole);
    const TGridColumn* last = nullptr;
    for (int tag = 1; const TGridColumn* c = source->ColumnOfTag(tag); ++tag) {
        if (c->Width > 0) view->setColumnWidth(tag - 1, c->Width);
        last = c;
    }
    // A last column without a width of its own takes the rest of the grid.
    view->horizontalHeader()->setStretchLastSection(last && last->Width == 0);
    if (!DataSource) DataSource = source;
    FGrids.push_back({view, source});
    return int(FGrids.size()) - 1;
}

bool TColumnGridForm::GetStyle(QObject* Sender, int ColIndex, int, TGridStyle*& AStyle) {
    for (const TGrid& g : FGrids) {
        if (Sender != g.View && FGrids.size() > 1) continue;
        if (const TGridColumn* c = g.Source->ColumnOfTag(ColIndex)) AStyle = Styles[c->Style][sttNormal];
        break;
    }
    return true;
}

void TColumnGridForm::SetConfigOwner(TModuleHandle AModule, const QString& AVersion) {
    FModule = AModule;
    FVersion = AVersion;
}

void TColumnGridForm::LoadConfig() {
    for (const TGrid& g : FGrids) TTableViewHelper(g.View).LoadConfig(FModule, FVersion);
}

void TColumnGridForm::SaveConfig() {
    for (const TGrid& g : FGrids) TTableViewHelper(g.View).SaveConfig(FModule, FVersion);
}
