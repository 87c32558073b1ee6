#pragma once

// A unit of work: repository operations that read and then write, or write several rows that
// belong together (a tile and its board's stamp, a tile edit and its undo entry, a whole synced
// board), run as one asynchronous transaction on the write lane. Nothing else runs between its
// statements, so a rule read inside it still holds when it writes, and its writes reach the
// watches as one notice after one commit. An exception from the work rolls everything back and
// fails the future with it.
//
//   co_await unitOfWork(database, [=](UnitOfWork &work) {
//       board.sortOrder = int(work.boards.maxSortOrder(scope) + 1);
//       work.boards.insert(BoardEntityMapper::toCompanion(board));
//   });
//
// The work runs on the worker: it takes what it needs by value and must not touch UI objects.

#include "data/database/app_database.h"
#include "data/database/board_dao.h"
#include "data/database/tile_dao.h"
#include "data/database/undo_dao.h"

#include <type_traits>
#include <utility>

namespace kivoru {

struct UnitOfWork {
    const DatabaseSession &session;
    BoardStatements boards;
    TileStatements tiles;
    UndoStatements undo;
};

template <typename Work>
auto unitOfWork(AppDatabase &database, Work work) -> QFuture<std::invoke_result_t<Work &, UnitOfWork &>>
{
    // The descriptors are made here, on the database object's thread.
    const BoardsTable *boards = &database.boards();
    const TilesTable *tiles = &database.tiles();
    const UndoEntriesTable *undo = &database.undoEntries();
    return database.transaction([boards, tiles, undo, work = std::move(work)](DatabaseSession &session) mutable {
        UnitOfWork unit{session, BoardStatements(session, *boards), TileStatements(session, *tiles),
                        UndoStatements(session, *undo)};
        return std::invoke(work, unit);
    });
}

} // namespace kivoru
