// Post-and-run throughput of the worker pool beside two references run in the same process: a
// plain std::thread pool over a mutex/condition-variable queue, and Asio's io_context with handlers
// posted directly. Log-line writes beside raw fwrite (buffered, and flushed per line, which is
// what the log's durability costs).
#include "IOCPThread.h"
#include "LogUtils.h"
#include "gbkText.h"

#include <benchmark/benchmark.h>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The three pool benchmarks share one shape: threads start before the timed loop, the benchmark
// thread posts kBatch items per iteration, then sleeps on a shared BatchCounter until the workers
// have counted them, so an iteration covers both posting and running. The items do nothing but
// count, which leaves the hand-over between threads as the cost measured. The log benchmarks run
// on one line of text instead and write into a temporary folder that is removed after the loop.
constexpr int kBatch = 10000;

// Counts the items of one batch and wakes the poster when the last one is done.
struct BatchCounter {
    std::atomic<int> done{0};
    void add() {
        // fetch_add returns the value before the addition, so the call that sees 9999 is the last
        // of 10000 and the only one to notify; waking the poster earlier would add cost to each
        // item.
        if (done.fetch_add(1) + 1 == kBatch) done.notify_one();
    }
    void waitAll() {
        // wait(seen) sleeps only while the count still equals seen, so a last add that lands
        // between the load and the wait is not missed. A wake-up before the batch is full just
        // loops again.
        for (int seen = done.load(); seen != kBatch; seen = done.load()) done.wait(seen);
        // Resetting here relies on exactly kBatch items being posted per batch: fewer would leave
        // the poster waiting, and a surplus one would count towards the next batch.
        done.store(0);
    }
};

class CountingThread : public TIOCPThread {
public:
    using TIOCPThread::TIOCPThread;
    void DoProcMethod(std::uint32_t, std::uintptr_t AKey, void*) override {
        reinterpret_cast<BatchCounter*>(AKey)->add();
    }
};

void BM_WorkerPool(benchmark::State& state) {
    TIOCPThreadPool::TOptions options{"bench", &IOCPThreadClass<CountingThread>,
                                      static_cast<int>(state.range(0))};
    TIOCPThreadPool pool(nullptr, &options, TIOCPThreadPool::OptionsLength());
    pool.Init();
    pool.Start();
    BatchCounter counter;
    for (auto _ : state) {
        // The counter's address travels as the completion key, which DoProcMethod casts back; i
        // merely fills the byte count, which is ignored there.
        for (int i = 0; i < kBatch; ++i)
            pool.IOCP()->PostQueuedCompletionStatus(i, reinterpret_cast<std::uintptr_t>(&counter), nullptr);
        counter.waitAll();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
// The work happens on other threads, so rates are taken from wall time; the CPU time of the
// posting thread alone would leave it out.
BENCHMARK(BM_WorkerPool)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// Reference: the plainest pool, a locked queue of (bytes, key, overlapped) and N threads.
class PlainPool {
public:
    explicit PlainPool(int threads) {
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
    }
    ~PlainPool() {
        {
            // Setting stop_ under the mutex keeps a worker from checking the predicate, missing
            // the change and then sleeping through notify_all, which would hang the join.
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& w : workers_) w.join();
    }
    void post(std::uint32_t trans, std::uintptr_t key, void* ov) {
        {
            std::lock_guard lock(m_);
            queue_.push_back({trans, key, ov});
        }
        cv_.notify_one();
    }

private:
    struct Item {
        std::uint32_t trans;
        std::uintptr_t key;
        void* ov;
    };
    void run() {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                // Reached with an empty queue only when stop_ is set, so items still queued at
                // shutdown are run before the workers leave.
                if (queue_.empty()) return;
                item = queue_.front();
                queue_.pop_front();
            }
            // Runs after the lock is released, so workers count in parallel and do not hold up
            // post().
            reinterpret_cast<BatchCounter*>(item.key)->add();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

void BM_RefMutexQueue(benchmark::State& state) {
    PlainPool pool(static_cast<int>(state.range(0)));
    BatchCounter counter;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) pool.post(i, reinterpret_cast<std::uintptr_t>(&counter), nullptr);
        counter.waitAll();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RefMutexQueue)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

void BM_RefAsioPost(benchmark::State& state) {
    asio::io_context context;
    // Without the work guard, run() would return as soon as no handler was queued, and the threads
    // could end before the first post or between batches.
    auto work = asio::make_work_guard(context);
    std::vector<std::thread> threads;
    for (int i = 0; i < state.range(0); ++i) threads.emplace_back([&] { context.run(); });
    BatchCounter counter;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) asio::post(context, [&counter] { counter.add(); });
        counter.waitAll();
    }
    work.reset();
    context.stop();
    for (auto& t : threads) t.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RefAsioPost)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// ---- log lines ----

const QString kLine = QStringLiteral("行情服务器连接成功 server=127.0.0.1:8000 user=10001");

std::filesystem::path benchDir() {
    auto dir = std::filesystem::temp_directory_path() / ("velmora-bench-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_LogAddLog(benchmark::State& state) {
    auto dir = benchDir();
    {
        // The inner scope destroys the log before its folder is removed, and keeps that teardown
        // out of the timed loop.
        TLogSystem log(dir, true);
        for (auto _ : state) log.AddLog(kLine, true, true, false);
    }
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LogAddLog);

// The same line, stamped and converted the plain way, then written with stdio.
void rawFwrite(benchmark::State& state, bool flushEachLine) {
    auto dir = benchDir();
    FILE* f = std::fopen((dir / "raw.log").c_str(), "ab");
    for (auto _ : state) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char stamp[48];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d\t", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        std::string bytes = stamp + platform::utf8ToGbk(kLine.toStdString()) + "\r\n";
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // fflush hands the line to the operating system but does not force it to disk; without it,
        // lines gather in the stdio buffer and go out many at a time.
        if (flushEachLine) std::fflush(f);
    }
    std::fclose(f);
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(dir);
}

void BM_RefFwrite(benchmark::State& state) {
    rawFwrite(state, false);
}
BENCHMARK(BM_RefFwrite);

void BM_RefFwriteFlushed(benchmark::State& state) {
    rawFwrite(state, true);
}
BENCHMARK(BM_RefFwriteFlushed);

// Only the bytes: a preformatted line through fwrite, the floor of any log.
void BM_RefFwriteBytesOnly(benchmark::State& state) {
    auto dir = benchDir();
    FILE* f = std::fopen((dir / "raw.log").c_str(), "ab");
    // Built once before the loop, so neither the clock, the formatting nor the GBK conversion is
    // timed.
    const std::string bytes = "2024-01-05 09:08:07\t" + platform::utf8ToGbk(kLine.toStdString()) + "\r\n";
    for (auto _ : state) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RefFwriteBytesOnly);

}  // namespace
