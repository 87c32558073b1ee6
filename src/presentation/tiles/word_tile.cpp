/*
 * Shows one tile and turns mouse presses on it into taps. A change of the tile, the settings or
 * the host's defaults goes through refresh(), which first tells the picture source which tile and
 * box size are wanted and then repaints. Painting looks the picture up with the same box, so
 * request and look-up agree. Press, move and release end in tapUp() or tapCancel(), which drive
 * two separate effects: the shrink animation, and the ring, which a delay clears. Until the
 * identifier map has loaded, the tile is judged renderable or not without it.
 */
#include "presentation/tiles/word_tile.h"

#include "data/providers/picture_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/kivoru_id_map.h"
#include "platform/owned_task.h"
#include "platform/provider_container.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/tiles/tile_renderable.h"
#include "presentation/widgets/cubic_curve.h"
#include "presentation/widgets/ui_clock.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

constexpr CubicCurve kEaseInOut{0.42, 0.0, 0.58, 1.0};

// Turns the load into a yes or no: once ensureLoaded() has ended, isLoaded() says whether the map
// can be used.
QCoro::Task<bool> loadIdMap()
{
    co_await KivoruIdMap::instance().ensureLoaded();
    co_return KivoruIdMap::instance().isLoaded();
}

} // namespace

WordTile::WordTile(ProviderContainer &container, TileEntity tile, QWidget *parent, TilePictureSource *pictureSource)
    : QWidget(parent), m_container(container), m_tile(std::move(tile))
{
    // The tile leaves the ring margin and, while pressed, a strip along its edges unpainted, so Qt
    // must still fill what lies behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (pictureSource) {
        m_source = pictureSource;
    } else {
        m_ownSource = std::make_unique<TilePictureSource>(container);
        m_source = m_ownSource.get();
    }
    // A source may serve several tiles, so its signal is filtered by key. The key is worked out
    // from m_tile when the signal arrives, so after setTile() the new tile's pictures count and
    // the old one's do not.
    connect(m_source, &TilePictureSource::pictureChanged, this, [this](const QString &key) {
        if (key == TilePictureSource::keyOf(m_tile))
            update();
    });

    m_press = new QVariantAnimation(this);
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pressProgress = value.toDouble();
        update();
    });
    // Started by tapUp(), this keeps the ring visible for 200 ms after the release, long enough to
    // be seen on a quick tap.
    m_ringClear = new UiDelay(std::chrono::milliseconds(kRingHoldMs), this);
    connect(m_ringClear, &UiDelay::timeout, this, [this] {
        m_isPressed = false;
        update();
    });

    // Every change of the look or of what decides whether a picture is shown repaints.
    const auto repaint = [this](const auto &, const auto &) { refresh(); };
    m_subscriptions.push_back(container.listen(highContrastModeProvider, repaint));
    m_subscriptions.push_back(container.listen(adultModeProvider, repaint));
    m_subscriptions.push_back(container.listen(tileStyleProvider, repaint));
    m_subscriptions.push_back(container.listen(userSettingsProvider, repaint));
    m_subscriptions.push_back(container.listen(imagePreferencesProvider, repaint));
    m_subscriptions.push_back(container.listen(kivoruFallbackToArasaacProvider, repaint));
    m_subscriptions.push_back(container.listen(effectiveImagePackIdProvider, repaint));
    m_subscriptions.push_back(container.listen(kivoruPictogramIdsProvider, repaint));
    m_subscriptions.push_back(container.listen(conceptCatalogProvider, repaint));

    m_idMapReady = KivoruIdMap::instance().isLoaded();
    if (!m_idMapReady)
        waitForIdMap();
    showPicture();
}

// An own picture source goes with the tile; a shared one belongs to the host.
WordTile::~WordTile() = default;

// Called once, from the constructor. If the load fails, m_idMapReady stays false and this widget
// does not ask again; if it succeeds, refresh() requests a picture that may have been held back
// until now.
void WordTile::waitForIdMap()
{
    continueWith(loadIdMap(), this, [this](bool loaded) {
        if (!loaded)
            return;
        m_idMapReady = true;
        refresh();
    });
}

void WordTile::setTile(TileEntity tile)
{
    // Releases the old picture before m_tile is replaced, while its key can still be worked out.
    // An unchanged key keeps its picture, so editing other parts of a tile does not reload it.
    // With a shared source nothing is released here, since other tiles may show the same picture.
    if (m_ownSource && TilePictureSource::keyOf(tile) != TilePictureSource::keyOf(m_tile))
        m_ownSource->release(TilePictureSource::keyOf(m_tile));
    m_tile = std::move(tile);
    refresh();
}

void WordTile::setEditMode(bool editMode)
{
    if (editMode == m_editMode)
        return;
    m_editMode = editMode;
    // Clears the ring state as well as its delay; otherwise a ring from the last tap could
    // reappear when edit mode ends, because painting merely hides it meanwhile.
    if (editMode) {
        m_isPressed = false;
        m_ringClear->stop();
    }
    refresh();
}

void WordTile::setDefaultTextScale(double scale)
{
    m_defaultTextScale = scale;
    refresh();
}

void WordTile::setDefaultImageScale(double scale)
{
    m_defaultImageScale = scale;
    refresh();
}

void WordTile::setDefaultDisplayMode(TileDisplayMode mode)
{
    m_defaultDisplayMode = mode;
    refresh();
}

void WordTile::setPictogramScaleOverride(std::optional<double> scale)
{
    m_pictogramScaleOverride = scale;
    refresh();
}

// A widget of 132 by 132 gives a tile of 120 by 120 at (6, 6), which matches sizeHint().
QRectF WordTile::tileRect() const
{
    return QRectF(rect()).adjusted(kRingMargin, kRingMargin, -kRingMargin, -kRingMargin);
}

