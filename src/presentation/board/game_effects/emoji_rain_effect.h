#pragma once

// Emoji rain: eighteen copies of the tapped tile's picture rain down over the board, swaying
// and tilting, within four seconds, and the rain fades out at the end. Touches go through.

#include "presentation/board/game_effects/effect_tile_picture.h"
#include "presentation/board/game_effects/game_effect_view.h"

#include <QImage>
#include <QRectF>

#include <vector>

namespace kivoru {

// One falling picture; every value is drawn when the rain starts.
struct DropSpec {
    double x = 0;         // share of the free width, 0.02 to 0.92
    double size = 0;      // side of the square picture, 48 to 72
    int delay = 0;        // ms before it starts to fall, 0 to 1,500
    int fallTime = 0;     // ms from top to bottom, 1,900 to 2,499
    double sway = 0;      // sideways swing, 10 to 36
    double swayRate = 0;  // rad per ms
    double swayPhase = 0; // rad
    double tilt = 0;      // rad, 0.15 to 0.4
    double tiltRate = 0;  // rad per ms
    double tiltPhase = 0; // rad

    static DropSpec random(EffectRandom &random);
};

// Where one drop is on a frame: its square and its turn about the square's centre.
struct DropPlacement {
    QRectF rect;
    double angle = 0;
};

// The rain as a function of time.
struct EmojiRain {
    static constexpr int durationMs = 4000;
    static constexpr int dropCount = 18;
    // The rain is fully opaque until this share of the animation.
    static constexpr double fadeStart = 0.925;

    static std::vector<DropSpec> randomDrops(EffectRandom &random);
    // `drop` at `ms` since the start on an area of `area`.
    static DropPlacement place(const DropSpec &drop, double ms, QSizeF area);
    // The opacity of the whole rain at `ms`.
    static double fade(double ms);
};

class EmojiRainEffectView : public GameEffectView {
    Q_OBJECT
public:
    EmojiRainEffectView(EffectEnvironment environment, TileEntityPtr tile, QWidget *parent = nullptr);

    void advance(std::chrono::milliseconds elapsed) override;

    const std::vector<DropSpec> &drops() const { return _specs; }
    bool hasPicture() const { return m_picture.hasPicture(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _buildImages();

    TileEntityPtr m_tile;
    std::vector<DropSpec> _specs;
    // One square per drop at its size, drawn once and reused on every frame.
    std::vector<QImage> _images;
    EffectTilePicture m_picture;
};

} // namespace kivoru
