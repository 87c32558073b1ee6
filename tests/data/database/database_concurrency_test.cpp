// The store under concurrent use: the two lanes, completions, notices and shared watches.

#include "core/thread_handoff.h"
#include "data/database/database_worker.h"
#include "data/database/tile_dao.h"
#include "data/database/unit_of_work.h"
#include "data/database/watch_query.h"

#include "board_store_fixture.h"
#include "lane_block.h"

#include <QCoro/QCoroFuture>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace kivoru {
namespace {

using test::await;
using test::LaneBlock;
using test::Recorder;
using TileRows = std::vector<Tile>;

TilesCompanion tileRecord(const QString &id, const QString &boardId, std::int64_t sortOrder = 0)
{
    TilesCompanion record = TilesCompanion::insert({.id = id,
                                                    .boardId = boardId,
                                                    .wordHebrew = QStringLiteral("w"),
                                                    .wordCategory = QStringLiteral("noun"),
                                                    .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                                    .updatedAt = DateTime::fromSecondsSinceEpoch(1)});
    record.sortOrder = sortOrder;
    return record;
}

class DatabaseConcurrencyTest : public test::BoardStoreTest {
protected:
    void SetUp() override
    {
        BoardStoreTest::SetUp();
        tiles = std::make_unique<TileDao>(*db);
        addBoards({{.id = QStringLiteral("a")}, {.id = QStringLiteral("b")}});
    }
    void TearDown() override
    {
        tiles.reset();
        BoardStoreTest::TearDown();
    }
    std::uint64_t readsRun() const { return db->connection().readsRun(); }

    std::unique_ptr<TileDao> tiles;
};

// Futures used to get continuations attached after their work was posted; under load that
// raced the worker finishing them. Thousands of works with completions, from two lanes.
TEST_F(DatabaseConcurrencyTest, ThousandsOfQueuedWorksAllCompleteUnderLoad)
{
    await(tiles->insertTile(tileRecord(QStringLiteral("t"), QStringLiteral("a"))));
    Recorder<TileRows> watched(tiles->watchTilesForBoard(QStringLiteral("a")));
    ASSERT_TRUE(watched.waitForValues(1));

    // Load on the other cores while the store works.
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < 2; ++i)
        load.emplace_back([&stop] {
            volatile std::uint64_t spin = 0;
            while (!stop.load())
                spin = spin + 1;
        });

    constexpr int rounds = 1500;
    std::vector<QFuture<void>> writes;
    std::vector<QFuture<std::optional<Tile>>> reads;
    std::atomic<int> completions{0};
    for (int i = 0; i < rounds; ++i) {
        writes.push_back(tiles->softDeleteTile(QStringLiteral("t")));
        writes.push_back(tiles->touchParentBoard(QStringLiteral("a")));
        reads.push_back(tiles->getTileById(QStringLiteral("t")));
        db->connection().submit(
            i % 2 ? DatabaseLane::read : DatabaseLane::write, [](DatabaseSession &) {},
            [&completions](std::exception_ptr failure) {
                if (!failure)
                    ++completions;
            });
    }
    for (auto &future : writes)
        await(future);
    // Reads do not wait for the queued writes: each sees the tile live or deleted.
    for (auto &future : reads)
        EXPECT_NO_THROW(await(future));
    stop = true;
    for (auto &thread : load)
        thread.join();

    EXPECT_TRUE(test::waitUntil([&] { return completions.load() == rounds; }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return watched.values.back().empty(); }, 10000));
    EXPECT_TRUE(watched.errors.empty());
}

