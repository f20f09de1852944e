#pragma once
// Commands of the test feature plug-in: a plug-in built on the feature pattern with one list
// window, driven by the pattern tests across the library border.
#include <QStringList>

using TFeatureJournal = void (*)(const char* event);
using TFeatureClockFn = double (*)();

enum : int {
    C_CMD_LIST = 1,           // request "sp_jmw_Free 1", cached reply offered first
    C_CMD_LIST_NOCACHE = 2,   // request "sp_jmw_Free 5", no cached reply offered
    C_CMD_OPEN = 10,          // opens the list window
    C_CMD_CLOSE = 11,         // closes (frees) the list window
    C_CMD_ROWS = 12,          // AData: QStringList* of "ID|Title"; answers the row count, -2 without window
    C_CMD_CALL_MISSING = 13,  // calls and writes into a class no library registered; answers the sum
    C_CMD_SET_JOURNAL = 14,   // AData: TFeatureJournal
    C_CMD_SET_CLOCK = 15,     // AData: TFeatureClockFn
    C_CMD_TIMER = 16,         // runs DoTimer
    C_CMD_NEXT_TIMER = 17,    // AData: double*, the next run time
};
