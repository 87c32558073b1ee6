/*
 * Checks how tiles are stored, ordered, searched, watched and deleted, and how an edit is
 * committed together with its board stamp and history entry. The fixture gives the repository a
 * small id map and concept catalogue held in memory, with boards b1 and b2 in the test database.
 * Tests write through the repository and then look at the rows through the DAO or SQL, which also
 * show deleted tiles. Stamps are often set to an old value by SQL first, so that a new one can be
 * told apart without waiting for the clock. Commits are counted by the database's table notices.
 */
#include "data/repositories/tile_repository_impl.h"

#include "data/database/board_store_fixture.h"
#include "data/models/tile_mapper.h"
#include "data/services/task_result.h"
#include "support/in_memory_asset_bundle.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace kivoru::test {
namespace {

// Concept c-ten owns picture 10 alone. A tile that ends up with 10 and has no concept of its own
// gets c-ten; pictures 11 and 99 belong to no concept here.
const char *const conceptsJson = R"({"schema_version": 1, "concepts": [
    {"id": "c-ten", "images": [{"kivoru_id": 10, "style": "realistic", "depiction": "unknown"}]}]})";

class TileRepositoryTest : public BoardStoreTest {
protected:
    void SetUp() override
    {
        BoardStoreTest::SetUp();
        bundle = std::make_shared<InMemoryAssetBundle>();
        // Maps ARASAAC id 2 to own picture 10 and 3 to 11. Other ids, such as the 5 used below,
        // are unknown to the map.
        bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), R"({"2": 10, "3": 11})");
        idMap = std::make_unique<KivoruIdMap>(bundle);
        tileDao = std::make_shared<TileDao>(*db);
        auto catalog = std::make_shared<const ConceptCatalog>(ConceptCatalog::fromJson(Json::parse(conceptsJson)));
        // The repository gets a bare pointer to the id map, so the map must outlive it. The
        // catalogue is handed over as a coroutine that returns the one built above.
        repository = std::make_unique<TileRepositoryImpl>(
            tileDao, idMap.get(),
            [catalog]() -> QCoro::Task<std::shared_ptr<const ConceptCatalog>> { co_return catalog; });
        addBoards({{.id = QStringLiteral("b1")}, {.id = QStringLiteral("b2")}});
    }
    void TearDown() override
    {
        // The repository goes first because it uses the DAO and the id map, and the DAO goes
        // before the base class takes the database down.
        repository.reset();
        tileDao.reset();
        BoardStoreTest::TearDown();
    }

    // Reads a tile of board b1 as its row stands, deleted or not, and gives null when b1 has no
    // such row. It goes round the repository because getTileById does not return deleted tiles,
    // and it cannot see tiles of other boards.
    TileEntityPtr stored(const QString &id)
    {
        const std::vector<Tile> rows = await(tileDao->getAllTilesForBoardAnyState(QStringLiteral("b1")));
        for (const Tile &row : rows)
            if (row.id == id)
                return std::make_shared<const TileEntity>(TileMapper::toEntity(row));
        return nullptr;
    }
    DateTime boardUpdatedAt(const QString &id) { return row(id).updatedAt; }

    std::shared_ptr<InMemoryAssetBundle> bundle;
    std::unique_ptr<KivoruIdMap> idMap;
    std::shared_ptr<TileDao> tileDao;
    std::unique_ptr<TileRepositoryImpl> repository;
};

// The last argument of addTile is the time of deletion. On b1 the deleted tile has order 9, so the
// highest live order is 7.
TEST_F(TileRepositoryTest, MaxSortOrderCountsLiveTilesOnly)
{
    addTile(QStringLiteral("a"), QStringLiteral("b1"), 0);
    addTile(QStringLiteral("b"), QStringLiteral("b1"), 7);
    addTile(QStringLiteral("c"), QStringLiteral("b1"), 3);
    addTile(QStringLiteral("d"), QStringLiteral("b1"), 9, 5);
    addTile(QStringLiteral("e"), QStringLiteral("b2"), 4, 5);
    EXPECT_EQ(resultOf(repository->getMaxSortOrder(QStringLiteral("b1"))), 7);
    // A board whose tiles are all deleted gives -1, just as an unknown board does. One more than
    // the result is therefore a usable order in an empty board too: 0.
    EXPECT_EQ(resultOf(repository->getMaxSortOrder(QStringLiteral("b2"))), -1);
    EXPECT_EQ(resultOf(repository->getMaxSortOrder(QStringLiteral("none"))), -1);

    const std::vector<TileEntityPtr> tiles = resultOf(repository->getTilesForBoard(QStringLiteral("b1")));
    ASSERT_EQ(tiles.size(), 3u);
    // Sorted by order 0, 3, 7, which gives a, c, b and not the order in which they were added.
    EXPECT_EQ(tiles[0]->id, QStringLiteral("a"));
    EXPECT_EQ(tiles[1]->id, QStringLiteral("c"));
    EXPECT_EQ(tiles[2]->id, QStringLiteral("b"));
    // The deleted tile is still a row, so the DAO counts four where the repository lists three.
    EXPECT_EQ(await(tileDao->getAllTilesForBoardAnyState(QStringLiteral("b1"))).size(), 4u);
    EXPECT_FALSE(resultOf(repository->getTileById(QStringLiteral("d"))));
}

