/*
 * Keeps one file per stock, a header followed by fixed-size records, and runs the day and
 * big-order kinds through the same append and header code. A call checks the code, takes the
 * manager's lock for threads, then opens a StockFile whose flock covers other processes and ends
 * with the call. Writers put the records down first and the header that counts them last. What an
 * existing header claims is compared with the file size before a write position or a buffer size
 * is derived from it.
 */
#include "stkDayFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "FileStream.h"
#include "programPath.h"
#include "storeCrashPoint.h"

namespace fs = std::filesystem;

// Both record kinds begin with their date: appends compare it without knowing the kind.
static_assert(offsetof(TstkDayRec, FDate) == 0 && offsetof(TstkIlvoDataDay, FDate) == 0);

namespace {

// Also the position of record 0: record i starts at kHead + i * record size. With the 149-byte
// header and 20-byte records, record 2 starts at 189.
constexpr uint32_t kHead = sizeof(TstkDataHeaderFull);

// The ranges are spelled out because isalnum depends on the locale and is undefined for negative
// char values.
bool isAsciiAlnum(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ".day", ".ivd": a dot and one to eight letters or digits.
bool isPlainExtension(std::string_view AExt) noexcept {
    // The length is tested first so that AExt[0] exists. ".a" passes, "." does not.
    if (AExt.size() < 2 || AExt.size() > 9 || AExt[0] != '.') return false;
    for (char c : AExt.substr(1))
        if (!isAsciiAlnum(c)) return false;
    // Neither a second dot nor a slash can get here, so the extension cannot turn a file name into
    // a path.
    return true;
}

// The record may lie in a byte buffer at any alignment, so the date is copied out instead of read
// through a cast pointer.
uint32_t dateOf(const uint8_t* ARecord) noexcept {
    uint32_t d;
    std::memcpy(&d, ARecord, sizeof d);
    return d;
}

// The records a per-stock file holds: Count when the header is one this format writes and
// agrees with the size; otherwise every whole record present, so nothing stored is overwritten
// on the word of a damaged header.
uint64_t storedRecords(const TstkDataHeaderFull& h, uint64_t fileSize, uint32_t recSize) noexcept {
    // The division drops a partial record at the end: 215 bytes with 20-byte records give 66 / 20
    // = 3.
    const uint64_t present = fileSize >= kHead ? (fileSize - kHead) / recSize : 0;
    // A Count below the records present is accepted, since WriteStockBatch leaves uncounted bytes
    // behind. Len is compared in 64 bits, so a product that wraps cannot match. With 3 records of
    // 20 bytes present, Count 2 and Len 40 give 2, while Count 9 gives 3.
    const bool trusted =
        h.DataPos == kHead && h.Count <= present && uint64_t(h.Len) == uint64_t(h.Count) * recSize;
    return trusted ? h.Count : present;
}

// One per-stock file, open for the length of one call. Between processes the opens keep the
// sharing rules of these files with flock: a writer excludes every other open, readers share.
// The exact name is tried first; only when it is missing is the folder searched for the same
// name in another spelling (a file written by an older program), so a new file never gets a
// second spelling beside an old one.
class StockFile {
public:
    // The descriptor has one owner; a copy would close it twice. Deleting the copy also leaves no
    // move, which is why openRead fills an object the caller supplies.
    StockFile(const StockFile&) = delete;
    StockFile& operator=(const StockFile&) = delete;
    ~StockFile() {
        // Closing also releases the flock, so the object's lifetime is the time other processes
        // are kept out.
        if (fd_ >= 0) ::close(fd_);
    }

    // For reading: False when the file is missing, is not a regular file or cannot be opened.
    static bool openRead(const std::string& AFolder, const std::string& AName, StockFile& AFile) {
        // AFile must be newly constructed: open sets the descriptor without closing an earlier
        // one.
        return AFile.open(AFolder, AName, false);
    }
    // For writing, created when missing. EFOpenError / EFCreateError when that fails.
    StockFile(const std::string& AFolder, const std::string& AName) { open(AFolder, AName, true); }
    StockFile() = default;

    int64_t size() const noexcept { return size_; }
    const std::string& path() const noexcept { return path_; }

    // All of ALen bytes, or False.
    bool readAt(int64_t APos, void* ABuf, size_t ALen) const noexcept {
        return bufferfile::preadAll(fd_, APos, ABuf, ALen);
    }
    // For callers that report a short file by exception; those that answer False use readAt.
    void mustReadAt(int64_t APos, void* ABuf, size_t ALen) const {
        if (!readAt(APos, ABuf, ALen)) throw EReadError("Stream read error");
    }
    void writeAt(int64_t APos, const void* ABuf, size_t ALen) {
        if (!bufferfile::pwriteAll(fd_, APos, ABuf, ALen)) throw EWriteError("Stream write error");
        // Follows the end of the file without another fstat. A write inside the file leaves it
        // alone; appendRecords relies on this value to decide whether to truncate.
        size_ = std::max(size_, APos + int64_t(ALen));
    }
    void truncate(int64_t ASize) {
        if (::ftruncate(fd_, ASize) != 0) throw EWriteError("Stream write error");
        size_ = ASize;
    }

private:
    bool open(const std::string& AFolder, const std::string& AName, bool AWrite) {
        path_ = AFolder + AName;
        const int mode = (AWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
        fd_ = ::open(path_.c_str(), mode);
        // Only a missing name starts the folder search. Other errors, such as denied access, go
        // straight to fail.
        if (fd_ < 0 && errno == ENOENT) {
            const std::string other = platform::resolvePath(AFolder, AName).string();
            // A different path means the file exists in another spelling. It is opened without
            // O_CREAT, so if it has vanished meanwhile the open fails and no file is created under
            // that spelling.
            if (other != path_) {
                path_ = other;
                fd_ = ::open(path_.c_str(), mode);
            } else if (AWrite) {
                // Without O_EXCL, a file that another process creates just before this call is
                // opened, not treated as an error.
                fd_ = ::open(path_.c_str(), mode | O_CREAT, 0644);
            }
        }
        if (fd_ < 0) return fail(AWrite, errno);
        struct stat st {};
        // A directory can be opened with O_RDONLY, so the type has to be checked here. Anything
        // that is not a regular file is reported as EISDIR.
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return fail(AWrite, EISDIR);
        size_ = st.st_size;
        int rc;
        // LOCK_NB makes a conflict fail at once with EWOULDBLOCK instead of waiting for the other
        // process. Only an interruption by a signal is retried.
        do rc = ::flock(fd_, (AWrite ? LOCK_EX : LOCK_SH) | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) return fail(AWrite, errno);
        return true;
    }
    // AErr is passed in because close may change errno. The close is needed here: when the writing
    // constructor throws, the destructor does not run and the descriptor would leak. Setting fd_
    // to -1 keeps the destructor from closing it again after a failed read open.
    bool fail(bool AWrite, int AErr) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!AWrite) return false;
        const std::string why =
            AErr == EWOULDBLOCK ? "The file is in use by another open" : std::strerror(AErr);
        // path_ is the spelling tried last, which may differ from the name asked for.
        throw EFOpenError("Cannot open file \"" + path_ + "\". " + why);
    }

    int fd_ = -1;
    int64_t size_ = 0;
    std::string path_;
};

// The crash point "<kind>:<moment>" of a per-stock file named code + "." + kind.
void reachedStock(std::string_view AName, const char* AMoment) noexcept {
    // Leaves before a string is built, so an unarmed run pays only for this test.
    if (!storecrash::Armed()) return;
    const size_t dot = AName.rfind('.');
    // Building the string can throw, and an exception leaving a noexcept function would end the
    // process.
    try {
        // "600000.day" with "records" gives "day:records"; a name without a dot is used whole.
        storecrash::Reached(std::string(AName.substr(dot == std::string_view::npos ? 0 : dot + 1)) + ":" +
                            AMoment);
    } catch (...) {
    }
}

// The append of both kinds. AIndex -1: after the last record, replacing it when the first new
// record has its date, refusing (False) an older one. The header then says Count = first
// written position + ACount, and the file ends there.
bool appendRecords(const std::string& AFolder, const std::string& AName, uint8_t AMarket,
                   const uint8_t* AData, uint32_t ARecSize, int AIndex, int ACount) {
    // The caller holds the write lock and guarantees ACount of at least 1, because the dates of
    // the first and the last new record are read below.
    StockFile f(AFolder, AName);
    const int64_t size = f.size();

    TstkDataHeaderFull h{};
    if (size >= kHead)
        f.mustReadAt(0, &h, kHead);
    else
        f.writeAt(0, &h, kHead);
    // Uses the size from before the header was written, so a new or too short file counts as
    // holding no records.
    const uint64_t stored = size >= kHead ? storedRecords(h, uint64_t(size), ARecSize) : 0;

    uint64_t pos;
    if (AIndex >= 0) {
        pos = uint64_t(AIndex);
    } else if (stored > 0) {
        uint8_t last[64];
        static_assert(sizeof(TstkDayRec) <= sizeof last && sizeof(TstkIlvoDataDay) <= sizeof last);
        f.mustReadAt(int64_t(kHead + (stored - 1) * ARecSize), last, ARecSize);
        // Dates are yyyymmdd numbers, so integer order is date order. With 3 stored records ending
        // at 20240105, a first date of 20240105 gives position 2, 20240108 gives 3 and 20240104 is
        // refused. Only the first new record is compared; the caller supplies the rest in
        // ascending order.
        const uint32_t lastDate = dateOf(last), firstDate = dateOf(AData);
        if (firstDate < lastDate) return false;
        pos = firstDate == lastDate ? stored - 1 : stored;
    } else {
        pos = 0;
    }
    const uint64_t count = pos + uint64_t(ACount);
    // For AIndex -1 the position is known only now, so the callers' own range check cannot replace
    // this one.
    if (count > uint64_t(MAX_STOCK_FILE_RECORDS)) return false;

    // Records go before the header: if the process stops between the two writes, the old Count
    // does not yet include records added at the end.
    f.writeAt(int64_t(kHead + pos * ARecSize), AData, size_t(ACount) * ARecSize);
    reachedStock(AName, "records");

    // Header fields not assigned here, such as CheckVal, keep what the file had.
    h.Version = 1;
    h.FileType = 4;
    h.DataPos = kHead;
    h.MarketID = AMarket;
    // The last new record supplies the date, which GetLastDate later reports without reading any
    // record.
    h.Date = dateOf(AData + size_t(ACount - 1) * ARecSize);
    h.Count = static_cast<uint32_t>(count);
    // Fits 32 bits: at most 1,000,000 records of at most 64 bytes each.
    h.Len = static_cast<uint32_t>(count * ARecSize);
    f.writeAt(0, &h, kHead);
    reachedStock(AName, "header");

    // Records after the new end were dropped by this write: the file ends with its content.
    const int64_t end = int64_t(kHead + count * ARecSize);
    // Cutting comes after the header, so a stop in between leaves only extra bytes that Count
    // excludes. With 5 records of 20 bytes, writing 2 at index 1 gives Count 3 and an end at 149 +
    // 60 = 209.
    if (f.size() > end) f.truncate(end);
    return true;
}

// Opens a stock's file for reading and reads its header; False when it is missing, cannot be
// opened or is shorter than a header.
bool openWithHeader(const std::string& AFolder, const std::string& AName, StockFile& AFile,
                    TstkDataHeaderFull& AHead) {
    // The tests run left to right: the header is read only from an open file long enough to hold
    // it.
    return StockFile::openRead(AFolder, AName, AFile) && AFile.size() >= kHead &&
           AFile.readAt(0, &AHead, kHead);
}

std::string folderOf(const std::string& ADayPath) {
    std::string p = bufferfile::resolveStoreFile(ADayPath);
    std::error_code ec;
    // The test itself does not throw, but a folder that cannot be created raises filesystem_error
    // and so fails the manager's constructor.
    if (!fs::is_directory(p, ec)) fs::create_directories(p);
    // File paths are made by plain concatenation of folder and name, so the separator must already
    // be there.
    if (p.empty() || (p.back() != '/' && p.back() != '\\')) p += '/';
    return p;
}

// One start sequence for the five buffer file types: hand over the index, then Init, then
// BuildIndex.
template <class F>
void initBufferFile(F& AFile, TstkQuickIndex* AIndex) {
    AFile.SetIndex(AIndex);
    AFile.Init(0);
    AFile.BuildIndex(false);
}

}  // namespace