// Built anew on each call from the providers' current values, so nothing has to be kept in step.
// The order matters: the settings come first, then the override and the host's defaults replace
// single fields. While the settings are not loaded, fromSettings() gets a null record.
TilePaintStyle WordTile::paintStyle() const
{
    const AsyncValue<UserSettingsPtr> settings = m_container.read(userSettingsProvider);
    const UserSettingsPtr record = settings.valueOr(nullptr);
    TilePaintStyle style = TilePaintStyle::fromSettings(record.get(), this);
    style.highContrast = m_container.read(highContrastModeProvider);
    style.adultMode = m_container.read(adultModeProvider);
    style.tileStyle = m_container.read(tileStyleProvider);
    style.ringColor = (style.highContrast ? AppPalette::highContrast : AppPalette::light).accent;
    if (m_pictogramScaleOverride)
        style.pictogramScale = *m_pictogramScaleOverride;
    style.defaultTextScale = m_defaultTextScale;
    style.defaultImageScale = m_defaultImageScale;
    style.defaultDisplayMode = m_defaultDisplayMode;
    style.editMode = m_editMode;
    return style;
}

// Gives no box when the source is gone (a shared one can be destroyed before the tile), when the
// camera icon is shown, when no image is renderable or when the box comes out empty. A returned
// box therefore also proves m_source non-null, which resolvedPicture() and showPicture() rely on.
std::optional<QSize> WordTile::pictureBox() const
{
    if (!m_source || showsCameraIcon(m_tile) ||
        !hasRenderableImage(m_tile, renderablePictureInputs(m_container, m_idMapReady)))
        return std::nullopt;
    const QSize box = tilePictureBoxSize(tileRect(), m_tile, true, paintStyle(), devicePixelRatioF());
    if (box.isEmpty())
        return std::nullopt;
    return box;
}

ResolvedTilePicture WordTile::resolvedPicture() const
{
    ResolvedTilePicture resolved;
    // Reported apart from the picture, so the painter can tell a tile without an image from one
    // whose picture has not arrived yet.
    resolved.renderable = hasRenderableImage(m_tile, renderablePictureInputs(m_container, m_idMapReady));
    if (const std::optional<QSize> box = pictureBox())
        resolved.picture = m_source->picture(m_tile, *box, TileAnimationContext::boardCell);
    return resolved;
}

void WordTile::showPicture()
{
    if (const std::optional<QSize> box = pictureBox())
        m_source->show(m_tile, *box, TileAnimationContext::boardCell);
}

void WordTile::refresh()
{
    showPicture();
    update();
}

// Progress 0 gives 1.0 and progress 1 gives 0.95. The curve is applied here, not in the animation,
// so m_pressProgress stays linear and runPress() can measure the distance left from it.
double WordTile::pressScale() const
{
    return 1.0 - (1.0 - kPressedScale) * kEaseInOut.transform(std::clamp(m_pressProgress, 0.0, 1.0));
}

QSize WordTile::sizeHint() const
{
    return QSize(120 + 2 * kRingMargin, 120 + 2 * kRingMargin);
}

void WordTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TilePaintState state;
    state.pressed = m_isPressed && !m_editMode;
    state.pressScale = pressScale();
    paintTile(painter, tileRect(), m_tile, resolvedPicture(), paintStyle(), state);
}

// Runs from the present progress, so a quick release turns round without a jump. The time shrinks
// with the distance: released at progress 0.4, the way back takes 100 * 0.4 = 40 ms. At least 1 ms
// is set, so a tiny distance does not round to a zero duration.
void WordTile::runPress(bool forward)
{
    const double target = forward ? 1.0 : 0.0;
    m_press->stop();
    const double distance = std::abs(target - m_pressProgress);
    if (distance <= 0)
        return;
    m_press->setStartValue(m_pressProgress);
    m_press->setEndValue(target);
    m_press->setDuration(std::max(1, int(std::lround(kPressMs * distance))));
    m_press->start();
}

void WordTile::tapDown()
{
    runPress(true);
    if (!m_editMode) {
        // A delay still running from the previous tap would otherwise clear the ring in the middle
        // of this press.
        m_ringClear->stop();
        m_isPressed = true;
        update();
    }
}

void WordTile::tapUp()
{
    // The shrink is undone in both modes, but the ring, the tap count and the playback belong to
    // use mode.
    runPress(false);
    if (m_editMode) {
        emit editRequested();
        return;
    }
    m_ringClear->start();
    ++m_tapCount;
    if (m_source)
        m_source->playOnce(m_tile, TileAnimationContext::boardCell);
    // Emitted last, after the tile's own state is settled, so listeners already see the new
    // tapCount().
    emit tapped();
}

// Unlike tapUp(), removes the ring at once instead of letting it linger, as no tap took place.
void WordTile::tapCancel()
{
    runPress(false);
    m_ringClear->stop();
    m_isPressed = false;
    update();
}

void WordTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_tracking = true;
    m_pressPos = event->position();
    tapDown();
}

void WordTile::mouseMoveEvent(QMouseEvent *event)
{
    // A drag is no tap.
    if (m_tracking && (event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // With tracking off, the later release is ignored and further moves cannot cancel a second
        // time.
        m_tracking = false;
        tapCancel();
    }
}

void WordTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    m_tracking = false;
    // Tested against the whole widget, so a release in the ring margin still counts as a tap.
    if (rect().contains(event->position().toPoint()))
        tapUp();
    else
        tapCancel();
}

void WordTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

void WordTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size means a new picture box, which the source must be told of; Qt schedules the
    // repaint for a resize itself.
    showPicture();
}

} // namespace kivoru
