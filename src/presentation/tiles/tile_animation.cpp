#include "presentation/tiles/tile_animation.h"

#include "core/thread_handoff.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/widgets/ui_clock.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>

#include <algorithm>

namespace kivoru {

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

// The clip being played: its bytes and the multi-frame reader over them.
struct PlayOnceAnimation::Decoder {
    explicit Decoder(QByteArray bytes) : data(std::move(bytes)), buffer(&data)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    QByteArray data;
    QBuffer buffer;
    QImageReader reader;
};

PlayOnceAnimation::PlayOnceAnimation(QObject *parent) : QObject(parent)
{
    m_wait = [](int ms, QObject *context, std::function<void()> done) {
        auto *delay = new UiDelay(std::chrono::milliseconds(std::max(ms, 0)), context);
        QObject::connect(delay, &UiDelay::timeout, context, [delay, done = std::move(done)] {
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
    const int ticket = ++m_generation;
    m_playing = true;
    run(ticket, clipAssetKey, size);
}

void PlayOnceAnimation::stop()
{
    ++m_generation;
    m_decoder.reset();
    m_playing = false;
    if (!m_frame.isNull()) {
        m_frame = QImage();
        emit frameChanged();
    }
}

void PlayOnceAnimation::run(int ticket, QString key, QSize size)
{
    std::shared_ptr<const AssetBundle> bundle = m_bundle ? m_bundle : AssetBundle::instance();
    // Ends the run when its ticket is still current: the poster shows again.
    const auto finish = [this, ticket] {
        if (m_generation != ticket)
            return;
        m_decoder.reset();
        m_playing = false;
        m_frame = QImage();
        emit frameChanged();
    };
    if (!bundle) {
        finish();
        return;
    }
    auto *watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket, size, finish] {
        watcher->deleteLater();
        markHandoffReceived();
        if (m_generation != ticket)
            return;
        QByteArray bytes;
        try {
            bytes = watcher->result();
        } catch (const std::exception &) {
            finish();
            return;
        }
        auto decoder = std::make_shared<Decoder>(std::move(bytes));
        if (!decoder->reader.canRead()) {
            finish();
            return;
        }
        m_decoder = decoder;
        // One frame, then its duration, then the next; each step checks the ticket first.
        auto step = std::make_shared<std::function<void()>>();
        QPointer<PlayOnceAnimation> self(this);
        *step = [this, self, ticket, size, finish, weakStep = std::weak_ptr<std::function<void()>>(step), decoder]() {
            // A wait may end after the view is gone, or after a newer run took over.
            if (!self || m_generation != ticket)
                return;
            if (!decoder->reader.canRead()) {
                finish();
                return;
            }
            QImage frame = decoder->reader.read();
            if (frame.isNull()) {
                finish();
                return;
            }
            const int delay = decoder->reader.nextImageDelay();
            const QSize fitted = containSize(frame.size(), size);
            if (fitted.isValid() && fitted != frame.size())
                frame = frame.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            m_frame = std::move(frame);
            emit frameChanged();
            const std::shared_ptr<std::function<void()>> next = weakStep.lock();
            if (!next)
                return;
            m_wait(delay, this, [next] { (*next)(); });
        };
        // The pending wait holds the step; the step holds only itself weakly.
        (*step)();
    });
    watcher->setFuture(loadAssetAsync(bundle, key));
}

} // namespace kivoru
