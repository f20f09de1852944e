#pragma once
// The buffer-file family: the memory-mapped record files of the store (code tables, quotes,
// minutes, big orders, sectors). Each file is the 149-byte header followed by fixed records of
// one kind. A writer fills the in-memory buffer and writes it whole under the file's write lock;
// the market's quick index points straight at the records inside the mapped view, so a record is
// found by its numeric code without a search.
//
// Three layers: TBufferFileTemp<T> (name and buffer), TBufferFileTemp_MREW<T, H> (the mapped
// file, its lock, the size check that recreates it, raw view access) and TBufferFileHQ<T>
// (market, header writer, quick index). The concrete kinds live in stkRealtimeFiles.h.
//
// Locks: callers hold the file's write lock around whole writes, WriteHead and BuildIndex, and
// its read lock around by-code reads and direct use of Data/Head. BuildIndex takes the quick
// index's write lock inside the file's (the only order). ReadBuffer(APos, ...) alone locks itself.
//
// The quick index must outlive every file that indexes into it: a file clears its pointers in
// the index when it is destroyed.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FileStream.h"
#include "MREWSync.h"
#include "MemMap.h"
#include "stkQuickIndex.h"
#include "stkType.h"
#include "storeCrashPoint.h"

// A buffer file that cannot be (re)created and mapped, or a read or write outside its view.
class EBufferFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace bufferfile {

// The store's diagnostics ("BuffFile is ..." lines): handed to a receiver the program sets (the
// framework routes them into the daily log); none set, nothing is written. The receiver may be
// called from any thread that works on a file.
using TBuffFileLogProc = void (*)(std::string_view AText);
// Returns the previous receiver.
TBuffFileLogProc SetBuffFileLogProc(TBuffFileLogProc AProc) noexcept;
bool BuffFileLogging() noexcept;
void LogReset(size_t ACount, const std::string& AFile);
void LogResized(size_t ACount, uint64_t ASize, const std::string& AFile);
void LogBuildIndex(int64_t AMilliseconds, const std::string& AFile);
// A file that follows a market's code table took the day's code list, with why.
void LogSetUp(size_t ACount, uint32_t ADate, const std::string& AFile, const std::string& AWhy);
// A store file that exists but could not be opened or mapped (in use by another open, no
// permission): it is left as it is, never judged by what could not be read.
void LogCannotOpen(const std::string& AFile);

// Why a store file of ASize bytes, whose records are ARecSize bytes, disagrees with its header
// AHead (null: shorter than a header); empty when it agrees, or when the header was never written
// (all of Count, Len and DataPos 0: a file made before its first whole write). ACheckLen: Len
// must be Count records too (the minute kinds load their records whatever Len says).
std::string headerDisagreement(uint64_t ASize, const TstkDataHeaderFull* AHead, uint64_t ARecSize,
                               bool ACheckLen = true);
// Sets a damaged store file aside (AFile.bad, .bad.2, ...: renamed, never deleted) and reports
// it in the log, with AWhy. False when it could not be renamed (also reported).
bool setAsideDamaged(const std::string& AFile, const std::string& AWhy);

// The path a store file is used under: each component that already exists under another
// spelling takes that spelling (data/ and Data/ are one folder); missing ones keep the given one.
std::string resolveStoreFile(const std::string& AFile);
// Creates the missing folders of AFile's folder.
void ensureParentDir(const std::string& AFile);

// Code text of a record's code field: TstkLCode up to its first NUL, TstkCode trimmed.
std::string codeText(const TstkLCode& ACode);
std::string codeText(const TstkCode& ACode);

// The quick-index key of a code text (TstkQuickIndex::CodeToKey), with the common short codes
// parsed inline: by-code reads are the store's hottest path.
inline bool codeKey(std::string_view ACode, uint32_t& AKey) noexcept {
    if (ACode.size() == 6) {
        // Six digits at once: every byte within '0'..'9', then pairs, then the three pairs.
        uint32_t head;
        uint16_t tail;
        std::memcpy(&head, ACode.data(), 4);  // two loads into registers: no store-forwarding stall
        std::memcpy(&tail, ACode.data() + 4, 2);
        const uint64_t v = head | (uint64_t(tail) << 32);
        constexpr uint64_t lo = 0x303030303030, high = 0x808080808080;
        if (((v + 0x464646464646) | (v - lo) | v) & high) return false;
        const uint64_t d = v - lo;
        const uint64_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FF00FF;
        AKey = uint32_t((pairs & 0xFF) * 10000 + ((pairs >> 16) & 0xFF) * 100 + ((pairs >> 32) & 0xFF));
        return true;
    }
    if (ACode.empty() || ACode.size() > 9) return TstkQuickIndex::CodeToKey(ACode, AKey);
    uint32_t v = 0;
    for (char c : ACode) {
        const unsigned d = static_cast<unsigned char>(c) - unsigned('0');
        if (d > 9) return false;
        v = v * 10 + d;
    }
    AKey = v;
    return true;
}

// All of ALen bytes at APos of the open file AFd (retrying short transfers), or False.
bool preadAll(int AFd, int64_t APos, void* ABuf, size_t ALen) noexcept;
bool pwriteAll(int AFd, int64_t APos, const void* ABuf, size_t ALen) noexcept;

[[noreturn]] void throwInitFailed(const std::string& AFile);
[[noreturn]] void throwReadFailed(const std::string& AFile, int64_t APos, uint64_t ALen, uint64_t ASize);
[[noreturn]] void throwWriteFailed(const std::string& AFile, int64_t APos, uint64_t ALen, uint64_t ASize);

}  // namespace bufferfile

