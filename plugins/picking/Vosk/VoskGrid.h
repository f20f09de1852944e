#pragma once
// The diagnoser's docked panel: a titled table of the day's diagnosed pool, filled by the
// plug-in's pool command. The table holds its own cells (no data source behind it).
#include "PluginBase.h"
#include "VoskCore.h"

#include <QImage>

class QLabel;
class QStandardItemModel;
class QTableView;

class TfmVoskGrid : public TPluginStockFormBase, public IPluginGrid {
    Q_OBJECT
public:
    enum TColumn : int { colCode, colName, colDate, colRise, colPool, colCount };

    explicit TfmVoskGrid(QWidget* AOwner = nullptr);
    ~TfmVoskGrid() override;

    // Replaces the rows by these, in their order; ANames holds each row's name (empty when the
    // code table does not know the code).
    void SetRows(const std::vector<TVoskPoolRow>& ARows, const std::vector<QString>& ANames);
    int RowCount() const;
    // The shown text of a cell.
    QString CellText(int ARow, int ACol) const;

    void DoChangeScrollBarSize() override;

    QLabel* cxgrpbx1 = nullptr;
    QTableView* cxGrid1TableView1 = nullptr;

    // The header strip's picture, below the program folder.
    static constexpr const char* kSubHeader = "skins/ColumnSkin/SubHeader.bmp";

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void Place();
    QStandardItemModel* FModel = nullptr;
    QImage FSubHeader;
};
