// The start-up's opening board and the board data access decide alike whose a board is.
#include "core/uuid.h"
#include "data/database/board_store_fixture.h"
#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/task_result.h"
#include "platform/provider_container.h"
#include "presentation/splash/startup_fakes.h"
#include "presentation/splash/startup_sequence.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace kivoru {
namespace {

using test::await;
using test::boardRecord;
using test::FakeAnalyticsClient;
using test::FakeUserSettingsRepository;
using test::resultOf;
using test::runTask;
using test::ScopedAnalyticsReady;
using test::ScopedDataDirectory;
using test::StoredSessionAuthService;
using test::waitUntil;

const QString kUser = QStringLiteral("u-1");

// Asks only whether the id is present, so the answer does not depend on the order of the rows or
// on what else the list holds.
bool holds(const std::vector<Board> &rows, const QString &id)
{
    return std::any_of(rows.begin(), rows.end(), [&](const Board &row) { return row.id == id; });
}

// Only a board without an account stamp belongs to every user; an empty stamp names no
// account, so it is nobody's, in the lists of the signed-in user and as the opening board.
TEST(AccountStampRules, TheOpeningBoardAndTheBoardListsAgreeOnWhoseABoardIs)
{
    ScopedDataDirectory dataDirectory;
    ScopedAnalyticsReady analyticsReadyScope{true};
    DebugLogService log;
    auto auth = std::make_shared<StoredSessionAuthService>();
    // The session belongs to kUser, the same id that is later passed to the list queries, so both
    // rules judge a board against one account.
    auth->stored = AuthSession{QStringLiteral("h.p.s"), QStringLiteral("dana@example.org"), kUser, std::nullopt};
    auto settings = std::make_shared<FakeUserSettingsRepository>();
    ProviderContainer container(std::vector<Override>{
        debugLogServiceProvider.overrideWithValue(&log),
        analyticsServiceProvider.overrideWithValue(
            std::make_shared<AnalyticsService>(std::make_shared<FakeAnalyticsClient>())),
        authServiceProvider.overrideWithValue(auth),
        userSettingsRepositoryProvider.overrideWithValue(settings),
    });
    // The auth fake has no session until bootstrap copies stored into it, and the opening board is
    // refused to a start without one.
    runTask(auth->bootstrap());
    const std::shared_ptr<BoardDao> dao = container.read(boardDaoProvider);

    struct Case {
        const char *name;
        std::optional<QString> stamp;
        bool theUsers;
    };
    // The first two cases differ only in an absent stamp against one that is present but empty.
    // Code that treated both as missing would pass the first and fail the second.
    const Case cases[] = {
        {"no stamp", std::nullopt, true},
        {"empty stamp", QStringLiteral(""), false},
        {"the user's account", kUser, true},
        {"another account", QStringLiteral("u-2"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = newUuidV4();
        await(dao->insertBoard(boardRecord({.id = id, .account = c.stamp})));
        // Read back before the rules are asked: had storage turned the empty stamp into none, the
        // second case would only repeat the first.
        const std::optional<Board> stored = await(dao->getBoardById(id));
        ASSERT_TRUE(stored.has_value());
        ASSERT_EQ(stored->accountUserId, c.stamp) << "the stamp is stored as given, empty text included";

        // The data-access rule: the user's home list and the boards to push.
        std::optional<std::vector<Board>> listed;
        // The optional tells "nothing delivered yet" from "an empty list was delivered", so the
        // wait below also ends for a user without boards.
        Subscription subscription =
            dao->watchUserBoards(kUser).listen([&](const std::vector<Board> &rows) { listed = rows; });
        ASSERT_TRUE(waitUntil([&] { return listed.has_value(); }));
        EXPECT_EQ(holds(*listed, id), c.theUsers) << "home list";
        // Cancelled before the purge further down, since the callback writes into a local of this
        // pass.
        subscription.cancel();
        EXPECT_EQ(holds(await(dao->getDirtySyncableBoards(kUser)), id), c.theUsers) << "boards to push";

        // The start-up rule: the opening board.
        UserSettings chosen = UserSettings::newRecord(AppLanguage::he);
        chosen.defaultBoardId = id;
        settings->current = std::make_shared<const UserSettings>(chosen);
        // A refused board gives no value, which becomes "none" for the comparison. For "u-2" that
        // is the expected text, for the user's own board it is "/board/" followed by the id.
        const std::optional<QString> opening = resultOf(resolveOpeningBoard(container));
        EXPECT_EQ(opening.value_or(QStringLiteral("none")).toStdString(),
                  c.theUsers ? (QStringLiteral("/board/") + id).toStdString() : "none")
            << "opening board";

        // Removes the row itself, so the next case starts without the board of this one.
        await(dao->purgeBoardHard(id));
    }
    // An empty log shows that each "none" came from the rule and not from an error that was logged
    // and passed over.
    EXPECT_TRUE(log.entries().isEmpty()) << "no rule failed on the way";
}

} // namespace
} // namespace kivoru
