/*
 * Feeds records to Qt views through a table model whose columns are known by integer tags, and
 * sorts, styles and stores the layout of those views. A value starts in DoGetValue, gets its
 * display form in data or multiData and, in table views, passes through the sorting proxy. The
 * style delegate then gives column tag and source row to a callback that names the cell's style.
 * The view helper ties these parts to one view and branches between card views and tables. A table
 * needs its data source before its layout is loaded, because stored columns are matched by tag.
 */
#include "cxGridExt.h"

#include "GridCardView.h"
#include "IniFiles.h"
#include "gbkText.h"
#include "programPath.h"

#include <dlfcn.h>
#include <QAbstractProxyModel>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// TCustomDataSourceBase

TCustomDataSourceBase::TCustomDataSourceBase(QObject* parent) : QAbstractTableModel(parent) {}

TCustomDataSourceBase::~TCustomDataSourceBase() = default;

// Columns are only ever appended, so the returned index stays right for the life of the source.
// The begin and end calls let attached views and proxies follow the change.
int TCustomDataSourceBase::AddColumn(int ATag, const QString& ACaption) {
    int at = static_cast<int>(FColumns.size());
    beginInsertColumns(QModelIndex(), at, at);
    FColumns.push_back({ATag, ACaption});
    endInsertColumns();
    return at;
}

// An index out of range gives tag 0, which a caller cannot tell from a column whose tag really is
// 0.
int TCustomDataSourceBase::ColumnTag(int AColumn) const {
    return AColumn >= 0 && AColumn < static_cast<int>(FColumns.size())
               ? FColumns[static_cast<size_t>(AColumn)].Tag
               : 0;
}

// When several columns share a tag the leftmost one is found; -1 means none has it.
int TCustomDataSourceBase::ColumnOfTag(int ATag) const {
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Tag == ATag) return static_cast<int>(i);
    return -1;
}

// The base source is empty. A derived source overrides this together with DoGetValue, and the
// count is asked for afresh at each use instead of being cached.
int TCustomDataSourceBase::GetRecordCount() const {
    return 0;
}

void TCustomDataSourceBase::DoGetInfoForCompare(int, int, const char*&) const {}

QVariant TCustomDataSourceBase::DoGetValue(int, int) const {
    return {};
}

// Tells the views that records changed. A count that differs from the one last announced forces a
// full reset; an equal count only repaints, which keeps the selection and scroll position. Going
// from 10 records to 12 resets, while 10 changed records send one dataChanged from the first cell
// to the last.
void TCustomDataSourceBase::DataChanged() {
    // Inside a record-count bracket the closing call resets the model anyway, so a notice in
    // between would reach views in the middle of a reset.
    if (FCountChangeDepth > 0) return;
    int n = GetRecordCount();
    if (n != FKnownCount) {
        beginResetModel();
        FKnownCount = n;
        endResetModel();
    } else if (n > 0 && !FColumns.empty()) {
        emit dataChanged(index(0, 0), index(n - 1, static_cast<int>(FColumns.size()) - 1));
    }
}

// Opens a bracket around a change of the number of records. Brackets nest: only the outermost one
// starts the reset and only its matching end finishes it.
void TCustomDataSourceBase::BeginRecordCountChange() {
    if (FCountChangeDepth++ == 0) beginResetModel();
}

void TCustomDataSourceBase::EndRecordCountChange() {
    // An end without a begin is ignored and does not take the depth below zero. The new count is
    // stored before the reset ends, so a following DataChanged does not reset a second time.
    if (FCountChangeDepth > 0 && --FCountChangeDepth == 0) {
        FKnownCount = GetRecordCount();
        endResetModel();
    }
}

// Checks against the live record count, so no index is made for a record that is already gone. A
// valid parent gives an invalid index because the model is a flat table.
QModelIndex TCustomDataSourceBase::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= GetRecordCount() ||
        column >= static_cast<int>(FColumns.size()))
        return {};
    return createIndex(row, column);
}

int TCustomDataSourceBase::rowCount(const QModelIndex& parent) const {
    // Cells have no children, and a negative count from a derived source is shown as an empty
    // table.
    return parent.isValid() ? 0 : std::max(0, GetRecordCount());
}

int TCustomDataSourceBase::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

