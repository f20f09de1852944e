#include "stkBlockStream.h"

#include <cstddef>

static_assert(offsetof(TstkDayIndexRec, DayCount) == 10 && offsetof(TstkDayIndexRec, Records) == 14);
static_assert(TstkFileLargeDayData::GetBlockSize() == 7168);

template class TstkBlockIndexFileStream<TstkDayIndexRec, TstkDayRec>;

void TstkFileLargeDayData::DoCopyCodeToBuff(std::string_view ACode, TstkDayIndexRec& AIndex) {
    const size_t n = std::min(ACode.size(), sizeof AIndex.StockCode);
    std::memcpy(AIndex.StockCode, ACode.data(), n);
    if (n < sizeof AIndex.StockCode) AIndex.StockCode[n] = '\0';
}

std::string TstkFileLargeDayData::DoGetCodeFromIndex(const TstkDayIndexRec& AIndex) {
    return std::string(stktext::untilNul(AIndex.StockCode, sizeof AIndex.StockCode));
}
