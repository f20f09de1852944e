#pragma once
// The completion port of the server-side worker framework, over an Asio io_context: a worker
// waiting on the port takes a posted completion from the port's own queue, or else runs the
// context until one completion has reached it. Sockets made on Context() complete onto the same
// port through CompletionHandler, so one pool serves posted work and socket traffic alike.
#include "workerPool.h"

#include <asio/error_code.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>

inline constexpr std::uint32_t IOCP_QUIT_FLAG = 0xFFFFFFFF;  // transferred bytes of the quit flag
inline constexpr std::uint32_t IOCP_INFINITE = 0xFFFFFFFF;   // wait without a time limit

// Internal faults of the framework (a pool created with the wrong options record).
class EIOCPError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Diagnostics of the framework. The server program routes them where it likes; by default errors
// go to standard error and the rest is dropped. A failing sink is ignored.
enum class TIOCPLogKind { ikEnterMethod, ikExitMethod, ikMessage, ikError };
using TIOCPLogProc = void (*)(TIOCPLogKind AKind, const std::string& AText);
void SetIOCPLogProc(TIOCPLogProc AProc);  // nullptr restores the default
void IOCPLog(TIOCPLogKind AKind, const std::string& AText) noexcept;

// Reference-counted: made with a count of 1, destroyed by the Free that drops it to 0.
class TIOCP final : public platform::ICompletionPort {
public:
    TIOCP();
    TIOCP(const TIOCP&) = delete;
    TIOCP& operator=(const TIOCP&) = delete;

    // lpCompletion with one more owner, or nullptr when it is nullptr or already released by all
    // its owners.
    static TIOCP* Attach(TIOCP* lpCompletion);
    int Attach();  // the new count
    int Detach();  // the new count
    void Free();   // Detach; destroys the port when no owner is left

    // Waits for one completion. False when the wait timed out or the port is closed (the outputs
    // are then zero) or when the completion reports a failed operation (the outputs hold it).
    bool GetQueuedCompletionStatus(std::uint32_t& BytesTransferred, std::uintptr_t& IOContextKey,
                                   void*& Overlapped, std::uint32_t dwMilliseconds);
    bool PostQueuedCompletionStatus(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv) override;
    bool PostThreadQuitFlag();
    // One quit flag for every thread waiting now; returns when the waiting threads are gone or
    // the flags have been taken (a thread busy meanwhile may take one and leave a waiter behind,
    // which then goes on waiting rather than hanging this call).
    void ShutDownAll();

    asio::io_context& Context() { return FContext; }
    // The handler of an asynchronous operation of a socket made on Context(): its result reaches
    // the waiting worker as (bytes, AKey, AOv), a failed operation as a failed wait.
    auto CompletionHandler(std::uintptr_t AKey, void* AOv) {
        return [AKey, AOv](const asio::error_code& ec, std::size_t n) {
            Deliver(static_cast<std::uint32_t>(n), AKey, AOv, !ec);
        };
    }

    int QueueThreadSize() const { return FQueueThreadSize.load(); }
    int ManagementCount() const { return FManagementCount.load(); }

private:
    struct TPosted {
        std::uint32_t Trans;
        std::uintptr_t Key;
        void* Ov;
    };

    ~TIOCP();
    static void Deliver(std::uint32_t ABytes, std::uintptr_t AKey, void* AOv, bool AOk);
    // The oldest posted completion, or false (and the caller counted idle) when there is none.
    bool TakePosted(TPosted& AItem, bool AGoIdle);
    void LeaveIdle();
    void Nudge();  // wakes one worker idle in the context; counted in FNudgesPending first

    asio::io_context FContext;
    asio::executor_work_guard<asio::io_context::executor_type> FWork;
    std::atomic<int> FQueueThreadSize{0};
    std::atomic<int> FManagementCount{1};
    std::atomic<int> FPendingQuit{0};  // quit flags posted and not yet taken

    // Posted completions bypass the context: a handler per item cost an allocation and a wake-up
    // each. Workers idle in the context are woken by an empty handler only when none is on its
    // way to one already; a worker that is busy takes the next item itself before it goes idle.
    std::mutex FPostedLock;
    std::deque<TPosted> FPosted;
    std::atomic<int> FPostedCount{0};  // FPosted's size, for a look without the lock
    int FIdle = 0;                     // workers running the context for lack of posted items
    int FNudgesPending = 0;            // wake-up handlers posted and not yet run
};