namespace {

// What the grid shows of a value: 8-bit text converted from GBK, everything else as is.
QVariant displayOf(const QVariant& v) {
    // Byte arrays are taken as GBK text throughout this model. Sorting and text conversion also
    // come through here, so both work on the characters the user sees and not on raw bytes.
    if (v.typeId() == QMetaType::QByteArray) {
        QByteArray b = v.toByteArray();
        const std::u16string text =
            platform::gbkToUtf16(std::string_view(b.constData(), static_cast<size_t>(b.size())));
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    }
    return v;
}

// Numbers stand right-aligned.
QVariant alignmentOf(const QVariant& v) {
    // The stored type decides, not the look of the text: a number delivered as a byte array gets
    // no alignment of its own.
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

}  // namespace

bool TCustomDataSourceBase::IsCellIndex(const QModelIndex& index) const {
    // A grid may still ask for a record that went away before DataChanged told it so.
    return index.isValid() && index.model() == this && index.row() < GetRecordCount() &&
           index.column() < columnCount();
}

// Display gives converted text, ValueRole the untouched value and RecordIndexRole the source row.
// Sorting does not renumber RecordIndexRole, since a proxy forwards the request to the source
// cell.
QVariant TCustomDataSourceBase::data(const QModelIndex& index, int role) const {
    if (!IsCellIndex(index)) return {};
    switch (role) {
        case Qt::DisplayRole:
            return displayOf(DoGetValue(index.row(), ColumnTag(index.column())));
        case ValueRole:
            return DoGetValue(index.row(), ColumnTag(index.column()));
        case RecordIndexRole:
            return index.row();
        case Qt::TextAlignmentRole:
            return alignmentOf(DoGetValue(index.row(), ColumnTag(index.column())));
        default:
            return {};
    }
}

// Answers several roles of one cell while reading the record at most once: display, value and
// alignment together cost one DoGetValue call, where data would make three. Its answers must match
// those of data role by role, so a role added to one belongs in the other as well.
void TCustomDataSourceBase::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    const bool cell = IsCellIndex(index);
    QVariant value;
    bool fetched = false;
    auto get = [&]() -> const QVariant& {
        if (!fetched) {
            value = DoGetValue(index.row(), ColumnTag(index.column()));
            fetched = true;
        }
        return value;
    };
    for (QModelRoleData& d : roleDataSpan) {
        if (!cell) {
            // The span may hold values from an earlier cell, so unanswered roles are cleared and
            // not skipped.
            d.clearData();
            continue;
        }
        switch (d.role()) {
            case Qt::DisplayRole:
                d.setData(displayOf(get()));
                break;
            case ValueRole:
                d.setData(get());
                break;
            case RecordIndexRole:
                d.setData(index.row());
                break;
            case Qt::TextAlignmentRole:
                d.setData(alignmentOf(get()));
                break;
            default:
                d.clearData();
        }
    }
}

// Column headers carry the tag under TagRole next to the caption, so code that only sees a model
// can still find out which field a column shows. Row headers and sections out of range go to the
// base class.
QVariant TCustomDataSourceBase::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(FColumns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return FColumns[static_cast<size_t>(section)].Caption;
    if (role == TagRole) return FColumns[static_cast<size_t>(section)].Tag;
    return {};
}

// ---------------------------------------------------------------------------------------------
// TStockCodeList

TStockCodeList::TStockCodeList(QObject* parent) : TCustomDynAryDataSource<TstkCodeNameEx>(parent) {}

TStockCodeList::~TStockCodeList() = default;

// Rebuilds the shown array as all Shanghai records followed by all Shenzhen ones. With 3 and 2
// records, rows 0 to 2 are Shanghai and rows 3 to 4 Shenzhen. When the total changes, the copying
// happens inside the reset bracket; when it stays equal, the rows are overwritten and repainted.
void TStockCodeList::DataChanged() {
    const size_t count = Records_SH.size() + Records_SZ.size();
    const bool resized = count != FRecordArray.size();
    if (resized) BeginRecordCountChange();
    FRecordArray.resize(count);
    std::copy(Records_SH.begin(), Records_SH.end(), FRecordArray.begin());
    std::copy(Records_SZ.begin(), Records_SZ.end(),
              FRecordArray.begin() + static_cast<ptrdiff_t>(Records_SH.size()));
    // The boundary is remembered at this moment because the two source lists may be refilled
    // before the next DataChanged, while the shown array still has the old split. A change from
    // 3+2 to 4+1 keeps the total, so it moves only this boundary.
    FShownSH = Records_SH.size();
    if (resized)
        EndRecordCountChange();
    else
        TCustomDataSourceBase::DataChanged();
}

