/*
 * Drives GameEffectsHost with a real controller and a hand-moved clock, and checks that its view,
 * ticker, haptics and mouse handling follow the controller. Each frame() advances the clock and
 * then ticks the host, which moves the running effect on and may end it. A removed view is
 * detached at once but deleted only by the event loop, so tests hold it in a QPointer and process
 * events before they expect null. The spin pose, the view factory and the close button are checked
 * without a host.
 */
#include "presentation/board/game_effects/game_effects_host.h"

#include "presentation/board/game_effects/coin_toss_effect.h"
#include "presentation/board/game_effects/confetti_effect.h"
#include "presentation/board/game_effects/dice_roll_effect.h"
#include "presentation/board/game_effects/effect_test_support.h"
#include "presentation/board/game_effects/game_effect_view.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/board/game_effects/round_close_button.h"
#include "support/event_loop.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kivoru {
namespace {

using std::chrono::milliseconds;
using test::processPendingEvents;
using HapticKind = Haptics::Kind;

// A game that takes every touch, standing in for the games' own views.
class CapturingView final : public GameEffectView {
public:
    using GameEffectView::GameEffectView;
    // Keeps the time but never finishes by itself, so the view stays until endGame is called or
    // the effect is stopped.
    void advance(milliseconds elapsed) override { setElapsed(elapsed); }
    bool capturesInput() const override { return true; }
    // The person closes the game.
    void endGame() { finishOnce(); }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // An accepted press does not travel on to the parent widgets.
        event->accept();
    }
};

class GameEffectsHostTest : public ::testing::Test {
protected:
    GameEffectsHostTest()
    {
        board = new QWidget;
        auto *layout = new QVBoxLayout(board);
        // Without margins the button fills the whole board, so a click in the centre must reach it
        // unless something above takes the click.
        layout->setContentsMargins(0, 0, 0, 0);
        button = new QPushButton(QStringLiteral("word"), board);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setStyleSheet(QStringLiteral("background: #4A90D9; color: white; font-size: 40px;"));
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++boardClicks; });
        host = std::make_unique<GameEffectsHost>(&controller, board, env.environment());
        host->resize(400, 300);
    }

    // The clock must move before the tick, because the tick reads the new time. With the order
    // turned round, each frame would show the state of the one before.
    void frame(int ms = 16)
    {
        env.clock->advance(milliseconds(ms));
        host->tick();
    }

    void clickCentre()
    {
        // The click goes to the window, not to a widget, so Qt itself looks for the widget under
        // the point and respects mouse transparency. The host must have been shown before, as it
        // has no window handle until then.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(200, 150));
        processPendingEvents();
    }

    test::TestEffectEnvironment env;
    // Declared before the host, so that the host, which holds on to its address, is destroyed
    // first.
    GameEffectsController controller;
    QWidget *board = nullptr;
    QPushButton *button = nullptr;
    int boardClicks = 0;
    std::unique_ptr<GameEffectsHost> host;
};

TEST_F(GameEffectsHostTest, EveryAcceptedPlayGetsAFreshView)
{
    ASSERT_TRUE(controller.play(game_effects::confetti()));
    QPointer<GameEffectView> first = host->currentView();
    ASSERT_TRUE(first);
    EXPECT_TRUE(qobject_cast<ConfettiEffectView *>(first.data()));
    EXPECT_EQ(host->viewGeneration(), 1);
    EXPECT_EQ(first->geometry(), host->rect());
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(host->tickerActive());
    frame(500);

    ASSERT_TRUE(controller.play(game_effects::confetti()));
    GameEffectView *second = host->currentView();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(host->viewGeneration(), 2);
    // The old view is still alive because its deletion waits for the event loop. Deleting it on
    // the spot could free a view in the middle of one of its own calls.
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->detached());
    EXPECT_FALSE(first->isVisible());
    processPendingEvents();
    EXPECT_FALSE(first); // gone

    // The new view starts from its own beginning, not from the old one's time.
    frame(16);
    // The replaced view had already run for 500 ms; only the 16 ms since the second start may
    // count here.
    EXPECT_EQ(second->elapsed(), milliseconds(16));

    // A dice tap while confetti runs is refused and the confetti goes on.
    int spoken = 0;
    // The callback of a refused dice must never run, which the check of spoken at the end of the
    // test confirms.
    EXPECT_FALSE(controller.play(std::make_shared<DiceRollEffect>(3, [&] { ++spoken; })));
    EXPECT_EQ(host->currentView(), second);
    controller.finish(1); // the stale end of the replaced confetti
    EXPECT_EQ(host->currentView(), second);

    // The confetti ends itself at 3,200 ms and the host removes it.
    for (int i = 0; i < 3200 / 16 + 2 && controller.current(); ++i) {
        frame();
    }
    // The loop may run 202 frames, 3232 ms on top of the first 16, so the end falls inside it. Its
    // bound makes a confetti that never ends fail here instead of hanging the test.
    EXPECT_EQ(controller.current(), nullptr);
    EXPECT_EQ(host->currentView(), nullptr);
    EXPECT_FALSE(host->tickerActive());
    EXPECT_EQ(spoken, 0);
}

