#pragma once
// Peers of the update program's tests that only it needs (the fault server script, the payload
// fixtures), beside the shared ones of the test support (nginx, the proxies, the waits).
#include <QString>

#include <map>
#include <string>

#include "peerProcess.h"
#include "proxyPeers.h"

namespace updpeers {

using Peer = testpeers::PeerProcess;
using testpeers::findProgram;
using testpeers::freePort;
using testpeers::kProxyPass;
using testpeers::kProxyUser;
using testpeers::ProxyPeer;
using testpeers::readText;
using testpeers::startNginx;
using testpeers::writeText;
using testsupport::waitUntil;

// Points the user's configuration and runtime folders (password key, local sockets, the
// single-instance lock) at a private temporary folder for the whole test program.
void isolateUserFolders();

// faultServer.py serving `root`.
bool startFaultServer(Peer& p, const QString& root);
// Starts a real proxy on a free port: "" when it runs, else why not.
std::string startProxy(Peer& p, ProxyPeer kind);

// Payload files made by makeFixture.py (run once per test program), by name.
struct Payload {
    QString name;       // installed path
    QString md5;        // of the installed file
    QString served;     // path below files/
    QString servedMd5;  // of the served bytes
    bool compressed = false;
};
// The fixture folder (files/ below it) and its manifest, made once per test program.
QString fixtureDir();
// Runs makeFixture.py into `dir`, with a big file of `bigMb` MiB when not 0.
bool makeFixture(const QString& dir, int bigMb);
const std::map<QString, Payload>& payloads();

}  // namespace updpeers