// The market is not read from the record but follows from its place before or after FShownSH, so
// code 600000 in the first part shows as SH600000. Texts leave as bytes for the model to convert;
// an unknown tag or a row out of range gives an empty value.
QVariant TStockCodeList::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || static_cast<size_t>(ARecordIndex) >= FRecordArray.size()) return {};
    const TstkCodeNameEx& r = FRecordArray[static_cast<size_t>(ARecordIndex)];
    switch (AColumnTag) {
        case tagMarketCode:
            return QByteArray::fromStdString((static_cast<size_t>(ARecordIndex) < FShownSH ? "SH" : "SZ") +
                                             r.Code.ToString());
        case tagName:
            return QByteArray::fromStdString(r.Name.ToString());
        case tagSimpCode:
            return QByteArray::fromStdString(r.SimpCode.ToString());
        default:
            return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Sorting proxy: the grid's own sorting of the source's rows, with a sorting option per column.

namespace {

// Sort keys of one column, read once per sort instead of twice per comparison. Numbers and
// texts compare as the proxy's own comparison does (a missing value last); a column holding
// other kinds of values is left to that comparison.
class TSortKeys {
public:
    // Keys are dropped whenever the source changes and before every sort of the whole list
    // (which is also what a new sort role or case rule starts).
    bool Valid(int column) const { return FBuilt && column == FColumn; }
    // Only the flag falls; the vectors keep their content until the next Build replaces it.
    void Drop() { FBuilt = false; }

    // Reads the whole column once and chooses one comparison for it: numbers when each present
    // value is numeric, texts when each is a string. Rows without a value fit either kind and are
    // marked in FPresent, so the values 3, missing, 1 give the numbers 3, 0, 1 and the marks 1, 0,
    // 1.
    void Build(const QAbstractItemModel* model, int column, int role, Qt::CaseSensitivity cs,
               bool localeAware) {
        const int rows = model->rowCount();
        // Set before the values are looked at: a column that turns out unsuitable then counts as
        // built with kind kNone, and is not read again at each comparison.
        FBuilt = true;
        FColumn = column;
        FCase = cs;
        FLocaleAware = localeAware;
        FKind = kNone;
        FPresent.assign(static_cast<size_t>(rows), 0);
        FNumbers.clear();
        FTexts.clear();
        std::vector<QVariant> values(static_cast<size_t>(rows));
        bool numbers = true, texts = true;
        for (int r = 0; r < rows; ++r) {
            QVariant& v = values[static_cast<size_t>(r)];
            v = model->data(model->index(r, column), role);
            if (!v.isValid()) continue;
            FPresent[static_cast<size_t>(r)] = 1;
            switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Float:
                case QMetaType::Double:
                    texts = false;
                    break;
                case QMetaType::QString:
                    numbers = false;
                    break;
                default:
                    numbers = texts = false;
            }
            // Mixed kinds, or a type that is neither number nor string, end the build with kNone,
            // and Usable then sends each comparison to the base class.
            if (!numbers && !texts) return;
        }
        // A column without any value ends up here too, as both flags are still true; Less never
        // reaches the numbers then, because no row is present.
        if (numbers) {
            FKind = kNumbers;
            FNumbers.resize(static_cast<size_t>(rows));
            for (int r = 0; r < rows; ++r)
                FNumbers[static_cast<size_t>(r)] = values[static_cast<size_t>(r)].toDouble();
        } else {
            FKind = kTexts;
            FTexts.resize(static_cast<size_t>(rows));
            for (int r = 0; r < rows; ++r)
                FTexts[static_cast<size_t>(r)] = values[static_cast<size_t>(r)].toString();
        }
    }

    // Whether Less can answer for rows a and b.
    bool Usable(int a, int b) const {
        // Rows beyond the size at build time are refused, so Less can index its vectors without
        // checks of its own. Call it before Less.
        return FKind != kNone && a >= 0 && b >= 0 && a < static_cast<int>(FPresent.size()) &&
               b < static_cast<int>(FPresent.size());
    }
    // A missing value is never less than anything, and any present value is less than a missing
    // one. Two missing values therefore compare as equal, and they gather at the end of an
    // ascending sort.
    bool Less(int a, int b) const {
        if (!FPresent[static_cast<size_t>(a)]) return false;
        if (!FPresent[static_cast<size_t>(b)]) return true;
        if (FKind == kNumbers) {
            // NaN goes first, so that the order stays a strict weak one.
            double x = FNumbers[static_cast<size_t>(a)], y = FNumbers[static_cast<size_t>(b)];
            // Two NaNs compare as equal and a NaN is less than any number; a plain x < y would
            // make NaN equal to everything, which std::sort-like algorithms must not be given.
            if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && !std::isnan(y);
            return x < y;
        }
        const QString& x = FTexts[static_cast<size_t>(a)];
        const QString& y = FTexts[static_cast<size_t>(b)];
        return (FLocaleAware ? x.localeAwareCompare(y) : x.compare(y, FCase)) < 0;
    }

private:
    enum TKind { kNone, kNumbers, kTexts };
    bool FBuilt = false;
    int FColumn = -1;
    Qt::CaseSensitivity FCase = Qt::CaseSensitive;
    bool FLocaleAware = false;
    TKind FKind = kNone;
    std::vector<char> FPresent;
    std::vector<double> FNumbers;
    std::vector<QString> FTexts;
};

// Sits between a table view and its data source and sorts on header clicks. The view's own sorting
// switch is not used, because single columns can be barred from sorting. The proxy is a child of
// the view and lives as long as it does.
class TGridSortProxy : public QSortFilterProxyModel {
public:
    explicit TGridSortProxy(QTableView* view) : QSortFilterProxyModel(view) {
        setSortRole(Qt::DisplayRole);
        // Rows are sorted again by themselves when the source reports changed data.
        setDynamicSortFilter(true);
        QHeaderView* header = view->horizontalHeader();
        header->setSectionsClickable(true);
        header->setSectionsMovable(true);
        header->setSortIndicatorShown(false);
        QObject::connect(header, &QHeaderView::sectionClicked, this, [this, view](int column) {
            if (!SortingOn(column)) return;
            // The first click on a column sorts ascending, a second one descending, a third
            // ascending again; a click on another column starts ascending there.
            Qt::SortOrder order = (sortColumn() == column && sortOrder() == Qt::AscendingOrder)
                                      ? Qt::DescendingOrder
                                      : Qt::AscendingOrder;
            SortBy(view, column, order);
        });
        // Every sort of the whole list (sort, invalidate, a new sort role) starts here.
        QObject::connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { FKeys.Drop(); });
    }

    void setSourceModel(QAbstractItemModel* source) override {
        if (source == sourceModel()) return;  // the watch must stay ahead of the base class's handlers
        // Without this the former source would go on dropping the keys of the new one.
        for (const auto& c : FSourceWatch) QObject::disconnect(c);
        FSourceWatch.clear();
        FKeys.Drop();
        // Keys are kept by row, which only a table's rows are.
        FTableSource = qobject_cast<TCustomDataSourceBase*>(source) != nullptr;
        if (source) {
            // Connected before the base class connects its own handlers: the keys are gone
            // before any re-sort that a change of the source starts.
            auto drop = [this] { FKeys.Drop(); };
            FSourceWatch = {
                QObject::connect(source, &QAbstractItemModel::dataChanged, this, drop),
                QObject::connect(source, &QAbstractItemModel::modelReset, this, drop),
                QObject::connect(source, &QAbstractItemModel::layoutChanged, this, drop),
                QObject::connect(source, &QAbstractItemModel::rowsInserted, this, drop),
                QObject::connect(source, &QAbstractItemModel::rowsRemoved, this, drop),
                QObject::connect(source, &QAbstractItemModel::rowsMoved, this, drop),
                QObject::connect(source, &QAbstractItemModel::columnsInserted, this, drop),
                QObject::connect(source, &QAbstractItemModel::columnsRemoved, this, drop),
                QObject::connect(source, &QAbstractItemModel::columnsMoved, this, drop),
            };
        }
        QSortFilterProxyModel::setSourceModel(source);
    }

    // All roles of a cell in one request to the source, which reads the record once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override {
        // Maps the cell once and passes the whole span on, so the source's own single read per
        // record is not lost on the way through the proxy.
        QModelIndex source = mapToSource(index);
        if (sourceModel() && source.isValid()) {
            sourceModel()->multiData(source, roleDataSpan);
        } else {
            for (QModelRoleData& d : roleDataSpan) d.clearData();
        }
    }

    bool SortingOn(int column) const { return FSortingOff.count(column) == 0; }
    void SetSortingOn(int column, bool on) {
        if (on)
            FSortingOff.erase(column);
        else
            FSortingOff.insert(column);
    }

    // Sorts and keeps the header arrow in step. Column -1 puts the rows back in source order and
    // hides the arrow, which is how a table is shown unsorted.
    void SortBy(QTableView* view, int column, Qt::SortOrder order) {
        sort(column, order);
        QHeaderView* header = view->horizontalHeader();
        header->setSortIndicatorShown(column >= 0);
        if (column >= 0) header->setSortIndicator(column, order);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        // The keys are built at the first comparison after a drop and serve the rest of that sort.
        // For 5,000 rows a sort takes some 60,000 comparisons; with the keys the source is asked
        // 5,000 times instead of about 120,000.
        if (FTableSource && left.column() == right.column()) {
            if (!FKeys.Valid(left.column()))
                FKeys.Build(sourceModel(), left.column(), sortRole(), sortCaseSensitivity(),
                            isSortLocaleAware());
            if (FKeys.Usable(left.row(), right.row())) return FKeys.Less(left.row(), right.row());
        }
        return QSortFilterProxyModel::lessThan(left, right);
    }

