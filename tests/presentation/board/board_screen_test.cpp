/*
 * Drives a real BoardScreen against fake services and checks what a user would notice: the edit
 * button, help bubbles, colours, navigation, speech and the analytics event. The fixture owns the
 * fakes and a provider container. A test pushes settings, a board and its tiles into feeds, opens
 * the screen, then lets queued events and a hand-driven clock run before it looks at the result.
 * Navigation, the code dialog and the help bubble are replaced by hooks that record their calls in
 * the fixture, so no test leaves the screen. Since time moves only when the clock is advanced,
 * holds and animations need no real waiting.
 */
#include "presentation/board/board_screen.h"

#include "board_tiles.h"
#include "data/providers/audio_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "data/services/analytics_service.h"
#include "presentation/board/board_providers.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/reading_line.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_storage.h"
#include "support/manual_ui_clock.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"
#include "support/stream_feed.h"
#include "tile_action_fakes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::EventLog;
using test::FakeAnalyticsClient;
using test::ManualUiClock;
using test::processPendingEvents;
using test::runTask;
using test::ScopedAnalyticsReady;
using test::ScopedDataDirectory;

template <typename T> using Feed = test::StreamFeed<T>;

// Lays the tiles out four to a row in index order: index 5 gives id "t5" at column 1, row 1. The
// image path that tileValue fills in is cleared, so these tiles name no picture file.
BoardTiles someTiles(int count)
{
    BoardTiles tiles;
    for (int i = 0; i < count; ++i) {
        TileEntity value = test::tileValue(QStringLiteral("t%1").arg(i), QStringLiteral("word %1").arg(i));
        value.imagePath = QString();
        value.gridColumn = i % 4;
        value.gridRow = i / 4;
        tiles.push_back(std::make_shared<const TileEntity>(value));
    }
    return tiles;
}

// Order matters among the members. The container's overrides copy the fakes, so those have to be
// declared before it, and the screen keeps using the container, so it is declared after it and
// goes first. Tests set up state through deliverSettings and the two feed maps, then call open.
class BoardScreenTest : public testing::Test {
protected:
    // The screen has to go here and not with the members: its hooks write to locations, helpTexts
    // and helpDismissals, which are declared after it and would be destroyed before it. The event
    // round afterwards runs deferred deletions and late callbacks while the fakes still exist.
    void TearDown() override
    {
        screen.reset();
        processPendingEvents();
    }

    // Each hook captures the fixture, so a screen built with them must not outlive it. go merely
    // records the location; the screen stays where it is, and a test that needs it gone has to
    // reset it.
    BoardScreenHooks hooks()
    {
        BoardScreenHooks h;
        h.go = [this](QWidget *, const QString &location) { locations.push_back(location); };
        // Awaits nothing, so the answer is ready when the call returns. dialogAnswer is read at
        // that moment, which means a test must set it before the press.
        h.unlockDialog = [this](QWidget *, ProviderContainer &) -> QCoro::Task<bool> {
            ++dialogs;
            co_return dialogAnswer;
        };
        h.showHelp = [this](QWidget *anchor, const QString &text) {
            helpTexts.push_back(text);
            // A real bubble that closes only when told: by the screen, or as its timer or a press
            // elsewhere would (closeHelpByItself).
            auto *help = new HelpOverlay(anchor->window(), anchor->mapToGlobal(QPoint(0, 0)), anchor->size(), text);
            // Counts a closing unless closeHelpByItself caused it, which lets a test tell a bubble
            // dismissed by the screen from one that ended on its own.
            QObject::connect(help, &HelpOverlay::closed, [this] {
                if (!closingByItself)
                    ++helpDismissals;
            });
            lastHelp = help;
            // The guarded pointer turns null when the bubble is deleted, so neither the screen nor
            // lastHelp is left with a dangling address.
            return QPointer<HelpOverlay>(help);
        };
        h.systemActions = std::make_shared<test::ScriptedSystemActions>();
        return h;
    }

