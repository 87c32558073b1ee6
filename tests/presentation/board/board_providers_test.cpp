#include "presentation/board/board_providers.h"

#include "data/database/database_test_helpers.h"
#include "data/providers/database_providers.h"
#include "data/providers/inspect_providers.h"
#include "data/providers/repository_providers.h"
#include "data/repositories/board_repository_impl.h"
#include "data/repositories/tile_repository_impl.h"
#include "data/services/task_result.h"
#include "support/event_loop.h"
#include "support/scoped_data_directory.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {
namespace {

using test::await;
using test::processPendingEvents;
using test::resultOf;
using test::runTask;
using test::ScopedDataDirectory;
using test::waitUntil;

// The stream as it is, counting its listeners while they listen.
template <typename T> Stream<T> counted(Stream<T> source, std::shared_ptr<int> open)
{
    return Stream<T>([source, open](const StreamSink<T> &sink) {
        ++*open;
        auto upstream = std::make_shared<Subscription>(source.listen(
            [sink](const T &value) { sink.add(value); },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }, [sink] { sink.close(); }));
        sink.onPause([upstream] { upstream->pause(); });
        sink.onResume([upstream] { upstream->resume(); });
        sink.onCancel([upstream, open] {
            --*open;
            upstream->cancel();
        });
    });
}

// The repositories of the user's store, counting the open change streams of single boards.
class CountingBoardRepository : public BoardRepositoryImpl {
public:
    CountingBoardRepository(std::shared_ptr<BoardDao> boards, std::shared_ptr<TileDao> tiles, std::shared_ptr<int> open)
        : BoardRepositoryImpl(std::move(boards), std::move(tiles)), m_open(std::move(open))
    {
    }
    Stream<BoardEntityPtr> watchBoardById(const QString &id) override
    {
        return counted(BoardRepositoryImpl::watchBoardById(id), m_open);
    }

private:
    std::shared_ptr<int> m_open;
};

class CountingTileRepository : public TileRepositoryImpl {
public:
    CountingTileRepository(std::shared_ptr<TileDao> tiles, std::shared_ptr<int> open)
        : TileRepositoryImpl(std::move(tiles)), m_open(std::move(open))
    {
    }
    Stream<std::vector<TileEntityPtr>> watchTilesForBoard(const QString &boardId) override
    {
        return counted(TileRepositoryImpl::watchTilesForBoard(boardId), m_open);
    }

private:
    std::shared_ptr<int> m_open;
};

QString boardId(int i)
{
    return QStringLiteral("board-%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Boards board-000 ... with one word tile each ("tile-<board>"), and board-000 linking to
// board-001, which is locked.
void addBoards(AppDatabase &database, int count)
{
    await(database.transaction([count](DatabaseSession &session) {
        for (int i = 0; i < count; ++i) {
            const QString id = boardId(i);
            session.execute(QStringLiteral("INSERT INTO boards (id, name, is_locked, created_at, updated_at) "
                                           "VALUES (?, ?, ?, 1, 1)"),
                            {id, QStringLiteral("Board %1").arg(i), std::int64_t(i == 1 ? 1 : 0)});
            session.execute(QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, "
                                           "image_source, image_path, created_at, updated_at) "
                                           "VALUES (?, ?, ?, 'noun', 'custom', ?, 1, 1)"),
                            {QStringLiteral("tile-") + id, id, QStringLiteral("מילה %1").arg(i),
                             QStringLiteral("media/images/") + id + QStringLiteral(".png")});
        }
        session.execute(QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, tile_action, "
                                       "navigation_board_id, created_at, updated_at) "
                                       "VALUES ('link', ?, 'עוד', 'noun', 'navigate', ?, 1, 1)"),
                        {boardId(0), boardId(1)});
    }));
}

// What a board screen holds while it shows a board: its record and its tiles, watched.
struct ScreenWatch {
    ProviderSubscription board;
    ProviderSubscription tiles;
};

