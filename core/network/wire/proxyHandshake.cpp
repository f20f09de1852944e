/*
 * Turns proxy replies into a list of actions for the socket client. Start fixes the proxy type and
 * target and queues the first request. Receive then appends bytes to FReply and lets the Judge
 * method for that type decide on them until the tunnel stands, the handshake fails or more bytes
 * are needed. FState and FReply carry the progress between calls, so Start has to come before
 * Receive. Failures go through Fail and success through Connected, and both empty FReply.
 */
#include "proxyHandshake.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "Base64.h"
#include "gbkText.h"

namespace {

// Progress and failure texts shown to the user.
constexpr const char* kProxyUp = "代理服务器连接成功!";
constexpr const char* kProxyLost = "代理服务器未能连接目标服务器!";
constexpr const char* kSocks4Ok = "Socks4 连接成功";
constexpr const char* kSocks4Failed = "Socks4 连接失败!";
constexpr const char* kSocks5Methods = "获取 Socks5 支持的认证方式!";
constexpr const char* kSocks5NoMethod = "Socks5 不支持提供的认证方法!";
constexpr const char* kSocks5NeedsLogin = "Socks5 需要登录认证!";
constexpr const char* kSocks5NoPassword = "Socks5 不支持密码认证!";
constexpr const char* kSocks5LoginFailed = "Socks5 登录认证失败!";
constexpr const char* kSocks5LoginOk = "Socks5 登录认证成功!";
constexpr const char* kSocks5ConnectFailed = "Socks5 连接远程主机失败!";
constexpr const char* kSocks5ConnectOk = "Socks5 连接远程主机成功!";
constexpr const char* kSocks5LoginTooLong = "Socks5 用户名或密码超过 255 字节!";
constexpr const char* kSocks5HostTooLong = "Socks5 目标主机名超过 255 字节!";
constexpr const char* kHttpNoReply = "代理服务器应答无效!";

constexpr uint8_t kSocksConnect = 1;
// The SOCKS4 code for a granted request; any other second reply byte is a refusal.
constexpr uint8_t kSocks4Granted = 90;
constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodUserPass = 2;
constexpr uint8_t kMethodRefused = 255;
constexpr uint8_t kAtypIPv4 = 1;
constexpr uint8_t kAtypName = 3;
constexpr uint8_t kAtypIPv6 = 4;

// A zero-initialised address has family 0, not AF_INET, so a target left unresolved fails here.
bool holdsIPv4(const sockaddr_in& a) {
    return a.sin_family == AF_INET;
}

std::string bytesOf(const void* p, size_t n) {
    return std::string(static_cast<const char*>(p), n);
}

}  // namespace

// Both lengths are checked before anything is written, because each must fit one byte and Data has
// room for two fields of 255 bytes. Ver is left to the caller. User "ab" and password "xyz" fill
// Data with 2, a, b, 3, x, y, z, so pos ends at 7 and the result is 8.
int TProxy::TSocks5_Resquest_Auth::WriteUserData(std::string_view User, std::string_view Password) {
    if (User.size() > kSocks5MaxField || Password.size() > kSocks5MaxField) return 0;
    size_t pos = 0;
    Data[pos++] = uint8_t(User.size());
    std::memcpy(Data + pos, User.data(), User.size());
    pos += User.size();
    Data[pos++] = uint8_t(Password.size());
    std::memcpy(Data + pos, Password.data(), Password.size());
    pos += Password.size();
    return int(1 + pos);
}

// An IPv4 request takes 4 + 4 + 2 = 10 bytes; a host name of 11 bytes takes 4 + 1 + 11 + 2 = 18.
int TProxy::TSocks5_Request_Connect::PackData(const sockaddr_in& Addr, std::string_view Host, uint16_t Port) {
    Ver = C_VER_SOCKS5;
    Cmd = kSocksConnect;
    Reserved = 0;
    size_t pos = 0;
    if (holdsIPv4(Addr)) {
        IPType = kAtypIPv4;
        std::memcpy(Data, &Addr.sin_addr.s_addr, 4);
        pos = 4;
    } else {
        if (Host.size() > kSocks5MaxField) return 0;
        IPType = kAtypName;
        Data[pos++] = uint8_t(Host.size());
        std::memcpy(Data + pos, Host.data(), Host.size());
        pos += Host.size();
    }
    // The high byte goes first, so 8080 is sent as 0x1F 0x90. memcpy is used because the port may
    // sit at an odd address behind a name.
    const uint16_t port = htons(Port);
    std::memcpy(Data + pos, &port, 2);
    pos += 2;
    return int(4 + pos);
}

