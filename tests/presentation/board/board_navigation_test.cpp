/*
 * Checks how a board screen moves to linked boards, back, home and to the keyboard, with the board
 * repository's own storage code underneath and fakes for settings, analytics, speech and audio. A
 * tile tap runs through the tile actions into the navigation, which reports the new location to
 * its host; the host only records it, and the test opens the next screen from that record. The
 * navigation stack, the pending return and the reading line live in one provider container shared
 * by the successive screens of a test, so they survive each change of screen.
 */
#include "presentation/board/board_navigation.h"
#include "presentation/board/board_notices.h"
#include "presentation/board/tile_actions.h"

#include "board_tiles.h"
#include "data/providers/audio_providers.h"
#include "data/providers/database_providers.h"
#include "data/providers/inspect_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "data/repositories/board_repository_impl.h"
#include "data/services/analytics_service.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/home/home_providers.h"
#include "presentation/widgets/app_toast.h"
#include "support/boards.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_audio_player.h"
#include "support/fake_user_settings_repository.h"
#include "support/scoped_data_directory.h"
#include "tile_action_fakes.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace kivoru {
namespace {

using test::FakeAnalyticsClient;
using test::processPendingEvents;
using test::runWithin;
using test::ScopedAnalyticsReady;
using test::ScopedDataDirectory;
using test::waitUntil;

// Board records whose change stream says nothing until the test lets them through, as a
// record that the store has not read yet.
struct HeldRecords {
    // Boards whose streams are to be held. An id has to be in here before the stream is requested,
    // because watchBoardById() checks it at that moment and not when someone listens.
    std::set<QString> ids;
    std::vector<std::function<void()>> waiting;
    // Ids are cleared before the held streams start, so a watch requested while they start passes
    // straight through. The starts run from a local list, so one that adds to `waiting` cannot
    // disturb the loop.
    void release()
    {
        ids.clear();
        std::vector<std::function<void()>> now = std::move(waiting);
        waiting.clear();
        for (const auto &start : now)
            start();
    }
};

// Behaves as the real repository except for the ids in HeldRecords. For those, a listener gets a
// stream that stays silent until release() connects it to the real one.
class HoldingBoardRepository : public BoardRepositoryImpl {
public:
    HoldingBoardRepository(std::shared_ptr<BoardDao> boards, std::shared_ptr<TileDao> tiles,
                           std::shared_ptr<HeldRecords> held)
        : BoardRepositoryImpl(std::move(boards), std::move(tiles)), m_held(std::move(held))
    {
    }
    Stream<BoardEntityPtr> watchBoardById(const QString &id) override
    {
        Stream<BoardEntityPtr> source = BoardRepositoryImpl::watchBoardById(id);
        if (!m_held->ids.contains(id))
            return source;
        // Listening only queues a start function. The source and the sink are captured by value
        // because the start runs long after this call has returned; until then the source is not
        // listened to, so neither values, errors nor the close get through.
        return Stream<BoardEntityPtr>([source, held = m_held](const StreamSink<BoardEntityPtr> &sink) {
            held->waiting.push_back([source, sink] {
                sink.bind(source.listen([sink](const BoardEntityPtr &board) { sink.add(board); },
                                        [sink](std::exception_ptr error) { sink.addError(std::move(error)); },
                                        [sink] { sink.close(); }));
            });
        });
    }

private:
    std::shared_ptr<HeldRecords> m_held;
};

// One board screen: its view, its effects, the locations it routed to, its navigation and the
// tile taps that run over that navigation.
class Screen : public BoardNavigationHost {
public:
    // The order matters here. The board id and the inspect flag are read before `arguments` is
    // moved into the navigation, and the navigation must exist before the navigator is built over
    // it. The handler comes last because it takes over the completed context.
    Screen(ProviderContainer &container, BoardScreenArguments arguments) : m_container(container)
    {
        view = std::make_unique<QWidget>();
        view->resize(800, 600);
        effects = std::make_unique<GameEffectsController>();
        TileActionContext context;
        context.container = &container;
        context.boardId = arguments.boardId;
        context.mode = arguments.inspect ? BoardMode::inspect : BoardMode::normal;
        context.effects = effects.get();
        context.mediaBasePath = [] { return QStringLiteral("/media"); };
        navigation = std::make_unique<BoardNavigation>(container, std::move(arguments), *this, effects.get());
        context.navigator = tileNavigatorOver(*navigation);
        actions = TileActionHandler::create(std::move(context));
    }
    // Drops the tile actions while the host's overrides, the recorded locations and the navigation
    // are all still alive; the members themselves are destroyed only after this body.
    ~Screen() override { actions.reset(); }

