#pragma once
// The exchanges' dBASE quote files (Shanghai rows Tshow2003Rec, Shenzhen rows TsjshqRec) turned
// into the records of a market's store: a pure function of the file's bytes, so the worker that
// writes the store files and the tests share it.
//
// Row 0 of each file is the snapshot row (date, time, closing marker); rows 1 .. n-1 become
// records 0 .. n-2 in file order.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// A quote file of a market whose header and snapshot row have been read and checked, once: what
// the conversion and the feed worker go on with. Bytes must outlive it.
struct TQuoteFile {
    uint8_t Market = 0;
    std::span<const uint8_t> Bytes;
    TDbfLayout Layout;
    TFeedSnapshot Snapshot;
    // The rows after the snapshot row: the records of the store files.
    int RecordCount() const noexcept { return int(Layout.RecordCount) - 1; }
};

// Nullopt when ReadDbfLayout refuses the layout (its reason in ALayoutError, when given) or
// ReadSnapshot finds no valid snapshot (ALayoutError then left as it was).
std::optional<TQuoteFile> OpenQuoteFile(uint8_t AMarket, std::span<const uint8_t> AFile,
                                        std::string* ALayoutError = nullptr);

// What decides the parts of a conversion, taken from the store's headers.
struct TConvertFlags {
    bool WriteCodeNames = true;    // the code table is new for this day or count
    bool CountInnerOuter = false;  // the stored quotes are of this day, from 09:30:00 on, older
    bool WriteMinuteCodes = true;  // the minute file is new for this day or count
};

// The lines of Bulk.txt, one tab-separated line per row (row 0 included), held as the file's
// text: each line ended by CR LF, in one buffer that keeps its memory from file to file.
class TBulkLines {
public:
    TBulkLines() = default;
    TBulkLines(const TBulkLines& AOther);
    TBulkLines& operator=(const TBulkLines& AOther);
    TBulkLines(TBulkLines&&) noexcept = default;
    TBulkLines& operator=(TBulkLines&&) noexcept = default;

    size_t size() const noexcept { return FEnds.size(); }
    // Line i without its CR LF.
    std::string_view Line(size_t AIndex) const noexcept;
    std::string operator[](size_t AIndex) const { return std::string(Line(AIndex)); }
    // The whole text of Bulk.txt.
    std::string_view Text() const noexcept { return std::string_view(FText.get(), FSize); }
    friend bool operator==(const TBulkLines& a, const TBulkLines& b) noexcept {
        return a.FEnds == b.FEnds && a.Text() == b.Text();
    }

    // No lines; the memory stays, with room for at least ABytes.
    void Clear(size_t ABytes);
    // A line of the parts joined by tabs. Parts of at most 16 bytes that lie inside ASource with
    // 16 bytes after them are copied as one block of 16 bytes: cheaper than a call for each of
    // the some 35 short texts of a row.
    void Append(std::span<const std::string_view> AParts, std::span<const uint8_t> ASource);

private:
    void Reserve(size_t ABytes);

    std::unique_ptr<char[]> FText;
    size_t FSize = 0, FCapacity = 0;
    std::vector<size_t> FEnds;  // where each line ends, after its CR LF
};

struct TConvertResult {
    TFeedSnapshot Snapshot;
    std::vector<TstkCodeNameEx> CodeNames;  // filled only with WriteCodeNames
    std::vector<TstkDetailRec> Details;     // one per row after row 0
    TBulkLines Bulk;
};

// Converts a whole file. APrevious holds the stored quotes of the store (record i belongs to
// row i + 1): their inner and outer volume are carried on and, with CountInnerOuter, advanced.
TConvertResult ConvertQuoteFile(const TQuoteFile& AFile, const TConvertFlags& AFlags,
                                std::span<const TstkDetailRec> APrevious);
// The same into AInto, whatever it held; its vectors and text keep their memory, so a worker
// that converts a file of the same shape every few seconds allocates nothing after the first
// (and touches no new pages). APrevious must not lie in AInto.
void ConvertQuoteFile(const TQuoteFile& AFile, const TConvertFlags& AFlags,
                      std::span<const TstkDetailRec> APrevious, TConvertResult& AInto);
// The same for a file not opened yet: EConvertError when it is not a valid quote file of
// AMarket (OpenQuoteFile).
TConvertResult ConvertQuoteFile(uint8_t AMarket, std::span<const uint8_t> AFile, const TConvertFlags& AFlags,
                                std::span<const TstkDetailRec> APrevious);

// The Bulk.txt text of the lines: CR LF after each.
std::string BulkText(const TBulkLines& ALines);

}  // namespace quotefeed
