#pragma once

// The card of one board in a home collection: its preview, its name and its grid size in a
// frame outlined by the board's border colour, the delete and opening-board badges, the
// selection marks and the press feedback. A tap acts at release: it toggles the selection,
// opens the board on a locked home, or opens the board's menu; a long press opens the editor.

#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/home/board_preview.h"
#include "presentation/home/collection_board_actions.h"
#include "presentation/tiles/tile_grid.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace kivoru {

class TilePictureSource;
class UiDelay;

// Follows one board's tiles for previews: the board's shared tiles entry, the settings the
// preview follows and the pictures of its own tiles. Repaints its owner when they change, and
// only for a picture of one of its tiles.
class BoardTilesWatch {
public:
    BoardTilesWatch(ProviderContainer &container, QWidget *owner, const QString &boardId, TilePictureSource *pictures,
                    bool plain = false);
    ~BoardTilesWatch();
    BoardTilesWatch(const BoardTilesWatch &) = delete;
    BoardTilesWatch &operator=(const BoardTilesWatch &) = delete;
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
    QMetaObject::Connection m_pictureWatch;
    TilePictureLookup m_lookup;
    // The picture keys of the tiles last shown.
    QSet<QString> m_pictureKeys;
    std::optional<PreviewPlace> m_place;
    BoardPreviewCache m_cache;
};

// Where a card sits, as the grid that builds it says.
struct BoardCardFlags {
    // In the template section: never selectable.
    bool templateSection = false;
    // In the built-in pack section: the card behaves as a pack board.
    bool packSection = false;
    // In a collection reordered by long-press dragging: the card's own long press is off.
    bool reorderable = false;

    // What a card assumes while its grid says nothing: a template counts as one of the
    // template section.
    static BoardCardFlags assumedFor(const BoardEntity &board) { return {.templateSection = board.isTemplate}; }
};

// The home's state that a card follows.
struct BoardCardSurroundings {
    bool homeLocked = true;
    bool selectionMode = false;
    std::vector<QString> selectedIds;
    std::optional<QString> openingBoardId;
};

// What a card shows and how it answers, derived anew whenever the board or the home changes.
struct BoardCardLook {
    bool homeLocked = true;
    bool packBoard = false;
    bool lockedBoard = false;
    bool deletable = false;
    bool selectable = false;
    bool selected = false;
    bool longPressEnabled = false;
    // The opening-board badge shows (only on an unlocked home).
    bool openingBoardBadge = false;
    // The dashed outline: unlocked and without a border colour.
    bool dashedOutline = false;
    // A card of a board received from a remote controller: no badges, no selection.
    bool received = false;

    friend bool operator==(const BoardCardLook &, const BoardCardLook &) = default;
};

BoardCardLook boardCardLookOf(const BoardEntity &board, const BoardCardFlags &flags, const BoardCardSurroundings &home);
// The look of a received board's card: its frame, outline and press feedback only; its long
// press, while unlocked, opens its actions.
BoardCardLook receivedBoardCardLookOf(const BoardEntity &board, const BoardCardSurroundings &home);

// What a tap on a card does.
enum class BoardCardTap { toggleSelection, openBoard, specialMenu, packMenu, ownMenu, receivedMenu };
BoardCardTap boardCardTapOf(const BoardCardLook &look);

// A new selection with `boardId` taken out, or added at the end when it was not there.
std::vector<QString> toggledSelection(const std::vector<QString> &selected, const QString &boardId);

// A square preview of a board in a list row, its corners rounded by 12 (the choosers' rows).
class BoardRowPreview : public QWidget {
public:
    BoardRowPreview(ProviderContainer &container, BoardEntityPtr board, TilePictureSource *pictures, int side,
                    QWidget *parent = nullptr);
    ~BoardRowPreview() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showPreview();

    BoardEntityPtr m_board;
    std::unique_ptr<BoardTilesWatch> m_tiles;
};

class BoardCard : public QWidget {
    Q_OBJECT
public:
    // The press shrinks the card over this time; the press outline stays this long after release.
    static constexpr std::chrono::milliseconds kPressDuration{100};
    static constexpr std::chrono::milliseconds kOutlineLinger{200};
    static constexpr std::chrono::milliseconds kLongPress{500};
    static constexpr double kPressedScale = 0.95;
    // Room around the card for the badges that stand out of its corners.
    static constexpr double kBadgeRoom = 12;

    BoardCard(ProviderContainer &container, BoardEntityPtr board, TilePictureSource *pictures,
              QWidget *parent = nullptr);
    ~BoardCard() override;

    // The card of a board received from a remote controller.
    static BoardCard *received(ProviderContainer &container, BoardEntityPtr board, TilePictureSource *pictures,
                               QWidget *parent = nullptr);
    bool isReceived() const { return m_received; }

    const BoardEntityPtr &board() const { return m_board; }
    QString boardId() const { return m_board->id; }
    void setFlags(const BoardCardFlags &flags);
    const BoardCardFlags &flags() const { return m_flags; }
    // The actions of the collection that shows the card, offered in an own board's menu; none
    // where the collection cannot be changed.
    void setCollectionActions(std::optional<CollectionBoardActions> actions);
    const std::optional<CollectionBoardActions> &collectionActions() const { return m_collectionActions; }
    // The values of the last build.
    const BoardCardLook &look() const { return m_look; }
    bool isSelected() const { return m_look.selected; }
    // The press outline shows.
    bool isPressed() const { return m_pressed; }
    double scale() const { return m_scale; }
    // The delete badge in the card's coordinates; empty while it is not shown.
    QRectF deleteBadgeRect() const;
    // The card without the room for its badges.
    QRectF cardRect() const;

signals:
    // A tap the card could not act on: it has no card actions above it.
    void tapped(const QString &boardId, QPoint globalPos);
    // A right click, or a long press the card could not act on.
    void menuRequested(const QString &boardId, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Frame {
        QRectF bounds;  // the card, inside the room for its badges
        QRectF content; // inside the card's padding
        QRectF preview;
        QRectF name;
        QRectF size; // empty when the grid size is left out
        int nameLines = 2;
    };
    Frame frame() const;
    bool isPhone() const;
    // Tells the picture source where the preview shows which tiles.
    void showPreview();
    void refreshLook();
    void pressDown();
    // The press ends: with `tap` the tap acts at once and the outline stays a moment.
    void pressUp(bool tap, QPoint globalPos);
    void runScale(double to);
    void act(QPoint globalPos);
    // The collection's actions for the menu, or null.
    const CollectionBoardActions *collectionEntries() const;
    void longPressed();

    ProviderContainer &m_container;
    BoardEntityPtr m_board;
    BoardCardFlags m_flags;
    std::optional<CollectionBoardActions> m_collectionActions;
    bool m_received = false;
    BoardCardLook m_look;
    std::unique_ptr<BoardTilesWatch> m_tiles;
    std::vector<ProviderSubscription> m_watches;
    bool m_pressed = false;
    bool m_pressOnBadge = false;
    double m_scale = 1.0;
    QPointer<QVariantAnimation> m_scaleAnimation;
    UiDelay *m_outlineDelay = nullptr;
    UiDelay *m_longPressDelay = nullptr;
};

} // namespace kivoru
