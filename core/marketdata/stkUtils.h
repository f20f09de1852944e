#pragma once
// Small conversions applied to market times, dates and number texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "stkType.h"

namespace stkUtils {

// ---- trading minutes -----------------------------------------------------------------------
// The intraday chart counts 241 minute ends: 0 is the opening at 09:30, 1..120 the minutes ending
// 09:31..11:30, 121..240 those ending 13:01..15:00. There is no position for 13:00.

constexpr int TRADE_MINUTE_COUNT = 241;

// Index of hhnn; -1 outside the trading minutes (13:00 and 11:31 included) and for a minute
// part above 59.
int32_t HourMinuteToIndex(uint16_t AHourMinute) noexcept;
// "hh:nn" of an index; "" above 240.
std::string IndexToHourMinute(uint16_t AIndex);
// hhnn of the minute that ends the bar in which hhnnss falls (09:30:15 -> 931, 10:59:59 -> 1100).
uint16_t IntToHourMinute(uint32_t ATime) noexcept;

// ---- dates and times -----------------------------------------------------------------------

// yyyymmdd plus hhnnss without the zero test: a date of 0 is invalid (EConvertError).
TDateTime IntToDateTime(uint32_t ADate, uint32_t ATime);
// ::IntToDateTime without raising; AValue is left unchanged on False.
bool TryIntToDateTime(uint32_t ADate, uint32_t ATime, TDateTime& AValue) noexcept;
bool TryIntToDate(uint32_t ADate, TDateTime& AValue) noexcept;
// Decimal texts of yyyymmdd and hhnnss; EConvertError for a text that is no integer or no date.
TDateTime StrIntToDateTime(std::string_view ADateText, std::string_view ATimeText);
TDateTime StrIntToDate(std::string_view AText);
bool TryStrIntToDateTime(std::string_view ADateText, std::string_view ATimeText, TDateTime& AValue) noexcept;
bool TryStrIntToDate(std::string_view AText, TDateTime& AValue) noexcept;

// ---- indicator lines -----------------------------------------------------------------------

struct TstkPointF {
    float X, Y;
};

struct TAvgLineSpan {
    int Start = 0;  // first point drawn
    int Count = 0;  // points drawn; 0 when fewer than two
};

// Which points of one indicator line are drawn: from max(AStart, AFirst) (with AExceptNull,
// moved on past leading (0, 0) points) to the end of the visible window of ACount bars from
// AStart, or of the array when that ends first.
TAvgLineSpan AvgLineSpan(int ACount, const TstkPointF* APoints, int APointCount, int AStart, int AFirst,
                         bool AExceptNull) noexcept;

// Draws one indicator line as a polyline through `polyline(const TstkPointF*, int count)`; the
// caller's painter holds the style's pen.
template <class Polyline>
void DrawAvgLine(Polyline&& polyline, int ACount, const TstkPointF* APoints, int APointCount, int AStart,
                 int AFirst) {
    const TAvgLineSpan s = AvgLineSpan(ACount, APoints, APointCount, AStart, AFirst, false);
    if (s.Count >= 2) polyline(APoints + s.Start, s.Count);
}
template <class Polyline>
void DrawAvgLineExceptNull(Polyline&& polyline, int ACount, const TstkPointF* APoints, int APointCount,
                           int AStart, int AFirst) {
    const TAvgLineSpan s = AvgLineSpan(ACount, APoints, APointCount, AStart, AFirst, true);
    if (s.Count >= 2) polyline(APoints + s.Start, s.Count);
}

// ---- number texts --------------------------------------------------------------------------

// A decimal integer: optional leading blanks, an optional sign, digits; nothing after them.
bool TryStrToInt64(std::string_view AText, int64_t& AValue) noexcept;
bool TryStrToInt(std::string_view AText, int32_t& AValue) noexcept;
int32_t StrToIntDef(std::string_view AText, int32_t ADefault) noexcept;
// EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view AText);

// A floating-point number: blanks around it, an optional sign, digits with at most one decimal
// separator (at least one digit), an optional exponent. No hexadecimal, infinities or NaN.
bool TryTextToFloat(std::string_view AText, double& AValue, char ADecimalSeparator = '.') noexcept;

// AText without its surrounding blanks when that is a number other than 0 (decimal separator of
// the current number format settings); ADefault otherwise.
std::string GetValidFloatStr(std::string_view AText, std::string_view ADefault);

}  // namespace stkUtils

using stkUtils::AvgLineSpan;
using stkUtils::DrawAvgLine;
using stkUtils::DrawAvgLineExceptNull;
using stkUtils::GetValidFloatStr;
using stkUtils::HourMinuteToIndex;
using stkUtils::IndexToHourMinute;
using stkUtils::IntToHourMinute;
using stkUtils::StrIntToDate;
using stkUtils::StrIntToDateTime;
using stkUtils::TAvgLineSpan;
using stkUtils::TRADE_MINUTE_COUNT;
using stkUtils::TryIntToDate;
using stkUtils::TryIntToDateTime;
using stkUtils::TryStrIntToDate;
using stkUtils::TryStrIntToDateTime;
using stkUtils::TstkPointF;
// stkUtils::IntToDateTime differs from ::IntToDateTime (stkType) only for a date of 0.
