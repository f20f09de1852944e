/*
 * Keeps reusable objects in two kinds of pool behind a common facade. One kind guards everything
 * with a single recursive mutex; the other is a linked queue with one lock for taking at the head
 * and another for returning at the tail. Objects are made by a class function, passed through an
 * allocation hook, handed out as used, and reset when they come back. The facades hold the inner
 * pool and take its locks in their _Safe methods.
 */
#include "IOCPBasic.h"

// ---- TIOCPPoolableObject ----

TIOCPPoolableObject::TIOCPPoolableObject(TIOCPPoolBasic* AOwner) : FOwner(AOwner) {}

bool TIOCPPoolableObject::Recycle_Safe() {
    // An object without an owning pool is not freed; false tells the caller that it still has it.
    return FOwner ? FOwner->RecycleBuffer_Safe(this) : false;
}

// ---- TIOCPPoolWithPoolableObject ----

TIOCPPoolWithPoolableObject::TIOCPPoolWithPoolableObject(TIOCPPoolBasic* AOwner,
                                                         TIOCPPoolableObjectClass AObjClass, int AInitCount)
    : TIOCPAbstractPool<TIOCPPoolableObject*>(AOwner, AInitCount), FObjClass(std::move(AObjClass)) {}

TIOCPPoolWithPoolableObject::~TIOCPPoolWithPoolableObject() {
    // Called while the object is still of this class, so virtual calls made by FreeAll resolve to
    // it and not to the base.
    FreeAll();
}

bool TIOCPPoolWithPoolableObject::DoAllocMem(TIOCPPoolableObject*& p) {
    p = nullptr;
    try {
        TIOCPPoolableObject* obj = FObjClass(static_cast<TIOCPPoolBasic*>(FOwner));
        if (!obj) return false;
        if (OnAllocMem) {
            try {
                OnAllocMem(obj);
            } catch (...) {
                // The object is not recorded yet, so deleting it here leaves no stale entry
                // behind.
                delete obj;
                return false;
            }
        }
        RecordMade(obj);
        p = obj;
        return true;
    } catch (...) {
        return false;
    }
}

void TIOCPPoolWithPoolableObject::DoFreeMem(TIOCPPoolableObject* p) {
    delete p;
}

bool TIOCPPoolWithPoolableObject::RecycleBuffer(TIOCPPoolableObject* p) {
    if (!p) return false;
    p->Reset();
    if (!TIOCPAbstractPool<TIOCPPoolableObject*>::RecycleBuffer(p)) return false;
    // The state changes only after the base pool has accepted the object.
    p->SetState(TIOCPPoolableObject::TUseState::usUnused);
    return true;
}

// ---- TIOCPPoolDoubleLinkBasic ----

TIOCPPoolDoubleLinkBasic::TIOCPPoolDoubleLinkBasic(TIOCPPoolBasic* AOwner, TIOCPPoolableObjectClass AObjClass,
                                                   int AInitCount)
    : FInitCount(AInitCount), FPoolableObjClass(std::move(AObjClass)), FOwner(AOwner) {}

TIOCPPoolDoubleLinkBasic::~TIOCPPoolDoubleLinkBasic() {
    // The full list holds each object made, so those still handed out are deleted too; nobody may
    // use one after this. The newest go first.
    for (auto it = FFullList.rbegin(); it != FFullList.rend(); ++it) delete *it;
}

int TIOCPPoolDoubleLinkBasic::GetFullCount() const {
    std::lock_guard<std::mutex> g(FFullLock);
    return static_cast<int>(FFullList.size());
}

bool TIOCPPoolDoubleLinkBasic::DoAllocMem(TIOCPPoolableObject*& p) {
    p = nullptr;
    try {
        TIOCPPoolableObject* obj = FPoolableObjClass(FOwner);
        if (!obj) return false;
        if (FOnAllocMem) {
            try {
                FOnAllocMem(obj);
            } catch (...) {
                delete obj;
                return false;
            }
        }
        {
            // A separate lock, because GetFullCount reads the list without holding the allocation
            // lock.
            std::lock_guard<std::mutex> g(FFullLock);
            FFullList.push_back(obj);
        }
        p = obj;
        return true;
    } catch (...) {
        return false;
    }
}

bool TIOCPPoolDoubleLinkBasic::Init() {
    ServerIOTraceScope trace("TIOCPPoolDoubleLinkBasic.Init");
    TIOCPPoolableObject* first = nullptr;
    bool ok = DoAllocMem(first);
    if (ok) {
        // This first object is extra: AllocBuffer leaves the last queued object in place, so an
        // FInitCount of 4 makes 5 objects and 4 can be taken before a new one is made.
        first->FQueued = true;
        FUnusedBegin = FUnusedEnd = first;
        for (int i = 0; i < FInitCount; ++i) {
            TIOCPPoolableObject* p = nullptr;
            if (!DoAllocMem(p)) {
                ok = false;
                break;
            }
            // Used here only to queue the new object; each call also lowers FCount, to -4 for 4
            // objects, which is why it is set to 0 afterwards.
            RecycleBuffer(p);
        }
    }
    // Nothing is handed out after Init, also after a failure.
    FCount.store(0);
    return ok;
}

