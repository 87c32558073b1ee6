/*
 * Runs the board repository against a real test database, with an in-memory asset bundle and files
 * in the application data directory. Tests act through the repository and then read the rows back,
 * deleted ones included, to check numbering, account stamps, sync mode, tiles and media copies.
 * Some set up rows directly, through the base fixture or SQL, to reach states that the repository
 * would not produce itself. The last tests start several operations before awaiting them, or
 * destroy the repository while its operations are waiting.
 */
#include "data/repositories/board_repository_impl.h"

#include "data/database/board_store_fixture.h"
#include "data/models/tile_mapper.h"
#include "data/services/task_result.h"
#include "platform/app_directories.h"
#include "support/in_memory_asset_bundle.h"
#include "support/run_task.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

#include <gtest/gtest.h>

namespace kivoru::test {
namespace {

// Turns the outcome into text, with a marker for success, so that refusals and accepted calls can
// be compared in the same way.
QString messageOfTask(QCoro::Task<> task)
{
    try {
        runTask(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no error>");
}

// Leaves sortOrder, account and sync mode at their defaults, so that what is stored for them comes
// from the repository. The times lie well in the past, which makes a later stamp of the current
// time easy to tell apart.
BoardEntity boardOf(const QString &id)
{
    return BoardEntity{.id = id,
                       .name = QStringLiteral("Board ") + id,
                       .createdAt = atSecond(1'600'000'000),
                       .updatedAt = atSecond(1'600'000'000)};
}

// Creates missing parent directories first, since opening a file for writing does not. A failed
// ASSERT_TRUE returns from this helper only, not from the test that called it.
void writeDataFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = QDir(appDataDirectory()).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Adds the repository and what it depends on to the database and board DAO of the base fixture.
// Tests steer it through account and localOnly.
class BoardRepositoryTest : public BoardStoreTest {
protected:
    void SetUp() override
    {
        BoardStoreTest::SetUp();
        runTask(MediaStorageService::initialize());
        bundle = std::make_shared<InMemoryAssetBundle>();
        // Maps the id 2 to 10. The test of a received board relies on this pair.
        bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), R"({"2": 10})");
        idMap = std::make_unique<KivoruIdMap>(bundle);
        tileDao = std::make_shared<TileDao>(*db);
        // The board DAO stays owned by the base fixture. The empty deleter lets the repository
        // share it without deleting it a second time.
        std::shared_ptr<BoardDao> boards(dao.get(), [](BoardDao *) {});
        // The account and local-only callbacks read the fixture's members at each call, so a test
        // can change the answer midway by assigning to them. The id map is passed as a raw pointer
        // and has to outlive the repository.
        repository = std::make_unique<BoardRepositoryImpl>(
            boards, tileDao,
            BoardRepositoryImpl::Options{
                .mediaStorage = std::make_shared<MediaStorageService>(),
                .accountId = [this] { return account; },
                .localOnlyRequested = [this]() -> QCoro::Task<bool> { co_return localOnly; },
                .idMap = idMap.get(),
                .loadCatalog = []() -> QCoro::Task<std::shared_ptr<const ConceptCatalog>> {
                    co_return ConceptCatalog::empty();
                },
            });
    }
    void TearDown() override
    {
        // The repository holds the tile DAO, and the tile DAO refers to the database, so both are
        // released before the base class takes the database down.
        repository.reset();
        tileDao.reset();
        BoardStoreTest::TearDown();
    }

    // Looks in any state, so a deleted board is found too and its deletedAt can be checked.
    BoardEntityPtr stored(const QString &id) { return resultOf(repository->getBoardByIdAnyState(id)); }
    std::vector<Tile> tilesOf(const QString &boardId) { return await(tileDao->getAllTilesForBoardAnyState(boardId)); }
    void create(BoardEntity board) { runTask(repository->createBoard(std::move(board))); }

    std::optional<QString> account = QStringLiteral("acc");
    bool localOnly = false;
    std::shared_ptr<InMemoryAssetBundle> bundle;
    std::unique_ptr<KivoruIdMap> idMap;
    std::shared_ptr<TileDao> tileDao;
    std::unique_ptr<BoardRepositoryImpl> repository;
};

TEST_F(BoardRepositoryTest, NewBoardsAreNumberedWithinTheirList)
{
    // Asked for throughout the first part, to show which boards follow the wish and which are
    // stored as synced all the same.
    localOnly = true;
    create(boardOf(QStringLiteral("a")));
    create(boardOf(QStringLiteral("b")));
    BoardEntity tmpl = boardOf(QStringLiteral("t"));
    tmpl.isTemplate = true;
    create(tmpl);
    BoardEntity seven = boardOf(QStringLiteral("seven"));
    // An order that is already set is kept and not replaced by 3, the next free number.
    seven.sortOrder = 7;
    create(seven);
    // A locked board belongs to the device: it gets no account and no number, and stays synced
    // although local-only is asked for.
    BoardEntity locked = boardOf(QStringLiteral("locked"));
    locked.isLocked = true;
    create(locked);
    BoardEntity pack = boardOf(QStringLiteral("pack"));
    // This description has the same effect as the lock, without isLocked being set.
    pack.description = QStringLiteral("kivoru_pack");
    create(pack);
    // Gives the list of counterpart p a largest order of 4. The managed board created next must
    // count from there and get 5, not the 8 that would follow "seven" in the account's own list.
    addBoard({.id = QStringLiteral("m1"),
              .account = QStringLiteral("acc"),
              .role = QStringLiteral("managed"),
              .counterpart = QStringLiteral("p"),
              .sortOrder = 4});
    BoardEntity managed = boardOf(QStringLiteral("m2"));
    managed.remoteRole = QStringLiteral("managed");
    managed.remoteCounterpartUserId = QStringLiteral("p");
    create(managed);

    const struct {
        const char *id;
        int sortOrder;
        std::optional<QString> account;
        BoardSyncMode mode;
    } expected[] = {
        {"a", 1, QStringLiteral("acc"), BoardSyncMode::localOnly},
        {"b", 2, QStringLiteral("acc"), BoardSyncMode::localOnly},
        {"t", 1, QStringLiteral("acc"), BoardSyncMode::localOnly},
        {"seven", 7, QStringLiteral("acc"), BoardSyncMode::localOnly},
        {"locked", 0, std::nullopt, BoardSyncMode::synced},
        {"pack", 0, std::nullopt, BoardSyncMode::synced},
        {"m2", 5, QStringLiteral("acc"), BoardSyncMode::synced},
    };
    for (const auto &e : expected) {
        const BoardEntityPtr board = stored(QString::fromLatin1(e.id));
        ASSERT_TRUE(board) << e.id;
        EXPECT_EQ(board->sortOrder, e.sortOrder) << e.id;
        EXPECT_EQ(board->accountUserId, e.account) << e.id;
        EXPECT_EQ(board->syncMode, e.mode) << e.id;
    }

    account.reset();
    localOnly = false;
    // Created without an account, yet numbered after the boards stamped "acc": the largest order
    // there is 7, so this one gets 8. The template and the managed boards do not count.
    create(boardOf(QStringLiteral("c")));
    EXPECT_FALSE(stored(QStringLiteral("c"))->accountUserId.has_value());
    EXPECT_EQ(stored(QStringLiteral("c"))->sortOrder, 8);
}

TEST_F(BoardRepositoryTest, UpdateKeepsTheStoredSyncModeAndStampsNow)
{
    localOnly = true;
    create(boardOf(QStringLiteral("a")));
    BoardEntity changed = *stored(QStringLiteral("a"));
    // The caller's sync mode and time must both be ignored: the stored mode stays local-only, and
    // second 5 is replaced by the current time. Only the name comes through.
    changed.syncMode = BoardSyncMode::synced;
    changed.name = QStringLiteral("renamed");
    changed.updatedAt = atSecond(5);
    runTask(repository->updateBoard(changed));
    const BoardEntityPtr after = stored(QStringLiteral("a"));
    EXPECT_EQ(after->name, QStringLiteral("renamed"));
    EXPECT_EQ(after->syncMode, BoardSyncMode::localOnly);
    EXPECT_GT(after->updatedAt.secondsSinceEpoch(), 1'700'000'000);
}

TEST_F(BoardRepositoryTest, DuplicateMakesAFreshOwnBoardWithItsOwnMediaCopies)
{
    // Two files lie inside the media folders. The third lies outside them and is reached below by
    // a path that starts with "media/" but climbs out again.
    writeDataFile(QStringLiteral("media/images/photo.png"), "photo");
    writeDataFile(QStringLiteral("media/audio/voice.m4a"), "voice");
    writeDataFile(QStringLiteral("outside.png"), "outside");

    // Carries a role, a pack description, a lock and a sync time, none of which the copy may
    // inherit.
    addBoard({.id = QStringLiteral("src"),
              .role = QStringLiteral("builtin"),
              .description = QStringLiteral("kivoru_pack"),
              .isLocked = true,
              .sortOrder = 3,
              .lastSyncedAt = atSecond(1'700'000'001)});
    // Sets the largest order to 9, so the copy must get 10 and not 4, the number after its source.
    addBoard({.id = QStringLiteral("other"), .account = QStringLiteral("acc"), .sortOrder = 9});
    // Serves as input and as expectation. A media reference gets its own file only when it names
    // an existing file inside the media folder. The catalogue picture, the missing files, the path
    // that climbs out and the absolute path keep their text as it is.
    const struct {
        const char *id;
        ImageSource imageSource;
        const char *imagePath;
        SoundSource soundSource;
        const char *soundPath;
        bool imageCopied;
        bool soundCopied;
    } tiles[] = {
        {"photo", ImageSource::custom, "media/images/photo.png", SoundSource::recorded, "media/audio/voice.m4a", true,
         true},
        {"catalog", ImageSource::arasaac, "assets/images/arasaac/3.png", SoundSource::tts, nullptr, false, false},
        {"missing", ImageSource::aiGenerated, "media/images/missing.png", SoundSource::recorded, "media/audio/none.m4a",
         false, false},
        {"outside", ImageSource::custom, "media/../outside.png", SoundSource::recorded, "/etc/hostname", false, false},
    };
    for (const auto &t : tiles) {
        TileEntity tile = tileOf(QString::fromLatin1(t.id), QStringLiteral("src"));
        // Tiles get new ids when copied, so the word carries the case name across and lets the
        // check below find the matching entry.
        tile.wordHebrew = QString::fromLatin1(t.id);
        tile.imageSource = t.imageSource;
        tile.imagePath = QString::fromLatin1(t.imagePath);
        tile.soundSource = t.soundSource;
        if (t.soundPath)
            tile.soundPath = QString::fromLatin1(t.soundPath);
        // Points at the source board itself. The copy keeps this target and is not redirected to
        // the new board.
        tile.navigationBoardId = QStringLiteral("src");
        await(tileDao->insertTile(TileEntityMapper::toCompanion(tile)));
    }
    await(tileDao->softDeleteTile(QStringLiteral("catalog")));
    // Taken after the files were written and before the copying, so it holds photo.png and the
    // later count must be exactly one higher.
    const QStringList mediaBefore = QDir(appDataDirectory() + QStringLiteral("/media/images")).entryList(QDir::Files);

    const BoardEntityPtr copy = resultOf(repository->duplicateBoard(QStringLiteral("src"), QStringLiteral("Copy")));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, QStringLiteral("src"));
    EXPECT_EQ(copy->name, QStringLiteral("Copy"));
    EXPECT_FALSE(copy->isLocked);
    EXPECT_FALSE(copy->description.has_value());
    EXPECT_FALSE(copy->remoteRole.has_value());
    EXPECT_FALSE(copy->lastSyncedAt.has_value());
    EXPECT_EQ(copy->accountUserId, std::optional<QString>(QStringLiteral("acc")));
    EXPECT_EQ(copy->sortOrder, 10);
    EXPECT_EQ(stored(copy->id)->id, copy->id);

    const std::vector<Tile> copied = tilesOf(copy->id);
    ASSERT_EQ(copied.size(), 3u); // the deleted tile is not copied
    for (const Tile &row : copied) {
        const TileEntity tile = TileMapper::toEntity(row);
        // The word equals the source tile's id, so this shows that the copy has an id of its own.
        EXPECT_NE(tile.id, tile.wordHebrew);
        EXPECT_EQ(tile.navigationBoardId, std::optional<QString>(QStringLiteral("src")));
        EXPECT_EQ(tile.createdAt.secondsSinceEpoch(), copy->createdAt.secondsSinceEpoch()); // stored in whole seconds
        const auto source = std::find_if(std::begin(tiles), std::end(tiles),
                                         [&](const auto &t) { return tile.wordHebrew == QString::fromLatin1(t.id); });
        ASSERT_NE(source, std::end(tiles));
        if (source->imageCopied) {
            EXPECT_NE(tile.imagePath, QString::fromLatin1(source->imagePath));
            EXPECT_TRUE(tile.imagePath.startsWith(QStringLiteral("media/images/"))) << tile.imagePath.toStdString();
            // A new path alone would not be enough: the file it names must really have been
            // written.
            EXPECT_TRUE(MediaStorageService::existingMediaFile(tile.imagePath).has_value());
        } else {
            EXPECT_EQ(tile.imagePath, QString::fromLatin1(source->imagePath));
        }
        if (source->soundCopied) {
            EXPECT_TRUE(tile.soundPath->startsWith(QStringLiteral("media/audio/")));
            EXPECT_NE(*tile.soundPath, QString::fromLatin1(source->soundPath));
        } else if (source->soundPath) {
            EXPECT_EQ(tile.soundPath, std::optional<QString>(QString::fromLatin1(source->soundPath)));
        }
    }
    // One new picture, none for the outside reference.
    EXPECT_EQ(QDir(appDataDirectory() + QStringLiteral("/media/images")).entryList(QDir::Files).size(),
              mediaBefore.size() + 1);
    // The file outside the media folder must not have gained a copy beside it either.
    EXPECT_EQ(QDir(appDataDirectory()).entryList({QStringLiteral("*.png")}, QDir::Files),
              QStringList{QStringLiteral("outside.png")});

    // A deleted board still has its row, but as a source for copying it counts as not found.
    runTask(repository->deleteBoard(QStringLiteral("other")));
    // Adapts a task with a result to the plain task that messageOfTask takes. The repository is a
    // parameter and not a capture because the closure is a temporary: captures would be gone with
    // it, while parameters live in the coroutine's frame.
    EXPECT_EQ(messageOfTask([](BoardRepositoryImpl &repo) -> QCoro::Task<> {
                  co_await repo.duplicateBoard(QStringLiteral("other"), QStringLiteral("x"));
              }(*repository)),
              QStringLiteral("Board not found: other"));
}

TEST_F(BoardRepositoryTest, DuplicateOfALocalOnlyTemplateStaysALocalOnlyTemplate)
{
    addBoard({.id = QStringLiteral("t1"), .isTemplate = true, .sortOrder = 4});
    // Set on the row itself. The fixture's localOnly is false here, so a local-only copy can only
    // have taken the mode from its source.
    await(db->execute(QStringLiteral("UPDATE boards SET sync_mode = 'localOnly' WHERE id = 't1'")));
    // Separates the two lists: the template copy counts from 4 and gets 5, the ordinary copy
    // counts from 20 and gets 21.
    addBoard({.id = QStringLiteral("plain"), .sortOrder = 20});
    const BoardEntityPtr copy = resultOf(repository->duplicateBoard(QStringLiteral("t1"), QStringLiteral("c")));
    EXPECT_TRUE(copy->isTemplate);
    EXPECT_EQ(copy->sortOrder, 5);
    EXPECT_EQ(stored(copy->id)->syncMode, BoardSyncMode::localOnly);
    // The third argument turns the copy of a template into an ordinary board, which also moves it
    // to the other list for numbering.
    const BoardEntityPtr plain = resultOf(repository->duplicateBoard(QStringLiteral("t1"), QStringLiteral("d"), false));
    EXPECT_FALSE(plain->isTemplate);
    EXPECT_EQ(plain->sortOrder, 21);
}

TEST_F(BoardRepositoryTest, ABoardMadeFromATemplateIsStoredWithItsCreationMethodAtOnce)
{
    addBoard({.id = QStringLiteral("t1"), .isTemplate = true});
    const BoardEntityPtr copy = resultOf(
        repository->duplicateBoard(QStringLiteral("t1"), QStringLiteral("c"), false, QStringLiteral("template")));
    // Both the returned entity and the stored row must carry the method, so the caller needs no
    // second write. The source keeps its own.
    EXPECT_EQ(copy->creationMethod, QStringLiteral("template"));
    EXPECT_EQ(stored(copy->id)->creationMethod, QStringLiteral("template"));
    EXPECT_NE(stored(QStringLiteral("t1"))->creationMethod, QStringLiteral("template"));
}

TEST_F(BoardRepositoryTest, FolderMovesCheckEveryBoardAndMoveAllOrNone)
{
    // One board for each reason to accept or refuse a move. "loose" has no account, "foreign" has
    // a different one, and "gone" is a folder that has been deleted.
    addBoards({
        {.id = QStringLiteral("folder"), .account = QStringLiteral("acc"), .isFolder = true},
        {.id = QStringLiteral("tfolder"), .isTemplate = true, .isFolder = true},
        {.id = QStringLiteral("a"), .account = QStringLiteral("acc")},
        {.id = QStringLiteral("loose")},
        {.id = QStringLiteral("locked"), .isLocked = true},
        {.id = QStringLiteral("received"), .role = QStringLiteral("received")},
        {.id = QStringLiteral("foreign"), .account = QStringLiteral("other")},
        {.id = QStringLiteral("gone"), .isFolder = true, .deletedAt = atSecond(5)},
    });
    const auto move = [&](std::vector<QString> ids, std::optional<QString> folder) {
        return messageOfTask(repository->moveBoardsToFolder(std::move(ids), std::move(folder)));
    };
    const auto folderOf = [&](const char *id) { return stored(QString::fromLatin1(id))->folderId; };
    const std::optional<QString> inFolder = QStringLiteral("folder");

    // A deleted folder and a board that is no folder are refused with the same message.
    EXPECT_EQ(move({QStringLiteral("a")}, QStringLiteral("gone")), QStringLiteral("Folder is no longer available"));
    EXPECT_EQ(move({QStringLiteral("a")}, QStringLiteral("a")), QStringLiteral("Folder is no longer available"));
    // The movable board comes first in each pair, so its move has already begun when the second id
    // is refused. A folder cannot be put into a folder, and an unknown id is refused like a locked
    // board.
    for (const char *id : {"locked", "received", "folder", "missing"})
        EXPECT_EQ(move({QStringLiteral("a"), QString::fromLatin1(id)}, inFolder),
                  QStringLiteral("Board cannot be moved"))
            << id;
    EXPECT_FALSE(folderOf("a").has_value()); // the first board's move was undone
    // A folder and its boards must agree on being templates and on the account. Here an ordinary
    // board meets a template folder, and below a board of account "other" meets a folder of "acc".
    EXPECT_EQ(move({QStringLiteral("a")}, QStringLiteral("tfolder")),
              QStringLiteral("Folder belongs to another collection"));
    EXPECT_EQ(move({QStringLiteral("foreign")}, inFolder), QStringLiteral("Folder belongs to another collection"));

    // An id given twice does no harm, and a board without an account may enter a folder that has
    // one.
    EXPECT_EQ(move({QStringLiteral("a"), QStringLiteral("loose"), QStringLiteral("a")}, inFolder),
              QStringLiteral("<no error>"));
    EXPECT_EQ(folderOf("a"), inFolder);
    EXPECT_EQ(folderOf("loose"), inFolder);

    // Already there: not written.
    await(db->execute(QStringLiteral("UPDATE boards SET updated_at = 1 WHERE id = 'a'")));
    // The time was set to 1 as a marker. Moving the board to where it already is must leave that
    // 1, since a new stamp would make an unchanged board look edited.
    EXPECT_EQ(move({QStringLiteral("a")}, inFolder), QStringLiteral("<no error>"));
    EXPECT_EQ(row(QStringLiteral("a")).updatedAt.secondsSinceEpoch(), 1);

    // No folder means taking the board out of its folder. That is a real change, so the marker is
    // replaced by the current time.
    EXPECT_EQ(move({QStringLiteral("a")}, std::nullopt), QStringLiteral("<no error>"));
    EXPECT_FALSE(folderOf("a").has_value());
    EXPECT_GT(row(QStringLiteral("a")).updatedAt.secondsSinceEpoch(), 1);
}

TEST_F(BoardRepositoryTest, AReceivedBoardIsStoredLiveWithExactlyItsTiles)
{
    // The stored board starts out deleted, and the next line makes it local-only and locked as
    // well, so the test shows which of these states the server's version overrides.
    addBoard({.id = QStringLiteral("b"), .deletedAt = atSecond(1'700'000'100)});
    await(db->execute(QStringLiteral("UPDATE boards SET sync_mode = 'localOnly', is_locked = 1 WHERE id = 'b'")));
    addTile(QStringLiteral("kept"), QStringLiteral("b"));
    addTile(QStringLiteral("dropped"), QStringLiteral("b"));
    // Already deleted at second 7, which must not be overwritten when the tiles missing from the
    // server's list are deleted.
    addTile(QStringLiteral("old"), QStringLiteral("b"), 0, 7);

    BoardEntity received = boardOf(QStringLiteral("b"));
    received.name = QStringLiteral("From server");
    received.updatedAt = atSecond(1'650'000'000);
    // Names another board on purpose: a received tile is stored under the board it arrives with.
    TileEntity kept = tileOf(QStringLiteral("kept"), QStringLiteral("elsewhere"));
    // Looked up in the fixture's id map while storing, so the stored tile must have the kivoruId
    // 10.
    kept.arasaacId = 2;
    TileEntity fresh = tileOf(QStringLiteral("fresh"), QStringLiteral("b"));
    TileEntity deletedThere = tileOf(QStringLiteral("deletedThere"), QStringLiteral("b"));
    // The server may send tiles that are already deleted there. They are stored with the server's
    // deletion time and are not revived.
    deletedThere.deletedAt = atSecond(1'650'000'001);
    runTask(repository->materializeSyncedBoard(received, {kept, fresh, deletedThere}, false, QStringLiteral("x@y"),
                                               QStringLiteral("sender"), QStringLiteral("received"), 42,
                                               atSecond(1'700'000'200)));

    // Receiving the board revives and unlocks it, but the local-only choice made on this device
    // stays. Unlike updateBoard, it keeps the server's updatedAt and does not stamp the current
    // time.
    const BoardEntityPtr board = stored(QStringLiteral("b"));
    EXPECT_FALSE(board->deletedAt.has_value());
    EXPECT_FALSE(board->isLocked);
    EXPECT_EQ(board->syncMode, BoardSyncMode::localOnly);
    EXPECT_EQ(board->name, QStringLiteral("From server"));
    EXPECT_EQ(board->updatedAt, atSecond(1'650'000'000));
    EXPECT_EQ(board->remoteRole, std::optional<QString>(QStringLiteral("received")));
    EXPECT_EQ(board->accountUserId, std::optional<QString>(QStringLiteral("acc")));
    EXPECT_EQ(board->serverRevisionUs, std::optional<std::int64_t>(42));

    std::map<QString, TileEntity> tiles;
    for (const Tile &row : tilesOf(QStringLiteral("b")))
        tiles.emplace(row.id, TileMapper::toEntity(row));
    // The five are kept, fresh, deletedThere, dropped and old. A tile absent from the server's
    // list is marked as deleted, and its row stays.
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_FALSE(tiles.at(QStringLiteral("kept")).deletedAt.has_value());
    EXPECT_EQ(tiles.at(QStringLiteral("kept")).kivoruId, std::optional<int>(10));
    EXPECT_FALSE(tiles.at(QStringLiteral("fresh")).deletedAt.has_value());
    EXPECT_EQ(tiles.at(QStringLiteral("deletedThere")).deletedAt, atSecond(1'650'000'001));
    // Deleted by this call, so it has the current time, while "old" below keeps its 7.
    EXPECT_GT(tiles.at(QStringLiteral("dropped")).deletedAt->secondsSinceEpoch(), 1'700'000'000);
    EXPECT_EQ(tiles.at(QStringLiteral("old")).deletedAt->secondsSinceEpoch(), 7);

    // A new board from the server is synced; a device-wide one has no account stamp.
    runTask(repository->materializeSyncedBoard(boardOf(QStringLiteral("n")), {}, true, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, atSecond(1'700'000'200)));
    EXPECT_EQ(stored(QStringLiteral("n"))->syncMode, BoardSyncMode::synced);
    EXPECT_FALSE(stored(QStringLiteral("n"))->accountUserId.has_value());
}

TEST_F(BoardRepositoryTest, TombstonesAreNotPushedBackButSyncModeChangesAre)
{
    // A sync time is set and nothing has changed since, so the board does not count as dirty at
    // the start.
    addBoard({.id = QStringLiteral("b"), .account = QStringLiteral("acc"), .lastSyncedAt = atSecond(1'700'000'000)});
    EXPECT_TRUE(resultOf(repository->getDirtySyncableBoards(QStringLiteral("acc"))).empty());
    // A changed mode has to reach the server, so it alone is enough to make the board dirty.
    runTask(repository->setBoardSyncMode(QStringLiteral("b"), BoardSyncMode::localOnly));
    EXPECT_EQ(stored(QStringLiteral("b"))->syncMode, BoardSyncMode::localOnly);
    EXPECT_EQ(resultOf(repository->getDirtySyncableBoards(QStringLiteral("acc"))).size(), 1u);
    // The deletion came from the server, so the board must leave the dirty list. Otherwise the
    // next push would send the server its own deletion.
    runTask(repository->applyServerTombstone(QStringLiteral("b"), DateTime::now()));
    EXPECT_TRUE(stored(QStringLiteral("b"))->deletedAt.has_value());
    EXPECT_TRUE(resultOf(repository->getDirtySyncableBoards(QStringLiteral("acc"))).empty());
}

TEST_F(BoardRepositoryTest, SingleBoardStreamDropsRepeats)
{
    addBoard({.id = QStringLiteral("b")});
    addBoard({.id = QStringLiteral("other")});
    Recorder<BoardEntityPtr> recorder(repository->watchBoardById(QStringLiteral("b")));
    // Wait for the opening value before changing rows, so that the updates below are counted as
    // later values.
    ASSERT_TRUE(recorder.waitForValues(1));
    // Touches the same table but another board. If the stream passed the unchanged board on again,
    // the total at the end would be more than 3.
    await(db->execute(QStringLiteral("UPDATE boards SET name = 'x' WHERE id = 'other'")));
    await(db->execute(QStringLiteral("UPDATE boards SET name = 'y' WHERE id = 'b'")));
    ASSERT_TRUE(recorder.waitForValues(2));
    EXPECT_EQ(recorder.last()->name, QStringLiteral("y"));
    runTask(repository->deleteBoard(QStringLiteral("b")));
    ASSERT_TRUE(recorder.waitForValues(3));
    // A deleted board arrives as a null pointer and does not end the stream.
    EXPECT_FALSE(recorder.last());
    // The three are the opening state, the new name and the deletion.
    EXPECT_EQ(recorder.values.size(), 3u);
}

} // namespace
} // namespace kivoru::test

namespace kivoru::test {
namespace {

// QCoro tasks start running when they are created, so awaiting them in turn does not run them in
// turn: by then they are all under way. The vector is taken by value so that the tasks live in
// this coroutine's frame.
QCoro::Task<> allOf(std::vector<QCoro::Task<>> tasks)
{
    for (auto &task : tasks)
        co_await std::move(task);
}

// The source id is taken by value because the task outlives the expression that started it. The
// orders are a reference, so the caller must keep that vector until the task has finished.
QCoro::Task<> duplicateInto(BoardRepository &repository, QString source, std::vector<int> &orders)
{
    const BoardEntityPtr copy = co_await repository.duplicateBoard(source, QStringLiteral("Copy"));
    orders.push_back(copy->sortOrder);
}

TEST_F(BoardRepositoryTest, BoardsMadeAtTheSameMomentTakeDistinctOrders)
{
    // All started before any is awaited: each reads the largest order and inserts in one go.
    std::vector<QCoro::Task<>> creating;
    for (const char *id : {"a", "b", "c"})
        creating.push_back(repository->createBoard(boardOf(QString::fromLatin1(id))));
    runTask(allOf(std::move(creating)));
    std::vector<int> orders;
    for (const char *id : {"a", "b", "c"})
        orders.push_back(stored(QString::fromLatin1(id))->sortOrder);
    // Which board gets which number is left open. Only the set must be free of gaps and repeats.
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(orders, (std::vector<int>{1, 2, 3}));

    std::vector<int> copies;
    std::vector<QCoro::Task<>> duplicating;
    for (int i = 0; i < 2; ++i)
        duplicating.push_back(duplicateInto(*repository, QStringLiteral("a"), copies));
    runTask(allOf(std::move(duplicating)));
    std::sort(copies.begin(), copies.end());
    // The three boards hold 1 to 3, so two copies started together must take 4 and 5. Reading the
    // largest order before a wait and inserting after it would give 4 twice.
    EXPECT_EQ(copies, (std::vector<int>{4, 5}));
}

TEST_F(BoardRepositoryTest, AReceivedTileThatLeftItsBoardUpdatesThatBoardsTileList)
{
    // Board x gets tile t first, and the recorder starts only then, so its opening value has
    // exactly one tile.
    create(boardOf(QStringLiteral("x")));
    runTask(repository->materializeSyncedBoard(boardOf(QStringLiteral("x")),
                                               {tileOf(QStringLiteral("t"), QStringLiteral("x"))}, true, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, atSecond(1'700'000'100)));
    Recorder<std::vector<Tile>> onX(tileDao->watchTilesForBoard(QStringLiteral("x")));
    ASSERT_TRUE(onX.waitForValues(1));
    ASSERT_EQ(onX.last().size(), 1u);

    // The server now has the tile on board y.
    runTask(repository->materializeSyncedBoard(boardOf(QStringLiteral("y")),
                                               {tileOf(QStringLiteral("t"), QStringLiteral("y"))}, true, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, atSecond(1'700'000'200)));
    // The call named only board y, yet storing t there took it away from x. Watchers of x must be
    // told as well, or they would go on showing a tile that has left.
    ASSERT_TRUE(onX.waitForValues(2));
    EXPECT_TRUE(onX.last().empty());
}

// The future is a parameter and so lives in the coroutine's frame. A coroutine lambda that
// captured it would lose it when the repository, and the callback stored in it, is destroyed
// during the wait.
QCoro::Task<bool> answerWhenReleased(QFuture<bool> answer)
{
    const bool value = co_await answer;
    co_return value;
}

TEST_F(BoardRepositoryTest, AnOperationOutlivesTheRepositoryThatStartedIt)
{
    // Lets the test decide when the local-only question is answered, and so holds both operations
    // at a known point.
    QPromise<bool> localOnlyAnswer;
    localOnlyAnswer.start();
    QFuture<bool> answer = localOnlyAnswer.future();
    // Captured by reference in the callback below, so it has to outlive both operations and not
    // just the repository.
    int accountReads = 0;
    std::shared_ptr<BoardDao> boards(dao.get(), [](BoardDao *) {});
    auto doomed =
        std::make_unique<BoardRepositoryImpl>(boards, tileDao,
                                              BoardRepositoryImpl::Options{
                                                  .newId = [] { return QStringLiteral("copy"); },
                                                  .accountId = [&accountReads]() -> std::optional<QString> {
                                                      ++accountReads;
                                                      return QStringLiteral("acc");
                                                  },
                                                  .localOnlyRequested = [answer] { return answerWhenReleased(answer); },
                                              });
    // Made through the fixture's repository. The other one would wait for an answer that has not
    // been given yet.
    create(boardOf(QStringLiteral("src")));

    QCoro::Task<> creating = doomed->createBoard(boardOf(QStringLiteral("made")));
    QCoro::Task<BoardEntityPtr> duplicating = doomed->duplicateBoard(QStringLiteral("src"), QStringLiteral("c"));
    // Lets both operations run on until they wait for the answer, so that the repository is
    // destroyed in the middle of them.
    test::processPendingEvents();
    doomed.reset(); // both are waiting for the local-only answer
    localOnlyAnswer.addResult(true);
    localOnlyAnswer.finish();
    // The operations now continue without the object that started them. After a wait they may use
    // only what their own frames hold, such as copies of the DAO pointers and the callbacks, and
    // nothing reached through the repository.
    runTask(std::move(creating));
    const BoardEntityPtr copy = resultOf(std::move(duplicating));

    EXPECT_EQ(stored(QStringLiteral("made"))->syncMode, BoardSyncMode::localOnly);
    ASSERT_TRUE(copy);
    // The id comes from the newId callback of the destroyed repository, which also makes the
    // copied row easy to find.
    EXPECT_EQ(copy->id, "copy");
    EXPECT_EQ(copy->syncMode, BoardSyncMode::localOnly);
    EXPECT_EQ(stored(QStringLiteral("copy"))->accountUserId, QStringLiteral("acc"));
    // The account callback must have been asked at least twice over the two operations.
    EXPECT_GE(accountReads, 2);
}

} // namespace
} // namespace kivoru::test
