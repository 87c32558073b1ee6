#pragma once

// The card of one board in a home collection: its preview, its name and its grid size, the
// card border colour, the press ring and, in selection mode, a check mark.

#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/home/board_preview.h"
#include "presentation/tiles/tile_grid.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

namespace kivoru {

class TilePictureSource;

// Follows one board's tiles for previews: the board's shared tiles entry, the settings the
// preview follows and the pictures of its own tiles. Repaints its owner when they change, and
// only for a picture of one of its tiles.
class BoardTilesWatch {
public:
    BoardTilesWatch(ProviderContainer &container, QWidget *owner, const QString &boardId, TilePictureSource *pictures,
                    bool plain = false);
    // The board's live tiles, or that they load or failed.
    BoardPreviewTiles tiles() const;
    BoardPreviewLook look() const;
    const TilePictureLookup &lookup() const { return m_lookup; }
    // Where the owner draws the preview of `board`: its pictures load for that place now and
    // again whenever the tiles or the look change.
    void showPreview(const QRectF &area, BoardEntityPtr board, double dpr);
    // Draws the preview of `board` into `area`, from the kept image while nothing changed.
    void paint(QPainter &painter, const QRectF &area, const BoardEntityPtr &board);

private:
    struct PreviewPlace {
        QRectF area;
        BoardEntityPtr board;
        double dpr = 1;
    };
    void showPictures();
    void changed();

    ProviderContainer &m_container;
    QPointer<QWidget> m_owner;
    QString m_boardId;
    bool m_plain = false;
    std::vector<ProviderSubscription> m_subscriptions;
    TilePictureLookup m_lookup;
    // The picture keys of the tiles last shown.
    QSet<QString> m_pictureKeys;
    std::optional<PreviewPlace> m_place;
    BoardPreviewCache m_cache;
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