    // A new screen of `id`, shown in a window of the desktop's size, with its entry run.
    BoardScreen &open(BoardScreenArguments arguments)
    {
        // Assigning the new screen directly would build it while the old one still lived.
        // Resetting first, then running events, ends the earlier visit completely before the next
        // begins, which the tests that count per visit rely on.
        screen.reset();
        processPendingEvents();
        screen = std::make_unique<BoardScreen>(container, std::move(arguments), hooks());
        // The language is fixed before the first show, so texts compared in the tests do not
        // depend on the machine's locale.
        setLocalizationScope(screen.get(), QLocale(QStringLiteral("en")));
        screen->resize(1280, 800);
        screen->show();
        settle();
        return *screen;
    }
    BoardScreen &open(const QString &id) { return open(BoardScreenArguments{.boardId = id}); }

    // One event round may queue work for the next, as when a provider delivers and the screen then
    // rebuilds, hence several rounds. The 300 ms let short animations end, and a last round
    // handles what they trigger. It is far less than the 2300 ms the tests use for a full hold.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
        clock.advance(300ms);
        processPendingEvents();
    }

    // Starts from a fresh record at each call, so a change made by an earlier call does not carry
    // over. A test that wants to keep earlier values must deliver its own record, as the speech
    // rate test does.
    void deliverSettings(const std::function<void(UserSettings &)> &change = {})
    {
        UserSettings record = UserSettings::newRecord(AppLanguage::en);
        if (change)
            change(record);
        settings->deliver(record);
        processPendingEvents();
    }

    int openedEvents() const
    {
        int n = 0;
        for (const auto &call : analytics->calls)
            n += call.name == u"board_opened";
        return n;
    }
    // Walks backwards to find the newest event. An event without an integer tileCount is passed
    // over in favour of an older one, and -1, which no real count can be, means that none was
    // found.
    std::int64_t lastOpenedCount() const
    {
        for (auto it = analytics->calls.rbegin(); it != analytics->calls.rend(); ++it)
            if (it->name == u"board_opened")
                for (const auto &[key, value] : it->properties)
                    if (key == u"tileCount" && std::holds_alternative<std::int64_t>(value))
                        return std::get<std::int64_t>(value);
        return -1;
    }

    QWidget *editButton() const { return screen->readingLine()->editButton(); }
    void press() { QTest::mousePress(editButton(), Qt::LeftButton, {}, QPoint(10, 10)); }
    void release() { QTest::mouseRelease(editButton(), Qt::LeftButton, {}, QPoint(10, 10)); }
    // Holds the edit button for `ms`, then lets go.
    void hold(std::chrono::milliseconds ms)
    {
        press();
        clock.advance(ms);
        processPendingEvents();
        release();
        processPendingEvents();
    }

    ManualUiClock clock;
    ScopedDataDirectory dataDirectory;
    ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAnalyticsClient> analytics = std::make_shared<FakeAnalyticsClient>();
    EventLog log = std::make_shared<QStringList>();
    std::shared_ptr<test::LoggingTts> tts = std::make_shared<test::LoggingTts>(log);
    std::shared_ptr<test::LoggingAudioPlayer> player = std::make_shared<test::LoggingAudioPlayer>(log);
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<test::InMemorySecureStorage> secrets = std::make_shared<test::InMemorySecureStorage>();
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    // Indexing creates a feed on first use, so a screen may be opened before anything is pushed
    // for its board; it then simply waits. Map nodes do not move, so adding further ids leaves
    // existing feeds in place.
    std::map<QString, Feed<BoardEntityPtr>> boards;
    std::map<QString, Feed<BoardTiles>> tiles;
    // The board and tile overrides look up the feed by id when the provider runs. The inspect
    // providers draw on the same feeds, so one push serves a normal and an inspecting screen
    // alike.
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        ttsProvider.overrideWithValue(std::shared_ptr<TtsService>(tts)),
        audioPlayerProvider.overrideWithValue(std::shared_ptr<AudioPlayer>(player)),
        analyticsServiceProvider.overrideWithValue(std::make_shared<AnalyticsService>(analytics)),
        boardProvider.overrideWith([this](Ref &, const QString &id) { return boards[id].stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &id) { return tiles[id].stream(); }),
        inspectBoardProvider.overrideWith([this](Ref &, const QString &id) { return boards[id].stream(); }),
        inspectBoardTilesProvider.overrideWith([this](Ref &, const QString &id) { return tiles[id].stream(); }),
        pinLockProvider.overrideWith([this](Ref &) { return std::make_shared<PinLockNotifier>(secrets, preferences); }),
    }};

    std::unique_ptr<BoardScreen> screen;
    std::vector<QString> locations;
    std::vector<QString> helpTexts;
    // The bubbles the screen dismissed itself.
    int helpDismissals = 0;
    QPointer<HelpOverlay> lastHelp;
    // True only while closeHelpByItself runs; the closed handler reads it to decide whether to
    // count.
    bool closingByItself = false;
    // Closes the last help bubble as its timer or a press elsewhere would.
    void closeHelpByItself()
    {
        closingByItself = true;
        if (lastHelp)
            lastHelp->dismiss();
        closingByItself = false;
    }
    int dialogs = 0;
    bool dialogAnswer = false;
};

