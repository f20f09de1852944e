/*
 * Checks a worker pool that serves a completion port: making and starting threads, running posted
 * items, handling exceptions, and ending. Each RecordingThread finds its test's Journal through
 * the pool's owner and notes there the items it took and the threads it ran on. The order of calls
 * is construct, Init to make the threads, Start to run them, and destruction to end them. Tests
 * wait on the atomic `done` count, and mostly read the rest after the pool has gone or under the
 * Journal's mutex.
 */
#include "IOCPThread.h"

#include "netserverTestSupport.h"
#include "threadWait.h"

#include <gtest/gtest.h>
#include <asio/local/connect_pair.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the workers of one test saw; one per test, reached through the pool's owner.
struct Journal {
    // Guards the containers below; `done` is atomic so that tests can poll it without the lock.
    std::mutex m;
    std::vector<std::uintptr_t> keys;
    std::vector<std::uint32_t> bytes;
    std::vector<void*> ovs;
    // Sets of thread ids, so their sizes give the number of distinct workers, however often each
    // of them reports.
    std::set<std::thread::id> initialised, finalised, working;
    std::vector<pid_t> workerIds;
    std::atomic<int> done{0};
};

// Goes from the thread to its pool and on to the pool's owner, held as void*. The cast is valid
// only for pools constructed with a Journal pointer, as PoolFixture does.
Journal& journalOf(TIOCPThread& t) {
    return *static_cast<Journal*>(t.Owner().Owner());
}

// Keys ending in 1 raise a std::exception, keys ending in 2 raise something else.
class RecordingThread : public TIOCPThread {
public:
    using TIOCPThread::TIOCPThread;
    void Initialize() override {
        std::lock_guard lock(journalOf(*this).m);
        journalOf(*this).initialised.insert(std::this_thread::get_id());
        // The system's own thread id, kept beside the std::thread::id because the idle check in
        // the socket test takes a pid_t.
        journalOf(*this).workerIds.push_back(testsupport::currentThreadId());
    }
    void Finalize() override {
        std::lock_guard lock(journalOf(*this).m);
        journalOf(*this).finalised.insert(std::this_thread::get_id());
    }
    void DoProcMethod(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv) override {
        Journal& j = journalOf(*this);
        {
            std::lock_guard lock(j.m);
            j.keys.push_back(AKey);
            j.bytes.push_back(ATrans);
            j.ovs.push_back(AOv);
            j.working.insert(std::this_thread::get_id());
        }
        // Counted after the item is recorded and before it may throw. A test that sees n here
        // finds n keys in the Journal, but the handling of the last exception may still be
        // running, so logs are read after the pool is gone.
        j.done++;
        if (AKey % 10 == 1) throw std::runtime_error("item " + std::to_string(AKey));
        if (AKey % 10 == 2) throw 42;
    }
};

// The pool is declared last and so destroyed first, while the Journal its workers write to is
// still alive.
struct PoolFixture {
    Journal journal;
    TIOCPThreadPool::TOptions options{"test", &IOCPThreadClass<RecordingThread>, 0};
    std::unique_ptr<TIOCPThreadPool> pool;

    // Makes the pool without starting it, so a test can still set a handler or look at the
    // threads.
    TIOCPThreadPool& make(int threads) {
        options.ThreadCount = threads;
        pool = std::make_unique<TIOCPThreadPool>(&journal, &options, TIOCPThreadPool::OptionsLength());
        return *pool;
    }
    TIOCPThreadPool& start(int threads) {
        make(threads);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(pool->Init());
        EXPECT_TRUE(pool->Start());
        return *pool;
    }
};

}  // namespace

TEST(TIOCPThreadPool, WrongOptionsSizeIsRefusedAndNullClassMeansThePlainWorker) {
    TIOCPThreadPool::TOptions options{"x", nullptr, 1};
    try {
        // One byte short is enough for a refusal, so the sizes must match exactly.
        TIOCPThreadPool pool(nullptr, &options, TIOCPThreadPool::OptionsLength() - 1);
        FAIL() << "no exception";
    } catch (const EIOCPError& e) {
        EXPECT_STREQ(e.what(), "参数不匹配");
    }
    EXPECT_EQ(options.ThreadClass, nullptr);  // nothing was touched
    TIOCPThreadPool pool(nullptr, &options, TIOCPThreadPool::OptionsLength());
    EXPECT_EQ(options.ThreadClass, &IOCPThreadClass<TIOCPThread>);  // written into the creator's record
    EXPECT_EQ(pool.Name(), "x");
    EXPECT_TRUE(pool.Init());
    EXPECT_TRUE(pool.Start());
    pool.GetIOCP()->PostQueuedCompletionStatus(1, 2, nullptr);  // the plain worker ignores it
}

