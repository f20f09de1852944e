#pragma once
// The vocabulary of market data: fixed-width text fields, the market byte, the packed records
// of code tables, quotes, minutes, days, big orders, sectors, ex-rights, buy/sell points and
// scores, the 149-byte header of every store file, the exchanges' quote-file rows, and the bar
// periods. Records are at once file formats, parts of packets and in-memory rows: they are
// packed, little-endian and byte-exact, and are copied as raw bytes.
//
// Text inside records is GBK. ToString gives the 8-bit (GBK) text, ToUtf8 the Unicode text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ExtTypes.h"
#include "dateTime.h"

namespace stktext {
// Bytes up to the first NUL, at most n.
std::string_view untilNul(const char* data, size_t n) noexcept;
// GBK -> Unicode, blanks (and control characters) trimmed, back to GBK.
std::string trimmedGbk(std::string_view gbk);
// Writes `text` into a field of n bytes: longer than n - 1 bytes, its first n bytes, else the
// text and one NUL; the bytes after the NUL are left as they were. A GBK character that the
// cut would split is left out (the field then ends with a NUL there).
void writeField(char* data, size_t n, std::string_view text) noexcept;
}  // namespace stktext

#pragma pack(push, 1)

// ---- fixed-width text fields ---------------------------------------------------------------

#define STK_TEXT_WRITER(T)                           \
    T& operator=(std::string_view gbk) noexcept {    \
        Assign(gbk);                                 \
        return *this;                                \
    }                                                \
    void Assign(std::string_view gbk) noexcept {     \
        stktext::writeField(Data, sizeof Data, gbk); \
    }                                                \
    void AssignUtf8(std::string_view utf8);          \
    static T From(std::string_view gbk) noexcept {   \
        T t{};                                       \
        t.Assign(gbk);                               \
        return t;                                    \
    }

// A 6-digit stock code; reads trimmed.
struct TstkCode {
    char Data[6];
    std::string ToString() const { return stktext::trimmedGbk(stktext::untilNul(Data, sizeof Data)); }
    std::string ToUtf8() const;
    operator std::string() const { return ToString(); }
    STK_TEXT_WRITER(TstkCode)
};

// A short name (up to four Chinese characters) or pinyin initials; reads trimmed.
struct TstkName {
    char Data[8];
    std::string ToString() const { return stktext::trimmedGbk(stktext::untilNul(Data, sizeof Data)); }
    std::string ToUtf8() const;
    operator std::string() const { return ToString(); }
    STK_TEXT_WRITER(TstkName)
};

// The code field of the fixed-size records (a 6-digit code and NULs); reads untrimmed and
// compares exactly.
struct TstkLCode {
    char Data[10];
    std::string_view View() const noexcept { return stktext::untilNul(Data, sizeof Data); }
    std::string ToString() const { return std::string(View()); }
    std::string ToUtf8() const;
    operator std::string() const { return ToString(); }
    STK_TEXT_WRITER(TstkLCode)
    friend bool operator==(const TstkLCode& a, const TstkLCode& b) noexcept { return a.View() == b.View(); }
    friend bool operator==(const TstkLCode& a, std::string_view b) noexcept { return a.View() == b; }
};

struct TstkStr_6 {
    char Data[7];
    std::string ToString() const { return std::string(stktext::untilNul(Data, sizeof Data)); }
};

struct TstkStr_8 {
    char Data[9];
    std::string ToString() const { return std::string(stktext::untilNul(Data, sizeof Data)); }
};
#undef STK_TEXT_WRITER

// ---- market --------------------------------------------------------------------------------

// 1 = Shanghai, 2 = Shenzhen, 0 = no market.
struct TstkMarket {
    uint8_t Data;
    TstkMarket() = default;
    constexpr TstkMarket(uint8_t v) noexcept : Data(v) {}
    constexpr operator uint8_t() const noexcept { return Data; }
    int ToInt() const noexcept { return Data; }
    // "SH" (any case) 1, "SZ" 2, anything else 0; only the first two characters count.
    static uint8_t Parse(std::string_view text) noexcept;
    bool ParseFrom(std::string_view text) noexcept {
        Data = Parse(text);
        return Data != 0;
    }
    std::string ToString() const;  // "SH", "SZ" or ""
};

