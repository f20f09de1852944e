#pragma once
// The two stock tables of TPluginGorra: Chinese concept stocks listed abroad beside an A share,
// and A shares beside the H shares of the same companies. One window shape with bands over the
// Hong Kong, A-share and comparison columns; the A/H table has one column more (the premium).
#include "FeaturePlugin.h"

#include <QString>

class TGridBandedTableView;

struct TGorraRec {
    QString HCode, HName;  // the Hong Kong (or overseas) listing
    double HPrice = 0, HRise = 0;
    QString Code, Name;  // the A share
    double Price = 0, Rise = 0;
    double V1 = 0;  // comparison of the two day's rises (concept) or prices (A/H)
    double V2 = 0;  // premium of the A share in percent; the concept table has none
};

// Commands of the plug-in: each table asks with its own.
enum : int { C_GORRA_CMD_GNG = 1, C_GORRA_CMD_AHDB = 2 };

// The request text of a table's command; empty for any other command.
QString GorraRequest(int ACmd);
// Fills a row from its reply text: text fields trimmed, numbers 0 when missing or not a
// number. AWithPremium reads the tenth field (V2); without it a tenth field is ignored.
void GorraParseRow(bool AWithPremium, TGorraRec* ARow, const QString& ARowText);

class TfmGorraTable : public TPluginStockFormBase {
    Q_OBJECT
public:
    // Column tags in column order.
    enum : int {
        tagHCode = 1,
        tagHName,
        tagHPrice,
        tagHRise,
        tagCode,
        tagName,
        tagPrice,
        tagRise,
        tagV1,
        tagV2
    };

    class TCustDataSource : public TCustomDataSource_JMWV1<TGorraRec> {
    public:
        using TCustomDataSource_JMWV1<TGorraRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
        // Number columns stand right-aligned (their values are the formatted texts).
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

    private:
        bool IsNumberCell(const QModelIndex& index) const;
    };

    TfmGorraTable(bool AWithPremium, QWidget* AOwner);
    ~TfmGorraTable() override;

    bool WithPremium() const { return FWithPremium; }
    // The command whose reply fills this table.
    int Command() const { return FWithPremium ? C_GORRA_CMD_AHDB : C_GORRA_CMD_GNG; }
    TCustDataSource* ds = nullptr;
    TGridBandedTableView* cxGrid1BandedTableView1 = nullptr;

    // Codes and names in their own styles; every number coloured by the sign of the rise it
    // belongs to (prices by their listing's rise).
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;

private:
    bool FWithPremium;
};

// The number a column's style follows: the rise of its listing, or the comparison itself.
double GorraStyleValue(const TGorraRec& ARow, int AColumnTag);
// The text of a cell: numbers "0.000" (the overseas price) or "0.00".
QString GorraCellText(const TGorraRec& ARow, int AColumnTag);

class TfmGorraGNG : public TfmGorraTable {
    Q_OBJECT
public:
    explicit TfmGorraGNG(QWidget* AOwner = nullptr);
    ~TfmGorraGNG() override;
};

class TfmGorraAHDB : public TfmGorraTable {
    Q_OBJECT
public:
    explicit TfmGorraAHDB(QWidget* AOwner = nullptr);
    ~TfmGorraAHDB() override;
};

// The open windows; null while closed.
extern TfmGorraGNG* fmGorraGNG;
extern TfmGorraAHDB* fmGorraAHDB;