std::string TProxy::GetHTTPRequest(std::string_view AHost, uint16_t APort) const {
    std::string r;
    r += "CONNECT ";
    r += AHost;
    r += ':';
    r += std::to_string(APort);
    r += " HTTP/1.1\r\n";
    r += "Accept:   */*";
    r += "\r\n";
    r += "Content-Type:   text/html";
    r += "\r\n";
    r += "Proxy-Connection:   Keep-Alive";
    r += "\r\n";
    r += "Content-length:   0";
    r += "\r\n";
    if (FProxyAuth) {
        std::string plain = FProxyUser;
        plain += ':';
        plain += FProxyPass;
        const std::string c = StrToBase64(plain);
        r += "Authorization: Basic " + c + "\r\n";
        r += "Proxy-Authorization: Basic " + c + "\r\n";
    }
    // The empty line ends the request head; without it the proxy would wait for more headers.
    r += "\r\n";
    return r;
}

void TProxy::Fail(TActions& out, std::string text) {
    // Pushed before FState changes, so the action records the state in which the handshake failed.
    // Once FState is psDisconnect, Receive drops further bytes.
    out.push_back({TAction::akError, FState, std::move(text)});
    FState = psDisconnect;
    FReply.clear();
}

void TProxy::Event(TActions& out, std::string text) {
    out.push_back({TAction::akEvent, FState, std::move(text)});
}

void TProxy::Send(TActions& out, std::string bytes) {
    // The action carries the state at the moment of the call: Start changes FState before sending,
    // the later SOCKS5 steps after it.
    out.push_back({TAction::akSend, FState, std::move(bytes)});
}

// The reply took `used` gathered bytes; what came behind it is the server's.
void TProxy::Connected(TActions& out, size_t used) {
    // Set first so that both actions carry psConnected. akConnected precedes akServerData so that
    // the client learns of the tunnel before it gets data from it.
    FState = psConnected;
    out.push_back({TAction::akConnected, FState, {}});
    // With 11 bytes gathered and used at 8, the last three go out here; clearing FReply without
    // this would lose the start of the server's stream.
    if (FReply.size() > used) out.push_back({TAction::akServerData, FState, FReply.substr(used)});
    FReply.clear();
}

TProxy::TActions TProxy::Start(std::string_view AHost, uint16_t APort) {
    TActions out;
    FReply.clear();
    FTargetHost.assign(AHost);
    FTargetPort = APort;
    // Receive picks its reply rules by this copy, so changing FProxyType during a handshake does
    // not switch them.
    FActiveType = FProxyType;
    if (FProxyType < ptHTTP11 || FProxyType > ptSocks5) {
        Connected(out, 0);  // no proxy: nothing to negotiate
        return out;
    }
    FState = psProxyConnected;
    Event(out, kProxyUp);
    switch (FProxyType) {
        case ptHTTP11:
            FState = psConnHost;
            Send(out, GetHTTPRequest(AHost, APort));
            break;
        case ptSocks4:
        case ptSocks4A: {
            FState = psConnHost;
            // The address 0 is a placeholder that each of the three branches below overwrites.
            TSocks4_Request r{C_VER_SOCKS4, kSocksConnect, htons(APort), 0};
            std::string tail(1, '\0');  // empty user id
            if (FProxyType == ptSocks4) {
                // A SOCKS4 proxy takes only an address: the host text as a dotted address, else the
                // address the client resolved, else 255.255.255.255, which the proxy refuses.
                r.IP = inet_addr(std::string(AHost).c_str());
                // inet_addr gives INADDR_NONE for text that is no dotted address, such as a host
                // name.
                if (r.IP == INADDR_NONE && holdsIPv4(FAddrInfo_SockAddr))
                    r.IP = FAddrInfo_SockAddr.sin_addr.s_addr;
            } else if (holdsIPv4(FAddrInfo_SockAddr)) {
                r.IP = FAddrInfo_SockAddr.sin_addr.s_addr;
            } else {
                // For host "ab" the tail becomes 0, a, b, 0 and the whole request 8 + 4 = 12
                // bytes.
                r.IP = htonl(1);  // 0.0.0.1: the proxy resolves the name behind the user id
                tail.append(AHost);
                tail += '\0';
            }
            Send(out, bytesOf(&r, sizeof r) + tail);
            break;
        }
        case ptSocks5: {
            FState = psGetSupport;
            // Without credentials the offer is 5, 1, 0; with them it is 5, 2, 0, 2. The count byte
            // and the length sent below must change together, or the proxy would misread the
            // offer.
            const uint8_t offer[] = {C_VER_SOCKS5, uint8_t(FProxyAuth ? 2 : 1), kMethodNone, kMethodUserPass};
            Send(out, bytesOf(offer, FProxyAuth ? 4 : 3));
            break;
        }
        default:
            break;
    }
    return out;
}

