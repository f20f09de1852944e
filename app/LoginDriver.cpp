/*
 * Keeps a pointer to the current login driver without owning it; the standard driver forwards to
 * dmMain, or just logs when that is null.
 */
#include "LoginDriver.h"

#include "FrameworkLog.h"
#include "udmMain.h"

namespace {
ILoginDriver* g_driver = nullptr;
}

ILoginDriver::~ILoginDriver() = default;

void SetLoginDriver(ILoginDriver* ADriver) {
    g_driver = ADriver;
}
ILoginDriver* LoginDriver() {
    return g_driver;
}

void TdmMainLoginDriver::Login(const QString& Host, uint16_t Port) {
    if (!dmMain) {
        FrameworkLog("login: no data module");
        return;
    }
    dmMain->Login(Host, Port);
}
