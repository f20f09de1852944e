#pragma once
// Running Marrowby as a user would, for the end-to-end tests and the start-up benchmark: a
// program folder of its own (the program, its libraries, its configuration files naming the
// server), the program as a child process whose event lines are read from its standard output,
// and a relay between program and server that notes every packet the program sends.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "packetTap.h"
#include "quoteServerProcess.h"

namespace marrowbytest {

// Copies Marrowby and the libraries it loads from binDir into folder, with Config/Version.xml
// and Config/Servers.xml naming 127.0.0.1:port.
void PrepareProgramFolder(const std::filesystem::path& folder, const std::filesystem::path& binDir,
                          uint16_t port);
void WriteServers(const std::filesystem::path& folder, uint16_t port);
// The same with every library of binDir (all plug-ins the shipped layout names) and the skins:
// the whole terminal, as scripts/run installs it.
void PrepareWholeProgramFolder(const std::filesystem::path& folder, const std::filesystem::path& binDir,
                               uint16_t port);

// quote-server started on a free loopback port over a small sample database written into home
// (accounts unknown to it are let in at freeLoginLevel, as the program's adapter-address account
// is; 0: refused as unknown).
std::unique_ptr<quoteserver::QuoteServerProcess> StartSampleServer(const std::filesystem::path& home,
                                                                   int freeLoginLevel = 16);

// The program's daily log files below folder/Log (UTF-8), oldest first.
std::string ReadLogs(const std::filesystem::path& folder);

// A short private folder (socket paths are limited to 108 bytes).
std::filesystem::path ShortTempDir(const char* prefix);

class TMarrowbyProcess {
public:
    using TClock = std::chrono::steady_clock;
    ~TMarrowbyProcess();
    // Starts folder/Marrowby with args; runtime and configuration folders below `home`; offscreen
    // unless env ("NAME=VALUE" each, set last) says otherwise.
    void Start(const std::filesystem::path& folder, const std::vector<std::string>& args,
               const std::filesystem::path& home, const std::vector<std::string>& env = {});
    // The next line of standard output that starts with prefix (earlier other lines are kept in
    // Lines()); "" after the time-out.
    std::string WaitLine(const std::string& prefix, int timeoutMs);
    // SIGTERM and the exit status (waitpid form), SIGKILL after the time-out; -1 when not running.
    int Stop(int timeoutMs = 5000);
    // Waits for the program to end by itself: its exit status, or -1 after the time-out.
    int WaitExit(int timeoutMs);
    pid_t Pid() const { return FPid; }
    TClock::time_point Started() const { return FStarted; }
    // Runs the program as this user (uid and gid alike; the test runs as root), its runtime and
    // configuration folders made its own. -1: as the test.
    int RunAs = -1;
    std::string StdErr() const;
    const std::vector<std::string>& Lines() const { return FLines; }

private:
    pid_t FPid = -1;
    int FOut = -1;
    std::string FPending;
    std::vector<std::string> FLines;
    std::filesystem::path FErrFile;
    TClock::time_point FStarted;
};

}  // namespace marrowbytest
