#pragma once
// The byte side of the update program's HTTP/1.1 GET client: the queued requests (missions),
// the request text, and the assembler that cuts the received stream into responses and hands
// their body pieces on as they arrive. No socket here: TKelvHttpClient feeds it.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What the owner keeps with a mission while its response arrives (its open output file);
// freed when the response has completed or the mission is dropped.
class TKelvMissionObject {
public:
    virtual ~TKelvMissionObject() = default;
};

struct TKelvHttpMission {
    int32_t ID = 0;
    std::string URL;
    std::string DestFile;
    std::unique_ptr<TKelvMissionObject> ExtObj;
    void* ExtPtr = nullptr;
    std::string Version;       // of the response's status line
    std::string ResponseCode;  // three digits
    uint64_t BodyLength = 0;
    int32_t iFrom = 0;
    int32_t iTo = 0;
    std::string HTTP_Request;
    uint64_t ReceivedLenth = 0;  // body bytes handed to the owner before the current piece
    std::string URLMD5;
    std::string DestMD5;
    std::string Host;  // where the request goes
    uint16_t Port = 80;
    int Attempts = 0;  // times the request was sent
};
using PKelvHttpMission = TKelvHttpMission*;

class EHttpResponseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request text: GET line, Host (with the port when it is not 80), optional Referer, Accept,
// User-Agent, Connection: Keep-Alive, optional cookie and Range lines, empty line.
std::string BuildRequest(std::string_view host, uint16_t port, std::string_view path, int32_t AFrom,
                         int32_t ATo, std::string_view AReferer, std::string_view ACookie);

class TKelvBuffToHttpResponse {
public:
    // Header: the mission (ReceivedLenth is the count before this piece); AObj: its object slot.
    using TFinishPackEvent = std::function<void(
        TKelvBuffToHttpResponse* Sender, const TKelvHttpMission& Header,
        std::unique_ptr<TKelvMissionObject>& AObj, const char* Buffer, uint32_t BufferLen, void* AData)>;
    using TCheckReadyToListEvent = std::function<void()>;

    static constexpr size_t kMaxHeader = 64 * 1024;

    explicit TKelvBuffToHttpResponse(void* AData = nullptr);
    ~TKelvBuffToHttpResponse();

    // Consumes received bytes. False when the stream cannot be read as responses to the queued
    // requests (bytes with nothing queued, no status line, a header without a usable length,
    // chunked coding); LastError() says why. The stream is then lost: the owner drops the
    // connection and calls Reset.
    bool PushBuff(const void* Buffer, size_t BufferLen);
    // Forgets buffered bytes and any response under way (its mission stays queued, counts reset).
    void Reset();
    // Fills Version, ResponseCode and BodyLength of `m` from a status line and header.
    static void ParseHeader(std::string_view header, TKelvHttpMission& m);

    void Enqueue(std::unique_ptr<TKelvHttpMission> m) { FQueue.push_back(std::move(m)); }
    TKelvHttpMission* Head() const { return FQueue.empty() ? nullptr : FQueue.front().get(); }
    size_t Count() const { return FQueue.size(); }
    // Drops every queued mission and its object, and any buffered bytes.
    void Clear();

    bool WaitForResponse() const { return FWaitForResponse; }
    void SetWaitForResponse(bool v) { FWaitForResponse = v; }
    bool ReceiveHeader() const { return FReceiveHeader; }
    // True while a response has begun (bytes of it arrived) and has not completed.
    bool InResponse() const { return !FReceiveHeader || FRemainLength > 0; }
    const std::string& LastError() const { return FLastError; }

    void SetOnFinishPack(TFinishPackEvent e) { FOnFinishPack = std::move(e); }
    void SetCheckReadyToList(TCheckReadyToListEvent e) { FCheckReadyToList = std::move(e); }
    // Called for every parsed header (its length and the body length), for the diagnostic log.
    void SetOnHeader(std::function<void(size_t headerLen, uint64_t bodyLen)> e) { FOnHeader = std::move(e); }

private:
    bool Fail(std::string text);

    void* FData;
    TFinishPackEvent FOnFinishPack;
    TCheckReadyToListEvent FCheckReadyToList;
    std::function<void(size_t, uint64_t)> FOnHeader;
    bool FReceiveHeader = true;
    bool FWaitForResponse = false;
    TKelvHttpMission* FHeader = nullptr;
    std::vector<char> tmpBuff;
    size_t FRemainLength = 0;
    std::deque<std::unique_ptr<TKelvHttpMission>> FQueue;
    std::string FLastError;
    uint64_t FGeneration = 0;  // changes on Reset and Clear: a handler that dropped everything stops the loop
};
