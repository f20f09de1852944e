/*
 * Turns numbers and date-time values into text by small pattern interpreters. The Qolm_ functions
 * decide first whether a value shows as empty or which pattern applies, then call
 * FormatFloatPattern or FormatDateTimePattern. The number side splits the pattern into prefix,
 * digit body and suffix and trims a printf result to fit; the date side splits the value into
 * civil date and time of day and walks the pattern run by run. Nothing is kept between calls.
 */
#include "QolmUtils.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool isPlaceholder(QChar c) {
    return c == u'0' || c == u'#';
}

// Literal text of a pattern piece: quoted text without its quotes, other characters as they are.
QString literal(const QString& s) {
    // A null quote means outside quotes. The other kind of quote inside a quoted text is kept, and
    // an unclosed quote runs to the end.
    QString out;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// Civil date of a day number counted from 1970-01-01.
void civilFromDays(long long z, int& y, int& m, int& d) {
    // Shifts the origin to 1 March of year 0, so the leap day falls at the end of the counted
    // year. Day 0 becomes 719468: era 4, day 135080 of the era, year 1969 and day 306 from March,
    // which is 1 January 1970.
    z += 719468;
    // Division truncates toward zero, so negative days are moved down first to get the floor.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days, leaving whole years of 365 days.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March as 0, so 10 is January and 11 February.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year.
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kDaysTo1970 = 25569;  // from 1899-12-30

}  // namespace

QString FormatFloatPattern(double AValue, const QString& AFormat) {
    // Infinities and NaN have no digits to fit into a pattern, so they are settled before it is
    // read.
    if (!std::isfinite(AValue))
        return std::isnan(AValue) ? QStringLiteral("NAN")
                                  : (AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    if (AFormat.isEmpty()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", AValue);
        return QString::fromLatin1(buf);
    }
    // Placeholders outside quotes: the first and last one split prefix, body and suffix.
    int first = -1, last = -1;
    {
        QChar quote;
        for (int i = 0; i < AFormat.size(); ++i) {
            const QChar c = AFormat[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'') {
                quote = c;
                continue;
            }
            if (isPlaceholder(c) || c == u'.' || c == u',') {
                if (first < 0) first = i;
                last = i;
            }
        }
    }
    // A pattern without digit places is plain text, and the value does not appear.
    if (first < 0) return literal(AFormat);
    const QString prefix = literal(AFormat.left(first));
    const QString suffix = literal(AFormat.mid(last + 1));
    // Other characters between the first and last place belong to the body and are not copied to
    // the result.
    const QString body = AFormat.mid(first, last - first + 1);

    const int point = body.indexOf(u'.');
    const QString whole = point < 0 ? body : body.left(point);
    const QString frac = point < 0 ? QString() : body.mid(point + 1);
    const bool thousands = whole.contains(u',');
    const int firstZero = whole.indexOf(u'0');
    // Counts the places from the first "0" on: "#,##0" needs one whole digit, "000" three.
    int minWhole = 0;
    if (firstZero >= 0)
        for (int i = firstZero; i < whole.size(); ++i)
            if (isPlaceholder(whole[i])) ++minWhole;
    int minFrac = 0, maxFrac = 0;
    for (int i = 0; i < frac.size(); ++i) {
        if (!isPlaceholder(frac[i])) continue;
        ++maxFrac;
        // The last "0" sets the minimum: "0.0#" gives at least one decimal and at most two, so 2.5
        // stays "2.5".
        if (frac[i] == u'0') minFrac = maxFrac;
    }

    char buf[400];
    // Rounds to the most decimals allowed. The sign is left out here and decided at the end.
    std::snprintf(buf, sizeof buf, "%.*f", maxFrac, std::fabs(AValue));
    QString digits = QString::fromLatin1(buf);
    QString w = digits, f;
    if (const int p = digits.indexOf(u'.'); p >= 0) {
        w = digits.left(p);
        f = digits.mid(p + 1);
    }
    while (f.size() > minFrac && f.endsWith(u'0')) f.chop(1);
    // A lone zero is dropped and put back only as the pattern demands: 0.5 is ".5" in "#.##" and
    // "0.5" in "0.##".
    if (w == QStringLiteral("0")) w.clear();
    while (w.size() < minWhole) w.prepend(u'0');
    if (thousands)
        for (int i = w.size() - 3; i > 0; i -= 3) w.insert(i, u',');
    QString number = w;
    if (!f.isEmpty()) number += u'.' + f;
    // With no digit left, as for 0 in "#", a zero is still shown.
    if (number.isEmpty()) number = QStringLiteral("0");
    // Judged on the rounded digits, so -0.001 in "0.00" gives "0.00" without a minus.
    const bool negative = AValue < 0 && (std::strtod(buf, nullptr) != 0.0);
    return prefix + (negative ? QStringLiteral("-") : QString()) + number + suffix;
}

QString FormatDateTimePattern(double ADate, const QString& AFormat) {
    if (!std::isfinite(ADate) || std::fabs(ADate) > 3e6) return QString();  // beyond year 9999
    // The fraction counts forward within the day even for negative values: -1.25 is 06:00 on 29
    // December 1899.
    const double dayPart = std::trunc(ADate);
    long long ms = std::llround(std::fabs(ADate - dayPart) * 86400000.0);
    long long days = static_cast<long long>(dayPart);
    // Rounding can reach a full day, which would print as hour 24; it is carried to the next whole
    // number away from zero.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += ADate < 0 ? -1 : 1;
    }
    int y, mo, d;
    civilFromDays(days - kDaysTo1970, y, mo, d);
    const int h = static_cast<int>(ms / 3600000), n = static_cast<int>(ms / 60000 % 60),
              s = static_cast<int>(ms / 1000 % 60);

    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    QString out;
    // Set by an hour and cleared by the next date or time field. Separators leave it alone, so in
    // "hh:mm" the second part means minutes.
    bool afterHour = false;
    const int len = AFormat.size();
    for (int i = 0; i < len;) {
        const QChar c = AFormat[i];
        if (c == u'"' || c == u'\'') {
            const int end = AFormat.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the pattern.
            out += AFormat.mid(i + 1, (end < 0 ? len : end) - i - 1);
            i = end < 0 ? len : end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < len && AFormat[i + run].toLower() == lc) ++run;
        switch (lc.unicode()) {
            case u'y':
                // Three or more letters give the four-digit year, fewer the last two digits.
                out += run >= 3 ? QString::number(y).rightJustified(4, u'0') : two(y % 100);
                afterHour = false;
                break;
            case u'm':
                if (afterHour)
                    out += run >= 2 ? two(n) : QString::number(n);
                else
                    out += run >= 2 ? two(mo) : QString::number(mo);
                afterHour = false;
                break;
            case u'd':
                out += run >= 2 ? two(d) : QString::number(d);
                afterHour = false;
                break;
            case u'h':
                out += run >= 2 ? two(h) : QString::number(h);
                afterHour = true;
                break;
            case u'n':
                out += run >= 2 ? two(n) : QString::number(n);
                afterHour = false;
                break;
            case u's':
                out += run >= 2 ? two(s) : QString::number(s);
                afterHour = false;
                break;
            default:
                out += QString(run, c);
                break;
        }
        i += run;
    }
    return out;
}

QString Qolm_FloatToStr(double AValue, const QString& AFormat, double ANullValue) {
    // The tolerance follows the smaller magnitude but never falls below 1e-16, which is what
    // applies when ANullValue is 0.
    const double eps = std::max(std::min(std::fabs(AValue), std::fabs(ANullValue)) * 1e-16, 1e-16);
    // The exact test is needed for two equal infinities, whose difference is NaN.
    if (AValue == ANullValue || std::fabs(AValue - ANullValue) <= eps) return QString();
    return FormatFloatPattern(AValue, AFormat);
}

QString Qolm_DateTimeToMMDD(double ADate, bool AFlag, const QString& AFormat, const QString& ATodayFormat,
                            double ANow) {
    if (ADate == 0) return QString();
    // The whole part is the day, so 45000.25 and 45000.9 count as the same one.
    if (AFlag && std::floor(ADate) == std::floor(ANow)) return FormatDateTimePattern(ADate, ATodayFormat);
    return FormatDateTimePattern(ADate, AFormat);
}

QString Qolm_DateTimeToMMDD(double ADate, bool AFlag, const QString& AFormat, const QString& ATodayFormat) {
    return Qolm_DateTimeToMMDD(ADate, AFlag, AFormat, ATodayFormat, QolmNow());
}

QString Qolm_FormatDateTime(double ADate, const QString& AFormat) {
    if (ADate == 0) return QString();
    return FormatDateTimePattern(ADate, AFormat);
}

double QolmNow() {
    // Read once, so date and time cannot fall on different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate epoch(1899, 12, 30);
    const double days = static_cast<double>(epoch.daysTo(now.date()));
    // 18:00 is 64800000 ms, which gives a fraction of 0.75.
    return days + now.time().msecsSinceStartOfDay() / 86400000.0;
}