ScreenWatch watchBoard(ProviderContainer &container, BoardMode mode, const QString &id)
{
    const auto ignore = [](const auto &, const auto &) {};
    ScreenWatch screen{container.listen(boardProviderFor(mode, id), ignore),
                       container.listen(boardTilesProviderFor(mode, id), ignore)};
    EXPECT_TRUE(waitUntil([&] {
        return container.read(boardProviderFor(mode, id)).hasValue() &&
               container.read(boardTilesProviderFor(mode, id)).hasValue();
    })) << id.toStdString();
    return screen;
}

std::optional<QString> nameOf(ProviderContainer &container, const QString &id)
{
    const std::optional<BoardEntityPtr> board = container.read(boardProvider(id)).value();
    if (!board || !*board)
        return std::nullopt;
    return (*board)->name;
}

int openEntries(ProviderContainer &container, int boards)
{
    int open = 0;
    for (int i = 0; i < boards; ++i)
        open += container.exists(boardProvider(boardId(i))) ? 1 : 0;
    return open;
}

class BoardEntriesTest : public testing::Test {
protected:
    void rename(int board, const QString &name)
    {
        auto repository = container.read(boardRepositoryProvider);
        const BoardEntityPtr current = resultOf(repository->getBoardById(boardId(board)));
        ASSERT_TRUE(current);
        runTask(repository->updateBoard(current->copyWith(BoardEntityChanges{.name = name})));
    }

    ScopedDataDirectory dataDirectory;
    std::shared_ptr<int> openBoardStreams = std::make_shared<int>(0);
    std::shared_ptr<int> openTileStreams = std::make_shared<int>(0);
    ProviderContainer container{{
        boardRepositoryProvider.overrideWith([open = openBoardStreams](Ref &ref) -> std::shared_ptr<BoardRepository> {
            return std::make_shared<CountingBoardRepository>(ref.watch(boardDaoProvider), ref.watch(tileDaoProvider),
                                                             open);
        }),
        tileRepositoryProvider.overrideWith([open = openTileStreams](Ref &ref) -> std::shared_ptr<TileRepository> {
            return std::make_shared<CountingTileRepository>(ref.watch(tileDaoProvider), open);
        }),
    }};
};

TEST_F(BoardEntriesTest, VisitingAHundredBoardsLeavesABoundedNumberOfStreamsOpen)
{
    addBoards(*container.read(databaseProvider), 100);
    for (int i = 0; i < 100; ++i) {
        const ScreenWatch screen = watchBoard(container, BoardMode::normal, boardId(i));
        EXPECT_EQ(nameOf(container, boardId(i)), QStringLiteral("Board %1").arg(i));
        processPendingEvents();
    }
    processPendingEvents();
    EXPECT_EQ(*openBoardStreams, int(kBoardEntriesKeptIdle));
    EXPECT_EQ(*openTileStreams, int(kBoardEntriesKeptIdle));
    EXPECT_EQ(openEntries(container, 100), int(kBoardEntriesKeptIdle));
    EXPECT_TRUE(container.exists(boardProvider(boardId(99))));
    EXPECT_FALSE(container.exists(boardProvider(boardId(0))));

    // A board that was let go reads its record again, as it is now.
    rename(0, QStringLiteral("Renamed while closed"));
    {
        const ScreenWatch again = watchBoard(container, BoardMode::normal, boardId(0));
        EXPECT_EQ(nameOf(container, boardId(0)), QStringLiteral("Renamed while closed"));
    }
    // One that is still open follows the store.
    rename(99, QStringLiteral("Renamed while open"));
    EXPECT_TRUE(waitUntil([&] { return nameOf(container, boardId(99)) == QStringLiteral("Renamed while open"); }));
    processPendingEvents();
    EXPECT_EQ(*openBoardStreams, int(kBoardEntriesKeptIdle));
}

