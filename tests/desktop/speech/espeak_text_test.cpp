/*
 * These tests pin the text handed to espeak-ng for Hebrew. One group compares strings: vowel
 * points and cantillation marks go from words, while other scripts stay as they are. The other
 * group runs speechFormOf and then espeakTextOf on single letters and asks the synthesizer for
 * phonemes, to prove that a lone letter is spoken as a syllable and not by its name.
 */
#include "desktop/speech/espeak_text.h"

#include "core/utils/letter_speech.h"
#include "desktop/speech/espeak_synthesizer.h"

#include <QFuture>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

TEST(EspeakTextOf, RemovesHebrewMarksAndLeavesOtherScripts)
{
    struct Case {
        const char *what;
        QString text;
        QString expected;
    };
    // The maqaf, U+05BE, is the one mark that is replaced and not dropped: without the blank the
    // two words around it would run together into one.
    const std::vector<Case> cases = {
        {"points, dagesh and the shin dot", QStringLiteral("\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"),
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD")},
        {"cantillation marks", QStringLiteral("\u05D1\u0591\u05E8\u05B5\u0596\u05D0\u05E9\u05B4\u05C1\u05D9\u05EA"),
         QStringLiteral("\u05D1\u05E8\u05D0\u05E9\u05D9\u05EA")},
        {"a maqaf between two words becomes a blank",
         QStringLiteral("\u05D1\u05BC\u05B5\u05D9\u05EA\u05BE\u05E1\u05B5\u05E4\u05B6\u05E8"),
         QStringLiteral("\u05D1\u05D9\u05EA \u05E1\u05E4\u05E8")},
        {"sof pasuq goes", QStringLiteral("\u05D8\u05D5\u05D1\u05C3"), QStringLiteral("\u05D8\u05D5\u05D1")},
        {"unmarked Hebrew stays", QStringLiteral("\u05D9\u05DC\u05D3 \u05D8\u05D5\u05D1"),
         QStringLiteral("\u05D9\u05DC\u05D3 \u05D8\u05D5\u05D1")},
        {"Arabic vowel marks lie outside the range and stay",
         QStringLiteral("\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627"),
         QStringLiteral("\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627")},
        {"English stays", QStringLiteral("Good morning!"), QStringLiteral("Good morning!")},
        {"a lone letter with another vowel is stripped", QStringLiteral("\u05D1\u05B8"), QStringLiteral("\u05D1")},
        {"a letter with segol inside a word is stripped", QStringLiteral("\u05D9\u05B6\u05DC\u05B6\u05D3"),
         QStringLiteral("\u05D9\u05DC\u05D3")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(espeakTextOf(c.text), c.expected) << c.what;
}

// What espeak-ng makes of a text, in IPA.
QString phonemesOf(const QString &text, const QString &language)
{
    // The request goes through the synthesizer's run(), with text and language copied into the
    // closure, and result() blocks until the answer is there.
    EspeakSynthesizer &synthesizer = EspeakSynthesizer::shared();
    QFuture<QString> phonemes =
        synthesizer.run([&synthesizer, text, language] { return synthesizer.phonemesOf(text, language); });
    return phonemes.result();
}

TEST(EspeakTextOf, EveryLoneHebrewLetterIsReadAsItsSyllable)
{
    // A consonant (or none, for alef, he and ayin) and the vowel e: never a letter's name, never
    // the English name of a mark.
    static const QRegularExpression syllable(QStringLiteral("^[^\\sˈ]{0,2}ˈe$"));
    // The range holds 27 code points, the 22 letters and the five final forms. The pattern allows
    // at most two symbols before the stress mark and nothing after the e, so "bˈe" matches and a
    // longer letter name does not.
    for (char16_t letter = 0x05D0; letter <= 0x05EA; ++letter) {
        const QString text = espeakTextOf(speechFormOf(QString(QChar(letter))));
        const QString phonemes = phonemesOf(text, QStringLiteral("he"));
        EXPECT_TRUE(syllable.match(phonemes).hasMatch())
            << "U+" << QString::number(letter, 16).toStdString() << " reads as " << phonemes.toStdString();
    }
    struct Case {
        char16_t letter;
        const char *sound;
    };
    // Dagesh and the shin dot decide the consonant.
    for (const Case c : {Case{0x05D1, "b"}, Case{0x05DB, "k"}, Case{0x05E4, "p"}, Case{0x05E9, "ʃ"}}) {
        // Unlike in a whole word, the marks of a lone letter in its speech form must get through
        // espeakTextOf; without the dagesh or the dot these consonants could not be told apart.
        const QString phonemes = phonemesOf(espeakTextOf(speechFormOf(QString(QChar(c.letter)))), QStringLiteral("he"));
        EXPECT_TRUE(phonemes.startsWith(QString::fromUtf8(c.sound))) << phonemes.toStdString();
    }
    // The sin dot is written out here because speechFormOf gives this letter its shin reading, as
    // the case above shows.
    const QString sin = phonemesOf(espeakTextOf(QStringLiteral("\u05E9\u05B6\u05C2")), QStringLiteral("he"));
    EXPECT_TRUE(sin.startsWith(QLatin1Char('s'))) << sin.toStdString();
}

} // namespace
} // namespace kivoru
