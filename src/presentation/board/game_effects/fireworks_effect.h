#pragma once

// Fireworks: the screen dims, ten rockets rise from below the bottom edge one after the other
// and burst into sparks and a ring, the last three bigger; 5,000 ms in all.

#include "presentation/board/game_effects/game_effect_view.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace kivoru {

class EffectRandom;

class FireworksModel {
public:
    static constexpr int durationMs = 5000;
    static constexpr int rocketCount = 10;

    struct Spark {
        double angle = 0;
        double reach = 0; // in window heights (× 2 at the end of its travel)
        double life = 0;  // seconds after the burst
        QColor color;
        bool twinkles = false;
    };

    struct Rocket {
        double launch = 0;      // seconds
        double ascent = 0;      // seconds
        double x = 0;           // fraction of the width
        double burstHeight = 0; // fraction of the height from the top
        QColor color;
        QColor secondColor;
        bool big = false;
        std::vector<Spark> sparks; // the random sparks, then the ring sparks
    };

    // A spark's streak at a moment after its rocket burst; none once its life is over.
    struct Streak {
        QPointF tail;
        QPointF head;
        double width = 0;
        double opacity = 0;
        double life = 0; // l = 1 − τ / life
    };

    static FireworksModel create(EffectRandom &random);
    // One rocket from given draws, as create() makes it.
    static Rocket randomRocket(EffectRandom &random, bool big, double launch);

    const std::vector<Rocket> &rockets() const { return m_rockets; }

    // The dimming's opacity at T seconds (black at 35 % × this).
    static double dimmingAt(double seconds);
    // The y of the ascending head at p (0..1 of the ascent), in a window of height `height`.
    static double ascentY(const Rocket &rocket, double p, double height);
    static QPointF burstCentre(const Rocket &rocket, QSizeF size);
    static std::optional<Streak> streakAt(const Spark &spark, QPointF centre, double tau, double height);

private:
    std::vector<Rocket> m_rockets;
};

class FireworksEffectView final : public GameEffectView {
    Q_OBJECT
public:
    FireworksEffectView(EffectEnvironment environment, QWidget *parent = nullptr);

    void advance(std::chrono::milliseconds elapsed) override;
    const FireworksModel &model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FireworksModel m_model;
};

} // namespace kivoru
