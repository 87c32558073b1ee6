/*
 * Splits a route pattern into segments once, at construction, then compares them one by one with
 * an already split path. A match starts at a given index and reports how many segments it took,
 * which tells where a sub-route's match has to continue.
 */
#include "presentation/router/route_pattern.h"

#include <QUrl>

#include <stdexcept>

namespace kivoru {

RoutePattern::RoutePattern(const QString &pattern)
{
    // "edit" and "/edit" give the same segments. "/a/" throws below, since its trailing slash
    // leaves an empty last segment.
    m_segments = pathSegments(pattern.startsWith(u'/') ? pattern : u'/' + pattern);
    for (const QString &segment : std::as_const(m_segments)) {
        if (segment.isEmpty())
            throw std::invalid_argument("route pattern with an empty segment: " + pattern.toStdString());
        if (segment.startsWith(u':')) {
            if (segment.size() == 1)
                throw std::invalid_argument("route parameter without a name: " + pattern.toStdString());
            m_parameterNames.append(segment.mid(1));
        }
    }
}

std::optional<RoutePattern::Match> RoutePattern::matchPrefix(const QStringList &segments, qsizetype first) const
{
    // Keeps the indexing below in range. A pattern without segments, "/", matches here and
    // consumes 0.
    if (segments.size() - first < m_segments.size())
        return std::nullopt;
    Match match;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const QString &expected = m_segments[i];
        const QString &actual = segments[first + i];
        if (expected.startsWith(u':')) {
            if (actual.isEmpty())
                return std::nullopt;
            match.parameters[expected.mid(1)] = QUrl::fromPercentEncoding(actual.toUtf8());
        } else if (expected != actual) {
            return std::nullopt;
        }
    }
    match.consumed = m_segments.size();
    return match;
}

QStringList pathSegments(const QString &path)
{
    if (path.isEmpty() || path == u"/")
        return {};
    return path.mid(path.startsWith(u'/') ? 1 : 0).split(u'/');
}

} // namespace kivoru
