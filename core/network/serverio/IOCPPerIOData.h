#pragma once
// The buffer that travels with every socket operation and posted work item of the server, the
// pools that hand such buffers out by size, and the splitter that cuts a received byte stream
// into whole packets, each in a buffer of its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "IOCPBasic.h"

enum TIOCPOperationType : uint8_t {
    OP_Unused = 0,
    OP_Used = 1,
    OP_Accept = 2,
    OP_Recv = 3,
    OP_Send = 4,
    OP_Buffer = 5,
    OP_Work = 6,
};

// The socket buffer descriptor: bytes valid or to transfer, and the data (always FBuf).
struct TWSABuf {
    uint32_t len;
    uint8_t* buf;
};

// One buffer: this record and its data area in one zero-filled block. Asio hands completions to
// handlers, so the record carries no overlapped header of its own.
struct TIOCPPerIOData {
    TWSABuf DataBuff;
    int32_t DebugTag;
    uint32_t Tick;  // millisecond tick when last handed out
    std::atomic<uint8_t> OperationType;
    TIOCPPerIOData* Prev;
    // Free-queue link of a size class (head and tail worked on under different locks) and the link
    // of a work item's buffer chain.
    std::atomic<TIOCPPerIOData*> Next;
    int FSocketToClient;  // a socket made in advance, or -1
    uint32_t FBufLen;     // capacity of the data area

    static constexpr int kInvalidSocket = -1;

    // A zero-filled block of sizeof(record) + ABufLen bytes, initialised by Init; null without memory.
    static TIOCPPerIOData* Make(uint32_t ABufLen);
    // Closes a socket made in advance and returns the block to the heap.
    static void Free(TIOCPPerIOData* p);

    void Init(uint32_t ABufLen);
    uint8_t* GetData() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* GetData() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint32_t GetDataLen() const { return DataBuff.len; }
    void SetDataLen(uint32_t n) { DataBuff.len = n; }
    TIOCPOperationType GetType() const { return static_cast<TIOCPOperationType>(OperationType.load()); }
    void SetType(TIOCPOperationType t) { OperationType.store(t); }

    // An IPv4 stream socket made in advance for an accept, set to reset the connection on close.
    bool InitSocket();
    void DoCloseSocket();
};
using PIOCPPerIOData = TIOCPPerIOData*;

uint32_t IOCPTickCount();
// Local date and time as days since 30 December 1899 with the fraction of the day.
double IOCPNow();

// A list pool of buffers of one length.
class TIOCPBufferPool : public TIOCPAbstractPool<PIOCPPerIOData> {
public:
    struct TOptions {
        uint32_t BufferLength;
        uint32_t InitCount;
        uint32_t IncreaseStepVol;  // kept, not read
        TOptions(uint32_t ABufferLength, uint32_t AInitCount, uint32_t AIncreaseStepVol)
            : BufferLength(ABufferLength), InitCount(AInitCount), IncreaseStepVol(AIncreaseStepVol) {}
    };

    // Throws std::invalid_argument("参数不匹配") unless AOptionsLength is the size of TOptions.
    TIOCPBufferPool(void* AOwner, const TOptions* AOptions, int AOptionsLength);
    ~TIOCPBufferPool() override;

    bool DoAllocMem(PIOCPPerIOData& p) override;
    void DoFreeMem(PIOCPPerIOData p) override;
    uint32_t GetBufferLength() const { return FOptions->BufferLength; }

private:
    const TOptions* FOptions;
};
static_assert(sizeof(TIOCPBufferPool::TOptions) == 12);

// A linked free queue of buffers of one size. The queue always keeps one buffer, so handing out at
// the head and giving back at the tail may run at the same time under their own locks.
class TIOCPBufferDoubleLink {
public:
    TIOCPBufferDoubleLink(void* AOwner, int AInitCount, uint32_t ABufferLength);
    virtual ~TIOCPBufferDoubleLink();
    TIOCPBufferDoubleLink(const TIOCPBufferDoubleLink&) = delete;
    TIOCPBufferDoubleLink& operator=(const TIOCPBufferDoubleLink&) = delete;

    // Makes ACount buffers into the queue (-1: the initial count); stops at the first failure.
    virtual void CreateBuffers(int ACount);
    virtual bool AllocBuffer(PIOCPPerIOData& p);
    virtual bool AllocBuffer_Safe(PIOCPPerIOData& p);
    virtual bool RecycleBuffer(PIOCPPerIOData p);
    virtual bool RecycleBuffer_Safe(PIOCPPerIOData p);

    void Lock_Alloc() { FCS_Alloc.lock(); }
    void Unlock_Alloc() { FCS_Alloc.unlock(); }
    void Lock_Recycle() { FCS_Recy.lock(); }
    void Unlock_Recycle() { FCS_Recy.unlock(); }
    uint32_t GetBufferLength() const { return FBufferLength; }
    int GetFullCount() const;
    int GetUsedCount() const { return FCount.load(); }
    int GetValidCount() const { return GetFullCount() - GetUsedCount(); }
    void OutputDebugInfo();

private:
    PIOCPPerIOData MakeBuffer();

