#include "UpdateFiles.h"

#include "UpdateList.h"
#include "gbkText.h"
#include "programPath.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

struct TMd5Stream::TImpl {
    EVP_MD_CTX* ctx = nullptr;
};

TMd5Stream::TMd5Stream() : FImpl(std::make_unique<TImpl>()) {
    FImpl->ctx = EVP_MD_CTX_new();
    if (!FImpl->ctx || EVP_DigestInit_ex(FImpl->ctx, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(FImpl->ctx);
        throw EUpdateFileError("MD5 is not available");
    }
}

TMd5Stream::~TMd5Stream() {
    EVP_MD_CTX_free(FImpl->ctx);
}

void TMd5Stream::Update(const void* data, size_t len) {
    if (len) EVP_DigestUpdate(FImpl->ctx, data, len);
}

std::string TMd5Stream::HexDigest() {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(FImpl->ctx, d, &n);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out.push_back(kHex[d[i] >> 4]);
        out.push_back(kHex[d[i] & 15]);
    }
    return out;
}

namespace {

class TFd {
public:
    explicit TFd(int fd) : fd(fd) {}
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
    int fd;
};

constexpr size_t kChunk = 1 << 20;
constexpr uint64_t kDiskReserve = 64ull << 20;

bool writeAll(int fd, const void* data, size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= size_t(n);
    }
    return true;
}

fs::path tempBeside(const fs::path& dst) {
    fs::path tmp = dst;
    tmp += ".part" + std::to_string(::getpid());
    return tmp;
}

