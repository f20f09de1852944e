/*
 * Feeds a running server its control commands from three sources that one worker thread polls
 * together: an input descriptor, a timed script and stop signals. The constructor sets up the
 * descriptors and starts the thread last, and the destructor wakes and joins it, so the callbacks
 * run on that thread alone, one at a time. Input bytes gather until a newline completes a line,
 * which is then parsed and passed to the command or the error callback.
 */
#include "controlInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace quoteserver {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

ControlInput::ControlInput(int fd, std::vector<ScheduledCommand> script, const sigset_t& stopSignals,
                           CommandSink onCommand, std::function<void()> onStop, ErrorSink onError)
    : FInput(fd),
      FScript(std::move(script)),
      FOnCommand(std::move(onCommand)),
      FOnStop(std::move(onStop)),
      FOnError(std::move(onError)) {
    FSignals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (FSignals < 0) fail("signalfd");
    if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        // close() may change errno, so the reason pipe2 failed is saved for fail(), which reads
        // errno.
        const int e = errno;
        ::close(FSignals);
        errno = e;
        fail("pipe2");
    }
    FThread = std::thread([this] { run(); });
}

ControlInput::~ControlInput() {
    const char byte = 1;
    while (::write(FWake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    // The thread still polls these descriptors, so they are closed only after the join. The input
    // descriptor stays open for the caller.
    FThread.join();
    ::close(FWake[0]);
    ::close(FWake[1]);
    ::close(FSignals);
}

void ControlInput::takeLines(bool atEnd) {
    size_t from = 0;
    for (size_t nl = FPending.find('\n'); nl != std::string::npos; nl = FPending.find('\n', from)) {
        const std::string line = FPending.substr(from, nl - from);
        from = nl + 1;
        std::string error;
        // A line that yields neither a command nor an error text is passed over silently.
        if (auto c = parseControlLine(line, &error)) {
            FOnCommand(*c);
        } else if (!error.empty()) {
            FOnError(error);
        }
    }
    FPending.erase(0, from);
    if (atEnd && !FPending.empty()) {
        // The last line may lack its newline. Adding one lets the same loop take it, and passing
        // false keeps the recursion to one level.
        FPending.push_back('\n');
        takeLines(false);
    }
}

void ControlInput::run() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    size_t nextScripted = 0;
    bool inputOpen = FInput >= 0;
    for (;;) {
        int timeout = -1;
        if (nextScripted < FScript.size()) {
            const auto due = start + std::chrono::milliseconds(FScript[nextScripted].atMillis);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
            if (left <= 0) {
                FOnCommand(FScript[nextScripted++].command);
                continue;
            }
            // The cap keeps the value within an int. A command due in 150000 ms is reached by
            // waits of 60000, 60000 and 30000, the rest being worked out anew each round.
            timeout = static_cast<int>(std::min<long long>(left, 60000));
        }
        pollfd fds[3] = {{FWake[0], POLLIN, 0}, {FSignals, POLLIN, 0}, {inputOpen ? FInput : -1, POLLIN, 0}};
        const int n = ::poll(fds, 3, timeout);
        if (n < 0 && errno != EINTR) return;
        if (n <= 0) continue;
        if (fds[0].revents) return;
        if (fds[1].revents) {
            signalfd_siginfo info;
            while (::read(FSignals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) FOnStop();
        }
        if (fds[2].revents) {
            char buf[4096];
            const ssize_t k = ::read(FInput, buf, sizeof buf);
            if (k > 0) {
                FPending.append(buf, static_cast<size_t>(k));
                takeLines(false);
            } else if (k == 0 || (errno != EINTR && errno != EAGAIN)) {
                takeLines(true);
                inputOpen = false;  // the end of the input ends no other source
            }
        }
    }
}

}  // namespace quoteserver
