/*
 * Clicks a PIN pad with simulated mouse events and checks the codes it hands over, its reaction to
 * error texts and the pixels it paints. The fixture keeps the pad in a shown window, collects the
 * codes in a list and holds a manual clock for stepping animations. Hand-over tests must run the
 * event loop before they read the list, while shake and colour tests must advance the clock before
 * they read an offset or a pixel.
 */
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/pin_pad.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// A shown pad in a window, with the codes it handed over.
class PinPadFixture : public ::testing::Test {
protected:
    void SetUp() override { makePad(std::nullopt); }

    // Can be called again to get a pad with another error or locale. Deleting null on the first
    // call does nothing, and deleting a later pad also takes it out of the window's layout. Codes
    // already collected stay in the list.
    void makePad(std::optional<QString> error)
    {
        delete pad;
        pad = new PinPad(std::move(error), &window);
        QObject::connect(pad, &PinPad::completed, &window, [this](const QString &code) { completed.append(code); });
        if (!window.layout())
            new QVBoxLayout(&window);
        window.layout()->addWidget(pad);
        AppStyle::applyTheme(&window, AppTheme::light());
        window.resize(412, 520);
        window.show();
        QCoreApplication::processEvents();
    }

    void tap(int digit) { QTest::mouseClick(pad->digitKey(digit), Qt::LeftButton); }
    void tapBackspace() { QTest::mouseClick(pad->backspaceKey(), Qt::LeftButton); }
    // Lets the dots' 120 ms colour change run to its end.
    void letTheDotsFade() { clock.advance(120ms); }

    // Declared before the window, so it is destroyed after the window and the pad that the window
    // owns.
    test::ManualUiClock clock;
    QWidget window;
    PinPad *pad = nullptr;
    QStringList completed;
};

