#include "presentation/home/board_card.h"

#include "core/theme/argb.h"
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
                                 TilePictureSource *pictures)
    : m_container(container), m_boardId(boardId)
{
    QPointer<QWidget> guarded(owner);
    m_subscription = container.listen(boardTilesProvider(boardId), [this, guarded](const auto &, const auto &) {
        showPictures();
        if (guarded)
            guarded->update();
    });
    if (pictures) {
        m_lookup = pictureLookupFrom(*pictures, TileAnimationContext::still, {});
        QObject::connect(pictures, &TilePictureSource::pictureChanged, owner, [owner] { owner->update(); });
    }
}

std::vector<TileEntityPtr> BoardTilesWatch::tiles() const
{
    const AsyncValue<BoardTiles> value = m_container.read(boardTilesProvider(m_boardId));
    return value.hasValue() ? value.value().value_or(BoardTiles{}) : BoardTiles{};
}

void BoardTilesWatch::showPreview(const QRectF &area, BoardEntityPtr board, const TilePaintStyle &style, double dpr)
{
    m_place = PreviewPlace{area, std::move(board), style, dpr};
    showPictures();
}

void BoardTilesWatch::showPictures() const
{
    if (m_place && m_place->board)
        showBoardPreview(m_place->area, *m_place->board, tiles(), m_place->style, m_lookup, m_place->dpr);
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

TilePaintStyle BoardCard::previewStyle() const
{
    TilePaintStyle style = TilePaintStyle::fromSettings(nullptr, this);
    style.layoutDirection = layoutDirection();
    style.densityScale = 0.3;
    return style;
}

void BoardCard::showPreview()
{
    m_tiles->showPreview(frame().preview, m_board, previewStyle(), devicePixelRatioF());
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
    paintBoardPreview(painter, previewArea, *m_board, m_tiles->tiles(), previewStyle(), m_tiles->lookup(), false);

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