constexpr uint8_t MARKET_NONE = 0;
constexpr uint8_t MARKET_SH = 1;
constexpr uint8_t MARKET_SZ = 2;

struct TstkMktCode {
    TstkMarket Market;
    TstkCode Code;
    std::string ToString() const { return Market.ToString() + Code.ToString(); }
};

// ---- code tables ---------------------------------------------------------------------------

struct TStkCodeName {
    TstkCode Code;
    TstkName Name;
};

struct TstkCodeNameEx {
    TstkCode Code;
    TstkName Name;
    TstkName SimpCode;  // pinyin initials of the name
};

struct TstkPlateCodeName {
    TstkCode Code;
    TstkName Name;
    TstkName SimpCode;
};

// ---- quotes --------------------------------------------------------------------------------

struct TstkDetailRec {
    TstkLCode Code;
    SingleEx YClose, Open, High, Low, Close, Volume, Amount;
    SingleEx B1, B1Vol, B2, B2Vol, B3, B3Vol, B4, B4Vol, B5, B5Vol;
    SingleEx S1, S1Vol, S2, S2Vol, S3, S3Vol, S4, S4Vol, S5, S5Vol;
    float InnerMarket;
    float OuterMarket;
};

// The terminal's quote: date, time and closing flag, then the fields of TstkDetailRec.
struct TstkDetailClientRec {
    CardinalEx Date;
    CardinalEx Time;
    BooleanEx MarketClosed;
    TstkLCode Code;
    SingleEx YClose, Open, High, Low, Close, Volume, Amount;
    SingleEx B1, B1Vol, B2, B2Vol, B3, B3Vol, B4, B4Vol, B5, B5Vol;
    SingleEx S1, S1Vol, S2, S2Vol, S3, S3Vol, S4, S4Vol, S5, S5Vol;
    float InnerMarket;
    float OuterMarket;

    SingleEx GetRise() const noexcept { return Close - YClose; }
    // Change in percent; callers ask only for records with a nonzero YClose.
    SingleEx GetRiseRange() const noexcept {
        return float(((long double)Close.Data - YClose.Data) * 100 / YClose.Data);
    }
};

// ---- minutes and ticks ---------------------------------------------------------------------

constexpr int MINUTE_SLOT_COUNT = 257;

struct TstkMinuteDetail {
    uint16_t HourMinute;  // hhnn of the end of the minute (931 for 09:30-09:31)
    SingleEx Open, High, Low, Close, Volume, Amount;
};

struct TstkMinuteDatas {
    TstkLCode Code;
    TstkMinuteDetail Data[MINUTE_SLOT_COUNT];
};

struct TstkRealtimeRec {
    uint16_t Time;
    float Price;
    float Volume;
    float Amount;
};

struct TstkExtMinute {
    TDateTime Dt;
    SingleEx Open, High, Low, Close, Vol, Sum;
    SingleEx B1, B1Vol, B2, B2Vol, B3, B3Vol, B4, B4Vol, B5, B5Vol;
    SingleEx S1, S1Vol, S2, S2Vol, S3, S3Vol, S4, S4Vol, S5, S5Vol;
};

// ---- days ----------------------------------------------------------------------------------

struct TstkDayRec {
    uint32_t FDate;  // yyyymmdd
    SingleEx Open, High, Low, Close, Volume, Amount;

    static TstkDayRec Create(uint32_t ADate, float AOpen, float AHigh, float ALow, float AClose,
                             float AVolume, float AAmount) noexcept {
        return TstkDayRec{ADate, AOpen, AHigh, ALow, AClose, AVolume, AAmount};
    }
    TDateTime GetDate() const;  // 0 for date 0; EConvertError for an impossible date
};

struct TstkIlvoDataDay {
    uint32_t FDate;
    SingleEx BigBuySum, BigSellSum, Buys, Sells;

