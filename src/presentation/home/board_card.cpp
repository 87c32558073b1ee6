/*
 * Draws boards as home cards and small row previews, and turns presses on a card into actions. Two
 * paths lead from the providers to the screen: BoardTilesWatch hears changes to tiles and
 * settings, drops its cached image and repaints its owner, while BoardCard hears changes to the
 * home state and works out a new BoardCardLook. That look decides the margin, the badges and,
 * through boardCardTapOf, what a tap does. An owner calls showPreview with its preview area at the
 * start and again when the area changes, because the request for pictures is made there and not in
 * paint.
 */
#include "presentation/home/board_card.h"

#include "core/theme/argb.h"
#include "data/providers/picture_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/board_protection.h"
#include "platform/owned_task.h"
#include "presentation/board/board_providers.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/home/board_preview.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/tiles/tile_shapes.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/ui_clock.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace kivoru {

// Without pictures the lookup stays unset and no picture signal is connected, so the preview then
// follows tile and setting changes alone. The constructor itself leaves m_pictureKeys empty: the
// owner has to call showPreview, as BoardCard and BoardRowPreview do at the end of their
// constructors.
BoardTilesWatch::BoardTilesWatch(ProviderContainer &container, QWidget *owner, const QString &boardId,
                                 TilePictureSource *pictures, bool plain)
    : m_container(container), m_owner(owner), m_boardId(boardId), m_plain(plain)
{
    // The callbacks capture this, so the subscriptions are kept in a member and must not outlast
    // the watch.
    m_subscriptions.push_back(
        container.listen(boardTilesProvider(boardId), [this](const auto &, const auto &) { changed(); }));
    // The look of the preview, and what decides which pictures the catalogue has.
    const auto look = [this](const auto &, const auto &) { changed(); };
    m_subscriptions.push_back(container.listen(userSettingsProvider, look));
    m_subscriptions.push_back(container.listen(highContrastModeProvider, look));
    m_subscriptions.push_back(container.listen(adultModeProvider, look));
    m_subscriptions.push_back(container.listen(tileStyleProvider, look));
    m_subscriptions.push_back(container.listen(kivoruFallbackToArasaacProvider, look));
    m_subscriptions.push_back(container.listen(kivoruPictogramIdsProvider, look));
    if (pictures) {
        m_lookup = pictureLookupFrom(*pictures, TileAnimationContext::still, {});
        m_pictureWatch =
            QObject::connect(pictures, &TilePictureSource::pictureChanged, owner, [this](const QString &key) {
                // The source may report pictures that this board does not show; those must not
                // cost a new image. The tiles are unchanged here, so the key set stays as it is
                // and dropping the image is enough.
                if (!m_pictureKeys.contains(key))
                    return;
                m_cache.invalidate();
                if (m_owner)
                    m_owner->update();
            });
    }
}

BoardTilesWatch::~BoardTilesWatch()
{
    // The owner may outlive this watch (a folder card whose members change).
    QObject::disconnect(m_pictureWatch);
}

// hasValue is tested before hasError, so a state that carries both still shows its tiles. A value
// that is present but empty counts as loaded with no tiles, not as loading.
BoardPreviewTiles BoardTilesWatch::tiles() const
{
    const AsyncValue<BoardTiles> value = m_container.read(boardTilesProvider(m_boardId));
    if (value.hasValue())
        return BoardPreviewTiles::loadedWith(value.value().value_or(BoardTiles{}));
    return {value.hasError() ? BoardPreviewTiles::Status::failed : BoardPreviewTiles::Status::loading, {}};
}

BoardPreviewLook BoardTilesWatch::look() const
{
    return BoardPreviewLook::from(m_container, m_plain);
}

// Keeps the place, so that a later changed() can repeat the request for the same size and pixel
// ratio without the owner. A null board is stored as well; showPictures then skips the request.
void BoardTilesWatch::showPreview(const QRectF &area, BoardEntityPtr board, double dpr)
{
    m_place = PreviewPlace{area, std::move(board), dpr};
    showPictures();
}

