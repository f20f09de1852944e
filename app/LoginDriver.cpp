#include "LoginDriver.h"

namespace {
ILoginDriver* g_driver = nullptr;
}

ILoginDriver::~ILoginDriver() = default;

void SetLoginDriver(ILoginDriver* ADriver) { g_driver = ADriver; }
ILoginDriver* LoginDriver() { return g_driver; }