    // A tap on a tile of this screen, to the end of its waits.
    void tap(const TileEntityPtr &tile)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the test goes on and
        // its own checks then run against an unfinished tap.
        ASSERT_TRUE(test::finishes(actions->handleTileTap(tile)));
        processPendingEvents();
    }

    // The screen goes away: its navigation and its tile actions see it gone.
    void leave()
    {
        // Cleared first, so whatever runs inside the handler's leave() already sees isShown()
        // return false.
        mounted = false;
        actions->leave();
    }

    bool isShown() const override { return mounted; }
    void showNotice(BoardNotice notice) override { showBoardNotice(view.get(), notice); }
    // Nothing is opened here. The location is only noted, and a test calls follow() when it wants
    // the routed board on screen.
    void replaceLocation(const QString &location) override { locations.push_back(location); }
    // Completes without waiting and counts the call, so a test can tell that a move home played
    // the exit animation once.
    QCoro::Task<> reverseEntryAnimation() override
    {
        ++exitAnimations;
        co_return;
    }

    // Members are destroyed in reverse order, so the navigation, which holds pointers to the
    // effects, goes before the effects do.
    std::unique_ptr<QWidget> view;
    std::unique_ptr<GameEffectsController> effects;
    std::unique_ptr<BoardNavigation> navigation;
    std::shared_ptr<TileActionHandler> actions;
    std::vector<QString> locations;
    int exitAnimations = 0;
    bool mounted = true;

private:
    ProviderContainer &m_container;
};

// A tile that leads to `target`. With `speak` set, the tap also has the word said and put on the
// reading line, provided that the move takes place.
TileEntityPtr linkTile(const QString &id, const QString &target, TileAction action, bool speak = false)
{
    TileEntity value = test::tileValue(id, QStringLiteral("לך"));
    value.tileAction = action;
    value.navigationBoardId = target;
    value.speakOnNavigate = speak;
    return std::make_shared<const TileEntity>(value);
}

// A value of another type gives an empty string, which equals none of the board ids compared in
// these tests, so a wrong type fails the comparison instead of throwing.
QString analyticsText(const AnalyticsValue &value)
{
    return std::holds_alternative<QString>(value) ? std::get<QString>(value) : QString();
}

// A value of another type gives -1, which fails both the expected stack depths (0 and up) and the
// check that a duration is not negative.
std::int64_t number(const AnalyticsValue &value)
{
    return std::holds_alternative<std::int64_t>(value) ? std::get<std::int64_t>(value) : -1;
}

// Used in failure messages, to show which toasts were there when the expected one was not.
QStringList toastTexts()
{
    QStringList texts;
    for (AppToastView *toast : AppToast::active())
        texts << toast->message();
    return texts;
}

// The type of the toast showing `message`; none when no toast shows it.
std::optional<ToastType> toastType(const QString &message)
{
    for (AppToastView *toast : AppToast::active()) {
        if (toast->message() == message)
            return toast->type();
    }
    return std::nullopt;
}

const QString kNoKeyboard = QStringLiteral("No keyboard available. You can create a keyboard board in the settings.");

class BoardNavigationTest : public testing::Test {
protected:
    // Three ordinary, unlocked boards in the user's own store. With no locked board among them
    // there is no keyboard until a test adds one.
    void SetUp() override
    {
        for (const char *id : {"A", "B", "C"})
            addBoard(QString::fromLatin1(id));
    }

    void TearDown() override
    {
        // Utterances still held end, so no coroutine outlives the fixture.
        tts->holding = false;
        while (tts->waiting() > 0)
            tts->finishNext();
        // The screen goes before the last round of events, so callbacks that are still queued run
        // without its tile actions.
        screen.reset();
        for (AppToastView *toast : AppToast::active())
            delete toast;
        processPendingEvents();
    }

    // The mode picks the store: a board added for inspect mode is not found from normal mode, nor
    // the other way round. A locked board is what openKeyboard() takes as the keyboard.
    void addBoard(const QString &id, bool locked = false, BoardMode mode = BoardMode::normal)
    {
        runWithin(
            container.read(boardRepositoryProviderFor(mode))->createBoard(test::boardValue(id, {.isLocked = locked})));
    }

    // A new screen for a board, replacing the one before (every visit is a new screen).
    Screen &open(BoardScreenArguments arguments)
    {
        // The old screen is destroyed before the new one is built. Assigning alone would construct
        // the new one first, and two screens would be alive on the same container.
        screen.reset();
        screen = std::make_unique<Screen>(container, std::move(arguments));
        return *screen;
    }
    Screen &open(const QString &id) { return open(BoardScreenArguments{.boardId = id}); }

