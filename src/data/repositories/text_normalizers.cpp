#include "data/repositories/text_normalizers.h"

namespace kivoru {

QString normalizeHebrew(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString out;
    out.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        if (u >= 0x0591 && u <= 0x05C7)
            continue;
        out.append(c);
    }
    return out.toLower();
}

QString normalizeArabic(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString out;
    out.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        if ((u >= 0x064B && u <= 0x0652) || u == 0x0670 || u == 0x0640)
            continue;
        if (u == 0x0623 || u == 0x0625 || u == 0x0622 || u == 0x0671)
            out.append(QChar(0x0627));
        else if (u == 0x0649)
            out.append(QChar(0x064A));
        else
            out.append(c);
    }
    return out;
}

QString normalizeEnglish(const QString &text)
{
    // simplified() trims and folds every white-space run to one blank.
    return text.simplified().toLower();
}

TextNormalizer normalizerFor(const QString &language)
{
    if (language == QLatin1String("ar"))
        return &normalizeArabic;
    if (language == QLatin1String("en"))
        return &normalizeEnglish;
    return &normalizeHebrew;
}

} // namespace kivoru