// "600000" passes; "60000" and "60/000" do not. With no dot or slash possible, the code stays a
// single name inside the folder.
bool IsPlainStockCode(std::string_view ACode) noexcept {
    if (ACode.size() != 6) return false;
    for (char c : ACode)
        if (!isAsciiAlnum(c)) return false;
    return true;
}

// Dots are refused as well, so "." and ".." cannot pass as folder names.
bool IsPlainFolderName(std::string_view AName) noexcept {
    if (AName.empty() || AName.size() > 32) return false;
    for (char c : AName)
        if (!isAsciiAlnum(c) && c != '_' && c != '-') return false;
    return true;
}

// ---- TCachedFileManager ----------------------------------------------------------------------

TCachedFileManager::TCachedFileManager(const std::string& ADayPath) : FCachePath(folderOf(ADayPath)) {}

std::string TCachedFileManager::checkedName(std::string_view ACode, std::string_view AExt) {
    if (!IsPlainStockCode(ACode)) {
        std::string shown;
        // Keeps the message short and printable: at most 32 characters, with control and non-ASCII
        // bytes shown as '?'. Bytes from 0x80 up fail the test whether char is signed or not.
        for (char c : ACode.substr(0, 32)) shown += (c >= ' ' && c < 0x7F) ? c : '?';
        throw EInvalidStockCode("股票代码无效: \"" + shown + "\"");
    }
    // EInvalidStockCode derives from this type, so a handler for std::invalid_argument catches
    // both failures.
    if (!isPlainExtension(AExt)) throw std::invalid_argument("invalid file extension");
    return std::string(ACode) + std::string(AExt);
}

