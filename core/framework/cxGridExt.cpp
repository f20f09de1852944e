#include "cxGridExt.h"

#include "IniFiles.h"
#include "gbkText.h"
#include "programPath.h"

#include <QCryptographicHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// TCustomDataSourceBase

TCustomDataSourceBase::TCustomDataSourceBase(QObject* parent) : QAbstractTableModel(parent) {}

TCustomDataSourceBase::~TCustomDataSourceBase() = default;

int TCustomDataSourceBase::AddColumn(int ATag, const QString& ACaption) {
    int at = static_cast<int>(FColumns.size());
    beginInsertColumns(QModelIndex(), at, at);
    FColumns.push_back({ATag, ACaption});
    endInsertColumns();
    return at;
}

int TCustomDataSourceBase::ColumnTag(int AColumn) const {
    return AColumn >= 0 && AColumn < static_cast<int>(FColumns.size()) ? FColumns[static_cast<size_t>(AColumn)].Tag : 0;
}

int TCustomDataSourceBase::ColumnOfTag(int ATag) const {
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Tag == ATag) return static_cast<int>(i);
    return -1;
}

int TCustomDataSourceBase::GetRecordCount() const { return 0; }

void TCustomDataSourceBase::DoGetInfoForCompare(int, int, const char*&) const {}

QVariant TCustomDataSourceBase::DoGetValue(int, int) const { return {}; }

void TCustomDataSourceBase::DataChanged() {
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

void TCustomDataSourceBase::BeginRecordCountChange() {
    if (FCountChangeDepth++ == 0) beginResetModel();
}

void TCustomDataSourceBase::EndRecordCountChange() {
    if (FCountChangeDepth > 0 && --FCountChangeDepth == 0) {
        FKnownCount = GetRecordCount();
        endResetModel();
    }
}

int TCustomDataSourceBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, GetRecordCount());
}