TEST_F(BoardEntriesTest, BoardsOnTheNavigationStackAndOnScreenStayOpen)
{
    addBoards(*container.read(databaseProvider), 40);
    const std::shared_ptr<BoardNavigationStackNotifier> stack = container.read(boardNavigationStackProvider.notifier());
    for (int i = 0; i < 2; ++i) {
        // A link leads on from this board: it goes on the stack.
        const ScreenWatch screen = watchBoard(container, BoardMode::normal, boardId(i));
        stack->push(boardId(i));
    }
    const ScreenWatch shown = watchBoard(container, BoardMode::normal, boardId(2));
    for (int i = 3; i < 40; ++i) {
        const ScreenWatch screen = watchBoard(container, BoardMode::normal, boardId(i));
        processPendingEvents();
    }
    processPendingEvents();
    EXPECT_TRUE(container.exists(boardProvider(boardId(0))));
    EXPECT_TRUE(container.exists(boardTilesProvider(boardId(1))));
    EXPECT_TRUE(container.exists(boardProvider(boardId(2))));
    EXPECT_EQ(*openBoardStreams, int(kBoardEntriesKeptIdle) + 3);
    EXPECT_EQ(*openTileStreams, int(kBoardEntriesKeptIdle) + 3);

    rename(0, QStringLiteral("Renamed on the stack"));
    EXPECT_TRUE(waitUntil([&] { return nameOf(container, boardId(0)) == QStringLiteral("Renamed on the stack"); }));

    // Off the stack, an entry is one of the idle ones: the oldest idle one makes room.
    EXPECT_EQ(stack->pop(), boardId(1));
    processPendingEvents();
    EXPECT_TRUE(container.exists(boardProvider(boardId(1))));
    EXPECT_EQ(*openBoardStreams, int(kBoardEntriesKeptIdle) + 2);
    stack->clear();
    processPendingEvents();
    EXPECT_EQ(*openBoardStreams, int(kBoardEntriesKeptIdle) + 1);
    EXPECT_EQ(*openTileStreams, int(kBoardEntriesKeptIdle) + 1);
}

TEST_F(BoardEntriesTest, AFirstReadIsLoadingAndADeletedBoardReadsAsNone)
{
    addBoards(*container.read(databaseProvider), 2);
    EXPECT_TRUE(container.read(boardProvider(boardId(0))).isLoading());
    EXPECT_TRUE(container.read(boardTilesProvider(boardId(0))).isLoading());
    ASSERT_TRUE(waitUntil([&] { return nameOf(container, boardId(0)).has_value(); }));
    // The tiles come on a stream of their own, which may deliver after the board's.
    ASSERT_TRUE(waitUntil([&] { return container.read(boardTilesProvider(boardId(0))).hasValue(); }));
    EXPECT_EQ(container.read(boardTilesProvider(boardId(0))).valueOr({}).size(), 2u);

    runTask(container.read(boardRepositoryProvider)->deleteBoard(boardId(0)));
    ASSERT_TRUE(waitUntil([&] {
        const AsyncValue<BoardEntityPtr> board = container.read(boardProvider(boardId(0)));
        return board.hasValue() && !*board.value();
    }));
    EXPECT_FALSE(container.read(boardProvider(boardId(0))).hasError());
}

TEST_F(BoardEntriesTest, TheReadingLineFollowsTileEditsAndKeepsTheEntryOfADeletedTile)
{
    addBoards(*container.read(databaseProvider), 1);
    const QString board = boardId(0);
    const std::shared_ptr<ReadingLineNotifier> line = container.read(readingLineProvider.notifier());
    // As the board screen does: every new tile list refreshes the reading line.
    ProviderSubscription refreshing = container.listen(
        boardTilesProvider(board),
        [line](const auto &, const AsyncValue<BoardTiles> &tiles) {
            if (tiles.hasValue())
                line->refreshFromTiles(*tiles.value());
        },
        true);
    ASSERT_TRUE(waitUntil([&] { return container.read(boardTilesProvider(board)).hasValue(); }));
    const TileEntityPtr word =
        resultOf(container.read(tileRepositoryProvider)->getTileById(QStringLiteral("tile-") + board));
    ASSERT_TRUE(word);
    line->addWord(word);
    line->addSpace();

    TileEntity edited = *word;
    edited.imagePath = QStringLiteral("media/images/new.png");
    runTask(container.read(tileRepositoryProvider)->updateTile(edited));
    ASSERT_TRUE(waitUntil([&] {
        return container.read(readingLineProvider).front()->imagePath == QStringLiteral("media/images/new.png");
    }));
    EXPECT_TRUE(line->hasTrailingSpace());

    runTask(container.read(tileRepositoryProvider)->deleteTile(word->id));
    ASSERT_TRUE(waitUntil([&] { return container.read(boardTilesProvider(board)).valueOr({}).size() == 1u; }));
    ASSERT_EQ(container.read(readingLineProvider).size(), 1u);
    EXPECT_EQ(container.read(readingLineProvider).front()->imagePath, QStringLiteral("media/images/new.png"));
}

