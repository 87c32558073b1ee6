/*
 * Runs a scratching game drawn over a dimmed board. Mouse points pass through _addPoint() to the
 * card model, which stores them as strokes and marks cells of a coarse grid, while the view erases
 * the same points from a cover image. The grid alone decides the reveal; the image's pixels are
 * not counted. Frame times enter through advance(), and the fade, the cover's opacity and the
 * burst are all worked out from the time since the reveal. Strokes are kept so that the cover can
 * be rebuilt when the card changes size.
 */
#include "presentation/board/game_effects/scratch_card_effect.h"

#include "presentation/board/game_effects/effect_painting.h"
#include "presentation/board/game_effects/round_close_button.h"
#include "presentation/widgets/cubic_curve.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivoru {

namespace {

constexpr double kCornerRadius = 24;
constexpr double kCardPictureMargin = 20;
constexpr double kButtonGap = 20;
constexpr double kLargestCard = 380;

const std::array<QColor, 6> kConfettiColors{QColor(0xFF, 0x6B, 0x6B), QColor(0xFF, 0xD9, 0x3D),
                                            QColor(0x6B, 0xCB, 0x77), QColor(0x4D, 0x96, 0xFF),
                                            QColor(0xFF, 0x9F, 0x45), QColor(0xB9, 0x80, 0xF0)};

double frac(double value)
{
    return value - std::floor(value);
}

// Adds a four-pointed star with its tips at distance s from c. Each side uses the centre as its
// control point, which bends it inwards.
void addStar(QPainterPath &path, QPointF c, double s)
{
    path.moveTo(c.x(), c.y() - s);
    path.quadTo(c, QPointF(c.x() + s, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() + s));
    path.quadTo(c, QPointF(c.x() - s, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() - s));
    path.closeSubpath();
}

} // namespace

MiniConfettiSpec MiniConfettiSpec::random(EffectRandom &random)
{
    MiniConfettiSpec piece;
    piece.angle = random.between(0, kTwoPi);
    piece.reach = random.between(0.35, 0.85);
    piece.size = random.between(7, 14);
    // The direction is drawn apart from the speed, so a piece turns at least 3 rad either way and
    // none hangs almost still.
    const double sign = random.uniform() < 0.5 ? -1.0 : 1.0;
    piece.spin = sign * random.between(3, 8);
    piece.color = kConfettiColors[static_cast<std::size_t>(random.below(static_cast<int>(kConfettiColors.size())))];
    return piece;
}

// Records the point, then clears the grid cells near it. Once the card is revealed, points are
// refused, so the reveal time is set only once and the strokes stop growing.
ScratchCard::PointResult ScratchCard::addPoint(QPointF position, QSizeF card, bool newStroke, int ms)
{
    PointResult result;
    if (revealed())
        return result;
    result.recorded = true;
    // Each recorded point restarts the idle time, even one that clears no new cell.
    m_lastPointAt = ms;
    if (newStroke || m_strokes.empty()) {
        m_strokes.push_back({position});
        result.startedStroke = true;
    } else {
        m_strokes.back().push_back(position);
    }
    // A card without area would make the cell size zero and the divisions below invalid. The point
    // stays recorded all the same.
    if (card.width() <= 0 || card.height() <= 0)
        return result;
    const double cw = card.width() / gridSide;
    const double ch = card.height() / gridSide;
    // Clamping keeps the indexes within 0 to 13 when the brush overlaps the edge or a drag leaves
    // the card; the distance test below still rejects cells that are too far away.
    auto cellIndex = [](double value) { return std::clamp(static_cast<int>(std::floor(value)), 0, gridSide - 1); };
    // Only cells under the brush's bounding square are tested. On a 380 px card a cell is about
    // 27.1 px wide, so a point at x = 100 covers 74 to 126 and gives columns 2 to 4.
    const int firstColumn = cellIndex((position.x() - brushRadius) / cw);
    const int lastColumn = cellIndex((position.x() + brushRadius) / cw);
    const int firstRow = cellIndex((position.y() - brushRadius) / ch);
    const int lastRow = cellIndex((position.y() + brushRadius) / ch);
    // A cell counts once its centre is within the brush radius plus 0.35 of a cell, about 35.5 px
    // on a 380 px card, so it need not be wiped completely.
    const double reach = 0.35 * cw + brushRadius;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int index = row * gridSide + column;
            bool &cell = _cleared[static_cast<std::size_t>(index)];
            if (cell)
                continue;
            const double dx = (column + 0.5) * cw - position.x();
            const double dy = (row + 0.5) * ch - position.y();
            if (std::hypot(dx, dy) <= reach) {
                cell = true;
                ++m_clearedCount;
                ++result.newlyCleared;
            }
        }
    }
    // The threshold is 167 of the 196 cells. It is tested after the loop, so one point may pass it
    // by several cells.
    if (m_clearedCount >= revealCells) {
        m_revealedAt = ms;
        result.revealed = true;
    }
    return result;
}

