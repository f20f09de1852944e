/*
 * Serves accepted TCP clients with pooled, reusable connection objects over asio. Received chunks
 * go through a reassembler that cuts them into packets, while replies wait in a queue and are
 * written one at a time. FCS guards a connection's socket and send queue; atomic counters track
 * bytes and operations under way. A connection ends in steps: the socket is closed, the pool takes
 * it out of use and tells the owner, and the last completion to finish gives the object back.
 * Where both locks are needed, the pool's is taken before FCS.
 */
#include "IOCPConnection.h"

#include <asio/write.hpp>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <cstring>
#include <ctime>

// ---- TIOCPConnection ----

TIOCPConnection::TIOCPConnection(TIOCPPoolBasic* AOwner)
    : TIOCPPoolableObject(AOwner),
      FB2P(6, static_cast<TIOCPConnectionPool*>(AOwner)->GetBufferPool(), nullptr) {
    FB2P.SetOnProcHeaderEvent([this](TIOCPBufferToPackage* s, const uint8_t* h, void* d) {
        return DoProcessPackageHeaderEvent(s, h, d);
    });
    FB2P.SetOnFinishPack(
        [this](TIOCPBufferToPackage* s, PIOCPPerIOData io, void* d) { DoFinishPackEvent(s, io, d); });
    FB2P.SetOnBudgetEvicted([this](uint64_t ticket, uint64_t bytes) { BudgetEvicted(ticket, bytes); });
    // This one receive buffer is reused for every read and freed only in the destructor, so no
    // second read may start while one is pending.
    FPerIOData = TIOCPPerIOData::Make(kRecvBufferLength);
    if (!FPerIOData) throw std::bad_alloc();
    FPerIOData->SetType(OP_Recv);
    FLastReceiveTime = IOCPNow();
}

TIOCPConnection::~TIOCPConnection() {
    {
        // Buffers still queued belong to the shared buffer pool, which must therefore outlive its
        // connections.
        std::lock_guard<std::recursive_mutex> g(FCS);
        for (PIOCPPerIOData p : FSendQueue) GetOwner()->GetBufferPool()->RecycleBuffer_Safe(p);
        FSendQueue.clear();
        FSocket.reset();
    }
    FB2P.Reset();
    TIOCPPerIOData::Free(FPerIOData);
}

TIOCPConnectionPool* TIOCPConnection::GetOwner() const {
    return static_cast<TIOCPConnectionPool*>(FOwner);
}

void TIOCPConnection::Reset() {
    // Take the work items out under the list lock and give them back after leaving it, so that the
    // list lock is never held while a work-item pool's lock is taken.
    std::vector<TIOCPPoolableObject*> items;
    {
        std::lock_guard<std::mutex> g(FWorkDataLock);
        items.swap(FWorkDataList);
    }
    for (auto* item : items) item->Recycle_Safe();
    std::lock_guard<std::recursive_mutex> g(FCS);
    SetState(TUseState::usFree);
    // Must come before the counters are zeroed: it subtracts each queued buffer from them, and in
    // the other order they would end below zero.
    DropQueuedSends();
    FSocket.reset();
    _LocalAddrIn.reset();
    _RemoteAddrIn.reset();
    FB2P.Reset();
    FLastReceiveTime = IOCPNow();
    FReceivedBytesCount = 0;
    FSentBytesCount = 0;
    FReceiveFrequency = 0;
    FSendFrequency = 0;
    _Ref_Receiving = 0;
    _Ref_Sending = 0;
    SendingBytesCount = 0;
    FWrittenOfCurrent = 0;
    FUnsentReported = false;
    FStallSince.reset();
    FStallTaken = 0;
    FDisconnected = false;
    FSending = false;
    FCloseWhenSent = false;
    FRemotePort = 0;
    FLocalPort = 0;
    FCurrentSequenceNo = 0;
    FNextSequenceNo = 0;
    FData = nullptr;
}