const QString kEditor = QStringLiteral("/board/b1/edit");

// --- The edit button ------------------------------------------------------------------------

class EditButtonWithoutCode : public BoardScreenTest {
protected:
    // Settings, board and tiles are all in place before the screen opens. The assertions guard the
    // starting point: if one fails, the test body does not run, and the failure points to the
    // setup and not to the button.
    void SetUp() override
    {
        deliverSettings();
        boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1")));
        tiles[QStringLiteral("b1")].push(someTiles(3));
        open(QStringLiteral("b1"));
        ASSERT_EQ(screen->pageKind(), BoardScreen::PageKind::board);
        ASSERT_TRUE(editButton()->isVisible());
        ASSERT_TRUE(screen->editLocked());
    }
};

// Three equal taps with three different outcomes: open the help, close it, open it again. The text
// count therefore goes 1, 1, 2, and the middle tap shows up solely as a dismissal.
TEST_F(EditButtonWithoutCode, AShortTapOpensTheHelpAndTheNextPressOnlyClosesIt)
{
    hold(100ms);
    ASSERT_EQ(helpTexts.size(), 1u);
    EXPECT_TRUE(helpTexts[0].startsWith(u"The edit button is locked"));
    EXPECT_TRUE(locations.empty());

    // The next press closes the bubble; its release neither reopens it nor opens the editor.
    hold(100ms);
    EXPECT_EQ(helpDismissals, 1);
    EXPECT_EQ(helpTexts.size(), 1u);
    EXPECT_TRUE(locations.empty());
    EXPECT_TRUE(screen->editLocked());

    // And the one after that is a plain tap again.
    hold(100ms);
    EXPECT_EQ(helpTexts.size(), 2u);
}

TEST_F(EditButtonWithoutCode, AfterTheHelpClosesByItselfTheNextTapHelpsAgain)
{
    hold(100ms);
    ASSERT_EQ(helpTexts.size(), 1u);
    // The screen takes no part in this closing. If it went on believing that the bubble was open,
    // the next tap would be used up on closing it and the text count would stay at 1.
    closeHelpByItself();

    hold(100ms);
    EXPECT_EQ(helpTexts.size(), 2u) << "the tap was spent on a bubble that had already closed";
    EXPECT_EQ(helpDismissals, 0);
    EXPECT_TRUE(locations.empty());
}

// The clock moves 1000 ms before the release and 1500 ms after it. Together that is 2500 ms, more
// than the 2300 ms that unlock in the full-hold test, so a hold that kept counting after the
// release would be caught.
TEST_F(EditButtonWithoutCode, ReleasingEarlyResetsTheHoldAndExplains)
{
    press();
    clock.advance(1000ms);
    processPendingEvents();
    // The bounds are loose on purpose of the check, not of the screen: with an even rise, 0.3 to
    // 0.6 after 1000 ms fits a hold time of roughly 1.7 to 3.3 seconds, so small changes to the
    // duration do not break the test.
    EXPECT_GT(screen->holdProgress(), 0.3);
    EXPECT_LT(screen->holdProgress(), 0.6);
    release();
    processPendingEvents();
    EXPECT_EQ(screen->holdProgress(), 0);
    EXPECT_EQ(helpTexts.size(), 1u);
    EXPECT_TRUE(screen->editLocked());
    // The rest of the hold time passes without effect.
    clock.advance(1500ms);
    processPendingEvents();
    EXPECT_TRUE(screen->editLocked());
    EXPECT_TRUE(locations.empty());
}

