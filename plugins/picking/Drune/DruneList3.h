#pragma once
// TfmDruneList3: the picker's landing window, opened with its docked panel. It shows no grid of
// its own; it holds the three lists that the replies of the report titles, the index filter and
// the scores fill.
#include "DruneRecords.h"
#include "DruneSource.h"
#include "PluginBase.h"

class TfmDruneList3 : public TPluginStockFormBase, public IPluginKeyWizzard, public IPluginMDIChild {
    Q_OBJECT
public:
    explicit TfmDruneList3(QWidget* AOwner = nullptr);
    ~TfmDruneList3() override;

    void FillReports(const QString& AReply);
    void FillIndexFilter(const QString& AReply, IDruneStore* AStore);
    void FillScores(const QString& AReply, IDruneStore* AStore);

    int HandleKeyWizzard() override { return 0; }
    void SetCode(const std::string& ACode, uint8_t AMarket) override;
    QPoint GetPos() override { return {}; }

    TDruneSource<TDruneZSBGRec>* ds_ZSBG = nullptr;
    TDruneSource<TDruneSYRec>* ds_SY = nullptr;
    TDruneSource<TDruneYXBRec>* ds_YXB = nullptr;
    uint8_t Market = 0;
};

// The open landing window; null while it is closed.
extern TfmDruneList3* fmDruneList3;