TEST_F(GameEffectsHostTest, StopAllDuringTheDiceSpeaksNothing)
{
    int spoken = 0;
    ASSERT_TRUE(controller.play(std::make_shared<DiceRollEffect>(5, [&] { ++spoken; })));
    QPointer<GameEffectView> view = host->currentView();
    ASSERT_TRUE(qobject_cast<DiceRollEffectView *>(view.data()));
    // The result is still to come at this point: the second dice below has not spoken at 1399 ms
    // either.
    frame(1000);
    controller.stopAll();
    EXPECT_EQ(host->currentView(), nullptr);
    // Carries the clock past the moment of the result; a stopped dice that still listened would
    // speak now.
    frame(2000);
    processPendingEvents();
    EXPECT_FALSE(view);
    EXPECT_EQ(spoken, 0);
    EXPECT_EQ(controller.current(), nullptr);

    // A dice that runs its course speaks once and ends itself.
    ASSERT_TRUE(controller.play(std::make_shared<DiceRollEffect>(5, [&] { ++spoken; })));
    frame(1399);
    EXPECT_EQ(spoken, 0);
    // A single late frame jumps to 6399 ms, over the result and the end together. The result must
    // still be told, and only once.
    frame(5000);
    EXPECT_EQ(spoken, 1);
    EXPECT_EQ(controller.current(), nullptr);
}