    int FInitCount;
    uint32_t FBufferLength;
    std::mutex FCS_Alloc;
    std::mutex FCS_Recy;
    std::atomic<int> FCount{0};
    std::vector<PIOCPPerIOData> FFullList;
    mutable std::mutex FFullLock;  // buffers are made under either end's lock
    PIOCPPerIOData FBegin = nullptr;
    PIOCPPerIOData FEnd = nullptr;
};

// Bytes set aside for packets still arriving, shared by every splitter of a server: a peer that
// announces a long packet and then sends slowly holds that much, so the sum has a ceiling. A full
// budget must not hand the server to whoever filled it: a packet no longer than the always-admitted
// length (a login, an ordinary request) is never refused, and when the budget runs short the
// holders of the longest packets are given up first. A longer packet is refused only when packets
// at least as long hold the budget. Memory stays within the limit plus one short packet per
// holder, and the holders are bounded by the connections.
class TIOCPByteBudget {
public:
    // Holds reservations; told (outside the budget's lock, on the thread whose packet needed the
    // room) that the reservation with this ticket, of ABytes, was taken back, so it gives its
    // packet up.
    class IHolder {
    public:
        virtual void BudgetEvicted(uint64_t ATicket, uint64_t ABytes) = 0;

    protected:
        ~IHolder() = default;
    };

    explicit TIOCPByteBudget(uint64_t ALimit, uint32_t AAlwaysAdmitted = 0)
        : FLimit(ALimit), FAlwaysAdmitted(AAlwaysAdmitted) {}
    TIOCPByteBudget(const TIOCPByteBudget&) = delete;
    TIOCPByteBudget& operator=(const TIOCPByteBudget&) = delete;

    // Reserves n bytes for AHolder's packet and answers the reservation's ticket, or 0 (nothing
    // reserved) when n may not have them. The ticket is also stored into ATicketSlot before any
    // other thread can take the reservation back.
    uint64_t Take(IHolder* AHolder, uint64_t n, std::atomic<uint64_t>* ATicketSlot = nullptr);
    // Gives a reservation back; nothing when it was taken back already.
    void Give(uint64_t ATicket);
    uint64_t GetUsed() const;
    uint64_t GetLimit() const { return FLimit; }
    uint32_t GetAlwaysAdmitted() const { return FAlwaysAdmitted; }
    // Reservations taken back so far.
    uint64_t GetEvictions() const;

private:
    struct TEntry {
        IHolder* Holder;
        uint64_t Bytes;
    };
    // Longest first; of equal length the oldest (the lowest ticket) first.
    struct TLonger {
        bool operator()(const std::pair<uint64_t, uint64_t>& a,
                        const std::pair<uint64_t, uint64_t>& b) const {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        }
    };

    const uint64_t FLimit;
    const uint32_t FAlwaysAdmitted;
    mutable std::mutex FLock;
    uint64_t FUsed = 0;
    uint64_t FNextTicket = 1;
    uint64_t FEvictions = 0;
    std::unordered_map<uint64_t, TEntry> FEntries;               // by ticket
    std::set<std::pair<uint64_t, uint64_t>, TLonger> FByLength;  // (bytes, ticket)
};

// Buffers by size class, 1 KB to 1 MB in powers of two; larger ones are made for each request
// and returned to the heap when given back.
class TIOCPPerIODataPool {
public:
    static constexpr int kClassCount = 11;
    static constexpr uint32_t kLargestClass = 1024u << (kClassCount - 1);

    explicit TIOCPPerIODataPool(void* AOwner);
    virtual ~TIOCPPerIODataPool();
    TIOCPPerIODataPool(const TIOCPPerIODataPool&) = delete;
    TIOCPPerIODataPool& operator=(const TIOCPPerIODataPool&) = delete;

    // The descriptor length of the buffer handed out is its class length; DebugTag is 0.
    virtual bool AllocBuffer_Safe(PIOCPPerIOData& p, uint32_t ABufferLength);
    virtual bool RecycleBuffer_Safe(PIOCPPerIOData p);

    // Index of the size class for a length, or -1 above 1 MB.
    static int ClassIndex(uint32_t n);
    // Buffers longer than n are not kept for reuse: made for each request and returned to the heap
    // when given back, so that a burst of long packets does not stay as resident memory. Set before
    // the first buffer is handed out.
    void SetLargestPooled(uint32_t n) { FLargestPooled = n; }
    uint32_t GetLargestPooled() const { return FLargestPooled; }
    TIOCPBufferDoubleLink& SizeClass(int index) { return *FClasses[static_cast<size_t>(index)]; }
    int GetFullCount(int index) const { return FClasses[static_cast<size_t>(index)]->GetFullCount(); }
    int GetUsedCount(int index) const { return FClasses[static_cast<size_t>(index)]->GetUsedCount(); }
    int GetValidCount(int index) const { return FClasses[static_cast<size_t>(index)]->GetValidCount(); }
    int GetBufferPoolDynamic_UsedCount() const;
    // Buffers handed out in every class together.
    int GetUsedCountAll() const;