TEST_F(DatabaseConcurrencyTest, AWorkerStoppedFromItsOwnJobRefusesLaterWorkAndIsJoinedLater)
{
    DatabaseWorker worker;
    std::promise<bool> refusedInside;
    std::atomic<int> ran{0};
    ASSERT_TRUE(worker.post([&] {
        worker.stop([&] { ++ran; });
        refusedInside.set_value(!worker.post([] {}));
    }));
    EXPECT_TRUE(refusedInside.get_future().get());
    EXPECT_FALSE(worker.post([] {}));
    worker.stop(); // joins: the last job has run by then
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(DatabaseConcurrencyTest, ReadsDoNotWaitBehindQueuedWrites)
{
    await(dao->getBoardById(QStringLiteral("a"))); // the store is open
    ASSERT_TRUE(db->connection().hasReadLane());

    LaneBlock block(*db);
    QFuture<int> queuedWrite = db->execute(QStringLiteral("UPDATE boards SET name = 'later' WHERE id = 'a'"));
    const auto read = dao->getBoardById(QStringLiteral("a"));
    EXPECT_TRUE(test::waitUntil([&] { return read.isFinished(); }, 5000));
    markHandoffReceived();
    // A read sees what was committed, not the write still queued.
    ASSERT_TRUE(read.isFinished() && read.result().has_value());
    EXPECT_EQ(read.result()->name, "Board a");
    EXPECT_TRUE(block.release());
    queuedWrite.waitForFinished();
}

TEST_F(DatabaseConcurrencyTest, AQueuedWorkWhoseFutureWasCancelledDoesNotRun)
{
    await(dao->getBoardById(QStringLiteral("a")));
    QFuture<int> cancelled;
    {
        LaneBlock block(*db);
        cancelled = db->execute(QStringLiteral("UPDATE boards SET name = 'dropped' WHERE id = 'a'"));
        cancelled.cancel();
    }
    EXPECT_TRUE(test::waitUntil([&] { return cancelled.isFinished(); }, 5000));
    EXPECT_EQ(await(dao->getBoardById(QStringLiteral("a")))->name, "Board a");
}

TEST_F(DatabaseConcurrencyTest, TheSameWriteTwiceIsReportedTwice)
{
    // Change tracking learns the written tables when a statement is prepared: a cache of
    // prepared statements would hide the second write.
    await(dao->getBoardById(QStringLiteral("a")));
    std::vector<QSet<QString>> notices;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated,
                     [&](const QSet<QString> &tables) { notices.push_back(tables); });
    for (int i = 0; i < 2; ++i)
        await(db->execute(QStringLiteral("UPDATE boards SET name = ? WHERE id = 'a'"), {QStringLiteral("n")}));
    EXPECT_EQ(notices, (std::vector<QSet<QString>>(2, {QStringLiteral("boards")})));
}

TEST_F(DatabaseConcurrencyTest, ABoardsTileWatchRunsOnlyForWritesThatMayChangeItsTiles)
{
    Recorder<TileRows> watched(tiles->watchTilesForBoard(QStringLiteral("a")));
    ASSERT_TRUE(watched.waitForValues(1));
    const std::uint64_t before = readsRun();

    struct Step {
        const char *what;
        std::function<void()> write;
        bool runs;
    };
    const Step steps[] = {
        {"a tile of another board", [&] { await(tiles->insertTile(tileRecord("x", "b"))); }, false},
        {"another board's tile deleted", [&] { await(tiles->softDeleteTile(QStringLiteral("x"))); }, false},
        {"another board stamped", [&] { await(tiles->touchParentBoard(QStringLiteral("b"))); }, false},
        {"a tile of this board", [&] { await(tiles->insertTile(tileRecord("y", "a"))); }, true},
        {"a tile moved here",
         [&] {
             TilesCompanion moved;
             moved.id = QStringLiteral("x");
             moved.boardId = QStringLiteral("a");
             await(tiles->updateTile(moved));
         },
         true},
        {"a tile moved away",
         [&] {
             TilesCompanion moved;
             moved.id = QStringLiteral("x");
             moved.boardId = QStringLiteral("b");
             await(tiles->updateTile(moved));
         },
         true},
        {"a write that names no board", [&] { await(db->execute(QStringLiteral("UPDATE tiles SET sort_order = 0"))); },
         true},
        {"the other board purged", [&] { await(dao->purgeBoardHard(QStringLiteral("b"))); }, false},
    };
    std::uint64_t expected = before;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t valuesBefore = watched.values.size();
        step.write();
        // The watch hears of a write before the write's future completes, so a run it queued
        // is ahead of this probe on the read lane.
        await(dao->getBoardById(QStringLiteral("a")));
        expected += step.runs ? 2 : 1;
        EXPECT_EQ(readsRun(), expected);
        if (step.runs) {
            EXPECT_TRUE(watched.waitForValues(valuesBefore + 1));
        }
        test::processPendingEvents();
        EXPECT_EQ(watched.values.size(), valuesBefore + (step.runs ? 1 : 0));
    }
    EXPECT_EQ(watched.values.back().size(), 1u);
}

