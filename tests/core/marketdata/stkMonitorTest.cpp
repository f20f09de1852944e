// The market-time holder: each property keeps only its own value, and the global stays null.
#include "stkMonitor.h"

#include <gtest/gtest.h>

TEST(stkMonitor, EachPropertyKeepsItsOwnValue) {
    TstkMonitor m;
    EXPECT_EQ(m.SHTime(), 0);
    EXPECT_EQ(m.SZTicks(), 0u);
    m.SetSHTime(45296.5);
    m.SetSZTime(45297.25);
    m.SetSHTicks(0xFFFFFFFFu);
    m.SetSZTicks(12345u);
    EXPECT_EQ(m.SHTime(), 45296.5);
    EXPECT_EQ(m.SZTime(), 45297.25);
    EXPECT_EQ(m.SHTicks(), 0xFFFFFFFFu);
    EXPECT_EQ(m.SZTicks(), 12345u);
    m.SetSZTime(1.0);
    EXPECT_EQ(m.SHTime(), 45296.5);
    EXPECT_EQ(G_stkMonitor, nullptr);
}
