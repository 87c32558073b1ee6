/*
 * Drives TileActionHandler through taps and reading-line playbacks and checks what comes out of
 * it. The fixture surrounds the handler with fakes: speech and player write into one log, while
 * navigation and outside actions keep call lists and toasts and dialogs are collected from
 * signals. Speech can be held and recordings end when a test says so, which lets a test stop
 * between two steps and look at the state there. State such as the reading line, the pending
 * return and the band lives in the provider container, which the handler changes and the tests
 * read back.
 */
#include "presentation/board/tile_actions.h"

#include "board_tiles.h"
#include "data/providers/repository_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "support/boards.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/manual_ui_clock.h"
#include "support/scoped_data_directory.h"
#include "tile_action_fakes.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::changed;
using test::EventLog;
using test::FakeAnalyticsClient;
using test::processPendingEvents;
using test::runWithin;
using test::ScopedAnalyticsReady;
using test::ScopedDataDirectory;
using test::tile;
using test::tileWords;
using test::waitUntil;

const QString kBoard = QStringLiteral("current");
// Base folder for recorded sounds in these tests. The tests compare paths as text and write no
// sound files there.
const QString kBase = QStringLiteral("/data");

TileEntityPtr recorded(const QString &id, const QString &text)
{
    // The path follows from the id: "c" gives "media/audio/c.wav".
    return changed(tile(id, text), {.soundSource = SoundSource::recorded,
                                    .soundPath = QStringLiteral("media/audio/") + id + QStringLiteral(".wav")});
}

TileEntityPtr custom(const QString &id, const QString &text, const QString &spoken)
{
    // For a custom sound the soundPath field holds the words to say, not a file. A tile showing
    // "E" with "E said" here is spoken as "E said".
    return changed(tile(id, text), {.soundSource = SoundSource::custom, .soundPath = spoken});
}

TileEntityPtr action(TileAction tileAction, const TileEntityChanges &more = {})
{
    // The changes in `more` are applied last, so they win over the defaults set here; a caller can
    // replace the word "x" that way. The id comes from the action's name, so two tiles of one
    // action share an id.
    TileEntityPtr base =
        changed(tile(QStringLiteral("t-") + enumName(tileAction), QStringLiteral("x")), {.tileAction = tileAction});
    return changed(base, more);
}

QString soundFile(const TileEntityPtr &t)
{
    // The tile must have a soundPath, which is dereferenced without a check. For recorded("c",
    // ...) the result is "/data/media/audio/c.wav", the same text the player fake logs.
    return kBase + QLatin1Char('/') + *t->soundPath;
}

// Common ground for the handler tests. Members are initialized in declaration order and destroyed
// in reverse, and several depend on an earlier one, so their order matters.
class TileActionsTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Utterances still held end, so no coroutine outlives the fixture.
        tts->holding = false;
        while (tts->waiting() > 0)
            tts->finishNext();
        // Gives the resumed coroutines a turn of the event loop to run to their end while the
        // fakes are still alive.
        processPendingEvents();
    }

    // Builds a handler on the fixture's fakes. `photo` is copied at this moment, so a test that
    // sets it has to call makeHandler() again. `language` and `randomValues` are read through
    // `this` when the handler asks for them, so changing those works on an existing handler.
    std::shared_ptr<TileActionHandler> makeHandler(BoardMode mode = BoardMode::normal)
    {
        TileActionContext context;
        context.container = &container;
        context.boardId = kBoard;
        context.mode = mode;
        context.tts = tts;
        context.audioPlayer = player;
        context.analytics = std::make_shared<AnalyticsService>(analytics);
        context.effects = &effects;
        context.navigator = navigator;
        context.systemActions = system;
        context.language = [this] { return language; };
        context.mediaBasePath = [] { return kBase; };
        context.makeRandom = [this] { return std::make_unique<test::ScriptedRandom>(randomValues, 0.0); };
        context.takeLocalOnlyPhoto = photo;
        return collectRequests(TileActionHandler::create(std::move(context)));
    }

    // Collects the toasts and dialogs the handler asks for.
    std::shared_ptr<TileActionHandler> collectRequests(std::shared_ptr<TileActionHandler> made)
    {
        // The handler is also the receiver, so both connections end with it. The lambdas write
        // into the fixture's lists, which outlive the handler.
        QObject::connect(made.get(), &TileActionHandler::infoToastRequested, made.get(),
                         [this](const QString &message) { toasts.append(message); });
        QObject::connect(made.get(), &TileActionHandler::guidedModeDialogRequested, made.get(),
                         [this](const GuidedModeNotice &notice) { dialogs.push_back(notice); });
        return made;
    }

    void tap(const TileEntityPtr &t)
    {
        // Waits for the whole tap, including a playback it may have to wait for. Tests that hold
        // speech therefore call handleTileTap themselves and keep the task, since this would not
        // finish before the held utterance does.
        runWithin(handler->handleTileTap(t));
        processPendingEvents();
    }

    void deliverSettings(bool preventDuplicates)
    {
        UserSettings record = UserSettings::newRecord(AppLanguage::he);
        record.preventConsecutiveDuplicates = preventDuplicates;
        settings->deliver(record);
        // The delivered record reaches the provider with a delay, and a tap made before that would
        // still see settings that are not loaded.
        ASSERT_TRUE(waitUntil([&] { return container.read(userSettingsProvider).hasValue(); }));
    }

    std::shared_ptr<ReadingLineNotifier> line() { return container.read(readingLineProvider.notifier()); }
    QStringList lineWords() { return tileWords(container.read(readingLineProvider)); }
    std::vector<FakeAnalyticsClient::Call> events(const char *name) const
    {
        // Keeps the order in which the calls were made, so index 0 is the earliest event of that
        // name.
        std::vector<FakeAnalyticsClient::Call> found;
        for (const auto &call : analytics->calls) {
            if (call.name == QLatin1String(name))
                found.push_back(call);
        }
        return found;
    }

    ScopedDataDirectory dataDirectory;
    ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAnalyticsClient> analytics = std::make_shared<FakeAnalyticsClient>();
    // Speech and player append to this one list, which is what lets a test compare the order of
    // spoken and played steps.
    EventLog log = std::make_shared<QStringList>();
    std::shared_ptr<test::LoggingTts> tts = std::make_shared<test::LoggingTts>(log);
    std::shared_ptr<test::LoggingAudioPlayer> player = std::make_shared<test::LoggingAudioPlayer>(log);
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    // Needs `settings` above it, because the override takes the pointer during construction.
    ProviderContainer container{{userSettingsRepositoryProvider.overrideWithValue(settings)}};
    // The callback ignores every change; the subscription is there to keep the provider listened
    // to while the tests read it.
    ProviderSubscription settingsWatch = container.listen(userSettingsProvider, [](const auto &, const auto &) {});
    // Holds a reference to the container, so it has to come after it.
    std::shared_ptr<test::RecordingNavigator> navigator = std::make_shared<test::RecordingNavigator>(container);
    std::shared_ptr<test::ScriptedSystemActions> system = std::make_shared<test::ScriptedSystemActions>();
    GameEffectsController effects;
    QStringList toasts;
    std::vector<GuidedModeNotice> dialogs;
    // English unless a test changes it, which is why many expected texts below are English.
    AppLanguage language = AppLanguage::en;
    // Draws for the scripted generator, read when the handler asks for a generator.
    std::vector<double> randomValues;
    std::function<QCoro::Task<std::optional<QString>>(QString)> photo;
    // Last on purpose: makeHandler() reads the members above, so they must be initialized by now.
    // Being last also means it is destroyed first, while the container and effects it points to
    // still exist.
    std::shared_ptr<TileActionHandler> handler = makeHandler();
};

