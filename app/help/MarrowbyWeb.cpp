// libMarrowbyWeb.so: the program's home and help windows, with Qt WebEngine behind them. The
// program loads it while it starts and asks it for the windows through this one entry.
#include "ufmHelp.h"
#include "ufmHome.h"

extern "C" __attribute__((visibility("default"))) void MarrowbyWebWindows(void (**AHome)(),
                                                                          void (**AHelp)()) {
    *AHome = &ShowHomeWindow;
    *AHelp = &ShowHelpWindow;
}
