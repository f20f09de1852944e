/*
 * Turns a byte stream into whole packets held in reusable buffers, under a byte limit shared by
 * the streams that use one budget. PushBuff collects a header, learns the packet's length from a
 * callback, reserves that length in TIOCPByteBudget, takes a buffer from TIOCPPerIODataPool and
 * fills it until the packet is handed on. Lengths up to a limit come from linked queues, one per
 * power-of-two size; longer buffers are made singly and freed on return. A buffer goes back to the
 * pool it came from, and no buffer may outlive its pool.
 */
#include "IOCPPerIOData.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <stdexcept>

// Milliseconds on a clock that adjustments of the system time do not move. The value wraps after
// about 49.7 days, so compare two ticks by unsigned subtraction, not by order.
uint32_t IOCPTickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double IOCPNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Days with the time of day as the fraction, in local time: local noon on 1 January 1970 gives
    // 43200 / 86400 + 25569 = 25569.5.
    return static_cast<double>(t + tm.tm_gmtoff) / 86400.0 + 25569.0;
}

// ---- TIOCPPerIOData ----

TIOCPPerIOData* TIOCPPerIOData::Make(uint32_t ABufLen) {
    // Object and data share one zeroed block, so a single allocation serves both. It must be
    // released through Free, not delete.
    void* block = std::calloc(1, sizeof(TIOCPPerIOData) + ABufLen);
    if (!block) return nullptr;
    auto* p = new (block) TIOCPPerIOData{};
    p->Init(ABufLen);
    return p;
}

void TIOCPPerIOData::Free(TIOCPPerIOData* p) {
    if (!p) return;
    p->DoCloseSocket();
    // The object was built by placement new, so its destructor is run by hand before the raw block
    // goes back to free.
    p->~TIOCPPerIOData();
    std::free(p);
}

void TIOCPPerIOData::Init(uint32_t ABufLen) {
    DataBuff.buf = GetData();
    DataBuff.len = ABufLen;
    // FBufLen keeps the capacity the buffer was made with; the pool later picks the queue to
    // return it to from this value.
    FBufLen = ABufLen;
    FSocketToClient = kInvalidSocket;
    SetType(OP_Unused);
}

bool TIOCPPerIOData::InitSocket() {
    DoCloseSocket();
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    // Linger on with zero seconds makes close reset the connection at once: unsent data is dropped
    // and no TIME_WAIT state is left behind.
    linger l{1, 0};
    if (::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) {
        ::close(s);
        return false;
    }
    FSocketToClient = s;
    return true;
}

void TIOCPPerIOData::DoCloseSocket() {
    if (FSocketToClient != kInvalidSocket) {
        ::close(FSocketToClient);
        // Forgetting the descriptor makes a second call harmless; otherwise it could close a
        // number the system has since given to something else.
        FSocketToClient = kInvalidSocket;
    }
}

// ---- TIOCPBufferPool ----

TIOCPBufferPool::TIOCPBufferPool(void* AOwner, const TOptions* AOptions, int AOptionsLength)
    : TIOCPAbstractPool<PIOCPPerIOData>(AOwner, 0), FOptions(AOptions) {
    // The base gets an initial count of 0 because AOptions may be read only after this check. The
    // pointer is kept and BufferLength is read at each allocation, so the options must outlive the
    // pool.
    if (AOptionsLength != static_cast<int>(sizeof(TOptions)) || !AOptions)
        throw std::invalid_argument("参数不匹配");
    FInitCount = static_cast<int>(AOptions->InitCount);
}

TIOCPBufferPool::~TIOCPBufferPool() {
    FreeAll();
}

bool TIOCPBufferPool::DoAllocMem(PIOCPPerIOData& p) {
    p = TIOCPPerIOData::Make(FOptions->BufferLength);
    if (!p) return false;
    // Without this record RecycleBuffer would refuse the buffer as foreign and FreeAll would miss
    // it.
    RecordMade(p);
    return true;
}

void TIOCPBufferPool::DoFreeMem(PIOCPPerIOData p) {
    TIOCPPerIOData::Free(p);
}

// ---- TIOCPBufferDoubleLink ----

TIOCPBufferDoubleLink::TIOCPBufferDoubleLink(void*, int AInitCount, uint32_t ABufferLength)
    : FInitCount(AInitCount), FBufferLength(ABufferLength) {
    ServerIOTraceScope trace("TIOCPBufferDoubleLink.Create");
    // The queue needs one buffer from the start, because AllocBuffer and RecycleBuffer use FBegin
    // and FEnd without a null check. MakeBuffer counts it as handed out, hence the reset of FCount
    // below. With AInitCount 3, four buffers exist and the count is 0.
    FBegin = FEnd = MakeBuffer();
    if (!FBegin) throw std::bad_alloc();
    FCount.store(0);
    CreateBuffers(-1);
}