bool TIOCPPoolDoubleLinkBasic::AllocBuffer(TIOCPPoolableObject*& p) {
    TIOCPPoolableObject* head = FUnusedBegin;
    // Acquire pairs with the release store in RecycleBuffer: whoever sees the link also sees the
    // fields written before it.
    TIOCPPoolableObject* next = head ? head->FNext.load(std::memory_order_acquire) : nullptr;
    // The head is taken only if another object follows it. The queue thus stays non-empty after
    // Init, and a taker does not remove the tail node that a concurrent return is linking to. With
    // a single object left, a new one is made instead.
    if (next) {
        FUnusedBegin = next;
        next->FPrev.store(nullptr, std::memory_order_relaxed);
        head->FNext.store(nullptr, std::memory_order_relaxed);
        head->FQueued = false;
        p = head;
    } else if (!DoAllocMem(p)) {
        return false;
    }
    p->SetState(TIOCPPoolableObject::TUseState::usUsed);
    FCount.fetch_add(1);
    return true;
}

bool TIOCPPoolDoubleLinkBasic::RecycleBuffer(TIOCPPoolableObject* p) {
    if (!p) return false;
    // Catches an object returned twice, before Reset or the links are touched; queuing it again
    // would corrupt the chain.
    if (p->FQueued) {
        ServerIOLog(ServerIOLogLevel::Error, "收回了未使用的对象");
        return false;
    }
    p->Reset();
    p->SetState(TIOCPPoolableObject::TUseState::usUnused);
    // Set before the object is linked in, since a taker may clear it as soon as the link is
    // visible.
    p->FQueued = true;
    p->FNext.store(nullptr, std::memory_order_relaxed);
    p->FPrev.store(FUnusedEnd, std::memory_order_relaxed);
    if (FUnusedEnd) {
        // This store publishes the object, so its own links must be complete by now.
        FUnusedEnd->FNext.store(p, std::memory_order_release);
    } else {
        FUnusedBegin = p;
    }
    FUnusedEnd = p;
    // Atomic because takers and returners change the count under different locks.
    FCount.fetch_sub(1);
    return true;
}

bool TIOCPPoolDoubleLinkBasic::AllocBuffer_Safe(TIOCPPoolableObject*& p) {
    std::lock_guard<std::mutex> g(FCS_Alloc);
    return AllocBuffer(p);
}

bool TIOCPPoolDoubleLinkBasic::RecycleBuffer_Safe(TIOCPPoolableObject* p) {
    std::lock_guard<std::mutex> g(FCS_Recy);
    return RecycleBuffer(p);
}

// ---- facades ----

TIOCPPoolBasic::TIOCPPoolBasic(void* AOwner, TIOCPPoolableObjectClass, int AInitCount)
    : FOwner(AOwner), FInitCount(AInitCount) {
    ServerIOTraceScope trace("TIOCPPoolBasic.Create");
}

TIOCPPoolBasicWithList::TIOCPPoolBasicWithList(void* AOwner, TIOCPPoolableObjectClass AObjClass,
                                               int AInitCount, bool ADeferInit)
    : TIOCPPoolBasic(AOwner, AObjClass, AInitCount),
      FFullList(new TIOCPPoolWithPoolableObject(this, std::move(AObjClass), AInitCount)) {
    ServerIOTraceScope trace("TIOCPPoolBasicWithList.Create");
    // Installed before InitPool, so objects made there pass through DoAllocMem as well.
    FFullList->OnAllocMem = [this](TIOCPPoolableObject* p) { DoAllocMem(p); };
    // A virtual call from this constructor cannot reach a derived class; a derived pool passes
    // true and calls InitPool itself, as TIOCPWorkDataPool does.
    if (!ADeferInit) InitPool();
}

TIOCPPoolBasicWithList::~TIOCPPoolBasicWithList() {
    delete FFullList;
}

bool TIOCPPoolBasicWithList::AllocBuffer_Safe(TIOCPPoolableObject*& p) {
    std::lock_guard<std::recursive_mutex> g(FFullList->Mutex());
    return FFullList->AllocBuffer(p);
}

bool TIOCPPoolBasicWithList::RecycleBuffer_Safe(TIOCPPoolableObject* p) {
    std::lock_guard<std::recursive_mutex> g(FFullList->Mutex());
    // RecycleBuffer is virtual, so a derived pool's override runs under the lock; the mutex is
    // recursive, so it may call back into this pool.
    return RecycleBuffer(p);
}

TIOCPPoolBasicWithDoubleLink::TIOCPPoolBasicWithDoubleLink(void* AOwner, TIOCPPoolableObjectClass AObjClass,
                                                           int AInitCount, bool ADeferInit)
    : TIOCPPoolBasic(AOwner, AObjClass, AInitCount),
      FFullList(new TIOCPPoolDoubleLinkBasic(this, std::move(AObjClass), AInitCount)) {
    ServerIOTraceScope trace("TIOCPPoolBasicWithDoubleLink.Create");
    FFullList->SetOnAllocMem([this](TIOCPPoolableObject* p) { DoAllocMem(p); });
    if (!ADeferInit) InitPool();
}

TIOCPPoolBasicWithDoubleLink::~TIOCPPoolBasicWithDoubleLink() {
    // A derived pool's own part is already destroyed here, so the destructors of the pooled
    // objects must not use it.
    delete FFullList;
}

bool TIOCPPoolBasicWithDoubleLink::AllocBuffer_Safe(TIOCPPoolableObject*& p) {
    // Not recursive, unlike the list pool's mutex: code that runs under it must not call
    // AllocBuffer_Safe on the same pool.
    std::lock_guard<std::mutex> g(FFullList->AllocMutex());
    return AllocBuffer(p);
}

bool TIOCPPoolBasicWithDoubleLink::RecycleBuffer_Safe(TIOCPPoolableObject* p) {
    std::lock_guard<std::mutex> g(FFullList->RecyMutex());
    return RecycleBuffer(p);
}
