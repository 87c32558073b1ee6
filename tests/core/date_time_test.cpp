/*
 * Checks DateTime, an instant in microseconds tagged as UTC or local, against fixed ISO 8601
 * texts. Tables cover writing and parsing separately, and a round trip then ties the two together.
 * Expected local values assume that the process runs in Asia/Jerusalem; the last test sets its own
 * zone instead.
 */
#include "core/date_time.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(DateTimeTest, WritesIsoFormWithMillisecondsAndOptionalMicroseconds)
{
    struct Case {
        std::int64_t us;
        DateTime::Kind kind;
        const char *expected;
    };
    // Microseconds appear only when the last three digits are not zero: 123000 gives .123 and
    // 123456 gives .123456. The fraction counts forward even before the epoch, so -500000 is
    // written as 23:59:59.500.
    const Case cases[] = {
        {1738314307123000, DateTime::Kind::Utc, "2025-01-31T09:05:07.123Z"},
        {1738314307123456, DateTime::Kind::Utc, "2025-01-31T09:05:07.123456Z"},
        {1738314307000000, DateTime::Kind::Utc, "2025-01-31T09:05:07.000Z"},
        {-500000, DateTime::Kind::Utc, "1969-12-31T23:59:59.500Z"},
        {0, DateTime::Kind::Utc, "1970-01-01T00:00:00.000Z"},
        // Years beyond four digits take the sign and six digits.
        {253402300800000000, DateTime::Kind::Utc, "+010000-01-01T00:00:00.000Z"},
        {-62198755200000000, DateTime::Kind::Utc, "-000001-01-01T00:00:00.000Z"},
        // Asia/Jerusalem is UTC+2 in January: a local value is written as wall time, no offset.
        {1738314307123000, DateTime::Kind::Local, "2025-01-31T11:05:07.123"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(c.us, c.kind).toIso8601().toStdString(), c.expected) << c.us;
    }
}

TEST(DateTimeTest, ParsesAcceptedFormsWithTheirKind)
{
    struct Case {
        const char *text;
        std::int64_t us;
        bool utc;
    };
    // Z or an offset makes the result UTC; text without either is local. A bare date means local
    // midnight, here 22:00 UTC of the day before. A seventh fraction digit is cut off, not
    // rounded: 1234567 gives 123456.
    const Case cases[] = {
        {"2025-01-31T09:05:07.123Z", 1738314307123000, true},
        {"2025-01-31T09:05:07Z", 1738314307000000, true},
        {"2025-01-31T09:05:07.123456Z", 1738314307123456, true},
        {"2025-01-31T09:05:07.1Z", 1738314307100000, true},
        {"2025-01-31T11:05:07.123+02:00", 1738314307123000, true},
        {"2025-01-31T07:05:07-0200", 1738314307000000, true},
        {"2025-01-31T09:05:07+00", 1738314307000000, true},
        {"2025-01-31T11:05:07.123", 1738314307123000, false},
        {"2025-01-31 11:05:07", 1738314307000000, false},
        {"2025-01-31", 1738274400000000, false},
        {"2025-01-31T09:05Z", 1738314300000000, true},
        {"+2025-01-31T09:05:07,1234567z", 1738314307123456, true},
        {"2025-01-31T09:35:07+0030", 1738314307000000, true},
    };
    for (const auto &c : cases) {
        const auto parsed = DateTime::parseIso8601(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->microsecondsSinceEpoch(), c.us) << c.text;
        EXPECT_EQ(parsed->isUtc(), c.utc) << c.text;
    }
}

TEST(DateTimeTest, RejectsTextThatIsNotIso8601)
{
    // Fields out of range are refused and not carried over, so 30 February does not become 2
    // March. A time needs at least hours and minutes.
    for (const char *text :
         {"", "yesterday", "2025-13-01T00:00:00", "2025-02-30T00:00:00", "2025-01-31T24:00:00", "2025-01-31T09:05:07.",
          "2025-01-31T09:05:07Zjunk", "31/01/2025", "2025-1-31", "2025-01-31T09:05:07+2", "2025-01-31T09:60",
          "2025-01-31T09:05:07+24:00", "2025-01-31T09:05:07+02:60", "2025-01-31T09:05:07.Z", "2025-01-31T09"}) {
        EXPECT_FALSE(DateTime::parseIso8601(QString::fromLatin1(text)).has_value()) << text;
    }
}

TEST(DateTimeTest, RoundTripsThroughItsOwnTextInBothKinds)
{
    for (auto kind : {DateTime::Kind::Local, DateTime::Kind::Utc}) {
        for (std::int64_t us : {std::int64_t{0}, std::int64_t{1738314307123456}, std::int64_t{-86'400'000'001},
                                std::int64_t{1711846800000000} /* around a daylight-saving change */}) {
            const auto value = DateTime::fromMicrosecondsSinceEpoch(us, kind);
            const auto back = DateTime::parseIso8601(value.toIso8601());
            ASSERT_TRUE(back.has_value());
            // Equality covers the kind too, so the text must bring back both the instant and
            // whether it was UTC.
            EXPECT_EQ(*back, value) << value.toIso8601().toStdString();
        }
    }
}

TEST(DateTimeTest, WholeSecondsRoundDown)
{
    struct Case {
        std::int64_t us;
        std::int64_t seconds;
    };
    // Plain C++ division truncates towards zero and would turn -500000 into 0, where -1 is
    // required. An exact -1000000 stays -1.
    for (const auto &c :
         {Case{-500000, -1}, Case{-1000000, -1}, Case{-1000001, -2}, Case{999999, 0}, Case{1000000, 1}, Case{0, 0}}) {
        EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(c.us).secondsSinceEpoch(), c.seconds) << c.us;
    }
    EXPECT_EQ(DateTime::fromSecondsSinceEpoch(-1).microsecondsSinceEpoch(), -1000000);
}

TEST(DateTimeTest, KindChangesTheWrittenFormNotTheInstant)
{
    // Signs in Etc zone names are reversed. The offset is fixed, so June has no summer time and
    // 10:00 is 08:00 UTC. The zone must be set before fromFields() takes the fields as local time.
    test::ScopedTimeZone zone("Etc/GMT-2"); // two hours ahead of UTC
    const auto local = DateTime::fromFields({2025, 6, 1, 10, 0, 0, 0});
    EXPECT_EQ(local.toIso8601(), QStringLiteral("2025-06-01T10:00:00.000"));
    EXPECT_EQ(local.toUtc().toIso8601(), QStringLiteral("2025-06-01T08:00:00.000Z"));
    EXPECT_TRUE(local.toUtc().isAtSameMomentAs(local));
    EXPECT_NE(local.toUtc(), local);
}

} // namespace
} // namespace kivoru
