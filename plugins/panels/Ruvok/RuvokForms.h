#pragma once
// The windows of the stock-index futures plug-in: the pane (a menu of three entries), the
// futures quote table "股指期货" with the information site's index-futures page below it, and
// the two article lists "期指研报" and "期指学院".
#include "FeaturePlugin.h"
#include "PanelForms.h"

#include <QPointer>
#include <QString>
#include <QUrl>

class QSplitter;
class QTableView;
class QWebEngineView;
class TGridCardView;

class TfmRuvokGrid : public TPluginStockFormBase, public IPluginGrid {
    Q_OBJECT
public:
    using TRec = TTitleCardRec;  // ID: the window the card opens, 1, 2 or 3
    using TcustDataSource = TTitleCardSource;
    enum : int { tagTit1 = TTitleCardSource::tagTit1, tagTit2, tagTit3 };
    static void ParseRow(TRec* ARow, const QString& AText) { TTitleCardSource::ParseRow(ARow, AText); }

    explicit TfmRuvokGrid(QWidget* AOwner = nullptr);
    ~TfmRuvokGrid() override;
    void DoChangeScrollBarSize() override;
    // A double-click on card ARecord: the window its ID names.
    void CardDblClick(int ARecord);

    TcustDataSource* ds = nullptr;
    TGridCardView* grdcvgrd1CardView1 = nullptr;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};

class TfmRuvok_Index : public TPluginStockFormBase {
    Q_OBJECT
public:
    struct TRec {
        QString Code, Name;
        double LastPrice = 0, Open = 0, High = 0, Low = 0, YClose = 0;
        double Rise = 0;       // LastPrice - YClose
        double RiseRange = 0;  // percent of YClose; 0 without one
    };
    enum : int {
        tagCode = 1,
        tagName = 2,
        tagLast = 3,
        tagRise = 4,
        tagOpen = 5,
        tagHigh = 6,
        tagLow = 7,
        tagYClose = 8,
        tagRiseRange = 9
    };
    class TcustDataSource : public TCustomDataSource_JMWV1<TRec> {
    public:
        using TCustomDataSource_JMWV1<TRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };
    static void ParseRow(TRec* ARow, const QString& AText);
    // The index-futures page of the information site.
    static QUrl PageUrl();

    explicit TfmRuvok_Index(QWidget* AOwner = nullptr);
    ~TfmRuvok_Index() override;
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;
    void LoadConfig() override;
    void SaveConfig() override;

    TcustDataSource* ds = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;
    QSplitter* spl1 = nullptr;
    QWebEngineView* wb1 = nullptr;
};

// The report and school lists: one shape, each its own class for its own window variable.
class TfmRuvokArticles : public TPluginStockFormBase {
    Q_OBJECT
public:
    struct TRec {
        int ID = 0;
        double AppendDate = 0;  // date-time; 0 when unknown
        QString Title;
    };
    enum : int { tagDate = 1, tagTitle = 2 };
    class TcustDataSource : public TCustomDataSource_JMWV1<TRec> {
    public:
        using TCustomDataSource_JMWV1<TRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };
    static void ParseRow(TRec* ARow, const QString& AText);

    TfmRuvokArticles(const QString& ACaption, const QString& AName, QWidget* AOwner);
    ~TfmRuvokArticles() override;
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;
    void LoadConfig() override;
    void SaveConfig() override;
    // A double-click on a row: its article through the article plug-in.
    void RowDblClick(int ARecord);

    TcustDataSource* ds = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;
};

class TfmRuvok_QZYB : public TfmRuvokArticles {
    Q_OBJECT
public:
    explicit TfmRuvok_QZYB(QWidget* AOwner = nullptr);
};

class TfmRuvok_QZXY : public TfmRuvokArticles {
    Q_OBJECT
public:
    explicit TfmRuvok_QZXY(QWidget* AOwner = nullptr);
};

extern QPointer<TfmRuvokGrid> fmRuvokGrid;  // follows the plug-in's pane field
extern TfmRuvok_Index* fmRuvok_Index;
extern TfmRuvok_QZYB* fmRuvok_QZYB;
extern TfmRuvok_QZXY* fmRuvok_QZXY;