TEST(TIOCPThreadPool, NoThreadsInitAndStartSucceed) {
    PoolFixture f;
    TIOCPThreadPool& pool = f.make(0);
    EXPECT_TRUE(pool.Init());
    EXPECT_TRUE(pool.Start());
    EXPECT_EQ(pool.ThreadCount(), 0);
}

TEST(TIOCPThreadPool, WorkersRunEveryPostedItemAndEndCleanly) {
    PoolFixture f;
    TIOCPThreadPool& pool = f.make(4);
    std::vector<TIOCPThread*> seen;
    // The callback sees each thread as Init makes it, in index order and before Start has run any
    // of them.
    ASSERT_TRUE(pool.Init([&](TIOCPThread* t) { seen.push_back(t); }));
    ASSERT_EQ(pool.ThreadCount(), 4);
    EXPECT_EQ(seen, (std::vector<TIOCPThread*>{pool.Threads(0), pool.Threads(1), pool.Threads(2),
                                               pool.Threads(3)}));
    EXPECT_EQ(pool.Threads(0)->IOCP(), pool.IOCP());
    ASSERT_TRUE(pool.Start());
    // Posting goes through the interface the store managers hold.
    platform::IWorkerPool& asManagersSeeIt = pool;
    const int items = 2000;
    // These keys all end in 0 (1000, 1010, up to 20990), so no item makes the recording worker
    // throw.
    for (int i = 0; i < items; ++i)
        ASSERT_TRUE(asManagersSeeIt.GetIOCP()->PostQueuedCompletionStatus(i, 1000 + i * 10, &f));
    ASSERT_TRUE(eventually([&] { return f.journal.done.load() == items; }));
    f.pool.reset();  // quit flags, joins, frees
    std::vector<std::uintptr_t> keys = f.journal.keys;
    // Four workers finish in any order. After sorting, equality at each position shows that no
    // item was lost or run twice.
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < items; ++i) ASSERT_EQ(keys[i], static_cast<std::uintptr_t>(1000 + i * 10));
    EXPECT_TRUE(std::all_of(f.journal.ovs.begin(), f.journal.ovs.end(), [&](void* ov) { return ov == &f; }));
    EXPECT_EQ(f.journal.initialised.size(), 4u);
    EXPECT_EQ(f.journal.finalised, f.journal.initialised);  // both on the workers themselves
    // Only a subset is required, since a worker may start and end without ever getting an item.
    EXPECT_TRUE(std::includes(f.journal.initialised.begin(), f.journal.initialised.end(),
                              f.journal.working.begin(), f.journal.working.end()));
}

TEST(TIOCPThreadPool, FailingItemsGoToOnExceptAndTheWorkerGoesOn) {
    IOCPLogCapture log;
    PoolFixture f;
    TIOCPThreadPool& pool = f.make(1);
    std::mutex m;
    std::vector<std::string> caught;
    pool.SetOnExcept(
        [&](TIOCPThread* sender, std::uint32_t trans, std::uintptr_t key, void* ov, const std::exception& e) {
            std::lock_guard lock(m);
            caught.push_back(std::to_string(trans) + "/" + std::to_string(key) + "/" + e.what());
            EXPECT_EQ(sender, pool.Threads(0));
            EXPECT_EQ(ov, &f);
            // Throws from inside the handler; key 40, posted after it, shows that the worker
            // survives this too.
            if (key == 31) throw std::runtime_error("the handler fails too");
        });
    ASSERT_TRUE(pool.Init());
    ASSERT_TRUE(pool.Start());
    // Keys 11 and 31 raise standard exceptions and reach the handler, 12 throws an int and can
    // only be logged, and 10, 20 and 40 succeed.
    for (std::uintptr_t key : {10, 11, 12, 20, 31, 40}) pool.IOCP()->PostQueuedCompletionStatus(7, key, &f);
    ASSERT_TRUE(eventually([&] { return f.journal.done.load() == 6; }));
    f.pool.reset();
    EXPECT_EQ(f.journal.keys, (std::vector<std::uintptr_t>{10, 11, 12, 20, 31, 40}));  // one worker: in order
    // The entry for 31 is present because the handler stores it before it throws.
    EXPECT_EQ(caught, (std::vector<std::string>{"7/11/item 11", "7/31/item 31"}));
    EXPECT_EQ(log.errors().size(), 1u);  // the non-standard exception, which OnExcept cannot take
}

