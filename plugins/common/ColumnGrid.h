#pragma once
// A grid window described by a table of columns instead of a hand-written row record per window.
// Each column says which reply field it reads, as what (text, integer, double, date) and how the
// cell shows it; the row record is the list of the read values, one per column. Columns without a
// caption are read but not shown (a value another action of the window needs). Shown columns get
// the tags 1, 2, 3 ... in their order, and every cell takes its column's style.
#include "FeaturePlugin.h"

#include <QString>
#include <QVariant>
#include <span>
#include <vector>

class QTableView;

enum class TFieldType : uint8_t { Text, Integer, Double, Date };

enum class TCellFormat : uint8_t {
    AsIs,           // the text as read, an integer as a plain number
    NumberOrEmpty,  // a plain number, empty when 0
    Fixed2,         // "0.00"
    Fixed2OrEmpty,  // "0.00", empty when 0
    Fixed4,         // "0.0000"
    DateYYYYMMDD,   // "yyyy-mm-dd", empty for no date
    DateYYMMDD,     // "yy-mm-dd", empty for no date
    DateMMDD,       // "mm-dd", empty for no date
    ReportTitle,    // "mm月dd日 hh:nn资金监测", empty for no date
};

struct TGridColumn {
    int Field;            // reply field read into this column
    TFieldType Type;      //
    const char* Caption;  // UTF-8; nullptr: read but not shown
    TCellFormat Format;   //
    TStyleTag Style;      // the cell style (sttNormal)
    int Width = 0;        // 0: the grid's own width
};

using TGridColumns = std::span<const TGridColumn>;

// One reply row: the value of each column of the table, in table order. Text as QString, integers
// as int, doubles as double, dates as date-time values (days since 1899-12-30; 0 for no date).
struct TGridRow {
    std::vector<QVariant> Values;
};

// Reads a row: text fields trimmed (missing: empty), numbers with the default 0, dates from their
// text (0 when the text is no date).
void ParseGridRow(TGridColumns AColumns, TGridRow* ARow, const QString& ARowText);
// What the cell of AColumn shows for AValue.
QString GridCellText(const TGridColumn& AColumn, const QVariant& AValue);
// Whether the column's cells stand right-aligned (the number formats).
bool IsNumberColumn(const TGridColumn& AColumn);
// A date-time value as a local date and time; invalid for 0 (no date).
QDateTime GridDateTime(double AValue);

// The data source of one grid over a column table. Tag t answers the cell text of the t-th shown
// column.
class TColumnDataSource : public TCustomDataSource_JMWV1<TGridRow> {
public:
    TColumnDataSource(TGridColumns AColumns, QObject* AParent);
    TGridColumns Columns() const { return FColumns; }
    // The column shown under tag ATag; nullptr for a tag without a column.
    const TGridColumn* ColumnOfTag(int ATag) const;
    // The value of the table's column AIndex (shown or not) in record ARecord; invalid when out of
    // range.
    QVariant Value(int ARecord, int AIndex) const;
    // Replaces the rows by those of the reply text and tells the grid.
    void Fill(const QString& AText);

    // The cell's text. ValueRole answers the value as read (a number, a date-time value, a text),
    // which is what the grid sorts by.
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

private:
    QVariant RawValue(const QModelIndex& index) const;
    TGridColumns FColumns;
    std::vector<int> FShown;  // table index of tag 1, 2, ...
};

// A stock form with one or more grids, each over its own column table. Cells are drawn with the
// style of their column; each grid's layout is stored under the window's and grid's names.
class TColumnGridForm : public TPluginStockFormBase {
    Q_OBJECT
public:
    explicit TColumnGridForm(QWidget* AOwner = nullptr);
    ~TColumnGridForm() override;

    // Adds a grid named AName over AColumns; the caller places Grid(i) in its layout.
    int AddGrid(const QString& AName, TGridColumns AColumns);
    int GridCount() const { return int(FGrids.size()); }
    QTableView* Grid(int AIndex) const { return FGrids.at(size_t(AIndex)).View; }
    TColumnDataSource* Source(int AIndex) const { return FGrids.at(size_t(AIndex)).Source; }

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void LoadConfig() override;
    void SaveConfig() override;
    // The library whose PluginConfig folder keeps the layouts, and the version they are stored
    // under.
    void SetConfigOwner(TModuleHandle AModule, const QString& AVersion);

private:
    struct TGrid {
        QTableView* View;
        TColumnDataSource* Source;
    };
    std::vector<TGrid> FGrids;
    TModuleHandle FModule = 0;
    QString FVersion = QStringLiteral("1.0");
};
