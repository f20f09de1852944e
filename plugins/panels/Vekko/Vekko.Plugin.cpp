#include "Vekko.Plugin.h"

#include "Global.h"
#include "GridCardView.h"
#include "MemDataSet.h"

#include <QTableView>

namespace {

TPluginBase* g_vekko = nullptr;

}  // namespace

int VekkoCallCmd(int ACmd, void* AData, int ALen) {
    return g_vekko ? g_vekko->CallCmd(ACmd, AData, ALen) : 0;
}

TPluginVekko::TPluginVekko() = default;

TPluginVekko::~TPluginVekko() = default;

PPluginBase TPluginVekko::Myself() {
    return &g_vekko;
}

void TPluginVekko::CreateGridForm() {
    fmGrdVekko = CreateForm<TfmGrdVekko>(FGridForm);
}

bool TPluginVekko::PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) {
    int id = 0;
    // Without an item there is no detail to ask for.
    if (ACmd == C_VEKKO_CMD_DETAIL && !PanelItemID(AData, id)) return false;
    const int level = Global().G_UserLv.load();
    ARequest.SQL = VekkoRequest(ACmd, level, id);
    ARequest.CacheSQL = VekkoCacheText(ACmd, level, id);
    return !ARequest.SQL.isEmpty();
}

void TPluginVekko::PanelReply(int ACmd, const QString& AText) {
    switch (ACmd) {
        case C_VEKKO_CMD_TICKER:
            TickerStep(AText);
            break;
        case C_VEKKO_CMD_TABLE:
            CreateTableForm(fmVekkoTable, true);
            DeliverRows<TVekkoTableRec>(fmVekkoTable->dsVekkoTable, AText, VekkoParseTableRow);
            fmVekkoTable->Show();
            break;
        case C_VEKKO_CMD_DETAIL:
            CreateDetailForm(fmVekkoDetail, true);
            fmVekkoDetail->ds->FillData(AText, VekkoParseDetailRow);
            fmVekkoDetail->DataChanged();
            fmVekkoDetail->Show();
            break;
        default:
            break;
    }
}

void TPluginVekko::TickerStep(const QString& AText) {
    // A reply while the pane was never made (the layout does not show it) is dropped.
    if (!fmGrdVekko) return;
    FillGridDB(AText, fmGrdVekko->md1);
    const std::vector<TVekkoTickerRow> rows = VekkoTickerRows(*fmGrdVekko->md1);
    int* cursors[3] = {&MID1, &MID2, &MID3};
    for (int card = 0; card < 3; ++card)
        fmGrdVekko->Cards->SetCard(card, VekkoTickerStep(rows, C_VekkoCardGroup[card], *cursors[card]));
    fmGrdVekko->Cards->DataChanged();
    fmGrdVekko->grdcv1->viewport()->update();
}

void TPluginVekko::StyleChanged() {
    if (fmGrdVekko) {
        InitStyles(fmGrdVekko);
        InitStyles(fmGrdVekko->grdcv1, 0, false);
    }
    if (fmVekkoTable) {
        InitStyles(fmVekkoTable);
        InitStyles(fmVekkoTable->grdtvgrd1TableView1, true);
    }
    // The detail's card is a table of its rows (so that the source row can take its button).
    if (fmVekkoDetail) InitStyles(fmVekkoDetail->grdcvgrd1CardView1, false);
}

REGISTER_PLUGIN(TPluginVekko)
