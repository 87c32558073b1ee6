/*
 * Builds tiles from just an id and a word, with the other fields given or left at defaults, and
 * turns tile lists back into ids or words so that a test can compare a whole order at once.
 */
#pragma once

// Small tile values for the board state tests.

#include "domain/tile_entity.h"

#include <QString>

#include <QStringList>

#include <memory>
#include <vector>

namespace kivoru::test {

// The image path follows from the id: "t1" gives media/images/t1.png. The timestamps are constant,
// so no result depends on when the test runs.
inline TileEntity tileValue(const QString &id, const QString &word)
{
    return TileEntity{.id = id,
                      .boardId = QStringLiteral("board"),
                      .wordHebrew = word,
                      .wordCategory = WordCategory::noun,
                      .imagePath = QStringLiteral("media/images/") + id + QStringLiteral(".png"),
                      .createdAt = DateTime::fromSecondsSinceEpoch(1),
                      .updatedAt = DateTime::fromSecondsSinceEpoch(1)};
}

inline TileEntityPtr tile(const QString &id, const QString &word)
{
    return std::make_shared<const TileEntity>(tileValue(id, word));
}

// Leaves the given tile untouched and returns a new one, so holders of the old pointer see no
// change.
inline TileEntityPtr changed(const TileEntityPtr &tile, const TileEntityChanges &changes)
{
    return std::make_shared<const TileEntity>(tile->copyWith(changes));
}

// The ids, and the words, of tiles in their order.
inline QStringList tileIds(const std::vector<TileEntityPtr> &tiles)
{
    QStringList result;
    for (const TileEntityPtr &t : tiles)
        result.append(t->id);
    return result;
}
inline QStringList tileWords(const std::vector<TileEntityPtr> &tiles)
{
    QStringList result;
    for (const TileEntityPtr &t : tiles)
        result.append(t->wordHebrew);
    return result;
}

} // namespace kivoru::test