std::string TCachedFileManager::StockFileName(std::string_view ACode, std::string_view AExt) const {
    return platform::resolvePath(FCachePath, checkedName(ACode, AExt)).string();
}

bool TCachedFileManager::ReadFile(std::string_view AName, std::vector<uint8_t>& ABytes) {
    ABytes.clear();
    // The first dot splits the name, so "600000.day.bak" leaves ".day.bak", which the extension
    // check refuses for its second dot.
    const size_t dot = AName.find('.');
    if (dot == std::string_view::npos || !IsPlainStockCode(AName.substr(0, dot)) ||
        !isPlainExtension(AName.substr(dot)))
        return false;
    TReadLock<TCachedFileManager> lock(*this);
    StockFile f;
    if (!StockFile::openRead(FCachePath, std::string(AName), f)) return false;
    ABytes.resize(size_t(f.size()));
    // A read that comes up short clears the buffer, so False never comes with partial bytes.
    if (!f.readAt(0, ABytes.data(), ABytes.size())) {
        ABytes.clear();
        return false;
    }
    return true;
}

bool TCachedFileManager::StockExists(std::string_view ACode, std::string_view AExt) const {
    // Tested first because StockFileName would raise for such a code, while this question is
    // answered with False.
    if (!IsPlainStockCode(ACode)) return false;
    std::error_code ec;
    // With ec given, a missing or inaccessible file is False instead of an exception.
    return fs::is_regular_file(StockFileName(ACode, AExt), ec);
}

