#include "desktop/speech/espeak_synthesizer.h"

#include "desktop/speech/espeak_text.h"
#include "desktop/speech/espeak_tts_engine.h"

#include <QFuture>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kivoru {
namespace {

struct Pcm {
    std::vector<std::int16_t> samples;
    int sampleRate = 0;

    double seconds() const { return double(samples.size()) / sampleRate; }
    double rms() const
    {
        double sum = 0;
        for (const std::int16_t sample : samples)
            sum += double(sample) * sample;
        return samples.empty() ? 0 : std::sqrt(sum / samples.size());
    }
};

// The PCM the engine would play for a text.
Pcm pcmOf(const QString &text, const QString &language)
{
    EspeakSynthesizer &synthesizer = EspeakSynthesizer::shared();
    QFuture<Pcm> made = synthesizer.run([&synthesizer, text, language] {
        EspeakSynthesizer::Settings settings;
        settings.language = synthesizer.voiceFor(language);
        settings.wordsPerMinute = EspeakTtsEngine::wordsPerMinuteOf(0.4);
        return Pcm{synthesizer.synthesizeAll(espeakTextOf(text), settings), synthesizer.sampleRate()};
    });
    return made.result();
}

TEST(EspeakSynthesis, WordsInEachLanguageGiveSpeechOfAPlausibleLength)
{
    struct Case {
        const char *what;
        QString text;
        QString language;
    };
    const std::vector<Case> cases = {
        {"Hebrew with vowel marks", QStringLiteral("\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"),
         QStringLiteral("he-IL")},
        {"Arabic", QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("ar-SA")},
        {"English", QStringLiteral("hello"), QStringLiteral("en-US")},
    };
    for (const Case &c : cases) {
        const Pcm pcm = pcmOf(c.text, c.language);
        EXPECT_EQ(pcm.sampleRate, 22050) << c.what;
        // One short word at a calm pace; a mark read by its name would add a second or more.
        EXPECT_GT(pcm.seconds(), 0.2) << c.what;
        EXPECT_LT(pcm.seconds(), 1.2) << c.what;
        EXPECT_GT(pcm.rms(), 500) << c.what << ": speech, not silence";
    }
}

TEST(EspeakSynthesis, AVowelMarkedHebrewWordSoundsAsLongAsTheUnmarkedOne)
{
    const Pcm marked = pcmOf(QStringLiteral("\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"), QStringLiteral("he-IL"));
    const Pcm plain = pcmOf(QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("he-IL"));
    // The same text differs by a few samples from one synthesis to the next (espeak-ng's wave
    // generator carries its state over); a mark read by its name would add a second or more.
    EXPECT_NEAR(marked.seconds(), plain.seconds(), 0.005);
    EXPECT_GT(plain.rms(), 500);
}

TEST(EspeakSynthesis, OffersHebrewArabicAndEnglishOnly)
{
    EspeakSynthesizer &synthesizer = EspeakSynthesizer::shared();
    QFuture<QStringList> listed = synthesizer.run([&synthesizer] { return synthesizer.languages(); });
    const QStringList languages = listed.result();
    for (const char *expected : {"he", "ar", "en-us"})
        EXPECT_TRUE(languages.contains(QLatin1String(expected))) << expected;
    for (const QString &language : languages)
        EXPECT_TRUE(language == "he" || language == "ar" || language == "en" || language.startsWith("en-"))
            << language.toStdString();
}

} // namespace
} // namespace kivoru
