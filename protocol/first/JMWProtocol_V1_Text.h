#pragma once
// Reply text of the stored-procedure requests, without Qt: decoding the 8-bit reply, finding
// one field of a row, converting fields to numbers, Booleans and dates, and cutting a reply
// into rows.
//
// Every field ends with "Г" (U+0413), every row with "Ε" (U+0395) just after its last "Г".
// Both marks are searched in the decoded UTF-16 text only: in GBK their bytes (A7 A4, A6 A5)
// can also be the second half of one character followed by the first half of the next.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dateTime.h"

inline constexpr char16_t C_FIELD_END = u'\u0413';   // Г
inline constexpr char16_t C_ROW_END = u'\u0395';     // Ε
inline constexpr char16_t C_GRAVE_FIELD_END = u'`';  // the field end of some replies
inline constexpr std::u16string_view C_ROW_TAIL = u"\u0413\u0395";

// ---- decoding --------------------------------------------------------------------------------

// The GBK text up to its first zero byte (at most Len bytes), decoded; bytes that are not GBK
// become U+FFFD.
std::u16string DecodeReplyText(const char* Data, size_t Len);
std::u16string DecodeReplyText(std::string_view Gbk);
// UTF-16 of UTF-8 text; a broken sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view Utf8);
// Every grave accent replaced by "Г" (for the replies that use it as the field end).
void ReplaceGraveFieldEnds(std::u16string& Text);

// Blanks and control characters (up to U+0020) removed at both ends.
std::u16string_view TrimReplyField(std::u16string_view S) noexcept;

// ---- fields ------------------------------------------------------------------------------------

// Walks the fields of a row, untrimmed, each up to its "Г"; text after the last "Г" (the row's
// "Ε") is no field.
class TReplyFieldReader {
public:
    explicit TReplyFieldReader(std::u16string_view Row) noexcept : FRow(Row) {}
    TReplyFieldReader(std::u16string&&) = delete;  // the reader keeps a view: the text must outlive it
    bool Next(std::u16string_view& Field) noexcept {
        const size_t end = FRow.find(C_FIELD_END, FPos);
        if (end == std::u16string_view::npos) return false;
        Field = FRow.substr(FPos, end - FPos);
        FPos = end + 1;
        return true;
    }

private:
    std::u16string_view FRow;
    size_t FPos = 0;
};

// Field Index (0-based) of Row, untrimmed: the text between the Index-th "Г" (or the start) and
// the next "Г". False when the row has no such field; a text without "Г" has none at all.
bool FindReplyField(std::u16string_view Row, int Index, std::u16string_view& Field) noexcept;

// Field Index of Row, trimmed; empty when the row has no such field.
std::u16string GetDataByIndex(std::u16string_view Text, int Index);
// The field as a decimal integer, a floating-point number or a Boolean; Default when the field
// is missing or does not convert. They never raise for bad text.
int GetDataByIndex(std::u16string_view Text, int Index, int Default) noexcept;
double GetDataByIndex(std::u16string_view Text, int Index, double Default) noexcept;
bool GetDataByIndex(std::u16string_view Text, int Index, bool Default) noexcept;

// Conversions of one (trimmed) field text.
// Optional sign and decimal digits, within 32 bits.
bool TryReplyStrToInt(std::u16string_view S, int& Value) noexcept;
// Decimal number with the current decimal separator (FormatSettings), optional sign and
// exponent; infinities and NaN do not convert.
bool TryReplyStrToFloat(std::u16string_view S, double& Value) noexcept;
// "True"/"False" in any case, or a number: 0 False, any other True.
bool TryReplyStrToBool(std::u16string_view S, bool& Value) noexcept;

// A date and time as the replies write them: "yyyy-m-d", optionally followed by a blank and
// "h:n", "h:n:s" or "h:n:s.zzz"; or a time of day alone.
struct TReplyDateTime {
    int Year = 0, Month = 0, Day = 0;  // all 0 for a time of day alone
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    bool HasDate() const noexcept { return Year != 0; }
};
bool TryReplyStrToDateTime(std::u16string_view S, TReplyDateTime& Value) noexcept;
bool TryReplyStrToDateTime(std::u16string_view S, TDateTime& Value) noexcept;

// ---- rows --------------------------------------------------------------------------------------

// Why a walk over the rows ended.
enum class TReplyRowStop : uint8_t {
    rsNone,          // still walking
    rsEnd,           // every row read; what follows the last "Ε" is blank
    rsNoRows,        // the text has no "ГΕ" at all: an empty reply
    rsMalformedRow,  // a row whose "Ε" does not follow a "Г"; rows after it are not read
    rsUnterminated,  // text after the last "Ε" that is not blank: a row without its end mark
};

// Walks the rows of a reply: from the start, each row runs through the next "Ε" and must end
// with "ГΕ". The walk stops at the first row that does not; the rows before it stay read, and
// Stop/StopOffset tell where and why, so that the caller can report the refusal.
class TReplyRowReader {
public:
    explicit TReplyRowReader(std::u16string_view Text) noexcept;
    TReplyRowReader(std::u16string&&) = delete;  // the reader keeps a view: the text must outlive it
    // The next row including its "ГΕ"; false once the walk has stopped.
    bool Next(std::u16string_view& Row) noexcept;

    TReplyRowStop Stop() const noexcept { return FStop; }
    // Offset in the text (UTF-16 units) of the refused row or the unterminated tail.
    size_t StopOffset() const noexcept { return FStopOffset; }
    int RowsRead() const noexcept { return FRows; }
    // True when the walk stopped on something that is not a clean end: a malformed row or an
    // unterminated tail.
    bool Refused() const noexcept {
        return FStop == TReplyRowStop::rsMalformedRow || FStop == TReplyRowStop::rsUnterminated;
    }
    // One line for the log (UTF-8), naming the reason, the row number and the offset; empty
    // unless Refused().
    std::string Describe(std::string_view Where) const;

private:
    std::u16string_view FText;
    size_t FPos = 0;
    int FRows = 0;
    TReplyRowStop FStop = TReplyRowStop::rsNone;
    size_t FStopOffset = 0;
};

// True when the text has rows at all (contains "ГΕ").
inline bool HasReplyRows(std::u16string_view Text) noexcept {
    return Text.find(C_ROW_TAIL) != std::u16string_view::npos;
}
