/*
 * Checks the call trace of TDebuger: frames are pushed on entry, popped on exit, and marked when
 * an exception is raised. The output goes to a message log, read here through a capture, or the
 * exception goes to a callback instead.
 */
#include "DebugUtils.h"

#include "messageCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Strings = std::vector<std::string>;

namespace {

// Flattens the trace into texts, oldest frame first, with "!" after a marked one.
Strings frames(const TDebuger& d) {
    Strings out;
    for (int i = 0; i < d.Count(); ++i) out.push_back(d.Method(i).toStdString() + (d.Marked(i) ? "!" : ""));
    return out;
}

}  // namespace

TEST(TDebuger, ExitDropsOnlyAnUnmarkedLastFrame) {
    TDebuger d;
    d.ExitMethod();  // empty: nothing happens
    d.EnterMethod(QStringLiteral("Outer"));
    d.EnterMethod(QStringLiteral("Inner"));
    d.ExitMethod();
    EXPECT_EQ(frames(d), (Strings{"Outer"}));
    d.EnterMethod(QStringLiteral("Deep"));
    d.IsRaisedException();
    d.ExitMethod();
    // Neither exit removes anything: Deep is marked and stays last, so it also shields the
    // unmarked Outer below it.
    d.ExitMethod();
    EXPECT_EQ(frames(d), (Strings{"Outer", "Deep!"}));  // the frames active at the raise are kept
    d.ClearTrace();
    EXPECT_EQ(d.Count(), 0);
    d.IsRaisedException();  // empty: nothing to mark
    EXPECT_EQ(d.Count(), 0);
}

TEST(TDebuger, OutputSendsFramesAroundTheException) {
    MessageCapture capture("velmora.trace");
    TDebuger d;
    d.EnterMethod(QStringLiteral("Pool.Work"));
    d.EnterMethod(QStringLiteral("Store.Write"));
    d.IsRaisedException();
    d.OutputDebug(std::runtime_error("disk full"), {}, nullptr);
    // The frames go out oldest first, then the exception, then the same frames newest first, as if
    // the calls were unwound.
    EXPECT_EQ(capture.messages(), (Strings{"Enter Pool.Work", "Enter Store.Write", "Exception: disk full",
                                           "Exit Store.Write", "Exit Pool.Work"}));
}

TEST(TDebuger, OutputMethodTakesTheExceptionInsteadOfTheLog) {
    MessageCapture capture("velmora.trace");
    TDebuger d;
    int sender = 0;
    std::string seen;
    // The sender pointer is handed to the callback as it came.
    d.OutputDebug(
        std::runtime_error("bad"),
        [&](void* s, const std::exception& e) {
            EXPECT_EQ(s, &sender);
            seen = e.what();
        },
        &sender);
    EXPECT_EQ(seen, "bad");
    EXPECT_TRUE(capture.messages().empty());  // an empty trace sends only the exception
}

TEST(TDebuger, EmptyTraceSendsOnlyTheException) {
    MessageCapture capture("velmora.trace");
    TDebuger d;
    d.OutputDebug(std::logic_error("only"), {}, nullptr);
    EXPECT_EQ(capture.messages(), (Strings{"Exception: only"}));
}