// The lock goes through a full cycle on one screen: locked, unlocked by a hold, used by a tap,
// locked by another hold. The recorded locations are cleared between the steps so that each check
// sees just its own step.
TEST_F(EditButtonWithoutCode, AFullHoldUnlocksAndOpensTheEditorAndASecondLocksAgain)
{
    hold(2300ms);
    EXPECT_FALSE(screen->editLocked());
    ASSERT_FALSE(locations.empty());
    EXPECT_EQ(locations.back(), kEditor);
    // The release comes after the hold has finished, so it must neither leave progress behind nor
    // be taken for a short tap, which would have added a help text.
    EXPECT_EQ(screen->holdProgress(), 0);
    EXPECT_TRUE(helpTexts.empty());

    // Unlocked, a tap opens the editor at once.
    locations.clear();
    hold(100ms);
    EXPECT_EQ(locations, std::vector<QString>{kEditor});

    // Holding the unlocked button locks it; the release that ends the hold opens nothing.
    locations.clear();
    hold(2300ms);
    EXPECT_TRUE(screen->editLocked());
    EXPECT_TRUE(locations.empty());
    EXPECT_TRUE(helpTexts.empty());
}

class EditButtonWithCode : public BoardScreenTest {
protected:
    void SetUp() override
    {
        // The code has to be stored before the screen opens, and runTask waits for that, so the
        // button already works in its code mode at the first press.
        runTask(container.read(pinLockProvider.notifier())->setPin(QStringLiteral("1234")));
        deliverSettings();
        boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1")));
        tiles[QStringLiteral("b1")].push(someTiles(3));
        open(QStringLiteral("b1"));
        ASSERT_TRUE(editButton()->isVisible());
        ASSERT_TRUE(screen->editLocked());
    }
};

TEST_F(EditButtonWithCode, APressAsksForTheCodeAtOnceAndOnlyTheRightCodeOpensTheEditor)
{
    struct Case {
        bool rightCode;
        bool unlocked;
    };
    // The wrong code goes first because it leaves the button locked, which the second round needs
    // as its start. In the other order the second press would meet an unlocked button and ask
    // nothing.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.rightCode);
        locations.clear();
        dialogs = 0;
        dialogAnswer = c.rightCode;
        press();
        processPendingEvents();
        EXPECT_EQ(dialogs, 1) << "the dialog opens on the press, not on the release";
        // No hold runs with a code.
        clock.advance(2300ms);
        // The same 2300 ms that unlock a button without a code pass here while it is still
        // pressed. Progress stays at 0, so with a code there is no second way in by holding.
        processPendingEvents();
        EXPECT_EQ(screen->holdProgress(), 0);
        release();
        processPendingEvents();
        EXPECT_EQ(dialogs, 1);
        // After the wrong code the release changes nothing. After the right one the editor has
        // been opened exactly once, since the whole list is compared and not just its last entry.
        EXPECT_EQ(screen->editLocked(), !c.unlocked);
        EXPECT_EQ(locations, c.unlocked ? std::vector<QString>{kEditor} : std::vector<QString>{});
        EXPECT_TRUE(helpTexts.empty());
    }
    // Unlocked, a press asks nothing and the release opens the editor.
    locations.clear();
    dialogs = 0;
    hold(100ms);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(locations, std::vector<QString>{kEditor});
}

// Both screens share one container, so an unlocked state kept there would survive into the second
// visit. Finding it locked again shows that the state ends with the screen.
TEST_F(BoardScreenTest, TheUnlockedEditButtonBelongsToOneVisit)
{
    deliverSettings();
    boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1")));
    tiles[QStringLiteral("b1")].push(someTiles(1));
    open(QStringLiteral("b1"));
    hold(2300ms);
    ASSERT_FALSE(screen->editLocked());
    open(QStringLiteral("b1"));
    EXPECT_TRUE(screen->editLocked());
}

