/*
 * Picks the text to speak by taking the marks out of the nikud form and comparing the rest with
 * the plain text; a missing or differing form falls back to the plain text.
 */
#include "core/utils/spoken_text.h"

#include <QRegularExpression>

namespace kivoru {

namespace {

// Trimmed, every run of whitespace one blank.
QString normalized(const QString &text)
{
    // With Unicode properties on, \s also matches blanks such as the no-break space U+00A0.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.trimmed().replace(whitespace, QStringLiteral(" "));
}

} // namespace

bool isNikudMark(char32_t codePoint)
{
    return codePoint >= 0x0591 && codePoint <= 0x05C7;
}

QString stripNikud(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const char32_t codePoint : text.toUcs4()) {
        if (!isNikudMark(codePoint))
            result.append(QString::fromUcs4(&codePoint, 1));
    }
    return result;
}

bool nikudBelongsTo(const std::optional<QString> &nikud, const QString &plain)
{
    if (!nikud || nikud->isEmpty())
        return false;
    return normalized(stripNikud(*nikud)) == normalized(plain);
}

QString vocalizedOrPlain(const std::optional<QString> &nikud, const QString &plain)
{
    return nikudBelongsTo(nikud, plain) ? *nikud : plain;
}

} // namespace kivoru
