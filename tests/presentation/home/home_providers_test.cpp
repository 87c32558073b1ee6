/*
 * Checks the providers that feed the home screen, mostly against real repositories over a store in
 * a temporary data directory. A typical test writes boards through the repository, subscribes to a
 * provider, waits for its stream to deliver and compares the ids in order. Writes reach the lists
 * later, through the event loop, so results are waited for rather than read straight after a
 * write. Where a test must show that nothing arrives, it first waits for some other visible effect
 * or runs the pending events. Sessions, patients and pack streams are replaced by overrides where
 * a case needs a state that the store cannot give.
 */
#include "presentation/home/home_providers.h"

#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "data/repositories/board_repository_impl.h"
#include "support/boards.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/held_calls.h"
#include "support/in_memory_preferences.h"
#include "support/scoped_data_directory.h"
#include "support/stream_feed.h"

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
using test::valueWithin;
using test::waitUntil;

// Creation and update time are the same moment, so one number sets a board's age whichever of the
// two a list sorts by.
BoardEntity orderedBoard(const QString &id, int sortOrder, int createdSeconds)
{
    return test::boardValue(id, {.sortOrder = sortOrder,
                                 .createdAt = DateTime::fromSecondsSinceEpoch(createdSeconds),
                                 .updatedAt = DateTime::fromSecondsSinceEpoch(createdSeconds)});
}

// Keeps the order of the list, so comparing the ids checks the sorting as well as the membership.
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
    // The ages work against the orders on purpose: "top" is the oldest and still comes first,
    // "low" is the newest and still comes last. The three boards of order 1 are then told apart by
    // age, 30 before 20 before 10.
    for (const auto &[id, order, created] : std::vector<std::tuple<const char *, int, int>>{
             {"old-1", 1, 10}, {"new-1", 1, 30}, {"top", 5, 1}, {"mid-1", 1, 20}, {"low", -2, 99}})
        boards.push_back(std::make_shared<const BoardEntity>(orderedBoard(QString::fromLatin1(id), order, created)));
    EXPECT_EQ(idsOf(sortByOrder(boards)), (std::vector<QString>{"top", "new-1", "mid-1", "old-1", "low"}));
}

TEST(HomeStateTest, StartsLockedWithNothingSelected)
{
    // No overrides and no earlier writes, so these are the values each provider starts with.
    ProviderContainer container;
    EXPECT_TRUE(container.read(homeLockProvider));
    EXPECT_FALSE(container.read(devModeProvider));
    EXPECT_FALSE(container.read(homeSelectionModeProvider));
    EXPECT_TRUE(container.read(homeSelectedBoardIdsProvider).empty());
    EXPECT_EQ(container.read(boardSearchQueryProvider), QString());
    EXPECT_EQ(container.read(homeScrollOffsetProvider), 0.0);
    EXPECT_EQ(container.read(homeBoardSettingsProvider), std::nullopt);
}

// Gives each test an empty store and a container over it. Members are built in the order they are
// declared and destroyed in reverse, so the data directory exists before the container and
// outlasts it. The account string must also come before the container, whose override reads it.
class HomeBoardListsTest : public testing::Test {
protected:
    // Waits for the write to finish, so boards are stored in the order of the calls.
    void add(BoardEntity board) { runWithin(container.read(boardRepositoryProvider)->createBoard(std::move(board))); }

    // No value means that the list has not arrived yet, while an empty vector means that it
    // arrived with nothing in it. Tests wait for the first to end before they compare.
    std::optional<std::vector<QString>> listed(const StreamProvider<BoardList> &provider)
    {
        const std::optional<BoardList> boards = container.read(provider).value();
        return boards ? std::optional(idsOf(*boards)) : std::nullopt;
    }

    ScopedDataDirectory dataDirectory;
    std::optional<QString> account;
    // The account override reads the member each time it is evaluated, but a changed member does
    // not trigger that by itself: a test that sets the account must also invalidate the provider.
    // The fixed empty patient list means there is no built-in patient whose managed boards could
    // join the pack list.
    ProviderContainer container{{
        activeAccountIdProvider.overrideWith([this](Ref &) { return account; }),
        patientsProvider.overrideWithValue(std::vector<Patient>{}),
    }};
};