// Creates the temporary file, runs `fill` on it, flushes it and renames it over `dst`.
void writeThrough(const fs::path& dst, mode_t mode, const std::function<void(int fd)>& fill) {
    std::error_code ec;
    fs::create_directories(dst.parent_path(), ec);
    const fs::path tmp = tempBeside(dst);
    TFd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (out.fd < 0) throw EUpdateFileError("cannot create " + tmp.string() + ": " + std::strerror(errno));
    try {
        fill(out.fd);
        ::fchmod(out.fd, mode);
        if (::fsync(out.fd) != 0)
            throw EUpdateFileError("cannot write " + tmp.string() + ": " + std::strerror(errno));
        if (::close(out.release()) != 0) throw EUpdateFileError("cannot write " + tmp.string());
        if (::rename(tmp.c_str(), dst.c_str()) != 0)
            throw EUpdateFileError("cannot replace " + dst.string() + ": " + std::strerror(errno));
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}

mode_t modeOf(const fs::path& p, mode_t def) {
    struct stat st {};
    if (!p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return def;
}

}  // namespace

std::string FileMD5(const fs::path& file) {
    TMd5Stream md5;
    TFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd >= 0) {
        std::vector<char> buf(kChunk);
        for (;;) {
            ssize_t n = ::read(in.fd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            md5.Update(buf.data(), size_t(n));
        }
    }
    return md5.HexDigest();
}

bool SameMD5(std::string_view a, std::string_view b) {
    return platform::equalsIgnoreAsciiCase(a, b);
}

uint64_t FreeDiskSpace(const fs::path& folder) {
    // The nearest folder that exists: the destination's own may not be made yet.
    fs::path at = folder.empty() ? fs::path(".") : folder;
    std::error_code ec;
    while (!fs::exists(at, ec) && at.has_parent_path() && at != at.parent_path()) at = at.parent_path();
    struct statvfs v {};
    if (::statvfs(at.c_str(), &v) != 0) return UINT64_MAX;  // unknown: the other limits still hold
    return uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
}

std::string InflateFile(const fs::path& src, const fs::path& dst, uint64_t maxSize) {
    TFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) throw EUpdateFileError("cannot open " + src.string() + ": " + std::strerror(errno));
    // A stream may inflate to no more than the disk can take, less a reserve, so that a bomb
    // stops before it fills the disk rather than at the cap.
    const uint64_t room = FreeDiskSpace(dst.parent_path());
    const uint64_t reserve = kDiskReserve;
    if (room < reserve + 1) throw EUpdateFileError("no free disk space for " + dst.string());
    const bool diskBound = room - reserve < maxSize;
    if (diskBound) maxSize = room - reserve;
    TMd5Stream md5;
    writeThrough(dst, 0644, [&](int outFd) {
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK) throw EUpdateFileError("zlib cannot start");
        std::vector<unsigned char> inBuf(kChunk), outBuf(kChunk);
        uint64_t total = 0;
        int rc = Z_OK;
        bool ended = false;
        try {
            while (!ended) {
                ssize_t n = ::read(in.fd, inBuf.data(), inBuf.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) throw EUpdateFileError("cannot read " + src.string());
                if (n == 0) break;
                zs.next_in = inBuf.data();
                zs.avail_in = uInt(n);
                // Output a full buffer leaves may still be pending inside zlib: call again until it is not.
                do {
                    zs.next_out = outBuf.data();
                    zs.avail_out = uInt(outBuf.size());
                    rc = inflate(&zs, Z_NO_FLUSH);
                    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                        throw EUpdateFileError("not a zlib stream: " +
                                               std::string(zs.msg ? zs.msg : "corrupt data"));
                    const size_t got = outBuf.size() - zs.avail_out;
                    total += got;
                    if (total > maxSize)
                        throw EUpdateFileError(
                            "inflates to more than " + std::to_string(maxSize) + " bytes" +
                            (diskBound ? std::string(", the free disk space") : std::string()));
                    md5.Update(outBuf.data(), got);
                    if (!writeAll(outFd, outBuf.data(), got))
                        throw EUpdateFileError("cannot write " + dst.string());
                    if (rc == Z_STREAM_END) ended = true;
                } while (!ended && (zs.avail_in > 0 || zs.avail_out == 0));
                if (ended && zs.avail_in > 0)
                    throw EUpdateFileError("bytes behind the end of the zlib stream");
            }
            if (ended) {
                unsigned char extra;
                ssize_t more = ::read(in.fd, &extra, 1);
                if (more > 0) throw EUpdateFileError("bytes behind the end of the zlib stream");
            }
            if (!ended) throw EUpdateFileError("the zlib stream is cut short");
        } catch (...) {
            inflateEnd(&zs);
            throw;
        }
        inflateEnd(&zs);
    });
    return md5.HexDigest();
}

void ReplaceFile(const fs::path& src, const fs::path& dst, const fs::path& modeFrom) {
    TFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) throw EUpdateFileError("cannot open " + src.string() + ": " + std::strerror(errno));
    const mode_t mode = modeOf(modeFrom.empty() ? dst : modeFrom, 0644);
    writeThrough(dst, mode, [&](int outFd) {
        std::vector<char> buf(kChunk);
        for (;;) {
            ssize_t n = ::read(in.fd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw EUpdateFileError("cannot read " + src.string());
            if (n == 0) break;
            if (!writeAll(outFd, buf.data(), size_t(n)))
                throw EUpdateFileError("cannot write " + dst.string());
        }
    });
}

