#pragma once
// File work of the update program and of the main program's pending-update step: MD5 of files
// and streams, inflating a downloaded zlib stream with a size cap, and replacing installed files
// so that a failure never leaves a half-written file in place.
#include <sys/types.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EUpdateFileError : public std::runtime_error {
public:
    enum class TKind {
        Other,
        DiskFull,  // no space left, or the user's quota spent
        Outside,   // the path leads out of the program folder
    };
    // The kind follows from the system's error number of the failing call (0: none).
    explicit EUpdateFileError(const std::string& what, int code = 0);
    EUpdateFileError(const std::string& what, TKind kind) : std::runtime_error(what), FKind(kind) {}
    TKind Kind() const { return FKind; }

private:
    TKind FKind = TKind::Other;
};

// A folder below a root folder (the program folder), opened for the update's file work so that
// nothing written through it lands outside the root: each folder on the way may be a link, but
// every folder reached must lie inside the root's real path (checked before going on, so no folder
// is made outside either). Files in it are named relative to the open folder, never followed: a
// link in the last place is replaced or refused, never written through.
class TUpdateFolder {
public:
    enum class TOpen {
        Existing,     // the whole folder must exist
        Create,       // missing folders are made
        UpToMissing,  // as deep as it exists; Missing() names the rest (nothing is made)
    };
    // `relative` ("" for the root itself) below `root`. Raises EUpdateFileError: kind Outside when
    // it leads out of the root, else when a part is no folder or (Existing) is missing.
    TUpdateFolder(const std::filesystem::path& root, const std::filesystem::path& relative, TOpen how);
    ~TUpdateFolder();
    TUpdateFolder(const TUpdateFolder&) = delete;
    TUpdateFolder& operator=(const TUpdateFolder&) = delete;

    int Fd() const { return FFd; }
    // The folder as named (root / relative, less what is missing), for messages.
    const std::filesystem::path& Path() const { return FPath; }
    const std::filesystem::path& Missing() const { return FMissing; }
    // The type and permission bits of `name` without following a link; 0 when there is none.
    mode_t ModeOf(const std::string& name) const;
    // Opens `name` for reading, never through a link; raises EUpdateFileError.
    int OpenRead(const std::string& name) const;
    // Creates `name` anew for writing (an entry of that name that is no folder is removed first),
    // never through a link; raises EUpdateFileError.
    int CreateFile(const std::string& name, mode_t mode) const;
    void Remove(const std::string& name) const;  // a file or link; nothing when there is none

private:
    int FFd = -1;
    std::filesystem::path FPath;
    std::filesystem::path FMissing;
};

// Incremental MD5 (RFC 1321) as 32 lower-case hexadecimal digits.
class TMd5Stream {
public:
    TMd5Stream();
    ~TMd5Stream();
    TMd5Stream(const TMd5Stream&) = delete;
    TMd5Stream& operator=(const TMd5Stream&) = delete;
    void Update(const void* data, size_t len);
    std::string HexDigest();  // ends the stream

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// MD5 of a file's bytes; a file that cannot be opened, or is empty, gives the digest of no bytes.
std::string FileMD5(const std::filesystem::path& file);
bool SameMD5(std::string_view a, std::string_view b);  // without regard to case

// Bytes free for an ordinary user on the file system of `folder` (or of its nearest existing
// parent), or of an open file; UINT64_MAX when that cannot be told.
uint64_t FreeDiskSpace(const std::filesystem::path& folder);
uint64_t FreeDiskSpace(int fd);
// Tests stand in for the file system's free space with this (empty: the file system answers).
void SetFreeDiskSpaceProbe(std::function<uint64_t(int fd)> probe);

// Inflates the zlib stream in `src` into `name` of `folder` (through a temporary name beside it,
// removed on every failure) and answers the MD5 of the inflated bytes. Raises EUpdateFileError
// when `src` is no complete zlib stream, has bytes behind its end, or inflates to more than
// `maxSize` bytes, or to more than would leave the disk a 64 MiB reserve (looked at again as the
// file grows, so that other writers are counted too); `name` is then untouched.
std::string InflateFile(const std::filesystem::path& src, const TUpdateFolder& folder,
                        const std::string& name, uint64_t maxSize);

// Copies `src` to `name` of `folder` through a temporary file beside it, renamed into place, with
// the permission bits `mode`. Raises EUpdateFileError; `name` is then untouched.
void ReplaceFile(const std::filesystem::path& src, const TUpdateFolder& folder, const std::string& name,
                 mode_t mode);

struct TInstallOutcome {
    bool ok = true;
    std::string failedDest;  // the relative path that could not be replaced
    std::string error;       // why (for the log)
    EUpdateFileError::TKind failure = EUpdateFileError::TKind::Other;
};

// The install step's file work, all or nothing: every destination is checked first (a safe
// relative path, a readable file to install, no folder where the file goes, nothing that leads
// out of `appPath`), then for each `dest`,
// in order, updatePath/dest is copied over appPath/dest, the replaced file kept aside. The update
// program's own executable (`selfName`, compared without regard to case) is first renamed to
// dest + ".tmp" (an older ".tmp" is deleted). A copy that fails restores every file replaced
// before it. `installed` is called for each once all are in.
TInstallOutcome InstallFiles(const std::filesystem::path& appPath, const std::filesystem::path& updatePath,
                             const std::vector<std::string>& dests, std::string_view selfName,
                             const std::function<void(const std::string& dest)>& installed);
