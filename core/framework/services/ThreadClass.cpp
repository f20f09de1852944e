/*
 * Runs a periodic callback on its own thread and adds locking to string lists. The timer thread
 * loops in Execute: it waits while paused, calls the handler, then sleeps its interval in short
 * slices, so that a pause or stop is noticed between them. FMutex guards the handler, the pause
 * and start flags and the thread object, and FWake wakes the sleeper when these change. The two
 * lists wrap the inherited operations in a lock held for the whole call, one with a plain lock,
 * the other with a lock that lets searches run side by side.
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

// FStarted is never cleared here, so an object runs at most one thread in its life. The new thread
// first needs FMutex in WaitWhilePaused, so FThread is assigned before it gets any further.
void TThreadTimer::Start() {
    std::lock_guard lock(FMutex);
    if (FStarted) return;
    FStarted = true;
    FThread = std::thread([this] { Execute(); });
}

void TThreadTimer::Terminate() {
    {
        // The flag is set under the mutex although it is atomic: otherwise the thread could test
        // it, miss the notification and then go to sleep.
        std::lock_guard lock(FMutex);
        FTerminated.store(true);
    }
    FWake.notify_all();
}

// Nothing is interrupted: a running handler finishes and a slice already begun runs out before the
// thread stops in WaitWhilePaused.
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
    // Start locks FMutex itself, so it is called after the block above has released it. If two
    // callers both get here, the FStarted test in Start lets one through.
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
        // A handler that calls this on the timer thread returns at once, since a thread cannot
        // join itself.
        if (!FThread.joinable() || FThread.get_id() == std::this_thread::get_id()) return;
        thread = std::move(FThread);
    }
    // Joined without the lock, because Execute needs FMutex to reach its end. A second caller
    // finds FThread already moved away and returns without waiting.
    thread.join();
}

bool TThreadTimer::WaitSlice() {
    std::unique_lock lock(FMutex);
    // The fixed deadline keeps a wake-up from Resume from lengthening the slice. The result is
    // true when the slice ran out and false on termination.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(SliceMs);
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
            // The handler is copied under the lock and called without it, so it may itself call
            // SetOnTimer, Suspend or Terminate. A replaced handler takes effect in the next round.
            std::lock_guard lock(FMutex);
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
        // Runs slices + 1 times, so an interval of 0 still waits one slice. A pause in between
        // holds the count, and Resume continues with the slices that are left.
        for (int32_t i = 0; i <= slices; ++i) {
            if (Terminated() || !WaitSlice() || !WaitWhilePaused()) {
                FFinished.store(true);
                return;
            }
        }
    }
    FFinished.store(true);
}

// ---- TThreadSafeStringList ----

int TThreadSafeStringList::Add_Safe(const QString& S) {
    // The lock ends with the call, so a returned index may be out of date once another thread
    // changes the list.
    std::lock_guard lock(FCS);
    return Add(S);
}

int TThreadSafeStringList::AddObject_Safe(const QString& S, void* AObject) {
    std::lock_guard lock(FCS);
    return AddObject(S, AObject);
}

void TThreadSafeStringList::AddStrings_Safe(const TStringList& Strings) {
    // One lock covers the whole batch, so other _Safe calls cannot slip lines in between. Strings
    // itself is not locked here; the caller must keep it unchanged meanwhile.
    std::lock_guard lock(FCS);
    AddStrings(Strings);
}

void TThreadSafeStringList::Insert_Safe(int Index, const QString& S) {
    std::lock_guard lock(FCS);
    Insert(Index, S);
}

void TThreadSafeStringList::InsertObject_Safe(int Index, const QString& S, void* AObject) {
    std::lock_guard lock(FCS);
    InsertObject(Index, S, AObject);
}

void TThreadSafeStringList::Delete_Safe(int Index) {
    std::lock_guard lock(FCS);
    Delete(Index);
}

void TThreadSafeStringList::Exchange_Safe(int Index1, int Index2) {
    std::lock_guard lock(FCS);
    Exchange(Index1, Index2);
}

int TThreadSafeStringList::IndexOf_Safe(const QString& S) {
    std::lock_guard lock(FCS);
    return IndexOf(S);
}

int TThreadSafeStringList::IndexOfName_Safe(const QString& Name) {
    std::lock_guard lock(FCS);
    return IndexOfName(Name);
}

void TThreadSafeStringList::SaveToFile_Safe(const std::filesystem::path& FileName) {
    std::lock_guard lock(FCS);
    SaveToFile(FileName);
}

void TThreadSafeStringList::SaveToFile_Safe(const std::filesystem::path& FileName, TTextEncoding Encoding) {
    std::lock_guard lock(FCS);
    SaveToFile(FileName, Encoding);
}

// ---- TMREWStringList ----

int TMREWStringList::Add_Safe(const QString& S) {
    // Methods that change the list take the lock exclusively and so wait for running searches to
    // end.
    std::unique_lock lock(FMREW);
    return Add(S);
}

int TMREWStringList::AddObject_Safe(const QString& S, void* AObject) {
    std::unique_lock lock(FMREW);
    return AddObject(S, AObject);
}

void TMREWStringList::AddStrings_Safe(const TStringList& Strings) {
    std::unique_lock lock(FMREW);
    AddStrings(Strings);
}

void TMREWStringList::Insert_Safe(int Index, const QString& S) {
    std::unique_lock lock(FMREW);
    Insert(Index, S);
}

void TMREWStringList::InsertObject_Safe(int Index, const QString& S, void* AObject) {
    std::unique_lock lock(FMREW);
    InsertObject(Index, S, AObject);
}

void TMREWStringList::Delete_Safe(int Index) {
    std::unique_lock lock(FMREW);
    Delete(Index);
}

void TMREWStringList::Exchange_Safe(int Index1, int Index2) {
    std::unique_lock lock(FMREW);
    Exchange(Index1, Index2);
}

int TMREWStringList::IndexOf_Safe(const QString& S) {
    // Shared lock: several searches may run at once, which holds only as long as IndexOf changes
    // nothing in the list.
    std::shared_lock lock(FMREW);
    return IndexOf(S);
}

int TMREWStringList::IndexOfName_Safe(const QString& Name) {
    std::shared_lock lock(FMREW);
    return IndexOfName(Name);
}

void TMREWStringList::SaveToFile_Safe(const std::filesystem::path& FileName) {
    // Saving takes the exclusive lock, so searches also wait until the file is written.
    std::unique_lock lock(FMREW);
    SaveToFile(FileName);
}

void TMREWStringList::SaveToFile_Safe(const std::filesystem::path& FileName, TTextEncoding Encoding) {
    std::unique_lock lock(FMREW);
    SaveToFile(FileName, Encoding);
}