TEST_F(DatabaseConcurrencyTest, ListenersOfOneQueryShareItsRuns)
{
    std::vector<std::unique_ptr<Recorder<TileRows>>> listeners;
    for (int i = 0; i < 4; ++i) {
        listeners.push_back(std::make_unique<Recorder<TileRows>>(tiles->watchTilesForBoard(QStringLiteral("a"))));
        ASSERT_TRUE(listeners.back()->waitForValues(1));
    }
    const std::uint64_t before = readsRun();
    await(tiles->insertTile(tileRecord("t", "a")));
    for (auto &listener : listeners) {
        ASSERT_TRUE(listener->waitForValues(2));
        EXPECT_EQ(listener->last().size(), 1u);
    }
    test::processPendingEvents();
    EXPECT_EQ(readsRun() - before, 1u);

    // A listener that comes later gets the last result without a run of its own.
    Recorder<TileRows> late(tiles->watchTilesForBoard(QStringLiteral("a")));
    ASSERT_TRUE(late.waitForValues(1));
    EXPECT_EQ(late.last().size(), 1u);
    EXPECT_EQ(readsRun() - before, 1u);
}

TEST_F(DatabaseConcurrencyTest, ABatchOfTileUpdatesIsOneCommitAndOneList)
{
    std::vector<TilesCompanion> records;
    for (int i = 0; i < 120; ++i)
        records.push_back(tileRecord(QStringLiteral("t%1").arg(i), QStringLiteral("a"), i));
    await(unitOfWork(*db, [records](UnitOfWork &work) {
        for (const TilesCompanion &record : records)
            work.tiles.insert(record);
    }));
    Recorder<TileRows> watched(tiles->watchTilesForBoard(QStringLiteral("a")));
    ASSERT_TRUE(watched.waitForValues(1));
    int notices = 0;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated, [&] { ++notices; });

    // The reorder: every tile takes the opposite place.
    std::vector<TilesCompanion> reorder;
    for (int i = 0; i < 120; ++i) {
        TilesCompanion record;
        record.id = QStringLiteral("t%1").arg(i);
        record.boardId = QStringLiteral("a");
        record.sortOrder = std::int64_t{119 - i};
        reorder.push_back(record);
    }
    await(tiles->updateTiles(reorder));
    ASSERT_TRUE(watched.waitForValues(2));
    test::processPendingEvents();
    EXPECT_EQ(watched.values.size(), 2u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(watched.last().front().id, "t119");
}

TEST_F(DatabaseConcurrencyTest, AHoldMergesTheNoticesOfItsWritesIntoOne)
{
    Recorder<TileRows> watched(tiles->watchTilesForBoard(QStringLiteral("a")));
    ASSERT_TRUE(watched.waitForValues(1));
    std::vector<QSet<QString>> notices;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated,
                     [&](const QSet<QString> &tables) { notices.push_back(tables); });

    {
        NoticeHold outer = db->holdNotices();
        NoticeHold inner = db->holdNotices();
        await(tiles->insertTile(tileRecord("t1", "a")));
        await(tiles->insertTile(tileRecord("t2", "a")));
        inner.release();
        await(tiles->touchParentBoard(QStringLiteral("a")));
        test::processPendingEvents();
        EXPECT_EQ(watched.values.size(), 1u);
        EXPECT_TRUE(notices.empty());
    }
    ASSERT_TRUE(watched.waitForValues(2));
    test::processPendingEvents();
    EXPECT_EQ(watched.values.size(), 2u);
    EXPECT_EQ(watched.last().size(), 2u);
    EXPECT_EQ(notices, (std::vector<QSet<QString>>{{QStringLiteral("tiles"), QStringLiteral("boards")}}));
}