TEST_F(BoardScreenTest, InspectModeAndLockedBoardsShowNoEditButton)
{
    deliverSettings();
    boards[QStringLiteral("k")].push(test::sharedBoard(QStringLiteral("k"), {.isLocked = true}));
    tiles[QStringLiteral("k")].push(someTiles(2));
    open(QStringLiteral("k"));
    EXPECT_FALSE(editButton()->isVisible());

    boards[QStringLiteral("i")].push(test::sharedBoard(QStringLiteral("i")));
    tiles[QStringLiteral("i")].push(someTiles(2));
    open(BoardScreenArguments{.boardId = QStringLiteral("i"), .inspect = true});
    // The board "i" itself is not locked, so it is the inspect argument alone that hides the
    // button here; for "k" it was the board's own lock.
    EXPECT_FALSE(editButton()->isVisible());
    ASSERT_NE(screen->viewOnlyChip(), nullptr);
    EXPECT_EQ(screen->viewOnlyChip()->label()->text(), QStringLiteral("View only"));
}

// --- "board_opened" -------------------------------------------------------------------------

TEST_F(BoardScreenTest, BoardOpenedIsSentOncePerVisitWhenTheTilesArriveWithTheirCount)
{
    deliverSettings();
    boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1")));
    open(QStringLiteral("b1"));
    // The page already shows the board although no tiles have come, so the missing event below is
    // down to the tiles and not to a page that is still loading.
    ASSERT_EQ(screen->pageKind(), BoardScreen::PageKind::board);
    EXPECT_EQ(openedEvents(), 0) << "not before the tiles are there";

    tiles[QStringLiteral("b1")].push(someTiles(5));
    settle();
    EXPECT_EQ(openedEvents(), 1);
    EXPECT_EQ(lastOpenedCount(), 5);

    // Later tile lists and board changes of the same visit send nothing.
    tiles[QStringLiteral("b1")].push(someTiles(6));
    boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1"), {.name = QStringLiteral("Renamed")}));
    settle();
    EXPECT_EQ(openedEvents(), 1);

    // A new visit is a new instance and sends again; an inspected board never does.
    open(QStringLiteral("b1"));
    EXPECT_EQ(openedEvents(), 2);
    // The count is 6, the size of the list pushed last, so the second visit reports the current
    // tiles and not those of the first.
    EXPECT_EQ(lastOpenedCount(), 6);
    open(BoardScreenArguments{.boardId = QStringLiteral("b1"), .inspect = true});
    EXPECT_EQ(openedEvents(), 2);
}

// --- Background -----------------------------------------------------------------------------

