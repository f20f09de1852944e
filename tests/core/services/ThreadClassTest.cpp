/*
 * Checks a timer thread that calls a handler, waits in slices and repeats, and the lists that
 * several threads may use at once. The timer tests replace real waiting with counted slices where
 * exact numbers matter, and use promises or a look at what a thread sleeps on where order matters,
 * instead of fixed delays. For the lists, the _Safe methods take the lock themselves, while Lock
 * and LockRead hold it over several calls. A timer is made suspended so that its handler is in
 * place before the thread runs.
 */
#include "ThreadClass.h"

#include "messageCapture.h"
#include "threadWait.h"
#include "waitUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Slices take no time and are counted, so the number of slices between passes is exact.
class CountingTimer : public TThreadTimer {
public:
    CountingTimer() : TThreadTimer(true) {}
    // The thread calls the WaitSlice of this class, so it must have ended before this part of the
    // object is gone; the base destructor would come too late.
    ~CountingTimer() override {
        Terminate();
        WaitFor();
    }
    std::atomic<int> slices{0};

protected:
    // Stands in for one slice of waiting: false tells the timer to stop waiting because it was
    // terminated.
    bool WaitSlice() override {
        slices.fetch_add(1);
        std::this_thread::yield();
        return !Terminated();
    }
};

// Records the slice count at each pass and terminates itself after `passes` passes.
std::vector<int> slicesBetweenPasses(int interval, int passes, bool throwing) {
    CountingTimer timer;
    timer.Interval = interval;
    std::mutex m;
    std::vector<int> seen;
    // The handler runs on the timer's thread. It asks for the end before it throws, so a failing
    // handler still stops after the wanted number of passes.
    timer.SetOnTimer([&](TThreadTimer* sender) {
        std::lock_guard lock(m);
        seen.push_back(timer.slices.load());
        if (static_cast<int>(seen.size()) == passes) sender->Terminate();
        if (throwing) throw std::runtime_error("handler fault");
    });
    timer.Start();
    // Once the thread has ended, seen can be read without the lock, and the captured locals can go
    // out of scope.
    timer.WaitFor();
    std::vector<int> gaps;
    // Four passes give three gaps.
    for (std::size_t i = 1; i < seen.size(); ++i) gaps.push_back(seen[i] - seen[i - 1]);
    return gaps;
}

}  // namespace

struct SliceCase {
    int interval;
    int slices;
};

class TThreadTimerSlices : public ::testing::TestWithParam<SliceCase> {};

TEST_P(TThreadTimerSlices, WaitsIntervalDiv50PlusOneSlicesBetweenPasses) {
    auto [interval, slices] = GetParam();
    // Whole-number division cuts towards zero: 49 / 50 + 1 is 1, 50 gives 2, and 10000 gives 201.
    // Likewise -49 gives 1 and -50 gives 0, so no slice is waited at all.
    EXPECT_EQ(slicesBetweenPasses(interval, 4, false), std::vector<int>(3, slices));
}

INSTANTIATE_TEST_SUITE_P(Intervals, TThreadTimerSlices,
                         ::testing::Values(SliceCase{0, 1}, SliceCase{1, 1}, SliceCase{49, 1},
                                           SliceCase{50, 2}, SliceCase{99, 2}, SliceCase{100, 3},
                                           SliceCase{10000, 201}, SliceCase{-49, 1}, SliceCase{-50, 0}),
                         [](const ::testing::TestParamInfo<SliceCase>& info) {
                             // Test names may not hold a minus sign, so -50 becomes "minus50ms".
                             int ms = info.param.interval;
                             return (ms < 0 ? "minus" + std::to_string(-ms) : std::to_string(ms)) + "ms";
                         });

TEST(TThreadTimer, FailingHandlerIsLoggedAndStillWaitsItsInterval) {
    MessageCapture capture("velmora.thread.timer");
    // 100 / 50 + 1 is 3 slices, the same as with a handler that works. Each of the four passes
    // logs its failure, the last one included.
    EXPECT_EQ(slicesBetweenPasses(100, 4, true), std::vector<int>(3, 3));
    auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[0].find("handler fault"), std::string::npos);
}

