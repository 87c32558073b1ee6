// Frames of the emoji rain, bubble pop, scratch card, drumroll and reveal timer over a stand-in
// board, saved in "game_effects_b" beside the test program for a person to look at. Each frame
// is checked for what it must show at that moment.

#include "presentation/board/game_effects/bubble_pop_effect.h"
#include "presentation/board/game_effects/drumroll_effect.h"
#include "presentation/board/game_effects/emoji_rain_effect.h"
#include "presentation/board/game_effects/picture_effects_test_support.h"
#include "presentation/board/game_effects/reveal_timer_effect.h"
#include "presentation/board/game_effects/scratch_card_effect.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::PictureEffectsEnvironment;
using test::tappedTile;

// A board's look under the effect: a cream page with rows of pastel tiles.
class StandInBoard : public QWidget {
public:
    // The frame checks count on this size, for example when they take (400, 300) as the middle.
    StandInBoard() { resize(800, 600); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(0xE8, 0xE2, 0xD4));
        const QColor tiles[] = {QColor(0xFF, 0xF1, 0x9C), QColor(0xC8, 0xE6, 0xC9), QColor(0xBB, 0xDE, 0xFB),
                                QColor(0xFF, 0xCC, 0xBC)};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 6; ++column) {
                painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
                painter.setBrush(tiles[(row + column) % 4]);
                // The last column ends at 16 + 5 * 129 + 117 = 778 and the last row at 16 + 3 *
                // 144 + 130 = 578, so the tiles stay inside the page with cream around them.
                painter.drawRoundedRect(QRectF(16 + column * 129, 16 + row * 144, 117, 130), 14, 14);
            }
    }
};

// The mean of the three channels, from 0 to 255 and rounded down. It serves to compare the same
// pixel in two frames.
int brightness(QRgb pixel)
{
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
}
// The limits are wide enough for blended shades of the apple's red, yet the board itself never
// passes: its tiles and page have a green of at least 0xCC.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 170 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

class GameEffectsBRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
        // Grabbed before a test mounts its view, because this is the bare board that later frames
        // are compared with.
        plain = board.grab().toImage();
    }

    // The board becomes the Qt parent and deletes the view, so the returned pointer is only
    // borrowed. The explicit show is needed because setParent hides a widget.
    template <typename View> View *mount(std::unique_ptr<View> view)
    {
        View *raw = view.release();
        raw->setParent(&board);
        raw->setGeometry(board.rect());
        raw->show();
        return raw;
    }

    // The time is counted from the start of the effect, not from the previous frame. A picture
    // that cannot be saved fails the test but does not stop it, so the pixel checks still run.
    QImage frame(GameEffectView *view, std::chrono::milliseconds at, const char *name)
    {
        view->advance(at);
        QCoreApplication::processEvents();
        const QImage image = board.grab().toImage();
        const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/game_effects_b");
        QDir().mkpath(directory);
        const QString path = QStringLiteral("%1/%2_%3ms.png").arg(directory, QString::fromUtf8(name)).arg(at.count());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("game effect frame: %s\n", qPrintable(path));
        return image;
    }

    static void sendMove(QWidget *view, QPointF at)
    {
        // During a move no button changes, so the event's own button is NoButton and the held left
        // button is given in the set of pressed ones.
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }

    // Declared before the board and so destroyed after it: the mounted views go with the board
    // while this environment still exists.
    PictureEffectsEnvironment setup;
    StandInBoard board;
    QImage plain;
};