void BoardTilesWatch::paint(QPainter &painter, const QRectF &area, const BoardEntityPtr &board)
{
    if (!board || area.isEmpty())
        return;
    // A painter without a device counts as ratio 1. The image is asked for by logical size and
    // ratio and drawn into a rectangle of the logical size, so extra pixels on a dense screen do
    // not change the area it fills.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = m_cache.image(board, tiles(), look(), area.size(), dpr, m_lookup);
    painter.drawImage(QRectF(area.topLeft(), area.size()), image);
}

void BoardTilesWatch::changed()
{
    // The cache is emptied before the repaint is asked for, or paint could be handed the image of
    // the old tiles or the old look.
    m_cache.invalidate();
    showPictures();
    if (m_owner)
        m_owner->update();
}

void BoardTilesWatch::showPictures()
{
    const BoardPreviewTiles current = tiles();
    // The keys are rebuilt even while no place is known, because the pictureChanged handler
    // compares against them. Clearing first drops the keys of tiles that have left the board.
    m_pictureKeys.clear();
    for (const TileEntityPtr &tile : current.tiles)
        if (tile)
            m_pictureKeys.insert(TilePictureSource::keyOf(*tile));
    if (m_place && m_place->board)
        showBoardPreview(m_place->area.size(), *m_place->board, current, look(), m_lookup, m_place->dpr);
}

// The fields build on one another, so their order matters: selected needs selectable, and
// longPressEnabled needs both deletable and selectable. Take an own, unlocked board without a
// remoteRole or flags on an unlocked home: in selection mode it is deletable and selectable and
// has no long press; outside selection mode it is deletable and has the long press.
BoardCardLook boardCardLookOf(const BoardEntity &board, const BoardCardFlags &flags, const BoardCardSurroundings &home)
{
    BoardCardLook look;
    look.homeLocked = home.homeLocked;
    look.packBoard = flags.packSection || isBuiltinPackBoard(board);
    look.lockedBoard = board.isLocked;
    look.deletable = !look.homeLocked && !look.packBoard && !look.lockedBoard;
    look.selectable = !look.packBoard && !look.lockedBoard && !flags.templateSection && !board.remoteRole &&
                      !look.homeLocked && home.selectionMode;
    // Bound to selectable, so an id left in selectedIds after selection mode has ended does not
    // mark its card.
    look.selected = look.selectable &&
                    std::find(home.selectedIds.begin(), home.selectedIds.end(), board.id) != home.selectedIds.end();
    look.longPressEnabled = look.deletable && !flags.reorderable && !look.selectable;
    look.openingBoardBadge = !look.homeLocked && home.openingBoardId == board.id;
    look.dashedOutline = !look.homeLocked && !board.cardBorderColor;
    return look;
}

// Fields not set here keep the defaults of BoardCardLook, so isLocked, the selection and the
// opening board have no effect on a received card.
BoardCardLook receivedBoardCardLookOf(const BoardEntity &board, const BoardCardSurroundings &home)
{
    BoardCardLook look;
    look.homeLocked = home.homeLocked;
    look.received = true;
    look.longPressEnabled = !home.homeLocked;
    look.dashedOutline = !home.homeLocked && !board.cardBorderColor;
    return look;
}

// The first match wins. A pack board that is also locked gives specialMenu, since lockedBoard is
// tested before packBoard. Testing selectable ahead of homeLocked causes no clash, because
// boardCardLookOf never sets both.
BoardCardTap boardCardTapOf(const BoardCardLook &look)
{
    if (look.received)
        return look.homeLocked ? BoardCardTap::openBoard : BoardCardTap::receivedMenu;
    if (look.selectable)
        return BoardCardTap::toggleSelection;
    if (look.homeLocked)
        return BoardCardTap::openBoard;
    if (look.lockedBoard)
        return BoardCardTap::specialMenu;
    if (look.packBoard)
        return BoardCardTap::packMenu;
    return BoardCardTap::ownMenu;
}

// Keeps the order of the other ids and adds a new one at the end: toggling a in [a, b] gives [b],
// and toggling it again gives [b, a]. The input is left untouched, so the caller can pass the
// provider's present state and set the result as a new one.
std::vector<QString> toggledSelection(const std::vector<QString> &selected, const QString &boardId)
{
    std::vector<QString> next = selected;
    const auto it = std::find(next.begin(), next.end(), boardId);
    if (it != next.end())
        next.erase(it);
    else
        next.push_back(boardId);
    return next;
}

