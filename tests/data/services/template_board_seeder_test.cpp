#include "data/services/template_board_seeder.h"

#include "data/providers/repository_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/task_result.h"
#include "platform/provider_container.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kivoru {
namespace {

using test::resultOf;
using test::runTask;

class TemplateBoardSeederTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        container.read(userSettingsProvider);
        settings->deliver(UserSettings::newRecord(AppLanguage::he));
    }

    std::shared_ptr<BoardRepository> boards() { return container.read(boardRepositoryProvider); }
    std::shared_ptr<TileRepository> tiles() { return container.read(tileRepositoryProvider); }
    void seed() { runTask(container.read(templateBoardSeederProvider)->seedKeyboardIfMissing()); }

    std::vector<BoardEntityPtr> keyboards()
    {
        std::vector<BoardEntityPtr> out;
        for (const BoardEntityPtr &board : resultOf(boards()->getAllBoards()))
            if (board->name == KeyboardTemplateBoardSeeder::keyboardName())
                out.push_back(board);
        return out;
    }
    std::vector<TileEntityPtr> tilesOf(const QString &boardId)
    {
        auto out = resultOf(tiles()->getTilesForBoard(boardId));
        std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a->sortOrder < b->sortOrder; });
        return out;
    }
    // A board of the keyboard's name with `count` letter tiles.
    QString addBoard(bool locked, int count)
    {
        BoardEntity board;
        board.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        board.name = KeyboardTemplateBoardSeeder::keyboardName();
        board.isLocked = locked;
        board.createdAt = board.updatedAt = DateTime::now();
        runTask(boards()->createBoard(board));
        for (int i = 0; i < count; ++i) {
            TileEntity tile;
            tile.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            tile.boardId = board.id;
            tile.wordHebrew = QStringLiteral("א");
            tile.sortOrder = i;
            tile.createdAt = tile.updatedAt = board.createdAt;
            runTask(tiles()->createTile(tile));
        }
        return board.id;
    }

    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    test::ScopedPreferences scopedPreferences{preferences};
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    ProviderContainer container{std::vector<Override>{userSettingsRepositoryProvider.overrideWithValue(settings)}};
};

TEST_F(TemplateBoardSeederTest, AFreshStoreGetsTheLockedKeyboardWithItsKeys)
{
    seed();
    const auto found = keyboards();
    ASSERT_EQ(found.size(), 1u);
    const BoardEntity &board = *found.front();
    EXPECT_EQ(board.gridColumns, 10);
    EXPECT_EQ(board.gridRows, 4);
    EXPECT_TRUE(board.isLocked);
    EXPECT_TRUE(board.isTemplate);
    EXPECT_EQ(board.creationMethod, QStringLiteral("template"));
    EXPECT_EQ(board.tileDisplayMode, TileDisplayMode::wordOnly);
    EXPECT_EQ(board.readingLineDisplayMode, ReadingLineDisplayMode::wordOnly);

    const auto keys = tilesOf(board.id);
    ASSERT_EQ(keys.size(), 28u);
    QString rows[3];
    QSet<QPair<int, int>> cells;
    for (const TileEntityPtr &key : keys) {
        EXPECT_EQ(key->tileAction, TileAction::addLetter) << key->wordHebrew.toStdString();
        EXPECT_EQ(key->wordCategory, WordCategory::functionWord);
        EXPECT_EQ(key->gridRowSpan, 1);
        for (int column = key->gridColumn; column < key->gridColumn + key->gridColumnSpan; ++column)
            EXPECT_FALSE(cells.contains({column, key->gridRow})) << "two keys share a cell";
        for (int column = key->gridColumn; column < key->gridColumn + key->gridColumnSpan; ++column)
            cells.insert({column, key->gridRow});
        if (key->gridRow < 3) {
            rows[key->gridRow].prepend(key->wordHebrew); // read from the left edge of a right-to-left row
            EXPECT_EQ(key->textScale, 1.7);
            EXPECT_EQ(key->backgroundColor, std::nullopt);
            EXPECT_EQ(key->gridColumnSpan, 1);
        }
    }
    // The standard Israeli layout, read from left to right.
    EXPECT_EQ(rows[0], QString::fromUtf8("קראטוןםפ"));
    EXPECT_EQ(rows[1], QString::fromUtf8("שדגכעיחלךף"));
    EXPECT_EQ(rows[2], QString::fromUtf8("זסבהנמצתץ"));
    const TileEntity &space = *keys.back();
    EXPECT_EQ(space.sortOrder, 27);
    EXPECT_EQ(space.wordHebrew, QString::fromUtf8("רווח"));
    EXPECT_EQ(space.gridColumn, 1);
    EXPECT_EQ(space.gridRow, 3);
    EXPECT_EQ(space.gridColumnSpan, 8);
    EXPECT_EQ(space.backgroundColor, QStringLiteral("#FFFFFF"));
    EXPECT_EQ(space.textScale, 0.7);
    EXPECT_EQ(cells.size(), 35) << "five cells stay empty";
}

TEST_F(TemplateBoardSeederTest, AnIncompleteLockedKeyboardIsReplacedAndACompleteOneKept)
{
    struct Case {
        int liveTiles;
        bool replaced;
    };
    for (const Case c : {Case{0, true}, Case{27, true}, Case{28, false}, Case{30, false}}) {
        SCOPED_TRACE(c.liveTiles);
        for (const BoardEntityPtr &board : keyboards())
            runTask(boards()->deleteBoard(board->id));
        const QString id = addBoard(true, c.liveTiles);
        seed();
        const auto found = keyboards();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front()->id == id, !c.replaced);
        EXPECT_EQ(tilesOf(found.front()->id).size(), c.replaced ? 28u : std::size_t(c.liveTiles));
        if (c.replaced) {
            const BoardEntityPtr old = resultOf(boards()->getBoardByIdAnyState(id));
            ASSERT_TRUE(old);
            EXPECT_TRUE(old->deletedAt.has_value()) << "the old keyboard is soft-deleted";
        }
    }
}

TEST_F(TemplateBoardSeederTest, AnUnlockedBoardOfTheSameNameIsLeftAloneAndASecondRunChangesNothing)
{
    const QString unlocked = addBoard(false, 3);
    seed();
    auto found = keyboards();
    ASSERT_EQ(found.size(), 2u);
    const auto seeded = std::find_if(found.begin(), found.end(), [](const auto &b) { return b->isLocked; });
    ASSERT_NE(seeded, found.end());
    EXPECT_EQ(tilesOf(unlocked).size(), 3u);
    const QString seededId = (*seeded)->id;

    seed();
    found = keyboards();
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const auto &b) { return b->id == seededId; }));
}

} // namespace
} // namespace kivoru
