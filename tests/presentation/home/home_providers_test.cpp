#include "presentation/home/home_providers.h"

#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "support/boards.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/in_memory_preferences.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace kivoru {
namespace {

using test::InMemoryPreferences;
using test::processPendingEvents;
using test::runWithin;
using test::ScopedDataDirectory;
using test::ScopedPreferences;
using test::waitUntil;

BoardEntity orderedBoard(const QString &id, int sortOrder, int createdSeconds)
{
    return test::boardValue(id, {.sortOrder = sortOrder,
                                 .createdAt = DateTime::fromSecondsSinceEpoch(createdSeconds),
                                 .updatedAt = DateTime::fromSecondsSinceEpoch(createdSeconds)});
}

std::vector<QString> idsOf(const BoardList &boards)
{
    std::vector<QString> ids;
    for (const BoardEntityPtr &board : boards)
        ids.push_back(board->id);
    return ids;
}

TEST(SortByOrderTest, LargerSortOrderFirstThenNewestFirst)
{
    BoardList boards;
    for (const auto &[id, order, created] : std::vector<std::tuple<const char *, int, int>>{
             {"old-1", 1, 10}, {"new-1", 1, 30}, {"top", 5, 1}, {"mid-1", 1, 20}, {"low", -2, 99}})
        boards.push_back(std::make_shared<const BoardEntity>(orderedBoard(QString::fromLatin1(id), order, created)));
    EXPECT_EQ(idsOf(sortByOrder(boards)), (std::vector<QString>{"top", "new-1", "mid-1", "old-1", "low"}));
}

TEST(HomeStateTest, StartsLockedWithNothingSelected)
{
    ProviderContainer container;
    EXPECT_TRUE(container.read(homeLockProvider));
    EXPECT_FALSE(container.read(devModeProvider));
    EXPECT_FALSE(container.read(homeSelectionModeProvider));
    EXPECT_TRUE(container.read(homeSelectedBoardIdsProvider).empty());
    EXPECT_EQ(container.read(boardSearchQueryProvider), QString());
    EXPECT_EQ(container.read(homeScrollOffsetProvider), 0.0);
    EXPECT_EQ(container.read(homeBoardSettingsProvider), std::nullopt);
}

class HomeBoardListsTest : public testing::Test {
protected:
    void add(BoardEntity board) { runWithin(container.read(boardRepositoryProvider)->createBoard(std::move(board))); }

    std::optional<std::vector<QString>> listed(const StreamProvider<BoardList> &provider)
    {
        const std::optional<BoardList> boards = container.read(provider).value();
        return boards ? std::optional(idsOf(*boards)) : std::nullopt;
    }

    ScopedDataDirectory dataDirectory;
    std::optional<QString> account;
    ProviderContainer container{{
        activeAccountIdProvider.overrideWith([this](Ref &) { return account; }),
    }};
};

TEST_F(HomeBoardListsTest, UserBoardsAreOrderedAndLeaveOutThePacksBoards)
{
    add(orderedBoard(QStringLiteral("a"), 0, 10));
    add(orderedBoard(QStringLiteral("b"), 0, 20));
    add(orderedBoard(QStringLiteral("c"), 3, 5));
    BoardEntity pack = orderedBoard(QStringLiteral("pack"), 9, 1);
    pack.description = QStringLiteral("kivoru_pack");
    add(pack);
    BoardEntity described = orderedBoard(QStringLiteral("d"), -1, 1);
    described.description = QStringLiteral("kivoru_pack and more");
    add(described);
    BoardEntity templateBoard = orderedBoard(QStringLiteral("t"), 0, 1);
    templateBoard.isTemplate = true;
    add(templateBoard);

    ProviderSubscription watching = container.listen(userBoardsProvider, [](const auto &, const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return listed(userBoardsProvider).has_value(); }));
    EXPECT_EQ(listed(userBoardsProvider), (std::vector<QString>{"c", "b", "a", "d"}));

    // A change to the list arrives ordered; an unchanged list is not passed on again.
    int deliveries = 0;
    ProviderSubscription counting =
        container.listen(userBoardsProvider, [&deliveries](const auto &, const auto &) { ++deliveries; });
    add(orderedBoard(QStringLiteral("e"), 3, 50));
    ASSERT_TRUE(waitUntil([&] { return deliveries > 0; }));
    EXPECT_EQ(listed(userBoardsProvider), (std::vector<QString>{"e", "c", "b", "a", "d"}));
    const int afterAdd = deliveries;
    add(templateBoard.copyWith(BoardEntityChanges{.id = QStringLiteral("t2")}));
    ASSERT_TRUE(waitUntil([&] { return listed(templateBoardsProvider).value_or(std::vector<QString>{}).size() == 2; }));
    processPendingEvents();
    EXPECT_EQ(deliveries, afterAdd);
}