// ---- TBufferFileTemp<T>: the file name and the in-memory records -----------------------------

template <class T>
class TBufferFileTemp {
public:
    using TRecord = T;

    explicit TBufferFileTemp(std::string AFile) : FFileName(std::move(AFile)) {}
    virtual ~TBufferFileTemp() = default;
    TBufferFileTemp(const TBufferFileTemp&) = delete;
    TBufferFileTemp& operator=(const TBufferFileTemp&) = delete;

    const std::string& FileName() const noexcept { return FFileName; }
    bool Initialized() const noexcept { return Finitialized; }

    // The market's shared quick index; assigned by the owner before BuildIndex, not owned.
    TstkQuickIndex* Index() const noexcept { return FIndex; }
    virtual void SetIndex(TstkQuickIndex* AIndex) noexcept { FIndex = AIndex; }

    int RecordCount() const noexcept { return static_cast<int>(FBuff.size()); }
    static constexpr uint32_t SizeTRec() noexcept { return sizeof(T); }
    uint64_t BuffLength() const noexcept { return uint64_t(FBuff.size()) * sizeof(T); }

    // The buffer the writer fills before it writes the file.
    std::span<T> Buff() noexcept { return FBuff; }
    std::span<const T> Buff() const noexcept { return FBuff; }
    T& Buff(int AIndex) { return FBuff.at(static_cast<size_t>(AIndex)); }

    virtual void InitFileHead() {}
    // Records keep their index; new ones are zero. A negative count empties the buffer.
    virtual void SetRecordCount(int ACount) {
        const size_t n = ACount < 0 ? 0 : static_cast<size_t>(ACount);
        if (n != FBuff.size()) FBuff.resize(n);
    }
    // Zeroes every record; the length stays.
    virtual void ResetBuffer() {
        std::fill(FBuff.begin(), FBuff.end(), T{});
        bufferfile::LogReset(FBuff.size(), FFileName);
    }
    virtual bool Init(uint32_t ASize) { return false; }
    virtual void WriteBuffer() = 0;
    virtual void WriteBuffer(uint32_t APos, const void* ABuf, uint32_t ABufLen) = 0;
    virtual void ReadBuffer(int64_t APosition, void* ABuf, uint32_t ABufLen) {}

protected:
    std::string FFileName;
    bool Finitialized = false;
    TstkQuickIndex* FIndex = nullptr;
    std::vector<T> FBuff;
};

// ---- TBufferFileTemp_MREW<T, H>: the mapped file and its lock --------------------------------

