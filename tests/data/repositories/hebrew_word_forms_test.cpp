/*
 * Checks the two ways from a typed Hebrew form to a catalogue word: rules that build possible
 * infinitives, and a fixed table of redirects. The rule cases compare complete ordered lists, so
 * an extra, missing or moved candidate fails.
 */
#include "data/repositories/hebrew_word_forms.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

struct CandidateCase {
    const char *word;
    std::vector<const char *> expected;
};

// Makes each CandidateCase a test of its own, so one failing word does not hide the others.
class VerbCandidates : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(VerbCandidates, FollowTheRulesInOrderWithoutRepeats)
{
    const CandidateCase &c = GetParam();
    QStringList expected;
    for (const char *e : c.expected)
        expected.append(QString::fromUtf8(e));
    EXPECT_EQ(resolveHebrewVerbCandidates(QString::fromUtf8(c.word)), expected);
}

// For שומע the vav first moves before the last letter (לשמוע), then is dropped (לשמע), and finally
// the whole word gets the prefix (לשומע). Even an empty word gives a bare ל, so a caller must
// check for empty input itself.
INSTANTIATE_TEST_SUITE_P(PresentForms, VerbCandidates,
                         ::testing::Values(
                             // The vav rule restores the infinitive first.
                             CandidateCase{"שומע", {"לשמוע", "לשמע", "לשומע"}},
                             CandidateCase{"מדבר", {"להדבר", "לדבר", "למדבר"}},
                             CandidateCase{"נוסע", {"להוסע", "להיוסע", "לוסע", "לנסוע", "לנסע", "לנוסע"}},
                             // The feminine form first, then the masculine form; repeats dropped.
                             CandidateCase{"מתלבשת", {"להתלבשת", "לתלבשת", "למתלבשת", "להתלבש", "לתלבש", "למתלבש"}},
                             CandidateCase{"אוכלת", {"לאכולת", "לאכלת", "לאוכלת", "לאכול", "לאכל", "לאוכל"}},
                             CandidateCase{"רוץ", {"לרץ", "לרץור", "לרץוץ", "לרוץ"}}, CandidateCase{"רץ", {"לרץ"}},
                             // The vav rule needs a Hebrew first letter.
                             CandidateCase{"cook", {"לcook"}}, CandidateCase{"", {"ל"}}));

TEST(HebrewRedirects, MapTypedFormsToCatalogueWordsExactly)
{
    // Adding or removing a redirect means changing this count as well.
    EXPECT_EQ(hebrewRedirects().size(), 88);
    EXPECT_EQ(hebrewRedirectTarget(QStringLiteral("בסדר")), QStringLiteral("טוב"));
    EXPECT_EQ(hebrewRedirectTarget(QStringLiteral("ילד")), QStringLiteral("ילד קטן"));
    EXPECT_EQ(hebrewRedirectTarget(QStringLiteral("אומרת")), QStringLiteral("לדבר"));
    EXPECT_EQ(hebrewRedirectTarget(QStringLiteral("נכנסת")), QStringLiteral("להיכנס"));
    // No normalisation inside: a form with vowel points is not a key.
    EXPECT_EQ(hebrewRedirectTarget(QStringLiteral("בְּסֵדֶר")), std::nullopt);
    // An infinitive has no redirect, and the answer is then nullopt rather than the word itself.
    EXPECT_EQ(hebrewRedirectTarget(QStringLiteral("לאכול")), std::nullopt);
}

} // namespace
} // namespace kivoru
