/*
 * Holds the selection as either one tile id or a list of ids, and turns taps, presses and button
 * actions into state changes followed by signals. Taps go to the toggle path once multiSelecting()
 * is true, which a filled list is enough to cause. The overlay appears one event loop turn after a
 * tile is selected, and the m_tapHandled flag lets a deferred press check see that a tap came in
 * between. Resizes and deletions collect tile copies from the current grid, then report the result
 * from the store's continuation.
 */
#include "presentation/board_edit/tile_selection_model.h"

#include "data/providers/service_providers.h"
#include "data/services/debug_log_service.h"
#include "domain/services/undo_redo_service.h"
#include "platform/owned_task.h"
#include "presentation/board_edit/tile_selection.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace kivoru {

QCoro::Task<bool> storedEditChange(QCoro::Task<> store)
{
    try {
        co_await std::move(store);
        co_return true;
    } catch (const std::exception &error) {
        // Only the failure's text: the tiles' words stay out of the log.
        DebugLogService::shared().log(QStringLiteral("[Board editor] A change could not be stored"), error);
        co_return false;
    }
}

TileSelectionModel::TileSelectionModel(ProviderContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
}

void TileSelectionModel::setGrid(std::vector<TileEntityPtr> gridTiles, int columns, int rows, QString boardId)
{
    // The selection is left alone, so it can name a tile the new grid lacks; gridTile() then gives
    // null. The minimum of 1 keeps the clamps in commitResize valid.
    m_tiles = std::move(gridTiles);
    m_columns = std::max(1, columns);
    m_rows = std::max(1, rows);
    m_boardId = std::move(boardId);
}

void TileSelectionModel::setMultiSelectMode(bool on)
{
    if (on == m_multiSelectMode)
        return;
    // No multiSelectChanged here, since this call carries the screen's own mode. Turning it on
    // keeps m_selectedIds, so a pair started by a tap survives the screen's answer.
    m_multiSelectMode = on;
    if (on) {
        removeOverlay();
        m_selectedTileId.reset();
    } else {
        m_selectedIds.clear();
    }
    emit selectionChanged();
}

bool TileSelectionModel::isSelected(const QString &tileId) const
{
    return std::find(m_selectedIds.begin(), m_selectedIds.end(), tileId) != m_selectedIds.end();
}

TileEntityPtr TileSelectionModel::gridTile(const QString &tileId) const
{
    const auto found =
        std::find_if(m_tiles.begin(), m_tiles.end(), [&](const TileEntityPtr &tile) { return tile->id == tileId; });
    return found == m_tiles.end() ? nullptr : *found;
}

TileEntityPtr TileSelectionModel::selectedTile() const
{
    return m_selectedTileId ? gridTile(*m_selectedTileId) : nullptr;
}

bool TileSelectionModel::allSelected() const
{
    return !m_tiles.empty() && m_selectedIds.size() >= m_tiles.size();
}

void TileSelectionModel::afterNextFrame(std::function<void()> then)
{
    // A zero timer runs once control is back in the event loop. With this as its context, it does
    // not fire after the model is destroyed.
    QTimer::singleShot(0, this, std::move(then));
}

void TileSelectionModel::handleTileTap(const QString &tileId)
{
    if (multiSelecting()) {
        toggleTileSelection(tileId);
        return;
    }
    // Tells a pending pressedElsewhere() check that the press belonged to a tile, so the check
    // leaves the new state alone.
    m_tapHandled = true;
    if (m_selectedTileId == tileId) {
        m_selectedTileId.reset();
        emit selectionChanged();
        removeOverlay();
        return;
    }
    if (std::optional<std::vector<QString>> both = multiSelectionAfterTileTap(m_selectedTileId, tileId)) {
        removeOverlay();
        // State is complete before the first signal, so a slot that reads the model sees the pair.
        // With a selected and b tapped, the list becomes {a, b} and the count reported is 2.
        m_selectedTileId.reset();
        m_selectedIds = std::move(*both);
        emit selectionChanged();
        emit multiSelectChanged(true);
        emit selectionCountChanged(int(m_selectedIds.size()));
        return;
    }
    m_selectedTileId = tileId;
    emit selectionChanged();
    afterNextFrame([this, tileId] {
        // Another tap may have changed the selection before this runs, and the overlay must not
        // appear for a tile that is no longer selected.
        if (m_selectedTileId == tileId)
            showOverlay();
    });
}

void TileSelectionModel::toggleTileSelection(const QString &tileId)
{
    const auto found = std::find(m_selectedIds.begin(), m_selectedIds.end(), tileId);
    if (found != m_selectedIds.end())
        m_selectedIds.erase(found);
    else
        m_selectedIds.push_back(tileId);
    emit selectionChanged();
    // Taken before the list is cleared below. Toggling b in {a, b} leaves {a}: a becomes the
    // single selection, the count is reported as 0 and the mode as ended.
    const std::optional<QString> survivor = singleSelectionAfterMultiToggle(m_selectedIds);
    if (m_selectedIds.size() >= 2) {
        emit selectionCountChanged(int(m_selectedIds.size()));
        return;
    }
    m_selectedIds.clear();
    m_selectedTileId = survivor;
    emit selectionChanged();
    emit selectionCountChanged(0);
    emit multiSelectChanged(false);
    if (survivor)
        afterNextFrame([this, id = *survivor] {
            // The screen's mode flag may still be on at this point, and the overlay belongs to a
            // single selection outside that mode.
            if (m_selectedTileId == id && !multiSelecting())
                showOverlay();
        });
}

