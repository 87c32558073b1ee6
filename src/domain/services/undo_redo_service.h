#pragma once

#include "core/stream.h"

#include <QString>

namespace kivoru {

// Whether a board's history has a step to undo (an applied entry) or to redo (an unapplied
// one).
struct UndoRedoState {
    bool canRedo = false;
    bool canUndo = false;

    friend bool operator==(const UndoRedoState &, const UndoRedoState &) = default;
};

// The per-board edit history of the board editor.
class UndoRedoService {
public:
    virtual ~UndoRedoService() = default;

    // The board's state now and after every change of its history.
    virtual Stream<UndoRedoState> watchUndoRedoState(const QString &boardId) = 0;
};

} // namespace kivoru
