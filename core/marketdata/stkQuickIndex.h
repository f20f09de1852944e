#pragma once
// TstkQuickIndex finds the records of one stock in all the buffer files of a market without a
// search: slot n (the stock code read as a decimal integer) holds the stock's entry, and the
// entry holds, per file kind, a pointer straight into that file's mapped view.
//
// Only the buffer files' index building takes the lock, for writing, inside its file's write
// lock (file lock first, then the index's). Lookups take no lock of the index: they rely on the
// caller holding the read lock of the file whose record they use, since a pointer of a kind is
// replaced only under that file's write lock.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string_view>

#include "MREWSync.h"
#include "stkType.h"

// The file kinds an entry points into.
enum TQuickIndexField : uint8_t {
    qiCodeName,
    qiDetail,
    qiMinute,
    qiIlvoDetail,
    qiIlvoDataMinute,
    qiPlateStock,
    qiScore
};

class TstkQuickIndex {
public:
    struct TQuickIndexRec {
        // Atomic so that a reader on another thread sees either the old or the new pointer of a
        // rebuild, never a torn one; which view a pointer addresses is guarded by the file's lock.
        std::atomic<PstkCodeNameEx> CodeName{nullptr};  // code table (sector code table in the sector index)
        std::atomic<void*> Detail{nullptr};             // client quote, server quote or sector quote record
        std::atomic<PstkMinuteDatas> Minute{nullptr};   // minute file of the market or of the sectors
        std::atomic<PstkIlvoDetail> IlvoDetail{
            nullptr};  // big-order totals (TstkIlvoRealtime / TstkPlateIlvoDetail)
        std::atomic<PstkIlvoDataMinuteDatas> IlvoDataMinute{nullptr};
        std::atomic<PstkPlateStock> PlateStock{nullptr};
        std::atomic<PstkScore> Score{nullptr};  // set by no file kind

        void* Get(TQuickIndexField AField) const noexcept;
        void Set(TQuickIndexField AField, void* APointer) noexcept;
    };
    using PQuickIndexRec = TQuickIndexRec*;

    // Every owner passes 1,000,000: codes 0 to 999,999.
    static constexpr uint32_t DefaultSlotCount = 1000000;

    explicit TstkQuickIndex(uint32_t ANumberDataMaxCount = DefaultSlotCount);
    ~TstkQuickIndex() = default;  // frees every entry; the mapped files are not touched
    TstkQuickIndex(const TstkQuickIndex&) = delete;
    TstkQuickIndex& operator=(const TstkQuickIndex&) = delete;

    void LockRead() { FMREW.BeginRead(); }
    void UnlockRead() { FMREW.EndRead(); }
    void LockWrite() { FMREW.BeginWrite(); }
    void UnlockWrite() { FMREW.EndWrite(); }

    bool Indexed() const noexcept { return FIndexed; }
    uint32_t SlotCount() const noexcept { return FSlotCount; }
    int EntryCount() const noexcept { return static_cast<int>(FStockList.size()); }

    // The key of a code text: its decimal value ("000001" and "1" are both 1). False for an empty
    // text, any character other than a digit (blanks, signs, letters), or a value past 32 bits.
    static bool CodeToKey(std::string_view ACode, uint32_t& AKey) noexcept;

    // The entry of slot n; null for an empty slot or n outside the slots.
    PQuickIndexRec Slot(uint32_t n) const noexcept {
        return n < FSlotCount ? std::atomic_ref<PQuickIndexRec>(FSlots[n]).load(std::memory_order_acquire)
                              : nullptr;
    }
    // The entry of a code text; null when the text has no slot or the slot is empty.
    PQuickIndexRec Find(std::string_view ACode) const noexcept {
        uint32_t n;
        return CodeToKey(ACode, n) ? Slot(n) : nullptr;
    }
    // One kind's record of a code: code -> key -> slot -> entry -> pointer; null at any gap.
    void* Lookup(std::string_view ACode, TQuickIndexField AField) const noexcept {
        const PQuickIndexRec e = Find(ACode);
        return e ? e->Get(AField) : nullptr;
    }

    // For index building, under the write lock: the entry of slot n, created (all pointers null)
    // when the slot is empty; null for n outside the slots.
    PQuickIndexRec SlotOrAdd(uint32_t n);
    // Clears one kind's pointer in every entry, so that no entry of a code that left a file keeps
    // addressing that file's old view. Under the write lock.
    void ClearField(TQuickIndexField AField) noexcept;

private:
    bool FIndexed = false;                  // nothing sets it
    std::deque<TQuickIndexRec> FStockList;  // every entry; addresses stay put as it grows
    TMultiReadExclusiveWriteSynchronizer FMREW;
    // Slots are published with release stores: a lookup on another thread that finds an entry
    // also sees the entry fully built. They are zeroed (null) by calloc, which takes an array this
    // large as new pages of the system, zero already: only the pages of the slots a market uses
    // are ever touched, where zeroing every slot would write 8 MB for each index at start-up.
    struct TFreeSlots {
        void operator()(PQuickIndexRec* APointer) const noexcept { std::free(APointer); }
    };
    std::unique_ptr<PQuickIndexRec[], TFreeSlots> FSlots;
    uint32_t FSlotCount = 0;
};

using TQuickIndexRec = TstkQuickIndex::TQuickIndexRec;
using PQuickIndexRec = TstkQuickIndex::PQuickIndexRec;
