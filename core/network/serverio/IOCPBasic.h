#pragma once
// Pools of server-side objects that are expensive to make and reused many times (connections,
// work items, per-IO buffers). Objects are made on demand or in advance, handed out, given back
// and kept; they are destroyed only with their pool.
//
// Two designs side by side: list pools (free list, used list and everything made, one lock) and
// linked pools (a queue of free objects linked through the objects, one lock for handing out at
// the head and one for giving back at the tail). The facade TIOCPPoolBasic puts either behind
// one interface.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "serverioLog.h"

class TIOCPPoolBasic;

class TIOCPPoolableObject {
public:
    enum class TUseState : uint8_t { usUnused = 0, usUsed = 1, usFree = 2 };

    explicit TIOCPPoolableObject(TIOCPPoolBasic* AOwner);
    virtual ~TIOCPPoolableObject() = default;
    TIOCPPoolableObject(const TIOCPPoolableObject&) = delete;
    TIOCPPoolableObject& operator=(const TIOCPPoolableObject&) = delete;

    // Called every time the object goes back to a pool.
    virtual void Reset() {}
    // Gives the object back through its owner; nothing without an owner.
    bool Recycle_Safe();

    TIOCPPoolBasic* GetOwner() const { return FOwner; }
    TUseState GetState() const { return FState.load(std::memory_order_acquire); }
    void SetState(TUseState s) { FState.store(s, std::memory_order_release); }

    // Links of the linked pool's free queue. Atomic because the head end and the tail end of the
    // queue are worked on under different locks.
    std::atomic<TIOCPPoolableObject*> FNext{nullptr};
    std::atomic<TIOCPPoolableObject*> FPrev{nullptr};
    int32_t DebugTag = 0;

protected:
    TIOCPPoolBasic* FOwner;
    std::atomic<TUseState> FState{TUseState::usUnused};

private:
    friend class TIOCPPoolDoubleLinkBasic;
    // Set while the object sits in a linked pool's free queue; a second give-back is refused
    // instead of linking the object twice (which would hand it out twice).
    std::atomic<bool> FQueued{false};
};

// The class of the pooled objects: makes one object with the given facade as owner.
using TIOCPPoolableObjectClass = std::function<TIOCPPoolableObject*(TIOCPPoolBasic*)>;

template <typename T>
TIOCPPoolableObjectClass poolableClass() {
    return [](TIOCPPoolBasic* owner) -> TIOCPPoolableObject* { return new T(owner); };
}

// Called for every object a pool makes; throwing makes the making fail.
using TAllocMemEvent = std::function<void(TIOCPPoolableObject*)>;

// List pool over objects of type T (a pointer type). Operations without the suffix take no lock;
// those with _Safe take the pool's lock. Concrete pools call FreeAll() in their destructor, since
// DoFreeMem is virtual.
template <typename T>
class TIOCPAbstractPool {
public:
    TIOCPAbstractPool(void* AOwner, int AInitCount) : FOwner(AOwner), FInitCount(AInitCount) {}
    virtual ~TIOCPAbstractPool() = default;
    TIOCPAbstractPool(const TIOCPAbstractPool&) = delete;
    TIOCPAbstractPool& operator=(const TIOCPAbstractPool&) = delete;

    virtual bool DoAllocMem(T& p) = 0;
    virtual void DoFreeMem(T p) = 0;

    // Makes FInitCount objects into the free list; a failure skips that one.
    virtual void Init() {
        ServerIOTraceScope trace("TIOCPAbstractPool<T>.Init");
        for (int i = 0; i < FInitCount; ++i) {
            T p{};
            if (DoAllocMem(p)) pushFree(p);
        }
    }

