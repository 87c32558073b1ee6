#pragma once

// The messages of the tile actions that leave the application, in the three interface
// languages.

#include "domain/enums.h"

#include <QString>

namespace kivoru {

enum class TileActionText {
    // The platform does not offer the action.
    actionUnavailable,
    // The outside action answered that it did not open.
    couldNotOpen,
    guidedModeTitle,
    guidedModeText,
    guidedModeOk,
};

QString tileActionText(TileActionText text, AppLanguage language);

} // namespace kivoru