TEST(TIOCPThreadPool, WithoutOnExceptAFailingItemIsLogged) {
    IOCPLogCapture log;
    PoolFixture f;
    TIOCPThreadPool& pool = f.start(1);
    pool.IOCP()->PostQueuedCompletionStatus(0, 21, nullptr);
    // An item that succeeds, posted behind the failing one to show that the same worker goes on.
    pool.IOCP()->PostQueuedCompletionStatus(0, 30, nullptr);
    ASSERT_TRUE(eventually([&] { return f.journal.done.load() == 2; }));
    f.pool.reset();
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("item 21"), std::string::npos);
}

namespace {

// Counts constructions across the whole process, so the test sets it to 0 before it makes a pool.
int made = 0;

class FailsThirdThread : public TIOCPThread {
public:
    explicit FailsThirdThread(TIOCPThreadPool& AOwner) : TIOCPThread(AOwner) {
        // Fails on the third construction only; a fourth would succeed. An Init that skipped the
        // failure and went on would therefore end with 4 threads and not 2.
        if (++made == 3) throw std::runtime_error("no more threads");
    }
};

class NotReadyThread : public RecordingThread {
public:
    using RecordingThread::RecordingThread;
    // Refuses for the thread at index 1 alone, found by comparing pointers, so the list must
    // already hold that thread when Start asks.
    bool Ready() override { return this != Owner().Threads(1); }
};

}  // namespace

TEST(TIOCPThreadPool, InitStopsAtAFailingThreadAndKeepsThoseMade) {
    made = 0;
    TIOCPThreadPool::TOptions options{"", &IOCPThreadClass<FailsThirdThread>, 5};
    TIOCPThreadPool pool(nullptr, &options, TIOCPThreadPool::OptionsLength());
    EXPECT_FALSE(pool.Init());
    EXPECT_EQ(pool.ThreadCount(), 2);
    EXPECT_TRUE(pool.Start());
}

TEST(TIOCPThreadPool, StartStopsAtTheFirstThreadNotReady) {
    IOCPLogCapture log;
    PoolFixture f;
    f.options.ThreadClass = &IOCPThreadClass<NotReadyThread>;
    TIOCPThreadPool& pool = f.make(3);
    ASSERT_TRUE(pool.Init());
    EXPECT_FALSE(pool.Start());
    // Thread 0 was started before the refusal and keeps running. Thread 2 would have been ready
    // but is never reached.
    EXPECT_TRUE(pool.Threads(0)->Started());
    EXPECT_FALSE(pool.Threads(1)->Started());
    EXPECT_FALSE(pool.Threads(2)->Started());
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"FThreads[i].Ready"}));
    pool.IOCP()->PostQueuedCompletionStatus(0, 50, nullptr);
    EXPECT_TRUE(eventually([&] { return f.journal.done.load() == 1; }));
    f.pool.reset();  // ends the running worker; the others never ran
    // Finalize runs on a worker's own thread, so the two that never started add nothing.
    EXPECT_EQ(f.journal.finalised.size(), 1u);
}

TEST(TIOCPThreadPool, QuitFlagEndsOneWorkerAndASecondStaysQueued) {
    PoolFixture f;
    TIOCPThreadPool& pool = f.start(1);
    pool.IOCP()->PostThreadQuitFlag();
    pool.IOCP()->PostThreadQuitFlag();
    // Waits for the worker to end before the test thread reads the port; otherwise the two would
    // compete for the first flag.
    pool.Threads(0)->WaitFor();
    EXPECT_TRUE(pool.Threads(0)->Finished());
    // The starting values differ from the expected ones, so the checks pass only if the call
    // really writes all three.
    std::uint32_t bytes = 0;
    std::uintptr_t key = 1;
    void* ov = &f;
    pool.IOCP()->GetQueuedCompletionStatus(bytes, key, ov, 1000);
    EXPECT_EQ(bytes, IOCP_QUIT_FLAG);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(ov, nullptr);
    EXPECT_EQ(f.journal.done.load(), 0);
}

