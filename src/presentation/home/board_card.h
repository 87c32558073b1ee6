#pragma once

// The card of one board in a home collection: its preview, its name and its grid size, the
// card border colour, the press ring and, in selection mode, a check mark.

#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/tiles/tile_grid.h"

#include <QWidget>

#include <optional>

namespace kivoru {

class TilePictureSource;

// Follows one board's tiles for previews and repaints its owner when they or their pictures
// change.
class BoardTilesWatch {
public:
    BoardTilesWatch(ProviderContainer &container, QWidget *owner, const QString &boardId, TilePictureSource *pictures);
    // The board's live tiles, empty while loading or on an error.
    std::vector<TileEntityPtr> tiles() const;
    const TilePictureLookup &lookup() const { return m_lookup; }
    // Where the owner draws the preview of `board`: its pictures load for that place now and
    // again whenever the tiles change.
    void showPreview(const QRectF &area, BoardEntityPtr board, const TilePaintStyle &style, double dpr);

private:
    struct PreviewPlace {
        QRectF area;
        BoardEntityPtr board;
        TilePaintStyle style;
        double dpr = 1;
    };
    void showPictures() const;

    ProviderContainer &m_container;
    QString m_boardId;
    ProviderSubscription m_subscription;
    TilePictureLookup m_lookup;
    std::optional<PreviewPlace> m_place;
};

class BoardCard : public QWidget {
    Q_OBJECT
public:
    BoardCard(ProviderContainer &container, BoardEntityPtr board, TilePictureSource *pictures,
              QWidget *parent = nullptr);
    ~BoardCard() override;

    const BoardEntityPtr &board() const { return m_board; }
    QString boardId() const { return m_board->id; }
    void setSelectionMode(bool on);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

signals:
    // A tap (press and release inside the card).
    void tapped(const QString &boardId, QPoint globalPos);
    // A right click or long press.
    void menuRequested(const QString &boardId, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Frame {
        QRectF bounds;  // the card, inside the room for its press ring
        QRectF content; // inside the card's padding
        QRectF preview;
        double nameHeight = 0;
        double sizeHeight = 0; // 0 when the grid size is left out
    };
    Frame frame() const;
    TilePaintStyle previewStyle() const;
    // Tells the picture source where the preview shows which tiles.
    void showPreview();

    ProviderContainer &m_container;
    BoardEntityPtr m_board;
    std::unique_ptr<BoardTilesWatch> m_tiles;
    bool m_pressed = false;
    bool m_selectionMode = false;
    bool m_selected = false;
};

} // namespace kivoru
