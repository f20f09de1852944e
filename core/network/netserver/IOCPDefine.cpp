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

bool TIOCP::GetQueuedCompletionStatus(std::uint32_t& BytesTransferred, std::uintptr_t& IOContextKey,
                                      void*& Overlapped, std::uint32_t dwMilliseconds) {
    TCompletionSlot slot;
    TCompletionSlot* outer = currentSlot;
    currentSlot = &slot;
    FQueueThreadSize.fetch_add(1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    try {
        // A handler that is no completion (a timer of a connection, say) runs and the wait goes on.
        while (!slot.Filled) {
            std::size_t ran =
                dwMilliseconds == IOCP_INFINITE ? FContext.run_one() : FContext.run_one_until(deadline);
            if (ran == 0) break;  // stopped, or the time is up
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
    asio::post(FContext, [ATrans, AKey, AOv] { Deliver(ATrans, AKey, AOv, true); });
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