template <class T, class H>
class TBufferFileTemp_MREW : public TBufferFileTemp<T> {
    using Base = TBufferFileTemp<T>;

public:
    // Stores the name (under the spelling an existing file or folder has) and creates the
    // missing folders. Opens nothing.
    explicit TBufferFileTemp_MREW(const std::string& AFile)
        : Base(AFile.empty() ? AFile : bufferfile::resolveStoreFile(AFile)),
          FFile(this->FFileName, fmOpenReadWrite | fmShareDenyWrite, std::string()) {
        if (!this->FFileName.empty()) bufferfile::ensureParentDir(this->FFileName);
    }

    static constexpr uint32_t SizeTHead() noexcept { return sizeof(H); }

    void LockRead() { FMREW.BeginRead(); }
    void UnlockRead() { FMREW.EndRead(); }
    void LockWrite() { FMREW.BeginWrite(); }
    void UnlockWrite() { FMREW.EndWrite(); }

    // The mapped view, or null (also while not initialised).
    uint8_t* Data() const noexcept { return this->Finitialized ? FFile.Data() : nullptr; }
    // The mapped header; null without a view or when the view is shorter than a header.
    H* Head() const noexcept { return GetHead(); }
    virtual H* GetHead() const noexcept {
        uint8_t* d = Data();
        return d && FFile.Size() >= sizeof(H) ? reinterpret_cast<H*>(d) : nullptr;
    }
    // Bytes mapped; 0 without a view.
    uint32_t MappedSize() const noexcept { return FFile.Data() ? FFile.Size() : 0; }

    // Record Index inside the view when the whole record lies in it; null otherwise.
    T* GetRecords(int Index) const noexcept {
        uint8_t* d = Data();
        if (!d || Index < 0) return nullptr;
        const uint64_t ofs = sizeof(H) + uint64_t(Index) * sizeof(T);
        if (ofs + sizeof(T) > FFile.Size()) return nullptr;
        return reinterpret_cast<T*>(d + ofs);
    }

    // Creates the file when it is missing and maps it: ASize 0 at its present size (an empty
    // file cannot be mapped), otherwise at ASize bytes, extending it with zeros. Initialized
    // becomes True whatever the result.
    bool Init(uint32_t ASize) override {
        if (FFile.Data() || FFile.FileStream()) DropView();
        bool ok = false;
        try {
            CreateEmptyFile(this->FFileName);
            ok = FFile.OpenMapFile(ASize);
        } catch (const EStreamError&) {
            ok = false;
        }
        this->Finitialized = true;
        return ok;
    }

    // Recreates the file at exactly 149 + RecordCount x record size when the mapped size differs
    // (its records and header are gone; the buffer is what gets written next). True when it did.
    virtual bool CheckSize() {
        const uint64_t expected = sizeof(H) + this->BuffLength();
        if (expected > UINT32_MAX) bufferfile::throwInitFailed(this->FFileName);
        const bool differs = MappedSize() != expected;
        if (differs) FreeFile();
        if (!this->Finitialized && !this->Init(static_cast<uint32_t>(expected)))
            bufferfile::throwInitFailed(this->FFileName);
        if (differs) storecrash::ReachedFile(this->FFileName, "resized");
        return differs;
    }

    // Unmaps, closes and deletes the file.
    void FreeFile() {
        DropView();
        std::error_code ec;
        if (!this->FFileName.empty()) std::filesystem::remove(this->FFileName, ec);
        this->Finitialized = false;
    }

    // The whole buffer into the records of the file (the header is not touched).
    void WriteBuffer() override {
        CheckSize();
        WriteBuffer(sizeof(H), this->FBuff.data(), static_cast<uint32_t>(this->BuffLength()));
        storecrash::ReachedFile(this->FFileName, "records");
    }

    // ABufLen bytes to byte APos of the view; EBufferFileError when the range leaves the view.
    void WriteBuffer(uint32_t APos, const void* ABuf, uint32_t ABufLen) override {
        if (ABufLen == 0) return;
        uint8_t* d = FFile.Data();
        if (!d || uint64_t(APos) + ABufLen > FFile.Size())
            bufferfile::throwWriteFailed(this->FFileName, APos, ABufLen, MappedSize());
        std::memcpy(d + APos, ABuf, ABufLen);
    }

