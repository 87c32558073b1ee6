/*
 * Checks how route patterns match the segments of a path, how location strings are split into a
 * path and query parameters, and what a route state answers about them. Two tables drive the
 * parameterised tests: one feeds pathSegments() into RoutePattern::matchPrefix(), the other feeds
 * parseLocation(). The remaining tests cover refused patterns, the way back from parameters to a
 * location string, and lookups on a hand-filled RouteState. No router or widget takes part.
 */
#include "presentation/router/route_pattern.h"
#include "presentation/router/route_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kivoru {
namespace {

// For a row with matches false, consumed and parameters are not compared, so their values there
// are mere fillers.
struct PatternCase {
    const char *pattern;
    const char *path;
    bool matches;
    qsizetype consumed;
    std::map<QString, QString> parameters;
};

class RoutePatternMatch : public ::testing::TestWithParam<PatternCase> {};

TEST_P(RoutePatternMatch, TakesWholeSegmentsAndDecodesParameters)
{
    const PatternCase &c = GetParam();
    const auto match =
        RoutePattern(QString::fromUtf8(c.pattern)).matchPrefix(pathSegments(QString::fromUtf8(c.path)), 0);
    // The assertion ends the test on a mismatch, so an empty match past this point is an expected
    // one and has nothing further to compare.
    ASSERT_EQ(match.has_value(), c.matches) << c.pattern << " against " << c.path;
    if (!match)
        return;
    EXPECT_EQ(match->consumed, c.consumed);
    EXPECT_EQ(match->parameters, c.parameters);
}

// Segments are split before they are decoded: "/board/a%20b%2Fc" has two segments, and its "%2F"
// turns into a slash inside boardId instead of starting a third.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoutePatternMatch,
    ::testing::Values(PatternCase{"/board/:boardId", "/board/abc", true, 2, {{"boardId", "abc"}}},
                      PatternCase{"/board/:boardId", "/board", false, 0, {}},
                      // Letter case counts in literal segments.
                      PatternCase{"/board/:boardId", "/Board/abc", false, 0, {}},
                      PatternCase{"/board/:boardId", "/board/a%20b%2Fc", true, 2, {{"boardId", "a b/c"}}},
                      PatternCase{"/board/:boardId", "/board/%D7%90", true, 2, {{"boardId", QString::fromUtf8("א")}}},
                      // The rest is left to sub-routes.
                      PatternCase{"/board/:boardId", "/board/abc/edit", true, 2, {{"boardId", "abc"}}},
                      PatternCase{"/", "/", true, 0, {}}, PatternCase{"/", "/home", true, 0, {}},
                      PatternCase{"/settings", "/settingsx", false, 0, {}},
                      PatternCase{"/a/:x/b/:y", "/a/1/b/2", true, 4, {{"x", "1"}, {"y", "2"}}},
                      PatternCase{"/a/:x/b/:y", "/a/1/c/2", false, 0, {}},
                      // A parameter never stands for an empty segment.
                      PatternCase{"/a/:x/b", "/a//b", false, 0, {}}));

// Patterns are checked on construction. The trailing slash of "/a/" counts as an empty segment
// here, whereas parseLocation() accepts "/home/" and drops the slash.
TEST(RoutePattern, RejectsEmptySegmentsAndNamelessParameters)
{
    for (const char *bad : {"/a//b", "/a/:", "/a/"}) {
        EXPECT_THROW(RoutePattern(QString::fromUtf8(bad)), std::invalid_argument) << bad;
    }
}

// A path of std::nullopt marks a string that must be refused as a location, as happens without a
// leading slash.
struct LocationCase {
    const char *location;
    std::optional<QString> path;
    QueryParameters query;
};

class LocationParsing : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationParsing, SplitsPathAndDecodedQuery)
{
    const LocationCase &c = GetParam();
    const auto parsed = parseLocation(QString::fromUtf8(c.location));
    ASSERT_EQ(parsed.has_value(), c.path.has_value()) << c.location;
    if (!parsed)
        return;
    EXPECT_EQ(parsed->path, *c.path);
    EXPECT_EQ(parsed->query, c.query);
}

// Query entries keep their order and duplicates, so x appears twice. In "?flag&=v&&e=" a missing
// "=" gives an empty value, a missing name gives an empty key, and the gap between the two "&"
// adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationParsing,
    ::testing::Values(LocationCase{"/", QString("/"), {}}, LocationCase{"/home", QString("/home"), {}},
                      LocationCase{"/home/", QString("/home"), {}}, LocationCase{"/home#top", QString("/home"), {}},
                      LocationCase{"/a?x=1&y=two%20words&z=a+b&x=2",
                                   QString("/a"),
                                   {{"x", "1"}, {"y", "two words"}, {"z", "a b"}, {"x", "2"}}},
                      LocationCase{"/a/?flag&=v&&e=", QString("/a"), {{"flag", ""}, {"", "v"}, {"e", ""}}},
                      LocationCase{"/a?e=%D7%A9%D7%9C%D7%95%D7%9D", QString("/a"), {{"e", QString::fromUtf8("שלום")}}},
                      LocationCase{"home", std::nullopt, {}}, LocationCase{"", std::nullopt, {}},
                      LocationCase{"?x=1", std::nullopt, {}}));

// A literal "+" has to be escaped when the location is built, since parsing turns a bare one into
// a space. Empty parameters add no "?".
TEST(LocationParsing, BuiltLocationReadsBackTheSameParameters)
{
    const QueryParameters query{{"email", "a+b@c.d"}, {"note", "x&y=z #1"}, {QString::fromUtf8("שם"), "?"}};
    const auto parsed = parseLocation(locationWithQuery(QStringLiteral("/register"), query));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, "/register");
    EXPECT_EQ(parsed->query, query);
    EXPECT_EQ(locationWithQuery(QStringLiteral("/home"), {}), "/home");
}

// With a repeated name the lookup returns the first value, while pageLocation() writes out both in
// order.
TEST(RouteState, ParametersAndPageLocation)
{
    RouteState state;
    state.matchedLocation = QStringLiteral("/board/a");
    state.pathParameters = {{"boardId", "a"}};
    state.queryParameters = {{"workspace", "w 1"}, {"workspace", "second"}};
    EXPECT_EQ(state.pathParameter(u"boardId"), QString("a"));
    EXPECT_EQ(state.pathParameter(u"uid"), std::nullopt);
    EXPECT_EQ(state.queryParameter(u"workspace"), QString("w 1"));
    EXPECT_EQ(state.queryParameter(u"email"), std::nullopt);
    EXPECT_EQ(state.pageLocation(), "/board/a?workspace=w%201&workspace=second");
    EXPECT_EQ(encodePathSegment(QStringLiteral("a/b c")), "a%2Fb%20c");
}

} // namespace
} // namespace kivoru
