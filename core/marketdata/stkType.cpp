/*
 * Converts the packed records of the data files, the wire and the exchange tables to usable values
 * and back, and pins their layout at compile time. Field bytes are GBK text that ends at a NUL or
 * at the field's width, so reading starts with untilNul, while writing goes through writeField or
 * writeRight. Number fields are read through ToString, which ToFloat and ToInt then parse. An
 * exchange row finds its security type in three steps: CodeTag cuts the prefix, TagID makes it a
 * number and StockType looks that up. The second half produces no code; its assertions stop the
 * build when a record's size or a checked offset changes.
 */
#include "stkType.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "gbkText.h"
#include "stkUtils.h"

// ---- text fields ---------------------------------------------------------------------------

namespace stktext {

// A text that fills its field has no NUL, and then all n bytes are the text: "600000" in 6 bytes
// reads whole. The view points into the field itself, so it lasts only as long as the record does.
std::string_view untilNul(const char* data, size_t n) noexcept {
    const void* nul = std::memchr(data, 0, n);
    return std::string_view(data, nul ? static_cast<const char*>(nul) - data : n);
}

// Removes spaces and control characters at both ends and leaves those inside. A field of nothing
// but blanks gives an empty string.
std::string trimmedGbk(std::string_view gbk) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // blank, and GBK characters would be eaten at the ends.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    // In pure ASCII each byte is a whole character, so the text can be trimmed in place without
    // converting it twice.
    if (platform::isAscii(gbk)) {
        while (!gbk.empty() && blank(gbk.front())) gbk.remove_prefix(1);
        while (!gbk.empty() && blank(gbk.back())) gbk.remove_suffix(1);
        return std::string(gbk);
    }
    // Other text is trimmed as UTF-8, where each byte of a multi-byte character is 0x80 or more,
    // so the blank test cannot match part of a character.
    std::string u = platform::gbkToUtf8(gbk);
    // v only points into u, so u has to stay alive and unchanged until the conversion back.
    std::string_view v(u);
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return platform::utf8ToGbk(v);
}

// Writes at most n bytes. A shorter text gets a NUL after it, and the bytes behind that NUL keep
// what they held. A text of exactly n bytes fills the field without a NUL, which untilNul accepts
// when reading it back.
void writeField(char* data, size_t n, std::string_view text) noexcept {
    if (text.size() < n) {
        std::memcpy(data, text.data(), text.size());
        data[text.size()] = '\0';
        return;
    }
    // Cut to n bytes, but never through a double-byte character.
    size_t keep = 0;
    // Here the text has at least n bytes, so text[keep] stays inside it while keep is below n.
    while (keep < n) {
        const auto c = static_cast<unsigned char>(text[keep]);
        const size_t len = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
        // With n = 8, seven ASCII letters and then a double-byte character: keep is 7, 7 + 2
        // exceeds 8, the loop stops and byte 7 becomes the NUL. Copying 8 bytes would leave half a
        // character at the end.
        if (keep + len > n) break;
        keep += len;
    }
    std::memcpy(data, text.data(), keep);
    if (keep < n) data[keep] = '\0';
}

}  // namespace stktext

// Defines the UTF-8 pair for one text field type. The field itself holds GBK, so both directions
// convert around the type's own ToString and Assign, and a width limit counts GBK bytes, not
// characters.
#define STK_TEXT_UNICODE(T)                     \
    std::string T::ToUtf8() const {             \
        return platform::gbkToUtf8(ToString()); \
    }                                           \
    void T::AssignUtf8(std::string_view utf8) { \
        Assign(platform::utf8ToGbk(utf8));      \
    }

STK_TEXT_UNICODE(TstkCode)
STK_TEXT_UNICODE(TstkName)
STK_TEXT_UNICODE(TstkLCode)
#undef STK_TEXT_UNICODE

// ---- market --------------------------------------------------------------------------------

uint8_t TstkMarket::Parse(std::string_view text) noexcept {
    // Only the first two characters count, so "sh600000" gives the same as "SH". The length test
    // has to come before text[0] and text[1] are read.
    if (text.size() < 2) return MARKET_NONE;
    // Clearing bit 0x20 turns lower-case ASCII letters into upper case: 's' is 0x73 and becomes
    // 0x53, 'S'. Mixed case such as "sZ" is therefore accepted too.
    const char a = static_cast<char>(text[0] & ~0x20), b = static_cast<char>(text[1] & ~0x20);
    if (a != 'S') return MARKET_NONE;
    if (b == 'H') return MARKET_SH;
    if (b == 'Z') return MARKET_SZ;
    return MARKET_NONE;
}

// The reverse of Parse for both markets. Any other value gives an empty text, which Parse reads
// back as MARKET_NONE.
std::string TstkMarket::ToString() const {
    switch (Data) {
        case MARKET_SH:
            return "SH";
        case MARKET_SZ:
            return "SZ";
        default:
            return {};
    }
}

// ---- records -------------------------------------------------------------------------------

TDateTime TstkDayRec::GetDate() const {
    // A record whose FDate is 0 gives 0 here, not an error, because IntToDate answers a zero date
    // itself.
    return IntToDate(FDate);
}
TDateTime TstkIlvoDataDay::GetDate() const {
    return IntToDate(FDate);
}

