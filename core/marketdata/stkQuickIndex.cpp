#include "stkQuickIndex.h"

TstkQuickIndex::TstkQuickIndex(uint32_t ANumberDataMaxCount) : FStockArray(ANumberDataMaxCount, nullptr) {}

bool TstkQuickIndex::CodeToKey(std::string_view code, uint32_t& key) noexcept {
    if (code.empty()) return false;
    uint64_t v = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > UINT32_MAX) return false;
    }
    key = static_cast<uint32_t>(v);
    return true;
}

TstkQuickIndex::PQuickIndexRec TstkQuickIndex::SlotOrAdd(uint32_t n) {
    if (n >= FStockArray.size()) return nullptr;
    PQuickIndexRec& slot = FStockArray[n];
    if (!slot) slot = &FStockList.emplace_back(TQuickIndexRec{});
    return slot;
}

void TstkQuickIndex::ClearField(TQuickIndexField field) noexcept {
    for (auto& e : FStockList) e.Set(field, nullptr);
}

void* TstkQuickIndex::TQuickIndexRec::Get(TQuickIndexField f) const noexcept {
    switch (f) {
    case qiCodeName: return CodeName;
    case qiDetail: return Detail;
    case qiMinute: return Minute;
    case qiIlvoDetail: return IlvoDetail;
    case qiIlvoDataMinute: return IlvoDataMinute;
    case qiPlateStock: return PlateStock;
    case qiScore: return Score;
    }
    return nullptr;
}

void TstkQuickIndex::TQuickIndexRec::Set(TQuickIndexField f, void* p) noexcept {
    switch (f) {
    case qiCodeName: CodeName = static_cast<PstkCodeNameEx>(p); break;
    case qiDetail: Detail = p; break;
    case qiMinute: Minute = static_cast<PstkMinuteDatas>(p); break;
    case qiIlvoDetail: IlvoDetail = static_cast<PstkIlvoDetail>(p); break;
    case qiIlvoDataMinute: IlvoDataMinute = static_cast<PstkIlvoDataMinuteDatas>(p); break;
    case qiPlateStock: PlateStock = static_cast<PstkPlateStock>(p); break;
    case qiScore: Score = static_cast<PstkScore>(p); break;
    }
}