double ScratchCard::celebration(int ms) const
{
    if (!m_revealedAt)
        return 0;
    return std::clamp(static_cast<double>(ms - *m_revealedAt) / celebrateMs, 0.0, 1.0);
}

int ScratchCard::endMs() const
{
    // Without any point the last time is 0, so an untouched card ends at 60 s. If the reveal comes
    // at 12 s, the celebration's end at 13.8 s is the earlier one and wins.
    const int idleEnd = m_lastPointAt + idleMs;
    return m_revealedAt ? std::min(*m_revealedAt + celebrateMs, idleEnd) : idleEnd;
}

double ScratchCard::cardSide(QSizeF window)
{
    // A 500 x 800 window gives a side of 310; the 380 limit takes over once the shorter side
    // passes about 613.
    return std::max(0.0, std::min(0.62 * std::min(window.width(), window.height()), kLargestCard));
}

double ScratchCard::fadeOut(double v)
{
    if (v < 0.8)
        return 0;
    // The fade takes the last fifth of the celebration, from 1440 to 1800 ms after the reveal.
    return std::clamp((v - 0.8) / 0.2, 0.0, 1.0);
}

double ScratchCard::coverOpacity(double v, bool revealed)
{
    if (!revealed)
        return 1;
    // What is left of the cover disappears within the first 630 ms of the celebration.
    return 1 - CubicCurve::easeOut.transform(std::clamp(v / 0.35, 0.0, 1.0));
}

double ScratchCard::burstProgress(double v, bool revealed)
{
    // The burst is complete at v = 0.8, just when the scene begins to fade.
    return revealed ? std::clamp(v / 0.8, 0.0, 1.0) : 0.0;
}

ScratchCardEffectView::ScratchCardEffectView(EffectEnvironment environment, TileEntityPtr tile, QWidget *parent)
    : GameEffectView(std::move(environment), parent), m_tile(std::move(tile))
{
    setAttribute(Qt::WA_NoSystemBackground);
    const std::unique_ptr<EffectRandom> random = effectRandomOf(this->environment());
    _confetti.reserve(ScratchCard::confettiCount);
    // The pieces are chosen once, so every repaint moves the same ones along their paths.
    for (int i = 0; i < ScratchCard::confettiCount; ++i)
        _confetti.push_back(MiniConfettiSpec::random(*random));
    m_closeButton = new RoundCloseButton(this);
    connect(m_closeButton, &RoundCloseButton::tapped, this, &ScratchCardEffectView::_finish);
    // Fades with the scene; Qt's opacity effect starts at 0.7.
    auto *fade = new QGraphicsOpacityEffect(m_closeButton);
    fade->setOpacity(1.0);
    m_closeButton->setGraphicsEffect(fade);
    // The picture is requested once, at the 340 px it needs on the largest card, so a resize does
    // not request it again.
    const int pictureSide = static_cast<int>(kLargestCard - 2 * kCardPictureMargin);
    m_picture.request(this->environment(), m_tile, QSize(pictureSide, pictureSide), this, [this] { update(); });
    // Comes after the button is created, because the layout moves it.
    layoutChildren();
}

ScratchCardEffectView::~ScratchCardEffectView() = default;

