#pragma once
// The latest market times of both exchanges with a tick mark each. The holder only stores what
// it is given; the global below stays null until a program chooses to create one.
#include <cstdint>

#include "dateTime.h"

class TstkMonitor {
public:
    TDateTime SHTime() const noexcept { return FSHTime; }
    void SetSHTime(TDateTime Value) noexcept { FSHTime = Value; }
    uint32_t SHTicks() const noexcept { return FSHTicks; }
    void SetSHTicks(uint32_t Value) noexcept { FSHTicks = Value; }
    TDateTime SZTime() const noexcept { return FSZTime; }
    void SetSZTime(TDateTime Value) noexcept { FSZTime = Value; }
    uint32_t SZTicks() const noexcept { return FSZTicks; }
    void SetSZTicks(uint32_t Value) noexcept { FSZTicks = Value; }

private:
    TDateTime FSHTime = 0;
    TDateTime FSZTime = 0;
    uint32_t FSHTicks = 0;
    uint32_t FSZTicks = 0;
};

// Declared for the programs; nothing creates it.
extern TstkMonitor* G_stkMonitor;
