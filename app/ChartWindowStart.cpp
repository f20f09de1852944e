/*
 * Adds the chart plug-in unless it is listed, routes stocks chosen in the key wizard to the chart
 * window and opens that window. Stopping removes the handler before the window is deleted.
 */
#include "ChartWindowStart.h"

#include "Global.h"
#include "PluginBase.h"
#include "ufmKLine.h"
#include "ufmKeyWizzard.h"

void StartChartWindow() {
    if (!Plugins) return;
    if (!Plugins->FindPlugin(QStringLiteral("TPluginBrindle")))
        Plugins->Add(TPluginLib::Create(QStringLiteral("Brindle"), QStringLiteral("TPluginBrindle")));
    TGlobalState& g = Global();
    // Without a search-bar plug-in a stock chosen in the key wizard shows in the chart window.
    SetKeyWizzardStockHandler([](const std::string& ACode, uint8_t AMarket) {
        // Read anew at each call, so a choice made without a window or store does nothing.
        TGlobalState& gs = Global();
        TClientFileManater* store = AMarket == 1 ? gs.G_FileManager_SH : gs.G_FileManager_SZ;
        if (fmKLine && store) fmKLine->ShowStock(store, ACode);
    });
    if (TfmKLine* w = CreateMDIChild<TfmKLine>(fmKLine, g.G_List1, g.G_List2, QString::fromUtf8("K线图")))
        w->ShowInitialStock();
}

void StopChartWindow() {
    SetKeyWizzardStockHandler(nullptr);
    delete fmKLine;
}
