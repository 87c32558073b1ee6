#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <utility>

namespace kivoru {

// The pattern with every "{name}" replaced by the value given for name, in one pass, so
// a value that itself contains braces is never read as a placeholder. Placeholders without
// a value stay as written.
QString fillPlaceholders(QStringView pattern, std::initializer_list<std::pair<QStringView, QStringView>> values);

} // namespace kivoru