    // Under the lock: an object in the free list moves to the used list.
    virtual void UseBuffer(T p) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        if (FInCache.count(p) == 0) return;
        removeFree(p);
        addUsed(p);
    }

    // Out of the used list; true when it was there.
    virtual bool ReleaseBuffer(T p) { return removeUsed(p); }

    // Into the free list unless it is already there. An object this pool did not make is refused,
    // and one still listed as used is taken out of the used list first, so that no object is ever
    // both free and handed out.
    virtual bool RecycleBuffer(T p) {
        if (FMade.count(p) == 0) {
            ServerIOLog(ServerIOLogLevel::Error, "recycled an object of another pool");
            return false;
        }
        removeUsed(p);
        if (FInCache.count(p) == 0) pushFree(p);
        return true;
    }

    virtual bool AllocBuffer(T& p) {
        if (!FCacheList.empty()) {
            p = FCacheList.front();
            FCacheList.pop_front();
            FInCache.erase(p);
            noteSizes();
        } else if (!DoAllocMem(p)) {
            ServerIOLog(ServerIOLogLevel::Error, "申请内存失败");
            return false;
        }
        addUsed(p);
        return true;
    }

    virtual bool AllocBuffer_Safe(T& p) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        return AllocBuffer(p);
    }
    virtual bool RecycleBuffer_Safe(T p) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        return RecycleBuffer(p);
    }

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    std::recursive_mutex& Mutex() { return FLock; }

    // The counts may be read from any thread without the lock (a monitor, a test waiting for a
    // connection to be given back): they are kept apart from the lists, which change under it.
    int GetCount() const { return FUsedCount.load(); }
    int GetFullCount() const { return FFullCount.load(); }
    int GetValidCount() const { return FValidCount.load(); }
    T GetValidItems(int Index) const {
        return Index >= 0 && size_t(Index) < FCacheList.size() ? FCacheList[static_cast<size_t>(Index)] : T{};
    }
    T GetUsedItems(int Index) const {
        return Index >= 0 && size_t(Index) < FUsedList.size() ? FUsedList[static_cast<size_t>(Index)] : T{};
    }
    bool IsUsed(T p) const { return FUsedIndex.count(p) != 0; }
    bool IsFree(T p) const { return FInCache.count(p) != 0; }
    void* GetOwner() const { return FOwner; }

protected:
    // The making operation of a derived pool records each object here.
    void RecordMade(T p) {
        FFullList.push_back(p);
        FMade.insert(p);
        noteSizes();
    }
    // DoFreeMem for every object made, the last made first.
    void FreeAll() {
        for (auto it = FFullList.rbegin(); it != FFullList.rend(); ++it) DoFreeMem(*it);
        FFullList.clear();
        FMade.clear();
        FUsedList.clear();
        FUsedIndex.clear();
        FCacheList.clear();
        FInCache.clear();
        noteSizes();
    }

    void* FOwner;
    int FInitCount;

private:
    void noteSizes() {
        FUsedCount.store(static_cast<int>(FUsedList.size()));
        FFullCount.store(static_cast<int>(FFullList.size()));
        FValidCount.store(static_cast<int>(FCacheList.size()));
    }
    void pushFree(T p) {
        FCacheList.push_back(p);
        FInCache.insert(p);
        noteSizes();
    }
    void removeFree(T p) {
        for (auto it = FCacheList.begin(); it != FCacheList.end(); ++it)
            if (*it == p) {
                FCacheList.erase(it);
                break;
            }
        FInCache.erase(p);
        noteSizes();
    }
    void addUsed(T p) {
        FUsedIndex[p] = FUsedList.size();
        FUsedList.push_back(p);
        noteSizes();
    }
    bool removeUsed(T p) {
        auto it = FUsedIndex.find(p);
        if (it == FUsedIndex.end()) return false;
        const size_t at = it->second;
        FUsedIndex.erase(it);
        if (at + 1 != FUsedList.size()) {
            FUsedList[at] = FUsedList.back();
            FUsedIndex[FUsedList[at]] = at;
        }
        FUsedList.pop_back();
        noteSizes();
        return true;
    }

    std::vector<T> FFullList;
    std::unordered_set<T> FMade;
    std::vector<T> FUsedList;  // order is not kept: removal swaps the last entry in
    std::unordered_map<T, size_t> FUsedIndex;
    std::deque<T> FCacheList;
    std::unordered_set<T> FInCache;
    std::recursive_mutex FLock;
    std::atomic<int> FUsedCount{0};
    std::atomic<int> FFullCount{0};
    std::atomic<int> FValidCount{0};
};