private:
    // Holds the columns that are switched off, so a column nobody has mentioned can be sorted.
    std::set<int> FSortingOff;
    // Mutable because lessThan is const in the base class, yet has to fill the keys when they are
    // first needed.
    mutable TSortKeys FKeys;
    bool FTableSource = false;
    std::vector<QMetaObject::Connection> FSourceWatch;
};

TGridSortProxy* sortProxyOf(const QAbstractItemView* view) {
    // A dynamic_cast is needed: the proxy class has no Q_OBJECT, so qobject_cast could not name
    // it.
    return view ? dynamic_cast<TGridSortProxy*>(view->model()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TGridStyleDelegate

TGridStyleDelegate::TGridStyleDelegate(QObject* ASender, TGetStyleEvent AGetStyle, QObject* parent)
    : QStyledItemDelegate(parent), FSender(ASender), FGetStyle(std::move(AGetStyle)) {}

TGridStyleDelegate::~TGridStyleDelegate() = default;

// The base class fills in the option first, and the style then replaces only what it sets itself.
// The callback gets the row in the source, not the row on screen, so a style follows its record
// through any sorting.
void TGridStyleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The grid's own sorting proxy over a data source (every table grid): the column's tag and
    // the record come straight from the source, without two more requests through the proxy.
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) {
        if (const auto* source = qobject_cast<const TCustomDataSourceBase*>(proxy->sourceModel())) {
            const QModelIndex cell = proxy->mapToSource(index);
            if (!cell.isValid()) return;
            TTableViewHelper::DefaultDraw(FSender, *option, source->ColumnTag(cell.column()), cell.row(),
                                          FGetStyle);
            return;
        }
    }
    // Reached by views without a proxy over a data source: tag and record are then asked for
    // through the model's roles.
    QVariant tag = index.model()->headerData(index.column(), Qt::Horizontal, TCustomDataSourceBase::TagRole);
    if (!tag.isValid()) return;  // not a column of a data source
    int record = index.data(TCustomDataSourceBase::RecordIndexRole).toInt();
    TTableViewHelper::DefaultDraw(FSender, *option, tag.toInt(), record, FGetStyle);
}

// ---------------------------------------------------------------------------------------------
// TTableViewHelper

QTableView* TTableViewHelper::Table() const {
    return qobject_cast<QTableView*>(FView);
}

TGridCardView* TTableViewHelper::Cards() const {
    return qobject_cast<TGridCardView*>(FView);
}

