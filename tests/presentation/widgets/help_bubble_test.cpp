#include "presentation/theme/app_style.h"
#include "presentation/widgets/help_bubble.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

TEST(HelpBubblePlacement, FollowsTheRoomAroundTheAnchor)
{
    struct Case {
        const char *name;
        QSizeF screen;
        QPointF anchor;
        QSizeF size;
        bool downward;
        double verticalEdge;
        bool fromRight;
        double edgeDistance;
        double maxWidth;
    };
    const QSizeF icon(28, 28);
    const Case cases[] = {
        // Near the top: downwards from 10 above the icon; left half: 20 before its left edge.
        {"top left", {1000, 800}, {100, 50}, icon, true, 40, false, 80, 720},
        // Near the bottom: upwards, the bottom 10 above the icon's bottom (below + 10 from the
        // screen's bottom).
        {"bottom left", {1000, 800}, {100, 700}, icon, false, 82, false, 80, 720},
        // Room below of more than 220 wins even when there is more above.
        {"more above, enough below", {1000, 800}, {100, 500}, icon, true, 490, false, 80, 720},
        // Equal room above and below counts as room below.
        {"middle", {1000, 600}, {100, 286}, icon, true, 276, false, 80, 720},
        // Right half: the right edge 20 beyond the icon's right edge.
        {"right", {1000, 800}, {800, 50}, icon, true, 40, true, 152, 720},
        // Close to the screen edge: at least 16 from it.
        {"right edge", {1000, 800}, {980, 50}, {16, 16}, true, 40, true, 16, 720},
        {"left edge", {1000, 800}, {4, 50}, {16, 16}, true, 40, false, 16, 720},
        // The centre exactly in the middle counts as the left half.
        {"centre", {1000, 800}, {486, 50}, icon, true, 40, false, 466, 518},
        // Too little room towards the far edge: moved back so that 240 fit.
        {"left, far in", {600, 800}, {500, 50}, {20, 20}, true, 40, true, 60, 524},
        {"narrow right half", {600, 800}, {400, 50}, {20, 20}, true, 40, true, 160, 424},
        {"guarantee", {600, 800}, {330, 50}, {20, 20}, true, 40, true, 230, 354},
        {"guarantee kicks in", {400, 800}, {180, 50}, {20, 20}, true, 40, false, 144, 240},
        // A screen 200 wide still gives 168.
        {"narrow screen", {200, 800}, {150, 50}, {20, 20}, true, 40, true, 16, 168},
        {"narrow screen left", {200, 800}, {60, 50}, {20, 20}, true, 40, false, 16, 168},
    };
    for (const Case &c : cases) {
        const HelpBubblePlacement p = placeHelpBubble(c.screen, c.anchor, c.size);
        EXPECT_EQ(p.downward, c.downward) << c.name;
        EXPECT_DOUBLE_EQ(p.verticalEdge, c.verticalEdge) << c.name;
        EXPECT_EQ(p.fromRight, c.fromRight) << c.name;
        EXPECT_DOUBLE_EQ(p.edgeDistance, c.edgeDistance) << c.name;
        EXPECT_DOUBLE_EQ(p.maxWidth, c.maxWidth) << c.name;
    }
}

// A window with a help icon and a button; the overlay is opened by clicking the icon.
class HelpOverlayFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        AppStyle::applyTheme(&window, AppTheme::light());
        window.resize(1000, 700);
        help = new HelpBubble(QStringLiteral("Explains the control beside it."), std::nullopt, 20, &window);
        help->move(100, 60);
        button = new QPushButton(QStringLiteral("Beneath"), &window);
        button->setGeometry(110, 80, 200, 60); // under where the bubble opens
        other = new QPushButton(QStringLiteral("Elsewhere"), &window);
        other->setGeometry(700, 600, 200, 60);
        QObject::connect(button, &QPushButton::clicked, [this] { ++beneathClicks; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        window.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { test::processPendingEvents(); }

    // Clicks the window where a person would, so the press goes to whatever lies there.
    void clickWindowAt(QPoint position)
    {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, position);
        QCoreApplication::processEvents();
    }
    void openAndWaitForListening()
    {
        clickWindowAt(help->geometry().center());
        ASSERT_NE(help->openOverlay(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return help->openOverlay() && help->openOverlay()->isListening(); }));
    }
    int overlays() const
    {
        int count = 0;
        for (HelpOverlay *o : window.findChildren<HelpOverlay *>())
            count += o->isVisible() ? 1 : 0;
        return count;
    }

    test::ManualUiClock clock;
    QWidget window;
    HelpBubble *help = nullptr;
    QPushButton *button = nullptr;
    QPushButton *other = nullptr;
    int beneathClicks = 0;
    int otherClicks = 0;
};

