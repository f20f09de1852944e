#pragma once
// The plug-in timer pass: on every tick of the timer thread, each plug-in that takes part
// (GetSupport(pstThreadExec)) and whose next-run time has come runs its DoTimer on the main
// thread, one at a time, 20 ms apart; then, when more than ten whole seconds have passed since
// the last one, the second-generation protocol plug-in sends a keep-alive from the timer thread.
//
// The timer thread never blocks on the main thread without looking up: a hand-over to the main
// thread is waited for in short slices, and given up when the thread is asked to stop, the
// program is closing or the passes are paused. So stopping the thread from the main thread
// (Terminate, then WaitFor) cannot deadlock, whatever the main thread is doing.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class TThreadTimer;
class TPluginList;

class TPluginTimerPass {
public:
    using TClock = std::chrono::steady_clock;

    struct TOptions {
        // Seconds that must have passed (whole seconds, more than this) before the next keep-alive.
        int HeartBeatSeconds = 10;
        // Pause after each DoTimer, spreading the plug-ins' requests.
        int AfterTimerMs = 20;
    };

    TPluginTimerPass();
    explicit TPluginTimerPass(TOptions AOptions);
    ~TPluginTimerPass();

    // The timer event of G_TimerThread: one pass, on the timer thread.
    void OnPluginTimer(TThreadTimer* Sender);

    // Around a re-login: a pass under way ends at its next check, one that starts does nothing.
    void Pause() { FPaused.store(true); }
    void Resume() { FPaused.store(false); }
    bool Paused() const { return FPaused.load(); }

    // The list walked by the passes (default: the process-wide Plugins).
    void SetPluginList(std::function<TPluginList*()> AList) { FList = std::move(AList); }
    // The keep-alive (default: G_Protocols[1].Intf->HeartBeat into s_buffer under G_Send_Locker).
    // Answers false when there was nothing to send it with.
    void SetHeartBeat(std::function<bool()> AHeartBeat) { FHeartBeat = std::move(AHeartBeat); }
    void SetClock(std::function<TClock::time_point()> AClock) { FClock = std::move(AClock); }
    // Told of each pause after a DoTimer, in ms, before it is slept (for tests of the spacing).
    void SetOnPause(std::function<void(int)> AOnPause) { FOnPause = std::move(AOnPause); }

    // Hand-overs to the main thread that the timer thread is waiting for right now.
    int HandOversWaiting() const { return FHandOversWaiting.load(); }

    std::optional<TClock::time_point> LastHeartBeatTime() const;

private:
    bool Stopping(TThreadTimer* Sender) const;
    // Runs AWork on the main thread and waits for it; false when the wait was given up.
    bool RunOnMainThread(TThreadTimer* Sender, std::function<void()> AWork);
    void Sleep(TThreadTimer* Sender, int AMs);

    TOptions FOptions;
    std::atomic<bool> FPaused{false};
    std::function<TPluginList*()> FList;
    std::function<bool()> FHeartBeat;
    std::function<TClock::time_point()> FClock;
    std::function<void(int)> FOnPause;
    std::atomic<int> FHandOversWaiting{0};
    mutable std::mutex FLock;
    std::optional<TClock::time_point> FLastHeartBeat;
};

// The default keep-alive: false when no second-generation protocol plug-in is loaded.
bool SendHeartBeat();