// Attaches a source in the way the view needs: card views take it directly, tables through a
// sorting proxy, other views as their plain model.
void TTableViewHelper::SetDataSource(TCustomDataSourceBase* ASource) {
    if (TGridCardView* cards = Cards()) {
        cards->SetDataSource(ASource);
        return;
    }
    QTableView* table = Table();
    if (!table) {
        FView->setModel(ASource);
        return;
    }
    // The proxy is made once and then only given the new source. A second one would connect to the
    // header again and answer each click twice; keeping it also keeps the sorting switches, which
    // go by column index.
    TGridSortProxy* proxy = sortProxyOf(FView);
    if (!proxy) {
        proxy = new TGridSortProxy(table);
        proxy->setSourceModel(ASource);
        table->setModel(proxy);
    } else {
        proxy->setSourceModel(ASource);
    }
}

TCustomDataSourceBase* TTableViewHelper::DataSource() const {
    // Looks through the proxy, so the result is the source itself and its rows are record numbers.
    // It is nullptr when the view shows some other kind of model.
    if (TGridSortProxy* proxy = sortProxyOf(FView))
        return qobject_cast<TCustomDataSourceBase*>(proxy->sourceModel());
    return FView ? qobject_cast<TCustomDataSourceBase*>(FView->model()) : nullptr;
}

QSortFilterProxyModel* TTableViewHelper::SortProxy() const {
    return sortProxyOf(FView);
}

bool TTableViewHelper::GetColumnSorting(int AColumn) const {
    TGridSortProxy* proxy = sortProxyOf(FView);
    // A view without the proxy answers False for each column, as nothing sorts there.
    return proxy ? proxy->SortingOn(AColumn) : false;
}

void TTableViewHelper::SetColumnSorting(int AColumn, bool AOn) {
    if (TGridSortProxy* proxy = sortProxyOf(FView)) proxy->SetSortingOn(AColumn, AOn);
}

namespace {

// The view's palette with one text colour, made once per colour: setting the colours of each
// cell's own copy made every cell of a styled grid copy the whole palette, and a grid shows a
// handful of text colours at most. Keyed by the base palette's cache key, which any change of the
// view's palette renews.
const QPalette& textPalette(const QPalette& ABase, const QColor& AText) {
    struct TEntry {
        qint64 Base;
        QColor Text;
        QPalette Palette;
    };
    // One cache per thread, so no lock is needed. The returned reference holds only until the next
    // call, which may erase or move entries; the caller copies it at once.
    thread_local std::vector<TEntry> cache;
    const qint64 base = ABase.cacheKey();
    for (const TEntry& e : cache)
        if (e.Base == base && e.Text == AText) return e.Palette;
    // At 16 entries the oldest is dropped. This also clears out palettes made from a base that the
    // view no longer uses.
    if (cache.size() >= 16) cache.erase(cache.begin());
    QPalette p = ABase;
    p.setColor(QPalette::Text, AText);
    p.setColor(QPalette::WindowText, AText);
    cache.push_back({base, AText, std::move(p)});
    return cache.back().Palette;
}

// A solid brush per colour, shared like the palettes: a brush made from a colour allocates.
const QBrush& solidBrush(const QColor& AColor) {
    thread_local std::vector<std::pair<QColor, QBrush>> cache;
    for (const auto& e : cache)
        if (e.first == AColor) return e.second;
    if (cache.size() >= 16) cache.erase(cache.begin());
    cache.emplace_back(AColor, QBrush(AColor));
    return cache.back().second;
}

}  // namespace

void TTableViewHelper::DefaultDraw(QObject* Sender, QStyleOptionViewItem& AOption, int AColumnTag,
                                   int ARecordIndex, const TGetStyleEvent& AGetStyle) {
    // Asks the callback for a style and lays it over the option. No callback or no style leaves
    // the cell as the view drew it, and an invalid colour or a missing font leaves just that part
    // alone.
    if (!AGetStyle) return;
    TGridStyle* style = nullptr;
    AGetStyle(Sender, AColumnTag, ARecordIndex, style);
    if (!style) return;
    if (style->Color.isValid()) AOption.backgroundBrush = solidBrush(style->Color);
    if (style->TextColor.isValid()) AOption.palette = textPalette(AOption.palette, style->TextColor);
    if (style->HasFont) AOption.font = style->Font;
}

void TTableViewHelper::SetGetStyle(TGetStyleEvent AGetStyle) {
    if (TGridCardView* cards = Cards()) {
        cards->SetGetStyle(std::move(AGetStyle));
        return;
    }
    // A view does not own its delegate, so the replaced one has to be removed here. Only a child
    // of this view is deleted, as another may be shared, and deletion waits for the event loop in
    // case the old delegate is still at work.
    QAbstractItemDelegate* old = FView->itemDelegate();
    FView->setItemDelegate(new TGridStyleDelegate(FView, std::move(AGetStyle), FView));
    if (old && old->parent() == FView) old->deleteLater();
}

// The row as the view counts it: in a sorted table this is the place on screen, which differs from
// GetRecordIndex. Both give -1 without a current cell.
int TTableViewHelper::GetRowIndex() const {
    QModelIndex current = FView ? FView->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : -1;
}

