/*
 * Plays a show of ten rockets that climb, flash and burst into sparks over a dimmed board.
 * FireworksModel::create() draws all random values up front, and its other functions compute
 * positions from time without changing anything, so a frame does not depend on earlier ones.
 * advance() stores the time and asks for a repaint; paintEvent() then takes each rocket through
 * waiting, ascent and burst. Vertical positions and spark distances are shares of the view's
 * height.
 */
#include "presentation/board/game_effects/fireworks_effect.h"

#include "presentation/board/game_effects/confetti_effect.h"
#include "presentation/board/game_effects/effect_curves.h"
#include "presentation/board/game_effects/effect_painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivoru {

namespace {

// Seconds from the start, one entry per rocket.
constexpr double kLaunchTimes[FireworksModel::rocketCount] = {0, 0.15, 0.7, 1.1, 1.5, 1.9, 2.3, 2.9, 3.0, 3.1};
// Rockets 7 to 9, launched from 2.9 s on, are the big ones of the finale.
constexpr int kFirstBig = 7;

QColor randomColor(EffectRandom &random)
{
    const auto &colors = effectPartyColors();
    // The palette must not be empty, as below() needs a count above 0.
    return colors[static_cast<std::size_t>(random.below(static_cast<int>(colors.size())))];
}

} // namespace

FireworksModel::Rocket FireworksModel::randomRocket(EffectRandom &random, bool big, double launch)
{
    Rocket rocket;
    rocket.launch = launch;
    rocket.big = big;
    rocket.ascent = random.between(0.45, 0.65);
    rocket.x = random.between(0.1, 0.9);
    rocket.burstHeight = random.between(0.12, 0.42);
    rocket.color = randomColor(random);
    rocket.secondColor = randomColor(random);
    // White stands in when both draws give the same colour, so that the ring differs from the main
    // sparks.
    if (rocket.secondColor == rocket.color) {
        rocket.secondColor = Qt::white;
    }
    // A big rocket carries 90 + 32 = 122 sparks that reach 1.35 times as far; a normal one has 70
    // + 24 = 94.
    const double k = big ? 1.35 : 1.0;
    const int randomSparks = big ? 90 : 70;
    const int ringSparks = big ? 32 : 24;
    rocket.sparks.reserve(static_cast<std::size_t>(randomSparks) + static_cast<std::size_t>(ringSparks));
    for (int i = 0; i < randomSparks; ++i) {
        Spark spark;
        spark.angle = random.between(0, kTwoPi);
        spark.reach = random.between(0.35, 0.8) * k;
        spark.life = random.between(1.1, 1.7);
        const double pick = random.uniform();
        // One draw splits the sparks into about 15% white, 30% second colour and 55% first colour;
        // a pick of 0.3 gives the second.
        spark.color = pick < 0.15 ? QColor(Qt::white) : pick < 0.45 ? rocket.secondColor : rocket.color;
        spark.twinkles = random.uniform() < 0.35;
        rocket.sparks.push_back(spark);
    }
    for (int i = 0; i < ringSparks; ++i) {
        Spark spark;
        // Even steps and one shared reach keep these sparks on a clean circle among the random
        // ones; with 24 of them they are 15 degrees apart.
        spark.angle = kTwoPi * i / ringSparks;
        spark.reach = 0.62 * k;
        spark.life = random.between(1.0, 1.2);
        spark.color = rocket.secondColor;
        rocket.sparks.push_back(spark);
    }
    return rocket;
}

FireworksModel FireworksModel::create(EffectRandom &random)
{
    FireworksModel model;
    model.m_rockets.reserve(rocketCount);
    for (int i = 0; i < rocketCount; ++i) {
        model.m_rockets.push_back(randomRocket(random, i >= kFirstBig, kLaunchTimes[i]));
    }
    return model;
}

double FireworksModel::dimmingAt(double seconds)
{
    // The product rises over the first 0.3 s and falls over the last 0.4 s before 5 s: at 4.8 s it
    // is 1 * 0.5.
    return effect_curves::clamp01(seconds / 0.3) * effect_curves::clamp01((5 - seconds) / 0.4);
}

double FireworksModel::ascentY(const Rocket &rocket, double p, double height)
{
    // Moves from 1.02 heights, just below the bottom edge, to burstHeight, the same height
    // burstCentre() uses, so the burst opens where the climb ended. Clamping p lets callers pass a
    // value below 0.
    return height * (1.02 + (rocket.burstHeight - 1.02) * effect_curves::easeOut.transform(effect_curves::clamp01(p)));
}

QPointF FireworksModel::burstCentre(const Rocket &rocket, QSizeF size)
{
    return {rocket.x * size.width(), rocket.burstHeight * size.height()};
}

