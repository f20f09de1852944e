#pragma once
// Grid plumbing shared by every plug-in window: data sources that show rows held in memory and
// ask for each cell by record index and column tag, per-cell styles chosen by the window, and
// saving and restoring a grid's layout per plug-in library and plug-in version.
//
// A grid is a QTableView (or a banded table view) over a TCustomDataSourceBase.
// TTableViewHelper puts a sorting proxy between the two (the grid sorts by the values itself),
// so a row of the view and a record of the source differ once the user sorts: GetRowIndex is
// the view's, GetRecordIndex the source's. A card view (GridCardView.h) shows the source as it
// is, one card per record; its items are its card rows.
#include "PluginBaseIntf.h"
#include "StyleRepository.h"
#include "stkType.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <vector>

class QAbstractItemView;
class QTableView;
class TGridCardView;
class QSortFilterProxyModel;

// Asks the window for the style of one cell; ColIndex is the column's tag. AStyle starts null.
using TGetStyleEvent =
    std::function<bool(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle)>;

// Unbound data source. Columns carry integer tags; values come from DoGetValue by record index
// and tag. 8-bit text is answered as QByteArray (GBK) and shown converted; other values as is.
class TCustomDataSourceBase : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int TagRole = Qt::UserRole + 1;          // header: the column's tag
    static constexpr int ValueRole = Qt::UserRole + 2;        // cell: the raw value
    static constexpr int RecordIndexRole = Qt::UserRole + 3;  // cell: its record index

    explicit TCustomDataSourceBase(QObject* parent = nullptr);
    ~TCustomDataSourceBase() override;

    // Appends a column; returns its position.
    int AddColumn(int ATag, const QString& ACaption);
    int ColumnTag(int AColumn) const;  // 0 for a position out of range
    int ColumnOfTag(int ATag) const;   // -1 when no column has the tag

    virtual int GetRecordCount() const;
    // Both answer nothing here; descendants answer per tag.
    virtual void DoGetInfoForCompare(int ARecordIndex, int AColumnTag, const char*& PValueBuffer) const;
    virtual QVariant DoGetValue(int ARecordIndex, int AColumnTag) const;

    // Tells the grids that the records changed. The same record count keeps each grid's
    // focused row and sorting; another count resets the grids.
    virtual void DataChanged();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The roles of one cell with a single DoGetValue.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool IsCellIndex(const QModelIndex& index) const;
    // Wraps a change of the record count so that grids never ask for a record that is gone.
    void BeginRecordCountChange();
    void EndRecordCountChange();

private:
    struct TColumn {
        int Tag;
        QString Caption;
    };
    std::vector<TColumn> FColumns;
    int FKnownCount = 0;
    int FCountChangeDepth = 0;
};

template <class T>
class TCustomDynAryDataSource : public TCustomDataSourceBase {
public:
    using TCustomDataSourceBase::TCustomDataSourceBase;

    virtual int GetCount() const { return static_cast<int>(FRecordArray.size()); }
    virtual void SetCount(int Value) {
        BeginRecordCountChange();
        FRecordArray.resize(Value > 0 ? static_cast<size_t>(Value) : 0);
        EndRecordCountChange();
    }
    // A copy of record Index; std::out_of_range for an index out of range.
    virtual T GetRecords(int Index) const { return FRecordArray.at(static_cast<size_t>(Index)); }
    int GetRecordCount() const override { return GetCount(); }

protected:
    std::vector<T> FRecordArray;
};

// The code list of both markets (the key wizard's rows): Shanghai records first, then
// Shenzhen. Callers resize Records_SH / Records_SZ, copy the 22-byte records in and call
// DataChanged, which is when the grids see the new list.
class TStockCodeList : public TCustomDynAryDataSource<TstkCodeNameEx> {
    Q_OBJECT
public:
    enum : int { tagMarketCode = 1, tagName = 2, tagSimpCode = 3 };

    explicit TStockCodeList(QObject* parent = nullptr);
    ~TStockCodeList() override;

    int GetCount_SH() const { return static_cast<int>(Records_SH.size()); }
    int GetCount_SZ() const { return static_cast<int>(Records_SZ.size()); }
    void SetCount_SH(int Value) { Records_SH.resize(Value > 0 ? static_cast<size_t>(Value) : 0); }
    void SetCount_SZ(int Value) { Records_SZ.resize(Value > 0 ? static_cast<size_t>(Value) : 0); }

    // Shows all Shanghai records followed by all Shenzhen records.
    void DataChanged() override;
    // GBK text: tag 1 "SH"/"SZ" + code, tag 2 the name, tag 3 the pinyin initials; no value for
    // other tags and for a record index out of range.
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;

    std::vector<TstkCodeNameEx> Records_SH;
    std::vector<TstkCodeNameEx> Records_SZ;

private:
    // Shanghai records in the list the grids see; the market prefix follows that list even
    // while Records_SH was resized and DataChanged has not run yet.
    size_t FShownSH = 0;
};

