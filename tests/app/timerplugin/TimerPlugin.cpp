// libTimerTestPlugin.so: plug-ins that take part in the timer pass (or not), for its tests.
// Each DoTimer writes "<class> main|worker" into the test's journal.
#include "TimerPlugin.h"

#include "PluginBase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

// One pointer serves every plug-in class in the library, unlike the delay settings, which each
// object keeps for itself. Until a callback is stored, events are dropped.
TTimerJournalProc g_journal = nullptr;

// The callback gets a pointer into event, which holds only during the call, so a journal that
// keeps the text must copy it.
void journal(const std::string& event) {
    if (g_journal) g_journal(event.c_str());
}

// Local time as days since 1899-12-30, with the time of day as the fraction: 36 hours after the
// epoch is 1.5.
double now() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime n = QDateTime::currentDateTime();
    return double(epoch.msecsTo(QDateTime(n.date(), n.time()))) / 86400000.0;
}

}  // namespace

class TTimerPluginBase : public TPluginBase {
public:
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        if (!AIsSend) return 0;
        switch (ACmd) {
            case C_CMD_TIMER_JOURNAL:
                // AData is the function pointer itself, not the address of one; null turns the
                // journal off again.
                g_journal = reinterpret_cast<TTimerJournalProc>(AData);
                return 0;
            case C_CMD_TIMER_NEXT:
                FNextSeconds = ALen;
                return 0;
            case C_CMD_TIMER_SLOW:
                FSlowMs = ALen;
                return 0;
            default:
                return 0;
        }
    }

protected:
    // The line is journalled before the sleep, so a test can see that a run has begun while it is
    // still busy. The next run is reckoned after the sleep: with 200 ms and 60 s it falls due
    // about 60.2 s after the journal line.
    void Tick(const char* name) {
        // Without an application object the answer is "worker", whatever the thread.
        const bool main = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
        journal(std::string(name) + (main ? " main" : " worker"));
        if (FSlowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(FSlowMs));
        // A day has 86400 seconds, so 30 seconds add about 0.000347. At 0 the next-run time is
        // left alone.
        if (FNextSeconds > 0) SetNextTimer(now() + FNextSeconds / 86400.0);
    }
    int FNextSeconds = 0;
    int FSlowMs = 0;
};

class TTimerPluginTick : public TTimerPluginBase {
    PLUGIN_CLASS(TTimerPluginTick)
public:
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override { return AType == pstThreadExec; }
    void DoTimer(QObject*) override { Tick("tick"); }
};
TPluginBase* PluginTick = nullptr;
// Returns the address of the variable, not the plug-in, so the caller can set the pointer as well
// as read it.
PPluginBase TTimerPluginTick::Myself() {
    return &PluginTick;
}
REGISTER_PLUGIN(TTimerPluginTick)

class TTimerPluginTock : public TTimerPluginBase {
    PLUGIN_CLASS(TTimerPluginTock)
public:
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override { return AType == pstThreadExec; }
    void DoTimer(QObject*) override { Tick("tock"); }
};
TPluginBase* PluginTock = nullptr;
PPluginBase TTimerPluginTock::Myself() {
    return &PluginTock;
}
REGISTER_PLUGIN(TTimerPluginTock)

// Does not take part: its DoTimer must never run, whatever its next-run time.
class TTimerPluginIdle : public TTimerPluginBase {
    PLUGIN_CLASS(TTimerPluginIdle)
public:
    static PPluginBase Myself();
    void DoTimer(QObject*) override { Tick("idle"); }
};
TPluginBase* PluginIdle = nullptr;
PPluginBase TTimerPluginIdle::Myself() {
    return &PluginIdle;
}
REGISTER_PLUGIN(TTimerPluginIdle)

class TTimerPluginFaulty : public TTimerPluginBase {
    PLUGIN_CLASS(TTimerPluginFaulty)
public:
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override { return AType == pstThreadExec; }
    void DoTimer(QObject*) override {
        Tick("faulty");
        // Thrown after Tick, so the journal line and the next-run time are already in place when
        // the exception reaches the caller.
        throw std::runtime_error("timer work failed");
    }
};
TPluginBase* PluginFaulty = nullptr;
PPluginBase TTimerPluginFaulty::Myself() {
    return &PluginFaulty;
}
REGISTER_PLUGIN(TTimerPluginFaulty)

// The outside search-bar plug-in as the host finds it: by this class name, command 0.
class TPluginSearchBar : public TTimerPluginBase {
    PLUGIN_CLASS(TPluginSearchBar)
public:
    static PPluginBase Myself();
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        // Taken before the base class sees it. AData must be a NUL-terminated string; ALen is only
        // printed, so "abc" with 5 gives "search abc 5".
        if (AIsSend && ACmd == 0) {
            journal("search " + std::string(static_cast<const char*>(AData)) + " " + std::to_string(ALen));
            return 1;
        }
        return TTimerPluginBase::PluginProc(AIsSend, ACmd, AData, ALen);
    }
};
TPluginBase* PluginSearchBar = nullptr;
PPluginBase TPluginSearchBar::Myself() {
    return &PluginSearchBar;
}
REGISTER_PLUGIN(TPluginSearchBar)