QRectF ScratchCardEffectView::cardRect() const
{
    const double side = ScratchCard::cardSide(size());
    // The card, the gap and the button are centred as one column. In a 500 x 800 window that is
    // 310 + 20 + 52 = 382 high, so the card starts at y = 209.
    const double column = side + kButtonGap + RoundCloseButton::diameter;
    return QRectF((width() - side) / 2, (height() - column) / 2, side, side);
}

void ScratchCardEffectView::layoutChildren()
{
    const QRectF card = cardRect();
    m_closeButton->moveCircleTo(
        QPoint(qRound(card.center().x() - RoundCloseButton::diameter / 2.0), qRound(card.bottom() + kButtonGap)));
    // A resize that only moves the card keeps the cover, since its strokes are in the card's own
    // coordinates.
    if (card.size() != m_coverFor)
        rebuildCover(card.size());
}

void ScratchCardEffectView::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void ScratchCardEffectView::rebuildCover(QSizeF cardSize)
{
    m_coverFor = cardSize;
    // A null image marks that there is no cover; erasing and painting both skip it.
    if (cardSize.isEmpty()) {
        m_cover = QImage();
        return;
    }
    const qreal ratio = screenPixelRatio();
    // Sizes are rounded up so that a fractional edge keeps its pixels. The pixel ratio set below
    // lets the painter go on using card coordinates.
    m_cover = QImage(static_cast<int>(std::ceil(cardSize.width() * ratio)),
                     static_cast<int>(std::ceil(cardSize.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    m_cover.setDevicePixelRatio(ratio);
    m_cover.fill(Qt::transparent);
    QPainter painter(&m_cover);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = cardSize.width();
    const double h = cardSize.height();
    QLinearGradient silver(0, 0, w, h);
    silver.setColorAt(0, QColor(0xB9, 0xC0, 0xC7));
    silver.setColorAt(0.5, QColor(0xE4, 0xE8, 0xEC));
    silver.setColorAt(1, QColor(0xAE, 0xB6, 0xBD));
    painter.fillRect(QRectF(0, 0, w, h), silver);
    QPainterPath stars;
    for (int i = 0; i < 9; ++i)
        addStar(stars, QPointF(frac(0.13 + 0.37 * i) * w, frac(0.29 + 0.59 * i) * h), 4 + 2 * (i % 3));
    QColor sparkle(Qt::white);
    sparkle.setAlphaF(0.65f);
    painter.fillPath(stars, sparkle);
    // Must end before the strokes are replayed, since erase() opens its own painter on this image
    // and Qt allows only one at a time.
    painter.end();
    // Strokes recorded before a change of size are scratched again.
    for (const std::vector<QPointF> &stroke : m_card.strokes()) {
        for (std::size_t n = 0; n < stroke.size(); ++n)
            erase(stroke, n);
    }
}

void ScratchCardEffectView::erase(const std::vector<QPointF> &stroke, std::size_t index)
{
    if (m_cover.isNull() || index >= stroke.size())
        return;
    QPainter painter(&m_cover);
    painter.setRenderHint(QPainter::Antialiasing);
    // This mode makes the covered pixels transparent whatever the colour, so the black pen and
    // brush only give the shape.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    if (index == 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(stroke.front(), ScratchCard::brushRadius, ScratchCard::brushRadius);
        return;
    }
    QPen pen(Qt::black, 2 * ScratchCard::brushRadius);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // Just the newest segment is drawn; its round caps join it to the one before without notches.
    painter.drawLine(stroke[index - 1], stroke[index]);
}

void ScratchCardEffectView::_addPoint(QPointF position, QSizeF cardSize, bool newStroke)
{
    if (isFinished() || detached())
        return;
    const ScratchCard::PointResult result =
        m_card.addPoint(position, cardSize, newStroke, static_cast<int>(elapsed().count()));
    if (!result.recorded)
        return;
    const std::shared_ptr<Haptics> &haptics = environment().haptics;
    if (result.startedStroke && haptics)
        haptics->feedback(Haptics::Kind::lightImpact);
    // A rebuild replays all strokes, including the point just recorded, so only the other branch
    // has to erase it.
    if (cardSize != m_coverFor)
        rebuildCover(cardSize);
    else
        erase(m_card.strokes().back(), m_card.strokes().back().size() - 1);
    if (result.revealed && haptics)
        haptics->feedback(Haptics::Kind::mediumImpact);
    update();
}

void ScratchCardEffectView::_finish()
{
    finishOnce();
}

void ScratchCardEffectView::advance(std::chrono::milliseconds elapsed)
{
    // Stored before anything else because _addPoint() and paintEvent() take their time from it.
    setElapsed(elapsed);
    const int ms = static_cast<int>(elapsed.count());
    if (ms >= m_card.endMs()) {
        finishOnce();
        return;
    }
    // Before the reveal nothing moves by itself, and _addPoint() asks for its own repaints.
    if (m_card.revealed()) {
        setSceneOpacity(1 - ScratchCard::fadeOut(m_card.celebration(ms)));
        update();
    }
}

void ScratchCardEffectView::setSceneOpacity(double opacity)
{
    // The button is a child widget that paints itself, so the painter opacity used in paintEvent()
    // does not reach it.
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_closeButton->graphicsEffect()))
        effect->setOpacity(opacity);
}

