/*
 * Compares the count-dependent and placeholder texts of three languages with literal strings, and
 * checks the steps beneath them. A count gives a plural category, the category picks a wording
 * with a fallback to the general one, and the placeholders are filled in. Language lookup
 * normalises the code and then gives the matching object or throws. The count tests are
 * table-driven: a row holds one count and its expected text in four messages.
 */
#include "core/l10n/app_localizations.h"
#include "core/l10n/app_localizations_delegate.h"
#include "core/l10n/language_code.h"
#include "core/l10n/message_format.h"
#include "core/l10n/plural_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace kivoru {
namespace {

// Returned as the base type, so the texts are read through the AppLocalizations interface; each
// call makes a new object.
std::unique_ptr<AppLocalizations> he()
{
    return std::make_unique<AppLocalizationsHe>();
}
std::unique_ptr<AppLocalizations> en()
{
    return std::make_unique<AppLocalizationsEn>();
}
std::unique_ptr<AppLocalizations> ar()
{
    return std::make_unique<AppLocalizationsAr>();
}

// One count with its expected category and four texts. The pointers refer to null-terminated
// UTF-16 literals, which live as long as the program, so nothing has to be freed.
struct ArabicCountCase {
    int count;
    PluralCategory category;
    const char16_t *boards;
    const char16_t *patients;
    const char16_t *deleteConfirm;
    const char16_t *deleted;
};

// Each count lands on a different wording; the texts are those of the Arabic tables. The
// patient count follows a preposition ("to"), so two patients take the genitive dual.
const ArabicCountCase kArabicCounts[] = {
    {0, PluralCategory::zero, u"لا لوحات", u"لا متعالجين", u"حذف 0 لوحات؟", u"لم تُحذف أي لوحة"},
    {1, PluralCategory::one, u"لوحة واحدة", u"متعالج واحد", u"حذف لوحة واحدة؟", u"تم حذف اللوحة"},
    {2, PluralCategory::two, u"لوحتان", u"متعالجَين", u"حذف لوحتين؟", u"تم حذف لوحتين"},
    {3, PluralCategory::few, u"3 لوحات", u"3 متعالجين", u"حذف 3 لوحات؟", u"تم حذف 3 لوحات"},
    {10, PluralCategory::few, u"10 لوحات", u"10 متعالجين", u"حذف 10 لوحات؟", u"تم حذف 10 لوحات"},
    {11, PluralCategory::many, u"11 لوحة", u"11 متعالجًا", u"حذف 11 لوحة؟", u"تم حذف 11 لوحة"},
    {99, PluralCategory::many, u"99 لوحة", u"99 متعالجًا", u"حذف 99 لوحة؟", u"تم حذف 99 لوحة"},
    {100, PluralCategory::other, u"100 لوحة", u"100 متعالج", u"حذف 100 لوحة؟", u"تم حذف 100 لوحة"},
    // 101 and 102 are "other" by CLDR: only the exact counts 1 and 2 take their own wording.
    {101, PluralCategory::other, u"101 لوحة", u"101 متعالج", u"حذف 101 لوحة؟", u"تم حذف 101 لوحة"},
    {102, PluralCategory::other, u"102 لوحة", u"102 متعالج", u"حذف 102 لوحة؟", u"تم حذف 102 لوحة"},
    {103, PluralCategory::few, u"103 لوحات", u"103 متعالجين", u"حذف 103 لوحات؟", u"تم حذف 103 لوحات"},
    {111, PluralCategory::many, u"111 لوحة", u"111 متعالجًا", u"حذف 111 لوحة؟", u"تم حذف 111 لوحة"},
};

TEST(ArabicCountTexts, EveryCountTakesTheWordingOfItsCategory)
{
    const auto l10n = ar();
    for (const auto &c : kArabicCounts) {
        SCOPED_TRACE(c.count);
        // The category is checked apart from the texts, so a failure shows whether the rule or a
        // wording is off. For large counts the last two digits decide: 103 leaves 3, which is few;
        // 111 leaves 11, which is many; 100 leaves 0, which is other.
        EXPECT_EQ(pluralCategoryOf(u"ar", c.count), c.category);
        EXPECT_EQ(l10n->sharingBoardCount(c.count), QString::fromUtf16(c.boards));
        EXPECT_EQ(l10n->sharingPatientCount(c.count), QString::fromUtf16(c.patients));
        // Count 0 keeps its digit in this question, while the other three messages word it without
        // a number.
        EXPECT_EQ(l10n->homeDeleteBoardsConfirm(c.count), QString::fromUtf16(c.deleteConfirm));
        EXPECT_EQ(l10n->homeBoardsDeleted(c.count), QString::fromUtf16(c.deleted));
    }
}

// There is no category field, because in these languages the table gives a separate wording to
// count 1 alone. The language is the code handed to the lookup.
struct TwoFormCase {
    const char *language;
    int count;
    const char16_t *boards;
    const char16_t *patients;
    const char16_t *deleteConfirm;
    const char16_t *deleted;
};

// Zero takes the plural with its digit in both languages. Hebrew 2 does so too, so no dual form
// may appear there.
const TwoFormCase kTwoFormCounts[] = {
    {"he", 0, u"0 לוחות", u"0 מטופלים", u"למחוק 0 לוחות?", u"נמחקו 0 לוחות"},
    {"he", 1, u"לוח אחד", u"מטופל אחד", u"למחוק לוח אחד?", u"הלוח נמחק"},
    {"he", 2, u"2 לוחות", u"2 מטופלים", u"למחוק 2 לוחות?", u"נמחקו 2 לוחות"},
    {"he", 1234, u"1234 לוחות", u"1234 מטופלים", u"למחוק 1234 לוחות?", u"נמחקו 1234 לוחות"},
    {"en", 0, u"0 boards", u"0 patients", u"Delete 0 boards?", u"0 boards deleted"},
    {"en", 1, u"one board", u"one patient", u"Delete one board?", u"Board deleted"},
    {"en", 2, u"2 boards", u"2 patients", u"Delete 2 boards?", u"2 boards deleted"},
    // Counts are written without digit grouping.
    {"en", 12345, u"12345 boards", u"12345 patients", u"Delete 12345 boards?", u"12345 boards deleted"},
};

TEST(HebrewAndEnglishCountTexts, OnlyOneHasItsOwnWording)
{
    for (const auto &c : kTwoFormCounts) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.count));
        // The object comes from the lookup by code, so this test also fails when the lookup does.
        // It is made anew for the row and freed at the end of it.
        const auto l10n = lookupAppLocalizations(QString::fromLatin1(c.language));
        EXPECT_EQ(l10n->sharingBoardCount(c.count), QString::fromUtf16(c.boards));
        EXPECT_EQ(l10n->sharingPatientCount(c.count), QString::fromUtf16(c.patients));
        EXPECT_EQ(l10n->homeDeleteBoardsConfirm(c.count), QString::fromUtf16(c.deleteConfirm));
        EXPECT_EQ(l10n->homeBoardsDeleted(c.count), QString::fromUtf16(c.deleted));
    }
}