TEST_F(BoardScreenTest, TheBackgroundComesFromTheStackRootOnlyWhenItKeepsIt)
{
    // Two conditions must hold for the root's colour: the board was reached through the stack, and
    // the root keeps its background. The first and third rows each drop one of them and get the
    // child's own colour. The last row meets both and is still black, as high contrast overrides
    // either colour.
    struct Case {
        const char *name;
        bool stacked;
        bool rootKeeps;
        bool highContrast;
        Argb expected;
    };
    const Argb own = 0xFF112233;
    const Argb rootColour = 0xFFAABBCC;
    const Case cases[] = {
        {"opened directly", false, true, false, own},
        {"root keeps its background", true, true, false, rootColour},
        {"root does not keep it", true, false, false, own},
        {"high contrast", true, true, true, 0xFF000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        deliverSettings([&](UserSettings &s) { s.highContrastMode = c.highContrast; });
        boards[QStringLiteral("root")].push(
            test::sharedBoard(QStringLiteral("root"), {.backgroundColor = QStringLiteral("#AABBCC"),
                                                       .keepBackgroundOnNavigation = c.rootKeeps}));
        boards[QStringLiteral("child")].push(
            test::sharedBoard(QStringLiteral("child"), {.backgroundColor = QStringLiteral("#112233")}));
        tiles[QStringLiteral("child")].push(someTiles(2));
        // The container, and with it the stack, lives through all the cases, so entries of the
        // previous case have to be cleared or "root does not keep it" would start with four
        // instead of two.
        const auto stack = container.read(boardNavigationStackProvider.notifier());
        stack->clear();
        if (c.stacked) {
            stack->push(QStringLiteral("root"));
            // With a second entry above it, the root differs from the board directly before the
            // child. No data is ever pushed for "middle", so the colour can come only from the
            // first entry.
            stack->push(QStringLiteral("middle"));
        }
        open(QStringLiteral("child"));
        settle();
        EXPECT_EQ(screen->pageColor(), c.expected);
        // The grid receives the page colour as an input of its own, so it is checked apart from
        // the screen's value; the two must agree.
        EXPECT_EQ(screen->tileGrid()->inputs().pageColor, c.expected);
    }
}

TEST_F(BoardScreenTest, TheRootsBackgroundFollowsItsChanges)
{
    deliverSettings();
    boards[QStringLiteral("root")].push(
        test::sharedBoard(QStringLiteral("root"), {.backgroundColor = QStringLiteral("#AABBCC")}));
    boards[QStringLiteral("child")].push(
        test::sharedBoard(QStringLiteral("child"), {.backgroundColor = QStringLiteral("#112233")}));
    tiles[QStringLiteral("child")].push(someTiles(1));
    container.read(boardNavigationStackProvider.notifier())->push(QStringLiteral("root"));
    open(QStringLiteral("child"));
    // The root is on the stack but has not asked to keep its background, so the child starts with
    // its own colour. The later push changes that one flag while the child is open, and its colour
    // has to follow without a new visit.
    EXPECT_EQ(screen->pageColor(), Argb(0xFF112233));
    boards[QStringLiteral("root")].push(test::sharedBoard(
        QStringLiteral("root"), {.backgroundColor = QStringLiteral("#AABBCC"), .keepBackgroundOnNavigation = true}));
    settle();
    EXPECT_EQ(screen->pageColor(), Argb(0xFFAABBCC));
}

// --- Leaving --------------------------------------------------------------------------------

TEST_F(BoardScreenTest, SpeechStopsWhenTheScreenGoesUnlessItLeftForAnotherBoard)
{
    struct Case {
        const char *name;
        bool toAnotherBoard;
    };
    for (const Case c : {Case{"another board", true}, Case{"elsewhere", false}}) {
        SCOPED_TRACE(c.name);
        deliverSettings();
        boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1")));
        tiles[QStringLiteral("b1")].push(someTiles(1));
        open(QStringLiteral("b1"));
        if (c.toAnotherBoard) {
            screen->navigation().goToBoard(QStringLiteral("b2"));
            ASSERT_FALSE(locations.empty());
            EXPECT_EQ(locations.back(), QStringLiteral("/board/b2"));
        }
        // The fakes count across both cases, and opening a screen might add stops too. Taking the
        // counts just before the screen goes leaves the difference to its destruction alone.
        const int speechStops = tts->stops;
        const int soundStops = player->stops;
        screen.reset();
        processPendingEvents();
        EXPECT_EQ(tts->stops - speechStops, c.toAnotherBoard ? 0 : 1);
        EXPECT_EQ(player->stops - soundStops, c.toAnotherBoard ? 0 : 1);
    }
}

// --- Pages ----------------------------------------------------------------------------------

TEST_F(BoardScreenTest, AMissingBoardShowsBoardDeletedWhoseBackLeadsBackOrHome)
{
    deliverSettings();
    // A null entity says that the board does not exist, which differs from a feed with nothing
    // pushed, where the screen has no answer yet.
    boards[QStringLiteral("gone")].push(nullptr);
    open(QStringLiteral("gone"));
    ASSERT_EQ(screen->pageKind(), BoardScreen::PageKind::deleted);
    auto *back = qobject_cast<QAbstractButton *>(screen->deletedBackButton());
    ASSERT_NE(back, nullptr);
    back->click();
    // Home runs the exit animation first.
    settle();
    ASSERT_FALSE(locations.empty());
    EXPECT_EQ(locations.back(), QStringLiteral("/home"));

    // With an entry on the stack the same button returns to that board. The first half ran with an
    // empty stack and therefore led home.
    container.read(boardNavigationStackProvider.notifier())->push(QStringLiteral("prev"));
    open(QStringLiteral("gone"));
    qobject_cast<QAbstractButton *>(screen->deletedBackButton())->click();
    settle();
    EXPECT_EQ(locations.back(), QStringLiteral("/board/prev"));
}

TEST_F(BoardScreenTest, AScreenMadeBeforeItIsPlacedTakesTheWordsOfItsScope)
{
    // As the router does it: made first, then placed in the window's scope, which sends no
    // language change (and, left to right like the screen, no direction change either).
    deliverSettings();
    boards[QStringLiteral("gone")].push(nullptr);
    screen.reset();
    auto window = std::make_unique<QWidget>();
    setLocalizationScope(window.get(), QLocale(QStringLiteral("en")));
    screen = std::make_unique<BoardScreen>(container, BoardScreenArguments{.boardId = QStringLiteral("gone")}, hooks());
    screen->setParent(window.get());
    window->resize(1280, 800);
    screen->resize(1280, 800);
    window->show();
    screen->show();
    settle();
    ASSERT_EQ(screen->pageKind(), BoardScreen::PageKind::deleted);
    const auto *back = qobject_cast<QAbstractButton *>(screen->deletedBackButton());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), l10nFor(AppLanguage::en).commonBack());
    // The window owns the screen as its parent and would delete it at the end of this scope, while
    // the fixture's pointer still held it. Destroying the screen first removes it from the window
    // and avoids a double deletion.
    screen.reset();
}

