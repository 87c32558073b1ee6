#include "data/repositories/text_normalizers.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

struct NormalizeCase {
    const char *language;
    const char16_t *input;
    const char16_t *expected;
};

TEST(TextNormalizersTest, EachLanguageFoldsWhatItsWritersVary)
{
    const NormalizeCase cases[] = {
        // Hebrew: trimmed, points and cantillation gone, Latin letters lower-cased.
        {"he", u"  שָׁלוֹם  ", u"שלום"},
        {"he", u"כֶּלֶב", u"כלב"},
        {"he", u"\u0591ילד\u05C7", u"ילד"},
        {"he", u"Hello World", u"hello world"},
        {"he", u"ילד  קטן", u"ילד  קטן"},
        // Any other code is Hebrew.
        {"fr", u" כֶּלֶב ", u"כלב"},
        // Arabic: harakat, superscript alef and tatweel gone; alef forms and alef maksura
        // folded; no lower-casing, no blank folding.
        {"ar", u" أَسَد ", u"اسد"},
        {"ar", u"إسـعاف", u"اسعاف"},
        {"ar", u"آمن ٱلله", u"امن الله"},
        {"ar", u"مستشفى", u"مستشفي"},
        {"ar", u"قلم\u0670", u"قلم"},
        {"ar", u"Ab  Cd", u"Ab  Cd"},
        // English: trimmed, lower-cased, blank runs folded.
        {"en", u"  Red \t  Car ", u"red car"},
        {"en", u"DOG", u"dog"},
        {"en", u"   ", u""},
    };
    for (const NormalizeCase &c : cases) {
        EXPECT_EQ(normalizerFor(QString::fromLatin1(c.language))(QString::fromUtf16(c.input)),
                  QString::fromUtf16(c.expected))
            << c.language << " " << QString::fromUtf16(c.input).toStdString();
    }
}

} // namespace
} // namespace kivoru
