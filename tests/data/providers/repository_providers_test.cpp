#include "data/providers/repository_providers.h"

#include "data/database/database_test_helpers.h"
#include "data/providers/database_providers.h"
#include "data/providers/scoped_data_directory.h"
#include "data/services/task_result.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::await;
using test::resultOf;
using test::ScopedDataDirectory;

void addTileWithSoundAndPicture(ProviderContainer &container, const QString &id, const QString &word)
{
    await(container.read(databaseProvider)
              ->execute(
                  QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, sound_source, "
                                 "sound_path, image_source, image_path, created_at, updated_at) "
                                 "VALUES (?, 'b1', ?, 'noun', 'recorded', ?, 'custom', ?, 1, 1)"),
                  {id, word, id + QStringLiteral(".m4a"), id + QStringLiteral(".png")}));
}

TEST(RepositoryProvidersTest, TheSoundAndPictureBanksKeepTheListsOfTheirFirstUse)
{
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
        EXPECT_EQ(resultOf(container.read(recordedAudioBankProvider.future())).size(), 1u);
        EXPECT_EQ(resultOf(container.read(customImageBankProvider.future())).size(), 1u);
    }
    ProviderContainer nextStart;
    EXPECT_EQ(resultOf(nextStart.read(recordedAudioBankProvider.future())).size(), 2u);
    EXPECT_EQ(resultOf(nextStart.read(customImageBankProvider.future())).size(), 2u);
}

} // namespace
} // namespace kivoru
