#pragma once
// The exchanges' dBASE quote files (Shanghai rows Tshow2003Rec, Shenzhen rows TsjshqRec) turned
// into the records of a market's store: a pure function of the file's bytes, so the worker that
// writes the store files and the tests share it.
//
// Row 0 of each file is the snapshot row (date, time, closing marker); rows 1 .. n-1 become
// records 0 .. n-2 in file order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stkType.h"

namespace quotefeed {

// The parts of a dBASE header the feed relies on. Everything is checked against the file before
// a single row is read: a file with another row length is refused rather than misread.
struct TDbfLayout {
    uint32_t RecordCount = 0;   // bytes 4..7
    uint16_t HeaderLength = 0;  // bytes 8..9: offset of row 0
    uint16_t RowLength = 0;     // bytes 10..11
};

// The layout when the header is whole, its row length is ARowLength and all rows lie in the
// file; otherwise nullopt with the reason in AError (when given).
std::optional<TDbfLayout> ReadDbfLayout(std::span<const uint8_t> AFile, uint16_t ARowLength,
                                        std::string* AError = nullptr);

// The snapshot a file carries in row 0.
struct TFeedSnapshot {
    uint32_t Date = 0;  // yyyymmdd
    uint32_t Time = 0;  // hhnnss
    bool IsClosed = false;
    TDateTime DateTime = 0;
};

// Row 0 of a file of AMarket (1 Shanghai, 2 Shenzhen). Nullopt for a file that is not valid (a
// weekend date in Shanghai, a flag of 10 or more in Shenzhen), a date or time that is not an
// integer or not a date, a file without rows, or a layout that ReadDbfLayout refuses.
std::optional<TFeedSnapshot> ReadSnapshot(uint8_t AMarket, std::span<const uint8_t> AFile);

// Row length of a market's file; 0 for another market.
uint16_t RowLengthOf(uint8_t AMarket) noexcept;

// What decides the parts of a conversion, taken from the store's headers.
struct TConvertFlags {
    bool WriteCodeNames = true;    // the code table is new for this day or count
    bool CountInnerOuter = false;  // the stored quotes are of this day, from 09:30:00 on, older
    bool WriteMinuteCodes = true;  // the minute file is new for this day or count
};

struct TConvertResult {
    TFeedSnapshot Snapshot;
    std::vector<TstkCodeNameEx> CodeNames;  // filled only with WriteCodeNames
    std::vector<TstkDetailRec> Details;     // one per row after row 0
    std::vector<std::string> Bulk;          // one tab-separated line per row, row 0 included
};

// Converts a whole file. APrevious holds the stored quotes of the store (record i belongs to
// row i + 1): their inner and outer volume are carried on and, with CountInnerOuter, advanced.
// EConvertError when the file is not a valid quote file of AMarket (ReadSnapshot).
TConvertResult ConvertQuoteFile(uint8_t AMarket, std::span<const uint8_t> AFile, const TConvertFlags& AFlags,
                                std::span<const TstkDetailRec> APrevious);

// The Bulk.txt text of the lines: CR LF after each.
std::string BulkText(const std::vector<std::string>& ALines);

}  // namespace quotefeed