// The records lie in the same block of memory directly behind the head, so the object must sit in
// a buffer that holds them; a copy of the struct alone has none. The result points into that
// buffer and is not owned by the caller.
TstkCQRec* TstkCQRecords::GetRecords(int Index) {
    // Count comes from the data and is the only bound tested; it is not compared with the size of
    // the buffer. With Count 0 every index throws.
    if (Index < 0 || Index >= Count) throw std::out_of_range("TstkCQRecords 超出索引");
    // The offset is counted in bytes from the start of the object: with 24-byte records, index 2
    // lies 48 bytes after HeadSize.
    return reinterpret_cast<TstkCQRec*>(reinterpret_cast<uint8_t*>(this) + HeadSize +
                                        size_t(Index) * sizeof(TstkCQRec));
}

const TstkCQRec* TstkCQRecords::GetRecords(int Index) const {
    // Casting const away does no harm, since the other overload only computes an address and the
    // result is const again.
    return const_cast<TstkCQRecords*>(this)->GetRecords(Index);
}

// Names by position, from 0 for 日线 to 11 for 小时线, so reordering them changes what an index means.
// The size is fixed at 12: removing a name still compiles and leaves a null pointer at the end.
const std::array<const char*, 12> C_DayDataType = {"日线",    "周线",     "月线",     "季线",
                                                   "半年线",  "年线",     "多日线",   "1分钟线",
                                                   "5分钟线", "15分钟线", "半小时线", "小时线"};

// ---- number texts --------------------------------------------------------------------------

template <size_t W, int D>
std::string TstkNumText<W, D>::ToString() const {
    // ASCII digits read alike in GBK and Unicode; a non-number reads as "" either way. The
    // exchanges write a point as the decimal separator whatever the local settings are.
    std::string_view t = stktext::untilNul(Data, W);
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    // Set by the parse and read only after it succeeds. The field's own trimmed characters are
    // returned, not a reformatted number: "   10.50" gives "10.50", while "0.000" gives an empty
    // text because zero counts as no value.
    double v;
    if (stkUtils::TryTextToFloat(t, v, '.') && v != 0) return std::string(t);
    return {};
}

template <size_t W, int D>
double TstkNumText<W, D>::ToFloat() const {
    double v = 0;
    return stkUtils::TryTextToFloat(ToString(), v, '.') ? v : 0.0;
}

// The text has to pass twice: as a number in ToString, then as a 64-bit integer here. Failing
// either gives 0.
template <size_t W, int D>
int64_t TstkNumText<W, D>::ToInt() const {
    int64_t v = 0;
    return stkUtils::TryStrToInt64(ToString(), v) ? v : 0;
}

namespace {
// Right-aligned in the field; a longer text is cut to its first w characters; the bytes before a
// right-aligned text keep what they held.
void writeRight(char* data, size_t w, const std::string& text) {
    // The cut drops the last digits, not the first: "12345.678" in an 8-byte field is stored as
    // "12345.67". A text of exactly w characters also goes this way and is stored whole.
    if (text.size() >= w) {
        std::memcpy(data, text.data(), w);
        return;
    }
    // With w = 8, "10.500" takes bytes 2 to 7. Bytes 0 and 1 are still part of the field when it
    // is read: blanks are trimmed away, but a NUL there ends the text before the number and an old
    // digit joins it. The field must hold blanks beforehand.
    std::memcpy(data + (w - text.size()), text.data(), text.size());
}

// The writing side of the '.' that ToString and ToFloat pass when they parse; the two have to stay
// the same for a stored number to read back.
TFormatSettings pointSettings() {
    TFormatSettings s;
    s.DecimalSeparator = '.';
    return s;
}
}  // namespace

template <size_t W, int D>
void TstkNumText<W, D>::AssignFloat(double v) {
    // Built once for each field type, on its first write, and only read afterwards.
    static const TFormatSettings s = pointSettings();
    // The size of D is the number of decimals, whatever its sign: 10.5 is written as "10.500" both
    // for D = 3 and for D = -3.
    writeRight(Data, W, FloatToFixed(v, D < 0 ? -D : D, s));
}

template <size_t W, int D>
void TstkNumText<W, D>::AssignInt(int64_t v) {
    // Chosen at compile time; the 9- and 10-byte integer fields take this branch. 1500 is stored
    // as "1500" and a NUL, so leftovers behind it are not read, unlike with writeRight.
    if constexpr (D == -1) {
        // Left-aligned decimal integer, a NUL after it when shorter than the field.
        stktext::writeField(Data, W, std::to_string(static_cast<int32_t>(v)));
    } else {
        // The remaining field types get a whole number with three zero decimals, right-aligned: 12
        // becomes "12.000".
        static const TFormatSettings s = pointSettings();
        writeRight(Data, W, FormatFloat("0.000", static_cast<long double>(static_cast<int32_t>(v)), s));
    }
}

// The member bodies are visible in this file alone, so other files can link only against the
// combinations instantiated here. A new width or D needs its own line, or its use ends in an
// unresolved symbol.
template struct TstkNumText<7, 2>;
template struct TstkNumText<8, 3>;
template struct TstkNumText<9, 3>;
template struct TstkNumText<17, 3>;
template struct TstkNumText<9, -1>;
template struct TstkNumText<10, -1>;
template struct TstkNumText<12, -3>;

