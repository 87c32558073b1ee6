/*
 * Checks a card whose cover is scratched off, from the grid that counts cleared cells to the
 * widget that takes the mouse. Points enter the model with a position, the card size, a new-stroke
 * flag and a time; once enough cells are clear the card is revealed, and a celebration runs before
 * the end. The view tests drive the same path with mouse events and absolute times given to
 * advance, then read the model, the cover image, the haptics and the finished signal. A mouse
 * point takes the time of the last advance, so time is moved before the point is sent.
 */
#include "presentation/board/game_effects/scratch_card_effect.h"

#include "presentation/board/game_effects/picture_effects_test_support.h"
#include "presentation/board/game_effects/round_close_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::countOf;
using test::PictureEffectsEnvironment;
using test::tappedTile;

// The cells a first point must clear, found the long way: every cell whose span meets the
// 52 x 52 square around the point and whose centre is within 0.35 * cell width + 26 of it.
std::set<int> expectedCells(QPointF point, QSizeF card)
{
    // The grid is 14 x 14 whatever the card's size, so the cells grow with the card while the 26
    // around the point stays fixed.
    const double cw = card.width() / 14;
    const double ch = card.height() / 14;
    std::set<int> cells;
    for (int row = 0; row < 14; ++row) {
        for (int column = 0; column < 14; ++column) {
            // A cell that merely touches the square counts on the square's right and bottom edge
            // but not on its left and top. On a 280 card the cells are 20 wide, and the point
            // (140, 140) has a square from 114 to 166, which meets columns and rows 5 to 8.
            const bool meets = column * cw <= point.x() + 26 && (column + 1) * cw > point.x() - 26 &&
                               row * ch <= point.y() + 26 && (row + 1) * ch > point.y() - 26;
            // For that point the reach is 0.35 * 20 + 26 = 33. The corner cell (5, 5) has its
            // centre 42.4 away and drops out, while (6, 5) at 31.6 stays, so 12 of the 16 cells
            // remain.
            const double distance = std::hypot((column + 0.5) * cw - point.x(), (row + 0.5) * ch - point.y());
            if (meets && distance <= 0.35 * cw + 26)
                cells.insert(row * 14 + column);
        }
    }
    return cells;
}

// Uses the same row * 14 + column numbers as expectedCells, so the two sets can be compared
// directly.
std::set<int> clearedCells(const ScratchCard &card)
{
    std::set<int> cells;
    for (int row = 0; row < 14; ++row)
        for (int column = 0; column < 14; ++column)
            if (card.cleared(column, row))
                cells.insert(row * 14 + column);
    return cells;
}

TEST(ScratchCardModel, TheFirstPointClearsTheCellsWithinReach)
{
    const QSizeF cards[] = {{280, 280}, {380, 380}, {150, 150}};
    // Some points lie off the card and must clear nothing: at x = -30 the square ends at -4, left
    // of the first column, and (279, 3) is far outside the 150 card.
    const QPointF points[] = {{140, 140}, {0, 0}, {279, 3}, {57.3, 201.9}, {10, 140}, {-30, 100}};
    for (const QSizeF card : cards) {
        for (const QPointF point : points) {
            // Each point gets a new card, so the newly cleared count and the total must both equal
            // the expected set.
            ScratchCard scratch;
            const ScratchCard::PointResult result = scratch.addPoint(point, card, true, 0);
            const std::set<int> expected = expectedCells(point, card);
            EXPECT_EQ(clearedCells(scratch), expected) << card.width() << " at " << point.x() << ',' << point.y();
            EXPECT_EQ(result.newlyCleared, static_cast<int>(expected.size()));
            EXPECT_EQ(scratch.clearedCount(), static_cast<int>(expected.size()));
        }
    }
}

TEST(ScratchCardModel, PointsGroupIntoStrokes)
{
    ScratchCard scratch;
    // The flag is false here, yet a stroke starts, because there is none to extend.
    EXPECT_TRUE(scratch.addPoint({10, 10}, {280, 280}, false, 0).startedStroke); // the first point of all
    EXPECT_FALSE(scratch.addPoint({20, 10}, {280, 280}, false, 0).startedStroke);
    EXPECT_TRUE(scratch.addPoint({200, 200}, {280, 280}, true, 0).startedStroke);
    ASSERT_EQ(scratch.strokes().size(), 2u);
    EXPECT_EQ(scratch.strokes()[0].size(), 2u);
    EXPECT_EQ(scratch.strokes()[1].size(), 1u);
}