int TCustomDataSourceBase::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TCustomDataSourceBase::data(const QModelIndex& index, int role) const {
    // A grid may still ask for a record that went away before DataChanged told it so.
    if (!index.isValid() || index.row() >= GetRecordCount() || index.column() >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole: {
        QVariant v = DoGetValue(index.row(), ColumnTag(index.column()));
        if (v.typeId() == QMetaType::QByteArray) {
            QByteArray b = v.toByteArray();
            return QString::fromStdString(platform::gbkToUtf8(std::string_view(b.constData(), static_cast<size_t>(b.size()))));
        }
        return v;
    }
    case ValueRole:
        return DoGetValue(index.row(), ColumnTag(index.column()));
    case RecordIndexRole:
        return index.row();
    case Qt::TextAlignmentRole: {
        QVariant v = DoGetValue(index.row(), ColumnTag(index.column()));
        bool numeric = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ||
                       v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong;
        return numeric ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TCustomDataSourceBase::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(FColumns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return FColumns[static_cast<size_t>(section)].Caption;
    if (role == TagRole) return FColumns[static_cast<size_t>(section)].Tag;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Sorting proxy: the grid's own sorting of the source's rows, with a sorting option per column.

namespace {

class TGridSortProxy : public QSortFilterProxyModel {
public:
    explicit TGridSortProxy(QTableView* view) : QSortFilterProxyModel(view) {
        setSortRole(Qt::DisplayRole);
        setDynamicSortFilter(true);
        QHeaderView* header = view->horizontalHeader();
        header->setSectionsClickable(true);
        header->setSectionsMovable(true);
        header->setSortIndicatorShown(false);
        QObject::connect(header, &QHeaderView::sectionClicked, this, [this, view](int column) {
            if (!SortingOn(column)) return;
            Qt::SortOrder order =
                (sortColumn() == column && sortOrder() == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
            SortBy(view, column, order);
        });
    }

    bool SortingOn(int column) const { return FSortingOff.count(column) == 0; }
    void SetSortingOn(int column, bool on) {
        if (on)
            FSortingOff.erase(column);
        else
            FSortingOff.insert(column);
    }

    void SortBy(QTableView* view, int column, Qt::SortOrder order) {
        sort(column, order);
        QHeaderView* header = view->horizontalHeader();
        header->setSortIndicatorShown(column >= 0);
        if (column >= 0) header->setSortIndicator(column, order);
    }

private:
    std::set<int> FSortingOff;
};

TGridSortProxy* sortProxyOf(const QTableView* view) {
    return view ? dynamic_cast<TGridSortProxy*>(view->model()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TGridStyleDelegate

TGridStyleDelegate::TGridStyleDelegate(QObject* ASender, TGetStyleEvent AGetStyle, QObject* parent)
    : QStyledItemDelegate(parent), FSender(ASender), FGetStyle(std::move(AGetStyle)) {}

TGridStyleDelegate::~TGridStyleDelegate() = default;

void TGridStyleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    QVariant tag = index.model()->headerData(index.column(), Qt::Horizontal, TCustomDataSourceBase::TagRole);
    if (!tag.isValid()) return;  // not a column of a data source
    int record = index.data(TCustomDataSourceBase::RecordIndexRole).toInt();
    TTableViewHelper::DefaultDraw(FSender, *option, tag.toInt(), record, FGetStyle);
}

// ---------------------------------------------------------------------------------------------
// TTableViewHelper

void TTableViewHelper::SetDataSource(TCustomDataSourceBase* ASource) {
    TGridSortProxy* proxy = sortProxyOf(FView);
    if (!proxy) {
        proxy = new TGridSortProxy(FView);
        proxy->setSourceModel(ASource);
        FView->setModel(proxy);
    } else {
        proxy->setSourceModel(ASource);
    }
}

TCustomDataSourceBase* TTableViewHelper::DataSource() const {
    if (TGridSortProxy* proxy = sortProxyOf(FView)) return qobject_cast<TCustomDataSourceBase*>(proxy->sourceModel());
    return FView ? qobject_cast<TCustomDataSourceBase*>(FView->model()) : nullptr;
}

QSortFilterProxyModel* TTableViewHelper::SortProxy() const { return sortProxyOf(FView); }

bool TTableViewHelper::GetColumnSorting(int AColumn) const {
    TGridSortProxy* proxy = sortProxyOf(FView);
    return proxy ? proxy->SortingOn(AColumn) : false;
}

void TTableViewHelper::SetColumnSorting(int AColumn, bool AOn) {
    if (TGridSortProxy* proxy = sortProxyOf(FView)) proxy->SetSortingOn(AColumn, AOn);
}

void TTableViewHelper::DefaultDraw(QObject* Sender, QStyleOptionViewItem& AOption, int AColumnTag, int ARecordIndex,
                                   const TGetStyleEvent& AGetStyle) {
    if (!AGetStyle) return;
    TGridStyle* style = nullptr;
    AGetStyle(Sender, AColumnTag, ARecordIndex, style);
    if (!style) return;
    if (style->Color.isValid()) AOption.backgroundBrush = style->Color;
    if (style->TextColor.isValid()) {
        AOption.palette.setColor(QPalette::Text, style->TextColor);
        AOption.palette.setColor(QPalette::WindowText, style->TextColor);
    }
    if (style->HasFont) AOption.font = style->Font;
}

void TTableViewHelper::SetGetStyle(TGetStyleEvent AGetStyle) {
    QAbstractItemDelegate* old = FView->itemDelegate();
    FView->setItemDelegate(new TGridStyleDelegate(FView, std::move(AGetStyle), FView));
    if (old && old->parent() == FView) old->deleteLater();
}

int TTableViewHelper::GetRowIndex() const {
    QModelIndex current = FView ? FView->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : -1;
}

int TTableViewHelper::GetRecordIndex() const {
    QModelIndex current = FView ? FView->currentIndex() : QModelIndex();
    if (!current.isValid()) return -1;
    if (TGridSortProxy* proxy = sortProxyOf(FView)) return proxy->mapToSource(current).row();
    return current.row();
}

QVariant TTableViewHelper::GetValue(int AIndex) const {
    TCustomDataSourceBase* source = DataSource();
    int record = GetRecordIndex();
    if (!source || record < 0 || record >= source->GetRecordCount() || AIndex < 0 || AIndex >= source->columnCount())
        return {};
    return source->DoGetValue(record, source->ColumnTag(AIndex));
}

namespace {

QString variantText(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) {
        QByteArray b = v.toByteArray();
        return QString::fromStdString(platform::gbkToUtf8(std::string_view(b.constData(), static_cast<size_t>(b.size()))));
    }
    return v.toString();
}

bool isFloating(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

}  // namespace

QByteArray TTableViewHelper::GetValueAsAnsiString(int AIndex) const {
    QVariant v = GetValue(AIndex);
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return QByteArray::fromStdString(platform::utf8ToGbk(v.toString().toStdString()));
}

bool TTableViewHelper::GetValueAsBoolean(int AIndex) const {
    QVariant v = GetValue(AIndex);
    if (v.typeId() == QMetaType::QByteArray) return QVariant(variantText(v)).toBool();
    return v.toBool();
}

double TTableViewHelper::GetValueAsDateTime(int AIndex) const { return GetValueAsFloat(AIndex); }

double TTableViewHelper::GetValueAsFloat(int AIndex) const {
    QVariant v = GetValue(AIndex);
    if (v.typeId() == QMetaType::QByteArray) return variantText(v).trimmed().toDouble();
    return v.toDouble();
}

int TTableViewHelper::GetValueAsInteger(int AIndex) const {
    QVariant v = GetValue(AIndex);
    if (isFloating(v)) {
        // Variant conversion rounds half to even, as the current rounding mode does.
        double r = std::nearbyint(v.toDouble());
        return r >= INT32_MIN && r <= INT32_MAX ? static_cast<int>(r) : 0;
    }
    if (v.typeId() == QMetaType::QByteArray) return variantText(v).trimmed().toInt();
    return v.toInt();
}

QString TTableViewHelper::GetValueAsString(int AIndex) const { return variantText(GetValue(AIndex)); }

// ---------------------------------------------------------------------------------------------
// Grid settings files

TModuleHandle ModuleHandleOf(const void* address) {
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0) return 0;
    return reinterpret_cast<TModuleHandle>(info.dli_fbase);
}

QString ModuleFileName(TModuleHandle AHandle) {
    Dl_info info{};
    if (AHandle == 0 || ::dladdr(reinterpret_cast<const void*>(AHandle), &info) == 0 || !info.dli_fname) return {};
    return QString::fromStdString(fs::path(info.dli_fname).filename().string());
}

namespace {

constexpr const char* kConfigFolder = "PluginConfig";
constexpr const char* kVersionFile = "PluginConfig/PluginsVersion.ini";
constexpr const char* kVersionSection = "Plugins";

fs::path configFolder(TModuleHandle handle) {
    std::string relative = kConfigFolder;
    if (handle != 0) {
        QString module = ModuleFileName(handle);
        if (module.isEmpty()) throw std::invalid_argument("grid settings: unknown module");
        relative += "/" + module.toStdString();
    }
    return platform::resolvePath(platform::programDir(), relative);
}

// A settings file name must stay one plain file inside its folder and be storable as a key of
// the version file; anything else is refused before a byte is written.
std::string checkedFileName(const QString& file) {
    std::string name = file.toStdString();
    bool bad = name.empty() || name == "." || name == ".." || name.size() > 255 ||
               name.find_first_of(std::string("/\\=\r\n\0", 7)) != std::string::npos || name.front() == '[' ||
               name.front() == ';' || name.front() == ' ' || name.back() == ' ' || name.front() == '\t' ||
               name.back() == '\t';
    if (bad) throw std::invalid_argument("grid settings: refused file name: " + name);
    return name;
}

std::string gbk(const QString& text) { return platform::utf8ToGbk(text.toStdString()); }

QString componentName(const QObject* object) {
    if (!object->objectName().isEmpty()) return object->objectName();
    QString cls = QString::fromLatin1(object->metaObject()->className());
    return cls.startsWith('T') ? cls.mid(1) : cls;
}

std::string columnSection(int tag) { return "Column." + std::to_string(tag); }

}  // namespace

QString TTableViewHelper::GetPluginConfigPath(TModuleHandle AHandle) {
    return QString::fromStdString(configFolder(AHandle).string()) + '/';
}

QString TTableViewHelper::DefaultConfigFileName() const {
    // The owner form is the nearest plug-in window around the view (any window otherwise).
    const QWidget* owner = FView->parentWidget();
    while (owner && !dynamic_cast<const IPluginForm*>(owner)) owner = owner->parentWidget();
    if (!owner) owner = FView->window();
    std::string key = gbk(componentName(owner) + componentName(FView));
    QByteArray digest = QCryptographicHash::hash(QByteArray(key.data(), static_cast<qsizetype>(key.size())),
                                                 QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex()) + ".ini";
}

void TTableViewHelper::LoadConfig(TModuleHandle AHandle, const QString& PluginVer, QString AFile) {
    if (AFile.isEmpty()) AFile = DefaultConfigFileName();
    std::string name = checkedFileName(AFile);
    fs::path file = platform::resolvePath(configFolder(AHandle), name);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;

    TMemIniFile versions(platform::resolvePath(platform::programDir(), kVersionFile));
    std::string version = gbk(PluginVer);
    if (versions.ReadString(kVersionSection, gbk(AFile), version) != version) return;

    TMemIniFile ini(file);
    TCustomDataSourceBase* source = DataSource();
    TGridSortProxy* proxy = sortProxyOf(FView);
    if (!source) return;
    QHeaderView* header = FView->horizontalHeader();
    std::vector<std::pair<int, int>> positions;  // (stored position, column)
    for (int column = 0; column < source->columnCount(); ++column) {
        std::string section = columnSection(source->ColumnTag(column));
        if (!ini.SectionExists(section)) continue;  // keeps its present layout
        int width = ini.ReadInteger(section, "Width", 0);
        if (width > 0) header->resizeSection(column, width);
        header->setSectionHidden(column, !ini.ReadBool(section, "Visible", true));
        if (proxy) proxy->SetSortingOn(column, ini.ReadBool(section, "Sorting", true));
        int position = ini.ReadInteger(section, "Position", -1);
        if (position >= 0) positions.emplace_back(position, column);
    }
    std::sort(positions.begin(), positions.end());
    for (auto [position, column] : positions)
        header->moveSection(header->visualIndex(column), std::min(position, header->count() - 1));

    if (proxy) {
        int sortColumn = -1;
        if (ini.ValueExists("Grid", "SortTag")) sortColumn = source->ColumnOfTag(ini.ReadInteger("Grid", "SortTag", 0));
        Qt::SortOrder order = ini.ReadString("Grid", "SortOrder", "Ascending") == "Descending" ? Qt::DescendingOrder
                                                                                              : Qt::AscendingOrder;
        if (sortColumn >= 0 && proxy->SortingOn(sortColumn))
            proxy->SortBy(FView, sortColumn, order);
        else
            proxy->SortBy(FView, -1, Qt::AscendingOrder);
    }
}

void TTableViewHelper::SaveConfig(TModuleHandle AHandle, const QString& PluginVer, QString AFile) {
    if (AFile.isEmpty()) AFile = DefaultConfigFileName();
    std::string name = checkedFileName(AFile);
    fs::path folder = configFolder(AHandle);
    fs::create_directories(folder);

    TMemIniFile ini;
    ini.SetFileName(platform::resolvePath(folder, name));
    if (TCustomDataSourceBase* source = DataSource()) {
        QHeaderView* header = FView->horizontalHeader();
        TGridSortProxy* proxy = sortProxyOf(FView);
        for (int column = 0; column < source->columnCount(); ++column) {
            std::string section = columnSection(source->ColumnTag(column));
            ini.WriteInteger(section, "Position", header->visualIndex(column));
            ini.WriteInteger(section, "Width", header->sectionSize(column));
            ini.WriteBool(section, "Visible", !header->isSectionHidden(column));
            ini.WriteBool(section, "Sorting", proxy ? proxy->SortingOn(column) : true);
        }
        if (proxy && proxy->sortColumn() >= 0 && proxy->sortColumn() < source->columnCount()) {
            ini.WriteInteger("Grid", "SortTag", source->ColumnTag(proxy->sortColumn()));
            ini.WriteString("Grid", "SortOrder", proxy->sortOrder() == Qt::DescendingOrder ? "Descending" : "Ascending");
        }
    }
    ini.UpdateFile();

    TMemIniFile versions(platform::resolvePath(platform::programDir(), kVersionFile));
    versions.WriteString(kVersionSection, gbk(AFile), gbk(PluginVer));
    versions.UpdateFile();
}
