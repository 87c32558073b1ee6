#pragma once

// What the settings forms share about the reading line's choices: which segment stands for
// which value, the segments' labels, and the thumb colour of their switches.

#include "core/l10n/app_localizations.h"
#include "core/theme/argb.h"
#include "domain/enums.h"

#include <QStringList>

#include <optional>

namespace kivoru {

// "Top" then "Bottom".
int readingLinePositionIndex(ReadingLinePosition position);
ReadingLinePosition readingLinePositionAt(int index);
QStringList readingLinePositionLabels(const AppLocalizations &texts);

// "Picture + word", "Word only", "Picture only", for the reading line's and the tiles' display
// alike.
template <typename Mode> int displayModeIndex(Mode mode)
{
    switch (mode) {
    case Mode::pictureAndWord:
        return 0;
    case Mode::wordOnly:
        return 1;
    case Mode::pictureOnly:
        return 2;
    }
    return 0;
}

template <typename Mode> Mode displayModeAt(int index)
{
    return index == 1 ? Mode::wordOnly : index == 2 ? Mode::pictureOnly : Mode::pictureAndWord;
}

QStringList displayModeLabels(const AppLocalizations &texts);

// The thumb colour of the settings switches while on: a fixed green, or the theme's own under
// high contrast (none).
std::optional<Argb> boardSettingsThumbColor(bool highContrast);

} // namespace kivoru
