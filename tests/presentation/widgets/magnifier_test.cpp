/*
 * Covers the magnifier in two halves: the stored on/off switch and the viewport that pans enlarged
 * content. The switch tests replace the global preferences with an in-memory store and treat a new
 * provider container as a new run of the program. The viewport tests build a view of a given size,
 * pan it by call or by mouse, and check the content origin together with the fades that mark
 * hidden content at the edges. Fade animations move on a clock that the tests advance by hand.
 */
#include "presentation/widgets/magnifier.h"

#include "data/providers/magnifier_providers.h"
#include "platform/provider_container.h"
#include "support/event_loop.h"
#include "support/in_memory_preferences.h"
#include "support/manual_ui_clock.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using Edge = EdgeFade::Edge;

// ---- The switch

class MagnifierSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The instance is global to the process, so it has to be remembered before it is replaced.
        // TearDown puts it back, also when a test has set it to null.
        previous = Preferences::instance();
        preferences = std::make_shared<test::InMemoryPreferences>();
        Preferences::setInstance(preferences);
    }
    void TearDown() override { Preferences::setInstance(previous); }

    std::shared_ptr<Preferences> previous;
    // Kept under its concrete type, so that tests can plant raw values and make writes fail.
    std::shared_ptr<test::InMemoryPreferences> preferences;
};

// The blocks end one container before the next begins, so the switch can pass from run to run
// through the preferences alone.
TEST_F(MagnifierSwitch, SurvivesARestartOverTheSamePreferences)
{
    {
        ProviderContainer firstRun;
        EXPECT_FALSE(firstRun.read(magnifierProvider));
        firstRun.read(magnifierProvider.notifier())->toggle();
        EXPECT_TRUE(firstRun.read(magnifierProvider));
        EXPECT_EQ(preferences->getBool(QStringLiteral("magnifier_enabled")), true);
    }
    {
        ProviderContainer secondRun;
        EXPECT_TRUE(secondRun.read(magnifierProvider));
        secondRun.read(magnifierProvider.notifier())->toggle();
        EXPECT_FALSE(secondRun.read(magnifierProvider));
    }
    // Off is also the starting state, but the store held true before, so reading off here shows
    // that switching off was stored too.
    ProviderContainer thirdRun;
    EXPECT_FALSE(thirdRun.read(magnifierProvider));
}

TEST_F(MagnifierSwitch, StoreFailuresLeaveTheSwitchWorkingForTheRun)
{
    // A stored text where a flag belongs reads as off.
    preferences->values[QStringLiteral("magnifier_enabled")] = QStringLiteral("yes");
    ProviderContainer container;
    EXPECT_FALSE(container.read(magnifierProvider));

    // Set after the first read, so that the toggle is what meets the failing store.
    preferences->failWrites = true;
    int changes = 0;
    ProviderSubscription sub =
        container.listen(magnifierProvider, [&](const std::optional<bool> &, const bool &) { ++changes; });
    container.read(magnifierProvider.notifier())->toggle();
    // Lets late notifications arrive before the count: a failed write must neither turn the switch
    // back nor report a second change.
    test::processPendingEvents();
    EXPECT_TRUE(container.read(magnifierProvider));
    EXPECT_EQ(changes, 1);
}

TEST_F(MagnifierSwitch, NoStoreRegisteredStartsOff)
{
    // Without a store the state lives in the container alone, and toggling must still work.
    Preferences::setInstance(nullptr);
    ProviderContainer container;
    EXPECT_FALSE(container.read(magnifierProvider));
    container.read(magnifierProvider.notifier())->toggle();
    EXPECT_TRUE(container.read(magnifierProvider));
}

// ---- The viewport

