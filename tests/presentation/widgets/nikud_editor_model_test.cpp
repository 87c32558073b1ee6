/*
 * Tests the editor's logic without widgets: text is parsed into letters with their marks, a tap
 * selects a letter, palette marks are toggled on it, and the result is turned back into text or a
 * report. Blanks between words are entries of their own, so indexes count them too. Most tests are
 * tables of named cases, where the name is printed on failure. Marks are compared as strings, so
 * their order matters as well as their presence.
 */
#include "presentation/widgets/nikud_editor_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace kivoru {

// Marks print as code points, so a failure shows which mark is where.
void PrintTo(const NikudLetterEntry &entry, std::ostream *out)
{
    *out << "U+" << std::hex << int(entry.letter.unicode());
    for (const QChar mark : entry.marks)
        *out << "+U+" << std::hex << int(mark.unicode());
}

namespace {

using namespace nikud;

// Keeps the given order, which the comparisons rely on: qamats then dagesh is not equal to dagesh
// then qamats.
QString marks(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

// Takes the first UTF-16 unit of each letter string, which is enough because a Hebrew letter is a
// single unit.
NikudLetters lettersOf(std::initializer_list<std::pair<const char16_t *, std::initializer_list<char16_t>>> entries)
{
    NikudLetters letters;
    for (const auto &[letter, codes] : entries)
        letters.push_back({QChar(letter[0]), marks(codes)});
    return letters;
}

TEST(NikudToggle, RulesOfOneLetter)
{
    constexpr char16_t kEtnahta = 0x0591; // a cantillation mark
    struct Case {
        const char *name;
        QString start;
        // Applied one after another, each to the result of the one before.
        std::vector<char16_t> taps;
        QString expected;
    };
    // The table fixes three groups: one vowel at a time, one of the shin and sin dots, and dagesh,
    // which goes with either. A new mark is added at the end, so sin dot, qamats, shin dot leaves
    // qamats followed by shin dot. Tapping a mark that is present removes it.
    const Case cases[] = {
        {"a vowel on a bare letter", {}, {kPatah}, marks({kPatah})},
        {"a second vowel replaces the first", {}, {kPatah, kQamats}, marks({kQamats})},
        {"dagesh joins a vowel", {}, {kQamats, kDagesh}, marks({kQamats, kDagesh})},
        {"a vowel keeps dagesh", {}, {kDagesh, kPatah}, marks({kDagesh, kPatah})},
        {"a new vowel keeps dagesh, drops the old vowel", {}, {kDagesh, kPatah, kHiriq}, marks({kDagesh, kHiriq})},
        {"sin dot replaces shin dot", {}, {kShinDot, kSinDot}, marks({kSinDot})},
        {"shin dot replaces sin dot, the vowel stays", {}, {kSinDot, kQamats, kShinDot}, marks({kQamats, kShinDot})},
        {"a vowel keeps the dot", {}, {kShinDot, kHolam, kSegol}, marks({kShinDot, kSegol})},
        {"the same vowel again removes it", {}, {kQamats, kQamats}, {}},
        {"the same dagesh again removes it", {}, {kPatah, kDagesh, kDagesh}, marks({kPatah})},
        {"the same dot again removes it", {}, {kSinDot, kSinDot}, {}},
        {"removing takes every occurrence", marks({kQamats, kDagesh, kQamats}), {kQamats}, marks({kDagesh})},
        {"a vowel drops cantillation", marks({kEtnahta, kDagesh}), {kTsere}, marks({kDagesh, kTsere})},
        {"dagesh leaves cantillation", marks({kEtnahta}), {kDagesh}, marks({kEtnahta, kDagesh})},
    };
    for (const Case &c : cases) {
        QString current = c.start;
        for (const char16_t tap : c.taps)
            current = toggledMarks(current, tap);
        EXPECT_EQ(current, c.expected) << c.name;
    }
}

TEST(NikudToggle, PaletteOffersTheDotsOnlyForShin)
{
    const std::vector<NikudPaletteMark> shin = nikudMarksFor(QChar(kShin));
    // Nine common marks and the two dots. The assertion stops the test before entries 9 and 10 are
    // read from a shorter list.
    ASSERT_EQ(shin.size(), 11U);
    EXPECT_EQ(shin[9].codePoint, kShinDot);
    EXPECT_EQ(shin[10].codePoint, kSinDot);
    // Alef, bet, resh, tav, final tsadi and samekh stand for the letters other than shin.
    for (const char16_t letter :
         {char16_t(0x05D0), char16_t(0x05D1), char16_t(0x05E8), char16_t(0x05EA), char16_t(0x05E5), char16_t(0x05E1)}) {
        const std::vector<NikudPaletteMark> offered = nikudMarksFor(QChar(letter));
        EXPECT_EQ(offered.size(), 9U) << std::hex << int(letter);
        EXPECT_TRUE(
            std::none_of(offered.begin(), offered.end(),
                         [](const NikudPaletteMark &m) { return m.codePoint == kShinDot || m.codePoint == kSinDot; }))
            << std::hex << int(letter);
        // The common marks come in the same order for every letter.
        EXPECT_TRUE(std::equal(
            offered.begin(), offered.end(), shin.begin(),
            [](const NikudPaletteMark &a, const NikudPaletteMark &b) { return a.codePoint == b.codePoint; }));
    }
}

TEST(NikudToggle, NothingHappensWithoutASelection)
{
    // The first letter carries a mark, so a clear that ignored the absent selection would show in
    // the comparison with the copy.
    NikudEditorState state{lettersOf({{u"ב", {kPatah}}, {u"ת", {}}}), std::nullopt};
    const NikudLetters before = state.letters;
    EXPECT_FALSE(toggleNikud(state, kQamats));
    EXPECT_FALSE(clearNikud(state));
    EXPECT_EQ(state.letters, before);
}

TEST(NikudToggle, ClearKeepsTheSelectionAndClearAllDropsIt)
{
    NikudEditorState state{lettersOf({{u"ש", {kShinDot, kQamats}}, {u"ם", {}}, {u"ב", {kDagesh}}}), 0};
    EXPECT_TRUE(clearNikud(state));
    EXPECT_EQ(state.selected, 0);
    EXPECT_TRUE(state.letters[0].marks.isEmpty());
    // The dagesh on the last letter survives, since clearing touches the selected letter alone.
    EXPECT_EQ(nikudReport(state.letters), QStringLiteral(u"שםב\u05BC"));
    clearAll(state);
    EXPECT_EQ(state.selected, std::nullopt);
    EXPECT_FALSE(hasAnyNikud(state.letters));
    // A text without marks is reported as no value, not as its bare letters.
    EXPECT_EQ(nikudReport(state.letters), std::nullopt);
}

TEST(NikudToggle, TapSelectsAndTheSecondTapClears)
{
    // Five entries: the letters at 0, 1, 3 and 4, and the blank at 2.
    NikudEditorState state{parseLettersWithNikud(QStringLiteral(u"אב גד")), std::nullopt};
    tapLetter(state, 1);
    EXPECT_EQ(state.selected, 1);
    tapLetter(state, 3);
    EXPECT_EQ(state.selected, 3);
    tapLetter(state, 2); // the blank between the words is no cell
    EXPECT_EQ(state.selected, 3);
    tapLetter(state, 3);
    EXPECT_EQ(state.selected, std::nullopt);
    // An index past the last entry is ignored.
    tapLetter(state, 9);
    EXPECT_EQ(state.selected, std::nullopt);
}

TEST(NikudLetters, ParsingKeepsHebrewLettersWithTheirMarks)
{
    // Any run of white space is expected as this one entry, a plain blank without marks.
    const NikudLetterEntry blank{QLatin1Char(' '), {}};
    struct Case {
        const char *name;
        QString text;
        NikudLetters expected;
    };
    // Characters that are neither Hebrew letters, marks nor white space are dropped, but they
    // still end the letter before them, so a mark that follows finds no letter. Blanks on both
    // sides of a dropped dash count as one run, and blanks at the start or end of the text leave
    // no entry.
    const Case cases[] = {
        {"punctuation after a vocalised word", QStringLiteral(u"ש\u05B8\u05C1ל\u05D5\u05B9ם!"),
         lettersOf({{u"ש", {kQamats, kShinDot}}, {u"ל", {}}, {u"ו", {kHolam}}, {u"ם", {}}})},
        {"Latin letters and digits go", QStringLiteral(u"abc אב 123"), lettersOf({{u"א", {}}, {u"ב", {}}})},
        {"only Latin letters", QStringLiteral("hello world"), {}},
        {"nothing", QString(), {}},
        {"double, leading and trailing blanks",
         QStringLiteral(u"  אב   גד  "),
         {{QChar(0x05D0), {}}, {QChar(0x05D1), {}}, blank, {QChar(0x05D2), {}}, {QChar(0x05D3), {}}}},
        {"tabs and line breaks separate too",
         QStringLiteral(u"א\tב\n\nג"),
         {{QChar(0x05D0), {}}, blank, {QChar(0x05D1), {}}, blank, {QChar(0x05D2), {}}}},
        {"a dropped character between blanks leaves one blank",
         QStringLiteral(u"א - ב"),
         {{QChar(0x05D0), {}}, blank, {QChar(0x05D1), {}}}},
        {"marks after no letter go",
         QStringLiteral(u"\u05B8א \u05B7ב"),
         {{QChar(0x05D0), {}}, blank, {QChar(0x05D1), {}}}},
        {"a mark after punctuation belongs to no letter", QStringLiteral(u"א!\u05B8ב"),
         lettersOf({{u"א", {}}, {u"ב", {}}})},
        {"final forms are letters", QStringLiteral(u"ךםןףץ"),
         lettersOf({{u"ך", {}}, {u"ם", {}}, {u"ן", {}}, {u"ף", {}}, {u"ץ", {}}})},
        {"cantillation stays with its letter", QStringLiteral(u"ב\u0591\u05B8"),
         lettersOf({{u"ב", {0x0591, kQamats}}})},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseLettersWithNikud(c.text), c.expected) << c.name;
    }
}

TEST(NikudLetters, TheReportedTextHasOnlyLettersMarksAndSingleBlanks)
{
    // Tries the rules together: the blank in front, the comma, the doubled blank, the exclamation
    // mark and the blank at the end must leave two words with one blank between them.
    const NikudLetters letters = parseLettersWithNikud(QStringLiteral(u" ש\u05B8\u05C1ל\u05D5\u05B9ם,  עוֹלָם! "));
    EXPECT_EQ(buildNikudString(letters), QStringLiteral(u"ש\u05B8\u05C1ל\u05D5\u05B9ם עוֹלָם"));
    EXPECT_EQ(plainText(letters), QStringLiteral(u"שלום עולם"));
    EXPECT_EQ(nikudReport(letters), QStringLiteral(u"ש\u05B8\u05C1ל\u05D5\u05B9ם עוֹלָם"));
    // The letters are there but no marks, so there is nothing to report.
    EXPECT_EQ(nikudReport(parseLettersWithNikud(QStringLiteral(u"שלום עולם!"))), std::nullopt);
}

TEST(NikudLetters, LoadingUsesTheMarksOnlyWhenTheirLettersAreTheWords)
{
    struct Case {
        const char *name;
        QString word;
        std::optional<QString> nikud;
        QString expectedText;
        // True when marks were given but belong to other letters, so that the word itself was
        // loaded.
        bool rejected;
    };
    const QString shalom = QStringLiteral(u"שָׁלוֹם");
    // Both texts are parsed before their letters are compared, which is why punctuation and extra
    // blanks do no harm. A blank between words does count: the same four letters split in two are
    // rejected. Marks that are absent are not a mismatch, while an empty string is one for a word
    // with letters. If both are empty, they match.
    const Case cases[] = {
        {"no marks given", QStringLiteral(u"שלום"), std::nullopt, QStringLiteral(u"שלום"), false},
        {"marks of the word", QStringLiteral(u"שלום"), shalom, shalom, false},
        {"marks with punctuation of the same letters", QStringLiteral(u"שלום"), shalom + u'!', shalom, false},
        {"the marks of another word", QStringLiteral(u"שלום"), QStringLiteral(u"בַּיִת"), QStringLiteral(u"שלום"), true},
        {"another word: the word's own marks stay", shalom, QStringLiteral(u"בַּיִת"), shalom, true},
        {"fewer letters", QStringLiteral(u"שלום"), QStringLiteral(u"שָׁלוֹ"), QStringLiteral(u"שלום"), true},
        {"the same letters in two words", QStringLiteral(u"שלום"), QStringLiteral(u"של וֹם"), QStringLiteral(u"שלום"),
         true},
        {"blanks as many as the word's", QStringLiteral(u"אב  גד"), QStringLiteral(u" אָב גַד"), QStringLiteral(u"אָב גַד"),
         false},
        {"empty marks for a word", QStringLiteral(u"שלום"), QString(), QStringLiteral(u"שלום"), true},
        {"nothing at all", QString(), QString(), QString(), false},
    };
    for (const Case &c : cases) {
        const InitLettersResult result = initLetters(c.word, c.nikud);
        EXPECT_EQ(buildNikudString(result.letters), c.expectedText) << c.name;
        EXPECT_EQ(result.nikudRejected, c.rejected) << c.name;
    }
}

TEST(NikudLetters, WordsShareALineOnlyWhenBothAreShort)
{
    struct Case {
        const char *name;
        QString text;
        // One entry per line, holding its words, each as the indexes of its letters. The blanks
        // are skipped, but they use up an index.
        std::vector<NikudLine> expected;
    };
    // Words of up to three letters share a line with short neighbours, and a word of four or more
    // stands alone. In "short, long, short" the middle word therefore splits the others, giving
    // three lines. After a blank at index 2 the next word starts at 3, also where the text has
    // several blanks, because parsing has joined them.
    const Case cases[] = {
        {"one long word", QStringLiteral(u"אבגדהוזח"), {{{0, 1, 2, 3, 4, 5, 6, 7}}}},
        {"two words of four letters", QStringLiteral(u"אבגד הוזח"), {{{0, 1, 2, 3}}, {{5, 6, 7, 8}}}},
        {"three short words", QStringLiteral(u"אב גדה וז"), {{{0, 1}, {3, 4, 5}, {7, 8}}}},
        {"four letters, then two and two", QStringLiteral(u"אבגד הו זח"), {{{0, 1, 2, 3}}, {{5, 6}, {8, 9}}}},
        {"short, long, short", QStringLiteral(u"אב גדהו זח"), {{{0, 1}}, {{3, 4, 5, 6}}, {{8, 9}}}},
        {"a single letter joins", QStringLiteral(u"ו אבג"), {{{0}, {2, 3, 4}}}},
        {"double blanks make no empty word", QStringLiteral(u"אב   גד"), {{{0, 1}, {3, 4}}}},
        {"nothing", QStringLiteral("abc"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(layoutLines(parseLettersWithNikud(c.text)), c.expected) << c.name;
}

} // namespace
} // namespace kivoru
