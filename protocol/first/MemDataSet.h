#pragma once
// A small in-memory dataset: typed fields in a fixed order, records of values that may be null,
// a current record, and control updates that can be held back while it is refilled. It is a
// table model, so a grid can show it directly. Reply text is loaded into it with FillGridDB.
#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

enum class TFieldType : uint8_t { ftString, ftInteger, ftFloat, ftBCD, ftDateTime, ftBoolean };

struct TFieldDef {
    QString FieldName;
    TFieldType DataType = TFieldType::ftString;
    // A field the dataset computes itself: loading skips it, and it takes no text field.
    bool Calculated = false;
};

class TMemDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMemDataSet(QObject* parent = nullptr);
    ~TMemDataSet() override;

    // Fields are defined before records are added; returns the field's position.
    int AddField(const QString& AName, TFieldType AType, bool ACalculated = false);
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    const TFieldDef& Field(int AIndex) const { return FFields.at(static_cast<size_t>(AIndex)); }
    // Position of the field named AName without regard to ASCII case; -1 when none.
    int FieldIndex(const QString& AName) const;

    int RecordCount() const { return static_cast<int>(FRecords.size()); }
    bool IsEmpty() const { return FRecords.empty(); }
    // Removes every record (what closing and reopening a memory dataset does).
    void Clear();
    // A record of null values at the end; it becomes the current record. Returns its position.
    int Append();
    // Null is an invalid QVariant. std::out_of_range for a record or field that does not exist.
    QVariant Value(int ARecord, int AField) const;
    QVariant FieldValue(int ARecord, const QString& AFieldName) const;
    void SetValue(int ARecord, int AField, const QVariant& AValue);

    // Current record: -1 when there is none.
    int RecNo() const { return FRecNo; }
    void First() { FRecNo = FRecords.empty() ? -1 : 0; }
    void SetRecNo(int ARecord);

    // While controls are disabled the grids are not told of changes; the last EnableControls
    // tells them once. Calls nest.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TFieldDef> FFields;
    std::vector<std::vector<QVariant>> FRecords;
    int FRecNo = -1;
    int FDisableCount = 0;
};