TEST(PluralMessage, FallsBackToOtherWhenTheCategoryHasNoWording)
{
    // Arabic 0 is in the zero category and 5 is in few. Neither has a wording here, so both take
    // the general one, with {count} replaced by the number.
    const PluralWordings onlyOther{.other = u"{count} items"};
    EXPECT_EQ(pluralMessage(onlyOther, u"ar", 0), QStringLiteral("0 items"));
    EXPECT_EQ(pluralMessage(onlyOther, u"ar", 5), QStringLiteral("5 items"));
    // An explicit zero wording wins also in a language whose rules have no zero category.
    const PluralWordings withZero{.zero = u"none", .other = u"{count}"};
    // By the English rule 0 belongs to other, whose wording would print the digit.
    EXPECT_EQ(pluralMessage(withZero, u"en", 0), QStringLiteral("none"));
    // Negative counts follow the rule of their absolute value.
    EXPECT_EQ(pluralCategoryOf(u"ar", -3), PluralCategory::few);
    // 111 leaves 11 as its last two digits, which is many.
    EXPECT_EQ(pluralCategoryOf(u"ar", -111), PluralCategory::many);
    // The lowest count has no positive twin in 64 bits; 2^63 ends in 08.
    EXPECT_EQ(pluralCategoryOf(u"ar", INT64_MIN), PluralCategory::few);
}