namespace {

const QColor kCardDeleteRed(0xEF, 0x53, 0x50);
const QColor kCardPressOrange(0xFF, 0xA7, 0x26);
constexpr double kCardRadius = 16;
// Shared by the two corner badges and the selection circle. The badges inset their icon by 5 on
// each side, and 28 - 10 gives the 18 that homeToolIcon is asked for; change these numbers
// together.
constexpr double kCardBadgeSide = 28;

// Where the card's menus and dialogs open: the screen that holds its actions, which outlives
// the card (cards are rebuilt whenever their list changes).
QWidget *boardCardHost(BoardCardActions *actions, QWidget *card)
{
    // actions must not be null. When its parent is not a widget, the card itself serves as host.
    auto *screen = qobject_cast<QWidget *>(actions->parent());
    return screen ? screen : card;
}

} // namespace

// The board must not be null, as its id and name are read at once. The parameter has been moved
// from, so the body uses m_board, and m_flags relies on m_board being initialised before it.
BoardCard::BoardCard(ProviderContainer &container, BoardEntityPtr board, TilePictureSource *pictures, QWidget *parent)
    : QWidget(parent), m_container(container), m_board(std::move(board)), m_flags(BoardCardFlags::assumedFor(*m_board)),
      m_outlineDelay(new UiDelay(kOutlineLinger, this)), m_longPressDelay(new UiDelay(kLongPress, this))
{
    setObjectName(QStringLiteral("board-card-") + m_board->id);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_board->name);
    // Has to exist before refreshLook runs, because that may call showPreview, which uses m_tiles.
    m_tiles = std::make_unique<BoardTilesWatch>(container, this, m_board->id, pictures);
    const auto follow = [this](const auto &, const auto &) { refreshLook(); };
    m_watches.push_back(container.listen(homeLockProvider, follow));
    m_watches.push_back(container.listen(homeSelectionModeProvider, follow));
    m_watches.push_back(container.listen(homeSelectedBoardIdsProvider, follow));
    m_watches.push_back(container.listen(defaultBoardIdProvider, follow));
    connect(m_outlineDelay, &UiDelay::timeout, this, [this] {
        m_pressed = false;
        update();
    });
    connect(m_longPressDelay, &UiDelay::timeout, this, &BoardCard::longPressed);
    refreshLook();
    // refreshLook asks for pictures only when homeLocked has changed, so the first request is made
    // here. resizeEvent repeats it once the layout gives the card its size.
    showPreview();
}

BoardCard::~BoardCard() = default;

BoardCard *BoardCard::received(ProviderContainer &container, BoardEntityPtr board, TilePictureSource *pictures,
                               QWidget *parent)
{
    // The constructor has already worked out the look of an own board, since m_received was not
    // yet set. Clearing m_look and refreshing replaces it, so no delete badge or selection state
    // is carried over.
    auto *card = new BoardCard(container, std::move(board), pictures, parent);
    card->m_received = true;
    card->m_look = {};
    card->refreshLook();
    return card;
}

void BoardCard::setFlags(const BoardCardFlags &flags)
{
    m_flags = flags;
    refreshLook();
}

void BoardCard::refreshLook()
{
    BoardCardSurroundings home;
    home.homeLocked = m_container.read(homeLockProvider);
    home.selectionMode = m_container.read(homeSelectionModeProvider);
    home.selectedIds = m_container.read(homeSelectedBoardIdsProvider);
    home.openingBoardId = m_container.read(defaultBoardIdProvider);
    const BoardCardLook look =
        m_received ? receivedBoardCardLookOf(*m_board, home) : boardCardLookOf(*m_board, m_flags, home);
    // Stops here when nothing visible changed: selecting another board notifies this card too, but
    // costs it no repaint.
    if (look == m_look)
        return;
    // homeLocked changes the margin in cardRect by 4 on each side, so the preview gets a new size
    // and its pictures must be asked for again. m_look has to be assigned before showPreview,
    // because frame() reads it.
    const bool relayout = look.homeLocked != m_look.homeLocked;
    m_look = look;
    if (relayout)
        showPreview();
    update();
}