// ---- exchange rows -------------------------------------------------------------------------

namespace {

// Cuts a code to its first n characters; a code with fewer is returned whole.
std::string firstChars(const std::string& code, size_t n) {
    // This one code is kept at full length, so CodeTag returns six characters for it. TagID is 0
    // either way.
    if (code == "000000") return code;
    // Codes are ASCII; a GBK character counts as one character.
    size_t i = 0, chars = 0;
    while (i < code.size() && chars < n) {
        const auto c = static_cast<unsigned char>(code[i]);
        // The last condition keeps a lead byte at the very end from counting as two, so i cannot
        // run past the end of the code.
        i += (c >= 0x81 && c <= 0xFE && i + 1 < code.size()) ? 2 : 1;
        ++chars;
    }
    return code.substr(0, i);
}

bool inList(int v, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

// Three characters here but two in TsjshqRec, so the tags of the two row types are not comparable,
// and each StockType table fits only its own.
std::string Tshow2003Rec::CodeTag() const {
    return firstChars(S1_Code.ToString(), 3);
}

int Tshow2003Rec::TagID() const {
    const int id = stkUtils::StrToInt(CodeTag());
    // Folds three prefixes into one: a code starting with 603 gets tag 600, and StockType then
    // answers 1 for it as for 600.
    return (id == 601 || id == 603) ? 600 : id;
}

int Tshow2003Rec::StockType() const {
    const int tag = TagID();
    switch (tag) {
        case 0:
            return 0;
        case 9:
        case 10:
            return 5;
        case 100:
            return 6;
        case 500:
            return 3;
        case 580:
            return 4;
        case 600:
        case 601:
        case 603:
            return 1;
        case 900:
            return 2;
        default:
            break;
    }
    // Prefixes that are known but have no type number of their own. They are returned as they are,
    // so 105 gives 105, while an unlisted 800 gives 999. The smallest is 19, so none collides with
    // the types 0 to 6 above.
    const bool self = inList(tag, {19,  20,  90,  99,  110, 112, 113, 120, 122, 126, 181, 310,
                                   510, 519, 582, 700, 702, 730, 731, 733, 735, 740, 741, 751,
                                   760, 762, 781, 783, 788, 790, 791, 793, 794, 799, 938, 939}) ||
                      (tag >= 104 && tag <= 107) || (tag >= 128 && tag <= 130) ||
                      (tag >= 190 && tag <= 192) || (tag >= 201 && tag <= 205) ||
                      (tag >= 521 && tag <= 524) || (tag >= 704 && tag <= 706) || (tag >= 743 && tag <= 746);
    return self ? tag : 999;
}

std::string TsjshqRec::CodeTag() const {
    return firstChars(HQZQDM_Code.ToString(), 2);
}

int TsjshqRec::TagID() const {
    // Leading zeros vanish in the number: prefix "03" becomes 3, which is why the cases below have
    // one digit.
    return stkUtils::StrToInt(CodeTag());
}

// Uses the same numbers as Tshow2003Rec::StockType for other prefixes: 0 where the type texts
// below say 指数, 1 for A股 and 2 for B股. Code "000001" is therefore 1 here but 0 there. Unlisted
// prefixes give 999; no tag is passed through.
int TsjshqRec::StockType() const {
    switch (TagID()) {
        case 0:
            return 1;
        case 3:
            return 4;
        case 10:
            return 5;
        case 12:
            return 6;
        case 15:
        case 16:
        case 18:
            return 3;
        case 20:
            return 2;
        case 30:
            return 7;
        case 39:
            return 0;
        default:
            return 999;
    }
}

std::string SHCodeToTypeText(std::string_view code) {
    // A prefix that is not a number becomes 99, which no case handles, so the answer is an empty
    // text. Cutting at position 0 is valid for a short or empty code too.
    switch (stkUtils::StrToIntDef(code.substr(0, 2), 99)) {
        case 0:
            return "指数";
        case 50:
            return "封闭式基金";
        case 60:
            return "A股";
        case 90:
            return "B股";
        default:
            return {};
    }
}

std::string SZCodeToTypeText(std::string_view code) {
    switch (stkUtils::StrToIntDef(code.substr(0, 2), 99)) {
        case 0:
            // Two digits cannot separate these, as "000" and "002" both start with 00 and parse to
            // 0, so the third digit is compared as text.
            return code.substr(0, 3) == "002" ? "中小板" : "A股";
        case 20:
            return "B股";
        case 30:
            return "创业板";
        case 39:
            return "指数";
        default:
            return {};
    }
}

// ---- dates ---------------------------------------------------------------------------------

TDateTime IntToDate(uint32_t ADate) {
    // Zero stands for no date. It has to be caught first, because its month and day would both be
    // 0.
    if (ADate == 0) return 0;
    // For 20240315: 20240315 / 10000 = 2024, 202403 % 100 = 3, and 20240315 % 100 = 15.
    return EncodeDate(static_cast<int>(ADate / 10000), static_cast<int>(ADate / 100 % 100),
                      static_cast<int>(ADate % 100));
}

// Without a date the time is dropped as well, so the result is 0 and not a bare time of day.
TDateTime IntToDateTime(uint32_t ADate, uint32_t ATime) {
    if (ADate == 0) return 0;
    const TDateTime d = IntToDate(ADate);
    // ATime is hhmmss without leading zeros: 93005 splits into 9, 30 and 5. The milliseconds are
    // 0.
    const TDateTime t = EncodeTime(static_cast<int>(ATime / 10000), static_cast<int>(ATime / 100 % 100),
                                   static_cast<int>(ATime % 100), 0);
    return CombineDateTime(d, t);
}

// ---- layout --------------------------------------------------------------------------------
// Sizes and offsets are the file and wire formats.
#define OFS(T, F, N) static_assert(offsetof(T, F) == (N), #T "." #F)

// A failure from here on means that existing files or messages would be read at the wrong place.
// An inserted or resized field shows up at the next checked offset, and OFS puts the type and
// field in the message.
static_assert(sizeof(TstkCode) == 6 && sizeof(TstkName) == 8 && sizeof(TstkLCode) == 10);
static_assert(sizeof(TstkStr_6) == 7 && sizeof(TstkStr_8) == 9 && sizeof(TstkMarket) == 1);
static_assert(sizeof(TstkMktCode) == 7);
OFS(TstkMktCode, Market, 0);
OFS(TstkMktCode, Code, 1);
static_assert(sizeof(TStkCodeName) == 14);
OFS(TStkCodeName, Code, 0);
OFS(TStkCodeName, Name, 6);
// Both types have one layout, 6 + 8 + 8 bytes, and are checked side by side.
static_assert(sizeof(TstkCodeNameEx) == 22 && sizeof(TstkPlateCodeName) == 22);
OFS(TstkCodeNameEx, Code, 0);
OFS(TstkCodeNameEx, Name, 6);
OFS(TstkCodeNameEx, SimpCode, 14);
OFS(TstkPlateCodeName, Code, 0);
OFS(TstkPlateCodeName, Name, 6);
OFS(TstkPlateCodeName, SimpCode, 14);

// A 10-byte code and 29 four-byte fields: 10 + 29 * 4 = 126. YClose at 10 is not a multiple of 4,
// so this holds only while the struct is packed; padding would move it to 12.
static_assert(sizeof(TstkDetailRec) == 126);
OFS(TstkDetailRec, Code, 0);
OFS(TstkDetailRec, YClose, 10);
OFS(TstkDetailRec, Open, 14);
OFS(TstkDetailRec, High, 18);
OFS(TstkDetailRec, Low, 22);
OFS(TstkDetailRec, Close, 26);
OFS(TstkDetailRec, Volume, 30);
OFS(TstkDetailRec, Amount, 34);
OFS(TstkDetailRec, B1, 38);
OFS(TstkDetailRec, B1Vol, 42);
OFS(TstkDetailRec, B2, 46);
OFS(TstkDetailRec, B2Vol, 50);
OFS(TstkDetailRec, B3, 54);
OFS(TstkDetailRec, B3Vol, 58);
OFS(TstkDetailRec, B4, 62);
OFS(TstkDetailRec, B4Vol, 66);
OFS(TstkDetailRec, B5, 70);
OFS(TstkDetailRec, B5Vol, 74);
OFS(TstkDetailRec, S1, 78);
OFS(TstkDetailRec, S1Vol, 82);
OFS(TstkDetailRec, S2, 86);
OFS(TstkDetailRec, S2Vol, 90);
OFS(TstkDetailRec, S3, 94);
OFS(TstkDetailRec, S3Vol, 98);
OFS(TstkDetailRec, S4, 102);
OFS(TstkDetailRec, S4Vol, 106);
OFS(TstkDetailRec, S5, 110);
OFS(TstkDetailRec, S5Vol, 114);
OFS(TstkDetailRec, InnerMarket, 118);
OFS(TstkDetailRec, OuterMarket, 122);

// Nine bytes of date, time and closed flag, then the layout of TstkDetailRec moved by 9: YClose 10
// + 9 = 19, OuterMarket 122 + 9 = 131, size 126 + 9 = 135. A change to one record has to be made
// in the other to keep this. Of the five price levels only the first and last fields are checked.
static_assert(sizeof(TstkDetailClientRec) == 135);
OFS(TstkDetailClientRec, Date, 0);
OFS(TstkDetailClientRec, Time, 4);
OFS(TstkDetailClientRec, MarketClosed, 8);
OFS(TstkDetailClientRec, Code, 9);
OFS(TstkDetailClientRec, YClose, 19);
OFS(TstkDetailClientRec, Open, 23);
OFS(TstkDetailClientRec, High, 27);
OFS(TstkDetailClientRec, Low, 31);
OFS(TstkDetailClientRec, Close, 35);
OFS(TstkDetailClientRec, Volume, 39);
OFS(TstkDetailClientRec, Amount, 43);
OFS(TstkDetailClientRec, B1, 47);
OFS(TstkDetailClientRec, B5Vol, 83);
OFS(TstkDetailClientRec, S1, 87);
OFS(TstkDetailClientRec, S5Vol, 123);
OFS(TstkDetailClientRec, InnerMarket, 127);
OFS(TstkDetailClientRec, OuterMarket, 131);

static_assert(sizeof(TstkMinuteDetail) == 26);
OFS(TstkMinuteDetail, HourMinute, 0);
OFS(TstkMinuteDetail, Open, 2);
OFS(TstkMinuteDetail, High, 6);
OFS(TstkMinuteDetail, Low, 10);
OFS(TstkMinuteDetail, Close, 14);
OFS(TstkMinuteDetail, Volume, 18);
OFS(TstkMinuteDetail, Amount, 22);
// After the code, 6692 - 10 = 6682 bytes remain, which is room for 257 minute records of 26 bytes.
static_assert(sizeof(TstkMinuteDatas) == 6692);
OFS(TstkMinuteDatas, Code, 0);
OFS(TstkMinuteDatas, Data, 10);
static_assert(sizeof(TstkRealtimeRec) == 14);
OFS(TstkRealtimeRec, Time, 0);
OFS(TstkRealtimeRec, Price, 2);
OFS(TstkRealtimeRec, Volume, 6);
OFS(TstkRealtimeRec, Amount, 10);
static_assert(sizeof(TstkExtMinute) == 112);
OFS(TstkExtMinute, Dt, 0);
OFS(TstkExtMinute, Open, 8);
OFS(TstkExtMinute, High, 12);
OFS(TstkExtMinute, Low, 16);
OFS(TstkExtMinute, Close, 20);
OFS(TstkExtMinute, Vol, 24);
OFS(TstkExtMinute, Sum, 28);
OFS(TstkExtMinute, B1, 32);
OFS(TstkExtMinute, B5Vol, 68);
OFS(TstkExtMinute, S1, 72);
OFS(TstkExtMinute, S5Vol, 108);

static_assert(sizeof(TstkDayRec) == 28);
OFS(TstkDayRec, FDate, 0);
OFS(TstkDayRec, Open, 4);
OFS(TstkDayRec, High, 8);
OFS(TstkDayRec, Low, 12);
OFS(TstkDayRec, Close, 16);
OFS(TstkDayRec, Volume, 20);
OFS(TstkDayRec, Amount, 24);
static_assert(sizeof(TstkIlvoDataDay) == 20);
OFS(TstkIlvoDataDay, FDate, 0);
OFS(TstkIlvoDataDay, BigBuySum, 4);
OFS(TstkIlvoDataDay, BigSellSum, 8);
OFS(TstkIlvoDataDay, Buys, 12);
OFS(TstkIlvoDataDay, Sells, 16);
// The per-stock stores use sizeof as the record length in their files, so padding to 12 bytes
// would shift every record after the first.
static_assert(sizeof(TstkScoreDayRec) == 10);
OFS(TstkScoreDayRec, Date, 0);
OFS(TstkScoreDayRec, Score, 4);
OFS(TstkScoreDayRec, Train, 8);
static_assert(sizeof(TstkPERec) == 16);
OFS(TstkPERec, Date, 0);
OFS(TstkPERec, PBDown, 4);
OFS(TstkPERec, PB, 8);
OFS(TstkPERec, PBUp, 12);
static_assert(sizeof(TstkMActRec) == 32);
OFS(TstkMActRec, Date, 0);
OFS(TstkMActRec, Buy1, 4);
OFS(TstkMActRec, Buy2, 8);
OFS(TstkMActRec, Buy3, 12);
OFS(TstkMActRec, Sell1, 16);
OFS(TstkMActRec, Sell2, 20);
OFS(TstkMActRec, Sell3, 24);
OFS(TstkMActRec, All, 28);
// Five bytes only when packed; aligned it would be 8. Behind the 149-byte header, record 3 starts
// at 149 + 3 * 5 = 164.
static_assert(sizeof(TstkBuySellPointRec) == 5);
OFS(TstkBuySellPointRec, Date, 0);
OFS(TstkBuySellPointRec, ZType, 4);
static_assert(sizeof(TstkChannelRec) == 36);
OFS(TstkChannelRec, BDate, 0);
OFS(TstkChannelRec, EDate, 4);
OFS(TstkChannelRec, UpDate, 8);
OFS(TstkChannelRec, UpLong, 12);
OFS(TstkChannelRec, UpBPrice, 14);
OFS(TstkChannelRec, UpEPrice, 18);
OFS(TstkChannelRec, DownDate, 22);
OFS(TstkChannelRec, DownLong, 26);
OFS(TstkChannelRec, DownBPrice, 28);
OFS(TstkChannelRec, DownEPrice, 32);

static_assert(sizeof(TstkIlvoRealtime) == 34);
OFS(TstkIlvoRealtime, Date, 0);
OFS(TstkIlvoRealtime, Time, 4);
OFS(TstkIlvoRealtime, Code, 8);
OFS(TstkIlvoRealtime, BigBuy, 18);
OFS(TstkIlvoRealtime, BigSell, 22);
OFS(TstkIlvoRealtime, AllBuy, 26);
OFS(TstkIlvoRealtime, AllSell, 30);
static_assert(sizeof(TstkIlvoDetail) == 26);
OFS(TstkIlvoDetail, Code, 0);
OFS(TstkIlvoDetail, BigBuy, 10);
OFS(TstkIlvoDetail, BigSell, 14);
OFS(TstkIlvoDetail, AllBuy, 18);
OFS(TstkIlvoDetail, AllSell, 22);
static_assert(sizeof(TstkIlvoDataMinuteDetail) == 22);
OFS(TstkIlvoDataMinuteDetail, HourMinute, 0);
OFS(TstkIlvoDataMinuteDetail, BigBuy, 2);
OFS(TstkIlvoDataMinuteDetail, BigSell, 6);
OFS(TstkIlvoDataMinuteDetail, AllBuy, 10);
OFS(TstkIlvoDataMinuteDetail, AllSell, 14);
OFS(TstkIlvoDataMinuteDetail, Price, 18);
// The totals fill bytes 10 to 25. Behind them 5680 - 26 = 5654 bytes hold 257 records of 22 bytes,
// as many as in TstkMinuteDatas.
static_assert(sizeof(TstkIlvoDataMinuteDatas) == 5680);
OFS(TstkIlvoDataMinuteDatas, Code, 0);
OFS(TstkIlvoDataMinuteDatas, BigBuy, 10);
OFS(TstkIlvoDataMinuteDatas, BigSell, 14);
OFS(TstkIlvoDataMinuteDatas, AllBuy, 18);
OFS(TstkIlvoDataMinuteDatas, AllSell, 22);
OFS(TstkIlvoDataMinuteDatas, Data, 26);

static_assert(sizeof(TstkPlateStock) == 3510);
OFS(TstkPlateStock, Code, 0);
OFS(TstkPlateStock, Count, 6);
OFS(TstkPlateStock, StockCodes, 10);
static_assert(sizeof(TstkPlateDetail) == 34);
OFS(TstkPlateDetail, Code, 0);
OFS(TstkPlateDetail, Open, 6);
OFS(TstkPlateDetail, High, 10);
OFS(TstkPlateDetail, Low, 14);
OFS(TstkPlateDetail, Close, 18);
OFS(TstkPlateDetail, YClose, 22);
OFS(TstkPlateDetail, Volume, 26);
OFS(TstkPlateDetail, Amount, 30);
static_assert(sizeof(TstkPlateIlvoDetail) == 14);
OFS(TstkPlateIlvoDetail, Code, 0);
OFS(TstkPlateIlvoDetail, Amount_Buy, 6);
OFS(TstkPlateIlvoDetail, Amount_Sell, 10);

static_assert(sizeof(TstkCQRec) == 24);
OFS(TstkCQRec, Date, 0);
OFS(TstkCQRec, Dividend, 4);
OFS(TstkCQRec, Bonus, 8);
OFS(TstkCQRec, Extension, 12);
OFS(TstkCQRec, Issue, 16);
OFS(TstkCQRec, IssuePrice, 20);
// The journal form of an event carries code and market but no date, which stands once in the batch
// around it: 6 + 1 + 5 * 4 = 27.
static_assert(sizeof(TstkCQRec2) == 27);
OFS(TstkCQRec2, Code, 0);
OFS(TstkCQRec2, Market, 6);
OFS(TstkCQRec2, Dividend, 7);
OFS(TstkCQRec2, Bonus, 11);
OFS(TstkCQRec2, Extension, 15);
OFS(TstkCQRec2, Issue, 19);
OFS(TstkCQRec2, IssuePrice, 23);
// Date, a one-byte count and 50 slots: 5 + 50 * 27 = 1355. The 50 has to match CQ_BATCH_ENTRIES.
static_assert(sizeof(TstkCQRec2_Data) == 1355);
OFS(TstkCQRec2_Data, Date, 0);
OFS(TstkCQRec2_Data, Count, 4);
OFS(TstkCQRec2_Data, Datas, 5);
// Data adds one byte to the size, so sizeof is not where the records start; GetRecords counts from
// HeadSize instead.
static_assert(sizeof(TstkCQRecords) == 14);
OFS(TstkCQRecords, Code, 0);
OFS(TstkCQRecords, Market, 10);
OFS(TstkCQRecords, Count, 11);
OFS(TstkCQRecords, Data, 13);
static_assert(sizeof(TstkBuySellPointRec2) == 8);
OFS(TstkBuySellPointRec2, Code, 0);
OFS(TstkBuySellPointRec2, Market, 6);
OFS(TstkBuySellPointRec2, ZType, 7);
// 5 + 1024 * 8 = 8197. A batch has this full size however few points it counts, which lets the
// journal find a batch by its index.
static_assert(sizeof(TstkBuySellPointRec2_Data) == 8197);
OFS(TstkBuySellPointRec2_Data, Date, 0);
OFS(TstkBuySellPointRec2_Data, Count, 4);
OFS(TstkBuySellPointRec2_Data, Datas, 5);
static_assert(sizeof(TstkScore) == 23);
OFS(TstkScore, Code, 0);
OFS(TstkScore, Market, 10);
OFS(TstkScore, Score, 11);
OFS(TstkScore, Train, 15);
OFS(TstkScore, YScore, 17);
OFS(TstkScore, YTrain, 21);

static_assert(sizeof(TstkStockInfo) == 50);
OFS(TstkStockInfo, Code, 0);
OFS(TstkStockInfo, ReportDate, 10);
OFS(TstkStockInfo, UpdateDate, 14);
OFS(TstkStockInfo, SSDate, 18);
OFS(TstkStockInfo, GDRS, 22);
OFS(TstkStockInfo, MGSY, 26);
OFS(TstkStockInfo, ZGB, 30);
OFS(TstkStockInfo, AG, 34);
OFS(TstkStockInfo, BG, 38);
OFS(TstkStockInfo, HG, 42);
OFS(TstkStockInfo, XSG, 46);
static_assert(sizeof(TstkUpdateInfo) == 39);
OFS(TstkUpdateInfo, RebuildTime, 0);
OFS(TstkUpdateInfo, StockCount, 8);
OFS(TstkUpdateInfo, HQDate, 12);
OFS(TstkUpdateInfo, HQLen, 20);
OFS(TstkUpdateInfo, CodeNameUpdateTime, 24);
OFS(TstkUpdateInfo, HQIsClosed, 32);
OFS(TstkUpdateInfo, MinutesIndex, 33);
OFS(TstkUpdateInfo, MinutesLen, 35);
static_assert(sizeof(TstkDragData) == 33);
OFS(TstkDragData, FDragState, 0);
OFS(TstkDragData, FDragCurrentIndex, 1);
OFS(TstkDragData, FDragBeginIndex, 5);
OFS(TstkDragData, FDragEndIndex, 9);
OFS(TstkDragData, FDragOffset, 13);
OFS(TstkDragData, FDragBeginPoint, 17);
OFS(TstkDragData, DragMaxValue, 25);
OFS(TstkDragData, DragMinValue, 29);

// Records follow the header directly, so its length is part of every store file. A new field has
// to take its bytes from Reserve, which starts at 74, or all records move.
static_assert(sizeof(TstkDataHeaderFull) == DATA_HEADER_SIZE);
OFS(TstkDataHeaderFull, Version, 0);
OFS(TstkDataHeaderFull, FileType, 4);
OFS(TstkDataHeaderFull, Len, 8);
OFS(TstkDataHeaderFull, DataPos, 12);
OFS(TstkDataHeaderFull, MarketID, 16);
OFS(TstkDataHeaderFull, HQDateTime, 17);
OFS(TstkDataHeaderFull, Count, 25);
OFS(TstkDataHeaderFull, HQIsClosed, 29);
OFS(TstkDataHeaderFull, Date, 30);
OFS(TstkDataHeaderFull, Time, 34);
OFS(TstkDataHeaderFull, DataEx, 38);
OFS(TstkDataHeaderFull, CheckDateTime, 54);
OFS(TstkDataHeaderFull, CheckVal, 62);
OFS(TstkDataHeaderFull, LastModifyDateTime, 66);
OFS(TstkDataHeaderFull, Reserve, 74);
// The header plus one byte: Data marks the first byte behind the header.
static_assert(sizeof(TstkDataHeaderFullEx) == 150);
OFS(TstkDataHeaderFullEx, Data, 149);

// Each number text consists of its W characters and nothing else, so the rows below can lay them
// end to end.
static_assert(sizeof(TstkN7_2) == 7 && sizeof(TstkN8_3) == 8 && sizeof(TstkN9_3) == 9 &&
              sizeof(TstkN17_3) == 17);
static_assert(sizeof(TstkN9) == 9 && sizeof(TstkN10) == 10 && sizeof(TstkN12) == 12);
// The numbers in the field names do not give the order: S25 to S29 (147 to 183) come before S21 to
// S24 (193 to 219). As in the other two exchange rows, the code starts at byte 1, not 0.
static_assert(sizeof(Tshow2003Rec) == 265);
OFS(Tshow2003Rec, S1_Code, 1);
OFS(Tshow2003Rec, S2_Name, 7);
OFS(Tshow2003Rec, S3_YClose, 15);
OFS(Tshow2003Rec, S4_Open, 23);
OFS(Tshow2003Rec, S5_Amount, 31);
OFS(Tshow2003Rec, S6_High, 43);
OFS(Tshow2003Rec, S7_Low, 51);
OFS(Tshow2003Rec, S8_Price, 59);
OFS(Tshow2003Rec, S9_B1, 67);
OFS(Tshow2003Rec, S10_S1, 75);
OFS(Tshow2003Rec, S11_Volume, 83);
OFS(Tshow2003Rec, S13_SYL, 93);
OFS(Tshow2003Rec, S15_B1Vol, 101);
OFS(Tshow2003Rec, S16_B2, 111);
OFS(Tshow2003Rec, S17_B2Vol, 119);
OFS(Tshow2003Rec, S18_B3, 129);
OFS(Tshow2003Rec, S19_B3Vol, 137);
OFS(Tshow2003Rec, S25_S1Vol, 147);
OFS(Tshow2003Rec, S26_S2, 157);
OFS(Tshow2003Rec, S27_S2Vol, 165);
OFS(Tshow2003Rec, S28_S3, 175);
OFS(Tshow2003Rec, S29_S3Vol, 183);
OFS(Tshow2003Rec, S21_B4, 193);
OFS(Tshow2003Rec, S22_B4Vol, 201);
OFS(Tshow2003Rec, S23_B5, 211);
OFS(Tshow2003Rec, S24_B5Vol, 219);
OFS(Tshow2003Rec, S30_S4, 229);
OFS(Tshow2003Rec, S31_S4Vol, 237);
OFS(Tshow2003Rec, S32_S5, 247);
OFS(Tshow2003Rec, S33_S5Vol, 255);
// The sell levels run backwards, from the fifth at 142 to the first at 226, and the buy levels
// then forwards from 247. Prices take 9 bytes and level volumes 12, so the row ends at 340 + 12 =
// 352.
static_assert(sizeof(TsjshqRec) == 352);
OFS(TsjshqRec, HQZQDM_Code, 1);
OFS(TsjshqRec, HQZQJC_Name, 7);
OFS(TsjshqRec, HQZRSP_YClose, 15);
OFS(TsjshqRec, HQJRKP_Open, 24);
OFS(TsjshqRec, HQZJCJ_Price, 33);
OFS(TsjshqRec, HQCJSL_Volume, 42);
OFS(TsjshqRec, HQCJJE_Amount, 54);
OFS(TsjshqRec, HQCJBS, 71);
OFS(TsjshqRec, HQZGCJ_High, 80);
OFS(TsjshqRec, HQZDCJ_Low, 89);
OFS(TsjshqRec, HQSYL1, 98);
OFS(TsjshqRec, HQSYL2, 105);
OFS(TsjshqRec, HQJSD1, 112);
OFS(TsjshqRec, HQJSD2, 121);
OFS(TsjshqRec, HQHYCC, 130);
OFS(TsjshqRec, HQSJW5_S5, 142);
OFS(TsjshqRec, HQSSL5_S5Vol, 151);
OFS(TsjshqRec, HQSJW4_S4, 163);
OFS(TsjshqRec, HQSSL4_S4Vol, 172);
OFS(TsjshqRec, HQSJW3_S3, 184);
OFS(TsjshqRec, HQSSL3_S3Vol, 193);
OFS(TsjshqRec, HQSJW2_S2, 205);
OFS(TsjshqRec, HQSSL2_S2Vol, 214);
OFS(TsjshqRec, HQSJW1_S1, 226);
OFS(TsjshqRec, HQSSL1_S1Vol, 235);
OFS(TsjshqRec, HQBJW1_B1, 247);
OFS(TsjshqRec, HQBSL1_B1Vol, 256);
OFS(TsjshqRec, HQBJW2_B2, 268);
OFS(TsjshqRec, HQBSL2_B2Vol, 277);
OFS(TsjshqRec, HQBJW3_B3, 289);
OFS(TsjshqRec, HQBSL3_B3Vol, 298);
OFS(TsjshqRec, HQBJW4_B4, 310);
OFS(TsjshqRec, HQBSL4_B4Vol, 319);
OFS(TsjshqRec, HQBJW5_B5, 331);
OFS(TsjshqRec, HQBSL5_B5Vol, 340);
// The last five fields, from 239 on, are one byte each, which makes the row 244 bytes long.
static_assert(sizeof(TsjsxxRec) == 244);
OFS(TsjsxxRec, Code_XXZQDM, 1);
OFS(TsjsxxRec, Name_XXZQJC, 7);
OFS(TsjsxxRec, EngName_XXYWJC, 15);
OFS(TsjsxxRec, XXJYDW, 35);
OFS(TsjsxxRec, XXHYZL, 39);
OFS(TsjsxxRec, XXHBZL, 42);
OFS(TsjsxxRec, XXMGMZ, 44);
OFS(TsjsxxRec, XXZFXL, 53);
OFS(TsjsxxRec, XXLTGS, 65);
OFS(TsjsxxRec, XXSNLR, 77);
OFS(TsjsxxRec, XXBNLR, 90);
OFS(TsjsxxRec, XXJSFL, 103);
OFS(TsjsxxRec, XXYHSL, 116);
OFS(TsjsxxRec, XXGHFL, 129);
OFS(TsjsxxRec, XXSSRQ, 142);
OFS(TsjsxxRec, XXDJRQ, 150);
OFS(TsjsxxRec, XXMBXL, 158);
OFS(TsjsxxRec, XXBLDW, 167);
OFS(TsjsxxRec, XXSLDW, 173);
OFS(TsjsxxRec, XXJGDW, 179);
OFS(TsjsxxRec, XXJHCS, 187);
OFS(TsjsxxRec, XXLXCS, 197);
OFS(TsjsxxRec, XXXJXZ, 207);
OFS(TsjsxxRec, XXZTJG, 208);
OFS(TsjsxxRec, XXDTJG, 220);
OFS(TsjsxxRec, XXZHBL, 232);
OFS(TsjsxxRec, XXJYZT, 239);
OFS(TsjsxxRec, XXZQJB, 240);
OFS(TsjsxxRec, XXTPBZ, 241);
OFS(TsjsxxRec, XXCQCX, 242);
OFS(TsjsxxRec, XXCFBZ, 243);
#undef OFS