// FRecycled is cleared here and not in Reset, so an idle connection stays marked as given back
// until it has a new socket.
void TIOCPConnection::SetSocket(asio::ip::tcp::socket&& ASocket) {
    std::lock_guard<std::recursive_mutex> g(FCS);
    FSocket.emplace(std::move(ASocket));
    FDisconnected = false;
    FRecycled = false;
    FConnectedAtTick = IOCPTickCount();
    // The addresses are stored now because a closed socket can no longer be asked for them. A
    // client that has already left yields an error code instead of an exception, and its address
    // stays empty.
    std::error_code ec;
    auto local = FSocket->local_endpoint(ec);
    if (!ec) _LocalAddrIn = local;
    auto remote = FSocket->remote_endpoint(ec);
    if (!ec) _RemoteAddrIn = remote;
}

// May be called repeatedly: only the first call reports lost replies, and the socket is closed
// only while open. Closing it makes pending reads and writes complete with an error; their
// handlers still run and settle the counters.
void TIOCPConnection::Disconnect() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    if (!FDisconnected) {
        // Replies still held here are lost with the connection; what the socket holds already
        // still goes out after the close.
        const uint32_t written = FWrittenOfCurrent.load();
        const uint32_t sending = SendingBytesCount.load();
        // SendingBytesCount drops only when a whole buffer is done, so the part already written is
        // taken off here. With 5000 sending and 1200 written, 3800 bytes are reported.
        if (sending > written)
            ReportUnsent("数据未能发送: connection closed with " + std::to_string(sending - written) +
                         " bytes of replies not yet sent");
    }
    if (FSocket && FSocket->is_open()) {
        std::error_code ec;
        FSocket->shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        FSocket->close(ec);
    }
    FDisconnected = true;
}

void TIOCPConnection::AddWorkData(TIOCPPoolableObject* AWorkData) {
    std::lock_guard<std::mutex> g(FWorkDataLock);
    FWorkDataList.push_back(AWorkData);
}

// Takes the item out without recycling it; an item not in the list is ignored. Whoever recycles an
// item must remove it first, or Reset recycles it again.
void TIOCPConnection::RemoveWorkData(TIOCPPoolableObject* AWorkData) {
    std::lock_guard<std::mutex> g(FWorkDataLock);
    for (auto it = FWorkDataList.begin(); it != FWorkDataList.end(); ++it)
        if (*it == AWorkData) {
            FWorkDataList.erase(it);
            return;
        }
}

size_t TIOCPConnection::WorkDataCount() {
    std::lock_guard<std::mutex> g(FWorkDataLock);
    return FWorkDataList.size();
}

// Whole seconds since SetSocket, or -1 without an open socket.
int TIOCPConnection::GetConnectTime() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    if (!FSocket || !FSocket->is_open()) return -1;
    return static_cast<int>((IOCPTickCount() - FConnectedAtTick) / 1000);
}

std::string TIOCPConnection::GetConnectTimeText() {
    const int s = GetConnectTime();
    char buf[32];
    if (s < 0) return "-1";
    // Hours are neither padded nor turned into days: 3725 seconds give 1:02:05.
    std::snprintf(buf, sizeof buf, "%d:%.2d:%.2d", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

std::string TIOCPConnection::GetRemoteIP() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    return _RemoteAddrIn ? _RemoteAddrIn->address().to_string() : std::string();
}

std::string TIOCPConnection::GetLocalIP() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    return _LocalAddrIn ? _LocalAddrIn->address().to_string() : std::string();
}

// The four bytes are copied in network order, not converted: loopback, 7F 00 00 01, reads as
// 0x0100007F on a little-endian machine. 0 stands for no address and for IPv6, including IPv4
// addresses mapped into IPv6.
uint32_t TIOCPConnection::GetRemoteIP_Addr() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    if (!_RemoteAddrIn || !_RemoteAddrIn->address().is_v4()) return 0;
    const auto b = _RemoteAddrIn->address().to_v4().to_bytes();
    uint32_t v;
    std::memcpy(&v, b.data(), 4);
    return v;
}

