// The proxy handshakes byte for byte, without a socket: request bytes against fixtures made with
// Python struct/base64, and every reply fed whole, in 1-byte pieces and with server bytes behind.
#include "proxyHandshake.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using A = TProxy::TAction;
using TActions = TProxy::TActions;

// Gives two lower-case digits per byte with one space between bytes, the same notation as the
// fixtures, so a failed comparison prints something readable.
std::string hex(std::string_view s) {
    static const char d[] = "0123456789abcdef";
    std::string r;
    // The loop variable has to be unsigned: with a signed char, 0xff would be -1 and c >> 4 would
    // index in front of the digit table.
    for (unsigned char c : s) {
        if (!r.empty()) r += ' ';
        r += d[c >> 4];
        r += d[c & 15];
    }
    return r;
}

// The reverse of hex, except that any run of spaces is accepted, so fixtures can set off the
// separate replies with a double space. Digits must come in pairs, and std::stoi throws if a pair
// does not start with a hex digit.
std::string unhex(std::string_view h) {
    std::string r;
    for (size_t i = 0; i < h.size();) {
        if (h[i] == ' ') {
            ++i;
            continue;
        }
        r += char(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return r;
}

// Plays the part of the client's own name lookup. Only the family and the address are set; the
// port stays 0, since the handshake takes the target port from Start.
sockaddr_in resolved(const char* dotted) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, dotted, &a.sin_addr);
    return a;
}

// A handshake without credentials unless the caller asks for them. The host and port set here are
// those of the proxy, whereas the target is given to Start or to the request builder.
TProxy proxy(TProxy::TProxyType type, bool auth = false, std::string user = {}, std::string pass = {}) {
    TProxy p;
    p.FProxyType = type;
    p.FProxyHost = "127.0.0.1";
    p.FProxyPort = 1080;
    p.FProxyAuth = auth;
    p.FProxyUser = std::move(user);
    p.FProxyPass = std::move(pass);
    return p;
}

// The bytes the handshake's Start sends (its only akSend action).
std::string firstMessage(TProxy& p, std::string_view host, uint16_t port) {
    std::string sent;
    // Start also returns an event that reports the connection to the proxy. It carries display
    // text, not wire bytes, and has to be filtered out.
    for (const A& a : p.Start(host, port))
        if (a.Kind == A::akSend) sent += a.Data;
    return sent;
}

// Stops before the blank line that ends an HTTP head, so that credential lines can be appended. A
// test without credentials adds the last "\r\n" itself.
const std::string kHttpPlain =
    "CONNECT quotes.example:7709 HTTP/1.1\r\n"
    "Accept:   */*\r\n"
    "Content-Type:   text/html\r\n"
    "Proxy-Connection:   Keep-Alive\r\n"
    "Content-length:   0\r\n";

TEST(ProxyRequest, HttpConnectTextWithAndWithoutBasicCredentials) {
    TProxy p = proxy(TProxy::ptHTTP11);
    EXPECT_EQ(p.GetHTTPRequest("quotes.example", 7709), kHttpPlain + "\r\n");

    // Base64 fixtures from Python's base64.b64encode: no padding, one "=", two "=", "+" and "/".
    struct Case {
        // The encoded text is user, colon, password. "ab" with an empty password gives the three
        // bytes "ab:" and thus YWI6 without padding, so the colon stays even when there is no
        // password. "u1:p1" has five bytes and ends in one "=".
        std::string user, pass, b64;
    } cases[] = {
        {"ab", "", "YWI6"},
        {"u1", "p1", "dTE6cDE="},
        {"x", "\xfb\xef", "eDr77w=="},
        {"\xf8", "a", "+Dph"},
        {"\xd5\xc5\xc8\xfd", "\xc3\xdc", "1cXI/TrD3A=="},  // GBK user and password
    };
    for (const Case& c : cases) {
        TProxy q = proxy(TProxy::ptHTTP11, true, c.user, c.pass);
        // The same credentials go out under two header names, and both lines come before the blank
        // line that closes the head.
        EXPECT_EQ(q.GetHTTPRequest("quotes.example", 7709), kHttpPlain + "Authorization: Basic " + c.b64 +
                                                                "\r\nProxy-Authorization: Basic " + c.b64 +
                                                                "\r\n\r\n")
            << c.b64;
    }
}