bool BoardCard::isPhone() const
{
    return ResponsiveContext::isPhone(this);
}

QRectF BoardCard::cardRect() const
{
    // A locked home raises the card, which then keeps a margin of 4 for its shadow.
    const double margin = kBadgeRoom + (m_look.homeLocked ? 4 : 0);
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

BoardCard::Frame BoardCard::frame() const
{
    Frame f;
    f.bounds = cardRect();
    f.content = f.bounds.adjusted(12, 12, -12, -12);
    const bool phone = isPhone();
    QFont nameFont = font();
    nameFont.setPixelSize(18);
    nameFont.setWeight(QFont::DemiBold);
    const double lineHeight = QFontMetricsF(nameFont).height();
    f.nameLines = phone ? 4 : 2;
    const double height = f.content.height();
    double below = 0;
    double nameHeight = 0;
    if (phone || height >= 88) {
        // The name takes the lines it needs, up to its limit.
        const QFontMetricsF metrics(nameFont);
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, f.content.width(), lineHeight * f.nameLines),
                                                   Qt::TextWordWrap | Qt::AlignHCenter, m_board->name);
        nameHeight = std::min(lineHeight * f.nameLines, std::max(lineHeight, needed.height()));
        below += 8 + nameHeight;
    }
    double sizeHeight = 0;
    if (!phone && height >= 116) {
        QFont sizeFont = font();
        sizeFont.setPixelSize(13);
        sizeHeight = QFontMetricsF(sizeFont).height();
        below += 4 + sizeHeight;
    }
    // Held at 0 when the text needs more than the height there is; BoardTilesWatch::paint skips an
    // empty area.
    f.preview = QRectF(f.content.left(), f.content.top(), f.content.width(), std::max(0.0, height - below));
    if (nameHeight > 0)
        f.name = QRectF(f.content.left(), f.preview.bottom() + 8, f.content.width(), nameHeight);
    if (sizeHeight > 0)
        f.size = QRectF(f.content.left(), f.content.bottom() - sizeHeight, f.content.width(), sizeHeight);
    return f;
}

QRectF BoardCard::deleteBadgeRect() const
{
    // The empty rectangle means "not drawn" to paintEvent and "not hit" to the mouse handlers,
    // since it contains no point. A selectable card has its selection circle near this corner
    // instead.
    if (!m_look.deletable || m_look.selectable)
        return {};
    const QRectF card = cardRect();
    // Centred a little inside the leading top corner, so most of it stands out of the card.
    const double inset = 4;
    const double x = layoutDirection() == Qt::RightToLeft ? card.right() - inset : card.left() + inset;
    // With a side of 28 and the centre 4 inside, the badge reaches 10 beyond the card's edges and
    // 18 into it. A kBadgeRoom below 10 would let the widget's edge cut it off.
    return QRectF(x - kCardBadgeSide / 2, card.top() + inset - kCardBadgeSide / 2, kCardBadgeSide, kCardBadgeSide);
}

void BoardCard::showPreview()
{
    m_tiles->showPreview(frame().preview, m_board, devicePixelRatioF());
}

void BoardCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showPreview();
}

void BoardCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        // The font sets the height of the name and size lines and so the preview's area; the other
        // changes can alter how the preview looks.
        showPreview();
        break;
    default:
        break;
    }
}

