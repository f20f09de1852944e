#pragma once
// The windows of TPluginTobbin: the pane (a card per stock on a rising run) and the list
// window with eight tabs of strong and weak stocks. Every list is one reply of the anomalies
// procedure; which command fills which tab is fixed by the table below.
#include "ColumnGrid.h"

#include <QString>
#include <array>

class QTabBar;

// One tab of the list window.
struct TTobbinTab {
    const char* Caption;
    int Command;  // the plug-in command that asks for (and whose reply fills) this tab
    int List;     // the list number in the request text
    bool ShowDays;
    bool AbsoluteDays;  // falling runs show how many days, without the sign
};
constexpr int C_TOBBIN_TABS = 8;
extern const std::array<TTobbinTab, C_TOBBIN_TABS> C_TobbinTabs;

constexpr int C_TOBBIN_CMD_PANE = 0;
// The request text of a command (0 the pane, 1..8 the tabs); empty for any other.
QString TobbinRequest(int ACmd);
// The tab a command's reply fills; -1 for the pane and unknown commands.
int TobbinTabOfCommand(int ACmd);

// The pane: a card per stock on a rising run, its code, name and run ("n连涨") (grid 0).
TColumnGridForm* NewTobbinPane();
// The list window: the tabs' tables as grids 0 .. 7 in tab order, under the tab bar "grd1Tabs".
TColumnGridForm* NewTobbinList();
QTabBar* TobbinTabs(const TColumnGridForm* AList);

// The open list window; null while closed.
extern TColumnGridForm* fmTobbinListForm;

// Runs a command of the plug-in's instance (pane double-click, tab change); nothing while the
// plug-in is gone.
void TobbinCallCmd(int ACmd);