TIOCPBufferDoubleLink::~TIOCPBufferDoubleLink() {
    // Frees handed-out buffers as well as queued ones, so nobody may still be using one.
    for (PIOCPPerIOData p : FFullList) TIOCPPerIOData::Free(p);
}

int TIOCPBufferDoubleLink::GetFullCount() const {
    std::lock_guard<std::mutex> g(FFullLock);
    return static_cast<int>(FFullList.size());
}

PIOCPPerIOData TIOCPBufferDoubleLink::MakeBuffer() {
    PIOCPPerIOData p = TIOCPPerIOData::Make(FBufferLength);
    if (!p) return nullptr;
    try {
        std::lock_guard<std::mutex> g(FFullLock);
        FFullList.push_back(p);
    } catch (...) {
        TIOCPPerIOData::Free(p);
        return nullptr;
    }
    // A new buffer counts as handed out; CreateBuffers evens this out by recycling it straight
    // away.
    FCount.fetch_add(1);
    return p;
}

// A negative count means FInitCount. Buffers are appended without the tail lock, so the caller
// must hold it or be the only user. Running out of memory ends the loop quietly with fewer
// buffers.
void TIOCPBufferDoubleLink::CreateBuffers(int ACount) {
    if (ACount < 0) ACount = FInitCount;
    for (int i = 0; i < ACount; ++i) {
        PIOCPPerIOData p = MakeBuffer();
        if (!p) return;
        // RecycleBuffer takes an OP_Unused buffer for one already returned and would not link it.
        p->SetType(OP_Used);
        RecycleBuffer(p);
    }
}

bool TIOCPBufferDoubleLink::AllocBuffer(PIOCPPerIOData& p) {
    PIOCPPerIOData head = FBegin;
    // The head leaves only when it has a successor, so the queue never empties. With A, B queued,
    // A is handed out and B stays; the next call finds B alone and makes a new buffer. The acquire
    // pairs with the release in RecycleBuffer, so the successor's fields are complete before they
    // are touched here.
    PIOCPPerIOData next = head->Next.load(std::memory_order_acquire);
    if (next) {
        FBegin = next;
        next->Prev = nullptr;
        head->Next.store(nullptr, std::memory_order_relaxed);
        FCount.fetch_add(1);
        p = head;
    } else {
        p = MakeBuffer();
        if (!p) return false;
    }
    p->SetType(OP_Used);
    p->Tick = IOCPTickCount();
    return true;
}

bool TIOCPBufferDoubleLink::RecycleBuffer(PIOCPPerIOData p) {
    if (!p) return false;
    // The type doubles as the mark of a queued buffer. A repeated return is logged and reported as
    // true, but not linked or counted again.
    if (p->GetType() == OP_Unused) {
        ServerIOLog(ServerIOLogLevel::Error, "收回了未使用的缓冲区");
        return true;
    }
    p->SetType(OP_Unused);
    p->Next.store(nullptr, std::memory_order_relaxed);
    p->Prev = FEnd;
    // This store publishes p to the allocating side, which holds a different lock. Type, Next and
    // Prev must be set before it, or they could overwrite what a new user has already written.
    FEnd->Next.store(p, std::memory_order_release);
    FEnd = p;
    FCount.fetch_sub(1);
    return true;
}

bool TIOCPBufferDoubleLink::AllocBuffer_Safe(PIOCPPerIOData& p) {
    std::lock_guard<std::mutex> g(FCS_Alloc);
    return AllocBuffer(p);
}

bool TIOCPBufferDoubleLink::RecycleBuffer_Safe(PIOCPPerIOData p) {
    std::lock_guard<std::mutex> g(FCS_Recy);
    return RecycleBuffer(p);
}

void TIOCPBufferDoubleLink::OutputDebugInfo() {
    // Takes the three locks together without risk of deadlock, which keeps the list still and
    // holds off the _Safe calls at both ends.
    std::scoped_lock g(FCS_Alloc, FCS_Recy, FFullLock);
    for (PIOCPPerIOData p : FFullList) {
        const uint8_t type = p->OperationType.load();
        if (type == OP_Unused || type == OP_Accept) continue;
        const uint8_t* d = p->GetData();
        const bool hasHeader = p->FBufLen >= 15;
        char line[128];
        // Offsets 11 to 14 are read, hence the minimum of 15 bytes. ID is low byte first: 0x34
        // then 0x12 gives 0x1234, printed as 4660.
        std::snprintf(line, sizeof line, "DebugTag=%d, Op=%d, Type=%d, ID=%d, Tag=%d", p->DebugTag, type,
                      hasHeader ? d[11] : 0, hasHeader ? d[12] | d[13] << 8 : 0, hasHeader ? d[14] : 0);
        ServerIOLog(ServerIOLogLevel::Info, line);
    }
}

