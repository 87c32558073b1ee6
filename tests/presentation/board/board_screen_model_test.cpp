#include "presentation/board/board_screen_model.h"

#include "board_tiles.h"
#include "data/providers/audio_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "data/services/analytics_service.h"
#include "presentation/board/board_providers.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/home/home_providers.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_storage.h"
#include "support/scoped_data_directory.h"
#include "support/stream_feed.h"
#include "tile_action_fakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace kivoru {
namespace {

using test::processPendingEvents;

template <typename T> using ModelFeed = test::StreamFeed<T>;

TileEntityPtr modelTile(const QString &id, const TileEntityChanges &changes = {})

{
    return std::make_shared<const TileEntity>(test::tileValue(id, QStringLiteral("word ") + id).copyWith(changes));
}

// The model of one visit with no widget anywhere: the board and its tiles come from feeds.
class BoardScreenModelTest : public testing::Test {
protected:
    void TearDown() override
    {
        model.reset();
        processPendingEvents();
    }

    BoardScreenModel &open(const QString &id, bool inspect = false)
    {
        model = std::make_unique<BoardScreenModel>(container, BoardScreenArguments{.boardId = id, .inspect = inspect},
                                                   system);
        QObject::connect(model.get(), &BoardScreenModel::locationRequested,
                         [this](const QString &location) { locations.push_back(location); });
        processPendingEvents();
        return *model;
    }
    int analyticsCount(const QString &name) const
    {
        int n = 0;
        for (const auto &call : analytics->calls)
            n += call.name == name;
        return n;
    }

    test::ScopedDataDirectory dataDirectory;
    test::ScopedAnalyticsReady ready{true};
    std::shared_ptr<test::FakeAnalyticsClient> analytics = std::make_shared<test::FakeAnalyticsClient>();
    test::EventLog log = std::make_shared<QStringList>();
    std::shared_ptr<test::LoggingTts> tts = std::make_shared<test::LoggingTts>(log);
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<test::InMemorySecureStorage> secrets = std::make_shared<test::InMemorySecureStorage>();
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    std::map<QString, ModelFeed<BoardEntityPtr>> boards;
    std::map<QString, ModelFeed<BoardTiles>> tiles;
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        ttsProvider.overrideWithValue(std::shared_ptr<TtsService>(tts)),
        audioPlayerProvider.overrideWithValue(
            std::shared_ptr<AudioPlayer>(std::make_shared<test::LoggingAudioPlayer>(log))),
        analyticsServiceProvider.overrideWithValue(std::make_shared<AnalyticsService>(analytics)),
        boardProvider.overrideWith([this](Ref &, const QString &id) { return boards[id].stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &id) { return tiles[id].stream(); }),
        inspectBoardProvider.overrideWith([this](Ref &, const QString &id) { return boards[id].stream(); }),
        inspectBoardTilesProvider.overrideWith([this](Ref &, const QString &id) { return tiles[id].stream(); }),
        pinLockProvider.overrideWith([this](Ref &) { return std::make_shared<PinLockNotifier>(secrets, preferences); }),
    }};
    std::shared_ptr<test::ScriptedSystemActions> system = std::make_shared<test::ScriptedSystemActions>();
    std::unique_ptr<BoardScreenModel> model;
    std::vector<QString> locations;
};

TEST_F(BoardScreenModelTest, TheStateFollowsTheRecordAndTheTilesAndOpeningIsSentOnceWithTheCount)
{
    open(QStringLiteral("b1"));
    EXPECT_EQ(model->pageKind(), BoardScreenModel::PageKind::loading);
    QSignalSpy boardSignals(model.get(), &BoardScreenModel::boardChanged);
    QSignalSpy tileSignals(model.get(), &BoardScreenModel::tilesChanged);

    boards[QStringLiteral("b1")].push(
        test::sharedBoard(QStringLiteral("b1"), {.backgroundColor = QStringLiteral("#112233")}));
    processPendingEvents();
    EXPECT_EQ(model->pageKind(), BoardScreenModel::PageKind::board);
    ASSERT_NE(model->board(), nullptr);
    EXPECT_EQ(model->boardPageColor(), Argb(0xFF112233));
    EXPECT_GE(boardSignals.count(), 1);
    EXPECT_EQ(analyticsCount(QStringLiteral("board_opened")), 0) << "not before the tiles";

    tiles[QStringLiteral("b1")].push(BoardTiles{modelTile("a"), modelTile("b"), modelTile("c")});
    processPendingEvents();
    EXPECT_GE(tileSignals.count(), 1);
    ASSERT_TRUE(model->tiles().hasValue());
    EXPECT_EQ(model->tiles().value()->size(), 3u);
    EXPECT_EQ(analyticsCount(QStringLiteral("board_opened")), 1);

    tiles[QStringLiteral("b1")].push(BoardTiles{modelTile("a")});
    processPendingEvents();
    EXPECT_EQ(analyticsCount(QStringLiteral("board_opened")), 1);

    boards[QStringLiteral("b1")].push(nullptr);
    processPendingEvents();
    EXPECT_EQ(model->pageKind(), BoardScreenModel::PageKind::deleted);
    EXPECT_EQ(model->board(), nullptr);
}

