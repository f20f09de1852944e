/*
 * Runs a set of worker threads that all block on one completion port. The pool's Init makes the
 * workers and gives them the port and the exception handler, Start launches them, and StopThreads
 * ends them with quit flags and joins them. Each worker loops in Execute, taking a completion and
 * passing it to DoProcMethod, and an exception from one work item does not end the loop.
 */
#include "IOCPThread.h"

#include <chrono>
#include <cstdio>

namespace {

std::string objectText(const char* AText, const void* AObject) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %p", AObject);
    return std::string(AText) + buf;
}

}  // namespace

// ---- TIOCPThread ----

TIOCPThread::TIOCPThread(TIOCPThreadPool& AOwner) : FOwner(&AOwner) {
    IOCPLog(TIOCPLogKind::ikMessage, objectText("创建线程", this));
}

TIOCPThread::~TIOCPThread() {
    // Normally the pool has ended the thread; a worker freed on its own is ended here.
    if (FThread.joinable()) {
        Terminate();
        if (FIOCP) FIOCP->PostThreadQuitFlag();
        FThread.join();
    }
}

void TIOCPThread::Start() {
    if (FStarted) return;
    FStarted = true;
    FThread = std::thread([this] { Execute(); });
}

// Does nothing for a worker that was never started or is already joined, and skips the join when
// called on the worker itself, which cannot wait for its own end.
void TIOCPThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TIOCPThread::HandleException(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv,
                                  const std::exception& E) {
    if (!FOnExcept) {
        IOCPLog(TIOCPLogKind::ikError, std::string("work item failed: ") + E.what());
        return;
    }
    // An exception thrown by the handler is dropped here, so reporting one failure cannot cause
    // another.
    try {
        FOnExcept(this, ATrans, AKey, AOv, E);
    } catch (...) {
    }
}

void TIOCPThread::ExitNotice() {
    IOCPLog(TIOCPLogKind::ikMessage, objectText("线程退出", this));
}

void TIOCPThread::Execute() {
    try {
        Initialize();
    } catch (...) {
    }
    // The wait has no time limit, so Terminate alone does not wake a blocked worker; the flag is
    // seen only after the next completion arrives.
    while (!Terminated()) {
        try {
            std::uint32_t bytes = 0;
            std::uintptr_t key = 0;
            void* ov = nullptr;
            bool ok = FIOCP->GetQueuedCompletionStatus(bytes, key, ov, IOCP_INFINITE);
            // Tested before ok, so a quit flag ends the loop whatever the call returned. Each
            // worker leaves after one flag, which is why StopThreads posts one for each.
            if (bytes == IOCP_QUIT_FLAG) break;
            if (!ok) {
                // A failed operation or a closed port: not handed on; a closed port is not busy-waited.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            try {
                DoProcMethod(bytes, key, ov);
            } catch (const std::exception& e) {
                HandleException(bytes, key, ov, e);
            } catch (...) {
                IOCPLog(TIOCPLogKind::ikError, "work item failed with an unknown exception");
            }
        } catch (...) {
        }
    }
    try {
        Finalize();
        ExitNotice();
    } catch (...) {
    }
    FFinished.store(true);
}

// ---- TIOCPThreadPool ----

TIOCPThreadPool::TIOCPThreadPool(void* AOwner, TOptions* AOptions, int AOptionsLength) : FOwner(AOwner) {
    // The length is compared first, so a record of another size is refused before its fields are
    // read.
    if (AOptionsLength != OptionsLength() || !AOptions) throw EIOCPError("参数不匹配");
    FOptions = AOptions;
    FName = AOptions->Name;
    // The default is written into the caller's own record, which Init reads later.
    if (!AOptions->ThreadClass) AOptions->ThreadClass = &IOCPThreadClass<TIOCPThread>;
    FIOCP = new TIOCP();
}

TIOCPThreadPool::~TIOCPThreadPool() {
    // The order matters: workers hold a plain pointer to the port, so they are joined and
    // destroyed before it is freed.
    StopThreads();
    FThreads.clear();
    FIOCP->Free();
}

void TIOCPThreadPool::StopThreads() {
    // One quit flag per running worker, counted before any is posted: any worker may take any
    // flag, so one that ends meanwhile must not lower the count. A worker that never started
    // waits for nothing.
    int running = 0;
    // With 4 workers, 3 of them started and 1 of those finished, 2 flags are posted.
    for (auto& thread : FThreads)
        if (thread->Started() && !thread->Finished()) ++running;
    for (int i = 0; i < running; ++i) FIOCP->PostThreadQuitFlag();
    for (auto& thread : FThreads) thread->WaitFor();
}

bool TIOCPThreadPool::Init(const TInitProc& AProc) {
    IOCPLog(TIOCPLogKind::ikEnterMethod, "TIOCPThreadPool.Init");
    bool ok = true;
    try {
        for (int i = 0; i < FOptions->ThreadCount; ++i) {
            std::unique_ptr<TIOCPThread> thread = FOptions->ThreadClass(*this);
            thread->FIOCP = FIOCP;
            thread->FOnExcept = FOnExcept;
            TIOCPThread* made = thread.get();
            // Stored before AProc runs, so a worker whose AProc throws still belongs to the pool.
            FThreads.push_back(std::move(thread));
            if (AProc) AProc(made);
        }
    } catch (const std::exception& e) {
        IOCPLog(TIOCPLogKind::ikError, std::string("TIOCPThreadPool.Init: ") + e.what());
        ok = false;
    } catch (...) {
        ok = false;
    }
    IOCPLog(TIOCPLogKind::ikExitMethod, "TIOCPThreadPool.Init");
    return ok;
}

bool TIOCPThreadPool::Start() {
    IOCPLog(TIOCPLogKind::ikEnterMethod, "TIOCPThreadPool.Start");
    for (auto& thread : FThreads) {
        // Lets Start be called again after a failed Ready: running workers are passed over and the
        // rest get another try. A Ready that throws counts as false.
        if (thread->Started()) continue;
        bool ready = false;
        try {
            ready = thread->Ready();
        } catch (...) {
        }
        if (!ready) {
            IOCPLog(TIOCPLogKind::ikError, "FThreads[i].Ready");
            return false;
        }
        thread->Start();
        IOCPLog(TIOCPLogKind::ikMessage, "FThreads[i].Start");
    }
    IOCPLog(TIOCPLogKind::ikExitMethod, "TIOCPThreadPool.Start");
    return true;
}

void TIOCPThreadPool::Shutdown() {
    FIOCP->ShutDownAll();
}