int TTableViewHelper::GetRecordIndex() const {
    QModelIndex current = FView ? FView->currentIndex() : QModelIndex();
    if (!current.isValid()) return -1;
    // If record 7 is sorted to the top, the current row is 0 and this gives 7.
    if (TGridSortProxy* proxy = sortProxyOf(FView)) return proxy->mapToSource(current).row();
    return current.row();
}

// Value of the current record. In a card view AIndex counts the card rows in their present order;
// in a table it counts the source's columns, however the user has moved them. Without a source, a
// current record or such an index the result is an empty variant, which the typed getters below
// turn into 0, False or an empty text.
QVariant TTableViewHelper::GetValue(int AIndex) const {
    TCustomDataSourceBase* source = DataSource();
    int record = GetRecordIndex();
    // The record is checked against the live count because the current cell may point past the end
    // once records have gone.
    if (!source || record < 0 || record >= source->GetRecordCount() || AIndex < 0) return {};
    if (TGridCardView* cards = Cards()) {
        std::vector<TCardRow> rows = cards->Rows();
        // A card row may carry a tag that the source has no column for; it has no value.
        if (AIndex >= static_cast<int>(rows.size()) ||
            source->ColumnOfTag(rows[static_cast<size_t>(AIndex)].Tag) < 0)
            return {};
        return source->DoGetValue(record, rows[static_cast<size_t>(AIndex)].Tag);
    }
    if (AIndex >= source->columnCount()) return {};
    return source->DoGetValue(record, source->ColumnTag(AIndex));
}