uint32_t TIOCPConnection::GetLocalIP_Addr() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    if (!_LocalAddrIn || !_LocalAddrIn->address().is_v4()) return 0;
    const auto b = _LocalAddrIn->address().to_v4().to_bytes();
    uint32_t v;
    std::memcpy(&v, b.data(), 4);
    return v;
}

// The caller holds FCS. Zero means not yet read; once filled, a port keeps its value until Reset,
// even after the socket is closed.
void TIOCPConnection::CachePorts() {
    if (FRemotePort == 0 && _RemoteAddrIn) FRemotePort = _RemoteAddrIn->port();
    if (FLocalPort == 0 && _LocalAddrIn) FLocalPort = _LocalAddrIn->port();
}

uint16_t TIOCPConnection::GetRemotePort() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    CachePorts();
    return FRemotePort;
}

uint16_t TIOCPConnection::GetLocalPort() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    CachePorts();
    return FLocalPort;
}

uint32_t TIOCPConnection::DoProcessPackageHeaderEvent(TIOCPBufferToPackage*, const uint8_t*, void*) {
    return 0;
}

// The finished packet's buffer is the handler's to give back; this one recycles it unread.
void TIOCPConnection::DoFinishPackEvent(TIOCPBufferToPackage*, PIOCPPerIOData AIOData, void*) {
    GetOwner()->GetBufferPool()->RecycleBuffer_Safe(AIOData);
}

void TIOCPConnection::AddRecvBytesCount(uint32_t n) {
    FReceivedBytesCount.fetch_add(n);
    FReceiveFrequency.fetch_add(1);
}

// Moves a finished buffer's bytes from the pending count to the sent count. FSendFrequency counts
// buffers, not bytes.
void TIOCPConnection::AddSentBytesCount(uint32_t n) {
    SendingBytesCount.fetch_sub(n);
    FSentBytesCount.fetch_add(n);
    FSendFrequency.fetch_add(1);
}

// The range is checked under the lock because the list may have shrunk since the caller asked for
// its count. The item stays in the list.
PIOCPPerIOData TIOCPConnection::SequenceItems(int AIndex) {
    std::lock_guard<std::mutex> g(FSequenceLock);
    return AIndex >= 0 && AIndex < static_cast<int>(FSequenceList.size())
               ? FSequenceList[static_cast<size_t>(AIndex)]
               : nullptr;
}

int TIOCPConnection::SequenceListCount() {
    std::lock_guard<std::mutex> g(FSequenceLock);
    return static_cast<int>(FSequenceList.size());
}

void TIOCPConnection::AddSequenceItem(PIOCPPerIOData p) {
    std::lock_guard<std::mutex> g(FSequenceLock);
    FSequenceList.push_back(p);
}

void TIOCPConnection::RemoveSequenceItem(int AIndex) {
    std::lock_guard<std::mutex> g(FSequenceLock);
    if (AIndex >= 0 && AIndex < static_cast<int>(FSequenceList.size()))
        FSequenceList.erase(FSequenceList.begin() + AIndex);
}

void TIOCPConnection::SetLastReceiveTime(double ATime) {
    std::lock_guard<std::recursive_mutex> g(FCS);
    FLastReceiveTime = ATime;
}

double TIOCPConnection::GetLastReceiveTime() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    return FLastReceiveTime;
}

// The caller holds FCS. On Linux SIOCOUTQ gives the bytes in the socket's send queue that the peer
// has not yet acknowledged; a closed socket or a failed call counts as none.
uint32_t TIOCPConnection::KernelUnsent() {
    int n = 0;
    if (!FSocket || !FSocket->is_open() || ::ioctl(FSocket->native_handle(), SIOCOUTQ, &n) != 0 || n < 0)
        return 0;
    return static_cast<uint32_t>(n);
}