TEST_F(BoardScreenTest, ABoardWithoutReadingLineShowsTheFloatingHomeButton)
{
    deliverSettings();
    boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1"), {.showReadingLine = false}));
    tiles[QStringLiteral("b1")].push(someTiles(2));
    open(QStringLiteral("b1"));
    EXPECT_FALSE(screen->readingLine()->isVisible());
    ASSERT_TRUE(screen->floatingHomeButton()->isVisible());
    // Nothing was pushed on the navigation stack, so the button offers home and not a way back.
    EXPECT_FALSE(screen->floatingHomeButton()->showsBack());
    EXPECT_DOUBLE_EQ(screen->floatingHomeButton()->diameter(), 60);
}

// Records each speed handed to the speech service. The container is a separate one because the
// fixture's is already bound to another speech fake, though it draws on the same settings and
// feeds.
TEST_F(BoardScreenTest, TheSpeechRateReachesTheSpeechServiceOnlyWhenItChanges)
{
    std::vector<double> speeds;
    class SpeedTts : public test::LoggingTts {
    public:
        SpeedTts(EventLog log, std::vector<double> &speeds) : LoggingTts(std::move(log)), m_speeds(speeds) {}
        QCoro::Task<> setSpeed(double speed) override
        {
            m_speeds.push_back(speed);
            co_return;
        }
        std::vector<double> &m_speeds;
    };
    ProviderContainer own{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        ttsProvider.overrideWithValue(std::shared_ptr<TtsService>(std::make_shared<SpeedTts>(log, speeds))),
        audioPlayerProvider.overrideWithValue(std::shared_ptr<AudioPlayer>(player)),
        boardProvider.overrideWith([this](Ref &, const QString &id) { return boards[id].stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &id) { return tiles[id].stream(); }),
        pinLockProvider.overrideWith([this](Ref &) { return std::make_shared<PinLockNotifier>(secrets, preferences); }),
    }};
    boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1")));
    tiles[QStringLiteral("b1")].push(someTiles(1));
    {
        // The view lives in a block of its own so that it ends before the container it refers to.
        BoardScreen view(own, BoardScreenArguments{.boardId = QStringLiteral("b1")}, hooks());
        settle();
        EXPECT_TRUE(speeds.empty()) << "nothing before the settings load";
        UserSettings record = UserSettings::newRecord(AppLanguage::en);
        record.defaultTtsSpeed = 0.5;
        settings->deliver(record);
        settle();
        EXPECT_EQ(speeds, std::vector<double>{0.5});
        // A new settings record arrives with the speed still at 0.5. The list stays at one entry,
        // so the screen compares values and does not pass the speed on with every delivery.
        record.highContrastMode = true;
        settings->deliver(record);
        settle();
        EXPECT_EQ(speeds, std::vector<double>{0.5});
        record.defaultTtsSpeed = 0.7;
        settings->deliver(record);
        settle();
        // The outer parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(speeds, (std::vector<double>{0.5, 0.7}));
    }
    // Runs what the destroyed view left queued while its container still exists.
    processPendingEvents();
}

} // namespace
} // namespace kivoru
