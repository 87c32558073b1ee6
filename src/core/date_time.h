#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace kivoru {

// A point in time with microsecond precision and a kind (local or UTC).
// The kind only decides how the time is written and which calendar fields it shows;
// the instant is always microseconds since the Unix epoch.
class DateTime {
public:
    enum class Kind { Local, Utc };

    struct Fields {
        int year = 1970;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int microsecond = 0;
    };

    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(std::int64_t us, Kind kind = Kind::Local);
    static DateTime fromSecondsSinceEpoch(std::int64_t seconds, Kind kind = Kind::Local);
    // Calendar fields read in the given kind's zone (the process's local zone for Local).
    static DateTime fromFields(const Fields &fields, Kind kind = Kind::Local);
    static DateTime now();
    static DateTime nowUtc();

    // Reads ISO-8601: date, optional time ("T" or a space) with optional fraction digits,
    // then optional "Z" or a numeric offset. A text with "Z" or an offset gives a UTC time;
    // one without gives a local time. Anything else gives no value.
    static std::optional<DateTime> parseIso8601(QStringView text);

    std::int64_t microsecondsSinceEpoch() const { return m_us; }
    // Whole seconds, rounded down (half a second before the epoch is -1).
    std::int64_t secondsSinceEpoch() const;
    Kind kind() const { return m_kind; }
    bool isUtc() const { return m_kind == Kind::Utc; }

    DateTime toUtc() const { return {m_us, Kind::Utc}; }
    DateTime toLocal() const { return {m_us, Kind::Local}; }
    DateTime addMicroseconds(std::int64_t us) const { return {m_us + us, m_kind}; }
    DateTime addSeconds(std::int64_t s) const { return {m_us + s * 1'000'000, m_kind}; }

    Fields fields() const;

    // "2025-01-31T09:05:07.123", three more digits when the microseconds are not zero,
    // and a trailing "Z" for a UTC value.
    QString toIso8601() const;

    bool isBefore(const DateTime &other) const { return m_us < other.m_us; }
    bool isAfter(const DateTime &other) const { return m_us > other.m_us; }
    bool isAtSameMomentAs(const DateTime &other) const { return m_us == other.m_us; }

    // Equal when the instant and the kind are equal.
    friend bool operator==(const DateTime &, const DateTime &) = default;

private:
    DateTime(std::int64_t us, Kind kind) : m_us(us), m_kind(kind) {}

    std::int64_t m_us = 0;
    Kind m_kind = Kind::Local;
};

// Floor division for the negative side of the epoch.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace kivoru
