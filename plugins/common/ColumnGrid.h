#pragma once
// A grid window described by a table of columns instead of a hand-written row record per window.
// Each column says which reply field it reads, as what (text, integer, double, date) and how the
// cell shows it and chooses its style; the row record is the list of the read values, one per
// column. Columns without a caption are read but not shown (a value another action of the window
// needs). Shown columns get the tags 1, 2, 3 ... in their order.
//
// A window holds one or more grids over such tables: tables (sorted by the values themselves) and
// card views (a card per row, a row of the card per shown column). A new list, pane or detail
// window is therefore a column table and a few lines that place its grids; what a double-click
// on a record does is a function the window is given.
#include "FeaturePlugin.h"
#include "Global.h"
#include "GridCardView.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <span>
#include <vector>

class QAbstractItemView;
class QTableView;

enum class TGridFieldType : uint8_t {
    Text,
    Integer,
    Double,
    Date,
    StrictDate,  // a date; a row whose text is no date (an empty one too) ends the reply's rows
};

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
    Pattern,        // the number in the column's Pattern ("0.00", "0.00%", FormatFloatPattern's rules)
    DatePattern,    // the date in the column's Pattern ("yyyy-mm-dd hh:nn"), empty for no date
    ListDate,       // "HH:NN" for a date of today, "MM-DD" for an earlier one, empty for no date
    Custom,         // what the column's Text function makes of the value and the record (a text)
};

// How a cell chooses its style from its window's style table.
enum class TCellStyle : uint8_t {
    Tag,         // Styles[Style][sttNormal]
    None,        // none: the grid's own look
    RiseFall,    // rise, fall or plain number by the sign of the value of column By (-1: its own)
    RiseFallVs,  // rise, fall or plain number as its own value stands to that of column By
    Custom,      // what the column's StyleOf function answers
};

class TPluginStockFormBase;

// A row's values in table order.
using TGridValues = std::vector<QVariant>;
// A column's text of its value on record ARecord (TCellFormat::Custom).
using TGridTextProc = QString (*)(const QVariant& AValue, int ARecord);
// A value worked out from the row's values read before it (columns without a reply field).
using TGridComputeProc = QVariant (*)(const TGridValues& AValues);
// A cell's style from the row's values (TCellStyle::Custom); null: the grid's own look.
using TGridStyleProc = TGridStyle* (*)(const TPluginStockFormBase& AForm, const TGridValues& AValues);

struct TGridColumn {
    int Field;            // reply field read into this column; -1: Compute works it out (else 0 or empty)
    TGridFieldType Type;  //
    const char* Caption;  // UTF-8; nullptr: read but not shown
    TCellFormat Format;   //
    TStyleTag Style;      // the cell style of TCellStyle::Tag
    int Width = 0;        // 0: the grid's own width
    const char* Pattern = nullptr;           // Pattern, DatePattern: the pattern
    TCellStyle StyleRule = TCellStyle::Tag;  //
    int By = -1;                             // RiseFall, RiseFallVs: the deciding column (table index)
    TGridTextProc Text = nullptr;            // Custom
    TGridComputeProc Compute = nullptr;      // Field -1
    TGridStyleProc StyleOf = nullptr;        // TCellStyle::Custom
};

using TGridColumns = std::span<const TGridColumn>;

// One reply row: the value of each column of the table, in table order. Text as QString, integers
// as int, doubles as double, dates as date-time values (days since 1899-12-30; 0 for no date).
struct TGridRow {
    TGridValues Values;
};

// Reads a row: text fields trimmed (missing: empty), numbers with the default 0, dates from their
// text (0 when the text is no date), then the worked-out columns in table order. A strict date
// that is no date raises std::invalid_argument.
void ParseGridRow(TGridColumns AColumns, TGridRow* ARow, const QString& ARowText);
// What the cell of AColumn shows for AValue on record ARecord; ANow is today for list dates.
QString GridCellText(const TGridColumn& AColumn, const QVariant& AValue, int ARecord = 0, double ANow = 0);
// Whether the column's cells stand right-aligned (the number formats).
bool IsNumberColumn(const TGridColumn& AColumn);
// A date-time value as a local date and time; invalid for 0 (no date).
QDateTime GridDateTime(double AValue);
// The style of AColumn of table AColumns for a row of AValues, from AForm's style table. Without
// a row (nullptr) only the fixed styles answer.
TGridStyle* GridCellStyle(const TPluginStockFormBase& AForm, TGridColumns AColumns,
                          const TGridColumn& AColumn, const TGridValues* AValues);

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
    // Every value of record ARecord; nullptr when out of range.
    const TGridValues* Values(int ARecord) const;
    // The text of the cell of tag ATag in record ARecord (what the grid shows).
    QString CellText(int ARecord, int ATag) const;
    // Replaces the rows by those of the reply text and tells the grid.
    void Fill(const QString& AText);
    // Replaces the rows by ARows (each its values in table order) and tells the grid: rows that
    // come from elsewhere than one reply.
    void SetRows(const std::vector<TGridValues>& ARows);
    // Another caption for the column of tag ATag (a caption that follows the reply).
    void SetCaption(int ATag, const QString& ACaption);

    // The cell's text. ValueRole answers the value as read (a number, a date-time value, a text),
    // which is what the grid sorts by.
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant RawValue(const QModelIndex& index) const;
    TGridColumns FColumns;
    std::vector<int> FShown;            // table index of tag 1, 2, ...
    std::vector<QString> FCaptionsSet;  // by tag - 1; null: the table's caption
};

