#pragma once

// The tile background palette: 25 colours with the keys that name them, in the order they are
// offered (the tile editor's appearance, the batch edit and the dynamic-row band's colour
// dialog), and the localised names of colour keys.

#include "core/theme/argb.h"

#include <QString>

#include <array>

class QWidget;

namespace kivoru {

// One colour of a palette: "#" and six upper-case hex digits (what is stored), and the key of
// its name (never stored).
struct PaletteColor {
    const char *hex;
    const char *key;
    // The colour the hex text paints, fully opaque.
    Argb color() const;
};

extern const std::array<PaletteColor, 25> tileBackgroundColors;

// The name of a colour key in the context's language; keys are compared exactly, and any key
// without a name comes back as it was given.
QString colorDisplayName(const QWidget *context, const QString &key);

} // namespace kivoru
