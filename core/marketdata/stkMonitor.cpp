/*
 * Defines the shared monitor pointer, which starts null and creates no monitor.
 */
#include "stkMonitor.h"

TstkMonitor* G_stkMonitor = nullptr;