TEST_F(HomeBoardListsTest, UserBoardsAreOrderedAndLeaveOutThePacksBoards)
{
    add(orderedBoard(QStringLiteral("a"), 0, 10));
    add(orderedBoard(QStringLiteral("b"), 0, 20));
    add(orderedBoard(QStringLiteral("c"), 3, 5));
    // With order 9 this board would head the list if it were let in. The description has to match
    // as a whole to keep a board out: "kivoru_pack and more" below stays a user board.
    BoardEntity pack = orderedBoard(QStringLiteral("pack"), 9, 1);
    pack.description = QStringLiteral("kivoru_pack");
    add(pack);
    BoardEntity described = orderedBoard(QStringLiteral("d"), -1, 1);
    described.description = QStringLiteral("kivoru_pack and more");
    add(described);
    BoardEntity templateBoard = orderedBoard(QStringLiteral("t"), 0, 1);
    templateBoard.isTemplate = true;
    add(templateBoard);

    // The subscription is held until the test ends, so the list stays observed while listed()
    // reads it.
    ProviderSubscription watching = container.listen(userBoardsProvider, [](const auto &, const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return listed(userBoardsProvider).has_value(); }));
    EXPECT_EQ(listed(userBoardsProvider), (std::vector<QString>{"c", "b", "a", "d"}));

    // A change to the list arrives ordered; an unchanged list is not passed on again.
    int deliveries = 0;
    // This second listener joins after the first list has arrived, so the counter is about later
    // changes. The new board e shares order 3 with c and goes before it as the newer one.
    ProviderSubscription counting =
        container.listen(userBoardsProvider, [&deliveries](const auto &, const auto &) { ++deliveries; });
    add(orderedBoard(QStringLiteral("e"), 3, 50));
    ASSERT_TRUE(waitUntil([&] { return deliveries > 0; }));
    EXPECT_EQ(listed(userBoardsProvider), (std::vector<QString>{"e", "c", "b", "a", "d"}));
    const int afterAdd = deliveries;
    // The new template changes the stored boards but not this list. Waiting until the template
    // list has two entries shows that the write has come through; the pending events then give a
    // needless delivery its chance to be counted.
    add(templateBoard.copyWith(BoardEntityChanges{.id = QStringLiteral("t2")}));
    ASSERT_TRUE(waitUntil([&] { return listed(templateBoardsProvider).value_or(std::vector<QString>{}).size() == 2; }));
    processPendingEvents();
    EXPECT_EQ(deliveries, afterAdd);
}

TEST_F(HomeBoardListsTest, TemplatesLeaveOutLockedOnes)
{
    // The locked t2 has the highest order, so it would come first if the lock were ignored. The
    // plain board added below shows that being unlocked is not enough to count as a template.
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
    // Three owners are covered: u1, u2 and none. While no account is active the list takes in all
    // three boards; with u1 active it keeps that account's board and the one without an owner.
    mine.accountUserId = QStringLiteral("u1");
    BoardEntity theirs = orderedBoard(QStringLiteral("theirs"), 2, 2);
    theirs.accountUserId = QStringLiteral("u2");
    add(mine);
    add(theirs);
    add(orderedBoard(QStringLiteral("loose"), 1, 1));

    ProviderSubscription watching = container.listen(userBoardsProvider, [](const auto &, const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return listed(userBoardsProvider).has_value(); }));
    EXPECT_EQ(listed(userBoardsProvider), (std::vector<QString>{"mine", "theirs", "loose"}));

    // Both steps are needed: the member changes what the override will return, and the
    // invalidation makes it run again. The wait covers the time in which the list still shows the
    // old scope or has no value.
    account = QStringLiteral("u1");
    container.invalidate(activeAccountIdProvider);
    ASSERT_TRUE(waitUntil([&] { return listed(userBoardsProvider) == std::vector<QString>{"mine", "loose"}; }));
}

