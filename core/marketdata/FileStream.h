#pragma once
// A file stream with the open and sharing modes of the store's files. Sharing is kept between
// opens of one file (in this process and others) with flock: an open that denies writing to
// others, or asks for writing, conflicts with the opens it would conflict with on the system the
// files come from, as far as a shared/exclusive lock can say it:
//   share exclusive, compat or deny read -> exclusive lock;
//   deny write -> exclusive lock when writing, shared lock when only reading;
//   deny none  -> no lock.
// A conflicting open fails with EFOpenError, at once or after the wait SetFileLockWait sets.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;  // create anew (an existing file is emptied), read and write

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Creates an empty file when none exists (an existing one is left as it is); EFCreateError when it
// cannot be created.
void CreateEmptyFile(const std::string& AFileName);

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// How long an open waits for a conflicting open's lock to go before it fails (zero, the default:
// it fails at once); answers the wait before. A program sets it while it opens its store at
// start (TFileLockWait): the system may let go of a killed predecessor's last file mappings, and
// so of their locks, a moment after that process has been reaped.
std::chrono::milliseconds SetFileLockWait(std::chrono::milliseconds AWait) noexcept;
// The wait the programs set while they open their store.
constexpr std::chrono::milliseconds kStoreFileLockWait{3000};

// The lock wait for the lifetime of the object; the wait before comes back after it.
class TFileLockWait {
public:
    explicit TFileLockWait(std::chrono::milliseconds AWait) : FBefore(SetFileLockWait(AWait)) {}
    ~TFileLockWait() { SetFileLockWait(FBefore); }
    TFileLockWait(const TFileLockWait&) = delete;
    TFileLockWait& operator=(const TFileLockWait&) = delete;

private:
    std::chrono::milliseconds FBefore;
};

class TFileStream {
public:
    // EFOpenError / EFCreateError when the file cannot be opened or created, or is held by a
    // conflicting open.
    TFileStream(const std::string& AFileName, uint16_t AMode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& FileName() const noexcept { return fileName_; }
    int Handle() const noexcept { return fd_; }
    bool CanWrite() const noexcept { return writable_; }

    int64_t Size() const;
    void SetSize(int64_t ASize);  // EWriteError on failure
    int64_t Position() const noexcept { return pos_; }
    void SetPosition(int64_t APos) noexcept { pos_ = APos < 0 ? 0 : APos; }
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin);

    // Bytes actually moved (fewer at the end of the file); the position advances by them.
    size_t Read(void* ABuffer, size_t ACount);
    size_t Write(const void* ABuffer, size_t ACount);
    // All or an exception: EReadError "Stream read error", EWriteError "Stream write error".
    void ReadBuffer(void* ABuffer, size_t ACount);
    void WriteBuffer(const void* ABuffer, size_t ACount);

private:
    std::string fileName_;
    int fd_ = -1;
    bool writable_ = false;
    int64_t pos_ = 0;
};