// Adds what is still held here to what the kernel holds: 10000 sending with 4000 written leaves
// 6000, and 2500 in the kernel make 8500.
uint64_t TIOCPConnection::GetUnsentBytes() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    const uint32_t written = FWrittenOfCurrent.load();
    const uint32_t sending = SendingBytesCount.load();
    return uint64_t(sending > written ? sending - written : 0) + KernelUnsent();
}

// Tick at which the client was last seen to take anything, or empty when nothing waits. Progress
// is noticed only when this is called, so the time is as exact as the calls are frequent.
std::optional<uint32_t> TIOCPConnection::SendStalledSince() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    if (FDisconnected || GetUnsentBytes() == 0) {
        FStallSince.reset();
        return std::nullopt;
    }
    // What the client has taken: bytes the socket accepted less those it still holds. The count
    // wraps; only a change matters.
    const uint32_t taken = FSentBytesCount.load() + FWrittenOfCurrent.load() - KernelUnsent();
    // With 10000 sent, 4000 written and 2500 in the kernel, 11500 are taken. The same sum at the
    // next call keeps the old tick; if the kernel's share falls to 2000, the sum is 12000 and the
    // clock starts again.
    if (!FStallSince || taken != FStallTaken) {
        FStallTaken = taken;
        FStallSince = IOCPTickCount();
    }
    return FStallSince;
}

// The atomic exchange lets only the first caller through, so a connection logs one such warning
// until Reset, however many paths notice the loss.
bool TIOCPConnection::ReportUnsent(const std::string& AText) {
    if (FUnsentReported.exchange(true)) return false;
    AddErrorCount();
    ServerIOLog(ServerIOLogLevel::Warning, AText);
    return true;
}

void TIOCPConnection::BudgetEvicted(uint64_t ATicket, uint64_t ABytes) {
    {
        std::lock_guard<std::recursive_mutex> g(FCS);
        // The packet may have come whole, or the connection gone, since the budget chose it.
        if (FDisconnected || FB2P.GetBudgetTicket() != ATicket) return;
    }
    AddErrorCount();
    ServerIOLog(ServerIOLogLevel::Warning,
                "connection closed: its packet of " + std::to_string(ABytes) +
                    " bytes still arriving was of those holding the most when the receive budget ran short");
    // Called with FCS released: closing takes the pool's lock, and AllocBuffer_Safe takes that
    // lock first and FCS second. Holding FCS here could deadlock the two.
    GetOwner()->CloseConnection(nullptr, this);
}

bool TIOCPConnection::ReadyToRecv() {
    std::lock_guard<std::recursive_mutex> g(FCS);
    if (!FPerIOData) return false;
    if (!FSocket || !FSocket->is_open() || FDisconnected) return false;
    FPerIOData->SetType(OP_Recv);
    FPerIOData->SetDataLen(FPerIOData->FBufLen);
    // Counted before the read starts, since its handler holds a bare pointer to this connection;
    // RecvCompleted takes the count back.
    _Ref_Receiving.fetch_add(1);
    IncreaseNextSequenceNo();
    // Completes as soon as some bytes are there, so a chunk may hold part of a packet or several;
    // the reassembler finds the borders.
    FSocket->async_read_some(asio::buffer(FPerIOData->GetData(), FPerIOData->FBufLen),
                             [this](const std::error_code& ec, size_t n) { RecvCompleted(ec, n); });
    return true;
}

