#pragma once

// Confetti: 260 pieces shot from three cannons below the bottom edge in two waves, falling
// back under gravity and fading out over 3,200 ms. ConfettiModel is the picture as a function
// of time; ConfettiEffectView paints it.

#include "presentation/board/game_effects/game_effect_view.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <vector>

namespace kivoru {

class EffectRandom;

// The bright colours that confetti and fireworks pick from.
const std::vector<QColor> &effectPartyColors();

class ConfettiModel {
public:
    static constexpr int durationMs = 3200;
    enum class Cannon { left, right, center };

    struct Piece {
        Cannon cannon = Cannon::center;
        bool streamer = false;
        double delay = 0;  // seconds from the start
        double spread = 0; // radians added to the cannon's angle
        double speed = 0;  // window heights per second
        double width = 0;
        double length = 0;
        QColor color;
        double spin = 0; // radians per second, signed
        double startAngle = 0;
        double wobbleRate = 0;
        double wobblePhase = 0;
    };

    // One piece as it shows in a frame.
    struct Placed {
        const Piece *piece = nullptr;
        QPointF position;
        double angle = 0;  // rotation of the piece
        double wobble = 0; // streamer: the ribbon's bend; flat piece: its width share 0.25..1
    };

    // Draws the 260 pieces: left 70, right 70, centre 50 at once, then left 35 and right 35
    // from 0.45 s.
    static ConfettiModel create(EffectRandom &random);

    const std::vector<Piece> &pieces() const { return m_pieces; }
    // Opacity of every piece at t in 0..1 of the duration: 1, fading out over the last 18 %.
    static double opacityAt(double t);
    // The cannon's origin in a window of `size` and its angle from straight up (positive to
    // the right).
    static QPointF cannonOrigin(Cannon cannon, QSizeF size);
    static double cannonAngle(Cannon cannon);
    // The pieces that show at t in a window of `size`, in drawing order.
    std::vector<Placed> placedAt(double t, QSizeF size) const;

private:
    std::vector<Piece> m_pieces;
};

class ConfettiEffectView final : public GameEffectView {
    Q_OBJECT
public:
    ConfettiEffectView(EffectEnvironment environment, QWidget *parent = nullptr);

    void advance(std::chrono::milliseconds elapsed) override;
    const ConfettiModel &model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ConfettiModel m_model;
};

} // namespace kivoru