// --- Reading-line playback -----------------------------------------------------------------

TEST(ReadingLineRunsTest, NeighbouringSpokenEntriesShareOneRunAndEverySoundHasItsOwn)
{
    // Eight entries give six runs: a and b join, c is a recording, d is alone between two sounds,
    // e and f stay apart although both are custom, and g and h join again because neither has a
    // usable path.
    const std::vector<TileEntityPtr> entries{
        tile("a", QStringLiteral("אני")),
        changed(tile("b", QStringLiteral("רוצה")), {.nikudText = QStringLiteral("רוֹצֶה")}),
        recorded("c", QStringLiteral("תפוח")),
        tile("d", QStringLiteral("עכשיו")),
        custom("e", QStringLiteral("אמא"), QStringLiteral("אמא שלי")),
        custom("f", QStringLiteral("אבא"), QStringLiteral("אבא שלי")),
        // Without a path a recorded or custom sound is spoken like any word.
        changed(tile("g", QStringLiteral("גם")), {.soundSource = SoundSource::recorded}),
        changed(tile("h", QStringLiteral("כן")), {.soundSource = SoundSource::custom, .soundPath = QString()}),
    };
    const std::vector<PlaybackRun> runs = playbackRuns(entries);
    // Stops the test here on a wrong count, because the checks below index into the runs.
    ASSERT_EQ(runs.size(), 6u);
    const std::vector<PlaybackKind> kinds{PlaybackKind::tts,    PlaybackKind::recorded, PlaybackKind::tts,
                                          PlaybackKind::custom, PlaybackKind::custom,   PlaybackKind::tts};
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].kind, kinds[i]) << i;
    // Entry b contributes its nikudText and a, which has none, its plain word; a space joins them.
    EXPECT_EQ(runText(runs[0]), QStringLiteral("אני רוֹצֶה"));
    EXPECT_EQ(runText(runs[3]), QStringLiteral("אמא שלי"));
    // An empty path counts like a missing one, so h is spoken as its own word and can join g.
    EXPECT_EQ(runText(runs[5]), QStringLiteral("גם כן"));
}

TEST_F(TileActionsTest, PlaybackSpeaksItsRunsOneAfterTheOtherEachAwaited)
{
    const TileEntityPtr c = recorded("c", QStringLiteral("C"));
    const std::vector<TileEntityPtr> entries{tile("a", QStringLiteral("A")),
                                             tile("b", QStringLiteral("B")),
                                             c,
                                             tile("d", QStringLiteral("D")),
                                             custom("e", QStringLiteral("E"), QStringLiteral("E said")),
                                             custom("f", QStringLiteral("F"), QStringLiteral("F said"))};
    // Without holding, each utterance would end at once and an early start of the next step could
    // not be noticed.
    tts->holding = true;
    bool ended = false;
    // The lambda captures nothing and gets everything as parameters, because the closure is gone
    // after this statement while the coroutine still runs. The handler and entries are kept in the
    // coroutine's frame; `done` refers to the local flag, which outlives the playback.
    auto playback = [](std::shared_ptr<TileActionHandler> h, std::vector<TileEntityPtr> e,
                       bool &done) -> QCoro::Task<> {
        QCoro::Task<> playing = h->speakReadingLine(std::move(e));
        co_await std::move(playing);
        done = true;
    }(handler, entries, ended);

    // Each step starts only when the one before has ended.
    const QStringList steps{QStringLiteral("speak A B"), QStringLiteral("play ") + soundFile(c),
                            QStringLiteral("speak D"), QStringLiteral("speak E said"), QStringLiteral("speak F said")};
    // Step i is reached when the log has i + 1 entries. The events are then processed once more,
    // so a step that started too early would show up as an extra entry before this one is ended
    // through the fake it belongs to.
    for (int i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(waitUntil([&] { return log->size() == i + 1; })) << i;
        processPendingEvents();
        EXPECT_EQ(log->size(), i + 1) << "a step began before the one before it ended";
        EXPECT_EQ(log->at(i), steps[i]);
        EXPECT_FALSE(ended);
        if (steps[i].startsWith(u"play"))
            player->complete();
        else
            tts->finishNext();
    }
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(*log, steps);
    ASSERT_EQ(events("reading_line_played").size(), 1u);
    // The second property counts entries, not steps: six words were in the line although a and b
    // were spoken together and the log has five steps.
    EXPECT_EQ(std::get<std::int64_t>(events("reading_line_played")[0].properties[1].second), 6);
}

