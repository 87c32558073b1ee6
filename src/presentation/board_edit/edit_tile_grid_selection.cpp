// The edit grid's selection and the round trip through the tile editor: the selection model's
// marks and overlay over the grid, and the editor pages its buttons and plus cells open.

#include "presentation/board_edit/edit_tile_grid.h"

#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/tile_selection_model.h"
#include "presentation/board_edit/tile_selection_overlay.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/tile_edit_screen.h"
#include "presentation/widgets/app_toast.h"

#include <algorithm>

namespace kivoru {

// ---- Selection and the tile editor round trip ----

void EditTileGrid::connectSelection()
{
    // Both helpers start without a container and get it in setServices; the grid owns them as
    // their Qt parent.
    m_selection = new TileSelectionModel(nullptr, this);
    m_roundTrip = new TileEditRoundTrip(nullptr, this);
    // A child of the canvas, so the cell rectangles of the canvas content can be used for the
    // badges unchanged.
    m_marks = new TileSelectionMarks(m_canvas);
    m_marks->hide();
    connect(m_selection, &TileSelectionModel::selectionChanged, this, &EditTileGrid::updateSelectionMarks);
    connect(m_selection, &TileSelectionModel::overlayChanged, this, &EditTileGrid::updateSelectionOverlay);
    connect(m_selection, &TileSelectionModel::multiSelectChanged, this, &EditTileGrid::multiSelectChanged);
    connect(m_selection, &TileSelectionModel::selectionCountChanged, this, &EditTileGrid::selectionCountChanged);
    connect(m_selection, &TileSelectionModel::editRequested, this, &EditTileGrid::tileEditRequested);
    connect(m_selection, &TileSelectionModel::resizeRefused, this, [this] {
        if (m_overlay)
            m_overlay->shake();
    });
    connect(m_selection, &TileSelectionModel::storeFailed, this, &EditTileGrid::showStoreFailed);
    connect(m_roundTrip, &TileEditRoundTrip::storeFailed, this, &EditTileGrid::showStoreFailed);
    connect(m_roundTrip, &TileEditRoundTrip::noRoomForSize, this,
            [this] { AppToast::show(this, l10nOr(this, AppLanguage::he).noRoomForTileSize(), ToastType::info); });
    connect(m_roundTrip, &TileEditRoundTrip::editorOpenChanged, this, &EditTileGrid::setEditorOpen);
    // The grid listens to its own signals here. An edit asked for in the selection model thus goes
    // out as tileEditRequested and from there into the round trip, the same way as one emitted by
    // the grid itself.
    connect(this, &EditTileGrid::createRequested, m_roundTrip,
            [this](int column, int row) { m_roundTrip->startCreate(column, row); });
    connect(this, &EditTileGrid::tileEditRequested, m_roundTrip,
            [this](const TileEntityPtr &tile) { m_roundTrip->startEdit(tile); });
}

// Call it after connectSelection, which creates the two objects used here.
void EditTileGrid::setServices(ProviderContainer *container)
{
    m_selection->setContainer(container);
    m_roundTrip->setContainer(container);
    m_roundTrip->setOpener(tileEditOpener(this, container));
}

const std::optional<QString> &EditTileGrid::selectedTileId() const
{
    return m_selection->selectedTileId();
}

// A reference, not a copy: take a copy, as onDragStarted does, to keep the ids past a change of
// the selection.
const std::vector<QString> &EditTileGrid::multiSelection() const
{
    return m_selection->multiSelection();
}

void EditTileGrid::clearSelections()
{
    m_selection->clearSelections();
}

// Null while no overlay is up, so callers have to check it.
TileSelectionOverlay *EditTileGrid::selectionOverlay() const
{
    return m_overlay.data();
}

void EditTileGrid::showStoreFailed()
{
    AppToast::show(this, l10nOr(this, AppLanguage::he).changeNotSaved(), ToastType::error);
}

void EditTileGrid::updateSelectionMarks()
{
    // With a single selection every other tile carries an empty badge; in multi-select mode
    // every tile carries one, ticked when selected.
    const bool multi = m_selection->multiSelecting();
    // Outside multi-select mode the block below runs only when this has a value, which is why it
    // can be dereferenced there without another check.
    const std::optional<QString> &single = m_selection->selectedTileId();
    std::vector<SelectionMark> marks;
    if (multi || single) {
        for (const TileGridCell &cell : m_canvas->content().tiles) {
            if (!multi && cell.tile->id == *single)
                continue;
            // A lifted tile's cell stays empty while it is dragged.
            if (m_drag && m_drag->groupIds.contains(cell.tile->id))
                continue;
            marks.push_back({cell.rect, multi && m_selection->isSelected(cell.tile->id)});
        }
    }
    // Runs with an empty list too, which takes the old badges away when the selection ends.
    m_marks->setGeometry(m_canvas->rect());
    m_marks->raise();
    m_marks->setMarks(std::move(marks), colors(this));
}

void EditTileGrid::updateSelectionOverlay()
{
    // The dismissed overlay is forgotten, and the next selection builds a new one.
    if (!m_selection->overlayShown()) {
        if (m_overlay)
            m_overlay->dismiss();
        m_overlay = nullptr;
        return;
    }
    // Not shown before the grid has been laid out.
    if (!isVisible() || m_layout.cellWidth <= 0 || !m_selection->selectedTile())
        return;
    if (!m_overlay) {
        // Its parent is the window and not the grid, so it can reach past the grid's edges. That
        // is why placeSelectionOverlay maps into window coordinates.
        m_overlay = new TileSelectionOverlay(window());
        connect(m_overlay.data(), &TileSelectionOverlay::buttonClicked, this,
                [this](SelectionButton::Kind kind) { onSelectionButton(int(kind)); });
        connect(m_overlay.data(), &TileSelectionOverlay::pressedOutside, this, &EditTileGrid::onPressOutsideOverlay);
        // The request can arrive after the selection has gone or the grid was hidden, so
        // everything is checked again before placing.
        connect(m_overlay.data(), &TileSelectionOverlay::refreshRequested, this, [this] {
            if (m_overlay && m_selection->selectedTileId() && isVisible())
                placeSelectionOverlay();
        });
    }
    placeSelectionOverlay();
}

void EditTileGrid::placeSelectionOverlay()
{
    const TileEntityPtr tile = m_selection->selectedTile();
    if (!tile) {
        m_overlay->showNothing();
        return;
    }
    // The inner max keeps the bounds valid for std::clamp while the grid has no columns: a span of
    // 3 then becomes 1.
    const int s = std::clamp(tile->gridColumnSpan, 1, std::max(1, m_in.gridColumns));
    const int u = std::clamp(tile->gridRowSpan, 1, std::max(1, m_in.gridRows));
    const QRectF inStack = m_layout.cellRect(tile->gridColumn, tile->gridRow, s, u);
    QWidget *frame = window();
    // cellRect gives canvas coordinates; mapTo carries them up to the window and so takes in the
    // current scroll position.
    const QRectF inWindow(m_canvas->mapTo(frame, inStack.topLeft()), inStack.size());
    // Kept for onSelectionButton, so a button starts from the size the overlay was last placed
    // with.
    m_overlayColumnSpan = s;
    m_overlayRowSpan = u;
    m_overlay->place({.tileRect = inWindow,
                      .screen = QSizeF(frame->size()),
                      .column = tile->gridColumn,
                      .row = tile->gridRow,
                      .columnSpan = s,
                      .rowSpan = u,
                      .gridColumns = m_in.gridColumns,
                      .gridRows = m_in.gridRows,
                      .direction = layoutDirection()},
                     colors(this));
}

// Each resize button changes one span by one cell: from 2 by 1, widen asks for 3 by 1 and narrow
// for 1 by 1. A size the model turns down comes back as resizeRefused and shakes the overlay.
void EditTileGrid::onSelectionButton(int kind)
{
    const int s = m_overlayColumnSpan;
    const int u = m_overlayRowSpan;
    switch (SelectionButton::Kind(kind)) {
    // Returns instead of breaking, since editing leaves the tile's size alone and needs no refresh
    // of the overlay.
    case SelectionButton::Kind::edit:
        m_selection->editSelected();
        return;
    case SelectionButton::Kind::widen:
        m_selection->resizeSelected(s + 1, u);
        break;
    case SelectionButton::Kind::narrow:
        m_selection->resizeSelected(s - 1, u);
        break;
    case SelectionButton::Kind::taller:
        m_selection->resizeSelected(s, u + 1);
        break;
    case SelectionButton::Kind::shorter:
        m_selection->resizeSelected(s, u - 1);
        break;
    }
    // Checked again, because the resize can change the selection and take the overlay away.
    if (m_overlay)
        m_overlay->refreshLater();
}

void EditTileGrid::onPressOutsideOverlay(QPoint globalPosition)
{
    // A press on a tile is the tile's own: its tap decides.
    const QPointF onCanvas = m_canvas->mapFromGlobal(QPointF(globalPosition));
    // Tiles keep the press only while they take input. A press on a gap, outside the canvas or on
    // tiles that take none goes to the model as a press elsewhere.
    if (m_canvas->rect().contains(onCanvas.toPoint()) && m_canvas->content().tilesTakeInput)
        for (const TileGridCell &cell : m_canvas->content().tiles)
            if (cell.rect.contains(onCanvas))
                return;
    m_selection->pressedElsewhere();
}

// Closes the overlay by way of the model: once it no longer wants one shown,
// updateSelectionOverlay dismisses it.
void EditTileGrid::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The overlay floats over the window: it goes with the grid.
    m_selection->clearSingleSelection();
}

} // namespace kivoru
