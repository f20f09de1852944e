#pragma once
// Server connections: a pooled object per accepted client socket with its receive buffer, packet
// splitter, counters and send throttle, and the pool of connections with a user limit.
//
// Sockets live on an Asio executor; their completion handlers run on whatever threads run that
// executor (the worker pool's threads on a server). Sends on one connection go out one after the
// other: a send posted while another is in flight waits in the connection's queue, so the bytes of
// two packets never interleave on the stream.
#include <asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "IOCPBasic.h"
#include "IOCPPerIOData.h"

class TIOCPThread;
class TIOCPConnectionPool;

class TIOCPConnection : public TIOCPPoolableObject {
public:
    static constexpr uint32_t kRecvBufferLength = 16384;
    // The send throttle: a client that leaves this much unsent is not keeping up.
    static constexpr uint32_t kThrottleBytes = 716800;
    static constexpr int32_t kThrottleSends = 100;
    static constexpr uint32_t kThrottleBytesAlways = 5242880;

    // AOwner is the connection pool; its buffer pool feeds the splitter.
    explicit TIOCPConnection(TIOCPPoolBasic* AOwner);
    ~TIOCPConnection() override;

    // Back to the pool: work items given back, state usFree, socket forgotten, splitter emptied,
    // counters and sequence numbers zero. The error count and the sequence list stay.
    void Reset() override;

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    // Closes the socket (pending operations complete as failed) and marks the connection.
    void Disconnect();
    bool Disconnected() const { return FDisconnected.load(); }
    // No receive or send outstanding.
    bool CanRelease() const { return _Ref_Receiving.load() == 0 && _Ref_Sending.load() == 0; }

    void AddWorkData(TIOCPPoolableObject* AWorkData);
    void RemoveWorkData(TIOCPPoolableObject* AWorkData);
    size_t WorkDataCount();

    void MarkLastSendTickCont() { FLastSendTickCont.store(IOCPTickCount()); }
    uint32_t GetLastSendTickCont() const { return FLastSendTickCont.load(); }
    uint32_t IncreaseNextSequenceNo() { return FNextSequenceNo.fetch_add(1); }
    uint32_t IncreaseCurrentSequenceNo() { return FCurrentSequenceNo.fetch_add(1) + 1; }

    // Seconds since the socket was accepted, -1 without a socket; "%d:%.2d:%.2d" of it.
    int GetConnectTime();
    std::string GetConnectTimeText();
    std::string GetRemoteIP();
    std::string GetLocalIP();
    uint32_t GetRemoteIP_Addr();  // network order, as the socket address holds it
    uint32_t GetLocalIP_Addr();
    uint16_t GetRemotePort();  // host order, kept after the first call
    uint16_t GetLocalPort();
    uint32_t GetReceivedBytesCount() const { return FReceivedBytesCount.load(); }
    uint32_t GetSentBytesCount() const { return FSentBytesCount.load(); }
    uint32_t GetReceiveFrequency() const { return FReceiveFrequency.load(); }
    uint32_t GetSendFrequency() const { return FSendFrequency.load(); }
    uint32_t GetErrorCount() const { return FErrorCount.load(); }
    uint32_t GetSendingBytesCount() const { return SendingBytesCount.load(); }
    int32_t GetRefReceiving() const { return _Ref_Receiving.load(); }
    int32_t GetRefSending() const { return _Ref_Sending.load(); }
    TIOCPConnectionPool* GetOwner() const;

    // The packet length from a header, 0 to refuse; 0 in this class.
    virtual uint32_t DoProcessPackageHeaderEvent(TIOCPBufferToPackage* Sender, const uint8_t* ABuffer,
                                                 void* AData);
    // One whole packet, whose buffer the handler gives back; this class gives it back at once.
    virtual void DoFinishPackEvent(TIOCPBufferToPackage* Sender, PIOCPPerIOData AIOData, void* AData);

    // Helper operations of the counters and the sequence list.
    void AddErrorCount() { FErrorCount.fetch_add(1); }
    void AddRecvBytesCount(uint32_t n);
    void AddSentBytesCount(uint32_t n);
    PIOCPPerIOData SequenceItems(int AIndex);
    int SequenceListCount();
    void AddSequenceItem(PIOCPPerIOData p);
    void RemoveSequenceItem(int AIndex);
    void SetLastReceiveTime(double ATime);
    double GetLastReceiveTime();

    // Posts the next receive into the connection's own buffer; its completion goes to
    // the pool's OnReceived.
    bool ReadyToRecv();
    // Posts the send of a per-IO buffer (its descriptor length of bytes); the connection takes the
    // buffer over and gives it back to the pool's buffer pool when it is sent or dropped. False
    // (buffer given back) when the connection is closed, the buffer is too short for its length,
    // or the throttle disconnects a client that cannot keep up.
    bool SendBuffer(PIOCPPerIOData ABuf);
    // As SendBuffer, and the connection is closed once everything queued has gone out (a refusal
    // or a kick-off that the client must still read).
    bool SendLastBuffer(PIOCPPerIOData ABuf);

    // Bytes of replies the client has not taken yet: queued here, being written, or waiting in the
    // socket for the client's window. Bytes the client's system has taken but its program never
    // reads cannot be seen.
    uint64_t GetUnsentBytes();
    // Since when (IOCPTickCount) replies have waited without the client taking a byte of them, or
    // nullopt when none wait. Each call looks anew; a sweep that calls it regularly sees a client
    // that has stopped reading.
    std::optional<uint32_t> SendStalledSince();
    // Logs that replies cannot be sent to this client, the first time only for the connection:
    // whichever comes first of the send throttle, a stall, a failed write or the close. True when
    // this call logged.
    bool ReportUnsent(const std::string& AText);

