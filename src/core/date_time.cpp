/*
 * Converts between microseconds since 1970-01-01 UTC and calendar fields, and writes and reads ISO
 * 8601 text. The count in m_us is the instant itself; m_kind decides whether fields() adds the
 * local offset and whether the text ends in "Z". Day arithmetic goes through daysFromCivil and its
 * inverse, civilFromDays. Parsing passes one Cursor through readIsoDate, readIsoTime and
 * readIsoZone in that order, each starting where the one before stopped.
 */
#include "core/date_time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kivoru {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, so that a leap day is the last day of its year; January and
    // February count to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down. This
    // keeps yoe within 0 to 399: year -1 gives era -1 and yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month in a year from March, plus the day: March starts at 0, April at (153 *
    // 1 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For that date
    // y is 1969, era 4, yoe 369, doy 306 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days already passed in the era, so that dividing by 365 gives the year
    // even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March, so 0 to 9 are March to December, while 10 and 11 are January and
    // February, for which the next line moves the year on by one.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// The month must be 1 to 12, as it indexes the table. Century years are leap only when divisible
// by 400: 2000 is, 1900 is not.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[month - 1];
}

std::int64_t utcSecondsFromFields(const DateTime::Fields &f)
{
    return daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) * 86400 +
           std::int64_t{f.hour} * 3600 + std::int64_t{f.minute} * 60 + f.second;
}

