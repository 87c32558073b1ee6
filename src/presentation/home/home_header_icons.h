#pragma once

#include <QColor>
#include <QIcon>

namespace kivoru {

// The line icons of the home header and its update banner, drawn in one colour.
enum class HomeHeaderIcon { gear, people, megaphone, update, close };
QIcon homeHeaderIcon(HomeHeaderIcon kind, const QColor &color, int size);

} // namespace kivoru
