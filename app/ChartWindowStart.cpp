#include "ChartWindowStart.h"

#include "Global.h"
#include "PluginBase.h"
#include "ufmKLine.h"

void StartChartWindow() {
    if (!Plugins) return;
    if (!Plugins->FindPlugin(QStringLiteral("TPluginBrindle")))
        Plugins->Add(TPluginLib::Create(QStringLiteral("Brindle"), QStringLiteral("TPluginBrindle")));
    TGlobalState& g = Global();
    if (TfmKLine* w = CreateMDIChild<TfmKLine>(fmKLine, g.G_List1, g.G_List2, QString::fromUtf8("K线图")))
        w->ShowInitialStock();
}

void StopChartWindow() { delete fmKLine; }