TEST(PinPadShake, FastSineIsTheFifthOrderPolynomialWithShortenedPi)
{
    struct Case {
        double x;
        double expected;
    };
    // The expected values need the same shortened pi as the wrap: r + 1e-6 is past the limit and
    // wraps to about -r, which turns 0.524 into -0.524.
    const double r = 3.14159265;
    const Case cases[] = {
        {0, 0},
        {1, 1 - 1.0 / 6 + 1.0 / 120},
        {-1, -(1 - 1.0 / 6 + 1.0 / 120)},
        // Just below the shortened pi the polynomial is far from 0 ...
        {r, r - r * r * r / 6 + std::pow(r, 5) / 120},
        // ... and just above it the value jumps to the other sign.
        {r + 1e-6, -(r - r * r * r / 6 + std::pow(r, 5) / 120)},
        // Periodic in the shortened 2 pi.
        {1 + 6.2831853 * 3, 1 - 1.0 / 6 + 1.0 / 120},
        {1 - 6.2831853, 1 - 1.0 / 6 + 1.0 / 120},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(PinPad::_fastSin(c.x), c.expected, 1e-5) << c.x;
    // 3.1416 - 5.1677 + 2.5502 is about 0.524, where a true sine would be close to 0, so std::sin
    // would fail here.
    EXPECT_NEAR(PinPad::_fastSin(r), 0.524, 0.001);
}

TEST(PinPadShake, OffsetIsZeroAtBothEndsAndDampedBetween)
{
    EXPECT_EQ(PinPad::shakeOffsetAt(0), 0);
    // The wave's argument ends at 5 pi, where the polynomial is not 0, so coming to rest depends
    // on the damping factor 1 - t.
    EXPECT_EQ(PinPad::shakeOffsetAt(1), 0);
    // Two and a half periods: a quarter period in, the wave is at its peak.
    EXPECT_NEAR(PinPad::shakeOffsetAt(0.1), 0.9 * 8 * PinPad::_fastSin(0.1 * 2 * 3.14159265 * 2.5), 1e-9);
    // 0.9 * 8 * 1.0045 is about 7.23. At 0.3 the wave is in its trough, and 0.7 * 8 * -1.0045
    // gives about -5.63.
    EXPECT_GT(PinPad::shakeOffsetAt(0.1), 7);
    EXPECT_LT(PinPad::shakeOffsetAt(0.3), -5);
    // The polynomial peaks at about 1.005 rather than 1, so the damped bound needs the extra 1
    // percent.
    for (double t = 0.01; t < 1; t += 0.01)
        EXPECT_LE(std::abs(PinPad::shakeOffsetAt(t)), (1 - t) * 8 * 1.01) << t;
}

TEST_F(PinPadFixture, HandsOverFourDigitsInTapOrderOnceAndClears)
{
    for (int digit : {0, 0, 7, 1})
        tap(digit);
    EXPECT_EQ(pad->filledDots(), 4);
    // A fifth tap before the pad clears itself adds nothing.
    tap(5);
    EXPECT_TRUE(completed.isEmpty()) << "the owner hears of the code only after the frame";
    ASSERT_TRUE(waitUntil([&] { return !completed.isEmpty(); }));
    // Gives a second, unwanted hand-over the chance to arrive before the whole list is compared.
    test::processPendingEvents();
    EXPECT_EQ(completed, QStringList{QStringLiteral("0071")});
    EXPECT_EQ(pad->filledDots(), 0);

    for (int digit : {9, 8, 7, 6})
        tap(digit);
    ASSERT_TRUE(waitUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed.last(), QStringLiteral("9876"));
}

TEST_F(PinPadFixture, BackspaceRemovesTheLastDigitAndIgnoresAnEmptyPad)
{
    tapBackspace();
    EXPECT_EQ(pad->filledDots(), 0);
    for (int digit : {1, 2, 3})
        tap(digit);
    tapBackspace();
    EXPECT_EQ(pad->filledDots(), 2);
    tap(4);
    tap(5);
    ASSERT_TRUE(waitUntil([&] { return !completed.isEmpty(); }));
    EXPECT_EQ(completed.first(), QStringLiteral("1245"));
}

TEST_F(PinPadFixture, OnlyANewErrorTextClearsAndShakes)
{
    const QString wrong = QStringLiteral("Wrong code");
    tap(1);
    tap(2);
    pad->setErrorText(wrong);
    EXPECT_EQ(pad->filledDots(), 0);
    EXPECT_TRUE(pad->isShaking());
    clock.advance(std::chrono::milliseconds(PinPad::kShakeMs));
    ASSERT_FALSE(pad->isShaking());
    EXPECT_EQ(pad->shakeOffset(), 0) << "the dots come to rest exactly in place";

    // The same text again: no shake, digits stay.
    tap(3);
    // Setting an error the pad already shows must not wipe digits typed since.
    pad->setErrorText(wrong);
    EXPECT_FALSE(pad->isShaking());
    EXPECT_EQ(pad->filledDots(), 1);

    // Back to no error: nothing either.
    pad->setErrorText(std::nullopt);
    EXPECT_FALSE(pad->isShaking());
    EXPECT_EQ(pad->filledDots(), 1);

    // A different text shakes again.
    pad->setErrorText(QStringLiteral("Another"));
    EXPECT_TRUE(pad->isShaking());
    EXPECT_EQ(pad->filledDots(), 0);
}

TEST_F(PinPadFixture, TheShakeMovesTheDotsAndEndsAtRest)
{
    EXPECT_EQ(pad->shakeOffset(), 0);
    pad->setErrorText(QStringLiteral("Wrong code"));
    EXPECT_EQ(pad->shakeOffset(), 0) << "the shake starts from rest";
    // Frame by frame for 350 ms: the dots swing both ways within 8, then stand still.
    double rightmost = 0;
    double leftmost = 0;
    std::chrono::milliseconds shaken{0};
    // Stops before a frame would pass 340 ms, so no sample falls close to the end. The 20 ms after
    // the loop then carry the shake over it.
    while (shaken + test::ManualUiClock::kFrame <= 340ms) {
        clock.advance(test::ManualUiClock::kFrame);
        shaken += test::ManualUiClock::kFrame;
        ASSERT_TRUE(pad->isShaking()) << "stopped after " << shaken.count() << " ms";
        rightmost = std::max(rightmost, pad->shakeOffset());
        leftmost = std::min(leftmost, pad->shakeOffset());
    }
    clock.advance(20ms);
    EXPECT_FALSE(pad->isShaking());
    EXPECT_GT(rightmost, 2);
    EXPECT_LT(leftmost, -2);
    EXPECT_LE(std::max(rightmost, -leftmost), 8.5);
    EXPECT_EQ(pad->shakeOffset(), 0);
}

TEST_F(PinPadFixture, APadMadeWithAnErrorShowsItWithoutShaking)
{
    makePad(QStringLiteral("The codes don't match"));
    EXPECT_FALSE(pad->isShaking());
    ASSERT_TRUE(pad->errorText().has_value());
    EXPECT_EQ(*pad->errorText(), QStringLiteral("The codes don't match"));
    // The search is by type alone, so it relies on the error label being the first QLabel found in
    // the pad.
    auto *label = pad->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("The codes don't match"));
}

