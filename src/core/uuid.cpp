/*
 * Makes version 4 UUID texts with QUuid and checks given texts against a pattern.
 */
#include "core/uuid.h"

#include <QRegularExpression>
#include <QUuid>

namespace kivoru {

QString newUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isUuidV4(const QString &text)
{
    // The third group must open with 4, the fourth with 8, 9, a or b.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

} // namespace kivoru
