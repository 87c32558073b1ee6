#pragma once

// The name of every tile action in the interface language, as the action picker's cards and
// chips and the tile editor's action button show it.

#include "core/l10n/app_localizations.h"
#include "domain/enums.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace kivoru {

// The label of `action` in the language of `texts`. Going to a board and going to a board
// that returns after one word share one label: the return is an option of the editor.
QString tileActionLabel(const AppLocalizations &texts, TileAction action);

// The icon of `action` (a file name of assets/icons without ".svg"), the same wherever the
// action is shown.
QString tileActionIconName(TileAction action);
QIcon tileActionIcon(TileAction action, const QColor &color, int size = 24);

} // namespace kivoru
