#pragma once

#include <QString>

namespace kivoru {

// A random UUID version 4 in its lower-case 36-character text form.
QString newUuidV4();

// True for a 36-character UUID text of version 4 and the RFC 4122 variant.
bool isUuidV4(const QString &text);

} // namespace kivoru
