/*
 * Parses location text into a path and query pairs, looks parameters up, and writes locations
 * back. Text is split on its separators before it is decoded, so an escaped "&" or "=" stays
 * inside its value. The path is left percent-encoded, while query keys and values are decoded at
 * once.
 */
#include "presentation/router/route_state.h"

#include <QUrl>

namespace kivoru {

namespace {

QString decodeFormComponent(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    // Must come before percent-decoding: "a+b%2Bc" gives "a b+c", whereas the other order would
    // turn the escaped plus into a space too.
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

} // namespace

std::optional<QString> RouteState::pathParameter(QStringView name) const
{
    const auto found = pathParameters.find(name.toString());
    if (found == pathParameters.end())
        return std::nullopt;
    return found->second;
}

std::optional<QString> RouteState::queryParameter(QStringView name) const
{
    // The first of duplicate keys wins: "a=1&a=2" gives "1" for a.
    for (const auto &[key, value] : queryParameters) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QString RouteState::pageLocation() const
{
    return locationWithQuery(matchedLocation, queryParameters);
}

std::optional<ParsedLocation> parseLocation(const QString &location)
{
    QStringView rest(location);
    // The fragment goes first, so a "?" inside it starts no query: "/a#b?c=1" is the path "/a"
    // alone.
    if (const auto hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.left(hash);
    QStringView query;
    if (const auto mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.mid(mark + 1);
        rest = rest.left(mark);
    }
    if (!rest.startsWith(u'/'))
        return std::nullopt;
    // "/a//" becomes "/a"; the size test keeps the root "/" from being emptied.
    while (rest.size() > 1 && rest.endsWith(u'/'))
        rest.chop(1);
    return ParsedLocation{rest.toString(), parseQuery(query)};
}

QueryParameters parseQuery(QStringView query)
{
    QueryParameters parameters;
    for (const QStringView pair : query.split(u'&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" divides: "a=b=c" gives the value "b=c".
        const auto equals = pair.indexOf(u'=');
        if (equals < 0)
            parameters.emplace_back(decodeFormComponent(pair), QString());
        else
            parameters.emplace_back(decodeFormComponent(pair.left(equals)), decodeFormComponent(pair.mid(equals + 1)));
    }
    return parameters;
}

QString locationWithQuery(const QString &path, const QueryParameters &query)
{
    if (query.empty())
        return path;
    QString location = path + u'?';
    bool first = true;
    for (const auto &[key, value] : query) {
        if (!first)
            location += u'&';
        first = false;
        location += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' +
                    QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return location;
}

QString encodePathSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace kivoru
