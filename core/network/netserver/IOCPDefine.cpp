#include "IOCPDefine.h"

#include <asio/post.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

void defaultLog(TIOCPLogKind AKind, const std::string& AText) {
    if (AKind == TIOCPLogKind::ikError) std::fprintf(stderr, "iocp: %s\n", AText.c_str());
}

std::atomic<TIOCPLogProc> logProc{&defaultLog};

// The completion a worker is waiting for, filled by the handler its run of the context executes.
struct TCompletionSlot {
    bool Filled = false;
    bool Ok = false;
    std::uint32_t Bytes = 0;
    std::uintptr_t Key = 0;
    void* Ov = nullptr;
};

thread_local TCompletionSlot* currentSlot = nullptr;

// How long a worker with nothing to do looks for posted items before it sleeps: a few
// microseconds, well below the cost of being woken.
constexpr int kIdleSpins = 256;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void SetIOCPLogProc(TIOCPLogProc AProc) {
    logProc.store(AProc ? AProc : &defaultLog);
}

void IOCPLog(TIOCPLogKind AKind, const std::string& AText) noexcept {
    try {
        logProc.load()(AKind, AText);
    } catch (...) {
    }
}

TIOCP::TIOCP() : FWork(asio::make_work_guard(FContext)) {}

TIOCP::~TIOCP() {
    ShutDownAll();
    FWork.reset();
    FContext.stop();
}

TIOCP* TIOCP::Attach(TIOCP* lpCompletion) {
    if (!lpCompletion) return nullptr;
    if (lpCompletion->Attach() == 1) {
        lpCompletion->Detach();
        return nullptr;
    }
    return lpCompletion;
}

int TIOCP::Attach() {
    return FManagementCount.fetch_add(1) + 1;
}

int TIOCP::Detach() {
    return FManagementCount.fetch_sub(1) - 1;
}

void TIOCP::Free() {
    if (Detach() <= 0) delete this;
}

void TIOCP::Deliver(std::uint32_t ABytes, std::uintptr_t AKey, void* AOv, bool AOk) {
    TCompletionSlot* slot = currentSlot;
    if (!slot) {
        // Only a worker waiting on the port runs its context; anything else lost the completion.
        IOCPLog(TIOCPLogKind::ikError, "completion delivered outside a wait on the port");
        return;
    }
    *slot = {true, AOk, ABytes, AKey, AOv};
}

void TIOCP::Nudge() {
    asio::post(FContext, [this] {
        std::lock_guard lock(FPostedLock);
        --FNudgesPending;
    });
}

bool TIOCP::TakePosted(TPosted& AItem, bool AGoIdle) {
    bool nudge = false;
    {
        std::lock_guard lock(FPostedLock);
        if (FPosted.empty()) {
            if (AGoIdle) ++FIdle;
            return false;
        }
        AItem = FPosted.front();
        FPosted.pop_front();
        FPostedCount.store(static_cast<int>(FPosted.size()), std::memory_order_relaxed);
        // More work than this worker: wake an idle one unless one is being woken already.
        nudge = !FPosted.empty() && FIdle > FNudgesPending;
        if (nudge) ++FNudgesPending;
    }
    if (nudge) Nudge();  // outside the lock, which posters and workers take for every item
    return true;
}

void TIOCP::LeaveIdle() {
    std::lock_guard lock(FPostedLock);
    --FIdle;
}

bool TIOCP::GetQueuedCompletionStatus(std::uint32_t& BytesTransferred, std::uintptr_t& IOContextKey,
                                      void*& Overlapped, std::uint32_t dwMilliseconds) {
    TCompletionSlot slot;
    TCompletionSlot* outer = currentSlot;
    currentSlot = &slot;
    FQueueThreadSize.fetch_add(1);
    const bool timed = dwMilliseconds != IOCP_INFINITE;
    const auto deadline = timed ? std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds)
                                : std::chrono::steady_clock::time_point::max();
    try {
        // A handler that is no completion (a timer of a connection, or the wake-up of an idle
        // worker) runs and the wait goes on.
        TPosted posted{};
        while (!slot.Filled) {
            // Handlers already due on the context run first (a finished socket operation, a
            // timer), as they would in one queue with the posted completions.
            if (FContext.poll_one() != 0) continue;
            if (TakePosted(posted, false)) {
                slot = {true, true, posted.Trans, posted.Key, posted.Ov};
                break;
            }
            // Nothing yet: look again for a moment before going to sleep. A poster a little
            // slower than its workers would otherwise pay a wake-up for every item.
            for (int i = 0; i < kIdleSpins && FPostedCount.load(std::memory_order_relaxed) == 0; ++i)
                cpuRelax();
            if (TakePosted(posted, true)) {
                slot = {true, true, posted.Trans, posted.Key, posted.Ov};
                break;
            }
            std::size_t ran = 0;
            try {
                ran = timed ? FContext.run_one_until(deadline) : FContext.run_one();
            } catch (...) {
                LeaveIdle();
                throw;
            }
            LeaveIdle();
            if (ran == 0) {
                // Stopped, or the time is up: a completion posted meanwhile is still taken.
                if (TakePosted(posted, false)) slot = {true, true, posted.Trans, posted.Key, posted.Ov};
                break;
            }
        }
    } catch (...) {
        currentSlot = outer;
        FQueueThreadSize.fetch_sub(1);
        throw;
    }
    currentSlot = outer;
    FQueueThreadSize.fetch_sub(1);
    BytesTransferred = slot.Bytes;
    IOContextKey = slot.Key;
    Overlapped = slot.Ov;
    if (slot.Filled && slot.Bytes == IOCP_QUIT_FLAG) FPendingQuit.fetch_sub(1);
    return slot.Filled && slot.Ok;
}

bool TIOCP::PostQueuedCompletionStatus(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv) {
    if (ATrans == IOCP_QUIT_FLAG) FPendingQuit.fetch_add(1);
    bool nudge = false;
    {
        std::lock_guard lock(FPostedLock);
        FPosted.push_back({ATrans, AKey, AOv});
        FPostedCount.store(static_cast<int>(FPosted.size()), std::memory_order_relaxed);
        nudge = FIdle > FNudgesPending;
        if (nudge) ++FNudgesPending;
    }
    if (nudge) Nudge();
    return true;
}

bool TIOCP::PostThreadQuitFlag() {
    return PostQueuedCompletionStatus(IOCP_QUIT_FLAG, 0, nullptr);
}

void TIOCP::ShutDownAll() {
    int waiting = FQueueThreadSize.load();
    for (int i = 0; i < waiting; ++i) PostThreadQuitFlag();
    while (FQueueThreadSize.load() > 0 && FPendingQuit.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
