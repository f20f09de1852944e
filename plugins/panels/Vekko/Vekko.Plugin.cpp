#include "Vekko.Plugin.h"

#include "Global.h"
#include "GridCardView.h"
#include "MemDataSet.h"

#include <QTableView>
#include <cstring>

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

IPluginGrid* TPluginVekko::GetGridForm() {
    if (!FGridForm) fmGrdVekko = CreateForm<TfmGrdVekko>(FGridForm);
    return TPluginBase::GetGridForm();
}

void TPluginVekko::DoTimer(QObject*) {
    RunTimedCommand(C_VEKKO_CMD_TICKER, 2);
}

int TPluginVekko::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd != C_VEKKO_CMD_TICKER && ACmd != C_VEKKO_CMD_TABLE && ACmd != C_VEKKO_CMD_DETAIL) return 0;
    if (AIsSend) {
        int id = 0;
        if (ACmd == C_VEKKO_CMD_DETAIL) {
            // The ID is the Integer at AData whatever ALen says; without one there is no detail.
            if (!AData) return 0;
            std::memcpy(&id, AData, sizeof id);
        }
        const int level = Global().G_UserLv.load();
        SendRequest(ACmd, VekkoRequest(ACmd, level, id), true, VekkoCacheText(ACmd, level, id));
        return 0;
    }
    switch (ACmd) {
        case C_VEKKO_CMD_TICKER:
            TickerStep(ReplyText(AData, ALen, true));
            break;
        case C_VEKKO_CMD_TABLE:
            CreateTableForm(fmVekkoTable, true);
            DeliverRows<TVekkoTableRec>(fmVekkoTable->dsVekkoTable, ReplyText(AData, ALen),
                                        VekkoParseTableRow);
            fmVekkoTable->Show();
            break;
        case C_VEKKO_CMD_DETAIL:
            CreateDetailForm(fmVekkoDetail, true);
            fmVekkoDetail->ds->FillData(ReplyText(AData, ALen), VekkoParseDetailRow);
            fmVekkoDetail->DataChanged();
            fmVekkoDetail->Show();
            break;
        default:
            break;
    }
    return 0;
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
}

REGISTER_PLUGIN(TPluginVekko)