// The keypad keeps "1" top left and backspace bottom right in every direction, 84 by 84 keys
// spread across 300 with 12 between rows.
TEST_F(PinPadFixture, KeypadGeometryIsFixedLeftToRight)
{
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        window.setLayoutDirection(direction);
        QCoreApplication::processEvents();
        // Four rows of 84 and three gaps of 12 make 372. Across, 300 - 3 * 84 leaves two gaps of
        // 24, so columns start at 0, 108 and 216, and rows start 96 apart.
        EXPECT_EQ(pad->keypad()->size(), QSize(300, 4 * 84 + 3 * 12));
        const auto at = [](QWidget *key) { return key->geometry(); };
        EXPECT_EQ(at(pad->digitKey(1)), QRect(0, 0, 84, 84));
        EXPECT_EQ(at(pad->digitKey(3)), QRect(216, 0, 84, 84));
        EXPECT_EQ(at(pad->digitKey(5)), QRect(108, 96, 84, 84));
        EXPECT_EQ(at(pad->digitKey(7)), QRect(0, 192, 84, 84));
        EXPECT_EQ(at(pad->digitKey(0)), QRect(108, 288, 84, 84));
        EXPECT_EQ(at(pad->backspaceKey()), QRect(216, 288, 84, 84));
    }
}

// The dots fill in the reading direction: from the left in English, from the right in Hebrew.
TEST_F(PinPadFixture, DotsFillFromTheStartOfTheReadingDirection)
{
    struct Case {
        const char *locale;
        bool firstDotOnTheRight;
    };
    for (const Case &c : {Case{"en", false}, Case{"he", true}}) {
        setLocalizationScope(&window, QLocale(QString::fromLatin1(c.locale)));
        // A new pad has no digits, so one tap fills exactly one dot for the second locale too.
        makePad(std::nullopt);
        tap(1);
        letTheDotsFade();
        const QImage dots = pad->dotRow()->grab().toImage();
        const int centreY = dots.height() / 2;
        // Four slots of 38 are centred in the row. A dot's centre is 8 + 11 = 19 into its slot, so
        // the last one is 3 * 38 + 19 = 133 from rowLeft.
        const int rowLeft = (dots.width() - 4 * 38) / 2;
        const QColor leftDot = dots.pixelColor(rowLeft + 8 + 11, centreY);
        const QColor rightDot = dots.pixelColor(rowLeft + 3 * 38 + 8 + 11, centreY);
        const QColor primary = toQColor(AppPalette::light.primary);
        EXPECT_EQ(c.firstDotOnTheRight ? rightDot : leftDot, primary) << c.locale;
        EXPECT_NE(c.firstDotOnTheRight ? leftDot : rightDot, primary) << c.locale;
    }
}

TEST_F(PinPadFixture, TheErrorPaintsEveryDotInTheErrorColour)
{
    pad->setErrorText(QStringLiteral("Wrong code"));
    // With the shake over, the offset is 0 and the pixel positions below match the dots.
    clock.advance(std::chrono::milliseconds(PinPad::kShakeMs));
    ASSERT_FALSE(pad->isShaking());
    const QImage dots = pad->dotRow()->grab().toImage();
    const int rowLeft = (dots.width() - 4 * 38) / 2;
    for (int i = 0; i < 4; ++i) {
        // The ring of each dot, 1 pixel in from its outer edge.
        const QColor ring = dots.pixelColor(rowLeft + i * 38 + 8 + 1, dots.height() / 2);
        EXPECT_EQ(ring.rgb(), toQColor(AppPalette::light.error).rgb()) << i;
    }
}

} // namespace
} // namespace kivoru
