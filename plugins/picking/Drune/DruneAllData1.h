#pragma once
// TfmDruneAllData1: the tracking table of every picked stock, opened and filled by the reply of
// the picker's command 115.
#include "DruneRecords.h"
#include "DruneSource.h"
#include "PluginBase.h"

class TfmDruneAllData1 : public TPluginStockFormBase, public IPluginMDIChild {
    Q_OBJECT
public:
    explicit TfmDruneAllData1(QWidget* AOwner = nullptr);
    ~TfmDruneAllData1() override;

    void Fill(const QString& AReply, IDruneStore* AStore);
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;

    TDruneSource<TDruneYXBRec>* ds = nullptr;
    TDruneTableView* cxGrid1TableView1 = nullptr;

private:
    TGridStyle FUpStyle, FDownStyle;
};

extern TfmDruneAllData1* fmDruneAllData1;
