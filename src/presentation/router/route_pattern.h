#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace kivoru {

// One route's path pattern: literal segments and ":name" parameters, each parameter standing
// for one non-empty segment. Literal segments compare exactly (letter case counts).
class RoutePattern {
public:
    // "/" and "" have no segments. Throws std::invalid_argument for an empty segment or
    // parameter name.
    explicit RoutePattern(const QString &pattern);

    // What a match consumed.
    struct Match {
        // How many segments of the path the pattern took.
        qsizetype consumed = 0;
        // Parameters by name, percent-decoded.
        std::map<QString, QString> parameters;
    };

    // Matches the pattern against the path's segments from `first` on. The pattern must take
    // whole segments; what follows is left for sub-routes.
    std::optional<Match> matchPrefix(const QStringList &segments, qsizetype first) const;

    const QStringList &parameterNames() const { return m_parameterNames; }
    qsizetype segmentCount() const { return m_segments.size(); }

private:
    QStringList m_segments;
    QStringList m_parameterNames;
};

// The segments of a path ("/a/b" gives "a", "b"; "/" gives none).
QStringList pathSegments(const QString &path);

} // namespace kivoru
