#pragma once
// The date-time value of the store and the wire: an 8-byte double holding whole days since
// 30 December 1899 plus the fraction of the day. Dates before that day keep a negative whole
// part and a positive fraction (the day's time is subtracted), as every writer of these files did.
#include <cstdint>
#include <stdexcept>
#include <string>

using TDateTime = double;

// The conversion error of dates, times and number texts.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool IsLeapYear(int AYear) noexcept;
// Days since 1970-01-01 of a proleptic Gregorian date (any year, no range check).
int64_t DaysFromCivil(int AYear, int AMonth, int ADay) noexcept;
int DaysInMonth(int AYear, int AMonth) noexcept;

// False for an impossible date (year outside 1..9999, month 13, 31 April, ...).
bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& ADate) noexcept;
// False for hour >= 24, minute or second >= 60, millisecond >= 1000 or a negative part.
bool TryEncodeTime(int AHour, int AMin, int ASec, int AMSec, TDateTime& ATime) noexcept;
TDateTime EncodeDate(int AYear, int AMonth, int ADay);           // EConvertError
TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec);  // EConvertError
// Date plus time in the file convention above.
TDateTime CombineDateTime(TDateTime ADate, TDateTime ATime) noexcept;

// Calendar date and time of day of a date-time value.
void DecodeDate(TDateTime AValue, int& AYear, int& AMonth, int& ADay) noexcept;
void DecodeTime(TDateTime AValue, int& AHour, int& AMin, int& ASec, int& AMSec) noexcept;
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime AValue) noexcept;

// yyyymmdd and hhnnss of a date-time value (0 for a value outside the calendar).
uint32_t DateTimeToIntDate(TDateTime AValue) noexcept;
uint32_t DateTimeToIntTime(TDateTime AValue) noexcept;
// "mm-dd" of a yyyymmdd day, the way pool lists show their days; empty for a value that is no day.
std::string IntDateMonthDay(int64_t AYmd);
