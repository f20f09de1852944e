// Arbitrary proxy replies into the handshake state machine. Besides not crashing, the outcome
// must not depend on how the bytes were cut into pieces: the reply fed whole and fed in the
// pieces the input chooses give the same actions (server bytes folded together).
//
// Input: byte 0 chooses the proxy type, credentials and whether the target was resolved;
// byte 1 seeds the piece sizes; the rest is what the proxy sends.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "proxyHandshake.h"

namespace {

using A = TProxy::TAction;

void add(TProxy::TActions& all, TProxy::TActions more) {
    for (A& a : more) {
        if (a.Kind == A::akServerData && !all.empty() && all.back().Kind == A::akServerData)
            all.back().Data += a.Data;
        else
            all.push_back(std::move(a));
    }
}

TProxy make(uint8_t setup) {
    TProxy p;
    p.FProxyType = TProxy::TProxyType(1 + setup % 4);
    p.FProxyAuth = (setup & 0x10) != 0;
    p.FProxyUser = (setup & 0x20) ? std::string(300, 'u') : "user";
    p.FProxyPass = "pass";
    if (setup & 0x40) {
        p.FAddrInfo_SockAddr.sin_family = AF_INET;
        p.FAddrInfo_SockAddr.sin_addr.s_addr = htonl(0x7f000001);
    }
    return p;
}

void check(const TProxy::TActions& actions, size_t inputLen) {
    bool connected = false, failed = false;
    size_t serverBytes = 0;
    for (const A& a : actions) {
        if (failed) abort();  // nothing after a failure
        if (a.Kind == A::akError) failed = true;
        if (a.Kind == A::akConnected) {
            if (connected) abort();
            connected = true;
        }
        if (a.Kind == A::akServerData) {
            if (!connected) abort();  // server bytes only once the tunnel stands
            serverBytes += a.Data.size();
        }
    }
    if (serverBytes > inputLen) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t setup = data[0];
    uint32_t seed = data[1] | 1u;
    const uint8_t* reply = data + 2;
    const size_t len = size - 2;

    TProxy whole = make(setup);
    TProxy::TActions a = whole.Start("quotes.example", 7709);
    add(a, whole.Receive(reply, len));
    add(a, whole.Closed());
    check(a, len);

    TProxy pieces = make(setup);
    TProxy::TActions b = pieces.Start("quotes.example", 7709);
    for (size_t pos = 0; pos < len;) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(len - pos, 1 + (seed >> 16) % 7);
        add(b, pieces.Receive(reply + pos, n));
        pos += n;
    }
    add(b, pieces.Closed());
    if (!(a == b)) abort();
    if (whole.State() != pieces.State()) abort();
    return 0;
}