// Rows held as separately allocated records. Instantiated by plug-in libraries for their own
// row types; a descendant that overrides DoFreeMem calls Clear in its own destructor (the base
// destructor can only reach its own DoFreeMem).
template <class T>
class TCustomListDataSource : public TCustomDataSourceBase {
public:
    explicit TCustomListDataSource(QObject* parent = nullptr) : TCustomDataSourceBase(parent) {}
    ~TCustomListDataSource() override { Clear(); }

    // A zero-initialised record.
    virtual void DoAllocMem(T*& P) { P = new T{}; }
    virtual void DoFreeMem(T* P) { delete P; }

    void Add(const T& Value) {
        FRecordList.reserve(FRecordList.size() + 1);
        T* p = nullptr;
        DoAllocMem(p);
        try {
            *p = Value;
        } catch (...) {
            DoFreeMem(p);
            throw;
        }
        FRecordList.push_back(p);
    }
    void Clear() {
        for (T* p : FRecordList) DoFreeMem(p);
        FRecordList.clear();
    }
    // A copy of record Index; std::out_of_range for an index out of range.
    T GetRecords(int Index) const { return *FRecordList.at(static_cast<size_t>(Index)); }
    int GetRecordCount() const override { return static_cast<int>(FRecordList.size()); }

protected:
    std::vector<T*> FRecordList;
};

// Draws each cell with the style the window chooses for it.
class TGridStyleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TGridStyleDelegate(QObject* ASender, TGetStyleEvent AGetStyle, QObject* parent = nullptr);
    ~TGridStyleDelegate() override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QObject* FSender;
    TGetStyleEvent FGetStyle;
};

// The grid operations every plug-in window uses, on a table view or a card view. Holds no
// state of its own: what it needs to remember lives in the view (a table's sorting proxy).
class TTableViewHelper {
public:
    explicit TTableViewHelper(QAbstractItemView* AView) : FView(AView) {}
    QAbstractItemView* View() const { return FView; }

    // Table views show ASource through a sorting proxy owned by the view; clicking a column
    // header sorts by it (ascending, then descending) when the column's sorting is on. Card
    // views show it unsorted.
    void SetDataSource(TCustomDataSourceBase* ASource);
    TCustomDataSourceBase* DataSource() const;
    QSortFilterProxyModel* SortProxy() const;

    // Per-column sorting option (on unless switched off); AColumn is the source column.
    bool GetColumnSorting(int AColumn) const;
    void SetColumnSorting(int AColumn, bool AOn);

    // Prepares one cell's drawing from the style AGetStyle chooses: background colour, text
    // colour and, when the style has one, the font. AGetStyle's result is not consulted.
    static void DefaultDraw(QObject* Sender, QStyleOptionViewItem& AOption, int AColumnTag, int ARecordIndex,
                            const TGetStyleEvent& AGetStyle);
    // Installs a delegate that calls DefaultDraw for every cell (card views: for every value).
    void SetGetStyle(TGetStyleEvent AGetStyle);

    int GetRowIndex() const;     // focused row of the view, -1 when none
    int GetRecordIndex() const;  // its record in the source, -1 when none
    // Value of item AIndex in the focused row (a table's source column, a card view's row);
    // invalid when there is none.
    QVariant GetValue(int AIndex) const;
    QByteArray GetValueAsAnsiString(int AIndex) const;
    bool GetValueAsBoolean(int AIndex) const;
    double GetValueAsDateTime(int AIndex) const;
    double GetValueAsFloat(int AIndex) const;
    int GetValueAsInteger(int AIndex) const;
    QString GetValueAsString(int AIndex) const;

    // <program folder>/PluginConfig/<file name of module AHandle>/, or PluginConfig/ itself for
    // 0. Existing folders are found whatever the spelling of their names.
    static QString GetPluginConfigPath(TModuleHandle AHandle);
    // The settings file name used when none is given: MD5 of the owner form's name followed by
    // the view's name (in GBK), 32 lower-case hex digits, ".ini".
    QString DefaultConfigFileName() const;
    // Restores the layout stored under AFile when the version file says it was saved with
    // PluginVer (a missing entry counts as the same version). Does nothing when there is no
    // such file. Raises on a file name that is not one plain file name, and on read errors.
    void LoadConfig(TModuleHandle AHandle, const QString& PluginVer, QString AFile = QString());
    // Stores the layout under AFile and records PluginVer for it in PluginsVersion.ini.
    // Raises on a file name that is not one plain file name, and on write errors.
    void SaveConfig(TModuleHandle AHandle, const QString& PluginVer, QString AFile = QString());

private:
    QTableView* Table() const;
    TGridCardView* Cards() const;
    QAbstractItemView* FView;
};

// The load address of the module holding `address` (use any function or variable of the
// calling library); 0 when it cannot be told.
TModuleHandle ModuleHandleOf(const void* address);
// The file name (with extension, without folder) of a loaded module; empty when unknown.
QString ModuleFileName(TModuleHandle AHandle);