    // Opens the board that the current screen routed to last ("/board/<id>").
    Screen &follow()
    {
        EXPECT_FALSE(screen->locations.empty());
        // This has to be a copy, since open() destroys the screen that owns the list. The prefix
        // "/board/" has 7 characters, so "/board/C" gives "C". Inspection routes start differently
        // and do not fit this helper.
        const QString location = screen->locations.back();
        EXPECT_TRUE(location.startsWith(u"/board/")) << location.toStdString();
        return open(location.mid(7));
    }

    void link(const QString &target, TileAction action = TileAction::navigate)
    {
        screen->tap(linkTile(QStringLiteral("link-") + target, target, action));
    }

    // The texts handed to the speech service, in order.
    QStringList spoken() const
    {
        QStringList texts;
        for (const QString &entry : *speech) {
            // "speak " has 6 characters, so the rest of the entry is the spoken text. Log entries
            // that start otherwise are skipped.
            if (entry.startsWith(u"speak "))
                texts.append(entry.mid(6));
        }
        return texts;
    }

    // These three read the container afresh on each call, so they show the state after the latest
    // move, whichever screen made it.
    std::vector<QString> stack() { return container.read(boardNavigationStackProvider); }
    std::optional<QString> pending() { return container.read(pendingReturnBoardIdProvider); }
    std::shared_ptr<ReadingLineNotifier> line() { return container.read(readingLineProvider.notifier()); }

    std::vector<FakeAnalyticsClient::Call> navigatedEvents() const
    {
        std::vector<FakeAnalyticsClient::Call> events;
        for (const auto &call : analytics->calls) {
            if (call.name == u"board_navigated")
                events.push_back(call);
        }
        return events;
    }

    // Declared before the container, so the directory exists before any provider can open the
    // database and is removed only after the container is gone.
    ScopedDataDirectory dataDirectory;
    ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAnalyticsClient> analytics = std::make_shared<FakeAnalyticsClient>();
    // One log shared with the speech fake, which is why it must be declared before `tts`. Tests
    // may clear it to look only at what follows.
    test::EventLog speech = std::make_shared<QStringList>();
    std::shared_ptr<test::LoggingTts> tts = std::make_shared<test::LoggingTts>(speech);
    std::shared_ptr<test::FakeAudioPlayer> player = std::make_shared<test::FakeAudioPlayer>();
    std::shared_ptr<HeldRecords> held = std::make_shared<HeldRecords>();
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    // The overrides copy the shared pointers above, so the fakes must be declared earlier, and the
    // providers and the tests see the same objects.
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        analyticsServiceProvider.overrideWith(
            [client = analytics](Ref &) { return std::make_shared<AnalyticsService>(client); }),
        ttsProvider.overrideWith([tts = tts](Ref &) -> std::shared_ptr<TtsService> { return tts; }),
        audioPlayerProvider.overrideWith([player = player](Ref &) -> std::shared_ptr<AudioPlayer> { return player; }),
        boardRepositoryProvider.overrideWith([held = held](Ref &ref) -> std::shared_ptr<BoardRepository> {
            // The DAOs come from the container, so boards are really written and read; only the
            // timing of held records differs.
            return std::make_shared<HoldingBoardRepository>(ref.watch(boardDaoProvider), ref.watch(tileDaoProvider),
                                                            held);
        }),
    }};
    // Declared last and so destroyed first, because a screen keeps a reference to the container.
    std::unique_ptr<Screen> screen;
};

