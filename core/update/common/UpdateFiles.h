#pragma once
// File work of the update program and of the main program's pending-update step: MD5 of files
// and streams, inflating a downloaded zlib stream with a size cap, and replacing installed files
// so that a failure never leaves a half-written file in place.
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
    using std::runtime_error::runtime_error;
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
// parent); UINT64_MAX when that cannot be told.
uint64_t FreeDiskSpace(const std::filesystem::path& folder);

// Inflates the zlib stream in `src` into `dst` (through a temporary name beside it, removed on
// every failure) and answers the MD5 of the inflated bytes. Raises EUpdateFileError when `src` is
// no complete zlib stream, has bytes behind its end, or inflates to more than `maxSize` bytes or
// to more than the disk's free space less a 64 MiB reserve; `dst` is then untouched.
std::string InflateFile(const std::filesystem::path& src, const std::filesystem::path& dst, uint64_t maxSize);

// Copies `src` to `dst` through a temporary file beside `dst`, renamed into place. The new file
// takes the permission bits of the file it replaces (`modeFrom` when given, else `dst`).
// Creates the folders of `dst`. Raises EUpdateFileError; `dst` is then untouched.
void ReplaceFile(const std::filesystem::path& src, const std::filesystem::path& dst,
                 const std::filesystem::path& modeFrom = {});

struct TInstallOutcome {
    bool ok = true;
    std::string failedDest;  // the relative path that could not be replaced
    std::string error;       // why (for the log)
};

// The install step's file work, all or nothing: every destination is checked first (a safe
// relative path, a readable file to install, no folder where the file goes), then for each `dest`,
// in order, updatePath/dest is copied over appPath/dest, the replaced file kept aside. The update
// program's own executable (`selfName`, compared without regard to case) is first renamed to
// dest + ".tmp" (an older ".tmp" is deleted). A copy that fails restores every file replaced
// before it. `installed` is called for each once all are in.
TInstallOutcome InstallFiles(const std::filesystem::path& appPath, const std::filesystem::path& updatePath,
                             const std::vector<std::string>& dests, std::string_view selfName,
                             const std::function<void(const std::string& dest)>& installed);
