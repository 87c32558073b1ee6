/*
 * Checks that widgets take their texts, language, colours and size class from the widget tree
 * around them. The tests build small trees, set a locale scope, theme or size on an outer widget
 * and ask for the result from an inner one, which may sit in a dialog. They also cover widgets
 * with no scope, languages without texts and window sizes on both sides of the phone limit.
 */
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"

#include <QDialog>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace kivoru {
namespace {

TEST(LocalizationScope, TextsFollowTheNearestScopeDialogsIncluded)
{
    QWidget root;
    setLocalizationScope(&root, QLocale(QStringLiteral("ar")));
    auto *child = new QLabel(&root);
    // A dialog is a window of its own even with a parent, so the lookup has to follow parents past
    // the window's edge to reach the scope on root.
    auto *dialog = new QDialog(&root);
    auto *inDialog = new QLabel(dialog);

    EXPECT_EQ(l10n(child).localeName(), QStringLiteral("ar"));
    EXPECT_EQ(AppLocalizations::of(inDialog).pinUnlockTitle(), QStringLiteral("أدخلوا رمز القفل"));
    EXPECT_EQ(child->layoutDirection(), Qt::RightToLeft);

    // A nested scope wins over the outer one.
    auto *english = new QWidget(&root);
    setLocalizationScope(english, QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(l10n(new QLabel(english)).pinUnlockTitle(), QStringLiteral("Enter lock code"));
    EXPECT_EQ(english->layoutDirection(), Qt::LeftToRight);
}

TEST(LocalizationScope, OutsideEveryScopeIsAProgrammingError)
{
    QWidget orphan;
    // maybeOf reports a missing scope as null, while of throws for the same widget.
    EXPECT_EQ(AppLocalizations::maybeOf(&orphan), nullptr);
    EXPECT_EQ(scopeLanguageOf(&orphan), std::nullopt);
    EXPECT_THROW(AppLocalizations::of(&orphan), std::logic_error);
    // A scope for a language without texts is refused where it is made.
    EXPECT_THROW(setLocalizationScope(&orphan, QLocale(QStringLiteral("fr"))), std::invalid_argument);
    // The refused call must leave nothing behind, so the widget still has no scope.
    EXPECT_EQ(scopeLanguageOf(&orphan), std::nullopt);
}

TEST(BrandLanguageOf, ArabicAndEnglishElseHebrew)
{
    // The first three widgets have no scope, so the answer comes from their own locale. Only the
    // language part counts: en_GB gives en, while fr falls back to he.
    QWidget legacy;
    legacy.setLocale(QLocale(QStringLiteral("iw")));
    EXPECT_EQ(brandLanguageOf(&legacy), AppLanguage::he);
    QWidget french;
    french.setLocale(QLocale(QStringLiteral("fr")));
    EXPECT_EQ(brandLanguageOf(&french), AppLanguage::he);
    QWidget english;
    english.setLocale(QLocale(QStringLiteral("en_GB")));
    EXPECT_EQ(brandLanguageOf(&english), AppLanguage::en);
    QWidget scoped;
    setLocalizationScope(&scoped, QLocale(QStringLiteral("ar_EG")));
    EXPECT_EQ(brandLanguageOf(new QWidget(&scoped)), AppLanguage::ar);
}

TEST(Colors, FollowTheNearestThemedAncestor)
{
    QWidget plain;
    EXPECT_FALSE(colors(&plain).isHighContrast);

    QWidget root;
    AppStyle::applyTheme(&root, AppTheme::darkHighContrast());
    auto *dialog = new QDialog(&root);
    auto *inDialog = new QLabel(dialog);
    EXPECT_TRUE(colors(inDialog).isHighContrast);
    EXPECT_EQ(colors(inDialog).primary, 0xFFFFEB3Bu);
    EXPECT_TRUE(themeOf(inDialog).isDark());

    // Applying a second theme to root replaces the first, and the label in the dialog sees it
    // without being touched itself.
    AppStyle::applyTheme(&root, AppTheme::light());
    EXPECT_FALSE(colors(inDialog).isHighContrast);
    EXPECT_EQ(root.palette().color(QPalette::Window), QColor(0xFA, 0xF8, 0xF5));
}

// The portrait and landscape flags apply to phones only, so both are false for a tablet of any
// shape.
struct WindowCase {
    int width;
    int height;
    ScreenClass screenClass;
    bool portrait;
    bool landscape;
    double density;
};

// The shorter side decides: 599 is a phone and 600 a tablet, and 800x500 is a phone because of its
// 500. The square 500x500 counts as portrait.
const WindowCase kWindows[] = {
    {599, 1000, ScreenClass::phone, true, false, 0.6},   {600, 1000, ScreenClass::tablet, false, false, 1.0},
    {800, 500, ScreenClass::phone, false, true, 0.6},    {500, 500, ScreenClass::phone, true, false, 0.6},
    {1280, 800, ScreenClass::tablet, false, false, 1.0},
};

TEST(ResponsiveContext, ReadsTheWindowOfTheWidget)
{
    for (const auto &c : kWindows) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        QWidget window;
        window.resize(c.width, c.height);
        auto *inner = new QWidget(&window);
        // At 10x10 this widget would itself pass for a phone, so the tablet cases hold only if the
        // size is read from the window.
        inner->resize(10, 10);
        EXPECT_EQ(ResponsiveContext::screenClass(inner), c.screenClass);
        EXPECT_EQ(ResponsiveContext::isPhone(inner), c.screenClass == ScreenClass::phone);
        EXPECT_EQ(ResponsiveContext::isPhonePortrait(inner), c.portrait);
        EXPECT_EQ(ResponsiveContext::isPhoneLandscape(inner), c.landscape);
        EXPECT_EQ(ResponsiveContext::densityScale(inner), c.density);
    }
}

TEST(ScreenInfo, UsesTheFirstWindow)
{
    // Made on the heap so that it can be deleted halfway through. With both windows shown the
    // phone decides the answer; once it is gone, the 1200x900 window does.
    auto *phone = new QWidget;
    phone->resize(400, 800);
    phone->show();
    QWidget tablet;
    tablet.resize(1200, 900);
    tablet.show();
    EXPECT_FALSE(ScreenInfo::isTabletDevice());
    delete phone;
    EXPECT_TRUE(ScreenInfo::isTabletDevice());
}

} // namespace
} // namespace kivoru
