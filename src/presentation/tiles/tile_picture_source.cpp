/*
 * Keeps one state per tile id and runs the same Composer for loading and for painting. Showing a
 * tile records its place and calls drive, which composes each remembered place to collect in Wants
 * what is not loaded, starts that, and goes round again when something ended at once. Painting
 * composes a single place and drops the Wants. Arrivals from the cache, the catalogue, a web
 * picture or a clip return through advance, which drives the tile again and emits pictureChanged.
 * These callbacks carry the tile key, not the state, so they do not keep a released tile alive.
 */
#include "presentation/tiles/tile_picture_source.h"

#include "data/providers/reduce_motion_provider.h"
#include "data/services/animated_pictograms.h"
#include "data/services/kivoru_id_map.h"
#include "presentation/tiles/catalogue_picture_resolver.h"
#include "presentation/tiles/tile_clip_resolver.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kivoru {

namespace {

// Places remembered per tile: a cell, a band cell, a chip and a catalogue view, and a few
// boxes left behind by a resize.
constexpr std::size_t kPlacesKeptPerTile = 6;
// Rounds of starting what a tile waits for, when one wait ends at once and the next follows.
constexpr int kDriveRounds = 4;

std::optional<int> clipIdOf(const TileEntity &tile)
{
    return effectiveKivoruId({.arasaacId = tile.arasaacId, .kivoruId = tile.kivoruId});
}

} // namespace

// Where a tile is shown: its box in device pixels, the place that decides how a clip plays,
// and, for the catalogue views, the picture kind shown without a catalogue picture.
struct TilePictureSource::Place {
    TileAnimationContext context = TileAnimationContext::boardCell;
    QSize box;
    std::optional<TilePictureKind> catalogueOnly;
    // Equality covers all three fields, so one context at two box sizes counts as two places.
    friend bool operator==(const Place &, const Place &) = default;
};

// What a composed picture still waits for.
struct TilePictureSource::Wants {
    // Gathered over all places of a tile, so a pair can appear twice, for instance when two
    // contexts use the same box. The cache decodes it once and the waiting set holds the tile key
    // once.
    std::vector<std::pair<PictureKey, QSize>> pictures;
    // One key, like the one web id below, is enough for all places, since both derive from the
    // tile and not from its box or context.
    std::optional<CatalogImageKey> catalogue;
    std::optional<QString> webId;
    // The picture the cache last had ready: kept on screen while the tile's next one decodes.
    QImage cached;
};

struct TilePictureSource::TileState {
    TileEntity tile;
    std::vector<Place> places; // the newest last
    CataloguePictureResolver catalogue;
    std::unique_ptr<WebPictureResolver> web;
    std::unique_ptr<TileClipResolver> clip;
    // Can come from any place of the tile, so its size may differ from the box that borrows it. It
    // also stays when the tile gets another picture, until that one is ready.
    QImage lastImage;
    bool driving = false;
    bool again = false;
};

struct TilePictureSource::Impl {
    ProviderContainer *container = nullptr;
    // Shared pointers, so that a state being driven lives on if its tile is released meanwhile.
    QHash<QString, std::shared_ptr<TileState>> tiles;
    // Cache key text -> tiles waiting for it.
    QHash<QString, QSet<QString>> waiting;
    ProviderSubscription reduceMotionWatch;
    bool reduceMotion = false;
    PlayOnceAnimation::FrameWait frameWait;
};

