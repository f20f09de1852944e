#pragma once
// The news-column template: a panel plug-in whose pane shows the latest headlines of one column
// of the information service, whose list window shows the column's recent items and whose item
// window shows one item. Every news-column library is one descriptor (TNewsColumn): its texts
// and cache keys, what it supports, which windows it restyles, and for each window the row
// record (fields and the reply columns that fill them) and the cells (rows of a card, columns
// of a list) with how each is shown and styled. The plug-in class and the three window classes
// here do the rest for all of them.
#include "PanelForms.h"
#include "PanelPlugin.h"

#include <optional>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Dates

// A reply's date text ("yyyy-mm-dd" and the time of day) as a date-time value; 0 for an empty or
// unreadable text.
double NewsDateValue(const QString& AText);
// The date of a list row: empty for 0, "HH:NN" on the day of ANow, else "MM-DD".
QString NewsListDate(double ADate, double ANow);
// ADate in a pattern ("YY", "MM", "DD", "HH", "NN"/"nn"; every other character copied). A date of
// 0 is shown as that day (1899-12-30 00:00), as the pattern has no rule for a missing date.
QString NewsPatternDate(double ADate, const QString& APattern);

// ---------------------------------------------------------------------------------------------
// Descriptors

enum TNewsFieldType : uint8_t { nftInt, nftBool, nftText, nftDate, nftFloat };

// One field of a row record: filled from reply column Column (-1: never filled, its default).
struct TNewsField {
    const char* Name;
    TNewsFieldType Type;
    int Column;
};

enum TNewsShow : uint8_t {
    nsText,      // the field as text
    nsListDate,  // NewsListDate
    nsPattern,   // NewsPatternDate with Format
    nsNumber,    // the number in Format ("0.00", "0.00%")
    nsTrend,     // 0 "看多", 1 "看空", 2 "看平", any other value its number
    nsButton,    // the text Format as a button; a click opens the field's article
};

enum TNewsStyle : uint8_t {
    nstNone,             // the grid's own look
    nstTable,            // Styles[StyleTag][StyleKind]
    nstNamed,            // the style named StyleName
    nstHighlight,        // UserGroup 1: Flag ? Styles[StyleTag][sttBad] : [sttGood]; else [sttNormal]
    nstTagKind,          // Styles[StyleTag][Tag == 1 ? sttGood : sttNormal]
    nstRiseFallTagKind,  // GetStyle_RiseFall(RiseRange, Tag == 1 ? sttGood : sttNormal)
    nstRiseFall,         // GetStyle_RiseFall(RiseRange, StyleKind)
};

// A row of a card or a column of a list.
struct TNewsCell {
    const char* Caption;  // null: no caption
    const char* Field;
    TNewsShow Show = nsText;
    const char* Format = nullptr;
    const char* EmptyWhenZero = nullptr;  // a field: the cell is empty while that field is 0
    TNewsStyle Style = nstNone;
    TStyleTag StyleTag = stDefText;
    TStyleTagType StyleKind = sttNormal;
    const char* StyleName = nullptr;
    int Width = 0;          // list columns: design width (0: shared)
    int MemoLines = 0;      // card rows: lines of a memo
    bool SameLine = false;  // card rows: beside the row before
};

enum TNewsAction : uint8_t {
    naNone,
    naCommand,        // the plug-in's command ActionCmd
    naItem,           // command 2 with the row's ID
    naItemByTableID,  // command 2 with the row's ID when its TableID is 2, else command 3
    naArticle,        // the article plug-in's command ActionCmd with {2, the row's ID}
};

enum TNewsWindowKind : uint8_t { nwPane, nwList, nwItem };

struct TNewsWindow {
    TNewsWindowKind Kind;
    const char* Name;     // the window's name, also the key of its stored layout
    const char* Caption;  // null: none
    bool StyleTable;      // built with the style table (else styles by name only)
    std::vector<TNewsField> Fields;
    std::vector<TNewsCell> Cells;
    TNewsAction DblClick = naNone;
    int ActionCmd = 0;
    const char* ContentStyle = nullptr;  // a named style for every value of the view
    bool ShowHeader = false;             // lists
    bool Sortable = false;               // lists: a header click sorts by the field
    int CaptionWidth = 0;                // items: of the row captions (0: the widest caption)
    // Lists: the version their stored layout is kept under, raised when the columns change so
    // that a layout stored with the older widths gives way.
    const char* LayoutVersion = "1.0";
};

enum TNewsTarget : uint8_t { ntPane, ntList, ntItem, ntWebPage };

// One command: its request text (%d: the user level, then the item's ID), the cache key
// (CacheText with 16 for the level; null: the request text itself), where the reply goes.
struct TNewsCommand {
    int Cmd;
    const char* Text;
    const char* CacheText;
    bool TakesItem;
    TNewsTarget Target;
    int Item = 0;  // ntItem: which item window
};

struct TNewsColumn {
    const char* Library;
    const char* ClassName;
    const char* PluginName;  // null: the class name
    std::vector<TPluginsSupportType> Supports;
    int RefreshCmd;
    std::vector<TNewsCommand> Commands;
    TNewsWindow Pane;
    std::optional<TNewsWindow> List;
    std::vector<TNewsWindow> Items;
    // Which windows StyleChanged restyles.
    bool StylesPane, StylesList, StylesItems;
};

// The command ACmd of AColumn; null when it has none.
const TNewsCommand* FindNewsCommand(const TNewsColumn& AColumn, int ACmd);
// The request of ACmd at user level ALevel (AID for item commands); false for a command the
// column does not have.
bool NewsRequest(const TNewsColumn& AColumn, int ACmd, int ALevel, int AID, TPanelRequest& ARequest);

