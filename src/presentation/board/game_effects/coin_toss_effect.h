#pragma once

// The coin toss: a gold coin is thrown up, turns over several times about its horizontal
// axis, lands with a small hop on the chosen side, reveals it at 1.6 s and fades out;
// 2,800 ms in all.

#include "domain/enums.h"
#include "presentation/board/game_effects/game_effect_view.h"
#include "presentation/widgets/box_shadow.h"

#include <QTransform>

namespace kivoru {

class EffectRandom;

class CoinTossModel {
public:
    static constexpr int durationMs = 2800;
    static constexpr int flightMs = 1300;
    static constexpr int restMs = 1600; // the outcome shows
    static constexpr int fadeStartMs = 2500;

    struct Pose {
        double scrimOpacity = 0;
        double contentOpacity = 0;
        double turn = 0; // φ, radians about the horizontal axis
        double lift = 0; // upwards, logical pixels
        bool showsHeads = true;
    };

    CoinTossModel(bool isHeads, EffectRandom &random);
    // The half turns for a given draw of 0, 1 or 2: 5 + draw, plus one when its parity does
    // not match the side (heads even, tails odd).
    static int halfTurnsFor(bool isHeads, int draw);

    bool isHeads() const { return m_isHeads; }
    int halfTurns() const { return m_halfTurns; }
    // The coin's diameter (40 % of the shorter side, at most 260) and the throw's height
    // (28 % of the shorter side).
    static double coinDiameter(QSizeF size);
    static double throwHeight(QSizeF size);
    Pose poseAt(double ms, double diameter, double throwHeight) const;
    // The turn about the horizontal axis through the coin's centre (the origin), in
    // perspective.
    static QTransform turnTransform(double turn);

private:
    bool m_isHeads;
    int m_halfTurns;
};

class CoinTossEffectView final : public GameEffectView {
    Q_OBJECT
public:
    CoinTossEffectView(EffectEnvironment environment, bool isHeads, QWidget *parent = nullptr);

    void advance(std::chrono::milliseconds elapsed) override;
    const CoinTossModel &model() const { return m_model; }
    // The words are those of the interface language around the view (Hebrew outside any).
    AppLanguage language() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFace(QPainter &painter, double diameter, bool heads);

    CoinTossModel m_model;
    BoxShadow m_shadow;
    double m_shadowDiameter = -1;
};

} // namespace kivoru