void TIOCPConnection::RecvCompleted(const std::error_code& ec, size_t bytes) {
    // An orderly close by the client arrives as an end-of-file error, so it too makes ok false.
    bool ok = !ec && bytes > 0;
    // A client that closes with replies unread in its socket resets the connection.
    if (ec == asio::error::connection_reset && !Disconnected())
        ReportUnsent("数据未能发送: the client reset the connection with replies unread");
    if (ok) {
        AddRecvBytesCount(static_cast<uint32_t>(bytes));
        SetLastReceiveTime(IOCPNow());
        if (!FB2P.PushBuff(FPerIOData->GetData(), static_cast<uint32_t>(bytes))) {
            // Bytes that are no packet of ours: the connection is given up, the others go on.
            AddErrorCount();
            ServerIOLog(ServerIOLogLevel::Warning,
                        "connection closed: " + (FB2P.GetLastError().empty() ? std::string("bytes refused")
                                                                             : FB2P.GetLastError()));
            FB2P.Reset();
            ok = false;
        }
    }
    TIOCPConnectionPool* pool = GetOwner();
    try {
        // With a handler set, nothing more is done here: the handler must start the next read
        // itself, or close the connection when ok is false.
        if (pool->OnReceived())
            pool->OnReceived()(this, ok);
        else if (!ok)
            pool->CloseConnection(nullptr, this);
        else
            ReadyToRecv();
    } catch (...) {
        AddErrorCount();
        pool->CloseConnection(nullptr, this);
    }
    // Dropped only after the next read may have started: the count then goes from 1 to 2 and back
    // to 1, and never touches zero between two reads.
    _Ref_Receiving.fetch_sub(1);
    // Must stay last: the connection may be given back here and serve another client at once.
    pool->CompletionDone(this);
}

// Takes over the buffer in every case: it is recycled here on refusal and by the send path
// otherwise, so the caller must not touch it afterwards.
bool TIOCPConnection::SendBuffer(PIOCPPerIOData ABuf) {
    TIOCPPerIODataPool* buffers = GetOwner()->GetBufferPool();
    std::unique_lock<std::recursive_mutex> g(FCS);
    ABuf->SetType(OP_Send);
    // The backlog does not include this buffer, so even a very large reply passes when nothing
    // else is waiting. Past kThrottleBytes the client is given up only if enough sends are pending
    // as well; past kThrottleBytesAlways the bytes alone decide.
    const uint32_t sending = SendingBytesCount.load();
    // Once the client is given up its unsent bytes still count until their writes fail; every
    // later reply is dropped quietly below rather than reported again.
    if (!FDisconnected && ((sending > kThrottleBytes && _Ref_Sending.load() >= kThrottleSends) ||
                           sending > kThrottleBytesAlways)) {
        // Reported before Disconnect, whose own report is then suppressed, so the log names the
        // slow client as the cause.
        ReportUnsent("用户被踢除： 网络延时过大 数据未能发送");
        Disconnect();
        g.unlock();
        buffers->RecycleBuffer_Safe(ABuf);
        return false;
    }
    if (ABuf->GetDataLen() > ABuf->FBufLen || !FSocket || !FSocket->is_open() || FDisconnected) {
        g.unlock();
        buffers->RecycleBuffer_Safe(ABuf);
        return false;
    }
    _Ref_Sending.fetch_add(1);
    SendingBytesCount.fetch_add(ABuf->GetDataLen());
    FSendQueue.push_back(ABuf);
    // Only one write may run at a time: async_write sends in several steps, and a second one on
    // the same socket could mix its bytes into the first.
    if (!FSending) StartNextSend();
    return true;
}

bool TIOCPConnection::SendLastBuffer(PIOCPPerIOData ABuf) {
    // Held across both steps; the lock is recursive, so SendBuffer can take it again. Otherwise
    // the write could finish before the flag is set, and the connection would stay open.
    std::lock_guard<std::recursive_mutex> g(FCS);
    if (!SendBuffer(ABuf)) return false;
    FCloseWhenSent = true;
    return true;
}