TEST_F(GameEffectsBRender, EmojiRain)
{
    auto *view = mount(std::make_unique<EmojiRainEffectView>(setup.environment(), tappedTile()));
    frame(view, 300ms, "emoji_rain");
    const QImage image = frame(view, 1500ms, "emoji_rain");
    int shown = 0;
    int red = 0;
    for (const DropSpec &drop : view->drops()) {
        const QRectF rect = EmojiRain::place(drop, 1500, board.size()).rect;
        // Drops that still wait above the board or have left it at the bottom are not counted.
        if (!QRectF(board.rect()).adjusted(4, 4, -4, -4).contains(rect.center()))
            continue;
        ++shown;
        // The apple's red body lies just below the square's centre.
        red += isRed(image.pixel(rect.center().toPoint() + QPoint(0, int(0.07 * drop.size)))) ? 1 : 0;
    }
    ASSERT_GT(shown, 3);
    // Drops may overlap or tilt their red body away from the sampled point, which the two
    // permitted misses take up.
    EXPECT_GE(red, shown - 2) << red << " of " << shown;
    // Near the end every drop has landed: nothing is left on the board.
    const QImage landed = frame(view, 3850ms, "emoji_rain");
    // Converting both images to RGB32 gives them one format and leaves alpha out, so only the
    // colours are compared.
    EXPECT_EQ(landed.convertToFormat(QImage::Format_RGB32), plain.convertToFormat(QImage::Format_RGB32));
}

TEST_F(GameEffectsBRender, EmojiRainOfATileWithoutAPicture)
{
    setup.picturesAtOnce = false;
    auto *view = mount(std::make_unique<EmojiRainEffectView>(setup.environment(), tappedTile()));
    setup.pictures->answerAll([](QSize) { return QImage(); });
    const QImage image = frame(view, 1500ms, "emoji_rain_placeholder");
    int shown = 0;
    int marked = 0;
    for (const DropSpec &drop : view->drops()) {
        const DropPlacement placed = EmojiRain::place(drop, 1500, board.size());
        // The point sampled below is about 11 pixels from the centre, so a margin of 20 keeps it
        // inside the image at any angle.
        if (!QRectF(board.rect()).adjusted(20, 20, -20, -20).contains(placed.rect.center()))
            continue;
        ++shown;
        // The left side of the placeholder's 32-pixel frame, turned with the drop.
        const double offset = -8 * 32.0 / 24;
        // The offset is -8 * 32 / 24, about -10.67 pixels. Turning the point (offset, 0) by the
        // drop's angle gives (offset * cos, offset * sin).
        const QPointF side =
            placed.rect.center() + QPointF(offset * std::cos(placed.angle), offset * std::sin(placed.angle));
        marked +=
            std::abs(brightness(image.pixel(side.toPoint())) - brightness(plain.pixel(side.toPoint()))) > 20 ? 1 : 0;
    }
    ASSERT_GT(shown, 3);
    EXPECT_GE(marked, shown - 2) << marked << " of " << shown;
}

TEST_F(GameEffectsBRender, BubblePop)
{
    auto *view = mount(std::make_unique<BubblePopEffectView>(setup.environment()));
    const QImage image = frame(view, 3000ms, "bubble_pop");
    int lighter = 0;
    int visible = 0;
    std::size_t target = 0;
    for (std::size_t i = 0; i < view->game().bubbles().size(); ++i) {
        const BubbleSpec &bubble = view->game().bubbles()[i];
        const QPointF c = *bubble.centerAt(3000, board.size());
        // The middle of the highlight arc (radius 0.68 r, from -2.6 rad over 0.7 rad).
        const QPoint highlight = (c + 0.68 * bubble.r * QPointF(std::cos(-2.25), std::sin(-2.25))).toPoint();
        if (!board.rect().adjusted(2, 2, -2, -2).contains(highlight))
            continue;
        ++visible;
        // Ends up as the last bubble whose highlight is on the board; that one is popped below.
        target = i;
        lighter += brightness(image.pixel(highlight)) > brightness(plain.pixel(highlight)) + 6 ? 1 : 0;
    }
    ASSERT_GT(visible, 2);
    EXPECT_GE(lighter, visible - 1);
    // A pop: the bubble goes and a ring spreads where it was.
    const BubbleSpec &popped = view->game().bubbles()[target];
    // Taken at 3000 ms, the time the view was last advanced to, so that the press meets the bubble
    // where the game has it now.
    const QPointF c = *popped.centerAt(3000, board.size());
    QTest::mousePress(view, Qt::LeftButton, {}, c.toPoint());
    ASSERT_TRUE(view->game().bubbles()[target].popped);
    const QImage pop = frame(view, 3100ms, "bubble_pop");
    // At 3100 ms the ring is expected at 1 + 0.6 * 0.4 = 1.24 times the bubble's radius, clear of
    // the bubble's old outline.
    const double ring = (1 + 0.6 * 0.4) * popped.r;
    const QPoint onRing = (c + QPointF(0, -ring)).toPoint();
    // A ring that reaches past the top edge has no pixel to read there, so it is not checked.
    if (board.rect().contains(onRing)) {
        EXPECT_GT(brightness(pop.pixel(onRing)), brightness(plain.pixel(onRing)) + 5);
    }
}

