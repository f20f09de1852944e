#pragma once
// TfmDruneGrid: the picker's docked panel. Its table shows the day's picked stocks (the reply of
// "sp_jmw_Free 2", refreshed every two minutes); it also holds the five pool lists that the
// plug-in's pool commands work on.
#include <QStringList>

#include "DrunePools.h"
#include "PluginBase.h"

class QLabel;
class QTableWidget;

class TfmDruneGrid : public TPluginStockFormBase, public IPluginGrid {
    Q_OBJECT
public:
    explicit TfmDruneGrid(QWidget* AOwner = nullptr);
    ~TfmDruneGrid() override;

    // Replaces the table's rows by the reply's records, in reply order.
    void FillPool(const QString& AReply, IDruneStore* AStore);

    QLabel* cxgrpbx1 = nullptr;
    QTableWidget* cxGrid1TableView1 = nullptr;
    TDrunePools Pools;  // DS, Captions, Dates
    QStringList sl;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QImage FSubHeader;  // the header strip's skin picture, read once
};
