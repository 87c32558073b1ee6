// The editor model's undo and redo for its toolbar: the history's state and the steps with
// their analytics events, without any widget.
#include "presentation/board_edit/board_edit_screen_model.h"

#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "presentation/board/board_providers.h"
#include "presentation/board_edit/scripted_history.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/scoped_data_directory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivoru {
namespace {

using test::processPendingEvents;
using Outcome = test::ScriptedHistory::Outcome;

// Drives the model's undo and redo against a scripted history that records steps, can hold them
// open and decides how they end. No test here pushes a board or tiles, so the steps have to work
// from the board id in the arguments alone.
class BoardEditHistoryTest : public testing::Test {
protected:
    BoardEditHistoryTest()
    {
        // Made in the constructor's body, when the container and the fakes it reads are already
        // initialised.
        model = std::make_unique<BoardEditScreenModel>(container,
                                                       BoardEditScreenArguments{QStringLiteral("b1"), std::nullopt});
        processPendingEvents();
    }
    ~BoardEditHistoryTest() override
    {
        // Lets a step that is still held finish before the model goes, and the last events run
        // while the fakes still exist.
        history->released.complete();
        model.reset();
        processPendingEvents();
    }

    // The analytics events sent so far, as "name boardId".
    std::vector<QString> events() const
    {
        std::vector<QString> names;
        for (const auto &call : analytics->calls) {
            if (call.kind != test::FakeAnalyticsClient::Kind::capture)
                continue;
            QString line = call.name;
            // An event without a boardId is listed by its bare name and so fails the comparison. A
            // boardId that is not a QString makes std::get throw, which fails the test as well.
            for (const auto &[key, value] : call.properties)
                if (key == QStringLiteral("boardId"))
                    line += QStringLiteral(" ") + std::get<QString>(value);
            names.push_back(line);
        }
        return names;
    }

    test::ScopedDataDirectory dataDirectory;
    test::ScopedAnalyticsReady ready{true};
    std::shared_ptr<test::FakeAnalyticsClient> analytics = std::make_shared<test::FakeAnalyticsClient>();
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<test::ScriptedHistory> history = std::make_shared<test::ScriptedHistory>();
    test::StreamFeed<BoardEntityPtr> boards;
    test::StreamFeed<BoardTiles> tiles;
    // Declared after the fakes and feeds that its callbacks read, and before the model that uses
    // it, so destruction takes them in the safe order.
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        analyticsServiceProvider.overrideWithValue(std::make_shared<AnalyticsService>(analytics)),
        undoRedoServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<UndoRedoService> { return history; }),
        boardProvider.overrideWith([this](Ref &, const QString &) { return boards.stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &) { return tiles.stream(); }),
    }};
    std::unique_ptr<BoardEditScreenModel> model;
};

TEST_F(BoardEditHistoryTest, NothingCanBeUndoneOrRedoneBeforeTheHistoryReportsItsState)
{
    // Attached before the first state is pushed, so the count at the end covers the three pushes
    // and nothing that happened while the model was built.
    QSignalSpy changed(model.get(), &BoardEditScreenModel::undoRedoStateChanged);
    EXPECT_EQ(model->undoRedoState(), UndoRedoState{});

    // Each state differs from the one before it, so each push is a real change and three signals
    // are expected.
    const UndoRedoState states[] = {
        {.canRedo = false, .canUndo = true}, {.canRedo = true, .canUndo = true}, {.canRedo = false, .canUndo = false}};
    for (const UndoRedoState &state : states) {
        history->states.push(state);
        processPendingEvents();
        EXPECT_EQ(model->undoRedoState(), state);
    }
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(BoardEditHistoryTest, TheEventFollowsTheStepWhateverCameOfItAndOnlyAThrowIsAFailure)
{
    struct Case {
        const char *name;
        bool redo;
        Outcome outcome;
    };
    // Both directions go through the three outcomes. A step that did nothing still sends its event
    // and is not a failure; a step that threw sends its event and also signals one failure.
    const Case cases[] = {
        {"undo that ran", false, Outcome::runs},
        {"undo that did nothing", false, Outcome::declines},
        {"undo that threw", false, Outcome::throws},
        {"redo that ran", true, Outcome::runs},
        {"redo that did nothing", true, Outcome::declines},
        {"redo that threw", true, Outcome::throws},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        analytics->calls.clear();
        history->steps.clear();
        // The script must be complete before the step starts. The new Completion is needed because
        // the previous case completed the old one, and a step would no longer be held by it.
        history->outcome = c.outcome;
        history->hold = true;
        history->released = Completion();
        // The model is shared by the cases while the spy is new in each, so its count starts at
        // zero.
        QSignalSpy failed(model.get(), &BoardEditScreenModel::undoRedoFailed);

        if (c.redo)
            model->redo();
        else
            model->undo();
        processPendingEvents();
        const QString step = c.redo ? QStringLiteral("redo b1") : QStringLiteral("undo b1");
        // The history has noted the step while it is still held, which proves that the step began
        // before the event was sent.
        EXPECT_EQ(history->steps, std::vector<QString>{step});
        EXPECT_TRUE(events().empty()) << "no event while the step runs";

        history->released.complete();
        processPendingEvents();
        const QString event = c.redo ? QStringLiteral("redo_triggered b1") : QStringLiteral("undo_triggered b1");
        EXPECT_EQ(events(), std::vector<QString>{event});
        EXPECT_EQ(failed.count(), c.outcome == Outcome::throws ? 1 : 0);
    }
}

} // namespace
} // namespace kivoru