    // ABufLen bytes from byte APos of the view, under the read lock. Maps the file first when
    // nothing has (EBufferFileError "文件初始化异常" when that fails); EBufferFileError
    // "读文件异常 ..." when the range leaves the view.
    void ReadBuffer(int64_t APos, void* ABuf, uint32_t ABufLen) override {
        TReadLock<TBufferFileTemp_MREW> lock(*this);
        if (!this->Finitialized) {
            // Mapping changes the file object: only under the write lock.
            TWriteLock<TBufferFileTemp_MREW> wlock(*this);
            if (!this->Finitialized) {
                const uint64_t want = sizeof(H) + uint64_t(ABufLen);
                if (want > UINT32_MAX || !this->Init(static_cast<uint32_t>(want)))
                    throw EBufferFileError("文件初始化异常");
            }
        }
        const uint8_t* d = FFile.Data();
        if (!d || APos < 0 || uint64_t(APos) + ABufLen > FFile.Size())
            bufferfile::throwReadFailed(this->FFileName, APos, ABufLen, MappedSize());
        std::memcpy(ABuf, d + APos, ABufLen);
    }

    TMemMapFile& MapFile() noexcept { return FFile; }

protected:
    // Called before the view goes away: whatever points into it must be dropped first.
    virtual void ViewDropping() {}

    void DropView() {
        ViewDropping();
        FFile.FreeMapping();
    }

    TMultiReadExclusiveWriteSynchronizer FMREW;
    TMemMapFile FFile;
};

// ---- TBufferFileHQ<T>: market, header and the quick index ------------------------------------

template <class T>
class TBufferFileHQ : public TBufferFileTemp_MREW<T, TstkDataHeaderFull> {
    using Base = TBufferFileTemp_MREW<T, TstkDataHeaderFull>;

public:
    static constexpr uint32_t HeadSize = sizeof(TstkDataHeaderFull);
    static constexpr int NoIndexField = -1;

    TBufferFileHQ(uint8_t AMarketID, const std::string& AFile) : Base(AFile), FMarketID(AMarketID) {}
    // The view goes with the file: its entries' pointers go first.
    ~TBufferFileHQ() override { ClearIndexField(); }

    using Base::ReadBuffer;
    using Base::ResetBuffer;
    using Base::WriteBuffer;

    void SetIndex(TstkQuickIndex* AIndex) noexcept override {
        this->FIndex = AIndex;
        FIndexField = GetIndexPointer();
    }

    bool NeedRebuildIndex() const noexcept { return FNeedRebuildIndex; }
    // Whether the header's Len counts this kind's records (it is not read for the minute kinds).
    virtual bool LenIsKept() const noexcept { return true; }
    uint8_t MarketID() const noexcept { return FMarketID; }
    const std::string& IndexFile() const noexcept { return FIndexFile; }

    // Code text of mapped record Index; empty outside 0 .. RecordCount - 1 or the view.
    virtual std::string GetCodeByIndex(int Index) const { return std::string(); }
    // Which pointer of a quick-index entry this kind owns (a TQuickIndexField), or NoIndexField.
    virtual int GetIndexPointer() const = 0;

    // Day change: when a header is mapped and ADate is not its date, the buffer is zeroed and
    // the index is to be rebuilt.
    virtual void ResetBuffer(uint32_t ADate) {
        const TstkDataHeaderFull* h = this->Head();
        if (h && ADate != h->Date) {
            this->ResetBuffer();
            FNeedRebuildIndex = true;
        }
    }

