#include "presentation/widgets/end_side_panel.h"

#include "support/event_loop.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace kivoru {
namespace {

using test::processPendingEvents;

// The panel hangs from the end edge of its screen, 90 % of the screen wide up to 500.
TEST(EndSidePanelTest, ItHangsFromTheEndEdgeAtNinetyPercentUpToItsLimit)
{
    struct Case {
        int screenWidth;
        Qt::LayoutDirection direction;
        QRect expected;
    };
    const Case cases[] = {
        {400, Qt::LeftToRight, QRect(40, 0, 360, 600)},
        {400, Qt::RightToLeft, QRect(0, 0, 360, 600)},
        {1280, Qt::LeftToRight, QRect(780, 0, 500, 600)},
        {1280, Qt::RightToLeft, QRect(0, 0, 500, 600)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << (c.direction == Qt::RightToLeft ? " rtl" : " ltr"));
        QWidget screen;
        screen.setLayoutDirection(c.direction);
        screen.resize(c.screenWidth, 600);
        screen.show();
        auto *panel = new EndSidePanel(&screen, new QLabel(QStringLiteral("content")));
        processPendingEvents();
        EXPECT_EQ(panel->geometry(), screen.rect());
        EXPECT_EQ(panel->surfaceRect(), c.expected);
    }

    // It follows the screen's size and direction.
    QWidget screen;
    screen.resize(1280, 600);
    screen.show();
    auto *panel = new EndSidePanel(&screen, new QLabel);
    screen.resize(300, 500);
    processPendingEvents();
    EXPECT_EQ(panel->surfaceRect(), QRect(30, 0, 270, 500));
    screen.setLayoutDirection(Qt::RightToLeft);
    processPendingEvents();
    EXPECT_EQ(panel->surfaceRect(), QRect(0, 0, 270, 500));
}

// A tap on the scrim and Escape close it, once; a tap on the panel itself does not.
TEST(EndSidePanelTest, TheScrimAndEscapeCloseItOnce)
{
    struct Case {
        const char *how;
        std::function<void(QWidget &screen, EndSidePanel &panel)> close;
    };
    const Case cases[] = {
        {"a tap on the scrim",
         [](QWidget &, EndSidePanel &panel) { QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"Escape", [](QWidget &, EndSidePanel &panel) { QTest::keyClick(&panel, Qt::Key_Escape); }},
        {"close() twice",
         [](QWidget &, EndSidePanel &panel) {
             panel.dismiss();
             panel.dismiss();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        QWidget screen;
        screen.resize(1000, 600);
        screen.show();
        QPointer<EndSidePanel> panel = new EndSidePanel(&screen, new QLabel(QStringLiteral("content")));
        int closings = 0;
        QObject::connect(panel, &EndSidePanel::closed, [&closings] { ++closings; });

        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->surfaceRect().center());
        EXPECT_EQ(closings, 0) << "a tap on the panel's own surface";
        EXPECT_TRUE(panel->isVisible());

        c.close(screen, *panel);
        EXPECT_EQ(closings, 1);
        processPendingEvents();
        EXPECT_TRUE(panel.isNull()) << "the closed panel is deleted";
    }
}

} // namespace
} // namespace kivoru
