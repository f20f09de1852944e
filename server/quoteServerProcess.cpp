/*
 * Starts a quote server as a child process and talks to it through two pipes, one to its standard
 * input and one from its standard output, while its standard error goes to a log file. start()
 * forks, then blocks until the child prints the address it listens on, which gives the port. After
 * that command() and readLine() use the pipes until stop() or waitExit() reaps the child. Both
 * finish in ended(), which resets the state, so a positive FPid means a child not yet reaped.
 */
#include "quoteServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace quoteserver {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll() takes a negative time-out as a wait without end.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

QuoteServerProcess::QuoteServerProcess(Options options) : FOptions(std::move(options)) {
    if (FOptions.logFile.empty()) FOptions.logFile = FOptions.db + ".log";
}

QuoteServerProcess::~QuoteServerProcess() {
    stop();
}

void QuoteServerProcess::start() {
    if (FPid > 0) return;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> args = {FOptions.exe, "--listen", "127.0.0.1:0", "--db", FOptions.db};
    args.insert(args.end(), FOptions.extraArgs.begin(), FOptions.extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment is made before the fork: the child only calls what is safe after it.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // The name keeps its '=', so an override PATH=/x replaces PATH=/bin but leaves PATHEXT
        // alone.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& o : FOptions.env) replaced |= o.rfind(name, 0) == 0;
        if (!replaced) env.emplace_back(entry);
    }
    env.insert(env.end(), FOptions.env.begin(), FOptions.env.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Appending keeps the output of earlier runs, so log() returns that too. If the open fails,
    // the child keeps the parent's standard error.
    const int logFd = ::open(FOptions.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The copies made by dup2() do not carry the close-on-exec flag and survive execve(),
        // while the original pipe ends close there.
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (logFd >= 0) dup2(logFd, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent drops its copies of the child's ends, so that readLine() sees end of file once
    // the child is gone instead of waiting out the time-out.
    if (logFd >= 0) ::close(logFd);
    ::close(in[0]);
    ::close(out[1]);
    FPid = pid;
    FStdin = in[1];
    FStdout = out[0];
    const std::string line = readLine(FOptions.startTimeoutMs);
    const std::string prefix = "listening 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
        stop(1000);
        throw std::runtime_error("quote-server did not start: " + (line.empty() ? log() : line));
    }
    FPort = static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));
}

void QuoteServerProcess::command(const std::string& line) {
    if (FStdin < 0) return;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(FStdin, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// Looks in FPending before the pipe: after a read of "a\nb\nc" this call returns "a", the next
// returns "b" without waiting, and "c" stays until its newline arrives. One deadline covers all
// the reads of a call. End of file and a failed read also give "".
std::string QuoteServerProcess::readLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t nl = FPending.find('\n');
        if (nl != std::string::npos) {
            std::string line = FPending.substr(0, nl);
            FPending.erase(0, nl + 1);
            return line;
        }
        if (FStdout < 0) return "";
        pollfd p{FStdout, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r <= 0) return "";
        char buf[512];
        const ssize_t n = ::read(FStdout, buf, sizeof buf);
        if (n <= 0) return "";
        FPending.append(buf, static_cast<size_t>(n));
    }
}

std::string QuoteServerProcess::log() const {
    std::ifstream in(FOptions.logFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long QuoteServerProcess::residentKiB() const {
    if (FPid <= 0) return -1;
    std::ifstream in("/proc/" + std::to_string(FPid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// On a time-out the child and its pipes stay as they are, so the call can be repeated. The child
// is checked before the clock, so a time-out of 0 still polls once.
int QuoteServerProcess::waitExit(int timeoutMs) {
    if (FPid <= 0) return -1;
    int status = -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t r = ::waitpid(FPid, &status, WNOHANG);
        if (r == FPid) break;
        if ((r < 0 && errno != EINTR) || Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ended(status);
}

int QuoteServerProcess::ended(int AStatus) {
    // Once reaped, the pid may be given to another process and must not be signalled again; -1
    // also makes a second stop() return at once.
    FPid = -1;
    if (FStdin >= 0) ::close(FStdin);
    if (FStdout >= 0) ::close(FStdout);
    FStdin = FStdout = -1;
    return AStatus;
}

int QuoteServerProcess::stop(int timeoutMs) {
    if (FPid <= 0) return -1;
    ::kill(FPid, SIGTERM);
    int status = -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t r = ::waitpid(FPid, &status, WNOHANG);
        if (r == FPid) break;
        if (r < 0 && errno != EINTR) break;
        // SIGKILL cannot be caught or ignored, so the wait after it has no deadline of its own.
        if (Clock::now() >= deadline) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ended(status);
}

}  // namespace quoteserver
