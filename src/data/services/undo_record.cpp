#include "data/services/undo_record.h"

#include "core/uuid.h"

#include <utility>

namespace kivoru {

namespace {

// The stored labels are Hebrew in every interface language; they are data, not interface texts.
QString quotedWordLabel(const QString &verb, const QString &word)
{
    return verb + QStringLiteral(" \"") + word + QLatin1Char('"');
}

QString tileCountLabel(const QString &verb, std::size_t count)
{
    return verb + QLatin1Char(' ') + QString::number(count) + QStringLiteral(" אריחים");
}

UndoSnapshot tilesSnapshot(std::vector<TileEntity> tiles)
{
    return UndoSnapshot{.tiles = std::move(tiles)};
}

} // namespace

UndoEntryBuilder UndoRecord::builder() const
{
    return [id = newUuidV4(), boardId = boardId, actionType = actionType, label = actionLabel,
            beforeText = before.toJsonString(), afterText = after.toJsonString(),
            createdAt = DateTime::now()](std::int64_t sequenceNumber) {
        return UndoEntriesCompanion::insert({.id = id,
                                             .boardId = boardId,
                                             .sequenceNumber = sequenceNumber,
                                             .actionType = actionType,
                                             .actionLabel = label,
                                             .beforeSnapshot = beforeText,
                                             .afterSnapshot = afterText,
                                             .createdAt = createdAt});
    };
}

UndoRecord UndoRecord::createTile(QString boardId, TileEntity tile)
{
    QString label = quotedWordLabel(QStringLiteral("הוספת"), tile.wordHebrew);
    return {std::move(boardId), QStringLiteral("createTile"), std::move(label), tilesSnapshot({}),
            tilesSnapshot({std::move(tile)})};
}

UndoRecord UndoRecord::updateTile(QString boardId, TileEntity oldTile, TileEntity newTile)
{
    QString label = quotedWordLabel(QStringLiteral("עריכת"), oldTile.wordHebrew);
    return {std::move(boardId), QStringLiteral("updateTile"), std::move(label), tilesSnapshot({std::move(oldTile)}),
            tilesSnapshot({std::move(newTile)})};
}

UndoRecord UndoRecord::deleteTile(QString boardId, TileEntity tile)
{
    QString label = quotedWordLabel(QStringLiteral("מחיקת"), tile.wordHebrew);
    return {std::move(boardId), QStringLiteral("deleteTile"), std::move(label), tilesSnapshot({std::move(tile)}),
            tilesSnapshot({})};
}

std::optional<UndoRecord> UndoRecord::deleteTiles(QString boardId, std::vector<TileEntity> tiles)
{
    if (tiles.empty())
        return std::nullopt;
    QString label = tileCountLabel(QStringLiteral("מחיקת"), tiles.size());
    return UndoRecord{std::move(boardId), QStringLiteral("deleteTiles"), std::move(label),
                      tilesSnapshot(std::move(tiles)), tilesSnapshot({})};
}

UndoRecord UndoRecord::moveTiles(QString boardId, std::vector<TileEntity> tilesBefore,
                                 std::vector<TileEntity> tilesAfter)
{
    return {std::move(boardId), QStringLiteral("moveTiles"), QStringLiteral("הזזת אריחים"),
            tilesSnapshot(std::move(tilesBefore)), tilesSnapshot(std::move(tilesAfter))};
}

UndoRecord UndoRecord::updateBoard(QString boardId, BoardEntity boardBefore, BoardEntity boardAfter)
{
    return {std::move(boardId), QStringLiteral("updateBoard"), QStringLiteral("שינוי הגדרות"),
            UndoSnapshot{.board = std::move(boardBefore)}, UndoSnapshot{.board = std::move(boardAfter)}};
}

std::optional<UndoRecord> UndoRecord::multiAdd(QString boardId, std::optional<BoardEntity> boardAfter,
                                               std::optional<BoardEntity> boardBefore,
                                               std::vector<TileEntity> addedTiles, std::vector<TileEntity> deletedTiles)
{
    if (addedTiles.empty() && deletedTiles.empty())
        return std::nullopt;
    QString label = tileCountLabel(QStringLiteral("הוספת"), addedTiles.size());
    return UndoRecord{std::move(boardId), QStringLiteral("multiAdd"), std::move(label),
                      UndoSnapshot{.tiles = std::move(deletedTiles), .board = std::move(boardBefore)},
                      UndoSnapshot{.tiles = std::move(addedTiles), .board = std::move(boardAfter)}};
}

UndoRecord UndoRecord::aiBulkEdit(QString boardId, std::vector<TileEntity> tilesBefore,
                                  std::vector<TileEntity> tilesAfter, std::optional<BoardEntity> boardAfter,
                                  std::optional<BoardEntity> boardBefore, std::vector<QString> createdBoardIds)
{
    return {std::move(boardId), QStringLiteral("aiBulkEdit"), QStringLiteral("עריכת AI"),
            UndoSnapshot{.tiles = std::move(tilesBefore), .board = std::move(boardBefore)},
            UndoSnapshot{.tiles = std::move(tilesAfter),
                         .board = std::move(boardAfter),
                         .createdBoardIds = std::move(createdBoardIds)}};
}

} // namespace kivoru
