#pragma once

// Drumroll: for 1.8 s a drum is beaten in the middle of the board while the edges darken and
// pulse, with a drumroll sound; then a golden star bursts out with a shower of coloured pieces
// and a fanfare. It ends by itself after 3 s; touches go through to the board.

#include "presentation/board/game_effects/game_effect_view.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <vector>

namespace kivoru {

class AudioPlayer;

// One piece of the final shower.
struct BurstSpec {
    double angle = 0; // rad
    double speed = 0; // 0.5 to 1.1
    double size = 0;  // 6 to 14
    QColor color;
    double spin = 0; // rad per second, 3 to 9 either way

    static BurstSpec random(EffectRandom &random);
};

// The drumroll's scene as a function of the animation's value v (0 to 1 over 3 s).
struct Drumroll {
    static constexpr int durationMs = 3000;
    // The share of the time that belongs to the drumroll; the burst and the fanfare follow.
    static constexpr double split = 0.6;
    static constexpr int fanfareMs = 1800;
    static constexpr int burstCount = 30;

    static std::vector<BurstSpec> randomBurst(EffectRandom &random);

    // The drumroll phase, x in 0..1 over its 1.8 s, t the seconds since the start.
    static double vignetteAlpha(double x, double t);
    // The drum's centre, shaking up and down.
    static QPointF drumCenter(double v, QSizeF area);
    // Whether the stick on `side` (-1 left, +1 right) is down on the drumhead at t seconds.
    static bool stickDown(int side, double t);
    // Where the stick on `side` ends, with the drum centred at `drum` and the drum `width` wide.
    static QPointF stickTip(int side, bool down, QPointF drum, double width);

    // The burst phase, x in 0..1 over its 1.2 s.
    static double burstFade(double x);
    static double burstGrowth(double x);
    // The side of the star's square (its scale times 2 is its point-to-point size).
    static double starScale(double x, double shorter);
    // Where the centre of `piece` is at x in an area whose shorter side is `shorter`.
    static QPointF pieceCenter(const BurstSpec &piece, double x, QPointF center, double shorter);

    // An eight-pointed star with a point straight up, points at distance 1.
    static QPainterPath unitStar();
};

class DrumrollEffectView : public GameEffectView {
    Q_OBJECT
public:
    DrumrollEffectView(EffectEnvironment environment, QWidget *parent = nullptr);
    ~DrumrollEffectView() override;

    void advance(std::chrono::milliseconds elapsed) override;

    const std::vector<BurstSpec> &burst() const { return _burst; }
    bool fanfareStarted() const { return m_fanfareStarted; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // A detached view that is hidden on its way out goes quiet at once.
    void hideEvent(QHideEvent *event) override;

private:
    // Starts a bundled sound on the view's own player; a missing file, a failure to play or a
    // missing device leaves the effect silent.
    void _playSafe(const QString &assetPath);
    void stopSound();

    std::vector<BurstSpec> _burst;
    std::unique_ptr<AudioPlayer> _player;
    QPainterPath m_star;
    bool m_fanfareStarted = false;
};

} // namespace kivoru