// The cache is not owned: one that is passed in has to outlive the source.
TilePictureSource::TilePictureSource(ProviderContainer &container, TilePictureCache *cache, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>()), m_cache(cache ? cache : &TilePictureCache::shared())
{
    d->container = &container;
    d->reduceMotion = container.read(reduceMotionProvider);
    d->reduceMotionWatch = container.listen(reduceMotionProvider, [this](const auto &, const auto &next) {
        d->reduceMotion = next;
        // Loops over a copy, because a view that reacts to pictureChanged may call show() or
        // release() and so change d->tiles. The new setting is stored before the loop, since drive
        // reads it through effectivePlayback.
        const auto states = d->tiles;
        for (auto it = states.begin(); it != states.end(); ++it) {
            if (it.value()->tile.imageSource != ImageSource::animation)
                continue;
            if (it.value()->clip)
                it.value()->clip->stop();
            drive(it.value(), it.key());
            emit pictureChanged(it.key());
        }
    });
    connect(m_cache, &TilePictureCache::pictureChanged, this, [this](const QString &keyText) {
        // The set is taken out before any tile advances. The signal names a picture, not a size:
        // when 64x64 is done and a tile still waits for 128x128, advance registers it again under
        // the same text, and that new entry must survive for the next signal.
        const QSet<QString> tileKeys = d->waiting.take(keyText);
        for (const QString &tileKey : tileKeys)
            advance(tileKey);
    });
}

TilePictureSource::~TilePictureSource()
{
    // The states go first: their subscriptions close, their waits are dropped, their clips stop.
    d->tiles.clear();
    d->reduceMotionWatch.close();
}

QString TilePictureSource::keyOf(const TileEntity &tile)
{
    return tile.id;
}

// Clips that exist get the wait here; playOnce also hands it over with each play.
void TilePictureSource::setFrameWait(PlayOnceAnimation::FrameWait wait)
{
    d->frameWait = std::move(wait);
    for (const auto &state : std::as_const(d->tiles))
        if (state->clip)
            state->clip->setFrameWait(d->frameWait);
}

TileAnimationPlayback TilePictureSource::effectivePlayback(const TileEntity &tile, TileAnimationContext context) const
{
    if (d->reduceMotion)
        return TileAnimationPlayback::still;
    return resolveTileAnimationPlayback(tile, context);
}

// The tile's key may remain in waiting until that picture arrives. advance then finds no state and
// only emits the signal.
void TilePictureSource::release(const QString &tileKey)
{
    d->tiles.remove(tileKey);
}

void TilePictureSource::makeClip(TileState &state, const QString &key, int clipId)
{
    state.clip = std::make_unique<TileClipResolver>(clipId);
    connect(state.clip.get(), &TileClipResolver::changed, this, [this, key] { advance(key); });
}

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
    // A tap can come before the first show(), so the state may be made here. It has no places yet,
    // so drive has nothing to compose for it until showIn adds one.
    std::shared_ptr<TileState> &state = d->tiles[key];
    if (!state)
        state = std::make_shared<TileState>();
    if (!state->clip || state->clip->clipId() != *clip || state->tile.imageSource != tile.imageSource) {
        // Another clip than the one last shown: what played of the old one goes.
        makeClip(*state, key, *clip);
        state->tile = tile;
    }
    state->clip->playOnce(context, d->frameWait);
}

void TilePictureSource::show(const TileEntity &tile, QSize box, TileAnimationContext context)
{
    showIn(tile, Place{context, box, std::nullopt});
}

void TilePictureSource::showCatalogue(const TileEntity &tile, QSize box, TilePictureKind fallback)
{
    showIn(tile, Place{TileAnimationContext::still, box, fallback});
}

void TilePictureSource::showIn(const TileEntity &tile, const Place &place)
{
    const QString key = keyOf(tile);
    std::shared_ptr<TileState> &slot = d->tiles[key];
    if (!slot)
        slot = std::make_shared<TileState>();
    // A copy of the pointer instead of the reference into the hash: driving can lead to other
    // tiles being added or this one released, and either can invalidate the slot.
    const std::shared_ptr<TileState> state = slot;
    // The clip id derives from these two ids, so a change in them or in the source drops the clip.
    // Other changed fields leave it running.
    if (state->tile.kivoruId != tile.kivoruId || state->tile.arasaacId != tile.arasaacId ||
        state->tile.imageSource != tile.imageSource)
        state->clip.reset();
    state->tile = tile;
    // Showing a known place again moves it to the end instead of adding it twice. Each call adds
    // at most one place, so dropping one is enough: with six kept, a seventh distinct place pushes
    // out the oldest.
    std::erase(state->places, place);
    state->places.push_back(place);
    if (state->places.size() > kPlacesKeptPerTile)
        state->places.erase(state->places.begin());
    drive(state, key);
}

