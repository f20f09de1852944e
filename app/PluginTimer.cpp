/*
 * Runs the due plug-in timers of one tick and then sends a keep-alive when it is time.
 * OnPluginTimer fetches the plug-in count, then passes each index to the main thread in a
 * hand-over of its own, so the main thread can do other work in between. Stopping is asked between
 * the steps and cuts the pass short. The keep-alive stays on the calling thread, and FLock guards
 * its time because LastHeartBeatTime may be called from another one.
 */
#include "PluginTimer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <string>

#include "FrameworkLog.h"
#include "Global.h"
#include "PluginBase.h"
#include "ThreadClass.h"

namespace {

// Now as the plug-ins' next-run times are kept: days since 1899-12-30, local time.
double NowDateTime() {
    const QDateTime now = QDateTime::currentDateTime();
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime localNow(now.date(), now.time());
    // Whole days with the time of day as the fraction: 129600000 ms is 1.5.
    return double(epoch.msecsTo(localNow)) / 86400000.0;
}

// One hand-over, shared by the waiting thread and the queued work, so it lives until both have let
// go. Lock guards the flags. Started and Abandoned exclude each other: the one set first decides
// whether the work runs.
struct THandOver {
    std::mutex Lock;
    std::condition_variable Done;
    bool Started = false;
    bool Finished = false;
    bool Abandoned = false;
};

}  // namespace

bool SendHeartBeat() {
    TGlobalState& g = Global();
    // Held during the whole call, because HeartBeat works in the shared s_buffer.
    std::lock_guard lock(g.G_Send_Locker);
    IPluginProtocol* protocol = g.G_Protocols[1].Intf;
    if (!protocol) return false;
    protocol->HeartBeat(g.s_buffer, int(C_SEND_BUFFER_SIZE));
    return true;
}

TPluginTimerPass::TPluginTimerPass() : TPluginTimerPass(TOptions{}) {}

// The list is kept as a function, so each pass reads the Plugins of that moment.
TPluginTimerPass::TPluginTimerPass(TOptions AOptions)
    : FOptions(AOptions),
      FList([] { return Plugins; }),
      FHeartBeat(&SendHeartBeat),
      FClock([] { return TClock::now(); }) {}

TPluginTimerPass::~TPluginTimerPass() = default;

std::optional<TPluginTimerPass::TClock::time_point> TPluginTimerPass::LastHeartBeatTime() const {
    std::lock_guard lock(FLock);
    return FLastHeartBeat;
}

// Sender may be null; then only the closing of the program and the pause count.
bool TPluginTimerPass::Stopping(TThreadTimer* Sender) const {
    return G_AppIsTerm.load() || FPaused.load() || (Sender && Sender->Terminated());
}

bool TPluginTimerPass::RunOnMainThread(TThreadTimer* Sender, std::function<void()> AWork) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // Work queued from the main thread and waited for there would never run, so it is called
    // directly.
    if (QThread::currentThread() == app->thread()) {
        AWork();
        return true;
    }
    auto state = std::make_shared<THandOver>();
    QMetaObject::invokeMethod(
        app,
        [state, work = std::move(AWork)] {
            {
                std::lock_guard lock(state->Lock);
                if (state->Abandoned) return;
                state->Started = true;
            }
            // Runs without the lock, so the waiting thread can still wake for its checks
            // meanwhile.
            work();
            std::lock_guard lock(state->Lock);
            state->Finished = true;
            state->Done.notify_all();
        },
        Qt::QueuedConnection);
    FHandOversWaiting.fetch_add(1);
    // Lowers the count on every way out of the wait, the abandoned one included.
    struct TWaiting {
        std::atomic<int>& Count;
        ~TWaiting() { Count.fetch_sub(1); }
    } waiting{FHandOversWaiting};
    std::unique_lock lock(state->Lock);
    while (!state->Finished) {
        state->Done.wait_for(lock, std::chrono::milliseconds(TThreadTimer::SliceMs));
        if (!state->Finished && !state->Started && Stopping(Sender)) {
            // The main thread may be waiting for this thread to end: work it has not begun is
            // dropped. Work it runs already is waited for; it uses this thread's variables.
            state->Abandoned = true;
            return false;
        }
    }
    return true;
}

void TPluginTimerPass::Sleep(TThreadTimer* Sender, int AMs) {
    // Slept in steps of at most 5 ms to notice a stop early: 12 ms becomes 5, 5 and 2.
    for (int waited = 0; waited < AMs && !Stopping(Sender); waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, AMs - waited)));
}

void TPluginTimerPass::OnPluginTimer(TThreadTimer* Sender) {
    if (FPaused.load()) return;

    // Plug-in work: the list is read and each plug-in is asked on the main thread, which owns them.
    int count = 0;
    if (!RunOnMainThread(Sender, [this, &count] {
            TPluginList* list = FList ? FList() : nullptr;
            count = list ? list->Count() : 0;
        }))
        return;
    for (int i = 0; i < count; ++i) {
        if (Stopping(Sender)) return;
        // The work writes this through a reference. That holds because RunOnMainThread returns
        // only when the work has finished or was dropped before it began.
        bool ran = false;
        const bool served = RunOnMainThread(Sender, [this, i, Sender, &ran] {
            // Asked again here, since a pause may have come while the work was queued.
            if (G_AppIsTerm.load() || FPaused.load()) return;
            TPluginList* list = FList ? FList() : nullptr;
            TPluginLib* lib = list ? list->Items(i) : nullptr;
            TPluginBase* plugin = lib ? lib->Plugin() : nullptr;
            if (!plugin) return;
            // Caught inside the work: an exception that left it would reach the main event loop,
            // and Finished would never be set.
            try {
                if (!plugin->GetSupport(pstThreadExec) || NowDateTime() < plugin->NextTimer()) return;
                // Set before the call, so that a DoTimer that throws is followed by the pause too.
                ran = true;
                plugin->DoTimer(nullptr);
            } catch (const std::exception& e) {
                FrameworkLog(std::string("this error DoTimer of plug-in ") + std::to_string(i + 1) + ": " +
                             e.what());
            } catch (...) {
                FrameworkLog("this error DoTimer of plug-in " + std::to_string(i + 1) +
                             ": unknown exception");
            }
        });
        if (!served) return;
        if (ran) {
            if (FOnPause) FOnPause(FOptions.AfterTimerMs);
            Sleep(Sender, FOptions.AfterTimerMs);
        }
    }
    if (Stopping(Sender)) return;

    // Keep-alive.
    const TClock::time_point now = FClock();
    bool due;
    {
        std::lock_guard lock(FLock);
        // Fractions are cut off: with the default of 10, a gap of 10.9 s counts as 10 and is not
        // due, 11 s is.
        due = !FLastHeartBeat ||
              std::chrono::duration_cast<std::chrono::seconds>(now - *FLastHeartBeat).count() >
                  FOptions.HeartBeatSeconds;
    }
    if (!due || !FHeartBeat) return;
    // A false answer leaves the old time in place, so the next pass tries again.
    if (FHeartBeat()) {
        std::lock_guard lock(FLock);
        FLastHeartBeat = now;
    }
}