// Offset of local time from UTC, in seconds, at the given UTC instant.
std::int64_t localOffsetAt(std::int64_t utcSeconds)
{
    // The offset is asked for one instant because a zone's offset can change over time, for
    // example with daylight saving.
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Moves forward only. A failed take leaves the position alone, but a failed digits may already
// have passed some characters, so the readers give up on failure instead of trying another form.
class Cursor {
public:
    explicit Cursor(QStringView text) : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool digits(int count, int &value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = peek();
            // At the end of the text peek gives the null character, which sorts below '0', so text
            // that is too short fails here too.
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
            ++m_pos;
        }
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// "[+-]YYYY-MM-DD", a date that exists.
bool readIsoDate(Cursor &c, DateTime::Fields &f)
{
    const bool negativeYear = c.take(u'-');
    if (!negativeYear)
        c.take(u'+');
    if (!c.digits(4, f.year))
        return false;
    if (negativeYear)
        f.year = -f.year;
    if (!c.take(u'-') || !c.digits(2, f.month) || !c.take(u'-') || !c.digits(2, f.day))
        return false;
    // The month is checked before daysInMonth uses it as an index.
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= daysInMonth(f.year, f.month);
}

// The digits of a fraction of a second, at least one; those past the sixth are dropped.
bool readIsoFraction(Cursor &c, int &microsecond)
{
    int digitCount = 0;
    int micro = 0;
    while (!c.atEnd() && c.peek() >= u'0' && c.peek() <= u'9') {
        int d = 0;
        c.digits(1, d);
        // Digits past the sixth are still consumed, so that the cursor reaches the zone; the value
        // is cut, not rounded.
        if (digitCount < 6)
            micro = micro * 10 + d;
        ++digitCount;
    }
    if (digitCount == 0)
        return false;
    // Scales a short fraction up to microseconds: ".5" gives 5, then 500000.
    for (int i = digitCount; i < 6; ++i)
        micro *= 10;
    microsecond = micro;
    return true;
}

// "HH:MM[:SS[(.|,)fraction]]", a time of day that exists.
bool readIsoTime(Cursor &c, DateTime::Fields &f)
{
    if (!c.digits(2, f.hour) || !c.take(u':') || !c.digits(2, f.minute))
        return false;
    if (c.take(u':')) {
        if (!c.digits(2, f.second))
            return false;
        if ((c.take(u'.') || c.take(u',')) && !readIsoFraction(c, f.microsecond))
            return false;
    }
    return f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

// "Z", or an offset "(+|-)HH[[:]MM]"; without either the time stays local (no offset).
bool readIsoZone(Cursor &c, std::optional<std::int64_t> &offsetSeconds)
{
    if (c.take(u'Z') || c.take(u'z')) {
        offsetSeconds = 0;
        return true;
    }
    if (c.peek() != u'+' && c.peek() != u'-')
        return true;
    const std::int64_t sign = c.peek() == u'-' ? -1 : 1;
    c.take(c.peek());
    int oh = 0;
    int om = 0;
    if (!c.digits(2, oh))
        return false;
    // Minutes may be left out only at the end of the text: "+05", "+0530" and "+05:30" pass,
    // "+05:" does not.
    if (!c.atEnd()) {
        c.take(u':');
        if (!c.digits(2, om))
            return false;
    }
    if (oh > 23 || om > 59)
        return false;
    // East of UTC is positive, so "-05:30" gives -19800.
    offsetSeconds = sign * (std::int64_t{oh} * 3600 + std::int64_t{om} * 60);
    return true;
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t us, Kind kind)
{
    return {us, kind};
}

DateTime DateTime::fromSecondsSinceEpoch(std::int64_t seconds, Kind kind)
{
    return {seconds * kMicrosPerSecond, kind};
}

DateTime DateTime::fromFields(const Fields &f, Kind kind)
{
    const std::int64_t asUtc = utcSecondsFromFields(f);
    std::int64_t seconds = asUtc;
    if (kind == Kind::Local) {
        // Resolve the local wall time: guess with the offset at that wall time read as UTC,
        // then correct once with the offset at the guessed instant (handles zone changes).
        std::int64_t guess = asUtc - localOffsetAt(asUtc);
        // Matters near a zone change. Where the offset goes from +1 to +2 hours at 01:00 UTC, wall
        // time 01:30 that day first takes +2 and lands on 23:30 UTC; the offset there is +1, which
        // gives the right 00:30 UTC.
        guess = asUtc - localOffsetAt(guess);
        seconds = guess;
    }
    return {seconds * kMicrosPerSecond + f.microsecond, kind};
}

DateTime DateTime::now()
{
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return {static_cast<std::int64_t>(us), Kind::Local};
}

DateTime DateTime::nowUtc()
{
    return now().toUtc();
}

std::int64_t DateTime::secondsSinceEpoch() const
{
    return floorDiv(m_us, kMicrosPerSecond);
}

DateTime::Fields DateTime::fields() const
{
    const std::int64_t seconds = secondsSinceEpoch();
    // Seconds are rounded down, so the rest is not negative before 1970 either: -1 microsecond is
    // second -1 with 999999 microseconds.
    const std::int64_t micros = m_us - seconds * kMicrosPerSecond;
    // After adding the offset, the wall time is split as if it were UTC, so one calendar routine
    // serves both kinds.
    const std::int64_t wall = m_kind == Kind::Local ? seconds + localOffsetAt(seconds) : seconds;
    const std::int64_t days = floorDiv(wall, 86400);
    const std::int64_t secOfDay = wall - days * 86400;
    Fields f;
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(secOfDay / 3600);
    f.minute = static_cast<int>((secOfDay % 3600) / 60);
    f.second = static_cast<int>(secOfDay % 60);
    f.microsecond = static_cast<int>(micros);
    return f;
}

QString DateTime::toIso8601() const
{
    const Fields f = fields();
    // Written into a buffer at once: stamps are formatted for every stored and exported row.
    char text[48];
    const int milliseconds = f.microsecond / 1000;
    int length = 0;
    if (f.year >= 0 && f.year <= 9999)
        length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour,
                               f.minute, f.second, milliseconds);
    else
        length = std::snprintf(text, sizeof text, "%c%06d-%02d-%02dT%02d:%02d:%02d.%03d", f.year < 0 ? '-' : '+',
                               std::abs(f.year), f.month, f.day, f.hour, f.minute, f.second, milliseconds);
    // Three more digits follow the milliseconds only when needed: 1500 microseconds are written
    // ".001" and then "500", 2000 just ".002".
    if (f.microsecond % 1000 != 0)
        length += std::snprintf(text + length, sizeof text - std::size_t(length), "%03d", f.microsecond % 1000);
    // Local times get no suffix, which parseIso8601 reads back as local.
    if (m_kind == Kind::Utc)
        text[length++] = 'Z';
    return QString::fromLatin1(text, length);
}

std::optional<DateTime> DateTime::parseIso8601(QStringView text)
{
    Cursor c(text);
    Fields f;
    if (!readIsoDate(c, f))
        return std::nullopt;
    std::optional<std::int64_t> offsetSeconds;
    if (!c.atEnd()) {
        if (!c.take(u'T') && !c.take(u' '))
            return std::nullopt;
        if (!readIsoTime(c, f) || !readIsoZone(c, offsetSeconds) || !c.atEnd())
            return std::nullopt;
    }

    // Text without a zone, a date alone included, is wall time in the local zone of the machine
    // that reads it.
    if (!offsetSeconds)
        return fromFields(f, Kind::Local);
    // The offset is subtracted to reach UTC and then dropped: 12:00 at "+02:00" becomes 10:00 of
    // kind Utc.
    const std::int64_t seconds = utcSecondsFromFields(f) - *offsetSeconds;
    return DateTime(seconds * kMicrosPerSecond + f.microsecond, Kind::Utc);
}

} // namespace kivoru
