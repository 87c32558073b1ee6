/*
 * Applies one set of appearance values to many tiles, either to draw a preview or to build what a
 * save writes. Both paths go through withBatchValues, which copies a tile and replaces the fields
 * whose keys are in the changed set, so a saved tile gets the same appearance as its preview. The
 * tiles passed in are not altered; results are new objects.
 */
#include "presentation/board_edit/batch_edit.h"

#include <algorithm>
#include <utility>

namespace kivoru {

TileBatchValues TileBatchValues::seededFrom(const TileEntity *tile)
{
    if (!tile)
        return {.category = WordCategory::noun};
    return {.shape = tile->tileShape,
            .backgroundColor = tile->backgroundColor,
            .category = tile->wordCategory,
            .textColor = tile->textColor,
            .borderColor = tile->borderColor,
            .borderWidth = tile->borderWidth,
            .textScale = tile->textScale,
            .imageScale = tile->imageScale,
            .displayMode = tile->displayMode};
}

TileEntity withBatchValues(const TileEntity &tile, const QSet<QString> &fields, const TileBatchValues &values)
{
    TileEntity changed = tile;
    if (fields.contains(batch_key::shape))
        changed = changed.copyWith({.tileShape = values.shape});
    if (fields.contains(batch_key::backgroundColor))
        changed = changed.copyWith({.backgroundColor = values.backgroundColor});
    // The one key with a second condition: marking backgroundColor and category while the category
    // is absent changes the background alone.
    if (fields.contains(batch_key::category) && values.category)
        changed = changed.copyWith({.wordCategory = values.category});
    if (fields.contains(batch_key::textColor))
        changed = changed.copyWith({.textColor = values.textColor});
    if (fields.contains(batch_key::borderColor))
        changed = changed.copyWith({.borderColor = values.borderColor});
    if (fields.contains(batch_key::borderWidth))
        changed = changed.copyWith({.borderWidth = values.borderWidth});
    if (fields.contains(batch_key::textScale))
        changed = changed.copyWith({.textScale = values.textScale});
    if (fields.contains(batch_key::imageScale))
        changed = changed.copyWith({.imageScale = values.imageScale});
    if (fields.contains(batch_key::displayMode))
        changed = changed.copyWith({.displayMode = values.displayMode});
    return changed;
}

TileEntityPtr applyBatchOverrides(const TileEntityPtr &tile, const std::optional<TileBatchPreview> &preview)
{
    // The null and empty tests come before the tile and the preview are read. Returning the same
    // pointer spares a copy for tiles outside the selection, and a null tile comes back as null.
    if (!tile || !preview || preview->fields.isEmpty() || !preview->tileIds.contains(tile->id))
        return tile;
    return std::make_shared<const TileEntity>(withBatchValues(*tile, preview->fields, preview->values));
}

TileBatchWrite batchWrite(const std::vector<TileEntityPtr> &gridTiles, const std::vector<QString> &selectedIds,
                          const QSet<QString> &fields, const TileBatchValues &values, const DateTime &now)
{
    TileBatchWrite write;
    if (fields.isEmpty())
        return write;
    for (const QString &id : selectedIds) {
        // The search reads the id through each pointer, so the grid list must hold no null tile.
        // An id listed twice in the selection gives two entries.
        const auto found = std::find_if(gridTiles.begin(), gridTiles.end(),
                                        [&id](const TileEntityPtr &tile) { return tile->id == id; });
        if (found == gridTiles.end())
            continue;
        // Both lists grow in the same pass, so entry i of `before` and entry i of `after` are the
        // same tile.
        write.before.push_back(**found);
        TileEntity after = withBatchValues(**found, fields, values);
        // Stamped even when the new values equal the tile's own.
        after.updatedAt = now;
        write.after.push_back(std::move(after));
    }
    return write;
}

} // namespace kivoru
