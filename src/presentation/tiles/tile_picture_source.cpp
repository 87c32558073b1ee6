#include "presentation/tiles/tile_picture_source.h"

#include "core/thread_handoff.h"
#include "data/providers/picture_providers.h"
#include "data/providers/reduce_motion_provider.h"
#include "data/services/animated_pictograms.h"
#include "data/services/kivoru_id_map.h"
#include "domain/colors/tile_color_resolver.h"
#include "platform/app_directories.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <array>
#include <list>

namespace kivoru {

// ---- placeholders

QColor tilePlaceholderColor(const TileEntity &tile)
{
    const Argb text = TileColorResolver::categoryColorsFor(tile, false).text;
    QColor color = QColor::fromRgba(text);
    color.setAlpha(128);
    return color;
}

namespace {

// Outlined picture and folder icons on a 24-unit grid (the outlined icons of the toolkit).
QPainterPath pictureIconPath()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    QPainterPath inner;
    inner.addRect(QRectF(5, 5, 14, 14));
    QPainterPath path = frame.subtracted(inner);
    QPainterPath hills;
    hills.moveTo(6, 17);
    hills.lineTo(9, 13.14);
    hills.lineTo(11.14, 15.73);
    hills.lineTo(14.14, 11.86);
    hills.lineTo(18, 17);
    hills.closeSubpath();
    path.addPath(hills);
    return path;
}

QPainterPath folderIconPath()
{
    QPainterPath outer;
    outer.moveTo(4, 4);
    outer.lineTo(10, 4);
    outer.lineTo(12, 6);
    outer.lineTo(20, 6);
    outer.quadTo(22, 6, 22, 8);
    outer.lineTo(22, 18);
    outer.quadTo(22, 20, 20, 20);
    outer.lineTo(4, 20);
    outer.quadTo(2, 20, 2, 18);
    outer.lineTo(2, 6);
    outer.quadTo(2, 4, 4, 4);
    outer.closeSubpath();
    QPainterPath inner;
    inner.moveTo(4, 6);
    inner.lineTo(9.17, 6);
    inner.lineTo(11.17, 8);
    inner.lineTo(20, 8);
    inner.lineTo(20, 18);
    inner.lineTo(4, 18);
    inner.closeSubpath();
    return outer.subtracted(inner);
}

} // namespace

void paintTilePlaceholder(QPainter &painter, const QRectF &box, TilePictureKind kind, const QColor &color)
{
    if (kind != TilePictureKind::placeholderPicture && kind != TilePictureKind::placeholderFolder)
        return;
    const double side = std::min({kTilePlaceholderIconSize, box.width(), box.height()});
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24, side / 24);
    painter.fillPath(kind == TilePictureKind::placeholderFolder ? folderIconPath() : pictureIconPath(), color);
    painter.restore();
}

void paintTilePicture(QPainter &painter, const QRectF &box, const TilePicture &picture)
{
    if (picture.kind != TilePictureKind::picture || picture.image.isNull()) {
        paintTilePlaceholder(painter, box, picture.kind, picture.placeholderColor);
        return;
    }
    // Contain: the whole picture, proportions kept, centred.
    const QSizeF source = picture.image.size();
    const QSizeF fitted = source.scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture.image);
    painter.restore();
}

// ---- references