TEST_F(TileRepositoryTest, CatalogueTilesGetTheCanonicalOwnPictogram)
{
    // The picture is looked up by the ARASAAC id, then by the id in the legacy path, and failing
    // both the tile's own id stays. With id 2, path 3.png and own id 99 the result is 10; without
    // the id, path 3.PNG?v=2 gives 11, so letter case and the query part do not matter. A concept
    // already set is kept, and a missing one is filled from the final picture.
    const struct {
        const char *name;
        ImageSource source;
        std::optional<int> arasaacId;
        std::optional<int> kivoruId;
        QString imagePath;
        std::optional<QString> conceptId;
        std::optional<int> expectedKivoruId;
        std::optional<QString> expectedConcept;
    } cases[] = {
        {"ARASAAC id beats legacy path and own id", ImageSource::arasaac, 2, 99, QStringLiteral("media/arasaac/3.png"),
         std::nullopt, 10, QStringLiteral("c-ten")},
        {"legacy path beats own id", ImageSource::arasaac, std::nullopt, 99, QStringLiteral("media/ARASAAC/3.PNG?v=2"),
         QStringLiteral("own"), 11, QStringLiteral("own")},
        {"unknown ids keep their own", ImageSource::arasaac, 5, 99, QString(), QStringLiteral("own"), 99,
         QStringLiteral("own")},
        {"own id known to the map", ImageSource::arasaac, 5, 10, QString(), std::nullopt, 10, QStringLiteral("c-ten")},
        {"no ids", ImageSource::arasaac, std::nullopt, std::nullopt, QString(), std::nullopt, std::nullopt,
         std::nullopt},
        {"other sources are stored as passed", ImageSource::custom, 2, 99, QStringLiteral("arasaac/3.png"),
         QStringLiteral("own"), 99, QStringLiteral("own")},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A new id for each case, since all the tiles go to the same board.
        const QString id = QStringLiteral("t%1").arg(n++);
        TileEntity tile = tileOf(id, QStringLiteral("b1"));
        tile.imageSource = c.source;
        tile.arasaacId = c.arasaacId;
        tile.kivoruId = c.kivoruId;
        tile.imagePath = c.imagePath;
        tile.conceptId = c.conceptId;
        runTask(repository->createTile(tile));
        const TileEntityPtr created = stored(id);
        ASSERT_TRUE(created) << c.name;
        EXPECT_EQ(created->kivoruId, c.expectedKivoruId) << c.name;
        EXPECT_EQ(created->conceptId, c.expectedConcept) << c.name;
        // The ARASAAC id and the path serve as input to the lookup and are stored unchanged, even
        // where they lost against another source.
        EXPECT_EQ(created->arasaacId, c.arasaacId) << c.name;
        EXPECT_EQ(created->imagePath, c.imagePath) << c.name;

        // The same rule on update.
        TileEntity changed = *created;
        // Puts the passed values back, because the created tile already holds the canonical ones.
        // In the first case 99 goes in again and the update has to turn it into 10 by itself.
        changed.kivoruId = c.kivoruId;
        changed.conceptId = c.conceptId;
        runTask(repository->updateTile(changed));
        EXPECT_EQ(stored(id)->kivoruId, c.expectedKivoruId) << c.name;
    }
}

