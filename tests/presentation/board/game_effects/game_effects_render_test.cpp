/*
 * Plays game effects over a board of word tiles on a clock moved by hand, grabs pictures at set
 * moments and checks some of their pixels. Each test describes its run in a Strip; frames() plays
 * it and returns one image per moment, and save() joins the images into a labelled PNG sheet
 * beside the test program for a person to look at. frames() also grabs the board before the effect
 * starts into `plain`, so comparisons with `plain` mean something only after it has run.
 */
#include "presentation/board/game_effects/coin_toss_effect.h"
#include "presentation/board/game_effects/effect_test_support.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/board/game_effects/game_effects_host.h"
#include "presentation/theme/localization_scope.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using std::chrono::milliseconds;
using test::processPendingEvents;

constexpr int kWidth = 360;
constexpr int kHeight = 270;

// A board of coloured word tiles under the effect, so that the pictures show how the effect
// lies over it.
QWidget *makeBoard()
{
    auto *board = new QWidget;
    board->setAutoFillBackground(true);
    QPalette palette = board->palette();
    palette.setColor(QPalette::Window, QColor(0xF5, 0xF1, 0xE8));
    board->setPalette(palette);
    auto *grid = new QGridLayout(board);
    grid->setSpacing(8);
    const char *words[] = {"I", "want", "eat", "drink", "more", "stop", "yes", "no", "play"};
    const QColor colours[] = {QColor(0xFF, 0xE0, 0x82), QColor(0xA5, 0xD6, 0xA7), QColor(0x90, 0xCA, 0xF9)};
    // Column and colour both come from i % 3, so each column has one colour: tile 5, "stop", lands
    // in row 1, column 2, in the third colour.
    for (int i = 0; i < 9; ++i) {
        auto *tile = new QLabel(QString::fromUtf8(words[i]), board);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 10px; font-size: 18px;").arg(colours[i % 3].name()));
        grid->addWidget(tile, i / 3, i % 3);
    }
    return board;
}

// One effect and the moments to picture. `times` must ascend, because frames() moves the clock by
// the difference between neighbours. `name` becomes the PNG file name, so two strips sharing one
// would overwrite each other.
struct Strip {
    const char *name;
    GameEffectPtr effect;
    std::vector<int> times;
    const char *language = "en";
};

class GameEffectsRender : public ::testing::Test {
protected:
    // Plays the effect on a fresh board and pictures it at each of `times` (ms from the start).
    std::vector<QImage> frames(const Strip &strip)
    {
        // Declared first so that it is destroyed last, after the host built with its environment.
        test::TestEffectEnvironment env;
        GameEffectsController controller;
        GameEffectsHost host(&controller, makeBoard(), env.environment());
        setLocalizationScope(&host, QLocale(QString::fromUtf8(strip.language)));
        host.resize(kWidth, kHeight);
        host.show();
        processPendingEvents();
        // Grabbed after the pending show and layout events and before play(), so it holds the
        // board without the effect.
        plain = host.grab().toImage();
        EXPECT_TRUE(controller.play(strip.effect)) << strip.name;
        std::vector<QImage> images;
        int now = 0;
        for (int time : strip.times) {
            // The clock takes a step, not a moment: times 0, 250 and 600 advance it by 0, 250 and
            // 350 ms.
            env.clock->advance(milliseconds(time - now));
            now = time;
            host.tick();
            images.push_back(host.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        return images;
    }

    void save(const Strip &strip, const std::vector<QImage> &images)
    {
        QImage sheet(kWidth * static_cast<int>(images.size()), kHeight + 20, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        for (std::size_t i = 0; i < images.size(); ++i) {
            const int x = kWidth * static_cast<int>(i);
            painter.drawImage(QRect(x, 0, kWidth, kHeight), images[i]);
            painter.setPen(Qt::black);
            painter.drawText(QRect(x, kHeight, kWidth, 20), Qt::AlignCenter,
                             QStringLiteral("%1 ms").arg(strip.times[i]));
        }
        painter.end();
        const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/game_effects");
        QDir().mkpath(directory);
        const QString path = directory + u'/' + QString::fromUtf8(strip.name) + ".png";
        EXPECT_TRUE(sheet.save(path)) << path.toStdString();
        std::printf("game effect strip: %s\n", qPrintable(path));
    }

    static QColor centre(const QImage &image) { return image.pixelColor(kWidth / 2, kHeight / 2); }
    // Samples every third pixel in both directions, which is enough to compare two images of the
    // same size.
    static double meanLightness(const QImage &image)
    {
        double sum = 0;
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                sum += image.pixelColor(x, y).lightnessF();
            }
        }
        return sum / ((image.height() / 3 + 1) * (image.width() / 3 + 1));
    }
    // Counts a pixel once however many channels differ, out of 97200 for a full frame. Both sides
    // are brought to one format first, because `plain` keeps the format of the grab while the
    // frames are RGB32. `b` must be at least as large as `a`, whose size drives the loops.
    static int differingPixels(const QImage &a, const QImage &b)
    {
        int count = 0;
        const QImage left = a.convertToFormat(QImage::Format_RGB32);
        const QImage right = b.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < left.height(); ++y) {
            for (int x = 0; x < left.width(); ++x) {
                count += left.pixel(x, y) != right.pixel(x, y);
            }
        }
        return count;
    }