void TilePictureSource::advance(const QString &key)
{
    if (const std::shared_ptr<TileState> state = d->tiles.value(key))
        drive(state, key);
    emit pictureChanged(key);
}

void TilePictureSource::drive(const std::shared_ptr<TileState> &state, const QString &key)
{
    if (state->driving) {
        // A wait ended at once, inside the round under way: one more round follows.
        state->again = true;
        return;
    }
    state->driving = true;
    // For a new web tile, the first round makes the resolver and sets again. The second reads its
    // state; if the file is there but not decoded, the cache starts on it and answers loading,
    // which ends the loop. The limit stops a chain that keeps asking for more; the next show or
    // arrival drives the tile again.
    for (int round = 0; round < kDriveRounds; ++round) {
        state->again = false;
        followClip(*state, key);
        Wants wants;
        for (const Place &place : state->places)
            compose(state.get(), state->tile, place, wants);
        startWanted(*state, key, wants);
        if (!state->again)
            break;
    }
    state->driving = false;
}

void TilePictureSource::followClip(TileState &state, const QString &key)
{
    const TileEntity &tile = state.tile;
    const std::optional<int> clip = tile.imageSource == ImageSource::animation ? clipIdOf(tile) : std::optional<int>();
    if (!clip)
        return;
    // The clip of each place follows its newest box and its playback.
    std::array<std::optional<QSize>, 3> boxes;
    // Places run from oldest to newest, so a later box overwrites an earlier one of the same
    // context: 100x100 followed by 120x120 leaves 120x120. The context's value is the index, so it
    // must stay below the array's size.
    for (const Place &place : state.places)
        if (!place.catalogueOnly)
            boxes[static_cast<std::size_t>(place.context)] = place.box;
    // Catalogue-only places were skipped above, so a tile shown only in those views gets no clip
    // made here.
    const bool shown = std::any_of(boxes.begin(), boxes.end(), [](const auto &box) { return box.has_value(); });
    if (shown && (!state.clip || state.clip->clipId() != *clip))
        makeClip(state, key, *clip);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i])
            continue;
        const auto context = static_cast<TileAnimationContext>(i);
        state.clip->show(context, effectivePlayback(tile, context), *boxes[i]);
    }
}

void TilePictureSource::startWanted(TileState &state, const QString &key, Wants &wants)
{
    // Null means that no place had a ready picture this round. The older lastImage then stays, as
    // fromCache still needs it.
    if (!wants.cached.isNull())
        state.lastImage = std::move(wants.cached);
    if (wants.catalogue)
        state.catalogue.watch(*d->container, *wants.catalogue, [this, key] { advance(key); });
    // The signal is connected only after the resolver is made, so an end reached during
    // construction would go unheard; the extra round reads the state instead.
    if (wants.webId && (!state.web || state.web->id() != *wants.webId)) {
        state.web = std::make_unique<WebPictureResolver>(*wants.webId, webPictureAccess());
        connect(state.web.get(), &WebPictureResolver::changed, this, [this, key] { advance(key); });
        state.again = true; // it may have ended at once
    }
    // Composing only looked in the cache; this call starts the decode. An answer other than
    // loading brings no later signal to wait for, so another round has to pick it up.
    for (const auto &[picture, box] : wants.pictures) {
        if (m_cache->picture(picture, box).status == PictureStatus::loading)
            d->waiting[picture.text()].insert(key);
        else
            state.again = true; // already there, or refused at once
    }
}

