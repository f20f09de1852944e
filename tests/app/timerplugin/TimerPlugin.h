#pragma once
// Commands of libTimerTestPlugin.so, shared by the library and the timer-pass tests.
using TTimerJournalProc = void (*)(const char* event);

enum : int {
    C_CMD_TIMER_JOURNAL = 1,  // AData: TTimerJournalProc
    C_CMD_TIMER_NEXT = 2,     // ALen: after each DoTimer, next run this many seconds later (0: never set)
    C_CMD_TIMER_SLOW = 3,     // ALen: DoTimer sleeps this many milliseconds
};