TEST(Lookup, GivesTheKindOfTheNormalisedLanguage)
{
    // This is the QLocale overload; the string overload gets the same old Hebrew code below and
    // must give the same language.
    const auto fromLegacy = lookupAppLocalizations(QLocale(QStringLiteral("iw")));
    EXPECT_NE(dynamic_cast<AppLocalizationsHe *>(fromLegacy.get()), nullptr);
    EXPECT_EQ(fromLegacy->localeName(), QStringLiteral("he"));
    // The temporary unique_ptr lives until the end of the full expression, so the raw pointer is
    // still valid during the cast and the comparison.
    EXPECT_NE(dynamic_cast<AppLocalizationsAr *>(lookupAppLocalizations(QStringLiteral("ar")).get()), nullptr);
    // The region plays no part in the result: en_GB ends up as plain en.
    EXPECT_EQ(lookupAppLocalizations(QLocale(QStringLiteral("en_GB")))->localeName(), QStringLiteral("en"));
    EXPECT_EQ(lookupAppLocalizations(QStringLiteral("iw"))->localeName(), QStringLiteral("he"));
}

TEST(Lookup, AnUnsupportedLanguageFailsNamingTheLocale)
{
    // EXPECT_THROW would check the type alone; here the text of the exception matters too.
    try {
        lookupAppLocalizations(QLocale(QStringLiteral("fr_FR")));
        // Reached when nothing was thrown; FAIL also leaves the test function.
        FAIL() << "expected a failure";
    } catch (const std::invalid_argument &e) {
        // The text must hold the locale name with its region, not just the language code.
        EXPECT_NE(std::string(e.what()).find("fr_FR"), std::string::npos) << e.what();
    }
    EXPECT_THROW(lookupAppLocalizations(QStringLiteral("de")), std::invalid_argument);
}

TEST(Delegate, SupportsTheThreeLanguagesAndNeverReloads)
{
    const AppLocalizationsDelegate delegate;
    EXPECT_TRUE(delegate.isSupported(QLocale(QStringLiteral("iw"))));
    EXPECT_TRUE(delegate.isSupported(QLocale(QStringLiteral("ar_EG"))));
    EXPECT_TRUE(delegate.isSupported(QLocale(QStringLiteral("en_US"))));
    EXPECT_FALSE(delegate.isSupported(QLocale(QStringLiteral("fr"))));
    // The C locale is no supported language and must not be taken for a default one.
    EXPECT_FALSE(delegate.isSupported(QLocale::c()));
    EXPECT_EQ(delegate.load(QLocale(QStringLiteral("ar")))->localeName(), QStringLiteral("ar"));
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationsDelegate{}));
    // Lists are compared in order, so the order of the codes is part of the expectation.
    EXPECT_EQ(appLocalizationLanguages(),
              (QStringList{QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("he")}));
}

TEST(LanguageCode, DeprecatedSubtagsTakeTheirPreferredValue)
{
    // The code given is on the left and the expected one on the right. Current codes come back
    // unchanged, as do the empty code and fr, although the lookup rejects French.
    const std::pair<const char *, const char *> cases[] = {
        {"iw", "he"},   {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}, {"tnf", "prs"},
        {"yuu", "yug"}, {"he", "he"}, {"ar", "ar"}, {"fr", "fr"}, {"", ""},
    };
    for (const auto &[code, expected] : cases)
        EXPECT_EQ(normalizeLanguageCode(QString::fromLatin1(code)), QString::fromLatin1(expected)) << code;
}

TEST(TextsWithPlaceholders, PutTheValueInEveryLanguage)
{
    EXPECT_EQ(en()->settingsHeadingAbout(QStringLiteral("Lock code")), QStringLiteral("About Lock code"));
    EXPECT_EQ(he()->settingsHeadingAbout(QStringLiteral("קוד נעילה")), QStringLiteral("הסבר על קוד נעילה"));
    EXPECT_EQ(ar()->settingsHeadingAbout(QStringLiteral("رمز القفل")), QStringLiteral("حول رمز القفل"));
}

// Replacing one name after the other would turn the first case into "x and x", because the {b}
// brought in by the value of a would be replaced as well.
TEST(FillPlaceholders, ReplacesInOnePassAndKeepsUnknownNames)
{
    // A value holding a placeholder's spelling is not expanded again.
    EXPECT_EQ(fillPlaceholders(u"{a} and {b}", {{u"a", u"{b}"}, {u"b", u"x"}}), QStringLiteral("{b} and x"));
    EXPECT_EQ(fillPlaceholders(u"{unknown} {a}", {{u"a", u"1"}}), QStringLiteral("{unknown} 1"));
    // An opening brace without a closing one is plain text, and the rest is copied to the end.
    EXPECT_EQ(fillPlaceholders(u"open { only", {{u"a", u"1"}}), QStringLiteral("open { only"));
}

} // namespace
} // namespace kivoru
