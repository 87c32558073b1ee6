#pragma once

// The tile palettes: the background colours, the background gradients, the text colours and
// the border colours, each with the keys that name them, in the order they are offered (the
// tile appearance panel, the batch edit and the dynamic-row band's colour dialog), and the
// localised names of colour keys.

#include "core/theme/argb.h"
#include "domain/enums.h"

#include <QString>

#include <array>
#include <span>

class QWidget;

namespace kivoru {

// One colour of a palette: "#" and six upper-case hex digits (what is stored), and the key of
// its name (never stored). A key names a colour, not a value: "gray" is one colour as a
// background and another as a border.
struct PaletteColor {
    const char *hex;
    const char *key;
    // The colour the hex text paints, fully opaque.
    Argb color() const;
};

// A background gradient. It is never stored as a colour: choosing it gives the tile the
// gradient's word category, whose colour rules paint it. Its colours run from the top-left to
// the bottom-right corner of a swatch.
struct PaletteGradient {
    WordCategory category;
    const char *key;
    std::span<const Argb> colors;
};

extern const std::array<PaletteColor, 25> tileBackgroundColors;
extern const std::array<PaletteGradient, 5> tileGradients;
extern const std::array<PaletteColor, 13> tileTextColors;
extern const std::array<PaletteColor, 18> tileBorderColors;

// Whether the category doubles as a background gradient.
bool isGradientCategory(WordCategory category);

// The name of a colour key in the context's language; keys are compared exactly, and any key
// without a name comes back as it was given.
QString colorDisplayName(const QWidget *context, const QString &key);

// The name of a word category in the context's language; any other category (a gradient or a
// folder colour) comes back as its stored name, such as "rainbow", in every language.
QString categoryDisplayName(const QWidget *context, WordCategory category);

} // namespace kivoru
