#pragma once

// The batch edit of the selected tiles as pure rules: the panel's values, which of them the
// person changed, how they are drawn on the selected tiles while the panel is open, and the
// tiles a save writes.

#include "domain/enums.h"
#include "domain/tile_entity.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

// The keys of the batch values, in the order in which they are applied to a tile.
namespace batch_key {
inline const QString shape = QStringLiteral("shape");
inline const QString backgroundColor = QStringLiteral("backgroundColor");
inline const QString category = QStringLiteral("category");
inline const QString textColor = QStringLiteral("textColor");
inline const QString borderColor = QStringLiteral("borderColor");
inline const QString borderWidth = QStringLiteral("borderWidth");
inline const QString textScale = QStringLiteral("textScale");
inline const QString imageScale = QStringLiteral("imageScale");
inline const QString displayMode = QStringLiteral("displayMode");
} // namespace batch_key

// The batch panel's values. An absent value clears the tile's own one when its key is changed
// (the board's or the colour rules' default applies); an absent category leaves the tile's.
struct TileBatchValues {
    std::optional<TileShape> shape;
    std::optional<QString> backgroundColor;
    std::optional<WordCategory> category;
    std::optional<QString> textColor;
    std::optional<QString> borderColor;
    std::optional<double> borderWidth;
    std::optional<double> textScale;
    std::optional<double> imageScale;
    std::optional<TileDisplayMode> displayMode;

    // The values as `tile` has them, or all absent without one; the category is the tile's,
    // else a noun.
    static TileBatchValues seededFrom(const TileEntity *tile);
};

// The batch panel's values while it is open, drawn on the selected tiles before they are
// saved. Each key of `fields` sets one tile field.
struct TileBatchPreview {
    QSet<QString> tileIds;
    QSet<QString> fields;
    TileBatchValues values;
};

// `tile` with every changed key of `fields` applied in the fixed key order.
TileEntity withBatchValues(const TileEntity &tile, const QSet<QString> &fields, const TileBatchValues &values);

// The tile as the batch preview draws it: unchanged unless the preview names it and changed
// some field.
TileEntityPtr applyBatchOverrides(const TileEntityPtr &tile, const std::optional<TileBatchPreview> &preview);

// What a batch save writes: for each selected id, in selection order, the first grid tile with
// that id as it is (`before`) and with the changed values applied, stamped `now` (`after`). An
// id without a grid tile is skipped; no changed key or no selection writes nothing.
struct TileBatchWrite {
    std::vector<TileEntity> before;
    std::vector<TileEntity> after;
};
TileBatchWrite batchWrite(const std::vector<TileEntityPtr> &gridTiles, const std::vector<QString> &selectedIds,
                          const QSet<QString> &fields, const TileBatchValues &values, const DateTime &now);

} // namespace kivoru