void ScratchCardEffectView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const QRectF card = cardRect();
    // A press outside the card starts no stroke, and dragging from there onto the card scratches
    // nothing.
    m_dragging = event->button() == Qt::LeftButton && card.contains(event->position());
    if (m_dragging)
        _addPoint(event->position() - card.topLeft(), card.size(), true);
}

void ScratchCardEffectView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QRectF card = cardRect();
    // The position is not limited to the card, so a drag may leave it and come back within the
    // same stroke.
    _addPoint(event->position() - card.topLeft(), card.size());
}

void ScratchCardEffectView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_dragging = false;
}

void ScratchCardEffectView::paintEvent(QPaintEvent *)
{
    const int ms = static_cast<int>(elapsed().count());
    const bool revealed = m_card.revealed();
    const double v = m_card.celebration(ms);
    const double fade = ScratchCard::fadeOut(v);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.45 * (1 - fade))));
    if (fade >= 1)
        return;
    painter.setOpacity(1 - fade);
    const QRectF card = cardRect();
    QPainterPath corners;
    corners.addRoundedRect(card, kCornerRadius, kCornerRadius);
    // Rounds the corners of the white card, the picture and the cover alike.
    painter.setClipPath(corners);
    painter.fillRect(card, Qt::white);
    m_picture.paint(painter,
                    card.adjusted(kCardPictureMargin, kCardPictureMargin, -kCardPictureMargin, -kCardPictureMargin));

    const double cover = ScratchCard::coverOpacity(v, revealed);
    if (cover > 0 && !m_cover.isNull()) {
        // setOpacity() replaces the earlier value instead of multiplying it, so the scene's fade
        // has to be included again.
        painter.setOpacity((1 - fade) * cover);
        painter.drawImage(card, m_cover);
    }
    const double p = ScratchCard::burstProgress(v, revealed);
    if (p > 0) {
        const double m = std::min(card.width(), card.height());
        const QPointF c = card.center();
        painter.setPen(Qt::NoPen);
        for (const MiniConfettiSpec &piece : _confetti) {
            const double distance = piece.reach * m * p;
            painter.save();
            // Pieces fly outwards at a steady speed while the squared term pulls them down: on a
            // 380 px card the drop is about 33 px halfway and 133 px at the end.
            painter.translate(c.x() + std::cos(piece.angle) * distance,
                              c.y() + std::sin(piece.angle) * distance + 0.35 * m * p * p);
            painter.rotate((piece.angle + piece.spin * p) * 180.0 / std::numbers::pi);
            // Each piece fades as it flies and is fully transparent when the burst completes.
            painter.setOpacity((1 - fade) * (1 - p));
            painter.fillRect(QRectF(-piece.size / 2, -0.3 * piece.size, piece.size, 0.6 * piece.size), piece.color);
            painter.restore();
        }
    }
}

} // namespace kivoru