    static TstkIlvoDataDay Create(uint32_t ADate, float ABigBuySum, float ABigSellSum, float ABuys,
                                  float ASells) noexcept {
        return TstkIlvoDataDay{ADate, ABigBuySum, ABigSellSum, ABuys, ASells};
    }
    TDateTime GetDate() const;
};

struct TstkScoreDayRec {
    uint32_t Date;
    float Score;
    uint16_t Train;
};

struct TstkPERec {
    CardinalEx Date;
    float PBDown, PB, PBUp;
};

struct TstkMActRec {
    CardinalEx Date;
    float Buy1, Buy2, Buy3, Sell1, Sell2, Sell3, All;
};

struct TstkBuySellPointRec {
    CardinalEx Date;
    uint8_t ZType;
};

struct TstkChannelRec {
    uint32_t BDate, EDate, UpDate;
    uint16_t UpLong;
    float UpBPrice, UpEPrice;
    uint32_t DownDate;
    uint16_t DownLong;
    float DownBPrice, DownEPrice;
};

// ---- big orders ----------------------------------------------------------------------------

struct TstkIlvoRealtime {
    CardinalEx Date;
    CardinalEx Time;
    TstkLCode Code;
    SingleEx BigBuy, BigSell, AllBuy, AllSell;
};

struct TstkIlvoDetail {
    TstkLCode Code;
    SingleEx BigBuy, BigSell, AllBuy, AllSell;
};

struct TstkIlvoDataMinuteDetail {
    WordEx HourMinute;
    SingleEx BigBuy, BigSell, AllBuy, AllSell, Price;
};

struct TstkIlvoDataMinuteDatas {
    TstkLCode Code;
    SingleEx BigBuy, BigSell, AllBuy, AllSell;  // day totals
    TstkIlvoDataMinuteDetail Data[MINUTE_SLOT_COUNT];
};

// ---- sectors -------------------------------------------------------------------------------

constexpr int PLATE_STOCK_MAX = 500;

struct TstkPlateStock {
    TstkCode Code;
    int32_t Count;
    TstkMktCode StockCodes[PLATE_STOCK_MAX];
};

struct TstkPlateDetail {
    TstkCode Code;
    SingleEx Open, High, Low, Close, YClose, Volume, Amount;  // YClose after Close
};

struct TstkPlateIlvoDetail {
    TstkCode Code;
    SingleEx Amount_Buy, Amount_Sell;
};

// ---- ex-rights, buy/sell points, scores ----------------------------------------------------

struct TstkCQRec {
    uint32_t Date;
    float Dividend, Bonus, Extension, Issue, IssuePrice;
};

struct TstkCQRec2 {
    TstkCode Code;
    TstkMarket Market;
    float Dividend, Bonus, Extension, Issue, IssuePrice;
};

struct TstkCQRec2_Data {
    uint32_t Date;
    uint8_t Count;
    TstkCQRec2 Datas[50];
};

// 13-byte head, then Count TstkCQRec; the declared record ends with the first byte of them.
struct TstkCQRecords {
    TstkLCode Code;
    TstkMarket Market;
    uint16_t Count;
    uint8_t Data[1];

    static constexpr size_t HeadSize = 13;
    int GetDataLength() const noexcept { return Count * int(sizeof(TstkCQRec)); }
    // Whole length of a record holding Count events.
    size_t TotalLength() const noexcept { return HeadSize + size_t(Count) * sizeof(TstkCQRec); }
    // Event Index; std::out_of_range "TstkCQRecords 超出索引" outside 0 .. Count - 1.
    TstkCQRec* GetRecords(int Index);
    const TstkCQRec* GetRecords(int Index) const;
};

struct TstkBuySellPointRec2 {
    TstkCode Code;
    TstkMarket Market;
    uint8_t ZType;
};

struct TstkBuySellPointRec2_Data {
    CardinalEx Date;
    uint8_t Count;
    TstkBuySellPointRec2 Datas[1024];
};