// The bubble grows over 200 ms into a white box framed in the text colour, hanging from 10
// above the icon and 20 before it.
TEST_F(HelpOverlayFixture, TheBubbleGrowsOverTheIconFromTenAboveIt)
{
    EXPECT_EQ(help->size(), QSize(28, 28));
    openAndWaitForListening();
    const QRectF bubble = help->openOverlay()->bubbleRect();
    EXPECT_DOUBLE_EQ(bubble.top(), 60 - 10);
    EXPECT_DOUBLE_EQ(bubble.left(), 100 - 20);
    EXPECT_LE(bubble.width(), 720);
    EXPECT_GT(bubble.height(), 30);
    EXPECT_TRUE(bubble.contains(QRectF(help->geometry()).center()));

    // Points on the left edge's frame, and inside the frame before the text and at the far
    // end; the bubble grows out of the middle of its left edge.
    const QPoint farEnd(int(bubble.right()) - 8, int(bubble.center().y()));
    const QPoint frame(int(bubble.left()) + 1, int(bubble.center().y()));
    const QColor fill = toQColor(AppPalette::light.surfaceRaised);
    const QColor border = toQColor(AppPalette::light.textPrimary);
    EXPECT_NE(window.grab().toImage().pixelColor(farEnd).rgb(), fill.rgb()) << "nothing shows before it grows";

    clock.advance(200ms);
    const QImage grown = window.grab().toImage();
    EXPECT_EQ(grown.pixelColor(farEnd).rgb(), fill.rgb());
    EXPECT_EQ(grown.pixelColor(frame).rgb(), border.rgb());
    EXPECT_EQ(grown.pixelColor(int(bubble.left()) + 8, int(bubble.center().y())).rgb(), fill.rgb());
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/help_bubble.png");
    grown.save(path);
    std::printf("help bubble: %s\n", qPrintable(path));
}

// The press that closes the bubble also reaches the control under it, on the bubble or not.
TEST_F(HelpOverlayFixture, APressAnywhereClosesTheBubbleAndStillActs)
{
    struct Case {
        const char *name;
        QPushButton *target;
        const int *clicks;
        bool underTheBubble;
    };
    for (const Case &c :
         {Case{"on the bubble", button, &beneathClicks, true}, Case{"elsewhere", other, &otherClicks, false}}) {
        openAndWaitForListening();
        const int before = *c.clicks;
        EXPECT_EQ(help->openOverlay()->bubbleRect().contains(QPointF(c.target->geometry().center())), c.underTheBubble)
            << c.name;
        clickWindowAt(c.target->geometry().center());
        EXPECT_EQ(help->openOverlay(), nullptr) << c.name;
        EXPECT_EQ(overlays(), 0) << c.name;
        EXPECT_EQ(*c.clicks, before + 1) << c.name;
        test::processPendingEvents();
    }
}

TEST_F(HelpOverlayFixture, ThePressThatOpensTheBubbleDoesNotCloseIt)
{
    clickWindowAt(help->geometry().center());
    ASSERT_NE(help->openOverlay(), nullptr);
    // Listening starts after the first frame, when the opening press has long passed.
    ASSERT_TRUE(waitUntil([&] { return help->openOverlay() && help->openOverlay()->isListening(); }));
    test::processPendingEvents();
    EXPECT_NE(help->openOverlay(), nullptr);
    EXPECT_EQ(overlays(), 1);
}

// With a pointer the press on the icon closes the open bubble and the tap opens a fresh one;
// a keyboard activation closes it.
TEST_F(HelpOverlayFixture, TheIconTogglesItsOneBubble)
{
    openAndWaitForListening();
    HelpOverlay *first = help->openOverlay();
    clickWindowAt(help->geometry().center());
    test::processPendingEvents();
    EXPECT_NE(help->openOverlay(), nullptr);
    EXPECT_NE(help->openOverlay(), first);
    EXPECT_EQ(overlays(), 1);

    help->setFocus();
    QTest::keyClick(help, Qt::Key_Space);
    test::processPendingEvents();
    EXPECT_EQ(help->openOverlay(), nullptr);
    EXPECT_EQ(overlays(), 0);
}