TilePicture TilePictureSource::picture(const TileEntity &tile, QSize box, TileAnimationContext context) const
{
    Wants ignored;
    // The temporary shared pointer lives until the statement ends, which keeps the raw state
    // pointer valid throughout compose. It is null for a tile not shown yet, and compose handles
    // that.
    return compose(d->tiles.value(keyOf(tile)).get(), tile, Place{context, box, std::nullopt}, ignored);
}

TilePicture TilePictureSource::cataloguePicture(const TileEntity &tile, QSize box, TilePictureKind fallback) const
{
    Wants ignored;
    return compose(d->tiles.value(keyOf(tile)).get(), tile, Place{TileAnimationContext::still, box, fallback}, ignored);
}

// The picture of one place, put together from what is loaded; notes in `wants` what it still
// waits for.
struct TilePictureSource::Composer {
    const TilePictureSource &source;
    const TileState *state;
    const TileEntity &tile;
    const Place &place;
    Wants &wants;
    QColor colour;

    TilePicture placeholder() const { return TilePicture{TilePictureKind::placeholderPicture, {}, colour, false}; }

    TilePicture compose()
    {
        // Checked before the image source, so a tile with its own file or a clip still shows its
        // catalogue picture in these views.
        if (place.catalogueOnly)
            return catalogue(TilePicture{*place.catalogueOnly, {}, colour, false});
        switch (tile.imageSource) {
        case ImageSource::animation:
            return animation();
        case ImageSource::arasaac:
            return catalogue(placeholder());
        case ImageSource::pixabay:
        case ImageSource::custom:
        case ImageSource::aiGenerated:
            break;
        }
        if (tile.imagePath.isEmpty()) {
            const bool folder = tile.tileShape == TileShape::folder;
            return TilePicture{
                folder ? TilePictureKind::placeholderFolder : TilePictureKind::placeholderPicture, {}, colour, false};
        }
        if (tile.imageSource == ImageSource::pixabay)
            return webPicture();
        return ownPicture();
    }

    // A picture from the cache; while it loads, the tile's last picture (or nothing); none when
    // it failed.
    std::optional<TilePicture> fromCache(const PictureKey &picture)
    {
        const DecodedPicture decoded = source.m_cache->find(picture, place.box);
        if (decoded.status == PictureStatus::ready) {
            wants.cached = decoded.image;
            return TilePicture{TilePictureKind::picture, decoded.image, colour, false};
        }
        // Only a failure gives no value, so callers can tell it from loading and choose their own
        // fallback.
        if (decoded.status != PictureStatus::loading)
            return std::nullopt;
        wants.pictures.emplace_back(picture, place.box);
        // The empty kind tells callers that there are no pixels yet. catalogue and webPicture
        // replace it with another kind; animation and ownPicture pass it on.
        TilePicture loading{TilePictureKind::empty, {}, colour, true};
        if (state && !state->lastImage.isNull()) {
            loading.kind = TilePictureKind::picture;
            loading.image = state->lastImage;
        }
        return loading;
    }

    // The catalogue picture of the tile's key, else `fallback`.
    TilePicture catalogue(TilePicture fallback)
    {
        const CatalogImageKey key = catalogKeyOf(tile);
        // Noted before the check below, because on the first pass nothing watches the key yet and
        // drive learns from here what to watch.
        wants.catalogue = key;
        // A resolver still on another key would give the picture the tile had before, so it counts
        // as loading.
        if (!state || !state->catalogue.watches(key) || state->catalogue.isLoading()) {
            fallback.pending = true;
            return fallback;
        }
        const std::optional<PictureKey> picture = state->catalogue.picture();
        // The key is resolved and has no picture: the fallback is final and not pending.
        if (!picture)
            return fallback;
        std::optional<TilePicture> shown = fromCache(*picture);
        if (!shown)
            return fallback;
        if (shown->kind == TilePictureKind::empty)
            shown->kind = fallback.kind;
        return *shown;
    }