TEST_F(TileRepositoryTest, WithoutTheIdMapTheOwnIdIsKept)
{
    // Removing the asset after set-up works because the map is not read until it is needed. Id 2
    // would give 10 with the map; without it the create still succeeds and 99 stays.
    bundle->remove(QString::fromLatin1(KivoruIdMap::assetKey));
    TileEntity tile = tileOf(QStringLiteral("t"), QStringLiteral("b1"));
    tile.arasaacId = 2;
    tile.kivoruId = 99;
    runTask(repository->createTile(tile));
    EXPECT_EQ(stored(QStringLiteral("t"))->kivoruId, std::optional<int>(99));
}

TEST_F(TileRepositoryTest, WritesStampTheBoard)
{
    const DateTime boardBefore = boardUpdatedAt(QStringLiteral("b1"));
    TileEntity tile = tileOf(QStringLiteral("t"), QStringLiteral("b1"));
    tile.imageSource = ImageSource::custom;
    tile.soundPath = QStringLiteral("media/audio/a.m4a");
    runTask(repository->createTile(tile));
    const TileEntityPtr created = stored(QStringLiteral("t"));
    // Creating keeps the stamps the tile came with, whereas an update replaces updatedAt with the
    // current time. The board is stamped by both.
    EXPECT_EQ(created->createdAt, tile.createdAt);
    EXPECT_EQ(created->updatedAt, tile.updatedAt);
    EXPECT_EQ(created->soundPath, tile.soundPath);
    const DateTime boardAfterCreate = boardUpdatedAt(QStringLiteral("b1"));
    EXPECT_GT(boardAfterCreate.microsecondsSinceEpoch(), boardBefore.microsecondsSinceEpoch());

    // The whole tile is written: a cleared field is cleared in the row.
    await(db->execute(QStringLiteral("UPDATE boards SET updated_at = 1 WHERE id = 'b1'")));
    TileEntity changed = *created;
    // An update is no merge: an empty field in the entity becomes an empty column and does not
    // mean that the old value stays.
    changed.soundPath.reset();
    changed.wordHebrew = QStringLiteral("changed");
    runTask(repository->updateTile(changed));
    const TileEntityPtr updated = stored(QStringLiteral("t"));
    EXPECT_EQ(updated->wordHebrew, QStringLiteral("changed"));
    EXPECT_FALSE(updated->soundPath.has_value());
    EXPECT_GT(updated->updatedAt.microsecondsSinceEpoch(), tile.updatedAt.microsecondsSinceEpoch());
    // The board was set back to 1 before the update, so a larger value can come only from the
    // update.
    EXPECT_GT(boardUpdatedAt(QStringLiteral("b1")).secondsSinceEpoch(), 1);

    // An update of a tile that does not exist writes nothing and succeeds.
    runTask(repository->updateTile(tileOf(QStringLiteral("ghost"), QStringLiteral("b2"))));
    // The id of the ghost tile has no row, and an update does not insert one.
    EXPECT_EQ(column(QStringLiteral("tiles")), std::vector<std::string>{"t"});
}