TEST(ScratchCardModel, TheHundredSixtySeventhCellRevealsTheCard)
{
    // Cells 200 wide: a point at a cell's centre clears that cell alone.
    const QSizeF card(2800, 2800);
    ScratchCard scratch;
    // The reveal needs 85 percent of 196 cells, which is 166.6, so 166 cells are not enough and
    // 167 are.
    for (int cell = 0; cell < 166; ++cell) {
        const ScratchCard::PointResult result =
            scratch.addPoint(QPointF((cell % 14 + 0.5) * 200, (cell / 14 + 0.5) * 200), card, false, 100);
        // The count of 1 holds even where the points jump from the end of one row to the start of
        // the next: cells are cleared around each point, not along the way between two points.
        ASSERT_EQ(result.newlyCleared, 1) << cell;
        ASSERT_FALSE(result.revealed) << cell;
    }
    EXPECT_EQ(scratch.clearedCount(), 166);
    EXPECT_FALSE(scratch.revealed());
    // Cell 166 is column 12 of row 11, so this point is (2500, 2300). Its time, 5000, becomes the
    // time of the reveal.
    const ScratchCard::PointResult last =
        scratch.addPoint(QPointF((166 % 14 + 0.5) * 200, (166 / 14 + 0.5) * 200), card, false, 5000);
    EXPECT_TRUE(last.revealed);
    EXPECT_EQ(scratch.clearedCount(), 167);
    EXPECT_NEAR(scratch.progress(), 167.0 / 196, 1e-12);
    EXPECT_EQ(scratch.revealedAt(), 5000);
    // The end comes 1800 ms after the reveal.
    EXPECT_EQ(scratch.endMs(), 6800);
    // Scratching after the reveal records nothing.
    const ScratchCard::PointResult after = scratch.addPoint(QPointF(2700, 2700), card, true, 5100);
    // The point is the centre of cell 195, which is still covered, so it is refused because of the
    // reveal and not because the cell was already clear. The true flag opens no second stroke
    // either.
    EXPECT_FALSE(after.recorded);
    EXPECT_EQ(scratch.clearedCount(), 167);
    EXPECT_EQ(scratch.strokes().size(), 1u);
}

TEST(ScratchCardModel, SweepingStrokesRevealAtEightyFivePercent)
{
    const QSizeF card(300, 300);
    ScratchCard scratch;
    int previous = 0;
    bool revealed = false;
    int ms = 0;
    // Rows 40 apart are close enough to leave few gaps, since a point on this card reaches 0.35 *
    // 21.4 + 26 = 33.5 to a cell's centre.
    for (double y = 10; y < 300 && !revealed; y += 40) {
        bool first = true;
        for (double x = 0; x <= 300 && !revealed; x += 8) {
            const ScratchCard::PointResult result = scratch.addPoint({x, y}, card, first, ms += 16);
            first = false;
            // One point can clear several cells, so the count may jump over 167. `previous` is
            // updated after this check and therefore still holds the count before the revealing
            // point.
            if (result.revealed) {
                EXPECT_LT(previous, 167);
                EXPECT_GE(scratch.clearedCount(), 167);
                revealed = true;
            }
            previous = scratch.clearedCount();
        }
    }
    EXPECT_TRUE(revealed);
    EXPECT_TRUE(scratch.revealed());
}