    QImage plain;
};

TEST_F(GameEffectsRender, Confetti)
{
    const Strip strip{"confetti", game_effects::confetti(), {0, 250, 600, 1200, 2200, 3000}};
    const auto images = frames(strip);
    save(strip, images);
    EXPECT_EQ(differingPixels(images[0], plain), 0); // nothing drawn at the start
    EXPECT_GT(differingPixels(images[2], plain), 2000);
    EXPECT_GT(differingPixels(images[3], plain), 2000);
}

TEST_F(GameEffectsRender, DiceRoll)
{
    const Strip strip{"dice_roll", std::make_shared<DiceRollEffect>(5, nullptr), {100, 500, 1000, 1200, 1600, 2450}};
    const auto images = frames(strip);
    save(strip, images);
    // At rest, five pips: the centre pip is near-black, the die around it white.
    const QImage &rest = images[4];
    EXPECT_LT(centre(rest).lightnessF(), 0.2);
    const double side = 0.4 * kHeight;
    // The side is 108 pixels, so the offset is 12 and this reads (192, 135), on the face just
    // right of the centre pip.
    EXPECT_GT(rest.pixelColor(kWidth / 2 + static_cast<int>(0.12 * side), kHeight / 2).lightnessF(), 0.95);
    // The backdrop darkens the board beside the die.
    EXPECT_LT(rest.pixelColor(5, 5).lightnessF(), plain.pixelColor(5, 5).lightnessF());
}

TEST_F(GameEffectsRender, CoinTossHeadsInEnglish)
{
    const Strip strip{
        "coin_toss_heads_en", std::make_shared<CoinTossEffect>(true, nullptr), {0, 300, 650, 1000, 1450, 2000}};
    const auto images = frames(strip);
    save(strip, images);
    // Resting coin: gold above the word.
    const double diameter = 0.4 * kHeight;
    // The diameter is 108, so the offset is 37 and the pixel is (180, 98).
    const QColor gold = images[5].pixelColor(kWidth / 2, kHeight / 2 - static_cast<int>(0.35 * diameter));
    // The bounds also rule out the board showing through: the green middle column has red 165, and
    // the cream background has blue 232.
    EXPECT_GT(gold.red(), 200);
    EXPECT_GT(gold.green(), 150);
    EXPECT_LT(gold.blue(), 170);
}

TEST_F(GameEffectsRender, CoinTossTailsInHebrew)
{
    const Strip strip{
        "coin_toss_tails_he", std::make_shared<CoinTossEffect>(false, nullptr), {0, 200, 400, 650, 1300, 2000}, "he"};
    const auto images = frames(strip);
    save(strip, images);
    EXPECT_GT(differingPixels(images[5], plain), 5000);
}

TEST_F(GameEffectsRender, Fireworks)
{
    const Strip strip{"fireworks", game_effects::fireworks(), {100, 400, 800, 1500, 3300, 4300}};
    const auto images = frames(strip);
    save(strip, images);
    // Compares the frame at 1500 ms with the untouched board; lightness runs from 0 to 1, so the
    // drop must exceed a tenth of the scale.
    EXPECT_LT(meanLightness(images[3]), meanLightness(plain) - 0.1); // dimmed
    EXPECT_GT(differingPixels(images[4], plain), 5000);
}

TEST_F(GameEffectsRender, SpinAndShake)
{
    const Strip strip{"spin_shake", game_effects::spinShake(), {0, 225, 450, 700, 980, 1600}};
    const auto images = frames(strip);
    save(strip, images);
    // No tolerance here or in the last check: the first and last frames must match the bare board
    // pixel for pixel.
    EXPECT_EQ(differingPixels(images[0], plain), 0);
    EXPECT_GT(differingPixels(images[2], plain), 10000); // half a turn
    EXPECT_GT(differingPixels(images[4], plain), 1000);  // shaken sideways
    EXPECT_EQ(differingPixels(images[5], plain), 0);     // back to plain at the end
}

} // namespace
} // namespace kivoru
