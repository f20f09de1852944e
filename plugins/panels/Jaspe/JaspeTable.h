#pragma once
// The expert team's table: the time and title of each of the team's latest articles; a
// double-click opens the article through the article plug-in.
#include "FeaturePlugin.h"

#include <QString>

class QTableView;

struct TJaspeRec {
    int ID = 0;             // the article's number
    double AppendDate = 0;  // date-time; 0 when the reply's text does not convert
    QString Summary, Title;
    int Tag1 = 0, Tag2 = 0;
};

// The request text for the user level AUserLv, and the text its cached reply is kept under.
QString JaspeRequest(int AUserLv);
QString JaspeCacheText();
void JaspeParseRow(TJaspeRec* ARow, const QString& ARowText);
// The time cell: "HH:NN" for an article of ANow's day, "MM-DD" for an older one, empty for 0.
QString JaspeDateText(double AAppendDate, double ANow);

// The article table of the server's tables that holds the team's articles.
constexpr int C_JASPE_ARTICLE_TBL = 6;

class TfmJaspeTable : public TPluginStockFormBase, public IPluginTable {
    Q_OBJECT
public:
    enum : int { tagDate = 1, tagName = 2, tagTitle = 3 };

    class TCustDataSource : public TCustomDataSource_JMWV1<TJaspeRec> {
    public:
        using TCustomDataSource_JMWV1<TJaspeRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };

    explicit TfmJaspeTable(QWidget* AOwner = nullptr);
    ~TfmJaspeTable() override;

    TCustDataSource* ds = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void LoadConfig() override;
    void SaveConfig() override;
    void DoChangeScrollBarSize() override;
    void OpenArticle(int ARecordIndex);
};

extern TfmJaspeTable* fmJaspeTable;