TEST(ActiveAccountIdTest, IsTheSessionsUserWhileThereIsOne)
{
    // The session is doubly optional to tell three states apart: an empty outer value is a session
    // still loading, an empty inner one is a user known to be signed out.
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
                // A stream whose start function does nothing never delivers a value, which leaves
                // the session loading for good.
                if (!session)
                    return Stream<std::optional<AuthSession>>([](const auto &) {});
                return Stream<std::optional<AuthSession>>::fromValues({*session});
            }),
        }};
        ProviderSubscription watching = container.listen(activeAccountIdProvider, [](const auto &, const auto &) {});
        // The loading case has no change to wait for, so the test runs what is pending and then
        // reads. Signed out and loading both give no account.
        processPendingEvents();
        EXPECT_EQ(container.read(activeAccountIdProvider), c.expected) << c.name;
    }
}

TEST(SectionStateTest, ACollapsedSectionStaysCollapsedAfterARestart)
{
    // The test keeps its own pointer to the preferences to look at what was written and to carry
    // it from one run to the next.
    auto preferences = std::make_shared<InMemoryPreferences>();
    ScopedPreferences scoped{preferences};
    {
        // The inner block ends the first container before the second is made. The two share
        // nothing but the preferences, so a collapsed section in the second run must have come
        // from there.
        ProviderContainer firstRun;
        const auto sections = firstRun.read(sectionExpandProvider.notifier());
        runWithin(sections->load());
        runWithin(sections->toggle(SectionExpandNotifier::kMyBoards));
    }
    EXPECT_EQ(preferences->getBool(QStringLiteral("home_section_expanded.") + SectionExpandNotifier::kMyBoards),
              std::optional<bool>(false));
    ProviderContainer secondRun;
    const auto sections = secondRun.read(sectionExpandProvider.notifier());
    // Sections count as expanded until load() has run, even one saved as collapsed. After loading,
    // the saved false applies to its own section, and the pack section, never toggled, stays
    // expanded.
    EXPECT_TRUE(sections->isExpanded(SectionExpandNotifier::kMyBoards));
    runWithin(sections->load());
    EXPECT_FALSE(sections->isExpanded(SectionExpandNotifier::kMyBoards));
    EXPECT_TRUE(sections->isExpanded(SectionExpandNotifier::kPackBoards));
}

// ---- Board search ----

class BoardSearchTest : public HomeBoardListsTest {
protected:
    // A board made at `createdSeconds` with `name`, holding a live tile for each word.
    void addBoard(const QString &id, const QString &name, int createdSeconds, const std::vector<QString> &words = {},
                  const BoardEntityChanges &changes = {}, bool folder = false)
    {
        // The changes are applied first, so the name and the folder flag given as arguments win
        // over values for them in `changes`.
        BoardEntity board = orderedBoard(id, 0, createdSeconds).copyWith(changes);
        board.name = name;
        board.isFolder = folder;
        add(board);
        // Tile ids are made from the board id and the word's position, such as "worded-t0", and a
        // later test uses that id to update the tile.
        for (std::size_t i = 0; i < words.size(); ++i)
            addTile(id + QStringLiteral("-t%1").arg(i), id, words[i]);
    }
    // The word goes into wordHebrew whatever its script, since that is the field these searches
    // are checked against.
    void addTile(const QString &id, const QString &boardId, const QString &word)
    {
        runWithin(container.read(tileRepositoryProvider)
                      ->createTile(TileEntity{.id = id, .boardId = boardId, .wordHebrew = word}));
    }
    // Every board listed, so that a search reads the list as it stands.
    void watchBoards()
    {
        boardsWatch = container.listen(allBoardsProvider, [](const auto &, const auto &) {});
        ASSERT_TRUE(waitUntil([&] { return container.read(allBoardsProvider).hasValue(); }));
    }
    // Asks for the result of one text and waits for it within a time limit. Ids come back in
    // result order, which the tests compare as well.
    std::vector<QString> found(const QString &text)
    {
        return idsOf(valueWithin(container.read(boardSearchResultsByQueryProvider(text).future())));
    }