void TProxy::SendSocks5Connect(TActions& out) {
    TSocks5_Request_Connect r;
    const int len = r.PackData(FAddrInfo_SockAddr, FTargetHost, FTargetPort);
    if (len == 0) return Fail(out, kSocks5HostTooLong);
    // Only the len bytes that PackData filled are sent; the rest of r is uninitialised.
    Send(out, bytesOf(&r, size_t(len)));
    FState = psConnHost;
}

void TProxy::JudgeHttp(TActions& out) {
    size_t end = std::string::npos;
    if (size_t p = FReply.find("\r\n\r\n"); p != std::string::npos) end = p + 4;
    // The earlier of the two endings wins, so an empty line among server bytes behind the head is
    // not taken for its end. npos is the largest size_t, so min also works when only this ending
    // is found.
    if (size_t p = FReply.find("\n\n"); p != std::string::npos) end = std::min(end, p + 2);
    if (end == std::string::npos) {
        // Tested only while no end has been found, so a complete head is judged whatever its size.
        if (FReply.size() > kMaxHttpReplyHead) Fail(out, kHttpNoReply);
        return;
    }
    // A view into FReply, so it is valid only until Fail or Connected clears that string.
    const std::string_view head(FReply.data(), end);
    const size_t http = head.find("HTTP/");
    // In "HTTP/1.1 200 OK" the blank is at 8 and head[9] is '2', so any 2xx code connects. The
    // head ends in a line feed, so a character always follows the blank.
    const size_t blank = http == std::string_view::npos ? http : head.find(' ', http);
    if (http == std::string_view::npos) return Fail(out, kHttpNoReply);
    // The reply text itself is the message: the proxy's status line says what went wrong.
    if (blank == std::string_view::npos || head[blank + 1] != '2')
        return Fail(out, platform::gbkToUtf8(head));
    Connected(out, end);
}

void TProxy::JudgeSocks4(TActions& out) {
    const auto* r = reinterpret_cast<const uint8_t*>(FReply.data());
    if (FReply.size() < 2) return;
    if (r[0] != 0 || r[1] != kSocks4Granted) return Fail(out, kSocks4Failed);
    // A grant waits for all 8 bytes; otherwise the rest of the reply would be passed on as server
    // data.
    if (FReply.size() < sizeof(TSocks4_Response)) return;
    Event(out, kSocks4Ok);
    Connected(out, sizeof(TSocks4_Response));
}