// ---- TIOCPPerIODataPool ----

TIOCPPerIODataPool::TIOCPPerIODataPool(void*) {
    ServerIOTraceScope trace("TIOCPPerIODataPool.Create");
    // Reserving first means push_back cannot throw and lose a queue just created.
    FClasses.reserve(kClassCount);
    try {
        for (int k = 0; k < kClassCount; ++k)
            FClasses.push_back(new TIOCPBufferDoubleLink(this, 0, 1024u << k));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the queues made so far are deleted
        // here.
        for (auto* c : FClasses) delete c;
        throw;
    }
}

TIOCPPerIODataPool::~TIOCPPerIODataPool() {
    ServerIOTraceScope trace("TIOCPPerIODataPool.Destroy");
    for (PIOCPPerIOData p : FBufferPool_Dynamic) TIOCPPerIOData::Free(p);
    FBufferPool_Dynamic.clear();
    for (auto* c : FClasses) delete c;
}

// Reserves n bytes and returns a ticket, or 0 when refused. When space is short the longest
// reservations go first, and only those longer than n. With limit 100, reservations 50, 30 and 10
// and n = 20, the 50 is evicted, leaving 40, and the total becomes 60. A length within
// FAlwaysAdmitted gets in even when that is not enough, so FUsed can exceed FLimit.
uint64_t TIOCPByteBudget::Take(IHolder* AHolder, uint64_t n, std::atomic<uint64_t>* ATicketSlot) {
    struct TEvicted {
        IHolder* Holder;
        uint64_t Ticket, Bytes;
    };
    std::vector<TEvicted> evicted;
    uint64_t ticket = 0;
    std::exception_ptr failed;
    {
        std::lock_guard<std::mutex> g(FLock);
        const bool alwaysAdmitted = n <= FAlwaysAdmitted;
        if (FUsed + n > FLimit) {
            // Only packets longer than this one (and than the always-admitted length) make room.
            const uint64_t longerThan = std::max<uint64_t>(n, FAlwaysAdmitted);
            // A dry run over the longest-first index: nothing is removed until it is known that
            // the packet gets in. The loop further down then removes exactly the entries added up
            // here.
            uint64_t freeable = 0;
            for (const auto& [bytes, t] : FByLength) {
                if (bytes <= longerThan || FUsed - freeable + n <= FLimit) break;
                freeable += bytes;
            }
            // A longer packet that would not fit even so takes nothing away from anyone.
            if (!alwaysAdmitted && FUsed - freeable + n > FLimit) return 0;
            evicted.reserve(8);
            while (freeable > 0) {
                const auto [bytes, t] = *FByLength.begin();
                FByLength.erase(FByLength.begin());
                auto it = FEntries.find(t);
                evicted.push_back({it->second.Holder, t, bytes});
                FEntries.erase(it);
                FUsed -= bytes;
                freeable -= bytes;
                ++FEvictions;
            }
        }
        try {
            const uint64_t t = FNextTicket++;
            FEntries.emplace(t, TEntry{AHolder, n});
            try {
                FByLength.emplace(n, t);
            } catch (...) {
                FEntries.erase(t);
                throw;
            }
            FUsed += n;
            ticket = t;
            // Stored while the lock is held, so the slot already has the ticket before another
            // Take can evict it.
            if (ATicketSlot) ATicketSlot->store(ticket);
        } catch (...) {
            failed = std::current_exception();
        }
    }
    // The holders given up hear of it even when this packet could not be recorded after all.
    for (const TEvicted& e : evicted)
        if (e.Holder) e.Holder->BudgetEvicted(e.Ticket, e.Bytes);
    // Notifications run outside FLock because a holder may call Give, which takes the same lock.
    if (failed) std::rethrow_exception(failed);
    return ticket;
}

void TIOCPByteBudget::Give(uint64_t ATicket) {
    if (ATicket == 0) return;
    std::lock_guard<std::mutex> g(FLock);
    auto it = FEntries.find(ATicket);
    // A ticket evicted in the meantime has no entry any more, so a late return does not subtract
    // its bytes twice.
    if (it == FEntries.end()) return;
    FByLength.erase({it->second.Bytes, ATicket});
    FUsed -= it->second.Bytes;
    FEntries.erase(it);
}