    ProviderSubscription boardsWatch;
};

// One store of boards and tiles, searched with several texts: name matches first, newest first,
// then tile-word matches, newest first; each board once; folders and boards with a remote role
// never; nothing under two characters, blanks counting as characters.
TEST_F(BoardSearchTest, NameMatchesComeFirstAndEachBoardOnce)
{
    addBoard(QStringLiteral("old-name"), QStringLiteral("Zoo animals"), 10);
    addBoard(QStringLiteral("new-tile"), QStringLiteral("Stuff"), 50, {QStringLiteral("zookeeper")});
    // Matches by its name and by two tiles, yet must be listed once, in its place among the name
    // matches.
    addBoard(QStringLiteral("both"), QStringLiteral("My zoo"), 20, {QStringLiteral("zoo"), QStringLiteral("ZOO")});
    addBoard(QStringLiteral("folder"), QStringLiteral("Zoo folder"), 60, {}, {}, true);
    // Membership of a folder does not hide a board: this one is found by its tile although the
    // folder itself is left out.
    addBoard(QStringLiteral("member"), QStringLiteral("Lions"), 5, {QStringLiteral("ZOOM")},
             {.folderId = QStringLiteral("folder")});
    // The three boards with a remote role are newer than the other name matches and would lead the
    // results if the role were ignored.
    addBoard(QStringLiteral("received"), QStringLiteral("Zoo received"), 70, {QStringLiteral("zoo")},
             {.remoteRole = QStringLiteral("received")});
    addBoard(QStringLiteral("mirror"), QStringLiteral("Zoo mirror"), 71, {}, {.remoteRole = QStringLiteral("builtin")});
    addBoard(QStringLiteral("managed"), QStringLiteral("Zoo managed"), 72, {},
             {.remoteRole = QStringLiteral("managed")});
    // A pack board marked by its description has no remote role, so it can be found, unlike in the
    // user board list. The locked template after it can be found too.
    addBoard(QStringLiteral("legacy"), QStringLiteral("Zoo pack"), 30, {},
             {.description = QStringLiteral("kivoru_pack")});
    addBoard(QStringLiteral("keyboard"), QStringLiteral("Keyboard"), 40, {QStringLiteral("zoo")},
             {.isTemplate = true, .isLocked = true});
    // The two blanks in this name are what the search for two blanks must hit. The board after it
    // has accented and Greek letters, to check that case is ignored beyond plain Latin.
    addBoard(QStringLiteral("gap"), QStringLiteral("Big  gap"), 3);
    addBoard(QStringLiteral("school"), QStringLiteral("ÉCOLE Ωmega"), 4, {QStringLiteral("ΣΟΦΊΑ")});
    // Made at 80, this would be the newest tile match. Its one matching tile is deleted again
    // before the search, so the board must not appear.
    addBoard(QStringLiteral("deleted-tile"), QStringLiteral("Plain"), 80);
    addTile(QStringLiteral("gone"), QStringLiteral("deleted-tile"), QStringLiteral("zoo"));
    runWithin(container.read(tileRepositoryProvider)->deleteTile(QStringLiteral("gone")));
    watchBoards();

    // For "zoo" the name matches come at 30, 20 and 10, then the tile matches at 50, 40 and 5, so
    // a newer tile match never overtakes an older name match. The leading blank in " zoo" is part
    // of the text: it fits "My zoo" but not "Zoo animals".
    const struct {
        const char *text;
        std::vector<QString> expected;
    } cases[] = {
        {"zoo", {"legacy", "both", "old-name", "new-tile", "keyboard", "member"}},
        {"ZOOK", {"new-tile"}},
        {"z", {}},
        {"", {}},
        {"  ", {"gap"}},
        {" zoo", {"both"}},
        {"école", {"school"}},
        {"ωMEGA", {"school"}},
        {"σοφία", {"school"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// A text's result is kept: looking it up again gives it at once. A changed board or tile word
// drops it, so the next look-up is made anew.
TEST_F(BoardSearchTest, ResultsAreKeptUntilABoardOrATileWordChanges)
{
    addBoard(QStringLiteral("named"), QStringLiteral("Zebra crossing"), 10);
    addBoard(QStringLiteral("worded"), QStringLiteral("Stuff"), 20, {QStringLiteral("zebra")});
    watchBoards();
    const QString text = QStringLiteral("zebra");
    EXPECT_EQ(found(text), (std::vector<QString>{"named", "worded"}));
    // Reads the provider without waiting, so a value can be there just because the first search
    // left it.
    const AsyncValue<BoardList> again = container.read(boardSearchResultsByQueryProvider(text));
    ASSERT_TRUE(again.hasValue()) << "an earlier text's result is there without a new search";
    EXPECT_EQ(idsOf(*again.value()), (std::vector<QString>{"named", "worded"}));

    // The update names the tile by the id that addBoard gave it. With "lion" in place of "zebra"
    // the board "worded" has nothing left that matches, while "named" still matches by its name.
    runWithin(container.read(tileRepositoryProvider)
                  ->updateTile(TileEntity{
                      .id = QStringLiteral("worded-t0"), .boardId = QStringLiteral("worded"), .wordHebrew = "lion"}));
    // A kept result would be served again as it was; the new one shows it was dropped. (The
    // moment without a value is too short to be seen reliably on a loaded machine.)
    EXPECT_TRUE(waitUntil([&] { return found(text) == std::vector<QString>{"named"}; }))
        << "a changed tile word drops the kept result";

    // The same id makes this an update of the stored board. Its new name no longer contains the
    // text, so the result ends up empty.
    BoardEntity renamed = orderedBoard(QStringLiteral("named"), 0, 10);
    renamed.name = QStringLiteral("Crossing");
    runWithin(container.read(boardRepositoryProvider)->updateBoard(renamed));
    EXPECT_TRUE(waitUntil([&] { return found(text).empty(); })) << "a changed board drops the kept result";
}

// The current search follows the search text; going back to an earlier text shows its result
// without waiting.
TEST_F(BoardSearchTest, TheCurrentSearchFollowsTheTextAndRetypingIsServedAtOnce)
{
    addBoard(QStringLiteral("cats"), QStringLiteral("Cats"), 10);
    addBoard(QStringLiteral("dogs"), QStringLiteral("Dogs"), 20, {QStringLiteral("cat food")});
    watchBoards();
    ProviderSubscription current = container.listen(boardSearchResultsProvider, [](const auto &, const auto &) {});
    // Keeps "no result yet" apart from "a result with no boards", which the step with the empty
    // text depends on.
    const auto shown = [&]() -> std::optional<std::vector<QString>> {
        const std::optional<BoardList> boards = container.read(boardSearchResultsProvider).value();
        return boards ? std::optional(idsOf(*boards)) : std::nullopt;
    };
    // Sets the query state directly, as the one input that the current search follows.
    const auto type = [&](const char *text) {
        container.read(boardSearchQueryProvider.notifier())->setState(QString::fromUtf8(text));
    };
    type("cat");
    // "cats" matches by name and goes before "dogs", which is newer but matches through its tile
    // "cat food".
    ASSERT_TRUE(waitUntil([&] { return shown() == std::vector<QString>{"cats", "dogs"}; }));
    type("");
    ASSERT_TRUE(waitUntil([&] { return shown() == std::vector<QString>{}; }));
    // Runs the pending events while the query is empty, so the result for "cat" has to outlast a
    // time in which the current search is not using it.
    processPendingEvents();
    type("cat");
    // Read straight after typing, before the event loop runs again, so a search started just now
    // could not have answered yet. The current search itself may take a moment to switch, hence
    // the wait on the next line.
    EXPECT_TRUE(container.read(boardSearchResultsByQueryProvider(QStringLiteral("cat"))).hasValue());
    ASSERT_TRUE(waitUntil([&] { return shown() == std::vector<QString>{"cats", "dogs"}; }));
}

// ---- Pack and special boards ----

// The pack's and the managed boards' streams as the test feeds them; the rest is the store's.
class FedPackRepository : public BoardRepositoryImpl {
public:
    using BoardRepositoryImpl::BoardRepositoryImpl;
    Stream<Boards> watchBuiltinPackBoards() override { return pack.stream(); }
    Stream<Boards> watchManagedBoardsForRecipient(const QString &recipientUserId,
                                                  const OptionalText &accountUserId) override
    {
        // Notes who was asked for and under which account, so the test can tell that the managed
        // boards were requested for the right patient, or not requested at all.
        managedAsked.emplace_back(recipientUserId, accountUserId);
        return managed.stream();
    }
    // Nothing comes out of these two streams until the test pushes a list into them, so it decides
    // when each list arrives and whether it does.
    test::StreamFeed<Boards> pack;
    test::StreamFeed<Boards> managed;
    std::vector<std::pair<QString, OptionalText>> managedAsked;
};

TEST(PackBoardsTest, TheBuiltinPatientsManagedBoardsJoinAndReplaceByIdentity)
{
    ScopedDataDirectory dataDirectory;
    const BoardEntityPtr one = test::sharedBoard(QStringLiteral("one"), {.sortOrder = 3});
    const BoardEntityPtr legacy =
        test::sharedBoard(QStringLiteral("legacy"), {.description = QStringLiteral("kivoru_pack"), .sortOrder = 1});
    // Has the highest order of the pack boards and is still absent from each expected list,
    // because locked boards are left out.
    const BoardEntityPtr locked = test::sharedBoard(QStringLiteral("locked"), {.isLocked = true, .sortOrder = 9});
    // Shares its id with the pack's "one", so it has to take that board's place instead of
    // standing beside it. "two" exists just as a managed board and is added.
    const BoardEntityPtr managedOne =
        test::sharedBoard(QStringLiteral("one"), {.sortOrder = 3, .remoteRole = QStringLiteral("managed")});
    const BoardEntityPtr managedTwo =
        test::sharedBoard(QStringLiteral("two"), {.sortOrder = 2, .remoteRole = QStringLiteral("managed")});
    const Patient builtin{.recipientId = QStringLiteral("p-builtin"), .isBuiltin = true};
    const Patient plain{.recipientId = QStringLiteral("p-plain")};
    const AsyncValue<std::vector<Patient>> failed =
        AsyncValue<std::vector<Patient>>::error(std::make_exception_ptr(std::runtime_error("offline")));
    struct Case {
        const char *name;
        AsyncValue<std::vector<Patient>> patients;
        bool managedDelivers;
        std::optional<BoardList> expected; // none: nothing handed out
    };
    // Patients that fail or are still loading do not hold up the pack: its own boards are shown as
    // if there were no built-in patient. Once a built-in patient is known, the list waits for the
    // managed boards, so the last case hands out nothing although the pack has delivered.
    const std::vector<Case> cases{
        {"no built-in patient", AsyncValue<std::vector<Patient>>::data({plain}), true, BoardList{one, legacy}},
        {"patients failing", failed, true, BoardList{one, legacy}},
        {"patients loading", AsyncValue<std::vector<Patient>>::loading(), true, BoardList{one, legacy}},
        {"built-in patient", AsyncValue<std::vector<Patient>>::data({plain, builtin}), true,
         BoardList{managedOne, managedTwo, legacy}},
        {"managed list not there yet", AsyncValue<std::vector<Patient>>::data({builtin}), false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Never released: a list that stays loading.
        test::HeldCalls loading;
        // With this set, pass() does not return, which keeps the patients task waiting.
        loading.holding = true;
        std::shared_ptr<FedPackRepository> repository;
        // The container is declared after the objects its overrides refer to, so it is destroyed
        // before them and a waiting task never refers to something already gone.
        ProviderContainer container{{
            activeAccountIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("acc-1"))),
            patientsProvider.overrideWith(
                [patients = c.patients, &loading](Ref &) -> QCoro::Task<std::vector<Patient>> {
                    // The inner lambdas take what they need as parameters and capture nothing. A
                    // coroutine keeps its parameters in its own frame, while captures would vanish
                    // with the temporary lambda before the task is finished.
                    if (patients.hasError())
                        return [](std::exception_ptr error) -> QCoro::Task<std::vector<Patient>> {
                            std::rethrow_exception(error);
                            // Never reached, but a co_return or co_await in the body is what makes
                            // this lambda a coroutine. The exception is then stored in the task
                            // instead of being thrown at the caller.
                            co_return {};
                        }(patients.error());
                    if (patients.isLoading())
                        return [](test::HeldCalls *held) -> QCoro::Task<std::vector<Patient>> {
                            co_await held->pass();
                            co_return {};
                        }(&loading);
                    return detail::readyTask(*patients.value());
                }),
            boardRepositoryProvider.overrideWith([&repository](Ref &ref) -> std::shared_ptr<BoardRepository> {
                // Keeps a pointer to the repository the container really uses, so the test can
                // feed its streams and read its record.
                repository =
                    std::make_shared<FedPackRepository>(ref.watch(boardDaoProvider), ref.watch(tileDaoProvider));
                return repository;
            }),
        }};
        ProviderSubscription watching = container.listen(kivoruPackBoardsProvider, [](const auto &, const auto &) {});
        processPendingEvents();
        // The repository is built on demand, so the subscription and the pending events above have
        // to come first. Without them there would be nothing to push into.
        ASSERT_TRUE(repository);
        // Both lists are pushed out of order, so the expected order shows that the result is
        // sorted after the join: 3, 2, 1 with the managed boards, 3, 1 without. In the cases
        // without a built-in patient the managed push must have no effect.
        repository->pack.push({legacy, one, locked});
        if (c.managedDelivers)
            repository->managed.push({managedTwo, managedOne});
        if (!c.expected) {
            // An absent value cannot be waited for, so the pending events get their turn before
            // the check.
            processPendingEvents();
            EXPECT_FALSE(container.read(kivoruPackBoardsProvider).hasValue());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return container.read(kivoruPackBoardsProvider).hasValue(); }));
        EXPECT_EQ(*container.read(kivoruPackBoardsProvider).value(), *c.expected);
        // Failed and loading patients have no value and count as an empty list here, so these
        // cases expect no request at all.
        const std::vector<Patient> listedPatients = c.patients.valueOr({});
        const bool withBuiltin = std::any_of(listedPatients.begin(), listedPatients.end(),
                                             [](const Patient &patient) { return patient.isBuiltin; });
        using Asked = std::pair<QString, BoardRepository::OptionalText>;
        // Comparing the whole record also catches a second request, one for the plain patient, or
        // one made under another account.
        EXPECT_EQ(repository->managedAsked,
                  withBuiltin ? std::vector<Asked>{Asked(QStringLiteral("p-builtin"), QStringLiteral("acc-1"))}
                              : std::vector<Asked>{});
    }
}

TEST_F(HomeBoardListsTest, SpecialBoardsAreEveryAccountsLockedTemplatesNewestFirst)
{
    account = QStringLiteral("u1");
    container.invalidate(activeAccountIdProvider);
    // The orders would put "mine" first, but the expected list follows the age: 30, 20, 10. The
    // open template is newer than these three and stays out because it is not locked.
    for (const auto &[id, owner, locked, order, created] :
         std::vector<std::tuple<const char *, const char *, bool, int, int>>{{"mine", "u1", true, 9, 10},
                                                                             {"theirs", "u2", true, 1, 30},
                                                                             {"loose", "", true, 5, 20},
                                                                             {"open-template", "u2", false, 1, 40}}) {
        BoardEntity board = orderedBoard(QString::fromLatin1(id), order, created);
        board.isTemplate = true;
        board.isLocked = locked;
        // An empty owner string stands for a board without an account, so the field is left unset
        // instead of being set to empty text.
        if (*owner)
            board.accountUserId = QString::fromLatin1(owner);
        add(board);
    }
    // The newest board of all is locked but no template, so the lock alone does not make a board
    // special.
    BoardEntity lockedOwn = orderedBoard(QStringLiteral("locked-own"), 0, 50);
    lockedOwn.isLocked = true;
    add(lockedOwn);
    ProviderSubscription watching = container.listen(specialBoardsProvider, [](const auto &, const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return listed(specialBoardsProvider).has_value(); }));
    // "theirs" belongs to u2 and is listed while u1 is active, unlike in the user board list.
    EXPECT_EQ(listed(specialBoardsProvider), (std::vector<QString>{"theirs", "loose", "mine"}));
}

