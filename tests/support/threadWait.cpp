#include "threadWait.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "waitUntil.h"

namespace testsupport {

namespace {

std::string taskFile(pid_t tid, const char* name) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// 'S' (asleep, woken by an event) or another state letter; 0 when the thread is gone.
char stateOf(pid_t tid) {
    const std::string stat = taskFile(tid, "stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

unsigned long switchesOf(pid_t tid) {
    const std::string status = taskFile(tid, "status");
    const size_t at = status.find("voluntary_ctxt_switches:");
    if (at == std::string::npos || (at > 0 && status[at - 1] != '\n')) return 0;
    return std::stoul(status.substr(at + 24));
}

bool waitsForWork(const ThreadWait& w) {
    switch (w.syscall) {
        case SYS_futex:
#ifdef SYS_epoll_wait
        case SYS_epoll_wait:
#endif
        case SYS_epoll_pwait:
#ifdef SYS_epoll_pwait2
        case SYS_epoll_pwait2:
#endif
            return true;
        default:
            return false;
    }
}

}  // namespace

pid_t currentThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

std::vector<pid_t> threadsOfThisProcess() {
    std::vector<pid_t> ids;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        try {
            ids.push_back(static_cast<pid_t>(std::stol(e.path().filename().string())));
        } catch (const std::exception&) {
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<ThreadWait> threadWait(pid_t tid) {
    if (stateOf(tid) != 'S') return std::nullopt;
    // "running", or the call number and its arguments in hexadecimal.
    std::istringstream call(taskFile(tid, "syscall"));
    ThreadWait w;
    std::string first, arg;
    if (!(call >> first) || first == "running") return std::nullopt;
    try {
        w.syscall = std::stol(first);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (call >> arg) w.firstArgument = static_cast<std::uintptr_t>(std::stoull(arg, nullptr, 16));
    w.switches = switchesOf(tid);
    // Still asleep after the reads: the call read is the one it sleeps in.
    if (stateOf(tid) != 'S') return std::nullopt;
    return w;
}

bool waitsOn(pid_t tid, const void* object, std::size_t size) {
    const auto w = threadWait(tid);
    const auto from = reinterpret_cast<std::uintptr_t>(object);
    return w && w->syscall == SYS_futex && w->firstArgument >= from && w->firstArgument < from + size;
}

bool eventuallyWaitsOn(pid_t tid, const void* object, std::size_t size) {
    return eventually([&] { return waitsOn(tid, object, size); });
}

bool eventuallyAllIdle(const std::vector<pid_t>& tids) {
    return eventually([&] {
        std::vector<unsigned long> first;
        for (pid_t t : tids) {
            const auto w = threadWait(t);
            if (!w || !waitsForWork(*w)) return false;
            first.push_back(w->switches);
        }
        // A thread that did not switch between the two looks slept all along: the spans overlap,
        // so at one moment every thread was asleep.
        for (size_t i = 0; i < tids.size(); ++i) {
            const auto w = threadWait(tids[i]);
            if (!w || !waitsForWork(*w) || w->switches != first[i]) return false;
        }
        return true;
    });
}

}  // namespace testsupport