struct TstkScore {
    TstkLCode Code;
    TstkMarket Market;
    float Score;
    uint16_t Train;
    float YScore;
    uint16_t YTrain;
};

// ---- other records -------------------------------------------------------------------------

struct TstkStockInfo {
    TstkLCode Code;
    CardinalEx ReportDate, UpdateDate, SSDate;
    SingleEx GDRS, MGSY, ZGB, AG, BG, HG, XSG;
};

struct TstkUpdateInfo {
    TDateTime RebuildTime;
    int32_t StockCount;
    TDateTime HQDate;
    int32_t HQLen;
    TDateTime CodeNameUpdateTime;
    BooleanEx HQIsClosed;
    uint16_t MinutesIndex;
    int32_t MinutesLen;
};

struct TstkPoint {
    int32_t X, Y;
};

struct TstkDragData {
    BooleanEx FDragState;
    int32_t FDragCurrentIndex, FDragBeginIndex, FDragEndIndex, FDragOffset;
    TstkPoint FDragBeginPoint;
    float DragMaxValue, DragMinValue;

    int32_t BeginIndex() const noexcept { return FDragBeginIndex + FDragOffset; }
    int32_t CurrentIndex() const noexcept { return FDragCurrentIndex + FDragOffset; }
    int32_t EndIndex() const noexcept { return FDragEndIndex + FDragOffset; }
};

// ---- the header of every store file --------------------------------------------------------

constexpr uint32_t DATA_HEADER_SIZE = 149;

struct TstkDataHeaderFull {
    uint32_t Version;
    uint32_t FileType;
    uint32_t Len;      // bytes of data after the header
    uint32_t DataPos;  // offset of the first record (149)
    TstkMarket MarketID;
    TDateTime HQDateTime;
    uint32_t Count;
    BooleanEx HQIsClosed;
    uint32_t Date;  // yyyymmdd
    uint32_t Time;  // hhnnss
    uint8_t DataEx[16];
    TDateTime CheckDateTime;
    uint32_t CheckVal;
    TDateTime LastModifyDateTime;
    uint8_t Reserve[75];
};

struct TstkDataHeaderFullEx {
    TstkDataHeaderFull FullHeader;
    uint8_t Data[1];
};

// ---- bar periods and fields ----------------------------------------------------------------

enum TstkDayDataType : uint8_t {
    dtDay,
    dtWeek,
    dtMonth,
    dtSeason,
    dtHalfYear,
    dtYear,
    dtMultiDay,
    dtMin,
    dtMin5,
    dtMin15,
    dtMin30,
    dtMin60
};
// Display names (UTF-8), in the order of TstkDayDataType.
extern const std::array<const char*, 12> C_DayDataType;

enum TstkFieldName : uint8_t { fnOpen, fnHigh, fnLow, fnClose, fnVolume, fnAmount };

// ---- exchange quote-file rows --------------------------------------------------------------

// A number as right-aligned text. W bytes; D decimals written (D < 0: an integer kind).
template <size_t W, int D>
struct TstkNumText {
    char Data[W];
    // The trimmed text when it is a decimal number other than zero, else "".
    std::string ToString() const;
    double ToFloat() const;  // 0 when empty or not a number
    int64_t ToInt() const;   // 0 when empty or not an integer ("123.000" gives 0)
    // Writes the value as text (see the .cpp for the alignment of each kind).
    void AssignFloat(double v);
    void AssignInt(int64_t v);
};

