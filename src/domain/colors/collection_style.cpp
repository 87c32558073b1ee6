/*
 * Formats colours as text for board cards and turns an optional colour text into an optional
 * border line.
 */
#include "domain/colors/collection_style.h"

namespace kivoru {

QString CollectionStyle::hex(Argb color)
{
    // The mask drops the alpha byte, so 0xFF7CB67C gives "#7CB67C".
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<BorderLine> CollectionStyle::boardBorder(const std::optional<QString> &hex)
{
    if (!hex)
        return std::nullopt;
    return BorderLine{5, colorFromHex(*hex, 0xFF7CB67C)};
}

} // namespace kivoru