bool TCachedFileManager::ReadStockHeader(std::string_view ACode, std::string_view AExt,
                                         TstkDataHeaderFull& AHead) {
    // Answers False for a bad code before checkedName could raise; a malformed extension still
    // raises.
    if (!IsPlainStockCode(ACode)) return false;
    TReadLock<TCachedFileManager> lock(*this);
    StockFile f;
    return openWithHeader(FCachePath, checkedName(ACode, AExt), f, AHead);
}

bool TCachedFileManager::StockLastDate(std::string_view ACode, std::string_view AExt, uint32_t& ADate,
                                       uint32_t& ACount) {
    TstkDataHeaderFull h;
    // On False the caller's ADate and ACount stay as they were. On True they are the header's own
    // values, not compared with the file size.
    if (!ReadStockHeader(ACode, AExt, h)) return false;
    ADate = h.Date;
    ACount = h.Count;
    return true;
}

bool TCachedFileManager::AppendStockRecords(std::string_view ACode, std::string_view AExt, uint8_t AMarket,
                                            const void* AData, uint32_t ARecSize, int AIndex, int ACount) {
    // The name is checked before the lock is taken, so a bad code raises without waiting for other
    // threads.
    const std::string name = checkedName(ACode, AExt);
    TWriteLock<TCachedFileManager> lock(*this);
    return appendRecords(FCachePath, name, AMarket, static_cast<const uint8_t*>(AData), ARecSize, AIndex,
                         ACount);
}