TEST_F(BoardNavigationTest, BackRetracesTheLinksAndThenGoesHome)
{
    open(QStringLiteral("A"));
    link(QStringLiteral("B"));
    follow();
    link(QStringLiteral("C"));
    // Each screen starts with an empty list, so only the move made from B shows here, not the
    // earlier one from A.
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/board/C")});
    follow();
    EXPECT_EQ(stack(), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));

    // Going back takes the top of the stack as the target and pushes nothing: on C with [A, B] it
    // routes to B and leaves [A], then from B to A and leaves it empty. One more step back has no
    // board left and goes home.
    screen->navigation->navigateBack();
    EXPECT_EQ(stack(), std::vector<QString>{QStringLiteral("A")});
    follow();
    EXPECT_EQ(screen->navigation->boardId(), QStringLiteral("B"));
    screen->navigation->navigateBack();
    EXPECT_TRUE(stack().empty());
    follow();
    EXPECT_EQ(screen->navigation->boardId(), QStringLiteral("A"));
    screen->navigation->navigateBack();
    // Going home is a coroutine that waits for the exit animation, so its location appears only
    // once events have run. Moves to a board are recorded at once.
    processPendingEvents();
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/home")});
    EXPECT_EQ(screen->exitAnimations, 1);

    // Five moves, five events: two links and three steps back. The depth is taken before the stack
    // changes, so the step from C to B reports 2 although only [A] remains afterwards. The last
    // step, home from an empty stack, reports "__home__" as its target.
    const auto events = navigatedEvents();
    ASSERT_EQ(events.size(), 5u);
    // from, to, stack depth before the move
    const std::vector<std::tuple<QString, QString, std::int64_t>> expected{
        {"A", "B", 0}, {"B", "C", 1}, {"C", "B", 2}, {"B", "A", 1}, {"A", "__home__", 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const AnalyticsProperties &p = events[i].properties;
        // The indexing below needs all four entries, and their order is part of what is checked.
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(p[0].first, QStringLiteral("fromBoardId"));
        EXPECT_EQ(analyticsText(p[0].second), std::get<0>(expected[i])) << i;
        EXPECT_EQ(analyticsText(p[1].second), std::get<1>(expected[i])) << i;
        EXPECT_EQ(p[2].first, QStringLiteral("stackDepth"));
        EXPECT_EQ(number(p[2].second), std::get<2>(expected[i])) << i;
        EXPECT_EQ(p[3].first, QStringLiteral("durationMs"));
        EXPECT_GE(number(p[3].second), 0) << i;
    }
}

TEST_F(BoardNavigationTest, ALinkToABoardOnTheStackEmptiesTheStack)
{
    open(QStringLiteral("A"));
    link(QStringLiteral("B"));
    follow();
    link(QStringLiteral("C"));
    follow();
    // The stack is [A, B] at this point. Linking to A, which is on it, clears it instead of
    // pushing C, so a loop of links cannot grow the stack, and the next step back from A goes
    // home.
    link(QStringLiteral("A"));
    EXPECT_TRUE(stack().empty());
    follow();
    screen->navigation->backOrHome();
    processPendingEvents();
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/home")});
}

TEST_F(BoardNavigationTest, NavigateAndReturnComesBackAfterOneWord)
{
    open(QStringLiteral("A"));
    // This kind of link does two things: it pushes the current board like an ordinary link, and it
    // also remembers that board as the one to return to.
    link(QStringLiteral("B"), TileAction::navigateAndReturn);
    EXPECT_EQ(stack(), std::vector<QString>{QStringLiteral("A")});
    EXPECT_EQ(pending(), QStringLiteral("A"));
    follow();

    // The word tile's own step, then the tap's last step.
    line()->addWord(test::tile(QStringLiteral("w"), QStringLiteral("מים")));
    // The return uses up both records: A leaves the stack and the pending return is cleared. The
    // word on the reading line is untouched.
    EXPECT_TRUE(screen->navigation->returnAfterTap(TileAction::addWord));
    EXPECT_EQ(screen->locations.back(), QStringLiteral("/board/A"));
    EXPECT_TRUE(stack().empty());
    EXPECT_EQ(pending(), std::nullopt);
    EXPECT_EQ(line()->state().size(), 1u);
}