TEST_F(GameEffectsBRender, ScratchCard)
{
    auto *view = mount(std::make_unique<ScratchCardEffectView>(setup.environment(), tappedTile()));
    const QImage covered = frame(view, 0ms, "scratch_card");
    const QRectF card = view->cardRect();
    // Lies 20 pixels under the centre, at the height of the stroke drawn below, so the same pixel
    // shows silver first and the apple later.
    const QPoint middle = card.center().toPoint() + QPoint(0, 20);
    // Silver over the card, a darkened board around it.
    const QRgb silver = covered.pixel(middle);
    EXPECT_GT(brightness(silver), 170);
    // Silver is close to neutral, so red and blue nearly agree; in the apple's red they would be
    // far apart.
    EXPECT_LT(std::abs(qRed(silver) - qBlue(silver)), 30);
    // (5, 5) is in the cream margin outside the first tile, which starts at 16, and outside the
    // card.
    EXPECT_LT(brightness(covered.pixel(5, 5)), brightness(plain.pixel(5, 5)) - 60);

    // One stroke across the middle uncovers the apple there.
    QTest::mousePress(view, Qt::LeftButton, {}, (card.topLeft() + QPointF(20, card.height() / 2 + 20)).toPoint());
    for (double x = 20; x <= card.width() - 20; x += 12)
        sendMove(view, card.topLeft() + QPointF(x, card.height() / 2 + 20));
    QTest::mouseRelease(view, Qt::LeftButton, {},
                        (card.topLeft() + QPointF(card.width() - 20, card.height() / 2 + 20)).toPoint());
    const QImage scratched = frame(view, 500ms, "scratch_card");
    EXPECT_TRUE(isRed(scratched.pixel(middle)));
    // Still silver well away from the stroke.
    const QPoint untouched = (card.topLeft() + QPointF(card.width() / 2, 12)).toPoint();
    EXPECT_LT(std::abs(qRed(scratched.pixel(untouched)) - qBlue(scratched.pixel(untouched))), 30);

    // Scratch the rest until the card is revealed; the cover is gone 630 ms later.
    int ms = 600;
    // Goes over the card in rows 30 pixels apart and stops as soon as enough is scratched. Each
    // row moves the time on by 16 ms, so time never runs backwards from the 500 ms frame.
    for (double y = 8; y < card.height() && !view->card().revealed(); y += 30) {
        view->advance(std::chrono::milliseconds(ms += 16));
        QTest::mousePress(view, Qt::LeftButton, {}, (card.topLeft() + QPointF(4, y)).toPoint());
        for (double x = 4; x < card.width() && !view->card().revealed(); x += 12)
            sendMove(view, card.topLeft() + QPointF(x, y));
        QTest::mouseRelease(view, Qt::LeftButton, {}, (card.topLeft() + QPointF(4, y)).toPoint());
    }
    ASSERT_TRUE(view->card().revealed());
    // How many rows the reveal takes depends on the card, so the later frames are timed from the
    // moment the card itself reports.
    const int revealedAt = *view->card().revealedAt();
    frame(view, std::chrono::milliseconds(revealedAt + 300), "scratch_card");
    const QImage uncovered = frame(view, std::chrono::milliseconds(revealedAt + 700), "scratch_card");
    const QPoint corner = (card.topLeft() + QPointF(10, card.height() - 10)).toPoint();
    EXPECT_GT(brightness(uncovered.pixel(corner)), 245); // the card's white margin
    const QImage fading = frame(view, std::chrono::milliseconds(revealedAt + 1620), "scratch_card");
    // The board's darkening is lifted again towards the end, so its corner must be lighter than
    // under the covered card.
    EXPECT_GT(brightness(fading.pixel(5, 5)), brightness(covered.pixel(5, 5)));
}

