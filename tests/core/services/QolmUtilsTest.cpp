/*
 * Checks the formatting of numbers and dates by pattern, each with a table of value, pattern and
 * expected text. On top of the plain pattern functions, the Qolm_ variants give an empty text for
 * a value that stands for "nothing", and one picks its pattern by whether the date is today.
 */
#include "QolmUtils.h"

#include <gtest/gtest.h>

TEST(QolmUtils, NumberPatterns) {
    struct Case {
        double value;
        const char* format;
        const char* expected;
    };
    // "0" demands a digit and "#" drops a needless one: 1.5 gives "1.50" with "0.00" but "1.5"
    // with "0.##". A zero with "#" alone still shows "0". The percent sign is plain text and
    // scales nothing, so 12.3456 becomes "12.35%". An empty pattern gives the short form of the
    // number.
    const Case cases[] = {
        {1.5, "0.00", "1.50"},
        {1.5, "0.##", "1.5"},
        {1.0, "0.##", "1"},
        {0.5, "#.##", ".5"},
        {0.5, "0.##", "0.5"},
        {12.345, "0.00", "12.35"},  // 12.345 is stored just above .345
        {-1.5, "0.00", "-1.50"},
        {-0.001, "0.00", "0.00"},  // rounds to zero: no sign
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {123.0, "#,##0.00", "123.00"},
        {1000.0, "#,##0", "1,000"},
        {-1234.5, "#,##0.0", "-1,234.5"},
        {7.0, "000", "007"},
        {7.0, "#", "7"},
        {0.0, "#", "0"},
        {12.3456, "0.00%", "12.35%"},
        {3.2, "\"约\"0.0\"倍\"", "约3.2倍"},
        {99.5, "0", "100"},
        {0.125, "0.000", "0.125"},
        {1e20, "0", "100000000000000000000"},
        {1.5, "", "1.5"},
        {0.1, "", "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloatPattern(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.value << " " << c.format;
}

TEST(QolmUtils, FloatToStrLeavesTheNullValueEmpty) {
    struct Case {
        double value, null;
        const char* format;
        const char* expected;
    };
    // The null value is compared with a small tolerance before any rounding: 1e-17 counts as 0,
    // while -1.0000001 differs enough from -1 to be shown, though it prints as "-1.00".
    const Case cases[] = {
        {0, 0, "0.00", ""},
        {1.5, 0, "0.00", "1.50"},
        {-1, -1, "0.00", ""},
        {-1.0000001, -1, "0.00", "-1.00"},
        {1e-17, 0, "0.00", ""},  // inside the tolerance
        {1e-10, 0, "0.00000000000", "0.00000000010"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Qolm_FloatToStr(c.value, QString::fromLatin1(c.format), c.null),
                  QString::fromUtf8(c.expected))
            << c.value;
}

TEST(QolmUtils, DatePatterns) {
    struct Case {
        double date;
        const char* format;
        const char* expected;
    };
    // Dates are days counted from 1899-12-30 with the time as a fraction, so 45292.5 is noon on
    // 2024-01-01. "mm" means the month unless it follows an hour; "nn" is always minutes. For
    // -1.25 the day is -1 and the time 0.25, hence 06:00 on 12-29; plain subtraction would give
    // 18:00 on 12-28.
    const Case cases[] = {
        {45292.0, "yyyy-mm-dd", "2024-01-01"},
        {45292.5, "yyyy-mm-dd hh:nn:ss", "2024-01-01 12:00:00"},
        {45657.999988425926, "yyyy-mm-dd hh:nn:ss", "2024-12-31 23:59:59"},
        {36526.0423611111, "hh:nn:ss", "01:01:00"},  // rounded to the millisecond
        {45351.0, "mm-dd", "02-29"},
        {45351.0, "yyyymmdd", "20240229"},
        {45351.0, "m/d", "2/29"},
        {45351.0, "yy", "24"},
        {45292.75, "hh:mm", "18:00"},  // minutes right after an hour
        {45292.7541666667, "h:m:s", "18:6:0"},
        {45292.7541782407, "h:n:s", "18:6:1"},
        {45292.75, "YYYY-MM-DD HH:NN", "2024-01-01 18:00"},
        {45292.0, "yyyy\"年\"mm\"月\"dd\"日\"", "2024年01月01日"},
        {45292.0, "mm月dd日", "01月01日"},
        {2.0, "yyyy-mm-dd", "1900-01-01"},
        {-1.25, "yyyy-mm-dd hh:nn", "1899-12-29 06:00"},  // the time part counts from the day's start
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimePattern(c.date, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.date << " " << c.format;
}

TEST(QolmUtils, DateFunctions) {
    const double now = 45292.6;  // 2024-01-01 14:24
    struct Case {
        double date;
        bool flag;
        const char* expected;
    };
    // Only the calendar day counts, not the distance: 45291.99 is less than 15 hours before now
    // and still gets the normal format.
    const Case cases[] = {
        {0, true, ""},
        {45292.25, true, "06:00"},   // today: the today format
        {45292.25, false, "01-01"},  // today without the flag: the normal one
        {45291.99, true, "12-31"},   // yesterday
        {45293.0, true, "01-02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Qolm_DateTimeToMMDD(c.date, c.flag, "mm-dd", "hh:nn", now), QString::fromUtf8(c.expected))
            << c.date << " " << c.flag;
    EXPECT_EQ(Qolm_FormatDateTime(0, "yyyy-mm-dd"), "");
    EXPECT_EQ(Qolm_FormatDateTime(45292.0, "yyyy-mm-dd"), "2024-01-01");
    // The clock's today.
    const double t = QolmNow();
    // No time is passed for now, so the clock decides; the quoted pattern shows which of the two
    // formats was taken.
    EXPECT_EQ(Qolm_DateTimeToMMDD(t, true, "mm-dd", "\"today\""), "today");
}