TEST_F(BoardNavigationTest, AnOrdinaryLinkDropsThePendingReturn)
{
    open(QStringLiteral("A"));
    link(QStringLiteral("B"), TileAction::navigateAndReturn);
    follow();
    // From B the stack still grows to [A, B], so stepping back works as usual; only the automatic
    // return to A is given up. A word tapped on C therefore stays on C.
    link(QStringLiteral("C"));
    EXPECT_EQ(pending(), std::nullopt);
    EXPECT_EQ(stack(), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    follow();
    EXPECT_FALSE(screen->navigation->returnAfterTap(TileAction::addWord));
    EXPECT_TRUE(screen->locations.empty());
}

TEST_F(BoardNavigationTest, NestedReturnsUnwindOneBoardPerWord)
{
    open(QStringLiteral("A"));
    link(QStringLiteral("B"), TileAction::navigateAndReturn);
    follow();
    link(QStringLiteral("C"), TileAction::navigateAndReturn);
    EXPECT_EQ(stack(), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    // There is room for one pending board only, so the second link replaces A with B. The stack
    // keeps both.
    EXPECT_EQ(pending(), QStringLiteral("B"));
    follow();

    EXPECT_TRUE(screen->navigation->returnAfterTap(TileAction::addLetter));
    EXPECT_EQ(stack(), std::vector<QString>{QStringLiteral("A")});
    // Returning to B does not bring the pending A back. A is still on the stack, so the next word
    // on B stays there and only an explicit step back leads to A.
    EXPECT_EQ(pending(), std::nullopt);
    follow();
    EXPECT_EQ(screen->navigation->boardId(), QStringLiteral("B"));
    EXPECT_FALSE(screen->navigation->returnAfterTap(TileAction::addWord));
    EXPECT_TRUE(screen->locations.empty());
}

TEST_F(BoardNavigationTest, AWordTappedOnTheLinkedBoardIsSaidAndLeadsBack)
{
    open(QStringLiteral("A"));
    screen->tap(linkTile(QStringLiteral("to-b"), QStringLiteral("B"), TileAction::navigateAndReturn));
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/board/B")});
    follow();

    // Here the whole tap runs, unlike the tests that call returnAfterTap() themselves: the word is
    // added and spoken first, and then the tap's last step routes back to A.
    screen->tap(test::tile(QStringLiteral("w"), QStringLiteral("מים")));
    ASSERT_EQ(line()->state().size(), 1u);
    EXPECT_EQ(line()->state().back()->id, QStringLiteral("w"));
    EXPECT_EQ(spoken(), QStringList{QStringLiteral("מים")});
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/board/A")});
    EXPECT_TRUE(stack().empty());
    EXPECT_EQ(pending(), std::nullopt);

    // Back on A a word stays where it is.
    follow();
    screen->tap(test::tile(QStringLiteral("w2"), QStringLiteral("לחם")));
    EXPECT_TRUE(screen->locations.empty());
    EXPECT_EQ(line()->state().size(), 2u);
}

TEST_F(BoardNavigationTest, ATapThatTheDuplicateRuleBarsStillLeadsBack)
{
    UserSettings record = UserSettings::newRecord(AppLanguage::he);
    record.preventConsecutiveDuplicates = true;
    // Kept to the end of the test so that the settings provider has a listener throughout. The
    // wait below makes sure that the duplicate rule is loaded before the first tap.
    ProviderSubscription watching = container.listen(userSettingsProvider, [](const auto &, const auto &) {});
    settings->deliver(record);
    ASSERT_TRUE(waitUntil([&] { return container.read(userSettingsProvider).hasValue(); }));

    const TileEntityPtr water = test::tile(QStringLiteral("w"), QStringLiteral("מים"));
    open(QStringLiteral("A"));
    screen->tap(water);
    screen->tap(linkTile(QStringLiteral("to-b"), QStringLiteral("B"), TileAction::navigateAndReturn));
    follow();
    // Forgets the first tap's utterance, so the check below sees only what the second, barred tap
    // says.
    speech->clear();
    screen->tap(water);
    // The repeated word is neither added nor spoken, yet the tap counts as the one that ends the
    // visit, so the user is not left on the linked board.
    EXPECT_EQ(line()->state().size(), 1u);
    EXPECT_TRUE(spoken().isEmpty());
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/board/A")});
    EXPECT_TRUE(stack().empty());
}

TEST_F(BoardNavigationTest, OnlyReadingLineActionsReturn)
{
    for (std::size_t i = 0; i < enumCount<TileAction>(); ++i) {
        const TileAction action = enumAt<TileAction>(i);
        const bool returns = action == TileAction::addWord || action == TileAction::addLetter ||
                             action == TileAction::backspace || action == TileAction::playReadingLine ||
                             action == TileAction::clearReadingLine || action == TileAction::deleteLastWord ||
                             action == TileAction::goHome || action == TileAction::goBack;
        // Set again on every round, because an action that returns uses it up. The stack stays
        // empty, which shows that the return depends on the pending board and not on the stack.
        container.read(pendingReturnBoardIdProvider.notifier())->setState(QStringLiteral("A"));
        open(QStringLiteral("B"));
        EXPECT_EQ(screen->navigation->returnAfterTap(action), returns) << enumName(action).toStdString();
        // An action that does not return must leave the pending board in place, so that a later
        // word can still lead back.
        EXPECT_EQ(pending().has_value(), !returns) << enumName(action).toStdString();
    }
}

TEST_F(BoardNavigationTest, ALinkToADeletedBoardShowsAToastAndChangesNothing)
{
    runWithin(container.read(boardRepositoryProvider)->deleteBoard(QStringLiteral("C")));
    open(QStringLiteral("A"));
    // A marker on the stack: it would vanish if the failed link cleared the stack, and gain a
    // neighbour if it pushed A. The tile is also a speaking one, so the empty reading line shows
    // that the target is checked before the word is added.
    container.read(boardNavigationStackProvider.notifier())->push(QStringLiteral("X"));
    screen->tap(linkTile(QStringLiteral("l"), QStringLiteral("C"), TileAction::navigate, true));
    EXPECT_TRUE(screen->locations.empty());
    EXPECT_TRUE(navigatedEvents().empty());
    EXPECT_EQ(stack(), std::vector<QString>{QStringLiteral("X")});
    EXPECT_TRUE(line()->state().empty());
    EXPECT_EQ(toastType(QStringLiteral("The linked board wasn't found")), ToastType::error)
        << toastTexts().join(u'|').toStdString();
}

TEST_F(BoardNavigationTest, AScreenGoneDuringTheCheckDoesNotNavigate)
{
    open(QStringLiteral("A"));
    screen->leave();
    // B exists, so it is the missing screen and not a missing board that stops the move, before
    // the stack or the analytics are touched.
    link(QStringLiteral("B"));
    EXPECT_TRUE(screen->locations.empty());
    EXPECT_TRUE(stack().empty());
    EXPECT_TRUE(navigatedEvents().empty());
}

TEST_F(BoardNavigationTest, OpenKeyboardWithoutALockedBoardShowsTheInformationToast)
{
    open(QStringLiteral("A"));
    // The keyboard is looked up in the loaded list of boards. Waiting for it makes the notice an
    // answer about that list, not about one still loading.
    ASSERT_TRUE(waitUntil([&] { return container.read(allBoardsProvider).hasValue(); }));
    screen->navigation->openKeyboard();
    EXPECT_TRUE(screen->locations.empty());
    EXPECT_EQ(toastType(kNoKeyboard), ToastType::info) << toastTexts().join(u'|').toStdString();
}

TEST_F(BoardNavigationTest, OpenKeyboardPushesAlsoWhenTheKeyboardIsStacked)
{
    addBoard(QStringLiteral("K"), true);
    container.read(boardNavigationStackProvider.notifier())->push(QStringLiteral("K"));
    container.read(pendingReturnBoardIdProvider.notifier())->setState(QStringLiteral("K"));
    open(QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return container.read(allBoardsProvider).hasValue(); }));
    screen->navigation->openKeyboard();
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/board/K")});
    // An ordinary link to a stacked board would empty the stack. Opening the keyboard pushes A all
    // the same, so [K] becomes [K, A] and a step back leads to the board where the user was. The
    // pending return is dropped as with an ordinary link.
    EXPECT_EQ(stack(), (std::vector<QString>{QStringLiteral("K"), QStringLiteral("A")}));
    EXPECT_EQ(pending(), std::nullopt);
    ASSERT_EQ(navigatedEvents().size(), 1u);
    EXPECT_EQ(analyticsText(navigatedEvents()[0].properties[1].second), QStringLiteral("K"));
}