namespace {

QString variantText(const QVariant& v) {
    return displayOf(v).toString();
}

bool isFloating(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

}  // namespace

QByteArray TTableViewHelper::GetValueAsAnsiString(int AIndex) const {
    QVariant v = GetValue(AIndex);
    // Byte arrays are GBK already and pass unchanged; converting them again would garble them.
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return QByteArray::fromStdString(platform::utf8ToGbk(v.toString().toStdString()));
}

bool TTableViewHelper::GetValueAsBoolean(int AIndex) const {
    QVariant v = GetValue(AIndex);
    // By Qt's rule for strings an empty text, "0" and "false" give False, and any other text gives
    // True.
    if (v.typeId() == QMetaType::QByteArray) return QVariant(variantText(v)).toBool();
    return v.toBool();
}

double TTableViewHelper::GetValueAsDateTime(int AIndex) const {
    // Dates are carried as plain floating numbers, so no conversion of their own is needed.
    return GetValueAsFloat(AIndex);
}

double TTableViewHelper::GetValueAsFloat(int AIndex) const {
    QVariant v = GetValue(AIndex);
    // Blanks around the number are cut off, so " 12.50 " gives 12.5; text that is no number gives
    // 0.
    if (v.typeId() == QMetaType::QByteArray) return variantText(v).trimmed().toDouble();
    return v.toDouble();
}

int TTableViewHelper::GetValueAsInteger(int AIndex) const {
    QVariant v = GetValue(AIndex);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range test comes before
    // the cast, since casting a double that does not fit an int is undefined; NaN fails the test
    // too and gives 0.
    if (isFloating(v)) {
        // Variant conversion rounds half to even, as the current rounding mode does.
        double r = std::nearbyint(v.toDouble());
        return r >= INT32_MIN && r <= INT32_MAX ? static_cast<int>(r) : 0;
    }
    if (v.typeId() == QMetaType::QByteArray) return variantText(v).trimmed().toInt();
    return v.toInt();
}

QString TTableViewHelper::GetValueAsString(int AIndex) const {
    return variantText(GetValue(AIndex));
}

// ---------------------------------------------------------------------------------------------
// Grid settings files

TModuleHandle ModuleHandleOf(const void* address) {
    Dl_info info{};
    // The handle is the address at which the library holding this address was loaded. 0 means that
    // no loaded module contains it, and ModuleFileName answers 0 with an empty name.
    if (!address || ::dladdr(address, &info) == 0) return 0;
    return reinterpret_cast<TModuleHandle>(info.dli_fbase);
}

QString ModuleFileName(TModuleHandle AHandle) {
    Dl_info info{};
    if (AHandle == 0 || ::dladdr(reinterpret_cast<const void*>(AHandle), &info) == 0 || !info.dli_fname)
        return {};
    // Only the last part of the path is kept, so the name does not depend on the folder the
    // library was loaded from.
    return QString::fromStdString(fs::path(info.dli_fname).filename().string());
}

namespace {

constexpr const char* kConfigFolder = "PluginConfig";
constexpr const char* kVersionFile = "PluginConfig/PluginsVersion.ini";
constexpr const char* kVersionSection = "Plugins";

// Handle 0 stands for the common folder PluginConfig; any other gets a subfolder named after its
// library file, such as PluginConfig/libDemo.so. An unknown handle throws, because an empty name
// would mix its files with the common ones.
fs::path configFolder(TModuleHandle handle) {
    std::string relative = kConfigFolder;
    if (handle != 0) {
        QString module = ModuleFileName(handle);
        if (module.isEmpty()) throw std::invalid_argument("grid settings: unknown module");
        relative.append(1, '/').append(module.toStdString());
    }
    return platform::resolvePath(platform::programDir(), relative);
}

// A settings file name must stay one plain file inside its folder and be storable as a key of
// the version file; anything else is refused before a byte is written.
std::string checkedFileName(const QString& file) {
    std::string name = file.toStdString();
    // The explicit length 7 makes the NUL character part of the forbidden set. Equals signs, line
    // breaks, outer blanks and a leading bracket or semicolon would be misread in the version
    // file, where the name serves as a key.
    bool bad = name.empty() || name == "." || name == ".." || name.size() > 255 ||
               name.find_first_of(std::string("/\\=\r\n\0", 7)) != std::string::npos || name.front() == '[' ||
               name.front() == ';' || name.front() == ' ' || name.back() == ' ' || name.front() == '\t' ||
               name.back() == '\t';
    if (bad) throw std::invalid_argument("grid settings: refused file name: " + name);
    return name;
}

std::string gbk(const QString& text) {
    return platform::utf8ToGbk(text.toStdString());
}

QString componentName(const QObject* object) {
    // Uses the object's name or, without one, its class name less a leading T, so an unnamed
    // TWindowList counts as WindowList. Unnamed objects of one class therefore share a name.
    if (!object->objectName().isEmpty()) return object->objectName();
    QString cls = QString::fromLatin1(object->metaObject()->className());
    return cls.startsWith('T') ? cls.mid(1) : cls;
}

std::string columnSection(int tag) {
    return "Column." + std::to_string(tag);
}

}  // namespace

QString TTableViewHelper::GetPluginConfigPath(TModuleHandle AHandle) {
    return QString::fromStdString(configFolder(AHandle).string()) + '/';
}

QString TTableViewHelper::DefaultConfigFileName() const {
    // The owner form is the nearest plug-in window around the view (any window otherwise).
    const QWidget* owner = FView->parentWidget();
    while (owner && !dynamic_cast<const IPluginForm*>(owner)) owner = owner->parentWidget();
    if (!owner) owner = FView->window();
    // The file name is the MD5 of owner name plus view name in GBK, so a form MainForm with a view
    // Grid hashes "MainFormGrid". The digest is merely a short, file-friendly key. Renaming either
    // object makes the helper look for a different file, and a stored layout is no longer found.
    std::string key = gbk(componentName(owner) + componentName(FView));
    QByteArray digest = QCryptographicHash::hash(QByteArray(key.data(), static_cast<qsizetype>(key.size())),
                                                 QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex()) + ".ini";
}

namespace {

// Table layout: per column (by tag) its place, width, visibility and sorting option, and the
// sorted column. Columns missing from the file keep their present layout.
void loadTableLayout(QTableView* view, TCustomDataSourceBase* source, const TMemIniFile& ini) {
    TGridSortProxy* proxy = sortProxyOf(view);
    QHeaderView* header = view->horizontalHeader();
    std::vector<std::pair<int, int>> positions;  // (stored position, column)
    for (int column = 0; column < source->columnCount(); ++column) {
        std::string section = columnSection(source->ColumnTag(column));
        if (!ini.SectionExists(section)) continue;
        int width = ini.ReadInteger(section, "Width", 0);
        // A hidden section reports size 0 when it is saved, so a stored width of 0 is passed over
        // and the column keeps its present width.
        if (width > 0) header->resizeSection(column, width);
        header->setSectionHidden(column, !ini.ReadBool(section, "Visible", true));
        if (proxy) proxy->SetSortingOn(column, ini.ReadBool(section, "Sorting", true));
        int position = ini.ReadInteger(section, "Position", -1);
        if (position >= 0) positions.emplace_back(position, column);
    }
    // Columns are placed from left to right, so a later move does not disturb one already placed.
    // Stored places 2, 0, 1 for columns 0, 1, 2 first bring column 1 to the front, then column 2
    // to place 1, which leaves column 0 at place 2. The visual index is read anew for each move
    // since earlier moves shift it, and a place past the end becomes the last one.
    std::sort(positions.begin(), positions.end());
    for (auto [position, column] : positions)
        header->moveSection(header->visualIndex(column), std::min(position, header->count() - 1));

    if (proxy) {
        int sortColumn = -1;
        // The key is tested first because a missing entry would otherwise read as tag 0, which may
        // be a real column.
        if (ini.ValueExists("Grid", "SortTag"))
            sortColumn = source->ColumnOfTag(ini.ReadInteger("Grid", "SortTag", 0));
        Qt::SortOrder order = ini.ReadString("Grid", "SortOrder", "Ascending") == "Descending"
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
        // The sorting switches were loaded above, so a column barred from sorting is not sorted by
        // an old entry. Otherwise any present sorting is undone.
        if (sortColumn >= 0 && proxy->SortingOn(sortColumn))
            proxy->SortBy(view, sortColumn, order);
        else
            proxy->SortBy(view, -1, Qt::AscendingOrder);
    }
}

void saveTableLayout(QTableView* view, TCustomDataSourceBase* source, TMemIniFile& ini) {
    QHeaderView* header = view->horizontalHeader();
    TGridSortProxy* proxy = sortProxyOf(view);
    for (int column = 0; column < source->columnCount(); ++column) {
        // Sections are named by tag and not by index, so a stored layout still fits after the
        // source adds its columns in another order.
        std::string section = columnSection(source->ColumnTag(column));
        ini.WriteInteger(section, "Position", header->visualIndex(column));
        ini.WriteInteger(section, "Width", header->sectionSize(column));
        ini.WriteBool(section, "Visible", !header->isSectionHidden(column));
        ini.WriteBool(section, "Sorting", proxy ? proxy->SortingOn(column) : true);
    }
    // In an unsorted table no sort entry is written, and loading takes its absence to mean source
    // order.
    if (proxy && proxy->sortColumn() >= 0 && proxy->sortColumn() < source->columnCount()) {
        ini.WriteInteger("Grid", "SortTag", source->ColumnTag(proxy->sortColumn()));
        ini.WriteString("Grid", "SortOrder",
                        proxy->sortOrder() == Qt::DescendingOrder ? "Descending" : "Ascending");
    }
}

// Card layout: per card row (by tag; a tag shared by several rows stands for the first) its
// place and visibility. Rows missing from the file keep their present layout.
std::string cardRowSection(int tag) {
    return "Row." + std::to_string(tag);
}

void loadCardLayout(TGridCardView* view, const TMemIniFile& ini) {
    std::vector<TCardRow> rows = view->Rows();
    std::vector<std::pair<int, int>> positions;  // (stored position, tag)
    std::set<int> seen;
    for (TCardRow& row : rows) {
        // Only the first row of a tag is handled, just as when saving; later rows with that tag
        // keep their settings.
        if (!seen.insert(row.Tag).second) continue;
        std::string section = cardRowSection(row.Tag);
        if (!ini.SectionExists(section)) continue;
        row.Visible = ini.ReadBool(section, "Visible", true);
        int position = ini.ReadInteger(section, "Position", -1);
        if (position >= 0) positions.emplace_back(position, row.Tag);
    }
    // Rows are placed from the top down. Tags 10, 20, 30 with stored places 2, 0, 1 become 20, 10,
    // 30, then 20, 30, 10, and the last move changes nothing.
    std::sort(positions.begin(), positions.end());
    for (auto [position, tag] : positions) {
        auto from =
            std::find_if(rows.begin(), rows.end(), [tag = tag](const TCardRow& r) { return r.Tag == tag; });
        // The search finds a row each time, as the tags came from this list and rows are only
        // moved about. The row is copied because erase invalidates the iterator; the place is then
        // limited to the shortened list, where its size means the end.
        TCardRow row = *from;
        rows.erase(from);
        rows.insert(rows.begin() + std::min<ptrdiff_t>(position, static_cast<ptrdiff_t>(rows.size())), row);
    }
    // The view gets the finished order in one call and never sees the steps in between.
    view->SetRows(std::move(rows));
}

void saveCardLayout(TGridCardView* view, TMemIniFile& ini) {
    std::vector<TCardRow> rows = view->Rows();
    std::set<int> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!seen.insert(rows[i].Tag).second) continue;
        std::string section = cardRowSection(rows[i].Tag);
        // The place counts all rows, including later ones with a repeated tag that get no section
        // themselves.
        ini.WriteInteger(section, "Position", static_cast<int>(i));
        ini.WriteBool(section, "Visible", rows[i].Visible);
    }
}

}  // namespace

