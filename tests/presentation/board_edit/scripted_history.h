#pragma once

// An edit history whose undo and redo do what the test says (run, decline or throw), may be
// held until the test lets them go, and whose state the test feeds by hand. Deletes of the
// selection, board setting changes, AI bulk edits and multi-adds are written down; a board
// setting change answers that it was stored.

#include "platform/completion.h"
#include "support/idle_undo_redo_service.h"
#include "support/stream_feed.h"

#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

namespace kivoru::test {

class ScriptedHistory : public IdleUndoRedoService {
public:
    enum class Outcome { runs, declines, throws };

    Outcome outcome = Outcome::runs;
    // Steps wait for this while `hold` is set.
    bool hold = false;
    Completion released;
    // "undo <board>" or "redo <board>" as each step starts.
    std::vector<QString> steps;
    // How many steps have ended (whatever their outcome).
    int ended = 0;
    std::vector<std::vector<TileEntity>> deletes;
    // Each board setting change with its board id, in call order.
    std::vector<std::pair<QString, BoardUpdate>> boardUpdates;
    // Each AI bulk edit's tiles after and board after, in call order.
    std::vector<std::pair<std::vector<TileEntity>, std::optional<BoardEntity>>> bulkEdits;
    // Each stored move's tiles after, in call order.
    std::vector<std::vector<TileEntity>> moves;
    // Each multi-add's added tiles and ids to delete, in call order; it answers that every id
    // had a live tile.
    std::vector<std::pair<std::vector<TileEntity>, std::vector<QString>>> multiAdds;
    StreamFeed<UndoRedoState> states;

    QCoro::Task<bool> undo(QString boardId) override { return step(QStringLiteral("undo ") + boardId); }
    QCoro::Task<bool> redo(QString boardId) override { return step(QStringLiteral("redo ") + boardId); }
    Stream<UndoRedoState> watchUndoRedoState(const QString &) override { return states.stream(); }
    QCoro::Task<> storeDeleteTiles(QString, std::vector<TileEntity> tiles) override
    {
        deletes.push_back(std::move(tiles));
        co_return;
    }
    QCoro::Task<> storeMoveTiles(QString, std::vector<TileEntity>, std::vector<TileEntity> tilesAfter) override
    {
        moves.push_back(std::move(tilesAfter));
        co_return;
    }
    QCoro::Task<bool> storeBoardUpdate(QString boardId, BoardUpdate update) override
    {
        boardUpdates.emplace_back(std::move(boardId), std::move(update));
        co_return true;
    }
    QCoro::Task<> storeAiBulkEdit(QString, std::vector<TileEntity>, std::vector<TileEntity> tilesAfter,
                                  std::optional<BoardEntity>, std::optional<BoardEntity> boardAfter) override
    {
        bulkEdits.emplace_back(std::move(tilesAfter), std::move(boardAfter));
        co_return;
    }
    QCoro::Task<int> storeMultiAdd(QString, std::optional<BoardEntity>, std::optional<BoardEntity>,
                                   std::vector<TileEntity> addedTiles, std::vector<QString> idsToDelete) override
    {
        const int deleted = static_cast<int>(idsToDelete.size());
        multiAdds.emplace_back(std::move(addedTiles), std::move(idsToDelete));
        co_return deleted;
    }

private:
    QCoro::Task<bool> step(QString name)
    {
        steps.push_back(name);
        if (hold) {
            Completion wait = released;
            co_await wait;
        }
        ++ended;
        if (outcome == Outcome::throws)
            throw std::runtime_error("history unreadable");
        co_return outcome == Outcome::runs;
    }
};

} // namespace kivoru::test
