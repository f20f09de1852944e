/*
 * Instantiates the block stream for day bars, pins the layout its files depend on, and moves stock
 * codes into and out of index entries.
 */
#include "stkBlockStream.h"

#include <cstddef>

static_assert(offsetof(TstkDayIndexRec, DayCount) == 10 && offsetof(TstkDayIndexRec, Records) == 14);
static_assert(TstkFileLargeDayData::GetBlockSize() == 7168);

template class TstkBlockIndexFileStream<TstkDayIndexRec, TstkDayRec>;

void TstkFileLargeDayData::DoCopyCodeToBuff(std::string_view ACode, TstkDayIndexRec& AIndex) {
    // NUL-padded, as the other text fields of the store.
    std::memset(AIndex.StockCode, 0, sizeof AIndex.StockCode);
    // Cuts a longer code to ten bytes; AddStock reads it back and refuses the mismatch.
    std::memcpy(AIndex.StockCode, ACode.data(), std::min(ACode.size(), sizeof AIndex.StockCode));
}

std::string TstkFileLargeDayData::DoGetCodeFromIndex(const TstkDayIndexRec& AIndex) {
    return std::string(stktext::untilNul(AIndex.StockCode, sizeof AIndex.StockCode));
}
