/*
 * Takes speechFormOf through named examples of when a text counts as one bare Hebrew letter and is
 * turned into a syllable, and when it comes back as it was.
 */
#include "core/utils/letter_speech.h"

#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

// Takes raw UTF-16 units, which is enough here because the Hebrew letters and marks lie below
// U+10000.
QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

TEST(SpeechFormOf, MakesALoneHebrewLetterASyllableAndLeavesEverythingElse)
{
    struct Case {
        const char *what;
        QString text;
        QString expected;
    };
    // Blanks are dropped only when the text turns into a syllable: a bet between blanks loses
    // them, while the Latin letter keeps both of its own. One mark already on the letter is enough
    // to leave the text alone.
    const std::vector<Case> cases = {
        {"shin takes segol and the shin dot", units({0x05E9}), units({0x05E9, 0x05B6, 0x05C1})},
        {"bet between blanks takes segol and dagesh, without the blanks", QStringLiteral(" \u05D1 "),
         units({0x05D1, 0x05B6, 0x05BC})},
        {"tav takes dagesh", units({0x05EA}), units({0x05EA, 0x05B6, 0x05BC})},
        {"alef takes segol only", units({0x05D0}), units({0x05D0, 0x05B6})},
        {"final kaf becomes kaf with segol, without dagesh", units({0x05DA}), units({0x05DB, 0x05B6})},
        {"final tsadi becomes tsadi with segol", units({0x05E5}), units({0x05E6, 0x05B6})},
        {"a letter that carries a mark stays", units({0x05D1, 0x05BC}), units({0x05D1, 0x05BC})},
        {"a word stays", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD")},
        {"a Latin letter stays, blanks and all", QStringLiteral(" a "), QStringLiteral(" a ")},
        {"an Arabic letter stays", QStringLiteral("\u0628"), QStringLiteral("\u0628")},
        {"a digit stays", QStringLiteral("7"), QStringLiteral("7")},
        {"the empty text stays", QString(), QString()},
        {"a blank stays", QStringLiteral(" "), QStringLiteral(" ")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(speechFormOf(c.text), c.expected) << c.what;
}

} // namespace
} // namespace kivoru