// ---------------------------------------------------------------------------------------------
// Rows

// A row record: one value per field of its window, in field order.
struct TNewsRec {
    std::vector<QVariant> Values;
};

// Fills ARec from a reply row; missing or unreadable fields take their defaults (0, False, "").
void NewsParseRow(const TNewsWindow& AWindow, TNewsRec& ARec, const QString& ARowText);
// Field AName of a record (invalid when the window has no such field).
QVariant NewsFieldValue(const TNewsWindow& AWindow, const TNewsRec& ARec, const char* AName);
// The text a cell shows; ANow is "today" for list dates.
QString NewsCellText(const TNewsWindow& AWindow, const TNewsCell& ACell, const TNewsRec& ARec, double ANow);

// The rows of a window. Column tags of the grid are the cells' positions + 1 (two rows may show
// one field in two ways); the cell's value is its text, a header sort uses the field itself.
class TNewsDataSource : public TPanelDataSource<TNewsRec> {
public:
    TNewsDataSource(const TNewsWindow& AWindow, QObject* AParent);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    const TNewsWindow& Window() const { return FWindow; }
    // The cell of a grid column tag; null when none.
    const TNewsCell* CellOfTag(int AColumnTag) const;
    void Fill(const QString& AText);

private:
    // The fields a cell reads, found by name once: the grid asks for its cells per paint and sort.
    struct TCellFields {
        int Field = -1;
        int EmptyWhenZero = -1;
    };
    QVariant SortValue(int ARecord, int AColumnTag) const;
    QVariant CellValue(const TNewsRec& ARec, int AColumnTag) const;
    const TNewsWindow& FWindow;
    std::vector<TCellFields> FCellFields;  // by cell position
};

// ---------------------------------------------------------------------------------------------
// Windows

class TNewsColumnPlugin;

// What the news windows share: their descriptor, their rows and the styles of their cells.
class TNewsWindowParts {
public:
    TNewsWindowParts(TPanelFormBase* AForm, const TNewsWindow& AWindow, TNewsColumnPlugin* APlugin);
    const TNewsWindow& Window() const { return FWindow; }
    TNewsDataSource* ds = nullptr;
    // The style of a cell of record ARecord (null: the grid's own look).
    TGridStyle* CellStyle(int AColumnTag, int ARecord) const;

protected:
    TPanelFormBase* FForm;
    const TNewsWindow& FWindow;
    TNewsColumnPlugin* FPlugin;

private:
    // The fields the cell styles read, found by name once (-1: the window has none).
    int FTagField, FUserGroupField, FFlagField, FRiseRangeField;
};

class TfmNewsGrid : public TPanelGridForm, public TNewsWindowParts {
    Q_OBJECT
public:
    TfmNewsGrid(const TNewsWindow& AWindow, TNewsColumnPlugin* APlugin);
    ~TfmNewsGrid() override;
};

class TfmNewsTable : public TPanelTableForm, public TNewsWindowParts {
    Q_OBJECT
public:
    TfmNewsTable(const TNewsWindow& AWindow, TNewsColumnPlugin* APlugin);
    ~TfmNewsTable() override;
};

class TfmNewsDetail : public TPanelDetailForm, public TNewsWindowParts {
    Q_OBJECT
public:
    TfmNewsDetail(const TNewsWindow& AWindow, TNewsColumnPlugin* APlugin);
    ~TfmNewsDetail() override;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};

// ---------------------------------------------------------------------------------------------
// The plug-in

class TNewsColumnPlugin : public TPanelPluginBase {
public:
    explicit TNewsColumnPlugin(const TNewsColumn& AColumn);
    ~TNewsColumnPlugin() override;

    const TNewsColumn& Column() const { return FColumn; }
    bool GetSupport(TPluginsSupportType AType) override;
    void StyleChanged() override;

    // What a window's double-click (or button) asks for, on record ARecord of AParts.
    void RunAction(const TNewsWindowParts& AParts, TNewsAction AAction, int AActionCmd, int ARecord);

protected:
    void CreateGridForm() override;
    int RefreshCommand() const override { return FColumn.RefreshCmd; }
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;
    bool ReplacesGraveAccents(int ACmd) const override;
    // A reply that is a page (the first field of the first row); none here.
    virtual void ShowPage(const QString& AHtml);
    // The single instance the windows call (through the class's Myself).
    TPluginBase* Self();

private:
    const TNewsColumn& FColumn;
};

// The name a column's plug-in gives itself: its own, or its class name.
QString NewsPluginName(const TNewsColumn& AColumn, const char* AClassName);

// Defines and registers plug-in class T of column D (in the library's own source file): the
// class's single instance lives in that library.
#define NEWS_COLUMN_PLUGIN(T, D)                                                                    \
    class T final : public TNewsColumnPlugin {                                                      \
        PLUGIN_CLASS(T)                                                                             \
    public:                                                                                         \
        T() : TNewsColumnPlugin(D) {}                                                               \
        static PPluginBase Myself();                                                                \
        static QString PluginName(const char* AClassName) { return NewsPluginName(D, AClassName); } \
    };                                                                                              \
    namespace {                                                                                     \
    TPluginBase* T##_Instance = nullptr;                                                            \
    }                                                                                               \
    PPluginBase T::Myself() {                                                                       \
        return &T##_Instance;                                                                       \
    }                                                                                               \
    REGISTER_PLUGIN(T)
