#pragma once
// A pool of worker threads on one completion port. Each worker takes one completion at a time and
// hands it to its virtual DoProcMethod; derived pools and thread classes give the completions
// their meaning (database work, exchange files, connections).
#include "IOCPDefine.h"
#include "workerPool.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TIOCPThread;
class TIOCPThreadPool;

using TIOCPExceptEvent = std::function<void(TIOCPThread* Sender, std::uint32_t ATrans, std::uintptr_t AKey,
                                            void* AOv, const std::exception& E)>;
// The class of a pool's workers: makes one (not yet running) worker for the pool.
using TIOCPDealThreadClass = std::unique_ptr<TIOCPThread> (*)(TIOCPThreadPool& AOwner);

template <class T>
std::unique_ptr<TIOCPThread> IOCPThreadClass(TIOCPThreadPool& AOwner) {
    return std::make_unique<T>(AOwner);
}

class TIOCPThread {
public:
    // Made suspended: the thread runs from Start on.
    explicit TIOCPThread(TIOCPThreadPool& AOwner);
    virtual ~TIOCPThread();
    TIOCPThread(const TIOCPThread&) = delete;
    TIOCPThread& operator=(const TIOCPThread&) = delete;

    // One completion, on the worker thread. A handler that touches objects shared with other
    // threads takes their locks itself.
    virtual void DoProcMethod(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv) {}
    virtual void Initialize() {}           // on the worker thread, before its first wait
    virtual void Finalize() {}             // on the worker thread, after its last wait
    virtual bool Ready() { return true; }  // asked by the pool's Start before the thread runs

    void Start();
    void Terminate() { FTerminated.store(true); }  // tested before each wait
    bool Terminated() const { return FTerminated.load(); }
    void WaitFor();
    bool Started() const { return FStarted; }
    bool Finished() const { return FFinished.load(); }

    TIOCPThreadPool& Owner() const { return *FOwner; }
    TIOCP* IOCP() const { return FIOCP; }

protected:
    // An exception of DoProcMethod: to the pool's OnExcept when it is set.
    virtual void HandleException(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv,
                                 const std::exception& E);
    virtual void ExitNotice();

private:
    friend class TIOCPThreadPool;
    void Execute();

    TIOCPThreadPool* FOwner;
    TIOCPExceptEvent FOnExcept;
    TIOCP* FIOCP = nullptr;
    std::thread FThread;
    bool FStarted = false;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
};

class TIOCPThreadPool : public platform::IWorkerPool {
public:
    // The creator's record, kept by pointer (not copied) for the pool's whole life.
    struct TOptions {
        std::string Name;
        TIOCPDealThreadClass ThreadClass = nullptr;  // none: TIOCPThread
        std::int32_t ThreadCount = 0;
    };
    using TInitProc = std::function<void(TIOCPThread* AThread)>;

    static int OptionsLength() { return static_cast<int>(sizeof(TOptions)); }

    // AOptionsLength must be OptionsLength(), else EIOCPError "参数不匹配" and nothing is made.
    TIOCPThreadPool(void* AOwner, TOptions* AOptions, int AOptionsLength);
    ~TIOCPThreadPool() override;
    TIOCPThreadPool(const TIOCPThreadPool&) = delete;
    TIOCPThreadPool& operator=(const TIOCPThreadPool&) = delete;

    // Makes ThreadCount workers, suspended; AProc sees each. False when making one failed (those
    // made so far stay). Set OnExcept before: each worker copies it.
    virtual bool Init(const TInitProc& AProc = nullptr);
    // Runs the workers in order; false at the first whose Ready fails (later ones stay suspended).
    virtual bool Start();
    // Ends the workers waiting on the port now.
    void Shutdown();

    void SetOnExcept(TIOCPExceptEvent Value) { FOnExcept = std::move(Value); }
    const std::string& Name() const { return FName; }
    void* Owner() const { return FOwner; }
    int ThreadCount() const { return static_cast<int>(FThreads.size()); }
    TIOCPThread* Threads(int Index) const { return FThreads.at(Index).get(); }
    TIOCP* IOCP() const { return FIOCP; }
    platform::ICompletionPort* GetIOCP() override { return FIOCP; }

protected:
    // Posts a quit flag for every running worker and waits for each. A derived pool whose workers
    // use its own members calls this first in its destructor.
    void StopThreads();
    TOptions* Options() const { return FOptions; }

private:
    TIOCPExceptEvent FOnExcept;
    std::string FName;
    void* FOwner;
    TOptions* FOptions;
    TIOCP* FIOCP = nullptr;
    std::vector<std::unique_ptr<TIOCPThread>> FThreads;
};
