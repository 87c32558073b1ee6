#pragma once

#include "core/theme/app_theme.h"
#include "domain/enums.h"

#include <QFont>
#include <QStringList>

namespace kivoru {

// Registers the shipped fonts (assets/fonts) with the application once; later calls return
// the same result. Gives the families that were loaded.
QStringList loadAppFonts();

// The font of a text style: the application's families, the style's pixel size and weight.
QFont appFont(const TextStyleSpec &style);
// The application's families at a pixel size and weight.
QFont appFont(int pixelSize, int weight);

// The title face of a brand language, under its asset name and then under the family name its
// shipped file carries (Lalezar for Arabic, Suez One otherwise), with the Arabic face after it.
QStringList titleFontFamilies(AppLanguage brandLanguage);
// The title face of a brand language at a pixel size; the weight is left to the widget.
QFont titleFont(AppLanguage brandLanguage, int pixelSize);

} // namespace kivoru