// The host passes the shown outcome of each game of chance on to the one who asked for it,
// once, at the moment it shows.
TEST_F(GameEffectsHostTest, EachGameOfChanceTellsItsOutcomeOnce)
{
    struct Case {
        const char *name;
        // Takes the callback as an argument, so that the loop can connect each effect to its own
        // counter.
        std::function<GameEffectPtr(std::function<void()> onResult)> make;
        int resultMs;
    };
    const Case cases[] = {
        {"dice",
         [](std::function<void()> onResult) { return std::make_shared<DiceRollEffect>(2, std::move(onResult)); },
         DiceRollModel::settleEndMs},
        {"coin",
         [](std::function<void()> onResult) { return std::make_shared<CoinTossEffect>(false, std::move(onResult)); },
         CoinTossModel::restMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int spoken = 0;
        ASSERT_TRUE(controller.play(c.make([&] { ++spoken; })));
        // One frame stops a millisecond short of the result and the next reaches it, which pins
        // the exact moment.
        frame(c.resultMs - 1);
        EXPECT_EQ(spoken, 0);
        frame(1);
        EXPECT_EQ(spoken, 1);
        // At most 400 * 16 = 6400 ms more; an effect that does not end by then fails the check
        // after the loop.
        for (int i = 0; i < 400 && controller.current(); ++i)
            frame();
        EXPECT_EQ(controller.current(), nullptr);
        EXPECT_EQ(spoken, 1);
    }
}

// A view that ends itself (a game closed by the person) ends its effect and frees the board.
TEST_F(GameEffectsHostTest, AViewThatFinishesEndsItsEffect)
{
    CapturingView *game = nullptr;
    host->setViewFactory([&game](const GameEffectPtr &, const EffectEnvironment &environment, QWidget *parent) {
        game = new CapturingView(environment, parent);
        return game;
    });
    ASSERT_TRUE(controller.play(game_effects::bubblePop()));
    // The plain pointer game would dangle once the view is deleted, while the QPointer turns null
    // and can be tested.
    QPointer<CapturingView> view = game;
    ASSERT_TRUE(view);
    frame(500);
    EXPECT_EQ(controller.current(), game_effects::bubblePop());
    // The end travels from the view through the host to the controller within this call, so the
    // effect is gone on the next line. Only the deletion of the view waits.
    view->endGame();
    EXPECT_EQ(controller.current(), nullptr);
    EXPECT_EQ(host->currentView(), nullptr);
    EXPECT_TRUE(view->detached());
    processPendingEvents();
    EXPECT_FALSE(view);
    EXPECT_TRUE(controller.play(game_effects::confetti()));
}

// The expected pose at s, the share of the whole spin from 0 to 1. The angle is in radians and
// compared without whole turns.
struct PoseCase {
    double s;
    double angle;
    double scale;
    double offsetX;
};

TEST(SpinShakePoseTest, ValuesAtSampleTimes)
{
    const double pi = std::numbers::pi;
    // The turn takes the first 0.5625 of the spin and the shake the rest, 1 - 0.5625 = 0.4375. Of
    // 1600 ms that is 900 ms and 700 ms.
    const double shake = 0.4375;
    // The shake swings by 14 and dies down evenly. Its first peak, 1/16 of the way in, is 14 * 15
    // / 16 = 13.125; the opposite one at 3/16 is -14 * 13 / 16 = -11.375.
    const PoseCase cases[] = {
        {0, 0, 1, 0},
        {0.5625 / 2, pi, 0.85, 0},                   // half a turn, smallest
        {0.5625, 0, 1, 0},                           // the shake begins at rest
        {0.5625 + shake / 16, 0, 1, 14 * 15.0 / 16}, // first swing to the right
        {0.5625 + shake * 3 / 16, 0, 1, -14 * 13.0 / 16},
        {0.5625 + shake / 2, 0, 1, 0},
        {1, 0, 1, 0},
    };
    for (const PoseCase &c : cases) {
        const auto pose = effect_curves::spinShakePoseAt(c.s);
        // A board turned by 2 pi looks like one at rest, so fmod folds a whole turn back to 0.
        EXPECT_NEAR(std::fmod(pose.angle, 2 * pi), c.angle, 1e-6) << c.s;
        EXPECT_NEAR(pose.scale, c.scale, 1e-6) << c.s;
        EXPECT_NEAR(pose.offsetX, c.offsetX, 1e-6) << c.s;
    }
    // The turn runs forwards through one whole turn.
    double previous = -1;
    for (int i = 0; i < 100; ++i) {
        const double angle = effect_curves::spinShakePoseAt(0.5625 * i / 100).angle;
        EXPECT_GE(angle, previous);
        previous = angle;
    }
    // The loop above ends at 99 of 100 steps, so this sample just before the shake shows that the
    // turn is completed.
    EXPECT_NEAR(effect_curves::spinShakePoseAt(0.5624999).angle, 2 * pi, 1e-4);
}

TEST_F(GameEffectsHostTest, SpinAndShakeRunsItsCourseWithHaptics)
{
    ASSERT_TRUE(controller.play(game_effects::spinShake()));
    EXPECT_TRUE(host->spinning());
    // The spin has no effect view; the host shows its spin layer instead.
    EXPECT_EQ(host->currentView(), nullptr);
    EXPECT_TRUE(host->spinLayerVisible());
    // The heavy impact comes with the start itself, before a frame has passed.
    EXPECT_EQ(env.haptics->kinds, std::vector<HapticKind>{HapticKind::heavyImpact});
    EXPECT_FALSE(controller.play(game_effects::spinShake()));
    EXPECT_FALSE(controller.play(game_effects::confetti()));

    std::vector<HapticKind> expected{HapticKind::heavyImpact, HapticKind::vibrate};
    // Frames of 16 ms come often enough to meet each of the steps 0 to 8 in the 700 ms shake, and
    // each new step gives one medium impact.
    for (int i = 0; i < 9; ++i) {
        expected.push_back(HapticKind::mediumImpact);
    }
    for (int ms = 16; ms <= 1600 + 16 && controller.current(); ms += 16) {
        frame();
    }
    EXPECT_EQ(env.haptics->kinds, expected);
    EXPECT_FALSE(host->spinning());
    EXPECT_FALSE(host->spinLayerVisible());
    EXPECT_EQ(controller.current(), nullptr);
    EXPECT_FALSE(host->tickerActive());
}

TEST_F(GameEffectsHostTest, ShakeStepsFollowTheFramesThatCome)
{
    ASSERT_TRUE(controller.play(game_effects::spinShake()));
    frame(900); // exactly the start of the shake: the vibration, no step yet
    EXPECT_EQ(env.haptics->kinds, (std::vector<HapticKind>{HapticKind::heavyImpact, HapticKind::vibrate}));
    // 300 of the shake's 700 ms have passed. The steps 0 to 2 that no frame met are not made up
    // for: there is one impact, not four.
    frame(300); // step 3 (of 0 to 8) straight away
    frame(10);  // same step: nothing
    // The clock is now at 900 + 300 + 10 + 400 = 1610 ms, past the end at 1600. The last step
    // still gives its impact.
    frame(400); // the last frame, step 8, ends the spin
    EXPECT_EQ(env.haptics->kinds, (std::vector<HapticKind>{HapticKind::heavyImpact, HapticKind::vibrate,
                                                           HapticKind::mediumImpact, HapticKind::mediumImpact}));
    EXPECT_EQ(controller.current(), nullptr);
}

TEST_F(GameEffectsHostTest, StopAllMidSpinSnapsTheBoardBack)
{
    host->show();
    processPendingEvents();
    const QImage plain = host->grab().toImage();
    ASSERT_TRUE(controller.play(game_effects::spinShake()));
    // 450 ms is half of the 900 ms turn, where the angle is about pi and the board is at its
    // smallest, so the picture differs clearly from the resting one.
    frame(450);
    EXPECT_GT(host->spinPose().angle, 1);
    EXPECT_NE(host->grab().toImage(), plain); // the board shows turned

    controller.stopAll();
    EXPECT_FALSE(host->spinning());
    EXPECT_DOUBLE_EQ(host->spinValue(), 0);
    EXPECT_FALSE(host->spinLayerVisible());
    EXPECT_TRUE(board->isVisible());
    // Comparing the pixels shows that no trace of the turn or the scaling remains, whatever the
    // state flags say.
    EXPECT_EQ(host->grab().toImage(), plain);
    EXPECT_EQ(controller.current(), nullptr);
    EXPECT_FALSE(host->tickerActive());
    frame(2000);
    // The vibration and the shake steps were due within these 2000 ms, but after the stop none may
    // come.
    EXPECT_EQ(env.haptics->kinds, std::vector<HapticKind>{HapticKind::heavyImpact});
}

TEST_F(GameEffectsHostTest, TouchesPassThroughOnlyTheNonGames)
{
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    clickCentre();
    // Shows that a click reaches the bare board at all; without this the later counts would prove
    // nothing.
    ASSERT_EQ(boardClicks, 1);

    // Confetti lies over the board, and the board still takes the click.
    ASSERT_TRUE(controller.play(game_effects::confetti()));
    frame(300);
    clickCentre();
    EXPECT_EQ(boardClicks, 2);
    controller.stopAll();

    // So does the board during the spin.
    ASSERT_TRUE(controller.play(game_effects::spinShake()));
    frame(300);
    clickCentre();
    EXPECT_EQ(boardClicks, 3);
    controller.stopAll();

    // The games take the click and the board gets none: the scratch card as it is built...
    ASSERT_TRUE(controller.play(std::make_shared<ScratchCardEffect>(nullptr)));
    frame(300);
    ASSERT_TRUE(host->currentView());
    EXPECT_FALSE(host->currentView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    clickCentre();
    EXPECT_EQ(boardClicks, 3);
    controller.stopAll();

    // ...and a stand-in that counts the presses it gets.
    CapturingView *game = nullptr;
    host->setViewFactory([&game](const GameEffectPtr &, const EffectEnvironment &environment, QWidget *parent) {
        game = new CapturingView(environment, parent);
        return game;
    });
    ASSERT_TRUE(controller.play(game_effects::bubblePop()));
    ASSERT_TRUE(game);
    EXPECT_FALSE(game->testAttribute(Qt::WA_TransparentForMouseEvents));
    clickCentre();
    EXPECT_EQ(boardClicks, 3);
    // The board's count alone would also hold if the click had got lost, so the view must have
    // received it.
    EXPECT_EQ(game->presses, 1);
}

TEST_F(GameEffectsHostTest, AnEffectWithoutAViewDoesNotHoldTheBoard)
{
    host->setViewFactory(
        [](const GameEffectPtr &, const EffectEnvironment &, QWidget *) -> GameEffectView * { return nullptr; });
    ASSERT_TRUE(controller.play(game_effects::drumroll()));
    EXPECT_EQ(host->currentView(), nullptr);
    processPendingEvents();
    // A drumroll that stayed current would make the controller refuse the confetti below and every
    // other effect until it was stopped.
    EXPECT_EQ(controller.current(), nullptr);
    EXPECT_TRUE(controller.play(game_effects::confetti()));
}

TEST_F(GameEffectsHostTest, AnotherControllerTakesOver)
{
    ASSERT_TRUE(controller.play(game_effects::fireworks()));
    QPointer<GameEffectView> old = host->currentView();
    ASSERT_TRUE(old);
    GameEffectsController other;
    host->setController(&other);
    EXPECT_EQ(host->currentView(), nullptr);
    EXPECT_TRUE(old->detached());
    // Clears what the old controller still holds, since running fireworks would refuse the
    // confetti and the next check would test nothing.
    controller.stopAll();
    ASSERT_TRUE(controller.play(game_effects::confetti()));
    EXPECT_EQ(host->currentView(), nullptr); // the old controller is no longer heard
    ASSERT_TRUE(other.play(game_effects::confetti()));
    EXPECT_TRUE(host->currentView());
    other.dispose();
    EXPECT_FALSE(other.play(game_effects::confetti()));
}

// The view of every descriptor, and whether it keeps the touches from the board.
TEST(EffectViewFactoryTest, EveryDescriptorGetsItsView)
{
    struct Case {
        GameEffectPtr effect;
        const char *viewClass;
        bool captures;
    };
    const Case cases[] = {
        {game_effects::confetti(), "kivoru::ConfettiEffectView", false},
        {std::make_shared<DiceRollEffect>(1, nullptr), "kivoru::DiceRollEffectView", false},
        {std::make_shared<CoinTossEffect>(true, nullptr), "kivoru::CoinTossEffectView", false},
        {game_effects::fireworks(), "kivoru::FireworksEffectView", false},
        {game_effects::bubblePop(), "kivoru::BubblePopEffectView", true},
        {std::make_shared<EmojiRainEffect>(nullptr), "kivoru::EmojiRainEffectView", false},
        {game_effects::drumroll(), "kivoru::DrumrollEffectView", false},
        {std::make_shared<ScratchCardEffect>(nullptr), "kivoru::ScratchCardEffectView", true},
        {std::make_shared<RevealTimerEffect>(nullptr), "kivoru::RevealTimerEffectView", true},
    };
    test::TestEffectEnvironment env;
    for (const Case &c : cases) {
        // Built without a parent, so the unique_ptr is the only owner and deletes the view at the
        // end of each round.
        std::unique_ptr<GameEffectView> view(createEffectView(c.effect, env.environment(), nullptr));
        ASSERT_TRUE(view) << c.viewClass;
        // The name comes from the object's real class. A view class without the Q_OBJECT macro
        // would report the name of its base class here.
        EXPECT_STREQ(view->metaObject()->className(), c.viewClass);
        EXPECT_EQ(view->capturesInput(), c.captures) << c.viewClass;
        view->detach();
    }
    // Spin and shake is the effect that has no view, and both functions must agree on it.
    EXPECT_FALSE(createEffectView(game_effects::spinShake(), env.environment(), nullptr));
    EXPECT_FALSE(effectHasView(game_effects::spinShake()));
}

TEST(RoundCloseButtonTest, OnlyAClickInsideTheCircleIsATap)
{
    int taps = 0;
    RoundCloseButton button;
    QObject::connect(&button, &RoundCloseButton::tapped, &button, [&] { ++taps; });
    // The widget is larger than its circle to leave room for the shadow. The points (1, 1) and (2,
    // 2) used below therefore hit the widget but miss the circle.
    EXPECT_EQ(button.circleRect().size(), QSize(52, 52));
    const QPoint centre = button.circleRect().center();
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(taps, 1);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // in the shadow's margin
    EXPECT_EQ(taps, 1);
    // Pressed inside, released outside: no tap.
    QTest::mousePress(&button, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(taps, 1);
}

} // namespace
} // namespace kivoru
