#pragma once

// Bubble pop: a small game. Fourteen soap bubbles rise over the board again and again; a tap
// pops the nearest bubble under the finger with a ring and a splash of droplets. The game ends
// 400 ms after the last bubble is popped or after 7 s. It takes every touch while it shows.

#include "presentation/board/game_effects/game_effect_view.h"

#include <QPointF>
#include <QSizeF>

#include <array>
#include <optional>
#include <vector>

namespace kivoru {

// One bubble; every value but `popped` is drawn when the game starts.
struct BubbleSpec {
    double r = 0;                  // radius, 36 to 64
    int delay = 0;                 // ms before it first appears, 0 to 2,500
    int riseTime = 0;              // ms from bottom to top, 2,800 to 5,199
    double sway = 0;               // sideways swing, 14 to 36
    double swayRate = 0;           // rad per ms
    double swayPhase = 0;          // rad
    std::array<double, 4> lanes{}; // share of the width, one per rise, repeating
    bool popped = false;

    static BubbleSpec random(EffectRandom &random);
    // The centre at game time `ms` on an area of `area`; none before the delay has passed.
    std::optional<QPointF> centerAt(int ms, QSizeF area) const;
};

// One pop in progress.
struct PopSpec {
    QPointF center;
    double r = 0;
    int time = 0; // game ms of the pop
};

// The game without its drawing: the bubbles, the pops, and when it ends.
class BubblePopGame {
public:
    static constexpr int bubbleCount = 14;
    static constexpr int durationMs = 7000;
    static constexpr int tailMs = 400;
    static constexpr int popMs = 250;
    // A tap this far outside a bubble's edge still pops it.
    static constexpr double hitSlop = 12;

    explicit BubblePopGame(std::vector<BubbleSpec> bubbles);
    static BubblePopGame random(EffectRandom &random);

    const std::vector<BubbleSpec> &bubbles() const { return m_bubbles; }
    const std::vector<PopSpec> &pops() const { return m_pops; }
    bool allPopped() const;
    // Game time when the last bubble was popped.
    std::optional<int> tailStart() const { return m_tailStart; }

    // The game clock at `elapsed` since the start: it stops at 7 s or at the last pop.
    int gameMs(int elapsed) const;
    // The time frames are painted at: the game clock, then the tail, so pops play out.
    int paintMs(int elapsed) const;
    // When the game is over: 7 s, or 400 ms after the last pop.
    int endMs() const;

    // A tap at `position` at game time `ms`: pops the unpopped bubble that is there whose
    // centre is nearest, within its radius plus the slop (the earlier one on a tie). Answers
    // its index, or -1 when the tap reached none.
    int tap(QPointF position, int ms, QSizeF area);

private:
    std::vector<BubbleSpec> m_bubbles;
    std::vector<PopSpec> m_pops;
    std::optional<int> m_tailStart;
};

class BubblePopEffectView : public GameEffectView {
    Q_OBJECT
public:
    BubblePopEffectView(EffectEnvironment environment, QWidget *parent = nullptr);

    void advance(std::chrono::milliseconds elapsed) override;
    bool capturesInput() const override { return true; }

    const BubblePopGame &game() const { return m_game; }
    // A tap down at `position` (the view's coordinates), at the time of the last frame.
    void _onTapDown(QPointF position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    BubblePopGame m_game;
};

} // namespace kivoru
