/*
 * Checks the parser of control commands, first on single lines and then on whole scripts, where a
 * line may carry a start time. Failure is a false result, and the error text tells why.
 */
#include "serverControl.h"

#include <gtest/gtest.h>

using namespace quoteserver;
using K = ControlCommand::Kind;

TEST(ServerControl, Commands) {
    struct Case {
        const char* line;
        ControlCommand expected;
    } cases[] = {
        {"drop demo", {K::Drop, "demo", 0}},  {"  kick  alice ", {K::Kick, "alice", 0}},
        {"delay 2500", {K::Delay, "", 2500}}, {"delay 0 # off", {K::Delay, "", 0}},
        {"drop-all", {K::DropAll, "", 0}},    {"push\r", {K::Push, "", 0}},
        {"sync", {K::Sync, "", 0}},           {"stats", {K::Stats, "", 0}},
        {"quit", {K::Quit, "", 0}},
    };
    for (const auto& c : cases) {
        auto got = parseControlLine(c.line);
        ASSERT_TRUE(got) << c.line;
        EXPECT_EQ(*got, c.expected) << c.line;
    }
    // Nothing to run also gives a false result, but leaves the error empty; that alone sets it
    // apart from a bad line.
    for (const char* blank : {"", "   ", "# just a note"}) {
        std::string error;
        EXPECT_FALSE(parseControlLine(blank, &error));
        EXPECT_TRUE(error.empty()) << blank;
    }
    for (const char* bad :
         {"drop", "kick a b", "delay", "delay -5", "delay 5ms", "push now", "sync all", "reboot"}) {
        std::string error;
        EXPECT_FALSE(parseControlLine(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ServerControl, ScriptRunsInTimeOrder) {
    std::vector<ScheduledCommand> out;
    std::string error;
    // A command without a time counts as 0, so the third line of the script comes out first,
    // followed by 1500 and 3000.
    ASSERT_TRUE(
        parseControlScript("# re-login test\nat 3000 kick demo\ndelay 100\nat 1500 drop-all\n", out, &error))
        << error;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].atMillis, 0);
    EXPECT_EQ(out[0].command.kind, K::Delay);
    EXPECT_EQ(out[1].atMillis, 1500);
    EXPECT_EQ(out[1].command.kind, K::DropAll);
    EXPECT_EQ(out[2].atMillis, 3000);
    EXPECT_EQ(out[2].command.user, "demo");
    EXPECT_FALSE(parseControlScript("at x kick demo\n", out, &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    // The first line is valid, so the error must name the failing line, counted from 1.
    EXPECT_FALSE(parseControlScript("push\nat 10 fly\n", out, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
}