TEST(TIOCPThreadPool, ShutdownEndsTheWaitingWorkers) {
    PoolFixture f;
    TIOCPThreadPool& pool = f.start(3);
    // The case under test is workers already waiting, so the shutdown comes only after the port
    // counts all three.
    ASSERT_TRUE(eventually([&] { return pool.IOCP()->QueueThreadSize() == 3; }));
    pool.Shutdown();
    for (int i = 0; i < 3; ++i) {
        pool.Threads(i)->WaitFor();
        EXPECT_TRUE(pool.Threads(i)->Finished());
    }
    EXPECT_EQ(f.journal.finalised.size(), 3u);
}

// A socket made on the pool's port completes onto the same workers as the posted items; a failed
// operation (the peer closed) is not handed to DoProcMethod and the worker stays.
TEST(TIOCPThreadPool, SocketCompletionsReachTheWorkersOfThePort) {
    PoolFixture f;
    TIOCPThreadPool& pool = f.start(2);
    // Both sockets use the port's context, whose handlers are run by the workers' waits; no other
    // thread runs it.
    asio::local::stream_protocol::socket ours(pool.IOCP()->Context()), peer(pool.IOCP()->Context());
    asio::local::connect_pair(ours, peer);
    char buffer[64];
    int tag = 0;
    // The key and the pointer are fixed here, while the byte count comes from the read: "hello"
    // arrives as 5 bytes with key 77 and &tag.
    ours.async_read_some(asio::buffer(buffer), pool.IOCP()->CompletionHandler(77, &tag));
    asio::write(peer, asio::buffer("hello", 5));
    ASSERT_TRUE(eventually([&] { return f.journal.done.load() == 1; }));
    {
        std::lock_guard lock(f.journal.m);
        EXPECT_EQ(f.journal.bytes[0], 5u);
        EXPECT_EQ(f.journal.keys[0], 77u);
        EXPECT_EQ(f.journal.ovs[0], &tag);
    }
    // The read is outstanding when the peer closes, so it ends with an error. Key 88 must never
    // appear in the Journal.
    ours.async_read_some(asio::buffer(buffer), pool.IOCP()->CompletionHandler(88, &tag));
    peer.close();
    pool.IOCP()->PostQueuedCompletionStatus(1, 90, nullptr);
    ASSERT_TRUE(eventually([&] { return f.journal.done.load() == 2; }));
    // The close came before the post: once every worker has been asleep waiting for work at one
    // moment, the failed read has been taken too.
    std::vector<pid_t> workers;
    // Each worker adds its id in Initialize, which may run late on a worker that has taken no item
    // yet, so both ids are awaited before the idle check.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(f.journal.m);
        workers = f.journal.workerIds;
        return workers.size() == 2;
    }));
    ASSERT_TRUE(testsupport::eventuallyAllIdle(workers));
    std::lock_guard lock(f.journal.m);
    EXPECT_EQ(f.journal.keys, (std::vector<std::uintptr_t>{77, 90}));
}

// Any worker may take any quit flag: a pool destroyed while its workers are still starting or
// already ending must post one flag for every worker that was running, or one is left waiting.
TEST(TIOCPThreadPool, DestroyingRightAfterStartEndsEveryWorker) {
    // The rounds pair 2 to 4 threads with 0 to 3 items: round 0 has 2 threads and no item, round 5
    // has 4 threads and 1 item. The twelve combinations come up 25 times each, to catch different
    // timings.
    for (int round = 0; round < 300; ++round) {
        PoolFixture f;
        TIOCPThreadPool& pool = f.start(2 + round % 3);
        for (int i = 0; i < round % 4; ++i) pool.IOCP()->PostQueuedCompletionStatus(0, 10, nullptr);
        // Nothing waits between the start and this call. A worker left without a flag would show
        // as a hang here, because destruction joins the threads.
        f.pool.reset();
        // Compares the two sets and not a fixed number: each worker that ran Initialize must also
        // have run Finalize.
        ASSERT_EQ(f.journal.finalised.size(), f.journal.initialised.size());
    }
}
