/*
 * Checks horizontal overflow from plain arithmetic up to painted pixels. The first tests feed
 * tables to free functions that turn a scroll position into hidden edges, hidden edges and a
 * layout direction into left and right sides, and a fade width into a fraction of the content. The
 * fixture tests then build a scroller over a row of buttons, move its scroll bar and read back the
 * sides, the fade and the tints. Each of them calls build() first, because scroller is null until
 * then.
 */
#include "presentation/widgets/horizontal_overflow_scroller.h"

#include "presentation/theme/app_style.h"
#include "support/event_loop.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(OverflowEdges, MoreThanHalfAPixelFromAnEndCountsAsHidden)
{
    struct Case {
        double pixels;
        double minExtent;
        double maxExtent;
        OverflowEdges edges;
    };
    // Exactly half a pixel still counts as being at the end: 0.5 hides nothing at the start and
    // 0.51 does, just as 199.5 of 200 is the end and 199.49 is not. Positions outside the range,
    // -20 and 230, behave like the nearer end. In the last row 10.5 is half a pixel past the
    // minimum 10 and already beyond the maximum 10.4, so neither edge is hidden.
    const Case cases[] = {
        {0, 0, 0, {false, false}},      {0, 0, 200, {false, true}},       {200, 0, 200, {true, false}},
        {100, 0, 200, {true, true}},    {0.5, 0, 200, {false, true}},     {0.51, 0, 200, {true, true}},
        {199.5, 0, 200, {true, false}}, {199.49, 0, 200, {true, true}},   {-20, 0, 200, {false, true}},
        {230, 0, 200, {true, false}},   {10.5, 10, 10.4, {false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pixels);
        EXPECT_EQ(overflowEdgesOf(c.pixels, c.minExtent, c.maxExtent), c.edges);
    }
}

TEST(OverflowEdges, TheStartIsOnTheRightInRightToLeftLayout)
{
    struct Case {
        OverflowEdges edges;
        Qt::LayoutDirection direction;
        OverflowSides sides;
    };
    // Edges are written start then end, sides left then right. Right-to-left swaps the pair, so a
    // hidden end becomes a hidden left side; pairs with two equal values come out unchanged.
    const Case cases[] = {
        {{false, true}, Qt::LeftToRight, {false, true}}, {{false, true}, Qt::RightToLeft, {true, false}},
        {{true, false}, Qt::LeftToRight, {true, false}}, {{true, false}, Qt::RightToLeft, {false, true}},
        {{true, true}, Qt::RightToLeft, {true, true}},   {{false, false}, Qt::RightToLeft, {false, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(overflowSidesOf(c.edges, c.direction), c.sides);
}

TEST(OverflowFade, StopsComeFromTheFadeWidthClampedTo40Percent)
{
    struct Case {
        double content;
        double f;
    };
    // The fraction is 32 divided by the content width, capped at 0.4: 32 / 320 is 0.1 and 32 / 100
    // is 0.32, while 32 / 60 would be about 0.53 and is cut. A width of 0 has to give the cap as
    // well.
    const Case cases[] = {{60, 0.4}, {80, 0.4}, {100, 0.32}, {320, 0.1}, {0, 0.4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_DOUBLE_EQ(overflowFadeFraction(32, c.content), c.f);
    }
}

// A row of buttons `contentWidth` wide in a scroller 300 wide.
class ScrollerTest : public ::testing::Test {
protected:
    // May be called more than once in a test. Every call adds a new scroller to the same window
    // and points scroller at it, so pointers taken from the former one no longer describe what is
    // being tested.
    void build(Qt::LayoutDirection direction, int buttons)
    {
        window.setLayoutDirection(direction);
        window.resize(300, 60);
        scroller = new HorizontalOverflowScroller(32, &window);
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < buttons; ++i) {
            auto *button = new QPushButton(QString::number(i));
            // Fixed sizes without margins or spacing make the row's width exact: 10 buttons take
            // 600 and overflow the 300 wide scroller, 4 take 240 and fit.
            button->setFixedSize(60, 48);
            layout->addWidget(button);
        }
        scroller->setContent(row);
        scroller->setGeometry(0, 0, 300, 48);
        // On a second build the window is already visible, and Qt leaves a child added to a
        // visible parent hidden until it is shown itself.
        scroller->show();
        window.show();
        // Layout and resize work arrives as events, so they are handled here before a test reads
        // geometry or the scroll range.
        test::processPendingEvents();
    }

    QWidget window;
    HorizontalOverflowScroller *scroller = nullptr;
};

TEST_F(ScrollerTest, AtTheStartTheEndSideFadesAndIsTinted)
{
    struct Case {
        Qt::LayoutDirection direction;
        bool leftHidden;
        bool rightHidden;
    };
    const Case cases[] = {{Qt::LeftToRight, false, true}, {Qt::RightToLeft, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direction);
        build(c.direction, 10);
        // Value 0 is the start in both directions, which is why the right-to-left row begins with
        // its hidden part on the left.
        ASSERT_EQ(scroller->scrollBar()->value(), 0);
        EXPECT_EQ(scroller->sides(), (OverflowSides{c.leftHidden, c.rightHidden}));
        EXPECT_EQ(scroller->fade()->sides(), (OverflowSides{c.leftHidden, c.rightHidden}));
        EXPECT_EQ(scroller->leftTint()->isVisible(), c.leftHidden);
        EXPECT_EQ(scroller->rightTint()->isVisible(), c.rightHidden);
        EdgeTint *tint = c.leftHidden ? scroller->leftTint() : scroller->rightTint();
        // The tint is as wide as the fade and flush with its edge, so on the right it begins at
        // 300 - 32 = 268.
        EXPECT_EQ(tint->geometry(), QRect(c.leftHidden ? 0 : 268, 0, 32, 48));
        // The tint lies over the buttons, so mouse events have to pass through it to reach them.
        EXPECT_TRUE(tint->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(tint->color(), colors(scroller).primary);

        // Scrolled to the far end, the other side takes over.
        scroller->scrollBar()->setValue(scroller->scrollBar()->maximum());
        EXPECT_EQ(scroller->sides(), (OverflowSides{c.rightHidden, c.leftHidden}));
        EXPECT_EQ(scroller->leftTint()->isVisible(), c.rightHidden);
        // In the middle, both.
        scroller->scrollBar()->setValue(scroller->scrollBar()->maximum() / 2);
        EXPECT_EQ(scroller->sides(), (OverflowSides{true, true}));
    }
}

TEST_F(ScrollerTest, ContentThatFitsShowsNoFadeAndNoTint)
{
    build(Qt::LeftToRight, 4);
    EXPECT_EQ(scroller->edges(), (OverflowEdges{false, false}));
    EXPECT_FALSE(scroller->leftTint()->isVisible());
    EXPECT_FALSE(scroller->rightTint()->isVisible());
    EXPECT_EQ(scroller->fade()->sides(), (OverflowSides{false, false}));
}

TEST_F(ScrollerTest, TheFadeMasksTheContentAtTheHiddenSide)
{
    build(Qt::LeftToRight, 10);
    // A flat colour takes the platform style out of the picture. The red part of this blue is only
    // 0x15, or 21, so low red means the button is fully seen and high red means it has been masked
    // away.
    window.setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; border: none; }"));
    test::processPendingEvents();
    const QImage image = window.grab(QRect(0, 0, 300, 48)).toImage();
    // x = 8 is inside the first button but clear of the digit centred in its 60 pixels; 299 is the
    // last column, where the fade is strongest.
    const QColor start = image.pixelColor(8, 24);
    const QColor nearEnd = image.pixelColor(299, 24);
    // The left edge shows the buttons' own blue; at the right edge the content is masked to
    // nothing and only the tint remains over the window's background.
    EXPECT_LT(start.red(), 60);
    EXPECT_GT(nearEnd.red(), 150) << nearEnd.name().toStdString();
}

} // namespace
} // namespace kivoru
