#pragma once
// The position controller of the trading tool: a list of days with the market's trend and the
// advised share of money in stocks; double-clicking a day shows its advice and a pie of stocks
// against cash. The tool itself neither opens nor fills it; whoever does fills its data source
// and calls DataChanged.
#include "FeaturePlugin.h"
#include "MemDataSet.h"

class QLabel;
class QTableView;
class QTextEdit;

// A pie over the fields "V" (value) and "Cap" (category) of a memory dataset: a caption outside
// each slice with the category and its share; the first slice yellow, the second red.
class TMibbetPie : public QWidget {
    Q_OBJECT
public:
    TMibbetPie(TMemDataSet* AData, QWidget* AParent);
    ~TMibbetPie() override;
    // The caption of record ARecord: "Cap: 12.3%"; empty when there is no positive total.
    QString SliceCaption(int ARecord) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    double Total() const;
    TMemDataSet* FData;
};

class TfmMibbetKZB : public TPluginStockFormBase {
    Q_OBJECT
public:
    enum : int { tagDate = 1, tagTrend = 2, tagCond = 3, tagIlvo = 4 };

    struct TRec1 {
        double Date = 0;  // date-time value
        QString Trend;
        QString Cond;
        QString Info;
        float Va = 0;  // per cent of the money in stocks
        float Ilvo = 0;
    };

    class TcustDataSource1 : public TCustomDataSource_JMWV1<TRec1> {
    public:
        using TCustomDataSource_JMWV1<TRec1>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };

    explicit TfmMibbetKZB(QWidget* AOwner = nullptr);
    ~TfmMibbetKZB() override;

    QLabel* lbl18 = nullptr;
    QTableView* grd1TableView1 = nullptr;
    TcustDataSource1* ds = nullptr;
    TMemDataSet* dxMemData1 = nullptr;
    TMibbetPie* cxGrid1 = nullptr;
    QTextEdit* redt1 = nullptr;
    QWidget* pnl1 = nullptr;

    void DoChangeScrollBarSize() override;
    // What a double-click on record ARecordIndex does: its advice in the text box and its split in
    // the pie.
    void ShowDay(int ARecordIndex);

private:
    void BuildPositionTable();
};
