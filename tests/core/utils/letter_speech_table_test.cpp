/*
 * Runs the whole Hebrew alphabet, final forms included, through speechFormOf and compares each
 * result with a syllable spelled out in code points. Letters and expected texts are both built by
 * codePoints, which keeps combining marks visible as numbers in the source. A second test sends
 * neighbouring and unrelated code points through the same function and expects them back
 * unchanged.
 */
#include "core/utils/letter_speech.h"

#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

// Goes through fromUcs4 so that a point above U+FFFF becomes a surrogate pair instead of being cut
// to 16 bits.
QString codePoints(std::initializer_list<char32_t> points)
{
    QString text;
    for (const char32_t point : points)
        text.append(QString::fromUcs4(&point, 1));
    return text;
}

TEST(LetterSpeechTable, EveryHebrewLetterBecomesItsSyllable)
{
    constexpr char32_t segol = 0x05B6;
    constexpr char32_t dagesh = 0x05BC;
    constexpr char32_t shinDot = 0x05C1;
    struct Row {
        char32_t letter;
        QString syllable;
    };
    // QString compares code units without normalising, so the order of the marks counts: segol
    // comes first, then dagesh or shin dot. A final form is spoken through its ordinary letter and
    // without dagesh, so U+05DA gives U+05DB with segol, while U+05DB itself also takes dagesh.
    const std::vector<Row> table = {
        {0x05D0, codePoints({0x05D0, segol})},         {0x05D1, codePoints({0x05D1, segol, dagesh})},
        {0x05D2, codePoints({0x05D2, segol, dagesh})}, {0x05D3, codePoints({0x05D3, segol, dagesh})},
        {0x05D4, codePoints({0x05D4, segol})},         {0x05D5, codePoints({0x05D5, segol})},
        {0x05D6, codePoints({0x05D6, segol})},         {0x05D7, codePoints({0x05D7, segol})},
        {0x05D8, codePoints({0x05D8, segol})},         {0x05D9, codePoints({0x05D9, segol})},
        {0x05DB, codePoints({0x05DB, segol, dagesh})}, {0x05DA, codePoints({0x05DB, segol})},
        {0x05DC, codePoints({0x05DC, segol})},         {0x05DE, codePoints({0x05DE, segol})},
        {0x05DD, codePoints({0x05DE, segol})},         {0x05E0, codePoints({0x05E0, segol})},
        {0x05DF, codePoints({0x05E0, segol})},         {0x05E1, codePoints({0x05E1, segol})},
        {0x05E2, codePoints({0x05E2, segol})},         {0x05E4, codePoints({0x05E4, segol, dagesh})},
        {0x05E3, codePoints({0x05E4, segol})},         {0x05E6, codePoints({0x05E6, segol})},
        {0x05E5, codePoints({0x05E6, segol})},         {0x05E7, codePoints({0x05E7, segol})},
        {0x05E8, codePoints({0x05E8, segol})},         {0x05E9, codePoints({0x05E9, segol, shinDot})},
        {0x05EA, codePoints({0x05EA, segol, dagesh})},
    };
    // U+05D0 to U+05EA is an unbroken run of 27 code points: 22 letters and 5 final forms.
    ASSERT_EQ(table.size(), 27u);
    for (const Row &row : table) {
        const QString letter = codePoints({row.letter});
        EXPECT_EQ(speechFormOf(letter), row.syllable) << "U+" << std::hex << unsigned(row.letter);
        EXPECT_EQ(speechFormOf(QStringLiteral("\t") + letter + QStringLiteral(" ")), row.syllable)
            << "blanks around U+" << std::hex << unsigned(row.letter);
    }
}

TEST(LetterSpeechTable, CodePointsAroundTheLettersPassUnchanged)
{
    // Just outside the letters, inside the Hebrew block, and a letter beyond the BMP.
    for (const char32_t point : {char32_t(0x05CF), char32_t(0x05EB), char32_t(0x05F0), char32_t(0x05C7),
                                 char32_t(0xFB2A), char32_t(0x1D400)}) {
        const QString text = codePoints({point});
        EXPECT_EQ(speechFormOf(text), text) << "U+" << std::hex << unsigned(point);
    }
}

} // namespace
} // namespace kivoru