// The caller holds FCS. The buffer leaves the queue here and belongs to SendCompleted from then
// on, so DropQueuedSends never sees it.
void TIOCPConnection::StartNextSend() {
    if (FSendQueue.empty()) {
        FSending = false;
        return;
    }
    FSending = true;
    PIOCPPerIOData buf = FSendQueue.front();
    FSendQueue.pop_front();
    FWrittenOfCurrent = 0;
    // The condition hears of every part the socket takes, so that a client reading a long reply
    // slowly is seen to take it.
    asio::async_write(
        *FSocket, asio::buffer(buf->GetData(), buf->GetDataLen()),
        [this](const std::error_code& ec, size_t n) -> size_t {
            FWrittenOfCurrent = static_cast<uint32_t>(n);
            // The result is the most the next step may write, and 0 ends the operation. A
            // 200000-byte reply needs at least four steps, reaching 65536, 131072, 196608 and
            // 200000.
            return ec ? 0 : 65536;
        },
        [this, buf](const std::error_code& ec, size_t n) { SendCompleted(buf, ec, n); });
}

// Undoes, for each waiting buffer, what SendBuffer counted. The buffer being written is not in the
// queue and is settled by SendCompleted.
void TIOCPConnection::DropQueuedSends() {
    TIOCPPerIODataPool* buffers = GetOwner()->GetBufferPool();
    for (PIOCPPerIOData p : FSendQueue) {
        SendingBytesCount.fetch_sub(p->GetDataLen());
        _Ref_Sending.fetch_sub(1);
        buffers->RecycleBuffer_Safe(p);
    }
    FSendQueue.clear();
}

void TIOCPConnection::SendCompleted(PIOCPPerIOData buf, const std::error_code& ec, size_t bytes) {
    TIOCPConnectionPool* pool = GetOwner();
    const uint32_t len = buf->GetDataLen();
    if (!ec) {
        AddSentBytesCount(static_cast<uint32_t>(bytes));
        MarkLastSendTickCont();
    } else {
        // A write that fails on a connection still open: the client is gone with replies untaken.
        if (!Disconnected()) {
            const uint32_t sending = SendingBytesCount.load();
            ReportUnsent("数据未能发送: " + std::to_string(sending > bytes ? sending - bytes : 0) +
                         " bytes of replies lost: " + ec.message());
        }
        // The whole length comes off even if part was written, since SendBuffer added it whole;
        // the written part is not added to the sent total.
        SendingBytesCount.fetch_sub(len);
        AddErrorCount();
    }
    // Until this line the finished buffer is off SendingBytesCount but still counted as written,
    // so written can exceed sending for a moment. That is why the readers of both compare before
    // they subtract.
    FWrittenOfCurrent = 0;
    pool->GetBufferPool()->RecycleBuffer_Safe(buf);
    bool close = false;
    {
        std::lock_guard<std::recursive_mutex> g(FCS);
        if (ec || FDisconnected || !FSocket || !FSocket->is_open()) {
            DropQueuedSends();
            FSending = false;
        } else {
            StartNextSend();
            // StartNextSend leaves FSending false only when the queue was empty, so the close
            // asked for by SendLastBuffer waits for every queued reply.
            close = !FSending && FCloseWhenSent;
        }
    }
    if ((ec && !FDisconnected) || close) pool->CloseConnection(nullptr, this);
    // This send stays counted while CloseConnection runs; CompletionDone is then asked again with
    // the count down, and nothing may touch the connection after it.
    _Ref_Sending.fetch_sub(1);
    pool->CompletionDone(this);
}

// ---- TIOCPConnectionPool ----

TIOCPConnectionPool::TIOCPConnectionPool(void* AOwner, TIOCPPerIODataPool* ABufferPool,
                                         TIOCPPoolableObjectClass AConnectionClass, int AInitCount,
                                         int AMaxUserCount)
    : TIOCPPoolBasicWithList(AOwner, std::move(AConnectionClass), AInitCount, true),
      FMaxUsersCount(AMaxUserCount),
      FBufferPool(ABufferPool) {
    ServerIOTraceScope trace("TIOCPConnectionPool.Create");
    // Comes after FBufferPool is set, because a connection's constructor asks its pool for it.
    InitPool();
}

