/*
 * Shows a tile's picture in a widget and keeps it current as its source delivers. TilePictureView
 * does the shared work: refresh() calls showAt() to tell the source what is wanted at which size,
 * then current() to read what it has, and repaints. The subclasses supply those two calls for
 * board tiles, catalogue tiles and web pictures. Each subclass constructor sets the watched key
 * and calls refresh() itself, since virtual calls made from the base constructor would not reach
 * it.
 */
#include "presentation/tiles/tile_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <utility>

namespace kivoru {

TilePictureView::TilePictureView(ProviderContainer &container, TilePictureSource *shared, QWidget *parent)
    : QWidget(parent)
{
    // Without a shared source the view creates and owns one. A shared source belongs to someone
    // else and has to outlive its use here.
    if (!shared) {
        m_own = std::make_unique<TilePictureSource>(container);
        shared = m_own.get();
    }
    m_source = shared;
    connect(m_source, &TilePictureSource::pictureChanged, this, [this](const QString &key) {
        // A source can serve many views, so changes to other keys are ignored. For its own key the
        // view only reads the new picture and does not ask for it again.
        if (key != m_key)
            return;
        take(current(boxInDevicePixels()));
        update();
    });
}

TilePictureView::~TilePictureView() = default;

QSize TilePictureView::boxInDevicePixels() const
{
    const QSizeF logical = contentsRect().size();
    const qreal ratio = devicePixelRatioF();
    // Pictures are requested in real screen pixels to stay sharp: a box of 100 by 60 at ratio 1.5
    // asks for 150 by 90.
    return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

void TilePictureView::take(const TilePicture &next)
{
    // The new picture is stored before the hook runs, so shownChanged() can compare the old one
    // with shown().
    const TilePicture before = std::exchange(m_shown, next);
    shownChanged(before);
}

void TilePictureView::refresh()
{
    const QSize box = boxInDevicePixels();
    // The request comes first, so that current() reads from a source that already knows this tile
    // and size.
    showAt(box);
    take(current(box));
    update();
}

void TilePictureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void TilePictureView::paintEvent(QPaintEvent *)
{
    // Set directly and not through take(): shownChanged() may call updateGeometry(), which should
    // not start from inside a paint.
    m_shown = current(boxInDevicePixels());
    QPainter painter(this);
    paintTilePicture(painter, QRectF(contentsRect()), m_shown);
}

// ---- TileImage

TileImage::TileImage(ProviderContainer &container, TileEntity tile, TileAnimationContext animationContext,
                     PlayTrigger *playTrigger, QWidget *parent, TilePictureSource *sharedSource)
    : TilePictureView(container, sharedSource, parent), m_tile(std::move(tile)), m_context(animationContext)
{
    // The key is set before refresh(), so a change reported during the request is already
    // recognised as this view's.
    watchKey(TilePictureSource::keyOf(m_tile));
    setPlayTrigger(playTrigger);
    refresh();
}

TileImage::~TileImage()
{
    // The connected lambda uses this object's tile and context, so it is cut off before those
    // members are destroyed.
    disconnect(m_triggerConnection);
    // Only a source of its own stops with the view; a shared one keeps serving the board.
}

void TileImage::setTile(TileEntity tile)
{
    m_tile = std::move(tile);
    watchKey(TilePictureSource::keyOf(m_tile));
    refresh();
}

void TileImage::setAnimationContext(TileAnimationContext context)
{
    m_context = context;
    refresh();
}

void TileImage::setPlayTrigger(PlayTrigger *trigger)
{
    // The old trigger is released first, so one trigger at most plays this tile; null leaves none.
    // The lambda reads the tile and context when it fires, so setTile() and setAnimationContext()
    // need not reconnect.
    disconnect(m_triggerConnection);
    m_trigger = trigger;
    if (trigger) {
        m_triggerConnection =
            connect(trigger, &PlayTrigger::changed, this, [this] { source().playOnce(m_tile, m_context); });
    }
}

void TileImage::showAt(QSize box)
{
    source().show(m_tile, box, m_context);
}

TilePicture TileImage::current(QSize box) const
{
    return source().picture(m_tile, box, m_context);
}

// ---- CatalogTileImage

CatalogTileImage::CatalogTileImage(ProviderContainer &container, TileEntity tile, TilePictureKind fallback,
                                   QWidget *parent, TilePictureSource *sharedSource)
    : TilePictureView(container, sharedSource, parent), m_tile(std::move(tile)), m_fallback(fallback)
{
    watchKey(TilePictureSource::keyOf(m_tile));
    refresh();
}

void CatalogTileImage::setTile(TileEntity tile)
{
    m_tile = std::move(tile);
    watchKey(TilePictureSource::keyOf(m_tile));
    // A new tile may have a different size hint even before its picture arrives.
    updateGeometry();
    refresh();
}

QSize CatalogTileImage::sizeHint() const
{
    // Without a placeholder, nothing to show is a box of size zero.
    if (m_fallback == TilePictureKind::empty && shown().kind == TilePictureKind::empty)
        return {0, 0};
    return TilePictureView::sizeHint();
}

void CatalogTileImage::showAt(QSize box)
{
    source().showCatalogue(m_tile, box, m_fallback);
}

TilePicture CatalogTileImage::current(QSize box) const
{
    return source().cataloguePicture(m_tile, box, m_fallback);
}

void CatalogTileImage::shownChanged(const TilePicture &before)
{
    // sizeHint() depends on the picture only through its being empty, so swapping one picture for
    // another causes no new layout.
    if ((before.kind == TilePictureKind::empty) != (shown().kind == TilePictureKind::empty))
        updateGeometry();
}

// ---- PixabayImage

namespace {

TileEntity webPictureTile(const QString &id)
{
    // The source works with tiles, so a bare id is wrapped in one. The id 42 becomes the tile id
    // pixabay:42, from which the key is then derived.
    TileEntity tile;
    tile.id = QStringLiteral("pixabay:") + id;
    tile.imageSource = ImageSource::pixabay;
    tile.imagePath = QStringLiteral("pixabay://") + id;
    return tile;
}

} // namespace

PixabayImage::PixabayImage(ProviderContainer &container, QString pixabayId, QColor placeholderColor, QWidget *parent,
                           TilePictureSource *sharedSource)
    : TilePictureView(container, sharedSource, parent), m_tile(webPictureTile(pixabayId)),
      m_placeholderColor(placeholderColor)
{
    watchKey(TilePictureSource::keyOf(m_tile));
    refresh();
}

void PixabayImage::setPixabayId(QString pixabayId)
{
    m_tile = webPictureTile(pixabayId);
    watchKey(TilePictureSource::keyOf(m_tile));
    refresh();
}

void PixabayImage::showAt(QSize box)
{
    source().show(m_tile, box, TileAnimationContext::still);
}

TilePicture PixabayImage::current(QSize box) const
{
    TilePicture picture = source().picture(m_tile, box, TileAnimationContext::still);
    // Set on each picture read, since both refresh() and paintEvent() replace the shown picture
    // with what this returns.
    picture.placeholderColor = m_placeholderColor;
    return picture;
}

} // namespace kivoru