void TileSelectionModel::selectAllTiles()
{
    // Rebuilt from the grid, so earlier picks lose their order and ids that are no longer on the
    // grid drop out.
    m_selectedIds.clear();
    for (const TileEntityPtr &tile : m_tiles)
        m_selectedIds.push_back(tile->id);
    emit selectionChanged();
    emit selectionCountChanged(int(m_selectedIds.size()));
}

void TileSelectionModel::deselectAllTiles()
{
    removeOverlay();
    m_selectedIds.clear();
    m_selectedTileId.reset();
    emit selectionChanged();
    emit selectionCountChanged(0);
    emit multiSelectChanged(false);
}

void TileSelectionModel::exitMultiSelect()
{
    removeOverlay();
    m_selectedIds.clear();
    m_selectedTileId.reset();
    emit selectionChanged();
}

void TileSelectionModel::clearSelections()
{
    exitMultiSelect();
}

void TileSelectionModel::clearSingleSelection()
{
    removeOverlay();
    if (!m_selectedTileId)
        return;
    m_selectedTileId.reset();
    emit selectionChanged();
}

void TileSelectionModel::pressedElsewhere()
{
    // Cleared at the press and read one event loop turn later: a tile tap or overlay button that
    // runs in between sets it again and keeps the selection.
    m_tapHandled = false;
    afterNextFrame([this] {
        if (std::exchange(m_tapHandled, false))
            return;
        // A selection whose overlay has not appeared yet is kept.
        if (m_selectedTileId && m_overlay)
            clearSingleSelection();
    });
}

void TileSelectionModel::editSelected()
{
    m_tapHandled = true;
    // Fetched before the selection is cleared, because selectedTile() gives null afterwards.
    const TileEntityPtr tile = selectedTile();
    if (!tile)
        return;
    clearSingleSelection();
    emit editRequested(tile);
}

void TileSelectionModel::resizeSelected(int columnSpan, int rowSpan)
{
    m_tapHandled = true;
    if (const TileEntityPtr tile = selectedTile())
        commitResize(tile, columnSpan, rowSpan);
}

void TileSelectionModel::showOverlay()
{
    if (!selectedTile())
        return;
    m_overlay = true;
    emit overlayChanged();
}

void TileSelectionModel::removeOverlay()
{
    if (!m_overlay)
        return;
    m_overlay = false;
    emit overlayChanged();
}

void TileSelectionModel::commitResize(const TileEntityPtr &tile, int columnSpan, int rowSpan)
{
    // An unchanged size returns before anything is stored, so it makes no history entry and sends
    // no signal.
    if (!tile || (columnSpan == tile->gridColumnSpan && rowSpan == tile->gridRowSpan))
        return;
    const int c = std::clamp(columnSpan, 1, m_columns);
    const int r = std::clamp(rowSpan, 1, m_rows);
    // One time for the whole change, so the resized tile and those moved aside carry the same
    // updatedAt.
    const DateTime now = DateTime::now();
    const std::optional<std::vector<MovedTile>> moved =
        tilesMovedAside(m_tiles, m_columns, m_rows, tile->id, tile->gridColumn, tile->gridRow, c, r, now);
    if (!moved) {
        emit resizeRefused();
        return;
    }
    // The two lists run in parallel: index 0 is the resized tile, and each moved tile is added to
    // both at the same index.
    std::vector<TileEntity> before{*tile};
    std::vector<TileEntity> after{tile->copyWith({.gridColumnSpan = c, .gridRowSpan = r, .updatedAt = now})};
    for (const MovedTile &pair : *moved) {
        before.push_back(pair.before);
        after.push_back(pair.after);
    }
    if (!m_container) {
        emit storeFailed();
        return;
    }
    const std::shared_ptr<UndoRedoService> history = m_container->read(undoRedoServiceProvider);
    continueWith(storedEditChange(history->storeMoveTiles(m_boardId, std::move(before), std::move(after))), this,
                 [this](bool stored) {
                     if (!stored)
                         emit storeFailed();
                     emit resizeFinished(stored);
                 });
}

void TileSelectionModel::deleteSelectedTiles()
{
    if (m_selectedIds.empty())
        return;
    std::vector<TileEntity> collected;
    for (const QString &id : m_selectedIds)
        if (const TileEntityPtr tile = gridTile(id))
            collected.push_back(*tile);
    if (!m_container) {
        emit storeFailed();
        return;
    }
    const std::shared_ptr<UndoRedoService> history = m_container->read(undoRedoServiceProvider);
    continueWith(storedEditChange(history->storeDeleteTiles(m_boardId, std::move(collected))), this,
                 [this](bool stored) {
                     if (stored) {
                         // Cleared only once the store has succeeded, so a failed deletion can be
                         // tried again with the same tiles.
                         m_selectedIds.clear();
                         emit selectionChanged();
                         emit multiSelectChanged(false);
                     } else {
                         emit storeFailed();
                     }
                     emit deleteFinished(stored);
                 });
}

} // namespace kivoru