namespace {

// What one copy of the install changed, so that it can be undone.
struct TInstalledStep {
    fs::path dst;
    fs::path backup;   // the file it replaced, kept under another name; empty: dst is new
    fs::path movedTo;  // the running program's file, moved aside
};

// Why `dest` cannot be installed, found before anything is copied; empty when it can.
std::string checkDestination(const fs::path& appPath, const fs::path& updatePath, const std::string& dest) {
    if (!IsSafeRelativePath(dest)) return "unsafe path";
    const fs::path src = platform::resolvePath(updatePath, dest);
    const fs::path dst = platform::resolvePath(appPath, dest);
    std::error_code ec;
    if (!fs::is_regular_file(src, ec)) return "no file " + src.string() + " to install";
    if (::access(src.c_str(), R_OK) != 0) return "cannot read " + src.string() + ": " + std::strerror(errno);
    const auto st = fs::symlink_status(dst, ec);
    if (fs::exists(st) && !fs::is_regular_file(fs::status(dst, ec)))
        return "cannot replace " + dst.string() + ": it is not a file";
    // Every folder on the way that exists must be a folder, and the nearest one writable.
    for (fs::path up = dst.parent_path(); !up.empty(); up = up.parent_path()) {
        if (fs::exists(up, ec)) {
            if (!fs::is_directory(up, ec))
                return "cannot create " + dst.string() + ": " + up.string() + " is a file";
            if (::access(up.c_str(), W_OK) != 0)
                return "cannot write in " + up.string() + ": " + std::strerror(errno);
            break;
        }
        if (up == up.parent_path()) break;
    }
    return {};
}

void undo(std::vector<TInstalledStep>& done) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        std::error_code ec;
        if (!it->backup.empty()) {
            fs::rename(it->backup, it->dst, ec);
        } else {
            fs::remove(it->dst, ec);
        }
        if (!it->movedTo.empty()) fs::rename(it->movedTo, it->dst, ec);
    }
    done.clear();
}

}  // namespace

TInstallOutcome InstallFiles(const fs::path& appPath, const fs::path& updatePath,
                             const std::vector<std::string>& dests, std::string_view selfName,
                             const std::function<void(const std::string& dest)>& installed) {
    TInstallOutcome outcome;
    // All or nothing: every destination is checked before the first copy, and a copy that still
    // fails takes the earlier ones back, so the program folder is either old or new, never mixed.
    for (const std::string& dest : dests) {
        if (std::string why = checkDestination(appPath, updatePath, dest); !why.empty()) {
            outcome.ok = false;
            outcome.failedDest = dest;
            outcome.error = why;
            return outcome;
        }
    }
    std::vector<TInstalledStep> done;
    const std::string backupSuffix = ".old" + std::to_string(::getpid());
    for (const std::string& dest : dests) {
        TInstalledStep step;
        try {
            const fs::path src = platform::resolvePath(updatePath, dest);
            const fs::path dst = platform::resolvePath(appPath, dest);
            step.dst = dst;
            fs::path modeFrom;
            std::error_code ec;
            if (platform::equalsIgnoreAsciiCase(dest, selfName)) {
                // The running program's file is moved aside, not overwritten.
                fs::path old = dst;
                old += ".tmp";
                fs::remove(old, ec);
                fs::rename(dst, old, ec);
                if (!ec) {
                    modeFrom = old;
                    step.movedTo = old;
                }
            } else if (fs::exists(dst, ec)) {
                // The replaced file stays under another name until the whole install has gone in.
                fs::path backup = dst;
                backup += backupSuffix;
                fs::remove(backup, ec);
                if (::link(dst.c_str(), backup.c_str()) != 0) ReplaceFile(dst, backup);
                step.backup = backup;
            }
            ReplaceFile(src, dst, modeFrom);
            done.push_back(step);
        } catch (const std::exception& e) {
            // This destination is as it was (ReplaceFile leaves it untouched): only what was set
            // aside for it goes back, then the earlier ones are undone.
            std::error_code ec;
            if (!step.backup.empty()) fs::remove(step.backup, ec);
            if (!step.movedTo.empty()) fs::rename(step.movedTo, step.dst, ec);
            undo(done);
            outcome.ok = false;
            outcome.failedDest = dest;
            outcome.error = std::string(e.what()) + "; the files installed before it were restored";
            return outcome;
        }
    }
    for (const auto& step : done) {
        std::error_code ec;
        if (!step.backup.empty()) fs::remove(step.backup, ec);
    }
    if (installed)
        for (const std::string& dest : dests) installed(dest);
    return outcome;
}
