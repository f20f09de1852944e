#pragma once
// The windows of the sector fund-flow plug-in: the pane of net inflows over 1, 3, 5 and 7 days,
// the docked sector table of one period (both column tables), and the chart window with two
// money-flow charts (sectors above, the stocks of one sector below).
#include "ColumnGrid.h"
#include "IlvoViewGraphics.h"

#include <QString>
#include <memory>

// The pane of net inflows and the docked sector table of one period, each a column table (grid 0).
TColumnGridForm* NewWurraPane();
TColumnGridForm* NewWurraTable();
inline constexpr const char* C_WURRA_TABLE = "fmWurraTable";
// The table's captions of its three number columns (inflow, outflow, net inflow) for a period of
// ADays days.
void SetWurraPeriod(TColumnGridForm* ATable, int ADays);

class TfmWurraNewForm : public TPluginForm {
    Q_OBJECT
public:
    explicit TfmWurraNewForm(QWidget* AOwner = nullptr);
    ~TfmWurraNewForm() override;

    // A double-click on a sector name of the upper chart asks for that sector's stocks; on a
    // stock name of the lower chart it hands the stock to the search bar (when one is loaded).
    void NameDblClick(int AX, int AY);
    // Rows of a chart reply (the upper chart's rows carry no market; the lower chart's do); a
    // row without its end mark ends the list, and the refusal goes to the framework log.
    static std::vector<TIlvoViewDataRec> ParseRows(const QString& AText, bool AWithMarket);

    std::unique_ptr<TIlvoViewDataPainter> tvd;        // sectors
    std::unique_ptr<TIlvoViewDataPainter> tvdDetail;  // the stocks of one sector

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void PlacePainters();
};

// The chart window; null while closed.
extern TfmWurraNewForm* fmWurraNewForm;
