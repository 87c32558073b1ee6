/*
 * Chooses how a tile's animation plays and runs a clip through once, frame by frame. start() takes
 * a ticket, reads the clip asynchronously, decodes the first frame, and from then on each frame's
 * wait leads to the next. Both start() and stop() raise the generation, so a read or wait that
 * comes back with an older ticket is dropped. An unreadable clip and the end of a clip both lead
 * to finishRun(), which clears the frame.
 */
#include "presentation/tiles/tile_animation.h"

#include "core/thread_handoff.h"
#include "platform/owned_task.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/widgets/ui_clock.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImageReader>

#include <algorithm>

namespace kivoru {

// Any other mode string, an empty one included, means playing once, in the cell as in the reading
// line.
TileAnimationPlayback resolveTileAnimationPlayback(const TileEntity &tile, TileAnimationContext context)
{
    switch (context) {
    case TileAnimationContext::boardCell:
        return tile.animationPlayMode == QStringLiteral("loop") ? TileAnimationPlayback::loop
                                                                : TileAnimationPlayback::playOnce;
    case TileAnimationContext::readingLine:
        if (tile.animationLineMode == QStringLiteral("loop"))
            return TileAnimationPlayback::loop;
        if (tile.animationLineMode == QStringLiteral("static"))
            return TileAnimationPlayback::still;
        return TileAnimationPlayback::playOnce;
    case TileAnimationContext::still:
        break;
    }
    return TileAnimationPlayback::still;
}

// Bundle and key are taken by value, as the coroutine can outlast its caller's arguments. A
// missing asset gives empty bytes, which clipRead() finds unreadable and treats as the end of the
// run.
QCoro::Task<QByteArray> readClipAsset(std::shared_ptr<const AssetBundle> bundle, QString key)
{
    QByteArray bytes;
    try {
        QFuture<QByteArray> reading = loadAssetAsync(std::move(bundle), key);
        bytes = co_await reading;
    } catch (const AssetNotFoundError &) {
        bytes.clear();
    }
    markHandoffReceived();
    co_return bytes;
}

// The clip being played: its bytes and the multi-frame reader over them.
struct PlayOnceAnimation::Decoder {
    explicit Decoder(QByteArray bytes) : data(std::move(bytes)), buffer(&data)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    // The order of these members matters: the buffer points at the bytes and the reader at the
    // buffer, so each is destroyed before what it reads from.
    QByteArray data;
    QBuffer buffer;
    QImageReader reader;
};

PlayOnceAnimation::PlayOnceAnimation(QObject *parent) : QObject(parent)
{
    m_wait = [](int ms, QObject *context, std::function<void()> done) {
        auto *delay = new UiDelay(std::chrono::milliseconds(std::max(ms, 0)), context);
        QObject::connect(delay, &UiDelay::timeout, context, [delay, done = std::move(done)] {
            // Deletion is deferred because this runs inside the timer's own signal; `done`
            // therefore stays valid for the call below.
            delay->deleteLater();
            done();
        });
        delay->start();
    };
}

PlayOnceAnimation::~PlayOnceAnimation()
{
    ++m_generation;
}

void PlayOnceAnimation::start(const QString &clipAssetKey, QSize size)
{
    // A new start replaces a running clip without stop(): the old frame stays up until the new
    // clip shows its first one or ends.
    const int ticket = ++m_generation;
    m_playing = true;
    run(ticket, clipAssetKey, size);
}

void PlayOnceAnimation::stop()
{
    ++m_generation;
    m_decoder.reset();
    m_playing = false;
    // The signal is sent only if a frame was showing, so stopping an idle player is silent.
    if (!m_frame.isNull()) {
        m_frame = QImage();
        emit frameChanged();
    }
}

void PlayOnceAnimation::run(int ticket, QString key, QSize size)
{
    std::shared_ptr<const AssetBundle> bundle = m_bundle ? m_bundle : AssetBundle::instance();
    if (!bundle) {
        finishRun(ticket);
        return;
    }
    continueWith(readClipAsset(std::move(bundle), std::move(key)), this,
                 [this, ticket, size](QByteArray bytes) { clipRead(ticket, size, std::move(bytes)); });
}

void PlayOnceAnimation::finishRun(int ticket)
{
    // Only a run whose ticket is still current ends: the poster shows again.
    if (m_generation != ticket)
        return;
    m_decoder.reset();
    m_playing = false;
    m_frame = QImage();
    emit frameChanged();
}

void PlayOnceAnimation::clipRead(int ticket, QSize size, QByteArray bytes)
{
    if (m_generation != ticket)
        return;
    auto decoder = std::make_shared<Decoder>(std::move(bytes));
    if (!decoder->reader.canRead()) {
        finishRun(ticket);
        return;
    }
    m_decoder = decoder;
    // The local pointer keeps the decoder alive during this call, even if a slot on frameChanged()
    // calls stop() and resets m_decoder.
    showNextFrame(ticket, size, *decoder);
}

void PlayOnceAnimation::showNextFrame(int ticket, QSize size, Decoder &decoder)
{
    if (m_generation != ticket)
        return; // a newer run took over
    // Checked after the previous frame's wait, so the last frame also stays up for its full delay
    // before the run ends.
    if (!decoder.reader.canRead()) {
        finishRun(ticket);
        return;
    }
    QImage frame = decoder.reader.read();
    if (frame.isNull()) {
        finishRun(ticket);
        return;
    }
    // Asked right after read(), this is the time the frame just read should stay before the next
    // one.
    const int delay = decoder.reader.nextImageDelay();
    const QSize fitted = containSize(frame.size(), size);
    if (fitted.isValid() && fitted != frame.size())
        frame = frame.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_frame = std::move(frame);
    emit frameChanged();
    // The run's decoder lives only in m_decoder: a wait that ends after a stop, the end of the
    // run or the end of this object finds it gone and touches nothing.
    m_wait(delay, this, [this, ticket, size, running = std::weak_ptr<Decoder>(m_decoder)] {
        if (const std::shared_ptr<Decoder> next = running.lock())
            showNextFrame(ticket, size, *next);
    });
}

} // namespace kivoru
