/*
 * Watches one folder through inotify and calls back with the market and full path of each quote
 * file written or moved into it. The constructor starts the thread; Run waits on the inotify
 * descriptor and on an eventfd through which the destructor ends it. Files already present raise
 * no event, so PostExisting reports them, on the caller's thread: the callback may therefore run
 * on two threads at once.
 */
#include "quoteFileWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace quotefeed {

namespace {
// Folds ASCII letters only, independent of the locale: "SJSHQ.DBF" matches "sjshq.dbf".
bool sameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

uint8_t MarketOfQuoteFile(std::string_view AName) noexcept {
    if (sameName(AName, "show2003.dbf")) return 1;
    if (sameName(AName, "sjshq.dbf")) return 2;
    return 0;
}

TQuoteFileWatcher::TQuoteFileWatcher(const std::string& AFolder, TCallback ACallback)
    : FFolder(AFolder.empty() || AFolder.back() == '/' ? AFolder : AFolder + '/'),
      FCallback(std::move(ACallback)) {
    FInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FInotify < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
    // Close-after-write and move-in are awaited because plain modify events would also come while
    // a file is half written.
    if (inotify_add_watch(FInotify, FFolder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        // Saved first, since close may change errno.
        const int err = errno;
        ::close(FInotify);
        throw std::runtime_error("cannot watch " + FFolder + ": " + std::strerror(err));
    }
    FStopFd = eventfd(0, EFD_CLOEXEC);
    if (FStopFd < 0) {
        ::close(FInotify);
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    }
    // Started last, because Run uses both descriptors.
    FThread = std::thread([this] { Run(); });
}

TQuoteFileWatcher::~TQuoteFileWatcher() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(FStopFd, &one, sizeof one);
    // The descriptors may be closed only after the thread has stopped polling them.
    if (FThread.joinable()) FThread.join();
    ::close(FStopFd);
    ::close(FInotify);
}

void TQuoteFileWatcher::PostExisting() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(FFolder, ec)) {
        const std::string name = e.path().filename().string();
        if (const uint8_t m = MarketOfQuoteFile(name); m && e.is_regular_file(ec))
            FCallback(m, e.path().string());
    }
}

void TQuoteFileWatcher::Run() {
    alignas(inotify_event) char buf[8192];
    for (;;) {
        pollfd fds[2] = {{FInotify, POLLIN, 0}, {FStopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stop goes first, so file events still waiting are dropped.
        if (fds[1].revents) return;
        const ssize_t n = ::read(FInotify, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            // Records vary in length: a 16-byte header with len 16 puts the next at 32.
            off += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->len == 0) continue;
            // The kernel pads names with NULs, which len includes.
            const std::string name(ev->name, strnlen(ev->name, ev->len));
            if (const uint8_t m = MarketOfQuoteFile(name)) {
                try {
                    FCallback(m, FFolder + name);
                } catch (...) {
                    // One failed hand-over must not end the watch.
                }
            }
        }
    }
}

}  // namespace quotefeed
