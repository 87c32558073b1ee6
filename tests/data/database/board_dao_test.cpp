/*
 * Tests the board data access object against a real SQLite store: which rows the reads return,
 * what the writes change and what the purges remove. A test usually stores rows described by
 * BoardSpec, awaits a dao call or records a watched stream, then reads the rows back with row or
 * column. Boards are told apart by stored values: the account stamp, the remote role (absent on
 * own boards, set on mirrors), the template and lock flags, the kivoru_pack description, and the
 * deletion and sync stamps. GoogleTest builds a new fixture for each test, so ids can repeat
 * between tests. The purge tests use a second fixture that also gives boards tiles and undo
 * entries.
 */
#include "data/database/board_dao.h"

#include "board_store_fixture.h"
#include "data/models/board_mapper.h"
#include "data/models/watch_entities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace kivoru {
namespace {

using test::atSecond;
using test::await;
using test::BoardSpec;
using test::firstValueOf;
using test::idsInOrder;
using test::sortedIds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using Rows = BoardDao::Rows;
using OptionalText = BoardDao::OptionalText;

// Equals the default createdAt and updatedAt of a BoardSpec, so atSecond(T + 10) lies ten seconds
// after a row's default stamps.
constexpr std::int64_t T = 1'700'000'000;

// Places a stamp inside a second, which atSecond cannot do; the dirty rule test needs that to tell
// whole-second from exact comparison.
DateTime atMicros(std::int64_t us)
{
    return DateTime::fromMicrosecondsSinceEpoch(us);
}

class BoardDaoTest : public test::BoardStoreTest {};

// ---- Account scope ----

// Rows of four kinds, each stamped with account A, unstamped, and stamped with account B; all
// live and never synced (so dirty).
std::vector<BoardSpec> scopedRows()
{
    std::vector<BoardSpec> rows;
    // The kinds differ only in role and template flag: no role means an own board, or a template
    // when the flag is set.
    const struct {
        const char *kind;
        std::optional<QString> role;
        bool isTemplate;
    } kinds[] = {{"own", std::nullopt, false},
                 {"tpl", std::nullopt, true},
                 {"rcv", QStringLiteral("received"), false},
                 {"mgd", QStringLiteral("managed"), false}};
    const struct {
        const char *suffix;
        std::optional<QString> account;
    } accounts[] = {{"A", QStringLiteral("A")}, {"none", std::nullopt}, {"B", QStringLiteral("B")}};
    // Four kinds times three stamps give twelve rows, with ids such as "own-A", "tpl-none" and
    // "mgd-B".
    for (const auto &kind : kinds) {
        for (const auto &account : accounts) {
            // Only rows with a role get a counterpart. It is "p1" on all of them, so the reads by
            // recipient can ask for "p1" and still find every managed row.
            rows.push_back(
                BoardSpec{.id = QStringLiteral("%1-%2").arg(QLatin1String(kind.kind), QLatin1String(account.suffix)),
                          .account = account.account,
                          .role = kind.role,
                          .counterpart = kind.role ? std::optional<QString>(QStringLiteral("p1")) : std::nullopt,
                          .isTemplate = kind.isTemplate});
        }
    }
    return rows;
}

// The ids of the given kinds that an account's scope holds.
std::vector<std::string> expectedInScope(const std::vector<std::string> &kinds, const OptionalText &account)
{
    std::vector<std::string> suffixes;
    // No account means no filter, so all three stamps are expected. With "A" the kind "own" gives
    // own-A and own-none but not own-B.
    if (!account)
        suffixes = {"A", "none", "B"};
    else
        suffixes = {account->toStdString(), "none"};
    std::vector<std::string> ids;
    for (const std::string &kind : kinds)
        for (const std::string &suffix : suffixes)
            ids.push_back(kind + "-" + suffix);
    // Sorted to match sortedIds. Uppercase sorts before lowercase, so the order is own-A, own-B,
    // own-none.
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(BoardDaoTest, ListsInAnAccountScopeHoldThatAccountsAndUnstampedRows)
{
    // Every row is live and has no sync stamp, so the two dirty reads below can be held to the
    // same expectation as the watched lists.
    addBoards(scopedRows());

    using Read = std::function<Rows(BoardDao &, const OptionalText &)>;
    // Each case pairs a read with the kinds it may return. Wrapping watches and one-time reads in
    // the same signature lets one loop check them all; a new scoped read needs only a new entry
    // here.
    const struct {
        const char *operation;
        Read read;
        std::vector<std::string> kinds;
    } cases[] = {
        {"watchUserBoards",
         [](BoardDao &d, const OptionalText &a) { return firstValueOf(d.watchUserBoards(a)); },
         {"own"}},
        {"watchTemplateBoards",
         [](BoardDao &d, const OptionalText &a) { return firstValueOf(d.watchTemplateBoards(a)); },
         {"tpl"}},
        {"watchAllBoards",
         [](BoardDao &d, const OptionalText &a) { return firstValueOf(d.watchAllBoards(a)); },
         {"own", "tpl"}},
        {"watchReceivedBoards",
         [](BoardDao &d, const OptionalText &a) { return firstValueOf(d.watchReceivedBoards(a)); },
         {"rcv"}},
        {"watchManagedBoardsForRecipient",
         [](BoardDao &d, const OptionalText &a) {
             // The recipient has to be "p1", the counterpart scopedRows gives to its managed rows;
             // another id would match none of them.
             return firstValueOf(d.watchManagedBoardsForRecipient(QStringLiteral("p1"), a));
         },
         {"mgd"}},
        {"getDirtySyncableBoards",
         [](BoardDao &d, const OptionalText &a) { return await(d.getDirtySyncableBoards(a)); },
         {"own", "tpl"}},
        {"getDirtyManagedBoards",
         [](BoardDao &d, const OptionalText &a) { return await(d.getDirtyManagedBoards(QStringLiteral("p1"), a)); },
         {"mgd"}},
    };
    const OptionalText accounts[] = {QStringLiteral("A"), std::nullopt, QStringLiteral("B")};
    for (const auto &c : cases) {
        // Seven reads with three accounts make 21 comparisons, so the message has to name both the
        // read and the account.
        for (const OptionalText &account : accounts) {
            EXPECT_EQ(sortedIds(c.read(*dao, account)), expectedInScope(c.kinds, account))
                << c.operation << " with account " << account.value_or("none").toStdString();
        }
    }

    // An account with no rows of its own still sees the unstamped ones.
    EXPECT_EQ(sortedIds(firstValueOf(dao->watchUserBoards(QStringLiteral("C")))), std::vector<std::string>{"own-none"});
}

TEST_F(BoardDaoTest, SomeReadsSpanEveryAccountAndRoleLookUpMatchesTheStampExactly)
{
    addBoards(scopedRows());
    // This read takes no account and returns all stamps, yet leaves out the rcv and mgd rows:
    // mirrors are not part of it.
    EXPECT_EQ(sortedIds(await(dao->getAllBoards())),
              (std::vector<std::string>{"own-A", "own-B", "own-none", "tpl-A", "tpl-B", "tpl-none"}));
    // Unlike the scoped lists, the role look-up does not add unstamped rows, so rcv-none is
    // missing here.
    EXPECT_EQ(sortedIds(await(dao->getMirrorsByRole(QStringLiteral("received"), QStringLiteral("A")))),
              std::vector<std::string>{"rcv-A"});
    EXPECT_EQ(
        sortedIds(await(dao->getMirrorsByRole(QStringLiteral("managed"), QStringLiteral("B"), QStringLiteral("p1")))),
        std::vector<std::string>{"mgd-B"});
    // The counterpart narrows the match further: mgd-B belongs to "p1", so asking for "p2" finds
    // nothing.
    EXPECT_THAT(await(dao->getMirrorsByRole(QStringLiteral("managed"), QStringLiteral("B"), QStringLiteral("p2"))),
                IsEmpty());
}

TEST_F(BoardDaoTest, MaxSortOrderCountsOnlyLiveRowsOfTheRequestedScope)
{
    // An empty store gives 0 rather than a failure or an empty value.
    EXPECT_EQ(await(dao->getMaxSortOrder()), 0);

    // The sort orders are all different, so each expected maximum points to exactly one row. The
    // deleted row has the highest, 99, and would show up in the own-board results if deletion were
    // ignored.
    addBoards({
        {.id = "own-A", .account = "A", .sortOrder = 10},
        {.id = "own-none", .sortOrder = 5},
        {.id = "own-B", .account = "B", .sortOrder = 20},
        {.id = "own-deleted", .sortOrder = 99, .deletedAt = atSecond(T)},
        {.id = "tpl", .isTemplate = true, .sortOrder = 50},
        {.id = "mgd-p1", .role = "managed", .counterpart = "p1", .sortOrder = 7},
        {.id = "mgd-p2", .role = "managed", .counterpart = "p2", .sortOrder = 70},
        {.id = "rcv", .role = "received", .sortOrder = 80},
    });

    using Scope = BoardDao::SortOrderScope;
    // An empty scope still means own boards only: 50 comes from the template, while the mirrors
    // with 70 and 80 are passed over. Account A takes the larger of its own 10 and the unstamped
    // 5. Account C has no rows and falls back to the unstamped 5.
    const struct {
        const char *label;
        Scope scope;
        std::int64_t expected;
    } cases[] = {
        {"own rows of every account, templates included", {}, 50},
        {"own non-templates", {.isTemplate = false}, 20},
        {"own templates", {.isTemplate = true}, 50},
        {"account A", {.accountId = "A", .isTemplate = false}, 10},
        {"account B", {.accountId = "B", .isTemplate = false}, 20},
        {"account without rows", {.accountId = "C", .isTemplate = false}, 5},
        {"managed of p1", {.remoteRole = "managed", .counterpartUserId = "p1"}, 7},
        {"managed of anyone", {.remoteRole = "managed"}, 70},
        {"no such role", {.remoteRole = "inspect"}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(await(dao->getMaxSortOrder(c.scope)), c.expected) << c.label;
}

// ---- Dirty rule ----

TEST_F(BoardDaoTest, DirtinessComparesWholeSeconds)
{
    // The start of a whole second in microseconds. Offsets below 1'000'000 stay in that second and
    // do not count as a later change.
    const std::int64_t s = T * 1'000'000;
    // A change 0.8 seconds after the sync but in the same second is not dirty, while one only 0.1
    // seconds after it, across the second boundary, is. The deleted cases keep updatedAt at s, so
    // where a sync stamp exists only deletedAt can make the row dirty.
    const struct {
        const char *id;
        std::int64_t updatedUs;
        std::optional<std::int64_t> deletedUs;
        std::optional<std::int64_t> syncedUs;
        bool dirty;
    } cases[] = {
        {"never-synced", s, std::nullopt, std::nullopt, true},
        {"changed-in-the-sync-second", s + 900'000, std::nullopt, s + 100'000, false},
        {"changed-one-second-later", s + 1'000'000, std::nullopt, s + 900'000, true},
        {"changed-before-sync", s, std::nullopt, s + 5'000'000, false},
        {"deleted-in-the-sync-second", s, s + 800'000, s + 200'000, false},
        {"deleted-one-second-later", s, s + 1'000'000, s, true},
        {"deleted-never-synced", s, s, std::nullopt, true},
    };
    std::vector<std::string> expected;
    for (const auto &c : cases) {
        // An empty deletedUs or syncedUs has to reach the row as an absent stamp; a zero time
        // would mean deleted or synced in 1970.
        addBoard({.id = c.id,
                  .createdAt = atMicros(s),
                  .updatedAt = atMicros(c.updatedUs),
                  .deletedAt = c.deletedUs ? std::optional<DateTime>(atMicros(*c.deletedUs)) : std::nullopt,
                  .lastSyncedAt = c.syncedUs ? std::optional<DateTime>(atMicros(*c.syncedUs)) : std::nullopt});
        // The expected list is built from the table's own flags, so a new case needs no second
        // edit further down.
        if (c.dirty)
            expected.push_back(c.id);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedIds(await(dao->getDirtySyncableBoards())), expected);
}

TEST_F(BoardDaoTest, ASoftDeletedBoardIsPushedUntilMarkedSynced)
{
    // Updated and synced in the same second, so the board starts out not dirty.
    addBoard({.id = "b1", .updatedAt = atSecond(T), .lastSyncedAt = atSecond(T)});
    EXPECT_THAT(await(dao->getDirtySyncableBoards()), IsEmpty());

    EXPECT_EQ(await(dao->softDeleteBoard(QStringLiteral("b1"))), 1);
    // The soft delete stamps the current time, which is later than the sync at T, so the deletion
    // itself makes the row dirty and it can be pushed.
    EXPECT_EQ(sortedIds(await(dao->getDirtySyncableBoards())), std::vector<std::string>{"b1"});

    // The sync stamp is taken after the deletion stamp, so its second is the same or later and the
    // row stops being dirty.
    await(dao->markBoardSynced(QStringLiteral("b1"), DateTime::now()));
    EXPECT_THAT(await(dao->getDirtySyncableBoards()), IsEmpty());
}

TEST_F(BoardDaoTest, DirtySyncableBoardsNeverIncludeLockedPackOrMirrorBoards)
{
    // The rows left out would count as dirty by their stamps: they either have no sync stamp or
    // changed ten seconds after it. Only their lock, pack description or role keeps them out.
    // "own-described" shows that a description alone does not exclude a board.
    addBoards({
        {.id = "own"},
        {.id = "own-template", .isTemplate = true},
        {.id = "own-deleted", .deletedAt = atSecond(T + 10), .lastSyncedAt = atSecond(T)},
        {.id = "own-described", .description = "notes"},
        {.id = "locked", .isLocked = true},
        {.id = "locked-changed", .isLocked = true, .updatedAt = atSecond(T + 10), .lastSyncedAt = atSecond(T)},
        {.id = "pack", .description = "kivoru_pack"},
        {.id = "pack-deleted",
         .description = "kivoru_pack",
         .deletedAt = atSecond(T + 10),
         .lastSyncedAt = atSecond(T)},
        {.id = "received", .role = "received"},
        {.id = "managed", .role = "managed", .counterpart = "p1"},
        {.id = "builtin", .role = "builtin"},
        {.id = "inspect", .role = "inspect", .deletedAt = atSecond(T)},
    });
    const std::vector<std::string> expected{"own", "own-deleted", "own-described", "own-template"};
    EXPECT_EQ(sortedIds(await(dao->getDirtySyncableBoards())), expected);
    // Naming an account changes nothing here because no row carries a stamp, and unstamped rows
    // belong to every account's scope.
    EXPECT_EQ(sortedIds(await(dao->getDirtySyncableBoards(QStringLiteral("A")))), expected);
}

// ---- Watched lists ----

TEST_F(BoardDaoTest, UserListsFoldersButNotTemplatesInListOrder)
{
    // List order is sortOrder from high to low, then createdAt from new to old. "top" (9) leads,
    // "new" and "old" tie at 2 and the later creation wins, and "folder" (1) comes last.
    addBoards({
        {.id = "old", .sortOrder = 2, .createdAt = atSecond(T)},
        {.id = "new", .sortOrder = 2, .createdAt = atSecond(T + 5)},
        {.id = "top", .sortOrder = 9},
        {.id = "folder", .isFolder = true, .sortOrder = 1},
        {.id = "tpl", .isTemplate = true, .sortOrder = 5},
        {.id = "gone", .sortOrder = 3, .deletedAt = atSecond(T)},
    });
    EXPECT_THAT(idsInOrder(firstValueOf(dao->watchUserBoards())), ElementsAre("top", "new", "old", "folder"));
    // The full list adds the template to the user boards, but the deleted row stays out of it.
    EXPECT_THAT(sortedIds(firstValueOf(dao->watchAllBoards())), ElementsAre("folder", "new", "old", "top", "tpl"));
    EXPECT_THAT(idsInOrder(firstValueOf(dao->watchTemplateBoards())), ElementsAre("tpl"));
}

TEST_F(BoardDaoTest, BuiltinPackListHoldsBuiltinMirrorsAndOwnPacksOfEveryAccount)
{
    // "builtin-B" qualifies by role although it is stamped, and "own-pack" by its description. The
    // same description on a received mirror does not count.
    addBoards({
        {.id = "builtin-B", .account = "B", .role = "builtin", .sortOrder = 3},
        {.id = "own-pack", .description = "kivoru_pack", .sortOrder = 2},
        {.id = "received-pack", .role = "received", .description = "kivoru_pack"},
        {.id = "builtin-deleted", .role = "builtin", .deletedAt = atSecond(T)},
        {.id = "own", .sortOrder = 5},
    });
    EXPECT_THAT(idsInOrder(firstValueOf(dao->watchBuiltinPackBoards())), ElementsAre("builtin-B", "own-pack"));
    // The mirror read goes by role alone: it drops the own pack and, unlike the watched list,
    // keeps the deleted row.
    EXPECT_THAT(sortedIds(await(dao->getBuiltinMirrors())), ElementsAre("builtin-B", "builtin-deleted"));
}

TEST_F(BoardDaoTest, WatchedBoardFollowsItsRowAndEndsAsNoneWhenDeleted)
{
    addBoard({.id = "b1"});
    // The stream's values are optionals, so the watch can report that the board is gone without
    // ending or failing.
    test::Recorder<std::optional<Board>> watched(dao->watchBoardById(QStringLiteral("b1")));
    ASSERT_TRUE(watched.waitForValues(1));
    // The first check is on the optional itself; it has to hold before the name is read through
    // it.
    ASSERT_TRUE(watched.last());
    EXPECT_EQ(watched.last()->name, "Board b1");

    await(dao->softDeleteBoard(QStringLiteral("b1")));
    ASSERT_TRUE(watched.waitForValues(2));
    EXPECT_FALSE(watched.last());
    // Soft deletion keeps the row: the ordinary look-up hides it, while the any-state look-up
    // still finds it.
    EXPECT_FALSE(await(dao->getBoardById(QStringLiteral("b1"))));
    EXPECT_TRUE(await(dao->getBoardByIdAnyState(QStringLiteral("b1"))));
}

// The Done-when identity rule, over the real store: one changed row gives one new entity.
TEST_F(BoardDaoTest, OneChangedRowGivesOneNewEntityAndTheOthersKeepTheirs)
{
    // The sort orders 3, 2 and 1 fix the list as a, b, c, so the indexes 0, 1 and 2 below stand
    // for these boards. The template is outside the watched list and serves as an unrelated row to
    // write to.
    addBoards({{.id = "a", .sortOrder = 3},
               {.id = "b", .sortOrder = 2},
               {.id = "c", .sortOrder = 1},
               {.id = "tpl", .isTemplate = true}});
    // The id function tells which row an entity belongs to across two lists, and the mapper builds
    // the entity for a row that is new or changed.
    auto entities = watchEntities(
        dao->watchUserBoards(), [](const Board &row) { return row.id; }, &BoardMapper::toEntity);
    test::Recorder<std::vector<BoardEntityPtr>> received(entities);
    ASSERT_TRUE(received.waitForValues(1));

    EXPECT_EQ(await(dao->updateBoard(BoardsCompanion{.id = "b", .name = "Renamed"})), 1);
    ASSERT_TRUE(received.waitForValues(2));
    // Both lists are copied, because a later delivery appends to received.values and may
    // reallocate it, which would leave references dangling.
    const auto first = received.values[0];
    const auto second = received.values[1];
    ASSERT_EQ(second.size(), 3u);
    // The entities themselves are compared, not their contents: "a" and "c" must come back as the
    // same objects, and only the renamed "b" as a new one.
    EXPECT_EQ(second[0], first[0]);
    EXPECT_NE(second[1], first[1]);
    EXPECT_EQ(second[1]->name, "Renamed");
    EXPECT_EQ(second[2], first[2]);

    // A write that leaves the list as it was re-runs the query but reaches nobody; the next
    // real change is the very next list.
    await(dao->updateBoard(BoardsCompanion{.id = "tpl", .name = "Template"}));
    await(dao->updateBoard(BoardsCompanion{.id = "c", .name = "Changed"}));
    ASSERT_TRUE(received.waitForValues(3));
    // Gives a surplus list the chance to arrive. Without it the count of three could pass merely
    // because a fourth delivery was still pending.
    test::processPendingEvents();
    ASSERT_EQ(received.values.size(), 3u);
    const auto &third = received.values[2];
    EXPECT_EQ(third[0], first[0]);
    // Compared with the second list, since "b" got its present entity there and not in the first.
    EXPECT_EQ(third[1], second[1]);
    EXPECT_NE(third[2], second[2]);
}

// ---- Writes ----

TEST_F(BoardDaoTest, InsertUpsertAndUpdateWriteWhatTheRecordHolds)
{
    addBoard({.id = "b1", .description = "first"});
    // A plain insert does not replace: an id already stored fails with the database's own error.
    EXPECT_THROW(addBoard({.id = "b1"}), sqlite::Error);

    // Upsert of an existing id updates only the present members.
    await(dao->upsertBoard(BoardsCompanion::insert(
        {.id = "b1", .name = "Upserted", .createdAt = atSecond(T), .updatedAt = atSecond(T + 1)})));
    EXPECT_EQ(row("b1").name, "Upserted");
    // The upsert record has no description member, so the stored "first" survives.
    EXPECT_EQ(row("b1").description, "first");
    EXPECT_EQ(row("b1").updatedAt, atSecond(T + 1));
    // An upsert is checked as an insert: required members must be present.
    EXPECT_THROW(await(dao->upsertBoard(BoardsCompanion{.id = "b1", .name = "x"})), InvalidDataException);
    // With an id that is not stored yet, the upsert adds the row.
    await(dao->upsertBoard(test::boardRecord({.id = "b2"})));
    EXPECT_EQ(row("b2").name, "Board b2");

    // A present member holding an empty optional writes NULL, whereas an absent member leaves its
    // column alone. The name is absent here and stays "Upserted".
    EXPECT_EQ(await(dao->updateBoard(BoardsCompanion{.id = "b1", .description = std::optional<QString>()})), 1);
    EXPECT_FALSE(row("b1").description);
    EXPECT_EQ(row("b1").name, "Upserted");
    // The result is the number of rows matched, so an unknown id gives 0 and is not an error.
    EXPECT_EQ(await(dao->updateBoard(BoardsCompanion{.id = "missing", .name = "x"})), 0);
}

TEST_F(BoardDaoTest, BadRecordsFailWithoutWriting)
{
    addBoard({.id = "b1"});
    // An update needs the id to find its row. The failure is taken as an exception pointer and
    // checked first, because rethrowing a null pointer is undefined behaviour.
    const std::exception_ptr noId = test::failureOf(dao->updateBoard(BoardsCompanion{.name = "x"}));
    ASSERT_TRUE(noId);
    EXPECT_THROW(std::rethrow_exception(noId), std::invalid_argument);

    // A name of 201 characters is refused by the record check, so the row keeps its old name, as
    // verified below.
    const std::exception_ptr tooLong =
        test::failureOf(dao->updateBoard(BoardsCompanion{.id = "b1", .name = QString(201, QLatin1Char('n'))}));
    ASSERT_TRUE(tooLong);
    EXPECT_THROW(std::rethrow_exception(tooLong), InvalidDataException);
    // The insert record lacks createdAt and updatedAt and is refused, so no "b2" row may appear in
    // the column check at the end.
    EXPECT_THROW(await(dao->insertBoard(BoardsCompanion{.id = "b2", .name = "x"})), InvalidDataException);
    EXPECT_EQ(row("b1").name, "Board b1");
    EXPECT_THAT(column(QStringLiteral("boards")), ElementsAre("b1"));
}

TEST_F(BoardDaoTest, SoftDeleteStampsDeletionAndUpdateWithNow)
{
    addBoard({.id = "b1", .updatedAt = atSecond(T)});
    // The clock is read before and after the call, in whole seconds, and the stamp must lie
    // between the two readings. An exact expected time would fail whenever a second passes in
    // between.
    const std::int64_t before = DateTime::now().secondsSinceEpoch();
    EXPECT_EQ(await(dao->softDeleteBoard(QStringLiteral("b1"))), 1);
    const std::int64_t after = DateTime::now().secondsSinceEpoch();
    const Board deleted = row("b1");
    ASSERT_TRUE(deleted.deletedAt);
    // One time goes into both columns. Two separate clock readings could differ.
    EXPECT_EQ(*deleted.deletedAt, deleted.updatedAt);
    EXPECT_GE(deleted.updatedAt.secondsSinceEpoch(), before);
    EXPECT_LE(deleted.updatedAt.secondsSinceEpoch(), after);
    EXPECT_EQ(await(dao->softDeleteBoard(QStringLiteral("b1"))), 1); // whatever its state
    EXPECT_EQ(await(dao->softDeleteBoard(QStringLiteral("missing"))), 0);
}

TEST_F(BoardDaoTest, MarkingSyncedStampsOnlyUnstampedNonTemplates)
{
    addBoards({
        {.id = "loose"},
        {.id = "tpl", .isTemplate = true},
        {.id = "other", .account = "B"},
    });
    // Account A is offered to all three rows, but only "loose" takes it: the template stays
    // unstamped and "other" keeps B.
    for (const char *id : {"loose", "tpl", "other"})
        await(dao->markBoardSynced(QString::fromLatin1(id), atSecond(T + 50), QStringLiteral("A")));
    EXPECT_EQ(row("loose").accountUserId, "A");
    EXPECT_FALSE(row("tpl").accountUserId);
    EXPECT_EQ(row("other").accountUserId, "B");
    // The sync stamp is written on every row whether or not it took the account. updatedAt has to
    // stay at the default, or marking a board synced would itself count as a change.
    for (const char *id : {"loose", "tpl", "other"}) {
        EXPECT_EQ(row(QString::fromLatin1(id)).lastSyncedAt, atSecond(T + 50)) << id;
        EXPECT_EQ(row(QString::fromLatin1(id)).updatedAt, atSecond(1'700'000'000)) << id;
    }

    addBoard({.id = "no-account"});
    // Without an account only the sync stamp is set, and the board remains unstamped.
    await(dao->markBoardSynced(QStringLiteral("no-account"), atSecond(T)));
    EXPECT_FALSE(row("no-account").accountUserId);
}

TEST_F(BoardDaoTest, ClaimingStampsLooseOwnBoardsOnly)
{
    // The first three rows are the ones to claim. Each of the others breaks one condition: already
    // stamped, a mirror, locked, or a pack.
    addBoards({
        {.id = "loose"},
        {.id = "loose-deleted", .deletedAt = atSecond(T)},
        {.id = "loose-template", .isTemplate = true},
        {.id = "stamped", .account = "B"},
        {.id = "mirror", .role = "received"},
        {.id = "locked", .isLocked = true},
        {.id = "pack", .description = "kivoru_pack"},
    });
    // The count includes the deleted board and the template. Claiming therefore differs from
    // markBoardSynced, which leaves templates unstamped.
    EXPECT_EQ(await(dao->claimLooseBoards(QStringLiteral("A"))), 3);
    for (const char *id : {"loose", "loose-deleted", "loose-template"})
        EXPECT_EQ(row(QString::fromLatin1(id)).accountUserId, "A") << id;
    EXPECT_EQ(row("stamped").accountUserId, "B");
    for (const char *id : {"mirror", "locked", "pack"})
        EXPECT_FALSE(row(QString::fromLatin1(id)).accountUserId) << id;
}

TEST_F(BoardDaoTest, RestampingTouchesMirrorsOnlyAndNothingElse)
{
    addBoards({{.id = "own"},
               {.id = "mirror", .account = "A", .role = "managed", .counterpart = "p1", .updatedAt = atSecond(T)}});
    // "own" has no role, so the call matches no row, returns 0 and cannot turn an own board into a
    // mirror.
    EXPECT_EQ(await(dao->restampMirror(QStringLiteral("own"), QStringLiteral("A"), QStringLiteral("e@x"),
                                       QStringLiteral("p2"), QStringLiteral("received"))),
              0);
    EXPECT_FALSE(row("own").remoteRole);
    EXPECT_FALSE(row("own").accountUserId);

    // The empty counterpart id is written as given and clears the stored "p1"; it does not mean
    // "keep the old value".
    EXPECT_EQ(await(dao->restampMirror(QStringLiteral("mirror"), QStringLiteral("B"), QStringLiteral("e@x"),
                                       std::nullopt, QStringLiteral("received"))),
              1);
    const Board mirror = row("mirror");
    EXPECT_EQ(mirror.accountUserId, "B");
    EXPECT_EQ(mirror.remoteCounterpartEmail, "e@x");
    EXPECT_FALSE(mirror.remoteCounterpartUserId);
    EXPECT_EQ(mirror.remoteRole, "received");
    // Restamping is not an edit of the board, so updatedAt stays at T.
    EXPECT_EQ(mirror.updatedAt, atSecond(T));
}

TEST_F(BoardDaoTest, ReorderWritesOnlyTheBoardsWhoseOrderChanged)
{
    addBoards({{.id = "a", .sortOrder = 1, .updatedAt = atSecond(T)},
               {.id = "b", .sortOrder = 2, .updatedAt = atSecond(T)},
               {.id = "c", .sortOrder = 3, .updatedAt = atSecond(T)}});

    // The orders equal the stored ones, so no row is written and no updatedAt moves. A needless
    // write would make the boards dirty.
    await(dao->updateBoardOrders({"a", "b", "c"}, {1, 2, 3}));
    for (const char *id : {"a", "b", "c"})
        EXPECT_EQ(row(QString::fromLatin1(id)).updatedAt, atSecond(T)) << id;

    const std::int64_t before = DateTime::now().secondsSinceEpoch();
    // Ids and orders pair up by position: a goes from 1 to 3 and c from 3 to 1, while b keeps 2
    // and is not touched. The unknown id is skipped and creates no row.
    await(dao->updateBoardOrders({"a", "b", "c", "missing"}, {3, 2, 1, 7}));
    EXPECT_EQ(row("a").sortOrder, 3);
    EXPECT_EQ(row("c").sortOrder, 1);
    EXPECT_GE(row("a").updatedAt.secondsSinceEpoch(), before);
    EXPECT_GE(row("c").updatedAt.secondsSinceEpoch(), before);
    EXPECT_EQ(row("b").updatedAt, atSecond(T));
    EXPECT_THAT(column(QStringLiteral("boards")), ElementsAre("a", "b", "c"));

    // Too few orders: refused, nothing written.
    EXPECT_THROW(await(dao->updateBoardOrders({"a", "b"}, {9})), std::invalid_argument);
    // "a" would have been given 9; it still holds 3, so the lengths are checked before anything is
    // written.
    EXPECT_EQ(row("a").sortOrder, 3);
}

// ---- Purges ----

class BoardPurgeTest : public test::BoardStoreTest {
protected:
    // Every board gets one live tile, one deleted tile and one undo entry, named after it.
    void addBoardsWithChildren(const std::vector<BoardSpec> &specs)
    {
        for (const BoardSpec &spec : specs) {
            // The board goes in before the rows that refer to it by board_id.
            addBoard(spec);
            addTile(spec.id + QStringLiteral("/t1"), spec.id);
            // The last argument is the deletion time, so this tile is soft-deleted; purges have to
            // remove such tiles as well.
            addTile(spec.id + QStringLiteral("/t2"), spec.id, 1, T);
            addUndoEntry(spec.id + QStringLiteral("/u"), spec.id);
        }
    }
    // The boards left, and whether every remaining tile and undo entry belongs to one of them
    // with both tiles and the entry of each still there.
    std::vector<std::string> remainingBoards()
    {
        const std::vector<std::string> boards = column(QStringLiteral("boards"));
        std::vector<std::string> expectedTiles;
        std::vector<std::string> expectedUndo;
        // The expected children are derived from the boards still stored. A tile left behind by a
        // purged board, or one lost from a kept board, makes the comparisons fail.
        for (const std::string &id : boards) {
            expectedTiles.push_back(id + "/t1");
            expectedTiles.push_back(id + "/t2");
            expectedUndo.push_back(id + "/u");
        }
        // Sorted boards do not give sorted children: "own" comes before "own-loose", but
        // "own-loose/t1" comes before "own/t1" because '-' sorts before '/'.
        std::sort(expectedTiles.begin(), expectedTiles.end());
        std::sort(expectedUndo.begin(), expectedUndo.end());
        EXPECT_EQ(column(QStringLiteral("tiles")), expectedTiles);
        EXPECT_EQ(column(QStringLiteral("undo_entries")), expectedUndo);
        return boards;
    }
};

TEST_F(BoardPurgeTest, HardPurgeRemovesTheBoardWithItsTilesAndUndoEntries)
{
    addBoardsWithChildren(
        {{.id = "keep"}, {.id = "gone", .account = "B", .role = "received", .deletedAt = atSecond(T)}});
    // The hard purge goes by id alone; the row's stamp, role and deleted state do not hold it
    // back.
    await(dao->purgeBoardHard(QStringLiteral("gone")));
    EXPECT_THAT(remainingBoards(), ElementsAre("keep"));
}

TEST_F(BoardPurgeTest, UnstampedOnceSyncedMirrorsGoAndEverythingElseStays)
{
    const auto synced = std::optional<DateTime>(atSecond(T));
    // The first two rows meet all conditions: received or managed, no account stamp, and a sync
    // stamp. Being deleted makes no difference. Each of the others fails one condition, which the
    // ids name.
    addBoardsWithChildren({
        {.id = "received-loose", .role = "received", .lastSyncedAt = synced},
        {.id = "managed-loose-deleted",
         .role = "managed",
         .counterpart = "p1",
         .deletedAt = atSecond(T),
         .lastSyncedAt = synced},
        {.id = "builtin-loose", .role = "builtin", .lastSyncedAt = synced},
        {.id = "received-stamped", .account = "A", .role = "received", .lastSyncedAt = synced},
        {.id = "received-never-synced", .role = "received"},
        {.id = "own-loose", .lastSyncedAt = synced},
    });
    await(dao->purgeUnstampedMirrors());
    EXPECT_THAT(remainingBoards(),
                ElementsAre("builtin-loose", "own-loose", "received-never-synced", "received-stamped"));
}

TEST_F(BoardPurgeTest, LegacyPackPurgeTakesNeverSyncedOwnPacksOnly)
{
    // Only the first two go: own boards with the pack description and no sync stamp, deleted or
    // not. A sync stamp, a role or a missing pack description keeps the others.
    addBoardsWithChildren({
        {.id = "pack-old", .description = "kivoru_pack"},
        {.id = "pack-old-deleted", .description = "kivoru_pack", .deletedAt = atSecond(T)},
        {.id = "pack-synced", .description = "kivoru_pack", .lastSyncedAt = atSecond(T)},
        {.id = "pack-mirror", .role = "received", .description = "kivoru_pack"},
        {.id = "own"},
    });
    await(dao->purgeLegacyPackBoards());
    EXPECT_THAT(remainingBoards(), ElementsAre("own", "pack-mirror", "pack-synced"));
}

TEST_F(BoardPurgeTest, APurgeWithNothingToRemoveWritesNothing)
{
    addBoardsWithChildren({{.id = "own"}});
    test::Recorder<Rows> watched(dao->watchAllBoards());
    ASSERT_TRUE(watched.waitForValues(1));

    // None of the next three calls has anything to do: "own" is neither a mirror nor a pack, and
    // its sort order is already the default 0.
    await(dao->purgeUnstampedMirrors());
    await(dao->purgeLegacyPackBoards());
    await(dao->updateBoardOrders({"own"}, {0}));
    await(dao->softDeleteBoard(QStringLiteral("own")));
    ASSERT_TRUE(watched.waitForValues(2));
    // Lets any further delivery arrive before the count is taken, so that a surplus one would be
    // noticed.
    test::processPendingEvents();
    // Only the soft delete woke the watch.
    EXPECT_EQ(watched.values.size(), 2u);
    EXPECT_THAT(watched.last(), IsEmpty());
}

} // namespace
} // namespace kivoru
