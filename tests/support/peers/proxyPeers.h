#pragma once
// Real proxy programs on 127.0.0.1, each with a config of its own written into its folder:
// microsocks (SOCKS5), Dante (SOCKS4, SOCKS5), the npm socks4 server (SOCKS4, SOCKS4A),
// tinyproxy and ncat (HTTP CONNECT). The "Auth" kinds ask for a user name and password.
#include <QString>

#include "peerProcess.h"

namespace testpeers {

enum class ProxyPeer {
    Microsocks,
    MicrosocksAuth,
    Dante,
    DanteAuth,  // checks system accounts: a throw-away one is made for it (root only)
    NodeSocks4,
    Tinyproxy,
    TinyproxyAuth,
    Ncat,
    NcatAuth,
};

const char* peerName(ProxyPeer peer);

// The login of the "Auth" kinds (a colon in the password goes through Basic and SOCKS5 unharmed);
// tinyproxy's config and chpasswd take no colon, so those get kProxyPlainPass.
inline constexpr const char* kProxyUser = "trader";
inline constexpr const char* kProxyPass = "s3cret:pw";
inline constexpr const char* kProxyPlainPass = "s3cretPW";

struct ProxyLogin {
    QString user, pass;
};
// The login an "Auth" kind is started with; empty for the others.
ProxyLogin peerLogin(ProxyPeer peer);

enum class PeerStart {
    Started,
    Unavailable,  // cannot run here (e.g. needs root): skip, not fail
    Failed,       // missing program or a failed start: see scripts/setup
};

// Starts the proxy on 127.0.0.1:port inside `p`; the reason for anything but Started goes to
// `why`. A throw-away account lives as long as `p` runs.
PeerStart startProxyPeer(PeerProcess& p, ProxyPeer peer, quint16 port, QString& why);

}  // namespace testpeers
