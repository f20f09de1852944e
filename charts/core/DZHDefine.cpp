/*
 * Reads day bars and ex-rights records from binary files and turns them into text, dates and chart
 * events. Day bars can be had in two ways: TDZHDayFile tells its block-stream base how to reach
 * the fields of an index entry, while TDZHMemMap holds the whole file in memory with a table of
 * entries by code. Both find a bar through the stock's entry, one of its 25 block ids and a place
 * within that block of 256. TCQDataList parses the ex-rights list, and ToChartEvents converts one
 * stock's part of it. A load or read that returns false may leave the part read so far.
 */
#include "DZHDefine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "stkKLineDataSource.h"

// Explicit instantiation: the stream's member code for these two record types is generated in this
// unit.
template class TstkBlockIndexFileStream<TDZHIndexRec, TDZHDayData>;

namespace {

constexpr int kPerBlock = 256;
// 64-bit, so that a block id times this size cannot overflow an int.
constexpr int64_t kBlockBytes = kPerBlock * int64_t(sizeof(TDZHDayData));
// More than any real file; bounds what a reader takes into memory.
constexpr std::streamoff kMaxFileBytes = std::streamoff(1) << 31;

// Rounds twice, so digits past the tenth become zeros: 9.98999977111816 at 12 decimals gives
// 9.989999771000, where formatted would give 9.989999771118.
std::string fixed(double v, int ADecimals) {
    // 10 significant digits, then the decimals asked for.
    char sig[64];
    std::snprintf(sig, sizeof sig, "%.10g", v);
    char buf[128];
    // Negative decimals count as 0 and more than 18 as 18; snprintf cuts a text that exceeds the
    // buffer.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(ADecimals, 0, 18), std::strtod(sig, nullptr));
    return buf;
}

std::string formatted(double v, int ADecimals) {
    char fmt[16];
    // Builds the format itself first: 2 decimals give "%.2f", the doubled percent sign standing
    // for one.
    std::snprintf(fmt, sizeof fmt, "%%.%df", std::clamp(ADecimals, 0, 18));
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The length limits the search, since a code that fills its field has no closing NUL. The result
// is a copy and outlives the record it came from.
std::string codeOf(const char* AText, size_t ALen) {
    return std::string(stktext::untilNul(AText, ALen));
}

// Returns false with the reason in AError. An empty file is a success with no bytes; judging the
// content is left to the caller.
bool readWhole(const std::string& AFileName, std::vector<uint8_t>& AOut, std::string& AError) {
    std::ifstream in(AFileName, std::ios::binary);
    if (!in) {
        AError = "cannot open " + AFileName;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 when the size cannot be had, which is reported the same way as a file over
    // the limit.
    if (size < 0 || size > kMaxFileBytes) {
        AError = "file too large: " + AFileName;
        return false;
    }
    in.seekg(0);
    AOut.resize(size_t(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(AOut.data()), size)) {
        AError = "cannot read " + AFileName;
        return false;
    }
    return true;
}

}  // namespace

// Day 25569 is 1970-01-01 counted from 1899-12-30, and the time of day becomes the fraction.
// 946857600 seconds are 10959 days, giving 36528, which is 2000-01-03. No time zone is applied.
TDateTime UnixSecondsToDateTime(int64_t ASeconds) noexcept {
    return 25569.0 + double(ASeconds) / 86400.0;
}

uint32_t UnixSecondsToIntDate(int64_t ASeconds) noexcept {
    return DateTimeToIntDate(UnixSecondsToDateTime(ASeconds));
}

TDateTime TDZHDayData::Date() const noexcept {
    return UnixSecondsToDateTime(FDate);
}
// The open goes through fixed and so keeps 10 significant digits; the other five values are
// printed directly by formatted.
std::string TDZHDayData::OpenToStr(int d) const {
    return fixed(Open, d);
}
std::string TDZHDayData::HighToStr(int d) const {
    return formatted(High, d);
}
std::string TDZHDayData::LowToStr(int d) const {
    return formatted(Low, d);
}
std::string TDZHDayData::CloseToStr(int d) const {
    return formatted(Close, d);
}
std::string TDZHDayData::VolumeToStr(int d) const {
    return formatted(Volume, d);
}
std::string TDZHDayData::AmountToStr(int d) const {
    return formatted(Amount, d);
}
TDateTime TCQRec::Date() const noexcept {
    return UnixSecondsToDateTime(FDate);
}

// ---- block-stream day file -----------------------------------------------------------------------

void TDZHDayFile::DoCopyCodeToBuff(std::string_view ACode, TDZHIndexRec& AIndex) {
    // Clearing the whole field first removes the rest of a longer code, and copying at most one
    // byte less than its size keeps a closing NUL.
    std::memset(AIndex.StockCode, 0, sizeof AIndex.StockCode);
    std::memcpy(AIndex.StockCode, ACode.data(), std::min(ACode.size(), sizeof AIndex.StockCode - 1));
}

std::string TDZHDayFile::DoGetCodeFromIndex(const TDZHIndexRec& AIndex) {
    return codeOf(AIndex.StockCode, sizeof AIndex.StockCode);
}

int32_t TDZHDayFile::DoGetCountFromIndex(const TDZHIndexRec& AIndex) {
    return AIndex.DayCount;
}
void TDZHDayFile::DoSetCountToIndex(TDZHIndexRec& AIndex, int32_t ACount) {
    AIndex.DayCount = ACount;
}

uint16_t TDZHDayFile::DoGetBlockIDFromIndex(const TDZHIndexRec& AIndex, int ABlock) {
    // A slot outside 0 to 24 reads as NoBlock, just like an unused one, so callers need a single
    // test.
    if (ABlock < 0 || ABlock >= 25) return NoBlock;
    uint16_t v;
    // Copied as bytes, so the address need not be aligned; slot 24 is bytes 48 and 49.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(AIndex.Records) + ABlock * 2, 2);
    return v;
}

void TDZHDayFile::DoSetBlockIDToIndex(TDZHIndexRec& AIndex, int ABlock, uint16_t AID) {
    // A slot out of range is ignored without any sign to the caller.
    if (ABlock < 0 || ABlock >= 25) return;
    std::memcpy(reinterpret_cast<uint8_t*>(AIndex.Records) + ABlock * 2, &AID, 2);
}

// True only if every bar the index entry announces was read. On false, AOut holds the bars before
// the first one that could not be had.
bool TDZHDayFile::ReadStock(std::string_view ACode, std::vector<TDZHDayData>& AOut) {
    AOut.clear();
    const int pos = GetIndexByStockCode(ACode);
    if (pos < 0) return false;
    const TDZHIndexRec entry = *StockHeader(pos);
    const int32_t dayCount = entry.DayCount;
    // A negative count reads nothing, and one beyond the capacity stops there.
    const int count = std::clamp<int>(dayCount, 0, MaxStockRecords());
    for (int i = 0; i < count; ++i) {
        // With 300 bars, 0 to 255 come from slot 0 and 256 to 299 from slot 1.
        const uint16_t block = DoGetBlockIDFromIndex(entry, i / kPerBlock);
        if (block == NoBlock || block >= GetLastBlockNo()) break;
        TDZHDayData rec;
        if (!readAt(dataPos(block, i), &rec, sizeof rec)) break;
        AOut.push_back(rec);
    }
    // Compared with the count as stored, not the clamped one, so a negative or oversized count
    // gives false.
    return int(AOut.size()) == dayCount;
}

// ---- in-memory day file --------------------------------------------------------------------------

bool TDZHMemMap::Open(const std::string& AFileName) {
    std::vector<uint8_t> bytes;
    // Emptied before the read, so a failed open does not leave the previous file's stocks to be
    // found.
    FData.clear();
    FHashTbl.clear();
    if (!readWhole(AFileName, bytes, FError)) return false;
    return Load(bytes);
}

// Keeps its own copy of the bytes. If the header is refused the table stays empty and lookups
// fail; if the index ends early the result is false, but the entries before that point can be
// used.
bool TDZHMemMap::Load(std::span<const uint8_t> AData) {
    FData.assign(AData.begin(), AData.end());
    FHashTbl.clear();
    FError.clear();
    FLastBlockNo = 0;
    if (FData.size() < size_t(DZH_POS_STOCKINDEX)) {
        FError = "shorter than the header";
        return false;
    }
    int32_t head[3];
    // Three numbers from offset 12: the count of index entries, the start of the data, which must
    // equal the fixed layout's, and the limit that block ids must stay below.
    std::memcpy(head, FData.data() + 12, sizeof head);
    if (head[1] != DZH_POS_STOCKDATA || head[0] < 0 || head[0] > DZH_INDEX_CAPACITY || head[2] < 0) {
        FError = "header does not fit the layout";
        return false;
    }
    FLastBlockNo = head[2];
    bool ok = true;
    for (int i = 0; i < head[0]; ++i) {
        const size_t at = size_t(DZH_POS_STOCKINDEX) + size_t(i) * sizeof(TDZHIndexRec);
        // Checked before each copy, since the header's count may promise more entries than the
        // file has bytes for.
        if (at + sizeof(TDZHIndexRec) > FData.size()) {
            FError = "index ends early";
            ok = false;
            break;
        }
        TDZHIndexRec e;
        std::memcpy(&e, FData.data() + at, sizeof e);
        FHashTbl.emplace(codeOf(e.StockCode, sizeof e.StockCode),
                         e);  // a repeated code keeps its first entry
    }
    return ok;
}

// The codes come in the table's order, which need not be that of the index.
std::vector<std::string> TDZHMemMap::Codes() const {
    std::vector<std::string> r;
    for (const auto& [code, e] : FHashTbl) r.push_back(code);
    return r;
}

// Throws for an unknown code where the other lookups return false or -1. The reference points into
// the table, so the next Open or Load ends its life.
const TDZHIndexRec& TDZHMemMap::GetStockHeader(std::string_view ACode) const {
    auto it = FHashTbl.find(ACode);
    if (it == FHashTbl.end()) throw std::out_of_range("stock not in the index: " + std::string(ACode));
    return it->second;
}

// The byte position of the block holding bar AIndex, or -1 if there is none. Bar 300 is in slot
// 300 / 256 = 1, bytes 2 and 3 of Records.
int64_t TDZHMemMap::GetBlockPos(std::string_view ACode, int AIndex) const {
    auto it = FHashTbl.find(ACode);
    if (it == FHashTbl.end()) return -1;
    const int32_t dayCount = it->second.DayCount;
    // Slots end at 25 * 256 = 6400 bars, so index 6400 is refused even when DayCount is larger.
    if (AIndex < 0 || AIndex >= dayCount || AIndex / kPerBlock >= 25) return -1;
    uint16_t block;
    std::memcpy(&block, reinterpret_cast<const uint8_t*>(it->second.Records) + (AIndex / kPerBlock) * 2, 2);
    if (block == 0xFFFF || block >= FLastBlockNo) return -1;
    const int64_t pos = int64_t(DZH_POS_STOCKDATA) + int64_t(block) * kBlockBytes;
    // Tests the block's start only. GetStockData checks the single bar, so a last block cut short
    // still yields the bars it has.
    if (pos >= int64_t(FData.size())) return -1;
    return pos;
}

bool TDZHMemMap::GetStockData(std::string_view ACode, int AIndex, TDZHDayData& AOut) const {
    const int64_t block = GetBlockPos(ACode, AIndex);
    if (block < 0) return false;
    // Bar 300 is at place 300 % 256 = 44 in its block.
    const int64_t at = block + int64_t(AIndex % kPerBlock) * int64_t(sizeof(TDZHDayData));
    if (at + int64_t(sizeof AOut) > int64_t(FData.size())) return false;
    std::memcpy(&AOut, FData.data() + at, sizeof AOut);
    return true;
}

bool TDZHMemMap::GetLastStockData(std::string_view ACode, TDZHDayData& AOut) const {
    auto it = FHashTbl.find(ACode);
    if (it == FHashTbl.end()) return false;
    // A count that is no count (0 or below, read from the file as it stands) names no last day.
    const int32_t dayCount = it->second.DayCount;
    if (dayCount <= 0) return false;
    return GetStockData(ACode, dayCount - 1, AOut);
}

bool TDZHMemMap::ReadStockData(std::string_view ACode, std::vector<TDZHDayData>& AOut) {
    AOut.clear();
    auto it = FHashTbl.find(ACode);
    if (it == FHashTbl.end()) {
        FError = "stock not in the index";
        return false;
    }
    const int32_t dayCount = it->second.DayCount;
    // Both limits matter: -3 becomes 0 and 7000 becomes 6400, and either then fails the comparison
    // with dayCount below.
    const int count = std::clamp(dayCount, 0, 25 * kPerBlock);
    TDZHDayData rec;
    // Stops at the first bar that cannot be read, so AOut has no gaps.
    for (int i = 0; i < count && GetStockData(ACode, i, rec); ++i) AOut.push_back(rec);
    if (int(AOut.size()) != dayCount) {
        FError = "the file holds " + std::to_string(AOut.size()) + " of " + std::to_string(dayCount) +
                 " records of " + std::string(ACode);
        return false;
    }
    return true;
}

// ---- ex-rights list ------------------------------------------------------------------------------

bool TCQDataList::LoadFromFile(const std::string& AFileName) {
    std::vector<uint8_t> bytes;
    FList.clear();
    FDict.clear();
    if (!readWhole(AFileName, bytes, FError)) return false;
    return LoadFromBytes(bytes);
}

// After 8 header bytes, which are not examined, come entries told apart by their first four bytes:
// -1 opens a stock with a 16-byte code, anything else begins a record of the stock opened last. On
// false, the stocks read before the break stay in the list.
bool TCQDataList::LoadFromBytes(std::span<const uint8_t> AData) {
    FList.clear();
    FDict.clear();
    FError.clear();
    size_t at = 8;
    if (AData.size() < at) {
        FError = "shorter than the file header";
        return false;
    }
    TCQData* current = nullptr;
    while (at < AData.size()) {
        if (AData.size() - at < 4) {
            FError = "file ends inside an entry";
            return false;
        }
        int32_t mark;
        // Only a look ahead: at does not move, because in a record these four bytes are already
        // its first field.
        std::memcpy(&mark, AData.data() + at, 4);
        if (mark == -1) {
            if (AData.size() - at < 4 + 16) {
                FError = "file ends inside a stock's code";
                return false;
            }
            auto d = std::make_unique<TCQData>();
            d->Code = codeOf(reinterpret_cast<const char*>(AData.data() + at + 4), 16);
            current = d.get();
            // A repeated code keeps its first entry here, so Find returns that one, while the
            // records that follow go to the new entry in FList.
            FDict.emplace(d->Code, current);
            // Moved last, since the code and the pointer are taken from d before. The object
            // itself stays put when FList grows, so current remains valid.
            FList.push_back(std::move(d));
            at += 20;
            continue;
        }
        if (AData.size() - at < sizeof(TCQRec)) {
            FError = "file ends inside a record";
            return false;
        }
        TCQRec r;
        std::memcpy(&r, AData.data() + at, sizeof r);
        // Records ahead of the first stock belong to nobody and are passed over.
        if (current) current->CQData.push_back(r);
        at += sizeof(TCQRec);
    }
    return true;
}

// Null for an unknown code. The object belongs to the list, so the pointer ends with the next
// load.
const TCQData* TCQDataList::Find(std::string_view ACode) const {
    auto it = FDict.find(ACode);
    return it == FDict.end() ? nullptr : it->second;
}

// One event per record, in the same order, with the date changed from Unix seconds to the chart's
// integer form; a stock without records gives an empty list.
std::vector<TstkCQData> ToChartEvents(const TCQData& AData) {
    std::vector<TstkCQData> r;
    for (const TCQRec& c : AData.CQData) {
        TstkCQData e;
        e.FDate = UnixSecondsToIntDate(c.FDate);
        e.v1_Dividend = c.FH;
        e.v2_Bonus_Extension = c.SG_ZZ;
        e.v4_Issue = c.PG;
        e.v5_IssuePrice = c.PG_Price;
        r.push_back(e);
    }
    return r;
}