TEST(ProxyRequest, Socks4AndSocks4AConnectBytes) {
    // The request is 04 01, the port with its high byte first, four address bytes and a 00 that
    // ends an empty user id. Port 8080 is 1f 90. If the name is unresolved, SOCKS4 sends ff ff ff
    // ff, while SOCKS4A sends 00 00 00 01 and appends the name with its own closing 00, leaving
    // the lookup to the proxy.
    struct Case {
        const char* name;
        TProxy::TProxyType type;
        const char* host;
        uint16_t port;
        const char* resolvedTo;  // nullptr: the client could not resolve the host
        const char* bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"socks4 dotted, 9 bytes", TProxy::ptSocks4, "127.0.0.1", 1080, nullptr, "04 01 04 38 7f 00 00 01 00"},
        {"socks4 dotted wins over resolved", TProxy::ptSocks4, "10.0.0.9", 1080, "127.0.0.1", "04 01 04 38 0a 00 00 09 00"},
        {"socks4 name resolved by the client", TProxy::ptSocks4, "quotes.example", 8080, "10.1.2.3",
         "04 01 1f 90 0a 01 02 03 00"},
        {"socks4 name not resolved", TProxy::ptSocks4, "quotes.example", 8080, nullptr, "04 01 1f 90 ff ff ff ff 00"},
        {"socks4a resolved", TProxy::ptSocks4A, "quotes.example", 8080, "10.1.2.3", "04 01 1f 90 0a 01 02 03 00"},
        {"socks4a name for the proxy", TProxy::ptSocks4A, "quotes.example", 8080, nullptr,
         "04 01 1f 90 00 00 00 01 00 71 75 6f 74 65 73 2e 65 78 61 6d 70 6c 65 00"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TProxy p = proxy(c.type);
        // Without a result the address stays as a new TProxy has it, which is how the handshake
        // recognises an unresolved host.
        if (c.resolvedTo) p.FAddrInfo_SockAddr = resolved(c.resolvedTo);
        EXPECT_EQ(hex(firstMessage(p, c.host, c.port)), c.bytes) << c.name;
        // SOCKS4 has a single request, so the handshake waits for the connect answer as soon as
        // Start returns.
        EXPECT_EQ(p.State(), TProxy::psConnHost) << c.name;
    }
}

TEST(ProxyRequest, Socks5OfferAuthAndConnectBytes) {
    TProxy plain = proxy(TProxy::ptSocks5);
    // Version 5, one method offered, method 00 for no login. With credentials the offer becomes 05
    // 02 00 02: two methods, no login and user with password, and the proxy picks one.
    EXPECT_EQ(hex(firstMessage(plain, "quotes.example", 7709)), "05 01 00");
    // Unlike SOCKS4, the target has not been sent yet; the connect request has to wait for the
    // method answer.
    EXPECT_EQ(plain.State(), TProxy::psGetSupport);

    TProxy withAuth = proxy(TProxy::ptSocks5, true, "u1", "p1");
    EXPECT_EQ(hex(firstMessage(withAuth, "quotes.example", 7709)), "05 02 00 02");

    TProxy::TSocks5_Resquest_Auth auth{};
    auth.Ver = 1;
    // The result is the number of bytes to send, with the version byte included: 1 + 1 + 2 + 1 + 6
    // = 11. The structure has room for more, so its sizeof must not be used as the length.
    ASSERT_EQ(auth.WriteUserData("u1", "secret"), 11);
    EXPECT_EQ(hex(std::string_view(reinterpret_cast<char*>(&auth), 11)), "01 02 75 31 06 73 65 63 72 65 74");
    EXPECT_EQ(auth.WriteUserData(std::string(255, 'u'), std::string(255, 'p')), 1 + 1 + 255 + 1 + 255);
    // A length byte holds at most 255, so 256 characters give 0, meaning nothing to send, instead
    // of a name cut short or a wrapped length. User and password are checked separately.
    EXPECT_EQ(auth.WriteUserData(std::string(256, 'u'), "p"), 0);
    EXPECT_EQ(auth.WriteUserData("u", std::string(256, 'p')), 0);

    TProxy::TSocks5_Request_Connect conn{};
    // A resolved address wins over the host name passed beside it: address type 01, four address
    // bytes and port 7709 as 1e 1d, 4 + 4 + 2 = 10 bytes in all.
    ASSERT_EQ(conn.PackData(resolved("10.1.2.3"), "quotes.example", 7709), 10);
    EXPECT_EQ(hex(std::string_view(reinterpret_cast<char*>(&conn), 10)), "05 01 00 01 0a 01 02 03 1e 1d");
    // An all-zero address means unresolved, so the name goes to the proxy as type 03 with its
    // length in front: 4 + 1 + 14 + 2 = 21 bytes.
    ASSERT_EQ(conn.PackData(sockaddr_in{}, "quotes.example", 7709), 21);
    EXPECT_EQ(hex(std::string_view(reinterpret_cast<char*>(&conn), 21)),
              "05 01 00 03 0e 71 75 6f 74 65 73 2e 65 78 61 6d 70 6c 65 1e 1d");
    // The same 255-byte limit as for the login fields, here with 262 bytes as the longest request;
    // one more character gives 0.
    EXPECT_EQ(conn.PackData(sockaddr_in{}, std::string(255, 'h'), 1), 4 + 1 + 255 + 2);
    EXPECT_EQ(conn.PackData(sockaddr_in{}, std::string(256, 'h'), 1), 0);
}