    asio::ip::tcp::socket* Socket() { return FSocket ? &*FSocket : nullptr; }
    TIOCPBufferToPackage& B2P() { return FB2P; }
    PIOCPPerIOData RecvData() const { return FPerIOData; }
    void* FData = nullptr;  // free for the server

protected:
    friend class TIOCPConnectionPool;
    void SetSocket(asio::ip::tcp::socket&& ASocket);
    // The receive completed: counts, feeds the splitter, and hands on to the pool.
    void RecvCompleted(const std::error_code& ec, size_t bytes);
    void SendCompleted(PIOCPPerIOData buf, const std::error_code& ec, size_t bytes);
    void StartNextSend();    // under FCS
    void DropQueuedSends();  // under FCS
    void CachePorts();
    uint32_t KernelUnsent();  // under FCS: bytes in the socket's send queue
    // The splitter's packet lost its place in the receive budget to a shorter one.
    void BudgetEvicted(uint64_t ATicket, uint64_t ABytes);

    std::recursive_mutex FCS;
    uint16_t FRemotePort = 0, FLocalPort = 0;
    std::atomic<bool> FDisconnected{false};
    std::optional<asio::ip::tcp::socket> FSocket;
    std::atomic<uint32_t> FLastSendTickCont{0};
    bool FOutputTrackLog = false;
    std::mutex FWorkDataLock;
    std::vector<TIOCPPoolableObject*> FWorkDataList;
    PIOCPPerIOData FPerIOData = nullptr;
    std::mutex FSequenceLock;
    std::vector<PIOCPPerIOData> FSequenceList;
    std::atomic<uint32_t> FCurrentSequenceNo{0}, FNextSequenceNo{0};
    std::atomic<uint32_t> FReceiveFrequency{0}, FSendFrequency{0};
    std::atomic<uint32_t> FReceivedBytesCount{0}, FSentBytesCount{0};
    std::atomic<uint32_t> FErrorCount{0};
    double FLastReceiveTime = 0;
    std::optional<asio::ip::tcp::endpoint> _LocalAddrIn, _RemoteAddrIn;
    uint32_t FConnectedAtTick = 0;
    std::atomic<uint32_t> SendingBytesCount{0};
    std::atomic<uint32_t> FWrittenOfCurrent{0};  // bytes of the write in flight the socket took
    std::atomic<bool> FUnsentReported{false};
    std::optional<uint32_t> FStallSince;  // under FCS
    uint32_t FStallTaken = 0;             // under FCS: bytes the client had taken then
    std::atomic<int32_t> _Ref_Receiving{0}, _Ref_Sending{0};
    std::deque<PIOCPPerIOData> FSendQueue;  // under FCS
    bool FSending = false;                  // under FCS
    bool FCloseWhenSent = false;            // under FCS
    bool FRecycled = false;                 // under FCS
    TIOCPBufferToPackage FB2P;
};

// The connection pool: connections made in advance and on demand up to a user limit.
class TIOCPConnectionPool : public TIOCPPoolBasicWithList {
public:
    using TIOCPDisconnectedEvent = std::function<void(TIOCPConnection*)>;
    // Completion of a receive that delivered bytes (they are already in the splitter), or of a
    // failed one (ok false: the peer closed or the socket failed).
    using TReceivedEvent = std::function<void(TIOCPConnection*, bool ok)>;

    TIOCPConnectionPool(void* AOwner, TIOCPPerIODataPool* ABufferPool,
                        TIOCPPoolableObjectClass AConnectionClass, int AInitCount, int AMaxUserCount);
    ~TIOCPConnectionPool() override;

    // Hands out a connection for an accepted socket, unless the user limit is reached.
    bool AllocBuffer_Safe(TIOCPConnection*& p, asio::ip::tcp::socket&& ASocket);
    bool ReleaseBuffer(TIOCPPoolableObject* p);
    bool ReleaseBuffer_Safe(TIOCPPoolableObject* p);
    bool RecycleBuffer(TIOCPPoolableObject* p) override;
    // Disconnect; OnDisconnect when it was handed out; given back once nothing is outstanding
    // (else by the handler of its last completion, through CompletionDone).
    void CloseConnection(TIOCPThread* AThread, TIOCPConnection* AConn);
    void DoDisconnect(TIOCPThread* AThread, TIOCPConnection* AConnection);
    // Called after every completion's handling: gives a closed connection back when nothing is
    // outstanding any more.
    void CompletionDone(TIOCPConnection* AConn);

    int GetMaxUsersCount() const { return FMaxUsersCount; }
    TIOCPPerIODataPool* GetBufferPool() const { return FBufferPool; }
    void SetOutputTrackLog(bool v) { FOutputTrackLog = v; }
    void SetOnDisconnect(TIOCPDisconnectedEvent e) { FOnDisconnect = std::move(e); }
    void SetOnReceived(TReceivedEvent e) { FOnReceived = std::move(e); }
    const TReceivedEvent& OnReceived() const { return FOnReceived; }
    // Every connection handed out now, under the pool lock.
    std::vector<TIOCPConnection*> UsedConnections();

private:
    bool FOutputTrackLog = false;
    int FMaxUsersCount;
    TIOCPPerIODataPool* FBufferPool;
    TIOCPDisconnectedEvent FOnDisconnect;
    TReceivedEvent FOnReceived;
};
