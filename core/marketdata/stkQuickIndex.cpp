/*
 * Finds a stock's records by its numeric code through a flat table of slots. CodeToKey turns the
 * code into a slot number, SlotOrAdd gives that slot a record on first use, and Get and Set read
 * or replace one typed pointer in it. Slots and fields are atomics, stored with release and loaded
 * with acquire in Get.
 */
#include "stkQuickIndex.h"

#include <new>

TstkQuickIndex::TstkQuickIndex(uint32_t ANumberDataMaxCount)
    : FSlots(static_cast<PQuickIndexRec*>(std::calloc(ANumberDataMaxCount, sizeof(PQuickIndexRec)))),
      FSlotCount(ANumberDataMaxCount) {
    // calloc may return null for zero slots, so null means failure only when slots were requested.
    if (!FSlots && ANumberDataMaxCount > 0) throw std::bad_alloc();
}

bool TstkQuickIndex::CodeToKey(std::string_view code, uint32_t& key) noexcept {
    if (code.empty()) return false;
    uint64_t v = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return false;
        // Leading zeros vanish: "000001" and "1" both give 1. Checking after each digit keeps v
        // far below 64-bit overflow; "4294967296" fails on its last digit, leaving key untouched.
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > UINT32_MAX) return false;
    }
    key = static_cast<uint32_t>(v);
    return true;
}

// Adding needs one caller at a time: the load and later store do not claim the slot, and the list
// append is unsynchronised.
TstkQuickIndex::PQuickIndexRec TstkQuickIndex::SlotOrAdd(uint32_t n) {
    if (n >= FSlotCount) return nullptr;
    std::atomic_ref<PQuickIndexRec> slot(FSlots[n]);
    PQuickIndexRec e = slot.load(std::memory_order_relaxed);
    if (!e) {
        e = &FStockList.emplace_back();
        // Release order publishes the record only after its construction.
        slot.store(e, std::memory_order_release);
    }
    return e;
}

void TstkQuickIndex::ClearField(TQuickIndexField field) noexcept {
    // Records and slots stay; only this field becomes null.
    for (auto& e : FStockList) e.Set(field, nullptr);
}

void* TstkQuickIndex::TQuickIndexRec::Get(TQuickIndexField f) const noexcept {
    switch (f) {
        case qiCodeName:
            return CodeName.load(std::memory_order_acquire);
        case qiDetail:
            return Detail.load(std::memory_order_acquire);
        case qiMinute:
            return Minute.load(std::memory_order_acquire);
        case qiIlvoDetail:
            return IlvoDetail.load(std::memory_order_acquire);
        case qiIlvoDataMinute:
            return IlvoDataMinute.load(std::memory_order_acquire);
        case qiPlateStock:
            return PlateStock.load(std::memory_order_acquire);
        case qiScore:
            return Score.load(std::memory_order_acquire);
    }
    return nullptr;
}

void TstkQuickIndex::TQuickIndexRec::Set(TQuickIndexField f, void* p) noexcept {
    switch (f) {
        case qiCodeName:
            CodeName.store(static_cast<PstkCodeNameEx>(p), std::memory_order_release);
            break;
        case qiDetail:
            Detail.store(p, std::memory_order_release);
            break;
        case qiMinute:
            Minute.store(static_cast<PstkMinuteDatas>(p), std::memory_order_release);
            break;
        case qiIlvoDetail:
            IlvoDetail.store(static_cast<PstkIlvoDetail>(p), std::memory_order_release);
            break;
        case qiIlvoDataMinute:
            IlvoDataMinute.store(static_cast<PstkIlvoDataMinuteDatas>(p), std::memory_order_release);
            break;
        case qiPlateStock:
            PlateStock.store(static_cast<PstkPlateStock>(p), std::memory_order_release);
            break;
        case qiScore:
            Score.store(static_cast<PstkScore>(p), std::memory_order_release);
            break;
    }
}