TEST(ScratchCardModel, CelebrationCurves)
{
    struct Case {
        double v;
        double fadeOut;
        double burst;
    };
    // The burst fills the first 0.8 of the celebration and the fade takes the rest: 0.4 / 0.8 =
    // 0.5 of the burst, and (0.9 - 0.8) / 0.2 = 0.5 of the fade.
    const Case cases[] = {{0, 0, 0}, {0.4, 0, 0.5}, {0.8, 0, 1}, {0.9, 0.5, 1}, {1, 1, 1}};
    for (const Case &c : cases) {
        EXPECT_NEAR(ScratchCard::fadeOut(c.v), c.fadeOut, 1e-9) << c.v;
        EXPECT_NEAR(ScratchCard::burstProgress(c.v, true), c.burst, 1e-9) << c.v;
    }
    // Without a reveal the burst stays at 0 and the cover stays opaque, whatever the progress
    // value says.
    EXPECT_EQ(ScratchCard::burstProgress(0.5, false), 0);
    EXPECT_EQ(ScratchCard::coverOpacity(0.5, false), 1);
    EXPECT_EQ(ScratchCard::coverOpacity(0, true), 1);
    EXPECT_GT(ScratchCard::coverOpacity(0.1, true), 0);
    EXPECT_LT(ScratchCard::coverOpacity(0.1, true), 1);
    EXPECT_NEAR(ScratchCard::coverOpacity(0.35, true), 0, 1e-9);
    EXPECT_NEAR(ScratchCard::coverOpacity(0.9, true), 0, 1e-9);
}

TEST(ScratchCardModel, CardSide)
{
    // The side is 0.62 of the shorter side, at most 380: 400 gives 248 and 500 gives 310, whether
    // it is the width or the height.
    EXPECT_DOUBLE_EQ(ScratchCard::cardSide({1000, 2000}), 380);
    EXPECT_DOUBLE_EQ(ScratchCard::cardSide({400, 800}), 248);
    EXPECT_DOUBLE_EQ(ScratchCard::cardSide({900, 500}), 310);
}

class ScratchCardViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<ScratchCardEffectView>(setup.environment(), tappedTile());
        QObject::connect(view.get(), &GameEffectView::finished, [this] { ++finishedCalls; });
        view->resize(600, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Turns a position on the card into whole widget coordinates, which the mouse events need.
    QPoint onCard(double x, double y) const { return (view->cardRect().topLeft() + QPointF(x, y)).toPoint(); }

    // Drags across the whole card, row by row, one frame per point.
    void scratchEverything()
    {
        const double side = view->cardRect().width();
        for (double y = 10; y < side && !view->card().revealed(); y += 30) {
            QTest::mousePress(view.get(), Qt::LeftButton, {}, onCard(2, y));
            for (double x = 2; x < side && !view->card().revealed(); x += 10) {
                // Time moves on before every point, so each one has its own frame and the idle
                // limit is never reached during the sweep.
                view->advance(view->elapsed() + 16ms);
                // A move has no button of its own; the left button given as held is what makes it
                // a drag. sendEvent delivers it at once, so the loop condition already sees a
                // reveal it caused.
                QMouseEvent move(QEvent::MouseMove, QPointF(onCard(x, y)), view->mapToGlobal(QPointF(onCard(x, y))),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view.get(), &move);
            }
            QTest::mouseRelease(view.get(), Qt::LeftButton, {}, onCard(side - 2, y));
        }
    }

    PictureEffectsEnvironment setup;
    int finishedCalls = 0;
    std::unique_ptr<ScratchCardEffectView> view;
};

TEST_F(ScratchCardViewTest, TakesTouchesAndScratchesTheCoverAway)
{
    EXPECT_TRUE(view->capturesInput());
    const QImage before = view->coverLayer();
    ASSERT_FALSE(before.isNull());
    // The image is addressed in device pixels: at a ratio of 2 the card position (100, 100) is
    // pixel (200, 200).
    const qreal ratio = before.devicePixelRatio();
    auto alphaAt = [&](const QImage &image, double x, double y) {
        return qAlpha(image.pixel(int(x * ratio), int(y * ratio)));
    };
    EXPECT_EQ(alphaAt(before, 100, 100), 255);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, onCard(100, 100));
    EXPECT_EQ(alphaAt(view->coverLayer(), 100, 100), 0);
    EXPECT_EQ(alphaAt(view->coverLayer(), 100, 122), 0);
    EXPECT_EQ(alphaAt(view->coverLayer(), 160, 100), 255);
    QMouseEvent move(QEvent::MouseMove, QPointF(onCard(180, 100)), view->mapToGlobal(QPointF(onCard(180, 100))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &move);
    // This spot is 40 from both points. The check below shows that 40 is beyond the width of a
    // scratch, so only the line drawn between the points can have cleared it.
    EXPECT_EQ(alphaAt(view->coverLayer(), 140, 100), 0);
    EXPECT_EQ(alphaAt(view->coverLayer(), 140, 140), 255);
    ASSERT_EQ(view->card().strokes().size(), 1u);
    EXPECT_EQ(view->card().strokes()[0].size(), 2u);
    // A light impact when a stroke starts, not on every point.
    EXPECT_EQ(setup.haptics(), std::vector<Haptics::Kind>{Haptics::Kind::lightImpact});
}

