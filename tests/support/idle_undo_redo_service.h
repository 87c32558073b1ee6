#pragma once

// An edit history that stores and records nothing, has nothing to undo or redo and reports the
// empty state once. Fakes derive from it and override what their test looks at.

#include "domain/services/undo_redo_service.h"

namespace kivoru::test {

class IdleUndoRedoService : public UndoRedoService {
public:
    QCoro::Task<> recordCreateTile(QString, TileEntity) override { co_return; }
    QCoro::Task<> recordUpdateTile(QString, TileEntity, TileEntity) override { co_return; }
    QCoro::Task<> recordDeleteTile(QString, TileEntity) override { co_return; }
    QCoro::Task<> recordDeleteTiles(QString, std::vector<TileEntity>) override { co_return; }
    QCoro::Task<> recordMoveTiles(QString, std::vector<TileEntity>, std::vector<TileEntity>) override { co_return; }
    QCoro::Task<> recordBoardUpdate(QString, BoardEntity, BoardEntity) override { co_return; }
    QCoro::Task<> recordMultiAdd(QString, std::optional<BoardEntity>, std::optional<BoardEntity>,
                                 std::vector<TileEntity>, std::vector<TileEntity>) override
    {
        co_return;
    }
    QCoro::Task<> recordAiBulkEdit(QString, std::vector<TileEntity>, std::vector<TileEntity>,
                                   std::optional<BoardEntity>, std::optional<BoardEntity>,
                                   std::vector<QString>) override
    {
        co_return;
    }
    QCoro::Task<> storeCreateTile(QString, TileEntity) override { co_return; }
    QCoro::Task<> storeUpdateTile(QString, TileEntity, TileEntity) override { co_return; }
    QCoro::Task<> storeDeleteTile(QString, TileEntity) override { co_return; }
    QCoro::Task<> storeDeleteTiles(QString, std::vector<TileEntity>) override { co_return; }
    QCoro::Task<> storeMoveTiles(QString, std::vector<TileEntity>, std::vector<TileEntity>) override { co_return; }
    QCoro::Task<> storeAiBulkEdit(QString, std::vector<TileEntity>, std::vector<TileEntity>, std::optional<BoardEntity>,
                                  std::optional<BoardEntity>) override
    {
        co_return;
    }
    QCoro::Task<int> storeMultiAdd(QString, std::optional<BoardEntity>, std::optional<BoardEntity>,
                                   std::vector<TileEntity>, std::vector<QString>) override
    {
        co_return 0;
    }
    // Holds no board, so there is none to change.
    QCoro::Task<bool> storeBoardUpdate(QString, BoardUpdate) override { co_return false; }
    QCoro::Task<bool> undo(QString) override { co_return false; }
    QCoro::Task<bool> redo(QString) override { co_return false; }
    Stream<UndoRedoState> watchUndoRedoState(const QString &) override
    {
        return Stream<UndoRedoState>::fromValues({UndoRedoState{}});
    }
};

} // namespace kivoru::test
