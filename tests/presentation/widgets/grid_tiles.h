#pragma once

// Tiles placed on a grid, for the grid and reading-line tests.

#include "domain/tile_entity.h"

#include <QString>

#include <memory>
#include <vector>

namespace kivoru::test {

struct Placed {
    int column = 0;
    int row = 0;
    int columnSpan = 1;
    int rowSpan = 1;
};

inline TileEntityPtr gridTile(const QString &id, const QString &word, Placed at = {},
                              WordCategory category = WordCategory::noun)
{
    return std::make_shared<const TileEntity>(TileEntity{.id = id,
                                                         .boardId = QStringLiteral("board"),
                                                         .wordHebrew = word,
                                                         .wordCategory = category,
                                                         .gridColumn = at.column,
                                                         .gridRow = at.row,
                                                         .gridColumnSpan = at.columnSpan,
                                                         .gridRowSpan = at.rowSpan,
                                                         .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                                         .updatedAt = DateTime::fromSecondsSinceEpoch(1)});
}

// One tile per cell of the first `columns` columns and `rows` rows, named "c<column>r<row>".
inline std::vector<TileEntityPtr> filledGrid(int columns, int rows)
{
    std::vector<TileEntityPtr> tiles;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            tiles.push_back(gridTile(QStringLiteral("c%1r%2").arg(column).arg(row), QStringLiteral("w%1").arg(column),
                                     {column, row}));
    return tiles;
}

} // namespace kivoru::test
