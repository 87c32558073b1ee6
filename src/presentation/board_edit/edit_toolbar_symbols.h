#pragma once

// The symbols of the editor's toolbar, drawn as filled vector outlines on a 24 by 24 grid so
// that they can be filled with one colour or with a gradient.

#include <QPainterPath>

namespace kivoru {

enum class ToolbarSymbol {
    undoArrow,
    redoArrow,
    sparkles,
    magicWand,
    document,
    addToCollection,
    tableRows,
    play,
    gear,
    closeCross,
    selectAll,
    deselect,
    palette,
    bin,
};

// The symbol's outline on the 24 by 24 grid.
QPainterPath toolbarSymbolPath(ToolbarSymbol symbol);

// The outline scaled into a square box of `side` pixels at `topLeft`; mirrored across the
// box when `mirrored` (the undo and redo arrows follow the reading direction).
QPainterPath toolbarSymbolIn(ToolbarSymbol symbol, QPointF topLeft, double side, bool mirrored = false);

} // namespace kivoru