TEST(TThreadTimer, IntervalChangeTakesEffectWithTheNextWait) {
    CountingTimer timer;
    timer.Interval = 0;
    std::vector<int> seen;
    timer.SetOnTimer([&](TThreadTimer* sender) {
        seen.push_back(timer.slices.load());
        // Set during the second pass, before the wait that follows it, so the gap after that pass
        // already has 3 slices instead of 1.
        if (seen.size() == 2) timer.Interval = 100;
        if (seen.size() == 4) sender->Terminate();
    });
    timer.Start();
    timer.WaitFor();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1] - seen[0], 1);
    EXPECT_EQ(seen[2] - seen[1], 3);
    EXPECT_EQ(seen[3] - seen[2], 3);
}

TEST(TThreadTimer, FirstPassAtOnceThenOnePassPerRealInterval) {
    TThreadTimer timer(true);
    timer.Interval = 100;  // three slices of 50 ms
    std::mutex m;
    std::vector<Clock::time_point> calls;
    timer.SetOnTimer([&](TThreadTimer*) {
        std::lock_guard lock(m);
        calls.push_back(Clock::now());
    });
    EXPECT_TRUE(timer.Suspended());
    timer.Start();
    EXPECT_FALSE(timer.Suspended());
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return calls.size() >= 3;
    }));
    timer.Terminate();
    timer.WaitFor();
    EXPECT_TRUE(timer.Finished());
    std::lock_guard lock(m);
    // Only a lower bound is checked: three slices of 50 ms make 150 ms, and a busy machine can
    // only stretch that.
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i] - calls[i - 1], 150ms);
}

TEST(TThreadTimer, CreatedSuspendedRunsNothingUntilStarted) {
    const auto before = testsupport::threadsOfThisProcess();
    TThreadTimer timer(true);
    std::atomic<int> calls{0};
    timer.SetOnTimer([&](TThreadTimer*) { calls++; });
    // No thread of its own yet: nothing can make a pass, however long it is left.
    EXPECT_EQ(testsupport::threadsOfThisProcess(), before);
    EXPECT_EQ(calls.load(), 0);
    timer.Resume();  // starts a thread created suspended
    EXPECT_TRUE(eventually([&] { return calls.load() == 1; }));
}

TEST(TThreadTimer, TerminateDuringTheWaitEndsWithoutWaitingTheInterval) {
    TThreadTimer timer(true);
    timer.Interval = 600000;
    std::atomic<int> calls{0};
    timer.SetOnTimer([&](TThreadTimer*) { calls++; });
    timer.Start();
    ASSERT_TRUE(eventually([&] { return calls.load() == 1; }));
    auto start = Clock::now();
    timer.Terminate();
    timer.WaitFor();
    EXPECT_LT(Clock::now() - start, 10s);  // far below the ten-minute interval
    EXPECT_EQ(calls.load(), 1);
}

TEST(TThreadTimer, TerminateDuringTheHandlerMakesNoFurtherCall) {
    TThreadTimer timer(true);
    timer.Interval = 0;
    std::atomic<int> calls{0};
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    timer.SetOnTimer([&](TThreadTimer*) {
        // Only the first call uses the promise, since setting it twice would throw; a second call
        // would just raise the count.
        if (calls++ == 0) {
            entered.set_value();
            released.wait();
        }
    });
    timer.Start();
    entered.get_future().wait();
    // The handler is surely still running here, because it is let go only by the next line.
    timer.Terminate();
    release.set_value();
    timer.WaitFor();
    EXPECT_EQ(calls.load(), 1);
}

TEST(TThreadTimer, PauseFromTheHandlerHoldsBeforeTheNextPassAndResumeContinues) {
    CountingTimer timer;
    std::atomic<int> calls{0};
    std::atomic<pid_t> worker{0};
    timer.SetOnTimer([&](TThreadTimer* sender) {
        worker = testsupport::currentThreadId();
        // Only the third pass pauses, so after Resume the count runs on past 3.
        if (++calls == 3) sender->Suspend();
    });
    timer.Start();
    ASSERT_TRUE(eventually([&] { return calls.load() == 3; }));
    // Unpaused, the no-time slices would make thousands of passes; the thread asleep on the
    // timer's own wait is held by the pause.
    ASSERT_TRUE(testsupport::eventuallyWaitsOn(worker, &timer, sizeof timer));
    EXPECT_EQ(calls.load(), 3);
    EXPECT_TRUE(timer.Suspended());
    timer.Resume();
    EXPECT_TRUE(eventually([&] { return calls.load() >= 6; }));
}