    // Maps the file and, for ASize 0, loads its records: all of them when the header's Len is
    // Count x record size and the view holds them; otherwise the buffer stays zeroed and the
    // index is left alone until BuildIndex(True). The buffer never gets more records than the
    // view can hold, whatever Count says.
    //
    // A file whose size disagrees with its header (garbage, cut short, a count it cannot hold) is
    // set aside and reported, and the file opens as a missing one would: its data are then asked
    // for whole again, as on a first start. Records it cannot vouch for are never used.
    bool Init(uint32_t ASize) override {
        bool result = Base::Init(ASize);
        if (ASize == 0 && this->MappedSize() != 0) {
            const std::string why = bufferfile::headerDisagreement(
                this->MappedSize(), this->MappedSize() >= HeadSize ? this->Head() : nullptr, sizeof(T),
                LenIsKept());
            if (!why.empty()) {
                this->DropView();
                if (bufferfile::setAsideDamaged(this->FFileName, why)) result = Base::Init(0);
            }
        }
        const uint32_t size = this->MappedSize();
        if (ASize == 0 && size != 0) {
            if (size < HeadSize) {
                this->SetRecordCount(0);
                FNeedRebuildIndex = false;
            } else {
                const TstkDataHeaderFull* h = this->Head();
                const uint64_t count = h->Count;
                const uint64_t fit = (size - HeadSize) / sizeof(T);
                const uint64_t n = std::min(count, fit);
                this->SetRecordCount(static_cast<int>(n));
                if (n == count && uint64_t(h->Len) == count * sizeof(T)) {
                    if (n != 0)
                        std::memcpy(this->FBuff.data(), this->Data() + HeadSize, size_t(n) * sizeof(T));
                } else {
                    std::fill(this->FBuff.begin(), this->FBuff.end(), T{});
                    FNeedRebuildIndex = false;
                }
            }
            bufferfile::LogResized(this->FBuff.size(), size, this->FFileName);
        }
        return result;
    }

    // Points this kind's pointer of each record's entry at the record in the view. Runs when
    // ABulidNow, or when a rebuild is due and something is mapped. The kind's pointers of all
    // entries are cleared first, so a code that left the file keeps no pointer into it.
    virtual bool BuildIndex(bool ABulidNow) {
        if (!ABulidNow && !(FNeedRebuildIndex && this->MappedSize() != 0)) return false;
        const auto started = std::chrono::steady_clock::now();
        if (this->FIndex && FIndexField != NoIndexField) {
            TWriteLock<TstkQuickIndex> lock(*this->FIndex);
            const auto f = static_cast<TQuickIndexField>(FIndexField);
            this->FIndex->ClearField(f);
            const uint32_t slotCount = this->FIndex->SlotCount();
            for (int i = 0; i < this->RecordCount(); ++i) {
                T* rec = this->GetRecords(i);
                if (!rec) break;  // the rest lies past the view too
                uint32_t n;
                if (!bufferfile::codeKey(GetCodeByIndex(i), n) || n >= slotCount) continue;
                if (PQuickIndexRec e = this->FIndex->SlotOrAdd(n)) e->Set(f, rec);
            }
        }
        FNeedRebuildIndex = false;
        if (bufferfile::BuffFileLogging())
            bufferfile::LogBuildIndex(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count(),
                                      this->FFileName);
        return true;
    }

    // The FileType this kind writes into its header (1 in the generic).
    virtual uint32_t HeadFileType() const noexcept { return 1; }

    // The family's header fields with the kind's FileType. The other fields keep what they held.
    // The new header goes into the view with one copy, not field by field: a process killed in
    // between leaves the old header or the new one.
    virtual void WriteHead(uint32_t ADate, uint32_t ATime, TDateTime ADateTime, bool AIsClose) {
        TstkDataHeaderFull* mapped = this->Head();
        if (!mapped) return;
        TstkDataHeaderFull h;
        std::memcpy(static_cast<void*>(&h), mapped, sizeof h);
        h.Version = 1;
        h.FileType = HeadFileType();
        h.Len = static_cast<uint32_t>(this->BuffLength());
        h.DataPos = HeadSize;
        h.MarketID = FMarketID;
        h.HQDateTime = ADateTime;
        h.HQIsClosed = AIsClose;
        h.Date = ADate;
        h.Time = ATime;
        h.Count = static_cast<uint32_t>(this->RecordCount());
        std::memcpy(static_cast<void*>(mapped), &h, sizeof h);
        storecrash::ReachedFile(this->FFileName, "header");
    }

