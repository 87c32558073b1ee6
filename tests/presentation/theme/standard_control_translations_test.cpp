/*
 * Checks that the toolkit's own button texts follow a language switch and return to English. The
 * Cancel text is looked up afresh after each switch and judged by the script of its letters, so a
 * reworded translation still passes. The chosen wording belongs to the whole application, not to a
 * test, so the switches within a test build on each other.
 */
#include "presentation/theme/standard_control_translations.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

QString cancelText()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

bool hasLetterOf(const QString &text, char32_t first, char32_t last)
{
    for (const char32_t c : text.toUcs4())
        if (c >= first && c <= last)
            return true;
    return false;
}

class StandardControlTranslationsTest : public testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so Hebrew or Arabic wording does not reach the
    // next test.
    void TearDown() override { useStandardControlTranslations(QLocale(QStringLiteral("en"))); }
};

TEST_F(StandardControlTranslationsTest, StandardButtonsFollowTheLanguageAndSwitchBack)
{
    ASSERT_TRUE(useStandardControlTranslations(QLocale(QStringLiteral("he"))));
    EXPECT_TRUE(hasLetterOf(cancelText(), U'\u05D0', U'\u05EA')) << cancelText().toStdString();

    ASSERT_TRUE(useStandardControlTranslations(QLocale(QStringLiteral("ar"))));
    EXPECT_TRUE(hasLetterOf(cancelText(), U'\u0621', U'\u064A')) << cancelText().toStdString();
    EXPECT_FALSE(hasLetterOf(cancelText(), U'\u05D0', U'\u05EA'));

    useStandardControlTranslations(QLocale(QStringLiteral("en")));
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

TEST_F(StandardControlTranslationsTest, ALanguageWithoutWordingLeavesEnglish)
{
    ASSERT_TRUE(useStandardControlTranslations(QLocale(QStringLiteral("he"))));
    // Hawaiian: the toolkit ships no wording, and the Hebrew one must not linger.
    EXPECT_FALSE(useStandardControlTranslations(QLocale(QStringLiteral("haw"))));
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

} // namespace
} // namespace kivoru
