/*
 * Implements a byte stream over a POSIX descriptor whose opens respect each other through flock.
 * The constructor opens the file, rejects directories, takes the lock the sharing bits ask for
 * and, for a create, empties the file last. From then on the stream keeps its own position: reads
 * and writes hand it to pread and pwrite and advance it by the bytes moved, so the kernel's file
 * offset plays no part.
 */
#include "FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// The lock an open with these modes takes; 0 for none.
int lockFor(uint16_t mode, bool writing) {
    // The sharing mode sits in bits 4 to 7. fmCreate by itself has none of them set, so a plain
    // create counts as compat and locks exclusively; fmOpenRead with fmShareDenyWrite (0x0020)
    // gives a shared lock.
    switch (mode & 0xF0) {
        case fmShareDenyNone:
            return 0;
        case fmShareDenyWrite:
            return writing ? LOCK_EX : LOCK_SH;
        default:
            return LOCK_EX;  // compat, exclusive, deny read
    }
}

std::atomic<int64_t> g_lockWaitMs{0};

// flock without blocking, tried again every few milliseconds while the lock wait lasts.
int takeLock(int fd, int lock) {
    using Clock = std::chrono::steady_clock;
    // With a wait of 0 the deadline has already passed at the first conflict, so the call fails
    // after one try.
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(g_lockWaitMs.load(std::memory_order_relaxed));
    for (;;) {
        if (::flock(fd, lock | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        // errno still says why when -1 goes back; the constructor reads it to tell a conflict from
        // other failures.
        if (errno != EWOULDBLOCK || Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string errorText(int err) {
    return std::strerror(err);
}

}  // namespace

std::chrono::milliseconds SetFileLockWait(std::chrono::milliseconds AWait) noexcept {
    return std::chrono::milliseconds(g_lockWaitMs.exchange(AWait.count()));
}

void CreateEmptyFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw EFCreateError("Cannot create file \"" + name + "\". " + errorText(errno));
    ::close(fd);
}

TFileStream::TFileStream(const std::string& name, uint16_t mode) : fileName_(name) {
    const bool create = (mode & fmCreate) == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT;
        writable_ = true;
    } else {
        switch (mode & 0x3) {
            case fmOpenWrite:
                flags |= O_WRONLY;
                writable_ = true;
                break;
            case fmOpenReadWrite:
                flags |= O_RDWR;
                writable_ = true;
                break;
            default:
                flags |= O_RDONLY;
                break;
        }
    }
    fd_ = ::open(name.c_str(), flags, 0644);
    if (fd_ < 0) {
        // Saved first, because building the message may allocate and change errno.
        const int err = errno;
        if (create) throw EFCreateError("Cannot create file \"" + name + "\". " + errorText(err));
        throw EFOpenError("Cannot open file \"" + name + "\". " + errorText(err));
    }
    // A read-only open of a directory succeeds, so it is caught here. The destructor does not run
    // when a constructor throws, so each failure path from here on closes the descriptor itself.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw EFOpenError("Cannot open file \"" + name + "\". " + errorText(EISDIR));
    }
    if (const int lock = lockFor(mode, writable_); lock != 0) {
        const int rc = takeLock(fd_, lock);
        if (rc != 0) {
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            const std::string why =
                err == EWOULDBLOCK ? "The file is in use by another open" : errorText(err);
            if (create) throw EFCreateError("Cannot create file \"" + name + "\". " + why);
            throw EFOpenError("Cannot open file \"" + name + "\". " + why);
        }
    }
    // Emptied only once the file is ours: a refused create leaves the other's data alone.
    if (create && ::ftruncate(fd_, 0) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw EFCreateError("Cannot create file \"" + name + "\". " + errorText(err));
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
}

int64_t TFileStream::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

void TFileStream::SetSize(int64_t size) {
    if (size < 0 || ::ftruncate(fd_, size) != 0) throw EWriteError("Stream write error");
    // Shrinking pulls the position back to the new end: at 100, SetSize(40) leaves it at 40.
    if (pos_ > size) pos_ = size;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // With 100 bytes, Seek(-10, soEnd) gives 90; Seek(-200, soEnd) comes to -100, which
    // SetPosition turns into 0. A target past the end is kept.
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : Size();
    SetPosition(base + offset);
    return pos_;
}

namespace {
// Moves bytes with pread/pwrite from `pos` until done, the end of the file or an error.
template <class Io, class Ptr>
size_t transfer(Io io, int fd, Ptr p, size_t count, int64_t& pos) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = io(fd, p + done, count - done, pos);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The bytes already moved still count: the caller sees a short count, not the error.
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
        pos += n;
    }
    return done;
}
}  // namespace

size_t TFileStream::Read(void* buffer, size_t count) {
    return transfer(::pread, fd_, static_cast<uint8_t*>(buffer), count, pos_);
}

size_t TFileStream::Write(const void* buffer, size_t count) {
    return transfer(::pwrite, fd_, static_cast<const uint8_t*>(buffer), count, pos_);
}

void TFileStream::ReadBuffer(void* buffer, size_t count) {
    // On a short read the position has already moved past the bytes that did arrive.
    if (Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TFileStream::WriteBuffer(const void* buffer, size_t count) {
    if (Write(buffer, count) != count) throw EWriteError("Stream write error");
}
