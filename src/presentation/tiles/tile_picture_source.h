#pragma once

// The picture a tile shows, without a widget: the choice by picture source (clip, web picture,
// own file, catalogue picture, placeholder), the waits behind it (catalogue resolution, web
// picture saves and downloads, clip frames) and the decoded pixels from TilePictureCache. A
// grid canvas asks picture() for each tile it paints and repaints a tile when pictureChanged
// names it; TileImage is the same for one tile in a widget.

#include "data/services/media_storage_service.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/tile_animation.h"
#include "presentation/tiles/tile_picture_cache.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace kivoru {

class ProviderContainer;

// What to draw in a tile's picture box.
enum class TilePictureKind {
    picture,            // `image`, fitted whole inside the box
    placeholderPicture, // the outlined picture icon, 32 logical px, in `placeholderColor`
    placeholderFolder,  // the outlined folder icon, likewise
    empty,              // nothing (a catalogue picture still resolving or not found)
};

struct TilePicture {
    TilePictureKind kind = TilePictureKind::empty;
    QImage image;
    QColor placeholderColor;
    // Still waiting for something (resolution, save, download, decode): pictureChanged follows.
    bool pending = false;
};

// Size of the placeholder icons in logical pixels.
inline constexpr double kTilePlaceholderIconSize = 32;

// The tile's category text colour (normal colours, high contrast ignored) at alpha 128.
QColor tilePlaceholderColor(const TileEntity &tile);
// Draws the placeholder icon of `kind` centred in `box` (32 logical px, smaller when the box is).
void paintTilePlaceholder(QPainter &painter, const QRectF &box, TilePictureKind kind, const QColor &color);
// Draws `picture` into `box`: the image fitted whole and centred, or the placeholder.
void paintTilePicture(QPainter &painter, const QRectF &box, const TilePicture &picture);

// pixabayIdFromPath ("pixabay://<id>" to the trimmed identifier) is media storage's.

// What the picture views need of media storage and the web picture search.
struct WebPictureAccess {
    // Ends when a save of the picture that is under way has ended (at once without one).
    std::function<QCoro::Task<>(QString id)> pendingSaveFor;
    // True when the cached file exists or could be fetched.
    std::function<QCoro::Task<bool>(QString id)> ensurePixabayImage;
    // The absolute path of the cached file of a picture.
    std::function<QString(QString id)> cachedFilePath;
};
// The process's access: media storage and the web picture search unless another was set.
const WebPictureAccess &webPictureAccess();
void setWebPictureAccess(WebPictureAccess access);
// ImageSearchService::pendingSaveFor, MediaStorageService::ensurePixabayImage and its cached file.
WebPictureAccess mediaStorageWebPictureAccess();

// Thumbnail addresses of web pictures, process-wide, the newest 400.
class PixabayThumbHints {
public:
    static constexpr int kCapacity = 400;
    // Makes `id` the newest entry; drops the oldest beyond the capacity.
    static void registerThumbHint(const QString &id, const QString &url);
    static std::optional<QString> thumbHintFor(const QString &id);
    static int count();
    // The identifiers, oldest first.
    static QStringList ids();
    static void clear();
};

// The absolute path of an own picture (custom and AI pictures) below the application data
// directory; none when the stored path climbs out of it or is absolute elsewhere.
std::optional<QString> ownPictureFile(const QString &imagePath);

class TilePictureSource : public QObject {
    Q_OBJECT
public:
    // Reads the catalogue resolution and the reduce-motion setting from the container.
    // Without a cache, TilePictureCache::shared().
    explicit TilePictureSource(ProviderContainer &container, TilePictureCache *cache = nullptr,
                               QObject *parent = nullptr);
    ~TilePictureSource() override;

    // What the tile shows in a box of `box` device pixels in the place `context`. Starts
    // whatever it waits for; pictureChanged(keyOf(tile)) follows each change.
    TilePicture picture(const TileEntity &tile, QSize box,
                        TileAnimationContext context = TileAnimationContext::boardCell);
    // Only the tile's catalogue picture (the catalogue view of the editors and previews):
    // `fallback` (empty: a zero-size box) while resolving, when nothing resolves or the picture
    // fails to load.
    TilePicture cataloguePicture(const TileEntity &tile, QSize box, TilePictureKind fallback = TilePictureKind::empty);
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
    TilePicture resolve(const TileEntity &tile, QSize box, TileAnimationContext context,
                        std::optional<TilePictureKind> catalogueOnly);

    struct Impl;
    std::unique_ptr<Impl> d;
    TilePictureCache *m_cache;
};

} // namespace kivoru
