#pragma once

// The board editor's tile selection without any view: no selection, a single selection (one
// tile, shown with the selection overlay) or the multi-selection of multi-select mode (tile ids
// in the order they were added, shown with check badges). It reports the start and end of
// multi-select mode and the number of selected tiles to the editor screen, resizes the single
// selection's tile (moving the tiles it covers aside) and deletes the multi-selection; both
// store their tile writes together with one history entry. The view (the grid and the
// overlay) renders its state on its signals and hands it taps and presses.

#include "domain/tile_entity.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kivoru {

// Awaits an editor change's store; false, with the failure in the diagnostic log, when it
// threw. The change and its history entry are then both unstored.
QCoro::Task<bool> storedEditChange(QCoro::Task<> store);

class TileSelectionModel : public QObject {
    Q_OBJECT
public:
    explicit TileSelectionModel(ProviderContainer *container, QObject *parent = nullptr);
    // Where the store operations come from (undoRedoServiceProvider, read when one runs).
    void setContainer(ProviderContainer *container) { m_container = container; }

    // What the grid shows now: its own tiles (no band tiles), its size and board.
    void setGrid(std::vector<TileEntityPtr> gridTiles, int columns, int rows, QString boardId);
    // The screen's multi-select mode: turned on it ends a single selection, turned off it
    // empties the multi-selection.
    void setMultiSelectMode(bool on);

    const std::optional<QString> &selectedTileId() const { return m_selectedTileId; }
    // The multi-selection, in the order the tiles were added.
    const std::vector<QString> &multiSelection() const { return m_selectedIds; }
    bool isSelected(const QString &tileId) const;
    // Taps toggle tiles (the screen's mode is on, or a second tile was tapped and the screen
    // has not yet turned the mode on).
    bool multiSelecting() const { return m_multiSelectMode || !m_selectedIds.empty(); }
    // True while the overlay of the single selection is to be shown.
    bool overlayShown() const { return m_overlay; }
    // The singly selected tile as the grid has it, or null.
    TileEntityPtr selectedTile() const;
    // At least one grid tile, and at least as many selected ids as grid tiles.
    bool allSelected() const;

    // A tap on a tile: toggles it in multi-select mode, else selects it, unselects it or, with
    // another tile selected, starts multi-select mode with both.
    void handleTileTap(const QString &tileId);
    void toggleTileSelection(const QString &tileId);
    // A press somewhere that is neither the overlay nor a tile: after the next frame it ends
    // a single selection, unless a tile or an overlay button took the press meanwhile.
    void pressedElsewhere();
    // Ends the single selection and its overlay now (a plus cell's action, a scroll, a drop).
    void clearSingleSelection();
    // The overlay's edit button: ends the single selection and asks for the tile editor.
    void editSelected();
    // The overlay's size buttons: the selected tile with these spans.
    void resizeSelected(int columnSpan, int rowSpan);
    // The tile with the spans `columnSpan` x `rowSpan` at its top-left cell; the tiles it
    // covers move aside column by column. Refused (resizeRefused, nothing stored) when they
    // cannot; otherwise stored with one "moveTiles" entry. Ends with resizeFinished.
    void commitResize(const TileEntityPtr &tile, int columnSpan, int rowSpan);

public slots:
    void selectAllTiles();
    void deselectAllTiles();
    // The screen left multi-select mode itself: nothing is reported back.
    void exitMultiSelect();
    // Ends both selections without reporting (a drag that moved one tile).
    void clearSelections();
    // Soft-deletes the selected tiles, in selection order, with one "deleteTiles" entry and
    // no question; then multi-select mode ends. After a failure the selection stays. Ends with
    // deleteFinished.
    void deleteSelectedTiles();

signals:
    // Which tiles are selected changed (marks and badges).
    void selectionChanged();
    // overlayShown() changed.
    void overlayChanged();
    // For the screen: multi-select mode starts or ends; the number of selected tiles.
    void multiSelectChanged(bool on);
    void selectionCountChanged(int count);
    // The overlay's edit button asked for the tile editor.
    void editRequested(const kivoru::TileEntityPtr &tile);
    // A resize found no room: the overlay shakes.
    void resizeRefused();
    // A store failed: nothing of the change was stored.
    void storeFailed();
    void resizeFinished(bool stored);
    void deleteFinished(bool stored);

private:
    void showOverlay();
    void removeOverlay();
    void afterNextFrame(std::function<void()> then);
    TileEntityPtr gridTile(const QString &tileId) const;

    ProviderContainer *m_container;
    std::vector<TileEntityPtr> m_tiles;
    int m_columns = 1;
    int m_rows = 1;
    QString m_boardId;
    bool m_multiSelectMode = false;
    std::optional<QString> m_selectedTileId;
    std::vector<QString> m_selectedIds;
    bool m_overlay = false;
    bool m_tapHandled = false;
};

} // namespace kivoru
