#pragma once

// Reveal timer: a waiting game. On a darkened board a round window shows the tapped tile's
// picture under a grey disc; over 10 s the cover retreats clockwise like a clock hand while a
// green ring fills and a number counts down from 10, with a click each second. At 10 s the
// picture is uncovered, the window pulses and golden rays burst around it; then everything
// fades and the effect ends after 11.8 s. The close button ends it at any time. It takes every
// touch while it shows.

#include "presentation/board/game_effects/effect_tile_picture.h"
#include "presentation/board/game_effects/game_effect_view.h"

#include <QRectF>

#include <vector>

namespace kivoru {

class RoundCloseButton;

// The timer's course as a function of the time since the start.
struct RevealTimer {
    static constexpr int countdownMs = 10'000;
    static constexpr int revealMs = 1'500;
    static constexpr int fadeMs = 300;
    static constexpr int durationMs = countdownMs + revealMs + fadeMs;

    // How far the countdown has gone, 0 to 1 over the first 10 s.
    static double countdown(double ms);
    // How far the reveal has gone, 0 before 10 s, 1 from 11.5 s.
    static double reveal(double ms);
    // The opacity of the whole scene, falling to 0 over the last 300 ms.
    static double opacity(double ms);
    // The number counted down: 10 during the first second, 1 during the tenth.
    static int number(double ms);
    // Whether the number pill shows: during the countdown only.
    static bool showsNumber(double ms);
    // The scale of the window: a pulse up to 1.12 and back during the reveal.
    static double windowScale(double ms);
    // The window's diameter in a window of `window` size.
    static double windowDiameter(QSizeF window);
};

// The haptic marks of the countdown: a selection click at each of the seconds 1 to 9 and one
// medium impact at the reveal. Fed with the time of every frame.
class RevealTimerTicks {
public:
    // The feedback due at a frame at `ms`.
    std::vector<Haptics::Kind> step(int ms);

private:
    int m_lastSecond = -1;
    bool m_revealMarked = false;
};

class RevealTimerEffectView : public GameEffectView {
    Q_OBJECT
public:
    RevealTimerEffectView(EffectEnvironment environment, TileEntityPtr tile, QWidget *parent = nullptr);
    ~RevealTimerEffectView() override;

    void advance(std::chrono::milliseconds elapsed) override;
    bool capturesInput() const override { return true; }

    // The round window's square in the view (before the pulse).
    QRectF windowRect() const;
    // The number pill's rectangle, or an empty one when it does not show.
    QRectF pillRect() const;
    RoundCloseButton *closeButton() const { return m_closeButton; }

    void _finish();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The column's heights: the window, the gap, the pill's slot, the gap, the button.
    double pillSlotHeight() const;
    double columnTop() const;
    void layoutChildren();
    void paintWindow(QPainter &painter, double ms) const;

    TileEntityPtr m_tile;
    EffectTilePicture m_picture;
    RevealTimerTicks m_ticks;
    RoundCloseButton *m_closeButton = nullptr;
};

} // namespace kivoru
