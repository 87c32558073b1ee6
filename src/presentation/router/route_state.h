#pragma once

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kivoru {

// Query parameters in the order in which the location gives them; a key may repeat.
using QueryParameters = std::vector<std::pair<QString, QString>>;

// What a page of the router is built from: the location, the route that matched it and the
// parameters taken from both.
struct RouteState {
    // The whole location, query included: "/board/a/edit?workspace=w".
    QString uri;
    // The location's path without the query: "/board/a/edit".
    QString path;
    // The part of the path matched up to this page's route: "/board/a" for the board page
    // under an editor.
    QString matchedLocation;
    // The route's pattern with its parents': "/board/:boardId".
    QString fullPath;
    // Path parameters of this route and its parents, percent-decoded.
    std::map<QString, QString> pathParameters;
    // Decoded query parameters of the location.
    QueryParameters queryParameters;
    // The route's name, when it has one.
    std::optional<QString> name;
    // The page's identity: while it stays the same, the page stays.
    QString pageKey;
    // Why the location could not be shown; empty for a page of a route.
    QString error;

    bool isError() const { return !error.isEmpty(); }
    // The path parameter, or none.
    std::optional<QString> pathParameter(QStringView name) const;
    // The first value of the query parameter, or none when the key is absent.
    std::optional<QString> queryParameter(QStringView name) const;
    // The location of this page alone: its matched location followed by the query.
    QString pageLocation() const;
};

// A location split into its path and its decoded query parameters. The path keeps its
// percent-encoding, loses a trailing "/" (except the root) and any fragment.
struct ParsedLocation {
    QString path;
    QueryParameters query;
};

// Splits a location. Returns none for a location that does not begin with "/".
std::optional<ParsedLocation> parseLocation(const QString &location);

// "key=value&..." decoded as a web form: "+" is a space, "%xx" are UTF-8 bytes.
QueryParameters parseQuery(QStringView query);

// The location of a path with query parameters, each key and value percent-encoded.
QString locationWithQuery(const QString &path, const QueryParameters &query);

// One path segment with everything but unreserved characters percent-encoded, for ids that
// go into a location.
QString encodePathSegment(const QString &segment);

} // namespace kivoru
