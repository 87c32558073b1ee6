#pragma once

// The board editor's way through the tile editor, without any view: opening the editor page
// for a grid tile, a free cell, the band's empty slot or a band tile (one page at a time),
// storing what it hands back (grid tiles with one history entry each, the tiles an edited tile
// now covers moved aside; band tiles only in the application's dynamic row) and reordering
// band tiles.

#include "domain/tile_entity.h"
#include "platform/provider_container.h"
#include "presentation/tile_edit/tile_edit_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kivoru {

// Opens the tile editor page for a request and waits for it: none when it was left without
// saving or removed by another navigation.
using TileEditOpener = std::function<QCoro::Task<std::optional<TileEditResult>>(TileEditRequest)>;

// What the grid shows when an opener runs.
struct TileEditContext {
    QString boardId;
    std::optional<QString> workspace;
    std::vector<TileEntityPtr> gridTiles;
    std::vector<TileEntityPtr> bandTiles;
    int gridColumns = 1;
    int gridRows = 1;
    double defaultTextScale = 1;
    double defaultImageScale = 1;
};

class TileEditRoundTrip : public QObject {
    Q_OBJECT
public:
    explicit TileEditRoundTrip(ProviderContainer *container, QObject *parent = nullptr);
    // Where the store operations and the dynamic row come from, read when a result comes.
    void setContainer(ProviderContainer *container) { m_container = container; }

    void setOpener(TileEditOpener opener) { m_opener = std::move(opener); }
    void setContext(TileEditContext context) { m_context = std::move(context); }
    const TileEditContext &context() const { return m_context; }

    // From an opener's start until its page has returned.
    bool editorOpen() const { return m_editorOpen; }

    // The four openers; each does nothing (false) while a page is open. The result is handled
    // only while this object lives.
    bool startEdit(const TileEntityPtr &tile);
    bool startCreate(int column, int row);
    bool startCreateDynamic(int column);
    bool startEditDynamic(const TileEntityPtr &tile);

    // Stores a result: for the grid a new tile ("createTile"), a changed one ("updateTile", or
    // "moveTiles" with the tiles moved aside; with no room for a new size the tile keeps its
    // old place and spans and noRoomForSize() is emitted) or a deletion ("deleteTile"); for the
    // band the application's dynamic row only. Ends with resultHandled().
    void handleEditResult(const std::optional<TileEditResult> &result, const TileEntityPtr &old,
                          bool isDynamicRow = false);

    // A band tile dropped on a band slot: swaps it with the tile of that slot (a slot beyond
    // the last tile counts as the last).
    void reorderDynamicTile(const TileEntityPtr &tile, int column);

signals:
    void editorOpenChanged(bool open);
    // A store failed: nothing of the result was stored.
    void storeFailed();
    // An edited tile grew over tiles that cannot be moved aside.
    void noRoomForSize();
    // A result (or none) has been dealt with, stored or not.
    void resultHandled();

private:
    bool open(TileEditRequest request, TileEntityPtr old, bool isDynamicRow);
    void handleBandResult(const TileEditResult &result, const TileEntityPtr &old);
    void handleGridSave(const TileEntity &saved, const TileEntityPtr &old);
    void finishStore(QCoro::Task<> store, bool noRoom);
    TileEditRequest baseRequest() const;

    ProviderContainer *m_container;
    TileEditOpener m_opener;
    TileEditContext m_context;
    bool m_editorOpen = false;
};

} // namespace kivoru
