#pragma once

#include "domain/services/undo_redo_service.h"

namespace kivoru {

// Stands in for the edit history until it is built: nothing is recorded, so every board has
// nothing to undo or redo.
class InterimUndoRedoService : public UndoRedoService {
public:
    Stream<UndoRedoState> watchUndoRedoState(const QString &) override
    {
        return Stream<UndoRedoState>::fromValues({UndoRedoState{}});
    }
};

} // namespace kivoru