std::optional<FireworksModel::Streak> FireworksModel::streakAt(const Spark &spark, QPointF centre, double tau,
                                                               double height)
{
    if (tau < 0 || spark.life <= tau) {
        return std::nullopt;
    }
    // The tail is where the spark was 0.08 s ago. Held at 0 it stays at the centre at first, so
    // the streak grows out of the burst.
    const double trailing = std::max(tau - 0.08, 0.0);
    const QPointF direction(std::cos(spark.angle), std::sin(spark.angle));
    auto at = [&](double time) {
        // The distance of a spark slowed by drag, levelling off at half its reach: a reach of 0.62
        // after 0.5 s gives 0.62 * 0.632 / 2, about 0.196 of the height. Using the height on both
        // axes keeps the burst round in a wide view.
        const double distance = spark.reach * (1 - std::exp(-2 * time)) / 2 * height;
        // Gravity pulls the spark down with the square of time, 0.035 of the height after 0.5 s.
        return centre + direction * distance + QPointF(0, 0.14 * time * time * height);
    };
    Streak streak;
    streak.head = at(tau);
    streak.tail = at(trailing);
    // Remaining life drives the look: at half life the streak is 2 wide with opacity 0.25. The
    // square makes it fade faster than it thins.
    streak.life = 1 - tau / spark.life;
    streak.width = 3 * streak.life + 0.5;
    streak.opacity = streak.life * streak.life;
    return streak;
}

FireworksEffectView::FireworksEffectView(EffectEnvironment environment, QWidget *parent)
    : GameEffectView(std::move(environment), parent), m_model(FireworksModel::create(*this->environment().makeRandom()))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void FireworksEffectView::advance(std::chrono::milliseconds elapsed)
{
    if (detached()) {
        return;
    }
    setElapsed(elapsed);
    update();
    if (elapsed.count() >= FireworksModel::durationMs) {
        finishOnce();
    }
}

void FireworksEffectView::paintEvent(QPaintEvent *)
{
    // Held at 5 s, where the dimming is 0, so a late frame does not run past the end of the show.
    const double seconds = std::clamp(static_cast<double>(elapsed().count()), 0.0, 5000.0) / 1000.0;
    const QSizeF area(size());
    const double width = area.width();
    const double height = area.height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double dimming = FireworksModel::dimmingAt(seconds);
    if (dimming > 0) {
        // At full dimming the black has an alpha of 89 out of 255, so the board stays visible.
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.35 * dimming)));
    }
    // One pen is reused for all strokes. The painter takes a copy, so each change needs another
    // setPen().
    QPen stroke;
    stroke.setCapStyle(Qt::RoundCap);
    for (const FireworksModel::Rocket &rocket : m_model.rockets()) {
        const double delta = seconds - rocket.launch;
        if (delta < 0) {
            continue;
        }
        if (delta < rocket.ascent) {
            const double p = delta / rocket.ascent;
            const double x = rocket.x * width;
            const double headY = FireworksModel::ascentY(rocket, p, height);
            // The trail ends where the rocket was 0.14 of its climb earlier; just after launch
            // this is clamped to the start, so the trail grows from nothing.
            const double tailY = FireworksModel::ascentY(rocket, p - 0.14, height);
            stroke.setWidthF(4);
            stroke.setColor(withOpacity(rocket.color, 0.6));
            painter.setPen(stroke);
            painter.drawLine(QPointF(x, tailY), QPointF(x, headY));
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(rocket.color, 0.7));
            painter.drawEllipse(QPointF(x, headY), 6, 6);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(x, headY), 3, 3);
            continue;
        }
        const double tau = delta - rocket.ascent;
        const QPointF centre = FireworksModel::burstCentre(rocket, area);
        // For 0.15 s a flash covers the centre: its outer disc grows from 16 to 88 and the inner
        // from 12 to 51 while both fade to 0.
        if (tau < 0.15) {
            const double c = 1 - tau / 0.15;
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(rocket.color, 0.5 * c));
            const double outer = 16 + 480 * tau;
            painter.drawEllipse(centre, outer, outer);
            painter.setBrush(withOpacity(Qt::white, 0.95 * c));
            const double inner = 12 + 260 * tau;
            painter.drawEllipse(centre, inner, inner);
        }
        for (const FireworksModel::Spark &spark : rocket.sparks) {
            const auto streak = FireworksModel::streakAt(spark, centre, tau, height);
            if (!streak) {
                continue;
            }
            stroke.setWidthF(streak->width);
            stroke.setColor(withOpacity(spark.color, streak->opacity));
            painter.setPen(stroke);
            painter.drawLine(streak->tail, streak->head);
            // Twinkling is limited to the last 40% of a spark's life.
            if (spark.twinkles && tau > 0.6 * spark.life) {
                // The spark's angle shifts the phase so that neighbours do not blink together, and
                // repainting the same moment gives the same picture. Values up to 0.2 count as
                // dark.
                const double s = std::sin(37 * spark.angle + 60 * tau);
                if (s > 0.2) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(withOpacity(Qt::white, s * streak->life));
                    const double radius = 1.6 + 1.4 * streak->life;
                    painter.drawEllipse(streak->head, radius, radius);
                }
            }
        }
    }
}

} // namespace kivoru