    // The clip's frame while it plays, else its poster (the catalogue picture without one).
    TilePicture animation()
    {
        const std::optional<int> clip = clipIdOf(tile);
        if (!clip)
            return placeholder();
        // The tile being painted may be newer than the one last shown, so a resolver for another
        // clip is ignored.
        const TileClipResolver *clipResolver =
            state && state->clip && state->clip->clipId() == *clip ? state->clip.get() : nullptr;
        const TileAnimationPlayback playback = source.effectivePlayback(tile, place.context);
        if (clipResolver && playback != TileAnimationPlayback::still) {
            QImage frame = clipResolver->frame(place.context);
            if (!frame.isNull())
                return TilePicture{TilePictureKind::picture, std::move(frame), colour, false};
        }
        // The catalogue is asked only once the poster has failed, not while it loads.
        std::optional<TilePicture> poster = fromCache({PictureOrigin::asset, animationPosterPath(*clip)});
        if (!poster)
            poster = catalogue(placeholder());
        // A looping tile stays pending until its clip has loaded, even with the poster ready. For
        // playOnce and still, only the poster counts.
        if (playback == TileAnimationPlayback::loop)
            poster->pending = poster->pending || !clipResolver || clipResolver->isLoading(place.context);
        return *poster;
    }

    // A web picture: the saved file once it is there, else its thumbnail while known.
    TilePicture webPicture()
    {
        const std::optional<QString> id = pixabayIdFromPath(tile.imagePath);
        if (!id)
            return placeholder();
        wants.webId = *id;
        const WebPictureResolver *web = state && state->web && state->web->id() == *id ? state->web.get() : nullptr;
        const WebPictureResolver::State webState = web ? web->state() : WebPictureResolver::State::waiting;
        const WebPictureAccess &access = webPictureAccess();
        if (webState == WebPictureResolver::State::ready && access.cachedFilePath) {
            // While the file decodes, fromCache gives the tile's last picture. If the thumbnail
            // had been loaded, it therefore stays on screen until the file replaces it.
            const std::optional<TilePicture> shown = fromCache({PictureOrigin::file, access.cachedFilePath(*id)});
            return shown && shown->kind != TilePictureKind::empty ? *shown : placeholder();
        }
        const bool waiting = webState == WebPictureResolver::State::waiting;
        if (const std::optional<QString> thumb = PixabayThumbHints::thumbHintFor(*id)) {
            if (std::optional<TilePicture> shown = fromCache({PictureOrigin::web, *thumb})) {
                if (shown->kind == TilePictureKind::empty)
                    shown->kind = TilePictureKind::placeholderPicture;
                // A decoded thumbnail is still pending while the resolver waits, since the saved
                // file is to replace it.
                shown->pending = shown->pending || waiting;
                return *shown;
            }
        }
        // Reached when no thumbnail is known or it failed. Once the resolver no longer waits, the
        // placeholder is final.
        TilePicture waitingPlaceholder = placeholder();
        waitingPlaceholder.pending = waiting;
        return waitingPlaceholder;
    }

    // Own pictures (custom and AI), below the application data directory.
    TilePicture ownPicture()
    {
        const std::optional<PictureKey> file = ownPictureKey(tile);
        if (!file)
            return placeholder();
        // Without a value the file failed to load, which ends in the placeholder; while it loads,
        // the last picture or the empty kind is passed on as pending.
        std::optional<TilePicture> shown = fromCache(*file);
        return shown ? *shown : placeholder();
    }
};

TilePicture TilePictureSource::compose(const TileState *state, const TileEntity &tile, const Place &place,
                                       Wants &wants) const
{
    Composer composer{*this, state, tile, place, wants, tilePlaceholderColor(tile)};
    return composer.compose();
}

} // namespace kivoru