TEST(BoardStateHoldersTest, TheApplicationWideHoldersKeepTheirStateWhenNothingWatchesThem)
{
    ProviderContainer container;
    container.read(readingLineProvider.notifier())->addLetter(QStringLiteral("א"));
    container.read(selectedReadingLineIndexProvider.notifier())->setState(0);
    container.read(boardNavigationStackProvider.notifier())->push(QStringLiteral("a"));
    container.read(pendingReturnBoardIdProvider.notifier())->setState(QStringLiteral("a"));
    container.read(dynamicRowProvider.notifier())->markVisible();
    processPendingEvents();
    EXPECT_EQ(container.read(readingLineProvider).size(), 1u);
    EXPECT_EQ(container.read(selectedReadingLineIndexProvider), 0);
    EXPECT_EQ(container.read(boardNavigationStackProvider), std::vector<QString>{QStringLiteral("a")});
    EXPECT_EQ(container.read(pendingReturnBoardIdProvider), QStringLiteral("a"));
    EXPECT_TRUE(container.read(dynamicRowProvider).visible);
}

// Everything a board screen reads while it shows a board, follows a link, checks the linked
// board, loads the band from it and goes back.
void browse(ProviderContainer &container, BoardMode mode)
{
    const QString first = boardId(0);
    const QString linked = boardId(1);
    {
        const ScreenWatch screen = watchBoard(container, mode, first);
        ASSERT_TRUE(resultOf(container.read(boardRepositoryProviderFor(mode))->getBoardById(linked)));
        container.read(boardNavigationStackProvider.notifier())->push(first);
        container.read(boardProviderFor(mode, linked)); // the keyboard check reads without waiting
    }
    const ScreenWatch screen = watchBoard(container, mode, linked);
    EXPECT_TRUE((*container.read(boardProviderFor(mode, linked)).value())->isLocked);
    const BoardTiles tiles = resultOf(container.read(boardTilesProviderFor(mode, linked).future()));
    container.read(dynamicRowProvider.notifier())->fillFromBoard(tiles, 4);
    EXPECT_EQ(container.read(dynamicRowProvider).tiles.size(), 1u);
    EXPECT_EQ(resultOf(container.read(tileRepositoryProviderFor(mode))->getTilesForBoard(linked)).size(), 1u);
    EXPECT_EQ(container.read(boardNavigationStackProvider.notifier())->pop(), first);
    processPendingEvents();
}

TEST(BoardModeTest, EachModeReadsOnlyItsOwnStore)
{
    struct Case {
        const char *what;
        BoardMode mode;
        const Provider<std::shared_ptr<AppDatabase>> *shown;
        const Provider<std::shared_ptr<AppDatabase>> *untouched;
        const char *untouchedFile;
    };
    const std::vector<Case> cases = {
        {"inspect mode never reaches the user's store", BoardMode::inspect, &inspectDatabaseProvider, &databaseProvider,
         userDatabaseFileName},
        {"normal mode never reaches the inspection store", BoardMode::normal, &databaseProvider,
         &inspectDatabaseProvider, inspectDatabaseFileName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedDataDirectory dataDirectory;
        ProviderContainer container;
        addBoards(*container.read(*c.shown), 2);
        browse(container, c.mode);
        EXPECT_FALSE(container.exists(*c.untouched)) << "no database object, so no statement";
        EXPECT_FALSE(QFileInfo::exists(dataDirectory.path() + QLatin1Char('/') + QLatin1String(c.untouchedFile)));
        EXPECT_TRUE(container.read(*c.shown)->state() == DatabaseState::open);
    }
}

} // namespace
} // namespace kivoru
