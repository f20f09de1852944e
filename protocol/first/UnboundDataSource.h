#pragma once
// The data of an unbound grid view: the values live in the grid's own data controller, record
// by record, one value per item (column), rather than in the window's row records. A table or
// card view shows it like any other data source; its columns are added with AddColumn.
#include "cxGridExt.h"

#include <QVariant>
#include <vector>

class TUnboundDataSource : public TCustomDataSourceBase {
    Q_OBJECT
public:
    explicit TUnboundDataSource(QObject* parent = nullptr);
    ~TUnboundDataSource() override;

    // Items of a record: the columns.
    int ItemCount() const { return columnCount(); }

    int GetRecordCount() const override { return static_cast<int>(FValues.size()); }
    // Records added at the end hold null values.
    void SetRecordCount(int ACount);
    int AppendRecord();  // returns its position
    // Value of item AItem (a column position) of a record; null is an invalid QVariant.
    // std::out_of_range for a record or item that does not exist.
    QVariant Value(int ARecord, int AItem) const;
    void SetValue(int ARecord, int AItem, const QVariant& AValue);

    // Changes between BeginUpdate and the matching EndUpdate reach the grids once, at the end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;

private:
    std::vector<std::vector<QVariant>> FValues;
    int FUpdateCount = 0;
};