uint64_t TIOCPByteBudget::GetUsed() const {
    std::lock_guard<std::mutex> g(FLock);
    return FUsed;
}

uint64_t TIOCPByteBudget::GetEvictions() const {
    std::lock_guard<std::mutex> g(FLock);
    return FEvictions;
}

int TIOCPPerIODataPool::PooledClass(uint32_t n) const {
    return n <= FLargestPooled ? ClassIndex(n) : -1;
}

// Finds the smallest size that holds n: 1024 gives 0, 1025 gives 1 (2048 bytes), and a length
// above the largest size gives -1.
int TIOCPPerIODataPool::ClassIndex(uint32_t n) {
    uint32_t len = 1024;
    for (int k = 0; k < kClassCount; ++k, len <<= 1)
        if (n <= len) return k;
    return -1;
}

bool TIOCPPerIODataPool::AllocBuffer_Safe(PIOCPPerIOData& p, uint32_t ABufferLength) {
    p = nullptr;
    const int k = PooledClass(ABufferLength);
    if (k >= 0) {
        if (!FClasses[static_cast<size_t>(k)]->AllocBuffer_Safe(p)) return false;
    } else {
        p = TIOCPPerIOData::Make(ABufferLength);
        if (!p) return false;
        try {
            std::lock_guard<std::mutex> g(FDynamicLock);
            // Buffers too long for the queues are tracked here, so that a return can be recognised
            // and the destructor can free those still out.
            FBufferPool_Dynamic.insert(p);
        } catch (...) {
            TIOCPPerIOData::Free(p);
            p = nullptr;
            return false;
        }
        p->SetType(OP_Used);
        p->Tick = IOCPTickCount();
    }
    // Clears the tag a previous user may have left on a reused buffer.
    p->DebugTag = 0;
    return true;
}

bool TIOCPPerIODataPool::RecycleBuffer_Safe(PIOCPPerIOData p) {
    if (!p) return false;
    // The choice made on handing out is repeated from the capacity, so FLargestPooled must not
    // change while buffers are out; otherwise a buffer could go back to the wrong place.
    const int k = PooledClass(p->FBufLen);
    if (k >= 0) return FClasses[static_cast<size_t>(k)]->RecycleBuffer_Safe(p);
    {
        std::lock_guard<std::mutex> g(FDynamicLock);
        if (FBufferPool_Dynamic.erase(p) == 0) {
            ServerIOLog(ServerIOLogLevel::Error, "收回了未使用的缓冲区");
            return true;
        }
    }
    // Freed after the lock is released, as this may also close a socket and need not hold up other
    // threads.
    TIOCPPerIOData::Free(p);
    return true;
}

int TIOCPPerIODataPool::GetBufferPoolDynamic_UsedCount() const {
    std::lock_guard<std::mutex> g(FDynamicLock);
    return static_cast<int>(FBufferPool_Dynamic.size());
}

int TIOCPPerIODataPool::GetUsedCountAll() const {
    int n = 0;
    // The counts are read one after another, so under load the sum may mix different moments.
    for (auto* c : FClasses) n += c->GetUsedCount();
    return n + GetBufferPoolDynamic_UsedCount();
}

// ---- TIOCPBufferToPackage ----

TIOCPBufferToPackage::TIOCPBufferToPackage(uint32_t AMinHeaderLength, TIOCPPerIODataPool* ABufferPool,
                                           void* AData)
    : FBufferPool(ABufferPool), FHeadBuf(AMinHeaderLength), FData(AData) {}

TIOCPBufferToPackage::~TIOCPBufferToPackage() {
    Reset();
}

void TIOCPBufferToPackage::Reset() {
    if (FIOData) {
        FBufferPool->RecycleBuffer_Safe(FIOData);
        FIOData = nullptr;
    }
    GiveBackBudget();
    FRemainLength = 0;
    FPackageLength = 0;
    FPending = false;
    FLastError.clear();
}

void TIOCPBufferToPackage::GiveBackBudget() {
    // The exchange lets only one caller obtain the ticket, even if two threads give back at once.
    const uint64_t ticket = FBudgetTicket.exchange(0);
    if (FBudget && ticket) FBudget->Give(ticket);
}

// Runs on the thread whose Take caused the eviction, after the lock is released, so the ticket may
// belong to a packet already finished. Only the reservation is gone: the partial buffer stays
// until Reset or completion.
void TIOCPBufferToPackage::BudgetEvicted(uint64_t ATicket, uint64_t ABytes) {
    if (FOnBudgetEvicted) FOnBudgetEvicted(ATicket, ABytes);
}

