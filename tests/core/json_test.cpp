/*
 * Checks that typed JSON readers give a value, nothing or a typed error, and that the writers keep
 * reals and absent values apart. The reader tests share one constant document. Other tests cover
 * keeping, clearing or setting an optional value and the form of generated identifiers.
 */
#include "core/clearable.h"
#include "core/json.h"
#include "core/uuid.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// The entries i and f hold the same number as integer and as real. The entry bad is a string, so
// it passes the type check and fails later, when its text is read as a date.
const Json sample = Json::parse(R"({"s":"x","i":4,"neg":-3,"f":4.0,"b":true,"n":null,"d":"2025-01-31T09:05:07Z",
    "bad":"31/01/2025"})");

TEST(JsonReaderTest, ReadsPresentValuesOfTheirOwnType)
{
    EXPECT_EQ(json::optString(sample, "s"), QStringLiteral("x"));
    EXPECT_EQ(json::optInt(sample, "i"), 4);
    EXPECT_EQ(json::optInt(sample, "neg"), -3);
    EXPECT_EQ(json::optDouble(sample, "i"), 4.0); // a real accepts any number
    EXPECT_EQ(json::optDouble(sample, "f"), 4.0);
    EXPECT_EQ(json::optBool(sample, "b"), true);
    // 09:05:07 is 9*3600 + 5*60 + 7 = 32707 seconds after midnight UTC; the expected number is in
    // microseconds, hence its six trailing zeros.
    EXPECT_EQ(json::optDate(sample, "d")->microsecondsSinceEpoch(), 1738314307000000);
}

TEST(JsonReaderTest, MissingAndNullGiveNoValue)
{
    // The key n is present with null and the other key is absent; the optional readers treat both
    // alike.
    for (const char *key : {"n", "missing"}) {
        EXPECT_FALSE(json::optString(sample, key).has_value());
        EXPECT_FALSE(json::optInt(sample, key).has_value());
        EXPECT_FALSE(json::optDouble(sample, key).has_value());
        EXPECT_FALSE(json::optBool(sample, key).has_value());
        EXPECT_FALSE(json::optDate(sample, key).has_value());
    }
}

TEST(JsonReaderTest, WrongTypesAndMissingRequiredValuesFailWithTheirErrorKind)
{
    EXPECT_THROW(json::optInt(sample, "f"), JsonTypeError); // 4.0 is not an integer
    EXPECT_THROW(json::optInt(sample, "s"), JsonTypeError);
    EXPECT_THROW(json::optString(sample, "i"), JsonTypeError);
    EXPECT_THROW(json::optBool(sample, "s"), JsonTypeError);
    EXPECT_THROW(json::optDouble(sample, "b"), JsonTypeError);
    EXPECT_THROW(json::requireString(sample, "n"), JsonTypeError);
    EXPECT_THROW(json::requireDate(sample, "missing"), JsonTypeError);
    EXPECT_THROW(json::optDate(sample, "bad"), JsonFormatError);
    EXPECT_THROW(json::optDate(sample, "i"), JsonTypeError);
    EXPECT_THROW(json::requireObject(Json::array(), "board"), JsonTypeError);
}

TEST(JsonWriterTest, RealsStayRealAndAbsentIsNull)
{
    // The int argument must still print with a fraction, so that the text shows a real.
    EXPECT_EQ(json::real(1).dump(), "1.0");
    EXPECT_EQ(json::fromOptional(std::optional<double>{}).dump(), "null");
    EXPECT_EQ(json::fromOptional(std::optional<QString>{QStringLiteral("a")}).dump(), "\"a\"");
}

TEST(ClearableTest, KeepsClearsOrSets)
{
    const std::optional<QString> current = QStringLiteral("old");
    EXPECT_EQ(Clearable<QString>().applyTo(current), current);
    EXPECT_EQ(Clearable<QString>(keep).applyTo(current), current);
    EXPECT_EQ(Clearable<QString>(std::nullopt).applyTo(current), std::nullopt);
    EXPECT_EQ(Clearable<QString>(QStringLiteral("new")).applyTo(current), QStringLiteral("new"));
    EXPECT_EQ(Clearable<QString>(std::optional<QString>{}).applyTo(current), std::nullopt);
    // In applyOr nullopt means no change, so 3 stays, unlike Clearable, where nullopt clears.
    EXPECT_EQ(applyOr<int>(std::nullopt, 3), 3);
    EXPECT_EQ(applyOr<int>(5, 3), 5);
}

TEST(UuidTest, MakesDistinctVersion4Texts)
{
    const QString a = newUuidV4();
    const QString b = newUuidV4();
    EXPECT_TRUE(isUuidV4(a)) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a.toLower());
    // The third group, 12d3, starts with the version digit.
    EXPECT_FALSE(isUuidV4(QStringLiteral("123e4567-e89b-12d3-a456-426614174000"))); // version 1
}

} // namespace
} // namespace kivoru