    // Whole write, then the index points into the (possibly new) view.
    void WriteBuffer() override {
        Base::WriteBuffer();
        BuildIndex(false);
    }

    // One record of ACode from the view into ABuff (at least a record long). False for a code
    // that is not a decimal integer within the slots, a short buffer, a code without an entry or
    // without a record of this kind. Takes no lock: the caller holds the read lock.
    bool ReadRecordBufferByCode(std::string_view ACode, void* ABuff, uint32_t ABuffLen,
                                void* AExtPtr = nullptr) const {
        if (ABuffLen < sizeof(T)) return false;
        const T* rec = RecordOfCode(ACode);
        if (!rec) return false;
        std::memcpy(ABuff, rec, sizeof(T));
        return true;
    }

    // One record from ABuff over the mapped record of ACode; the same checks. The caller holds
    // the write lock.
    bool WriteRecordBufferByCode(std::string_view ACode, const void* ABuff, uint32_t ABuffLen) {
        if (ABuffLen < sizeof(T)) return false;
        T* rec = RecordOfCode(ACode);
        if (!rec) return false;
        std::memcpy(static_cast<void*>(rec), ABuff, sizeof(T));
        return true;
    }

    // The mapped record of ACode itself, to be changed in place: one lookup instead of a read and
    // a write by code. Null on the same conditions; the caller holds the write lock, and a remap
    // of the file (a whole write) leaves the pointer behind.
    T* MappedRecordByCode(std::string_view ACode) { return RecordOfCode(ACode); }

    // Head.Count records from Head.DataPos of the view. False (ABuf empty) without a header or
    // when they do not fit in the view.
    bool ReadBuffer(std::vector<T>& ABuf) const {
        ABuf.clear();
        const TstkDataHeaderFull* h = this->Head();
        if (!h) return false;
        const uint64_t pos = h->DataPos, len = uint64_t(h->Count) * sizeof(T);
        if (pos + len > this->MappedSize()) return false;
        ABuf.resize(h->Count);
        if (len != 0) std::memcpy(static_cast<void*>(ABuf.data()), this->Data() + pos, size_t(len));
        return true;
    }

protected:
    // The kind's record of ACode through the quick index, when it lies inside this file's view.
    T* RecordOfCode(std::string_view ACode) const {
        const int field = FIndexField;
        if (!this->FIndex || field == NoIndexField) return nullptr;
        uint32_t n;
        if (!bufferfile::codeKey(ACode, n)) return nullptr;
        const PQuickIndexRec e = this->FIndex->Slot(n);
        if (!e) return nullptr;
        auto* p = static_cast<uint8_t*>(e->Get(static_cast<TQuickIndexField>(field)));
        const uint8_t* d = this->Data();
        if (!p || !d || p < d + HeadSize || p + sizeof(T) > d + this->MappedSize()) return nullptr;
        return reinterpret_cast<T*>(p);
    }

    // Code text of mapped record Index's field AField (for GetCodeByIndex of the kinds).
    template <class F>
    std::string CodeAt(int Index, F T::*AField) const {
        if (Index < 0 || Index >= this->RecordCount()) return std::string();
        const T* rec = this->GetRecords(Index);
        return rec ? bufferfile::codeText(rec->*AField) : std::string();
    }

    // The view goes: no entry may keep pointing into it.
    void ViewDropping() override {
        ClearIndexField();
        FNeedRebuildIndex = true;
    }

    void ClearIndexField() {
        if (this->FIndex && FIndexField != NoIndexField) {
            TWriteLock<TstkQuickIndex> lock(*this->FIndex);
            this->FIndex->ClearField(static_cast<TQuickIndexField>(FIndexField));
        }
    }

    bool FNeedRebuildIndex = true;
    int FIndexField = NoIndexField;  // GetIndexPointer(), kept by SetIndex
    uint8_t FMarketID = 0;
    std::string FIndexFile;  // declared, always empty
};
