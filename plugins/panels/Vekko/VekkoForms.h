#pragma once
// The windows of TPluginVekko: the ticker pane (three cards over the reply loaded into a memory
// dataset), the headline table with its group column and the detail card of one headline with
// the button to its source article.
#include "FeaturePlugin.h"
#include "VekkoTicker.h"

#include <QAbstractTableModel>
#include <QString>

class QTableView;
class TGridCardView;
class TMemDataSet;
class TEditItemDelegate;

enum : int { C_VEKKO_CMD_TICKER = 0, C_VEKKO_CMD_TABLE = 1, C_VEKKO_CMD_DETAIL = 2 };

// The request text of a command for the user level AUserLv (AID: the headline of the detail);
// empty for an unknown command.
QString VekkoRequest(int ACmd, int AUserLv, int AID = 0);
// The text the cached reply is looked up by: the ticker and the table write the level as 16, the
// detail uses its request text.
QString VekkoCacheText(int ACmd, int AUserLv, int AID = 0);

struct TVekkoTableRec {
    int ID = 0, TableID = 0, ArtID = 0;
    QString Title;
    int ImportID = 0, More = 0;
};
void VekkoParseTableRow(TVekkoTableRec* ARow, const QString& ARowText);

struct TVekkoDetailRec {
    QString Title, Source;
    double CDate = 0;  // 0 when it does not convert
    QString Info, Plate1, Plate2;
    int ID = 0;  // the source article
    QString StockList;
};
void VekkoParseDetailRow(TVekkoDetailRec* ARow, const QString& ARowText);

// The headlines held in the ticker's dataset, in its order.
std::vector<TVekkoTickerRow> VekkoTickerRows(const TMemDataSet& ADataSet);

// ---------------------------------------------------------------------------------------------

class TfmGrdVekko : public TPluginStockFormBase, public IPluginGrid {
    Q_OBJECT
public:
    explicit TfmGrdVekko(QWidget* AOwner = nullptr);
    ~TfmGrdVekko() override;

    // The three cards' lines, written by the ticker step.
    class TCardSource : public TCustomDataSourceBase {
    public:
        using TCustomDataSourceBase::TCustomDataSourceBase;
        int GetRecordCount() const override { return 3; }
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
        void SetCard(int ACard, const TVekkoCard& AValue);
        QString Line(int ACard, int ALine) const;

    private:
        QString FLines[3][3];
    };

    TMemDataSet* md1 = nullptr;
    TCardSource* Cards = nullptr;
    TGridCardView* grdcv1 = nullptr;

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;

private:
    TGridStyle FGreySong;  // the middle card's style, from the data module's text styles
};

class TfmVekkoTable : public TPluginStockFormBase, public IPluginTable {
    Q_OBJECT
public:
    enum : int { tagMore = 1, tagTitle = 2 };
    class TVekkoDataSource : public TCustomDataSource_JMWV1<TVekkoTableRec> {
    public:
        using TCustomDataSource_JMWV1<TVekkoTableRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
        // Merges the group cells of neighbouring rows of one group.
        void DataChanged() override;
        QTableView* View = nullptr;
    };

    explicit TfmVekkoTable(QWidget* AOwner = nullptr);
    ~TfmVekkoTable() override;

    TVekkoDataSource* dsVekkoTable = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void LoadConfig() override;
    void SaveConfig() override;
    void DoChangeScrollBarSize() override;
    // What a double-click on a row does: the detail of its headline.
    void OpenDetail(int ARecordIndex);
};

class TfmVekkoDetail : public TPluginForm, public IPluginDetail {
    Q_OBJECT
public:
    class TVekkoDetailDataSource : public TCustomDataSource_JMWV1<TVekkoDetailRec> {
    public:
        using TCustomDataSource_JMWV1<TVekkoDetailRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };

    // The card of the shown headline, one row per field (the row captions stand in the
    // vertical header), so that a row can take an editor of its own.
    class TCardRows : public QAbstractTableModel {
    public:
        TCardRows(TVekkoDetailDataSource* ASource, QObject* AParent);
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation,
                            int role = Qt::DisplayRole) const override;
        void Refresh();

    private:
        TVekkoDetailDataSource* FSource;
    };

    // Rows in display order with their field numbers.
    static constexpr int C_Rows = 8;
    static const int RowItem[C_Rows];
    static const char* const RowCaption[C_Rows];
    static constexpr int C_ArticleRow = 7;  // "原文"
    static constexpr int C_InfoRow = 3;     // "摘要", three lines high

    explicit TfmVekkoDetail(QWidget* AOwner = nullptr);
    ~TfmVekkoDetail() override;

    TVekkoDetailDataSource* ds = nullptr;
    TCardRows* Rows = nullptr;
    QTableView* grdcvgrd1CardView1 = nullptr;
    TEditItemDelegate* ArticleButton = nullptr;

    void DataChanged();
    // The "原文" button: the source article of the shown headline.
    void OpenArticle();
    void DoChangeScrollBarSize() override;
};

extern TfmGrdVekko* fmGrdVekko;
extern TfmVekkoTable* fmVekkoTable;
extern TfmVekkoDetail* fmVekkoDetail;

// Runs a command of the plug-in's instance; nothing while the plug-in is gone.
int VekkoCallCmd(int ACmd, void* AData, int ALen);
