// The work that waits for the main window's first picture: held from the first show, run in the
// order it came when the picture is painted, dropped with an owner that goes before, and run at
// once at any other time.
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppHost.h"

namespace {

TEST(FirstPaint, WorkRunsAtOnceWhileNothingIsHeld) {
    ASSERT_FALSE(WaitingForFirstPaint());
    QObject owner;
    std::vector<std::string> done;
    AfterFirstPaint(&owner, [&] { done.push_back("now"); });
    AfterFirstPaint(nullptr, [&] { done.push_back("no owner"); });
    EXPECT_EQ(done, (std::vector<std::string>{"now", "no owner"}));
}

TEST(FirstPaint, HeldWorkRunsInOrderAfterThePictureWithoutTheWorkOfOwnersGone) {
    auto first = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    auto doomed = std::make_unique<QObject>();
    std::vector<std::string> done;
    HoldForFirstPaint();
    EXPECT_TRUE(WaitingForFirstPaint());
    AfterFirstPaint(first.get(), [&] {
        done.push_back("first");
        // Work that deletes the owner of work after it takes that work with it.
        doomed.reset();
        // Work queued while the waiting work runs runs at once.
        AfterFirstPaint(first.get(), [&] { done.push_back("nested"); });
    });
    AfterFirstPaint(gone.get(), [&] { done.push_back("gone"); });
    AfterFirstPaint(doomed.get(), [&] { done.push_back("doomed"); });
    AfterFirstPaint(first.get(), [&] { done.push_back("second"); });
    gone.reset();
    EXPECT_TRUE(done.empty());

    FirstPaintDone();
    EXPECT_FALSE(WaitingForFirstPaint());
    EXPECT_EQ(done, (std::vector<std::string>{"first", "nested", "second"}));
    AfterFirstPaint(first.get(), [&] { done.push_back("later"); });
    EXPECT_EQ(done.back(), "later");
    FirstPaintDone();  // nothing left: nothing runs twice
    EXPECT_EQ(done.size(), 4u);
}

}  // namespace
