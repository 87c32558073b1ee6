#include "presentation/home/board_card.h"

#include "core/theme/argb.h"
#include "data/providers/picture_providers.h"
#include "data/providers/settings_providers.h"
#include "presentation/board/board_providers.h"
#include "presentation/home/board_preview.h"
#include "presentation/theme/app_style.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/widgets/app_icons.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kivoru {

BoardTilesWatch::BoardTilesWatch(ProviderContainer &container, QWidget *owner, const QString &boardId,
                                 TilePictureSource *pictures, bool plain)
    : m_container(container), m_owner(owner), m_boardId(boardId), m_plain(plain)
{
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
        QObject::connect(pictures, &TilePictureSource::pictureChanged, owner, [this](const QString &key) {
            if (!m_pictureKeys.contains(key))
                return;
            m_cache.invalidate();
            if (m_owner)
                m_owner->update();
        });
    }
}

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

void BoardTilesWatch::showPreview(const QRectF &area, BoardEntityPtr board, double dpr)
{
    m_place = PreviewPlace{area, std::move(board), dpr};
    showPictures();
}

void BoardTilesWatch::paint(QPainter &painter, const QRectF &area, const BoardEntityPtr &board)
{
    if (!board || area.isEmpty())
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = m_cache.image(board, tiles(), look(), area.size(), dpr, m_lookup);
    painter.drawImage(QRectF(area.topLeft(), area.size()), image);
}

void BoardTilesWatch::changed()
{
    m_cache.invalidate();
    showPictures();
    if (m_owner)
        m_owner->update();
}

void BoardTilesWatch::showPictures()
{
    const BoardPreviewTiles current = tiles();
    m_pictureKeys.clear();
    for (const TileEntityPtr &tile : current.tiles)
        if (tile)
            m_pictureKeys.insert(TilePictureSource::keyOf(*tile));
    if (m_place && m_place->board)
        showBoardPreview(m_place->area.size(), *m_place->board, current, look(), m_lookup, m_place->dpr);
}

BoardCard::BoardCard(ProviderContainer &container, BoardEntityPtr board, TilePictureSource *pictures, QWidget *parent)
    : QWidget(parent), m_container(container), m_board(std::move(board))
{
    setObjectName(QStringLiteral("board-card-") + m_board->id);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_board->name);
    m_tiles = std::make_unique<BoardTilesWatch>(container, this, m_board->id, pictures);
    showPreview();
}

BoardCard::~BoardCard() = default;

void BoardCard::setSelectionMode(bool on)
{
    if (m_selectionMode == on)
        return;
    m_selectionMode = on;
    update();
}

void BoardCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

BoardCard::Frame BoardCard::frame() const
{
    // The card leaves room around itself for its press ring (a stroke of 5 outside its edge).
    constexpr double ringWidth = 5;
    Frame f;
    f.bounds = QRectF(rect()).adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    f.content = f.bounds.adjusted(16, 16, -16, -16);
    QFont nameFont = font();
    nameFont.setPixelSize(18);
    nameFont.setWeight(QFont::DemiBold);
    f.nameHeight = QFontMetricsF(nameFont).height();
    if (f.content.height() > 120) {
        QFont sizeFont = font();
        sizeFont.setPixelSize(13);
        f.sizeHeight = QFontMetricsF(sizeFont).height();
    }
    f.preview = QRectF(f.content.left(), f.content.top(), f.content.width(),
                       std::max(0.0, f.content.height() - f.nameHeight - f.sizeHeight - 8));
    return f;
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
    // The press ring: a stroke of 5 on the card grown by 2.5, so the ring covers the band from
    // the card's edge to 5 outside it, under the card.
    constexpr double ringWidth = 5;
    constexpr double ringGrowth = ringWidth / 2;
    const Frame f = frame();
    const QRectF bounds = f.bounds;
    if (m_pressed) {
        painter.setPen(QPen(QColor(0xFF, 0xA7, 0x26), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(-ringGrowth, -ringGrowth, ringGrowth, ringGrowth), 12, 12);
    }
    QPainterPath card;
    card.addRoundedRect(bounds, 16, 16);
    painter.fillPath(card, toQColor(palette.surface));
    if (m_board->cardBorderColor) {
        painter.setPen(QPen(toQColor(colorFromHex(*m_board->cardBorderColor)), 5));
        painter.drawPath(card);
    } else {
        painter.setPen(QPen(toQColor(palette.border), 1));
        painter.drawPath(card);
    }

    const QRectF content = f.content;
    QFont nameFont = font();
    nameFont.setPixelSize(18);
    nameFont.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(nameFont);
    const double nameHeight = f.nameHeight;
    const bool showSize = f.sizeHeight > 0;
    QFont sizeFont = font();
    sizeFont.setPixelSize(13);
    const double sizeHeight = f.sizeHeight;
    const QRectF previewArea = f.preview;
    m_tiles->paint(painter, previewArea, m_board);

    painter.setFont(nameFont);
    painter.setPen(toQColor(palette.textPrimary));
    const QRectF nameRect(content.left(), previewArea.bottom() + 8, content.width(), nameHeight);
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(m_board->name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter.drawText(nameRect, metrics.elidedText(m_board->name, Qt::ElideRight, nameRect.width()), option);
    if (showSize) {
        painter.setFont(sizeFont);
        painter.setPen(toQColor(palette.textMuted));
        // "columns×rows" reads left to right in every language.
        QTextOption sizeOption(Qt::AlignCenter);
        sizeOption.setTextDirection(Qt::LeftToRight);
        painter.drawText(QRectF(content.left(), nameRect.bottom(), content.width(), sizeHeight),
                         QString::number(m_board->gridColumns) + QChar(0x00D7) + QString::number(m_board->gridRows),
                         sizeOption);
    }

    if (m_selectionMode) {
        const double size = 28;
        const QRectF badge = layoutDirection() == Qt::RightToLeft
                                 ? QRectF(bounds.left() + 8, bounds.top() + 8, size, size)
                                 : QRectF(bounds.right() - 8 - size, bounds.top() + 8, size, size);
        painter.setPen(QPen(toQColor(palette.primary), 2));
        painter.setBrush(m_selected ? toQColor(palette.primary) : toQColor(palette.surface));
        painter.drawEllipse(badge);
        if (m_selected)
            paintAppIcon(painter, AppIcon::checkCircle, badge, toQColor(palette.onPrimary));
        if (m_selected) {
            painter.setPen(QPen(toQColor(palette.primary), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(card);
        }
    }
}

void BoardCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void BoardCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()))
        emit tapped(m_board->id, event->globalPosition().toPoint());
}

void BoardCard::contextMenuEvent(QContextMenuEvent *event)
{
    emit menuRequested(m_board->id, event->globalPos());
}

} // namespace kivoru
