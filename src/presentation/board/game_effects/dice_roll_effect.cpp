/*
 * Computes a die's pose and face from the elapsed time and paints it. The faces of the tumble are
 * drawn in the model's constructor and end on the chosen value, so playing the effect needs no
 * further randomness. On each tick advance() stores the time, asks for a repaint and reports the
 * result and the end when their times have come; paintEvent() asks poseAt() for the moment and
 * draws backdrop, shadow, body and pips. The formulas of the tumble and the settling meet at 1,100
 * ms, so changing one means adjusting the other.
 */
#include "presentation/board/game_effects/dice_roll_effect.h"

#include "presentation/board/game_effects/effect_curves.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivoru {

namespace {
const QColor kPipColor(0x1A, 0x1A, 0x1A);
} // namespace

// Neighbouring faces must differ, or a change would not be seen. Both loops draw until a face
// fits, so `draw` has to vary: one that keeps answering the same face would never let this return.
std::vector<int> DiceRollModel::buildFaceSequence(int value, const std::function<int()> &draw)
{
    std::vector<int> faces;
    faces.reserve(faceCount);
    for (int i = 0; i < faceCount; ++i) {
        int face = draw();
        while (i > 0 && face == faces.back()) {
            face = draw();
        }
        faces.push_back(face);
    }
    // Overwrites the last draw, which may make it equal to the face before it; the next step
    // repairs that.
    faces.back() = value;
    const std::size_t beforeLast = faces.size() - 2;
    if (faces[beforeLast] == value) {
        const int twoBefore = beforeLast > 0 ? faces[beforeLast - 1] : 0;
        int face = draw();
        // The new face must differ from both neighbours. With value 5, an end of 2, 5, 3 becomes
        // 2, 5, 5, and a draw of 4 turns it into 2, 4, 5. A twoBefore of 0 stands for no neighbour
        // and matches no face.
        while (face == value || face == twoBefore) {
            face = draw();
        }
        faces[beforeLast] = face;
    }
    return faces;
}

DiceRollModel::DiceRollModel(int value, EffectRandom &random) : m_value(value)
{
    // The lambda holds `random` by reference, which suffices because it is called just during this
    // construction.
    m_faces = buildFaceSequence(value, [&random] { return 1 + random.below(6); });
}

double DiceRollModel::dieSide(QSizeF size)
{
    return std::min(0.4 * std::min(size.width(), size.height()), 260.0);
}

// Fields that a phase doesn't set keep their defaults. After 1,400 ms the die is therefore
// centred, upright and at scale 1.
DiceRollModel::Pose DiceRollModel::poseAt(double ms, double side) const
{
    Pose pose;
    ms = std::clamp(ms, 0.0, static_cast<double>(durationMs));
    pose.contentOpacity = ms < fadeStartMs ? 1.0 : effect_curves::clamp01(1 - (ms - fadeStartMs) / 300.0);
    pose.scrimOpacity = std::min(ms / 250.0, 1.0) * pose.contentOpacity;
    if (ms < tumbleMs) {
        const double g = ms / tumbleMs;
        pose.rotation = 0.55 * std::sin(14 * g);
        // The factor 1 - g lets the sway die out, so the die is back at the centre when settling
        // begins. Unequal rates of 9 and 13 keep it from swinging along one straight line.
        pose.offset = {0.1 * side * std::sin(9 * g) * (1 - g), 0.14 * side * std::sin(13 * g) * (1 - g)};
        pose.scale = 1 + 0.08 * std::sin(22 * g) * (1 - g) - 0.1 * g;
        // At 500 ms this picks index 5. Index 12, the last, holds the chosen value and comes up at
        // 1,080 ms, so the face doesn't change when the tumble ends 20 ms later.
        pose.face =
            m_faces[static_cast<std::size_t>(std::min(static_cast<int>(std::floor(ms / faceMs)), faceCount - 1))];
    } else if (ms < settleEndMs) {
        const double h = (ms - tumbleMs) / (settleEndMs - tumbleMs);
        // The tumble's rotation at g = 1, about 0.545 radians. Settling starts from this angle and
        // brings it to 0; another rate or width above has to be repeated here or the die jumps.
        const double endTumbleAngle = 0.55 * std::sin(14.0);
        pose.rotation = endTumbleAngle * (1 - effect_curves::easeOutBack.transform(h));
        // Starts from 0.9 because the tumble's scale has shrunk to just that at g = 1.
        pose.scale = 0.9 + 0.1 * effect_curves::elasticOut(h);
        pose.face = m_value;
    } else {
        pose.face = m_value;
    }
    return pose;
}

// Each unit is one step from the centre, with y downwards: the 2 runs from top left to bottom
// right. A face outside 1 to 6 leaves the die blank.
std::vector<QPointF> DiceRollModel::pipLayout(int face)
{
    switch (face) {
    case 1:
        return {{0, 0}};
    case 2:
        return {{-1, -1}, {1, 1}};
    case 3:
        return {{-1, -1}, {0, 0}, {1, 1}};
    case 4:
        return {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    case 5:
        return {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}};
    case 6:
        return {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}};
    default:
        return {};
    }
}

DiceRollEffectView::DiceRollEffectView(EffectEnvironment environment, int value, QWidget *parent)
    : GameEffectView(std::move(environment), parent), m_model(value, *this->environment().makeRandom())
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void DiceRollEffectView::advance(std::chrono::milliseconds elapsed)
{
    if (detached()) {
        return;
    }
    setElapsed(elapsed);
    update();
    // Both tests hold on every later tick too. A single tick beyond 2,600 ms reaches both, with
    // the result first.
    if (elapsed.count() >= DiceRollModel::settleEndMs) {
        showResultOnce();
    }
    if (elapsed.count() >= DiceRollModel::durationMs) {
        finishOnce();
    }
}

void DiceRollEffectView::paintEvent(QPaintEvent *)
{
    const QSizeF area(size());
    const double side = DiceRollModel::dieSide(area);
    const DiceRollModel::Pose pose = m_model.poseAt(static_cast<double>(elapsed().count()), side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (pose.scrimOpacity > 0) {
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.2 * pose.scrimOpacity)));
    }
    if (pose.contentOpacity <= 0) {
        return;
    }
    painter.setOpacity(pose.contentOpacity);
    // QPainter applies the last call to the points first: the die is scaled and rotated about its
    // own centre and then moved into the window.
    painter.translate(area.width() / 2 + pose.offset.x(), area.height() / 2 + pose.offset.y());
    painter.rotate(pose.rotation * 180 / std::numbers::pi);
    painter.scale(pose.scale, pose.scale);
    const QRectF die(-side / 2, -side / 2, side, side);
    const double radius = 0.18 * side;
    // Compares the side before scaling, so the changing scale of the tumble doesn't rebuild the
    // shadow; a resize that changes the side does.
    if (m_shadowSide != side) {
        m_shadow = BoxShadow(QColor(0, 0, 0, 77), QPointF(0, 0.06 * side), 0.12 * side);
        m_shadowSide = side;
    }
    m_shadow.paint(painter, die, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(die, radius, radius);
    painter.setBrush(kPipColor);
    // The outermost pips reach 0.24 + 0.09 = 0.33 of the side from the centre, well inside the
    // edge at 0.5.
    const double unit = 0.24 * side;
    const double pipRadius = 0.09 * side;
    for (const QPointF &pip : DiceRollModel::pipLayout(pose.face)) {
        painter.drawEllipse(pip * unit, pipRadius, pipRadius);
    }
}

} // namespace kivoru
