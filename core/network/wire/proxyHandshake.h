#pragma once
// Proxy settings of one socket client and the handshake it runs with an HTTP CONNECT, SOCKS4,
// SOCKS4A or SOCKS5 proxy between the TCP connection to the proxy and the connection to the
// server. The handshake is a byte-level state machine without a socket: the client feeds it the
// bytes it receives and carries out the actions it answers with (send, progress text, error,
// connected, server bytes), so every reply can be checked here with fixture bytes.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TProxy {
public:
    enum TProxyType : uint8_t { ptNone = 0, ptHTTP11 = 1, ptSocks4 = 2, ptSocks4A = 3, ptSocks5 = 4 };
    enum TProxyState : uint8_t {
        psDisconnect = 0,
        psConnecting = 1,
        psProxyConnected = 2,
        psGetSupport = 3,
        psAuthing = 4,
        psConnHost = 5,
        psConnected = 6,
    };

    static constexpr uint8_t C_VER_SOCKS4 = 4;
    static constexpr uint8_t C_VER_SOCKS5 = 5;
    // User name, password and host name each travel behind one length byte in SOCKS5.
    static constexpr size_t kSocks5MaxField = 255;
    // An HTTP proxy's reply head larger than this is refused rather than gathered without end.
    static constexpr size_t kMaxHttpReplyHead = 16 * 1024;

#pragma pack(push, 1)
    struct TSocks4_Request {
        uint8_t Ver;
        uint8_t Cmd;
        uint16_t Port;  // network order
        uint32_t IP;    // network order
        // Data follows: the user id, a zero byte and, for SOCKS4A, the host name and a zero byte.
    };
    struct TSocks4_Response {
        uint8_t Head;
        uint8_t Result;
        uint16_t IP_High;
        uint16_t Port;
        uint16_t IP_Low;
    };
    struct TSocks5_Request_AuthSupport {
        uint8_t Ver;
        uint8_t Count;
        uint8_t Data[2];
    };
    struct TSocks5_Response_AuthSupport {
        uint8_t Ver;
        uint8_t AuthMethad;
    };
    struct TSocks5_Resquest_Auth {
        uint8_t Ver;
        uint8_t Data[1 + kSocks5MaxField + 1 + kSocks5MaxField];
        // Fills the fields after Ver (RFC 1929): user length, user, password length, password.
        // Returns the request's whole length, Ver included, or 0 when a field exceeds 255 bytes.
        int WriteUserData(std::string_view User, std::string_view Password);
    };
    struct TSocks5_Response_Auth {
        uint8_t Ver;
        uint8_t AuthResult;
    };
    struct TSocks5_Request_Connect {
        uint8_t Ver;
        uint8_t Cmd;
        uint8_t Reserved;
        uint8_t IPType;
        uint8_t Data[1 + kSocks5MaxField + 2];
        // The connect request for the resolved Addr (IPType 1) or, when Addr holds no IPv4 address,
        // for the host name (IPType 3). Returns its length, or 0 when the name exceeds 255 bytes.
        int PackData(const sockaddr_in& Addr, std::string_view Host, uint16_t Port);
    };
    struct TSocks5_Response_Connect {
        uint8_t Ver;
        uint8_t Result;
        uint8_t Reserved;
        uint8_t IPType;
        // Data follows: the bound address (4, 1 + length or 16 bytes) and port.
    };
#pragma pack(pop)

    // One step the socket client carries out, in the order given.
    struct TAction {
        enum TKind : uint8_t {
            akSend,        // Data: bytes to send to the proxy
            akEvent,       // Data: progress text (UTF-8), raised on OnProxyEvent
            akError,       // Data: failure text (UTF-8), raised on OnProxyError; then the socket is released
            akConnected,   // the tunnel stands: the client's connect step raises OnConnect
            akServerData,  // Data: the server's first bytes that came behind the proxy's reply
        };
        TKind Kind;
        TProxyState State;  // the handshake state when the action was taken
        std::string Data;
        bool operator==(const TAction&) const = default;
    };
    using TActions = std::vector<TAction>;

    // Settings, copied in by the owner before every connect.
    TProxyType FProxyType = ptNone;
    std::string FProxyHost;  // 8-bit text
    uint16_t FProxyPort = 0;
    bool FProxyAuth = false;
    std::string FProxyUser;
    std::string FProxyPass;
    // The target server's address when the client resolved it itself; family 0 when it did not.
    sockaddr_in FAddrInfo_SockAddr{};
    // What a SOCKS5 proxy reports as bound, kept as received (network byte order).
    uint32_t FRemoteIP = 0;
    uint16_t FRemotePort = 0;

    TProxyState State() const noexcept {
        return FState;
    }
    void SetState(TProxyState s) noexcept {
        FState = s;
    }

    // The HTTP/1.1 CONNECT request for the server, with Basic credentials when FProxyAuth is set.
    std::string GetHTTPRequest(std::string_view AHost, uint16_t APort) const;

    // The TCP connection to the proxy is up: the first message to the server AHost:APort.
    TActions Start(std::string_view AHost, uint16_t APort);
    // Bytes received while the state is not psConnected. A reply that arrives in pieces is
    // gathered until it is whole; bytes behind it are handed on as server data.
    TActions Receive(const void* Data, size_t Len);
    // The proxy closed the connection before the tunnel stood.
    TActions Closed();
    // The socket was released: back to psDisconnect, nothing gathered.
    void Reset() noexcept;

private:
    void Fail(TActions& out, std::string text);
    void Event(TActions& out, std::string text);
    void Send(TActions& out, std::string bytes);
    void Connected(TActions& out, size_t used);
    void SendSocks5Connect(TActions& out);
    void JudgeHttp(TActions& out);
    void JudgeSocks4(TActions& out);
    void JudgeSocks5(TActions& out);

    TProxyState FState = psDisconnect;
    TProxyType FActiveType = ptNone;  // the type the running handshake started with
    std::string FTargetHost;
    uint16_t FTargetPort = 0;
    std::string FReply;  // the reply gathered so far
};

static_assert(sizeof(TProxy::TSocks4_Request) == 8);
static_assert(offsetof(TProxy::TSocks4_Request, Port) == 2 && offsetof(TProxy::TSocks4_Request, IP) == 4);
static_assert(sizeof(TProxy::TSocks4_Response) == 8);
static_assert(offsetof(TProxy::TSocks4_Response, Port) == 4 &&
              offsetof(TProxy::TSocks4_Response, IP_Low) == 6);
static_assert(sizeof(TProxy::TSocks5_Response_AuthSupport) == 2);
static_assert(sizeof(TProxy::TSocks5_Resquest_Auth) == 1 + 1 + 255 + 1 + 255);
static_assert(sizeof(TProxy::TSocks5_Response_Auth) == 2);
static_assert(sizeof(TProxy::TSocks5_Request_Connect) == 4 + 1 + 255 + 2);
static_assert(offsetof(TProxy::TSocks5_Request_Connect, Data) == 4);
static_assert(sizeof(TProxy::TSocks5_Response_Connect) == 4);
static_assert(sizeof(sockaddr_in) == 16);
