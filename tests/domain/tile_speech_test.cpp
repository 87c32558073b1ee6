/*
 * Checks which text is spoken for a tile, with one table of tiles that share the same word. The
 * cases pin two steps: a custom tile with a non-empty text speaks that text and otherwise the
 * word, then the vowel-marked form replaces the chosen text if it is the same text with marks.
 */
#include "domain/tile_speech.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kivoru {
namespace {

TEST(SpokenTextOf, TheWordOrTheCustomTextInItsVowelMarkedFormWhenThatBelongs)
{
    // soundPath has two meanings: a sentence to speak for a custom tile, a file path for a
    // recorded one. The recorded case proves the path itself is not spoken.
    struct Case {
        const char *what;
        SoundSource soundSource;
        std::optional<QString> soundPath;
        std::optional<QString> nikud;
        QString spoken;
    };
    // QString() is a present but empty text and std::nullopt an absent one; both fall back to the
    // word.
    const std::vector<Case> cases = {
        {"speech: the word", SoundSource::tts, std::nullopt, std::nullopt, QStringLiteral("כלב")},
        {"speech: the marked word", SoundSource::tts, std::nullopt, QStringLiteral("כֶּלֶב"), QStringLiteral("כֶּלֶב")},
        {"a marked form of another word is ignored", SoundSource::tts, std::nullopt, QStringLiteral("חָתוּל"),
         QStringLiteral("כלב")},
        {"custom with a sentence: the sentence, not the word", SoundSource::custom, QStringLiteral("I see a dog"),
         std::nullopt, QStringLiteral("I see a dog")},
        {"custom with its sentence marked", SoundSource::custom, QStringLiteral("כלב גדול"), QStringLiteral("כֶּלֶב גָּדוֹל"),
         QStringLiteral("כֶּלֶב גָּדוֹל")},
        {"custom whose mark belongs to the word only", SoundSource::custom, QStringLiteral("כלב גדול"),
         QStringLiteral("כֶּלֶב"), QStringLiteral("כלב גדול")},
        {"custom with an empty text: the word", SoundSource::custom, QString(), std::nullopt, QStringLiteral("כלב")},
        {"custom without a text: the word", SoundSource::custom, std::nullopt, QStringLiteral("כֶּלֶב"),
         QStringLiteral("כֶּלֶב")},
        {"a recording: the word", SoundSource::recorded, QStringLiteral("media/audio/a.wav"), std::nullopt,
         QStringLiteral("כלב")},
    };
    for (const Case &c : cases) {
        const TileEntity tile{.id = QStringLiteral("t"),
                              .boardId = QStringLiteral("b"),
                              .wordHebrew = QStringLiteral("כלב"),
                              .soundSource = c.soundSource,
                              .soundPath = c.soundPath,
                              .nikudText = c.nikud};
        // The description is printed on failure, since the loop gives no other hint of the case.
        EXPECT_EQ(spokenTextOf(tile), c.spoken) << c.what;
    }
}

} // namespace
} // namespace kivoru