TIOCPConnectionPool::~TIOCPConnectionPool() = default;

bool TIOCPConnectionPool::AllocBuffer_Safe(TIOCPConnection*& p, asio::ip::tcp::socket&& ASocket) {
    // Held from the count check to the end, so two accepts at once cannot both take the last
    // place. With a limit of 100, a call that finds 100 in use is refused, and its socket stays
    // with the caller, unmoved.
    std::lock_guard<std::recursive_mutex> g(Mutex());
    p = nullptr;
    if (GetCount() >= FMaxUsersCount) return false;
    TIOCPPoolableObject* obj = nullptr;
    if (!TIOCPPoolBasicWithList::AllocBuffer(obj)) return false;
    p = static_cast<TIOCPConnection*>(obj);
    p->SetSocket(std::move(ASocket));
    p->SetState(TIOCPPoolableObject::TUseState::usUsed);
    p->DebugTag = 0;
    p->FOutputTrackLog = FOutputTrackLog;
    return true;
}

bool TIOCPConnectionPool::ReleaseBuffer(TIOCPPoolableObject* p) {
    p->SetState(TIOCPPoolableObject::TUseState::usFree);
    return TIOCPPoolBasicWithList::ReleaseBuffer(p);
}

bool TIOCPConnectionPool::ReleaseBuffer_Safe(TIOCPPoolableObject* p) {
    std::lock_guard<std::recursive_mutex> g(Mutex());
    return ReleaseBuffer(p);
}

bool TIOCPConnectionPool::RecycleBuffer(TIOCPPoolableObject* p) {
    ReleaseBuffer(p);
    return TIOCPPoolBasicWithList::RecycleBuffer(p);
}

// An exception from the handler is swallowed so that CloseConnection still reaches CompletionDone;
// otherwise the connection might never be given back.
void TIOCPConnectionPool::DoDisconnect(TIOCPThread*, TIOCPConnection* AConnection) {
    if (!FOnDisconnect) return;
    try {
        FOnDisconnect(AConnection);
    } catch (...) {
    }
}

// The order matters: the socket is closed first, then the state becomes free, without which
// CompletionDone refuses, and the handler runs before the object can be given back from here. The
// handler is called only if the release succeeds.
void TIOCPConnectionPool::CloseConnection(TIOCPThread* AThread, TIOCPConnection* AConn) {
    AConn->Disconnect();
    if (ReleaseBuffer_Safe(AConn)) DoDisconnect(AThread, AConn);
    CompletionDone(AConn);
}

void TIOCPConnectionPool::CompletionDone(TIOCPConnection* AConn) {
    {
        // Decided under the connection's lock, which handing the connection out again also takes: of
        // several completions ending at once exactly one gives it back, and none gives back a
        // connection that meanwhile serves a new socket.
        std::lock_guard<std::recursive_mutex> g(AConn->FCS);
        // Leaves if the connection is still live, cannot be released yet or was already given
        // back; a later completion asks again.
        if (!AConn->Disconnected() || !AConn->CanRelease() || AConn->FRecycled) return;
        if (AConn->GetState() == TIOCPPoolableObject::TUseState::usUsed)
            return;  // CloseConnection comes first
        AConn->FRecycled = true;
    }
    AConn->Recycle_Safe();
}

// A copy, so that the caller can walk it without the pool's lock. Once that lock is released, a
// listed connection may be closed or reused, so its state must be checked again.
std::vector<TIOCPConnection*> TIOCPConnectionPool::UsedConnections() {
    std::lock_guard<std::recursive_mutex> g(Mutex());
    std::vector<TIOCPConnection*> out;
    out.reserve(static_cast<size_t>(GetCount()));
    for (int i = 0; i < GetCount(); ++i) out.push_back(static_cast<TIOCPConnection*>(GetUsedItems(i)));
    return out;
}
