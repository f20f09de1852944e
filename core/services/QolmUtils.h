#pragma once
// Number and date texts of the statistics and information grids, in the platform's format
// patterns. The subset the grids use:
//   numbers: "0" a digit always shown, "#" a digit shown when significant, "." the decimal point,
//            "," anywhere in the whole part: thousands grouped by ","; other characters (and
//            text in quotes) before the first or after the last digit are kept as they are; an
//            empty pattern gives the shortest general form (15 significant digits).
//   dates:   "yyyy" "yy" "mm" "m" "dd" "d" "hh" "h" "nn" "n" "ss" "s" (any case); "mm" or "m"
//            right after an hour means minutes; text in quotes and every other character kept.
// Date-time values are days since 30 December 1899 plus the fraction of the day.
#include <QString>

// The empty text when AValue equals ANullValue (within the platform's default tolerance),
// else AValue in AFormat.
QString Qolm_FloatToStr(double AValue, const QString& AFormat, double ANullValue);
// Empty for 0; ATodayFormat when AFlag is set and ADate lies on today, else AFormat.
QString Qolm_DateTimeToMMDD(double ADate, bool AFlag, const QString& AFormat, const QString& ATodayFormat);
// The same with "today" given (a date-time value), so the rule is testable without a clock.
QString Qolm_DateTimeToMMDD(double ADate, bool AFlag, const QString& AFormat, const QString& ATodayFormat,
                            double ANow);
// Empty for 0, else ADate in AFormat.
QString Qolm_FormatDateTime(double ADate, const QString& AFormat);

// The two pattern engines themselves.
QString FormatFloatPattern(double AValue, const QString& AFormat);
QString FormatDateTimePattern(double ADate, const QString& AFormat);
// Now as a date-time value (local time).
double QolmNow();