TEST_F(TileRepositoryTest, DeletingTwiceStampsTheTileAgainButNotTheBoard)
{
    addTile(QStringLiteral("t"), QStringLiteral("b1"));
    runTask(repository->deleteTile(QStringLiteral("t")));
    EXPECT_TRUE(stored(QStringLiteral("t"))->deletedAt.has_value());
    // The fixture's boards carry the stamp 1'700'000'000, so a larger one shows that the delete
    // touched the board.
    EXPECT_GT(boardUpdatedAt(QStringLiteral("b1")).secondsSinceEpoch(), 1'700'000'000);

    await(db->execute(QStringLiteral("UPDATE boards SET updated_at = 1 WHERE id = 'b1'")));
    await(db->execute(QStringLiteral("UPDATE tiles SET deleted_at = 1 WHERE id = 't'")));
    runTask(repository->deleteTile(QStringLiteral("t")));
    // Both stamps were set back to 1. The second delete renews that of the tile, but the board
    // stays at exactly 1, since its list of live tiles has not changed.
    EXPECT_GT(stored(QStringLiteral("t"))->deletedAt->secondsSinceEpoch(), 1);
    EXPECT_EQ(boardUpdatedAt(QStringLiteral("b1")).secondsSinceEpoch(), 1);
}

TEST_F(TileRepositoryTest, RecordedSoundsAndCustomPicturesOfLiveTilesOnLiveBoards)
{
    // A deleted board for the tile below that is itself live: its sound and picture must stay out
    // of the results all the same.
    addBoard({.id = QStringLiteral("gone"), .deletedAt = atSecond(5)});
    // Inserts by SQL to choose updatedAt freely, as the results are ordered by it. A null sound
    // makes a spoken tile with no path, and a null image makes a catalogue tile with an empty
    // path; neither may show up among the recorded sounds or custom pictures.
    const auto put = [&](const QString &id, const QString &board, const QString &word, const char *sound,
                         const char *image, std::int64_t updatedAt, bool deleted = false) {
        await(db->execute(
            QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, sound_source, sound_path, "
                           "image_source, image_path, created_at, updated_at, deleted_at) "
                           "VALUES (?, ?, ?, 'noun', ?, ?, ?, ?, 1, ?, ?)"),
            {id, board, word, QString::fromLatin1(sound ? "recorded" : "tts"),
             sound ? sqlite::Value(QString::fromLatin1(sound)) : sqlite::Value(),
             QString::fromLatin1(image ? "custom" : "arasaac"), QString::fromLatin1(image ? image : ""), updatedAt,
             deleted ? sqlite::Value(std::int64_t{9}) : sqlite::Value()}));
    };
    // The same recording is used on two boards, with stamps 10 and 30. It must come back once,
    // with both words, and be placed by the newer stamp.
    put(QStringLiteral("1"), QStringLiteral("b1"), QStringLiteral("cat"), "a.m4a", "cat.png", 10);
    put(QStringLiteral("2"), QStringLiteral("b2"), QStringLiteral("dog"), "a.m4a", "dog.png", 30);
    // A word with a comma in it: the list gives it back as "x, y", with the same blank after the
    // comma as between two words.
    put(QStringLiteral("3"), QStringLiteral("b1"), QStringLiteral("x,y"), "b.m4a", nullptr, 20);
    // Five words for one recording, more than the three that the result lists.
    for (int i = 0; i < 5; ++i)
        put(QStringLiteral("c%1").arg(i), QStringLiteral("b1"), QStringLiteral("w%1").arg(i), "c.m4a", nullptr, 5);
    // This tile and the next have the newest stamp, 99, so they would head both lists if the
    // deleted board or the deleted tile were not left out.
    put(QStringLiteral("4"), QStringLiteral("gone"), QStringLiteral("bird"), "gone.m4a", "bird.png", 99);
    put(QStringLiteral("5"), QStringLiteral("b1"), QStringLiteral("fish"), "del.m4a", "fish.png", 99, true);

    const std::vector<RecordedSound> sounds = resultOf(repository->getDistinctRecordedAudio());
    ASSERT_EQ(sounds.size(), 3u);
    // Newest use first: a.m4a at 30, b.m4a at 20, c.m4a at 5.
    EXPECT_EQ(sounds[0].path, QStringLiteral("a.m4a"));
    const QStringList words = sounds[0].words.split(QStringLiteral(", "));
    // Compared as a set because the order of the words within one sound is not part of what is
    // checked.
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()), (QSet<QString>{QStringLiteral("cat"), QStringLiteral("dog")}));
    EXPECT_EQ(sounds[1], (RecordedSound{QStringLiteral("b.m4a"), QStringLiteral("x, y")}));
    EXPECT_EQ(sounds[2].path, QStringLiteral("c.m4a"));
    EXPECT_EQ(sounds[2].words.split(QStringLiteral(", ")).size(), 3);

    const std::vector<QString> images = resultOf(repository->getDistinctCustomImages());
    // The picture with stamp 30 comes before the one with 10; those of the deleted board and the
    // deleted tile are missing.
    EXPECT_EQ(images, (std::vector<QString>{QStringLiteral("dog.png"), QStringLiteral("cat.png")}));
}