// List pool of poolable objects made by a class.
class TIOCPPoolWithPoolableObject : public TIOCPAbstractPool<TIOCPPoolableObject*> {
public:
    TIOCPPoolWithPoolableObject(TIOCPPoolBasic* AOwner, TIOCPPoolableObjectClass AObjClass, int AInitCount);
    ~TIOCPPoolWithPoolableObject() override;

    bool DoAllocMem(TIOCPPoolableObject*& p) override;
    void DoFreeMem(TIOCPPoolableObject* p) override;
    // Reset, into the free list, state usUnused.
    bool RecycleBuffer(TIOCPPoolableObject* p) override;

    TAllocMemEvent OnAllocMem;

private:
    TIOCPPoolableObjectClass FObjClass;
};

// Linked pool: the free objects form a queue through FNext/FPrev that always keeps at least one
// object, so that handing out at the head and giving back at the tail never touch one object.
class TIOCPPoolDoubleLinkBasic {
public:
    TIOCPPoolDoubleLinkBasic(TIOCPPoolBasic* AOwner, TIOCPPoolableObjectClass AObjClass, int AInitCount);
    virtual ~TIOCPPoolDoubleLinkBasic();
    TIOCPPoolDoubleLinkBasic(const TIOCPPoolDoubleLinkBasic&) = delete;
    TIOCPPoolDoubleLinkBasic& operator=(const TIOCPPoolDoubleLinkBasic&) = delete;

    virtual bool DoAllocMem(TIOCPPoolableObject*& p);
    virtual bool RecycleBuffer(TIOCPPoolableObject* p);
    virtual bool AllocBuffer(TIOCPPoolableObject*& p);
    virtual bool AllocBuffer_Safe(TIOCPPoolableObject*& p);
    virtual bool Init();
    virtual bool RecycleBuffer_Safe(TIOCPPoolableObject* p);

    void Lock_Alloc() { FCS_Alloc.lock(); }
    void Unlock_Alloc() { FCS_Alloc.unlock(); }
    void Lock_Recy() { FCS_Recy.lock(); }
    void Unlock_Recy() { FCS_Recy.unlock(); }
    std::mutex& AllocMutex() { return FCS_Alloc; }
    std::mutex& RecyMutex() { return FCS_Recy; }

    int GetCount() const { return FCount.load(); }
    int GetFullCount() const;
    int GetValidCount() const { return GetFullCount() - GetCount(); }
    TIOCPPoolableObject* GetUnusedBegin() const { return FUnusedBegin; }
    TIOCPPoolableObject* GetUnusedEnd() const { return FUnusedEnd; }
    void SetOnAllocMem(TAllocMemEvent e) { FOnAllocMem = std::move(e); }

private:
    int FInitCount;
    TIOCPPoolableObjectClass FPoolableObjClass;
    std::vector<TIOCPPoolableObject*> FFullList;
    mutable std::mutex FFullLock;  // objects are made under either end's lock
    TIOCPPoolBasic* FOwner;
    std::atomic<int> FCount{0};
    std::mutex FCS_Alloc;
    std::mutex FCS_Recy;
    TAllocMemEvent FOnAllocMem;
    TIOCPPoolableObject* FUnusedBegin = nullptr;
    TIOCPPoolableObject* FUnusedEnd = nullptr;
};

// The facade: one interface over either design.
class TIOCPPoolBasic {
public:
    TIOCPPoolBasic(void* AOwner, TIOCPPoolableObjectClass AObjClass, int AInitCount);
    virtual ~TIOCPPoolBasic() = default;
    TIOCPPoolBasic(const TIOCPPoolBasic&) = delete;
    TIOCPPoolBasic& operator=(const TIOCPPoolBasic&) = delete;