struct TstkN7_2 : TstkNumText<7, 2> {
    operator SingleEx() const { return float(ToFloat()); }
    TstkN7_2& operator=(SingleEx v) {
        AssignFloat(v);
        return *this;
    }
};
struct TstkN8_3 : TstkNumText<8, 3> {
    operator SingleEx() const { return float(ToFloat()); }
    TstkN8_3& operator=(SingleEx v) {
        AssignFloat(v);
        return *this;
    }
};
struct TstkN9_3 : TstkNumText<9, 3> {
    operator SingleEx() const { return float(ToFloat()); }
    TstkN9_3& operator=(SingleEx v) {
        AssignFloat(v);
        return *this;
    }
};
struct TstkN17_3 : TstkNumText<17, 3> {
    operator DoubleEx() const { return ToFloat(); }
    operator SingleEx() const { return float(ToFloat()); }
    TstkN17_3& operator=(DoubleEx v) {
        AssignFloat(v);
        return *this;
    }
};
// Integer kinds: Int64Ex keeps the low 32 bits of the reading.
struct TstkN9 : TstkNumText<9, -1> {
    operator Int64Ex() const { return ToInt(); }
    TstkN9& operator=(Int64Ex v) {
        AssignInt(v);
        return *this;
    }
};
struct TstkN10 : TstkNumText<10, -1> {
    operator Int64Ex() const { return ToInt(); }
    operator SingleEx() const { return float(ToInt()); }
    TstkN10& operator=(Int64Ex v) {
        AssignInt(v);
        return *this;
    }
};
// Reads as an integer, writes with three decimals ("0.000").
struct TstkN12 : TstkNumText<12, -3> {
    operator Int64Ex() const { return ToInt(); }
    operator SingleEx() const { return float(ToInt()); }
    TstkN12& operator=(Int64Ex v) {
        AssignInt(v);
        return *this;
    }
};

// Shanghai quote file row (dBASE: deletion flag, then the columns).
struct Tshow2003Rec {
    char DelFlag;
    TstkCode S1_Code;
    TstkName S2_Name;  // time hhnnss in the first row
    TstkN8_3 S3_YClose;
    TstkN8_3 S4_Open;
    TstkN12 S5_Amount;
    TstkN8_3 S6_High;  // date yyyymmdd in the first row
    TstkN8_3 S7_Low;
    TstkN8_3 S8_Price;
    TstkN8_3 S9_B1;
    TstkN8_3 S10_S1;
    TstkN10 S11_Volume;  // closing marker in the first row
    TstkN8_3 S13_SYL;
    TstkN10 S15_B1Vol;
    TstkN8_3 S16_B2;
    TstkN10 S17_B2Vol;
    TstkN8_3 S18_B3;
    TstkN10 S19_B3Vol;
    TstkN10 S25_S1Vol;
    TstkN8_3 S26_S2;
    TstkN10 S27_S2Vol;
    TstkN8_3 S28_S3;
    TstkN10 S29_S3Vol;
    TstkN8_3 S21_B4;
    TstkN10 S22_B4Vol;
    TstkN8_3 S23_B5;
    TstkN10 S24_B5Vol;
    TstkN8_3 S30_S4;
    TstkN10 S31_S4Vol;
    TstkN8_3 S32_S5;
    TstkN10 S33_S5Vol;

    // First three code characters; the whole code when it is "000000".
    std::string CodeTag() const;
    // CodeTag as an integer, 601 and 603 as 600; EConvertError when not numeric.
    int TagID() const;
    int StockType() const;
};

// Shenzhen quote file row.
struct TsjshqRec {
    char DelFlag;
    TstkCode HQZQDM_Code;
    TstkName HQZQJC_Name;    // date yyyymmdd in the first row
    TstkN9_3 HQZRSP_YClose;  // index price factor in the first row
    TstkN9_3 HQJRKP_Open;
    TstkN9_3 HQZJCJ_Price;
    TstkN12 HQCJSL_Volume;  // closing flag in the first row
    TstkN17_3 HQCJJE_Amount;
    TstkN9 HQCJBS;  // time hhnnss in the first row
    TstkN9_3 HQZGCJ_High;
    TstkN9_3 HQZDCJ_Low;
    TstkN7_2 HQSYL1;
    TstkN7_2 HQSYL2;
    TstkN9_3 HQJSD1;
    TstkN9_3 HQJSD2;
    TstkN12 HQHYCC;
    TstkN9_3 HQSJW5_S5;
    TstkN12 HQSSL5_S5Vol;
    TstkN9_3 HQSJW4_S4;
    TstkN12 HQSSL4_S4Vol;
    TstkN9_3 HQSJW3_S3;
    TstkN12 HQSSL3_S3Vol;
    TstkN9_3 HQSJW2_S2;
    TstkN12 HQSSL2_S2Vol;
    TstkN9_3 HQSJW1_S1;
    TstkN12 HQSSL1_S1Vol;
    TstkN9_3 HQBJW1_B1;
    TstkN12 HQBSL1_B1Vol;
    TstkN9_3 HQBJW2_B2;
    TstkN12 HQBSL2_B2Vol;
    TstkN9_3 HQBJW3_B3;
    TstkN12 HQBSL3_B3Vol;
    TstkN9_3 HQBJW4_B4;
    TstkN12 HQBSL4_B4Vol;
    TstkN9_3 HQBJW5_B5;
    TstkN12 HQBSL5_B5Vol;