class Viewport : public ::testing::Test {
protected:
    // The direction and size are set before the view is shown, because the first placement depends
    // on both. Pending events are then processed so that tests start from a placed view. The
    // content widget is reached later through content().
    std::unique_ptr<MagnifiedViewport> make(QSize content, QSize viewport, Qt::LayoutDirection direction)
    {
        auto view = std::make_unique<MagnifiedViewport>(new QWidget, content, QColor(Qt::white));
        view->setLayoutDirection(direction);
        view->resize(viewport);
        view->show();
        test::processPendingEvents();
        return view;
    }
    // Tells whether a fade is meant to be there, not how far it has come: after a pan this is
    // already true while the opacity is still between 0 and 1.
    static bool shown(const MagnifiedViewport &v, Edge edge) { return v.fade(edge)->isShown(); }

    // As a member of the fixture it outlives the views, which are local to the tests.
    test::ManualUiClock clock;
};

TEST_F(Viewport, RightToLeftOpensAtTheRightEndWithOnlyTheLeftFade)
{
    auto view = make(QSize(900, 300), QSize(400, 300), Qt::RightToLeft);
    // The origin is the content point at the viewport's top left corner. The largest one is 900 -
    // 400 = 500, and the content widget sits at its negative.
    EXPECT_EQ(view->contentOrigin(), QPointF(500, 0));
    EXPECT_EQ(view->content()->pos(), QPoint(-500, 0));
    EXPECT_TRUE(shown(*view, Edge::left));
    EXPECT_FALSE(shown(*view, Edge::right));
    EXPECT_FALSE(shown(*view, Edge::up));
    EXPECT_FALSE(shown(*view, Edge::down));
    // The fades of the first placement are there at once, not faded in.
    EXPECT_DOUBLE_EQ(view->fade(Edge::left)->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(view->fade(Edge::right)->opacity(), 0.0);
    // The left strip is painted in the fade colour at the edge, clear at its inner side.
    view->content()->setAutoFillBackground(true);
    // Black content under a white fade makes the strip measurable: near white at x = 0, black just
    // past its inner side and black at the right edge, where no fade is shown.
    QPalette palette = view->content()->palette();
    palette.setColor(QPalette::Window, Qt::black);
    view->content()->setPalette(palette);
    const QImage shot = view->grab().toImage();
    EXPECT_GT(qGray(shot.pixel(0, 150)), 230);
    EXPECT_LT(qGray(shot.pixel(EdgeFade::kExtent + 2, 150)), 10);
    EXPECT_LT(qGray(shot.pixel(399, 150)), 10);

    auto ltr = make(QSize(900, 300), QSize(400, 300), Qt::LeftToRight);
    EXPECT_EQ(ltr->contentOrigin(), QPointF(0, 0));
    EXPECT_TRUE(shown(*ltr, Edge::right));
    EXPECT_FALSE(shown(*ltr, Edge::left));
}

TEST_F(Viewport, ContentThatFitsShowsNoFades)
{
    auto view = make(QSize(300, 200), QSize(400, 300), Qt::RightToLeft);
    // With content smaller than the viewport there is no distance to pan, so even right to left
    // gives origin 0, and the pan below changes nothing.
    EXPECT_EQ(view->contentOrigin(), QPointF(0, 0));
    for (Edge edge : {Edge::up, Edge::right, Edge::down, Edge::left})
        EXPECT_FALSE(shown(*view, edge));
    view->panBy(QPointF(-50, -50));
    EXPECT_EQ(view->contentOrigin(), QPointF(0, 0));
}

TEST_F(Viewport, PanningToTheBottomRightEndMovesTheFades)
{
    auto view = make(QSize(900, 700), QSize(400, 300), Qt::LeftToRight);
    EXPECT_TRUE(shown(*view, Edge::down));
    // Connected after the first placement, so the count covers the pan alone.
    int changes = 0;
    QObject::connect(view.get(), &MagnifiedViewport::transformChanged, [&] { ++changes; });
    // Dragging the content up and left far beyond its end stops at the end.
    view->panBy(QPointF(-2000, -2000));
    // The ends are 900 - 400 = 500 across and 700 - 300 = 400 down. A negative pan moves the
    // content left and up, which makes the origin grow.
    EXPECT_EQ(view->contentOrigin(), QPointF(500, 400));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(shown(*view, Edge::right));
    EXPECT_FALSE(shown(*view, Edge::down));
    EXPECT_TRUE(shown(*view, Edge::left));
    EXPECT_TRUE(shown(*view, Edge::up));
    // The fades animate over 150 ms.
    clock.advance(80ms);
    const double midway = view->fade(Edge::up)->opacity();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    // Together 160 ms, past the end of the animation.
    clock.advance(80ms);
    EXPECT_DOUBLE_EQ(view->fade(Edge::up)->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(view->fade(Edge::right)->opacity(), 0.0);
}

// Counts the releases it gets inside and outside itself.
class ReleaseRecorder : public QWidget {
public:
    using QWidget::QWidget;
    int inside = 0;
    int outside = 0;

protected:
    // Left empty on purpose for the event's sake: the QWidget handler would ignore the press and
    // pass it to the parent, while this one keeps it accepted, as a button would.
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        (rect().contains(event->position().toPoint()) ? inside : outside)++;
    }
};

TEST_F(Viewport, AMouseDragPansAndCancelsThePressUnderneath)
{
    auto view = make(QSize(900, 300), QSize(400, 300), Qt::LeftToRight);
    auto *content = new ReleaseRecorder(view->content());
    content->setGeometry(0, 0, 900, 300);
    content->show();
    // The pointer at viewport points; the content moves under it while it pans.
    const auto at = [&](int x) { return content->mapFrom(view.get(), QPoint(x, 100)); };
    // The viewport point goes from 200 to 50, so the origin ends at 200 - 50 = 150, with no
    // distance lost to recognising the drag.
    QTest::mousePress(content, Qt::LeftButton, {}, at(200));
    QTest::mouseMove(content, at(100));
    QTest::mouseMove(content, at(50));
    QTest::mouseRelease(content, Qt::LeftButton, {}, at(50));
    EXPECT_EQ(view->contentOrigin(), QPointF(150, 0));
    // With the origin at 150, viewport x 50 is content x 200, well inside the recorder. The
    // release it gets must still lie outside, so that a button under the pointer would not take
    // the drag for a click.
    EXPECT_EQ(content->outside, 1);
    EXPECT_EQ(content->inside, 0);

    // A press without a drag is a tap for the content.
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(content->inside, 1);
    EXPECT_EQ(view->contentOrigin(), QPointF(150, 0));
}

TEST_F(Viewport, ANewContentSizePlacesTheContentAgain)
{
    auto view = make(QSize(900, 300), QSize(400, 300), Qt::RightToLeft);
    view->panBy(QPointF(300, 0));
    // Right to left starts at 500, and moving the content 300 to the right leaves 200.
    EXPECT_EQ(view->contentOrigin(), QPointF(200, 0));
    // The same size keeps the pan.
    view->setContentSize(QSize(900, 300));
    EXPECT_EQ(view->contentOrigin(), QPointF(200, 0));
    // A different size drops the pan and starts again at the right end: 1000 - 400 = 600.
    view->setContentSize(QSize(1000, 300));
    EXPECT_EQ(view->contentOrigin(), QPointF(600, 0));
    EXPECT_EQ(view->content()->size(), QSize(1000, 300));
}

TEST(EdgeFadeGeometry, StripsLieFlushWithTheirEdge)
{
    QWidget parent;
    parent.resize(300, 200);
    EdgeFade top(Edge::up, Qt::white, &parent);
    top.placeIn(parent.size());
    EXPECT_EQ(top.geometry(), QRect(0, 0, 300, 28));
    EdgeFade right(Edge::right, Qt::white, &parent);
    right.placeIn(parent.size());
    // The strip is 28 thick and ends at the parent's edge: 300 - 28 = 272 here, 200 - 28 = 172 for
    // the bottom one.
    EXPECT_EQ(right.geometry(), QRect(272, 0, 28, 200));
    EdgeFade bottom(Edge::down, Qt::white, &parent);
    bottom.placeIn(parent.size());
    EXPECT_EQ(bottom.geometry(), QRect(0, 172, 300, 28));
    // Without this a strip would catch presses meant for the content beneath it.
    EXPECT_TRUE(top.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
} // namespace kivoru