// ---- whole dialogues -------------------------------------------------------------------------

const std::string kUp = "代理服务器连接成功!";
// When the proxy hangs up, this text arrives twice, first as an event and then as an error.
const std::string kLost = "代理服务器未能连接目标服务器!";

// Builders for the expected actions. The state is part of the comparison: a SOCKS5 connect request
// is still marked psGetSupport or psAuthing, the step it follows from, while the answer to it is
// reported under psConnHost.
A ev(TProxy::TProxyState s, std::string t) {
    return {A::akEvent, s, std::move(t)};
}
A err(TProxy::TProxyState s, std::string t) {
    return {A::akError, s, std::move(t)};
}
A sent(TProxy::TProxyState s, std::string hexBytes) {
    return {A::akSend, s, unhex(hexBytes)};
}
A sentText(TProxy::TProxyState s, std::string text) {
    return {A::akSend, s, std::move(text)};
}
A connected() {
    return {A::akConnected, TProxy::psConnected, {}};
}

// Takes the head by value, so the shared opening of the SOCKS5 dialogues can be extended for one
// case without changing it for the next.
TActions cat(TActions head, const TActions& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct Dialogue {
    const char* name;
    TProxy settings;
    // Decides which form the SOCKS requests take: with a resolved target they carry its address,
    // without one the host name.
    bool resolvedTarget;
    std::string reply;  // everything the proxy answers, in order
    TActions expected;  // from Start on
    // Tells whether bytes behind the reply are to be handed on as server data or dropped.
    bool connects;
};

// Two independent choices give four ways to feed a reply: in one call or byte by byte, and with or
// without server bytes directly behind it.
enum class Feed { Whole, BytePieces, WithServerBytes, BytePiecesWithServerBytes };

// Runs one dialogue; adjacent server-data actions are merged, since pieces may split them.
TActions run(const Dialogue& d, Feed feed) {
    // Works on a copy, so the four runs of one dialogue start from the same untouched settings.
    TProxy p = d.settings;
    if (d.resolvedTarget) p.FAddrInfo_SockAddr = resolved("10.1.2.3");
    TActions all = p.Start("quotes.example", 7709);
    // The server bytes added below start with a zero byte. The explicit length 5 keeps them, where
    // a plain C string would end at once and add nothing.
    std::string in = d.reply;
    if (feed == Feed::WithServerBytes || feed == Feed::BytePiecesWithServerBytes)
        in += std::string("\x00\x06srv", 5);
    // In byte pieces the five server bytes come back as five actions, which are joined into one to
    // match the run in a single call. Other kinds are left as they are, so an event reported twice
    // would still fail the comparison.
    auto add = [&](TActions more) {
        for (A& a : more) {
            if (a.Kind == A::akServerData && !all.empty() && all.back().Kind == A::akServerData)
                all.back().Data += a.Data;
            else
                all.push_back(std::move(a));
        }
    };
    if (feed == Feed::Whole || feed == Feed::WithServerBytes) {
        add(p.Receive(in.data(), in.size()));
    } else {
        // One call per byte puts a break at each possible place, so the handshake must keep
        // partial replies between calls. Bytes that follow a refusal are fed too and must yield no
        // further action.
        for (char c : in) add(p.Receive(&c, 1));
    }
    return all;
}

// A SOCKS5 reply is several answers in a row. Take 05 02, 01 00 and 05 00 00 01 with six more
// bytes: method 2 chosen, login accepted, connection granted with a bound IPv4 address and port.
// The length of the last answer depends on its address type: 10 bytes for IPv4, 22 for IPv6, and 7
// plus the name length for a name. An unknown type gives no length to wait for, so it is an error.
std::vector<Dialogue> dialogues() {
    using P = TProxy;
    const std::string okHead = "HTTP/1.0 200 Connection established\r\nProxy-agent: tinyproxy/1.11.1\r\n\r\n";
    // On a refusal the head itself becomes the error text, so the user sees the proxy's own
    // reason. A reply that is not HTTP gets a fixed message instead.
    const std::string authHead =
        "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"Ncat\"\r\n\r\n";
    const std::string badGateway = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
    const std::string http = kHttpPlain + "\r\n";
    // The SOCKS4 request for a resolved target at port 7709 (1e 1d). SOCKS4A sends the same bytes
    // once the address is known.
    const std::string s4 = "04 01 1e 1d 0a 01 02 03 00";
    const std::string s5conn = "05 01 00 01 0a 01 02 03 1e 1d";
    // Expected when the target is unresolved: address type 03 and 0e = 14 characters of host name
    // instead of the address.
    const std::string s5name = "05 01 00 03 0e 71 75 6f 74 65 73 2e 65 78 61 6d 70 6c 65 1e 1d";
    // Up to the method reply, without and with credentials offered.
    const TActions s5 = {ev(P::psProxyConnected, kUp), sent(P::psGetSupport, "05 01 00"),
                         ev(P::psGetSupport, "获取 Socks5 支持的认证方式!")};
    // Differs from the list above only in the offer, which now has two methods. The proxy's choice
    // decides whether a login step follows.
    const TActions s5auth = {ev(P::psProxyConnected, kUp), sent(P::psGetSupport, "05 02 00 02"),
                             ev(P::psGetSupport, "获取 Socks5 支持的认证方式!")};
    // clang-format off
    return {
        {"http 200", proxy(P::ptHTTP11), false, okHead,
         {ev(P::psProxyConnected, kUp), sentText(P::psConnHost, http), connected()}, true},
        {"http 200 with bare line feeds", proxy(P::ptHTTP11), false, "HTTP/1.0 200 OK\n\n",
         {ev(P::psProxyConnected, kUp), sentText(P::psConnHost, http), connected()}, true},
        {"http 407: the reply head is the message", proxy(P::ptHTTP11), false, authHead,
         {ev(P::psProxyConnected, kUp), sentText(P::psConnHost, http), err(P::psConnHost, authHead)}, false},
        {"http 502", proxy(P::ptHTTP11), false, badGateway,
         {ev(P::psProxyConnected, kUp), sentText(P::psConnHost, http), err(P::psConnHost, badGateway)}, false},
        {"http reply that is not HTTP", proxy(P::ptHTTP11), false, "SSH-2.0-OpenSSH\r\n\r\n",
         {ev(P::psProxyConnected, kUp), sentText(P::psConnHost, http), err(P::psConnHost, "代理服务器应答无效!")}, false},
        {"socks4 granted", proxy(P::ptSocks4), true, unhex("00 5a 00 00 00 00 00 00"),
         {ev(P::psProxyConnected, kUp), sent(P::psConnHost, s4), ev(P::psConnHost, "Socks4 连接成功"), connected()},
         true},
        {"socks4a granted", proxy(P::ptSocks4A), true, unhex("00 5a 1e 1d 7f 00 00 01"),
         {ev(P::psProxyConnected, kUp), sent(P::psConnHost, s4), ev(P::psConnHost, "Socks4 连接成功"), connected()},
         true},
        {"socks4 rejected (91)", proxy(P::ptSocks4), true, unhex("00 5b 00 00 00 00 00 00"),
         {ev(P::psProxyConnected, kUp), sent(P::psConnHost, s4), err(P::psConnHost, "Socks4 连接失败!")}, false},
        {"socks4 answered by a socks5 proxy", proxy(P::ptSocks4), true, unhex("05 ff"),
         {ev(P::psProxyConnected, kUp), sent(P::psConnHost, s4), err(P::psConnHost, "Socks4 连接失败!")}, false},
        {"socks5 no auth, bound IPv4", proxy(P::ptSocks5), true, unhex("05 00  05 00 00 01 7f 00 00 01 ac c9"),
         cat(s5, {sent(P::psGetSupport, s5conn), ev(P::psConnHost, "Socks5 连接远程主机成功!"), connected()}),
         true},
        {"socks5 host name for the proxy, bound name", proxy(P::ptSocks5), false,
         unhex("05 00  05 00 00 03 05 61 2e 62 2e 63 00 50"),
         cat(s5, {sent(P::psGetSupport, s5name), ev(P::psConnHost, "Socks5 连接远程主机成功!"), connected()}),
         true},
        {"socks5 bound IPv6", proxy(P::ptSocks5), true,
         unhex("05 00  05 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 ac c9"),
         cat(s5, {sent(P::psGetSupport, s5conn), ev(P::psConnHost, "Socks5 连接远程主机成功!"), connected()}),
         true},
        {"socks5 user and password accepted", proxy(P::ptSocks5, true, "u1", "p1"), true,
         unhex("05 02  01 00  05 00 00 01 7f 00 00 01 ac c9"),
         cat(s5auth, {sent(P::psGetSupport, "01 02 75 31 02 70 31"),
          ev(P::psAuthing, "Socks5 登录认证成功!"), sent(P::psAuthing, s5conn), ev(P::psConnHost, "Socks5 连接远程主机成功!"),
          connected()}),
         true},
        {"socks5 user and password refused", proxy(P::ptSocks5, true, "u1", "bad"), true, unhex("05 02  01 01"),
         cat(s5auth, {sent(P::psGetSupport, "01 02 75 31 03 62 61 64"),
          err(P::psAuthing, "Socks5 登录认证失败!")}),
         false},
        {"socks5 no acceptable method", proxy(P::ptSocks5), true, unhex("05 ff"),
         cat(s5, {err(P::psGetSupport, "Socks5 不支持提供的认证方法!")}),
         false},
        {"socks5 answered by a socks4 proxy", proxy(P::ptSocks5), true, unhex("00 5b 00 00 00 00 00 00"),
         cat(s5, {err(P::psGetSupport, "Socks5 不支持提供的认证方法!")}),
         false},
        {"socks5 wants a login we do not have", proxy(P::ptSocks5), true, unhex("05 02"),
         cat(s5, {err(P::psGetSupport, "Socks5 需要登录认证!")}),
         false},
        {"socks5 picks GSSAPI", proxy(P::ptSocks5), true, unhex("05 01"),
         cat(s5, {err(P::psGetSupport, "Socks5 不支持密码认证!")}),
         false},
        {"socks5 connect refused", proxy(P::ptSocks5), true, unhex("05 00  05 05 00 01 00 00 00 00 00 00"),
         cat(s5, {sent(P::psGetSupport, s5conn), err(P::psConnHost, "Socks5 连接远程主机失败!")}),
         false},
        {"socks5 unknown bound address type", proxy(P::ptSocks5), true, unhex("05 00  05 00 00 09 00 00 00 00 00 00"),
         cat(s5, {sent(P::psGetSupport, s5conn), err(P::psConnHost, "Socks5 连接远程主机失败!")}),
         false},
        {"socks5 user name over 255 bytes", proxy(P::ptSocks5, true, std::string(256, 'u'), "p"), true, unhex("05 02"),
         cat(s5auth, {err(P::psGetSupport, "Socks5 用户名或密码超过 255 字节!")}),
         false},
        {"socks5 password over 255 bytes", proxy(P::ptSocks5, true, "u", std::string(300, 'p')), true, unhex("05 02"),
         cat(s5auth, {err(P::psGetSupport, "Socks5 用户名或密码超过 255 字节!")}),
         false},
    };
    // clang-format on
}

TEST(ProxyDialogue, EveryReplyWholeInBytePiecesAndWithServerBytesBehind) {
    for (const Dialogue& d : dialogues()) {
        TActions expected = d.expected;
        // The first two runs have nothing behind the reply, so the list must match as it stands,
        // whether the reply comes in one call or in pieces.
        EXPECT_EQ(run(d, Feed::Whole), expected) << d.name;
        EXPECT_EQ(run(d, Feed::BytePieces), expected) << d.name << " (1-byte pieces)";
        // Bytes behind a granting reply are the server's; behind a refusal they are nobody's.
        if (d.connects)
            expected.push_back({A::akServerData, TProxy::psConnected, std::string("\x00\x06srv", 5)});
        // If the tunnel stands, the five extra bytes must arrive unchanged after akConnected. If
        // it was refused, expected has not grown and they must vanish without an action.
        EXPECT_EQ(run(d, Feed::WithServerBytes), expected) << d.name << " (server bytes behind)";
        EXPECT_EQ(run(d, Feed::BytePiecesWithServerBytes), expected)
            << d.name << " (pieces, server bytes behind)";
    }
}

TEST(ProxyDialogue, NothingIsJudgedBeforeTheReplyIsWhole) {
    // Each reply stops just short of a decision: the HTTP head lacks its blank line, SOCKS4 has 7
    // of 8 bytes, and the SOCKS5 method answer has one of two. The last case has a complete method
    // answer but lacks the second port byte behind the bound name.
    struct Case {
        TProxy::TProxyType type;
        std::string partial;
    } cases[] = {
        {TProxy::ptHTTP11, "HTTP/1.0 200 Connection established\r\n"},
        {TProxy::ptSocks4, unhex("00 5a 00 00 00 00 00")},
        {TProxy::ptSocks5, unhex("05")},
        {TProxy::ptSocks5, unhex("05 00 05 00 00 03 05 61 2e 62 2e 63 00")},
    };
    for (const Case& c : cases) {
        TProxy p = proxy(c.type);
        p.Start("quotes.example", 7709);
        for (const A& a : p.Receive(c.partial.data(), c.partial.size()))
            EXPECT_NE(a.Kind, A::akConnected) << hex(c.partial);
        // Saved before Closed() is called, because that call moves the state to psDisconnect while
        // its actions still name the state in which the handshake was waiting.
        const TProxy::TProxyState waiting = p.State();
        EXPECT_NE(waiting, TProxy::psConnected) << hex(c.partial);
        EXPECT_NE(waiting, TProxy::psDisconnect) << hex(c.partial);
        // The proxy hangs up on the half reply: an error at once, not a login left waiting.
        EXPECT_EQ(p.Closed(), (TActions{ev(waiting, kLost), err(waiting, kLost)})) << hex(c.partial);
        EXPECT_EQ(p.State(), TProxy::psDisconnect);
    }
}

TEST(ProxyDialogue, BoundAddressIsKeptOnlyForAnIPv4Reply) {
    TProxy p = proxy(TProxy::ptSocks5);
    // Marker values, so that a write to either field is noticed when the proxy answers with a
    // name.
    p.FRemoteIP = 0x11223344;
    p.FRemotePort = 0x5566;
    p.Start("quotes.example", 7709);
    // Method answer, then a granting reply whose bound address is the one-letter name "a" with
    // port 00 50. The tunnel stands, but there is no IPv4 address to store, so both markers must
    // survive.
    const std::string name = unhex("05 00 05 00 00 03 01 61 00 50");
    p.Receive(name.data(), name.size());
    EXPECT_EQ(p.State(), TProxy::psConnected);
    EXPECT_EQ(p.FRemoteIP, 0x11223344u);
    EXPECT_EQ(p.FRemotePort, 0x5566u);

    // Start on a connected object begins a new handshake, so the same TProxy can be used again.
    p.Start("quotes.example", 7709);
    const std::string v4 = unhex("05 00 05 00 00 01 c0 a8 01 02 04 38");
    p.Receive(v4.data(), v4.size());
    EXPECT_EQ(p.State(), TProxy::psConnected);
    // Both fields keep the byte order of the wire. Copying them out as bytes compares exactly that
    // order and gives the same result on hosts of either endianness.
    uint8_t ip[4], port[2];
    std::memcpy(ip, &p.FRemoteIP, 4);
    std::memcpy(port, &p.FRemotePort, 2);
    EXPECT_EQ(hex(std::string_view(reinterpret_cast<char*>(ip), 4)), "c0 a8 01 02");  // as received
    EXPECT_EQ(hex(std::string_view(reinterpret_cast<char*>(port), 2)), "04 38");
}

TEST(ProxyDialogue, AfterTheTunnelStandsEveryByteIsTheServers) {
    TProxy p = proxy(TProxy::ptHTTP11);
    p.Start("quotes.example", 7709);
    // The first server bytes may arrive in the same read as the proxy's answer. What follows the
    // blank line must come out as server data behind akConnected instead of being lost with the
    // head.
    const std::string reply = "HTTP/1.1 200 OK\r\n\r\nfirst";
    TActions a = p.Receive(reply.data(), reply.size());
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1], (A{A::akServerData, TProxy::psConnected, "first"}));
    // "HTTP/1.1 4xx" in server data is no longer a proxy reply.
    const std::string later = "HTTP/1.1 407 x\r\n\r\n";
    EXPECT_EQ(p.Receive(later.data(), later.size()),
              (TActions{{A::akServerData, TProxy::psConnected, later}}));
    // Once the tunnel stands, a closed connection is no failure of the handshake, so no actions
    // are returned.
    EXPECT_TRUE(p.Closed().empty());
}