void BoardCard::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole stack shrinks about the card's centre while pressed.
    if (m_scale != 1.0) {
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(m_scale, m_scale);
        painter.translate(-centre);
    }
    // The same frame() gives showPreview its area, so the preview is painted at the size its
    // pictures were asked for.
    const Frame f = frame();
    const QRectF bounds = f.bounds;
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    // 1. The frame: raised on a locked home, flat otherwise; the border colour's outline.
    QPainterPath card;
    card.addRoundedRect(bounds, kCardRadius, kCardRadius);
    if (m_look.homeLocked && !palette.isHighContrast) {
        // Three faint layers overlap, so the shadow is darkest next to the card. The widest, i =
        // 3, reaches 3 to the sides and 4 below (1 from the shift and 3 from the growth), which
        // just fits the extra margin of 4 in cardRect.
        for (int i = 3; i >= 1; --i) {
            QPainterPath shadow;
            shadow.addRoundedRect(bounds.translated(0, 1).adjusted(-i, -i + 1, i, i), kCardRadius + i, kCardRadius + i);
            painter.fillPath(shadow, QColor(0, 0, 0, 14));
        }
    }
    painter.fillPath(card, toQColor(palette.surface));
    if (m_board->cardBorderColor) {
        painter.setPen(QPen(toQColor(colorFromHex(*m_board->cardBorderColor)), 5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(card);
    }

    // 2. The content.
    m_tiles->paint(painter, f.preview, m_board);
    if (!f.name.isEmpty()) {
        QFont nameFont = font();
        nameFont.setPixelSize(18);
        nameFont.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(nameFont);
        painter.setFont(nameFont);
        painter.setPen(toQColor(palette.textPrimary));
        QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
        option.setWrapMode(QTextOption::WordWrap);
        // The direction follows the name's own letters and not the interface language, so the
        // ellipsis lands at the true end of the name.
        option.setTextDirection(m_board->name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // The last line that fits ends with an ellipsis when the name goes on.
        QString shown = m_board->name;
        // The spare 1 keeps a name that just fits from being cut over a rounding difference.
        const QRectF room(0, 0, f.name.width(), f.name.height() + 1);
        // Each pass takes two characters off and adds the ellipsis, so the text gets one shorter:
        // "Breakfast" becomes "Breakfa…", then "Breakf…", where the second pass removes the old
        // ellipsis and one letter. The size check ends the loop at a lone ellipsis, even if that
        // is still too high.
        while (shown.size() > 1 &&
               metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignHCenter, shown).height() > room.height()) {
            shown.chop(2);
            shown += QChar(0x2026);
        }
        painter.drawText(f.name, shown, option);
    }
    if (!f.size.isEmpty()) {
        QFont sizeFont = font();
        sizeFont.setPixelSize(13);
        painter.setFont(sizeFont);
        painter.setPen(toQColor(palette.textSecondary));
        // "columns×rows" reads left to right in every language.
        QTextOption sizeOption(Qt::AlignCenter);
        sizeOption.setTextDirection(Qt::LeftToRight);
        painter.drawText(f.size,
                         QString::number(m_board->gridColumns) + QChar(0x00D7) + QString::number(m_board->gridRows),
                         sizeOption);
    }

    // 3. The dashed outline of an unlocked card without a border colour.
    if (m_look.dashedOutline) {
        QColor dash = toQColor(palette.textSecondary);
        dash.setAlpha(160);
        painter.save();
        // The border painter is given a size but no position, so the origin is moved to the card's
        // corner and put back afterwards.
        painter.translate(bounds.topLeft());
        DashedBorderPainter{.borderColor = dash, .borderWidth = 1.5, .borderRadius = kCardRadius}.paint(painter,
                                                                                                        bounds.size());
        painter.restore();
    }

    // 4. The delete badge on the leading top corner.
    if (const QRectF badge = deleteBadgeRect(); !badge.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kCardDeleteRed);
        painter.drawEllipse(badge);
        homeToolIcon(QStringLiteral("close"), toQColor(palette.onPrimary), 18)
            .paint(&painter, badge.adjusted(5, 5, -5, -5).toRect());
    }

    // 5. The opening-board badge on the trailing top corner.
    if (m_look.openingBoardBadge) {
        const double inset = 4;
        const double x = rtl ? bounds.left() + inset : bounds.right() - inset;
        const QRectF badge(x - kCardBadgeSide / 2, bounds.top() + inset - kCardBadgeSide / 2, kCardBadgeSide,
                           kCardBadgeSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(palette.primary));
        painter.drawEllipse(badge);
        homeToolIcon(QStringLiteral("rocket_launch"), toQColor(palette.onPrimary), 18)
            .paint(&painter, badge.adjusted(5, 5, -5, -5).toRect());
    }

    // 6. The overlay of a selected card.
    if (m_look.selected) {
        // Drawn after the preview and the text so that it tints them; at an alpha of 30 out of 255
        // they stay readable.
        QColor tint = toQColor(palette.primary);
        tint.setAlpha(30);
        painter.fillPath(card, tint);
        painter.setPen(QPen(toQColor(palette.primary), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(card);
    }

    // 7. The selection circle on the leading top corner.
    if (m_look.selectable) {
        // The circle lies wholly inside the card, 8 to 36 from the leading edge. It comes after
        // the overlay, so the tint does not dull it.
        const double x = rtl ? bounds.right() - 8 - kCardBadgeSide : bounds.left() + 8;
        const QRectF circle(x, bounds.top() + 8, kCardBadgeSide, kCardBadgeSide);
        if (m_look.selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(toQColor(palette.primary));
            painter.drawEllipse(circle);
            paintAppIcon(painter, AppIcon::check, circle.adjusted(4, 4, -4, -4), toQColor(palette.onPrimary));
        } else {
            painter.setPen(QPen(toQColor(palette.border), 2));
            painter.setBrush(toQColor(palette.surface));
            painter.drawEllipse(circle);
        }
    }

    // 8. The press outline around the card.
    if (m_pressed) {
        painter.setPen(QPen(kCardPressOrange, 5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(-2.5, -2.5, 2.5, 2.5), 12, 12);
    }
}

// Starts from the present m_scale, so a release halfway through the shrink grows back from there
// without a jump. The running animation is stopped first, or both would write m_scale in turn.
void BoardCard::runScale(double to)
{
    if (m_scaleAnimation)
        m_scaleAnimation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(static_cast<int>(kPressDuration.count()));
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(m_scale);
    animation->setEndValue(to);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
    m_scaleAnimation = animation;
    // The animation deletes itself when it stops, so m_scaleAnimation must be a pointer that turns
    // null by then; the check at the top relies on it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void BoardCard::pressDown()
{
    // The linger of an earlier tap must end here. Its timeout would clear m_pressed in the middle
    // of the new press, and while it is active the move and release handlers treat the card as not
    // held.
    m_outlineDelay->stop();
    m_pressed = true;
    runScale(kPressedScale);
    if (m_look.longPressEnabled)
        m_longPressDelay->start();
    update();
}

// After a tap m_pressed stays true until m_outlineDelay runs out, so a card is really held only
// when m_pressed is set and that delay is idle. A cancelled press clears both at once.
void BoardCard::pressUp(bool tap, QPoint globalPos)
{
    m_longPressDelay->stop();
    runScale(1.0);
    if (tap) {
        // The outline stays a moment after the release; the tap acts at once.
        m_outlineDelay->start();
        act(globalPos);
    } else {
        m_outlineDelay->stop();
        m_pressed = false;
    }
    update();
}

void BoardCard::setCollectionActions(std::optional<CollectionBoardActions> actions)
{
    m_collectionActions = std::move(actions);
}

// The pointer leads into the card's own optional: it is null without collection actions and holds
// only until the next setCollectionActions or the end of the card.
const CollectionBoardActions *BoardCard::collectionEntries() const
{
    return m_collectionActions ? &*m_collectionActions : nullptr;
}

void BoardCard::act(QPoint globalPos)
{
    const BoardCardTap tap = boardCardTapOf(m_look);
    // Handled before the actions are looked up, since a selection needs just the provider. The new
    // state comes back through the card's watch on homeSelectedBoardIdsProvider, and refreshLook
    // then repaints it.
    if (tap == BoardCardTap::toggleSelection) {
        auto selection = m_container.read(homeSelectedBoardIdsProvider.notifier());
        selection->setState(toggledSelection(selection->state(), m_board->id));
        return;
    }
    BoardCardActions *actions = BoardCardActions::of(this);
    if (!actions) {
        emit tapped(m_board->id, globalPos);
        return;
    }
    switch (tap) {
    case BoardCardTap::openBoard:
        actions->openBoard(this, m_board->id, false);
        return;
    case BoardCardTap::specialMenu:
    case BoardCardTap::packMenu:
    case BoardCardTap::ownMenu:
    case BoardCardTap::receivedMenu:
        actions->showMenu(boardCardHost(actions, this), m_board, globalPos, m_look.packBoard, collectionEntries());
        return;
    case BoardCardTap::toggleSelection:
        return;
    }
}

void BoardCard::longPressed()
{
    // The look may have changed since the delay started, for example when the home was locked
    // during the press, so it is checked again.
    if (!m_pressed || !m_look.longPressEnabled)
        return;
    // The press is spent: its release does not tap.
    pressUp(false, {});
    // A received card opens its menu at the card's centre, while an own card calls openBoard with
    // true where a tap passes false. Without actions both kinds ask for the menu by signal.
    BoardCardActions *actions = BoardCardActions::of(this);
    if (!actions)
        emit menuRequested(m_board->id, mapToGlobal(rect().center()));
    else if (m_received)
        actions->showMenu(boardCardHost(actions, this), m_board, mapToGlobal(rect().center()));
    else
        actions->openBoard(this, m_board->id, true);
}

void BoardCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPointF at = event->position();
    // The badge overlaps the card's corner and wins there. Remembering the press lets the release
    // tell a badge click from a tap on the card.
    m_pressOnBadge = deleteBadgeRect().contains(at);
    // Only the card and its delete badge take presses; the room around them does not.
    if (!m_pressOnBadge && !cardRect().contains(at))
        return QWidget::mousePressEvent(event);
    // A press on the badge starts no shrink, outline or long press; the release alone decides.
    if (m_pressOnBadge)
        return;
    pressDown();
}

// An outline that only lingers after a tap is not a press and is left alone. Leaving the card is
// final: m_pressed is cleared, so moving back before the release does not tap.
void BoardCard::mouseMoveEvent(QMouseEvent *event)
{
    // A press dragged off the card is cancelled.
    if (m_pressed && !m_outlineDelay->isActive() && !cardRect().contains(event->position()))
        pressUp(false, {});
    QWidget::mouseMoveEvent(event);
}

void BoardCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QPointF at = event->position();
    // The flag is read and cleared in one step, so it cannot leak into the next press. Releasing
    // away from the badge drops the deletion and does not tap the card either.
    if (std::exchange(m_pressOnBadge, false)) {
        if (deleteBadgeRect().contains(at))
            if (BoardCardActions *actions = BoardCardActions::of(this))
                startOwned(actions->confirmDelete(boardCardHost(actions, this), m_board), actions);
        return;
    }
    // Also ends here after a long press or a drag off the card, as pressUp has already cleared
    // m_pressed.
    if (!m_pressed || m_outlineDelay->isActive())
        return QWidget::mouseReleaseEvent(event);
    pressUp(cardRect().contains(at), event->globalPosition().toPoint());
}

void BoardCard::contextMenuEvent(QContextMenuEvent *event)
{
    // A locked home offers no menu. Otherwise it opens whatever a tap would do, so a selectable
    // card still has its menu in selection mode.
    if (m_look.homeLocked)
        return;
    if (BoardCardActions *actions = BoardCardActions::of(this))
        actions->showMenu(boardCardHost(actions, this), m_board, event->globalPos(), m_look.packBoard,
                          collectionEntries());
    else
        emit menuRequested(m_board->id, event->globalPos());
}

// The board must not be null, and m_board has to be initialised before m_tiles, which reads its
// id. The fixed size is set before showPreview, because rect() is the area passed on.
BoardRowPreview::BoardRowPreview(ProviderContainer &container, BoardEntityPtr board, TilePictureSource *pictures,
                                 int side, QWidget *parent)
    : QWidget(parent), m_board(std::move(board)),
      m_tiles(std::make_unique<BoardTilesWatch>(container, this, m_board->id, pictures))
{
    setObjectName(QStringLiteral("board-row-preview"));
    setFixedSize(side, side);
    showPreview();
}

BoardRowPreview::~BoardRowPreview() = default;

void BoardRowPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    // The preview fills the whole square, so the clip is what rounds its corners.
    painter.setClipPath(clip);
    m_tiles->paint(painter, QRectF(rect()), m_board);
}

void BoardRowPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The area is the fixed square and leaves no room for a name, so unlike BoardCard a font
    // change does not alter it.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        showPreview();
}

void BoardRowPreview::showPreview()
{
    m_tiles->showPreview(QRectF(rect()), m_board, devicePixelRatioF());
}

} // namespace kivoru