TEST_F(BoardScreenModelTest, AFailingStreamShowsAsFailedAndTheOtherPartStays)
{
    struct Case {
        const char *name;
        bool recordFails;
    };
    for (const Case c : {Case{"record", true}, Case{"tiles", false}}) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromLatin1(c.name);
        open(id);
        boards[id].push(test::sharedBoard(id));
        processPendingEvents();
        if (c.recordFails)
            boards[id].fail();
        else
            tiles[id].fail();
        processPendingEvents();
        EXPECT_EQ(model->pageKind(),
                  c.recordFails ? BoardScreenModel::PageKind::failed : BoardScreenModel::PageKind::board);
        EXPECT_EQ(model->tiles().hasError(), !c.recordFails);
        EXPECT_EQ(analyticsCount(QStringLiteral("board_opened")), 0);
    }
}

TEST_F(BoardScreenModelTest, TheEditLockStartsAsTheHomesAndSaysEachChangeOnce)
{
    for (const bool homeLocked : {true, false}) {
        SCOPED_TRACE(homeLocked);
        container.read(homeLockProvider.notifier())->setState(homeLocked);
        open(QStringLiteral("b1"));
        EXPECT_EQ(model->editLocked(), homeLocked);
        QSignalSpy changes(model.get(), &BoardScreenModel::editLockChanged);
        model->setEditLocked(homeLocked);
        EXPECT_EQ(changes.count(), 0) << "no change, no signal";
        model->setEditLocked(!homeLocked);
        model->setEditLocked(homeLocked);
        ASSERT_EQ(changes.count(), 2);
        EXPECT_EQ(changes.at(0).at(0).toBool(), !homeLocked);
        EXPECT_EQ(changes.at(1).at(0).toBool(), homeLocked);
        // The lock belongs to the visit: the home's stays as it was.
        EXPECT_EQ(container.read(homeLockProvider), homeLocked);
        model->openEditor();
        EXPECT_EQ(locations.back(), QStringLiteral("/board/b1/edit"));
    }
}

TEST_F(BoardScreenModelTest, ATappedWordJoinsTheLineAndIsSaidAndChipTapsSelectThenRemove)
{
    boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1")));
    open(QStringLiteral("b1"));
    QSignalSpy lineSignals(model.get(), &BoardScreenModel::readingLineChanged);
    model->tapTile(modelTile(QStringLiteral("w1")));
    model->tapTile(modelTile(QStringLiteral("w2")));
    processPendingEvents();
    ASSERT_EQ(model->readingLine().size(), 2u);
    EXPECT_EQ(model->readingLine()[0]->id, QStringLiteral("w1"));
    EXPECT_TRUE(log->contains(QStringLiteral("speak word w1")));
    EXPECT_GE(lineSignals.count(), 2);

    model->tapChip(0);
    EXPECT_EQ(model->selectedReadingLineIndex(), 0);
    EXPECT_EQ(model->readingLine().size(), 2u) << "a first tap only selects";
    model->tapChip(0);
    ASSERT_EQ(model->readingLine().size(), 1u);
    EXPECT_EQ(model->readingLine()[0]->id, QStringLiteral("w2"));
    EXPECT_EQ(model->selectedReadingLineIndex(), std::nullopt);

    model->clearReadingLine();
    EXPECT_TRUE(model->readingLine().empty());
    EXPECT_EQ(analyticsCount(QStringLiteral("reading_line_cleared")), 1);
}