TEST_F(TileRepositoryTest, WordSearchFoldsEveryLetterCase)
{
    // Adds the tile first and then sets its word by SQL, as the search looks at this column.
    const auto put = [&](const QString &id, const QString &board, const QString &word, bool deleted = false) {
        addTile(id, board, 0, deleted ? std::optional<std::int64_t>(5) : std::nullopt);
        await(db->execute(QStringLiteral("UPDATE tiles SET word_hebrew = ? WHERE id = ?"), {word, id}));
    };
    // SQLite's own LIKE folds ASCII letters only, so finding this word by "école" needs folding
    // beyond that. The second word in the same tile does the same for Cyrillic.
    put(QStringLiteral("t1"), QStringLiteral("b1"), QStringLiteral("ÉCOLE Привет"));
    put(QStringLiteral("t2"), QStringLiteral("b2"), QStringLiteral("école"));
    put(QStringLiteral("t3"), QStringLiteral("b2"), QStringLiteral("шкаф"), true);
    put(QStringLiteral("t4"), QStringLiteral("b2"), QStringLiteral("שלום"));
    // Plain ASCII with capitals, Hebrew beside ASCII capitals, Arabic beside a Greek capital.
    put(QStringLiteral("t5"), QStringLiteral("b3"), QStringLiteral("Big DOG"));
    put(QStringLiteral("t6"), QStringLiteral("b4"), QStringLiteral("שלום TV"));
    put(QStringLiteral("t7"), QStringLiteral("b5"), QStringLiteral("مرحبا Ωmega"));

    const QSet<QString> both{QStringLiteral("b1"), QStringLiteral("b2")};
    // The query matches inside the word, and _ and % act as wildcards: _cole finds both spellings
    // of the French word, and % finds the boards of all live tiles. The capital Cyrillic query
    // finds nothing because its tile is deleted. The last rows mix scripts, where letters without
    // case stand beside letters that have it.
    const struct {
        const char *query;
        QSet<QString> expected;
    } cases[] = {
        {"école", both},
        {"пРИВ", {QStringLiteral("b1")}},
        {"ШКАФ", {}},
        {"של", {QStringLiteral("b2"), QStringLiteral("b4")}},
        {"_cole", both},
        {"%", both + QSet<QString>{QStringLiteral("b3"), QStringLiteral("b4"), QStringLiteral("b5")}},
        {"absent", {}},
        {"big dog", {QStringLiteral("b3")}},
        {"ם tv", {QStringLiteral("b4")}},
        {"ωMEG", {QStringLiteral("b5")}},
        {"مرحبا", {QStringLiteral("b5")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(await(tileDao->searchBoardIdsByTileWord(QString::fromUtf8(c.query))), c.expected) << c.query;
}

TEST_F(TileRepositoryTest, StreamKeepsUnchangedTilesAsTheSameObjects)
{
    addTile(QStringLiteral("a"), QStringLiteral("b1"), 0);
    addTile(QStringLiteral("b"), QStringLiteral("b1"), 1);
    Recorder<std::vector<TileEntityPtr>> recorder(repository->watchTilesForBoard(QStringLiteral("b1")));
    ASSERT_TRUE(recorder.waitForValues(1));
    ASSERT_EQ(recorder.last().size(), 2u);

    // Written straight to the database, past the repository, and the watch still has to deliver a
    // new list.
    await(db->execute(QStringLiteral("UPDATE tiles SET word_hebrew = 'new' WHERE id = 'b'")));
    ASSERT_TRUE(recorder.waitForValues(2));
    // Compares addresses and not contents: the untouched tile must be the very same object in both
    // lists, so that a consumer can spot changes by pointer, while the changed tile must be a new
    // one.
    EXPECT_EQ(recorder.values[1][0].get(), recorder.values[0][0].get());
    EXPECT_NE(recorder.values[1][1].get(), recorder.values[0][1].get());
    EXPECT_EQ(recorder.values[1][1]->wordHebrew, QStringLiteral("new"));

    runTask(repository->deleteTile(QStringLiteral("a")));
    ASSERT_TRUE(recorder.waitForValues(3));
    ASSERT_EQ(recorder.last().size(), 1u);
    // Tile b moves from place 1 to place 0 when a is deleted and is still the same object, so
    // reuse goes by tile and not by position.
    EXPECT_EQ(recorder.last()[0].get(), recorder.values[1][1].get());
}

} // namespace
} // namespace kivoru::test

namespace kivoru::test {
namespace {

TEST_F(TileRepositoryTest, EachTileChangeIsOneCommitWithItsBoardStamp)
{
    runTask(repository->createTile(tileOf(QStringLiteral("t1"), QStringLiteral("b1"))));
    std::vector<QSet<QString>> notices;
    // Connected after the first tile is created, so that commit is not among the notices.
    QObject::connect(db.get(), &AppDatabase::tablesUpdated,
                     [&](const QSet<QString> &tables) { notices.push_back(tables); });
    const QSet<QString> tileAndBoard{QStringLiteral("tiles"), QStringLiteral("boards")};

    struct Case {
        const char *what;
        // Kept as a function because a task starts as soon as it is called: calling these while
        // the table is built would run all the changes at once, before the loop could tell their
        // notices apart.
        std::function<QCoro::Task<>()> change;
    };
    // The order counts, as the delete removes the tile that the create has added.
    const Case cases[] = {
        {"create", [&] { return repository->createTile(tileOf(QStringLiteral("t2"), QStringLiteral("b1"))); }},
        {"update", [&] { return repository->updateTile(tileOf(QStringLiteral("t1"), QStringLiteral("b1"))); }},
        {"delete", [&] { return repository->deleteTile(QStringLiteral("t2")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        runTask(c.change());
        // Lets notices that are still queued arrive before they are compared, so that a surplus
        // one would be seen.
        processPendingEvents();
        // One notice naming both tables means that tile and stamp were committed together. Two
        // separate commits would give two notices.
        EXPECT_EQ(notices, std::vector<QSet<QString>>{tileAndBoard});
    }
}

TEST_F(TileRepositoryTest, AReorderIsOneCommitAndOneListForTheBoardsWatch)
{
    std::vector<TileEntity> tiles;
    // Many tiles, so that a reorder written or announced tile by tile would show up clearly in the
    // counts below.
    for (int i = 0; i < 120; ++i) {
        TileEntity tile = tileOf(QStringLiteral("t%1").arg(i), QStringLiteral("b1"));
        tile.sortOrder = i;
        runTask(repository->createTile(tile));
        tiles.push_back(tile);
    }
    Recorder<std::vector<TileEntityPtr>> watched(repository->watchTilesForBoard(QStringLiteral("b1")));
    // The first list has to arrive before the reorder, or the watch might deliver nothing but the
    // final order and the count of two would not hold.
    ASSERT_TRUE(watched.waitForValues(1));
    int notices = 0;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated, [&] { ++notices; });

    // Turns the order round: t0 goes from 0 to 119 and t119 from 119 to 0, which puts t119 at the
    // front of the last list.
    for (TileEntity &tile : tiles)
        tile.sortOrder = 119 - tile.sortOrder;
    runTask(repository->updateTiles(tiles));
    ASSERT_TRUE(watched.waitForValues(2));
    // The wait above ends at the second list, so pending events are handled before counting to
    // catch a third one.
    processPendingEvents();
    EXPECT_EQ(watched.values.size(), 2u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(watched.last().front()->id, "t119");
    EXPECT_NE(boardUpdatedAt(QStringLiteral("b1")), atSecond(1'700'000'000));
}

} // namespace
} // namespace kivoru::test

namespace kivoru::test {
namespace {

// The entries of board b1's history as "action_type:sequence".
std::vector<std::string> recordedEditHistory(AppDatabase &database)
{
    const sqlite::ResultSet result = await(database.select(QStringLiteral(
        "SELECT action_type, sequence_number FROM undo_entries WHERE board_id = 'b1' ORDER BY sequence_number")));
    // One string per entry lets a test compare kind, number and order at once; an empty result
    // means that nothing was recorded.
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < result.size(); ++i)
        entries.push_back(
            QStringLiteral("%1:%2").arg(result.row(i).columnText(0)).arg(result.row(i).columnInt64(1)).toStdString());
    return entries;
}

TEST_F(TileRepositoryTest, AnEditAndItsHistoryEntryCommitTogetherOrNotAtAll)
{
    TileEntity existing = tileOf(QStringLiteral("old"), QStringLiteral("b1"));
    runTask(repository->createTile(existing));
    TileEntity added = tileOf(QStringLiteral("new"), QStringLiteral("b1"), QStringLiteral("cup"));
    added.arasaacId = 2; // made canonical before it is stored and recorded
    TileEntity changed = existing;
    changed.wordHebrew = QStringLiteral("changed");
    // Builds a new edit for each call, so every attempt starts from the tiles as passed, before
    // the picture lookup.
    const auto edit = [&] { return RecordedEdit{.createdTiles = {added}, .updatedTiles = {changed}}; };
    // The repository calls this with the edit it is storing, and the entry is built from that and
    // not from the local tiles. This is how the canonical picture id gets into the history.
    // Returning no record means that no entry is written.
    const auto entryOf = [](const RecordedEdit &stored) -> std::optional<UndoRecord> {
        return UndoRecord::moveTiles(QStringLiteral("b1"), {}, stored.createdTiles);
    };
    std::vector<QSet<QString>> notices;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated,
                     [&](const QSet<QString> &tables) { notices.push_back(tables); });

    // Two places to fail: at the history entry and at the update of the old tile. In both cases
    // the new tile, the old word and the board stamp must be as if nothing had been tried.
    const struct {
        const char *name;
        const char *trigger; // empty: nothing fails
        std::function<QCoro::Task<>()> store;
    } failures[] = {
        {"the entry fails", "BEFORE INSERT ON undo_entries",
         [&] { return repository->storeRecordedEdit(edit(), entryOf); }},
        {"the tile update fails", "BEFORE UPDATE ON tiles",
         [&] { return repository->storeRecordedEdit(edit(), entryOf); }},
    };
    // An old stamp, so that a stamp of now differs from it.
    await(db->execute(QStringLiteral("UPDATE boards SET updated_at = 1000 WHERE id = 'b1'")));
    // Taken once before the loop, because after each failed attempt the board must still have this
    // very stamp.
    const DateTime boardStamp = boardUpdatedAt(QStringLiteral("b1"));
    for (const auto &c : failures) {
        SCOPED_TRACE(c.name);
        // In SQLite, RAISE(ABORT) undoes the failing statement but not the earlier ones of the
        // same transaction. Those disappear only if the repository rolls the whole edit back.
        await(db->execute(QStringLiteral("CREATE TRIGGER injected ") + QString::fromLatin1(c.trigger) +
                          QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END")));
        EXPECT_THROW(runTask(c.store()), std::exception);
        // Dropped before the checks, so that the next case can create it under the same name and
        // the final attempt can succeed.
        await(db->execute(QStringLiteral("DROP TRIGGER injected")));
        EXPECT_FALSE(stored(QStringLiteral("new")));
        EXPECT_EQ(stored(QStringLiteral("old"))->wordHebrew, existing.wordHebrew);
        EXPECT_EQ(boardUpdatedAt(QStringLiteral("b1")), boardStamp);
        EXPECT_TRUE(recordedEditHistory(*db).empty());
    }

    // Setting the stamp and the failed attempts may have left notices that do not belong to the
    // edit counted next.
    notices.clear();
    runTask(repository->storeRecordedEdit(edit(), entryOf));
    processPendingEvents();
    EXPECT_EQ(notices.size(), 1u);
    ASSERT_TRUE(stored(QStringLiteral("new")));
    // ARASAAC id 2 has become picture 10 on the way in, by the same lookup as in a plain create.
    EXPECT_EQ(stored(QStringLiteral("new"))->kivoruId, 10);
    EXPECT_EQ(stored(QStringLiteral("old"))->wordHebrew, QStringLiteral("changed"));
    EXPECT_NE(boardUpdatedAt(QStringLiteral("b1")), boardStamp);
    // Numbered 1 although two attempts came before it: they were undone and used up no number.
    EXPECT_EQ(recordedEditHistory(*db), std::vector<std::string>{"moveTiles:1"});
    // The entry holds the tile as it was stored.
    const sqlite::ResultSet after =
        await(db->select(QStringLiteral("SELECT after_snapshot FROM undo_entries WHERE board_id = 'b1'")));
    const UndoSnapshot snapshot = UndoSnapshot::fromJsonString(after.row(0).columnText(0));
    ASSERT_TRUE(snapshot.tiles);
    ASSERT_EQ(snapshot.tiles->size(), 1u);
    // Full equality with the row, picture id included. A snapshot taken before the lookup would
    // differ, and restoring from it would bring back another tile than the one that was stored.
    EXPECT_EQ(snapshot.tiles->front(), *stored(QStringLiteral("new")));

    // No entry: only the writes.
    runTask(repository->storeRecordedEdit(RecordedEdit{.deletedTileIds = {QStringLiteral("new")}},
                                          [](const RecordedEdit &) { return std::optional<UndoRecord>(); }));
    // The deletion is carried out although the callback gave no record, and the history below
    // keeps its single entry.
    EXPECT_TRUE(stored(QStringLiteral("new"))->deletedAt);
    EXPECT_EQ(recordedEditHistory(*db), std::vector<std::string>{"moveTiles:1"});
}

} // namespace
} // namespace kivoru::test
