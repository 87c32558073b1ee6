#pragma once

// The clip of an animated tile, played apart in each place it is shown: a board shares its
// picture source between the grid and the reading line, and a tile looping in its cell must
// neither stop nor be stopped by its chip playing once. A looping place reads the clip's bytes
// away from the interface thread and decodes its frames at the size the place draws them; a
// play-once run is a PlayOnceAnimation.

#include "presentation/tiles/tile_animation.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <array>
#include <memory>

class QBuffer;
class QMovie;

namespace kivoru {

class TileClipResolver : public QObject {
    Q_OBJECT
public:
    explicit TileClipResolver(int clipId, QObject *parent = nullptr);
    ~TileClipResolver() override;

    int clipId() const { return m_clipId; }

    // The place `context` shows the clip with `playback` in a box of `box` device pixels. A
    // playback other than the one before stops what played there; a loop starts reading its
    // clip (once; a clip that cannot be read is not read again) and follows the box.
    void show(TileAnimationContext context, TileAnimationPlayback playback, QSize box);
    // Plays the clip once in `context`, from its first frame, at the place's box.
    void playOnce(TileAnimationContext context, const PlayOnceAnimation::FrameWait &wait);
    // Replaces the waits between the frames of the runs made from now on and of those there are.
    void setFrameWait(const PlayOnceAnimation::FrameWait &wait);
    // Stops every place and releases its frames.
    void stop();

    // The clip's frame on screen in `context`; null while the poster shows there.
    QImage frame(TileAnimationContext context) const;
    // A loop of `context` whose clip is still being read.
    bool isLoading(TileAnimationContext context) const;

signals:
    // A frame changed, or a loop became ready or failed.
    void changed();

private:
    struct Place;
    Place &placeIn(TileAnimationContext context);
    const Place &placeIn(TileAnimationContext context) const;
    void startLoop(TileAnimationContext context);
    void loopRead(TileAnimationContext context, int ticket, const QByteArray &bytes);

    int m_clipId;
    std::array<std::unique_ptr<Place>, 3> m_places;
};

} // namespace kivoru