    virtual int GetCount() const = 0;
    virtual int GetFullCount() const = 0;
    virtual int GetValidCount() const = 0;
    // Hook called for every object the inner pool makes.
    virtual void DoAllocMem(TIOCPPoolableObject* p) {}
    virtual bool AllocBuffer(TIOCPPoolableObject*& p) = 0;
    virtual bool AllocBuffer_Safe(TIOCPPoolableObject*& p) = 0;
    virtual bool RecycleBuffer(TIOCPPoolableObject* p) = 0;
    virtual bool RecycleBuffer_Safe(TIOCPPoolableObject* p) = 0;

    void* GetOwner() const { return FOwner; }

protected:
    void* FOwner;
    int FInitCount;
};

class TIOCPPoolBasicWithList : public TIOCPPoolBasic {
public:
    TIOCPPoolBasicWithList(void* AOwner, TIOCPPoolableObjectClass AObjClass, int AInitCount)
        : TIOCPPoolBasicWithList(AOwner, std::move(AObjClass), AInitCount, false) {}
    ~TIOCPPoolBasicWithList() override;

    int GetCount() const override { return FFullList->GetCount(); }
    int GetFullCount() const override { return FFullList->GetFullCount(); }
    int GetValidCount() const override { return FFullList->GetValidCount(); }
    bool AllocBuffer(TIOCPPoolableObject*& p) override { return FFullList->AllocBuffer(p); }
    bool AllocBuffer_Safe(TIOCPPoolableObject*& p) override;
    bool RecycleBuffer(TIOCPPoolableObject* p) override { return FFullList->RecycleBuffer(p); }
    // Under the inner lock, through the facade's own RecycleBuffer.
    bool RecycleBuffer_Safe(TIOCPPoolableObject* p) override;

    void Lock() { FFullList->Lock(); }
    void Unlock() { FFullList->Unlock(); }
    std::recursive_mutex& Mutex() { return FFullList->Mutex(); }
    bool ReleaseBuffer(TIOCPPoolableObject* p) { return FFullList->ReleaseBuffer(p); }
    TIOCPPoolableObject* GetUsedItems(int Index) const { return FFullList->GetUsedItems(Index); }
    bool IsUsed(TIOCPPoolableObject* p) const { return FFullList->IsUsed(p); }

protected:
    // A derived pool defers making the objects made in advance to its own constructor (InitPool),
    // so that the objects and the facade's hook see a fully built pool.
    TIOCPPoolBasicWithList(void* AOwner, TIOCPPoolableObjectClass AObjClass, int AInitCount, bool ADeferInit);
    void InitPool() { FFullList->Init(); }

    TIOCPPoolWithPoolableObject* FFullList;
};

class TIOCPPoolBasicWithDoubleLink : public TIOCPPoolBasic {
public:
    TIOCPPoolBasicWithDoubleLink(void* AOwner, TIOCPPoolableObjectClass AObjClass, int AInitCount)
        : TIOCPPoolBasicWithDoubleLink(AOwner, std::move(AObjClass), AInitCount, false) {}
    ~TIOCPPoolBasicWithDoubleLink() override;

    int GetCount() const override { return FFullList->GetCount(); }
    int GetFullCount() const override { return FFullList->GetFullCount(); }
    int GetValidCount() const override { return FFullList->GetValidCount(); }
    bool AllocBuffer(TIOCPPoolableObject*& p) override { return FFullList->AllocBuffer(p); }
    bool AllocBuffer_Safe(TIOCPPoolableObject*& p) override;
    bool RecycleBuffer(TIOCPPoolableObject* p) override { return FFullList->RecycleBuffer(p); }
    bool RecycleBuffer_Safe(TIOCPPoolableObject* p) override;

    void Lock_Alloc() { FFullList->Lock_Alloc(); }
    void Unlock_Alloc() { FFullList->Unlock_Alloc(); }
    void Lock_Recy() { FFullList->Lock_Recy(); }
    void Unlock_Recy() { FFullList->Unlock_Recy(); }

protected:
    TIOCPPoolBasicWithDoubleLink(void* AOwner, TIOCPPoolableObjectClass AObjClass, int AInitCount,
                                 bool ADeferInit);
    void InitPool() { FFullList->Init(); }

    TIOCPPoolDoubleLinkBasic* FFullList;
};
