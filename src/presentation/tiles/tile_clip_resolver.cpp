/*
 * Keeps a separate player state for each place a clip is shown in, and frame() picks the picture
 * to draw from it. show() sets how a place plays and how large its box is; for a loop it leads
 * through startLoop() to an asynchronous read that ends in loopRead(), where the movie is built
 * and started. With play-once, show() only sets the mode, and playOnce() starts the run. New
 * frames from either player go out through the one changed() signal. A ticket in each place ties a
 * finished read to the loop that asked for it.
 */
#include "presentation/tiles/tile_clip_resolver.h"

#include "data/services/animated_pictograms.h"
#include "platform/owned_task.h"
#include "presentation/tiles/tile_picture_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>

namespace kivoru {

struct TileClipResolver::Place {
    TileAnimationPlayback playback = TileAnimationPlayback::still;
    std::unique_ptr<PlayOnceAnimation> playOnce;
    // The looping clip: its bytes, then the movie reading them (destroyed first).
    std::unique_ptr<QBuffer> loopBytes;
    std::unique_ptr<QMovie> loop;
    QSize loopSource;   // the clip's own frame size
    QSize box;          // the box the place draws the clip in
    int loopTicket = 0; // raised to drop a read under way
    bool loopLoading = false;
    bool loopFailed = false; // the clip could not be read: the poster, without retrying

    // Raising the ticket makes loopRead() drop a read still under way. The movie goes before the
    // buffer because it reads from it. Clearing loopFailed means that a loop shown again after
    // another playback tries its clip once more.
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

TileClipResolver::TileClipResolver(int clipId, QObject *parent) : QObject(parent), m_clipId(clipId)
{
    for (std::unique_ptr<Place> &place : m_places)
        place = std::make_unique<Place>();
}

TileClipResolver::~TileClipResolver()
{
    stop();
}

TileClipResolver::Place &TileClipResolver::placeIn(TileAnimationContext context)
{
    // The enum value is the index: boardCell 0, readingLine 1, still 2, so a new context also
    // needs a larger m_places.
    return *m_places[static_cast<size_t>(context)];
}

const TileClipResolver::Place &TileClipResolver::placeIn(TileAnimationContext context) const
{
    return *m_places[static_cast<size_t>(context)];
}

void TileClipResolver::show(TileAnimationContext context, TileAnimationPlayback playback, QSize box)
{
    Place &place = placeIn(context);
    // A repeated call with the same playback leaves what is playing alone and only updates the
    // box.
    if (playback != place.playback) {
        if (playback != TileAnimationPlayback::playOnce && place.playOnce)
            place.playOnce->stop();
        if (playback != TileAnimationPlayback::loop)
            place.stopLoop();
        place.playback = playback;
    }
    place.box = box;
    if (playback != TileAnimationPlayback::loop)
        return;
    // At most one read runs for a place, and a failed one is not repeated while the place stays on
    // loop.
    if (!place.loop && !place.loopLoading && !place.loopFailed)
        startLoop(context);
    if (place.loop) {
        // The movie follows the box: frames are decoded at the size they are drawn.
        const QSize fitted = containSize(place.loopSource, box);
        if (fitted.isValid() && place.loop->scaledSize() != fitted)
            place.loop->setScaledSize(fitted);
    }
}

void TileClipResolver::startLoop(TileAnimationContext context)
{
    Place &place = placeIn(context);
    std::shared_ptr<const AssetBundle> bundle = AssetBundle::instance();
    if (!bundle) {
        place.loopFailed = true;
        return;
    }
    // The poster shows until the movie has its first frame.
    place.loopLoading = true;
    // A read started with ticket 3 is ignored if stopLoop() has raised the ticket to 4 by the time
    // its bytes arrive.
    const int ticket = ++place.loopTicket;
    continueWith(readClipAsset(std::move(bundle), animationAssetPath(m_clipId)), this,
                 [this, context, ticket](QByteArray bytes) { loopRead(context, ticket, bytes); });
}

void TileClipResolver::loopRead(TileAnimationContext context, int ticket, const QByteArray &bytes)
{
    Place &place = placeIn(context);
    if (place.loopTicket != ticket)
        return; // stopped while reading
    place.loopLoading = false;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    const QSize source = QImageReader(buffer.get()).size();
    // Reading the size may move the buffer's position, and the movie must start at the first byte.
    buffer->seek(0);
    auto movie = std::make_unique<QMovie>(buffer.get());
    movie->setCacheMode(QMovie::CacheNone);
    // On failure the local movie and buffer are destroyed on return, the movie first because it
    // was declared last.
    if (bytes.isEmpty() || !movie->isValid()) {
        place.loopFailed = true;
        emit changed();
        return;
    }
    place.loopSource = source;
    // show() stores the box even while the clip is loading, so this fits the latest box and not
    // the one from when the read began.
    if (const QSize fitted = containSize(source, place.box); fitted.isValid())
        movie->setScaledSize(fitted);
    // Connected before start(), so that the first frame is announced too.
    connect(movie.get(), &QMovie::frameChanged, this, &TileClipResolver::changed);
    // Moving the unique_ptr leaves the QBuffer at its address, so the movie's device pointer stays
    // valid.
    place.loopBytes = std::move(buffer);
    place.loop = std::move(movie);
    place.loop->start();
    emit changed();
}

void TileClipResolver::playOnce(TileAnimationContext context, const PlayOnceAnimation::FrameWait &wait)
{
    Place &place = placeIn(context);
    // frame() chooses its player by this field, so it must say playOnce before the run's first
    // frame arrives.
    place.playback = TileAnimationPlayback::playOnce;
    if (!place.playOnce) {
        place.playOnce = std::make_unique<PlayOnceAnimation>();
        // An empty wait is not passed on, which leaves the new animation its own default. For an
        // animation that already exists, setFrameWait() is the way to change it.
        if (wait)
            place.playOnce->setFrameWait(wait);
        connect(place.playOnce.get(), &PlayOnceAnimation::frameChanged, this, &TileClipResolver::changed);
    }
    place.playOnce->start(animationAssetPath(m_clipId), place.box);
}

void TileClipResolver::setFrameWait(const PlayOnceAnimation::FrameWait &wait)
{
    for (const std::unique_ptr<Place> &place : m_places)
        if (place->playOnce && wait)
            place->playOnce->setFrameWait(wait);
}

void TileClipResolver::stop()
{
    for (const std::unique_ptr<Place> &place : m_places)
        place->stop();
}

QImage TileClipResolver::frame(TileAnimationContext context) const
{
    const Place &place = placeIn(context);
    // The image is null while the clip is being read and after a failed read, and the caller then
    // shows the poster.
    if (place.playback == TileAnimationPlayback::loop)
        return place.loop ? place.loop->currentImage() : QImage();
    if (place.playback == TileAnimationPlayback::playOnce && place.playOnce)
        return place.playOnce->frame();
    return {};
}

bool TileClipResolver::isLoading(TileAnimationContext context) const
{
    return placeIn(context).loopLoading;
}

} // namespace kivoru
