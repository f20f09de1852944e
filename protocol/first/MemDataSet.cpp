/*
 * Keeps records as rows of QVariant and reports each change to the attached views through Qt's
 * model signals. Fields are added first, since each record is sized to the field count when Append
 * creates it. Between DisableControls and EnableControls one model reset replaces the single
 * signals, so every changing method asks ControlsDisabled before it signals.
 */
#include "MemDataSet.h"

#include <QDateTime>
#include <stdexcept>
#include <string>

TMemDataSet::TMemDataSet(QObject* parent) : QAbstractTableModel(parent) {}

TMemDataSet::~TMemDataSet() = default;

int TMemDataSet::AddField(const QString& AName, TFieldType AType, bool ACalculated) {
    // A field added later would leave the existing records one value short, and data() reads them
    // without a range check.
    if (!FRecords.empty()) throw std::logic_error("TMemDataSet: fields are defined before records are added");
    const int at = FieldCount();
    if (!ControlsDisabled()) beginInsertColumns({}, at, at);
    FFields.push_back(TFieldDef{AName, AType, ACalculated});
    if (!ControlsDisabled()) endInsertColumns();
    return at;
}

int TMemDataSet::FieldIndex(const QString& AName) const {
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i].FieldName.compare(AName, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

void TMemDataSet::Clear() {
    // An empty set has no row range to announce: the last row would be -1.
    if (FRecords.empty()) return;
    if (!ControlsDisabled()) beginRemoveRows({}, 0, RecordCount() - 1);
    FRecords.clear();
    FRecNo = -1;
    if (!ControlsDisabled()) endRemoveRows();
}

int TMemDataSet::Append() {
    const int at = RecordCount();
    if (!ControlsDisabled()) beginInsertRows({}, at, at);
    FRecords.emplace_back(FFields.size());
    // Set before endInsertRows, so a view that reacts to the signal already finds the new record
    // current.
    FRecNo = at;
    if (!ControlsDisabled()) endInsertRows();
    return at;
}

QVariant TMemDataSet::Value(int ARecord, int AField) const {
    // A negative position becomes a huge size_t, so at() throws for it as well.
    return FRecords.at(static_cast<size_t>(ARecord)).at(static_cast<size_t>(AField));
}

QVariant TMemDataSet::FieldValue(int ARecord, const QString& AFieldName) const {
    const int f = FieldIndex(AFieldName);
    if (f < 0) throw std::out_of_range("TMemDataSet: no field " + AFieldName.toStdString());
    return Value(ARecord, f);
}

void TMemDataSet::SetValue(int ARecord, int AField, const QVariant& AValue) {
    // The value is stored as given; it is not checked against the field's DataType.
    FRecords.at(static_cast<size_t>(ARecord)).at(static_cast<size_t>(AField)) = AValue;
    if (!ControlsDisabled()) emit dataChanged(index(ARecord, AField), index(ARecord, AField));
}

void TMemDataSet::SetRecNo(int ARecord) {
    if (ARecord < 0 || ARecord >= RecordCount())
        throw std::out_of_range("TMemDataSet: no record " + std::to_string(ARecord));
    FRecNo = ARecord;
}

void TMemDataSet::DisableControls() {
    // Only the outermost call opens the reset; nested ones just count.
    if (FDisableCount++ == 0) beginResetModel();
}

void TMemDataSet::EnableControls() {
    // A surplus call is ignored, so endResetModel is not called without its begin.
    if (FDisableCount > 0 && --FDisableCount == 0) endResetModel();
}

int TMemDataSet::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RecordCount();
}

int TMemDataSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FieldCount();
}

QVariant TMemDataSet::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RecordCount() || index.column() >= FieldCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const QVariant& v = FRecords[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    // Only the display text is formatted; the edit role still gets the QDateTime itself.
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v;
}

QVariant TMemDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= FieldCount())
        return {};
    return FFields[static_cast<size_t>(section)].FieldName;
}