TEST_F(BoardNavigationTest, GoingHomeStopsSpeechSoundEffectsAndTheBand)
{
    open(QStringLiteral("A"));
    link(QStringLiteral("B"), TileAction::navigateAndReturn);
    follow();
    ASSERT_TRUE(screen->effects->play(game_effects::confetti()));
    container.read(dynamicRowProvider.notifier())->markVisible();
    line()->addWord(test::tile(QStringLiteral("w"), QStringLiteral("מים")));

    // Everything that could be left running or remembered is set up beforehand: a stacked board, a
    // pending return, an effect, the visible row and a word. Going home ends all of these but the
    // word.
    runWithin(screen->navigation->goHome());
    EXPECT_EQ(tts->stops, 1);
    EXPECT_EQ(player->stops, 1);
    EXPECT_EQ(screen->effects->current(), nullptr);
    EXPECT_FALSE(container.read(dynamicRowProvider).visible);
    EXPECT_TRUE(stack().empty());
    EXPECT_EQ(pending(), std::nullopt);
    EXPECT_EQ(line()->state().size(), 1u); // the reading line stays
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/home")});
    EXPECT_TRUE(navigatedEvents().size() == 1u); // the link only; going home sends nothing
}

TEST_F(BoardNavigationTest, GoingHomeEndsAReadingLinePlaybackBeforeItsNextPart)
{
    open(QStringLiteral("A"));
    line()->addWord(test::tile(QStringLiteral("w"), QStringLiteral("מים")));
    line()->addWord(test::changed(test::tile(QStringLiteral("r"), QStringLiteral("אמא")),
                                  {.soundSource = SoundSource::recorded, .soundPath = QStringLiteral("audio/r.wav")}));
    // Holding keeps the first, spoken part unfinished, so the playback is caught between its two
    // parts when the user goes home. The second part is a recording and would show up in the audio
    // player.
    tts->holding = true;
    // Kept but not waited for: it cannot finish while its utterance is held.
    auto playing = screen->actions->handleTileTap(test::changed(
        test::tile(QStringLiteral("play"), QStringLiteral("דבר")), {.tileAction = TileAction::playReadingLine}));
    processPendingEvents();
    ASSERT_EQ(spoken(), QStringList{QStringLiteral("מים")});

    // The home button, with nothing stacked.
    screen->navigation->backOrHome();
    // The playback must end by itself, without the test finishing the utterance. The extra round
    // of events then gives a wrongly continued playback its chance to start the recording.
    ASSERT_TRUE(waitUntil([&] { return !screen->actions->isSpeakingReadingLine(); }));
    processPendingEvents();
    EXPECT_GE(tts->stops, 1);
    EXPECT_TRUE(player->played.isEmpty()) << "the recording after the spoken part still started";
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/home")});
}