// Applies a stored layout to the view. A missing file is no error and leaves the view as it is,
// whereas a refused file name or an unknown module throws.
void TTableViewHelper::LoadConfig(TModuleHandle AHandle, const QString& PluginVer, QString AFile) {
    if (AFile.isEmpty()) AFile = DefaultConfigFileName();
    std::string name = checkedFileName(AFile);
    fs::path file = platform::resolvePath(configFolder(AHandle), name);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;

    TMemIniFile versions(platform::resolvePath(platform::programDir(), kVersionFile));
    std::string version = gbk(PluginVer);
    // The file is used only when it was saved under the same plug-in version. The present version
    // is also the default, so a file without a recorded version is accepted.
    if (versions.ReadString(kVersionSection, gbk(AFile), version) != version) return;

    TMemIniFile ini(file);
    TCustomDataSourceBase* source = DataSource();
    if (TGridCardView* cards = Cards())
        loadCardLayout(cards, ini);
    else if (QTableView* table = Table(); table && source)
        loadTableLayout(table, source, ini);
}

// Writes the view's layout and then the plug-in version it belongs to. LoadConfig compares that
// version, so both must be stored under the same file name.
void TTableViewHelper::SaveConfig(TModuleHandle AHandle, const QString& PluginVer, QString AFile) {
    if (AFile.isEmpty()) AFile = DefaultConfigFileName();
    std::string name = checkedFileName(AFile);
    fs::path folder = configFolder(AHandle);
    // The folder may not exist before the first save, and it is made only after the file name has
    // passed its check.
    fs::create_directories(folder);

    TMemIniFile ini;
    ini.SetFileName(platform::resolvePath(folder, name));
    TCustomDataSourceBase* source = DataSource();
    if (TGridCardView* cards = Cards())
        saveCardLayout(cards, ini);
    else if (QTableView* table = Table(); table && source)
        saveTableLayout(table, source, ini);
    ini.UpdateFile();

    // The version file is read before one key is changed, so the entries of other settings files
    // are kept. Its keys are bare file names without the module folder.
    TMemIniFile versions(platform::resolvePath(platform::programDir(), kVersionFile));
    versions.WriteString(kVersionSection, gbk(AFile), gbk(PluginVer));
    versions.UpdateFile();
}
