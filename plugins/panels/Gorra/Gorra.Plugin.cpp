/*
 * Offers two menu commands, each opening one stock table and filling it with a single request.
 * OpenTable creates the window in its global variable and then runs the table's command;
 * PluginProc sends that command's request and later uses the command number again to find the
 * window for the reply. A closed window leaves a null pointer, and its late reply is dropped.
 */
#include "Gorra.Plugin.h"

#include "Global.h"
#include "GridBandedTableView.h"

namespace {

TPluginBase* g_gorra = nullptr;

}  // namespace

TPluginGorra::TPluginGorra() {
    const char* captions[C_GORRA_ENTRIES] = {"中国概念股", "AH股对比"};
    for (int i = 0; i < C_GORRA_ENTRIES; ++i) {
        FCmd[i].Capton = QString::fromUtf8(captions[i]);
        FCmd[i].ID = 0;
        // The index is captured by value, because the loop variable is gone by the time the menu
        // calls this.
        FCmd[i].Call = [i](int, void*, int) { OpenTable(i); };
    }
}

TPluginGorra::~TPluginGorra() {
    delete fmGorraGNG;
    delete fmGorraAHDB;
}

PPluginBase TPluginGorra::Myself() {
    return &g_gorra;
}

PPluginCommand TPluginGorra::GetCommand(int Index) {
    return Index >= 0 && Index < C_GORRA_ENTRIES ? &FCmd[Index] : nullptr;
}

void TPluginGorra::OpenTable(int AEntry) {
    TfmGorraTable* opened = nullptr;
    if (AEntry == 0) {
        if (fmGorraGNG) return;
        opened = CreateMDIChild<TfmGorraGNG>(fmGorraGNG, Global().G_List1, Global().G_List2);
    } else if (AEntry == 1) {
        if (fmGorraAHDB) return;
        opened = CreateMDIChild<TfmGorraAHDB>(fmGorraAHDB, Global().G_List1, Global().G_List2);
    }
    // The table asks once it is in its variable, so the reply has somewhere to go.
    if (opened && g_gorra) g_gorra->CallCmd(opened->Command(), nullptr, 0);
}

int TPluginGorra::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd != C_GORRA_CMD_GNG && ACmd != C_GORRA_CMD_AHDB) return 0;
    if (AIsSend) {
        SendRequest(ACmd, GorraRequest(ACmd), false);
        return 0;
    }
    // The casts give both branches one type, which the conditional operator needs.
    TfmGorraTable* form = ACmd == C_GORRA_CMD_GNG ? static_cast<TfmGorraTable*>(fmGorraGNG)
                                                  : static_cast<TfmGorraTable*>(fmGorraAHDB);
    // Only the A/H reply has a tenth field, so the command decides how its rows are parsed.
    const bool premium = ACmd == C_GORRA_CMD_AHDB;
    DeliverRows<TGorraRec>(
        form ? form->ds : nullptr, ReplyText(AData, ALen),
        [premium](TGorraRec* ARow, const QString& AText) { GorraParseRow(premium, ARow, AText); });
    return 0;
}

void TPluginGorra::StyleChanged() {
    for (TfmGorraTable* form :
         {static_cast<TfmGorraTable*>(fmGorraGNG), static_cast<TfmGorraTable*>(fmGorraAHDB)}) {
        if (!form) continue;
        InitStyles(form);
        InitStyles(form->cxGrid1BandedTableView1, false);
    }
}

REGISTER_PLUGIN(TPluginGorra)
