#pragma once
// Runs quote-server as a child process for tests and benchmarks: on 127.0.0.1 and a free port,
// with its control commands written to its standard input, its log kept in a file, and stopped
// by its process id (SIGTERM, then SIGKILL when it does not end in time).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quoteserver {

class QuoteServerProcess {
public:
    struct Options {
        std::string exe;                     // the quote-server program
        std::string db;                      // its database
        std::string logFile;                 // its standard error; empty: a file beside the database
        std::vector<std::string> extraArgs;  // further options (--push-ms 200, ...)
        std::vector<std::string> env;        // NAME=VALUE set in the server's environment
        int startTimeoutMs = 10000;
    };

    explicit QuoteServerProcess(Options options);
    ~QuoteServerProcess();
    QuoteServerProcess(const QuoteServerProcess&) = delete;
    QuoteServerProcess& operator=(const QuoteServerProcess&) = delete;

    // Starts the server and waits for the port it bound. Throws std::runtime_error.
    void start();
    uint16_t port() const { return FPort; }
    pid_t pid() const { return FPid; }
    bool running() const { return FPid > 0; }

    // One control command line (see serverControl.h).
    void command(const std::string& line);
    // A line the server printed (stats), or "" after the time-out.
    std::string readLine(int timeoutMs);
    // The server's log so far.
    std::string log() const;
    // Resident memory of the server in KiB (VmRSS), -1 when unknown.
    long residentKiB() const;
    // SIGTERM, then SIGKILL after the time-out; the exit status as waitpid gives it, -1 when not running.
    int stop(int timeoutMs = 5000);
    // Waits for the server to end by itself: the exit status as waitpid gives it, -1 when it still
    // runs after the time-out (or does not run).
    int waitExit(int timeoutMs);

private:
    // The process is gone (reaped): its pipes are closed; returns AStatus.
    int ended(int AStatus);

    Options FOptions;
    pid_t FPid = -1;
    int FStdin = -1;
    int FStdout = -1;
    uint16_t FPort = 0;
    std::string FPending;  // bytes read from standard output and not yet returned
};

}  // namespace quoteserver