TEST_F(DatabaseConcurrencyTest, AnAbandonedRunIsDroppedAndAPausedListenerCatchesUpOnResume)
{
    Recorder<TileRows> kept(tiles->watchTilesForBoard(QStringLiteral("a")));
    ASSERT_TRUE(kept.waitForValues(1));
    kept.subscription().pause();
    await(tiles->insertTile(tileRecord("t1", "a")));
    test::processPendingEvents();
    EXPECT_EQ(kept.values.size(), 1u);
    kept.subscription().resume();
    ASSERT_TRUE(kept.waitForValues(2));
    EXPECT_EQ(kept.last().size(), 1u);
    kept.subscription().cancel();

    // A run queued behind a busy read lane whose only listener leaves never reads.
    auto reads = std::make_shared<std::atomic<int>>(0);
    {
        LaneBlock block(*db, DatabaseLane::read);
        Recorder<int> gone(
            watchQuery<int>(*db, {QStringLiteral("tiles")}, [reads](DatabaseSession &) { return ++*reads; }));
        gone.subscription().cancel();
    }
    await(dao->getBoardById(QStringLiteral("a")));
    EXPECT_EQ(reads->load(), 0);
}

TEST_F(DatabaseConcurrencyTest, AStatementThatFailsAfterAnotherCommittedKeepsThatOnesNotice)
{
    Recorder<std::optional<Board>> watched(dao->watchBoardById(QStringLiteral("a")));
    ASSERT_TRUE(watched.waitForValues(1));
    int notices = 0;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated, [&] { ++notices; });

    // Outside a transaction each statement commits on its own: the rename stands.
    EXPECT_NE(test::failureOf(db->run([](DatabaseSession &session) {
                  session.execute(QStringLiteral("UPDATE boards SET name = 'changed' WHERE id = 'a'"));
                  session.execute(QStringLiteral("UPDATE boards SET id = NULL WHERE id = 'a'"));
              })),
              nullptr);
    ASSERT_TRUE(watched.waitForValues(2));
    EXPECT_EQ(watched.last()->name, "changed");
    EXPECT_EQ(notices, 1);
}

TEST_F(DatabaseConcurrencyTest, AListenerResumingWhileANewerRunIsComingGetsOnlyThatRunsResult)
{
    Recorder<TileRows> paused(tiles->watchTilesForBoard(QStringLiteral("a")));
    Recorder<TileRows> active(tiles->watchTilesForBoard(QStringLiteral("a")));
    ASSERT_TRUE(paused.waitForValues(1));
    ASSERT_TRUE(active.waitForValues(1));

    paused.subscription().pause();
    await(tiles->insertTile(tileRecord("t1", "a"))); // delivered to the active listener only
    ASSERT_TRUE(active.waitForValues(2));
    {
        LaneBlock block(*db, DatabaseLane::read);
        await(tiles->insertTile(tileRecord("t2", "a"))); // its run waits behind the block
        // What the paused listener missed is older than the run that is coming.
        paused.subscription().resume();
        test::processPendingEvents();
    }
    ASSERT_TRUE(active.waitForValues(3));
    ASSERT_TRUE(paused.waitForValues(2));
    await(dao->getBoardById(QStringLiteral("a")));
    test::processPendingEvents();
    std::vector<std::size_t> sizes;
    for (const TileRows &rows : paused.values)
        sizes.push_back(rows.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 2}));
}

} // namespace
} // namespace kivoru
