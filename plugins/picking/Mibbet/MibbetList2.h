#pragma once
// The trading tool's MDI window: a page of its own beside the other windows, with nothing on it
// yet. It has no edit box, so the key wizard hands the chosen stock to the search bar.
#include "PluginBase.h"

class TfmMibbetList2 : public TPluginStockFormBase, public IPluginMDIChild, public IPluginKeyWizzard {
    Q_OBJECT
public:
    explicit TfmMibbetList2(QWidget* AOwner = nullptr);
    ~TfmMibbetList2() override;

    int HandleKeyWizzard() override { return 0; }
    void SetCode(const std::string&, uint8_t) override {}
    QPoint GetPos() override { return QPoint(); }
};

// The open window; null while it is closed.
extern TfmMibbetList2* fmMibbetList2;