// Unlike the day files' append, a record with the date already stored is dropped, not replaced,
// and the file is never truncated.
bool TCachedFileManager::AppendStockRecord(std::string_view ACode, std::string_view AExt, const void* ARec,
                                           uint32_t ARecSize, const TstkDataHeaderFull& AFreshHead) {
    const std::string name = checkedName(ACode, AExt);
    TWriteLock<TCachedFileManager> lock(*this);
    StockFile f(FCachePath, name);
    const int64_t size = f.size();
    // Stays in use only for a missing or too short file; otherwise the stored header replaces it.
    // For a new file, AFreshHead.Date is therefore the date the record must exceed.
    TstkDataHeaderFull h = AFreshHead;
    uint64_t stored = 0;
    if (size >= kHead) {
        f.mustReadAt(0, &h, kHead);
        stored = storedRecords(h, uint64_t(size), ARecSize);
    } else {
        // Written before the date test, so a new file has its header even when the record is then
        // refused.
        f.writeAt(0, &h, kHead);
    }
    const uint32_t date = dateOf(static_cast<const uint8_t*>(ARec));
    if (date <= h.Date || stored + 1 > uint64_t(MAX_STOCK_FILE_RECORDS)) return false;
    // After the records present: a damaged header never moves the write over stored ones.
    f.writeAt(int64_t(kHead + stored * ARecSize), ARec, ARecSize);
    reachedStock(name, "records");
    h.DataPos = kHead;
    // Counts from the stored records, not from the old Count: if a header says 9 where 3 are
    // present, the new record becomes the fourth and Count becomes 4.
    h.Count = static_cast<uint32_t>(stored + 1);
    h.Len = static_cast<uint32_t>((stored + 1) * ARecSize);
    h.Date = date;
    f.writeAt(0, &h, kHead);
    reachedStock(name, "header");
    return true;
}