TEST_F(GameEffectsBRender, Drumroll)
{
    auto *view = mount(std::make_unique<DrumrollEffectView>(setup.environment()));
    const QImage roll = frame(view, 500ms, "drumroll");
    // The drum's place depends on the share of the 3000 ms run that has passed, so it is asked for
    // at this frame's own moment, 500 / 3000.
    const QPointF drum = Drumroll::drumCenter(500.0 / 3000, board.size());
    const QRgb head = roll.pixel(drum.toPoint() + QPoint(0, 4));
    EXPECT_NEAR(qRed(head), 0xF5, 12);
    EXPECT_NEAR(qGreen(head), 0xEE, 12);
    EXPECT_NEAR(qBlue(head), 0xDC, 12);
    // 0.34 * 600 is 204, 0.42 of that is 85.7, and three quarters of it puts the sample about 64
    // pixels below the drum's centre.
    const QRgb body = roll.pixel((drum + QPointF(0, 0.42 * 0.34 * 600 * 0.75)).toPoint());
    EXPECT_NEAR(qRed(body), 0xD9, 12);
    EXPECT_NEAR(qGreen(body), 0x57, 12);
    // The vignette darkens the corners.
    EXPECT_LT(brightness(roll.pixel(0, 0)), brightness(plain.pixel(0, 0)) - 6);
    frame(view, 1300ms, "drumroll");
    const QImage burst = frame(view, 2100ms, "drumroll");
    // This is the middle of the 800 x 600 board. The star is golden there: strong red and green
    // with little blue.
    const QRgb star = burst.pixel(400, 300);
    EXPECT_GT(qRed(star), 220);
    EXPECT_GT(qGreen(star), 170);
    EXPECT_LT(qBlue(star), 110);
    frame(view, 2800ms, "drumroll");
}

TEST_F(GameEffectsBRender, RevealTimer)
{
    auto *view = mount(std::make_unique<RevealTimerEffectView>(setup.environment(), tappedTile()));
    frame(view, 500ms, "reveal_timer");
    const QImage half = frame(view, 5000ms, "reveal_timer");
    const QRectF window = view->windowRect();
    const double d = window.width();
    const QPointF c = window.center();
    // Half way: the right half uncovered (white beside the apple), the left half still grey.
    const QRgb left = half.pixel((c + QPointF(-0.25 * d, -0.25 * d)).toPoint());
    EXPECT_NEAR(qRed(left), 0xB9, 10);
    EXPECT_NEAR(qBlue(left), 0xC7, 10);
    const QRgb right = half.pixel((c + QPointF(0.25 * d, -0.25 * d)).toPoint());
    EXPECT_GT(brightness(right), 245);
    EXPECT_TRUE(isRed(half.pixel((c + QPointF(0.1 * d, 0.1 * d)).toPoint())));
    // The ring's progress: green at the right, the track at the left.
    const QRgb ringRight = half.pixel((c + QPointF(d / 2 - 0.0225 * d, 0)).toPoint());
    EXPECT_GT(qGreen(ringRight), qRed(ringRight) + 20);
    // The pill under the window.
    const QRectF pill = view->pillRect();
    ASSERT_FALSE(pill.isEmpty());
    EXPECT_GT(brightness(half.pixel((pill.topLeft() + QPointF(8, pill.height() / 2)).toPoint())), 245);
    const QImage reveal = frame(view, 10400ms, "reveal_timer");
    // This point is left of the centre, in the half that was still covered at 5000 ms, so red here
    // shows that the cover is gone.
    EXPECT_TRUE(isRed(reveal.pixel((c + QPointF(-0.1 * d, 0.1 * d)).toPoint())));
    frame(view, 11650ms, "reveal_timer");
}

} // namespace
} // namespace kivoru
