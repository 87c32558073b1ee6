#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace kivoru {

// A Material icon of assets/icons ("<name>.svg") drawn in one colour; an empty icon when the
// file is missing.
QIcon homeToolIcon(const QString &name, const QColor &color, int size = 24);

} // namespace kivoru