TEST_F(HomeBoardListsTest, TemplatesLeaveOutLockedOnes)
{
    for (const auto &[id, locked, order] :
         std::vector<std::tuple<const char *, bool, int>>{{"t1", false, 1}, {"t2", true, 5}, {"t3", false, 2}}) {
        BoardEntity board = orderedBoard(QString::fromLatin1(id), order, 1);
        board.isTemplate = true;
        board.isLocked = locked;
        add(board);
    }
    add(orderedBoard(QStringLiteral("plain"), 0, 1));
    ProviderSubscription watching = container.listen(templateBoardsProvider, [](const auto &, const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return listed(templateBoardsProvider).has_value(); }));
    EXPECT_EQ(listed(templateBoardsProvider), (std::vector<QString>{"t3", "t1"}));
}

TEST_F(HomeBoardListsTest, ListsFollowTheAccountScope)
{
    // Set orders: a board made with order 0 is numbered by the store within its own scope.
    BoardEntity mine = orderedBoard(QStringLiteral("mine"), 3, 3);
    mine.accountUserId = QStringLiteral("u1");
    BoardEntity theirs = orderedBoard(QStringLiteral("theirs"), 2, 2);
    theirs.accountUserId = QStringLiteral("u2");
    add(mine);
    add(theirs);
    add(orderedBoard(QStringLiteral("loose"), 1, 1));

    ProviderSubscription watching = container.listen(userBoardsProvider, [](const auto &, const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return listed(userBoardsProvider).has_value(); }));
    EXPECT_EQ(listed(userBoardsProvider), (std::vector<QString>{"mine", "theirs", "loose"}));

    account = QStringLiteral("u1");
    container.invalidate(activeAccountIdProvider);
    ASSERT_TRUE(waitUntil([&] { return listed(userBoardsProvider) == std::vector<QString>{"mine", "loose"}; }));
}

TEST(ActiveAccountIdTest, IsTheSessionsUserWhileThereIsOne)
{
    struct Case {
        const char *name;
        std::optional<std::optional<AuthSession>> session; // none: still loading
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"signed_in", std::optional<AuthSession>(AuthSession{.jwt = "j", .email = "e", .userId = QString("u7")}),
         QStringLiteral("u7")},
        {"signed_out", std::optional<AuthSession>(), std::nullopt},
        {"loading", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        ProviderContainer container{{
            authSessionProvider.overrideWith([session = c.session](Ref &) {
                if (!session)
                    return Stream<std::optional<AuthSession>>([](const auto &) {});
                return Stream<std::optional<AuthSession>>::fromValues({*session});
            }),
        }};
        ProviderSubscription watching = container.listen(activeAccountIdProvider, [](const auto &, const auto &) {});
        processPendingEvents();
        EXPECT_EQ(container.read(activeAccountIdProvider), c.expected) << c.name;
    }
}

TEST(SectionStateTest, ACollapsedSectionStaysCollapsedAfterARestart)
{
    auto preferences = std::make_shared<InMemoryPreferences>();
    ScopedPreferences scoped{preferences};
    {
        ProviderContainer firstRun;
        const auto sections = firstRun.read(sectionExpandProvider.notifier());
        runWithin(sections->load());
        runWithin(sections->toggle(SectionExpandNotifier::kMyBoards));
    }
    EXPECT_EQ(preferences->getBool(QStringLiteral("home_section_expanded.") + SectionExpandNotifier::kMyBoards),
              std::optional<bool>(false));
    ProviderContainer secondRun;
    const auto sections = secondRun.read(sectionExpandProvider.notifier());
    EXPECT_TRUE(sections->isExpanded(SectionExpandNotifier::kMyBoards));
    runWithin(sections->load());
    EXPECT_FALSE(sections->isExpanded(SectionExpandNotifier::kMyBoards));
    EXPECT_TRUE(sections->isExpanded(SectionExpandNotifier::kPackBoards));
}

} // namespace
} // namespace kivoru