void TProxy::JudgeSocks5(TActions& out) {
    const auto* r = reinterpret_cast<const uint8_t*>(FReply.data());
    if (FReply.size() < 2) return;
    if (FState == psGetSupport) {
        Event(out, kSocks5Methods);
        // Copied before the erase, after which r no longer points at this reply.
        const uint8_t ver = r[0], method = r[1];
        FReply.erase(0, 2);
        if (ver != C_VER_SOCKS5 || method == kMethodRefused) return Fail(out, kSocks5NoMethod);
        if (method == kMethodNone) return SendSocks5Connect(out);
        if (method != kMethodUserPass) return Fail(out, kSocks5NoPassword);
        // A proxy can choose the password method although only "no login" was offered.
        if (!FProxyAuth) return Fail(out, kSocks5NeedsLogin);
        TSocks5_Resquest_Auth a;
        // The login exchange has its own version number, 1 instead of 5.
        a.Ver = 1;
        const int len = a.WriteUserData(FProxyUser, FProxyPass);
        if (len == 0) return Fail(out, kSocks5LoginTooLong);
        Send(out, bytesOf(&a, size_t(len)));
        FState = psAuthing;
        return;
    }
    if (FState == psAuthing) {
        const uint8_t result = r[1];
        FReply.erase(0, 2);
        if (result != 0) return Fail(out, kSocks5LoginFailed);
        Event(out, kSocks5LoginOk);
        return SendSocks5Connect(out);
    }
    // psConnHost: a refusal is judged on its first two bytes, a grant once the bound address is whole.
    if (r[0] != C_VER_SOCKS5 || r[1] != 0) return Fail(out, kSocks5ConnectFailed);
    // The switch reads r[4], the length byte of a bound name. Even the shortest full reply, with
    // an empty name, has 7 bytes, so waiting for five cannot stall.
    if (FReply.size() < 5) return;
    size_t need;
    switch (r[3]) {
        case kAtypIPv4:
            need = 4 + 4 + 2;
            break;
        case kAtypName:
            need = 4 + 1 + size_t(r[4]) + 2;
            break;
        case kAtypIPv6:
            need = 4 + 16 + 2;
            break;
        default:
            return Fail(out, kSocks5ConnectFailed);  // no way to tell where the server's bytes begin
    }
    // Nothing has been erased or reported yet, so the next pass can judge the longer reply from
    // its first byte.
    if (FReply.size() < need) return;
    Event(out, kSocks5ConnectOk);
    // The address is in bytes 4 to 7 and the port in 8 and 9. For a name or an IPv6 address both
    // fields stay as they were.
    if (r[3] == kAtypIPv4) {
        std::memcpy(&FRemoteIP, r + 4, 4);
        std::memcpy(&FRemotePort, r + 8, 2);
    }
    Connected(out, need);
}

TProxy::TActions TProxy::Receive(const void* Data, size_t Len) {
    TActions out;
    if (FState == psConnected) {
        if (Len) out.push_back({TAction::akServerData, FState, bytesOf(Data, Len)});
        return out;
    }
    // No reply is expected in the other states, so the bytes are dropped instead of gathered.
    if (FState != psGetSupport && FState != psAuthing && FState != psConnHost) return out;
    FReply.append(static_cast<const char*>(Data), Len);
    // One chunk may finish several replies' worth of gathering only for SOCKS5's steps; each
    // pass judges the reply of the current state and stops when it needs more bytes.
    for (;;) {
        // If 5, 0 and the connect reply arrive together, the first pass erases two bytes and moves
        // to psConnHost, and the second judges the rest.
        const TProxyState before = FState;
        const size_t held = FReply.size();
        if (FActiveType == ptHTTP11) {
            JudgeHttp(out);
        } else if (FActiveType == ptSocks4 || FActiveType == ptSocks4A) {
            JudgeSocks4(out);
        } else {
            JudgeSocks5(out);
        }
        if (FState == psConnected || FState == psDisconnect) break;
        if (FState == before && FReply.size() == held) break;  // waiting for more bytes
    }
    return out;
}

TProxy::TActions TProxy::Closed() {
    TActions out;
    // A close after the tunnel stands, or after a failure already reported, yields no actions.
    if (FState == psConnected || FState == psDisconnect) return out;
    Event(out, kProxyLost);
    Fail(out, kProxyLost);
    return out;
}

void TProxy::Reset() noexcept {
    // Unlike Fail, this queues no action; settings and target stay.
    FState = psDisconnect;
    FReply.clear();
}