TEST_F(BoardNavigationTest, MovingToAnotherBoardLetsSpeechFinishButStopsTheEffect)
{
    open(QStringLiteral("A"));
    ASSERT_TRUE(screen->effects->play(game_effects::fireworks()));
    // Unlike going home, a move to a board lets a word that is being spoken run on across the
    // change, while the effect ends because it belongs to the screen being left.
    link(QStringLiteral("B"));
    EXPECT_EQ(tts->stops, 0);
    EXPECT_EQ(player->stops, 0);
    EXPECT_EQ(screen->effects->current(), nullptr);
    EXPECT_TRUE(screen->navigation->leavingForBoard());
}

TEST_F(BoardNavigationTest, HomeWaitsForTheExitAnimationAndStopsWhenTheScreenIsGone)
{
    open(QStringLiteral("A"));
    screen->leave();
    runWithin(screen->navigation->goHome());
    EXPECT_TRUE(screen->locations.empty());
    // Sound is stopped even though the screen is gone; only the routing depends on the screen
    // still being shown.
    EXPECT_EQ(tts->stops, 1);
}

TEST_F(BoardNavigationTest, WorkspaceHomeIsTheBoardsEditorOnlyOnTheBoardOpenedWithIt)
{
    open(BoardScreenArguments{.boardId = QStringLiteral("A"), .workspace = QStringLiteral("patient 1")});
    EXPECT_EQ(screen->navigation->homeLocation(), QStringLiteral("/board/A/edit?workspace=patient%201"));
    // The workspace belongs to the screen's arguments and is not part of the link's location
    // "/board/B". The next screen opens without it, and its home is the ordinary one.
    link(QStringLiteral("B"));
    follow();
    runWithin(screen->navigation->goHome());
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/home")});
}

TEST_F(BoardNavigationTest, InspectModeRoutesToTheInspectionPagesAndHasNoKeyboard)
{
    addBoard(QStringLiteral("IB"), false, BoardMode::inspect);
    addBoard(QStringLiteral("K"), true); // a keyboard of the user's own store
    // The user id holds characters that would break a path or query, so it must be percent-encoded
    // in both places: "/" becomes %2F, the space %20 and "é" its two UTF-8 bytes, %C3%A9.
    open(BoardScreenArguments{.boardId = QStringLiteral("IA"), .inspect = true, .uid = QStringLiteral("u/1 é")});
    link(QStringLiteral("IB"));
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/inspect-board/IB?uid=u%2F1%20%C3%A9")});
    EXPECT_EQ(stack(), std::vector<QString>{QStringLiteral("IA")});
    EXPECT_EQ(screen->navigation->homeLocation(), QStringLiteral("/admin-users/u%2F1%20%C3%A9"));

    // B lives only in the user's store: not found from the inspection store.
    link(QStringLiteral("B"));
    EXPECT_EQ(screen->locations.size(), 1u);

    // K is locked but lives in the user's own store, so inspection reports that there is no
    // keyboard instead of opening a board from the wrong store.
    screen->navigation->openKeyboard();
    EXPECT_EQ(screen->locations.size(), 1u);
    EXPECT_EQ(toastType(kNoKeyboard), ToastType::info) << toastTexts().join(u'|').toStdString();
    EXPECT_TRUE(navigatedEvents().empty());

    // Without a user id the board location has no query and home is the patient list. The stack
    // still holds IA from the link above, since opening a screen does not reset it, so the step
    // back routes there and sends no event.
    open(BoardScreenArguments{.boardId = QStringLiteral("IA"), .inspect = true});
    EXPECT_EQ(screen->navigation->boardLocation(QStringLiteral("IB")), QStringLiteral("/inspect-board/IB"));
    EXPECT_EQ(screen->navigation->homeLocation(), QStringLiteral("/manage-patients"));
    screen->navigation->navigateBack();
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/inspect-board/IA")});
    EXPECT_TRUE(navigatedEvents().empty());
}

