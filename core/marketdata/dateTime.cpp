/*
 * Converts between calendar dates, times of day and the double that holds both. Encoding checks
 * the parts, counts days from 1970 with DaysFromCivil and shifts them to the 1899 base; decoding
 * goes through split, which separates whole days from milliseconds, and back through
 * civilFromDays. The integer forms are built on the decoders.
 */
#include "dateTime.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kMSecsPerDay = 86400000.0;

// Inverse of DaysFromCivil. Counts in eras of 400 years (146097 days) whose years begin on 1
// March, which puts the leap day last. Day 0 gives era 4, year 369 and day 306 of that year, hence
// 1 January 1970.
void civilFromDays(int64_t z, int& y, int& m, int& d) noexcept {
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Works out to -25569, so 1 January 1970 is encoded as 25569.
const int64_t kEpoch1899 = DaysFromCivil(1899, 12, 30);

// Whole days and milliseconds of the day of a value in the file convention.
bool split(TDateTime v, int64_t& days, int64_t& msecs) noexcept {
    // The limit lies beyond 31 December 9999 (2958465) and keeps the conversions to integers in
    // range.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return false;
    const double whole = std::trunc(v);
    // The fraction counts forward even before the base day: -1.25 is 29 December 1899, 06:00.
    const double frac = std::fabs(v - whole);
    days = static_cast<int64_t>(whole);
    msecs = static_cast<int64_t>(std::llround(frac * kMSecsPerDay));
    if (msecs >= static_cast<int64_t>(kMSecsPerDay)) {  // 23:59:59.9995 and up is the next day
        msecs -= static_cast<int64_t>(kMSecsPerDay);
        days += v < 0 ? -1 : 1;
    }
    return true;
}

}  // namespace

int64_t DaysFromCivil(int y, int m, int d) noexcept {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsLeapYear(int y) noexcept {
    return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0);
}

int DaysInMonth(int y, int m) noexcept {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return kDays[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0);
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out) noexcept {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    out = static_cast<double>(DaysFromCivil(y, m, d) - kEpoch1899);
    return true;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) noexcept {
    if (h < 0 || h >= 24 || n < 0 || n >= 60 || s < 0 || s >= 60 || ms < 0 || ms >= 1000) return false;
    out = ((h * 3600 + n * 60 + s) * 1000.0 + ms) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int y, int m, int d) {
    TDateTime r;
    if (!TryEncodeDate(y, m, d, r)) throw EConvertError("Invalid argument to date encode");
    return r;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
    TDateTime r;
    if (!TryEncodeTime(h, n, s, ms, r)) throw EConvertError("Invalid argument to time encode");
    return r;
}

TDateTime CombineDateTime(TDateTime date, TDateTime time) noexcept {
    return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime v, int& y, int& m, int& d) noexcept {
    int64_t days, msecs;
    if (!split(v, days, msecs)) {
        y = m = d = 0;
        return;
    }
    civilFromDays(days + kEpoch1899, y, m, d);
}

void DecodeTime(TDateTime v, int& h, int& n, int& s, int& ms) noexcept {
    int64_t days, msecs;
    if (!split(v, days, msecs)) {
        h = n = s = ms = 0;
        return;
    }
    h = static_cast<int>(msecs / 3600000);
    n = static_cast<int>(msecs / 60000 % 60);
    s = static_cast<int>(msecs / 1000 % 60);
    ms = static_cast<int>(msecs % 1000);
}

int DayOfWeek(TDateTime v) noexcept {
    int64_t days, msecs;
    if (!split(v, days, msecs)) return 0;
    // 1899-12-30 was a Saturday (7).
    int64_t r = (days + 6) % 7;
    // The remainder is negative for days before the base: -7 gives -1, then 6, and so Saturday
    // again.
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}

uint32_t DateTimeToIntDate(TDateTime v) noexcept {
    int y, m, d;
    DecodeDate(v, y, m, d);
    // DecodeDate gives year 0 for values it cannot split, and can reach years past 9999; both end
    // as 0.
    if (y < 1 || y > 9999) return 0;
    return static_cast<uint32_t>(y * 10000 + m * 100 + d);
}

std::string IntDateMonthDay(int64_t AYmd) {
    TDateTime d;
    // The bounds come first so that the casts to int cannot lose digits; 20240230 passes them and
    // fails in TryEncodeDate.
    if (AYmd <= 0 || AYmd > 99991231 ||
        !TryEncodeDate(int(AYmd / 10000), int(AYmd / 100 % 100), int(AYmd % 100), d))
        return {};
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d-%02d", int(AYmd / 100 % 100), int(AYmd % 100));
    return buf;
}

uint32_t DateTimeToIntTime(TDateTime v) noexcept {
    int h, n, s, ms;
    DecodeTime(v, h, n, s, ms);
    // Milliseconds are dropped, so 09:30:05.900 gives 93005; midnight gives 0, as does a value
    // that cannot be decoded.
    return static_cast<uint32_t>(h * 10000 + n * 100 + s);
}