// How a grid of a window shows its table.
enum class TGridKind : uint8_t {
    Table,  // a table view, sorted by a click on a column header
    Cards,  // a card per record, each shown column a row under its caption
    Pane,   // the cards of a docked pane: caption-less rows, centred, cards as wide as the view
};

// The card options of a docked pane, and one of its caption-less, centred rows.
TCardViewOptions PanelPaneCardOptions();
TCardRow PanelPaneRow(int ATag);

// A stock form with one or more grids, each over its own column table. Cells are drawn in the
// style their column chooses; each grid's layout is stored under the window's and grid's names
// once SetConfigOwner names the library that keeps it.
class TColumnGridForm : public TPluginStockFormBase {
    Q_OBJECT
public:
    explicit TColumnGridForm(QWidget* AOwner = nullptr);
    ~TColumnGridForm() override;

    // Adds a table named AName over AColumns; the caller places Grid(i) in its layout.
    int AddGrid(const QString& AName, TGridColumns AColumns);
    // Adds a card view named AName over AColumns (Cards or Pane); the caller places Cards(i).
    int AddCards(const QString& AName, TGridColumns AColumns, TGridKind AKind);
    int GridCount() const { return int(FGrids.size()); }
    // The view of grid AIndex; Grid answers tables, Cards card views (nullptr for the other kind).
    QAbstractItemView* View(int AIndex) const { return FGrids.at(size_t(AIndex)).View; }
    QTableView* Grid(int AIndex) const;
    TGridCardView* Cards(int AIndex) const;
    TGridKind Kind(int AIndex) const { return FGrids.at(size_t(AIndex)).Kind; }
    TColumnDataSource* Source(int AIndex) const { return FGrids.at(size_t(AIndex)).Source; }

    // What a double-click on grid AIndex does: AProc gets the record (a table's row, then focused;
    // the card under the mouse, -1 off every card) and, on card views, the mouse button (tables
    // tell none).
    using TDblClickProc = std::function<void(int ARecord, Qt::MouseButton AButton)>;
    void OnDblClick(int AIndex, TDblClickProc AProc);
    // Runs grid AIndex's double-click on ARecord, as a user's would.
    void DblClick(int AIndex, int ARecord, Qt::MouseButton AButton = Qt::LeftButton);
    // Table AIndex shows the whole text of a cell its column cuts off as a tool tip.
    void SetCellHints(int AIndex);
    // The hint of the cell at AIndex (an index of a table's view): its whole text when the column
    // cuts it off, else nothing.
    QString CellHint(const QModelIndex& AIndex) const;
    // Scroll bars of every grid this thick (0: the style's own).
    void SetScrollBarSize(int ASize) { FScrollBarSize = ASize; }

    // Every grid takes the looks of the style scheme: the window's style table, tables without
    // the house grid options (with AGridOptions: with them), panes as card style 0 and cards as 1.
    void Restyle(bool AGridOptions = false);

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;
    void LoadConfig() override;
    void SaveConfig() override;
    // The library whose PluginConfig folder keeps the layouts, and the version they are stored
    // under. Without it no layout is stored.
    void SetConfigOwner(TModuleHandle AModule, const QString& AVersion);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TGrid {
        QAbstractItemView* View;
        TColumnDataSource* Source;
        TGridKind Kind;
        TDblClickProc DblClick;
        bool CellHints = false;
    };
    int AddView(QAbstractItemView* AView, TColumnDataSource* ASource, TGridKind AKind);
    std::vector<TGrid> FGrids;
    bool FKeepsLayouts = false;
    TModuleHandle FModule = 0;
    QString FVersion = QStringLiteral("1.0");
    int FScrollBarSize = 0;
};

// AObject as a column window, else nullptr. Plug-ins ask this rather than qobject_cast: the cast is
// an inline template, and where it is not inlined (a sanitizer build) a test program instantiating
// it too lends its copy to the library at run time, which then compares with the program's copy
// of this class, not the library's own, and answers nullptr.
TColumnGridForm* ColumnGridFormOf(QObject* AObject);

// The column windows a plug-in hands out in a role: its docked pane, table or detail window.
// Classes of their own (not a template over the roles), so that each library keeps its own copy
// of their code beside its own copy of TColumnGridForm.
class TColumnPaneForm : public TColumnGridForm, public IPluginGrid {
    Q_OBJECT
public:
    explicit TColumnPaneForm(QWidget* AOwner = nullptr);
    ~TColumnPaneForm() override;
};

class TColumnTableForm : public TColumnGridForm, public IPluginTable {
    Q_OBJECT
public:
    explicit TColumnTableForm(QWidget* AOwner = nullptr);
    ~TColumnTableForm() override;
};

class TColumnDetailForm : public TColumnGridForm, public IPluginDetail {
    Q_OBJECT
public:
    explicit TColumnDetailForm(QWidget* AOwner = nullptr);
    ~TColumnDetailForm() override;
};

// The window in AField, or one AMake makes, opened as CreateMDIChild opens its windows: a
// maximised MDI child of the main window, registered in the two window lists. An open window is
// left as it is.
template <class V>
TColumnGridForm* OpenColumnMDIChild(V*& AField, const std::function<TColumnGridForm*()>& AMake) {
    if (AField) return dynamic_cast<TColumnGridForm*>(AField);
    TColumnGridForm* form = AdoptForm(AField, AMake());
    if (form)
        pluginbase_detail::MDIChildCreated(form, form->metaObject()->className(), Global().G_List1,
                                           Global().G_List2, QString());
    return form;
}
