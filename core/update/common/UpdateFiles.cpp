/*
 * Provides the file work of an update: digests, free space checks, inflating, replacing single
 * files and installing a whole set. Changes in a target folder go through TUpdateFolder, which
 * holds an open descriptor, so later steps act on that very folder even if its path comes to mean
 * another one. New content is written to a temporary file there and renamed over the target as the
 * last step. InstallFiles builds on this: it checks every destination, keeps what it replaces, and
 * on a failure walks its record of steps backwards. Failures surface as EUpdateFileError, whose
 * kind tells a full disk or an outside path from the rest.
 */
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
#include <climits>
#include <cstring>

namespace fs = std::filesystem;

struct TMd5Stream::TImpl {
    EVP_MD_CTX* ctx = nullptr;
};

TMd5Stream::TMd5Stream() : FImpl(std::make_unique<TImpl>()) {
    FImpl->ctx = EVP_MD_CTX_new();
    if (!FImpl->ctx || EVP_DigestInit_ex(FImpl->ctx, EVP_md5(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // freeing a null one does nothing.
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

// Finishes the digest, so it is called once, after the last Update. Each byte becomes two
// lower-case digits, high half first: 0x3f gives "3f", and the 16 bytes of an MD5 give 32
// characters.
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

// An exhausted quota counts as a full disk, since in both cases there is no room for the data.
// Other error numbers become Other.
EUpdateFileError::EUpdateFileError(const std::string& what, int code)
    : std::runtime_error(what), FKind(code == ENOSPC || code == EDQUOT ? TKind::DiskFull : TKind::Other) {}

namespace {

// Owns one descriptor and closes it on every way out, exceptions included. A negative value means
// there is nothing to close.
class TFd {
public:
    explicit TFd(int fd) : fd(fd) {}
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    // Gives up ownership: the caller must close the returned descriptor, and the destructor then
    // does nothing.
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
    int fd;
};

constexpr size_t kChunk = 1 << 20;
// 64 MiB in bytes (67108864), the space that inflating must leave free on the disk.
constexpr uint64_t kDiskReserve = 64ull << 20;

// An empty function means the real file system is asked; a function set here replaces that answer.
std::function<uint64_t(int)>& freeSpaceProbe() {
    static std::function<uint64_t(int)> probe;
    return probe;
}

// Raises the error of the call that just failed, with its error number.
[[noreturn]] void failed(const std::string& what) {
    // Copied first, because building the message may change errno.
    const int e = errno;
    throw EUpdateFileError(what + ": " + std::strerror(e), e);
}

// Writes the whole buffer, going on after short writes and interrupted calls. On false errno is
// set, so the caller can go straight to failed().
bool writeAll(int fd, const void* data, size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, and without this the error would carry a stale
            // number.
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        len -= size_t(n);
    }
    return true;
}

// The real path of an open folder.
fs::path realPathOf(int fd, const fs::path& named) {
    // The link under /proc names the folder the descriptor really holds, whatever the path leads
    // to by now. Resolving the path by name is only the fallback for when that link cannot be
    // read.
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    // readlink adds no terminator, so the string is cut at the returned length.
    if (n > 0) return fs::path(std::string(buf, size_t(n)));
    std::error_code ec;
    fs::path p = fs::canonical(named, ec);
    if (ec) throw EUpdateFileError("cannot tell where " + named.string() + " leads: " + ec.message());
    return p;
}

bool isInside(const fs::path& real, const fs::path& root) {
    const std::string r = root.string(), p = real.string();
    if (p == r) return true;
    // The slash keeps siblings apart: with the root "/opt/app", "/opt/app2/x" does not begin with
    // "/opt/app/". The root "/" ends in a slash already and gets no second one.
    const std::string prefix = r.back() == '/' ? r : r + "/";
    return p.compare(0, prefix.size(), prefix) == 0;
}

// Creates a temporary file beside `name` in the folder, runs `fill` on it, flushes it and renames it
// over `name`.
void writeThrough(const TUpdateFolder& folder, const std::string& name, mode_t mode,
                  const std::function<void(int fd)>& fill) {
    // Lies in the target folder so that the rename stays in one directory and swaps the file in
    // one step. The process id keeps two running processes from using the same temporary name.
    const std::string tmp = name + ".part" + std::to_string(::getpid());
    const fs::path shown = folder.Path() / tmp;
    TFd out(folder.CreateFile(tmp, mode));
    try {
        fill(out.fd);
        ::fchmod(out.fd, mode);
        // The data is flushed before the rename, so that after a crash the name does not lead to
        // content that had not reached the disk.
        if (::fsync(out.fd) != 0) failed("cannot write " + shown.string());
        // Released before closing so that the destructor does not close the number again, and
        // checked because close can still report a write error.
        if (::close(out.release()) != 0) failed("cannot write " + shown.string());
        if (::renameat(folder.Fd(), tmp.c_str(), folder.Fd(), name.c_str()) != 0)
            failed("cannot replace " + (folder.Path() / name).string());
    } catch (...) {
        // The rename comes last, so on a failure the old file under the name is still whole and
        // only the temporary one has to go.
        folder.Remove(tmp);
        throw;
    }
}

}  // namespace

// ---- TUpdateFolder ----

TUpdateFolder::TUpdateFolder(const fs::path& root, const fs::path& relative, TOpen how) : FPath(root) {
    // Walks down from the root one part at a time, each opened relative to the folder before it,
    // and checks after each step where it really landed. On success the object keeps the last
    // folder open.
    TFd at(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.fd < 0) failed("cannot open the folder " + root.string());
    const fs::path realRoot = realPathOf(at.fd, root);
    bool missing = false;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".") continue;
        if (part == "..")
            throw EUpdateFileError(relative.string() + " leads out of " + root.string(),
                                   EUpdateFileError::TKind::Outside);
        // Nothing below a missing folder can exist, so the remaining parts are only collected. For
        // "a/b/c" where just "a" exists, the path ends at a and FMissing holds "b/c".
        if (missing) {
            FMissing /= part;
            continue;
        }
        const fs::path next = FPath / part;
        // A folder on the way may be a link, as long as it lands inside; one made here is not.
        int fd = ::openat(at.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && how != TOpen::Existing) {
            if (how == TOpen::UpToMissing) {
                missing = true;
                FMissing /= part;
                continue;
            }
            // EEXIST is accepted because another process may have made the folder since the open
            // above failed; the open that follows settles what is there.
            if (::mkdirat(at.fd, part.c_str(), 0777) != 0 && errno != EEXIST)  // less the umask
                failed("cannot create the folder " + next.string());
            fd = ::openat(at.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            // ENOTDIR comes from a plain file in the way, ELOOP from a link where a new folder was
            // expected or from links that run in circles.
            if (errno == ENOTDIR || errno == ELOOP)
                throw EUpdateFileError(next.string() + " is no folder", ENOTDIR);
            failed("cannot open the folder " + next.string());
        }
        TFd opened(fd);
        // Asked of the open descriptor, so the check covers the folder that will be used, with any
        // link already followed.
        const fs::path real = realPathOf(opened.fd, next);
        if (!isInside(real, realRoot))
            throw EUpdateFileError(
                next.string() + " leads to " + real.string() + ", outside " + realRoot.string(),
                EUpdateFileError::TKind::Outside);
        // The new folder becomes the current one, and the previous descriptor is closed when
        // `opened` leaves scope.
        std::swap(at.fd, opened.fd);
        FPath = next;
    }
    FFd = at.release();
}

TUpdateFolder::~TUpdateFolder() {
    if (FFd >= 0) ::close(FFd);
}

// Describes the entry itself, not what a link leads to. Zero stands for a missing entry and for
// one that cannot be examined.
mode_t TUpdateFolder::ModeOf(const std::string& name) const {
    struct stat st {};
    return ::fstatat(FFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode : 0;
}

// The caller owns the descriptor. A link under this name is refused rather than followed.
int TUpdateFolder::OpenRead(const std::string& name) const {
    const int fd = ::openat(FFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) failed("cannot open " + (FPath / name).string());
    return fd;
}

// The old entry is removed and O_EXCL then demands a fresh one, so the descriptor cannot belong to
// a file or link that was there already. The caller owns it. The umask still cuts the mode, which
// is why writeThrough sets it again.
int TUpdateFolder::CreateFile(const std::string& name, mode_t mode) const {
    if (S_ISDIR(ModeOf(name)))
        throw EUpdateFileError("cannot replace " + (FPath / name).string() + ": it is a folder");
    Remove(name);
    const int fd = ::openat(FFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) failed("cannot create " + (FPath / name).string());
    return fd;
}

void TUpdateFolder::Remove(const std::string& name) const {
    ::unlinkat(FFd, name.c_str(), 0);
}

// ---- files ----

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

// Hex digests may come in either case, while HexDigest writes lower case only.
bool SameMD5(std::string_view a, std::string_view b) {
    return platform::equalsIgnoreAsciiCase(a, b);
}

uint64_t FreeDiskSpace(const fs::path& folder) {
    // The nearest folder that exists: the destination's own may not be made yet.
    fs::path at = folder.empty() ? fs::path(".") : folder;
    std::error_code ec;
    while (!fs::exists(at, ec) && at.has_parent_path() && at != at.parent_path()) at = at.parent_path();
    TFd fd(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.fd < 0 ? UINT64_MAX : FreeDiskSpace(fd.fd);  // unknown: the other limits still hold
}

uint64_t FreeDiskSpace(int fd) {
    if (freeSpaceProbe()) return freeSpaceProbe()(fd);
    struct statvfs v {};
    if (::fstatvfs(fd, &v) != 0) return UINT64_MAX;
    // f_bavail counts the blocks open to ordinary users, not those reserved for root: 1000 blocks
    // of 4096 bytes give 4096000.
    return uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
}

void SetFreeDiskSpaceProbe(std::function<uint64_t(int fd)> probe) {
    freeSpaceProbe() = std::move(probe);
}

// Inflates src into the folder under the given name and returns the MD5 of the inflated bytes,
// taken while writing so that the file need not be read again. On an exception the file that had
// this name is still there unchanged.
std::string InflateFile(const fs::path& src, const TUpdateFolder& folder, const std::string& name,
                        uint64_t maxSize) {
    TFd in(::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) failed("cannot open " + src.string());
    const fs::path dst = folder.Path() / name;
    // Stops before a temporary file is made when the reserve is already reached; the loop below
    // repeats the question for each piece.
    if (FreeDiskSpace(folder.Fd()) <= kDiskReserve)
        throw EUpdateFileError("no free disk space for " + dst.string(), ENOSPC);
    TMd5Stream md5;
    writeThrough(folder, name, 0644, [&](int outFd) {
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK) throw EUpdateFileError("zlib cannot start");
        std::vector<unsigned char> inBuf(kChunk), outBuf(kChunk);
        uint64_t total = 0;
        int rc = Z_OK;
        bool ended = false;
        try {
            while (!ended) {
                ssize_t n = ::read(in.fd, inBuf.data(), inBuf.size());
                // An interrupted read goes back to the loop condition with nothing consumed.
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) failed("cannot read " + src.string());
                if (n == 0) break;
                zs.next_in = inBuf.data();
                zs.avail_in = uInt(n);
                // Output a full buffer leaves may still be pending inside zlib: call again until it is not.
                do {
                    zs.next_out = outBuf.data();
                    zs.avail_out = uInt(outBuf.size());
                    rc = inflate(&zs, Z_NO_FLUSH);
                    // Z_BUF_ERROR only says that this call could make no progress, for instance
                    // when the previous one filled the buffer exactly and left nothing pending.
                    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                        throw EUpdateFileError("not a zlib stream: " +
                                               std::string(zs.msg ? zs.msg : "corrupt data"));
                    const size_t got = outBuf.size() - zs.avail_out;
                    total += got;
                    // Tested before the piece is written. With a maxSize of 1500000 a first full
                    // piece of 1048576 bytes passes, and a second full one brings the total to
                    // 2097152 and throws.
                    if (total > maxSize)
                        throw EUpdateFileError("inflates to more than " + std::to_string(maxSize) + " bytes");
                    // The space left now, whoever else is writing: a stream stops before the disk
                    // runs out, at whichever of the two limits comes first.
                    const uint64_t room = FreeDiskSpace(outFd);
                    // The piece must fit above the reserve: with 65 MiB free a piece of 1 MiB is
                    // written and leaves exactly 64, with half a MiB less it is refused.
                    if (room < kDiskReserve + got)
                        throw EUpdateFileError("stopped after " + std::to_string(total - got) +
                                                   " inflated bytes: the disk would have less than " +
                                                   std::to_string(kDiskReserve >> 20) + " MiB free",
                                               ENOSPC);
                    md5.Update(outBuf.data(), got);
                    if (!writeAll(outFd, outBuf.data(), got)) failed("cannot write " + dst.string());
                    if (rc == Z_STREAM_END) ended = true;
                } while (!ended && (zs.avail_in > 0 || zs.avail_out == 0));
                // Catches extra bytes within the chunk just read; the one-byte read after the loop
                // catches those that begin at the next chunk.
                if (ended && zs.avail_in > 0)
                    throw EUpdateFileError("bytes behind the end of the zlib stream");
            }
            if (ended) {
                unsigned char extra;
                ssize_t more = ::read(in.fd, &extra, 1);
                if (more > 0) throw EUpdateFileError("bytes behind the end of the zlib stream");
            }
            // The input ran out before zlib saw its end mark. An empty source ends here too.
            if (!ended) throw EUpdateFileError("the zlib stream is cut short");
        } catch (...) {
            // The zlib state has no owner object, so it is released on this path as well; the
            // exception then goes on to writeThrough, which removes the temporary file.
            inflateEnd(&zs);
            throw;
        }
        inflateEnd(&zs);
    });
    return md5.HexDigest();
}

namespace {

// Reads from the current position of inFd to its end and leaves closing it to the caller. shownSrc
// is used only in error messages.
void copyInto(int inFd, const fs::path& shownSrc, const TUpdateFolder& folder, const std::string& name,
              mode_t mode) {
    writeThrough(folder, name, mode, [&](int outFd) {
        std::vector<char> buf(kChunk);
        for (;;) {
            ssize_t n = ::read(inFd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed("cannot read " + shownSrc.string());
            if (n == 0) break;
            if (!writeAll(outFd, buf.data(), size_t(n)))
                failed("cannot write " + (folder.Path() / name).string());
        }
    });
}

}  // namespace

// The source must not be a link itself. Until the new content is complete and flushed, the name
// still leads to the old file.
void ReplaceFile(const fs::path& src, const TUpdateFolder& folder, const std::string& name, mode_t mode) {
    TFd in(::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) failed("cannot open " + src.string());
    copyInto(in.fd, src, folder, name, mode);
}

namespace {

using TKind = EUpdateFileError::TKind;

// What one copy of the install changed, so that it can be undone.
struct TInstalledStep {
    // Shared because steps are copied into the list; it keeps the folder open until the install is
    // finished or undone.
    std::shared_ptr<TUpdateFolder> folder;
    std::string name;
    std::string backup;   // the file it replaced, kept under another name; empty: name is new
    std::string movedTo;  // the running program's file, moved aside
};

struct TRefusal {
    std::string why;
    TKind kind = TKind::Other;
};

// The file's name and its folder below `base`, spelt as the entries that exist are.
std::pair<fs::path, std::string> splitBelow(const fs::path& base, const std::string& dest) {
    // The path is resolved against what is on disk first, then cut: "plugins/a.so" gives the
    // folder "plugins" and the name "a.so".
    const fs::path rel = platform::resolvePath(base, dest).lexically_relative(base);
    return {rel.parent_path(), rel.filename().string()};
}

// Why `dest` cannot be installed, found before anything is copied; empty when it can.
TRefusal checkDestination(const fs::path& appPath, const fs::path& updatePath, const std::string& dest) {
    if (!IsSafeRelativePath(dest)) return {"unsafe path"};
    const fs::path src = platform::resolvePath(updatePath, dest);
    struct stat st {};
    // lstat does not follow links, so a link in the update folder is refused, as ReplaceFile would
    // refuse it later.
    if (::lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {"no file " + src.string() + " to install"};
    if (::access(src.c_str(), R_OK) != 0)
        return {"cannot read " + src.string() + ": " + std::strerror(errno)};
    try {
        const auto [folderRel, name] = splitBelow(appPath, dest);
        // Every folder on the way that exists must be a folder inside the program folder, and the
        // nearest one writable.
        TUpdateFolder folder(appPath, folderRel, TUpdateFolder::TOpen::UpToMissing);
        // With a part of the path missing, the open folder is only the nearest one above, and an
        // entry of that name there would say nothing about the destination.
        if (folder.Missing().empty() && S_ISDIR(folder.ModeOf(name)))
            return {"cannot replace " + (folder.Path() / name).string() + ": it is not a file"};
        if (::faccessat(folder.Fd(), ".", W_OK, 0) != 0)
            return {"cannot write in " + folder.Path().string() + ": " + std::strerror(errno)};
    } catch (const EUpdateFileError& e) {
        return {e.what(), e.Kind()};
    }
    return {};
}

// Goes from the newest step to the oldest. A backup is renamed over the new file; without one the
// new file is deleted. The running program's file has no backup, so its new version is deleted
// first and the moved one then gets its name back.
void undo(std::vector<TInstalledStep>& done) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        const int fd = it->folder->Fd();
        if (!it->backup.empty()) {
            ::renameat(fd, it->backup.c_str(), fd, it->name.c_str());
        } else {
            ::unlinkat(fd, it->name.c_str(), 0);
        }
        if (!it->movedTo.empty()) ::renameat(fd, it->movedTo.c_str(), fd, it->name.c_str());
    }
    done.clear();
}

// A link or a missing entry has no permissions worth keeping and gets the default.
mode_t permissionsOf(mode_t m, mode_t def) {
    return S_ISREG(m) ? (m & 07777) : def;
}

}  // namespace

TInstallOutcome InstallFiles(const fs::path& appPath, const fs::path& updatePath,
                             const std::vector<std::string>& dests, std::string_view selfName,
                             const std::function<void(const std::string& dest)>& installed) {
    TInstallOutcome outcome;
    // All or nothing: every destination is checked before the first copy, and a copy that still
    // fails takes the earlier ones back, so the program folder is either old or new, never mixed.
    for (const std::string& dest : dests) {
        if (TRefusal r = checkDestination(appPath, updatePath, dest); !r.why.empty()) {
            outcome.ok = false;
            outcome.failedDest = dest;
            outcome.error = r.why;
            outcome.failure = r.kind;
            return outcome;
        }
    }
    std::vector<TInstalledStep> done;
    // Holds the process id: for process 4321 the backup of "a.so" is "a.so.old4321".
    const std::string backupSuffix = ".old" + std::to_string(::getpid());
    for (const std::string& dest : dests) {
        TInstalledStep step;
        try {
            const fs::path src = platform::resolvePath(updatePath, dest);
            const auto [folderRel, name] = splitBelow(appPath, dest);
            // Opened once: every change of this file is made in this very folder, wherever links
            // on the way might be turned meanwhile.
            step.folder = std::make_shared<TUpdateFolder>(appPath, folderRel, TUpdateFolder::TOpen::Create);
            step.name = name;
            const int fd = step.folder->Fd();
            mode_t mode = 0644;
            if (platform::equalsIgnoreAsciiCase(dest, selfName)) {
                // The running program's file is moved aside, not overwritten.
                const std::string old = name + ".tmp";
                step.folder->Remove(old);
                // The running process keeps using the moved file, as a rename does not change its
                // content. If the rename fails, say because there is no such file, movedTo stays
                // empty and the mode stays 0644.
                if (::renameat(fd, name.c_str(), fd, old.c_str()) == 0) {
                    mode = permissionsOf(step.folder->ModeOf(old), mode);
                    step.movedTo = old;
                }
            } else if (const mode_t existing = step.folder->ModeOf(name)) {
                // The replaced file stays under another name until the whole install has gone in.
                mode = permissionsOf(existing, mode);
                const std::string backup = name + backupSuffix;
                step.folder->Remove(backup);
                // A hard link keeps the old content without copying it and leaves the name in
                // place until the new file is renamed over it. Where links cannot be made, a copy
                // serves instead.
                if (::linkat(fd, name.c_str(), fd, backup.c_str(), 0) != 0) {
                    TFd old(step.folder->OpenRead(name));
                    copyInto(old.fd, step.folder->Path() / name, *step.folder, backup, mode);
                }
                step.backup = backup;
            }
            ReplaceFile(src, *step.folder, name, mode);
            // Recorded only once the new file is in place; a step that fails earlier is not in the
            // list, and the catch puts it right by itself.
            done.push_back(step);
        } catch (const std::exception& e) {
            // This destination is as it was (ReplaceFile leaves it untouched): only what was set
            // aside for it goes back, then the earlier ones are undone.
            if (step.folder) {
                const int fd = step.folder->Fd();
                // The name still leads to the old file here, so the backup is surplus and is
                // dropped rather than renamed back.
                if (!step.backup.empty()) step.folder->Remove(step.backup);
                if (!step.movedTo.empty()) ::renameat(fd, step.movedTo.c_str(), fd, step.name.c_str());
            }
            undo(done);
            outcome.ok = false;
            outcome.failedDest = dest;
            outcome.error = std::string(e.what()) + "; the files installed before it were restored";
            // Keeps the kind, so the caller can still tell a full disk from other failures; other
            // exception types leave the outcome's own default.
            if (const auto* f = dynamic_cast<const EUpdateFileError*>(&e)) outcome.failure = f->Kind();
            return outcome;
        }
    }
    // Past the last copy nothing is undone any more, so the backups can go. The running program's
    // file set aside as name.tmp stays.
    for (const auto& step : done)
        if (!step.backup.empty()) step.folder->Remove(step.backup);
    // Called only when the whole set is in, so the callback never hears of a file that is taken
    // back later.
    if (installed)
        for (const std::string& dest : dests) installed(dest);
    return outcome;
}