    int GetBufferPool1K_FullCount() const { return GetFullCount(0); }
    int GetBufferPool1K_UsedCount() const { return GetUsedCount(0); }
    int GetBufferPool1K_ValidCount() const { return GetValidCount(0); }
    int GetBufferPool16K_UsedCount() const { return GetUsedCount(4); }
    int GetBufferPool1MB_UsedCount() const { return GetUsedCount(10); }

    void OutputDebugInfo() { FClasses[2]->OutputDebugInfo(); }

private:
    std::vector<TIOCPBufferDoubleLink*> FClasses;
    std::unordered_set<PIOCPPerIOData> FBufferPool_Dynamic;
    mutable std::mutex FDynamicLock;
    uint32_t FLargestPooled = kLargestClass;

    // The class that keeps buffers of this length, or -1 for a buffer made each time.
    int PooledClass(uint32_t n) const;
};

// Cuts a byte stream into packets. The header event tells, from the first H bytes, the whole
// packet's length (0 refuses); each whole packet goes, in a pool buffer of its own, to the finish
// event, which takes the buffer over and gives it back to the pool.
class TIOCPBufferToPackage : private TIOCPByteBudget::IHolder {
public:
    using TProcHeaderEvent =
        std::function<uint32_t(TIOCPBufferToPackage* Sender, const uint8_t* ABuffer, void* AData)>;
    using TFinishPackEvent =
        std::function<void(TIOCPBufferToPackage* Sender, PIOCPPerIOData AIOData, void* AData)>;

    TIOCPBufferToPackage(uint32_t AMinHeaderLength, TIOCPPerIODataPool* ABufferPool, void* AData);
    virtual ~TIOCPBufferToPackage();
    TIOCPBufferToPackage(const TIOCPBufferToPackage&) = delete;
    TIOCPBufferToPackage& operator=(const TIOCPBufferToPackage&) = delete;

    // False when a header was refused, a packet was longer than the limit, no buffer could be had,
    // the budget had no room, or an event threw; the owner then calls Reset before pushing more
    // bytes. GetLastError says why in a line for the log.
    bool PushBuff(const void* Buffer, uint32_t BufferLen);
    virtual void Reset();
    const std::string& GetLastError() const { return FLastError; }
    // A header event that refuses a packet may say why here (kept until Reset).
    void SetLastError(std::string AWhy) { FLastError = std::move(AWhy); }
    // Bytes of packets being received count against this budget (none: no ceiling).
    void SetBudget(TIOCPByteBudget* ABudget) { FBudget = ABudget; }
    // Told, on whatever thread needed the room, that the budget took the reservation of the packet
    // now arriving back (the ticket of GetBudgetTicket then): the owner closes the connection.
    using TBudgetEvictedEvent = std::function<void(uint64_t ATicket, uint64_t ABytes)>;
    void SetOnBudgetEvicted(TBudgetEvictedEvent e) { FOnBudgetEvicted = std::move(e); }
    // The budget's ticket of the packet now arriving, 0 when it holds none. Read from any thread.
    uint64_t GetBudgetTicket() const { return FBudgetTicket.load(); }
    // Millisecond tick (IOCPTickCount) at which the first byte of the packet now arriving came, or
    // nullopt between packets. Read from any thread.
    std::optional<uint32_t> GetPendingSince() const;

    void SetOnProcHeaderEvent(TProcHeaderEvent e) { FOnProcHeaderEvent = std::move(e); }
    void SetOnFinishPack(TFinishPackEvent e) { FOnFinishPack = std::move(e); }
    // The longest packet accepted; a longer announced length is refused before any buffer is taken,
    // so the peer never chooses how much memory is set aside for it.
    void SetMaxPackageLength(uint32_t n) { FMaxPackageLength = n; }
    uint32_t GetMaxPackageLength() const { return FMaxPackageLength; }
    // Bytes of the current header or packet held.
    uint32_t GetRemainLength() const { return FRemainLength; }

private:
    TIOCPPerIODataPool* FBufferPool;
    TProcHeaderEvent FOnProcHeaderEvent;
    TFinishPackEvent FOnFinishPack;
    std::vector<uint8_t> FHeadBuf;
    uint32_t FRemainLength = 0;
    uint32_t FPackageLength = 0;
    PIOCPPerIOData FIOData = nullptr;
    void* FData;
    uint32_t FMaxPackageLength = TIOCPPerIODataPool::kLargestClass;
    TIOCPByteBudget* FBudget = nullptr;
    std::atomic<uint64_t> FBudgetTicket{0};
    TBudgetEvictedEvent FOnBudgetEvicted;
    std::atomic<bool> FPending{false};
    std::atomic<uint32_t> FPendingSince{0};
    std::string FLastError;

    void Refuse(std::string AWhy) { FLastError = std::move(AWhy); }
    void GiveBackBudget();
    void BudgetEvicted(uint64_t ATicket, uint64_t ABytes) override;
};
