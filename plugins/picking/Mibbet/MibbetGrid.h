#pragma once
// The trading tool's docked panel: the stocks that just gave a buy point, one row per record of
// the pool reply, under a caption box and a header strip. The table holds its own cells; the
// plug-in rewrites them on every reply.
#include "FeaturePlugin.h"

#include <QPixmap>
#include <QString>
#include <vector>

class QLabel;
class QTableWidget;

// One record of the pool reply: code, market (1 Shanghai, 2 Shenzhen), the buy-point day as
// yyyymmdd and the rise since then in percent.
struct TMibbetPoolRow {
    QString Code;
    int Market = 0;
    int BDate = 0;
    double Rise = 0;
};

// The records of a pool reply, each ending with "ГΕ", in reply order; a field that is not a
// number reads as 0. A malformed row or text after the last record that is not blank ends the
// list with the records before it, and the refusal goes to the framework log.
std::vector<TMibbetPoolRow> MibbetParsePool(const QString& AText);
// "累积涨幅": one decimal and a literal percent sign, the value as it is (12.34 -> "12.3%").
QString MibbetRiseText(double ARise);
// The name of ACode in the local code table of AMarket (1 or 2), under the table's read lock;
// empty for another market, a missing table or an unknown code.
QString MibbetStockName(const QString& ACode, int AMarket);

class TfmMibbetGrid : public TPluginStockFormBase, public IPluginGrid {
    Q_OBJECT
public:
    enum : int { colCode, colName, colRise, colBPoint, colCount };
    static constexpr int CaptionHeight = 21;

    explicit TfmMibbetGrid(QWidget* AOwner = nullptr);
    ~TfmMibbetGrid() override;

    // Replaces the rows by those of a pool reply.
    void ShowPool(const QString& AText);

    QLabel* grpbx1 = nullptr;
    QTableWidget* cxGrid1TableView1 = nullptr;

    void DoChangeScrollBarSize() override;
    // The header strip's picture: skins/ColumnSkin/SubHeader.bmp of the program folder.
    static QString SubHeaderFile();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void LayoutChildren();
    QPixmap FSubHeader;
};