std::optional<QString> ownPictureFile(const QString &imagePath)
{
    if (imagePath.isEmpty())
        return std::nullopt;
    const QString base = QDir::cleanPath(appDataDirectory());
    const QString joined =
        QDir::cleanPath(QDir::isAbsolutePath(imagePath) ? imagePath : base + QLatin1Char('/') + imagePath);
    if (!joined.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return joined;
}

namespace {

WebPictureAccess &webAccessSlot()
{
    static WebPictureAccess access = mediaStorageWebPictureAccess();
    return access;
}

struct ThumbHintStore {
    std::list<std::pair<QString, QString>> entries; // oldest first
    QHash<QString, std::list<std::pair<QString, QString>>::iterator> index;
};

ThumbHintStore &thumbHints()
{
    static ThumbHintStore store;
    return store;
}

} // namespace

const WebPictureAccess &webPictureAccess()
{
    return webAccessSlot();
}
void setWebPictureAccess(WebPictureAccess access)
{
    webAccessSlot() = std::move(access);
}

void PixabayThumbHints::registerThumbHint(const QString &id, const QString &url)
{
    ThumbHintStore &store = thumbHints();
    if (auto found = store.index.find(id); found != store.index.end()) {
        store.entries.erase(*found);
        store.index.erase(found);
    }
    store.entries.emplace_back(id, url);
    store.index.insert(id, std::prev(store.entries.end()));
    while (store.entries.size() > static_cast<size_t>(kCapacity)) {
        store.index.remove(store.entries.front().first);
        store.entries.pop_front();
    }
}

std::optional<QString> PixabayThumbHints::thumbHintFor(const QString &id)
{
    const ThumbHintStore &store = thumbHints();
    if (auto found = store.index.constFind(id); found != store.index.constEnd())
        return (*found)->second;
    return std::nullopt;
}

int PixabayThumbHints::count()
{
    return static_cast<int>(thumbHints().entries.size());
}

QStringList PixabayThumbHints::ids()
{
    QStringList ids;
    for (const auto &[id, url] : thumbHints().entries)
        ids.append(id);
    return ids;
}

void PixabayThumbHints::clear()
{
    thumbHints().entries.clear();
    thumbHints().index.clear();
}

// ---- the source

namespace {

enum class WebState { waiting, ready, failed };

} // namespace

struct TilePictureSource::Impl {
    // The clip of a tile in one place.
    struct ClipState {
        TileAnimationPlayback playback = TileAnimationPlayback::still;
        std::unique_ptr<PlayOnceAnimation> playOnce;
        // The looping clip: its bytes, then the movie reading them (destroyed first).
        std::unique_ptr<QBuffer> loopBytes;
        std::unique_ptr<QMovie> loop;
        QSize loopSource;   // the clip's own frame size
        QSize box;          // the box the place draws the clip in
        int loopTicket = 0; // raised to drop a load under way
        bool loopLoading = false;
        bool loopFailed = false; // the clip could not be read: the poster, without retrying

        void stopLoop()
        {
            ++loopTicket;
            loop.reset();
            loopBytes.reset();
            loopLoading = false;
            loopFailed = false;
        }
        void stop()
        {
            if (playOnce)
                playOnce->stop();
            stopLoop();
        }
    };

    struct TileState {
        TileEntity tile;
        // The catalogue resolution watched for the tile.
        std::optional<CatalogImageKey> catalogKey;
        ProviderSubscription catalogWatch;
        AsyncValue<std::optional<ResolvedCatalogImage>> resolution;
        // The web picture being made available.
        QString webId;
        WebState webState = WebState::waiting;
        int webTicket = 0;
        // The clip, played apart in each place the tile is shown: a board shares its source
        // between the grid and the reading line, and a tile looping in its cell must neither
        // stop nor be stopped by its chip playing once.
        std::optional<int> clipId;
        std::array<ClipState, 3> clips;
        // Kept on screen while the next picture of the tile is decoded.
        QImage lastImage;

        ClipState &clipIn(TileAnimationContext context) { return clips[static_cast<size_t>(context)]; }
        void stopClips()
        {
            for (ClipState &clip : clips)
                clip.stop();
        }
    };

    ProviderContainer *container = nullptr;
    QHash<QString, std::shared_ptr<TileState>> tiles;
    // Cache key text -> tiles waiting for it.
    QHash<QString, QSet<QString>> waiting;
    ProviderSubscription reduceMotionWatch;
    bool reduceMotion = false;
    PlayOnceAnimation::FrameWait frameWait;
};

TilePictureSource::TilePictureSource(ProviderContainer &container, TilePictureCache *cache, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>()), m_cache(cache ? cache : &TilePictureCache::shared())
{
    d->container = &container;
    d->reduceMotion = container.read(reduceMotionProvider);
    d->reduceMotionWatch = container.listen(reduceMotionProvider, [this](const auto &, const auto &next) {
        d->reduceMotion = next;
        for (auto it = d->tiles.begin(); it != d->tiles.end(); ++it) {
            if (it.value()->tile.imageSource != ImageSource::animation)
                continue;
            it.value()->stopClips();
            emit pictureChanged(it.key());
        }
    });
    connect(m_cache, &TilePictureCache::pictureChanged, this, [this](const QString &keyText) {
        const QSet<QString> tileKeys = d->waiting.take(keyText);
        for (const QString &tileKey : tileKeys)
            emit pictureChanged(tileKey);
    });
}

TilePictureSource::~TilePictureSource()
{
    // Subscriptions close before the states go; running clips end with their owners.
    for (const auto &state : std::as_const(d->tiles)) {
        state->webTicket = -1;
        state->catalogWatch.close();
    }
    d->reduceMotionWatch.close();
}

QString TilePictureSource::keyOf(const TileEntity &tile)
{
    return tile.id;
}

void TilePictureSource::setFrameWait(PlayOnceAnimation::FrameWait wait)
{
    d->frameWait = std::move(wait);
    for (const auto &state : std::as_const(d->tiles))
        for (Impl::ClipState &clip : state->clips)
            if (clip.playOnce && d->frameWait)
                clip.playOnce->setFrameWait(d->frameWait);
}

TileAnimationPlayback TilePictureSource::effectivePlayback(const TileEntity &tile, TileAnimationContext context) const
{
    if (d->reduceMotion)
        return TileAnimationPlayback::still;
    return resolveTileAnimationPlayback(tile, context);
}

void TilePictureSource::release(const QString &tileKey)
{
    if (auto state = d->tiles.take(tileKey)) {
        state->webTicket = -1;
        state->catalogWatch.close();
        state->stopClips();
    }
}

namespace {

std::optional<int> clipIdOf(const TileEntity &tile)
{
    return effectiveKivoruId({.arasaacId = tile.arasaacId, .kivoruId = tile.kivoruId});
}

CatalogImageKey catalogKeyOf(const TileEntity &tile)
{
    return CatalogImageKey{
        .arasaacId = tile.arasaacId,
        .conceptId = tile.conceptId,
        .kivoruId = tile.kivoruId,
        .imagePath = tile.imagePath,
        .imagePinned = tile.imagePinned || tile.imageSource != ImageSource::arasaac,
    };
}

} // namespace

void TilePictureSource::playOnce(const TileEntity &tile, TileAnimationContext context)
{
    if (tile.imageSource != ImageSource::animation)
        return;
    if (effectivePlayback(tile, context) != TileAnimationPlayback::playOnce)
        return;
    const std::optional<int> clip = clipIdOf(tile);
    if (!clip)
        return;
    const QString key = keyOf(tile);
    std::shared_ptr<Impl::TileState> &state = d->tiles[key];
    if (!state)
        state = std::make_shared<Impl::TileState>();
    if (state->clipId != clip || state->tile.imageSource != tile.imageSource) {
        // Another clip than the one last drawn: what played of the old one goes.
        state->stopClips();
        state->tile = tile;
        state->clipId = clip;
    }
    Impl::ClipState &clipState = state->clipIn(context);
    clipState.playback = TileAnimationPlayback::playOnce;
    if (!clipState.playOnce) {
        clipState.playOnce = std::make_unique<PlayOnceAnimation>();
        if (d->frameWait)
            clipState.playOnce->setFrameWait(d->frameWait);
        connect(clipState.playOnce.get(), &PlayOnceAnimation::frameChanged, this,
                [this, key] { emit pictureChanged(key); });
    }
    clipState.playOnce->start(animationAssetPath(*clip), clipState.box);
}

TilePicture TilePictureSource::picture(const TileEntity &tile, QSize box, TileAnimationContext context)
{
    return resolve(tile, box, context, std::nullopt);
}

TilePicture TilePictureSource::cataloguePicture(const TileEntity &tile, QSize box, TilePictureKind fallback)
{
    return resolve(tile, box, TileAnimationContext::still, fallback);
}

TilePicture TilePictureSource::resolve(const TileEntity &tile, QSize box, TileAnimationContext context,
                                       std::optional<TilePictureKind> catalogueOnly)
{
    const QString key = keyOf(tile);
    std::shared_ptr<Impl::TileState> &slot = d->tiles[key];
    if (!slot)
        slot = std::make_shared<Impl::TileState>();
    const std::shared_ptr<Impl::TileState> state = slot;
    const bool clipChanged = state->tile.kivoruId != tile.kivoruId || state->tile.arasaacId != tile.arasaacId ||
                             state->tile.imageSource != tile.imageSource;
    state->tile = tile;

    TilePicture result;
    result.placeholderColor = tilePlaceholderColor(tile);
    const TilePicture placeholder{TilePictureKind::placeholderPicture, {}, result.placeholderColor, false};

    // A picture from the cache, waiting for it (and keeping the last one) while it loads.
    const auto fromCache = [&](const PictureKey &picture) -> std::optional<TilePicture> {
        const DecodedPicture decoded = m_cache->picture(picture, box);
        if (decoded.status == PictureStatus::ready) {
            state->lastImage = decoded.image;
            return TilePicture{TilePictureKind::picture, decoded.image, result.placeholderColor, false};
        }
        if (decoded.status == PictureStatus::loading) {
            d->waiting[picture.text()].insert(key);
            TilePicture loading{TilePictureKind::empty, {}, result.placeholderColor, true};
            if (!state->lastImage.isNull()) {
                loading.kind = TilePictureKind::picture;
                loading.image = state->lastImage;
            }
            return loading;
        }
        return std::nullopt; // failed
    };

    // The catalogue picture of the tile's key, else `fallback`.
    const auto catalogue = [&](const TilePicture &fallback) -> TilePicture {
        const CatalogImageKey catalogKey = catalogKeyOf(tile);
        if (state->catalogKey != catalogKey) {
            state->catalogKey = catalogKey;
            state->resolution = {};
            QPointer<TilePictureSource> self(this);
            std::weak_ptr<Impl::TileState> weakState = state;
            state->catalogWatch = d->container->listen(
                catalogImageResolutionProvider(catalogKey),
                [self, weakState, key](const auto &, const AsyncValue<std::optional<ResolvedCatalogImage>> &next) {
                    const auto current = weakState.lock();
                    if (!self || !current)
                        return;
                    current->resolution = next;
                    emit self->pictureChanged(key);
                },
                true);
        }
        if (state->resolution.isLoading()) {
            TilePicture loading = fallback;
            loading.pending = true;
            return loading;
        }
        const std::optional<ResolvedCatalogImage> resolved = state->resolution.valueOr(std::nullopt);
        if (!resolved)
            return fallback;
        const PictureKey picture{resolved->location == CatalogImageLocation::asset ? PictureOrigin::asset
                                                                                   : PictureOrigin::file,
                                 resolved->path};
        if (std::optional<TilePicture> shown = fromCache(picture)) {
            if (shown->kind == TilePictureKind::empty)
                shown->kind = fallback.kind;
            return *shown;
        }
        return fallback;
    };

    if (catalogueOnly)
        return catalogue(TilePicture{*catalogueOnly, {}, result.placeholderColor, false});

    switch (tile.imageSource) {
    case ImageSource::animation: {
        const std::optional<int> clip = clipIdOf(tile);
        if (clipChanged || state->clipId != clip) {
            state->stopClips();
            state->clipId = clip;
        }
        if (!clip)
            return placeholder;
        Impl::ClipState &clipState = state->clipIn(context);
        const TileAnimationPlayback playback = effectivePlayback(tile, context);
        if (playback != clipState.playback) {
            if (playback != TileAnimationPlayback::playOnce && clipState.playOnce)
                clipState.playOnce->stop();
            if (playback != TileAnimationPlayback::loop)
                clipState.stopLoop();
            clipState.playback = playback;
        }
        clipState.box = box;
        const auto poster = [&]() -> TilePicture {
            if (std::optional<TilePicture> shown = fromCache({PictureOrigin::asset, animationPosterPath(*clip)}))
                return *shown;
            return catalogue(placeholder);
        };
        if (playback == TileAnimationPlayback::loop) {
            std::shared_ptr<const AssetBundle> bundle = AssetBundle::instance();
            if (!bundle)
                clipState.loopFailed = true;
            if (!clipState.loop && !clipState.loopLoading && !clipState.loopFailed) {
                // The clip's bytes are read away from the interface thread; the poster shows
                // until the movie has its first frame.
                clipState.loopLoading = true;
                const int ticket = ++clipState.loopTicket;
                auto *watcher = new QFutureWatcher<QByteArray>(this);
                std::weak_ptr<Impl::TileState> weakState = state;
                connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, weakState, context, ticket, key] {
                    watcher->deleteLater();
                    markHandoffReceived();
                    const auto current = weakState.lock();
                    if (!current)
                        return;
                    Impl::ClipState &loading = current->clipIn(context);
                    if (loading.loopTicket != ticket)
                        return;
                    loading.loopLoading = false;
                    QByteArray bytes;
                    try {
                        bytes = watcher->result();
                    } catch (const std::exception &) {
                        bytes.clear();
                    }
                    auto buffer = std::make_unique<QBuffer>();
                    buffer->setData(bytes);
                    buffer->open(QIODevice::ReadOnly);
                    const QSize source = QImageReader(buffer.get()).size();
                    buffer->seek(0);
                    auto movie = std::make_unique<QMovie>(buffer.get());
                    movie->setCacheMode(QMovie::CacheNone);
                    if (bytes.isEmpty() || !movie->isValid()) {
                        loading.loopFailed = true;
                        emit pictureChanged(key);
                        return;
                    }
                    loading.loopSource = source;
                    if (const QSize fitted = containSize(source, loading.box); fitted.isValid())
                        movie->setScaledSize(fitted);
                    connect(movie.get(), &QMovie::frameChanged, this, [this, key] { emit pictureChanged(key); });
                    loading.loopBytes = std::move(buffer);
                    loading.loop = std::move(movie);
                    loading.loop->start();
                    emit pictureChanged(key);
                });
                watcher->setFuture(loadAssetAsync(bundle, animationAssetPath(*clip)));
            }
            if (clipState.loop) {
                // The movie follows the box: frames are decoded at the size they are drawn.
                const QSize fitted = containSize(clipState.loopSource, box);
                if (fitted.isValid() && clipState.loop->scaledSize() != fitted)
                    clipState.loop->setScaledSize(fitted);
                const QImage frame = clipState.loop->currentImage();
                if (!frame.isNull())
                    return TilePicture{TilePictureKind::picture, frame, result.placeholderColor, false};
            }
            TilePicture still = poster();
            still.pending = still.pending || clipState.loopLoading;
            return still;
        }
        if (playback == TileAnimationPlayback::playOnce && clipState.playOnce && !clipState.playOnce->frame().isNull())
            return TilePicture{TilePictureKind::picture, clipState.playOnce->frame(), result.placeholderColor, false};
        return poster();
    }
    case ImageSource::arasaac:
        return catalogue(TilePicture{TilePictureKind::placeholderPicture, {}, result.placeholderColor, false});
    case ImageSource::pixabay:
    case ImageSource::custom:
    case ImageSource::aiGenerated:
        break;
    }

    if (tile.imagePath.isEmpty()) {
        return TilePicture{tile.tileShape == TileShape::folder ? TilePictureKind::placeholderFolder
                                                               : TilePictureKind::placeholderPicture,
                           {},
                           result.placeholderColor,
                           false};
    }

    if (tile.imageSource == ImageSource::pixabay) {
        const std::optional<QString> id = pixabayIdFromPath(tile.imagePath);
        if (!id)
            return placeholder;
        if (state->webId != *id) {
            state->webId = *id;
            state->webState = WebState::waiting;
            const int ticket = ++state->webTicket;
            const WebPictureAccess access = webPictureAccess();
            QPointer<TilePictureSource> self(this);
            std::weak_ptr<Impl::TileState> weakState = state;
            [](QPointer<TilePictureSource> self, std::weak_ptr<Impl::TileState> weakState, int ticket,
               WebPictureAccess access, QString id, QString key) -> QCoro::Task<> {
                bool ready = false;
                try {
                    if (access.pendingSaveFor) {
                        QCoro::Task<> saving = access.pendingSaveFor(id);
                        co_await saving;
                    }
                    if (access.ensurePixabayImage) {
                        QCoro::Task<bool> ensuring = access.ensurePixabayImage(id);
                        ready = co_await ensuring;
                    }
                } catch (const std::exception &) {
                    ready = false;
                }
                const auto current = weakState.lock();
                if (!self || !current || current->webTicket != ticket)
                    co_return;
                current->webState = ready ? WebState::ready : WebState::failed;
                emit self->pictureChanged(key);
            }(self, weakState, ticket, access, *id, key);
        }
        if (state->webState == WebState::ready && webPictureAccess().cachedFilePath) {
            if (std::optional<TilePicture> shown =
                    fromCache({PictureOrigin::file, webPictureAccess().cachedFilePath(*id)}))
                return shown->kind == TilePictureKind::empty ? placeholder : *shown;
            return placeholder;
        }
        if (const std::optional<QString> thumb = PixabayThumbHints::thumbHintFor(*id)) {
            if (std::optional<TilePicture> shown = fromCache({PictureOrigin::web, *thumb})) {
                if (shown->kind == TilePictureKind::empty)
                    shown->kind = TilePictureKind::placeholderPicture;
                shown->pending = shown->pending || state->webState == WebState::waiting;
                return *shown;
            }
        }
        TilePicture waitingPlaceholder = placeholder;
        waitingPlaceholder.pending = state->webState == WebState::waiting;
        return waitingPlaceholder;
    }

    // Own pictures (custom and AI), below the application data directory.
    const std::optional<QString> file = ownPictureFile(tile.imagePath);
    if (!file)
        return placeholder;
    if (std::optional<TilePicture> shown = fromCache({PictureOrigin::file, *file}))
        return *shown;
    return placeholder;
}

} // namespace kivoru
