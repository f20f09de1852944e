/*
 * Stores the values of a grid view record by record and tells the base class when the number of
 * records changes. A record holds only as many values as were set up to its highest item, and
 * reading beyond them gives null, so new columns need no refilling. BeginUpdate and EndUpdate
 * enclose many changes in one record-count change.
 */
#include "UnboundDataSource.h"

#include <stdexcept>

TUnboundDataSource::TUnboundDataSource(QObject* parent) : TCustomDataSourceBase(parent) {}

TUnboundDataSource::~TUnboundDataSource() = default;

void TUnboundDataSource::SetRecordCount(int ACount) {
    // A negative count is taken as 0; a smaller count drops records from the end.
    const size_t n = ACount > 0 ? static_cast<size_t>(ACount) : 0;
    if (n == FValues.size()) return;
    BeginRecordCountChange();
    FValues.resize(n);
    EndRecordCountChange();
}

int TUnboundDataSource::AppendRecord() {
    BeginRecordCountChange();
    FValues.emplace_back();
    EndRecordCountChange();
    return GetRecordCount() - 1;
}

QVariant TUnboundDataSource::Value(int ARecord, int AItem) const {
    const auto& rec = FValues.at(static_cast<size_t>(ARecord));
    // Tested against the columns, not the stored values: an existing column without a value is
    // null, an unknown one throws.
    if (AItem < 0 || AItem >= ItemCount())
        throw std::out_of_range("TUnboundDataSource: no item " + std::to_string(AItem));
    return static_cast<size_t>(AItem) < rec.size() ? rec[static_cast<size_t>(AItem)] : QVariant();
}

void TUnboundDataSource::SetValue(int ARecord, int AItem, const QVariant& AValue) {
    auto& rec = FValues.at(static_cast<size_t>(ARecord));
    if (AItem < 0 || AItem >= ItemCount())
        throw std::out_of_range("TUnboundDataSource: no item " + std::to_string(AItem));
    // Setting item 3 of an empty record makes four values, the first three null.
    if (rec.size() <= static_cast<size_t>(AItem)) rec.resize(static_cast<size_t>(AItem) + 1);
    rec[static_cast<size_t>(AItem)] = AValue;
    if (!Updating()) {
        const QModelIndex i = index(ARecord, AItem);
        emit dataChanged(i, i);
    }
}

void TUnboundDataSource::BeginUpdate() {
    if (FUpdateCount++ == 0) BeginRecordCountChange();
}

void TUnboundDataSource::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) EndRecordCountChange();
}

QVariant TUnboundDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    // The grid asks by column tag, so the tag is mapped to a position first. Unlike Value, an
    // unknown record or column gives null here instead of an exception.
    const int item = ColumnOfTag(AColumnTag);
    const auto& rec = FValues[static_cast<size_t>(ARecordIndex)];
    return item >= 0 && static_cast<size_t>(item) < rec.size() ? rec[static_cast<size_t>(item)] : QVariant();
}
