#pragma once
// Work items: pooled objects that carry a buffer of data (and a chain of further buffers) to a
// worker thread, optionally on behalf of a connection.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "IOCPBasic.h"
#include "IOCPPerIOData.h"

class TIOCPConnection;

class TIOCPWorkData : public TIOCPPoolableObject {
public:
    // Runs a call on the program's main thread and waits for it.
    using TSynchronizer = std::function<void(const std::function<void()>&)>;

    explicit TIOCPWorkData(TIOCPPoolBasic* AOwner) : TIOCPWorkData(AOwner, std::string()) {}
    TIOCPWorkData(TIOCPPoolBasic* AOwner, std::string AFile);
    ~TIOCPWorkData() override = default;

    // Out of its connection's list; the connection and the bound buffer are forgotten.
    void Reset() override;
    // The work itself.
    virtual bool DoProcess() = 0;
    virtual void UpdateInfo(const std::string& AInfo) {}
    virtual void DoExcept(const std::exception& E);

    // DoProcess; an exception is reported, the item given back, and the result is false.
    bool DealProcess();
    void SyncUpdateInfo(const std::string& AInfo);

    void BindPerIOData(PIOCPPerIOData AIOData);
    // A buffer of ALength from the per-IO pool; of type OP_Buffer or OP_Work it goes to the head
    // of the item's chain.
    bool AllocBuffer(PIOCPPerIOData& p, TIOCPOperationType AOpType, uint32_t ALength);
    // Copies into the bound buffer when it is there and large enough; nothing is copied otherwise.
    bool CopyData(const void* ABuffer, uint32_t ABufferLength);
    uint8_t* GetData() const { return FPerIOData ? FPerIOData->GetData() : nullptr; }
    uint32_t GetDataLength() const { return FPerIOData ? FPerIOData->GetDataLen() : 0; }
    PIOCPPerIOData PerIOData() const { return FPerIOData; }
    PIOCPPerIOData ChainBegin() const { return pBegin; }

    void SetConnection(TIOCPConnection* AConnection);
    TIOCPConnection* GetConnection() const { return FConnection; }
    void SetDebug(void* ADebug) { FDebug = ADebug; }
    void SetFileName(std::string AFile) { FFileName = std::move(AFile); }
    const std::string& GetFileName() const { return FFileName; }
    void SetNext(TIOCPWorkData* p) { FWorkNext = p; }
    void SetPrev(TIOCPWorkData* p) { FWorkPrev = p; }
    TIOCPWorkData* GetNext() const { return FWorkNext; }
    TIOCPWorkData* GetPrev() const { return FWorkPrev; }
    void SetWorkTime(uint32_t t) { FWorkTime = t; }
    uint32_t WorkTime() const { return FWorkTime; }
    void SetOwnerThread(TSynchronizer s) { FOwnerThread = std::move(s); }
    double GetAllocateTime() const { return FAllocateTime; }

protected:
    friend class TIOCPWorkDataPool;

    TIOCPConnection* FConnection = nullptr;
    std::string FFileName;
    void* FDebug = nullptr;  // the worker thread's trace, lent to the item
    TIOCPPerIODataPool* FBufferPool = nullptr;
    TIOCPWorkData* FWorkPrev = nullptr;
    TIOCPWorkData* FWorkNext = nullptr;
    uint32_t FWorkTime = 0;
    PIOCPPerIOData FPerIOData = nullptr;
    TSynchronizer FOwnerThread;
    PIOCPPerIOData pBegin = nullptr;
    double FAllocateTime = 0;
};

class TIOCPWorkDataPool : public TIOCPPoolBasicWithList {
public:
    struct TOptions {
        int32_t InitCount = 0;
        int32_t Timeout = 0;
        TIOCPPoolableObjectClass WorkDataClass;
    };

    TIOCPWorkDataPool(void* AOwner, TIOCPPerIODataPool* ABufferPool, int AInitCount,
                      TIOCPPoolableObjectClass AWorkDataClass);

    // An item with a bound buffer of ALength (descriptor length ALength).
    bool AllocBuffer_Safe(TIOCPWorkData*& p, uint32_t ALength);
    // An item bound to the given buffer.
    bool AllocBuffer_Safe(TIOCPWorkData*& p, PIOCPPerIOData AIOData);
    // Gives the bound buffer and the chain back to the per-IO pool, then the item to the free list
    // when it was handed out.
    bool RecycleBuffer(TIOCPPoolableObject* p) override;
    TIOCPPerIODataPool* GetBufferPool() const { return FBufferPool; }

private:
    TIOCPPerIODataPool* FBufferPool;
};