TEST(ProxyDialogue, ClosedOrResetStopsTheHandshake) {
    TProxy p = proxy(TProxy::ptSocks5);
    p.Start("quotes.example", 7709);
    EXPECT_EQ(p.Closed(), (TActions{ev(TProxy::psGetSupport, kLost), err(TProxy::psGetSupport, kLost)}));
    // These bytes would be a valid method answer to the offer sent by Start. After Closed() they
    // must not bring the handshake back to life.
    const std::string late = unhex("05 00");
    EXPECT_TRUE(p.Receive(late.data(), late.size()).empty());

    p.Start("quotes.example", 7709);
    // Reset ends the handshake silently: a later Closed() has nothing to report, whereas Closed()
    // during a handshake returns an event and an error.
    p.Reset();
    EXPECT_EQ(p.State(), TProxy::psDisconnect);
    EXPECT_TRUE(p.Receive(late.data(), late.size()).empty());
    EXPECT_TRUE(p.Closed().empty());
}

TEST(ProxyDialogue, OversizedHttpHeadIsRefusedNotGatheredForever) {
    TProxy p = proxy(TProxy::ptHTTP11);
    p.Start("quotes.example", 7709);
    // The status line promises success but the blank line never comes. The 20 bytes in front of
    // the filler push the head past the limit, and the handshake must give up then, whatever the
    // status says.
    std::string junk = "HTTP/1.1 200 OK\r\nX: " + std::string(TProxy::kMaxHttpReplyHead, 'a');
    TActions a = p.Receive(junk.data(), junk.size());
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], err(TProxy::psConnHost, "代理服务器应答无效!"));
    EXPECT_EQ(p.State(), TProxy::psDisconnect);
}

TEST(ProxyDialogue, Socks5HostNameOver255BytesIsRefusedBeforeSending) {
    TProxy p = proxy(TProxy::ptSocks5);
    // The method offer does not contain the host name, so Start still succeeds. The length matters
    // first when the connect request is built, after the method answer 05 00; with an unresolved
    // target the name would have to fit a one-byte length.
    p.Start(std::string(256, 'h'), 7709);
    const std::string reply = unhex("05 00");
    EXPECT_EQ(p.Receive(reply.data(), reply.size()),
              (TActions{ev(TProxy::psGetSupport, "获取 Socks5 支持的认证方式!"),
                        err(TProxy::psGetSupport, "Socks5 目标主机名超过 255 字节!")}));
}

TEST(ProxyDialogue, WithoutAProxyTypeTheConnectionStandsAtOnce) {
    // Without a type there is nobody to negotiate with: Start returns akConnected alone, with no
    // event and nothing to send, so callers can use one path for direct and proxied connections.
    TProxy p;
    EXPECT_EQ(p.Start("quotes.example", 7709), (TActions{connected()}));
}

}  // namespace