TEST(TThreadTimer, PauseFromAnotherThreadStopsThePassesAndTerminateStillEnds) {
    CountingTimer timer;
    std::atomic<int> calls{0};
    std::atomic<pid_t> worker{0};
    timer.SetOnTimer([&](TThreadTimer*) {
        worker = testsupport::currentThreadId();
        calls++;
    });
    timer.Start();
    ASSERT_TRUE(eventually([&] { return calls.load() >= 10; }));
    timer.Suspend();
    // A pass in flight (counted already) finishes, and one that got past its pause check just
    // before Suspend may still run; none after that: the thread goes to sleep on the pause.
    const int paused = calls.load();
    ASSERT_TRUE(testsupport::eventuallyWaitsOn(worker, &timer, sizeof timer));
    const int asleep = calls.load();
    EXPECT_LE(asleep, paused + 1);
    // Asleep both before and after the count was read, so the count belongs to a thread that is
    // really held.
    ASSERT_TRUE(testsupport::waitsOn(worker, &timer, sizeof timer));
    EXPECT_EQ(calls.load(), asleep);
    timer.Terminate();  // a paused timer still ends
    timer.WaitFor();
    EXPECT_TRUE(timer.Finished());
}

// ---- TThreadList ----

namespace {

// Writes down each hook call in order, so that one comparison covers the whole history.
class RecordingList : public TThreadList<int> {
public:
    std::vector<std::string> events;

protected:
    void OnAddNotify(const int& Item) override { events.push_back("add " + std::to_string(Item)); }
    void OnRemovedNotify(const int& Item) override { events.push_back("removed " + std::to_string(Item)); }
    void OnExtractedNotify(const int& Item) override {
        events.push_back("extracted " + std::to_string(Item));
    }
};

// Refuses negative items, to show that the locked twins go through the override.
class NonNegativeList : public TThreadList<int> {
public:
    int Add(const int& Value) override { return Value < 0 ? -1 : TThreadList<int>::Add(Value); }
};

}  // namespace

TEST(TThreadList, HooksHearEveryChangeAndRemoveOfAMissingItemChangesNothing) {
    RecordingList list;
    EXPECT_EQ(list.Add_Safe(10), 0);
    EXPECT_EQ(list.Add_Safe(20), 1);
    list.Insert_Safe(0, 5);
    // The list is 5, 10, 20 at this point, so 10 is found at index 1. The missing 99 gives -1 and
    // calls no hook.
    EXPECT_EQ(list.Remove_Safe(10), 1);
    EXPECT_EQ(list.Remove_Safe(99), -1);
    // Extract hands the item back and calls its own hook, not the one for removal.
    EXPECT_EQ(list.Extract(20), 20);
    list.Add(30);
    list.Add(40);
    list.Delete_Safe(0);
    // Clearing reports the items still held one by one, in list order: 30, then 40.
    list.Clear_Safe();
    EXPECT_EQ(list.events,
              (std::vector<std::string>{"add 10", "add 20", "add 5", "removed 10", "extracted 20", "add 30",
                                        "add 40", "removed 5", "removed 30", "removed 40"}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.Delete_Safe(0), std::out_of_range);
    EXPECT_THROW(list.Insert_Safe(1, 1), std::out_of_range);
}

TEST(TThreadList, LockedTwinsHonourAnOverride) {
    NonNegativeList list;
    // The refusal lives in the overridden Add, so a twin that stored the item directly would
    // return 0 here.
    EXPECT_EQ(list.Add_Safe(-1), -1);
    EXPECT_EQ(list.Add_Safe(7), 0);
    EXPECT_EQ(list.Count(), 1);
}

TEST(TThreadList, LockIsReentrantAndKeepsConcurrentChangesWhole) {
    TThreadList<int> list;
    list.Lock();
    EXPECT_EQ(list.Add_Safe(1), 0);  // the same thread may call a locked operation inside Lock
    list.Unlock();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 2000; ++i) {
                list.Add_Safe(t * 10000 + i);
                // Each odd step removes the item added just before, so 1000 of a thread's 2000
                // items stay. The factor 10000 keeps the threads' values apart.
                if (i % 2) list.Remove_Safe(t * 10000 + i - 1);
            }
        });
    for (auto& th : threads) th.join();
    // The single item from the start and 1000 from each of four threads make 4001.
    EXPECT_EQ(list.Count(), 1 + 4 * 1000);
}

