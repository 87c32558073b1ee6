#pragma once

// How an animated tile plays in the place it is shown, and the clip frames of one play-once
// run: decoded one after the other, each kept for its own duration, and abandoned as soon as
// a newer run (a newer ticket) or a stop comes.

#include "domain/tile_entity.h"
#include "platform/asset_bundle.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

namespace kivoru {

// Where a tile picture is shown: the picture of a word tile, a chip of the reading line, or
// any other place (thumbnails, game effects), which never animates.
enum class TileAnimationContext { boardCell, readingLine, still };

enum class TileAnimationPlayback { loop, playOnce, still };

// The bytes of a clip asset, read on a pool thread; empty when the bundle has no such asset.
QCoro::Task<QByteArray> readClipAsset(std::shared_ptr<const AssetBundle> bundle, QString key);

// boardCell: loop for the play mode "loop", else playOnce. readingLine: loop for the line mode
// "loop", still for "static", else playOnce. still: still.
TileAnimationPlayback resolveTileAnimationPlayback(const TileEntity &tile, TileAnimationContext context);

// A notifier whose every change asks an animated tile to play its clip once (a tap).
class PlayTrigger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int value() const { return m_value; }
    void fire() { emit changed(++m_value); }

signals:
    void changed(int value);

private:
    int m_value = 0;
};

// One clip played once, frame by frame. Each start() takes a new ticket (a raised generation);
// a run whose ticket is no longer current stops at its next step and touches nothing. The
// current frame is on `frame()` while a run shows one; after the last frame, a failure or a
// stop it is cleared, so the caller shows its poster again. Frames are decoded at `size`
// (contain fit) when that is valid.
class PlayOnceAnimation : public QObject {
    Q_OBJECT
public:
    // Waits `ms` milliseconds of the frame's duration; the default waits through UiDelay.
    using FrameWait = std::function<void(int ms, QObject *context, std::function<void()> done)>;

    explicit PlayOnceAnimation(QObject *parent = nullptr);
    ~PlayOnceAnimation() override;

    // Starts the clip asset from its first frame; a run already going ends at its next check.
    void start(const QString &clipAssetKey, QSize size = {});
    // Raises the generation and drops the decoder and the frame.
    void stop();

    bool isPlaying() const { return m_playing; }
    const QImage &frame() const { return m_frame; }
    int generation() const { return m_generation; }

    void setAssetBundle(std::shared_ptr<const AssetBundle> bundle) { m_bundle = std::move(bundle); }
    void setFrameWait(FrameWait wait) { m_wait = std::move(wait); }

signals:
    // A new frame is on screen, or the frame was cleared.
    void frameChanged();

private:
    struct Decoder;

    void run(int ticket, QString key, QSize size);
    void clipRead(int ticket, QSize size, QByteArray bytes);
    // Shows the decoder's next frame and waits its duration; ends the run after the last.
    void showNextFrame(int ticket, QSize size, Decoder &decoder);
    void finishRun(int ticket);

    int m_generation = 0;
    bool m_playing = false;
    QImage m_frame;
    std::shared_ptr<const AssetBundle> m_bundle;
    FrameWait m_wait;
    std::shared_ptr<Decoder> m_decoder;
};

} // namespace kivoru
