#pragma once

// What the tests of the picture, sound and game effects (emoji rain, bubble pop, scratch card,
// drumroll, reveal timer) share: a tapped tile, a picture source the test answers by hand, a
// sound setup with a recording player, and frames saved as PNGs for a person to look at.

#include "platform/audio_player.h"
#include "presentation/board/game_effects/effect_test_support.h"
#include "presentation/board/game_effects/game_effect_view.h"

#include "domain/tile_entity.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <functional>
#include <memory>
#include <vector>

namespace kivoru::test {

inline TileEntityPtr tappedTile()
{
    return std::make_shared<const TileEntity>(TileEntity{.id = QStringLiteral("apple"),
                                                         .boardId = QStringLiteral("board"),
                                                         .wordHebrew = QStringLiteral("תפוח"),
                                                         .wordCategory = WordCategory::noun,
                                                         .imagePath = QStringLiteral("apple.png"),
                                                         .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                                         .updatedAt = DateTime::fromSecondsSinceEpoch(1)});
}

// A simple picture: a red disc with a green leaf on a transparent square.
inline QImage applePicture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE5, 0x39, 0x35));
    painter.drawEllipse(QRectF(0.12 * w, 0.22 * h, 0.76 * w, 0.7 * h));
    painter.setBrush(QColor(0x43, 0xA0, 0x47));
    painter.drawEllipse(QRectF(0.5 * w, 0.04 * h, 0.26 * w, 0.16 * h));
    return image;
}

// Picture requests that the test answers when it wants to.
struct PictureRequests {
    struct Request {
        TileEntityPtr tile;
        QSize size;
        std::function<void(QImage)> ready;
    };
    std::vector<Request> requests;

    void answerAll(const std::function<QImage(QSize)> &draw = applePicture)
    {
        for (Request &request : requests)
            request.ready(draw ? draw(request.size) : QImage());
        requests.clear();
    }
};

// What the players of one test were asked to do, kept after the players have gone.
struct SoundLog {
    QStringList events; // "play <path>" and "stop"
    int players = 0;
    // Paths whose play fails after it started (as a sound that cannot be decoded).
    QSet<QString> failLater;
    // Paths whose play throws before it returns a task.
    QSet<QString> failAtOnce;

    QStringList plays() const
    {
        QStringList out;
        for (const QString &event : events)
            if (event.startsWith(QStringLiteral("play ")))
                out.append(event.mid(5));
        return out;
    }
};

class RecordingAudioPlayer final : public AudioPlayer {
public:
    explicit RecordingAudioPlayer(std::shared_ptr<SoundLog> log) : m_log(std::move(log)) {}

    QCoro::Task<> play(QString absolutePath) override
    {
        m_log->events.append(QStringLiteral("play ") + absolutePath);
        if (m_log->failAtOnce.contains(absolutePath))
            throw AudioPlaybackError("cannot open " + absolutePath.toStdString());
        return playing(absolutePath);
    }
    void stop() override
    {
        m_log->events.append(QStringLiteral("stop"));
        m_state = State::stopped;
    }
    State state() const override { return m_state; }

private:
    QCoro::Task<> playing(QString absolutePath)
    {
        if (m_log->failLater.contains(absolutePath)) {
            m_state = State::stopped;
            throw AudioPlaybackError("cannot decode " + absolutePath.toStdString());
        }
        m_state = State::playing;
        co_return;
    }

    std::shared_ptr<SoundLog> m_log;
    State m_state = State::stopped;
};

// The environment of hfx tests plus pictures and sound the test controls.
struct PictureEffectsEnvironment {
    TestEffectEnvironment base;
    std::shared_ptr<PictureRequests> pictures = std::make_shared<PictureRequests>();
    std::shared_ptr<SoundLog> sounds = std::make_shared<SoundLog>();
    // Bundled sounds that exist; the others answer an empty path.
    QStringList soundAssets{QStringLiteral("sounds/drumroll.mp3"), QStringLiteral("sounds/tada.mp3")};
    bool canPlay = true;
    // Answer picture requests at once with the apple.
    bool picturesAtOnce = true;

    EffectEnvironment environment()
    {
        EffectEnvironment environment = base.environment();
        auto pictureRequests = pictures;
        const bool atOnce = picturesAtOnce;
        environment.tilePicture = [pictureRequests, atOnce](const TileEntityPtr &tile, QSize size,
                                                            std::function<void(QImage)> ready) {
            if (atOnce)
                ready(applePicture(size));
            else
                pictureRequests->requests.push_back({tile, size, std::move(ready)});
        };
        auto log = sounds;
        const bool playable = canPlay;
        environment.makeAudioPlayer = [log, playable]() -> std::unique_ptr<AudioPlayer> {
            if (!playable)
                return nullptr;
            ++log->players;
            return std::make_unique<RecordingAudioPlayer>(log);
        };
        const QStringList assets = soundAssets;
        environment.soundAssetPath = [assets](const QString &asset) {
            return assets.contains(asset) ? QStringLiteral("/assets/") + asset : QString();
        };
        return environment;
    }

    std::vector<Haptics::Kind> &haptics() { return base.haptics->kinds; }
};

inline int countOf(const std::vector<Haptics::Kind> &kinds, Haptics::Kind kind)
{
    return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind));
}

} // namespace kivoru::test
