/*
 * Blends two colours channel by channel, alpha included, and turns colour text into a value, with
 * a fallback instead of an error.
 */
#include "core/theme/argb.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

int lerpChannel(int x, int y, double t)
{
    const double a = x / 255.0;
    const double b = y / 255.0;
    const double v = a + (b - a) * t;
    // Clamping keeps a t outside 0..1 within the channel range: 200 toward 250 at t = 2 would be
    // 300 and gives 255.
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

Argb lerpArgb(Argb x, Argb y, double t)
{
    return argbFromChannels(lerpChannel(alphaOf(x), alphaOf(y), t), lerpChannel(redOf(x), redOf(y), t),
                            lerpChannel(greenOf(x), greenOf(y), t), lerpChannel(blueOf(x), blueOf(y), t));
}

Argb colorFromHex(const QString &text, Argb fallback)
{
    QString digits = text.trimmed();
    const qsizetype hash = digits.indexOf(u'#');
    // Only the first "#" goes; a second one fails the digit check below.
    if (hash >= 0)
        digits.remove(hash, 1);
    // Six digits get opaque alpha: "7CB67C" becomes "FF7CB67C".
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    else if (digits.size() != 8)
        return fallback;
    // toUInt accepts a sign and "0x"; a colour text has neither.
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return fallback;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return ok ? static_cast<Argb>(value) : fallback;
}

} // namespace kivoru
