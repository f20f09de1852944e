/*
 * Implements the work items and the pool that hands them out. Taking an item stamps its time and
 * binds a per-IO buffer to it; while in use it can chain further buffers and join one connection's
 * list. Recycling returns the buffers first and then the item. The buffer pointers are plain
 * pointers, so each buffer must have just one owner at a time.
 */
#include "IOCPWorkData.h"

#include <cstring>
#include <ctime>

#include "IOCPConnection.h"

TIOCPWorkData::TIOCPWorkData(TIOCPPoolBasic* AOwner, std::string AFile)
    : TIOCPPoolableObject(AOwner), FFileName(std::move(AFile)), FAllocateTime(IOCPNow()) {}

void TIOCPWorkData::Reset() {
    // The connection's list points at this item, so it is taken out before the pointer is dropped.
    // The bound buffer is only forgotten here; RecycleBuffer is what gives it back.
    if (FConnection) FConnection->RemoveWorkData(this);
    FConnection = nullptr;
    FPerIOData = nullptr;
}

void TIOCPWorkData::DoExcept(const std::exception& E) {
    ServerIOLog(ServerIOLogLevel::Error, std::string("work item failed: ") + E.what());
}

// The item is recycled here only on the exception path. After a normal return, true or false, it
// is still in the caller's hands.
bool TIOCPWorkData::DealProcess() {
    try {
        return DoProcess();
    } catch (const std::exception& e) {
        try {
            DoExcept(e);
            Recycle_Safe();
        } catch (...) {
        }
        return false;
    }
}

void TIOCPWorkData::SyncUpdateInfo(const std::string& AInfo) {
    // Capturing AInfo by reference relies on the synchronizer waiting until the call has run.
    // Without a synchronizer the update is dropped.
    if (FOwnerThread) FOwnerThread([this, &AInfo] { UpdateInfo(AInfo); });
}

void TIOCPWorkData::BindPerIOData(PIOCPPerIOData AIOData) {
    if (AIOData) AIOData->SetType(OP_Work);
    FPerIOData = AIOData;
}

bool TIOCPWorkData::AllocBuffer(PIOCPPerIOData& p, TIOCPOperationType AOpType, uint32_t ALength) {
    if (!FBufferPool || !FBufferPool->AllocBuffer_Safe(p, ALength)) return false;
    // Allocating A and then B leaves the chain as B, A. A buffer of another type is not chained,
    // so RecycleBuffer will not find it and the caller has to give it back.
    if (AOpType == OP_Buffer || AOpType == OP_Work) {
        p->SetType(AOpType);
        p->Next.store(pBegin);
        pBegin = p;
    }
    return true;
}

bool TIOCPWorkData::CopyData(const void* ABuffer, uint32_t ABufferLength) {
    // The limit is the buffer's capacity, not its current data length, and the data length is left
    // unchanged.
    if (!FPerIOData || ABufferLength > FPerIOData->FBufLen) return false;
    std::memcpy(FPerIOData->GetData(), ABuffer, ABufferLength);
    return true;
}

void TIOCPWorkData::SetConnection(TIOCPConnection* AConnection) {
    if (FConnection == AConnection) return;
    // Leaving the old list before joining the new one keeps the item in at most one connection's
    // list.
    if (FConnection) FConnection->RemoveWorkData(this);
    FConnection = AConnection;
    if (FConnection) FConnection->AddWorkData(this);
}

// ---- TIOCPWorkDataPool ----

TIOCPWorkDataPool::TIOCPWorkDataPool(void* AOwner, TIOCPPerIODataPool* ABufferPool, int AInitCount,
                                     TIOCPPoolableObjectClass AWorkDataClass)
    : TIOCPPoolBasicWithList(AOwner, std::move(AWorkDataClass), AInitCount, true), FBufferPool(ABufferPool) {
    // The base was told to defer this, so it runs once FBufferPool is set and the overrides of
    // this class are in effect.
    InitPool();
}

bool TIOCPWorkDataPool::AllocBuffer_Safe(TIOCPWorkData*& p, uint32_t ALength) {
    p = nullptr;
    TIOCPPoolableObject* obj = nullptr;
    if (!TIOCPPoolBasicWithList::AllocBuffer_Safe(obj)) return false;
    auto* item = static_cast<TIOCPWorkData*>(obj);
    item->FAllocateTime = IOCPNow();
    if (FBufferPool) {
        PIOCPPerIOData buf = nullptr;
        if (!FBufferPool->AllocBuffer_Safe(buf, ALength)) {
            // Without a buffer the item goes straight back, and p stays null for the caller.
            RecycleBuffer_Safe(item);
            return false;
        }
        buf->SetDataLen(ALength);
        item->BindPerIOData(buf);
    }
    item->FBufferPool = FBufferPool;
    p = item;
    return true;
}

// On failure AIOData remains the caller's. On success RecycleBuffer will give it to this pool's
// buffer pool, so it must come from there.
bool TIOCPWorkDataPool::AllocBuffer_Safe(TIOCPWorkData*& p, PIOCPPerIOData AIOData) {
    p = nullptr;
    TIOCPPoolableObject* obj = nullptr;
    if (!TIOCPPoolBasicWithList::AllocBuffer_Safe(obj)) return false;
    auto* item = static_cast<TIOCPWorkData*>(obj);
    item->FAllocateTime = IOCPNow();
    item->BindPerIOData(AIOData);
    item->FBufferPool = FBufferPool;
    p = item;
    return true;
}

bool TIOCPWorkDataPool::RecycleBuffer(TIOCPPoolableObject* p) {
    auto* item = static_cast<TIOCPWorkData*>(p);
    if (item->FBufferPool) {
        if (item->FPerIOData) item->FBufferPool->RecycleBuffer_Safe(item->FPerIOData);
        for (PIOCPPerIOData b = item->pBegin; b;) {
            PIOCPPerIOData next = b->Next.load();  // read before the buffer is given back
            item->FBufferPool->RecycleBuffer_Safe(b);
            b = next;
        }
    }
    // Cleared so that recycling the same item again finds no buffers to give back twice.
    item->FPerIOData = nullptr;
    item->pBegin = nullptr;
    item->FDebug = nullptr;
    const bool released = ReleaseBuffer(p);
    if (released) TIOCPPoolBasicWithList::RecycleBuffer(p);
    return released;
}