// ---- The space before typing on the keyboard ----

class KeyboardSpaceTest : public BoardNavigationTest {
protected:
    // The base setup must run first, as it creates A. The list of boards is loaded before any test
    // opens the keyboard, and the line already has a word, so there is something for a space to
    // follow.
    void SetUp() override
    {
        BoardNavigationTest::SetUp();
        addBoard(QStringLiteral("K"), true);
        open(QStringLiteral("A"));
        ASSERT_TRUE(waitUntil([&] { return container.read(allBoardsProvider).hasValue(); }));
        line()->addWord(test::tile(QStringLiteral("w"), QStringLiteral("מים")));
    }
};

TEST_F(KeyboardSpaceTest, TheFirstVisitOfTheKeyboardAddsTheSpace)
{
    screen->navigation->openKeyboard();
    EXPECT_EQ(screen->locations, std::vector<QString>{QStringLiteral("/board/K")});
    // The space waits for the keyboard's record and so may come after the move itself. It is a
    // mark on the line and not an entry, which is why the size stays 1.
    EXPECT_TRUE(waitUntil([&] { return line()->hasTrailingSpace(); }));
    EXPECT_EQ(line()->state().size(), 1u);
}

TEST_F(KeyboardSpaceTest, ARecordThatArrivesLateStillAddsTheSpace)
{
    held->ids.insert(QStringLiteral("K"));
    screen->navigation->openKeyboard();
    // The screen that asked for the space is destroyed here, and the request must outlive it: the
    // space still arrives once the record is released.
    follow();
    processPendingEvents();
    EXPECT_FALSE(line()->hasTrailingSpace());
    held->release();
    EXPECT_TRUE(waitUntil([&] { return line()->hasTrailingSpace(); }));
}

TEST_F(KeyboardSpaceTest, TypingBeforeTheLateRecordArrivesAddsNoSpace)
{
    held->ids.insert(QStringLiteral("K"));
    screen->navigation->openKeyboard();
    follow();
    // Typing changes the line while the record is outstanding. A space added now would land after
    // the letter and split the word being typed, so the late request must give up.
    line()->addLetter(QStringLiteral("א"));
    held->release();
    processPendingEvents();
    // Without this wait the last check could pass merely because the record had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return container.read(boardProvider(QStringLiteral("K"))).hasValue(); }));
    processPendingEvents();
    EXPECT_FALSE(line()->hasTrailingSpace());
}

TEST_F(KeyboardSpaceTest, AnUnlockedBoardOrASpacedLineGetsNoSecondSpace)
{
    // B's record is read but the board is not locked, so it is no keyboard and gets no space.
    screen->navigation->autoSpaceForKeyboard(QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([&] { return container.read(boardProvider(QStringLiteral("B"))).hasValue(); }));
    processPendingEvents();
    EXPECT_FALSE(line()->hasTrailingSpace());

    line()->addSpace();
    const std::set<int> marks = line()->spaceMarks();
    int changes = 0;
    // Counts every notification of the line, so even an update that leaves the same marks would be
    // noticed. The marks are copied beforehand for comparison.
    ProviderSubscription counting =
        container.listen(readingLineProvider, [&changes](const auto &, const auto &) { ++changes; });
    screen->navigation->autoSpaceForKeyboard(QStringLiteral("K"));
    ASSERT_TRUE(waitUntil([&] { return container.read(boardProvider(QStringLiteral("K"))).hasValue(); }));
    processPendingEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(line()->spaceMarks(), marks);
}

TEST_F(KeyboardSpaceTest, ASpokenLinkIntoTheKeyboardAddsTheWordThenTheSpace)
{
    // With the record already there nothing delays the space, so the order within the tap is what
    // counts: the link's word must go on the line first. Were the space added earlier, it would
    // stand before "to-k" and the line would not end in one.
    ASSERT_TRUE(waitUntil([&] {
        return container.read(boardProvider(QStringLiteral("K"))).hasValue();
    })); // the record is read already: the space comes at once
    screen->tap(linkTile(QStringLiteral("to-k"), QStringLiteral("K"), TileAction::navigate, true));
    ASSERT_EQ(line()->state().size(), 2u);
    EXPECT_EQ(line()->state().back()->id, QStringLiteral("to-k"));
    EXPECT_TRUE(line()->hasTrailingSpace());
}

} // namespace
} // namespace kivoru