// A write to a board of one list hands out nothing new in the others.
TEST_F(HomeBoardListsTest, AWriteToAnotherListsBoardHandsOutNothing)
{
    // One board for each of three lists: a locked template, a pack board by its remote role and a
    // plain user board. The template list stays empty, since its one candidate is locked.
    BoardEntity keyboard = orderedBoard(QStringLiteral("kb"), 0, 1);
    keyboard.isTemplate = true;
    keyboard.isLocked = true;
    add(keyboard);
    BoardEntity pack = orderedBoard(QStringLiteral("pk"), 0, 1);
    pack.remoteRole = QStringLiteral("builtin");
    add(pack);
    add(orderedBoard(QStringLiteral("own"), 0, 1));
    // Counts by provider name. A list that delivers nothing after the counts are cleared gets no
    // key, and the final comparison relies on that.
    std::map<QString, int> deliveries;
    std::vector<ProviderSubscription> watching;
    for (const StreamProvider<BoardList> *provider :
         {&userBoardsProvider, &specialBoardsProvider, &kivoruPackBoardsProvider, &templateBoardsProvider})
        watching.push_back(container.listen(
            *provider, [&deliveries, name = provider->name()](const auto &, const auto &) { ++deliveries[name]; },
            true));
    // All four lists must have arrived before the counts are cleared, or a late first delivery
    // would be counted as an effect of the writes below. An empty template list counts as arrived.
    ASSERT_TRUE(waitUntil([&] {
        return listed(userBoardsProvider) && listed(specialBoardsProvider) && listed(kivoruPackBoardsProvider) &&
               listed(templateBoardsProvider);
    }));
    deliveries.clear();
    // Each write is seen by its list before the next: every list's query runs after each.
    BoardEntity renamed = orderedBoard(QStringLiteral("own"), 0, 1);
    renamed.name = QStringLiteral("Renamed");
    runWithin(container.read(boardRepositoryProvider)->updateBoard(renamed));
    // Waiting for the count to become exactly 1 ties this delivery to this write and keeps two
    // writes from being answered by one delivery.
    ASSERT_TRUE(waitUntil([&] { return deliveries[userBoardsProvider.name()] == 1; }));
    keyboard.name = QStringLiteral("Keys");
    runWithin(container.read(boardRepositoryProvider)->updateBoard(keyboard));
    ASSERT_TRUE(waitUntil([&] { return deliveries[specialBoardsProvider.name()] == 1; }));
    pack.name = QStringLiteral("Pack");
    runWithin(container.read(boardRepositoryProvider)->updateBoard(pack));
    ASSERT_TRUE(waitUntil([&] { return deliveries[kivoruPackBoardsProvider.name()] == 1; }));
    // A last write whose effect can be seen. Once the user list has delivered it, the pending
    // events bring in what the pack write might still have set off elsewhere.
    add(orderedBoard(QStringLiteral("marker"), 0, 2));
    ASSERT_TRUE(waitUntil([&] { return deliveries[userBoardsProvider.name()] == 2; }));
    processPendingEvents();
    // The user list delivered twice, for the rename and for the marker; the special and pack lists
    // once each, for their own board. A delivery from the template list would add a fourth key and
    // fail the comparison.
    EXPECT_EQ(deliveries, (std::map<QString, int>{{userBoardsProvider.name(), 2},
                                                  {specialBoardsProvider.name(), 1},
                                                  {kivoruPackBoardsProvider.name(), 1}}));
}

} // namespace
} // namespace kivoru
