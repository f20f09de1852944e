#pragma once
// The windows of the hot-sector panels: the pane of leading sectors with their movement
// phrases, the docked sector table "热点直击", the docked sector detail "相关信息" (the sector's
// figures and its articles), and the pane of research-report titles.
#include "FeaturePlugin.h"
#include "PanelForms.h"

#include <QPointer>
#include <QString>

class QTableView;
class TGridCardView;

// The movement phrase of a pane card: by the band of the gain ARiseRange (percent) and the
// card's record index. Empty for a gain of 0.
QString NeskarPhrase(double ARiseRange, int ARecordIndex);

class TfmNeskarGrid : public TPluginForm, public IPluginGrid {
    Q_OBJECT
public:
    struct TRec {
        QString Code, Name;
        double RiseRange = 0;
    };
    enum : int { tagName = 1, tagRise = 2, tagPhrase = 3 };
    class TcustDataSource : public TCustomDataSource_JMWV1<TRec> {
    public:
        using TCustomDataSource_JMWV1<TRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };
    static void ParseRow(TRec* ARow, const QString& AText);

    explicit TfmNeskarGrid(QWidget* AOwner = nullptr);
    ~TfmNeskarGrid() override;
    void DoChangeScrollBarSize() override;
    // A double-click on a card: the left button opens the sector table.
    void CardDblClick(int ARecord, Qt::MouseButton AButton);

    TcustDataSource* ds = nullptr;
    TGridCardView* grdcvgrd1CardView1 = nullptr;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};

class TfmNeskarTable : public TPluginStockFormBase {
    Q_OBJECT
public:
    struct TRec {
        QString Code, Name;
        double Rise = 0;
        QString Name1, Name2;
    };
    enum : int { tagName = 1, tagRise = 2, tagName1 = 3 };
    class TcustDataSource : public TCustomDataSource_JMWV1<TRec> {
    public:
        using TCustomDataSource_JMWV1<TRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };
    static void ParseRow(TRec* ARow, const QString& AText);

    explicit TfmNeskarTable(QWidget* AOwner = nullptr);
    ~TfmNeskarTable() override;
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;
    void LoadConfig() override;
    void SaveConfig() override;
    // A double-click on a row: the sector's detail and its articles.
    void RowDblClick(int ARecord);

    TcustDataSource* ds = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;
};

class TfmNeskarDetail : public TPluginStockFormBase {
    Q_OBJECT
public:
    struct TRec {
        QString Code, Name;
        double Rise = 0;
        int RiCnt = 0;  // stocks up
        int FlCnt = 0;  // stocks down
    };
    struct TRecArt {
        int Tbl = 0;
        int ID = 0;
        QString Title;
        double AppendDate = 0;  // date-time; 0 when unknown
    };
    enum : int { tagName = 1, tagRise = 2, tagRiCnt = 3, tagFlCnt = 4 };
    enum : int { tagArtDate = 1, tagArtTitle = 2 };
    class TcustDataSource : public TCustomDataSource_JMWV1<TRec> {
    public:
        using TCustomDataSource_JMWV1<TRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };
    class TcustArtDataSource : public TCustomDataSource_JMWV1<TRecArt> {
    public:
        using TCustomDataSource_JMWV1<TRecArt>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };
    static void ParseRow(TRec* ARow, const QString& AText);
    static void ParseArtRow(TRecArt* ARow, const QString& AText);
    // The article date cell: the time for today's articles, month and day otherwise.
    static QString ArtDateText(double ADate, double ANow);

    explicit TfmNeskarDetail(QWidget* AOwner = nullptr);
    ~TfmNeskarDetail() override;
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    bool GetCardStyle(int ColIndex, int RecordIndex, TGridStyle*& AStyle);
    void DoChangeScrollBarSize() override;
    void LoadConfig() override;
    void SaveConfig() override;
    // A double-click on an article: that article through the article plug-in.
    void ArticleDblClick(int ARecord);

    TcustDataSource* ds = nullptr;
    TcustArtDataSource* dsArt = nullptr;
    TGridCardView* grdcvgrd2CardView1 = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;
};

class TfmNeskar_Neskar : public TPluginStockFormBase, public IPluginGrid {
    Q_OBJECT
public:
    using TRec = TTitleCardRec;  // ID: the report the card opens
    using TcustDataSource = TTitleCardSource;
    enum : int { tagTit1 = TTitleCardSource::tagTit1, tagTit2, tagTit3 };
    static void ParseRow(TRec* ARow, const QString& AText) { TTitleCardSource::ParseRow(ARow, AText); }

    explicit TfmNeskar_Neskar(QWidget* AOwner = nullptr);
    ~TfmNeskar_Neskar() override;
    void DoChangeScrollBarSize() override;
    // A double-click on a card: the report in the skinned article page.
    void CardDblClick(int ARecord);

    TcustDataSource* ds = nullptr;
    TGridCardView* grdcvgrd1CardView1 = nullptr;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};

// Follow the plug-ins' window fields; each clears itself when its window goes.
extern QPointer<TfmNeskarGrid> fmNeskarGrid;
extern QPointer<TfmNeskarTable> fmNeskarTable;
extern QPointer<TfmNeskarDetail> fmNeskarDetail;
extern QPointer<TfmNeskar_Neskar> fmNeskar_Neskar;
