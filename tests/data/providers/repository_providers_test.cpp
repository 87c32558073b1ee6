/*
 * Runs the repository providers against a real database in a temporary data folder. One test shows
 * that the sound and picture banks load their lists once per container, so tiles added later
 * appear in the next container. The other shows that the board repository asks for the account and
 * the local-only flag when a board is created, so one repository object gives two boards different
 * owners and sync modes as the session and settings change between them.
 */
#include "data/providers/repository_providers.h"

#include "data/database/database_test_helpers.h"
#include "data/providers/announcing_auth_service.h"
#include "data/providers/database_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/task_result.h"
#include "support/fake_user_settings_repository.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::AnnouncingAuthService;
using test::await;
using test::FakeUserSettingsRepository;
using test::resultOf;
using test::runTask;
using test::ScopedDataDirectory;

// Derives both file names from the id, so "cat" is stored with cat.m4a and cat.png. The row
// belongs to board b1, which the test inserts first.
void addTileWithSoundAndPicture(ProviderContainer &container, const QString &id, const QString &word)
{
    await(container.read(databaseProvider)
              ->execute(QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, sound_source, "
                                       "sound_path, image_source, image_path, created_at, updated_at) "
                                       "VALUES (?, 'b1', ?, 'noun', 'recorded', ?, 'custom', ?, 1, 1)"),
                        {id, word, id + QStringLiteral(".m4a"), id + QStringLiteral(".png")}));
}

TEST(RepositoryProvidersTest, TheSoundAndPictureBanksKeepTheListsOfTheirFirstUse)
{
    // Declared outside the inner block so that both containers open the same folder and the second
    // finds what the first stored.
    const ScopedDataDirectory dataDirectory;
    {
        ProviderContainer container;
        await(container.read(databaseProvider)
                  ->execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) "
                                           "VALUES ('b1', 'Home', 1, 1)")));
        addTileWithSoundAndPicture(container, QStringLiteral("cat"), QStringLiteral("חתול"));
        EXPECT_EQ(resultOf(container.read(recordedAudioBankProvider.future())),
                  (std::vector<RecordedSound>{{QStringLiteral("cat.m4a"), QStringLiteral("חתול")}}));
        EXPECT_EQ(resultOf(container.read(customImageBankProvider.future())),
                  std::vector<QString>{QStringLiteral("cat.png")});

        addTileWithSoundAndPicture(container, QStringLiteral("dog"), QStringLiteral("כלב"));
        // The table holds two tiles by now; a count of one shows that the list from the first read
        // is kept.
        EXPECT_EQ(resultOf(container.read(recordedAudioBankProvider.future())).size(), 1u);
        EXPECT_EQ(resultOf(container.read(customImageBankProvider.future())).size(), 1u);
    }
    // The first container was destroyed at the end of the block, so this one reads the tables
    // afresh and finds cat and dog.
    ProviderContainer nextStart;
    EXPECT_EQ(resultOf(nextStart.read(recordedAudioBankProvider.future())).size(), 2u);
    EXPECT_EQ(resultOf(nextStart.read(customImageBankProvider.future())).size(), 2u);
}

TEST(RepositoryProvidersTest, ANewBoardTakesTheSignedInAccountAndTheDevicesLocalOnlyFlagAtThatMoment)
{
    const ScopedDataDirectory dataDirectory;
    auto auth = std::make_shared<AnnouncingAuthService>();
    auto settings = std::make_shared<FakeUserSettingsRepository>();
    ProviderContainer container{
        {authServiceProvider.overrideWithValue(auth), userSettingsRepositoryProvider.overrideWithValue(settings)}};
    // Read before any session or settings record exists, so the repository cannot have taken its
    // values from them at construction.
    auto repository = container.read(boardRepositoryProvider);
    // Starts the settings provider listening before the first delivery, as the fake delivers only
    // to listeners already there.
    container.read(userSettingsProvider);

    UserSettings localOnly = UserSettings::newRecord(AppLanguage::he);
    localOnly.localOnlyDevice = true;
    settings->deliver(localOnly);
    auth->announceSession(
        AuthSession{QStringLiteral("a.b.c"), QStringLiteral("dana@example.org"), QStringLiteral("u-7"), std::nullopt});
    const auto newBoard = [](const char *id) {
        return BoardEntity{.id = QString::fromLatin1(id), .name = QStringLiteral("Home")};
    };
    // Runs to completion before the session and settings change below, otherwise b1 could pick up
    // the later values.
    runTask(repository->createBoard(newBoard("b1")));

    settings->deliver(UserSettings::newRecord(AppLanguage::he));
    auth->announceSession(std::nullopt);
    runTask(repository->createBoard(newBoard("b2")));

    // The same repository object served both: the callbacks read the current values.
    EXPECT_EQ(container.read(boardRepositoryProvider), repository);
    // Read back after the sign-out: b1 still carries u-7 and localOnly, so both were stored at
    // creation and are not worked out on reading.
    const BoardEntityPtr first = resultOf(repository->getBoardById(QStringLiteral("b1")));
    const BoardEntityPtr second = resultOf(repository->getBoardById(QStringLiteral("b2")));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->accountUserId, QStringLiteral("u-7"));
    EXPECT_EQ(first->syncMode, BoardSyncMode::localOnly);
    EXPECT_EQ(second->accountUserId, std::nullopt);
    EXPECT_EQ(second->syncMode, BoardSyncMode::synced);
}

} // namespace
} // namespace kivoru