namespace {

// Counts living objects through a shared counter, which makes every release visible.
struct Tracked {
    explicit Tracked(int& alive) : alive(alive) { ++alive; }
    ~Tracked() { --alive; }
    int& alive;
};

}  // namespace

TEST(TThreadObjectList, FreesWhatItLosesAndWhatItHoldsAtTheEnd) {
    int alive = 0;
    {
        TThreadObjectList<Tracked> list;
        Tracked* a = nullptr;
        Tracked* c = nullptr;
        for (int i = 0; i < 4; ++i) {
            auto obj = std::make_unique<Tracked>(alive);
            if (i == 0) a = obj.get();
            if (i == 2) c = obj.get();
            list.Add_Safe(std::move(obj));
        }
        EXPECT_EQ(alive, 4);
        EXPECT_EQ(list.Remove_Safe(a), 0);
        EXPECT_EQ(alive, 3);
        Tracked stranger(alive);
        // An object the list doesn't hold is not freed; this one lives on the stack, and deleting
        // it would be an error.
        EXPECT_EQ(list.Remove_Safe(&stranger), -1);
        EXPECT_EQ(alive, 4);
        // Extracting gives the ownership back, so the object lives on in kept and the count stays
        // at 4.
        std::unique_ptr<Tracked> kept = list.Extract_Safe(c);
        EXPECT_EQ(kept.get(), c);
        EXPECT_EQ(alive, 4);
        list.Delete_Safe(0);
        // Left are one object in the list, the extracted one and the stranger.
        EXPECT_EQ(alive, 3);
        EXPECT_EQ(list.Count(), 1);
    }
    EXPECT_EQ(alive, 0);
}

// ---- locked string lists ----

TEST(TMREWStringList, ReadersShareTheLockAndAWriterWaitsForThemToLeave) {
    TMREWStringList list;
    list.Add_Safe(QStringLiteral("a=1"));
    std::promise<void> reading, leave;
    // Holds the read lock until told to leave, so the checks below run while a reader is surely
    // inside.
    std::thread reader([&] {
        list.LockRead();
        reading.set_value();
        leave.get_future().wait();
        list.UnlockRead();
    });
    reading.get_future().wait();
    EXPECT_EQ(list.IndexOfName_Safe(QStringLiteral("A")), 0);  // a second reader gets in
    std::atomic<bool> added{false};
    std::atomic<pid_t> writerId{0};
    std::thread writer([&] {
        writerId = testsupport::currentThreadId();
        list.Add_Safe(QStringLiteral("b=2"));
        added = true;
    });
    // The thread id must be known before anyone can ask what that thread waits on.
    ASSERT_TRUE(eventually([&] { return writerId.load() != 0; }));
    ASSERT_TRUE(testsupport::eventuallyWaitsOn(writerId, &list, sizeof list));  // on the list's lock
    // The writer sleeps on the lock, so its entry can't have been added yet.
    EXPECT_FALSE(added.load());
    leave.set_value();
    reader.join();
    writer.join();
    EXPECT_TRUE(added.load());
    EXPECT_EQ(list.IndexOf_Safe(QStringLiteral("B=2")), 1);
}

TEST(TThreadSafeStringList, ConcurrentAddsAreAllKeptAndAFailedSaveReleasesTheLock) {
    TThreadSafeStringList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list, t] {
            // The list's own address serves as an easily recognised object pointer.
            for (int i = 0; i < 500; ++i) list.AddObject_Safe(QString::number(t * 1000 + i), &list);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(list.Count(), 2000);
    // The order in which threads add is open, so the entry is looked up by its text: 3 * 1000 +
    // 499, the last one of the fourth thread.
    EXPECT_EQ(list.Objects(list.IndexOf_Safe(QStringLiteral("3499"))), &list);

    EXPECT_THROW(list.SaveToFile_Safe("/nonexistent-velmora-dir/list.txt"), std::runtime_error);
    // Done from a second thread, because a lock that lets its owner in again would hide that it is
    // still held.
    std::thread other([&] { list.Add_Safe(QStringLiteral("after")); });
    other.join();  // would hang if the failed save had kept the lock
    EXPECT_EQ(list.IndexOf_Safe(QStringLiteral("after")), 2000);
}
