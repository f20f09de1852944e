#pragma once
// The windows of TPluginVekko: the ticker pane (three cards moving on through the ticker reply),
// the headline table with its group column (both column tables) and the detail card of one
// headline with the button to its source article.
#include "ColumnGrid.h"
#include "VekkoTicker.h"

#include <QAbstractTableModel>
#include <QString>

class QTableView;
class TMemDataSet;
class TEditItemDelegate;

enum : int { C_VEKKO_CMD_TICKER = 0, C_VEKKO_CMD_TABLE = 1, C_VEKKO_CMD_DETAIL = 2 };

// The request text of a command for the user level AUserLv (AID: the headline of the detail);
// empty for an unknown command.
QString VekkoRequest(int ACmd, int AUserLv, int AID = 0);
// The text the cached reply is looked up by: the ticker and the table write the level as 16, the
// detail uses its request text.
QString VekkoCacheText(int ACmd, int AUserLv, int AID = 0);

// The ticker reply loaded as the server sends it, and its headlines in its order.
TMemDataSet* NewVekkoTickerSet(QObject* AParent);
std::vector<TVekkoTickerRow> VekkoTickerRows(const TMemDataSet& ADataSet);

// ---------------------------------------------------------------------------------------------
// Column windows (grid 0 of each)

// The ticker pane: three cards of three lines, coloured by their group (bullish, neutral,
// bearish).
TColumnGridForm* NewVekkoPane();
// Shows the cards of one ticker step (in pane order).
void SetVekkoCards(TColumnGridForm* APane, const TVekkoCard (&ACards)[3]);

// The headline table: a group column whose cells merge over neighbouring rows of one group, and
// the titles; a double-click asks for the headline's detail.
TColumnGridForm* NewVekkoTable();
inline constexpr const char* C_VEKKO_TABLE = "fmVekkoTable";

// ---------------------------------------------------------------------------------------------

// The detail card of one headline: one row per field, the row captions in the vertical header,
// so that the source row can take the button to the headline's article.
class TfmVekkoDetail : public TPluginForm, public IPluginDetail {
    Q_OBJECT
public:
    // The card of the shown headline, one row per shown column of the headline's table.
    class TCardRows : public QAbstractTableModel {
    public:
        TCardRows(TColumnDataSource* ASource, QObject* AParent);
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation,
                            int role = Qt::DisplayRole) const override;
        void Refresh();

    private:
        TColumnDataSource* FSource;
    };

    static constexpr int C_ArticleRow = 7;  // "原文"
    static constexpr int C_InfoRow = 3;     // "摘要", three lines high

    explicit TfmVekkoDetail(QWidget* AOwner = nullptr);
    ~TfmVekkoDetail() override;

    TColumnDataSource* ds = nullptr;
    TCardRows* Rows = nullptr;
    QTableView* grdcvgrd1CardView1 = nullptr;
    TEditItemDelegate* ArticleButton = nullptr;

    // Shows the headline of a detail reply.
    void Fill(const QString& AText);
    // The "原文" button: the source article of the shown headline.
    void OpenArticle();
    void DoChangeScrollBarSize() override;
};

extern TfmVekkoDetail* fmVekkoDetail;

// Runs a command of the plug-in's instance; nothing while the plug-in is gone.
int VekkoCallCmd(int ACmd, void* AData, int ALen);
