/*
 * Covers the removal of Hebrew vowel marks and the decision whether a stored marked form may stand
 * in for a plain word. Classification of single code points comes first, then stripping, then the
 * match of marked and plain text that builds on the same idea. The last test puts each case
 * through nikudBelongsTo and vocalizedOrPlain together, so the two cannot drift apart.
 */
#include "core/utils/spoken_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kivoru {
namespace {

TEST(NikudMarks, TheMarksAreExactlyTheBlockFromEtnahtaToQamatsQatan)
{
    // Each end of the range is tested from both sides: 0590 and 05C8 are out, 0591 and 05C7 are
    // in.
    EXPECT_FALSE(isNikudMark(0x0590));
    EXPECT_TRUE(isNikudMark(0x0591));
    EXPECT_TRUE(isNikudMark(0x05B6)); // segol
    EXPECT_TRUE(isNikudMark(0x05BE)); // maqaf
    EXPECT_TRUE(isNikudMark(0x05C7));
    EXPECT_FALSE(isNikudMark(0x05C8));
    EXPECT_FALSE(isNikudMark(0x05D0)); // alef is a letter
}

TEST(NikudMarks, StrippingKeepsLettersAndEverythingOutsideTheBlock)
{
    struct Case {
        const char *what;
        QString text;
        QString expected;
    };
    // The maqaf is removed and not replaced by a blank, so the two words it joins run together.
    const std::vector<Case> cases = {
        {"points and dagesh go", QStringLiteral("כֶּלֶב"), QStringLiteral("כלב")},
        {"maqaf and sof pasuq go with the points", QStringLiteral("בֵּית־סֵפֶר׃"), QStringLiteral("ביתספר")},
        {"shin dot goes", QStringLiteral("שָׁלוֹם"), QStringLiteral("שלום")},
        {"blanks, Latin letters and emoji stay", QStringLiteral(" a 🙂 ב "), QStringLiteral(" a 🙂 ב ")},
        {"the empty text", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stripNikud(c.text), c.expected) << c.what;
}

TEST(NikudMarks, AVowelMarkedFormBelongsOnlyToItsOwnWord)
{
    struct Case {
        const char *what;
        std::optional<QString> nikud;
        QString plain;
        bool belongs;
    };
    // Blanks at the ends and repeated blanks inside do not break a match, but a changed letter or
    // letter case does.
    const std::vector<Case> cases = {
        {"the marked word", QStringLiteral("כֶּלֶב"), QStringLiteral("כלב"), true},
        {"the word was edited afterwards", QStringLiteral("כֶּלֶב"), QStringLiteral("כלבים"), false},
        {"extra and doubled blanks in the marked form", QStringLiteral("  בֵּית   סֵפֶר "), QStringLiteral("בית ספר"),
         true},
        {"blanks around the plain word", QStringLiteral("בַּיִת"), QStringLiteral(" בית "), true},
        {"letter case counts", QStringLiteral("Dog"), QStringLiteral("dog"), false},
        {"no marked form", std::nullopt, QStringLiteral("כלב"), false},
        {"an empty marked form, even for an empty word", QString(), QString(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nikudBelongsTo(c.nikud, c.plain), c.belongs) << c.what;
        // The marked form is dereferenced only where it belongs, which keeps the nullopt case away
        // from it. It is handed back as stored, extra blanks included.
        EXPECT_EQ(vocalizedOrPlain(c.nikud, c.plain), c.belongs ? *c.nikud : c.plain) << c.what;
    }
}

} // namespace
} // namespace kivoru
