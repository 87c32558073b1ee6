#pragma once

// The dice roll: a large die tumbles for 1.1 s showing a new face every 90 ms, settles on the
// chosen face, reveals it at 1.4 s and fades out; 2,600 ms in all.

#include "presentation/board/game_effects/game_effect_view.h"
#include "presentation/widgets/box_shadow.h"

#include <QPointF>
#include <QSizeF>

#include <array>
#include <functional>
#include <vector>

namespace kivoru {

class EffectRandom;

class DiceRollModel {
public:
    static constexpr int durationMs = 2600;
    static constexpr int tumbleMs = 1100;
    static constexpr int faceMs = 90;
    static constexpr int settleEndMs = 1400; // the outcome shows
    static constexpr int fadeStartMs = 2300;
    static constexpr int faceCount = (tumbleMs + faceMs - 1) / faceMs; // 13

    // How the die shows at one moment.
    struct Pose {
        double scrimOpacity = 0;   // of the black backdrop at 20 %
        double contentOpacity = 0; // of the die
        double rotation = 0;       // radians
        QPointF offset;            // from the centre, logical pixels
        double scale = 1;
        int face = 1;
    };

    // `value` is the face to land on (1 to 6).
    DiceRollModel(int value, EffectRandom &random);
    // The sequence of the tumble from given draws, for tests: `draw` answers a face 1 to 6.
    static std::vector<int> buildFaceSequence(int value, const std::function<int()> &draw);

    int value() const { return m_value; }
    const std::vector<int> &faceSequence() const { return m_faces; }
    // The die's side in a window of `size`: 40 % of the shorter side, at most 260.
    static double dieSide(QSizeF size);
    Pose poseAt(double ms, double side) const;

    // Offsets of the pips of `face` from the centre, in units of 0.24 × the side; none for a
    // face outside 1 to 6.
    static std::vector<QPointF> pipLayout(int face);

private:
    int m_value;
    std::vector<int> m_faces;
};

class DiceRollEffectView final : public GameEffectView {
    Q_OBJECT
public:
    DiceRollEffectView(EffectEnvironment environment, int value, QWidget *parent = nullptr);

    void advance(std::chrono::milliseconds elapsed) override;
    const DiceRollModel &model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DiceRollModel m_model;
    BoxShadow m_shadow;
    double m_shadowSide = -1;
};

} // namespace kivoru