TEST_F(TileActionsTest, ARecordingThatCannotBePlayedIsSpokenInThePlayback)
{
    const TileEntityPtr broken = recorded("c", QStringLiteral("חתול"));
    // The player fake is told to fail by absolute path. It logs "play" before it fails, so the
    // attempt stays visible ahead of the spoken replacement, and the next run follows as usual.
    player->failing.insert(soundFile(broken));
    runWithin(handler->speakReadingLine({broken, tile("d", QStringLiteral("D"))}));
    EXPECT_EQ(*log, (QStringList{QStringLiteral("play ") + soundFile(broken), QStringLiteral("speak חתול"),
                                 QStringLiteral("speak D")}));
}

TEST_F(TileActionsTest, ARecordingThatNeverReportsItsEndIsLeftAfterTenSeconds)
{
    // Created before the playback starts, so the time limit runs on this clock and the test need
    // not wait ten real seconds.
    test::ManualUiClock clock;
    const TileEntityPtr silent = recorded("c", QStringLiteral("C"));
    bool ended = false;
    auto playback = [](std::shared_ptr<TileActionHandler> h, std::vector<TileEntityPtr> e,
                       bool &done) -> QCoro::Task<> {
        QCoro::Task<> playing = h->speakReadingLine(std::move(e));
        co_await std::move(playing);
        done = true;
    }(handler, {silent, tile("d", QStringLiteral("D"))}, ended);
    processPendingEvents();
    // At 9.9 seconds the recording is still being waited for; the 200 ms added below bring the
    // clock to 10.1 seconds, just past the limit.
    clock.advance(9'900ms);
    processPendingEvents();
    // Just the "play" entry so far; the word after it has not been spoken.
    EXPECT_EQ(log->size(), 1);
    clock.advance(200ms);
    // Speech is not held in this test, so "D" ends by itself and the playback with it.
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(log->last(), QStringLiteral("speak D"));
}

TEST_F(TileActionsTest, ASecondPlaybackWhileOneRunsIsDroppedAndAnEmptyLineSaysNothing)
{
    // An empty line ends without speaking, without an analytics event and without marking the
    // handler as busy.
    runWithin(handler->speakReadingLine({}));
    EXPECT_TRUE(events("reading_line_played").empty());
    EXPECT_FALSE(handler->isSpeakingReadingLine());

    tts->holding = true;
    auto first = handler->speakReadingLine({tile("a", QStringLiteral("A"))});
    // The flag is set during the call itself, before the event loop turns, so a request that
    // follows directly is already recognized as the second one.
    EXPECT_TRUE(handler->isSpeakingReadingLine());
    // The second request ends at once, having said nothing.
    runWithin(handler->speakReadingLine({tile("b", QStringLiteral("B"))}));
    EXPECT_EQ(*log, QStringList{QStringLiteral("speak A")});
    // The dropped request is not counted as a played line either.
    EXPECT_EQ(events("reading_line_played").size(), 1u);

    tts->finishNext();
    // The flag falls once the playback coroutine has finished, which can be later than the end of
    // the utterance, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !handler->isSpeakingReadingLine(); }));
    // Once it has ended a new request plays.
    tts->holding = false;
    runWithin(handler->speakReadingLine({tile("b", QStringLiteral("B"))}));
    EXPECT_EQ(log->last(), QStringLiteral("speak B"));
}

// --- Return after a navigate-and-return link -------------------------------------------------

class ReturnAfterPlaybackTest : public TileActionsTest {
protected:
    // Puts the container into the state that a navigate-and-return link from board A leaves
    // behind: A on the stack and A as the pending return. The line holds two spoken words and a
    // recording, which makes two runs, "W1 W2" and the file of w3. Speech is held so that the
    // tests decide when the first run ends.
    void SetUp() override
    {
        container.read(boardNavigationStackProvider.notifier())->push(QStringLiteral("A"));
        container.read(pendingReturnBoardIdProvider.notifier())->setState(QStringLiteral("A"));
        line()->addWord(tile("w1", QStringLiteral("W1")));
        line()->addWord(tile("w2", QStringLiteral("W2")));
        recordedWord = recorded("w3", QStringLiteral("W3"));
        line()->addWord(recordedWord);
        tts->holding = true;
    }
    // Picks out the entries that the navigator writes in returnAfterTap; a call without a pending
    // board writes none.
    QStringList returns() const { return navigator->calls.filter(QStringLiteral("return to")); }

    TileEntityPtr recordedWord;
};

TEST_F(ReturnAfterPlaybackTest, TheReturnWaitsForTheWholeLine)
{
    // The task is kept and not awaited, because this tap ends only after the playback, and the
    // test has to end the playback's steps itself.
    auto tapping = handler->handleTileTap(action(TileAction::playReadingLine));
    processPendingEvents();
    EXPECT_EQ(*log, QStringList{QStringLiteral("speak W1 W2")});
    EXPECT_TRUE(returns().isEmpty());
    tts->finishNext();
    // Two entries mean that the recording has started; the tap is now waiting for the player and
    // no longer for speech.
    ASSERT_TRUE(waitUntil([&] { return log->size() == 2; }));
    EXPECT_TRUE(returns().isEmpty()) << "left the board before the recording played";
    player->complete();
    ASSERT_TRUE(waitUntil([&] { return !returns().isEmpty(); }));
    // The return names the action of the tap that caused it.
    EXPECT_EQ(returns(), QStringList{QStringLiteral("return to A after playReadingLine")});
    // returnAfterTap pops the stack and clears the pending board, so both are empty after one
    // return.
    EXPECT_TRUE(container.read(boardNavigationStackProvider).empty());
    EXPECT_FALSE(container.read(pendingReturnBoardIdProvider));
}

TEST_F(ReturnAfterPlaybackTest, AWordTappedDuringThePlaybackReturnsOnlyOnceItEnds)
{
    auto playing = handler->handleTileTap(action(TileAction::playReadingLine));
    // This affects new utterances only. "W1 W2" is already waiting and stays so, while "X" below
    // ends as soon as it is spoken.
    tts->holding = false;
    // The word's own step runs at once; its tap ends only with the return.
    auto wordTap = handler->handleTileTap(tile("x", QStringLiteral("X")));
    processPendingEvents();
    // The tapped word joins the line at once, even though its tap is still waiting for the return.
    EXPECT_EQ(lineWords(), (QStringList{"W1", "W2", "W3", "X"}));
    EXPECT_EQ(log->last(), QStringLiteral("speak X"));
    EXPECT_TRUE(returns().isEmpty());
    // Ends "W1 W2", the one utterance still held, and the playback moves on to its recording.
    tts->finishNext();
    ASSERT_TRUE(waitUntil([&] { return log->last().startsWith(u"play"); }));
    EXPECT_TRUE(returns().isEmpty());
    player->complete();
    ASSERT_TRUE(waitUntil([&] { return !returns().isEmpty(); }));
    processPendingEvents();
    // Two taps were waiting but there is one return: the first to get there clears the pending
    // board, and the navigator answers false to a second.
    EXPECT_EQ(returns().size(), 1);
}

TEST_F(ReturnAfterPlaybackTest, AStopEndsTheWaitAndNoFurtherRunStarts)
{
    auto tapping = handler->handleTileTap(action(TileAction::playReadingLine));
    processPendingEvents();
    // Stopping the speech fake resumes the held utterance, so the playback wakes up with a
    // recording still ahead of it and has to notice the stop before starting that.
    handler->stopPlayback();
    ASSERT_TRUE(waitUntil([&] { return !returns().isEmpty(); }));
    // There is no "play" entry after the first run, although the return itself still takes place.
    EXPECT_EQ(*log, (QStringList{QStringLiteral("speak W1 W2"), QStringLiteral("stop sound"),
                                 QStringLiteral("stop speech")}));
}

TEST_F(ReturnAfterPlaybackTest, AScreenThatWentAwayNeitherPlaysOnNorReturns)
{
    auto tapping = handler->handleTileTap(action(TileAction::playReadingLine));
    processPendingEvents();
    // Unlike stopPlayback(), leaving writes no stop into the log; the test then ends the
    // utterance, and the playback finishes without going on to the recording.
    handler->leave();
    tts->finishNext();
    ASSERT_TRUE(waitUntil([&] { return !handler->isSpeakingReadingLine(); }));
    processPendingEvents();
    EXPECT_EQ(*log, QStringList{QStringLiteral("speak W1 W2")});
    // The return is skipped as well, because the screen it would move away from has gone.
    EXPECT_TRUE(returns().isEmpty());
}

TEST_F(ReturnAfterPlaybackTest, WithoutAPlaybackTheReturnFollowsTheTapAtOnce)
{
    // With speech ending at once and no playback under way, the tap has nothing to wait for.
    tts->holding = false;
    tap(tile("x", QStringLiteral("X")));
    EXPECT_EQ(returns(), QStringList{QStringLiteral("return to A after addWord")});
}

// --- Word taps ------------------------------------------------------------------------------

TEST_F(TileActionsTest, DuplicateRule)
{
    const TileEntityPtr dog = tile("dog", QStringLiteral("כלב"));
    const TileEntityPtr cat = tile("cat", QStringLiteral("חתול"));
    const TileEntityPtr vav = tile("vav", QStringLiteral("ו"));
    // "Not loaded" is a state of its own, since a tap can come before the settings record does.
    enum class Settings { notLoaded, off, on };
    struct Case {
        const char *name;
        Settings settings;
        std::vector<TileEntityPtr> taps;
        QStringList words;
        int spoken;
    };
    // With the rule on, a tap is dropped when its word is already the last entry: neither added
    // nor spoken. In the prefix case "ו" is spoken, dog joins it to "וכלב" and is spoken, and the
    // second dog matches the id of the joined entry and is dropped, which makes two utterances.
    // Settings that are not loaded behave like "off".
    const std::vector<Case> cases{
        {"on: the same word twice", Settings::on, {dog, dog}, {"כלב"}, 1},
        {"on: another word between", Settings::on, {dog, cat, dog}, {"כלב", "חתול", "כלב"}, 3},
        {"on: a joined prefix carries its word's id", Settings::on, {vav, dog, dog}, {"וכלב"}, 2},
        {"off", Settings::off, {dog, dog}, {"כלב", "כלב"}, 2},
        {"before the settings load", Settings::notLoaded, {dog, dog}, {"כלב", "כלב"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory, repository and container for each case, so neither the reading line nor
        // the settings carry over.
        ScopedDataDirectory directory;
        auto repository = std::make_shared<test::FakeUserSettingsRepository>();
        ProviderContainer own{{userSettingsRepositoryProvider.overrideWithValue(repository)}};
        ProviderSubscription watch = own.listen(userSettingsProvider, [](const auto &, const auto &) {});
        // In the remaining case nothing is delivered, so the provider has no value when the taps
        // arrive.
        if (c.settings != Settings::notLoaded) {
            UserSettings record = UserSettings::newRecord(AppLanguage::he);
            record.preventConsecutiveDuplicates = c.settings == Settings::on;
            repository->deliver(record);
            ASSERT_TRUE(waitUntil([&] { return own.read(userSettingsProvider).hasValue(); }));
        }
        log->clear();
        // The fixture's handler works on the fixture's container, so each case builds one for its
        // own.
        TileActionContext context;
        context.container = &own;
        context.boardId = kBoard;
        context.tts = tts;
        context.audioPlayer = player;
        context.analytics = std::make_shared<AnalyticsService>(analytics);
        context.systemActions = system;
        const auto h = TileActionHandler::create(std::move(context));
        for (const TileEntityPtr &t : c.taps)
            runWithin(h->handleTileTap(t));
        QStringList words;
        for (const TileEntityPtr &entry : own.read(readingLineProvider))
            words.append(entry->wordHebrew);
        EXPECT_EQ(words, c.words);
        // Each utterance writes one log entry, so the size of the log is the number of times
        // something was said.
        EXPECT_EQ(log->size(), c.spoken) << log->join(u'|').toStdString();
    }
}

TEST_F(TileActionsTest, ARecordedWordPlaysItsFileAndIsSpokenWhenPlayingFails)
{
    const TileEntityPtr good = recorded("good", QStringLiteral("כן"));
    const TileEntityPtr missing = recorded("missing", QStringLiteral("לא"));
    // Only this path fails; the other recording plays normally.
    player->failing.insert(soundFile(missing));

    tap(good);
    EXPECT_EQ(*log, QStringList{QStringLiteral("play ") + soundFile(good)});
    log->clear();
    tap(missing);
    // The attempt to play comes first and the word follows it, so the person hears something in
    // either case.
    EXPECT_EQ(*log, (QStringList{QStringLiteral("play ") + soundFile(missing), QStringLiteral("speak לא")}));
    // Both words are in the line, whether their file could be played or not.
    EXPECT_EQ(lineWords(), (QStringList{QStringLiteral("כן"), QStringLiteral("לא")}));
}

TEST_F(TileActionsTest, AJoinedWordSoundsWithoutItsPrefix)
{
    // The prefix is an entry and an utterance of its own until the next word joins it.
    tap(tile("vav", QStringLiteral("ו")));
    tap(changed(tile("dog", QStringLiteral("כלב")), {.nikudText = QStringLiteral("כֶּלֶב")}));
    EXPECT_EQ(lineWords(), QStringList{QStringLiteral("וכלב")});
    // The second tap says the tapped tile's nikudText alone. The joined "וכלב" is what the line
    // shows, and "ו" has been heard already.
    EXPECT_EQ(*log, (QStringList{QStringLiteral("speak ו"), QStringLiteral("speak כֶּלֶב")}));
}

// --- Dice and coin -------------------------------------------------------------------------

TEST_F(TileActionsTest, DiceAndCoinSpeakTheirOutcomeWhenTheEffectShowsIt)
{
    struct Case {
        TileAction tileAction;
        // A number from 0 up to 1. A die shows 1 + int(draw * 6): 0.0 gives 1, 0.5 gives 4, and
        // 0.99 gives 5.94, cut to 5, so 6. A coin shows heads below 0.5.
        double draw;
        AppLanguage language;
        const char *spoken;
    };
    const std::vector<Case> cases{
        {TileAction::diceRoll, 0.5, AppLanguage::en, "Four!"},  {TileAction::diceRoll, 0.5, AppLanguage::he, "ארבע!"},
        {TileAction::diceRoll, 0.5, AppLanguage::ar, "أربعة!"}, {TileAction::diceRoll, 0.0, AppLanguage::en, "One!"},
        {TileAction::diceRoll, 0.99, AppLanguage::he, "שש!"},   {TileAction::coinToss, 0.2, AppLanguage::en, "Heads!"},
        {TileAction::coinToss, 0.2, AppLanguage::he, "עץ!"},    {TileAction::coinToss, 0.7, AppLanguage::ar, "كتابة!"},
        {TileAction::coinToss, 0.7, AppLanguage::he, "פלי!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spoken);
        // Clears the effect of the case before, so current() below is the one this tap started.
        effects.stopAll();
        log->clear();
        // Set before the tap, because the handler draws the outcome while handling it and not when
        // the effect reveals it.
        randomValues = {c.draw};
        language = c.language;
        tap(action(c.tileAction));
        // Nothing is said until the effect reveals the outcome.
        EXPECT_TRUE(log->isEmpty());
        EXPECT_TRUE(lineWords().isEmpty());
        // The test calls this in place of the animation, which would report when the outcome
        // becomes visible.
        std::function<void()> onResult;
        if (const auto *dice = dynamic_cast<const DiceRollEffect *>(effects.current().get())) {
            EXPECT_EQ(dice->value, 1 + int(c.draw * 6));
            onResult = dice->onResult;
        } else if (const auto *coin = dynamic_cast<const CoinTossEffect *>(effects.current().get())) {
            EXPECT_EQ(coin->isHeads, c.draw < 0.5);
            onResult = coin->onResult;
        }
        // Also fails when the current effect is neither of the two types; calling an empty
        // std::function would throw.
        ASSERT_TRUE(onResult);
        // The language is the one of the tap.
        language = AppLanguage::en == c.language ? AppLanguage::he : AppLanguage::en;
        onResult();
        processPendingEvents();
        EXPECT_EQ(*log, QStringList{QStringLiteral("speak ") + QString::fromUtf8(c.spoken)});
    }
}

TEST_F(TileActionsTest, ADieIsUniformOverItsSixFacesWithTheDefaultGenerator)
{
    // makeRandom is left unset, so the handler uses its own generator and the result is really
    // random.
    TileActionContext context;
    context.container = &container;
    context.boardId = kBoard;
    context.tts = tts;
    context.effects = &effects;
    context.systemActions = system;
    const auto h = TileActionHandler::create(std::move(context));
    // Seven slots, so that a face from 1 to 6 is its own index; slot 0 stays at zero.
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 600; ++i) {
        effects.stopAll();
        runWithin(h->handleTileTap(action(TileAction::diceRoll)));
        const auto *dice = dynamic_cast<const DiceRollEffect *>(effects.current().get());
        ASSERT_TRUE(dice);
        // The range is asserted before the value is used as an index.
        ASSERT_GE(dice->value, 1);
        ASSERT_LE(dice->value, 6);
        ++seen[dice->value];
    }
    // With 600 rolls a fair face comes up about 100 times with a standard deviation near 9, so 40
    // lies more than six deviations below and chance alone practically does not fail this test.
    for (int face = 1; face <= 6; ++face)
        EXPECT_GT(seen[face], 40) << face; // about 100 each; far below only when a face is biased away
}

// --- Outside actions and the camera -----------------------------------------------------------

TEST_F(TileActionsTest, UnavailableActionsShowTheirToast)
{
    system->supported.clear();
    struct Case {
        TileAction tileAction;
        AppLanguage language;
        const char *toast;
    };
    // A photo function is given, so the camera is refused for lack of support and not because
    // there is nothing to take a picture with. The handler is built again because it copies the
    // function.
    photo = [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("never"); };
    handler = makeHandler();
    const std::vector<Case> cases{
        {TileAction::openCamera, AppLanguage::en, "This action isn't available on this device"},
        {TileAction::openApp, AppLanguage::he, "הפעולה הזו לא זמינה במכשיר הזה"},
        {TileAction::goToHomeScreen, AppLanguage::ar, "هذا الإجراء غير متاح على هذا الجهاز"},
        {TileAction::openUrl, AppLanguage::en, "This action isn't available on this device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.tileAction).toStdString());
        toasts.clear();
        language = c.language;
        // Each tile gets a target, so a missing one cannot be the reason for the toast.
        tap(action(c.tileAction, {.actionTarget = QStringLiteral("https://example.org")}));
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(c.toast)});
        // An unsupported action is refused before anything is asked to open.
        EXPECT_TRUE(system->calls.isEmpty());
    }
}

TEST_F(TileActionsTest, TheProgramsOwnPlatformOffersNoCameraAppOrDeviceHome)
{
    // systemActions is left unset, so the handler falls back to what the program itself offers on
    // this platform.
    TileActionContext context;
    context.container = &container;
    context.boardId = kBoard;
    context.tts = tts;
    context.language = [] { return AppLanguage::en; };
    const auto h = collectRequests(TileActionHandler::create(std::move(context)));
    for (TileAction a : {TileAction::openCamera, TileAction::openApp, TileAction::goToHomeScreen})
        runWithin(h->handleTileTap(action(a)));
    // One identical toast for each of the three actions.
    EXPECT_EQ(toasts, QStringList(3, QStringLiteral("This action isn't available on this device")));
}

TEST_F(TileActionsTest, OutsideActions)
{
    system->supported = {TileAction::openApp, TileAction::openUrl, TileAction::goToHomeScreen};
    struct Case {
        const char *name;
        TileAction tileAction;
        std::optional<QString> target;
        bool guided;
        bool opens;
        QStringList calls;
        QStringList toasts;
        int dialogs;
    };
    const QString failed = QStringLiteral("Couldn't open it. The app may not be installed on this device.");
    // A missing target is passed on as empty text, which leaves "url " in the call list, and the
    // failed opening then shows the toast. In guided mode nothing is called although `opens` is
    // true, and the one dialog takes the place of a toast.
    const std::vector<Case> cases{
        {"url opens", TileAction::openUrl, QStringLiteral("example.org"), false, true, {"url example.org"}, {}, 0},
        {"app fails", TileAction::openApp, QStringLiteral("app://x"), false, false, {"app app://x"}, {failed}, 0},
        {"device home", TileAction::goToHomeScreen, std::nullopt, false, true, {"device home"}, {}, 0},
        {"no target", TileAction::openUrl, std::nullopt, false, false, {"url "}, {failed}, 0},
        {"guided mode", TileAction::openUrl, QStringLiteral("example.org"), true, true, {}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        system->calls.clear();
        system->guided = c.guided;
        system->opens = c.opens;
        toasts.clear();
        dialogs.clear();
        TileEntityChanges changes;
        // Without a target the change stays unset, so the tile keeps having none.
        if (c.target)
            changes.actionTarget = *c.target;
        tap(action(c.tileAction, changes));
        EXPECT_EQ(system->calls, c.calls);
        EXPECT_EQ(toasts, c.toasts);
        // An assertion, because dialogs[0] is read after the loop; the last case is the one that
        // leaves a dialog there.
        ASSERT_EQ(int(dialogs.size()), c.dialogs);
    }
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Guided mode is on"));
    EXPECT_EQ(dialogs[0].button, QStringLiteral("OK"));
}

// Once the screen has gone, neither a tap made afterwards nor one whose check ends afterwards
// asks for a toast or a dialog, or opens anything.
TEST_F(TileActionsTest, AfterLeavingNoToastOrDialogIsAskedFor)
{
    struct Case {
        const char *name;
        TileAction tileAction;
        bool guided;
        bool leaveDuringTheCheck;
    };
    // The fixture supports openUrl alone by default, so openApp is the unsupported one. The other
    // rows get as far as the guided-mode check or a failed opening, each of which would show
    // something on a live screen.
    const Case cases[] = {
        {"unsupported action", TileAction::openApp, false, false},
        {"guided mode", TileAction::openUrl, true, false},
        {"guided mode, left during the check", TileAction::openUrl, true, true},
        {"failed opening, left during the check", TileAction::openUrl, false, true},
    };
    // An opening that did go ahead would fail and ask for a toast, so it would be noticed twice,
    // in the calls and in the toasts.
    system->opens = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler of the case before has been left and would stay silent for that reason
        // alone.
        handler = makeHandler();
        toasts.clear();
        dialogs.clear();
        system->calls.clear();
        system->guided = c.guided;
        const TileEntityPtr tapped = action(c.tileAction, {.actionTarget = QStringLiteral("example.org")});
        if (c.leaveDuringTheCheck) {
            // The fake waits on a copy of this completion, and completing the one stored here ends
            // that wait.
            system->guidedCheckHeld = Completion();
            auto tapping = handler->handleTileTap(tapped);
            // Lets the tap reach the held check before the screen goes away; leaving earlier would
            // test the same thing as the other branch.
            processPendingEvents();
            handler->leave();
            // The answer arrives after leave(), so the handler has to look again at whether its
            // screen is still there once the wait is over.
            system->guidedCheckHeld->complete();
            runWithin(std::move(tapping));
            // Otherwise a check in a later case would wait on this completion too.
            system->guidedCheckHeld.reset();
        } else {
            handler->leave();
            tap(tapped);
        }
        processPendingEvents();
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_TRUE(dialogs.empty());
        EXPECT_TRUE(system->calls.isEmpty());
    }
}

TEST_F(TileActionsTest, APhotoReplacesTheTilePictureAndACancelChangesNothing)
{
    system->supported.insert(TileAction::openCamera);
    // What the camera returns; an empty optional stands for a cancelled photo.
    std::optional<QString> answer = QStringLiteral("media/local_only/p.jpg");
    QStringList asked;
    photo = [&](QString tileId) -> QCoro::Task<std::optional<QString>> {
        asked.append(tileId);
        const std::optional<QString> given = answer; // a copy: g++ 12 moves from a captured name here
        co_return given;
    };
    handler = makeHandler();
    // The store numbers a new board after reading the settings record.
    deliverSettings(false);
    // The board is created first because the camera tile belongs to it.
    runWithin(container.read(boardRepositoryProviderFor(BoardMode::normal))->createBoard(test::boardValue(kBoard)));
    const auto tiles = container.read(tileRepositoryProviderFor(BoardMode::normal));
    const TileEntityPtr camera = changed(action(TileAction::openCamera), {.boardId = kBoard});
    runWithin(tiles->createTile(*camera));

    tap(camera);
    EXPECT_EQ(asked, QStringList{camera->id});
    // Read back from the repository, since the tapped tile object does not show what was stored.
    TileEntityPtr stored = test::valueWithin(tiles->getTileById(camera->id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->imagePath, *answer);
    // The source changes along with the path, so the tile is known to have a picture of its own.
    EXPECT_EQ(stored->imageSource, ImageSource::custom);

    answer.reset();
    const TileEntityPtr before = stored;
    tap(stored);
    stored = test::valueWithin(tiles->getTileById(camera->id));
    // An unchanged time shows that the cancelled photo caused no write at all, which comparing the
    // picture alone would not.
    EXPECT_EQ(stored->updatedAt, before->updatedAt);

    // Inspected boards are never changed.
    asked.clear();
    // The camera is supported and a photo function is set, so the board's mode is the one reason
    // left for doing nothing. No toast explains it either.
    handler = makeHandler(BoardMode::inspect);
    tap(camera);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
}

// --- The band ---------------------------------------------------------------------------------

TEST_F(TileActionsTest, TheBandIsFilledFromALinkedBoardAndAMissingOneLeavesItAsItWas)
{
    deliverSettings(false);
    const auto boards = container.read(boardRepositoryProviderFor(BoardMode::normal));
    const auto tileRepository = container.read(tileRepositoryProviderFor(BoardMode::normal));
    // The two boards have different row counts, so the 5 expected for the band below can only come
    // from the board on screen and not from the linked one.
    for (const auto &[id, rows] : std::vector<std::pair<QString, int>>{{kBoard, 5}, {QStringLiteral("linked"), 3}}) {
        runWithin(boards->createBoard(test::boardValue(id, {.gridRows = rows})));
    }
    // Created before `first` but placed one column further on, so the order in the band has to
    // come from the position on the board and not from the order of creation.
    const TileEntityPtr later =
        changed(tile("later", QStringLiteral("אחר כך")), {.boardId = QStringLiteral("linked"), .gridColumn = 1});
    const TileEntityPtr first = changed(tile("first", QStringLiteral("קודם")), {.boardId = QStringLiteral("linked")});
    // A navigate tile that leads back to the board on screen; it does not appear in the band.
    const TileEntityPtr link =
        changed(action(TileAction::navigate),
                {.boardId = QStringLiteral("linked"), .navigationBoardId = kBoard, .gridColumn = 2});
    for (const TileEntityPtr &t : {later, first, link})
        runWithin(tileRepository->createTile(*t));
    // The current board's record is on screen.
    ProviderSubscription shown =
        container.listen(boardProviderFor(BoardMode::normal, kBoard), [](const auto &, const auto &) {});
    // The row count is taken from this record, so the taps wait until it has loaded.
    ASSERT_TRUE(waitUntil([&] { return container.read(boardProviderFor(BoardMode::normal, kBoard)).hasValue(); }));

    navigator->existing = {QStringLiteral("linked")};
    // The navigator answers false for this id, and the band stays hidden and empty.
    tap(action(TileAction::loadDynamicRow, {.navigationBoardId = QStringLiteral("missing")}));
    const DynamicRowState untouched = container.read(dynamicRowProvider);
    EXPECT_FALSE(untouched.visible);
    EXPECT_TRUE(untouched.tiles.empty());

    tap(action(TileAction::loadDynamicRow, {.navigationBoardId = QStringLiteral("linked")}));
    const DynamicRowState band = container.read(dynamicRowProvider);
    EXPECT_TRUE(band.visible);
    // Two of the linked board's three tiles, with the navigate tile left out.
    ASSERT_EQ(band.tiles.size(), 2u);
    EXPECT_EQ(band.tiles[0]->id, QStringLiteral("first"));
    EXPECT_EQ(band.tiles[1]->id, QStringLiteral("later"));
    EXPECT_EQ(band.hostGridRows, 5);
    // Each tap asks once whether its board exists and makes no other navigation call.
    EXPECT_EQ(navigator->calls, (QStringList{QStringLiteral("exists? missing"), QStringLiteral("exists? linked")}));
}

// --- Every action's main effect -----------------------------------------------------------------

TEST_F(TileActionsTest, EveryActionDoesItsOwnThing)
{
    system->supported = {TileAction::openUrl, TileAction::openApp, TileAction::goToHomeScreen};
    navigator->existing = {QStringLiteral("linked")};
    const TileEntityChanges linked{.navigationBoardId = QStringLiteral("linked")};
    struct Case {
        TileAction tileAction;
        TileEntityChanges changes;
        // The line before: "A", "B" with B selected when `select` is set.
        bool select;
        QStringList words;
        QStringList navigation;
        QStringList spoken;
        // Decides whether the effect that is current after the tap is the right one; it gets null
        // when there is none.
        std::function<bool(const GameEffectPtr &)> effect;
    };
    const auto none = [](const GameEffectPtr &e) { return !e; };
    // The argument only tells the compiler which type to test for and its contents are ignored, so
    // DiceRollEffect{1, {}} accepts a die showing any face.
    const auto is = [](auto probe) {
        using T = decltype(probe);
        return std::function<bool(const GameEffectPtr &)>([](const GameEffectPtr &e) { return isEffect<T>(e); });
    };
    const QStringList ab{"A", "B"};
    // A letter is added to the last word, so "ד" turns "B" into "Bד" without being spoken, while
    // "רווח" leaves the words as they were. Backspace takes the one letter of "B" and the entry
    // goes with it. Link and band actions without a board do nothing. openCamera is not among the
    // supported actions here and also leaves the line, the log and the effects alone.
    const std::vector<Case> cases{
        {TileAction::addWord, {.wordHebrew = QStringLiteral("C")}, false, {"A", "B", "C"}, {}, {"speak C"}, none},
        {TileAction::addLetter, {.wordHebrew = QStringLiteral("ד")}, false, {"A", "Bד"}, {}, {}, none},
        {TileAction::addLetter, {.wordHebrew = QStringLiteral("רווח")}, false, ab, {}, {}, none},
        {TileAction::backspace, {}, false, {"A"}, {}, {}, none},
        {TileAction::navigate, linked, false, ab, {"link linked"}, {}, none},
        {TileAction::navigate, {}, false, ab, {}, {}, none},
        {TileAction::navigateAndReturn, linked, false, ab, {"link-return linked"}, {}, none},
        {TileAction::playReadingLine, {}, false, ab, {}, {"speak A B"}, none},
        {TileAction::clearReadingLine, {}, true, {}, {}, {}, none},
        {TileAction::deleteLastWord, {}, false, {"A"}, {}, {}, none},
        {TileAction::deleteLastWord, {}, true, {"B"}, {}, {}, none},
        {TileAction::goHome, {}, false, ab, {"home"}, {}, none},
        {TileAction::goBack, {}, false, ab, {"back"}, {}, none},
        {TileAction::openKeyboard, {}, false, ab, {"keyboard"}, {}, none},
        {TileAction::loadDynamicRow, {}, false, ab, {}, {}, none},
        {TileAction::confetti, {}, false, ab, {}, {}, is(ConfettiEffect{})},
        {TileAction::diceRoll, {}, false, ab, {}, {}, is(DiceRollEffect{1, {}})},
        {TileAction::coinToss, {}, false, ab, {}, {}, is(CoinTossEffect{true, {}})},
        {TileAction::spinAndShake, {}, false, ab, {}, {}, is(SpinShakeEffect{})},
        {TileAction::fireworks, {}, false, ab, {}, {}, is(FireworksEffect{})},
        {TileAction::bubblePop, {}, false, ab, {}, {}, is(BubblePopEffect{})},
        {TileAction::emojiRain, {}, false, ab, {}, {}, is(EmojiRainEffect{nullptr})},
        {TileAction::drumroll, {}, false, ab, {}, {}, is(DrumrollEffect{})},
        {TileAction::scratchCard, {}, false, ab, {}, {}, is(ScratchCardEffect{nullptr})},
        {TileAction::revealTimer, {}, false, ab, {}, {}, is(RevealTimerEffect{nullptr})},
        {TileAction::openCamera, {}, false, ab, {}, {}, none},
        {TileAction::openApp, {.actionTarget = QStringLiteral("app://x")}, false, ab, {}, {}, none},
        {TileAction::openUrl, {.actionTarget = QStringLiteral("example.org")}, false, ab, {}, {}, none},
        {TileAction::goToHomeScreen, {}, false, ab, {}, {}, none},
    };
    std::set<TileAction> covered;
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.tileAction).toStdString());
        covered.insert(c.tileAction);
        // The cases share one container, so effect, line, selection and all recorded calls are
        // reset before each tap.
        effects.stopAll();
        line()->clear();
        line()->addWord(tile("a", QStringLiteral("A")));
        line()->addWord(tile("b", QStringLiteral("B")));
        // Index 0 is "A". Deleting with that selection removes "A" and leaves "B"; without a
        // selection the last word "B" goes and "A" stays.
        container.read(selectedReadingLineIndexProvider.notifier())
            ->setState(c.select ? std::optional<int>(0) : std::nullopt);
        navigator->calls.clear();
        log->clear();
        analytics->calls.clear();

        const TileEntityPtr t = action(c.tileAction, c.changes);
        tap(t);
        EXPECT_EQ(lineWords(), c.words);
        // The pattern drops the "exists?" questions and keeps the moves, so a row lists only where
        // the tap led.
        EXPECT_EQ(navigator->calls.filter(QRegularExpression(QStringLiteral("^(?!exists)"))), c.navigation);
        EXPECT_EQ(*log, c.spoken);
        EXPECT_TRUE(c.effect(effects.current()));
        // These taps must end with no word selected, because an index kept after a removal would
        // point at another word or past the end.
        if (c.select || c.tileAction == TileAction::deleteLastWord || c.tileAction == TileAction::clearReadingLine) {
            EXPECT_FALSE(container.read(selectedReadingLineIndexProvider));
        }
        // Every tap is reported first, in every mode.
        ASSERT_FALSE(analytics->calls.empty());
        EXPECT_EQ(analytics->calls.front().name, QStringLiteral("tile_tapped"));
        const auto &tapped = analytics->calls.front().properties;
        // Looks a property up by name and gives the end iterator when it is missing, which the
        // checks below use in both directions.
        const auto property = [&tapped](const char *key) {
            return std::find_if(tapped.begin(), tapped.end(),
                                [key](const auto &entry) { return entry.first == QLatin1String(key); });
        };
        ASSERT_NE(property("tileAction"), tapped.end());
        EXPECT_EQ(std::get<QString>(property("tileAction")->second), enumName(c.tileAction));
        // What the person said stays on the device.
        EXPECT_EQ(property("tileWord"), tapped.end());
        if (c.tileAction == TileAction::clearReadingLine) {
            ASSERT_EQ(events("reading_line_cleared").size(), 1u);
            // The second property is the number of words removed, here "A" and "B".
            EXPECT_EQ(std::get<std::int64_t>(events("reading_line_cleared")[0].properties[1].second), 2);
        }
        // The effect that shows a tile shows the tapped one.
        if (const auto *rain = dynamic_cast<const EmojiRainEffect *>(effects.current().get())) {
            EXPECT_EQ(rain->tile, t);
        }
    }
    // An action added to the enum without a row in the table fails here.
    EXPECT_EQ(covered.size(), enumCount<TileAction>());
}

} // namespace
} // namespace kivoru
