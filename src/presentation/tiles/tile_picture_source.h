#pragma once

// The picture a tile shows, without a widget. A view tells the source which tiles it shows, in
// which box and place (show(), when its tiles or their boxes change); the source then starts
// what each picture waits for, through one resolver per kind of picture (catalogue picture,
// own file, web picture, clip) and the decoded pixels of TilePictureCache, and announces every
// change with pictureChanged. Painting only looks up what is loaded (picture(), which starts
// nothing). A grid canvas repaints a tile when pictureChanged names it; TileImage is the same
// for one tile in a widget.

#include "data/services/media_storage_service.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/own_picture_file.h"
#include "presentation/tiles/tile_animation.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/tiles/tile_placeholder.h"
#include "presentation/tiles/web_picture_resolver.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace kivoru {

class ProviderContainer;

// pixabayIdFromPath ("pixabay://<id>" to the trimmed identifier) is media storage's.

class TilePictureSource : public QObject {
    Q_OBJECT
public:
    // Reads the catalogue resolution and the reduce-motion setting from the container.
    // Without a cache, TilePictureCache::shared().
    explicit TilePictureSource(ProviderContainer &container, TilePictureCache *cache = nullptr,
                               QObject *parent = nullptr);
    ~TilePictureSource() override;

    // A view shows `tile` in a box of `box` device pixels in the place `context`: starts
    // whatever its picture waits for; pictureChanged(keyOf(tile)) follows each change. Views
    // call it when their tiles or boxes change, never while painting.
    void show(const TileEntity &tile, QSize box, TileAnimationContext context = TileAnimationContext::boardCell);
    // The same for the tile's catalogue picture alone (the catalogue view of the editors).
    void showCatalogue(const TileEntity &tile, QSize box, TilePictureKind fallback = TilePictureKind::empty);

    // What the tile shows now in a box of `box` device pixels in the place `context`: looks up
    // what is loaded and starts nothing. `pending` while something it shows is still awaited.
    TilePicture picture(const TileEntity &tile, QSize box,
                        TileAnimationContext context = TileAnimationContext::boardCell) const;
    // Only the tile's catalogue picture: `fallback` (empty: a zero-size box) while resolving,
    // when nothing resolves or the picture fails to load.
    TilePicture cataloguePicture(const TileEntity &tile, QSize box,
                                 TilePictureKind fallback = TilePictureKind::empty) const;
    // A tap on an animated tile: plays its clip once, from its first frame, when its playback
    // in `context` is playOnce (and motion is not reduced); otherwise nothing.
    void playOnce(const TileEntity &tile, TileAnimationContext context = TileAnimationContext::boardCell);
    // Stops the tile's clip and releases its frames, subscriptions and waits.
    void release(const QString &tileKey);

    // The key pictureChanged carries for this tile (its id).
    static QString keyOf(const TileEntity &tile);
    // The playback the tile gets in `context` here: still while motion is reduced.
    TileAnimationPlayback effectivePlayback(const TileEntity &tile, TileAnimationContext context) const;

    TilePictureCache &cache() const { return *m_cache; }
    // Replaces the waits between clip frames (tests).
    void setFrameWait(PlayOnceAnimation::FrameWait wait);

signals:
    void pictureChanged(const QString &tileKey);

private:
    struct Impl;
    struct TileState;
    struct Place;
    struct Wants;
    struct Composer;

    void showIn(const TileEntity &tile, const Place &place);
    // Starts what the shown places of the tile wait for, until nothing more can start now.
    void drive(const std::shared_ptr<TileState> &state, const QString &key);
    // Something the tile waited for arrived: go on from there and tell the views.
    void advance(const QString &key);
    // Each place's clip follows its newest box and its playback.
    void followClip(TileState &state, const QString &key);
    // Starts what the composed places wait for; marks another round when something ended at once.
    void startWanted(TileState &state, const QString &key, Wants &wants);
    void makeClip(TileState &state, const QString &key, int clipId);
    // The picture of one place, from what is loaded; fills in what it still waits for.
    TilePicture compose(const TileState *state, const TileEntity &tile, const Place &place, Wants &wants) const;

    std::unique_ptr<Impl> d;
    TilePictureCache *m_cache;
};

} // namespace kivoru