std::optional<uint32_t> TIOCPBufferToPackage::GetPendingSince() const {
    // PushBuff stores the start time before it sets FPending, so seeing the flag set means the
    // time is there to read.
    if (!FPending.load()) return std::nullopt;
    return FPendingSince.load();
}

// Accepts any split of the stream. FRemainLength counts the bytes received so far, not those
// missing. With a 12-byte header and 16-byte packets, a read of 5 is kept; a read of 20 then adds
// 7 to finish the header and 4 for the body, and the other 9 start the next header. After false,
// Reset must come before more bytes are pushed.
bool TIOCPBufferToPackage::PushBuff(const void* Buffer, uint32_t BufferLen) {
    const uint32_t H = static_cast<uint32_t>(FHeadBuf.size());
    const uint8_t* in = static_cast<const uint8_t*>(Buffer);
    uint32_t left = BufferLen;
    try {
        while (left > 0) {
            if (FRemainLength == 0) {
                // The clock of a packet starts with its first byte, not with the last read.
                FPendingSince = IOCPTickCount();
                FPending = true;
            }
            if (FRemainLength < H) {
                if (FRemainLength + left < H) {
                    std::memcpy(FHeadBuf.data() + FRemainLength, in, left);
                    FRemainLength += left;
                    return true;
                }
                const uint32_t take = H - FRemainLength;
                std::memcpy(FHeadBuf.data() + FRemainLength, in, take);
                in += take;
                left -= take;
                FRemainLength = H;
                uint32_t len = 0;
                if (FOnProcHeaderEvent) {
                    try {
                        len = FOnProcHeaderEvent(this, FHeadBuf.data(), FData);
                    } catch (...) {
                        len = 0;
                    }
                }
                // A length below H cannot hold the header copied in below, and the unsigned
                // subtraction for the missing bytes would wrap. A handler that threw counts as
                // length 0, and a reason already in FLastError is kept.
                if (len == 0 || len < H) {
                    if (FLastError.empty()) Refuse("packet header refused");
                    return false;
                }
                // Checked before anything is reserved, since the length is merely what the peer
                // announced.
                if (len > FMaxPackageLength) {
                    Refuse("packet of " + std::to_string(len) + " bytes announced, more than the " +
                           std::to_string(FMaxPackageLength) + " allowed");
                    return false;
                }
                if (FBudget) {
                    if (!FBudget->Take(this, len, &FBudgetTicket)) {
                        Refuse("packet of " + std::to_string(len) + " bytes refused: the server's " +
                               std::to_string(FBudget->GetLimit()) +
                               "-byte budget for arriving packets is spent, held by packets as long");
                        return false;
                    }
                }
                PIOCPPerIOData p = nullptr;
                if (!FBufferPool || !FBufferPool->AllocBuffer_Safe(p, len)) {
                    GiveBackBudget();
                    Refuse("no buffer for a packet of " + std::to_string(len) + " bytes");
                    return false;
                }
                FIOData = p;
                FPackageLength = len;
                // The buffer may be longer than the packet, as when 1500 bytes get a 2048-byte
                // one, so the packet's own length is set.
                FIOData->SetDataLen(len);
                std::memcpy(FIOData->GetData(), FHeadBuf.data(), H);
            }
            // A packet that is all header needs 0 more bytes and finishes in this same pass, even
            // when the input is used up.
            const uint32_t need = FPackageLength - FRemainLength;
            if (left < need) {
                std::memcpy(FIOData->GetData() + FRemainLength, in, left);
                FRemainLength += left;
                return true;
            }
            std::memcpy(FIOData->GetData() + FRemainLength, in, need);
            in += need;
            left -= need;
            PIOCPPerIOData done = FIOData;
            // Cleared before the handler runs, because the buffer now belongs to it. If the
            // handler throws, the catch block finds no FIOData and does not recycle a buffer the
            // handler may have passed on.
            FIOData = nullptr;
            FRemainLength = 0;
            FPackageLength = 0;
            FPending = false;
            // A whole packet is the handler's now: it no longer waits on the peer.
            GiveBackBudget();
            if (FOnFinishPack) {
                FOnFinishPack(this, done, FData);
            } else {
                FBufferPool->RecycleBuffer_Safe(done);
            }
        }
        return true;
    } catch (...) {
        // Only a half-filled packet is still owned here; its buffer and reservation go back, and
        // the exception becomes a false result.
        if (FIOData) {
            FBufferPool->RecycleBuffer_Safe(FIOData);
            FIOData = nullptr;
        }
        GiveBackBudget();
        if (FLastError.empty()) Refuse("packet handling failed");
        return false;
    }
}