// Sets the stored content to end at AIndex + ACount. ACount 0 is valid and needs no data: it only
// lowers or keeps Count and updates Date and CheckVal.
bool TCachedFileManager::WriteStockBatch(std::string_view ACode, std::string_view AExt, int AIndex,
                                         int ACount, const void* AData, uint32_t ARecSize, uint32_t ADate,
                                         uint32_t ACheckVal) {
    const std::string name = checkedName(ACode, AExt);
    // The sum is formed in 64 bits, because two large int values could overflow before the
    // comparison.
    if (AIndex < 0 || ACount < 0 || (ACount > 0 && !AData) ||
        int64_t(AIndex) + ACount > MAX_STOCK_FILE_RECORDS)
        return false;
    TWriteLock<TCachedFileManager> lock(*this);
    StockFile f(FCachePath, name);
    const int64_t size = f.size();
    TstkDataHeaderFull h{};
    h.DataPos = kHead;
    uint64_t stored = 0;
    if (size >= kHead) {
        f.mustReadAt(0, &h, kHead);
        stored = storedRecords(h, uint64_t(size), ARecSize);
    }
    // AIndex equal to stored appends, and a smaller one overwrites from there.
    if (uint64_t(AIndex) > stored) {
        if (size < kHead) f.writeAt(0, &h, kHead);  // a new file still gets its header
        return false;
    }
    // With 5 records stored, 2 written at index 1 give Count 3; the bytes of the last 2 old
    // records remain in the file.
    const uint64_t count = uint64_t(AIndex) + uint64_t(ACount);
    // In a newly created file this write skips over the header, whose bytes read as zero until it
    // is written below, so Count is 0 until then.
    if (ACount > 0) f.writeAt(int64_t(kHead + uint64_t(AIndex) * ARecSize), AData, size_t(ACount) * ARecSize);
    reachedStock(name, "records");
    h.DataPos = kHead;
    h.Count = static_cast<uint32_t>(count);
    h.Len = static_cast<uint32_t>(count * ARecSize);
    // Taken from the caller, not from the records. AppendStockRecord later accepts only dates
    // after this one.
    h.Date = ADate;
    h.CheckVal = ACheckVal;
    f.writeAt(0, &h, kHead);
    reachedStock(name, "header");
    return true;
}

bool TCachedFileManager::ReadStockRecords(std::string_view ACode, std::string_view AExt, uint32_t ARecSize,
                                          TstkDataHeaderFull& AHead, std::vector<uint8_t>& ABytes,
                                          bool AShortIsError) {
    ABytes.clear();
    const std::string name = checkedName(ACode, AExt);
    TReadLock<TCachedFileManager> lock(*this);
    StockFile f;
    if (!StockFile::openRead(FCachePath, name, f)) return false;
    if (f.size() < kHead) {
        if (AShortIsError) throw EReadError("Stream read error");
        return false;
    }
    f.mustReadAt(0, &AHead, kHead);
    // The length comes from Count, not from the header's Len, and in 64 bits so that a large Count
    // cannot wrap and slip under the size check.
    const uint64_t len = uint64_t(AHead.Count) * ARecSize;
    // Checked before anything is allocated: a damaged Count must not size the buffer.
    if (AHead.Count > uint64_t(MAX_STOCK_FILE_RECORDS) || kHead + len > uint64_t(f.size()))
        throw EReadError("Stream read error");
    ABytes.resize(size_t(len));
    // An empty vector's data() may be null, so no read is made for zero records.
    if (len != 0) f.mustReadAt(kHead, ABytes.data(), size_t(len));
    return true;
}

void TCachedFileManager::DeleteStockFile(std::string_view ACode, std::string_view AExt) {
    // Resolves the existing spelling, so a file stored as 600000.DAY is found for ".day" too.
    const std::string name = StockFileName(ACode, AExt);
    TWriteLock<TCachedFileManager> lock(*this);
    std::error_code ec;
    // The test keeps a folder of that name from being removed. A failed removal raises
    // filesystem_error.
    if (fs::is_regular_file(name, ec)) fs::remove(name);
}

// ---- TCachedFile_DayData ---------------------------------------------------------------------