TEST_F(HelpOverlayFixture, AnUntouchedBubbleClosesAfterEightSeconds)
{
    openAndWaitForListening();
    clock.advance(7999ms);
    EXPECT_NE(help->openOverlay(), nullptr);
    EXPECT_EQ(overlays(), 1);
    clock.advance(1ms);
    EXPECT_EQ(help->openOverlay(), nullptr);
    EXPECT_EQ(overlays(), 0);
}

// Each bubble has its own delay: one closed early leaves the next its full eight seconds.
TEST_F(HelpOverlayFixture, AClosedBubblesDelayDoesNotCloseTheNextOne)
{
    openAndWaitForListening();
    clock.advance(5000ms);
    clickWindowAt(other->geometry().center());
    ASSERT_EQ(help->openOverlay(), nullptr);
    openAndWaitForListening();
    clock.advance(7999ms);
    EXPECT_NE(help->openOverlay(), nullptr) << "the first bubble's delay ran out 5 s ago";
    clock.advance(1ms);
    EXPECT_EQ(help->openOverlay(), nullptr);
}

TEST_F(HelpOverlayFixture, TheBubbleGoesWithItsIcon)
{
    openAndWaitForListening();
    delete help;
    help = nullptr;
    test::processPendingEvents();
    EXPECT_EQ(overlays(), 0);
    clickWindowAt(other->geometry().center());
    EXPECT_EQ(otherClicks, 1);
}

TEST_F(HelpOverlayFixture, DismissingTheMascotHelpActsOnce)
{
    QPointer<HelpOverlay> first = showMascotHelp(button, QStringLiteral("This button is locked."));
    ASSERT_TRUE(first);
    EXPECT_EQ(overlays(), 1);
    first->dismiss();
    test::processPendingEvents();
    EXPECT_EQ(overlays(), 0);
    EXPECT_FALSE(first) << "a dismissed bubble is deleted";

    // Closed by a press first: dismissing it then does nothing, and a new bubble is unaffected.
    QPointer<HelpOverlay> second = showMascotHelp(button, QStringLiteral("Again."));
    ASSERT_TRUE(waitUntil([&] { return second && second->isListening(); }));
    QPointer<HelpOverlay> third;
    QObject::connect(second, &HelpOverlay::closed, [&] {
        // Still alive while it reports; a newer bubble opened here must survive.
        third = showMascotHelp(other, QStringLiteral("Third."));
        second->dismiss();
    });
    clickWindowAt(other->geometry().center());
    test::processPendingEvents();
    EXPECT_FALSE(second);
    ASSERT_TRUE(third);
    EXPECT_EQ(overlays(), 1) << "dismissing an old bubble touched a newer one";
    third->dismiss();
}

// The owner hears of the closing once, whichever way the bubble closes, so it can tell whether
// a bubble is still up.
TEST_F(HelpOverlayFixture, TheMascotHelpReportsItsClosingOnceHoweverItCloses)
{
    struct Case {
        const char *way;
        std::function<void(HelpOverlayFixture &, HelpOverlay &help)> close;
    };
    const Case cases[] = {
        {"by dismiss()", [](HelpOverlayFixture &, HelpOverlay &help) { help.dismiss(); }},
        {"by a press", [](HelpOverlayFixture &f, HelpOverlay &) { f.clickWindowAt(f.other->geometry().center()); }},
        {"by its timer", [](HelpOverlayFixture &f,
                            HelpOverlay &) { f.clock.advance(std::chrono::milliseconds(HelpOverlay::kAutoCloseMs)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        int closings = 0;
        QPointer<HelpOverlay> help = showMascotHelp(button, QStringLiteral("This button is locked."));
        ASSERT_TRUE(help);
        QObject::connect(help, &HelpOverlay::closed, [&closings] { ++closings; });
        ASSERT_TRUE(waitUntil([&] { return help && help->isListening(); }));
        EXPECT_EQ(closings, 0);
        c.close(*this, *help);
        // Asked again before it is gone: nothing more is reported.
        if (help)
            help->dismiss();
        EXPECT_EQ(closings, 1);
        test::processPendingEvents();
        EXPECT_EQ(overlays(), 0);
        EXPECT_FALSE(help);
        // A later press finds nothing to close.
        clickWindowAt(other->geometry().center());
        EXPECT_EQ(closings, 1);
    }
}

} // namespace
} // namespace kivoru
