/*
 * Calls a handler again and again on a thread of its own, waiting in short slices between calls.
 * Start creates the thread once; Suspend, Resume and Terminate only change flags, which Execute
 * checks before each call and around each slice. FMutex guards the flags and the handler, and
 * FWake ends the waits early.
 */
#include "ThreadClass.h"

#include <QLoggingCategory>

#include <chrono>

Q_LOGGING_CATEGORY(lcTimerThread, "velmora.thread.timer")

// ---- TThreadTimer ----

TThreadTimer::TThreadTimer(bool CreateSuspended) {
    if (!CreateSuspended) Start();
}

TThreadTimer::~TThreadTimer() {
    Terminate();
    WaitFor();
}

void TThreadTimer::SetOnTimer(TNotifyEvent Value) {
    std::lock_guard lock(FMutex);
    FOnTimer = std::move(Value);
}

void TThreadTimer::Start() {
    std::lock_guard lock(FMutex);
    if (FStarted) return;
    FStarted = true;
    FThread = std::thread([this] { Execute(); });
}

void TThreadTimer::Terminate() {
    {
        std::lock_guard lock(FMutex);
        // Set under the mutex although atomic: a waiter that has just tested it could otherwise
        // miss the wake-up.
        FTerminated.store(true);
    }
    FWake.notify_all();
}

void TThreadTimer::Suspend() {
    std::lock_guard lock(FMutex);
    FPaused = true;
}

void TThreadTimer::Resume() {
    bool start = false;
    {
        std::lock_guard lock(FMutex);
        FPaused = false;
        start = !FStarted;
    }
    FWake.notify_all();
    // Start locks FMutex itself, so it is called after the lock is released.
    if (start) Start();
}

bool TThreadTimer::Suspended() const {
    std::lock_guard lock(FMutex);
    return FPaused || !FStarted;
}

void TThreadTimer::WaitFor() {
    std::thread thread;
    {
        std::lock_guard lock(FMutex);
        // The timer's own thread cannot join itself.
        if (!FThread.joinable() || FThread.get_id() == std::this_thread::get_id()) return;
        // Moved out so that the join runs without the lock, which Execute needs in order to
        // finish.
        thread = std::move(FThread);
    }
    thread.join();
}

bool TThreadTimer::WaitSlice() {
    std::unique_lock lock(FMutex);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(SliceMs);
    // True when the slice ran its full time, false on termination.
    return !FWake.wait_until(lock, until, [this] { return FTerminated.load(); });
}

bool TThreadTimer::WaitWhilePaused() {
    std::unique_lock lock(FMutex);
    FWake.wait(lock, [this] { return !FPaused || FTerminated.load(); });
    return !FTerminated.load();
}

void TThreadTimer::Execute() {
    while (WaitWhilePaused()) {
        TNotifyEvent handler;
        {
            std::lock_guard lock(FMutex);
            // Copied so that the handler runs unlocked and may itself call SetOnTimer or Suspend.
            handler = FOnTimer;
        }
        // A failing handler still waits its interval: calling it again at once would spin a core
        // for as long as the fault lasts.
        try {
            if (handler) handler(this);
        } catch (const std::exception& e) {
            qCWarning(lcTimerThread) << "timer handler failed:" << e.what();
        } catch (...) {
            qCWarning(lcTimerThread) << "timer handler failed with an unknown exception";
        }
        int32_t slices = Interval.load() / SliceMs;
        if (slices < 0) continue;
        // Waits one slice more than the quotient, so an Interval of 0 still pauses for one.
        for (int32_t i = 0; i <= slices; ++i) {
            if (Terminated() || !WaitSlice() || !WaitWhilePaused()) {
                FFinished.store(true);
                return;
            }
        }
    }
    FFinished.store(true);
}
