#pragma once
// The windows of the sector fund-flow plug-in: the pane of net inflows over 1, 3, 5 and 7 days,
// the docked sector table of one period, and the chart window with two money-flow charts
// (sectors above, the stocks of one sector below).
#include "FeaturePlugin.h"
#include "IlvoViewGraphics.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>

class QTableView;
class TGridCardView;

class TfmWurraGrid : public TPluginForm, public IPluginGrid {
    Q_OBJECT
public:
    struct TRec {
        QString Tit1;
        double Ri = 0;  // net inflow, yuan
        int ID = 0;     // the period in days
    };
    enum : int { tagTit1 = 0, tagDays = 1, tagRi = 2 };
    class TcustDataSource : public TCustomDataSource_JMWV1<TRec> {
    public:
        using TCustomDataSource_JMWV1<TRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };
    static void ParseRow(TRec* ARow, const QString& AText);

    explicit TfmWurraGrid(QWidget* AOwner = nullptr);
    ~TfmWurraGrid() override;
    void DoChangeScrollBarSize() override;
    // A double-click on card ARecord: the table of its period (the first card also the chart).
    void CardDblClick(int ARecord);

    TcustDataSource* ds = nullptr;
    TGridCardView* grdcvgrd1CardView1 = nullptr;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};

class TfmWurraTable : public TPluginStockFormBase {
    Q_OBJECT
public:
    struct TRec {
        QString Code, Name;
        double Num1 = 0;  // net inflow
        double Nin = 0;   // inflow
        double NOut = 0;  // outflow
    };
    enum : int { tagName = 1, tagNin = 2, tagNOut = 3, tagNum1 = 4 };
    class TcustDataSource : public TCustomDataSource_JMWV1<TRec> {
    public:
        using TCustomDataSource_JMWV1<TRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
        QVariant headerData(int section, Qt::Orientation orientation,
                            int role = Qt::DisplayRole) const override;
        void SetCaption(int ATag, const QString& ACaption);

    private:
        QHash<int, QString> FCaptions;  // captions the replies set, by tag
    };
    static void ParseRow(TRec* ARow, const QString& AText);

    explicit TfmWurraTable(QWidget* AOwner = nullptr);
    ~TfmWurraTable() override;
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;
    void LoadConfig() override;
    void SaveConfig() override;
    // The period's captions of the three number columns (inflow, outflow, net inflow).
    void SetPeriodCaptions(int ADays);
    // A double-click on a row: the chart window, made when missing and brought to the front.
    void RowDblClick();

    TcustDataSource* ds = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;
};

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

// The pane and the table are held by the plug-in's window fields; these follow them and clear
// themselves when the window goes.
extern QPointer<TfmWurraGrid> fmWurraGrid;
extern QPointer<TfmWurraTable> fmWurraTable;
extern TfmWurraNewForm* fmWurraNewForm;