TEST_F(ScratchCardViewTest, RevealingCelebratesThenEnds)
{
    view->advance(1000ms);
    scratchEverything();
    ASSERT_TRUE(view->card().revealed());
    const int revealedAt = *view->card().revealedAt();
    EXPECT_EQ(countOf(setup.haptics(), Haptics::Kind::mediumImpact), 1);
    // Scratching now changes nothing and gives no feedback.
    const std::size_t feedback = setup.haptics().size();
    const int cleared = view->card().clearedCount();
    QTest::mousePress(view.get(), Qt::LeftButton, {}, onCard(5, 5));
    EXPECT_EQ(setup.haptics().size(), feedback);
    EXPECT_EQ(view->card().clearedCount(), cleared);
    // One millisecond before the end, 1800 after the reveal.
    view->advance(std::chrono::milliseconds(revealedAt + 1799));
    EXPECT_EQ(finishedCalls, 0);
    view->advance(std::chrono::milliseconds(revealedAt + 2500)); // a frame that skips past the end
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(ScratchCardViewTest, SixtySecondsWithoutScratchingEndTheGame)
{
    // The limit counts from time 0 when nothing was ever scratched, and 60000 itself already ends
    // the game.
    view->advance(59'999ms);
    EXPECT_EQ(finishedCalls, 0);
    view->advance(60'000ms);
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(ScratchCardViewTest, EveryScratchedPointRestartsTheIdleCount)
{
    view->advance(30'000ms);
    // The press takes the time of the last frame, 30000, so the limit moves to 90000 and the frame
    // at 60000 must pass without an end.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, onCard(50, 50));
    view->advance(60'000ms);
    view->advance(89'999ms);
    EXPECT_EQ(finishedCalls, 0);
    view->advance(90'000ms);
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(ScratchCardViewTest, ABackdropTapDoesNothingAndTheCloseButtonEndsAtOnce)
{
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(finishedCalls, 0);
    EXPECT_TRUE(view->card().strokes().empty());
    RoundCloseButton *close = view->closeButton();
    ASSERT_TRUE(close);
    // Centred under the card, 20 below it.
    const QRect circle = close->circleRect().translated(close->pos());
    EXPECT_NEAR(circle.center().x(), view->cardRect().center().x(), 1);
    EXPECT_NEAR(circle.top(), view->cardRect().bottom() + 20, 1);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->circleRect().center());
    EXPECT_EQ(finishedCalls, 1);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->circleRect().center());
    // Time past the idle limit must not finish a game that the button has already ended.
    view->advance(70'000ms);
    EXPECT_EQ(finishedCalls, 1);
}

TEST(ScratchCardConfetti, PiecesWithinTheirRanges)
{
    GeneratorEffectRandom random(3);
    int negative = 0;
    for (int i = 0; i < 200; ++i) {
        const MiniConfettiSpec piece = MiniConfettiSpec::random(random);
        EXPECT_GE(piece.reach, 0.35);
        EXPECT_LE(piece.reach, 0.85);
        EXPECT_GE(piece.size, 7);
        EXPECT_LE(piece.size, 14);
        // The spin is 3 to 8 in either direction, so no piece is nearly still. The counts below
        // want more than 50 and fewer than 150 of the 200 to turn the negative way.
        EXPECT_GE(std::abs(piece.spin), 3);
        EXPECT_LE(std::abs(piece.spin), 8);
        negative += piece.spin < 0 ? 1 : 0;
    }
    EXPECT_GT(negative, 50);
    EXPECT_LT(negative, 150);
}

} // namespace
} // namespace kivoru
