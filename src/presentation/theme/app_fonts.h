#pragma once

#include "core/theme/app_theme.h"

#include <QFont>
#include <QStringList>

namespace kivoru {

// Registers the shipped fonts (assets/fonts) with the application once; later calls return
// the same result. Gives the families that were loaded.
QStringList loadAppFonts();

// The font of a text style: the application's families, the style's pixel size and weight.
QFont appFont(const TextStyleSpec &style);

} // namespace kivoru
