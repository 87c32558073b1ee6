#pragma once

// Scratch card: a small game. A square card covered with a silver layer lies in the middle of
// a darkened board; scratching the layer away uncovers the tapped tile's picture. Once 85 % of
// the card is uncovered the rest of the layer fades, a burst of confetti flies from the card
// and the scene fades out. The close button under the card ends it at any time, and 60 s
// without scratching end it too. It takes every touch while it shows.

#include "presentation/board/game_effects/effect_tile_picture.h"
#include "presentation/board/game_effects/game_effect_view.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <vector>

namespace kivoru {

class RoundCloseButton;

// One piece of the final burst.
struct MiniConfettiSpec {
    double angle = 0; // rad
    double reach = 0; // in card sides, 0.35 to 0.85
    double size = 0;  // 7 to 14
    double spin = 0;  // rad over the burst, 3 to 8 either way
    QColor color;

    static MiniConfettiSpec random(EffectRandom &random);
};

// The card's game without its drawing: the strokes, the coarse grid of scratched cells and
// the times of the reveal and of the last scratch.
class ScratchCard {
public:
    static constexpr int gridSide = 14;
    static constexpr int cellCount = gridSide * gridSide;
    // 85 % of the cells, rounded up.
    static constexpr int revealCells = (cellCount * 85 + 99) / 100;
    // Half the width of the scratching finger.
    static constexpr double brushRadius = 26;
    static constexpr int celebrateMs = 1800;
    static constexpr int idleMs = 60'000;
    static constexpr int confettiCount = 36;

    struct PointResult {
        bool recorded = false; // false after the reveal
        bool startedStroke = false;
        bool revealed = false; // this point uncovered the card
        int newlyCleared = 0;
    };

    // One point of scratching at `position` on a card of `card` size at `ms` since the start.
    // A point that starts a stroke (or the first point of all) begins a new stroke.
    PointResult addPoint(QPointF position, QSizeF card, bool newStroke, int ms);

    const std::vector<std::vector<QPointF>> &strokes() const { return m_strokes; }
    bool cleared(int column, int row) const
    {
        const int index = row * gridSide + column;
        return _cleared[static_cast<std::size_t>(index)];
    }
    int clearedCount() const { return m_clearedCount; }
    double progress() const { return static_cast<double>(m_clearedCount) / cellCount; }
    bool revealed() const { return m_revealedAt.has_value(); }
    std::optional<int> revealedAt() const { return m_revealedAt; }
    int lastPointAt() const { return m_lastPointAt; }

    // The celebration's value (0 to 1) at `ms`; 0 before the reveal.
    double celebration(int ms) const;
    // When the card ends by itself: the end of the celebration, or 60 s after the last point.
    int endMs() const;

    // The card's side in a window of `window` size.
    static double cardSide(QSizeF window);
    // At the celebration's value v: how far the whole scene has faded (0 to 1), the opacity of
    // the rest of the cover, and how far the burst has flown (0 to 1).
    static double fadeOut(double v);
    static double coverOpacity(double v, bool revealed);
    static double burstProgress(double v, bool revealed);

private:
    std::vector<std::vector<QPointF>> m_strokes;
    std::array<bool, cellCount> _cleared{};
    int m_clearedCount = 0;
    std::optional<int> m_revealedAt;
    int m_lastPointAt = 0;
};

class ScratchCardEffectView : public GameEffectView {
    Q_OBJECT
public:
    ScratchCardEffectView(EffectEnvironment environment, TileEntityPtr tile, QWidget *parent = nullptr);
    ~ScratchCardEffectView() override;

    void advance(std::chrono::milliseconds elapsed) override;
    bool capturesInput() const override { return true; }

    const ScratchCard &card() const { return m_card; }
    const std::vector<MiniConfettiSpec> &confetti() const { return _confetti; }
    // The card's square in the view.
    QRectF cardRect() const;
    RoundCloseButton *closeButton() const { return m_closeButton; }
    // The cover layer as it is now: transparent where it was scratched away.
    const QImage &coverLayer() const { return m_cover; }

    // One point of scratching at `position` in the card's coordinates, at the last frame's time.
    void _addPoint(QPointF position, QSizeF cardSize, bool newStroke = false);
    void _finish();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutChildren();
    void rebuildCover(QSizeF cardSize);
    // Clears the cover under point `index` of `stroke`: a disc at its first point, then the
    // line from the point before.
    void erase(const std::vector<QPointF> &stroke, std::size_t index);
    void setSceneOpacity(double opacity);

    TileEntityPtr m_tile;
    ScratchCard m_card;
    std::vector<MiniConfettiSpec> _confetti;
    EffectTilePicture m_picture;
    RoundCloseButton *m_closeButton = nullptr;
    QImage m_cover;
    QSizeF m_coverFor;
    bool m_dragging = false;
};

} // namespace kivoru
