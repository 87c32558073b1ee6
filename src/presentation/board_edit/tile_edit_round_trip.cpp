/*
 * Takes a request to the tile editor and brings its answer back into storage. Each opener fills in
 * a request from the current context and passes it to open(), which waits for the page and hands
 * the answer to handleEditResult(). From there a grid answer becomes one store operation of the
 * undo service, completed in finishStore(), while a band answer goes straight to the dynamic row.
 * The tile as it was when the page opened travels along as `old`; a null `old` stands for a
 * creation.
 */
#include "presentation/board_edit/tile_edit_round_trip.h"

#include "data/providers/service_providers.h"
#include "domain/services/undo_redo_service.h"
#include "platform/owned_task.h"
#include "presentation/board/board_providers.h"
#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/board_edit/tile_selection.h"
#include "presentation/board_edit/tile_selection_model.h"

#include <algorithm>
#include <utility>

namespace kivoru {

TileEditRoundTrip::TileEditRoundTrip(ProviderContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
}

TileEditRequest TileEditRoundTrip::baseRequest() const
{
    return {.boardId = m_context.boardId,
            .workspace = m_context.workspace,
            .gridColumns = m_context.gridColumns,
            .gridRows = m_context.gridRows,
            .tiles = m_context.gridTiles,
            .defaultTextScale = m_context.defaultTextScale,
            .defaultImageScale = m_context.defaultImageScale};
}

bool TileEditRoundTrip::startEdit(const TileEntityPtr &tile)
{
    if (!tile)
        return false;
    TileEditRequest request = baseRequest();
    request.tile = tile;
    request.gridColumn = tile->gridColumn;
    request.gridRow = tile->gridRow;
    return open(std::move(request), tile, false);
}

bool TileEditRoundTrip::startCreate(int column, int row)
{
    TileEditRequest request = baseRequest();
    request.gridColumn = column;
    request.gridRow = row;
    return open(std::move(request), nullptr, false);
}

bool TileEditRoundTrip::startCreateDynamic(int column)
{
    TileEditRequest request = baseRequest();
    request.gridColumn = column;
    // The band is a single row, so the request gets one row and the band's tiles in place of the
    // grid's; the column count stays the grid's.
    request.gridRows = 1;
    request.tiles = m_context.bandTiles;
    return open(std::move(request), nullptr, true);
}

bool TileEditRoundTrip::startEditDynamic(const TileEntityPtr &tile)
{
    if (!tile)
        return false;
    TileEditRequest request = baseRequest();
    request.tile = tile;
    request.gridColumn = tile->gridColumn;
    request.gridRows = 1;
    request.tiles = m_context.bandTiles;
    return open(std::move(request), tile, true);
}

bool TileEditRoundTrip::open(TileEditRequest request, TileEntityPtr old, bool isDynamicRow)
{
    if (m_editorOpen || !m_opener)
        return false;
    // Set before the opener runs, so a second request made while the page is being opened is
    // already refused.
    m_editorOpen = true;
    emit editorOpenChanged(true);
    // `old` is captured as a shared pointer: the later comparison uses the tile as it was at
    // opening, even if setContext() has replaced the tile lists by then.
    continueWith(m_opener(std::move(request)), this,
                 [this, old = std::move(old), isDynamicRow](std::optional<TileEditResult> result) {
                     // Cleared before the signal and the storing, so another page can be opened
                     // while the store still runs.
                     m_editorOpen = false;
                     emit editorOpenChanged(false);
                     handleEditResult(result, old, isDynamicRow);
                 });
    return true;
}

void TileEditRoundTrip::handleEditResult(const std::optional<TileEditResult> &result, const TileEntityPtr &old,
                                         bool isDynamicRow)
{
    if (!result || !m_container) {
        emit resultHandled();
        return;
    }
    if (isDynamicRow) {
        handleBandResult(*result, old);
        emit resultHandled();
        return;
    }
    const std::shared_ptr<UndoRedoService> history = m_container->read(undoRedoServiceProvider);
    const QString boardId = m_context.boardId;
    if (const auto *saved = std::get_if<TileEditSaved>(&*result)) {
        if (!old) {
            finishStore(history->storeCreateTile(boardId, saved->tile), false);
            return;
        }
        handleGridSave(saved->tile, old);
        return;
    }
    const QString &id = std::get<TileEditDeleted>(*result).id;
    // Without `old` the deleted tile is looked up by id among the grid tiles of the current
    // context, since the history entry needs the whole tile.
    TileEntityPtr tile = old;
    if (!tile) {
        const auto found = std::find_if(m_context.gridTiles.begin(), m_context.gridTiles.end(),
                                        [&](const TileEntityPtr &candidate) { return candidate->id == id; });
        if (found != m_context.gridTiles.end())
            tile = *found;
    }
    if (!tile || tile->id != id) {
        // Only a tile the grid knows can be deleted with its history entry.
        emit resultHandled();
        return;
    }
    finishStore(history->storeDeleteTile(boardId, *tile), false);
}

// `old` must not be null. The new rectangle decides the store operation: unchanged or covering no
// other tile gives an update, covering tiles that can move gives one joint move, and covering
// tiles that cannot gives an update with the old rectangle.
void TileEditRoundTrip::handleGridSave(const TileEntity &saved, const TileEntityPtr &old)
{
    const std::shared_ptr<UndoRedoService> history = m_container->read(undoRedoServiceProvider);
    const QString boardId = m_context.boardId;
    const bool samePlace = saved.gridColumn == old->gridColumn && saved.gridRow == old->gridRow &&
                           saved.gridColumnSpan == old->gridColumnSpan && saved.gridRowSpan == old->gridRowSpan;
    if (samePlace) {
        finishStore(history->storeUpdateTile(boardId, *old, saved), false);
        return;
    }
    const int columns = m_context.gridColumns;
    const int rows = m_context.gridRows;
    const std::optional<std::vector<MovedTile>> moved =
        tilesMovedAside(m_context.gridTiles, columns, rows, saved.id, saved.gridColumn, saved.gridRow,
                        saved.gridColumnSpan, saved.gridRowSpan, DateTime::now());
    if (!moved) {
        // No room: the other edits are kept, the place and size stay as they were.
        const TileEntity kept = saved.copyWith({.gridColumn = old->gridColumn,
                                                .gridRow = old->gridRow,
                                                .gridColumnSpan = old->gridColumnSpan,
                                                .gridRowSpan = old->gridRowSpan});
        finishStore(history->storeUpdateTile(boardId, *old, kept), true);
        return;
    }
    if (moved->empty()) {
        finishStore(history->storeUpdateTile(boardId, *old, saved), false);
        return;
    }
    // Both lists run in parallel with the edited tile first: if it grows over one neighbour,
    // `before` is the old tile and the neighbour at its old place, `after` the saved tile and the
    // neighbour at its new place.
    std::vector<TileEntity> before{*old};
    std::vector<TileEntity> after{saved};
    for (const MovedTile &pair : *moved) {
        before.push_back(pair.before);
        after.push_back(pair.after);
    }
    finishStore(history->storeMoveTiles(boardId, std::move(before), std::move(after)), false);
}

void TileEditRoundTrip::finishStore(QCoro::Task<> store, bool noRoom)
{
    // A failed store takes precedence over the no-room message, since then the other edits were
    // not kept either; resultHandled() comes last after both outcomes.
    continueWith(storedEditChange(std::move(store)), this, [this, noRoom](bool stored) {
        if (!stored)
            emit storeFailed();
        else if (noRoom)
            emit noRoomForSize();
        emit resultHandled();
    });
}

void TileEditRoundTrip::handleBandResult(const TileEditResult &result, const TileEntityPtr &old)
{
    const std::shared_ptr<DynamicRowNotifier> band = m_container->read(dynamicRowProvider.notifier());
    if (const auto *deleted = std::get_if<TileEditDeleted>(&result)) {
        band->removeTile(deleted->id);
        return;
    }
    const TileEntity &saved = std::get<TileEditSaved>(result).tile;
    // Whatever row and spans the editor returned, a band tile is forced to row 0 and a single
    // cell; its column is kept.
    const TileEntityPtr tile = std::make_shared<const TileEntity>(
        saved.copyWith({.isDynamicRow = true, .gridRow = 0, .gridColumnSpan = 1, .gridRowSpan = 1}));
    if (!old) {
        band->addTile(tile);
        return;
    }
    const std::vector<TileEntityPtr> &current = m_container->read(dynamicRowProvider).tiles;
    // The band may have changed while the page was open; a save for a tile no longer in it is
    // dropped, not added again.
    const bool inBand = std::any_of(current.begin(), current.end(),
                                    [&](const TileEntityPtr &candidate) { return candidate->id == tile->id; });
    if (inBand)
        band->updateTile(tile);
}

void TileEditRoundTrip::reorderDynamicTile(const TileEntityPtr &tile, int column)
{
    if (!tile)
        return;
    const std::vector<TileEntityPtr> current = m_container->read(dynamicRowProvider).tiles;
    const auto found = std::find_if(current.begin(), current.end(),
                                    [&](const TileEntityPtr &candidate) { return candidate->id == tile->id; });
    if (found == current.end())
        return;
    const int from = int(found - current.begin());
    // The list is not empty here because the tile was found, so the bounds are valid: with 5
    // tiles, column 7 becomes 4 and column -1 becomes 0.
    const int to = std::clamp(column, 0, int(current.size()) - 1);
    m_container->read(dynamicRowProvider.notifier())->reorder(from, to);
}

} // namespace kivoru
