/*
 * Turns a query's SQL and its bound values, in order, into one text that serves as part of the key
 * under which listeners share a run.
 */
#include "data/database/watch_query.h"

#include <QStringList>

namespace kivoru::detail {

QString describeQuery(const QString &sql, std::span<const sqlite::Value> arguments)
{
    QString text = sql;
    for (const sqlite::Value &value : arguments) {
        text += QLatin1Char('\x1f');
        std::visit(
            [&text](const auto &v) {
                using V = std::decay_t<decltype(v)>;
                // The type letter keeps look-alike values apart: integer 1 adds "i1", text "1"
                // adds "t1". Seventeen significant digits give different finite doubles different
                // texts.
                if constexpr (std::is_same_v<V, sqlite::Null>)
                    text += QLatin1String("n");
                else if constexpr (std::is_same_v<V, std::int64_t>)
                    text += QLatin1String("i") + QString::number(v);
                else if constexpr (std::is_same_v<V, double>)
                    text += QLatin1String("r") + QString::number(v, 'g', 17);
                else if constexpr (std::is_same_v<V, QString>)
                    text += QLatin1String("t") + v;
                else
                    text += QLatin1String("b") + QString::fromLatin1(v.toHex());
            },
            value);
    }
    return text;
}

} // namespace kivoru::detail
