#pragma once
// The buy-point and sell-point pool window of the trading tool: two lists side by side, each
// under its title. Double-clicking a stock hands it to the search bar. The tool itself neither
// opens nor fills it; whoever does fills DS1 and DS2 and calls their DataChanged.
#include "FeaturePlugin.h"

class QLabel;
class QTableView;

// The time cell of the pool lists: month, day, hour and minute; empty for 0.
QString MibbetTimeText(double AValue);

class TfmMibbetList : public TPluginStockFormBase {
    Q_OBJECT
public:
    enum : int { tagCode = 1, tagName = 2, tagDate = 3, tagPrice = 4 };

    struct TRec {
        QString Code;
        QString Name;
        uint8_t Market = 0;
        double TDate = 0;  // date-time value
        float Price = 0;
    };

    class TcustDataSource : public TCustomDataSource_JMWV1<TRec> {
    public:
        using TCustomDataSource_JMWV1<TRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };

    explicit TfmMibbetList(QWidget* AOwner = nullptr);
    ~TfmMibbetList() override;

    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QTableView* grd1TableView1 = nullptr;
    QTableView* grd2TableView1 = nullptr;
    TcustDataSource* DS1 = nullptr;
    TcustDataSource* DS2 = nullptr;

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;
    // What a double-click on record ARecordIndex of AView's list does: that stock in the search
    // bar (nothing when it is not loaded).
    void ShowInSearchBar(QTableView* AView, int ARecordIndex);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QTableView* MakeGrid(const char* AName, TcustDataSource* ASource, int ADateWidth);
    void LayoutChildren();
};
