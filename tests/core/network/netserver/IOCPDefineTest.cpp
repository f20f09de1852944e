#include "IOCPDefine.h"

#include "netserverTestSupport.h"

#include <gtest/gtest.h>
#include <asio/post.hpp>

#include <atomic>
#include <thread>
#include <vector>

TEST(TIOCPPort, PostedCompletionComesBackWhole) {
    TIOCP* port = new TIOCP();
    int item = 0;
    EXPECT_TRUE(port->PostQueuedCompletionStatus(5, 0x1234567890ull, &item));
    std::uint32_t bytes = 1;
    std::uintptr_t key = 1;
    void* ov = nullptr;
    EXPECT_TRUE(port->GetQueuedCompletionStatus(bytes, key, ov, IOCP_INFINITE));
    EXPECT_EQ(bytes, 5u);
    EXPECT_EQ(key, 0x1234567890ull);
    EXPECT_EQ(ov, &item);
    // Nothing queued: a timed wait fails with empty outputs.
    EXPECT_FALSE(port->GetQueuedCompletionStatus(bytes, key, ov, 10));
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(ov, nullptr);
    EXPECT_EQ(port->QueueThreadSize(), 0);
    port->Free();
}

TEST(TIOCPPort, OwnersKeepThePortAliveUntilTheLastFree) {
    EXPECT_EQ(TIOCP::Attach(nullptr), nullptr);
    TIOCP* port = new TIOCP();
    EXPECT_EQ(port->ManagementCount(), 1);
    EXPECT_EQ(TIOCP::Attach(port), port);
    EXPECT_EQ(port->ManagementCount(), 2);
    port->Free();  // another owner holds it: still alive and usable
    EXPECT_EQ(port->ManagementCount(), 1);
    EXPECT_TRUE(port->PostQueuedCompletionStatus(1, 2, nullptr));
    std::uint32_t bytes;
    std::uintptr_t key;
    void* ov;
    EXPECT_TRUE(port->GetQueuedCompletionStatus(bytes, key, ov, IOCP_INFINITE));
    EXPECT_EQ(key, 2u);
    // Released by all its owners (without being freed): attaching it again is refused.
    EXPECT_EQ(port->Detach(), 0);
    EXPECT_EQ(TIOCP::Attach(port), nullptr);
    EXPECT_EQ(port->ManagementCount(), 0);
    port->Free();
}

TEST(TIOCPPort, ShutDownAllWithNobodyWaitingReturnsAtOnceAndPostsNothing) {
    TIOCP* port = new TIOCP();
    port->ShutDownAll();
    std::uint32_t bytes;
    std::uintptr_t key;
    void* ov;
    EXPECT_FALSE(port->GetQueuedCompletionStatus(bytes, key, ov, 10));
    port->Free();
}

TEST(TIOCPPort, ShutDownAllEndsEveryWaitingThread) {
    TIOCP* port = new TIOCP();
    std::atomic<int> quit{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            std::uint32_t bytes;
            std::uintptr_t key;
            void* ov;
            port->GetQueuedCompletionStatus(bytes, key, ov, IOCP_INFINITE);
            if (bytes == IOCP_QUIT_FLAG && key == 0 && ov == nullptr) quit++;
        });
    ASSERT_TRUE(eventually([&] { return port->QueueThreadSize() == 3; }));
    port->ShutDownAll();
    for (auto& w : waiters) w.join();
    EXPECT_EQ(quit.load(), 3);
    port->Free();
}

// A thread that goes back to the port after taking its quit flag (as a worker busy during the
// shutdown does) keeps the waiting count above zero; the shutdown must still return.
TEST(TIOCPPort, ShutDownAllReturnsWhenAThreadGoesBackToThePort) {
    TIOCP* port = new TIOCP();
    std::atomic<int> flags{0};
    std::thread returner([&] {
        for (;;) {
            std::uint32_t bytes;
            std::uintptr_t key;
            void* ov;
            port->GetQueuedCompletionStatus(bytes, key, ov, IOCP_INFINITE);
            if (bytes == IOCP_QUIT_FLAG) flags++;
            if (key == 99) return;
        }
    });
    ASSERT_TRUE(eventually([&] { return port->QueueThreadSize() == 1; }));
    port->ShutDownAll();  // the waiting count stays 1 throughout
    EXPECT_TRUE(eventually([&] { return flags.load() == 1; }));
    port->PostQueuedCompletionStatus(0, 99, nullptr);
    returner.join();
    port->Free();
}

TEST(TIOCPPort, OtherHandlersOnTheContextDoNotEndAWait) {
    TIOCP* port = new TIOCP();
    std::atomic<int> ran{0};
    asio::post(port->Context(), [&] { ran++; });
    port->PostQueuedCompletionStatus(9, 0, nullptr);
    std::uint32_t bytes;
    std::uintptr_t key;
    void* ov;
    EXPECT_TRUE(port->GetQueuedCompletionStatus(bytes, key, ov, IOCP_INFINITE));
    EXPECT_EQ(bytes, 9u);
    EXPECT_EQ(ran.load(), 1);
    port->Free();
}

// Posted completions go to whichever workers wait, one completion per wait, however many wait
// and whether they were idle or busy when the items came: none is lost, none is taken twice.
TEST(TIOCPPort, EveryPostedCompletionReachesExactlyOneWait) {
    TIOCP* port = new TIOCP();
    constexpr int kWorkers = 4, kBursts = 50, kPerBurst = 37;
    std::vector<std::atomic<int>> seen(kBursts * kPerBurst);
    std::atomic<int> waits{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (;;) {
                std::uint32_t bytes = 0;
                std::uintptr_t key = 0;
                void* ov = nullptr;
                if (!port->GetQueuedCompletionStatus(bytes, key, ov, IOCP_INFINITE)) continue;
                if (bytes == IOCP_QUIT_FLAG) return;
                waits++;
                seen[key]++;
            }
        });
    for (int b = 0; b < kBursts; ++b) {
        // Alternately into idle workers and into workers still busy with the last burst.
        if (b % 2 == 0) {
            ASSERT_TRUE(eventually([&] { return waits.load() == b * kPerBurst; }));
        }
        for (int i = 0; i < kPerBurst; ++i) port->PostQueuedCompletionStatus(1, b * kPerBurst + i, nullptr);
    }
    ASSERT_TRUE(eventually([&] { return waits.load() == kBursts * kPerBurst; }));
    for (int w = 0; w < kWorkers; ++w) port->PostThreadQuitFlag();
    for (auto& t : workers) t.join();
    EXPECT_EQ(waits.load(), kBursts * kPerBurst);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].load(), 1) << i;
    port->Free();
}
