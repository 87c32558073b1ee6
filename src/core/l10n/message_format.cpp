/*
 * Fills named placeholders by walking the pattern from left to right and appending each finished
 * piece to a separate output, so the pattern itself stays unchanged.
 */
#include "core/l10n/message_format.h"

namespace kivoru {

QString fillPlaceholders(QStringView pattern, std::initializer_list<std::pair<QStringView, QStringView>> values)
{
    QString out;
    out.reserve(pattern.size());
    qsizetype i = 0;
    while (i < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', i);
        if (open < 0)
            break;
        // An opening brace without a closing one ends the loop, and the rest of the pattern is
        // then copied as written.
        const qsizetype close = pattern.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        out += pattern.mid(i, open - i);
        // The name runs from the first opening brace to the next closing one, so "{a {count}"
        // looks up "a {count".
        const QStringView name = pattern.mid(open + 1, close - open - 1);
        const std::pair<QStringView, QStringView> *match = nullptr;
        for (const auto &value : values) {
            if (value.first == name) {
                match = &value;
                break;
            }
        }
        if (match)
            out += match->second;
        else
            out += pattern.mid(open, close - open + 1);
        i = close + 1;
    }
    out += pattern.mid(i);
    return out;
}

} // namespace kivoru
