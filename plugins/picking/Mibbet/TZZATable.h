#pragma once
// The article-title table: one column of titles without a header, in the order the server gives
// them. Double-clicking a title opens the article through the article plug-in.
#include "FeaturePlugin.h"

class QTableView;

struct TTZZARec {
    int ID = 0;             // the article's number
    double AppendDate = 0;  // date-time value; the reply does not carry it
    QString Title;
};

// ID from field 0 (0 when not a number), Title from field 1.
void TZZAParseRow(TTZZARec* ARow, const QString& ARowText);

class TfmTZZATable : public TPluginStockFormBase, public IPluginTable {
    Q_OBJECT
public:
    enum : int { tagAppendDate = 1, tagTitle = 2 };
    // The server's article table the titles come from.
    static constexpr int ArticleTable = 2;

    class TcustDataSource : public TCustomDataSource_JMWV1<TTZZARec> {
    public:
        using TCustomDataSource_JMWV1<TTZZARec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };

    explicit TfmTZZATable(QWidget* AOwner = nullptr);
    ~TfmTZZATable() override;

    TcustDataSource* ds = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;
    // The article of record ARecordIndex in the article plug-in; nothing when it is not loaded.
    void OpenArticle(int ARecordIndex);
    // The hint of the cell at AIndex (a view index): its whole text when the column cuts it off,
    // else nothing.
    QString CellHint(const QModelIndex& AIndex) const;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};
