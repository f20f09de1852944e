#include "Vekko.Plugin.h"

#include "Global.h"
#include "MemDataSet.h"

#include <QTableView>

namespace {

TPluginBase* g_vekko = nullptr;

}  // namespace

int VekkoCallCmd(int ACmd, void* AData, int ALen) {
    return g_vekko ? g_vekko->CallCmd(ACmd, AData, ALen) : 0;
}

TPluginVekko::TPluginVekko() : md1(NewVekkoTickerSet(nullptr)) {}

TPluginVekko::~TPluginVekko() = default;

PPluginBase TPluginVekko::Myself() {
    return &g_vekko;
}

void TPluginVekko::CreateGridForm() {
    AdoptForm(FGridForm, NewVekkoPane());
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
            if (TColumnGridForm* table = DockColumnWindow(FTableForm, C_VEKKO_TABLE, NewVekkoTable)) {
                table->Source(0)->Fill(AText);
                table->Show();
            }
            break;
        case C_VEKKO_CMD_DETAIL:
            CreateDetailForm(fmVekkoDetail, true);
            fmVekkoDetail->Fill(AText);
            fmVekkoDetail->Show();
            break;
        default:
            break;
    }
}

void TPluginVekko::TickerStep(const QString& AText) {
    // A reply while the pane was never made (the layout does not show it) is dropped.
    auto* pane = ColumnGridFormOf(FGridForm);
    if (!pane) return;
    FillGridDB(AText, md1.get());
    const std::vector<TVekkoTickerRow> rows = VekkoTickerRows(*md1);
    int* cursors[3] = {&MID1, &MID2, &MID3};
    TVekkoCard cards[3];
    for (int card = 0; card < 3; ++card)
        cards[card] = VekkoTickerStep(rows, C_VekkoCardGroup[card], *cursors[card]);
    SetVekkoCards(pane, cards);
}

void TPluginVekko::StyleChanged() {
    StyleWindow(FGridForm);
    // The table takes the house grid options.
    if (auto* table = ColumnGridFormOf(FTableForm)) table->Restyle(true);
    // The detail's card is a table of its rows (so that the source row can take its button).
    if (fmVekkoDetail) InitStyles(fmVekkoDetail->grdcvgrd1CardView1, false);
}

REGISTER_PLUGIN(TPluginVekko)