TCachedFile_DayData::TCachedFile_DayData(uint8_t AMarket, const std::string& ADetailFile,
                                         const std::string& AClientDetailFile, const std::string& AMinuteFile,
                                         const std::string& ADayPath, TstkQuickIndex* AIndex)
    : TCachedFileManager(ADayPath) {
    // An empty name leaves the pointer null, and Detail() then returns null; ClientDetail()
    // behaves the same way below.
    if (!ADetailFile.empty()) {
        FDetail = std::make_unique<TBufferFile_Detail>(AMarket, ADetailFile);
        initBufferFile(*FDetail, AIndex);
    }
    if (!AClientDetailFile.empty()) {
        FClientDetail = std::make_unique<TBufferFile_ClientDetail>(AMarket, ADayPath, AClientDetailFile);
        initBufferFile(*FClientDetail, AIndex);
    }
    FMinutes = std::make_unique<TBufferFile_MinuteKData>(AMarket, AMinuteFile);
    initBufferFile(*FMinutes, AIndex);
}

// Fixes the closing order to that of creation. Left to the members, destruction would run against
// their declaration order and start with the minutes.
TCachedFile_DayData::~TCachedFile_DayData() {
    FDetail.reset();
    FClientDetail.reset();
    FMinutes.reset();
}

bool TCachedFile_DayData::Append(std::string_view ACode, uint8_t AMarket, const TstkDayRec* ADayData,
                                 int AIndex, int ACount) {
    // Comes before the pointer check, so no records with a null pointer is still a success.
    if (ACount == 0) return true;
    if (ACount < 0 || !ADayData || AIndex < -1 || int64_t(AIndex) + ACount > MAX_STOCK_FILE_RECORDS)
        return false;
    const TstkDayRec& first = ADayData[0];
    // Looks at the first bar only; the others are stored as given.
    if (first.Open == 0 || first.High == 0 || first.Low == 0 || first.Close == 0) return false;
    return AppendStockRecords(ACode, ".day", AMarket, ADayData, sizeof(TstkDayRec), AIndex, ACount);
}

bool TCachedFile_DayData::Append(const TstkDetailRec& ADetail, uint32_t ADate, uint8_t AMarket) {
    const TstkDayRec bar = TstkDayRec::Create(ADate, ADetail.Open, ADetail.High, ADetail.Low, ADetail.Close,
                                              ADetail.Volume, ADetail.Amount);
    // Index -1 lets this be repeated during a day: a second quote with the same ADate replaces
    // that day's bar. A quote with a zero price is refused by the called Append.
    return Append(ADetail.Code.ToString(), AMarket, &bar, -1, 1);
}

bool TCachedFile_DayData::Exists(std::string_view ACode) const {
    return StockExists(ACode, ".day");
}

bool TCachedFile_DayData::GetLastDate(std::string_view ACode, uint32_t& ADate, uint32_t& ACount) {
    return StockLastDate(ACode, ".day", ADate, ACount);
}

bool TCachedFile_DayData::ReadFile(std::string_view ACode, TstkDataHeaderFull& AHead) {
    return ReadStockHeader(ACode, ".day", AHead);
}

// Unlike ReadByCode of the big-order files, a file too short for its header's numbers gives False
// here, not an exception.
bool TCachedFile_DayData::ReadFile(std::string_view ACode, TstkDataHeaderFull& AHead,
                                   std::vector<TstkDayRec>& ABuffer) {
    ABuffer.clear();
    if (!IsPlainStockCode(ACode)) return false;
    TReadLock<TCachedFileManager> lock(*this);
    StockFile f;
    if (!openWithHeader(FCachePath, std::string(ACode) + ".day", f, AHead)) return false;
    const int64_t size = f.size();
    const uint64_t len = AHead.Len, bars = AHead.Count;
    // Len may be smaller than Count bars: with Count 3 and Len of two bars, the vector gets three
    // and the last keeps its initial value. The limit on Count bounds the allocation, which Len
    // alone would not.
    if (len > bars * sizeof(TstkDayRec) || kHead + len > uint64_t(size) ||
        bars > uint64_t(MAX_STOCK_FILE_RECORDS))
        return false;
    ABuffer.resize(size_t(bars));
    if (len != 0 && !f.readAt(kHead, ABuffer.data(), size_t(len))) {
        ABuffer.clear();
        return false;
    }
    return true;
}

// ---- TCachedFile_IlvoDataDay -----------------------------------------------------------------