    // First two code characters; the whole code when it is "000000".
    std::string CodeTag() const;
    int TagID() const;  // EConvertError when not numeric
    int StockType() const;
};

// Shenzhen security-information row (declared only; nothing reads it).
struct TsjsxxRec {
    char DelFlag;
    TstkCode Code_XXZQDM;
    TstkName Name_XXZQJC;
    char EngName_XXYWJC[20];
    char XXJYDW[4];
    char XXHYZL[3];
    char XXHBZL[2];
    char XXMGMZ[9];
    char XXZFXL[12];
    char XXLTGS[12];
    char XXSNLR[13];
    char XXBNLR[13];
    char XXJSFL[13];
    char XXYHSL[13];
    char XXGHFL[13];
    char XXSSRQ[8];
    char XXDJRQ[8];
    char XXMBXL[9];
    char XXBLDW[6];
    char XXSLDW[6];
    char XXJGDW[8];
    char XXJHCS[10];
    char XXLXCS[10];
    char XXXJXZ[1];
    char XXZTJG[12];
    char XXDTJG[12];
    char XXZHBL[7];
    char XXJYZT[1];
    char XXZQJB[1];
    char XXTPBZ[1];
    char XXCQCX[1];
    char XXCFBZ[1];
};

#pragma pack(pop)

// Security category text of a code (UTF-8): by its first two characters.
std::string SHCodeToTypeText(std::string_view ACode);
std::string SZCodeToTypeText(std::string_view ACode);

// yyyymmdd at 00:00; 0 for ADate 0; EConvertError for an impossible date.
TDateTime IntToDate(uint32_t ADate);
// yyyymmdd plus hh:nn:ss from hhnnss; 0 for ADate 0 (ATime ignored); EConvertError otherwise.
TDateTime IntToDateTime(uint32_t ADate, uint32_t ATime);

// Pointer types of the records.
using PstkCode = TstkCode*;
using PstkLCode = TstkLCode*;
using PstkCodeNameEx = TstkCodeNameEx*;
using PstkPlateCodeName = TstkPlateCodeName*;
using PstkDetailRec = TstkDetailRec*;
using PstkDetailClientRec = TstkDetailClientRec*;
using PstkMinuteDetail = TstkMinuteDetail*;
using PstkMinuteDatas = TstkMinuteDatas*;
using PstkDayRec = TstkDayRec*;
using PstkIlvoDataDay = TstkIlvoDataDay*;
using PstkIlvoRealtime = TstkIlvoRealtime*;
using PstkIlvoDetail = TstkIlvoDetail*;
using PstkIlvoDataMinuteDetail = TstkIlvoDataMinuteDetail*;
using PstkIlvoDataMinuteDatas = TstkIlvoDataMinuteDatas*;
using PstkPlateStock = TstkPlateStock*;
using PstkPlateDetail = TstkPlateDetail*;
using PstkPlateIlvoDetail = TstkPlateIlvoDetail*;
using PstkCQRec = TstkCQRec*;
using PstkCQRecords = TstkCQRecords*;
using PstkScore = TstkScore*;
using PstkStockInfo = TstkStockInfo*;
using PstkDataHeaderFull = TstkDataHeaderFull*;
using PstkDataHeaderFullEx = TstkDataHeaderFullEx*;