TEST_F(BoardScreenModelTest, HomeAndBackAskForTheirLocationsAndHomeNeedsNoViewToAnimate)
{
    struct Case {
        const char *name;
        std::vector<QString> stack;
        QString expected;
    };
    const Case cases[] = {
        {"empty stack goes home", {}, QStringLiteral("/home")},
        {"a stacked board goes back to it", {QStringLiteral("prev")}, QStringLiteral("/board/prev")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto stack = container.read(boardNavigationStackProvider.notifier());
        stack->clear();
        for (const QString &id : c.stack)
            stack->push(id);
        open(QStringLiteral("b1"));
        EXPECT_EQ(model->canGoBack(), !c.stack.empty());
        locations.clear();
        model->backOrHome();
        processPendingEvents();
        ASSERT_EQ(locations.size(), 1u);
        EXPECT_EQ(locations.back(), c.expected);
    }
}

TEST_F(BoardScreenModelTest, AViewRunsTheExitAnimationBeforeHomeAndNothingIsAskedAfterTheEnd)
{
    open(QStringLiteral("b1"));
    int animations = 0;
    QObject::connect(model.get(), &BoardScreenModel::exitAnimationRequested, [&] { ++animations; });
    model->backOrHome();
    processPendingEvents();
    EXPECT_EQ(animations, 1);
    EXPECT_TRUE(locations.empty()) << "home waits for the animation";
    model->exitAnimationFinished();
    processPendingEvents();
    EXPECT_EQ(locations, std::vector<QString>{QStringLiteral("/home")});

    const int stops = tts->stops;
    model->dispose();
    EXPECT_EQ(tts->stops, stops + 1) << "leaving but for another board ends speech";
    model->openEditor();
    model->backOrHome();
    processPendingEvents();
    EXPECT_EQ(locations.size(), 1u);
}

TEST_F(BoardScreenModelTest, ALinkToAMissingBoardAsksForTheNoticeAndGoesNowhere)
{
    open(QStringLiteral("b1"));
    std::vector<BoardNotice> notices;
    QObject::connect(model.get(), &BoardScreenModel::noticeRequested,
                     [&](BoardNotice notice) { notices.push_back(notice); });
    model->tapTile(modelTile(QStringLiteral("l"),
                             {.tileAction = TileAction::navigate, .navigationBoardId = QStringLiteral("nowhere")}));
    ASSERT_TRUE(test::waitUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices, std::vector<BoardNotice>{BoardNotice::linkedBoardMissing});
    EXPECT_TRUE(locations.empty());
}

TEST_F(BoardScreenModelTest, OutsideActionsAskTheViewForAToastOrTheGuidedModeDialogWhileTheVisitLasts)
{
    open(QStringLiteral("b1"));
    QSignalSpy toasts(model.get(), &BoardScreenModel::infoToastRequested);
    std::vector<GuidedModeNotice> dialogs;
    QObject::connect(model.get(), &BoardScreenModel::guidedModeDialogRequested,
                     [&](const GuidedModeNotice &notice) { dialogs.push_back(notice); });
    const TileEntityPtr app = modelTile(QStringLiteral("app"), {.tileAction = TileAction::openApp});
    const TileEntityPtr url = modelTile(QStringLiteral("url"), {.tileAction = TileAction::openUrl});

    model->tapTile(app);
    processPendingEvents();
    ASSERT_EQ(toasts.count(), 1) << "the platform does not offer opening an app";
    EXPECT_FALSE(toasts.at(0).at(0).toString().isEmpty());

    system->guided = true;
    model->tapTile(url);
    processPendingEvents();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0].title.isEmpty());
    EXPECT_TRUE(system->calls.isEmpty());

    // A check that ends after the visit asks for nothing, and opens nothing.
    system->guided = false;
    system->opens = false;
    system->guidedCheckHeld = Completion();
    model->tapTile(url);
    processPendingEvents();
    model->dispose();
    system->guidedCheckHeld->complete();
    processPendingEvents();
    EXPECT_EQ(toasts.count(), 1);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(system->calls.isEmpty());
}

} // namespace
} // namespace kivoru