TCachedFile_IlvoDataDay::TCachedFile_IlvoDataDay(uint8_t AMarket, const std::string& AIlvoFile,
                                                 const std::string& AMinFile, const std::string& ADayPath,
                                                 TstkQuickIndex* AIndex)
    : TCachedFileManager(ADayPath) {
    FIlvoMinutes = std::make_unique<TBufferFile_IlvoDataMinute>(AMarket, AMinFile);
    initBufferFile(*FIlvoMinutes, AIndex);
    FIlvoDetail = std::make_unique<TBufferFile_IlvoDetail>(AMarket, AIlvoFile);
    initBufferFile(*FIlvoDetail, AIndex);
}

// Closes in the reverse of the creation order: the totals first, then the minutes.
TCachedFile_IlvoDataDay::~TCachedFile_IlvoDataDay() {
    FIlvoDetail.reset();
    FIlvoMinutes.reset();
}

bool TCachedFile_IlvoDataDay::Append(std::string_view ACode, uint8_t AMarket,
                                     const TstkIlvoDataDay& ALastData, const TstkIlvoDataDay* ADayData,
                                     int AIndex, int ACount) {
    // The count is checked before the first record is looked at: with none there is nothing to read.
    if (ACount < 1 || !ADayData || AIndex < -1 || int64_t(AIndex) + ACount > MAX_STOCK_FILE_RECORDS)
        return false;
    // Buys is the only field tested here; the overload below also refuses a record whose Sells is
    // 0.
    if (ADayData[0].Buys == 0) return false;
    return AppendStockRecords(ACode, ".ivd", AMarket, ADayData, sizeof(TstkIlvoDataDay), AIndex, ACount);
}

bool TCachedFile_IlvoDataDay::Append(const TstkIlvoDataMinuteDatas& ADetail, uint32_t ADate, uint8_t AMarket,
                                     const TstkIlvoDataDay& ALastData) {
    const TstkIlvoDataDay rec =
        TstkIlvoDataDay::Create(ADate, ADetail.BigBuy, ADetail.BigSell, ADetail.AllBuy, ADetail.AllSell);
    if (rec.Buys == 0 || rec.Sells == 0) return false;
    // Index -1 makes a repeated call for the same date replace that day's record.
    return Append(ADetail.Code.ToString(), AMarket, ALastData, &rec, -1, 1);
}

bool TCachedFile_IlvoDataDay::Exists(std::string_view ACode) const {
    return StockExists(ACode, ".ivd");
}

bool TCachedFile_IlvoDataDay::GetLastDate(std::string_view ACode, uint32_t& ADate, uint32_t& ACount) {
    return StockLastDate(ACode, ".ivd", ADate, ACount);
}

bool TCachedFile_IlvoDataDay::ReadByCode(std::string_view ACode, TstkDataHeaderFull& AHead) {
    return ReadStockHeader(ACode, ".ivd", AHead);
}

bool TCachedFile_IlvoDataDay::ReadByCode(std::string_view ACode, TstkDataHeaderFull& AHead,
                                         std::vector<TstkIlvoDataDay>& ABuff) {
    ABuff.clear();
    if (!IsPlainStockCode(ACode)) return false;
    TReadLock<TCachedFileManager> lock(*this);
    StockFile f;
    if (!openWithHeader(FCachePath, std::string(ACode) + ".ivd", f, AHead)) return false;
    const int64_t size = f.size();
    // Widened before multiplying, so a large Count cannot wrap. Count 3 needs 149 + 60 = 209
    // bytes, and a shorter file raises, while a missing one gives False.
    const uint64_t len = uint64_t(AHead.Count) * sizeof(TstkIlvoDataDay);
    // Checked before anything is allocated: a damaged Count must not size the buffer.
    if (kHead + len > uint64_t(size)) throw EReadError("Stream read error");
    ABuff.resize(AHead.Count);
    if (len != 0) f.mustReadAt(kHead, ABuff.data(), size_t(len));
    return true;
}
